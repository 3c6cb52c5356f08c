// The multiparameters as the host's editor shows them. The page's and the strip's rules are proven
// on the product's classes (tests/shell/mpstrip, tests/shell/activepresets); here they are shown
// to hold on the host's roads: states naming multiparameters are loaded through the host while the
// editor is open and audio runs, and the strip is used with posted input. Inside the process, where
// the controls can be read: the named-multiparameter page's rows and groups after each load, "REC"
// on the strip while learning started from its learn menu and a click that stops it, and a reorder
// from the menu that the host's saved state shows. Through the built library, both interfaces: the
// page follows each state loaded while audio runs, groups that differ only in case share one panel,
// and names beginning with "*" are not shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "integration/KEditorX11Support.h"
#include "integration/editor/KEditorHostSupport.h"
#include "integration/editor/KEditorPlaces.h"
#include "integration/editor/KEditorSuites.h"
#include "integration/editor/KInProcessProduct.h"
#include "platform/window/headless/KHeadlessSystem.h"
#include "shell/KAdapterMultiParameter.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KParameterControlBinding.h"
#include "ui/lists/KMenu.h"
#include "ui/window/layout/KLayout.h"

using namespace KProduct;
using KEditorHost::AudioThread;
using KEditorHost::kActivePresetsText;
using KEditorHost::RemoveActivePresets;
using KEditorHost::WriteActivePresets;
using KTestHost::EditorOutcome;

namespace
{

// The saved state with the four multiparameters named and grouped as given (the rest as it was).
// Each one named gets a target (the output gain), so that the state it is saved to keeps it.
std::vector<uint8_t> Named(const std::vector<uint8_t>& state,
                           const std::vector<std::pair<std::string, std::string>>& mps)
{
    XmlNode root = StateDocument(state);
    XmlNode multi{"MultiParameters", {}, {}};
    for (size_t i = 0; i < mps.size(); ++i)
    {
        if (mps[i].first.empty())
            continue;
        XmlNode one{"MultiParameter" + std::to_string(i), {{"Name", mps[i].first}}, {}};
        if (!mps[i].second.empty())
            one.set("Group", mps[i].second);
        one.children.push_back(XmlNode{"Parameter", {{"ParameterName", "Gain"}}, {}});
        multi.children.push_back(std::move(one));
    }
    root.children.erase(std::remove_if(root.children.begin(), root.children.end(),
                                       [](const XmlNode& c) { return c.name == "MultiParameters"; }),
                        root.children.end());
    root.children.push_back(std::move(multi));
    return CompressedState(XmlText(root));
}

// The names in the saved state's order.
std::vector<std::string> Names(const std::vector<uint8_t>& state)
{
    std::vector<std::string> names;
    const XmlNode root = StateDocument(state);
    if (const XmlNode* multi = root.child("MultiParameters"))
        for (const XmlNode& child : multi->children)
            names.push_back(child.attribute("Name") != nullptr ? *child.attribute("Name") : std::string());
    return names;
}

using Mps = std::vector<std::pair<std::string, std::string>>;
using Sections = std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>>;

struct PageCase
{
    const char* title;
    Mps mps;
    Sections expected;  // per section (no group: "", else the group's panel), its rows of controls
};

const PageCase kPageCases[] = {
    {"four without group", {{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}}, {{"", {{"A", "B"}, {"C", "D"}}}}},
    {"four in one group", {{"A", "G"}, {"B", "G"}, {"C", "G"}, {"D", "G"}}, {{"G", {{"A", "B", "C"}, {"D"}}}}},
    {"groups sorted without case",
     {{"M0", "B"}, {"M1", "a"}, {"M2", "b"}, {"", ""}},
     {{"a", {{"M1"}}}, {"B", {{"M0", "M2"}}}}},
    {"hidden names", {{"*hidden", ""}, {"Shown", ""}, {"*", ""}, {"", ""}}, {{"", {{"Shown"}}}}},
    {"none", {{"", ""}, {"*x", ""}, {"", ""}, {"", ""}}, {}},
};

// ---------------------------------------------------------------- inside the process

class MultiParametersInProcess : public KInProcess::Product
{
protected:
    KControl* Root() const
    {
        return plugin->editor != nullptr ? static_cast<KControl*>(plugin->editor->GetWindow()) : nullptr;
    }
    KControl* Find(const char* id) const
    {
        return Root() != nullptr ? KFindControlById(Root(), KString::FromUTF8(id)) : nullptr;
    }
    KAdapterMultiParameter& MP(int32_t i) { return dynamic_cast<KAdapterMultiParameter&>(Host()->multiParameters[i]); }
    std::vector<uint8_t> Chunk()
    {
        void* data = nullptr;
        const auto size = Dispatch(KVst2::effGetChunk, 0, 0, &data);
        const auto* bytes = static_cast<const uint8_t*>(data);
        return size > 0 && bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
    }
    bool SetChunk(std::vector<uint8_t> bytes)
    {
        return Dispatch(KVst2::effSetChunk, 0, static_cast<KVst2::VstIntPtr>(bytes.size()), bytes.data()) != 0;
    }
    void Idle(int rounds = 3)
    {
        for (int i = 0; i < rounds; ++i)
            Dispatch(KVst2::effEditIdle);
    }
    // A click of the button (0 left, 1 right) on a strip button's caption, above the tracker that
    // fills its lower part, posted through the parent.
    void ClickStripButton(KTestHost::HeadlessParent& parent, KControl* control, int32_t button = 0)
    {
        ASSERT_NE(control, nullptr);
        const KPoint at = control->GetScreenOrigin();
        const KPoint origin = Root()->GetScreenOrigin();
        const int32_t x = at.x - origin.x + control->GetEffectiveWidth() / 3;
        const int32_t y = at.y - origin.y + std::min(8, control->GetEffectiveHeight() / 4);
        for (const int32_t kind : {KHeadlessMouseMove, KHeadlessMouseDown, KHeadlessMouseUp})
        {
            ASSERT_TRUE(
                parent.sendInput(KHeadlessInputEvent{kind, x, y, kind == KHeadlessMouseMove ? 0 : button, 0, 0}));
            Idle(1);
        }
        Idle();
    }
    // The learn menu's row of the command chosen with a click, as the window system queues it
    // (the menu is a window of its own, beside the host's parent).
    void ChooseFromLearnMenu(KTestHost::HeadlessParent& parent, int32_t i, int32_t command)
    {
        ASSERT_NE(Headless(), nullptr);
        Headless()->AdvanceTime(1000);  // apart from any click before
        ClickStripButton(parent, Host()->multiParameterControls[i].button, 1);
        KMenu* menu = MP(i).GetLearnMenu();
        ASSERT_NE(menu, nullptr) << "a right click opens the learn menu";
        ASSERT_TRUE(menu->IsMenuOpen());
        int32_t row = -1;
        for (int32_t r = 0; r < menu->GetItemCount() && row < 0; ++r)
            if (menu->GetItem(r)->GetCommand() == command && menu->GetItem(r)->IsEnabled())
                row = r;
        ASSERT_GE(row, 0) << command;
        KWindowSystemMSWindows* system = editorHost.GetWindowSystem();
        ASSERT_NE(system, nullptr);
        KWin::HeadlessSystem* headless = Headless();
        ASSERT_NE(headless, nullptr);
        headless->AdvanceTime(500);  // a new window takes no pointer input at first
        const KRect r = menu->GetItemRect(row);
        headless->MouseMove(headless->ClientToScreen(system->GetHandle(menu),
                                                     KWin::Point{menu->GetWindowPositionX() + r.left + 10,
                                                                 menu->GetWindowPositionY() + (r.top + r.bottom) / 2}));
        Idle(1);
        headless->MouseButton(0, true);
        Idle(1);
        headless->MouseButton(0, false);
        Idle();
        EXPECT_FALSE(menu->IsMenuOpen());
    }
    KWin::HeadlessSystem* Headless() const
    {
        KWindowSystemMSWindows* system = editorHost.GetWindowSystem();
        return system != nullptr ? dynamic_cast<KWin::HeadlessSystem*>(&system->GetLayer()) : nullptr;
    }
    static std::string Caption(KControl* control)
    {
        auto* button = dynamic_cast<KButton*>(control);
        return button != nullptr ? button->GetContent().GetText().ToUTF8() : std::string("(no button)");
    }
};

// The page's sections of rows of control names, as laid out in "Editors".
Sections PageLayout(KControl* editors)
{
    const auto row = [](KControl* container) {
        std::vector<std::string> names;
        if (!container->GetLayouts().IsEmpty())
            for (KControl* cell : container->GetLayouts()[0]->GetControls())
                names.push_back(cell->GetId().ToUTF8());
        return names;
    };
    Sections sections;
    if (editors == nullptr || editors->GetLayouts().IsEmpty())
        return sections;
    for (KControl* child : editors->GetLayouts()[0]->GetControls())
    {
        const std::string id = child->GetId().ToUTF8();
        if (id == "spacer")
            continue;
        // A row is a plain container; a group is a panel named after the group.
        if (dynamic_cast<KContainer*>(child) != nullptr)
        {
            if (sections.empty() || !sections.back().first.empty())
                sections.push_back({"", {}});
            sections.back().second.push_back(row(child));
            continue;
        }
        sections.push_back({id, {}});
        if (!child->GetLayouts().IsEmpty())
            for (KControl* inner : child->GetLayouts()[0]->GetControls())
                sections.back().second.push_back(row(inner));
    }
    return sections;
}

class NamedPageInProcess : public MultiParametersInProcess
{
protected:
    void BeforeProduct() override { WriteActivePresets(kActivePresetsText); }
    void TearDown() override
    {
        MultiParametersInProcess::TearDown();
        RemoveActivePresets();
    }
};

// Each case is a state the host loads while the editor shows the page and the audio thread runs:
// the page follows at the next refresh.
TEST_F(NamedPageInProcess, TheRowsAndGroupsOfEachLoadedStateShowAtTheNextRefresh)
{
    KTestHost::HeadlessParent parent;
    ASSERT_TRUE(OpenEditor(parent));
    Idle();
    ASSERT_NE(Find("Editors"), nullptr);
    ASSERT_TRUE(Find("ActivePresets")->GetVisibleFlag());
    const std::vector<uint8_t> base = Chunk();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop)
            Process();
    });
    for (const PageCase& c : kPageCases)
    {
        SCOPED_TRACE(c.title);
        std::thread hostThread([&] { EXPECT_TRUE(SetChunk(Named(base, c.mps))); });
        hostThread.join();
        Idle();
        EXPECT_TRUE(Find("ActivePresets")->GetVisibleFlag()) << "the state keeps the simple page";
        EXPECT_EQ(PageLayout(Find("Editors")), c.expected);

        EXPECT_EQ(Find("NoEditor") != nullptr, c.expected.empty());
    }
    stop = true;
    audio.join();
    Dispatch(KVst2::effEditClose);
}

class StripInProcess : public MultiParametersInProcess
{
};

// Learning starts from the learn menu that a posted right click opens; the button shows "REC";
// a posted click on it stops learning without opening the multiparameter's editor.
TEST_F(StripInProcess, RecWhileLearningFromTheMenuAndAClickStopsIt)
{
    KTestHost::HeadlessParent parent;
    ASSERT_TRUE(OpenEditor(parent));
    Idle();
    KControl* button = Host()->multiParameterControls[1].button;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Caption(button), "Multiparameter 2");
    ChooseFromLearnMenu(parent, 1, KAdapterMultiParameter::CommandLearn);
    EXPECT_TRUE(MP(1).learning);
    EXPECT_EQ(Caption(button), "REC");
    // Later than a double click after the menu's.
    ASSERT_NE(Headless(), nullptr);
    Headless()->AdvanceTime(1000);
    ClickStripButton(parent, button);
    EXPECT_FALSE(MP(1).learning);
    EXPECT_EQ(Caption(button), "Multiparameter 2");
    EXPECT_EQ(MP(1).GetEditorWindow(), nullptr) << "the click that stops learning opens no editor";
    Dispatch(KVst2::effEditClose);
}

// Multiparameter 3 moved to position 0 from its menu: the strip and the host's saved state show
// the order 3, 0, 1, 2.
TEST_F(StripInProcess, ReorderingThreeToZeroGivesThreeZeroOneTwo)
{
    const std::vector<uint8_t> base = Chunk();
    ASSERT_TRUE(SetChunk(Named(base, {{"M0", ""}, {"M1", ""}, {"M2", ""}, {"M3", ""}})));
    KTestHost::HeadlessParent parent;
    ASSERT_TRUE(OpenEditor(parent));
    Idle();
    ChooseFromLearnMenu(parent, 3, KAdapterMultiParameter::CommandReorder + 0);
    const std::vector<std::string> order = {"M3", "M0", "M1", "M2"};
    EXPECT_EQ(Names(Chunk()), order);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Caption(Host()->multiParameterControls[i].button), order[size_t(i)]) << i;
    Dispatch(KVst2::effEditClose);
}

// ---------------------------------------------------------------- through the built library

class NamedPageInTheHost : public KEditorHost::SimplePageSuite
{
protected:
    using SimplePageSuite::Crop;
    std::vector<uint32_t> Crop(const PluginHost& host) const { return Crop(host, page.editors); }
    // Pumped as a host pumps until the page has shown the same for a while: a load reaches the
    // page through the editor's queue (bounded at three seconds).
    // With `before`, the page must first leave that picture.
    std::vector<uint32_t> Settled(PluginHost& host, const std::vector<uint32_t>* before = nullptr) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        auto changed = std::chrono::steady_clock::now();
        std::vector<uint32_t> last;
        while (std::chrono::steady_clock::now() < end &&
               ((before != nullptr && (last.empty() || last == *before)) ||
                std::chrono::steady_clock::now() - changed < std::chrono::milliseconds(500)))
        {
            host.pumpEditor(1);
            std::vector<uint32_t> now = Crop(host);
            if (now != last)
            {
                last = std::move(now);
                changed = std::chrono::steady_clock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return last;
    }
};

INSTANTIATE_TEST_SUITE_P(Product, NamedPageInTheHost, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

TEST_P(NamedPageInTheHost, LoadedStatesShowTheirPageWhileAudioRuns)
{
    auto host = Open(kind());
    host->prepare(kRate, kFrames);
    const std::vector<uint8_t> base = host->saveState();
    ASSERT_EQ(host->openEditor(), EditorOutcome::Captured);
    AudioThread audio(*host, KEditorHost::SineSignal(1000.0, kRate, 0.5, 0.5), kFrames);
    std::vector<uint32_t> previous;
    // The page of the state, once it left the page of the state before (each differs from the one
    // loaded before it).
    const auto shown = [&](const Mps& mps) {
        EXPECT_TRUE(host->loadState(Named(base, mps)));
        previous = Settled(*host, previous.empty() ? nullptr : &previous);
        return previous;
    };
    const Mps twoByTwo = {{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}};
    const std::vector<uint32_t> none = shown({{"", ""}, {"", ""}, {"", ""}, {"", ""}});
    const std::vector<uint32_t> rows = shown(twoByTwo);
    const std::vector<uint32_t> grouped = shown({{"A", "G"}, {"B", "G"}, {"C", "G"}, {"D", "G"}});
    EXPECT_NE(rows, none);
    EXPECT_NE(grouped, rows);
    EXPECT_NE(grouped, none);
    // "B", "a", "b" in index order shows as "a" then one panel "B" with M0 and M2: the same page
    // as that order given outright.
    const std::vector<uint32_t> sorted = shown({{"M0", "B"}, {"M1", "a"}, {"M2", "b"}, {"", ""}});
    EXPECT_NE(shown(twoByTwo), sorted);
    EXPECT_EQ(shown({{"M1", "a"}, {"M0", "B"}, {"M2", "B"}, {"", ""}}), sorted);
    // Names beginning with "*" are not shown: the page leaves the one of four rows.
    EXPECT_NE(shown({{"*A", ""}, {"*", ""}, {"", ""}, {"*D", "G"}}), rows);
    ASSERT_TRUE(audio.WaitFor(audio.Counted() + 2));
    audio.Stop();
    host->closeEditor();

    // A second instance opened on the 2 + 2 state shows rows of controls too, not the text of none.
    auto fresh = Open(kind());
    ASSERT_TRUE(fresh->loadState(Named(base, twoByTwo)));
    fresh->prepare(kRate, kFrames);
    ASSERT_EQ(fresh->openEditor(), EditorOutcome::Captured);
    const std::vector<uint32_t> opened = Settled(*fresh);
    EXPECT_NE(opened, none);
    fresh->closeEditor();
}

}  // namespace
