// The main menu behind the editor's "settings" caption button, over the real equalizer, driven by
// posted clicks on the button and on the menu's rows: the rows with their icons and commands; the
// update check against a server on 127.0.0.1 that plays the maker's page over https with a test
// authority (the answers, a refused connection, an untrusted certificate, bounded and plain
// versions, an editor that keeps painting while the server withholds its answer, and no request
// at load); the note form's post; the preset submission; the form check token, never written out
// whether a post fails or succeeds; the product page handed to a recording opener; the reset of
// the default size and style; the editor modes, also while an audio thread processes. Dialogs are
// answered by posted keys from steps that run inside their modal loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestGate.h"
#include "common/KTestHTTPServer.h"
#include "common/KTestMenuRows.h"
#include "common/KTestModalScript.h"
#include "common/KTestNoise.h"
#include "common/KTestProductEditor.h"
#include "common/KTestRecordingOpener.h"
#include "common/KTestStandardError.h"
#include "common/KTestUIThreadCall.h"
#include "common/KTestXML.h"
#include "core/KLock.h"
#include "io/KFile.h"
#include "io/KFormSubmission.h"
#include "io/KMemoryStream.h"
#include "io/KNetWorker.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "plugin/KMakerServer.h"
#include "plugin/KPluginConfiguration.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KMultiLineEdit.h"
#include "ui/controls/KNetworkJob.h"
#include "ui/controls/KNoteWindow.h"
#include "ui/controls/KProgressWindow.h"
#include "ui/controls/KSelector.h"
#include "ui/controls/KStatic.h"
#include "ui/controls/KWindow.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMenuItem.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/KWindows.h"
#include "ui/window/style/KStyleNames.h"
#include "ui/window/style/KStyleSettingsFile.h"

namespace
{

using Product = KKelvaneAudioEffectPlugin;

constexpr uint32_t VkEnter = 13;

// What a step saw of the window it answered.
struct Seen
{
    std::string kind;  // "note", "preset note", "progress", "message"
    std::string caption;
    std::string text;
    bool overEditor = false;
};

KMessageDialogWindow* Message() { return KTestModal::ShownRoot<KMessageDialogWindow>(); }
KNoteWindow* Note() { return KTestModal::ShownRoot<KNoteWindow>(); }
KNoteWindowWithAttachement* PresetNote() { return KTestModal::ShownRoot<KNoteWindowWithAttachement>(); }
KProgressWindow* Progress() { return KTestModal::ShownRoot<KProgressWindow>(); }
// Some progress window exists (while it is being built too).
bool AnyProgressWindow()
{
    for (KControl* root : KGetWindows()->GetRootWindows())
        if (dynamic_cast<KProgressWindow*>(root) != nullptr)
            return true;
    return false;
}

// One step of a script: it runs once its window is there.
struct Step
{
    std::function<bool()> ready;
    std::function<void()> run;
};
using Steps = std::vector<Step>;

class MainMenu : public KTestProductEditor::Fixture
{
protected:
    void SetUp() override
    {
        KTestProductEditor::Fixture::SetUp();
        previousWorker_ = KNetworkJob::SetWorker(worker_.get());
        KSubmissionOptions trusted;
        trusted.connectTimeoutMs = 3000;
        trusted.transferTimeoutMs = 3000;
        trusted.trustedAuthorityFile = KString::FromUTF8(identity_.WriteAuthorityFile(folder_.Path()));
        previousOptions_ = Product::SetMainMenuNetworkOptions(trusted);
    }
    void TearDown() override
    {
        // A server handler held at the gate lets go before the server is stopped.
        gate_->Open();
        server_.reset();
        if (script_ != nullptr)
            script_->Stop();
        worker_->Stop();
        KNetworkJob::SetWorker(previousWorker_);
        Product::SetMainMenuNetworkOptions(previousOptions_);
        anchor_.reset();
        script_.reset();
        KTestProductEditor::Fixture::TearDown();
    }

    // An editor whose dialogs the steps can answer: the step script and its anchor window come
    // after the editor's window system, before any dialog.
    Product& OpenScripted()
    {
        Product& host = Open();
        // Without a display the editor's window manager tells the user nothing in windows; here the
        // steps play the user who sees them.
        KGetWindows()->SetUnattended(false);
        script_ = std::make_unique<KTestModal::Script>(System(), Headless());
        anchor_ = std::make_unique<KWindow>(nullptr, KString("anchor"), KString(), 0);
        anchor_->SetCaptionType(KCaptionTypeNone);
        anchor_->SetMoveToScreenCentreFlag(false);
        anchor_->SetFixedRootSizeFlag(true);
        anchor_->SetSizeFields(4, 4);
        System()->SetBounds(anchor_.get(), KRect{900, 900, 903, 903});
        anchor_->OpenWindow();
        script_->SetAnchor(anchor_.get());
        System()->Activate(Root(host));
        Pump();
        return host;
    }

    // The maker's server played by a https server of ours whose handler runs after the gate
    // (when held); set as the configured server.
    void Serve(KTestNet::Handler handler, bool held = false)
    {
        gate_->Open();
        server_.reset();
        gate_ = std::make_unique<KTestGate>();
        KTestNet::HTTPServer::Options tls;
        tls.tls = &identity_;
        server_ = std::make_unique<KTestNet::HTTPServer>(
            [this, handler, held](KTestNet::Connection& connection) {
                if (held)
                    gate_->Wait();
                handler(connection);
            },
            tls);
        ASSERT_TRUE(KMakerServer::SetAddress(KString::FromUTF8(server_->URL("/"))));
    }
    void ServeBody(const std::string& body, bool held = false) { Serve(KTestNet::Respond(200, body), held); }

    // ---- the menu
    KMenu* OpenMenu(Product& host)
    {
        // A window that closed a moment ago opened a quiet period in which presses are dropped.
        std::this_thread::sleep_for(std::chrono::milliseconds(KWindows::QuietMilliseconds + 20));
        Click(Find(host, "settings"));
        KMenu* menu = host.mainMenu.get();
        EXPECT_NE(menu, nullptr);
        if (menu != nullptr)
        {
            EXPECT_TRUE(menu->GetShownFlag());
        }
        return menu;
    }
    static std::vector<int32_t> Commands(KMenu* menu)
    {
        std::vector<int32_t> commands;
        for (int32_t i = 0; i < menu->GetItemCount(); ++i)
            commands.push_back(menu->GetItem(i)->IsEnabled() ? menu->GetItem(i)->GetCommand() : -1);
        return commands;
    }
    // Clicks the row of the command with the steps armed; they answer the windows it opens, and
    // whatever is still open when they run dry is closed.
    void Choose(Product& host, int32_t command, Steps steps = {})
    {
        KMenu* menu = OpenMenu(host);
        ASSERT_NE(menu, nullptr);
        int32_t row = -1;
        for (int32_t i = 0; i < menu->GetItemCount(); ++i)
            if (menu->GetItem(i)->IsEnabled() && menu->GetItem(i)->GetCommand() == command)
                row = i;
        ASSERT_GE(row, 0) << "no row " << command;
        seen_.clear();
        dried_ = false;
        // A worker of its own for each command.
        worker_->Stop();
        worker_ = std::make_unique<KNetWorker>();
        KNetworkJob::SetWorker(worker_.get());
        std::vector<std::function<void()>> actions;
        readiness_.clear();
        for (Step& step : steps)
        {
            readiness_.push_back(step.ready);
            actions.push_back(step.run);
        }
        // The click is queued before the steps are armed: a step that waits for its window reposts
        // itself, so a queue pumped while nothing has been chosen yet would never run dry.
        const KRect rect = menu->GetItemRect(row);
        const KWin::Point at = ScreenPoint(menu, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        Headless()->MouseMove(at);
        Headless()->MouseButton(0, true);
        Headless()->MouseButton(0, false);
        script_->Start(
            std::move(actions),
            [this] {
                for (KControl* open : {static_cast<KControl*>(Note()), static_cast<KControl*>(PresetNote()),
                                       static_cast<KControl*>(Message())})
                    if (open != nullptr)
                    {
                        dried_ = true;
                        Headless()->PostMessage(System()->GetHandle(open), KWin::WM_CLOSE, 0, 0);
                    }
                gate_->Open();
            },
            [this] {
                const size_t next = script_->StepsRun();
                if (next >= readiness_.size() || readiness_[next]())
                    return true;
                // A progress window handles the messages that came while it opens (a bounded
                // number) before the job goes to the worker: no waiting then. Otherwise the test
                // looks again a moment later.
                if (!AnyProgressWindow() || worker_->HasThread())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return false;
            });
        // The chosen command is posted; the window manager wakes this thread for it soon.
        for (int i = 0; i < 3; ++i)
        {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        script_->Stop();
        Pump();
        // A rebuilt editor took the menu with it.
        EXPECT_TRUE(host.mainMenu == nullptr || !host.mainMenu->GetShownFlag());
    }

    // ---- steps
    void Look(Product& host)
    {
        Seen s;
        if (KNoteWindow* note = Note())
        {
            s.kind = "note";
            s.caption = note->GetCaption().ToUTF8();
            s.text = note->GetId().ToUTF8();
            s.overEditor = note->GetOwnerWindow() == Root(host);
        }
        else if (KNoteWindowWithAttachement* presetNote = PresetNote())
        {
            s.kind = "preset note";
            s.caption = presetNote->GetCaption().ToUTF8();
            s.text = presetNote->GetId().ToUTF8();
            s.overEditor = presetNote->GetOwnerWindow() == Root(host);
        }
        else if (KMessageDialogWindow* message = Message())
        {
            s.kind = "message";
            s.caption = message->GetCaption().ToUTF8();
            s.text = message->GetInfo()->GetContent().GetText().ToUTF8();
            s.overEditor = message->GetOwnerWindow() == Root(host);
        }
        else if (KProgressWindow* progress = Progress())
        {
            s.kind = "progress";
            s.text = progress->GetInfo(0)->GetContent().GetText().ToUTF8();
            s.overEditor = progress->GetOwnerWindow() == Root(host);
        }
        seen_.push_back(s);
    }
    void PressEnter()
    {
        Headless()->Key(VkEnter, true);
        Headless()->Key(VkEnter, false);
    }
    void FocusAndEnter(KControl* control)
    {
        ASSERT_NE(control, nullptr);
        {
            KControl::TreeLock guard(control, KControl::TreeLockExclusive);
            control->SetFocus();
        }
        PressEnter();
    }
    // Looks at the message and closes it with its default button.
    Step Acknowledge(Product& host)
    {
        return {[] { return Message() != nullptr; },
                [this, &host] {
                    Look(host);
                    PressEnter();
                }};
    }
    // Looks at the question and answers it.
    Step Answer(Product& host, bool yes)
    {
        return {[] { return Message() != nullptr; },
                [this, &host, yes] {
                    Look(host);
                    KMessageDialogWindow* question = Message();
                    if (yes)
                        FocusAndEnter(question->GetButton(0));
                    else
                        FocusAndEnter(question->GetButton(1));
                }};
    }
    // Once the request waits at the server's gate: looks at the progress window, lets the server
    // answer and waits until the job has ended (the worker runs one job after another).
    Step AwaitRequest(Product& host)
    {
        return {[this] { return Progress() != nullptr && gate_->Arrived() > 0; },
                [this, &host] {
                    Look(host);
                    gate_->Open();
                    worker_->Run<void>([](const std::atomic<bool>&) {}).wait();
                }};
    }

    // Sends the form the command opens: fill writes its fields, its OK button sends it; the post is
    // let through and the message that follows acknowledged.
    template <class Form>
    void SendForm(Product& host, int32_t command, Form* (*shown)(), std::function<void(Form*)> fill)
    {
        Choose(host, command,
               {{[shown] { return shown() != nullptr; },
                 [this, &host, shown, fill] {
                     Look(host);
                     Form* form = shown();
                     KControl::TreeLock guard(form, KControl::TreeLockExclusive);
                     fill(form);
                 }},
                {[shown] { return shown() != nullptr; }, [this, shown] { FocusAndEnter(shown()->GetOkButton()); }},
                AwaitRequest(host),
                Acknowledge(host)});
    }
    // What the user saw of a sent form: the form (its kind and id), the progress, the information
    // message; each over the editor.
    void ExpectFormSent(const std::string& kind, const std::string& id, const std::string& information)
    {
        EXPECT_FALSE(dried_);
        ASSERT_EQ(seen_.size(), 3u);
        EXPECT_EQ(seen_[0].kind, kind);
        EXPECT_EQ(seen_[0].text, id);
        EXPECT_EQ(seen_[1].kind, "progress");
        EXPECT_EQ(seen_[2].caption, "Information");
        EXPECT_EQ(seen_[2].text, information);
        for (const Seen& s : seen_)
            EXPECT_TRUE(s.overEditor) << s.kind;
    }
    // The fields of the one request the server received, a POST of the note form.
    void PostedFields(KTestNet::FieldList& fields)
    {
        ASSERT_EQ(server_->Requests().size(), 1u);
        const KTestNet::Request request = server_->Requests().at(0);
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/submitnoteprog.php");
        fields = KTestNet::DecodeForm(request.body);
    }

    static std::string Field(const KTestNet::FieldList& fields, const std::string& name)
    {
        for (const auto& [key, value] : fields)
            if (key == name)
                return value;
        return "<absent>";
    }
    static KString StylePath() { return KStyleSettingsFile::GetDefaultPath(); }
    static std::string ProductSetting(const char* key)
    {
        KXMLItem document(KPluginConfiguration::RootName);
        if (KPluginConfiguration::Load(KPluginConfiguration::GetProductFile(), document) !=
            KPluginConfiguration::Status::Loaded)
            return "<no file>";
        return document.GetAttributeOrDefault(KString(key), KString("<absent>")).ToUTF8();
    }

    KTestFiles::TestFolder folder_;
    KTestNet::TLSIdentity identity_{{"localhost", "127.0.0.1"}};
    std::unique_ptr<KTestGate> gate_ = std::make_unique<KTestGate>();
    std::unique_ptr<KTestNet::HTTPServer> server_;
    std::unique_ptr<KNetWorker> worker_ = std::make_unique<KNetWorker>();
    KNetWorker* previousWorker_ = nullptr;
    KSubmissionOptions previousOptions_;
    std::unique_ptr<KTestModal::Script> script_;
    std::unique_ptr<KWindow> anchor_;
    std::vector<Seen> seen_;
    std::vector<std::function<bool()>> readiness_;
    bool dried_ = false;
};

// ---------------------------------------------------------------- the rows

TEST_F(MainMenu, TheRowsComeInOrderWithTheirIconsAndCommands)
{
    Product& host = OpenScripted();
    KControl* window = host.GetEditorWindowControl();
    ASSERT_NE(window, nullptr);
    window->SetResizableXFlag(true);
    KMenu* menu = OpenMenu(host);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetId().ToUTF8(), "MixerModeMenu");
    // The current editor mode's row is the one ticked.
    const int32_t mode = host.GetEditorMode();
    ASSERT_GE(mode, 0);
    ASSERT_LE(mode, 2);
    // Separators are disabled rows (-1 here).
    EXPECT_EQ(Commands(menu),
              (std::vector<int32_t>{20, 0, 1, -1, 21, 23, 22, -1, 30, 31, 32, -1, 15, 10, 13, 11, 14, 12}));

    const struct
    {
        int32_t command;
        const char* caption;
        const char* help;
        int32_t icon;
    } rows[] = {
        {20, "Settings", "Displays plugin processing settings defining mostly audio quality and performance.",
         KStdIconProcess},
        {0, "MIDI settings", "Displays a setup for external MIDI controllers.", KStdIconProcess},
        {1, "Style", "Shows a style configuration, which defines appearance and size of the plugin.", KStdIconEye},
        {21, "Set default editor size", "Sets current size of the GUI as default for all new instances of this plugin.",
         KStdIconProcess},
        {23, "Reset default editor size and style", "Reverts to original style and default size of the GUI.",
         KStdIconProcess},
        {22, "Set default settings",
         "Sets current settings as defaults which will be used everytime the plugin is open.", KStdIconProcess},
        {30, "Sliders",
         "Changes the editor mode for all instances of the plugin, the change may need restart of your host.",
         mode == 0 ? KStdIconCheckBoxOn : KStdIconCheckBoxOff},
        {31, "Knobs",
         "Changes the editor mode for all instances of the plugin, the change may need restart of your host.",
         mode == 1 ? KStdIconCheckBoxOn : KStdIconCheckBoxOff},
        {32, "Buttons",
         "Changes the editor mode for all instances of the plugin, the change may need restart of your host.",
         mode == 2 ? KStdIconCheckBoxOn : KStdIconCheckBoxOff},
        {15, "Check for updates", "Checks Kelvane server for potential updates.", KStdIconProcess},
        {10, "Home", "Opens https://kelvane.example", KStdIconWww},
        {13, "Audio tutorials", "Opens Kelvane audio processing tutorials page.", KStdIconWww},
        {11, "Contact support", "Lets you write a message to Kelvane.", KStdIconPencil},
        {14, "Submit preset", "Sends the current settings to Kelvane as a preset for other users.", KStdIconPencil},
        {12, "Mail support", "Opens support@kelvane.example in your mail client.", KStdIconMail},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.caption);
        KMenuItem* item = nullptr;
        for (int32_t i = 0; i < menu->GetItemCount(); ++i)
            if (menu->GetItem(i)->IsEnabled() && menu->GetItem(i)->GetCommand() == r.command)
                item = menu->GetItem(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(KTestMenuRows::Icon(*item), r.icon);
        EXPECT_EQ(KTestMenuRows::Texts(*item), (std::vector<std::string>{r.caption, r.help}));
    }
    menu->Cancel();
    Pump();
}

TEST_F(MainMenu, AWindowFixedInBothDirectionsHasNoDefaultSizeRow)
{
    Product& host = OpenScripted();
    KControl* window = host.GetEditorWindowControl();
    ASSERT_NE(window, nullptr);
    const struct
    {
        bool x, y, listed;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << c.y);
        window->SetResizableXFlag(c.x);
        window->SetResizableYFlag(c.y);
        KMenu* menu = OpenMenu(host);
        ASSERT_NE(menu, nullptr);
        const std::vector<int32_t> commands = Commands(menu);
        EXPECT_EQ(std::count(commands.begin(), commands.end(), 21), c.listed ? 1 : 0);
        EXPECT_EQ(commands.size(), c.listed ? 18u : 17u);
        menu->Cancel();
        Pump();
    }
}

TEST_F(MainMenu, ClosingTheMenuWithoutAChoiceRunsNothing)
{
    Product& host = OpenScripted();
    const int32_t mode = host.GetEditorMode();
    KSelector* selector = host.slotSelector;
    KMenu* menu = OpenMenu(host);
    ASSERT_NE(menu, nullptr);
    menu->Cancel();
    Pump();
    EXPECT_EQ(Message(), nullptr);
    EXPECT_EQ(host.GetEditorMode(), mode);
    EXPECT_EQ(host.slotSelector, selector) << "the editor was rebuilt";
}

// ---------------------------------------------------------------- the update check

TEST_F(MainMenu, TheUpdateCheckAsksTheServerOverHttpsAndReadsItsAnswer)
{
    const struct
    {
        const char* what;
        std::string body;
        std::string shown;
        bool question;
    } cases[] = {
        {"the same version", "OK\n7.10\n", "No new updates have been found.", false},
        {"the same version in another case", "ok\r\n7.10\r\n", "No new updates have been found.", false},
        {"a newer version", "ok\r\n7.11\r\n",
         "There is a newer version 7.11 available. Would you like to proceed to the download page?", true},
        {"a newer version without a line end", "OK\n8.0beta2",
         "There is a newer version 8.0beta2 available. Would you like to proceed to the download page?", true},
        {"no OK", "NO\n7.11\n", "No new updates have been found.", false},
        {"nothing", "", "No new updates have been found.", false},
        {"a mark-up version", "OK\n7.11<img icon=eye><b>now</b>\n", "No new updates have been found.", false},
        {"a 10 kB version", "OK\n" + std::string(10240, '7') + "\n", "No new updates have been found.", false},
        {"a 10 kB first line", std::string(10240, 'O') + "\n7.11\n", "No new updates have been found.", false},
    };
    Product& host = OpenScripted();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ServeBody(c.body, true);
        Choose(host, Product::MenuCheckForUpdates,
               {AwaitRequest(host), c.question ? Answer(host, false) : Acknowledge(host)});
        EXPECT_FALSE(dried_);
        ASSERT_EQ(seen_.size(), 2u);
        EXPECT_EQ(seen_[0].kind, "progress");
        EXPECT_EQ(seen_[1].kind, "message");
        EXPECT_EQ(seen_[1].caption, c.question ? "Question" : "Information");
        EXPECT_EQ(seen_[1].text, c.shown);
        for (const Seen& s : seen_)
            EXPECT_TRUE(s.overEditor) << s.kind;

        ASSERT_EQ(server_->Requests().size(), 1u);
        const KTestNet::Request request = server_->Requests().at(0);
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/updatecheck.php");
        EXPECT_EQ(request.query, "cmd=check&product=KOrvanta");
    }
}

TEST_F(MainMenu, ShownVersionsAreBoundedPlainAndVersionLike)
{
    const struct
    {
        std::string line;
        std::string shown;
    } cases[] = {
        {"7.11", "7.11"},
        {"  7.11  ", "7.11"},
        {"8.0RC1", "8.0RC1"},
        {std::string(64, '7'), std::string(64, '7')},
        {std::string(65, '7'), ""},
        {"7.11 beta", ""},
        {"7.11<img icon=eye>", ""},
        {"7&amp;11", ""},
        {"beta", ""},
        {"", ""},
        {std::string("7.\x01") + "1", ""},
        {"7.\xC3\xA9", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Product::ReadableVersion(c.line).ToUTF8(), c.shown) << c.line;
}

TEST_F(MainMenu, YesToANewerVersionOpensTheDownloadPageAsOneArgument)
{
    KTestOpener::RecordingOpener opener;
    Product& host = OpenScripted();
    ServeBody("OK\n7.11\n", true);
    Choose(host, Product::MenuCheckForUpdates, {AwaitRequest(host), Answer(host, true)});
    EXPECT_FALSE(dried_);
    EXPECT_EQ(opener.Wait(), (std::vector<std::string>{
                                 "1", "[" + server_->URL("/updatecheck.php?cmd=redirect&product=KOrvanta") + "]"}));
}

TEST_F(MainMenu, AServerThatCannotBeReachedOrTrustedGivesTheConnectionMessage)
{
    Product& host = OpenScripted();
    const std::string connectionMessage = "Couldn't connect to Kelvane server. Please check your internet connection.";

    // Nothing listens.
    ASSERT_TRUE(KMakerServer::SetAddress(
        KString::FromUTF8("https://127.0.0.1:" + std::to_string(KTestNet::UnusedPort()) + "/")));
    Choose(host, Product::MenuCheckForUpdates, {Acknowledge(host)});
    EXPECT_FALSE(dried_);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].caption, "Error");
    EXPECT_EQ(seen_[0].text, connectionMessage);
    EXPECT_TRUE(seen_[0].overEditor);

    // A server whose certificate no trusted authority signed: nothing is asked of it.
    ServeBody("OK\n7.11\n");
    KSubmissionOptions untrusted;
    untrusted.connectTimeoutMs = 3000;
    untrusted.transferTimeoutMs = 3000;
    const KSubmissionOptions trusted = Product::SetMainMenuNetworkOptions(untrusted);
    Choose(host, Product::MenuCheckForUpdates, {Acknowledge(host)});
    Product::SetMainMenuNetworkOptions(trusted);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].text, connectionMessage);
    for (const KTestNet::Request& request : server_->Requests())
        EXPECT_TRUE(request.method.empty()) << "the request reached an untrusted server";

    // A server error is no answer either.
    Serve(KTestNet::Respond(500, "OK\n7.11\n"));
    Choose(host, Product::MenuCheckForUpdates, {Acknowledge(host)});
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].text, connectionMessage);
}

// The server holds its answer until it has seen the editor paint what a step invalidated while the
// request was on its way; the user-interface thread is asked from the server's thread.
TEST_F(MainMenu, TheEditorKeepsPaintingWhileTheServerWithholdsItsAnswer)
{
    Product& host = OpenScripted();
    const auto editor = System()->GetHandle(Root(host));
    std::atomic<bool> arrived{false}, invalidated{false}, painted{false};
    KTestUI::ThreadCall look([&] {
        if (invalidated.load() && Headless()->GetUpdateRect(editor).IsEmpty())
            painted = true;
    });
    // The message that follows the answer is closed from here too, once it is there.
    std::atomic<bool> closed{false};
    KTestUI::ThreadCall close([&] {
        if (KMessageDialogWindow* open = Message(); open != nullptr && !closed.load())
        {
            Look(host);
            Headless()->PostMessage(System()->GetHandle(open), KWin::WM_CLOSE, 0, 0);
            closed = true;
        }
    });
    Serve([&](KTestNet::Connection& connection) {
        arrived = true;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!painted.load() && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            look.Post();
        }
        connection.Send(KTestNet::Reply(200, "OK\n7.10\n"));
        end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!closed.load() && std::chrono::steady_clock::now() < end)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            close.Post();
        }
    });
    const std::thread::id userInterface = std::this_thread::get_id();
    std::thread::id stepThread;
    bool updatePending = false;
    // The step is the last one, so nothing is posted afterwards and the queue can run dry: the
    // system paints only then.
    Choose(host, Product::MenuCheckForUpdates,
           {{[&] { return Progress() != nullptr && arrived.load(); },
             [&] {
                 stepThread = std::this_thread::get_id();
                 Headless()->InvalidateRect(editor, nullptr);
                 updatePending = !Headless()->GetUpdateRect(editor).IsEmpty();
                 invalidated = true;
             }}});
    EXPECT_EQ(stepThread, userInterface);
    EXPECT_TRUE(updatePending);
    EXPECT_TRUE(painted.load()) << "the editor was not painted while the server held its answer";
    EXPECT_FALSE(dried_);
    // The handler uses this test's locals: the server goes before they do.
    server_.reset();
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].text, "No new updates have been found.");
}

TEST_F(MainMenu, NothingIsAskedOfTheServerAtLoad)
{
    ServeBody("OK\n7.11\n");
    Open();
    OpenEditor(Make());
    Pump();
    EXPECT_EQ(server_->ConnectionCount(), 0);
}

// ---------------------------------------------------------------- the note form, pages, mail

TEST_F(MainMenu, TheNoteArrivesAtTheServerWithTheProgramsSubject)
{
    Product& host = OpenScripted();
    Serve(KTestNet::Respond(200, ""), true);
    SendForm<KNoteWindow>(host, Product::MenuContactSupport, &Note, [](KNoteWindow* note) {
        note->GetEmailEdit()->SetText(KString::FromUTF8("ann@example.org"));
        note->GetNoteEdit()->SetText(KString::FromUTF8("Lovely EQ & <more> ✓"));
    });
    ASSERT_NO_FATAL_FAILURE(ExpectFormSent("note", "note", "Your note has successfully been posted."));

    KTestNet::FieldList fields;
    ASSERT_NO_FATAL_FAILURE(PostedFields(fields));
    EXPECT_EQ(Field(fields, "subject"), "KORVANTA (PROG)");
    EXPECT_EQ(Field(fields, "email"), "ann@example.org");
    EXPECT_EQ(Field(fields, "text"), "Lovely EQ & <more> ✓");
    EXPECT_EQ(Field(fields, "hash"),
              KSubmissionHash(KMakerServer::GetFormCheckToken(), KString("KORVANTA (PROG)"), KString("ann@example.org"))
                  .ToUTF8());
}

// The row runs the preset submission over the editor with the main menu's network options (only
// they trust the test authority): the server receives the current settings as the preset.
TEST_F(MainMenu, SubmitPresetSendsTheCurrentSettingsToTheServer)
{
    Product& host = OpenScripted();
    host.SetParameter(1, 0.7, false);
    auto expected = std::make_unique<KXMLItem>(KString("TESTINGPRESET"));
    {
        KXMLItem* preset = expected->AddSubItem(KString("preset"));
        KXMLStorage context(preset, 1);
        host.StoreSettings(context);
        preset->SetAttribute(KString("name"), KString::FromUTF8("TEST Warm <b>pad</b>"));
        KXMLItem* author = expected->AddSubItem(KString("AUTHOR"));
        author->SetAttribute(KString("Name"), KString::FromUTF8("Warm <b>pad</b>"));
        author->SetAttribute(KString("Email"), KString::FromUTF8("ann@example.org"));
    }
    Serve(KTestNet::Respond(200, ""), true);
    SendForm<KNoteWindowWithAttachement>(host, Product::MenuSubmitPreset, &PresetNote,
                                         [](KNoteWindowWithAttachement* note) {
                                             note->GetNameEdit()->SetText(KString::FromUTF8("Warm <b>pad</b>"));
                                             note->GetEmailEdit()->SetText(KString::FromUTF8("ann@example.org"));
                                         });
    ASSERT_NO_FATAL_FAILURE(
        ExpectFormSent("preset note", "SendPreset", "Your preset has successfully been submitted."));
    EXPECT_EQ(seen_[1].text, "Submitting preset...");

    KTestNet::FieldList fields;
    ASSERT_NO_FATAL_FAILURE(PostedFields(fields));
    EXPECT_EQ(Field(fields, "subject"), "KORVANTA (PRESET)");
    EXPECT_EQ(Field(fields, "email"), "ann@example.org");
    EXPECT_EQ(Field(fields, "attachementname").rfind("KOrvantapresets", 0), 0u) << Field(fields, "attachementname");
    KMemoryStream stream;
    stream.WriteHex(KString::FromUTF8(Field(fields, "attachementhex")));
    stream.Seek(0, KStream::FromStart);
    KXMLItem document;
    ASSERT_TRUE(document.Parse(stream, true));
    EXPECT_TRUE(KTestXML::SameTree(*expected, document));
}

TEST_F(MainMenu, ACancelledNoteFormSendsNothingAndAnEmptyNoteIsRefused)
{
    Product& host = OpenScripted();
    Serve(KTestNet::Respond(200, ""));
    Choose(host, Product::MenuContactSupport,
           {{[] { return Note() != nullptr; }, [this] { FocusAndEnter(Note()->GetCancelButton()); }}});
    EXPECT_FALSE(dried_);
    EXPECT_EQ(Message(), nullptr);

    Choose(host, Product::MenuContactSupport,
           {{[] { return Note() != nullptr; }, [this] { FocusAndEnter(Note()->GetOkButton()); }}, Acknowledge(host)});
    EXPECT_FALSE(dried_);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].caption, "Error");
    EXPECT_EQ(seen_[0].text, "You did not specify any note.");
    EXPECT_EQ(server_->ConnectionCount(), 0);
}

// The form check token lets the server tell the program's posts from others: it goes out only
// inside the hash and is never written where a user or another program could read it (standard
// error, where unattended messages go; the messages shown; the files of the home) whether the post
// fails or succeeds.
TEST_F(MainMenu, TheFormCheckTokenIsNeverLoggedWhenAPostFailsOrSucceeds)
{
    const std::string token = KMakerServer::GetFormCheckToken().ToUTF8();
    ASSERT_EQ(token.size(), 10u);
    const struct
    {
        const char* what;
        int32_t command;
        int status;
        std::string body;
        std::string shown;
    } cases[] = {
        {"a refused note", Product::MenuContactSupport, 500, "",
         "The server refused the submission (HTTP status 500)."},
        {"a note the server answers", Product::MenuContactSupport, 200, "Spam filter: bad hash",
         "Spam filter: bad hash"},
        {"a posted note", Product::MenuContactSupport, 200, "", "Your note has successfully been posted."},
        {"a refused preset", Product::MenuSubmitPreset, 403, "",
         "The server refused the submission (HTTP status 403)."},
        {"a submitted preset", Product::MenuSubmitPreset, 200, "", "Your preset has successfully been submitted."},
    };
    Product& host = OpenScripted();
    KTestStandardError::Capture standardError;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Serve(KTestNet::Respond(c.status, c.body), true);
        if (c.command == Product::MenuContactSupport)
            SendForm<KNoteWindow>(host, c.command, &Note, [](KNoteWindow* note) {
                note->GetEmailEdit()->SetText(KString::FromUTF8("ann@example.org"));
                note->GetNoteEdit()->SetText(KString::FromUTF8("A note"));
            });
        else
            SendForm<KNoteWindowWithAttachement>(host, c.command, &PresetNote, [](KNoteWindowWithAttachement* note) {
                note->GetNameEdit()->SetText(KString::FromUTF8("Ann"));
                note->GetEmailEdit()->SetText(KString::FromUTF8("ann@example.org"));
            });
        EXPECT_FALSE(dried_);
        ASSERT_EQ(seen_.size(), 3u);
        EXPECT_EQ(seen_[2].text, c.shown);
        for (const Seen& s : seen_)
        {
            EXPECT_EQ(s.caption.find(token), std::string::npos) << s.kind;
            EXPECT_EQ(s.text.find(token), std::string::npos) << s.kind;
        }
        // On the wire only its hash.
        ASSERT_EQ(server_->Requests().size(), 1u);
        const KTestNet::Request request = server_->Requests().at(0);
        EXPECT_EQ(request.raw.find(token), std::string::npos);
        EXPECT_EQ(Field(KTestNet::DecodeForm(request.body), "hash").size(), 32u);
    }
    const std::string written = standardError.Take();
    EXPECT_EQ(written.find(token), std::string::npos) << written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.Path()))
        if (entry.is_regular_file())
        {
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes.find(token), std::string::npos) << entry.path();
        }
}

TEST_F(MainMenu, ThePagesGoToTheOpenerAsOneArgument)
{
    Product& host = OpenScripted();
    ASSERT_TRUE(KMakerServer::SetAddress(KString("https://kelvane.example/base")));
    const struct
    {
        int32_t command;
        const char* page;
    } cases[] = {
        {Product::MenuHome, "https://kelvane.example/base/plugins/product.php?id=KOrvanta"},
        {Product::MenuTutorials, "https://kelvane.example/base/audiotutorials/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.page);
        KTestOpener::RecordingOpener opener;
        Choose(host, c.command);
        EXPECT_EQ(opener.Wait(), (std::vector<std::string>{"1", std::string("[") + c.page + "]"}));
        EXPECT_EQ(Message(), nullptr);
    }
}

TEST_F(MainMenu, MailSupportHandsTheMailAddressToTheOpener)
{
    Product& host = OpenScripted();
    {
        KTestOpener::RecordingOpener opener;
        Choose(host, Product::MenuMailSupport);
        EXPECT_EQ(opener.Wait(), (std::vector<std::string>{"1", "[mailto:support@kelvane.example?subject=KOrvanta]"}));
    }
    // Without an opener the user is told.
    KOS::ScopedEnvironmentVariable missing("KORVANTA_OPEN_COMMAND", folder_ / "no-such-opener");
    Choose(host, Product::MenuMailSupport, {Acknowledge(host)});
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].text, "Could not open your mail client. There is probably none configured in your system.");
}

// ---------------------------------------------------------------- defaults and editor modes

TEST_F(MainMenu, TheResetRemovesAStyleFileAndReportsOneThatStays)
{
    const std::string reverted = "Default editor size and style has successfuly been reverted to original settings. "
                                 "Please restart your host for the changes to take effect.";
    Product& host = OpenScripted();
    const std::string style = StylePath().ToUTF8();

    // No file: nothing to delete, and that is no failure.
    ASSERT_FALSE(KOS::FileExists(style));
    Choose(host, Product::MenuResetDefaultSize, {Answer(host, true), Acknowledge(host)});
    EXPECT_FALSE(dried_);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].caption, "Question");
    EXPECT_EQ(seen_[0].text, "Are you sure you want to reset the default editor size and style?");
    EXPECT_EQ(seen_[1].caption, "Information");
    EXPECT_EQ(seen_[1].text, reverted);

    // A file: it goes.
    KTestFiles::WriteText(style, "<Style/>");
    Choose(host, Product::MenuResetDefaultSize, {Answer(host, true), Acknowledge(host)});
    EXPECT_FALSE(KOS::FileExists(style));
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[1].text, reverted);

    // No answered: it stays.
    KTestFiles::WriteText(style, "<Style/>");
    Choose(host, Product::MenuResetDefaultSize, {Answer(host, false)});
    EXPECT_TRUE(KOS::FileExists(style));
    EXPECT_EQ(seen_.size(), 1u);
    ASSERT_TRUE(KOS::DeleteFile(style));

    // Something that cannot be deleted as a file (even by root): the failure is shown, not success.
    ASSERT_TRUE(KOS::CreateDirectory(style));
    KTestFiles::WriteText(style + "/keep", "x");
    Choose(host, Product::MenuResetDefaultSize, {Answer(host, true), Acknowledge(host)});
    EXPECT_FALSE(dried_);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[1].caption, "Error");
    EXPECT_NE(seen_[1].text.find("Could not delete file"), std::string::npos) << seen_[1].text;
    EXPECT_TRUE(KOS::FileExists(style));
}

TEST_F(MainMenu, TheEditorModesAreStoredAndTheEditorRebuilt)
{
    Product& host = OpenScripted();
    for (int32_t mode : {1, 2, 0, 0})
    {
        SCOPED_TRACE(mode);
        ASSERT_NE(host.slotSelector, nullptr);
        host.slotSelector->SetHelp(KString("from before the rebuild"));
        Choose(host, Product::MenuEditorModeFirst + mode);
        EXPECT_EQ(host.GetEditorMode(), mode);
        const char* const names[] = {"Sliders", "Knobs", "Buttons"};
        EXPECT_EQ(ProductSetting("EditorMode"), names[mode]);
        ASSERT_NE(host.slotSelector, nullptr);
        EXPECT_NE(host.slotSelector->GetHelp().ToUTF8(), "from before the rebuild");
        // The menu shows the mode now current.
        KMenu* menu = OpenMenu(host);
        ASSERT_NE(menu, nullptr);
        for (int32_t i = 0; i < menu->GetItemCount(); ++i)
        {
            const int32_t command = menu->GetItem(i)->GetCommand();
            if (!menu->GetItem(i)->IsEnabled() || command < 30 || command > 32)
                continue;
            EXPECT_EQ(KTestMenuRows::Icon(*menu->GetItem(i)),
                      command - 30 == mode ? KStdIconCheckBoxOn : KStdIconCheckBoxOff)
                << command;
        }
        menu->Cancel();
        Pump();
    }
}

// A host keeps processing and automating while the user switches the editor's mode: the editor is
// rebuilt each time, and no value the host set nor any other is lost.
TEST_F(MainMenu, TheEditorModeChangesWhileTheAudioThreadProcessesAndAutomates)
{
    Product& host = OpenScripted();
    host.SetParameter(1, 0.7, false);
    host.SetParameter(3, 0.25, false);
    const int32_t automated = 0;
    std::vector<double> before;
    for (int32_t p = 0; p < host.GetParameterCount(); ++p)
        before.push_back(host.GetParameter(p));
    std::atomic<bool> stop{false};
    std::atomic<int64_t> rounds{0};
    std::atomic<double> written{-1.0};
    // Host values: a few for each mode change, 10 ms apart (each is refreshed in the editor, and
    // values without end would keep the test's pumping from ever running dry).
    std::atomic<int> changesLeft{0};
    std::thread audio([&] {
        KTestNoise::Player player;
        auto next = std::chrono::steady_clock::now();
        for (int64_t round = 0, changes = 0; !stop.load(); ++round)
        {
            if (changesLeft.load() > 0 && std::chrono::steady_clock::now() >= next)
            {
                const double value = double(changes++ % 11) / 10.0;
                {
                    // Under the plug-in's locks in their order, as the interface adapters set a
                    // host's value.
                    KScopedLock settings(host.settingsLock);
                    KScopedLock processing(host.processingLock);
                    host.SetParameter(automated, value, false);
                }
                written = value;
                --changesLeft;
                next = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
            }
            player.Play(host, 0.002);
            rounds = round + 1;
        }
    });
    const auto waitForRounds = [&](int64_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (rounds.load() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return rounds.load() >= count;
    };
    EXPECT_TRUE(waitForRounds(3));
    for (int32_t mode : {1, 2, 0, 2, 1, 0})
    {
        SCOPED_TRACE(mode);
        ASSERT_NE(host.slotSelector, nullptr);
        host.slotSelector->SetHelp(KString("from before the rebuild"));
        const int64_t start = rounds.load();
        changesLeft = 3;
        Choose(host, Product::MenuEditorModeFirst + mode);
        EXPECT_EQ(host.GetEditorMode(), mode);
        ASSERT_NE(host.slotSelector, nullptr);
        EXPECT_NE(host.slotSelector->GetHelp().ToUTF8(), "from before the rebuild");
        ASSERT_NE(Root(host), nullptr);
        EXPECT_GT(Root(host)->GetChildCount(), 0);
        // The audio thread went on meanwhile (it is never held for the rebuild).
        EXPECT_TRUE(waitForRounds(start + 2));
    }
    stop = true;
    audio.join();
    Pump();
    EXPECT_NEAR(host.GetParameter(automated), written.load(), 1e-9) << "the host's last value";
    for (int32_t p = 0; p < host.GetParameterCount(); ++p)
    {
        if (p != automated)
        {
            EXPECT_NEAR(host.GetParameter(p), before[size_t(p)], 1e-9) << host.GetParameterID(p).ToUTF8();
        }
    }
}

TEST_F(MainMenu, DefaultSettingsAndSizeAreStoredWithTheirMessages)
{
    Product& host = OpenScripted();
    KControl* window = host.GetEditorWindowControl();
    ASSERT_NE(window, nullptr);
    window->SetResizableXFlag(true);
    Choose(host, Product::MenuSetDefaultSettings, {Acknowledge(host)});
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].text, "Default settings have successfuly been set.");
    Choose(host, Product::MenuSetDefaultSize, {Acknowledge(host)});
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].text, "Default editor size has successfuly been set.");
    const KEditorSize stored = host.GetDefaultSize();
    EXPECT_EQ(stored.width, host.GetHostEditorSize().width);
    EXPECT_EQ(stored.height, host.GetHostEditorSize().height);
    EXPECT_GT(stored.width, 0);
}

}  // namespace
