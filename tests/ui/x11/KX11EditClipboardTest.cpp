// Copy and paste between a real edit and another program on a virtual X server (written here with
// plain Xlib): Ctrl+C hands the other program the exact UTF-8, a megabyte of it by INCR, also after
// the editor's window closed; what the other program offers pastes with the edit's filter, maximum
// length and blanks for line feeds; an owner that never answers and an offer above the limit show
// the error and change nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "KX11EditSupport.h"
#include "common/KTestX11Client.h"
#include "core/KCharFilter.h"
#include "platform/os/KOSClipboard.h"
#include "platform/os/KOSFiles.h"

namespace
{

using namespace KX11Test;
using KTestX11::LongText;
using KTestX11::OtherClient;
using KWin::X11Clipboard;

class X11EditClipboard : public X11Edit
{
protected:
    void SetUp() override
    {
        X11Edit::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(X11Clipboard::GetProcessClipboard(), nullptr);
        other = std::make_unique<OtherClient>(server.Name());
        ASSERT_TRUE(other->Ok());
        clipboardAtom = other->Atom("CLIPBOARD");
    }
    void TearDown() override
    {
        other.reset();
        X11Edit::TearDown();
    }

    ::Window Owner() { return XGetSelectionOwner(other->display, clipboardAtom); }
    bool WeOwnTheClipboard()
    {
        const X11Clipboard* ours = X11Clipboard::GetProcessClipboard();
        return ours != nullptr && Owner() == ours->GetWindow();
    }
    // The whole text selected and copied with the keys; true once the selection is ours.
    bool CopyAll()
    {
        // Someone else's first, so that the copy shows as a change of owner.
        other->Own(OtherClient::With({{"UTF8_STRING", "before"}}));
        other->StopServing();
        Run("xdotool key ctrl+a ctrl+c");
        return PumpUntil([&] { return WeOwnTheClipboard(); });
    }

    std::unique_ptr<OtherClient> other;
    ::Atom clipboardAtom = None;
};

TEST_F(X11EditClipboard, CtrlCGivesTheOtherProgramTheExactText)
{
    const std::string texts[] = {
        "plain text", "Grüße, café — €5", "Ελληνικά and 日本語", "a 😀 and 🎵", "tab\tin it",
    };
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text);
        edit->SetText(KString::FromUTF8(text.c_str()));
        ASSERT_TRUE(CopyAll());
        const auto answer = other->Read("UTF8_STRING");
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->type, "UTF8_STRING");
        EXPECT_EQ(answer->bytes, text);
        EXPECT_FALSE(answer->incr);
    }
    // A part of the text: only the selection goes.
    edit->SetText(KString::FromUTF8("one 😀 two"));
    edit->SetCursorPos(4);
    edit->ClearSelection();
    other->Own(OtherClient::With({{"UTF8_STRING", "before"}}));
    other->StopServing();
    Run("xdotool key shift+Right shift+Right ctrl+c");
    ASSERT_TRUE(PumpUntil([&] { return WeOwnTheClipboard(); }));
    const auto part = other->Read("UTF8_STRING");
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->bytes, "😀 ");
}

TEST_F(X11EditClipboard, AMegabyteGoesByIncr)
{
    const std::string text = LongText(1 << 20);
    edit->SetText(KString::FromUTF8(text.c_str()));
    ASSERT_EQ(Text(), text);
    ASSERT_TRUE(CopyAll());
    const auto answer = other->Read("UTF8_STRING");
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->incr);
    EXPECT_EQ(answer->type, "UTF8_STRING");
    EXPECT_TRUE(answer->bytes == text) << answer->bytes.size() << " bytes of " << text.size();
}

TEST_F(X11EditClipboard, TheTextOutlivesTheEditorWindow)
{
    const std::string text = "kept after closing: Grüße 😀";
    edit->SetText(KString::FromUTF8(text.c_str()));
    ASSERT_TRUE(CopyAll());
    // The editor's window closes, then the whole window system goes (the host closed the editor).
    edit = nullptr;
    root = nullptr;
    roots.clear();
    Pump(20);
    auto answer = other->Read("UTF8_STRING");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->bytes, text);
    windows.reset();
    x11 = nullptr;
    answer = other->Read("UTF8_STRING");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->bytes, text);
    // Still offered as text.
    const auto targets = other->Targets();
    EXPECT_NE(std::find(targets.begin(), targets.end(), "UTF8_STRING"), targets.end());
}

TEST_F(X11EditClipboard, AMaskedEditCopiesNothing)
{
    other->Own(OtherClient::With({{"UTF8_STRING", "not the secret"}}));
    edit->SetMaskChar(u'*');
    edit->SetText(KString("secret"));
    Run("xdotool key ctrl+a ctrl+c");
    Pump(150);
    EXPECT_EQ(Owner(), other->window);
    // Pasting into it is allowed.
    Run("xdotool key ctrl+v");
    EXPECT_TRUE(PumpUntil([&] { return Text() == "not the secret"; })) << Text();
}

TEST_F(X11EditClipboard, AnotherProgramsTextPastesWithTheEditsRules)
{
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> offer;
        const KCharFilter::Interface* filter;
        int32_t maxLength;
        std::string initial;
        int32_t anchor, cursor;  // a selection from anchor to cursor; anchor -1: none
        std::string expected;
        int32_t expectedCursor;
    };
    const KCharFilter::Interface* all = KCharFilter::AllFilter;
    const int32_t none = KEdit::NoLimit;
    const Case cases[] = {
        // One line: line feeds, returns and TABs become blanks.
        {"line feeds become blanks",
         {{"UTF8_STRING", "first line\nsecond\tthird\r\n"}},
         all,
         none,
         "",
         -1,
         0,
         "first line second third  ",
         25},
        {"at the cursor", {{"UTF8_STRING", "XY"}}, all, none, "abcd", -1, 2, "abXYcd", 4},
        {"over the selection", {{"UTF8_STRING", "XY"}}, all, none, "abcdef", 1, 4, "aXYef", 3},
        // The filter removes what it rejects (blanks too), then the rest is cut to the room left.
        {"filter and maximum length",
         {{"UTF8_STRING", "23 4\n-5x678"}},
         KCharFilter::IntegerFilter,
         6,
         "1",
         -1,
         1,
         "1234-5",
         6},
        // A pair that does not fit whole stays out.
        {"a pair beyond the room", {{"UTF8_STRING", "ab😀"}}, all, 3, "", -1, 0, "ab", 2},
        {"a pair that fits", {{"UTF8_STRING", "😀b"}}, all, 3, "a", -1, 1, "a😀", 3},
        // At the maximum length only the selection goes.
        {"full with a selection", {{"UTF8_STRING", "xyz12"}}, all, 3, "abc", 0, 3, "xyz", 3},
        {"full without a selection", {{"UTF8_STRING", "xyz"}}, all, 3, "abc", -1, 1, "abc", 1},
        // An owner that offers only Latin-1.
        {"latin-1 only", {{"STRING", "caf\xE9 cr\xE8me"}}, all, none, "", -1, 0, "café crème", 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        edit->SetFilter(c.filter);
        edit->SetMaxLength(KEdit::NoLimit);
        edit->SetText(KString::FromUTF8(c.initial.c_str()));
        edit->SetMaxLength(c.maxLength);
        edit->SetCursorPos(c.cursor);
        if (c.anchor >= 0)
            edit->SetSelection(c.anchor, c.cursor);
        else
            edit->ClearSelection();
        other->Own(OtherClient::With(c.offer));
        Run("xdotool key ctrl+v");
        EXPECT_TRUE(PumpUntil([&] { return Text() == c.expected; })) << Text();
        Pump(30);
        EXPECT_EQ(Text(), c.expected);
        EXPECT_EQ(edit->GetCursorPos(), c.expectedCursor);
        EXPECT_FALSE(edit->HasSelection());
        EXPECT_TRUE(Errors().empty()) << Errors().front();
        other->StopServing();
    }
}

TEST_F(X11EditClipboard, FailedPastesShowTheErrorAndChangeNothing)
{
    struct Case
    {
        const char* name;
        OtherClient::Offer offer;
        std::string message;
    };
    OtherClient::Offer silent;
    silent.silent = true;
    // Announced as more than a clipboard read takes.
    OtherClient::Offer huge;
    huge.targets["UTF8_STRING"] = std::string(300 * 1000, 'x');
    huge.incrAbove = 64 * 1024;
    huge.announced = long(KOS::kMaxClipboardBytes + 1);
    const Case cases[] = {
        {"an owner that never answers", silent, std::string("Error accessing clipboard. ") + KOS::ErrorText(ETIMEDOUT)},
        // Another program's offer beyond what a read takes is refused like a broken owner.
        {"an offer above the limit", huge, std::string("Error accessing clipboard. ") + KOS::ErrorText(EFBIG)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        edit->SetText(KString("keep this"));
        edit->SetCursorPos(5);
        edit->SetSelection(0, 5);
        // A program of its own each: a window that left a read unanswered is not asked again at once.
        other = std::make_unique<OtherClient>(server.Name());
        other->Own(c.offer);
        Errors().clear();
        Run("xdotool key ctrl+v");
        EXPECT_TRUE(PumpUntil([&] { return !Errors().empty(); }, 10000));
        Pump(30);
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors().front(), c.message);
        EXPECT_EQ(Text(), "keep this");
        EXPECT_EQ(edit->GetCursorPos(), 5);
        EXPECT_EQ(edit->GetSelectionAnchor(), 0);
        EXPECT_EQ(edit->GetSelectionEnd(), 5);
        other->StopServing();
    }
    // A new owner that answers pastes again at once.
    Errors().clear();
    OtherClient third(server.Name());
    third.Own(OtherClient::With({{"UTF8_STRING", "fine"}}));
    Run("xdotool key ctrl+v");
    EXPECT_TRUE(PumpUntil([&] { return Text() == "finethis"; })) << Text();
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

}  // namespace
