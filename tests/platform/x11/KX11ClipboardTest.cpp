// The clipboard over the CLIPBOARD selection of a virtual X server, against another program on the
// display written here with Xlib: what we put is read there as UTF8_STRING, STRING and registered
// targets, large data by INCR; what it owns we read, also by INCR and when its UTF-8 is broken; an
// owner that never answers or offers too much gives an error in bounded time and changes nothing;
// the thread ends when the clipboard goes and the content outlives the window system.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestText.h"
#include "common/KTestX11Client.h"
#include "common/KTestXvfb.h"
#include "core/KException.h"
#include "core/KString.h"
#include "io/KClipboard.h"
#include "platform/os/KOSClipboard.h"
#include "platform/os/KOSFiles.h"
#include "platform/window/x11/KX11Clipboard.h"
#include "platform/window/x11/KX11System.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
using KTestText::K;
using KTestText::U8;
using KWin::X11Clipboard;

int CountThreads()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task"))
    {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

std::string Bytes(const KByteBufferRef& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.Data()), size_t(buffer.Size()));
}

using KTestX11::LongText;
using KTestX11::OtherClient;

// A server, our clipboard installed as the back end (with short waits), and another program.
class X11ClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!KTestXvfb::Server::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.Start());
        X11Clipboard::Limits limits = KTestX11::TestLimits();
        limits.answerMilliseconds = 400;
        limits.maxBytes = 4 * 1024 * 1024;
        Install(limits);
        other = std::make_unique<OtherClient>(server.Name());
        ASSERT_TRUE(other->Ok());
    }

    void TearDown() override
    {
        other.reset();
        if (clipboard != nullptr)
            KOS::SetClipboardBackend(before);
        clipboard.reset();
        server.Stop();
    }

    void Install(const X11Clipboard::Limits& limits)
    {
        if (clipboard != nullptr)
            KOS::SetClipboardBackend(before);
        clipboard = KTestX11::OpenTestClipboard(server.Name(), limits);
        ASSERT_NE(clipboard, nullptr);
        before = KOS::SetClipboardBackend(clipboard.get());
    }

    KTestXvfb::Server server;
    std::unique_ptr<X11Clipboard> clipboard;
    KOS::ClipboardBackend* before = nullptr;
    std::unique_ptr<OtherClient> other;
};

bool Has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Utf8Of(const std::u16string& units) { return KString::FromUTF16(units.data(), int(units.size())).ToUTF8(); }

TEST_F(X11ClipboardTest, OurTextIsReadAsUtf8StringAndLatin1)
{
    struct Case
    {
        std::u16string text;
        std::string utf8;                   // on the wire
        std::optional<std::string> latin1;  // STRING, where the text fits
    };
    const Case cases[] = {
        {u"plain text\nsecond line", "plain text\nsecond line", "plain text\nsecond line"},
        {u"Grüße, café", "Grüße, café",
         "Gr\xFC\xDF"
         "e, caf\xE9"},
        {u"Ελληνικά €", "Ελληνικά €", std::nullopt},
        {u"note \U0001F3B5", "note \xF0\x9F\x8E\xB5", std::nullopt},
        // A lone surrogate is no character: it goes as U+FFFD.
        {std::u16string(u"a") + char16_t(0xD800) + u"b",
         "a\xEF\xBF\xBD"
         "b",
         std::nullopt},
        {u"", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.utf8);
        KClipboardPutText(KString::FromUTF16(c.text.data(), int(c.text.size())));
        const auto utf8 = other->Read("UTF8_STRING");
        ASSERT_TRUE(utf8.has_value());
        EXPECT_EQ(utf8->type, "UTF8_STRING");
        EXPECT_EQ(utf8->bytes, c.utf8);
        EXPECT_FALSE(utf8->incr);
        const auto string = other->Read("STRING");
        const std::vector<std::string> targets = other->Targets();
        EXPECT_TRUE(Has(targets, "TARGETS"));
        EXPECT_TRUE(Has(targets, "UTF8_STRING"));
        EXPECT_EQ(Has(targets, "STRING"), c.latin1.has_value());
        ASSERT_EQ(string.has_value(), c.latin1.has_value());
        if (c.latin1)
        {
            EXPECT_EQ(string->type, "STRING");
            EXPECT_EQ(string->bytes, *c.latin1);
        }
        // Read back in the process: exactly what was put.
        EXPECT_EQ(U8(KClipboardGetText()), Utf8Of(c.text));
    }
}

TEST_F(X11ClipboardTest, EightBitTextIsOfferedAsStringAndUtf8)
{
    KClipboardPutData(KClipboardFormatText, KByteBufferRef::Copy("caf\xE9\0junk", 9));
    const auto string = other->Read("STRING");
    ASSERT_TRUE(string.has_value());
    EXPECT_EQ(string->bytes, "caf\xE9");
    const auto utf8 = other->Read("UTF8_STRING");
    ASSERT_TRUE(utf8.has_value());
    EXPECT_EQ(utf8->bytes, "café");
}

TEST_F(X11ClipboardTest, AMegabyteOfTextGoesByIncr)
{
    const std::string text = LongText(1 << 20);
    KClipboardPutText(K(text));
    const auto utf8 = other->Read("UTF8_STRING");
    ASSERT_TRUE(utf8.has_value());
    EXPECT_TRUE(utf8->incr);
    EXPECT_EQ(utf8->type, "UTF8_STRING");
    EXPECT_TRUE(utf8->bytes == text) << utf8->bytes.size() << " bytes of " << text.size();
    // A small one afterwards goes whole again.
    KClipboardPutText(K("short"));
    const auto small = other->Read("UTF8_STRING");
    ASSERT_TRUE(small.has_value());
    EXPECT_FALSE(small->incr);
    EXPECT_EQ(small->bytes, "short");
}

TEST_F(X11ClipboardTest, AnotherOwnersTextIsRead)
{
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> targets;
        std::string expected;
    };
    const Case cases[] = {
        {"utf8", {{"UTF8_STRING", "Ünïcødé ✓ \xF0\x9F\x8E\xB5"}, {"STRING", "wrong"}}, "Ünïcødé ✓ \xF0\x9F\x8E\xB5"},
        {"string only", {{"STRING", "caf\xE9 cr\xE8me"}}, "café crème"},
        {"large utf8", {{"UTF8_STRING", LongText(1536 * 1024)}}, LongText(1536 * 1024)},
        // Broken UTF-8 gives a clean text: one replacement character per bad piece (a stray byte,
        // a cut sequence, an encoded surrogate, a cut end).
        {"invalid utf8",
         {{"UTF8_STRING", "a\xFF\xC3z \xE2\x82 \xED\xA0\x80 end\xE2"}},
         "a\xEF\xBF\xBD\xEF\xBF\xBDz \xEF\xBF\xBD \xEF\xBF\xBD end\xEF\xBF\xBD"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        other->Own(OtherClient::With(c.targets));
        const std::string text = U8(KClipboardGetText());
        EXPECT_TRUE(text == c.expected) << text.size() << " bytes: " << text.substr(0, 80);
        other->StopServing();
    }
}

TEST_F(X11ClipboardTest, RegisteredFormatsGoUnderTheirNames)
{
    const uint32_t color = KRegisterClipboardFormat(K(KClipboardColor));
    const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KColor Value=\"FF102030\"/>";
    KClipboardPutData(color, KByteBufferRef::Copy(xml.data(), int32_t(xml.size())));
    EXPECT_TRUE(Has(other->Targets(), KClipboardColor));
    EXPECT_FALSE(Has(other->Targets(), "UTF8_STRING"));
    const auto answer = other->Read(KClipboardColor);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->bytes, xml);
    EXPECT_EQ(answer->type, KClipboardColor);

    // Another owner's points come back byte for byte; a name it does not offer has no data.
    const uint32_t points = KRegisterClipboardFormat(K(KClipboardEqualizerPoints));
    const std::string binary("<eq>\0\x01\xFF</eq>", 10);
    other->Own(OtherClient::With({{KClipboardEqualizerPoints, binary}}));
    KByteBufferRef bytes = KByteBufferRef::Create();
    KClipboardGetData(points, bytes);
    EXPECT_EQ(Bytes(bytes), binary);
    KTestExceptions::ExpectException([&] { KClipboardGetData(color, bytes); }, "No data present in clipboard. ",
                                     KException::General);
    EXPECT_EQ(Bytes(bytes), binary);
}

TEST_F(X11ClipboardTest, AnOwnerThatNeverAnswersIsAnErrorAndChangesNothing)
{
    OtherClient::Offer silent;
    silent.silent = true;
    other->Own(silent);
    KByteBufferRef bytes = KByteBufferRef::Copy("kept", 4);
    const std::string expected = std::string("Error accessing clipboard. ") + KOS::ErrorText(ETIMEDOUT);
    KTestExceptions::ExpectException([&] { KClipboardGetData(KClipboardFormatUnicodeText, bytes); }, expected,
                                     KException::General);
    EXPECT_EQ(Bytes(bytes), "kept");
    // The text read tries both formats; it fails the same way, and does not wait twice as long.
    KTestExceptions::ExpectException([&] { (void)KClipboardGetText(); }, expected, KException::General);
    // The pause for an owner that did not answer ends when another window owns the selection.
    OtherClient third(server.Name());
    third.Own(OtherClient::With({{"UTF8_STRING", "third"}}));
    EXPECT_EQ(U8(KClipboardGetText()), "third");
}

// The same program answering again (or a new one whose window got the same number) is read at
// once, not refused for the rest of the pause.
TEST_F(X11ClipboardTest, AnOwnerThatAnswersAgainIsReadAgain)
{
    OtherClient::Offer silent;
    silent.silent = true;
    other->Own(silent);
    KTestExceptions::ExpectException([&] { (void)KClipboardGetText(); },
                                     std::string("Error accessing clipboard. ") + KOS::ErrorText(ETIMEDOUT),
                                     KException::General);
    other->Own(OtherClient::With({{"UTF8_STRING", "answering now"}}));
    EXPECT_EQ(U8(KClipboardGetText()), "answering now");
    other->StopServing();
}

TEST_F(X11ClipboardTest, AnOfferAboveTheLimitIsAnErrorAndChangesNothing)
{
    X11Clipboard::Limits limits;
    limits.answerMilliseconds = 400;
    limits.maxBytes = 300 * 1000;
    Install(limits);
    struct Case
    {
        const char* name;
        size_t size;
        std::optional<long> announced;
        size_t incrAbove;
    };
    const Case cases[] = {
        {"announced", 400 * 1000, std::nullopt, 64 * 1024},
        {"announced small, sent large", 400 * 1000, 10, 64 * 1024},
        {"whole property", 400 * 1000, std::nullopt, 1 << 30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OtherClient::Offer offer;
        offer.targets["UTF8_STRING"] = std::string(c.size, 'x');
        offer.announced = c.announced;
        offer.incrAbove = c.incrAbove;
        other->Own(offer);
        KByteBufferRef bytes = KByteBufferRef::Copy("kept", 4);
        KTestExceptions::ExpectException([&] { KClipboardGetData(KClipboardFormatUnicodeText, bytes); },
                                         std::string("Error accessing clipboard. ") + KOS::ErrorText(EFBIG),
                                         KException::General);
        EXPECT_EQ(Bytes(bytes), "kept");
        other->StopServing();
    }
    // Below the limit the same way works.
    other->Own(OtherClient::With({{"UTF8_STRING", std::string(200 * 1000, 'y')}}, 64 * 1024));
    EXPECT_EQ(U8(KClipboardGetText()), std::string(200 * 1000, 'y'));
}

TEST_F(X11ClipboardTest, NoOwnerIsNoData)
{
    KTestExceptions::ExpectException([] { (void)KClipboardGetText(); }, "No data present in clipboard. ",
                                     KException::General);
    // An owner without text: the same.
    other->Own(OtherClient::With({{"image/png", "\x89PNG"}}));
    KTestExceptions::ExpectException([] { (void)KClipboardGetText(); }, "No data present in clipboard. ",
                                     KException::General);
}

TEST_F(X11ClipboardTest, RequestorsThatGoAwayAreSurvived)
{
    KClipboardPutText(K(LongText(800 * 1024)));
    // A request for a window that does not exist: our answer fails on the server, not here.
    XSelectionRequestEvent forged{};
    forged.type = SelectionRequest;
    forged.owner = clipboard->GetWindow();
    forged.requestor = 0x7FFFFF0;
    forged.selection = other->Atom("CLIPBOARD");
    forged.target = other->Atom("UTF8_STRING");
    forged.property = other->Atom("P");
    forged.time = CurrentTime;
    XSendEvent(other->display, clipboard->GetWindow(), False, NoEventMask, reinterpret_cast<XEvent*>(&forged));
    XFlush(other->display);
    // A reader that starts an INCR transfer and goes away in the middle.
    {
        OtherClient quitter(server.Name());
        XConvertSelection(quitter.display, quitter.Atom("CLIPBOARD"), quitter.Atom("UTF8_STRING"),
                          quitter.Atom("OTHER_CLIENT_DATA"), quitter.window, CurrentTime);
        XSync(quitter.display, False);
    }
    const auto answer = other->Read("UTF8_STRING");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->bytes, LongText(800 * 1024));
    EXPECT_GE(clipboard->GetErrorCount(), 1);
}

TEST_F(X11ClipboardTest, ALostServerLeavesTheContentInTheProcess)
{
    KClipboardPutText(K("before"));
    other.reset();
    server.Kill();
    for (int i = 0; i < 100 && !clipboard->IsBroken(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(clipboard->IsBroken());
    EXPECT_EQ(U8(KClipboardGetText()), "before");
    KClipboardPutText(K("after"));
    EXPECT_EQ(U8(KClipboardGetText()), "after");
}

TEST_F(X11ClipboardTest, TheThreadEndsWithTheClipboard)
{
    const int threads = CountThreads();
    {
        std::unique_ptr<X11Clipboard> another = X11Clipboard::Open(server.Name().c_str());
        ASSERT_NE(another, nullptr);
        EXPECT_EQ(CountThreads(), threads + 1);
        EXPECT_TRUE(another->Put(KClipboardFormatUnicodeText, "a\0\0\0", 4).Ok());
    }
    EXPECT_EQ(CountThreads(), threads);
    EXPECT_EQ(X11Clipboard::Open(":119.7"), nullptr);
}

// The process's clipboard: started by the window system, kept after it closed, stopped at the end.
TEST_F(X11ClipboardTest, TheProcessClipboardOutlivesTheWindowSystem)
{
    KOS::SetClipboardBackend(before);
    clipboard.reset();
    X11Clipboard::StopProcessClipboard();
    const int threads = CountThreads();
    {
        std::unique_ptr<KWin::X11System> system = KWin::X11System::Open(server.Name().c_str());
        ASSERT_NE(system, nullptr);
        ASSERT_NE(X11Clipboard::GetProcessClipboard(), nullptr);
        EXPECT_EQ(&KOS::Clipboard(), X11Clipboard::GetProcessClipboard());
        KClipboardPutText(K("from the editor"));
        // A second opening keeps the one that runs.
        X11Clipboard* running = X11Clipboard::GetProcessClipboard();
        std::unique_ptr<KWin::X11System> second = KWin::X11System::Open(server.Name().c_str());
        EXPECT_EQ(X11Clipboard::GetProcessClipboard(), running);
    }
    const auto answer = other->Read("UTF8_STRING");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->bytes, "from the editor");
    X11Clipboard::StopProcessClipboard();
    EXPECT_EQ(X11Clipboard::GetProcessClipboard(), nullptr);
    EXPECT_EQ(CountThreads(), threads);
    // The in-process store is back.
    EXPECT_NE(dynamic_cast<KOS::InProcessClipboard*>(&KOS::Clipboard()), nullptr);
}

}  // namespace
