#pragma once
// KAreasListBoxT<V>: the list of an areas graph's areas, shown from the graph's own item list
// (never owned): a row per area with its check box (the area's "Enabled") and its name, rows
// reordered by dragging. The check marks are the areas' own settings, saved with the graph and
// its presets, so a restored window state gives back only the current row: a stale state never
// switches areas off. Pointer and key work runs under the graph's lock, which the host's store of
// the graph also takes.
#include <cstdint>

#include "core/KLock.h"
#include "io/KXMLItem.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/editors/KAreasGraph.h"
#include "ui/lists/KListBox.h"

template <class V>
class KAreasListBoxT : public KListBoxT<typename KAreasGraphT<V>::ItemList>
{
    using Base = KListBoxT<typename KAreasGraphT<V>::ItemList>;

public:
    // [user-interface] Item check boxes, movable rows, single selection; shows the graph's areas.
    KAreasListBoxT(KControl* parent, const KString& id, KAreasGraphT<V>* areas) : Base(parent, id), graph(areas)
    {
        this->SetItemChecksFlag(true);
        this->SetItemsMovableFlag(true);
        this->SetMultiSelectFlag(false);
        this->SetOwnsItemsFlag(false);
        if (graph != nullptr)
            this->SetItemList(&graph->items);
    }
    ~KAreasListBoxT() override = default;

    // [user-interface] Clicks, drags and keys change the areas (their order and checks) under the
    // graph's lock.
    int32_t OnEvent(KSystemEvent& event) override
    {
        if (graph == nullptr)
            return Base::OnEvent(event);
        KScopedLock hold(graph->GetLock());
        return Base::OnEvent(event);
    }
    // [user-interface] The control's own state and the current row by the area's name (letter
    // case ignored, the first match counting); the check marks stay the areas' own.
    void LoadState(KXMLItem* element) override
    {
        KControl::LoadState(element);
        if (element == nullptr || graph == nullptr)
            return;
        const KString selected = KString::FromLiteral("selected");
        if (element->FindAttribute(selected) < 0)
            return;
        KScopedLock hold(graph->GetLock());
        this->SelectItem(this->FindItemByText(element->GetAttributeOrDefault(selected, KString())), true);
    }

    KAreasGraphT<V>* GetGraph() const { return graph; }

protected:
    // The graph's list owns its areas: emptying it deletes them once.
    void DeleteAllItems() override
    {
        if (typename Base::ItemList* list = this->GetItemList())
            list->Clear();
    }
    void DeleteItemList() override {}

private:
    KAreasGraphT<V>* graph;
};

using KAreasListBox = KAreasListBoxT<KValueFrequencyLog>;
