/*
 * Checks how a plugin creates, shows, resizes, rebuilds and destroys its editor, with a fake
 * window system that counts calls. CreateEditor initializes the window system if needed, makes the
 * window and its contents, and starts the automation update thread. Parameter changes collect in a
 * list in the plugin, a pass of that thread posts one event for the list, and the editor hears of
 * them when the test calls ProcessEvents, so the test thread plays the user-interface thread. The
 * update path tests stop the background thread and run its passes by hand. The last tests cover
 * the text form of editor sizes and the process-wide tablet switch.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/KTestFiles.h"
#include "common/KTestHome.h"
#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "plugin/KAudioPlugin.h"
#include "plugin/KAudioPluginTestDoubles.h"

using namespace KAudioPluginTest;

namespace
{

// Every test runs with a private home and configuration folder (creating an editor
// reads the maker-wide configuration).
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shell is given the address of windows, so windows has to outlive it.
        shell = std::make_unique<TestShell>(&windows);
        // Whatever other tests left queued must not run into ours.
        KGetEventProcessor()->ProcessEvents();
    }
    void TearDown() override
    {
        // The shell goes first, while the window system it uses still exists. The events its end
        // may have left are run afterwards, so that none of them reaches the next test.
        shell.reset();
        KGetEventProcessor()->ProcessEvents();
    }

    // Runs the events queued for the user-interface thread.
    static void RunUserInterface() { KGetEventProcessor()->ProcessEvents(); }

    // Members are destroyed in reverse order, so the private home outlasts both the window system
    // and the shell.
    KTestHome::PrivateHome root_;
    FakeWindowSystem windows;
    std::unique_ptr<TestShell> shell;
};

}  // namespace

// ---------------------------------------------------------------- lifecycle

TEST_F(EditorTest, FirstRequestCreatesWindowSystemEditorAndThread)
{
    // The fake starts out unavailable, which is why the first request has to initialize it. With
    // one that is already available the count stays 0, as a later test shows.
    ASSERT_FALSE(windows.available);
    ASSERT_TRUE(shell->CreateEditor());
    EXPECT_EQ(windows.initializeCalls, 1);
    ASSERT_NE(shell->editor, nullptr);
    EXPECT_EQ(windows.windowsCreated, 1);
    EXPECT_EQ(windows.lastEditor, shell->editor);
    // A new window measures 1 by 1. Tests that depend on a size call SetSize themselves.
    EXPECT_EQ(windows.createdWidth, 1);
    EXPECT_EQ(windows.createdHeight, 1);
    EXPECT_TRUE(shell->editor->HasWindow());
    EXPECT_EQ(shell->editor->plugin, shell.get());
    EXPECT_EQ(shell->editor->parent, nullptr);
    // The mask limits the check to one bit; the other bits of flags2 may have any value.
    EXPECT_EQ(shell->editor->flags2 & 0x80, 0x80);
    EXPECT_EQ(shell->contentsCreated, 1);
    // The effect holds a pointer to the editor too. DestroyEditor has to clear it together with
    // the plugin's own, or the effect would keep a dangling one.
    EXPECT_EQ(shell->effect.editor, shell->editor);
    EXPECT_TRUE(shell->automationUpdateThread.HasSystemThread());
    EXPECT_EQ(shell->automationUpdateThread.owner, shell.get());
    EXPECT_FALSE(IsHeld(shell->editorLock)) << "the lock is given back";
}

TEST_F(EditorTest, CreatingReadsTheTabletModeFirst)
{
    // The tablet mode belongs to the whole process, so the value found here is put back at the
    // end.
    const bool before = KGetTabletMode();
    // Switched off first, so that the true read after CreateEditor can only come from
    // TabletMode="1" in the file written below.
    KSetTabletMode(false);
    ASSERT_TRUE(KOS::CreateDirectory(root_ / "config"));
    ASSERT_TRUE(KOS::CreateDirectory(root_ / "config/Kelvane"));
    KTestFiles::WriteText(root_ / "config/Kelvane/KPluginConfiguration.xml",
                          "<?xml version=\"1.0\" encoding=\"utf-8\"?><Configuration TabletMode=\"1\"/>");
    ASSERT_TRUE(shell->CreateEditor());
    EXPECT_TRUE(KGetTabletMode());
    KSetTabletMode(before);
}

TEST_F(EditorTest, SecondCreateAnswersFalseAndMakesNothing)
{
    ASSERT_TRUE(shell->CreateEditor());
    KAudioPlugin::KEditor* first = shell->editor;
    // False here means that no new editor was made, not that none exists. A caller who needs to
    // know looks at the editor pointer.
    EXPECT_FALSE(shell->CreateEditor());
    EXPECT_EQ(shell->editor, first);
    EXPECT_EQ(windows.windowsCreated, 1);
    EXPECT_EQ(shell->contentsCreated, 1);
    EXPECT_EQ(windows.initializeCalls, 1);
}

TEST_F(EditorTest, NoWindowSystemMeansNoEditorAndNoThread)
{
    windows.canInitialize = false;
    // The failed attempt still counts as an initialize call, so the successful one below brings
    // the count to 2. Nothing may be left behind by the failure, or the second request would be
    // refused as a repeat.
    EXPECT_FALSE(shell->CreateEditor());
    EXPECT_EQ(shell->editor, nullptr);
    EXPECT_EQ(shell->contentsCreated, 0);
    EXPECT_FALSE(shell->automationUpdateThread.HasSystemThread());
    // The host may ask again later.
    windows.canInitialize = true;
    EXPECT_TRUE(shell->CreateEditor());
    EXPECT_EQ(windows.initializeCalls, 2);

    // Without any window system at all.
    TestShell bare;
    // This plugin has no window system of its own, and the installed one is taken away as well, so
    // there is nothing left to fall back on.
    bare.editorHost = nullptr;
    KAudioPluginEditorHost* previous = KSetAudioPluginEditorHost(nullptr);
    EXPECT_FALSE(bare.CreateEditor());
    EXPECT_EQ(bare.editor, nullptr);
    KSetAudioPluginEditorHost(previous);
}

TEST_F(EditorTest, TheInstalledWindowSystemServesPluginsWithoutTheirOwn)
{
    FakeWindowSystem global;
    global.available = true;
    KAudioPluginEditorHost* previous = KSetAudioPluginEditorHost(&global);
    {
        // The inner scope ends the plugin while its window system is still installed and alive.
        // Its destructor destroys the window, which the count after the scope confirms.
        TestShell other;
        EXPECT_EQ(other.GetEditorHost(), &global);
        EXPECT_TRUE(other.CreateEditor());
        EXPECT_EQ(global.initializeCalls, 0) << "an existing window system is not made again";
        EXPECT_EQ(global.windowsCreated, 1);
    }
    EXPECT_EQ(global.windowsDestroyed, 1);
    // A window system given to the plugin itself goes before the installed one, which still points
    // to global at this moment.
    EXPECT_EQ(shell->GetEditorHost(), &windows);
    KSetAudioPluginEditorHost(previous);
}

TEST_F(EditorTest, HostOpensAndClosesTheEditorWhichStays)
{
    ASSERT_TRUE(shell->CreateEditor());
    KAudioPlugin::KEditor* e = shell->editor;
    // Only the address matters: it takes the place of the host's native window and is never read
    // as a number.
    int parentWindow = 0;

    // What an adapter does on open.
    e->SetHostParent(&parentWindow);
    // This sets editorOpen, the flag that decides whether OnTimer does any idle work. Opening the
    // window is a separate call.
    shell->SetEditorOpen(true);
    e->OpenWindow();
    EXPECT_EQ(windows.attachedParent, &parentWindow);
    EXPECT_TRUE(windows.shown);
    EXPECT_TRUE(shell->editorOpen);

    // The editor's timer calls the idle work only while the editor is open.
    e->OnTimer();
    EXPECT_EQ(shell->processUpdates, 1);

    // And on close: only hidden.
    shell->SetEditorOpen(false);
    // Closing hides the window and keeps it, so e stays valid and reopening creates nothing:
    // windowsCreated is still 1 at the end.
    e->CloseWindow();
    e->SetHostParent(nullptr);
    EXPECT_FALSE(windows.shown);
    EXPECT_EQ(windows.attachedParent, nullptr);
    e->OnTimer();
    EXPECT_EQ(shell->processUpdates, 1);
    EXPECT_EQ(shell->editor, e);
    EXPECT_EQ(windows.windowsDestroyed, 0);

    // Reopened, it is the same editor.
    e->SetHostParent(&parentWindow);
    e->OpenWindow();
    EXPECT_EQ(windows.windowsCreated, 1);
}

TEST_F(EditorTest, LayoutStartsTheFiftyMillisecondTimer)
{
    ASSERT_TRUE(shell->CreateEditor());
    // An interval of 0 means that no timer runs. Creating the editor does not start it; the first
    // Layout does.
    EXPECT_EQ(shell->editor->GetTimerInterval(), 0);
    shell->editor->Layout();
    EXPECT_EQ(shell->editor->GetTimerInterval(), 50);
}

TEST_F(EditorTest, ResizeNeedsTheHostsConsent)
{
    FakeHostAdapter host;
    EXPECT_FALSE(shell->ResizeEditor({640, 480})) << "no adapter, no editor";
    ASSERT_TRUE(shell->CreateEditor());
    shell->editor->SetSize(300, 200);
    EXPECT_FALSE(shell->ResizeEditor({640, 480})) << "no adapter";

    shell->hostAdapter = &host;
    // The host is asked once with the wanted 640 by 480. As it refuses, the editor keeps its old
    // 300 by 200.
    host.grantSize = false;
    EXPECT_FALSE(shell->ResizeEditor({640, 480}));
    EXPECT_EQ(shell->editor->GetSize(), (KEditorSize{300, 200}));
    ASSERT_EQ(host.sizeRequests.size(), 1u);
    EXPECT_EQ(host.sizeRequests[0], (KEditorSize{640, 480}));

    host.grantSize = true;
    // The earlier SetSize may have been recorded here, and the list is meant to show only what the
    // granted request does.
    windows.resizes.clear();
    EXPECT_TRUE(shell->ResizeEditor({640, 480}));
    EXPECT_EQ(shell->editor->GetSize(), (KEditorSize{640, 480}));
    ASSERT_EQ(windows.resizes.size(), 1u);
    EXPECT_EQ(windows.resizes[0], (KEditorSize{640, 480}));

    // The window layer's own resizing goes straight to the host.
    shell->editor->WindowSizeChanged(700, 500);
    // The three requests are the refused one, the granted one and this one. So applying a granted
    // size does not ask the host a second time.
    ASSERT_EQ(host.sizeRequests.size(), 3u);
    EXPECT_EQ(host.sizeRequests[2], (KEditorSize{700, 500}));
    // The host is a local object and ends before the shell does in TearDown, so the shell must not
    // keep its address.
    shell->hostAdapter = nullptr;
}

TEST_F(EditorTest, DestroyThenCreateMakesANewEditorOnTheRunningThread)
{
    ASSERT_TRUE(shell->CreateEditor());
    // Set by hand, so that the false seen after DestroyEditor proves a reset.
    shell->editorReady = true;
    shell->DestroyEditor();
    EXPECT_EQ(shell->editor, nullptr);
    EXPECT_EQ(shell->contentsDestroyed, 1);
    EXPECT_EQ(shell->editorsDestroyed, 1);
    EXPECT_EQ(windows.windowsDestroyed, 1);
    EXPECT_EQ(shell->effect.editor, nullptr);
    EXPECT_FALSE(shell->editorReady);
    EXPECT_TRUE(shell->automationUpdateThread.HasSystemThread()) << "the thread keeps running";

    shell->DestroyEditor();  // nothing left to destroy
    EXPECT_EQ(shell->contentsDestroyed, 1);

    ASSERT_TRUE(shell->CreateEditor());
    EXPECT_NE(shell->editor, nullptr);
    EXPECT_EQ(windows.windowsCreated, 2);
    EXPECT_EQ(shell->contentsCreated, 2);
    EXPECT_TRUE(shell->automationUpdateThread.HasSystemThread());
}

TEST_F(EditorTest, EditorGoesWithThePlugin)
{
    ASSERT_TRUE(shell->CreateEditor());
    // The editor is still there when the plugin goes, and its window must go with it. TearDown
    // resets the pointer once more, which does nothing when it is empty.
    shell.reset();
    EXPECT_EQ(windows.windowsDestroyed, 1);

    // Also when the shell leaves it to the base.
    {
        KAudioPlugin plain;
        plain.editorHost = &windows;
        ASSERT_TRUE(plain.CreateEditor());
        ASSERT_NE(plain.editor, nullptr);
        // The counters continue from the shell's editor above: one window from there and one from
        // this plugin make 2.
        EXPECT_EQ(windows.windowsCreated, 2);
    }
    EXPECT_EQ(windows.windowsDestroyed, 2);
}

TEST_F(EditorTest, FailedContentsLeaveNoHalfEditor)
{
    ReportCollector reports;
    shell->failContents = true;
    EXPECT_FALSE(shell->CreateEditor());
    EXPECT_EQ(shell->editor, nullptr);
    // The contents fail after the window has been made, so both have to be undone: one window and
    // one set of contents are destroyed. The lock must be free again too, or the next request
    // would wait for ever.
    EXPECT_EQ(windows.windowsDestroyed, 1);
    EXPECT_EQ(shell->contentsDestroyed, 1);
    ASSERT_EQ(ReportCollector::Texts().size(), 1u);
    EXPECT_EQ(ReportCollector::Texts()[0], "SYSTEM EXCEPTION! KAudioPlugin::CreateEditor");
    EXPECT_FALSE(IsHeld(shell->editorLock));
    EXPECT_FALSE(shell->automationUpdateThread.HasSystemThread());

    // A framework failure of the window is swallowed silently.
    ReportCollector::Texts().clear();
    // The two kinds of failure are switched one at a time: above, the contents fail with a general
    // exception, which is reported; here the window creation fails with a framework exception,
    // which is not.
    shell->failContents = false;
    windows.failCreate = true;
    EXPECT_FALSE(shell->CreateEditor());
    EXPECT_TRUE(ReportCollector::Texts().empty());

    windows.failCreate = false;
    // Creation succeeds after both failures, so neither has left a state that blocks a new
    // attempt.
    EXPECT_TRUE(shell->CreateEditor());
}

TEST_F(EditorTest, RebuildReplacesTheContents)
{
    // Without an editor it creates one.
    EXPECT_TRUE(shell->RebuildEditor());
    ASSERT_NE(shell->editor, nullptr);
    EXPECT_EQ(shell->contentsCreated, 1);

    TestEditor* e = shell->Editor();
    e->SetSize(400, 300);
    // Rebuilding keeps the editor object and its window and exchanges what is inside: contents
    // destroyed 1, contents created 2, windows created still 1. Pointers to the editor therefore
    // stay valid, those to its old children do not.
    EXPECT_TRUE(shell->RebuildEditor());
    EXPECT_EQ(shell->editor, e);
    EXPECT_EQ(shell->contentsDestroyed, 1);
    EXPECT_EQ(shell->contentsCreated, 2);
    EXPECT_EQ(e->childrenRemoved, 1);
    EXPECT_EQ(windows.windowsCreated, 1);
    EXPECT_TRUE(shell->editorReady) << "prepared again";
    EXPECT_FALSE(IsHeld(shell->editorLock));
}

TEST_F(EditorTest, LoadingStateUpdatesTheEditorLayout)
{
    ASSERT_TRUE(shell->CreateEditor());
    KMemoryStream stream;
    shell->SaveState(stream);
    EXPECT_EQ(shell->Editor()->layoutUpdates, 0) << "storing leaves the editor alone";
    // Goes back to the start, as SaveState leaves the position behind the data it has written.
    stream.Seek(0, 0);
    ASSERT_TRUE(shell->LoadState(stream));
    EXPECT_EQ(shell->Editor()->layoutUpdates, 1);
}

TEST_F(EditorTest, EditorOperationsWaitForTheEditorLock)
{
    ASSERT_TRUE(shell->CreateEditor());
    // The lock is held here while another thread asks for the destruction. The timeout shows that
    // thread waiting, and the unchanged pointer shows that the editor is left alone until the lock
    // is free.
    shell->editorLock.lock();
    auto destroying = std::async(std::launch::async, [&] { shell->DestroyEditor(); });
    EXPECT_EQ(destroying.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    EXPECT_NE(shell->editor, nullptr);
    shell->editorLock.unlock();
    destroying.wait();
    EXPECT_EQ(shell->editor, nullptr);
}

// ---------------------------------------------------------------- automation updates

namespace
{
// The update thread is stopped so that the test drives its passes itself.
class UpdatePathTest : public EditorTest
{
protected:
    // The base part has to run first, since it makes the shell. With the thread still running, its
    // own pass could post the event before the test does, and the counts below would depend on
    // timing.
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_TRUE(shell->CreateEditor());
        shell->StopAutomationUpdates();
        ASSERT_FALSE(shell->automationUpdateThread.HasSystemThread());
    }
    KAudioPlugin::AutomationUpdateRequestThread& Updater() { return shell->automationUpdateThread; }
};
}  // namespace

TEST_F(UpdatePathTest, ThousandChangesOfOneParameterGiveOneEditorUpdate)
{
    // The list holds one entry for each parameter, not for each change, so 1000 values from 0 to
    // 0.999 for index 0 leave a count of 1.
    for (int i = 0; i < 1000; ++i)
        shell->SetParameter(0, i / 1000.0, false);
    EXPECT_EQ(shell->GetEditorUpdateCount(), 1);
    EXPECT_TRUE(shell->Editor()->refreshed.empty()) << "nothing touches the editor off its thread";

    // The first pass queues the event. The second finds it still queued and answers false, yet
    // both ask the window system for an update, which gives the 2 requests counted below.
    EXPECT_TRUE(Updater().PostIfNeeded());
    EXPECT_FALSE(Updater().PostIfNeeded()) << "one queued event serves the whole list";
    EXPECT_EQ(windows.UpdateRequests(), 2);
    RunUserInterface();
    EXPECT_EQ(shell->Editor()->refreshed, (std::vector<int32_t>{0}));
    // Delivery empties the list, so the second run of the events finds nothing and the editor's
    // record stays at one entry.
    EXPECT_EQ(shell->GetEditorUpdateCount(), 0);

    RunUserInterface();
    EXPECT_EQ(shell->Editor()->refreshed.size(), 1u);
}

TEST_F(UpdatePathTest, EachChangedParameterIsUpdatedOnceInOrder)
{
    // The changes arrive as 2, 0, 2, 3. The second change of 2 finds its entry already there and
    // keeps the first place, so the order is 2, 0, 3.
    shell->SetParameter(2, 1.0, false);
    shell->SetParameter(0, 0.1, false);
    shell->SetParameter(2, 0.0, false);
    shell->SetParameter(3, 0.0, false);
    shell->SetParameter(1, 0.9, true);  // silent: tells no editor
    ASSERT_TRUE(Updater().PostIfNeeded());
    RunUserInterface();
    EXPECT_EQ(shell->Editor()->refreshed, (std::vector<int32_t>{2, 0, 3}));
}

TEST_F(UpdatePathTest, NothingIsPostedWithoutEntriesOrWindowSystem)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(Updater().PostIfNeeded());
    EXPECT_EQ(windows.UpdateRequests(), 0);
    EXPECT_EQ(Updater().editorUpdateEvent.GetQueuedCount(), 0);

    shell->SetParameter(0, 0.2, false);
    // A change is not lost while the window system is away: its entry stays in the list, and the
    // first pass after the return posts it.
    windows.available = false;
    EXPECT_FALSE(Updater().PostIfNeeded());
    EXPECT_EQ(Updater().editorUpdateEvent.GetQueuedCount(), 0);
    windows.available = true;
    EXPECT_TRUE(Updater().PostIfNeeded());
}

TEST_F(UpdatePathTest, RemovingTemporaryAdaptersCancelsAPostedUpdate)
{
    shell->SetParameter(0, 0.2, false);
    ASSERT_TRUE(Updater().PostIfNeeded());
    EXPECT_EQ(Updater().editorUpdateEvent.GetQueuedCount(), 1);
    // The test adds no temporary adapter, and the queued event is withdrawn all the same. The
    // change of parameter 0 therefore never reaches the editor here.
    shell->DestroyTemporaryAutomationAdapters();
    EXPECT_EQ(Updater().editorUpdateEvent.GetQueuedCount(), 0);
    RunUserInterface();
    EXPECT_TRUE(shell->Editor()->refreshed.empty());
}

TEST_F(UpdatePathTest, RunningThreadPostsWithinItsInterval)
{
    // Started again as the first editor request does.
    Updater().Start();
    // Read before the change. Taken afterwards, the count might already include the request that
    // is waited for, and the wait would then look for another one.
    const int seen = windows.UpdateRequests();
    shell->SetParameter(1, 0.7, false);
    ASSERT_TRUE(windows.WaitForUpdateRequest(seen));
    RunUserInterface();
    EXPECT_EQ(shell->Editor()->refreshed, (std::vector<int32_t>{1}));

    // Stopping wakes it at once and joins it.
    shell->StopAutomationUpdates();
    EXPECT_FALSE(Updater().HasSystemThread());
    EXPECT_EQ(Updater().GetExitCode(), 0);
}

TEST_F(EditorTest, ThreadStartedByTheFirstEditorRequestBringsChangesToTheEditor)
{
    ASSERT_TRUE(shell->CreateEditor());
    const int seen = windows.UpdateRequests();
    shell->SetParameter(3, 0.0, false);
    ASSERT_TRUE(windows.WaitForUpdateRequest(seen));
    // The user-interface thread runs the event; the list may have been posted twice
    // meanwhile, the editor still hears of the change once.
    RunUserInterface();
    EXPECT_EQ(shell->Editor()->refreshed, (std::vector<int32_t>{3}));
}

// ---------------------------------------------------------------- editor size texts

TEST(KEditorSize, TextsReadWithCommaOrSemicolon)
{
    const struct
    {
        const char* text;
        bool ok;
        int width;
        int height;
    } cases[] = {
        {"800,600", true, 800, 600}, {"800;600", true, 800, 600}, {"1,2", true, 1, 2},      {"800", false, 0, 0},
        {"", false, 0, 0},           {"a,b", false, 0, 0},        {"800x600", false, 0, 0},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.text);
        // None of the texts contains -7, so a failed read that had already stored a part, such as
        // the width of "800", would show.
        KEditorSize size{-7, -7};
        EXPECT_EQ(KEditorSize::FromText(KString(k.text), size), k.ok);
        if (k.ok)
            EXPECT_EQ(size, (KEditorSize{k.width, k.height}));
        else
            EXPECT_EQ(size, (KEditorSize{-7, -7})) << "untouched";
    }
    EXPECT_EQ(U8(KEditorSize{800, 600}.ToText()), "800,600");
    EXPECT_EQ(U8(KEditorSize{0, 0}.ToText()), "0,0");
    KEditorSize back;
    // The written form must be one that can be read back, so ToText and FromText have to change
    // together.
    ASSERT_TRUE(KEditorSize::FromText(KEditorSize{1234, 56}.ToText(), back));
    EXPECT_EQ(back, (KEditorSize{1234, 56}));
}

TEST(KEditorTablet, SwitchIsOffUntilSet)
{
    const bool before = KGetTabletMode();
    KSetTabletMode(true);
    EXPECT_TRUE(KGetTabletMode());
    KSetTabletMode(false);
    EXPECT_FALSE(KGetTabletMode());
    KSetTabletMode(before);
}
