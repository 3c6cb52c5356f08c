// The online exchange against a fake server on 127.0.0.1: what a receive brings into the presets
// file, the index bookkeeping, what a send uploads, the requests on the wire, and every failure of
// the server, the connection and the user's own file, with what each leaves in the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/KZLibStream.h"
#include "presets/exchange/KPresetExchangeTestSupport.h"

namespace KExchangeTest
{
namespace
{

using Answer = FakeExchange::Answer;
using Names = std::vector<std::string>;

// Takes the fixture as it is; the class only gives these tests a suite name of their own.
class PresetExchange : public Fixture
{
};

TEST_F(PresetExchange, AReceiveMergesTheNewPresetsMarksThemAndSavesTheFile)
{
    KXMLItem local(KString("KOrvantapresets"));
    // Index 0 says that this preset was offered before. Without the mark the exchange would go on
    // to a send.
    AddIndexed(local, "Bass", 0);
    WriteFile(local);

    KXMLItem reply(KString("presets"));
    AddIndexed(reply, "Lead", 3, "lead");
    AddIndexed(reply, "bass", 2);  // the user has it already (names compared without case)
    // The highest index of the reply is this 4, so the file's index and that of each added preset
    // become 4 + 1 = 5. The folder does not exist locally and has to be created.
    AddIndexed(*AddFolder(reply, "Pads"), "Soft", 4, "soft");
    // A preset the server keeps compressed, as presets files hold them.
    KXMLItem holder;
    AddIndexed(holder, "Packed", 1, "packed");
    // The return value is the number of presets compressed, here the single one in holder.
    ASSERT_EQ(KPresetManagerBase::CompressPresets(holder), 1);
    KXMLItem* sent = reply.AddSubItem(KString("preset"));
    sent->Assign(*holder.GetSubItemAt(0));
    // Set on the compressed element itself, so the reply does not depend on what the compression
    // keeps outside the packed text.
    sent->SetAttribute(KString("ExchangeIndex"), KString("1"));
    fake.SetReceiveTree(reply);

    // Starts at a value that is no count, so a run that never assigns it fails the check.
    int32_t added = -1;
    EXPECT_EQ(Exchange(PageURL(), &added), "");
    // "Lead", "Soft" and "Packed" count. "bass" does not, because the local "Bass" already has
    // that name.
    EXPECT_EQ(added, 3);

    const auto file = ReadFile();
    EXPECT_EQ(PresetNames(*file), (Names{"Bass", "Lead", "Packed", "Pads/Soft"}));
    const KXMLItem* packed = FindPreset(*file, "Packed");
    ASSERT_NE(packed, nullptr);
    EXPECT_TRUE(KPresetManagerBase::IsCompressed(*packed)) << "kept as received";
    EXPECT_EQ(Attr(*packed, "ExchangeIndex"), "5");
    KXMLItem plain;
    // The packed content is opened into a separate item, which shows that it survived the merge
    // while the file's copy stays compressed.
    KPresetManagerBase::ExpandPreset(*packed, plain);
    EXPECT_EQ(Attr(plain, "value"), "packed");
    EXPECT_EQ(Attr(*FindPreset(*file, "Lead"), "ExchangeIndex"), "5");
    EXPECT_EQ(Attr(*FindPreset(*file, "Lead"), "value"), "lead");
    EXPECT_EQ(Attr(*FindPreset(*file, "Soft"), "ExchangeIndex"), "5");
    EXPECT_EQ(Attr(*FindPreset(*file, "Bass"), "ExchangeIndex"), "0") << "the user's own stays as it was";
    EXPECT_EQ(Attr(*file, "ExchangeIndex"), "5");
    EXPECT_EQ(Attr(*file, "LastOnlineExchange"), "2024-03-01 10:00:00");
    EXPECT_EQ(FolderEntries(), (Names{"KOrvantapresets.xml"})) << "no temporary file is left";

    // Nothing of the user's was offered, so "receive" was the only request.
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Form(requests[0]), (KTestNet::FieldList{{"id", "KOrvanta"}, {"cmd", "receive"}}));
    EXPECT_EQ(KTestModal::ShownRoot<KProgressWindow>(), nullptr) << "the progress window closed";
}

TEST_F(PresetExchange, AMissingFileStartsFromAnEmptyTreeAndIsCreated)
{
    // The root's name is deliberately not "presets": the new file must take its root name from the
    // empty starting tree and not from the reply.
    KXMLItem reply(KString("anything"));
    // With no local index even 0 is high enough to be taken, and the saved index becomes 0 + 1 =
    // 1.
    AddIndexed(reply, "Lead", 0);
    fake.SetReceiveTree(reply);
    int32_t added = -1;
    EXPECT_EQ(Exchange(PageURL(), &added), "");
    EXPECT_EQ(added, 1);
    const auto file = ReadFile();
    EXPECT_EQ(file->GetName().ToUTF8(), "presets");
    EXPECT_EQ(PresetNames(*file), (Names{"Lead"}));
    EXPECT_EQ(Attr(*file, "ExchangeIndex"), "1");
}

TEST_F(PresetExchange, NothingNewAddsNothingButTheIndexStillMoves)
{
    plain = true;
    KXMLItem local(KString("KOrvantapresets"));
    AddIndexed(local, "Bass", 0);
    // Has an index of its own, which must stay 1 although the reply brings the same name with 8.
    AddIndexed(local, "Lead", 1);
    WriteFile(local);
    KXMLItem reply(KString("presets"));
    // Both names are known apart from their letter case, so nothing is merged. The highest index,
    // 8, is still counted, which gives 9.
    AddIndexed(reply, "BASS", 6);
    AddIndexed(reply, "lead", 8);
    fake.SetReceiveTree(reply);

    int32_t added = -1;
    EXPECT_EQ(Exchange(PageURL(), &added), "");
    EXPECT_EQ(added, 0);
    const auto file = ReadFile();
    EXPECT_EQ(PresetNames(*file), (Names{"Bass", "Lead"}));
    EXPECT_EQ(Attr(*file, "ExchangeIndex"), "9");
    EXPECT_EQ(Attr(*FindPreset(*file, "Lead"), "ExchangeIndex"), "1");
}

TEST_F(PresetExchange, PresetsBelowTheLocalIndexAreDroppedAndTheIndexIsOneAboveTheHighest)
{
    plain = true;
    KXMLItem local(KString("KOrvantapresets"));
    // The lower bound is inclusive: 3 is dropped, 5 is kept, and 9 sets the new index to 10. The
    // presets that come over are stamped with that 10 and not with the 5 and 9 they arrived with.
    local.SetAttribute(KString("ExchangeIndex"), KString("5"));
    WriteFile(local);
    KXMLItem reply(KString("presets"));
    AddIndexed(reply, "Three", 3);
    AddIndexed(reply, "Five", 5);
    AddIndexed(reply, "Nine", 9);
    fake.SetReceiveTree(reply);

    int32_t added = -1;
    EXPECT_EQ(Exchange(PageURL(), &added), "");
    EXPECT_EQ(added, 2);
    const auto file = ReadFile();
    EXPECT_EQ(PresetNames(*file), (Names{"Five", "Nine"}));
    EXPECT_EQ(Attr(*FindPreset(*file, "Five"), "ExchangeIndex"), "10");
    EXPECT_EQ(Attr(*FindPreset(*file, "Nine"), "ExchangeIndex"), "10");
    EXPECT_EQ(Attr(*file, "ExchangeIndex"), "10");

    // All below the index: none comes over, but the highest still counts.
    KXMLItem old(KString("presets"));
    // The file's index is 10 by now, so 2 and the absent index both fall below it. The new index
    // is worked out from this reply alone, 2 + 1 = 3, and so it goes down.
    AddIndexed(old, "Two", 2);
    AddPreset(old, "No index");  // absent counts as -1
    fake.SetReceiveTree(old);
    EXPECT_EQ(Exchange(PageURL(), &added), "");
    EXPECT_EQ(added, 0);
    EXPECT_EQ(PresetNames(*ReadFile()), (Names{"Five", "Nine"}));
    EXPECT_EQ(Attr(*ReadFile(), "ExchangeIndex"), "3");
}

TEST_F(PresetExchange, ASendUploadsOnlyTheUsersOwnPresetsAndOnlyOnce)
{
    KXMLItem local(KString("KOrvantapresets"));
    // Without an index a preset counts as never offered, which makes it a candidate for the send.
    AddPreset(local, "Warm Pad", "warm");
    // This name and the next both contain "preset" in some letter case, and neither is uploaded.
    // The empty name further down is left out as well.
    AddPreset(local, "My Preset 2");
    AddPreset(local, "PRESETS of mine");
    AddPreset(local, "");
    // Carries an index, so it is taken for a preset that came from the exchange and is not offered
    // back.
    AddIndexed(local, "From the exchange", 3);
    KXMLItem* keys = AddFolder(local, "Keys");
    AddPreset(*keys, "Rhodes", "rhodes");
    AddFolder(*keys, "Empty");
    WriteFile(local);
    KXMLItem reply(KString("presets"));
    AddIndexed(reply, "New one", 4);
    fake.SetReceiveTree(reply);

    EXPECT_EQ(Exchange(PageURL()), "");
    auto requests = Requests();
    // An assertion that ends the test, because requests[1] is read next. The receive comes first
    // and the send second.
    ASSERT_EQ(requests.size(), 2u);
    const KTestNet::FieldList fields = Form(requests[1]);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"id", "KOrvanta"}));
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"cmd", "send"}));
    EXPECT_EQ(fields[2].first, "data");
    EXPECT_EQ(fields[2].second.find_first_not_of("0123456789ABCDEF"), std::string::npos) << "upper-case hexadecimal";
    // The upload is unpacked again and compared as a tree, so the check covers folders and values
    // rather than the exact compressed bytes.
    const auto uploaded = DecodeData(fields[2].second);
    EXPECT_EQ(PresetNames(*uploaded), (Names{"Warm Pad", "Keys/Rhodes"}));
    EXPECT_EQ(Attr(*FindPreset(*uploaded, "Rhodes"), "value"), "rhodes");
    // The mark belongs in the user's file only; the uploaded copy goes out without it.
    EXPECT_EQ(Attr(*FindPreset(*uploaded, "Warm Pad"), "ExchangeIndex"), "<absent>");

    // Every preset of the user's is marked now, so the next exchange offers nothing.
    const auto file = ReadFile();
    // "My Preset 2" was not uploaded but is marked all the same, so it is not considered again
    // next time.
    for (const char* name : {"Warm Pad", "My Preset 2", "Rhodes"})
        EXPECT_EQ(Attr(*FindPreset(*file, name), "ExchangeIndex"), "0") << name;
    EXPECT_EQ(Attr(*FindPreset(*file, "New one"), "ExchangeIndex"), "5");
    EXPECT_EQ(Exchange(PageURL()), "");
    // Two requests came from the first exchange and one from the second. The reply still offers
    // "New one" with index 4, which is now below the file's index of 5.
    EXPECT_EQ(Requests().size(), 3u) << "only a receive";
    EXPECT_EQ(Field(Requests()[2], "cmd"), "receive");
}

TEST_F(PresetExchange, TheRequestsAreFormPostsOfHTTP10OnANewConnectionEach)
{
    plain = true;
    KXMLItem local(KString("KOrvantapresets"));
    // Has no index, so the exchange needs both a receive and a send and the test can compare the
    // two requests.
    AddPreset(local, "Warm Pad");
    WriteFile(local);
    KXMLItem reply(KString("presets"));
    AddIndexed(reply, "Lead", 1);
    fake.SetReceiveTree(reply);

    EXPECT_EQ(Exchange(PageURL()), "");
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Two requests over two connections: the send does not reuse the connection of the receive.
    EXPECT_EQ(Server().ConnectionCount(), 2);
    for (const auto& request : requests)
    {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, Page);
        EXPECT_EQ(request.version, "HTTP/1.0");
        EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(request.Header("Connection"), "Close");
        EXPECT_EQ(request.Header("Content-Length"), std::to_string(request.body.size()));
        EXPECT_TRUE(request.complete);
    }
    EXPECT_EQ(requests[0].body, "id=KOrvanta&cmd=receive");
    // rfind with position 0 tests for a prefix. 78 is the first byte of a usual zlib stream, which
    // shows that the data is compressed. Only 40 characters of the body are printed on failure.
    EXPECT_EQ(requests[1].body.rfind("id=KOrvanta&cmd=send&data=78", 0), 0u) << requests[1].body.substr(0, 40);
}

TEST_F(PresetExchange, APlainReplyInHexadecimalIsAcceptedAsWellAsACompressedOne)
{
    plain = true;
    // The second body has lower-case digits and a line end after them; both must be tolerated.
    const struct
    {
        const char* label;
        std::string body;
    } cases[] = {
        {"plain", Hex("<presets><preset name=\"Plain\" ExchangeIndex=\"2\"/></presets>")},
        {"lower case, line ends",
         "3c707265736574733e3c707265736574206e616d653d22506c61696e222045786368616e6765496e6465783d2230222f3e3c2f7072"
         "65736574733e\r\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Without this the second case would find "Plain" already in the file and pass whatever
        // its reply brought.
        RemoveFile();
        fake.SetReceive(Answer{200, c.body});
        EXPECT_EQ(Exchange(PageURL()), "");
        EXPECT_EQ(PresetNames(*ReadFile()), (Names{"Plain"}));
    }
}

TEST_F(PresetExchange, ADamagedPresetsFileStopsTheExchangeBeforeAnyRequest)
{
    plain = true;
    // A root that is never closed, text without any markup, and a closing tag that does not match
    // the open element.
    const char* texts[] = {
        "<KOrvantapresets><preset name=\"Mine\" value=\"1\"/>",  // cut short
        "not xml at all",
        "<KOrvantapresets><preset name=\"Mine\"></KOrvantapresets>",
    };
    // A reply is ready, so a request made by mistake would be answered and would show in the
    // connection count.
    fake.SetReceiveTree(KXMLItem(KString("presets")));
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        WriteFileText(text);
        const FileState before = StateOf(FilePath());
        EXPECT_EQ(Exchange(PageURL()),
                  "The presets file could not be read, so it is kept as it is and nothing was saved.");
        EXPECT_EQ(StateOf(FilePath()), before);
        EXPECT_EQ(Server().ConnectionCount(), 0);
        EXPECT_EQ(KTestModal::ShownRoot<KProgressWindow>(), nullptr);
    }
}

// ---------------------------------------------------------------- failures of the receive step

// Over plain HTTP: these are about the server's answers.
class ReceiveFailure : public Fixture
{
protected:
    // A local file of one preset, already offered once.
    void SetUp() override
    {
        // The base fixture comes first, since WriteFile relies on what it sets up.
        Fixture::SetUp();
        plain = true;
        KXMLItem local(KString("KOrvantapresets"));
        // A known index that a failed receive must leave alone. It also decides which received
        // presets are new: from 4 upwards.
        local.SetAttribute(KString("ExchangeIndex"), KString("4"));
        // Already offered, so an exchange from this file makes a receive and no send.
        AddIndexed(local, "Bass", 0);
        WriteFile(local);
    }
    // The file after a failed receive: as before, with the new time only.
    void ExpectOnlyTheTimeSaved()
    {
        const auto file = ReadFile();
        EXPECT_EQ(PresetNames(*file), (Names{"Bass"}));
        EXPECT_EQ(Attr(*file, "ExchangeIndex"), "4");
        EXPECT_EQ(Attr(*file, "LastOnlineExchange"), "2024-03-01 10:00:00");
        EXPECT_EQ(FolderEntries(), (Names{"KOrvantapresets.xml"}));
    }
};

TEST_F(ReceiveFailure, AServerErrorOrAnEmptyOrMalformedReplySavesOnlyTheTime)
{
    KXMLItem empty(KString("presets"));
    // Each case must end in the same message. "3C7" leaves half a byte over, and the "789C" body
    // starts like a zlib stream but does not go on as one. The last body holds 9 << 19 = 4718592
    // letters, which hexadecimal doubles to 9437184 characters.
    const struct
    {
        const char* label;
        Answer answer;
    } cases[] = {
        {"500", Answer{500, CompressedBody(empty)}},
        {"404", Answer{404, "not here"}},
        {"empty body", Answer{200, ""}},
        {"empty root", Answer{200, CompressedBody(empty)}},
        {"not hexadecimal", Answer{200, "<presets><preset name=\"x\"/></presets>"}},
        {"odd digit count", Answer{200, "3C7"}},
        {"damaged compressed reply", Answer{200, "789C" + std::string(64, 'A')}},
        {"hexadecimal of no XML", Answer{200, Hex("hello")}},
        // A sound document, were it not longer than a reply may be.
        {"a body past the bound", Answer{200, Hex("<presets><preset name=\"Big\" ExchangeIndex=\"5\" pad=\"" +
                                                  std::string(size_t(9) << 19, 'a') + "\"/></presets>")}},
    };
    // The file is not rewritten between cases, because each failure has to leave the same preset
    // and index behind for the next one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        fake.SetReceive(c.answer);
        EXPECT_EQ(Exchange(PageURL()), ServerFailure);
        ExpectOnlyTheTimeSaved();
    }
    // One request for each case means that each exchange ended with its receive.
    EXPECT_EQ(Requests().size(), std::size(cases)) << "no send after a failed receive";
}

TEST_F(ReceiveFailure, ARefusedConnectionAnUntrustedServerOrAServerThatNeverAnswers)
{
    // Short limits, because several of these servers never answer and the exchange ends only when
    // its waiting does.
    SetTimeouts(500, 300);
    KTestNet::SilentListener silent;
    const std::string refused = "https://127.0.0.1:" + std::to_string(KTestNet::UnusedPort()) + Page;
    const std::string unanswered = "https://127.0.0.1:" + std::to_string(silent.Port()) + Page;
    // An identity whose authority the exchange has not been told to trust.
    KTestNet::TLSIdentity stranger;
    KTestNet::HTTPServer untrusted(fake.Handler(), {&stranger});
    // A server that takes the connection but never answers the TLS handshake.
    KTestNet::HTTPServer mute(KTestNet::NeverAnswer(), {nullptr, false});
    const std::string handshake = "https://127.0.0.1:" + std::to_string(mute.Port()) + Page;

    fake.SetReceive(Answer{200, "", true});
    // Leads to the ordinary fake server, which accepts the request and then holds back its answer.
    const std::string never = KString(PageURL()).ToUTF8();
    for (const std::string& url : {refused, unanswered, untrusted.URL(Page), handshake, never})
    {
        SCOPED_TRACE(url);
        EXPECT_EQ(Exchange(KString::FromUTF8(url)), ServerFailure);
        ExpectOnlyTheTimeSaved();
    }
    // The certificate is judged during the handshake, before the form is sent, so the server never
    // sees a request.
    EXPECT_EQ(untrusted.Requests().size(), 0u) << "nothing goes to a server whose certificate is not trusted";
}

// Over https the exchange talks only to a server whose certificate a trusted authority signed
// for the host the address names; any other hears nothing of the user's.
TEST_F(ReceiveFailure, OverHTTPSOnlyATrustedCertificateForTheHostIsTalkedTo)
{
    KTestNet::TLSIdentity elsewhere({"wrong.example"});
    KTestNet::TLSIdentity onlyName({"localhost"});
    // The authorities of both identities are written out so that their cases can trust them. What
    // is wrong there is then the host in the certificate and not its issuer.
    const std::string elsewhereAuthority = elsewhere.WriteAuthorityFile(home.Path());
    const std::string onlyNameAuthority = onlyName.WriteAuthorityFile(home.Path());
    KXMLItem reply(KString("presets"));
    AddIndexed(reply, "Lead", 5);
    fake.SetReceiveTree(reply);
    const struct
    {
        const char* label;
        const KTestNet::TLSIdentity* identity;
        std::string authority;  // "" for the system's authorities only
        std::string host;
        // Whether the exchange should get through. It decides the expected message, the file's
        // content and the number of requests.
        bool talks;
    } cases[] = {
        // (Asking by host name is KHTTPStream's own test: its lookup thread is beyond ThreadSanitizer.)
        {"trusted", &identity, authorityFile, "127.0.0.1", true},
        {"no authority configured", &identity, "", "127.0.0.1", false},
        {"issued for another host", &elsewhere, elsewhereAuthority, "127.0.0.1", false},
        {"issued for the name, asked by address", &onlyName, onlyNameAuthority, "127.0.0.1", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Written anew for each case, because the trusted one adds "Lead" and raises the index to
        // 6, which the later checks would trip over.
        KXMLItem local(KString("KOrvantapresets"));
        local.SetAttribute(KString("ExchangeIndex"), KString("4"));
        AddIndexed(local, "Bass", 0);
        WriteFile(local);
        // The current options are read, changed in one field and set again, so that the others
        // keep their values.
        KPresetExchange::Options options = KPresetExchange::GetOptions();
        options.trustedAuthorityFile = KString::FromUTF8(c.authority);
        KPresetExchange::SetOptions(options);
        // Each case has its own server, since the certificate is chosen when the server is made.
        KTestNet::HTTPServer server(fake.Handler(), {c.identity});
        EXPECT_EQ(Exchange(KString::FromUTF8(server.URL(Page, c.host))), c.talks ? "" : ServerFailure);
        if (c.talks)
            EXPECT_EQ(PresetNames(*ReadFile()), (Names{"Bass", "Lead"}));
        else
            ExpectOnlyTheTimeSaved();
        // The trusted case makes one request only: "Bass" was offered before, so no send follows
        // the receive.
        EXPECT_EQ(server.Requests().size(), c.talks ? 1u : 0u);
        server.Stop();
    }
}

TEST_F(ReceiveFailure, ACancelDuringTheReceiveIsAFailedReceive)
{
    // Answers the question that follows the click on cancel with yes, so no one has to confirm it.
    KSetQuestionHandler(+[](const KString&, KControl*, int32_t, const KString&) { return true; });
    KTestUI::ThreadCall cancel([this] { ClickCancel(); });
    // The callback runs while the server handles the request and only posts the click. As no
    // answer ever comes, the exchange is still in its receive when the click takes effect.
    fake.SetReceive(Answer{200, "", true, [&] { cancel.Post(); }});
    // A cancel here gives the general server message and still saves the time, unlike a cancel
    // during the send, which gives its own message and saves nothing.
    EXPECT_EQ(Exchange(PageURL()), ServerFailure);
    // The handler is global, so it is taken out again before the checks that could end the test.
    KSetQuestionHandler(nullptr);
    ExpectOnlyTheTimeSaved();
}

TEST_F(ReceiveFailure, TheProgressWindowShowsEachStepWhileTheThreadKeepsRunning)
{
    KXMLItem reply(KString("presets"));
    AddIndexed(reply, "Lead", 5);
    std::string text;
    double maximum = 0;
    bool visible = false;
    // Runs on the user-interface thread, because it reads from a window. A failed assertion inside
    // leaves only the lambda; text then stays empty and the checks after the exchange fail too.
    KTestUI::ThreadCall look([&] {
        auto* window = KTestModal::ShownRoot<KProgressWindow>();
        ASSERT_NE(window, nullptr);
        visible = system->IsVisible(window);
        text = window->GetInfo(0)->GetContent().GetText().ToUTF8();
        maximum = window->GetBar(0)->GetMaximum();
    });
    // The reply waits until the user-interface thread has looked.
    bool looked = false;
    // The server holds its reply until the look has been carried out. That can happen only if the
    // user-interface thread handles messages during the transfer, which is what the test is after.
    fake.SetReceive(Answer{200, CompressedBody(reply), false, [&] { looked = look.PostAndWait(); }});
    EXPECT_EQ(Exchange(PageURL()), "");
    EXPECT_TRUE(looked);
    EXPECT_TRUE(visible);
    EXPECT_EQ(text, "Performing online preset exchange");
    EXPECT_EQ(maximum, 5.0);
    EXPECT_EQ(PresetNames(*ReadFile()), (Names{"Bass", "Lead"}));
}

// ---------------------------------------------------------------- failures of the send step

// Over plain HTTP: these are about the server's answers.
class SendFailure : public Fixture
{
protected:
    // Provides what an exchange needs to get as far as the send: a preset without an index and a
    // reply that is accepted. A test then only has to choose the answer to the send.
    void SetUp() override
    {
        Fixture::SetUp();
        plain = true;
        KXMLItem local(KString("KOrvantapresets"));
        AddPreset(local, "Warm Pad");
        WriteFile(local);
        KXMLItem reply(KString("presets"));
        AddIndexed(reply, "Lead", 2);
        fake.SetReceiveTree(reply);
    }
};

TEST_F(SendFailure, AnAnswerOtherThanOKSavesNothing)
{
    // Only the first line counts, without its blanks and regardless of letter case, and it must be
    // "ok" as a whole: "OKAY" fails, and so does an "OK" on the second line. A status of 500
    // outweighs the text.
    const struct
    {
        const char* label;
        Answer answer;
        bool accepted;
    } cases[] = {
        {"OK", Answer{200, "OK\r\n"}, true},           {"ok with blanks", Answer{200, "  ok \t\r\nmore"}, true},
        {"no line end", Answer{200, "Ok"}, true},      {"FAIL", Answer{200, "FAIL\r\n"}, false},
        {"OKAY", Answer{200, "OKAY"}, false},          {"empty", Answer{200, ""}, false},
        {"second line", Answer{200, "\r\nOK"}, false}, {"500 saying OK", Answer{500, "OK"}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // An accepted send marks "Warm Pad" as offered, and the next case would then make no send
        // at all. So the file starts afresh each time.
        KXMLItem local(KString("KOrvantapresets"));
        AddPreset(local, "Warm Pad");
        WriteFile(local);
        const FileState before = StateOf(FilePath());
        fake.SetSend(c.answer);
        EXPECT_EQ(Exchange(PageURL()), c.accepted ? "" : ServerFailure);
        if (c.accepted)
        {
            EXPECT_EQ(PresetNames(*ReadFile()), (Names{"Warm Pad", "Lead"}));
            continue;
        }
        // Stricter than a failed receive: the comparison covers the whole file, so not even the
        // new time may be saved.
        EXPECT_EQ(StateOf(FilePath()), before) << "the merged presets are not kept";
        EXPECT_EQ(FolderEntries(), (Names{"KOrvantapresets.xml"}));
    }
}

TEST_F(SendFailure, AServerThatNeverAnswersTheSendSavesNothing)
{
    // Only the send hangs; the receive before it is answered as usual.
    SetTimeouts(3000, 300);
    fake.SetSend(Answer{200, "", true});
    const FileState before = StateOf(FilePath());
    EXPECT_EQ(Exchange(PageURL()), ServerFailure);
    EXPECT_EQ(StateOf(FilePath()), before);
}

TEST_F(SendFailure, ACancelDuringTheSendPropagatesAndSavesNothing)
{
    KSetQuestionHandler(+[](const KString&, KControl*, int32_t, const KString&) { return true; });
    KTestUI::ThreadCall cancel([this] { ClickCancel(); });
    fake.SetSend(Answer{200, "", true, [&] { cancel.Post(); }});
    const FileState before = StateOf(FilePath());
    // The cancel comes through under its own message here and is not turned into the general
    // server failure.
    EXPECT_EQ(Exchange(PageURL()), "Processing has been cancelled.");
    KSetQuestionHandler(nullptr);
    EXPECT_EQ(StateOf(FilePath()), before);
}

// ---------------------------------------------------------------- what the server sends is checked

KXMLItem* Nest(KXMLItem& parent, const char* name, int levels)
{
    // Ends as the innermost element, to which the caller adds its content. With no levels it is
    // the parent itself.
    KXMLItem* item = &parent;
    for (int i = 0; i < levels; ++i)
    {
        item = item->AddSubItem(KString(name));
        // Folders need a name or they would be refused for lacking one, which would hide the depth
        // that a test is about. Other elements stay bare.
        if (KString(name) == KString("Directory"))
            item->SetAttribute(KString("Name"), KString::FromUTF8("Level " + std::to_string(i)));
    }
    return item;
}

// Deflates raw text instead of a tree, so a test can pack a document that is too large, too deep
// or unrelated to presets, and returns it in hexadecimal.
std::string CompressedPresetText(const std::string& document)
{
    KMemoryStream packed;
    KZLibStream deflater(&packed, true);
    deflater.Write(document.data(), static_cast<int32_t>(document.size()));
    // Writes out what the compressor still holds. Read before this, packed would lack the end of
    // the stream.
    deflater.Finish();
    deflater.End();
    return packed.ReadHex(true).ToUTF8();
}

// Builds a reply around one element that the exchange must refuse.
struct Hostile
{
    const char* label;
    // Adds the refused element to a reply that already holds a sound preset, so the refusal cannot
    // be put down to an empty reply.
    std::function<void(KXMLItem& reply)> build;
};

// The counted cases lie past bounds that TheBoundsOfWhatIsAccepted shows from the other side: 17
// folders where 16 pass, 64 levels of content where 63 pass, 300 characters where 256 pass. Index
// 2147483647 is too high because the file's next index is one more, which a signed 32-bit number
// cannot hold.
std::vector<Hostile> HostileReplies()
{
    // Returns a builder that adds one preset with the given name. It keeps only the pointer, which
    // is enough because the names are literals and live as long as the program.
    const auto named = [](const char* name) { return [name](KXMLItem& reply) { AddIndexed(reply, name, 1); }; };
    return {
        {"slash", named("../etc/passwd")},
        {"slash alone", named("a/b")},
        {"backslash", named("a\\b")},
        {"two dots", named("..")},
        {"control character", named("bad\x01name")},
        {"line break", named("two\nlines")},
        {"long name", [](KXMLItem& reply) { AddIndexed(reply, std::string(300, 'n'), 1); }},
        {"folder name", [](KXMLItem& reply) { AddIndexed(*AddFolder(reply, "../up"), "Fine", 1); }},
        {"folder without name",
         [](KXMLItem& reply) { AddIndexed(*reply.AddSubItem(KString("Directory")), "Fine", 1); }},
        {"deep folders", [](KXMLItem& reply) { AddIndexed(*Nest(reply, "Directory", 17), "Deep", 1); }},
        {"deep content", [](KXMLItem& reply) { Nest(*AddIndexed(reply, "Deep", 1), "x", 64); }},
        {"index is text",
         [](KXMLItem& reply) { AddPreset(reply, "A")->SetAttribute(KString("ExchangeIndex"), KString("abc")); }},
        {"index with tail",
         [](KXMLItem& reply) { AddPreset(reply, "A")->SetAttribute(KString("ExchangeIndex"), KString("12x")); }},
        {"negative index",
         [](KXMLItem& reply) { AddPreset(reply, "A")->SetAttribute(KString("ExchangeIndex"), KString("-1")); }},
        {"empty index",
         [](KXMLItem& reply) { AddPreset(reply, "A")->SetAttribute(KString("ExchangeIndex"), KString("")); }},
        {"index past the range",
         [](KXMLItem& reply) { AddPreset(reply, "A")->SetAttribute(KString("ExchangeIndex"), KString("2147483647")); }},
        {"compressed, not hexadecimal",
         [](KXMLItem& reply) {
             KXMLItem* p = AddIndexed(reply, "Packed", 1);
             p->SetAttribute(KString("compressed"), KString("1"));
             // The mark says compressed, but the text holds no hexadecimal digits at all.
             p->SetText(KString("XYZ"));
         }},
        {"compressed, damaged",
         [](KXMLItem& reply) {
             KXMLItem* p = AddIndexed(reply, "Packed", 1);
             p->SetAttribute(KString("compressed"), KString("1"));
             std::string text = CompressedPresetText("<preset name=\"Packed\" value=\"1\"/>");
             // Eight characters are four bytes in hexadecimal, so the stream begins properly and
             // breaks off before its end.
             text.resize(text.size() - 8);
             p->SetText(KString::FromUTF8(text));
         }},
        {"compressed, inflates too far",
         [](KXMLItem& reply) {
             KXMLItem* p = AddIndexed(reply, "Bomb", 1);
             p->SetAttribute(KString("compressed"), KString("1"));
             // 5 << 20 = 5242880 equal letters shrink to very little. The reply itself stays
             // small, and only the inflated size can give it away.
             p->SetText(KString::FromUTF8(
                 CompressedPresetText("<preset name=\"Bomb\" pad=\"" + std::string(5u << 20, 'a') + "\"/>")));
         }},
        {"compressed, nested too deeply",
         [](KXMLItem& reply) {
             KXMLItem* p = AddIndexed(reply, "Packed", 1);
             p->SetAttribute(KString("compressed"), KString("1"));
             std::string inner;
             // 70 levels lie past the 63 that are accepted. They are hidden in the packed text, so
             // the check has to look inside it.
             for (int i = 0; i < 70; ++i)
                 inner += "<x>";
             for (int i = 0; i < 70; ++i)
                 inner += "</x>";
             p->SetText(KString::FromUTF8(CompressedPresetText("<preset name=\"Packed\">" + inner + "</preset>")));
         }},
    };
}

TEST_F(PresetExchange, AReplyWithHostilePresetsIsRefusedWithoutTouchingTheFile)
{
    plain = true;
    KXMLItem local(KString("KOrvantapresets"));
    // Not offered yet, so an exchange that accepted the reply would go on to a send and be caught
    // by the request count.
    AddPreset(local, "Warm Pad");
    AddIndexed(local, "Bass", 0);
    WriteFile(local);
    const FileState before = StateOf(FilePath());
    for (const Hostile& h : HostileReplies())
    {
        SCOPED_TRACE(h.label);
        KXMLItem reply(KString("presets"));
        // Sound in itself, yet it must not reach the file either: one bad element refuses the
        // reply as a whole.
        AddIndexed(reply, "Good one", 1);
        h.build(reply);
        fake.SetReceiveTree(reply);
        // The fake server keeps its requests across the cases, so each case compares with the
        // count before it.
        const size_t requests = Requests().size();
        EXPECT_EQ(Exchange(PageURL()), ServerFailure);
        // Even the time stays as it was, whereas a reply that cannot be read at all still saves
        // it.
        EXPECT_EQ(StateOf(FilePath()), before);
        EXPECT_EQ(Requests().size(), requests + 1) << "nothing is sent after a refused reply";
    }
    EXPECT_EQ(FolderEntries(), (Names{"KOrvantapresets.xml"}));
}

TEST_F(PresetExchange, AReceivedPresetWithoutANameStopsTheExchangeWithoutSaving)
{
    plain = true;
    KXMLItem local(KString("KOrvantapresets"));
    AddPreset(local, "Warm Pad");
    WriteFile(local);
    const FileState before = StateOf(FilePath());
    KXMLItem reply(KString("presets"));
    AddIndexed(reply, "Lead", 1);
    // The name attribute is absent here, which is different from an empty name: CheckReply accepts
    // the latter.
    reply.AddSubItem(KString("preset"))->SetAttribute(KString("ExchangeIndex"), KString("2"));
    fake.SetReceiveTree(reply);
    int32_t added = -1;
    // No error is reported. The exchange just stops, and the zero count and the unchanged file are
    // the only signs of it.
    EXPECT_EQ(Exchange(PageURL(), &added), "");
    EXPECT_EQ(added, 0);
    EXPECT_EQ(StateOf(FilePath()), before);
    EXPECT_EQ(Requests().size(), 1u) << "nothing sent";
}

TEST_F(PresetExchange, ALocalPresetWithoutANameRaisesAndSavesNothing)
{
    plain = true;
    KXMLItem local(KString("KOrvantapresets"));
    AddPreset(local, "Warm Pad");
    // This time the nameless preset is in the user's own file, and the exchange raises instead of
    // stopping quietly.
    local.AddSubItem(KString("preset"))->SetAttribute(KString("value"), KString("1"));
    WriteFile(local);
    const FileState before = StateOf(FilePath());
    KXMLItem reply(KString("presets"));
    AddIndexed(reply, "Lead", 1);
    fake.SetReceiveTree(reply);
    // The exception's own text reaches the caller and is not replaced by the server message.
    EXPECT_EQ(Exchange(PageURL()), "Could not find required attribute (name).");
    EXPECT_EQ(StateOf(FilePath()), before);
}

// The checks on their own: what passes at the bounds and what does not.
TEST(PresetExchangeReply, TheBoundsOfWhatIsAccepted)
{
    // Most bounds are tested at the last value that passes. For the index that is 2147483646,
    // because one more, 2147483647, is still a valid signed 32-bit number for the file to keep.
    const struct
    {
        const char* label;
        std::function<void(KXMLItem&)> build;
        bool accepted;
    } cases[] = {
        {"index at the highest", [](KXMLItem& r) { AddIndexed(r, "A", 2147483646); }, true},
        {"index of ten digits above",
         [](KXMLItem& r) { AddPreset(r, "A")->SetAttribute(KString("ExchangeIndex"), KString("9999999999")); }, false},
        {"no index", [](KXMLItem& r) { AddPreset(r, "A"); }, true},
        {"folders at the limit", [](KXMLItem& r) { AddIndexed(*Nest(r, "Directory", 16), "Deep", 1); }, true},
        {"folders past the limit", [](KXMLItem& r) { AddIndexed(*Nest(r, "Directory", 17), "Deep", 1); }, false},
        {"content at the limit", [](KXMLItem& r) { Nest(*AddIndexed(r, "Deep", 1), "x", 63); }, true},
        {"name at the limit", [](KXMLItem& r) { AddIndexed(r, std::string(256, 'n'), 1); }, true},
        {"non-ASCII name", [](KXMLItem& r) { AddIndexed(r, "Wärme – ✓", 1); }, true},
        {"empty name", [](KXMLItem& r) { AddIndexed(r, "", 1); }, true},
        {"unknown elements are left alone",
         [](KXMLItem& r) { r.AddSubItem(KString("Note"))->SetText(KString("../x")); }, true},
        {"a sound compressed preset",
         [](KXMLItem& r) {
             KXMLItem* p = AddIndexed(r, "Packed", 1);
             p->SetAttribute(KString("compressed"), KString("1"));
             // Complete and shallow, so it shows that being compressed is no reason for refusal.
             p->SetText(KString::FromUTF8(CompressedPresetText("<preset name=\"Packed\" value=\"1\"/>")));
         },
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        KXMLItem reply(KString("presets"));
        c.build(reply);
        bool accepted = true;
        try
        {
            // Reports a refusal by throwing and works on the tree alone, so no fixture or server
            // is needed.
            KPresetExchange::CheckReply(reply);
        }
        catch (const KException&)
        {
            accepted = false;
        }
        EXPECT_EQ(accepted, c.accepted);
    }
}

TEST(PresetExchangeReply, ABodyIsReadAsHexadecimalOfACompressedOrPlainDocument)
{
    KXMLItem tree(KString("presets"));
    AddIndexed(tree, "Lead", 1);
    EXPECT_EQ(PresetNames(*KPresetExchange::ParseReply(CompressedBody(tree))), (Names{"Lead"}));
    EXPECT_EQ(PresetNames(*KPresetExchange::ParseReply(Hex("<p><preset name=\"Lead\"/></p>"))), (Names{"Lead"}));
    // An empty body, or one of blanks only, gives a tree without entries and does not throw. It is
    // the exchange that later treats a reply with nothing in it as a failure.
    EXPECT_EQ(KPresetExchange::ParseReply("")->GetSubItemCount(), 0);
    EXPECT_EQ(KPresetExchange::ParseReply(" \r\n")->GetSubItemCount(), 0);
    // Characters that are not digits, half a byte, and sound hexadecimal of a document that is
    // never closed.
    for (const std::string& bad : {std::string("zz"), std::string("3"), Hex("<p><preset name=\"Lead\"/>")})
        EXPECT_THROW(KPresetExchange::ParseReply(bad), KException) << bad;
    // A document that inflates past the bound is refused, not read into memory.
    const std::string bomb = CompressedPresetText("<p a=\"" + std::string(33u << 20, 'a') + "\"/>");
    // Makes sure that the body is within its own limit. The refusal that follows then comes from
    // the inflated size, more than 33 << 20 = 34603008 bytes.
    EXPECT_LT(bomb.size(), size_t(KPresetExchange::MaxReplyBodyBytes));
    EXPECT_THROW(KPresetExchange::ParseReply(bomb), KException);
}

}  // namespace
}  // namespace KExchangeTest
