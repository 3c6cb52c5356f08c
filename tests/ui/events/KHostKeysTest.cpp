// Keys a host forwards through the editor seam reach the root window's tree as the window
// procedure would send them: Tab moves the focus and is used, a letter nobody claims is not.
#include <gtest/gtest.h>

#include "KEventsTestSupport.h"
#include "ui/window/KWindowsEditorHost.h"

using namespace KEventsTest;

namespace
{

TEST_F(Events, HostKeysGoToTheFocusedControlAndAnswerWhetherTheyWereUsed)
{
    Recorder* root = Root("root", 200, 100);
    root->SetTabStopFlag(false);
    root->baseHandling = true;
    Recorder* a = Child(root, "a", 0, 0, 10, 10);
    Recorder* b = Child(root, "b", 20, 0, 10, 10);
    for (Recorder* r : {a, b})
        r->baseHandling = true;
    root->BuildTabOrder();
    a->SetFocus();
    KWindowsEditorHost host;
    Take();
    struct Case
    {
        int32_t kind;
        int32_t code;
        bool used;
        Lines expected;
    };
    const Case cases[] = {
        {KE::KeyDown, 9, true, {"a key", "a lost", "b gained"}},
        {KE::KeyUp, 9, true, {"b keyup"}},
        {KE::Character, 'x', false, {"b char"}},
        {KE::KeyDown, 'X', false, {"b key"}},
        // Not an input kind: nothing is sent.
        {KE::MouseMove, 0, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.kind << " " << c.code);
        EXPECT_EQ(host.DeliverKeyEvent(root, c.kind, c.code), c.used);
        EXPECT_EQ(Take(), c.expected);
    }
    EXPECT_FALSE(host.DeliverKeyEvent(nullptr, KE::KeyDown, 9));
}

}  // namespace
