/*
 * Moves envelopes and their points between memory and XML, with the same functions serving both
 * directions; the storage context says which. KEnvelope::Store handles the settings and the
 * optional range, then calls KStoreEnvelopePoints, which gives each point its own child element
 * and context. Many values are left out when they equal their default, so the defaults used for
 * storing and loading must stay the same.
 */
#include "dsp/KEnvelopeStore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "core/KStringUtils.h"
#include "dsp/KEnvelopeComputer.h"

namespace
{

constexpr double Negligible = 1e-50;

const char* const SmoothingTypeNames[2] = {"Mode 1", "Mode 2"};

void StoreAmount(KXMLItem& item, const char* name, double value)
{
    // Removing matters when an element is saved into again: an old value left behind would be
    // loaded as the current one.
    if (std::fabs(value) < Negligible)
        item.RemoveAttribute(name);
    else
        item.SetAttributeDouble(name, value);
}

double LoadAmount(const KXMLItem& item, const char* name)
{
    const double value = item.GetAttributeDoubleOrDefault(name, 0.0);
    return std::isfinite(value) ? value : 0.0;
}

// The index of a name in a table (without regard to case), or the fallback.
int32_t IndexOfName(const KString& text, int32_t count, KString (*nameOf)(int32_t), int32_t fallback)
{
    for (int32_t i = 0; i < count; ++i)
        if (KStringUtils::CompareNoCase(text, nameOf(i)) == 0)
            return i;
    return fallback;
}

// Integer settings: written only when not 0; a missing attribute reads 0.
void StoreInteger(KXMLItem& item, bool storing, const char* name, int32_t& value)
{
    if (storing)
    {
        if (value != 0)
            item.SetAttributeInt(name, value);
        else
            item.RemoveAttribute(name);
        return;
    }
    // Read in 64 bits and then clamped, so 3000000000 becomes 2147483647 instead of wrapping to a
    // negative number.
    const int64_t read = item.GetAttributeInt64OrDefault(name, 0);
    value = static_cast<int32_t>(std::clamp<int64_t>(read, INT32_MIN, INT32_MAX));
}

void StoreSwitch(KXMLItem& item, bool storing, const char* name, uint8_t& value)
{
    int32_t wide = value;
    StoreInteger(item, storing, name, wide);
    if (!storing)
        value = static_cast<uint8_t>(wide & 0xFF);
}

// A range value: written unless within 1e-50 of its default; outside values that
// are not finite read as the default.
void StoreRangeValue(KXMLItem& item, bool storing, const char* name, double& value, double defaultValue)
{
    if (storing)
    {
        // A NaN fails this comparison, so its attribute is removed and it loads as the default.
        if (std::fabs(value - defaultValue) >= Negligible)
            item.SetAttributeDouble(name, value);
        else
            item.RemoveAttribute(name);
        return;
    }
    value = item.GetAttributeDoubleOrDefault(name, defaultValue);
    if (!std::isfinite(value))
        value = defaultValue;
}

KString ShapeName(int32_t type) { return KEnvelopeComputer::GetPointTypeName(type); }
// Does not check its index, so only 0 and 1 may be passed; IndexOfName keeps to that through its
// count of 2.
KString SmoothingName(int32_t type) { return KString(SmoothingTypeNames[type]); }

}  // namespace

void KStoreEnvelopePoint(KXMLStorage& context, KEnvelopePoint& point)
{
    KXMLItem* item = context.GetCurrentItem();
    if (item == nullptr)
        return;
    if (context.IsStoring())
    {
        StoreAmount(*item, "x", point.x);
        StoreAmount(*item, "y", point.y);
        StoreAmount(*item, "c", point.c);
        StoreAmount(*item, "cx", point.cx);
        // A c of practically 0 implies type 1, any other c type 2, and loading applies the same
        // rule. With c = 0.5, type 2 is omitted but type 1 is written by name. A type outside the
        // table is not written and loads as the implied one.
        const int32_t implied = std::fabs(point.c) < Negligible ? 1 : 2;
        if (point.type != implied && point.type >= 0 && point.type < KEnvelopeComputer::PointTypeCount)
            item->SetAttribute("Type", ShapeName(point.type));
        else
            item->RemoveAttribute("Type");
        // Written even when 0, since a missing attribute makes loading fall back to the older one
        // and add the default flags.
        item->SetAttributeInt("Flags", static_cast<int32_t>(point.flags & 0xFF));
        if (point.smoothingType == 1)
            item->SetAttribute("SmoothingType", SmoothingName(1));
        else
            item->RemoveAttribute("SmoothingType");
        StoreAmount(*item, "SmoothX1", point.smoothX1);
        if ((point.flags & KEnvelopePoint::FlagSymmetricSmoothing) != 0)
        {
            // Storing changes the point here: the tied value is brought into line in memory too,
            // so the caller needs write access.
            point.smoothX2 = point.smoothX1;
            item->RemoveAttribute("SmoothX2");
            return;
        }
        StoreAmount(*item, "SmoothX2", point.smoothX2);
        return;
    }

    point.x = LoadAmount(*item, "x");
    point.y = LoadAmount(*item, "y");
    point.c = std::clamp(LoadAmount(*item, "c"), -1.0, 1.0);
    point.cx = std::clamp(LoadAmount(*item, "cx"), -1.0, 1.0);
    const int32_t implied = std::fabs(point.c) < Negligible ? 1 : 2;
    const int type = item->FindAttribute("Type");
    point.type = type < 0 ? implied
                          : IndexOfName(item->GetAttributeAt(type).value, KEnvelopeComputer::PointTypeCount, &ShapeName,
                                        implied);
    if (item->FindAttribute("Flags") >= 0)
        point.flags = static_cast<uint32_t>(item->GetAttributeInt64OrDefault("Flags", 0)) & 0xFF;
    else
        point.flags = ((static_cast<uint32_t>(item->GetAttributeInt64OrDefault("fixed", 0)) & 0xFF) +
                       KEnvelopePoint::DefaultFlags) &
                      0xFF;
    const int smoothing = item->FindAttribute("SmoothingType");
    point.smoothingType = smoothing < 0 ? 0 : IndexOfName(item->GetAttributeAt(smoothing).value, 2, &SmoothingName, 0);
    point.smoothX1 = LoadAmount(*item, "SmoothX1");
    // Depends on the flags read above; a tied point ignores any SmoothX2 in the element.
    point.smoothX2 =
        (point.flags & KEnvelopePoint::FlagSymmetricSmoothing) != 0 ? point.smoothX1 : LoadAmount(*item, "SmoothX2");
}

void KStoreEnvelopePoints(KXMLStorage& context, KEnvelope& envelope)
{
    KXMLItem* item = context.GetCurrentItem();
    if (item == nullptr)
        return;
    const KString childName("Point");
    if (context.IsStoring())
    {
        // Without this, saving twice into one element would append a second set of points.
        item->RemoveSubItems(childName);
        for (int i = 0; i < envelope.Count(); ++i)
        {
            KXMLStorage child(item->AddSubItem(childName), context.storing);
            KStoreEnvelopePoint(child, envelope.Point(i));
        }
        return;
    }
    envelope.ClearPoints();
    KXMLItem::Iterator points(item, childName);
    while (KXMLItem* element = points.Next())
    {
        KEnvelopePoint point;
        KXMLStorage child(element, 0);
        KStoreEnvelopePoint(child, point);
        // The new point's coordinates are placeholders, overwritten at once by everything just
        // loaded.
        envelope.AddPoint(0.0, 0.0) = point;
    }
}

void KEnvelope::Store(KXMLStorage& context)
{
    KXMLItem* item = context.GetCurrentItem();
    if (item == nullptr)
        return;
    const bool storing = context.IsStoring();
    StoreSwitch(*item, storing, "DrawingMode", drawingMode);
    StoreSwitch(*item, storing, "SnapToGridX", snapToGridX);
    StoreSwitch(*item, storing, "SnapToGridY", snapToGridY);
    StoreInteger(*item, storing, "OverrideUnitsX", overrideUnitsX);
    StoreInteger(*item, storing, "OverrideUnitsY", overrideUnitsY);
    // With storeRange 0 the range is neither written nor read, and loading keeps the one already
    // in memory.
    if (storeRange != 0)
    {
        StoreRangeValue(*item, storing, "MinX", xMin, 0.0);
        StoreRangeValue(*item, storing, "MinY", yMin, 0.0);
        StoreRangeValue(*item, storing, "MaxX", xMax, 1.0);
        StoreRangeValue(*item, storing, "MaxY", yMax, 1.0);
        if (!storing)
        {
            // Every later division by a range's width needs a range that has one.
            if (!(xMin < xMax) || !std::isfinite(xMax - xMin))
            {
                // Both ends are reset together: MinX = 2 without a MaxX loads as the reversed
                // range 2..1 and becomes 0..1. The width is tested too, because finite ends such
                // as -1e308 and 1e308 overflow it.
                xMin = 0.0;
                xMax = 1.0;
            }
            if (!(yMin < yMax) || !std::isfinite(yMax - yMin))
            {
                yMin = 0.0;
                yMax = 1.0;
            }
        }
    }
    KStoreEnvelopePoints(context, *this);
    // Runs after the range and all points are loaded, so it works on the complete state.
    if (!storing)
        Normalize();
}
