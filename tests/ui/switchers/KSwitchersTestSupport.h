// What the value button and switcher tests share: controls whose value menu and text entry only
// count that they were asked for, a listener that journals the notify and edit-gesture events in
// the order they arrive, and a widget window with one control filling it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestWidgetWindow.h"
#include "core/KEvent.h"
#include "plugin/KUnitValues.h"
#include "plugin/KValueList.h"
#include "ui/controls/KControlValue.h"

namespace KSwitchersTest
{

// The menu and the entry dialog are stand-ins of the base: the tests record the requests.
template <class Base>
class Recorded : public Base
{
public:
    using Base::Base;
    void ShowValueMenu() override { ++menus; }
    void OpenValueEntry(bool forMaxValue) override { ++entries, maxEntries += forMaxValue ? 1 : 0; }

    int menus = 0;
    int entries = 0;
    int maxEntries = 0;
};

// "notify", "begin" and "end", in the order the posted events ran.
class Listener : public KEventTarget
{
public:
    void Watch(KControlValue* control)
    {
        control->OnNotify().AddHandler(this, &Listener::Notified);
        control->OnEditBegin().AddHandler(this, &Listener::Began);
        control->OnEditEnd().AddHandler(this, &Listener::Ended);
    }
    void Notified(KOnNotifyParams*) { journal.push_back("notify"); }
    void Began(KOnNotifyParams*) { journal.push_back("begin"); }
    void Ended(KOnNotifyParams*) { journal.push_back("end"); }
    // The journal so far, which is then emptied.
    std::vector<std::string> Take()
    {
        std::vector<std::string> lines;
        lines.swap(journal);
        return lines;
    }

    std::vector<std::string> journal;
};

using Lines = std::vector<std::string>;

inline KValueInt* IntValue(int minimum, int maximum, int start)
{
    return new KValueInt(KValueVariable<int>::WithValue(start), minimum, maximum);
}

// 0 .. 1 in steps of 0.001, no step list.
inline KValueDouble* ContinuousValue(double start)
{
    return new KValueDouble(KValueVariable<double>::WithValue(start), 0.0, 1.0);
}

inline const char* const FiveNames[] = {"Off", "Low", "Medium", "High", "Full"};

inline KValueNameList* NameValue(int start)
{
    return new KValueNameList(KValueVariable<int>::WithValue(start), FiveNames, 5);
}

class SwitchersFixture : public KTestWidgets::Fixture
{
protected:
    // A window of the size whose client control is the control (made with the window as parent
    // by make), laid out; the listener watches it.
    template <class C, class Make>
    C* Put(int32_t width, int32_t height, Make make)
    {
        KWindow* window = Window(width, height);
        C* control = make(window);
        window->SetClientControl(control);
        Relayout();
        listener.Watch(control);
        return control;
    }
    // Clicks far enough apart that the system sees no double click.
    void SingleClick(int32_t x, int32_t y, int button = KTestWidgets::Left, unsigned modifiers = 0)
    {
        Advance(KWin::HeadlessSystem::DoubleClickTime + 1);
        Click(x, y, button, modifiers);
    }
    // The pointer in the window's coordinates.
    KWin::Point Pointer() { return headless->ScreenToClient(system->GetHandle(TheWindow()), headless->GetCursorPos()); }

    Listener listener;
};

}  // namespace KSwitchersTest
