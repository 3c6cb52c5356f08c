// A host thread loads and saves states while the user-interface thread paints the editor: the
// strip's switches show a copy the user-interface thread takes from the settings, so a load never
// rewrites what a paint reads, and the copy follows the last load at the next refresh. A click on
// the switch reaches the settings the host saves.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "integration/editor/KInProcessProduct.h"
#include "platform/window/headless/KHeadlessSystem.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KParameterControlBinding.h"

using namespace KProduct;

namespace
{

class HostLoadWhilePainting : public KInProcess::Product
{
protected:
    std::vector<uint8_t> WithAGC(const std::vector<uint8_t>& good, bool on)
    {
        XmlNode root = StateDocument(good);
        root.set("AGC", on ? "1" : "0");
        return CompressedState(XmlText(root));
    }
    static bool AGCSaved(const std::vector<uint8_t>& state) { return StateDocument(state).value("AGC") == "1"; }
    KButton* AGCButton() const
    {
        KControl* root = plugin->editor != nullptr ? static_cast<KControl*>(plugin->editor->GetWindow()) : nullptr;
        return dynamic_cast<KButton*>(KFindControlById(root, KString("AGC")));
    }
    void Idle(int rounds)
    {
        for (int i = 0; i < rounds; ++i)
            Dispatch(KVst2::effEditIdle);
    }
};

TEST_F(HostLoadWhilePainting, TheAGCSwitchFollowsHostLoadsWithoutSharingTheirBytes)
{
    KTestHost::HeadlessParent parent;
    ASSERT_TRUE(OpenEditor(parent));
    Idle(3);
    KButton* agc = AGCButton();
    ASSERT_NE(agc, nullptr);
    const std::vector<uint8_t> good = SaveState();
    const std::vector<uint8_t> states[2] = {WithAGC(good, false), WithAGC(good, true)};

    std::atomic<bool> stop{false};
    std::atomic<int> loads{0};
    std::thread host([&] {
        for (int i = 0; i < 60; ++i)
        {
            EXPECT_TRUE(LoadState(states[i % 2]));
            SaveState();
            loads.fetch_add(1);
        }
        stop = true;
    });
    while (!stop)
    {
        agc->Invalidate();
        Idle(1);
    }
    host.join();
    ASSERT_EQ(loads.load(), 60);
    // The last load switched AGC off; then one on. Each shows at the next refresh.
    for (const bool on : {false, true, false})
    {
        if (on)
            ASSERT_TRUE(LoadState(states[1]));
        else
            ASSERT_TRUE(LoadState(states[0]));
        Idle(2);
        EXPECT_EQ(agc->IsSwitched(), on);
        EXPECT_EQ(AGCSaved(SaveState()), on);
    }
    Dispatch(KVst2::effEditClose);
}

// The live settings' element of the name: a child of the root (the slots' copies lie deeper).
XmlNode* FindNode(XmlNode& root, const std::string& name)
{
    for (XmlNode& child : root.children)
        if (child.name == name)
            return &child;
    return nullptr;
}

// Every strip and toolbar switch that shows a flag of the state follows a host load at the
// editor's next turns, while the editor keeps painting.
TEST_F(HostLoadWhilePainting, TheSwitchesOfTheStripAndTheAnalyserToolbarFollowHostLoads)
{
    KTestHost::HeadlessParent parent;
    ASSERT_TRUE(OpenEditor(parent));
    Idle(3);
    KControl* root = static_cast<KControl*>(plugin->editor->GetWindow());
    const std::vector<uint8_t> good = SaveState();
    struct Case
    {
        const char* button;
        const char* node;  // the element holding the flag; null: the root
        const char* attribute;
    };
    const Case cases[] = {{"AGC", nullptr, "AGC"}, {"Pre", "Analyzer", "Pre"}};
    for (const Case& c : cases)
        for (const bool on : {true, false, true})
        {
            XmlNode document = StateDocument(good);
            XmlNode* holder = c.node != nullptr ? FindNode(document, c.node) : &document;
            ASSERT_NE(holder, nullptr) << c.node;
            holder->set(c.attribute, on ? "1" : "0");
            std::thread host([&] { EXPECT_TRUE(LoadState(CompressedState(XmlText(document)))); });
            for (int i = 0; i < 4; ++i)
            {
                root->Invalidate();
                Idle(1);
            }
            host.join();
            for (int i = 0; i < 4; ++i)
            {
                if (auto* layer = dynamic_cast<KWin::HeadlessSystem*>(&editorHost.GetWindowSystem()->GetLayer()))
                    layer->AdvanceTime(100);
                Idle(1);
            }
            auto* button = dynamic_cast<KButton*>(KFindControlById(root, KString(c.button)));
            ASSERT_NE(button, nullptr) << c.button;
            EXPECT_EQ(button->IsSwitched(), on) << c.button;
        }
    Dispatch(KVst2::effEditClose);
}

// The user's click switches the settings, which the host then saves; a second click switches back.
TEST_F(HostLoadWhilePainting, AClickOnTheAGCSwitchReachesTheSavedSettings)
{
    KTestHost::HeadlessParent parent;
    ASSERT_TRUE(OpenEditor(parent));
    Idle(3);
    KButton* agc = AGCButton();
    ASSERT_NE(agc, nullptr);
    ASSERT_FALSE(AGCSaved(SaveState()));
    for (const bool on : {true, false})
    {
        const int32_t x = agc->GetWindowPositionX() + agc->GetEffectiveWidth() / 2;
        const int32_t y = agc->GetWindowPositionY() + agc->GetEffectiveHeight() / 2;
        for (const int32_t kind : {KHeadlessMouseMove, KHeadlessMouseDown, KHeadlessMouseUp})
        {
            ASSERT_TRUE(parent.sendInput(KHeadlessInputEvent{kind, x, y, 0, 0, 0}));
            Idle(1);
        }
        Idle(2);
        EXPECT_EQ(agc->IsSwitched(), on);
        EXPECT_EQ(AGCSaved(SaveState()), on);
        // The next press is no double click.
        if (auto* layer = dynamic_cast<KWin::HeadlessSystem*>(&editorHost.GetWindowSystem()->GetLayer()))
            layer->AdvanceTime(KWin::HeadlessSystem::DoubleClickTime + 1);
    }
    Dispatch(KVst2::effEditClose);
}

}  // namespace
