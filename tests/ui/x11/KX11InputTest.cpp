// Real X input end to end: gestures made by XTEST (xdotool) on a server of the test's own reach a
// root control through the X11 back end, the window system and its window procedure.
#include "KX11TestSupport.h"
#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace
{

using namespace KX11Test;
using KE = KSystemEvent;

class X11Input : public X11Controls, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        embedded = GetParam();
        X11Controls::SetUp();
    }
};

TEST_P(X11Input, GesturesBecomeEvents)
{
    RecordingControl* root = MakeRoot("root", 100, 100, 300, 200);
    const KWin::Rect r = x11->GetWindowRect(system->GetHandle(root));
    ASSERT_TRUE(BindSpareKey(XK_eacute));
    ASSERT_TRUE(BindSpareKey(0x1000000 + 0x1F600));  // U+1F600, beyond the BMP
    Pump(50);

    // Each row at a place of its own, so no click of one row makes a double click with another's.
    auto at = [&](int32_t x, int32_t y) {
        return "mousemove --sync " + std::to_string(r.left + x) + " " + std::to_string(r.top + y) + " ";
    };
    const std::set<uint32_t> buttons = {
        KE::LeftButtonDown, KE::RightButtonDown, KE::MiddleButtonDown, KE::LeftButtonUp,      KE::RightButtonUp,
        KE::MiddleButtonUp, KE::LeftDoubleClick, KE::RightDoubleClick, KE::MiddleDoubleClick, KE::MouseWheel};
    const std::set<uint32_t> keys = {KE::KeyDown, KE::KeyUp, KE::Character};
    std::set<uint32_t> both = buttons;
    both.insert(keys.begin(), keys.end());
    struct Row
    {
        const char* name;
        std::string gesture;
        std::set<uint32_t> kinds;
        std::vector<Expected> events;
    };
    const Row rows[] = {
        {"click", at(30, 40) + "click 1", buttons, {{KE::LeftButtonDown, 30, 40, 0}, {KE::LeftButtonUp, 30, 40, 0}}},
        {"right click", at(50, 40) + "click 3", buttons, {{KE::RightButtonDown, 50, 40}, {KE::RightButtonUp, 50, 40}}},
        // A control that ignores the double click gets a second press.
        {"double click",
         at(70, 40) + "click --repeat 2 --delay 80 1",
         buttons,
         {{KE::LeftButtonDown, 70, 40},
          {KE::LeftButtonUp, 70, 40},
          {KE::LeftDoubleClick, 70, 40},
          {KE::LeftButtonDown, 70, 40},
          {KE::LeftButtonUp, 70, 40}}},
        {"middle click",
         at(50, 80) + "click 2",
         buttons,
         {{KE::MiddleButtonDown, 50, 80}, {KE::MiddleButtonUp, 50, 80}}},
        {"right double click",
         at(70, 80) + "click --repeat 2 --delay 80 3",
         buttons,
         {{KE::RightButtonDown, 70, 80},
          {KE::RightButtonUp, 70, 80},
          {KE::RightDoubleClick, 70, 80},
          {KE::RightButtonDown, 70, 80},
          {KE::RightButtonUp, 70, 80}}},
        {"wheel",
         at(90, 60) + "click 4 click 5",
         buttons,
         {{KE::MouseWheel, 90, 60, 0, 0, 0, 120}, {KE::MouseWheel, 90, 60, 0, 0, 0, -120}}},
        {"control click",
         at(110, 40) + "keydown Control_L click 1 keyup Control_L",
         both,
         {{KE::KeyDown, -1, -1, -1, 17},
          {KE::LeftButtonDown, 110, 40, 0x10},
          {KE::LeftButtonUp, 110, 40, 0x10},
          {KE::KeyUp, -1, -1, 0, 17}}},
        {"alt click",
         at(130, 40) + "keydown Alt_L click 1 keyup Alt_L",
         both,
         {{KE::KeyDown, -1, -1, -1, 18},
          {KE::LeftButtonDown, 130, 40, 0x20},
          {KE::LeftButtonUp, 130, 40, 0x20},
          {KE::KeyUp, -1, -1, 0, 18}}},
        {"shift click",
         at(150, 40) + "keydown Shift_L click 1 keyup Shift_L",
         both,
         {{KE::KeyDown, -1, -1, -1, 16},
          {KE::LeftButtonDown, 150, 40, 0x40},
          {KE::LeftButtonUp, 150, 40, 0x40},
          {KE::KeyUp, -1, -1, 0, 16}}},
        {"return",
         "key Return",
         keys,
         {{KE::KeyDown, -1, -1, 0, 13}, {KE::Character, -1, -1, 0, 0, 13}, {KE::KeyUp, -1, -1, 0, 13}}},
        {"escape",
         "key Escape",
         keys,
         {{KE::KeyDown, -1, -1, 0, 27}, {KE::Character, -1, -1, 0, 0, 27}, {KE::KeyUp, -1, -1, 0, 27}}},
        {"left", "key Left", keys, {{KE::KeyDown, -1, -1, 0, 37}, {KE::KeyUp, -1, -1, 0, 37}}},
        {"backspace",
         "key BackSpace",
         keys,
         {{KE::KeyDown, -1, -1, 0, 8}, {KE::Character, -1, -1, 0, 0, 8}, {KE::KeyUp, -1, -1, 0, 8}}},
        {"delete and home",
         "key Delete Home",
         {KE::KeyDown},
         {{KE::KeyDown, -1, -1, 0, 46}, {KE::KeyDown, -1, -1, 0, 36}}},
        {"digit",
         "key 7",
         keys,
         {{KE::KeyDown, -1, -1, 0, '7'}, {KE::Character, -1, -1, 0, 0, u'7'}, {KE::KeyUp, -1, -1, 0, '7'}}},
        {"a",
         "key a",
         keys,
         {{KE::KeyDown, -1, -1, 0, 65}, {KE::Character, -1, -1, 0, 0, u'a'}, {KE::KeyUp, -1, -1, 0, 65}}},
        {"shift a",
         "key shift+a",
         keys,
         {{KE::KeyDown, -1, -1, -1, 16},
          {KE::KeyDown, -1, -1, 0x40, 65},
          {KE::Character, -1, -1, 0x40, 0, u'A'},
          {KE::KeyUp, -1, -1, 0, 16},  // xdotool lets go in the order it pressed
          {KE::KeyUp, -1, -1, 0, 65}}},
        // Pressed and released before the events are read: the modifiers are those of the
        // moment each key went down, not of the moment the event is handled.
        {"control return",
         "key ctrl+Return",
         {KE::KeyDown},
         {{KE::KeyDown, -1, -1, -1, 17}, {KE::KeyDown, -1, -1, 0x10, 13}}},
        {"e acute", "key eacute", {KE::Character}, {{KE::Character, -1, -1, 0, 0, 0xE9}}},
        {"beyond the BMP",
         "key U1F600",
         {KE::Character},
         {{KE::Character, -1, -1, 0, 0, 0xD83D}, {KE::Character, -1, -1, 0, 0, 0xDE00}}},
        // Last: the framework answers F1 with a help window that takes the focus.
        {"f1", "key F1", keys, {{KE::KeyDown, -1, -1, 0, 112}, {KE::KeyUp, -1, -1, 0, 112}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        root->events.clear();
        Run("xdotool " + row.gesture);
        PumpUntil([&] { return Only(*root, row.kinds).size() >= row.events.size(); });
        Pump(30);  // nothing more may follow
        ExpectEvents(Only(*root, row.kinds), row.events);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, X11Input, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ChildOfTheHost" : "TopLevel";
                         });

// A host's mixer takes the focus when touched; a pop-up that closes on focus loss stays open while
// the pointer is over a window whose title names a mixer.
TEST_F(X11Controls, APopUpSurvivesTheFocusGoingToAMixer)
{
    struct Case
    {
        const char* title;
        bool staysActive;
    };
    const Case cases[] = {{"Project Mixer", true}, {"mix er", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        RecordingControl* popup = MakeRoot("popup", 100, 100, 200, 150);
        popup->SetShownFlag(true);
        popup->SetClosesOnDeactivationFlag(true);
        ASSERT_TRUE(PumpUntil([&] { return popup->GetWindowActiveFlag(); }));
        // Another program's top-level, named as that program names it.
        const ::Window other = XCreateSimpleWindow(host, DefaultRootWindow(host), 600, 100, 200, 200, 0, 0, 0);
        const std::string title = c.title;
        XChangeProperty(host, other, XInternAtom(host, "_NET_WM_NAME", False), XInternAtom(host, "UTF8_STRING", False),
                        8, PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
        XMapRaised(host, other);
        XSync(host, False);
        // (Without --sync, which would wait for ever when the pointer is there already.)
        Run("xdotool mousemove 700 200");
        ASSERT_TRUE(PumpUntil([&] { return x11->GetCursorPos() == KWin::Point{700, 200}; }));
        popup->events.clear();
        XSetInputFocus(host, other, RevertToParent, CurrentTime);
        XSync(host, False);
        XSync(x11->GetDisplay(), False);  // the focus change's notice is ours to read now
        auto deactivated = [&] {
            for (const KSystemEvent& e : popup->events)
                if (e.kind == KE::Activation && !e.activated)
                    return true;
            return false;
        };
        PumpUntil(deactivated, c.staysActive ? 300 : 3000);
        EXPECT_NE(deactivated(), c.staysActive);
        EXPECT_EQ(popup->GetWindowActiveFlag(), c.staysActive);
        XDestroyWindow(host, other);
        XSync(host, False);
        roots.clear();
        Pump(30);
    }
}

}  // namespace
