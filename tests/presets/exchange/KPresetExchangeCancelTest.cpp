// The user's Cancel in the exchange's progress window, pressed as a user presses it: a click on
// the window's Cancel button, then a click on "Yes" or "No" in the real question window that asks
// whether to stop, while the request waits at the fake server. The exchange from the settings
// window, run by hand and from a preset window that opens, each with what it leaves in the
// presets file and what it shows.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestGate.h"
#include "plugin/KMakerServer.h"
#include "presets/exchange/KPresetExchangeTestSupport.h"
#include "presets/windows/KPresetWindow.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/lists/KMessageDialogWindow.h"

namespace KExchangeTest
{
namespace
{

using Answer = FakeExchange::Answer;
using Names = std::vector<std::string>;

constexpr const char* CancelQuestion = "Are you sure you want to cancel the operation?";
constexpr const char* Cancelled = "Processing has been cancelled.";

// What a step saw of a message window.
struct SeenMessage
{
    std::string caption;
    std::string text;
    bool overAnchor = false;
};

class ExchangeCancel : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The product's own question and error windows, as an open editor has them.
        previousQuestion = KSetQuestionHandler(nullptr);
        previousError = KSetErrorDialogHandler(nullptr);
        KInstallMessageDialogs();
        KXMLItem local(KString("KOrvantapresets"));
        local.SetAttribute(KString("ExchangeIndex"), KString("4"));
        AddIndexed(local, "Bass", 0);
        AddPreset(local, "Warm Pad");  // the user's own: the exchange sends it
        WriteFile(local);
        before = StateOf(FilePath());
        cancelAtServer = std::make_unique<KTestUI::ThreadCall>([this] { PressCancel(); });
        KXMLItem reply(KString("presets"));
        AddIndexed(reply, "Lead", 6);
        fake.SetReceiveTree(reply);
    }
    void TearDown() override
    {
        // A server handler held at the gate lets go before the servers stop.
        gate.Open();
        opened.reset();
        Pump();
        KPresetWindow::SetClock(nullptr);
        KPresetWindow::SetExchangeRunner(nullptr);
        KSetQuestionHandler(previousQuestion);
        KSetErrorDialogHandler(previousError);
        // The servers stop first: none may post the click any more.
        Fixture::TearDown();
        cancelAtServer.reset();
    }

    // ------------------------------------------------------------ steps
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> run;
    };

    static KProgressWindow* Progress() { return KTestModal::ShownRoot<KProgressWindow>(); }
    static KMessageDialogWindow* Message() { return KTestModal::ShownRoot<KMessageDialogWindow>(); }

    // The message window that shows: what it says, then a click on its button of the index.
    Step PressButton(int32_t button)
    {
        return {[] { return Message() != nullptr; },
                [this, button] {
                    KMessageDialogWindow* message = Message();
                    ASSERT_NE(message, nullptr) << "no window came";
                    seen.push_back(SeenMessage{message->GetCaption().ToUTF8(),
                                               message->GetInfo()->GetContent().GetText().ToUTF8(),
                                               message->GetOwnerWindow() == TheWindow()});
                    KButton* pressed = message->GetButton(button);
                    ASSERT_NE(pressed, nullptr);
                    // A window that closed a moment ago (the question) drops presses for a while.
                    headless->AdvanceTime(KWindows::QuietMilliseconds + 1);
                    ClickAt(Centre(pressed));
                }};
    }
    Step PressYes() { return PressButton(0); }
    Step PressNo() { return PressButton(1); }
    Step Acknowledge() { return PressButton(0); }
    // Once the exchange has ended (its progress window went): a message window, should one show
    // then, is looked at and closed.
    Step CloseAnyMessage()
    {
        return {[] { return Message() != nullptr || Progress() == nullptr; },
                [this] {
                    if (KMessageDialogWindow* message = Message())
                    {
                        seen.push_back(SeenMessage{message->GetCaption().ToUTF8(),
                                                   message->GetInfo()->GetContent().GetText().ToUTF8(), false});
                        headless->PostMessage(system->GetHandle(message), KWin::WM_CLOSE, 0, 0);
                    }
                }};
    }
    // Once the question has gone: the server may answer.
    Step LetTheServerAnswer()
    {
        return {[] { return Message() == nullptr; }, [this] { gate.Open(); }};
    }

    // Runs body; once the request has reached the server (HoldReceive, HoldSend), the user clicks
    // Cancel in the progress window and the steps answer the windows that follow. A message window
    // still open when they ran dry is closed (and counted), so a broken test cannot hang.
    void RunWithCancel(std::vector<Step> steps, const std::function<void()>& body)
    {
        seen.clear();
        leftOpen = 0;
        progressShown = false;
        afterCancel = std::move(steps);
        body();
        script->Stop();
        Pump();
        WaitQuiet();
    }
    // On the user-interface thread, posted by the server when the request arrived.
    void PressCancel()
    {
        KProgressWindow* progress = Progress();
        ASSERT_NE(progress, nullptr);
        progressShown = true;
        ClickAt(Centre(progress->GetCancelButton()));
        std::vector<std::function<void()>> actions;
        std::vector<std::function<bool()>> readiness;
        for (Step& step : afterCancel)
        {
            readiness.push_back(step.ready);
            actions.push_back(step.run);
        }
        script->Start(
            std::move(actions),
            [this] {
                if (KMessageDialogWindow* message = Message())
                {
                    ++leftOpen;
                    headless->PostMessage(system->GetHandle(message), KWin::WM_CLOSE, 0, 0);
                }
                gate.Open();
            },
            [this, readiness, polls = 0]() mutable {
                const size_t next = script->StepsRun();
                if (next >= readiness.size() || readiness[next]())
                    return true;
                // The request winds down on the worker; now and then a moment for it. (The loop
                // holds the window system while it runs a step's test, so never for long.)
                if (++polls % 10 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return false;
            });
    }

    // The receive waits at the server (for ever, or until the gate opens).
    void HoldReceive(bool forEver)
    {
        KXMLItem reply(KString("presets"));
        AddIndexed(reply, "Lead", 6);
        fake.SetReceive(Answer{200, CompressedBody(reply), forEver, [this] {
                                   cancelAtServer->Post();
                                   gate.Wait();
                               }});
    }
    void HoldSend()
    {
        fake.SetSend(Answer{200, "", true, [this] { cancelAtServer->Post(); }});
    }
    void ExpectTheQuestionWasAsked()
    {
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].caption, "Question");
        EXPECT_EQ(seen[0].text, CancelQuestion);
        EXPECT_TRUE(progressShown);
    }
    // The file after a receive that was cancelled: as before, with the new time only.
    void ExpectOnlyTheTimeSaved()
    {
        const auto file = ReadFile();
        EXPECT_EQ(PresetNames(*file), (Names{"Bass", "Warm Pad"}));
        EXPECT_EQ(Attr(*file, "ExchangeIndex"), "4");
        EXPECT_EQ(Attr(*FindPreset(*file, "Warm Pad"), "ExchangeIndex"), "<absent>") << "not marked as offered";
        EXPECT_EQ(Attr(*file, "LastOnlineExchange"), "2024-03-01 10:00:00");
        // No temporary file is left (the configuration holds the server's address).
        std::vector<std::string> entries = FolderEntries();
        std::erase(entries, std::string("KPluginConfiguration.xml"));
        EXPECT_EQ(entries, (Names{"KOrvantapresets.xml"}));
    }
    size_t Count(const char* command)
    {
        size_t count = 0;
        for (const auto& request : Requests())
            count += Field(request, "cmd") == command;
        return count;
    }

    KQuestionHandler previousQuestion = nullptr;
    KErrorDialogHandler previousError = nullptr;
    FileState before;
    KTestGate gate;
    std::unique_ptr<KTestUI::ThreadCall> cancelAtServer;
    std::vector<Step> afterCancel;
    bool progressShown = false;
    std::vector<SeenMessage> seen;
    int leftOpen = 0;
    std::unique_ptr<KPresetWindow> opened;
};

TEST_F(ExchangeCancel, CancelAndYesWhileTheReceiveWaitsEndItAsAFailedReceive)
{
    HoldReceive(true);
    std::string raised;
    RunWithCancel({PressYes()}, [&] { raised = Exchange(PageURL()); });
    EXPECT_EQ(raised, ServerFailure);
    ExpectTheQuestionWasAsked();
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(leftOpen, 0);
    ExpectOnlyTheTimeSaved();
    EXPECT_EQ(Count("receive"), 1u);
    EXPECT_EQ(Count("send"), 0u) << "nothing goes after a cancelled receive";
    EXPECT_EQ(Progress(), nullptr);
}

TEST_F(ExchangeCancel, CancelAndNoLetTheExchangeGoOn)
{
    HoldReceive(false);
    int32_t added = -1;
    std::string raised = "not run";
    RunWithCancel({PressNo(), LetTheServerAnswer()}, [&] { raised = Exchange(PageURL(), &added); });
    EXPECT_EQ(raised, "");
    EXPECT_EQ(added, 1);
    ExpectTheQuestionWasAsked();
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(leftOpen, 0);
    const auto file = ReadFile();
    EXPECT_EQ(PresetNames(*file), (Names{"Bass", "Warm Pad", "Lead"}));
    EXPECT_EQ(Attr(*file, "ExchangeIndex"), "7");
    EXPECT_EQ(Attr(*FindPreset(*file, "Warm Pad"), "ExchangeIndex"), "0") << "sent once";
    EXPECT_EQ(Count("send"), 1u);
    EXPECT_EQ(Progress(), nullptr);
}

// "Exchange now!" of the settings window: a cancel shows in the error dialog over the window
// that asked, with what the step it stopped leaves in the file.
TEST_F(ExchangeCancel, CancelOfExchangeNowShowsWhyOverTheSettingsWindow)
{
    ASSERT_TRUE(KMakerServer::SetAddress(KString::FromUTF8(Server().URL(""))));
    const struct
    {
        const char* label;
        bool duringSend;
        std::string message;
    } cases[] = {
        {"during the receive", false, ServerFailure},
        {"during the send", true, Cancelled},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        WriteFileText(before.bytes);
        const FileState start = StateOf(FilePath());
        if (c.duringSend)
        {
            KXMLItem reply(KString("presets"));
            AddIndexed(reply, "Lead", 6);
            fake.SetReceiveTree(reply);
            HoldSend();
        }
        else
            HoldReceive(true);
        int32_t result = 0;
        RunWithCancel({PressYes(), Acknowledge()}, [&] { result = KPresetExchange::RunNow(manager, TheWindow()); });
        EXPECT_EQ(result, -1);
        ExpectTheQuestionWasAsked();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].caption, "Error");
        EXPECT_EQ(seen[1].text, c.message);
        EXPECT_TRUE(seen[1].overAnchor);
        EXPECT_EQ(leftOpen, 0);
        if (c.duringSend)
            EXPECT_EQ(StateOf(FilePath()), start) << "the merged presets are not kept";
        else
            ExpectOnlyTheTimeSaved();
        EXPECT_EQ(Progress(), nullptr);
        EXPECT_EQ(Message(), nullptr);
    }
}

// A preset window whose opening ran the exchange: a cancel shows nothing more, the window opens
// with what the file holds, and the attempt waits for the next interval.
TEST_F(ExchangeCancel, CancelOfTheAutomaticRunOpensThePresetWindowQuietly)
{
    KPresetWindow::SetClock(+[] { return FixedNow().ToSeconds(); });
    KPresetExchange::Install();
    manager.exchangeURL = PageURL();
    HoldReceive(true);
    RunWithCancel({PressYes(), CloseAnyMessage()}, [&] {
        opened = std::make_unique<KPresetWindow>(manager, TheWindow());
        opened->Show(TheWindow());
    });
    ExpectTheQuestionWasAsked();
    EXPECT_EQ(seen.size(), 1u) << (seen.size() > 1 ? seen[1].caption + ": " + seen[1].text : "");
    EXPECT_EQ(PresetNames(opened->GetDocument()), (Names{"Bass", "Warm Pad"}));
    ExpectOnlyTheTimeSaved();
    EXPECT_EQ(Count("receive"), 1u);
}

}  // namespace
}  // namespace KExchangeTest
