#pragma once
// KAreasGraphT<V>: named ranges marked on a graph editor: each area is a coloured rectangle over a
// range of values of V (the equalizer's areas: frequencies on a logarithmic scale) and one or more
// rows of a fixed height, with its name written inside. The graph takes no pointer events; the
// areas' editor window changes them. An area spans the fractions of the value's own range (its
// normalized positions), so the hosting editor's x axis is read as that range.
//
// The areas and settings are guarded by the graph's lock, which Store, Paint and every change
// take: the host may store the settings on its own thread while the window edits them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "core/KList.h"
#include "core/KLock.h"
#include "core/KNumeric.h"
#include "core/KString.h"
#include "graphics/KKeywordParsers.h"
#include "io/KXMLItem.h"
#include "plugin/KContentData.h"
#include "plugin/KUnitValues.h"
#include "ui/editors/KGraph.h"
#include "ui/lists/KListBox.h"

class KGraphEditor;

// What every instance shares: the reading of outside numbers and the painting of one area.
struct KAreasGraphBase
{
    static constexpr int32_t MaximalRow = 16;
    static constexpr int32_t MinimalHeight = 1;
    static constexpr int32_t MaximalHeight = 16;
    static constexpr uint32_t MinimalRowHeight = 2;
    static constexpr uint32_t MaximalRowHeight = 64;
    static constexpr uint32_t DefaultRowHeight = 20;
    static constexpr double DefaultAlpha = 0.5;

    // The decimal integer of an attribute held to low..high; false (result untouched) when the
    // attribute is absent or holds no number. Numbers beyond the range saturate.
    static bool ReadInteger(const KXMLItem& element, const char* name, int64_t low, int64_t high, int64_t& result);
    // A double attribute; false when absent or not a finite number.
    static bool ReadDouble(const KXMLItem& element, const char* name, double& result);

    // One area as the paint lays it out: its value range as fractions 0..1 of the scale, its
    // first row and its row count in display order, its colour and name.
    struct Shape
    {
        double from = 0.0, to = 0.0;
        int32_t row = 0, rows = 1;
        KColor colour = 0;
        KString name;
    };
    struct Rows
    {
        uint32_t rowHeight = DefaultRowHeight;
        bool fromTop = false, invert = false, maximize = false;
        double alpha = DefaultAlpha;
    };
    // [user-interface] The shapes over the editor's plot, clipped to it: rows of rowHeight (scaled
    // by the drawer) counted up from the bottom, or down from the top; in reverse order when
    // inverted; shifted to the lowest shown row and stretched over the plot when maximized. An
    // area of no rows draws nothing and takes no part in the layout. Each area is filled in its colour at its alpha
    // times the opacity, framed and named in its border colour at the opacity. The display rows
    // are written back into the shapes.
    static void PaintShapes(KGraphEditor* editor, KDrawer* drawer, Shape* shapes, int32_t count, const Rows& rows);
    // The colour with its HSV value moved by 180 away from its half (below 128 up, held to 255;
    // else down, held to 0), hue and saturation kept, with the alpha byte given.
    static KColor BorderColour(KColor colour, uint8_t alpha);
};

template <class V>
class KAreasGraphT : public KGraph, public KAreasGraphBase
{
public:
    static constexpr double MinimalValue = 1.3010299956639813;  // 20 Hz
    static constexpr double MaximalValue = 4.301029995663981;   // 20 kHz
    static constexpr double DefaultValue = 2.0;                 // 100 Hz

    // One area. Its flags are the list row's: bits 0-1 the check state, which is the area's
    // "Enabled".
    struct Item : KListBoxItemBaseWithFeatures
    {
        static constexpr uint8_t DefaultFlags = 0x27;
        static constexpr KColor DefaultColor = 0x64FF0000u;  // red, alpha 100

        Item()
            : minimum(KValueVariable<double>::WithValue(DefaultValue), MinimalValue, MaximalValue),
              maximum(KValueVariable<double>::WithValue(DefaultValue), MinimalValue, MaximalValue)
        {
            flags = DefaultFlags;
        }
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

        KString GetText() const { return name; }
        KContentDataRef GetContent(KControl* /*list*/, uint32_t /*flags*/) const
        {
            return KContentDataRef(name, KContentData::DefaultTextFormat);
        }
        bool IsEnabled() const { return (flags & ItemCheckMask) != 0; }

        // [any thread] Under the graph's lock: both directions of one "Item" element (see
        // KAreasGraphT::Store).
        void Store(KXMLStorage& storage)
        {
            KXMLItem* element = storage.GetCurrentItem();
            if (element == nullptr)
                return;
            StoreValue(storage, *element, "Min", minimum);
            StoreValue(storage, *element, "Max", maximum);
            const KString colourName = KString::FromLiteral("Color");
            const KString enabledName = KString::FromLiteral("Enabled");
            const KString rowName = KString::FromLiteral("Row");
            const KString heightName = KString::FromLiteral("Height");
            const KString nameName = KString::FromLiteral("Name");
            if (storage.IsStoring())
            {
                element->SetAttribute(colourName, KColorToHexText(color));
                element->SetAttributeInt(enabledName, flags & ItemCheckMask);
                element->SetAttributeInt(rowName, row);
                element->SetAttributeInt(heightName, height);
                element->SetAttribute(nameName, name);
                return;
            }
            // No colour is opaque black, as an empty colour text reads.
            color = KColorFromHexText(element->GetAttributeOrDefault(colourName, KString()));
            int64_t number = 1;
            ReadInteger(*element, "Enabled", INT64_MIN, INT64_MAX, number);
            flags = uint8_t((flags & ~ItemCheckMask) | (uint64_t(number) & ItemCheckMask));
            if (ReadInteger(*element, "Row", 0, MaximalRow, number))
                row = int32_t(number);
            if (ReadInteger(*element, "Height", MinimalHeight, MaximalHeight, number))
                height = int32_t(number);
            const int found = element->FindAttribute(nameName);
            if (found >= 0)
                name = element->GetAttributeAt(found).value;
        }

        KString name = KString::FromLiteral("Undefined");
        V minimum;
        V maximum;
        KColor color = DefaultColor;
        int32_t row = 0;
        int32_t height = 1;
        int32_t displayRow = 0;  // the row the last paint used (never stored)

    private:
        static void StoreValue(KXMLStorage& storage, KXMLItem& element, const char* childName, V& value)
        {
            KXMLItem* child = element.ObtainSubItem(KString::FromLiteral(childName));
            if (storage.IsStoring())
            {
                value.Store(*child);
                return;
            }
            value.Load(*child);
            // Outside text may name any number: the value stays inside its range.
            if (!std::isfinite(value.GetValue()))
                value.SetValue(DefaultValue);
            value.Validate();
        }
    };
    using ItemList = KOwnedList<Item>;

    // The modal window "Area settings" over one graph. It owns a preset manager, so it lives with
    // the presets (presets/KAreasGraphEditor.h).
    class Editor;
    // Runs that window modally over the graph under the window name; changed runs after every
    // change the window made and once more when it closed. The modal result (1 for "Ok").
    // Installed by the presets' layer.
    using EditorRunner = std::function<int32_t(KControl* owner, const KString& name, KAreasGraphT& graph,
                                               const std::function<void()>& changed)>;
    // [host set-up] The installed runner (empty by default: nothing opens).
    static EditorRunner& RunEditor()
    {
        static EditorRunner runner;
        return runner;
    }

    KAreasGraphT() { flags = FlagVisible; }
    ~KAreasGraphT() override = default;

    // [any thread] Both directions in one element, under the lock: the areas as "Item" children
    // (a load first deletes every area), then "RowHeight" (20 is not written), "FromTop",
    // "InvertRows", "MaximizeRows" (written only when set) and "Alpha" (0.5 is not written). Loaded
    // numbers are held to their ranges: rows 0..16, heights 1..16, the row height 2..64, the
    // opacity 0..1.
    void Store(KXMLStorage& storage)
    {
        KXMLItem* element = storage.GetCurrentItem();
        if (element == nullptr)
            return;
        KScopedLock hold(lock);
        StoreItems(storage, *element);
        const KString rowHeightName = KString::FromLiteral("RowHeight");
        const KString alphaName = KString::FromLiteral("Alpha");
        if (storage.IsStoring())
        {
            if (rowHeight == DefaultRowHeight)
                element->RemoveAttribute(rowHeightName);
            else
                element->SetAttributeInt64(rowHeightName, int64_t(rowHeight));
            StoreSwitch(*element, "FromTop", fromTop != 0);
            StoreSwitch(*element, "InvertRows", invertRows != 0);
            StoreSwitch(*element, "MaximizeRows", maximizeRows != 0);
            if (std::fabs(alpha - DefaultAlpha) <= 1e-50)
                element->RemoveAttribute(alphaName);
            else
                element->SetAttributeDouble(alphaName, alpha);
            return;
        }
        int64_t number = DefaultRowHeight;
        ReadInteger(*element, "RowHeight", MinimalRowHeight, MaximalRowHeight, number);
        rowHeight = uint32_t(number);
        fromTop = LoadSwitch(*element, "FromTop") ? 1 : 0;
        invertRows = LoadSwitch(*element, "InvertRows") ? 1 : 0;
        maximizeRows = LoadSwitch(*element, "MaximizeRows") ? 1 : 0;
        double value = DefaultAlpha;
        if (!ReadDouble(*element, "Alpha", value))
            value = DefaultAlpha;
        alpha = std::clamp(value, 0.0, 1.0);
    }

    // [user-interface] The enabled areas beneath the other graphs.
    void Paint(KGraphEditor* editor, KDrawer* drawer) override
    {
        if (editor == nullptr || drawer == nullptr)
            return;
        KScopedLock hold(lock);
        KList<Shape> shapes;
        KList<Item*> shown;
        for (Item* item : items)
        {
            if (!item->IsEnabled())
                continue;
            Shape shape;
            shape.from = item->minimum.GetNormalized();
            shape.to = item->maximum.GetNormalized();
            shape.row = std::clamp(item->row, 0, MaximalRow);
            // A height of 0 is kept: such an area spans no row.
            shape.rows = std::clamp(item->height, 0, MaximalHeight);
            shape.colour = item->color;
            shape.name = item->name;
            shapes.Add(shape);
            shown.Add(item);
        }
        Rows rows;
        rows.rowHeight = rowHeight;
        rows.fromTop = fromTop != 0;
        rows.invert = invertRows != 0;
        rows.maximize = maximizeRows != 0;
        rows.alpha = alpha;
        if (shapes.Count() > 0)
            PaintShapes(editor, drawer, &shapes[0], shapes.Count(), rows);
        for (int32_t i = 0; i < shown.Count(); ++i)
            shown[i]->displayRow = shapes[i].row;
    }
    // [user-interface] The graph never takes the pointer.
    int32_t OnEvent(KGraphEditor* /*editor*/, KSystemEvent& /*event*/) override { return 0; }

    KLock& GetLock() { return lock; }

    ItemList items;
    KLock lock;
    uint32_t rowHeight = DefaultRowHeight;
    // Bytes, so that the window's check boxes can bind to them (0 off, any other value on).
    uint8_t fromTop = 0;
    uint8_t invertRows = 0;
    uint8_t maximizeRows = 0;
    double alpha = DefaultAlpha;

private:
    void StoreItems(KXMLStorage& storage, KXMLItem& element)
    {
        const KString itemName = KString::FromLiteral("Item");
        if (storage.IsStoring())
        {
            for (Item* item : items)
            {
                KXMLStorage child(element.AddSubItem(itemName), storage.storing);
                item->Store(child);
            }
            return;
        }
        items.Clear();
        KXMLItem::Iterator children(&element, itemName);
        while (KXMLItem* child = children.Next())
        {
            auto* item = new Item();
            items.Add(item);
            KXMLStorage context(child, 0);
            item->Store(context);
        }
    }
    static void StoreSwitch(KXMLItem& element, const char* name, bool on)
    {
        if (on)
            element.SetAttributeInt(KString::FromLiteral(name), 1);
        else
            element.RemoveAttribute(KString::FromLiteral(name));
    }
    static bool LoadSwitch(const KXMLItem& element, const char* name)
    {
        int64_t number = 0;
        ReadInteger(element, name, INT64_MIN, INT64_MAX, number);
        return number != 0;
    }
};

using KAreasGraph = KAreasGraphT<KValueFrequencyLog>;
