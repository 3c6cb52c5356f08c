/*
 * Builds an on-screen keyboard from ordinary buttons and turns their clicks into system events for
 * an edit. The filter's key groups decide which columns exist, and the filter itself which
 * character keys are enabled. Each key carries its code in a tag; character keys pass through
 * CaseOfKey, special keys become a press and a release, and both end in Deliver. A keyboard types
 * either straight into the edit it is given or, through ShowDialog, into a working copy that is
 * written back when the window closes. KInstallOnScreenKeyboard hooks up both uses.
 */
#include "ui/controls/KKeyboardControl.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/KChar.h"
#include "core/KException.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KColorEditor.h"  // KControlTagNumber
#include "ui/controls/KEdit.h"
#include "ui/controls/KEditTextDialog.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutOccupyBorder.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{
// A keyboard window in the tag table of the edit it serves, owned there.
constexpr int32_t WindowTag = KMakeControlTag('K', 'K', 'B', 'W');
// Window kind of the window layer: a tool window.
constexpr int32_t ToolWindowKind = 1;
constexpr int32_t KeyFont = 4;
constexpr int32_t SpacerSide = 8;

// ---------------------------------------------------------------- the built-in pictures

constexpr int32_t MaskWidth = 32, MaskHeight = 16;
using MaskRows = std::array<const char*, MaskHeight>;

// A mask file of two raw 16 x 16 tiles from rows of '#' (full), '+' (half) and '.' (none).
constexpr std::array<uint8_t, KKeyboardControl::MaskFileBytes> MakeMaskFile(const MaskRows& rows)
{
    // Filled with 20 bytes of header, two tiles of 4 + 256 bytes and 4 bytes of trailer, 544 in
    // all. The files below are built at compile time, so an array too small for that would not
    // compile.
    std::array<uint8_t, KKeyboardControl::MaskFileBytes> file{};
    size_t at = 0;
    // Least significant byte first: 32 is written as 32, 0, 0, 0.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at++] = uint8_t(v >> (8 * i));
    };
    auto put16 = [&](uint16_t v) {
        file[at++] = uint8_t(v);
        file[at++] = uint8_t(v >> 8);
    };
    put32(MaskWidth);
    put32(MaskHeight);
    put16(2);
    put16(1);
    put32(0);
    put32(0);
    // The tiles are stored whole, one after the other. The second takes columns 16 to 31 of the
    // same rows, so its x = 3 is column 19 of the drawing.
    for (int tile = 0; tile < 2; ++tile)
    {
        put32(1);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const char c = rows[size_t(y)][tile * 16 + x];
                file[at++] = c == '#' ? 255 : (c == '+' ? 128 : 0);
            }
    }
    file[at++] = 'M';
    file[at++] = 'A';
    file[at++] = 'S';
    file[at++] = 'K';
    return file;
}

// Checks that every row has exactly 32 characters. MakeMaskFile does not look at the length: a row
// one character short would give its terminator as an empty pixel, and a longer one would silently
// lose its end.
constexpr bool RowsAreWhole(const MaskRows& rows)
{
    for (const char* row : rows)
    {
        int n = 0;
        while (row[n] != 0)
            ++n;
        if (n != MaskWidth)
            return false;
    }
    return true;
}

constexpr MaskRows EnterRows{
    "................................", "................................", "......................##........",
    "......................##........", "......................##........", "......................##........",
    "........+#............##........", ".......+##............##........", "......+#################........",
    ".....+##################........", "......+#################........", ".......+##......................",
    "........+#......................", "................................", "................................",
    "................................"};
constexpr MaskRows BackspaceRows{
    "................................", "................................", "................................",
    "................................", "..........+#....................", ".........+##....................",
    "........+###....................", ".......+######################..", "......+#######################..",
    ".......+######################..", "........+###....................", ".........+##....................",
    "..........+#....................", "................................", "................................",
    "................................"};
constexpr MaskRows KeyIconRows{
    "................................", "................................", "..############################..",
    "..#..........................#..", "..#.##.##.##.##.##.##.##.##..#..", "..#..........................#..",
    "..#.##.##.##.##.##.##.##.##..#..", "..#..........................#..", "..#...##.##.##.##.##.##.##...#..",
    "..#..........................#..", "..#......##############......#..", "..#..........................#..",
    "..############################..", "................................", "................................",
    "................................"};
static_assert(RowsAreWhole(EnterRows) && RowsAreWhole(BackspaceRows) && RowsAreWhole(KeyIconRows));

// Constants with static storage, so the pointers handed out by the mask file accessors stay valid
// for the whole run.
constexpr auto EnterFile = MakeMaskFile(EnterRows);
constexpr auto BackspaceFile = MakeMaskFile(BackspaceRows);
constexpr auto KeyIconFile = MakeMaskFile(KeyIconRows);

// Loads the file into the mask and draws it in plain white, which leaves the visible colour to the
// tint index set by the button contents.
void LoadPicture(KAlphaMask& mask, KBitmap& picture, const uint8_t* file)
{
    mask.LoadFromMemory(file, KKeyboardControl::MaskFileBytes);
    mask.RenderToBitmap(picture, 0xFFFFFFFFu);
}

// The key icon every "Key" button borrows, made once.
KBitmap* KeyIconPicture()
{
    // A local static is initialised once even when several threads arrive together. The mask is
    // only needed for drawing and goes at the end of the lambda; the bitmap stays, and callers
    // must not delete it.
    static const std::unique_ptr<KBitmap> picture = [] {
        auto made = std::make_unique<KBitmap>();
        KAlphaMask mask;
        LoadPicture(mask, *made, KeyIconFile.data());
        return made;
    }();
    return picture.get();
}

bool IsLetterOrDigit(char16_t c)
{
    if (c >= '0' && c <= '9')
        return true;
    // A character from 0x80 up counts only when its base letter is an ASCII letter; for any other
    // script the answer is false, and CaseOfKey then looks further back.
    const char16_t base = c < 0x80 ? c : KChar::ToBaseLetter(c);
    return KChar::IsAsciiUpper(base) || KChar::IsAsciiLower(base);
}

KContentDataRef TextContent(const KString& text) { return KContentDataRef(text, KContentData::DefaultTextFormat); }

// Relies on AddColumn, which gives a column its vertical layout as the first one. Pass only
// controls made there.
KLayout* Stack(KControl* column) { return column->GetLayouts()[0]; }

// ---------------------------------------------------------------- the seams

// The edit's "Key" button: opens the keyboard window over the edit.
class KeyboardButton : public KButton
{
public:
    // The button is a child of the edit it refers to, and its click handler is bound to the button
    // itself.
    explicit KeyboardButton(KEdit& edit) : KButton(&edit, KString::FromLiteral("Key"), Icon()), edit_(edit)
    {
        SetControlType(KControlTypeNoBackground);
        SetTabStopFlag(false);
        OnButtonClick().AddHandler(this, &KeyboardButton::Open);
    }

private:
    static KContentDataRef Icon()
    {
        KContentDataRef content = KContentDataRef::MakeEmpty();
        content.Edit().SetTintedBitmap(KeyIconPicture());
        content.Edit().tintColorIndex = content->textColorIndex;
        return content;
    }
    // The returned window can be ignored: it is attached to the edit, which owns it.
    void Open(KOnClickParams*) { KKeyboardControl::ShowDialog(edit_); }

    KEdit& edit_;
};

KControl* MakeKeyboardButton(KEdit& edit) { return new KeyboardButton(edit); }

// The keyboard types directly into the dialog's edit; there is no working copy and nothing to
// write back.
KControl* MakeDialogKeyboard(KControl* parent, const KString& id, KEdit* edit, const KCharFilter::Interface* filter,
                             bool multiLine)
{
    auto* keyboard = new KKeyboardControl(parent, id, filter, multiLine);
    keyboard->SetTargetEdit(edit);
    return keyboard;
}
}  // namespace

const uint8_t* KKeyboardControl::EnterMaskFile() { return EnterFile.data(); }
const uint8_t* KKeyboardControl::BackspaceMaskFile() { return BackspaceFile.data(); }
const uint8_t* KKeyboardControl::KeyIconMaskFile() { return KeyIconFile.data(); }

// Call this before dialogs are made: KEditTextDialog reads its factory in the constructor, so a
// dialog built earlier has no keyboard. Factories installed before are replaced and not kept.
void KInstallOnScreenKeyboard()
{
    KEdit::SetKeyboardButtonFactory(&MakeKeyboardButton);
    KEditTextDialog::SetKeyboardFactory(&MakeDialogKeyboard);
}

// ---------------------------------------------------------------- construction

KKeyboardControl::KKeyboardControl(KControl* parent, const KString& id, const KCharFilter::Interface* filter,
                                   bool multiLine)
    : KControl(parent, id), filter_(filter)
{
    // Held for the whole construction, as the children and layouts are added piece by piece.
    TreeLock guard(this, TreeLockExclusive);
    SetControlTypeField(KControlTypeEmpty);
    // The pictures are drawn before the editing keys are built, because those buttons are given
    // pointers to these two members.
    LoadPicture(enterMask_, enterPicture_, EnterFile.data());
    LoadPicture(backspaceMask_, backspacePicture_, BackspaceFile.data());
    // The top and bottom layouts come before the columns so that they take their edges first. They
    // stay empty unless ShowDialog attaches its edit and its Close button.
    topLayout_ = new KLayoutTop(this);
    bottomLayout_ = new KLayoutBottom(this);
    columns_ = new KLayoutHorizontal(this);

    keyGroups_ = filter != nullptr ? filter->GetKeyGroups() : DefaultKeyGroups;
    const bool letters = (keyGroups_ & (KCharFilter::KeyLetters | KCharFilter::KeyHexLetters)) != 0;
    const bool digits = (keyGroups_ & KCharFilter::KeyDigits) != 0;
    constexpr uint8_t specialGroups = KCharFilter::KeyDigits | KCharFilter::KeyPunctuation | KCharFilter::KeyOthers;
    // All three groups must be present. A filter with KeyDigits and KeyPunctuation but without
    // KeyOthers gets the number pad and no column of special characters.
    const bool special = (keyGroups_ & specialGroups) == specialGroups;

    if (letters)
    {
        KControl* caps = AddColumn("SpecKeys1", 0);
        Stack(caps)->AttachControl(new KContainer(caps, KString::FromLiteral("Filler")));
        // The first two boxes are given pointers to autoCaps_ and capsLock_, which OnKeyClick
        // reads at every click, so no handler is needed here. The third stands for neither mode
        // and has no state to point at.
        const struct
        {
            const char* id;
            const char* caption;
            uint8_t* state;
        } boxes[] = {{"AutoCapsLock", " Auto Caps ", &autoCaps_},
                     {"CapsLock", " Caps Lock ", &capsLock_},
                     {"NoCapsLock", " Disabled ", nullptr}};
        for (const auto& b : boxes)
        {
            auto* box = new KCheckBox(caps, KString::FromLiteral(b.id), TextContent(KTranslate(b.caption)), 0, b.state,
                                      b.state == nullptr);
            box->SetTabStopFlag(false);
            capsMode_.Add(box);
            Stack(caps)->AttachControl(box);
        }
        BuildLetters(AddColumn("Letters", 10));
        columns_->AttachControl(new KSpacer(this, KString::FromLiteral("spacer"), SpacerSide, SpacerSide));
    }
    if (digits)
    {
        KControl* numbers = AddColumn("Numbers", 3);
        for (const char* row : {"789", "456", "123", ".0-"})
            AddKeyRow(numbers, row, 0, 0);
        // Standing without the letters, the pad is given a minimal width of its own; the current
        // minimal height is passed back unchanged.
        if (!letters)
            numbers->SetMinimalClientSize(NumbersOnlyWidth, numbers->GetMinimalClientHeight());
    }
    columns_->AttachControl(new KSpacer(this, KString::FromLiteral("spacer"), SpacerSide, SpacerSide));

    KControl* editing = AddColumn("SpecKeys2", 0);
    const struct
    {
        const char* id;
        const char* caption;
        int32_t code;
        KBitmap* picture;
        bool multiLineOnly;
    } keys[] = {{"BackSpace", "Backspace", CodeBackspace, &backspacePicture_, false},
                {"Delete", "Delete", CodeDelete, nullptr, false},
                {"Tab", "Tab", CodeTab, nullptr, true},
                {"Enter", "Enter", CodeEnter, &enterPicture_, true}};
    for (const auto& k : keys)
    {
        // A keyboard for a single-line edit has BackSpace and Delete only; Tab and Enter are left
        // out.
        if (k.multiLineOnly && !multiLine)
            continue;
        KContentDataRef content = KContentDataRef::MakeEmpty();
        content.Edit().SetText(KTranslate(k.caption));
        if (k.picture != nullptr)
        {
            // In the caption's colour.
            content.Edit().SetTintedBitmap(k.picture);
            content.Edit().tintColorIndex = content->textColorIndex;
        }
        Stack(editing)->AttachControl(AddKey(editing, KString::FromLiteral(k.id), content, k.code, true));
    }

    if (special)
    {
        columns_->AttachControl(new KSpacer(this, KString::FromLiteral("spacer"), SpacerSide, SpacerSide));
        KControl* characters = AddColumn("SpecChar", 0);
        for (const char* row : {"+-/*=", ".,!?:", "`@#$%", "<>()~"})
            AddKeyRow(characters, row, 0, 0);
    }
}

KKeyboardControl::~KKeyboardControl()
{
    // A close that comes with the destruction has nothing to copy back.
    servedEdit_ = nullptr;
    targetEdit_ = nullptr;
    keyReceiver_ = nullptr;
    // The children must go while the members still exist: buttons hold pointers to the two
    // pictures and check boxes to the caps states, and the members would be gone by the time the
    // base destructor runs.
    RemoveAllChildren();
}

// The ratio is the column's horizontal one: 10 for the letters, 3 for the numbers and 0 for the
// other columns. The vertical ratio is left as it was.
KControl* KKeyboardControl::AddColumn(const char* id, int32_t ratio)
{
    auto* column = new KContainer(this, KString::FromLiteral(id));
    column->SetLayoutRatio(ratio, column->GetLayoutRatioY());
    // Must be the column's first layout, since Stack picks index 0 to attach rows and boxes.
    new KLayoutVertical(column);
    columns_->AttachControl(column);
    return column;
}

void KKeyboardControl::BuildLetters(KControl* column)
{
    // Left borders of 0, 10 and 20 stagger the rows as on a real keyboard.
    AddKeyRow(column, "QWERTYUIOP", 0, 0);
    AddKeyRow(column, "ASDFGHJKL", 10, 10);
    AddKeyRow(column, "ZXCVBNM", 20, 30);
    auto* bar = new KContainer(column, KString::FromLiteral("SpacebarContainer"));
    new KLayoutOccupyBorder(bar, 30, 0, 40, 0);
    // Made as an ordinary key, so it is sent as a character like the letters, not as a press and
    // release.
    KButton* space = AddKey(bar, KString::FromLiteral("Spacebar"), TextContent(KString()), CodeSpace, false);
    // The bar types a blank, which not every filter takes.
    space->Enable(filter_ == nullptr || filter_->Accepts(u' '));
    bar->SetClientControl(space);
    Stack(column)->AttachControl(bar);
}

// Makes one key for each byte, so the string must be plain ASCII. "789" gives a container named
// "789" holding the keys "7", "8" and "9" with the codes 55, 56 and 57.
KControl* KKeyboardControl::AddKeyRow(KControl* column, const char* characters, int32_t leftBorder, int32_t rightBorder)
{
    auto* row = new KContainer(column, KString::FromLiteral(characters));
    new KLayoutOccupyBorder(row, leftBorder, 0, rightBorder, 0);
    auto* line = new KLayoutHorizontal(row);
    for (const char* c = characters; *c != 0; ++c)
    {
        const KString character = KString::FromUTF8(c, 1);
        KButton* key = AddKey(row, character, TextContent(character), static_cast<unsigned char>(*c), false);
        // A refused key is disabled and not left out, so the rows keep their shape. The filter is
        // asked about the character as written in the row, which for a letter is the capital.
        key->Enable(filter_ == nullptr || filter_->Accepts(char16_t(static_cast<unsigned char>(*c))));
        line->AttachControl(key);
    }
    Stack(column)->AttachControl(row);
    return row;
}

// The special flag picks the handler and with it the kind of event: a character, or a key press
// and release.
KButton* KKeyboardControl::AddKey(KControl* row, const KString& id, const KContentDataRef& content, int32_t code,
                                  bool special)
{
    KButton* key = special ? new KButton(row, id, content, this, &KKeyboardControl::OnSpecialKeyClick)
                           : new KButton(row, id, content, this, &KKeyboardControl::OnKeyClick);
    key->SetTabStopFlag(false);
    key->SetFont(KeyFont);
    // Both handlers find the code again through the sender of the click, so two methods serve all
    // the keys.
    key->GetTags().Attach(KeyCodeTag, new KControlTagNumber(code), true);
    return key;
}

// ---------------------------------------------------------------- keys

char16_t KKeyboardControl::CaseOfKey(char16_t key, bool autoCaps, bool capsLock, const KString* text, int32_t before)
{
    // Letter keys carry their capital as code, so the only change ever made is to lower case; '7'
    // or '+' comes back as it is.
    if (!KChar::IsAsciiUpper(key))
        return key;
    if (autoCaps && text != nullptr)
    {
        // Walks back from the cursor to the first character that decides. In "Ab. " at position 4
        // the blank is skipped and the full stop keeps the capital; in "Hi," at position 3 the
        // comma is skipped and the "i" gives lower case. The minimum keeps a position beyond the
        // end inside the text.
        for (int32_t i = std::min(before, text->Length()) - 1; i >= 0; --i)
        {
            const char16_t c = (*text)[i];
            if (IsLetterOrDigit(c))
                return KChar::ToAsciiLower(key);
            if (c == u'.' || c == u'!' || c == u'?')
                return key;
        }
        // Nothing decisive before the cursor, as in an empty text or after blanks only: this is
        // the start of a sentence.
        return key;
    }
    // Reached only without automatic capitals or without a text; otherwise the caps lock state
    // plays no part.
    return capsLock ? key : KChar::ToAsciiLower(key);
}

void KKeyboardControl::Deliver(KSystemEvent& event)
{
    // The receiver and the target both get the same event, the receiver first. Either may be null,
    // and with neither the event is dropped.
    if (keyReceiver_ != nullptr)
        keyReceiver_->OnEvent(event);
    if (targetEdit_ != nullptr)
        targetEdit_->OnEvent(event);
}

void KKeyboardControl::OnKeyClick(KOnClickParams* params)
{
    int32_t code = 0;
    // A click without a key code tag on its sender is ignored.
    if (params == nullptr || !KControlTagNumber::Find(params->sender, KeyCodeTag, code))
        return;
    char16_t character = char16_t(code);
    // Automatic capitals need a text to look at; without a target edit the key falls back to caps
    // lock alone.
    if (autoCaps_ != 0 && targetEdit_ != nullptr)
    {
        const KString text = targetEdit_->GetText();
        int32_t first = 0, last = 0;
        // Typing replaces a selection, so what counts is the text before its start. With "there"
        // selected in "Hi. there" the search starts at 4 and finds the full stop, giving a
        // capital; from a cursor at 9 it would meet the "e" and give lower case.
        const int32_t before = targetEdit_->GetSelectionRange(first, last) ? first : targetEdit_->GetCursorPos();
        character = CaseOfKey(character, true, capsLock_ != 0, &text, before);
    }
    else
        character = CaseOfKey(character, false, capsLock_ != 0, nullptr, 0);
    KSystemEvent event;
    event.kind = KSystemEvent::Character;
    event.character = character;
    event.modifiers = GetModifierKeys();
    GetWindowMousePosition(event.x, event.y);
    Deliver(event);
}

void KKeyboardControl::OnSpecialKeyClick(KOnClickParams* params)
{
    int32_t code = 0;
    if (params == nullptr || !KControlTagNumber::Find(params->sender, KeyCodeTag, code))
        return;
    KSystemEvent event;
    // Sent as a key, not as a character, so the edit applies its own handling of Backspace,
    // Delete, Tab and Enter.
    event.kind = KSystemEvent::KeyDown;
    event.key = uint32_t(code);
    event.modifiers = GetModifierKeys();
    // Ctrl+Tab is what makes an edit take a TAB instead of passing the focus on.
    if (code == CodeTab)
        event.modifiers |= KSystemEvent::ModifierControl;
    GetWindowMousePosition(event.x, event.y);
    Deliver(event);
    // The same record is sent again, so the release has the modifiers of the press, including the
    // Ctrl added for Tab.
    event.kind = KSystemEvent::KeyUp;
    Deliver(event);
}

// ---------------------------------------------------------------- the window

void KKeyboardControl::CopyEdit(const KEdit& from, KEdit& to)
{
    // Used in both directions: from the served edit to the working copy when the window opens, and
    // back when it closes. A setting added to one edit and not here is lost on the way.
    to.SetFilter(from.GetFilter());
    to.SetMaxLength(from.GetMaxLength());
    to.SetMaskChar(from.GetMaskChar());
    to.SetHintText(from.GetHintText());
    to.SetReadOnly(from.IsReadOnly());
    to.SetMultiLine(from.IsMultiLine());
    to.SetWrapLines(from.IsWrapLines());
    to.SetCenterText(from.IsCenterText());
    to.SetClipboardEnabled(from.IsClipboardEnabled());
    to.SetMinimumRows(from.GetMinimumRows());
    // The text follows the filter, length and line settings, and the cursor and selection follow
    // the text, because they are positions in it.
    to.SetText(from.GetText());
    to.SetCursorPos(from.GetCursorPos());
    // The target may still have a selection from before, so having none must be copied too.
    if (from.HasSelection())
        to.SetSelection(from.GetSelectionAnchor(), from.GetSelectionEnd());
    else
        to.ClearSelection();
}

KKeyboardControl* KKeyboardControl::CreateForEdit(KEdit* edit, KControl* dialog)
{
    // A null edit is allowed and gives a single-line keyboard without a filter. Keys go straight
    // to the edit, and no close handler is bound here, so nothing is copied back.
    auto* keyboard =
        new KKeyboardControl(dialog, KString::FromLiteral("Keyboard"), edit != nullptr ? edit->GetFilter() : nullptr,
                             edit != nullptr && edit->IsMultiLine());
    keyboard->targetEdit_ = edit;
    return keyboard;
}

KKeyboardControl* KKeyboardControl::ShowDialog(KEdit& edit)
{
    auto* keyboard =
        new KKeyboardControl(nullptr, KString::FromLiteral("Keyboard"), edit.GetFilter(), edit.IsMultiLine());
    // The edit owns its keyboard window from here on; the one it had goes.
    edit.GetTags().Attach(WindowTag, keyboard, true);
    keyboard->servedEdit_ = &edit;

    // The user types into this copy; the served edit keeps its old text until the window closes.
    auto* copy = new KEdit(keyboard, KString::FromLiteral("Edit"), edit.GetText(), false);
    CopyEdit(edit, *copy);
    copy->SetFont(KeyFont);
    // The copy can hold a masked text, which must not end up in the saved window state.
    copy->SetSaveStateEnabledFlag(false);
    keyboard->topLayout_->AttachControl(copy);
    keyboard->targetEdit_ = copy;
    auto* close = new KButton(keyboard, KString::FromLiteral("Close"), KButton::KindClose);
    // The result is not looked at afterwards: OnWindowClosed writes the copy back whichever way
    // the window was closed.
    close->SetModalValue(2);
    close->SetTabStopFlag(false);
    keyboard->bottomLayout_->AttachControl(close);

    // The size of 1 x 1 is provisional; the real one is known only after the measuring below.
    keyboard->InitWindow(&edit, KTranslate("Keyboard"), ToolWindowKind, KPoint{0, 0}, 1, 1, 0);
    keyboard->SetCaptionType(KCaptionTypeNone);
    int32_t width = 1, height = 1;
    {
        TreeLock guard(keyboard, TreeLockExclusive);
        // The position is worked out below from the edit, so the window must neither be centred on
        // the screen nor have its place remembered.
        keyboard->SetMoveToScreenCentreFlag(false);
        keyboard->SetAutoSaveStateFlag(false);
        // Clicking elsewhere closes the window, and closing is what hands the text over.
        keyboard->SetClosesOnDeactivationFlag(true);
        keyboard->ApplyStyleDefaultSizes();
        keyboard->ComputeMinimalSizeTree();
        keyboard->SetDetectMinimalSizeFlag(false);
        // Valid only after the style defaults are applied and the tree is measured; never less
        // than one pixel.
        width = std::max(keyboard->GetMinimalWidth(), 1);
        height = std::max(keyboard->GetMinimalHeight(), 1);
    }
    keyboard->SetSize(width, height);

    // Centred over the edit, its top on the edit's top, then pushed inside the work area (right
    // and bottom first, so that a keyboard larger than the area keeps its left and top edges).
    const KPoint origin = edit.GetScreenOrigin();
    // For an edit at x = 100, 200 wide, and a keyboard 600 wide this gives 100 + 100 - 300 = -100,
    // which the limits below move to the left edge of an area starting at 0. The sums use 64 bits
    // so that they cannot overflow.
    int64_t left = int64_t(origin.x) + edit.GetEffectiveWidth() / 2 - width / 2;
    int64_t top = origin.y;
    const KRect area = GetScreenWorkArea(&edit);
    if (!area.IsEmpty())
    {
        // Edges are inclusive, hence the + 1: with a right edge of 1919 and a width of 600 the
        // largest left is 1320, and the last column falls on 1919.
        left = std::min<int64_t>(left, int64_t(area.right) - width + 1);
        top = std::min<int64_t>(top, int64_t(area.bottom) - height + 1);
        left = std::max<int64_t>(left, area.left);
        top = std::max<int64_t>(top, area.top);
    }
    keyboard->SetWindowRect(KRect{int32_t(left), int32_t(top), int32_t(left + width - 1), int32_t(top + height - 1)});

    // Bound before the window is shown, so that no close can go by without the text being copied
    // back.
    keyboard->OnClose().AddHandler(keyboard, &KKeyboardControl::OnWindowClosed);
    copy->SetFocus();
    keyboard->Show(&edit);
    // The pointer is only lent: the edit owns the window through its tag.
    return keyboard;
}

void KKeyboardControl::OnWindowClosed(KOnNotifyParams*)
{
    // Both are cleared by the destructor, so a close during destruction ends here.
    if (servedEdit_ == nullptr || targetEdit_ == nullptr)
        return;
    // Overwrites the served edit's text, settings, cursor and selection, including changes made to
    // it while the window was open.
    CopyEdit(*targetEdit_, *servedEdit_);
    // Comes after the copy, so that whoever is notified finds the new text in the edit.
    servedEdit_->PostNotify();
}
