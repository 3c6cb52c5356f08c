#pragma once
// A host's parent "window" in memory: hosts without a display (test hosts, renderers) hand the
// editor this record instead of a window id, and the editor hands each finished picture back
// through its callback. The layout is plain C with natural alignment, shared with such hosts.
//
// The offer, per interface:
// - VST3: the view answers kResultTrue to isPlatformTypeSupported(KHeadlessPlatformType) and is
//   attached with (record, KHeadlessPlatformType).
// - VST 2.4: the host announces the record with effVendorSpecific (index KHeadlessVendorIndex,
//   value 0, ptr record); an effect that answers 1 takes the ptr of the next effEditOpen that
//   equals it as the record instead of a window id.
// The record stays valid until removed / effEditClose returns.
#include <cstdint>

inline constexpr const char* KHeadlessPlatformType = "KHeadlessParent";
inline constexpr int32_t KHeadlessParentMagic = 0x4B48646C;  // 'KHdl'
inline constexpr int32_t KHeadlessVendorIndex = KHeadlessParentMagic;
inline constexpr int32_t KHeadlessParentVersion = 1;

struct KHeadlessParentRecord;
// pixels: 0xAARRGGBB words (blue, green, red, alpha in memory), top row first, strideBytes apart.
using KHeadlessPresentProc = void (*)(KHeadlessParentRecord* parent, const uint32_t* pixels, int32_t width,
                                      int32_t height, int32_t strideBytes);

struct KHeadlessParentRecord
{
    int32_t magic;    // KHeadlessParentMagic
    int32_t version;  // KHeadlessParentVersion
    void* host;       // the host's own pointer
    KHeadlessPresentProc present;
};
static_assert(sizeof(KHeadlessParentRecord) == 24);

// The record behind a host's pointer when it is one of this version with a callback; null for
// anything else.
inline KHeadlessParentRecord* KAsHeadlessParent(void* pointer)
{
    auto* record = static_cast<KHeadlessParentRecord*>(pointer);
    if (record == nullptr || record->magic != KHeadlessParentMagic || record->version != KHeadlessParentVersion ||
        record->present == nullptr)
        return nullptr;
    return record;
}
