/*
 * Decides whether a caption gets a label; an empty one leaves the record at its defaults.
 */
#include "equalizer/KPeakMeterCaption.h"

KPeakMeterCaption KPeakMeterCaption::For(const KString& caption)
{
    KPeakMeterCaption result;
    if (caption.IsEmpty())
        return result;
    result.createLabel = true;
    result.id = KString(LabelId);
    result.text = caption;
    result.dockTop = true;
    return result;
}
