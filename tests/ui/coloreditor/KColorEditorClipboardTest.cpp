// The colour editor's copy and paste under "KelvaneColor": through the process's own clipboard
// (the exact document, a round trip, and what must change nothing: other formats, documents above
// the cap, malformed XML) and over the CLIPBOARD selection of a virtual X server against another
// program on the display.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/KTestWidgetWindow.h"
#include "common/KTestXvfb.h"
#include "io/KClipboard.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSClipboard.h"
#include "platform/window/x11/KX11Clipboard.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KColorEditor.h"
#include "ui/controls/KEdit.h"

// Xlib's macros last: they would rename the framework's names.
#include "common/KTestX11Client.h"

namespace
{

struct NotifyLog : KEventTarget
{
    void On(KOnNotifyParams*) { ++count; }
    int count = 0;
};

// Returns the raw bytes of a format. Missing data gives an empty string, which then fails the
// caller's comparison, and the explicit size keeps zero bytes.
std::string Bytes(uint32_t format)
{
    KByteBufferRef bytes;
    KClipboardGetData(format, bytes);
    if (bytes.Data() == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(bytes.Data()), size_t(bytes.Size()));
}

// Parses the bytes instead of comparing them as text, so the writer's indentation does not matter.
// A failed ASSERT leaves only this helper; the calling test goes on.
void ExpectKColor(const std::string& bytes, const char* text)
{
    KMemoryStream stream;
    stream.Write(bytes.data(), int32_t(bytes.size()));
    // Writing leaves the position at the end, and the parser reads from the current position.
    stream.Seek(0, 0);
    KXMLItem element;
    ASSERT_TRUE(element.Parse(stream)) << bytes;
    EXPECT_EQ(element.GetName(), KString("KColor")) << bytes;
    KString shown = element.GetText();
    shown.Trim();
    EXPECT_EQ(shown, KString(text)) << bytes;
    // No children and no attributes: the colour's digits are the whole content.
    EXPECT_EQ(element.GetSubItemCount(), 0);
    EXPECT_EQ(element.GetAttributeCount(), 0);
}

// Goes straight to the installed backend and takes bytes of any kind, so a test can offer
// documents that the editor would never write.
void Put(const char* formatName, const std::string& bytes)
{
    const uint32_t format = KRegisterClipboardFormat(KString(formatName));
    ASSERT_EQ(KOS::Clipboard().Put(format, bytes.data(), bytes.size()).status, KOS::ClipboardStatus::Ok);
}

class ColorClipboard : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        // Installed before the editor exists, so nothing the editor does can reach another
        // clipboard.
        previous = KOS::SetClipboardBackend(&clipboard);
        Window(640, 520);
        editor = new KColorEditor(TheWindow(), KString("editor"));
        {
            // The lock covers only the change of the control tree and is released at the end of
            // the block, before the layout runs.
            KControl::TreeLock tree(TheWindow(), KControl::TreeLockExclusive);
            TheWindow()->SetClientControl(editor);
        }
        Relayout();
        // Added last, so the log starts at 0 whatever the setup caused.
        editor->OnNotify().AddHandler(&log, &NotifyLog::On);
    }
    void TearDown() override
    {
        // The widgets go first, while the test's clipboard is still the backend; the clipboard
        // member outlives both steps.
        KTestWidgets::Fixture::TearDown();
        KOS::SetClipboardBackend(previous);
    }
    void Run(const char* button)
    {
        ASSERT_TRUE(KCaptionButton::Run(editor, KString(button))) << button;
        Pump();
    }

    KOS::InProcessClipboard clipboard;
    KOS::ClipboardBackend* previous = nullptr;
    KColorEditor* editor = nullptr;
    NotifyLog log;
};

TEST_F(ColorClipboard, CopyPutsKColorWithTheEightDigits)
{
    EXPECT_NE(KCaptionButton::Find(editor, KString("copy")), nullptr);
    EXPECT_NE(KCaptionButton::Find(editor, KString("paste")), nullptr);
    // The colour word holds alpha in its top byte, then red, green and blue, while the text puts
    // alpha last: 0xFFFF0000 is written as FF0000FF.
    editor->SetColor(0xFFFF0000u, true);
    Run("copy");
    const std::string bytes = Bytes(KRegisterClipboardFormat(KString("KelvaneColor")));
    // A search backwards from position 0 can match only there, so this tests for the prefix.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << bytes;
    // One element "KColor" whose text reads FF0000FF (the writer indents it on a line of its own).
    ExpectKColor(bytes, "FF0000FF");
    EXPECT_EQ(log.count, 0) << "a copy changes nothing";

    // Pasted back after a change, the copied colour returns.
    editor->SetColor(0x2000FF00u, true);
    // The colour set just before differs in alpha, red and green, so a paste that lost one of them
    // would show.
    Run("paste");
    EXPECT_EQ(editor->GetColor(), 0xFFFF0000u);
    // The hue, saturation and value side has to follow a paste too, not only the colour word.
    EXPECT_EQ(editor->GetModelValue(KColorEditor::Saturation).GetValue(), 255);
    EXPECT_EQ(log.count, 1);
}

TEST_F(ColorClipboard, PasteReadsTheElementsTextWhateverItsName)
{
    // Eight digits carry their own alpha (00FF0080 becomes 0x8000FF00) and six give an opaque
    // colour. White space around the digits is ignored, and an element without text reads as
    // opaque black.
    const struct
    {
        const char* document;
        KColor colour;
    } cases[] = {
        {"<KColor>00FF0080</KColor>", 0x8000FF00u},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Other>0000FF</Other>", 0xFF0000FFu},
        {"<KColor>\n  FF000080\n</KColor>", 0x80FF0000u},
        {"<KColor/>", 0xFF000000u},
    };
    int expected = 0;
    for (const auto& c : cases)
    {
        // A start that equals none of the results, so a paste that did nothing cannot pass.
        editor->SetColor(0x11223344u, true);
        Put("KelvaneColor", c.document);
        editor->PasteFromClipboard();
        Pump();
        EXPECT_EQ(editor->GetColor(), c.colour) << c.document;
        EXPECT_EQ(log.count, ++expected) << c.document;
    }
}

TEST_F(ColorClipboard, OtherFormatsHugeOrMalformedDataChangeNothing)
{
    editor->SetColor(0x80123456u, true);
    const KColor before = editor->GetColor();
    // Only text on the clipboard.
    KClipboardPutText(KString("<KColor>FF0000FF</KColor>"));
    // The text is a valid colour document, but it lies under the text format, which the editor
    // does not read.
    Run("paste");
    EXPECT_EQ(editor->GetColor(), before);

    // The document is well formed and its colour is readable, so only its size can be the reason
    // to refuse it: 29 bytes in front, the cap's worth of filler and 3 behind make the cap plus
    // 32.
    std::string huge = "<KColor>FF0000FF</KColor><!--";
    huge.append(size_t(KColorEditor::MaxClipboardBytes), 'x');
    huge += "-->";
    const std::string cases[] = {
        huge,
        std::string("<KColor>FF0000FF"),
        std::string("<KColor>FF0000FF</Other>"),
        std::string("FF0000FF"),
        std::string(),
        std::string("\xff\xfe<\0K", 5),
    };
    for (const std::string& data : cases)
    {
        // An empty string is not put, so that round pastes again what the round before it left,
        // the bare digits.
        if (!data.empty())
            Put("KelvaneColor", data);
        Run("paste");
        EXPECT_EQ(editor->GetColor(), before) << data.substr(0, 40);
        EXPECT_EQ(editor->GetHexEdit()->GetText(), KString("12345680"));
    }
    EXPECT_EQ(log.count, 0);

    // Just below the cap a well-formed document still pastes.
    std::string large = "<KColor>FF0000FF</KColor><!--";
    // The filler leaves room for the 29 bytes before it and the 3 after it, so the total is
    // exactly MaxClipboardBytes: the cap itself is still accepted.
    large.append(size_t(KColorEditor::MaxClipboardBytes) - large.size() - 3, 'x');
    large += "-->";
    ASSERT_EQ(int64_t(large.size()), KColorEditor::MaxClipboardBytes);
    Put("KelvaneColor", large);
    Run("paste");
    EXPECT_EQ(editor->GetColor(), 0xFFFF0000u);
    EXPECT_EQ(log.count, 1);
}

// ---------------------------------------------------------------- over X11

using KTestX11::OtherClient;
using KWin::X11Clipboard;

class ColorClipboardX11 : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        if (!KTestXvfb::Server::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.Start());
        x11 = KTestX11::OpenTestClipboard(server.Name());
        ASSERT_NE(x11, nullptr);
        before = KOS::SetClipboardBackend(x11.get());
        // The previous backend may itself be null, so a separate flag tells TearDown whether the
        // swap took place.
        installed = true;
        other = std::make_unique<OtherClient>(server.Name());
        ASSERT_TRUE(other->Ok());
        Window(640, 520);
        editor = new KColorEditor(TheWindow(), KString("editor"));
        Relayout();
        editor->OnNotify().AddHandler(&log, &NotifyLog::On);
    }
    // GoogleTest calls this also when SetUp skipped or failed half way, so each step must cope
    // with what was never made. The widgets go first, then the other client, then the backend and
    // its connection, and the server stops last.
    void TearDown() override
    {
        KTestWidgets::Fixture::TearDown();
        other.reset();
        if (installed)
            KOS::SetClipboardBackend(before);
        x11.reset();
        server.Stop();
    }

    KTestXvfb::Server server;
    std::unique_ptr<X11Clipboard> x11;
    KOS::ClipboardBackend* before = nullptr;
    bool installed = false;
    std::unique_ptr<OtherClient> other;
    KColorEditor* editor = nullptr;
    NotifyLog log;
};

TEST_F(ColorClipboardX11, AnotherProgramReadsOurColourAndOffersOne)
{
    editor->SetColor(0xFFFF0000u, true);
    editor->CopyToClipboard();
    // The request comes from a second connection to the display, so the answer has crossed the X
    // server and was not taken from the process's own memory.
    const auto answer = other->Read("KelvaneColor");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->type, "KelvaneColor");
    ExpectKColor(answer->bytes, "FF0000FF");

    other->Own(OtherClient::With({{"KelvaneColor", "<?xml version=\"1.0\"?><KColor>00FF0080</KColor>"}}));
    editor->PasteFromClipboard();
    Pump();
    EXPECT_EQ(editor->GetColor(), 0x8000FF00u);
    EXPECT_EQ(log.count, 1);

    // Text alone, or a document that is no XML, changes nothing.
    other->Own(OtherClient::With({{"UTF8_STRING", "<KColor>0000FF</KColor>"}}));
    // Each refused offer holds the colour 0000FF, which would show as 0xFF0000FF if one of them
    // were taken.
    editor->PasteFromClipboard();
    other->Own(OtherClient::With({{"KelvaneColor", "<KColor>0000FF"}}));
    editor->PasteFromClipboard();
    // The same size test as for the process's own clipboard: well formed, but over the cap.
    std::string huge = "<KColor>0000FF</KColor><!--";
    huge.append(size_t(KColorEditor::MaxClipboardBytes), 'y');
    huge += "-->";
    other->Own(OtherClient::With({{"KelvaneColor", huge}}));
    editor->PasteFromClipboard();
    Pump();
    EXPECT_EQ(editor->GetColor(), 0x8000FF00u);
    EXPECT_EQ(log.count, 1);
    other->StopServing();
}

}  // namespace
