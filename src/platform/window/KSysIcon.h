#pragma once
// An icon as the window layer describes it: a 32-bit colour surface and an 8-bit mask surface of
// the same size (one byte per pixel, rows padded to 4 bytes), both owned by whoever made the icon.
// A mask byte that is not 0 marks a transparent pixel. Linux has no icon handles of its own, so an
// icon exists only where our layer builds one.
class KSysBitmap;

struct KSysIcon
{
    const KSysBitmap* color = nullptr;
    const KSysBitmap* mask = nullptr;
};
