#pragma once
// KStatic and KStaticMultiLine: passive labels. A static text shows one content (text, picture or
// mark-up) in the style's static look; the multi-line form wraps its text and takes the room a
// layout gives it.
#include <cstdint>

#include "ui/controls/KControlContent.h"

class KStatic : public KControlContent
{
public:
    // [user-interface] Control type "static", no tab stop, passive, the style's default size;
    // without stretch a layout gives it no more width than it needs (layout ratio x 0).
    KStatic(KControl* parent, const KString& id, const KContentDataRef& content, bool stretch);
    ~KStatic() override;
};

class KStaticMultiLine : public KStatic
{
public:
    // The single-line bit of a text format, which this control always clears.
    static constexpr uint8_t SingleLineFormat = 0x10;

    // [user-interface] The text in the format without the single-line bit (so it wraps), a static
    // without stretch, then layout ratios 100 x 100.
    KStaticMultiLine(KControl* parent, const KString& id, const KString& text, uint8_t format);
    ~KStaticMultiLine() override;
};
