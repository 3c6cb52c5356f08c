// More of the product's windows through the host roads.
//
// Under a virtual X server with real pointer and key input (XTEST), through the test host on the
// built library in both interfaces: the multiparameter editor's "add" asks for a parameter in the
// modal selector, whose loop runs nested in the host's pump while the host's audio thread keeps
// processing; Escape adds nothing and OK adds the offered parameter as a target; a drag of the
// target's "Value" then reaches the host as one gesture (begin, values, end) of one parameter. The
// update check against a server on 127.0.0.1 over https that withholds its answer: the progress
// window shows and the user-interface thread keeps turning its timers and painting while the
// request waits, the answer still arrives, and once the plug-in is unloaded no thread of it is
// left; nothing asks the server while the plug-in loads.
//
// Headless, through the VST 2.4 adapter with posted input: the main menu's rows in their order,
// with their icons and commands, and no "Set default editor size" for a window of a fixed size.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestHTTPServer.h"
#include "common/KTestMenuRows.h"
#include "common/KTestRandom.h"
#include "integration/acceptance/KAcceptanceSupport.h"
#include "integration/editor/KEditorHostSupport.h"
#include "integration/windows/KWindowsHostSuite.h"
#include "integration/windows/KWindowsPlaces.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "ui/controls/KControlValue.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KStringListBoxWithTree.h"
#include "ui/window/style/KStyleNames.h"

using namespace KProduct;
using KEditorHost::XInput;
using KEditorPlaces::Point;
using KTestHost::EditEvent;

namespace
{

const char* const kMultiParameter1 = "Multiparameter 1";
const char* const kSelector = "Select parameter";
const char* const kProgress = "Wait please...";

// ---------------------------------------------------------------- places in the windows

// In "Multiparameter 1" (its own coordinates): the target list's "add" and where a drag of the
// "Value" tracker starts (4 pixels in from its left, on its middle row).
struct MultiParameterPlaces
{
    bool measured = false;
    Point add;
    Point value;
    // In "Select parameter" (its own coordinates): its OK button.
    Point selectorOk;
};

class MultiParameterProbe : public KWindowsPlaces::Probe
{
public:
    MultiParameterPlaces Measure()
    {
        MultiParameterPlaces places;
        // Measured first: it makes a product of its own.
        const KWindowsPlaces::Places& at = KWindowsPlaces::Measured();
        SetUp();
        KKelvaneAudioEffectPlugin& host = Make();
        OpenEditor(host);
        if (KControl* root = Root(host); root != nullptr && at.measured)
        {
            Click(root, at.strip0.x, at.strip0.y);
            Pump();
            auto* window = dynamic_cast<KAudioEffectPluginToAudioPluginAdapter::MultiParameterEditor*>(
                host.GetOpenMultiParameterEditor(0));
            if (window != nullptr)
            {
                places.add = MiddleOf(InWindow(Find(window, "add")));
                const KEditorPlaces::Rect value = InWindow(window->GetValueTracker());
                if (value.Valid())
                    places.value = Point{value.left + 4, (value.top + value.bottom + 1) / 2};
                places.selectorOk = MeasureSelectorOk(host, window);
                places.measured = places.add.x >= 0 && places.value.x >= 0 && places.selectorOk.x >= 0;
            }
        }
        TearDown();
        return places;
    }

private:
    // The selector made as "add" makes it (every parameter, the first one selected), shown without
    // its modal loop, and closed again.
    Point MeasureSelectorOk(KKelvaneAudioEffectPlugin& host, KControl* owner)
    {
        KStringListBoxWithTreeWindow window(KString("ParameterSelector"), KTranslate(KString("Select parameter")),
                                            KTranslate(KString("Global")));
        for (int32_t i = 0; i < host.GetParameterCount(); ++i)
        {
            KStringList parts;
            host.GetParameterID(i).SplitByText(KString(" - "), parts);
            window.AddEntry(parts, i);
        }
        window.SelectValue(0);
        window.Show(owner);
        Pump();
        return MiddleOf(InWindow(window.GetButtons().GetOkButton()));
    }
};

const MultiParameterPlaces& MeasuredMultiParameter()
{
    static const MultiParameterPlaces places = [] {
        KProduct::DisplayVariable noDisplay{true};
        MultiParameterProbe probe;
        return probe.Measure();
    }();
    return places;
}

// ---------------------------------------------------------------- the X11 road

// The element count of the state document (depth first): a target the multiparameter gains adds
// elements to it.
size_t ElementCount(const XmlNode& node)
{
    size_t count = 1;
    for (const XmlNode& child : node.children)
        count += ElementCount(child);
    return count;
}

class MultiParameterEditorInHostWindow : public KWindowsHost::Suite
{
protected:
    void SetUp() override
    {
        Suite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        at = MeasuredMultiParameter();
        ASSERT_TRUE(at.measured) << "the multiparameter editor's places could not be measured";
    }
    void TearDown() override
    {
        audio.reset();
        Suite::TearDown();
    }

    // The host's audio thread, with noise in both channels.
    void StartAudio()
    {
        std::vector<std::vector<float>> noise = {KTestRandom::Noise(size_t(kFrames) * 64, 46, 0.5f),
                                                 KTestRandom::Noise(size_t(kFrames) * 64, 47, 0.5f)};
        audio = std::make_unique<KEditorHost::AudioThread>(*host, std::move(noise), kFrames);
    }
    // While a modal window of the name is open: true when the audio thread went on for 20 more
    // blocks (checked from the driving thread).
    bool AudioRunsWhileShown(const std::string& name)
    {
        const int64_t before = audio->Counted();
        const bool ran = audio->WaitFor(before + 20, std::chrono::seconds(30));
        return ran && XInput::Shown(name);
    }
    // "add" clicked in the editor, the selector awaited (the audio thread going on meanwhile) and
    // answered with a click on OK (choose) or with Escape; true when the selector showed and went.
    bool AnswerSelector(unsigned long editor, const Pump& pump, bool choose)
    {
        bool shown = false, audioRan = false;
        RunDriven(
            pump,
            [&] {
                if (!XInput::Click(editor, at.add.x, at.add.y))
                    return;
                const unsigned long selector = XInput::WaitForWindow(kSelector, 20);
                if (selector == 0)
                    return;
                shown = true;
                audioRan = AudioRunsWhileShown(kSelector);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));  // taking input
                if (choose)
                    XInput::Click(selector, at.selectorOk.x, at.selectorOk.y);
                else
                    XInput::Key(selector, "Escape");
                WaitUntil([] { return !XInput::Shown(kSelector); });
            },
            {kSelector}, "Escape");
        EXPECT_TRUE(audioRan) << "the audio thread stood still while the selector was open";
        return shown && !XInput::Shown(kSelector);
    }

    MultiParameterPlaces at;
    std::unique_ptr<KEditorHost::AudioThread> audio;
};

INSTANTIATE_TEST_SUITE_P(Product, MultiParameterEditorInHostWindow,
                         ::testing::Values(PluginKind::Vst2, PluginKind::Vst3), KindTestName);

// "add" opens the selector modally over the editor while the host's audio thread keeps running;
// Escape closes it and adds nothing, OK takes the offered parameter as a new target, which the
// host's state then holds.
TEST_P(MultiParameterEditorInHostWindow, TheSelectorAddsTheChosenTargetAndEscapeAddsNothing)
{
    StartAudio();
    const size_t before = ElementCount(StateDocument(host->saveState()));
    InHostWindow([&](unsigned long window, const Pump& pump) {
        ASSERT_TRUE(XInput::Click(window, places.strip0.x, places.strip0.y));
        const unsigned long editor = ShownWindow(pump, kMultiParameter1);
        ASSERT_NE(editor, 0u) << "the multiparameter editor showed";

        EXPECT_TRUE(AnswerSelector(editor, pump, false)) << "the selector showed and Escape closed it";
        EXPECT_EQ(ElementCount(StateDocument(host->saveState())), before) << "Escape added no target";
        EXPECT_TRUE(XInput::Shown(kMultiParameter1)) << "the editor stays";

        PumpFor(pump, 60);
        EXPECT_TRUE(AnswerSelector(editor, pump, true)) << "the selector showed and OK closed it";
        EXPECT_GT(ElementCount(StateDocument(host->saveState())), before) << "OK added the target";
    });
    audio->Stop();
    EXPECT_GT(ElementCount(StateDocument(host->saveState())), before) << "the target stays the instance's";
}

// With a target, each drag along its "Value" reaches the host as one gesture of one parameter:
// a begin, at least one value, an end, and nothing of any other parameter; no value outside it.
TEST_P(MultiParameterEditorInHostWindow, AValueDragIsOneGestureOfTheMultiparametersParameter)
{
    InHostWindow([&](unsigned long window, const Pump& pump) {
        ASSERT_TRUE(XInput::Click(window, places.strip0.x, places.strip0.y));
        const unsigned long editor = ShownWindow(pump, kMultiParameter1);
        ASSERT_NE(editor, 0u) << "the multiparameter editor showed";
        StartAudio();
        ASSERT_TRUE(AnswerSelector(editor, pump, true));
        audio->Stop();
        PumpFor(pump, 60);

        // A relative drag (Ctrl held): each move of the pointer steps the value, whatever the style
        // draws; each move reaches the window on its own.
        const auto drag = [&](int32_t dy) {
            const size_t first = host->edits().events().size();
            const std::string w = std::to_string(editor);
            std::string steps = "mousemove --sync --window " + w + " " + std::to_string(at.value.x) + " " +
                                std::to_string(at.value.y) + " keydown ctrl mousedown 1";
            for (int32_t step = 1; step <= 4; ++step)
                steps += " sleep 0.25 mousemove --window " + w + " -- " + std::to_string(at.value.x) + " " +
                         std::to_string(at.value.y + step * dy);
            EXPECT_TRUE(XInput::Run(steps + " sleep 0.25 mouseup 1 keyup ctrl"));
            EXPECT_TRUE(PumpUntil(pump, [&] {
                const auto& events = host->edits().events();
                return events.size() > first && events.back().kind == EditEvent::End;
            })) << host->edits().describe();
            PumpFor(pump, 20);
            const std::vector<EditEvent> events(host->edits().events().begin() + std::ptrdiff_t(first),
                                                host->edits().events().end());
            return events;
        };
        const std::vector<EditEvent> right = drag(-3);
        const std::vector<EditEvent> left = drag(3);
        uint32_t id = 0;
        for (const std::vector<EditEvent>* gesture : {&right, &left})
        {
            ASSERT_GE(gesture->size(), 3u) << host->edits().describe();
            id = gesture->front().id;
            EXPECT_EQ(gesture->front().kind, EditEvent::Begin) << host->edits().describe();
            EXPECT_EQ(gesture->back().kind, EditEvent::End) << host->edits().describe();
            int begins = 0, ends = 0, performs = 0;
            for (const EditEvent& e : *gesture)
            {
                EXPECT_EQ(e.id, id) << "one parameter only: " << host->edits().describe();
                begins += e.kind == EditEvent::Begin;
                ends += e.kind == EditEvent::End;
                performs += e.kind == EditEvent::Perform;
            }
            EXPECT_EQ(begins, 1) << host->edits().describe();
            EXPECT_EQ(ends, 1) << host->edits().describe();
            EXPECT_GE(performs, 1) << host->edits().describe();
        }
        EXPECT_EQ(right.front().id, left.front().id) << "both drags edit the same parameter";
        EXPECT_EQ(host->edits().outOfGesture(), 0) << host->edits().describe();
        EXPECT_EQ(host->edits().openGestures(), 0u);
        // The drags moved the value one way and back: the last values differ in that direction.
        double lastRight = -1.0, lastLeft = -1.0;
        for (const EditEvent& e : right)
            if (e.kind == EditEvent::Perform)
                lastRight = e.value;
        for (const EditEvent& e : left)
            if (e.kind == EditEvent::Perform)
                lastLeft = e.value;
        EXPECT_NE(lastRight, lastLeft);
        EXPECT_NEAR(host->getParameter(id), lastLeft, 1e-6) << "the host reads the last value it was sent";
        // The parameter is the multiparameter's own for the value of the target just added (the
        // second, after the one a multiparameter starts with; VST 2.4 names end at 24 characters).
        std::string name;
        for (const KTestHost::ParameterDescription& p : host->parameters())
            if (p.id == id)
                name = p.name;
        const std::string expected = "MultiParameter 1 - Parameter 2 Value";
        EXPECT_EQ(name, kind() == PluginKind::Vst2 ? expected.substr(0, 24) : expected);
    });
}

// The update check against a https server on 127.0.0.1 (its certificate signed by a test authority
// trusted through SSL_CERT_FILE) that holds its answer back.
class UpdateCheckWaits : public KWindowsHost::UpdateCheckSuite
{
protected:
    KTestNet::HTTPServer::Options TLS()
    {
        KTestNet::HTTPServer::Options options;
        options.tls = &identity;
        return options;
    }
};

INSTANTIATE_TEST_SUITE_P(Product, UpdateCheckWaits, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

// While the server holds its answer the progress window shows, and the user-interface thread keeps
// turning its timers and painting (the window's elapsed time moves on in its picture); the answer then given
// still shows its window, and once the editor closed the threads are as before it opened.
TEST_P(UpdateCheckWaits, TheEditorKeepsPaintingWhileTheAnswerIsWithheld)
{
    std::atomic<bool> release{false};
    auto server = std::make_unique<KTestNet::HTTPServer>(
        [&](KTestNet::Connection& connection) {
            while (!release.load() && !connection.Stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            connection.Send(KTestNet::Reply(200, "OK\n7.10\n"));
        },
        TLS());
    UseServer(server->URL("/"));
    const KEditorHost::ProcessCounts before;
    bool progressShown = false, changed = false, answered = false;
    InHostWindow([&](unsigned long window, const Pump& pump) {
        RunDriven(pump,
                  [&] {
                      ChooseFromMenu(window, nullptr, places, places.updateRow);
                      const unsigned long progress = XInput::WaitForWindow(kProgress, 20);
                      if (progress == 0 || !server->WaitForRequests(1))
                      {
                          release = true;
                          return;
                      }
                      progressShown = true;
                      changed = PictureChanges(progress);
                      EXPECT_TRUE(XInput::Shown(kProgress)) << "the request still waits";
                      release = true;
                      if (const unsigned long answer = XInput::WaitForWindow("Information", 20))
                      {
                          answered = true;
                          std::this_thread::sleep_for(std::chrono::milliseconds(300));
                          XInput::Key(answer, "Return");
                      }
                  },
                  {kProgress, "Information", "Error"});
    });
    EXPECT_TRUE(progressShown) << "the progress window showed while the server held its answer";
    EXPECT_TRUE(changed) << "nothing was painted while the request waited";
    EXPECT_TRUE(answered) << "the withheld answer still gave its window";
    EXPECT_EQ(server->Requests().size(), 1u);
    server.reset();
    // The threads the check started end with the plug-in at the latest (the network worker is the
    // library's): once it is unloaded none is left of it (bounded: a thread may take a moment).
    host.reset();
    EXPECT_TRUE(WaitUntil([&] { return KEditorHost::ProcessCounts{}.threads <= before.threads; }))
        << KEditorHost::ProcessCounts{}.threads << " threads, " << before.threads << " before";
}

// Loading the plug-in and opening its editor asks nothing of the server.
TEST_P(UpdateCheckWaits, NothingIsAskedAtLoad)
{
    KTestNet::HTTPServer server(KTestNet::Respond(200, "OK\n7.11\n"), TLS());
    UseServer(server.URL("/"));
    host.reset();
    host = Open(kind());
    host->prepare(44100.0, kFrames);
    InHostWindow([&](unsigned long, const Pump& pump) { PumpFor(pump, 30); });
    host.reset();
    EXPECT_EQ(server.ConnectionCount(), 0);
    EXPECT_TRUE(server.Requests().empty());
}

// ---------------------------------------------------------------- the main menu, headless

class MainMenuThroughTheHost : public KAcceptance::Fixture
{
public:
    struct Row
    {
        int32_t command;  // -1 for a separator
        std::string caption;
        int32_t icon;
        friend bool operator==(const Row&, const Row&) = default;
        friend void PrintTo(const Row& row, std::ostream* out)
        {
            *out << row.command << " \"" << row.caption << "\" icon " << row.icon;
        }
    };

protected:
    // The rows of the menu a posted click on "settings" opens; the menu is closed again.
    std::vector<Row> MenuRows()
    {
        std::vector<Row> rows;
        ClickEditor(InEditor("settings"));
        KMenu* menu = Host()->mainMenu.get();
        EXPECT_NE(menu, nullptr);
        if (menu == nullptr || !menu->GetShownFlag())
            return rows;
        EXPECT_EQ(menu->GetId().ToUTF8(), "MixerModeMenu");
        for (int32_t i = 0; i < menu->GetItemCount(); ++i)
        {
            KMenuItem* item = menu->GetItem(i);
            if (!item->IsEnabled())
            {
                rows.push_back(Row{-1, "", -1});
                continue;
            }
            const std::vector<std::string> texts = KTestMenuRows::Texts(*item);
            rows.push_back(Row{item->GetCommand(), texts.empty() ? "" : texts.front(), KTestMenuRows::Icon(*item)});
        }
        menu->CloseMenu();
        Settle();
        return rows;
    }
};

TEST_F(MainMenuThroughTheHost, TheRowsComeInOrderAndAFixedWindowHasNoDefaultSizeRow)
{
    ASSERT_TRUE(OpenEditor());
    KControl* window = Root();
    ASSERT_NE(window, nullptr);
    const int32_t mode = Host()->GetEditorMode();
    const auto modeIcon = [&](int32_t m) { return m == mode ? KStdIconCheckBoxOn : KStdIconCheckBoxOff; };
    const Row separator{-1, "", -1};
    const auto expected = [&](bool sizeRow) {
        std::vector<Row> rows = {{20, "Settings", KStdIconProcess},
                                 {0, "MIDI settings", KStdIconProcess},
                                 {1, "Style", KStdIconEye},
                                 separator};
        if (sizeRow)
            rows.push_back({21, "Set default editor size", KStdIconProcess});
        const std::vector<Row> rest = {{23, "Reset default editor size and style", KStdIconProcess},
                                       {22, "Set default settings", KStdIconProcess},
                                       separator,
                                       {30, "Sliders", modeIcon(0)},
                                       {31, "Knobs", modeIcon(1)},
                                       {32, "Buttons", modeIcon(2)},
                                       separator,
                                       {15, "Check for updates", KStdIconProcess},
                                       {10, "Home", KStdIconWww},
                                       {13, "Audio tutorials", KStdIconWww},
                                       {11, "Contact support", KStdIconPencil},
                                       // The preset submission, beside the note form.
                                       {14, "Submit preset", KStdIconPencil},
                                       {12, "Mail support", KStdIconMail}};
        rows.insert(rows.end(), rest.begin(), rest.end());
        return rows;
    };
    // The editor as the host opened it, then fixed in each direction in turn and in both.
    const bool resizable = window->GetResizableXFlag() || window->GetResizableYFlag();
    EXPECT_EQ(MenuRows(), expected(resizable));
    const struct
    {
        bool x, y;
    } cases[] = {{true, false}, {false, true}, {false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "resizable " << c.x << " " << c.y);
        window->SetResizableXFlag(c.x);
        window->SetResizableYFlag(c.y);
        EXPECT_EQ(MenuRows(), expected(c.x || c.y));
    }
}

}  // namespace
