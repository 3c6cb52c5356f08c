// Submitting the plug-in's settings as a preset, against a server on 127.0.0.1 that plays the
// maker's submission page over https with a test authority: the note window "SendPreset" asks
// first (its answers are scripted), the request runs on a worker of the test's own under the
// progress window, and the success or error message follows. The server checks the form field by
// field and the attached document is parsed back.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestFiles.h"
#include "common/KTestGate.h"
#include "common/KTestHTTPServer.h"
#include "common/KTestHome.h"
#include "common/KTestModalFixture.h"
#include "common/KTestXML.h"
#include "core/KDateTime.h"
#include "io/KFormSubmission.h"
#include "io/KMemoryStream.h"
#include "io/KNetWorker.h"
#include "io/KXMLItem.h"
#include "plugin/KMakerServer.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "shell/KPresetSubmission.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KNetworkJob.h"
#include "ui/controls/KNoteWindow.h"
#include "ui/controls/KProgressWindow.h"
#include "ui/controls/KStatic.h"
#include "ui/lists/KMessageDialogWindow.h"

namespace
{

using KTestXML::SameTree;

constexpr uint32_t VkEnter = 13;

// What a step saw of the window it answered.
struct Seen
{
    std::string kind;  // "note", "progress", "message"
    std::string caption;
    std::string text;         // the message's or the progress window's text
    bool overEditor = false;  // owned by the control the command was clicked on
};

class PresetSubmission : public KTestModal::Fixture
{
protected:
    void SetUp() override
    {
        KTestModal::Fixture::SetUp();
        previousWorker = KNetworkJob::SetWorker(worker.get());
        plugin.reset(dynamic_cast<KKelvaneAudioEffectPlugin*>(KCreateProductHost()));
        ASSERT_NE(plugin, nullptr);
        plugin->InitProcessing();
        trusted.connectTimeoutMs = 3000;
        trusted.transferTimeoutMs = 3000;
        trusted.trustedAuthorityFile = KString::FromUTF8(identity.WriteAuthorityFile(folder.Path()));
    }
    void TearDown() override
    {
        // A server handler held at the gate lets go before the server is stopped.
        gate->Open();
        server.reset();
        worker->Stop();
        KNetworkJob::SetWorker(previousWorker);
        plugin.reset();
        KTestModal::Fixture::TearDown();
    }

    // The maker's page on a https server of ours that answers status and body (after the gate,
    // when held), set as the configured server.
    void Serve(int status, const std::string& body = "", bool held = false)
    {
        gate->Open();
        server.reset();
        gate = std::make_unique<KTestGate>();
        KTestNet::HTTPServer::Options tls;
        tls.tls = &identity;
        server = std::make_unique<KTestNet::HTTPServer>(
            [this, status, body, held](KTestNet::Connection& connection) {
                if (held)
                    gate->Wait();
                connection.Send(KTestNet::Reply(status, body));
            },
            tls);
        ASSERT_TRUE(KMakerServer::SetAddress(KString::FromUTF8(server->URL("/"))));
    }

    // ---- windows and steps
    static KNoteWindowWithAttachement* Note() { return KTestModal::ShownRoot<KNoteWindowWithAttachement>(); }
    static KProgressWindow* Progress() { return KTestModal::ShownRoot<KProgressWindow>(); }
    static KMessageDialogWindow* Message() { return KTestModal::ShownRoot<KMessageDialogWindow>(); }

    void Look()
    {
        Seen s;
        if (KNoteWindowWithAttachement* note = Note())
        {
            s.kind = "note";
            s.caption = note->GetCaption().ToUTF8();
            s.text = note->GetId().ToUTF8();
            s.overEditor = note->GetOwnerWindow() == TheWindow();
        }
        else if (KMessageDialogWindow* message = Message())
        {
            s.kind = "message";
            s.caption = message->GetCaption().ToUTF8();
            s.text = message->GetInfo()->GetContent().GetText().ToUTF8();
            s.overEditor = message->GetOwnerWindow() == TheWindow();
        }
        else if (KProgressWindow* progress = Progress())
        {
            s.kind = "progress";
            s.text = progress->GetInfo(0)->GetContent().GetText().ToUTF8();
            s.overEditor = progress->GetOwnerWindow() == TheWindow();
        }
        seen.push_back(s);
    }
    // One step of a script: it runs once its window is there.
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> run;
    };
    using Steps = std::vector<Step>;
    static Steps Join(std::initializer_list<Steps> parts)
    {
        Steps all;
        for (const Steps& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }
    static bool NoteOpen() { return Note() != nullptr; }
    static bool MessageOpen() { return Message() != nullptr; }

    // Presses the note window's button with Enter, as a user does who tabbed to it.
    Step PressInNote(KButton* (KNoteWindowWithAttachement::*button)() const)
    {
        return {&NoteOpen, [this, button] {
                    KButton* pressed = (Note()->*button)();
                    ASSERT_NE(pressed, nullptr);
                    {
                        KControl::TreeLock guard(pressed, KControl::TreeLockExclusive);
                        pressed->SetFocus();
                    }
                    headless->Key(VkEnter, true);
                    headless->Key(VkEnter, false);
                }};
    }
    // Fills in the note window and confirms it with Ok.
    Steps Confirm(const KPresetSubmissionAuthor& author)
    {
        return {{&NoteOpen,
                 [this, author] {
                     Look();
                     KNoteWindowWithAttachement* note = Note();
                     KControl::TreeLock guard(note, KControl::TreeLockExclusive);
                     note->GetNameEdit()->SetText(author.name);
                     note->GetEmailEdit()->SetText(author.email);
                     note->GetWebsiteEdit()->SetText(author.website);
                     note->GetNotesEdit()->SetText(author.notes);
                 }},
                PressInNote(&KNoteWindowWithAttachement::GetOkButton)};
    }
    Steps CancelNote()
    {
        return {{&NoteOpen, [this] { Look(); }}, PressInNote(&KNoteWindowWithAttachement::GetCancelButton)};
    }
    // Once the request waits at the server's gate: looks at the progress window, lets the server
    // answer and waits until the job has ended (the worker runs one job after another).
    Step AwaitRequest()
    {
        return {[this] { return Progress() != nullptr && gate->Arrived() > 0; },
                [this] {
                    Look();
                    gate->Open();
                    worker->Run<void>([](const std::atomic<bool>&) {}).wait();
                }};
    }
    // Closes the message with its default button.
    Step Acknowledge()
    {
        return {&MessageOpen, [this] {
                    Look();
                    headless->Key(VkEnter, true);
                    headless->Key(VkEnter, false);
                }};
    }

    // Runs the command with the steps answering its windows; whatever is still open when they run
    // dry is closed. The command's result.
    KPresetSubmissionResult Submit(Steps steps, const KSubmissionOptions& options)
    {
        seen.clear();
        dried = false;
        // A worker of its own for each submission: its thread starts with the request's job.
        worker->Stop();
        worker = std::make_unique<KNetWorker>();
        KNetworkJob::SetWorker(worker.get());
        Pump();
        std::vector<std::function<void()>> actions;
        readiness.clear();
        for (Step& step : steps)
        {
            readiness.push_back(step.ready);
            actions.push_back(step.run);
        }
        script->Start(
            std::move(actions),
            [this] {
                for (KControl* open : {static_cast<KControl*>(Note()), static_cast<KControl*>(Message())})
                    if (open != nullptr)
                    {
                        dried = true;
                        headless->PostMessage(system->GetHandle(open), KWin::WM_CLOSE, 0, 0);
                    }
                gate->Open();
            },
            [this] {
                // The step's window. While the request is on its way (the worker runs), the test
                // looks again a moment later; before that (the progress window handles the
                // messages that came while it opened) at once.
                const size_t next = script->StepsRun();
                if (next >= readiness.size() || readiness[next]())
                    return true;
                if (worker->HasThread())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return false;
            });
        KOnClickParams click;
        click.sender = TheWindow();
        const KPresetSubmissionResult result = KSubmitPreset(*plugin, &click, options);
        script->Stop();
        Pump();
        WaitQuiet();
        return result;
    }
    // The whole exchange with a confirmed note window.
    KPresetSubmissionResult SubmitAs(const KPresetSubmissionAuthor& author)
    {
        return Submit(Join({Confirm(author), {AwaitRequest(), Acknowledge()}}), trusted);
    }

    // ---- what the server received
    static std::string Field(const KTestNet::FieldList& fields, const std::string& name)
    {
        for (const auto& [key, value] : fields)
            if (key == name)
                return value;
        return "<absent>";
    }
    static std::vector<std::string> Names(const KTestNet::FieldList& fields)
    {
        std::vector<std::string> names;
        for (const auto& field : fields)
            names.push_back(field.first);
        return names;
    }
    static std::unique_ptr<KXMLItem> Attachment(const KTestNet::FieldList& fields)
    {
        KMemoryStream stream;
        stream.WriteHex(KString::FromUTF8(Field(fields, "attachementhex")));
        stream.Seek(0, KStream::FromStart);
        auto document = std::make_unique<KXMLItem>();
        EXPECT_TRUE(document->Parse(stream, true));
        return document;
    }
    // The document the server should receive, made here from the plug-in's settings as they are now.
    std::unique_ptr<KXMLItem> ExpectedDocument(const std::string& name,
                                               const std::vector<std::pair<const char*, std::string>>& author)
    {
        auto document = std::make_unique<KXMLItem>(KString("TESTINGPRESET"));
        KXMLItem* preset = document->AddSubItem(KString("preset"));
        KXMLStorage context(preset, 1);
        plugin->StoreSettings(context);
        preset->SetAttribute(KString("name"), KString::FromUTF8("TEST " + name));
        KXMLItem* details = document->AddSubItem(KString("AUTHOR"));
        for (const auto& [key, value] : author)
            details->SetAttribute(KString(key), KString::FromUTF8(value));
        return document;
    }

    KTestHome::PrivateHome home{KTestHome::MadeHome | KTestHome::MadeConfig};
    KTestFiles::TestFolder folder;
    KTestNet::TLSIdentity identity{{"localhost", "127.0.0.1"}};
    KSubmissionOptions trusted;
    std::unique_ptr<KTestGate> gate = std::make_unique<KTestGate>();
    std::unique_ptr<KTestNet::HTTPServer> server;
    std::unique_ptr<KNetWorker> worker = std::make_unique<KNetWorker>();
    KNetWorker* previousWorker = nullptr;
    std::unique_ptr<KKelvaneAudioEffectPlugin> plugin;
    std::vector<Seen> seen;
    std::vector<std::function<bool()>> readiness;
    // The steps ran dry with a window still open (and closed it): a step missed its window.
    bool dried = false;
};

TEST_F(PresetSubmission, TheServerReceivesTheDocumentSubjectAttachmentAndFields)
{
    Serve(200, "", true);
    KPresetSubmissionAuthor author;
    author.name = KString::FromUTF8("Ann Müller");
    author.email = KString::FromUTF8("ann+presets@example.org");
    author.website = KString::FromUTF8("https://example.org/?a=1&b=2");
    author.notes = KString::FromUTF8("Warm pad, für Streicher ✓\nzweite Zeile & <mehr>\nEnde");
    for (int32_t i = 0; i < 6; ++i)
        plugin->SetParameter(i, 0.3 + 0.1 * i, false);
    const std::unique_ptr<KXMLItem> expected =
        ExpectedDocument(author.name.ToUTF8(), {{"Name", author.name.ToUTF8()},
                                                {"Email", author.email.ToUTF8()},
                                                {"WWW", author.website.ToUTF8()},
                                                {"Notes", author.notes.ToUTF8()}});
    const int64_t before = KDateTime::Now().ToSeconds();

    EXPECT_EQ(SubmitAs(author), KPresetSubmissionResult::Submitted);
    EXPECT_FALSE(dried);
    const int64_t after = KDateTime::Now().ToSeconds();

    // The windows in order: the note window, the progress window, the success message.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].kind, "note");
    EXPECT_EQ(seen[0].caption, "Submit preset");
    EXPECT_EQ(seen[0].text, "SendPreset");
    EXPECT_EQ(seen[1].kind, "progress");
    EXPECT_EQ(seen[1].text, "Submitting preset...");
    EXPECT_EQ(seen[2].kind, "message");
    EXPECT_EQ(seen[2].caption, "Information");
    EXPECT_EQ(seen[2].text, "Your preset has successfully been submitted.");
    for (const Seen& s : seen)
        EXPECT_TRUE(s.overEditor) << s.kind;

    ASSERT_EQ(server->Requests().size(), 1u);
    const KTestNet::Request request = server->Requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/submitnoteprog.php");
    const KTestNet::FieldList fields = KTestNet::DecodeForm(request.body);
    EXPECT_EQ(Names(fields),
              (std::vector<std::string>{"email", "text", "subject", "hash", "attachementname", "attachementhex"}));
    EXPECT_EQ(Field(fields, "email"), author.email.ToUTF8());
    EXPECT_EQ(Field(fields, "text"), "TESTING PRESET\nName: " + author.name.ToUTF8() +
                                         "\nE-mail: " + author.email.ToUTF8() + "\nWWW: " + author.website.ToUTF8() +
                                         "\nNotes: " + author.notes.ToUTF8() + "\n");
    EXPECT_EQ(Field(fields, "subject"), "KORVANTA (PRESET)");
    EXPECT_EQ(Field(fields, "hash"),
              KSubmissionHash(KMakerServer::GetFormCheckToken(), KString("KORVANTA (PRESET)"), author.email).ToUTF8());

    // "KOrvantapresets", the local date and time of the submission, ".xml".
    const std::string name = Field(fields, "attachementname");
    ASSERT_EQ(name.rfind("KOrvantapresets", 0), 0u) << name;
    ASSERT_GE(name.size(), 15u + 19u + 4u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".xml");
    const std::string stamp = name.substr(15, name.size() - 15 - 4);
    EXPECT_EQ(stamp.size(), 19u) << stamp;
    const int64_t at = KDateTime::Parse(KString::FromUTF8(stamp)).ToSeconds();
    EXPECT_GE(at, before) << stamp;
    EXPECT_LE(at, after) << stamp;

    // The attachment is exactly the document.
    const std::string hex = Field(fields, "attachementhex");
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_TRUE(SameTree(*expected, *Attachment(fields)));
}

// Only the details the user gave go into "AUTHOR"; an empty Name field still names the preset
// "TEST " with its blank.
TEST_F(PresetSubmission, EmptyFieldsAreLeftOutAndAnEmptyNameGivesTest)
{
    const struct
    {
        const char* what;
        KPresetSubmissionAuthor author;
        std::vector<std::pair<const char*, std::string>> details;
        std::string text;
    } cases[] = {
        {"nothing given", {}, {}, "TESTING PRESET\n"},
        {"only the e-mail",
         {KString(), KString("me@example.org"), KString(), KString()},
         {{"Email", "me@example.org"}},
         "TESTING PRESET\nE-mail: me@example.org\n"},
        {"notes without a name",
         {KString(), KString(), KString(), KString::FromUTF8("Bright\nand clear")},
         {{"Notes", "Bright\nand clear"}},
         "TESTING PRESET\nNotes: Bright\nand clear\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Serve(200, "", true);
        const std::unique_ptr<KXMLItem> expected = ExpectedDocument(c.author.name.ToUTF8(), c.details);
        EXPECT_EQ(SubmitAs(c.author), KPresetSubmissionResult::Submitted);
        EXPECT_FALSE(dried);
        ASSERT_EQ(server->Requests().size(), 1u);
        const KTestNet::FieldList fields = KTestNet::DecodeForm(server->Requests().at(0).body);
        EXPECT_EQ(Field(fields, "email"), c.author.email.ToUTF8());
        EXPECT_EQ(Field(fields, "text"), c.text);
        const std::unique_ptr<KXMLItem> document = Attachment(fields);
        EXPECT_TRUE(SameTree(*expected, *document));
        ASSERT_EQ(document->GetSubItemCount(), 2);
        EXPECT_EQ(KTestXML::Attr(*document->GetSubItemAt(0), "name"), "TEST " + c.author.name.ToUTF8());
    }
}

TEST_F(PresetSubmission, ACancelledNoteWindowSendsNothingAndShowsNothing)
{
    Serve(200);
    EXPECT_EQ(Submit(CancelNote(), trusted), KPresetSubmissionResult::Cancelled);
    EXPECT_FALSE(dried);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, "note");
    EXPECT_EQ(Message(), nullptr);
    EXPECT_EQ(server->ConnectionCount(), 0);
}

// A server that fails or refuses the page, one that cannot be reached and one whose certificate
// is not trusted: the error dialog over the editor says why, and nothing claims success.
TEST_F(PresetSubmission, FailuresShowTheErrorDialogWithTheReason)
{
    struct Case
    {
        const char* what;
        int status;  // 0: nothing listens on the port
        std::string body;
        bool trustServer;
        std::string message;  // "" for what the same request raises directly
    };
    const Case cases[] = {
        {"server error", 500, "", true, "The server refused the submission (HTTP status 500)."},
        {"server error with a text", 500, "Internal error", true,
         "The server refused the submission (HTTP status 500)."},
        {"no such page", 404, "not found", true, "The server refused the submission (HTTP status 404)."},
        {"the server's reason", 200, "Please give an e-mail address.", true, "Please give an e-mail address."},
        {"refused connection", 0, "", true, ""},
        {"untrusted certificate", 200, "", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.status == 0)
        {
            server.reset();
            const std::string address = "https://127.0.0.1:" + std::to_string(KTestNet::UnusedPort());
            ASSERT_TRUE(KMakerServer::SetAddress(KString::FromUTF8(address)));
        }
        else
            Serve(c.status, c.body, c.trustServer);
        KSubmissionOptions options = c.trustServer ? trusted : KSubmissionOptions();
        if (!c.trustServer)
            options.connectTimeoutMs = options.transferTimeoutMs = 3000;
        std::string expected = c.message;
        if (expected.empty())
            expected = KTestExceptions::MessageOf([&] {
                KSubmitNote(KMakerServer::GetPageURL(KString("submitnoteprog.php")), KString("S"), KString("1"),
                            KString("note"), KString(), options);
            });
        ASSERT_FALSE(expected.empty());

        // A request that reaches the page waits there until the progress window was seen.
        const bool reachesPage = c.status != 0 && c.trustServer;
        Steps steps = Confirm({});
        if (reachesPage)
            steps.push_back(AwaitRequest());
        steps.push_back(Acknowledge());
        EXPECT_EQ(Submit(steps, options), KPresetSubmissionResult::Failed);
        EXPECT_FALSE(dried);
        ASSERT_FALSE(seen.empty());
        const Seen& last = seen.back();
        EXPECT_EQ(last.kind, "message");
        EXPECT_EQ(last.caption, "Error");
        EXPECT_EQ(last.text, expected);
        EXPECT_TRUE(last.overEditor);
        for (const Seen& s : seen)
            EXPECT_NE(s.text, "Your preset has successfully been submitted.");
    }
}

// Over https the submission goes only to a server whose certificate a trusted authority signed for
// the host of the configured address: one issued for another host hears nothing of the user's
// details, and the error dialog says why.
TEST_F(PresetSubmission, AServerWhoseCertificateNamesAnotherHostHearsNothing)
{
    KTestNet::TLSIdentity elsewhere({"wrong.example"});
    KTestNet::HTTPServer::Options tls;
    tls.tls = &elsewhere;
    server = std::make_unique<KTestNet::HTTPServer>(KTestNet::Respond(200, ""), tls);
    ASSERT_TRUE(KMakerServer::SetAddress(KString::FromUTF8(server->URL("/"))));
    KSubmissionOptions options = trusted;
    options.trustedAuthorityFile = KString::FromUTF8(elsewhere.WriteAuthorityFile(folder.Path()));
    KPresetSubmissionAuthor author;
    author.name = KString("Ann");
    author.email = KString("ann@example.org");

    EXPECT_EQ(Submit(Join({Confirm(author), {Acknowledge()}}), options), KPresetSubmissionResult::Failed);
    EXPECT_FALSE(dried);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().kind, "message");
    EXPECT_EQ(seen.back().caption, "Error");
    EXPECT_EQ(seen.back().text, "The server's certificate does not name the host \"127.0.0.1\".");
    server->Stop();
    EXPECT_TRUE(server->Requests().empty());
    server.reset();
}

}  // namespace
