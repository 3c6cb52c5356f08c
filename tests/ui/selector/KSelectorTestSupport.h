// What the selector tests share: a widget window whose client control is one selector, a listener
// that counts the posted notify events, and name values that count their deletions.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "common/KTestWidgetWindow.h"
#include "core/KEvent.h"
#include "plugin/KValueList.h"
#include "ui/controls/KSelector.h"

namespace KSelectorTest
{

inline const char* const FiveNames[] = {"Off", "Low", "Medium", "High", "Full"};

// A list value over the five names that counts how many of its kind were deleted.
class CountedValue : public KValueNameList
{
public:
    explicit CountedValue(int start, int* deaths = nullptr)
        : KValueNameList(KValueVariable<int>::WithValue(start), FiveNames, 5), deaths(deaths)
    {
    }
    ~CountedValue() override
    {
        if (deaths != nullptr)
            ++*deaths;
    }

private:
    int* deaths;
};

class Listener : public KEventTarget
{
public:
    void Watch(KControl* control) { control->OnNotify().AddHandler(this, &Listener::Notified); }
    void Notified(KOnNotifyParams*) { ++notified; }
    // The count so far, which then starts again from 0.
    int Take()
    {
        const int n = notified;
        notified = 0;
        return n;
    }

    int notified = 0;
};

inline void AddTexts(KSelector* selector, std::initializer_list<const char*> texts)
{
    for (const char* text : texts)
        selector->AddItem(KContentDataRef::FromText(text, KContentDataRef::ValueDisplayWord));
}

class SelectorFixture : public KTestWidgets::Fixture
{
protected:
    // A window of the size whose client control is a new selector (made by make, or over the
    // value), laid out and watched by the listener. With focusable false the selector is no tab
    // stop, so it never takes the focus.
    KSelector* Put(int32_t width, int32_t height, KValue* value, bool owns, bool focusable = true)
    {
        KWindow* window = Window(width, height);
        // A window closed by a test (Escape) writes no state that a later test's window would read.
        window->SetAutoSaveStateFlag(false);
        auto* selector = new KSelector(window, KString("sel"), value, owns);
        selector->SetTabStopFlag(focusable);
        window->SetClientControl(selector);
        Relayout();
        if (focusable)
            selector->SetFocus();
        Pump();
        listener.Watch(selector);
        return selector;
    }
    KSelector* PutTexts(int32_t width, int32_t height, std::initializer_list<const char*> texts, bool focusable = true)
    {
        KSelector* selector = Put(width, height, nullptr, false, focusable);
        AddTexts(selector, texts);
        Relayout();
        return selector;
    }
    // Clicks far enough apart that the system sees no double click.
    void SingleClick(int32_t x, int32_t y)
    {
        Advance(KWin::HeadlessSystem::DoubleClickTime + 1);
        Click(x, y);
    }

    Listener listener;
};

}  // namespace KSelectorTest
