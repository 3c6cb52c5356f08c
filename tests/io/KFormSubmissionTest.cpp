// Submissions to the maker's server, against a server on 127.0.0.1 that each test starts and
// stops: the fields arrive exactly as typed, the hash is the MD5 of token + subject + e-mail, an
// empty answer is success and any other is the error shown as plain text, a preset travels as
// hexadecimal XML, and a submission that hangs ends when the worker stops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestFiles.h"
#include "common/KTestHTTPServer.h"
#include "common/KTestText.h"
#include "core/KException.h"
#include "io/KFormSubmission.h"
#include "io/KMemoryStream.h"
#include "io/KNetWorker.h"
#include "io/KXMLItem.h"

namespace
{

using KTestExceptions::MessageOf;

using KTestText::U8;

const char* const kToken = "1234567890";
const char* const kSubject = "KOrvanta (prog)";

KString K(const std::string& text) { return KString::FromUTF8(text); }

KSubmissionOptions Quick()
{
    KSubmissionOptions options;
    options.connectTimeoutMs = 2000;
    options.transferTimeoutMs = 2000;
    return options;
}

std::string PageURL(const KTestNet::HTTPServer& server) { return server.URL("/submitnoteprog.php"); }

TEST(KFormSubmission, FieldsArriveExactlyAsTypedWithTheHash)
{
    KTestNet::HTTPServer server(KTestNet::Respond(200, "", {}, true));
    const std::string email = "some one+tag@example.com";
    const std::string text = "Line one & two = three\nGrüße, “quotes”, 100% ✓\r\nlast";
    KSubmitForm(K(PageURL(server)), K(kSubject), K(kToken), K(text), K(email), KString(), KString(), false, Quick());

    ASSERT_TRUE(server.WaitForRequests(1));
    const KTestNet::Request request = server.Requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/submitnoteprog.php");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    const KTestNet::FieldList fields = KTestNet::DecodeForm(request.body);
    const KTestNet::FieldList expected = {
        {"email", email},
        {"text", text},
        {"subject", kSubject},
        {"hash", U8(KSubmissionHash(K(kToken), K(kSubject), K(email)))},
    };
    EXPECT_EQ(fields, expected);
}

TEST(KFormSubmission, TheHashIsTheMD5OfTokenSubjectAndEmail)
{
    // Reference digests of "1234567890KOrvanta (prog)" and of the same with the address.
    EXPECT_EQ(U8(KSubmissionHash(K(kToken), K(kSubject), KString())), "045943C4D2E6566968ECB8AFC990C8F7");
    EXPECT_EQ(U8(KSubmissionHash(K(kToken), K(kSubject), K("someone@example.com"))),
              "A8A0D909B75C9A823102F69FD6D4DDB4");
}

TEST(KFormSubmission, AnAnswerIsTheErrorShownAsPlainText)
{
    struct Case
    {
        int status;
        std::string answer;
        std::string message;  // "" for success
    };
    const std::string longAnswer(2000, 'x');
    const Case cases[] = {
        {200, "", ""},
        {200, "\r\n\x01\x02 \t", ""},  // only what the text reading drops
        {200, "Please give an e-mail address.", "Please give an e-mail address."},
        {200, "<img src=x> & <reference>", "&lt;img src=x> &amp; &lt;reference>"},
        {200, "  Grüße  ", "Grüße"},
        {200, longAnswer, std::string(KMaxServerAnswerLength, 'x') + "..."},
        {201, "", ""},
        {204, "", ""},
        // A status other than 2xx is a refusal, with or without an answer.
        {500, "Internal error", "The server refused the submission (HTTP status 500)."},
        {500, "", "The server refused the submission (HTTP status 500)."},
        {404, "", "The server refused the submission (HTTP status 404)."},
        {403, "Forbidden", "The server refused the submission (HTTP status 403)."},
    };
    for (const Case& c : cases)
    {
        KTestNet::HTTPServer server(KTestNet::Respond(c.status, c.answer));
        EXPECT_EQ(MessageOf([&] {
                      KSubmitNote(K(PageURL(server)), K(kSubject), K(kToken), K("a note"), KString(), Quick());
                  }),
                  c.message)
            << c.answer.substr(0, 40);
    }
}

// A redirect to another server is not followed (the texts go nowhere else): the submission did
// not arrive, and the user is told so.
TEST(KFormSubmission, ARedirectElsewhereIsARefusal)
{
    KTestNet::HTTPServer server(KTestNet::Redirect(302, "http://elsewhere.example/submitnoteprog.php"));
    EXPECT_EQ(
        MessageOf([&] { KSubmitNote(K(PageURL(server)), K(kSubject), K(kToken), K("a note"), KString(), Quick()); }),
        "The server refused the submission (HTTP status 302).");
    EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST(KFormSubmission, AnEmptyNoteIsRefusedBeforeAnythingIsSent)
{
    KTestNet::HTTPServer server(KTestNet::Respond(200, ""));
    EXPECT_EQ(MessageOf([&] {
                  KSubmitNote(K(PageURL(server)), K(kSubject), K(kToken), KString(), K("a@b.example"), Quick());
              }),
              "You did not specify any note.");
    EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST(KFormSubmission, APresetTravelsAsHexadecimalXMLWithItsText)
{
    KTestNet::HTTPServer server(KTestNet::Respond(200, ""));
    KXMLItem preset(K("Preset"));
    preset.SetAttribute(K("Name"), K("Bright & warm"));
    preset.ObtainSubItem(K("Graph"))->SetAttribute(K("x"), K("2.5"));
    KSubmitPreset(preset, K(PageURL(server)), K("KOrvanta (preset)"), K(kToken), K("Bright.kpreset"), K("Jo"),
                  K("jo@example.com"), KString(), K("Two\nlines"), Quick());

    ASSERT_TRUE(server.WaitForRequests(1));
    const KTestNet::FieldList fields = KTestNet::DecodeForm(server.Requests().at(0).body);
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{
                             "text", "TESTING PRESET\nName: Jo\nE-mail: jo@example.com\nNotes: Two\nlines\n"}));
    EXPECT_EQ(fields[4], (std::pair<std::string, std::string>{"attachementname", "Bright.kpreset"}));
    ASSERT_EQ(fields[5].first, "attachementhex");
    const std::string& hex = fields[5].second;
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << "upper-case hexadecimal";

    // The hexadecimal text is the preset written as "utf-8" XML.
    KMemoryStream stream;
    stream.WriteHex(K(hex));
    stream.Seek(0, KStream::FromStart);
    KXMLItem back;
    ASSERT_TRUE(back.LoadFromStream(stream));
    EXPECT_EQ(U8(back.GetName()), "Preset");
    EXPECT_EQ(U8(back.GetAttributeOrDefault(K("Name"), KString())), "Bright & warm");
}

TEST(KFormSubmission, PresetTextHoldsOnlyTheEntriesGiven)
{
    EXPECT_EQ(U8(KPresetSubmissionText(KString(), KString(), KString(), KString())), "TESTING PRESET\n");
    EXPECT_EQ(U8(KPresetSubmissionText(KString(), K("e@x.example"), KString(), KString())),
              "TESTING PRESET\nE-mail: e@x.example\n");
    EXPECT_EQ(U8(KPresetSubmissionText(K("N"), K("E"), K("W"), K("T"))),
              "TESTING PRESET\nName: N\nE-mail: E\nWWW: W\nNotes: T\n");
}

// The server takes the request and never answers: on the worker the submission waits, and stopping
// the worker ends it at once, long before any time-out, with no thread left.
TEST(KFormSubmission, AHangingSubmissionEndsWhenTheWorkerStops)
{
    KTestNet::HTTPServer server(KTestNet::NeverAnswer());
    KNetWorker worker;
    const std::string url = PageURL(server);
    std::future<void> submission = worker.Run<void>([&](const std::atomic<bool>& stop) {
        KSubmissionOptions options;
        options.cancel = &stop;  // the defaults: 10 s to connect, 30 s per transfer
        KSubmitNote(K(url), K(kSubject), K(kToken), K("hello"), KString(), options);
    });
    ASSERT_TRUE(server.WaitForRequests(1));
    worker.Stop();
    EXPECT_FALSE(worker.HasThread());
    EXPECT_EQ(MessageOf([&] { submission.get(); }), "The network request was cancelled.");
}

TEST(KFormSubmission, HttpsSubmissionsCheckTheServer)
{
    KTestNet::TLSIdentity identity({"localhost", "127.0.0.1"});
    KTestFiles::TestFolder folder;
    KTestNet::HTTPServer::Options tls;
    tls.tls = &identity;
    KTestNet::HTTPServer server(KTestNet::Respond(200, ""), tls);
    const KString url = K(server.URL("/submitnoteprog.php", "localhost"));

    KSubmissionOptions trusted = Quick();
    trusted.trustedAuthorityFile = K(identity.WriteAuthorityFile(folder.Path()));
    EXPECT_EQ(MessageOf([&] { KSubmitNote(url, K(kSubject), K(kToken), K("secure"), KString(), trusted); }), "");
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_EQ(KTestNet::DecodeForm(server.Requests().at(0).body).at(1).second, "secure");

    // Without the authority the server's certificate is not trusted: nothing is sent.
    EXPECT_NE(MessageOf([&] { KSubmitNote(url, K(kSubject), K(kToken), K("leak"), KString(), Quick()); }), "");
    EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
