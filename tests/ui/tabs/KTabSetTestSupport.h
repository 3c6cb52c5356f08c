// What the tab-set tests share: a window with one tab set placed freely in it, tabs of fixed
// content widths, and a recorder of the posted notify and item events.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestWidgetWindow.h"
#include "core/KEventProcessor.h"
#include "ui/controls/KTabSet.h"

namespace KTabSetTest
{

// Records the tab set's notify events (with the selection at delivery) and item events.
class Recorder : public KEventTarget
{
public:
    explicit Recorder(KTabSet* tabs) : tabs(tabs)
    {
        tabs->OnNotify().AddHandler(this, &Recorder::Notified);
        tabs->OnItem().AddHandler(this, &Recorder::Item);
    }
    std::vector<int32_t> notified;  // the selection each notify saw
    std::vector<int32_t> items;     // the indices of the item events

private:
    void Notified(KOnNotifyParams*) { notified.push_back(tabs->GetSelected()); }
    void Item(KOnItemParams<int>* p) { items.push_back(p->item); }
    KTabSet* tabs;
};

class Fixture : public KTestWidgets::Fixture
{
protected:
    // A window of the size holding one tab set at (x, y) of width x height, with a tab of each
    // content width ("T0", "T1", ... as text), laid out.
    KTabSet* Make(bool fit, const std::vector<int32_t>& sizes, int32_t width = 200, int32_t height = 24,
                  int32_t windowWidth = 240, int32_t windowHeight = 60, int32_t x = 10, int32_t y = 10)
    {
        KWindow* window = Window(windowWidth, windowHeight);
        auto* tabs = new KTabSet(window, KString("tabs"), fit);
        tabs->SetPosition(x, y);
        tabs->SetSizeFields(width, height);
        for (size_t i = 0; i < sizes.size(); ++i)
            tabs->AddTab(KContentDataRef(KString::FromUTF8("T" + std::to_string(i)), 8), nullptr, sizes[i]);
        Relayout();
        return tabs;
    }
    // The window point of a control point of the tab set.
    static KPoint At(const KTabSet* tabs, int32_t x, int32_t y)
    {
        return KPoint{tabs->GetWindowPositionX() + x, tabs->GetWindowPositionY() + y};
    }
    void ClickTab(KTabSet* tabs, int32_t index, int button = KTestWidgets::Left)
    {
        const KRect r = KRect::Intersection(tabs->GetTabRect(index), tabs->GetTabArea());
        const KPoint p = At(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        Click(p.x, p.y, button);
    }
    static int32_t Metric(KTabSet* tabs, int32_t index) { return tabs->GetStyle()->GetMetric(index); }
};

}  // namespace KTabSetTest
