/*
 * Sets up passive labels entirely in their constructors; the behaviour itself comes from
 * KControlContent.
 */
#include "ui/controls/KStatic.h"

#include "ui/controls/KControlNames.h"

KStatic::KStatic(KControl* parent, const KString& id, const KContentDataRef& content, bool stretch)
    : KControlContent(parent, id, content)
{
    SetControlTypeField(KControlTypeStatic);
    SetTabStopFlag(false);
    SetPassiveFlag(true);
    SetStyleDefaultSizeFlag(true);
    if (!stretch)
        SetLayoutRatio(0, GetLayoutRatioY());
}

KStatic::~KStatic() = default;

KStaticMultiLine::KStaticMultiLine(KControl* parent, const KString& id, const KString& text, uint8_t format)
    : KStatic(parent, id, KContentDataRef(text, format & ~SingleLineFormat), false)
{
    // The base constructor, run without stretch, has set ratio x to 0, so both ratios are set
    // after it.
    SetLayoutRatio(100, 100);
}

KStaticMultiLine::~KStaticMultiLine() = default;
