/*
 * Saves an envelope's points to XML and reads them back through the same two functions, with the
 * storage's IsStoring choosing the direction. KStoreEnvelopePoints walks the Point children of the
 * current item and hands each one to KStoreEnvelopePoint, wrapped in a storage of its own. Values
 * that loading can infer are left out when storing, so both halves must keep the same defaults: 0
 * for a missing amount, a type derived from c, and smoothing type 0. Without a current item
 * nothing is read, written or cleared.
 */
#include "plugin/KEnvelopeStore.h"

#include <algorithm>
#include <cmath>

#include "core/KStringUtils.h"
#include "dsp/KEnvelopeComputer.h"

namespace
{

constexpr double Negligible = 1e-50;

const char* const SmoothingTypeNames[2] = {"Mode 1", "Mode 2"};

void StoreAmount(KXMLItem& item, const char* name, double value)
{
    // The attribute is removed, not just skipped, because the item may still hold an earlier value
    // that would be loaded again.
    if (std::fabs(value) < Negligible)
        item.RemoveAttribute(name);
    else
        item.SetAttributeDouble(name, value);
}

double LoadAmount(const KXMLItem& item, const char* name)
{
    const double value = item.GetAttributeDoubleOrDefault(name, 0.0);
    // A NaN or infinity becomes 0, so the clamps on c and cx get finite input; std::clamp would
    // let a NaN through.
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

KString ShapeName(int32_t type) { return KEnvelopeComputer::GetPointTypeName(type); }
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
        // Type is written only when c does not already imply it: c = 0.3 with type 2 writes none,
        // c = 0 with type 2 does. A type outside the table is left out and loads as the implied
        // one.
        const int32_t implied = std::fabs(point.c) < Negligible ? 1 : 2;
        if (point.type != implied && point.type >= 0 && point.type < KEnvelopeComputer::PointTypeCount)
            item->SetAttribute("Type", ShapeName(point.type));
        else
            item->RemoveAttribute("Type");
        item->SetAttributeInt("Flags", static_cast<int32_t>(point.flags & 0xFF));
        if (point.smoothingType == 1)
            item->SetAttribute("SmoothingType", SmoothingName(1));
        else
            item->RemoveAttribute("SmoothingType");
        StoreAmount(*item, "SmoothX1", point.smoothX1);
        if ((point.flags & KEnvelopePoint::FlagSymmetricSmoothing) != 0)
        {
            // Storing changes the point itself here: smoothX2 takes the value that loading the
            // saved item would give it.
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
    // An item without Flags takes the low byte of "fixed" plus DefaultFlags, wrapped to 8 bits.
    if (item->FindAttribute("Flags") >= 0)
        point.flags = static_cast<uint32_t>(item->GetAttributeInt64OrDefault("Flags", 0)) & 0xFF;
    else
        point.flags = ((static_cast<uint32_t>(item->GetAttributeInt64OrDefault("fixed", 0)) & 0xFF) +
                       KEnvelopePoint::DefaultFlags) &
                      0xFF;
    const int smoothing = item->FindAttribute("SmoothingType");
    point.smoothingType = smoothing < 0 ? 0 : IndexOfName(item->GetAttributeAt(smoothing).value, 2, &SmoothingName, 0);
    point.smoothX1 = LoadAmount(*item, "SmoothX1");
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
        // The old points go first, or storing twice into one item would double them.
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
        // The added point is a placeholder that the assignment overwrites whole, so AddPoint never
        // sees the loaded coordinates.
        envelope.AddPoint(0.0, 0.0) = point;
    }
}
