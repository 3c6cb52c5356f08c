/*
 * Writes band points as equally named child elements or reads them back, depending on the
 * storage's direction. The overload for records held by value only builds a pointer list and
 * forwards to the other one.
 */
#include "equalizer/KEqualizerPointList.h"

#include <vector>

#include "io/KXMLItem.h"

int32_t KEqualizerPointList::Store(KXMLStorage& storage, std::span<KEqualizerBand* const> points, const KString& name,
                                   bool clear)
{
    KXMLItem* item = storage.GetCurrentItem();
    if (item == nullptr)
        return 0;
    int32_t done = 0;
    if (storage.IsStoring())
    {
        for (KEqualizerBand* point : points)
        {
            if (point == nullptr)
                continue;
            KXMLStorage child(item->AddSubItem(name), storage.storing);
            point->Store(child);
            ++done;
        }
        return done;
    }
    if (clear)
        for (size_t i = 0; i < points.size(); ++i)
            if (KEqualizerBand* point = points[i])
            {
                // Clearing happens before any child is read. With eight points and three children,
                // points 0 to 2 are then loaded, 3 to 7 stay at their defaults and off, and the
                // result is 3.
                point->Reset(int32_t(i));
                point->enabled = false;
            }
    KXMLItem::Iterator children(item, name);
    for (KEqualizerBand* point : points)
    {
        KXMLItem* element = children.Next();
        if (element == nullptr)
            break;
        if (point == nullptr)
            continue;
        // Reading into a copy keeps the listed point unchanged if Store raises halfway.
        KEqualizerBand loaded = *point;
        KXMLStorage child(element, 0);
        loaded.Store(child);
        *point = loaded;
        ++done;
    }
    return done;
}

int32_t KEqualizerPointList::Store(KXMLStorage& storage, std::span<KEqualizerBand> points, const KString& name,
                                   bool clear)
{
    // The pointers refer to the caller's own records, so loading changes those directly.
    std::vector<KEqualizerBand*> pointers;
    pointers.reserve(points.size());
    for (KEqualizerBand& point : points)
        pointers.push_back(&point);
    return Store(storage, std::span<KEqualizerBand* const>(pointers), name, clear);
}
