#include "ui/controls/KEdit.h"

#include <algorithm>
#include <atomic>

#include "core/KChar.h"
#include "core/KException.h"
#include "core/KStringUtils.h"
#include "graphics/KDrawer.h"
#include "graphics/KFont.h"
#include "graphics/KTextLineLayout.h"
#include "io/KClipboard.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControlAttributes.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KScrollBar.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// NULs and surrogates without their partner never enter the text.
KString CleanText(const KString& text)
{
    KString clean;
    const int n = text.Length();
    for (int i = 0; i < n; ++i)
    {
        const char16_t c = text[i];
        if (c == 0 || IsLow(c))
            continue;
        if (IsHigh(c))
        {
            if (i + 1 < n && IsLow(text[i + 1]))
            {
                clean.AppendChar(c);
                clean.AppendChar(text[++i]);
            }
            continue;
        }
        clean.AppendChar(c);
    }
    return clean;
}

// The first count units, shortened by one where the cut would split a pair.
int32_t CutWithoutSplitting(const KString& text, int32_t count)
{
    if (count <= 0)
        return 0;
    if (count >= text.Length())
        return text.Length();
    return IsHigh(text[count - 1]) ? count - 1 : count;
}

KOnNotifyParams SenderOf(KControl* control)
{
    KOnNotifyParams record;
    record.sender = control;
    return record;
}

constexpr uint32_t KeyBack = 8, KeyTab = 9, KeyEnter = 13, KeySpace = 32, KeyPageUp = 33, KeyPageDown = 34, KeyEnd = 35,
                   KeyHome = 36, KeyLeft = 37, KeyUp = 38, KeyRight = 39, KeyDown = 40, KeyDelete = 46;
std::atomic<KEdit::ContextMenuBuilder> contextMenuBuilder{nullptr};

constexpr int TextFlags = KTextLineLayout::SingleLine | KTextLineLayout::BlockCenter;
}  // namespace

KEdit::KEdit(KControl* parent, const KString& id, const KString& text, bool keyboardButton)
    : KControl(parent, id), text_(CleanText(text))
{
    TreeLock guard(this, TreeLockExclusive);
    SetControlTypeField(KControlTypeEdit);
    SetInteractiveFlag(true);
    SetLayoutRatio(GetLayoutRatioX(), 0);
    ResetSizeToStyle();
    // The bars stay hidden (and take no room) until the multi-line mode shows them.
    verticalBar_ = new KScrollBar(this, KString::FromLiteral("VScrollBar"), KScrollBar::Vertical, 0, 100, 0, 10, 1);
    verticalBar_->SetVisible(false);
    verticalBar_->OnNotify().AddHandler(this, &KEdit::OnScrollBarMoved);
    (new KLayoutRight(this))->AddControl(verticalBar_);
    horizontalBar_ = new KScrollBar(this, KString::FromLiteral("HScrollBar"), KScrollBar::Horizontal, 0, 100, 0, 10, 1);
    horizontalBar_->SetVisible(false);
    horizontalBar_->OnNotify().AddHandler(this, &KEdit::OnScrollBarMoved);
    (new KLayoutBottom(this))->AddControl(horizontalBar_);
    if (keyboardButton)
        if (KControl* button = MakeKeyboardButton())
        {
            // A button made elsewhere is no child of ours to place.
            if (button->GetParent() == this)
            {
                keyButton_ = button;
                (new KLayoutRight(this))->AddControl(keyButton_);
                SetKeyButtonShown();
            }
        }
}

KEdit::~KEdit()
{
    delete contextMenu_;
    contextMenu_ = nullptr;
}

// ---------------------------------------------------------------- text and positions

KString KEdit::GetText() const
{
    TreeLock guard(this, TreeLockShared);
    return text_;
}

void KEdit::SetText(const KString& text)
{
    TreeLock guard(this, TreeLockExclusive);
    KString clean = CleanText(text);
    clean = clean.Mid(0, CutWithoutSplitting(clean, maxLength_));
    // Ordinal comparison: a change of letter case is a change.
    if (clean == text_)
        return;
    text_ = clean;
    cursor_ = Snap(std::clamp(cursor_, 0, text_.Length()));
    pendingHigh_ = 0;
    TextChanged();
    ClearSelection();
    Invalidate();
}

void KEdit::SetMaxLength(int32_t length)
{
    TreeLock guard(this, TreeLockExclusive);
    length = std::max(length, 0);
    if (length == maxLength_)
        return;
    maxLength_ = length;
    if (text_.Length() > length)
    {
        text_ = text_.Mid(0, CutWithoutSplitting(text_, length));
        cursor_ = std::min(cursor_, text_.Length());
        anchor_ = std::min(anchor_, text_.Length());
        TextChanged();
        Invalidate();
    }
}

void KEdit::SetCursorPos(int32_t index)
{
    TreeLock guard(this, TreeLockExclusive);
    const int32_t clamped = Snap(std::clamp(index, 0, text_.Length()));
    // Without a selection the anchor stands on the cursor, so that Shift and a key select from there.
    if (selectionEnd_ < 0)
        anchor_ = clamped;
    if (clamped == cursor_)
        return;
    cursor_ = clamped;
    Invalidate();
}

void KEdit::SetSelection(int32_t anchor, int32_t end)
{
    TreeLock guard(this, TreeLockExclusive);
    if (anchor == anchor_ && end == selectionEnd_)
        return;
    anchor_ = anchor;
    selectionEnd_ = end;
    Invalidate();
}

void KEdit::ClearSelection()
{
    TreeLock guard(this, TreeLockExclusive);
    if (selectionEnd_ >= 0)
        Invalidate();
    selectionEnd_ = -1;
    anchor_ = cursor_;
}

void KEdit::ExtendSelection()
{
    TreeLock guard(this, TreeLockExclusive);
    if (selectionEnd_ == cursor_)
        return;
    selectionEnd_ = cursor_;
    Invalidate();
}

bool KEdit::GetSelectionRange(int32_t& first, int32_t& last) const
{
    TreeLock guard(this, TreeLockShared);
    const int64_t a = anchor_, e = selectionEnd_;
    const int64_t top = int64_t(text_.Length()) - 1;
    first = int32_t(std::clamp<int64_t>(std::min(a, e), -1, top));
    last = int32_t(std::clamp<int64_t>(std::max(a, e) - 1, -1, top));
    if (selectionEnd_ < 0 || top < 0)
        return false;
    first = std::max(first, 0);
    return first <= last;
}

void KEdit::SetFilter(const KCharFilter::Interface* filter)
{
    TreeLock guard(this, TreeLockExclusive);
    if (filter == nullptr)
        filter = KCharFilter::AllFilter;
    if (filter == filter_)
        return;
    filter_ = filter;
    UpdateLayout();
}

void KEdit::SetMaskChar(char16_t mask)
{
    TreeLock guard(this, TreeLockExclusive);
    // A surrogate half shown alone would be no character at all.
    mask_ = IsHigh(mask) || IsLow(mask) ? char16_t(0x25CF) : mask;
    Invalidate();
}

void KEdit::SetHintText(const KString& hint)
{
    TreeLock guard(this, TreeLockExclusive);
    hint_ = CleanText(hint);
    Invalidate();
}

void KEdit::SetReadOnly(bool on)
{
    TreeLock guard(this, TreeLockExclusive);
    editFlags_ = on ? (editFlags_ | EditReadOnly) : (editFlags_ & ~EditReadOnly);
    SetKeyButtonShown();
}

void KEdit::SetMinimumRows(int32_t rows)
{
    TreeLock guard(this, TreeLockExclusive);
    rows = std::max(rows, 1);
    if (rows == minimumRows_)
        return;
    minimumRows_ = rows;
    UpdateLayout();
}

void KEdit::SetCenterText(bool on)
{
    TreeLock guard(this, TreeLockExclusive);
    const uint8_t before = editFlags_;
    editFlags_ = on ? (editFlags_ | EditCenterText) : (editFlags_ & ~EditCenterText);
    if (before != editFlags_)
        Invalidate();
}

void KEdit::SetClipboardEnabled(bool on)
{
    TreeLock guard(this, TreeLockExclusive);
    editFlags_ = on ? (editFlags_ | EditClipboard) : (editFlags_ & ~EditClipboard);
}

int32_t KEdit::Snap(int32_t index) const
{
    if (index > 0 && index < text_.Length() && IsLow(text_[index]) && IsHigh(text_[index - 1]))
        return index - 1;
    return index;
}

int32_t KEdit::PreviousIndex(int32_t index) const
{
    if (index <= 0)
        return 0;
    return Snap(index - 1);
}

int32_t KEdit::NextIndex(int32_t index) const
{
    if (index >= text_.Length())
        return text_.Length();
    return index + 1 < text_.Length() && IsHigh(text_[index]) && IsLow(text_[index + 1]) ? index + 2 : index + 1;
}

bool KEdit::IsWordChar(char16_t c)
{
    const char16_t base = KChar::ToBaseLetter(c);
    return (base >= u'a' && base <= u'z') || (base >= u'A' && base <= u'Z') || (base >= u'0' && base <= u'9');
}

int32_t KEdit::WordLeft(int32_t index) const
{
    // Over the blanks and punctuation before the cursor, then to the start of the word.
    while (index > 0 && !IsWordChar(text_[index - 1]))
        index = PreviousIndex(index);
    while (index > 0 && IsWordChar(text_[index - 1]))
        --index;
    return index;
}

int32_t KEdit::WordRight(int32_t index) const
{
    const int32_t n = text_.Length();
    while (index < n && IsWordChar(text_[index]))
        ++index;
    while (index < n && !IsWordChar(text_[index]))
        index = NextIndex(index);
    return index;
}

void KEdit::MoveCursor(int32_t index, bool extend)
{
    cursor_ = Snap(std::clamp(index, 0, text_.Length()));
    if (extend)
    {
        if (selectionEnd_ < 0)
            anchor_ = std::clamp(anchor_, 0, text_.Length());
        selectionEnd_ = cursor_;
    }
    else
    {
        selectionEnd_ = -1;
        anchor_ = cursor_;
    }
    EnsureCursorVisible();
    Invalidate();
}

// ---------------------------------------------------------------- editing

void KEdit::DeleteSelection()
{
    TreeLock guard(this, TreeLockExclusive);
    int32_t first = 0, last = 0;
    if (!GetSelectionRange(first, last))
    {
        if (selectionEnd_ >= 0)
            ClearSelection();
        return;
    }
    // A range ending inside a pair takes the whole pair.
    first = Snap(first);
    last = NextIndex(Snap(last)) - 1;
    text_.Delete(first, last - first + 1);
    cursor_ = first;
    ClearSelection();
    TextChanged();
    Invalidate();
}

void KEdit::InsertChar(char16_t character, char16_t low)
{
    TreeLock guard(this, TreeLockExclusive);
    DeleteSelection();
    cursor_ = Snap(std::clamp(cursor_, 0, text_.Length()));
    text_.InsertChar(cursor_, character);
    ++cursor_;
    if (low != 0)
    {
        text_.InsertChar(cursor_, low);
        ++cursor_;
    }
    anchor_ = cursor_;
    TextChanged();
    EnsureCursorVisible();
    Invalidate();
    PostNotify();
}

bool KEdit::FitsLength(int32_t units) const { return int64_t(text_.Length()) + units <= int64_t(maxLength_); }

void KEdit::TypeCharacter(char16_t c)
{
    if (IsHigh(c))
    {
        // Its low half follows as the next character unit.
        pendingHigh_ = c;
        return;
    }
    const char16_t high = pendingHigh_;
    pendingHigh_ = 0;
    if (IsReadOnly())
        return;
    if (IsLow(c))
    {
        if (high != 0 && FitsLength(2) && filter_->Accepts(high) && filter_->Accepts(c))
            InsertChar(high, c);
        return;
    }
    if (c < 32 || !FitsLength(1) || !filter_->Accepts(c))
        return;
    InsertChar(c);
}

void KEdit::AfterUserEdit()
{
    ClearSelection();
    TextChanged();
    EnsureCursorVisible();
    Invalidate();
    PostNotify();
}

bool KEdit::CopyToClipboard()
{
    KString piece;
    {
        TreeLock guard(this, TreeLockShared);
        int32_t first = 0, last = 0;
        // A masked edit holds a secret: it never leaves through the clipboard.
        if (mask_ != 0 || !GetSelectionRange(first, last))
            return false;
        first = Snap(first);
        last = NextIndex(Snap(last)) - 1;
        piece = text_.Mid(first, last - first + 1);
    }
    try
    {
        KClipboardPutText(piece);
        return true;
    }
    catch (const KException& e)
    {
        KShowErrorDialog(e.GetMessage(), 0, this, KString());
        return false;
    }
}

void KEdit::PasteFromClipboard()
{
    KString pasted;
    try
    {
        pasted = KClipboardGetText();
    }
    catch (const KException& e)
    {
        KShowErrorDialog(e.GetMessage(), 0, this, KString());
        return;
    }
    TreeLock guard(this, TreeLockExclusive);
    DeleteSelection();
    if (text_.Length() >= maxLength_)
        return;
    KString accepted;
    const KString clean = CleanText(pasted);
    const bool multiLine = IsMultiLine();
    for (int i = 0; i < clean.Length(); ++i)
    {
        char16_t c = clean[i];
        if (multiLine)
        {
            // Lines keep their breaks and TABs: CR LF and a lone CR are one line feed, the other
            // control characters become blanks.
            if (c == u'\r')
            {
                if (i + 1 < clean.Length() && clean[i + 1] == u'\n')
                    continue;
                c = u'\n';
            }
            else if (c < 32 && c != u'\n' && c != u'\t')
                c = u' ';
        }
        // One line: line feeds, TABs and the other control characters become blanks.
        else if (c <= 32)
            c = u' ';
        if (IsHigh(c))
        {
            if (filter_->Accepts(c) && filter_->Accepts(clean[i + 1]))
            {
                accepted.AppendChar(c);
                accepted.AppendChar(clean[i + 1]);
            }
            ++i;
            continue;
        }
        if (filter_->Accepts(c))
            accepted.AppendChar(c);
    }
    const int32_t room = maxLength_ - text_.Length();
    accepted = accepted.Mid(0, CutWithoutSplitting(accepted, room));
    cursor_ = Snap(std::clamp(cursor_, 0, text_.Length()));
    text_.Insert(cursor_, accepted);
    cursor_ += accepted.Length();
    anchor_ = cursor_;
    TextChanged();
    EnsureCursorVisible();
    Invalidate();
    PostNotify();
}

// ---------------------------------------------------------------- the context menu

std::vector<KEdit::ContextItem> KEdit::GetContextItems() const
{
    TreeLock guard(this, TreeLockShared);
    const bool selection = HasSelection();
    const bool writable = !IsReadOnly();
    // A masked edit offers neither copy nor cut: its secret stays in the edit.
    const bool revealable = mask_ == 0;
    return {{"Copy", CommandCopy, selection && IsClipboardEnabled() && revealable},
            {"Paste", CommandPaste, writable && IsClipboardEnabled()},
            {"Cut", CommandCut, writable && selection && revealable},
            {"Clear", CommandClear, writable && !text_.IsEmpty()}};
}

void KEdit::OnContextMenuCommand(int32_t command)
{
    // The rows' states are checked again: the edit may have changed while the menu was open.
    bool enabled = false;
    for (const ContextItem& item : GetContextItems())
        if (item.command == command)
            enabled = item.enabled;
    if (!enabled)
        return;
    switch (command)
    {
    case CommandCopy: CopyToClipboard(); break;
    case CommandPaste: PasteFromClipboard(); break;
    case CommandCut:
    {
        TreeLock guard(this, TreeLockExclusive);
        DeleteSelection();
        AfterUserEdit();
        break;
    }
    case CommandClear:
    {
        TreeLock guard(this, TreeLockExclusive);
        text_ = KString();
        cursor_ = 0;
        firstVisible_ = 0;
        AfterUserEdit();
        break;
    }
    default: break;
    }
}

KEdit::ContextMenuBuilder KEdit::SetContextMenuBuilder(ContextMenuBuilder builder)
{
    return contextMenuBuilder.exchange(builder);
}

void KEdit::SetContextMenu(KControl* menu)
{
    TreeLock guard(this, TreeLockExclusive);
    if (menu == contextMenu_)
        return;
    delete contextMenu_;
    contextMenu_ = menu;
}

// ---------------------------------------------------------------- measuring and painting

KString KEdit::DisplayText() const
{
    if (mask_ == 0 || IsMultiLine())
        return text_;
    KString shown;
    shown.AppendRepeated(mask_, text_.Length());
    return shown;
}

KFont* KEdit::Font(KDrawer* drawer) { return drawer != nullptr ? drawer->GetStdFont(-1) : nullptr; }

int32_t KEdit::TextWidth(KFont* font, const KString& text, int32_t from, int32_t to)
{
    if (font == nullptr || to <= from)
        return 0;
    return font->GetTextWidth(text.Mid(from, to - from));
}

KRect KEdit::GetTextRect(const KRect& clientRect) { return clientRect; }

void KEdit::ScrollToCursor(KFont* font, int32_t width)
{
    const KString shown = DisplayText();
    firstVisible_ = std::clamp(firstVisible_, 0, shown.Length());
    if (cursor_ < firstVisible_)
        firstVisible_ = cursor_;
    if (TextWidth(font, shown, firstVisible_, cursor_) <= width)
        return;
    // Walks back from the cursor by the characters' widths, so that a long text costs one pass.
    int32_t first = cursor_;
    int64_t used = 0;
    while (first > firstVisible_)
    {
        const int32_t before = PreviousIndex(first);
        used += TextWidth(font, shown, before, first);
        if (used > width)
            break;
        first = before;
    }
    firstVisible_ = first;
    // Pairs that kern may make the run wider than its characters.
    while (firstVisible_ < cursor_ && TextWidth(font, shown, firstVisible_, cursor_) > width)
        firstVisible_ = NextIndex(firstVisible_);
}

int32_t KEdit::PositionFromPoint(int32_t x, int32_t y)
{
    KScopedDrawer scoped(this);
    TreeLock guard(this, TreeLockShared);
    if (IsCenterText())
        return cursor_;
    KFont* font = Font(scoped.Get());
    if (font == nullptr)
        return cursor_;
    const KRect area = GetTextRect(GetClientRect());
    if (IsMultiLine())
        return LinePositionFromPoint(font, area, x, y);
    const KString shown = DisplayText();
    int32_t first = std::clamp(firstVisible_, 0, shown.Length());
    int32_t rest = x - area.left;
    if (rest < 0)
    {
        while (first > 0 && rest < 0)
        {
            const int32_t before = PreviousIndex(first);
            rest += TextWidth(font, shown, before, first);
            first = before;
        }
        return first;
    }
    int32_t index = first;
    while (index < shown.Length())
    {
        const int32_t next = NextIndex(index);
        if (TextWidth(font, shown, first, next) > rest)
            break;
        index = next;
    }
    return index;
}

void KEdit::Paint(KDrawer* drawer)
{
    if (drawer == nullptr)
        return;
    KColor colour = 0;
    GetStyleColor(colour, 0);
    TreeLock guard(this, TreeLockShared);
    KFont* font = Font(drawer);
    if (font == nullptr)
        return;
    const KRect area = GetTextRect(GetClientRect());
    KClipRectGuard clip(*drawer, area, true);
    const KString shown = DisplayText();
    const int align = IsCenterText() ? KTextLineLayout::AlignCenter : KTextLineLayout::AlignLeft;
    if (shown.IsEmpty())
    {
        selectionEnd_ = -1;
        anchor_ = cursor_;
        if (!HasFocus())
        {
            if (!hint_.IsEmpty())
                drawer->AlignedTextOut(drawer->GetStdFont(KStdFontItalic), area, hint_, TextFlags | align, colour,
                                       KColorOp::Alphablend);
            return;
        }
    }
    if (IsMultiLine())
    {
        PaintLines(drawer, font, area, colour);
        return;
    }
    ScrollToCursor(font, area.right - area.left);
    const int32_t first = firstVisible_;
    const int32_t shownWidth = TextWidth(font, shown, first, shown.Length());
    // Centred text starts where the aligned drawing puts it.
    int32_t left = area.left;
    if (IsCenterText())
        left = area.left + std::max(0, (area.right - area.left + 1 - shownWidth) / 2);
    drawer->AlignedTextOut(font, area, shown.Mid(first), TextFlags | align, colour, KColorOp::Alphablend);
    int32_t selFirst = 0, selLast = 0;
    if (GetSelectionRange(selFirst, selLast))
    {
        const int32_t from = std::max(selFirst, first);
        const int32_t to = selLast + 1;
        if (to > from)
        {
            const int32_t x1 = left + TextWidth(font, shown, first, from);
            const int32_t x2 = x1 + TextWidth(font, shown, from, to) - 1;
            drawer->FillRectangle(KRect{x1, area.top, x2, area.bottom}, colour, KColorOp::Invert);
        }
    }
    if (caretPhase_)
    {
        const int32_t x = left + TextWidth(font, shown, first, cursor_);
        drawer->FillRectangle(KRect{x, area.top, x, area.bottom}, colour, KColorOp::Invert);
    }
}

void KEdit::GetMinimalSize(int32_t& /*width*/, int32_t& height)
{
    KScopedDrawer scoped(this);
    TreeLock guard(this, TreeLockShared);
    KFont* font = Font(scoped.Get());
    const int64_t line = font != nullptr ? font->GetLineHeight() : 0;
    height = int32_t(std::min<int64_t>(line * std::max(minimumRows_, 1), NoLimit));
}

int32_t KEdit::GetStretchFlags() { return IsMultiLine() ? 3 : 1; }

int32_t KEdit::GetCursor(int32_t, int32_t, void** handle)
{
    if (handle != nullptr)
        *handle = nullptr;
    return KStdCursorIBeam;
}

void KEdit::OnTimer()
{
    TreeLock guard(this, TreeLockExclusive);
    caretPhase_ = !caretPhase_;
    Invalidate();
}

// ---------------------------------------------------------------- input

int32_t KEdit::OnKeyDown(const KSystemEvent& event)
{
    const bool ctrl = (event.modifiers & KSystemEvent::ModifierControl) != 0;
    const bool shift = (event.modifiers & KSystemEvent::ModifierShift) != 0;
    const bool readOnly = IsReadOnly();
    const uint32_t key = event.key;
    if (IsMultiLine())
    {
        const int32_t handled = OnLineKeyDown(key, shift);
        if (handled >= 0)
            return handled;
    }
    switch (key)
    {
    case KeyBack:
    case KeyDelete:
        if (readOnly)
            return 0;
        if (HasSelection())
            DeleteSelection();
        else if (key == KeyBack && cursor_ > 0)
        {
            const int32_t before = PreviousIndex(cursor_);
            text_.Delete(before, cursor_ - before);
            cursor_ = before;
        }
        else if (key == KeyDelete && cursor_ < text_.Length())
            text_.Delete(cursor_, NextIndex(cursor_) - cursor_);
        AfterUserEdit();
        return 1;
    case KeyTab:
        if (readOnly || !ctrl)
            return 0;
        // The maximum length holds for a TAB too; the filter does not apply to it.
        if (FitsLength(1))
            InsertChar(u'\t');
        return 1;
    case KeyEnter:
        if (readOnly)
            return 0;
        if (onEnter_.GetHandlerCount() == 0)
            return 0;
        onEnter_.Post(SenderOf(this));
        return 1;
    case KeySpace: return readOnly ? 0 : 1;
    case KeyPageUp:
    case KeyPageDown:
    case KeyUp:
    case KeyDown: return 0;
    case KeyEnd: MoveCursor(text_.Length(), shift); return 1;
    case KeyHome: MoveCursor(0, shift); return 1;
    case KeyLeft:
    case KeyRight:
    {
        const bool left = key == KeyLeft;
        if (!shift && HasSelection())
        {
            // Without Shift a selection collapses to its edge on the key's side.
            const int32_t a = std::clamp(anchor_, 0, text_.Length());
            const int32_t e = std::clamp(selectionEnd_, 0, text_.Length());
            MoveCursor(left ? std::min(a, e) : std::max(a, e), false);
        }
        else if (left)
            MoveCursor(ctrl ? WordLeft(cursor_) : PreviousIndex(cursor_), shift);
        else
            MoveCursor(ctrl ? WordRight(cursor_) : NextIndex(cursor_), shift);
        return 1;
    }
    default: break;
    }
    if (ctrl && key == 'A')
    {
        anchor_ = 0;
        cursor_ = text_.Length();
        selectionEnd_ = cursor_;
        Invalidate();
        return 1;
    }
    if (ctrl && key == 'C')
    {
        if (IsClipboardEnabled())
            CopyToClipboard();
        return 1;
    }
    if (ctrl && key == 'X')
    {
        // Cut is a copy and a delete; a masked edit refuses both halves.
        if (!readOnly && IsClipboardEnabled() && mask_ == 0 && HasSelection())
        {
            // A failed copy keeps the text: the cut would otherwise lose it.
            if (CopyToClipboard())
            {
                DeleteSelection();
                AfterUserEdit();
            }
        }
        return 1;
    }
    if (ctrl && key == 'V' && !readOnly)
    {
        if (IsClipboardEnabled())
            PasteFromClipboard();
        return 1;
    }
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return readOnly ? 0 : 1;
    return 0;
}

bool KEdit::KeyUpConsumed(const KSystemEvent& event) const
{
    if (IsReadOnly())
        return false;
    const bool ctrl = (event.modifiers & KSystemEvent::ModifierControl) != 0;
    const uint32_t key = event.key;
    switch (key)
    {
    case KeyBack:
    case KeySpace:
    case KeyEnd:
    case KeyHome:
    case KeyLeft:
    case KeyRight:
    case KeyDelete: return true;
    case KeyEnter: return IsMultiLine() || onEnter_.GetHandlerCount() > 0;
    case KeyUp:
    case KeyDown: return IsMultiLine();
    default: break;
    }
    if (ctrl && (key == 'A' || key == 'C' || key == 'V' || key == 'X'))
        return true;
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
}

void KEdit::SelectWordAt(int32_t index)
{
    int32_t a = index, e = index;
    while (a > 0 && IsWordChar(text_[a - 1]))
        --a;
    while (e < text_.Length() && IsWordChar(text_[e]))
        ++e;
    cursor_ = index;
    anchor_ = a;
    selectionEnd_ = e;
    EnsureCursorVisible();
    Invalidate();
}

int32_t KEdit::OnEvent(KSystemEvent& event)
{
    const int32_t x = event.x - GetWindowPositionX();
    const int32_t y = event.y - GetWindowPositionY();
    const bool shift = (event.modifiers & KSystemEvent::ModifierShift) != 0;
    switch (event.kind)
    {
    case KSystemEvent::KeyDown:
    {
        TreeLock guard(this, TreeLockExclusive);
        if (OnKeyDown(event) != 0)
            return 1;
        break;
    }
    case KSystemEvent::KeyUp:
        if (KeyUpConsumed(event))
            return 1;
        break;
    case KSystemEvent::Character:
    {
        TreeLock guard(this, TreeLockExclusive);
        TypeCharacter(event.character);
        return 1;
    }
    case KSystemEvent::LeftButtonDown:
    {
        const int32_t index = PositionFromPoint(x, y);
        TreeLock guard(this, TreeLockExclusive);
        KControl::OnEvent(event);
        MoveCursor(index, shift);
        return 1;
    }
    case KSystemEvent::MouseMove:
        if (GetLeftPressedFlag())
        {
            const int32_t index = PositionFromPoint(x, y);
            TreeLock guard(this, TreeLockExclusive);
            MoveCursor(index, true);
            return 1;
        }
        break;
    case KSystemEvent::LeftDoubleClick:
    {
        const int32_t index = PositionFromPoint(x, y);
        TreeLock guard(this, TreeLockExclusive);
        SelectWordAt(index);
        return 1;
    }
    case KSystemEvent::MouseWheel:
        // A block of lines scrolls by its bar; one line leaves the wheel to the parent.
        if (IsMultiLine() && verticalBar_ != nullptr && verticalBar_->IsReallyVisible())
        {
            verticalBar_->OnEvent(event);
            return 1;
        }
        break;
    case KSystemEvent::RightButtonDown:
    case KSystemEvent::RightDoubleClick: return 1;
    case KSystemEvent::RightButtonUp:
        if (ContextMenuBuilder builder = contextMenuBuilder.load())
            builder(*this, GetContextItems());
        return 1;
    case KSystemEvent::FocusGained:
    {
        TreeLock guard(this, TreeLockExclusive);
        caretPhase_ = true;
        StartTimer(BlinkPeriodMs);
        Invalidate();
        break;
    }
    case KSystemEvent::FocusLost:
    {
        TreeLock guard(this, TreeLockExclusive);
        caretPhase_ = false;
        pendingHigh_ = 0;
        StopTimer();
        Invalidate();
        break;
    }
    default: break;
    }
    return KControl::OnEvent(event);
}

// ---------------------------------------------------------------- descriptions, state, help

void KEdit::LoadFromXml(KXMLItem* element)
{
    KControl::LoadFromXml(element);
    if (element == nullptr)
        return;
    TreeLock guard(this, TreeLockExclusive);
    const auto flag = [&](const char* name, uint8_t bit) {
        const int32_t value = KReadIntAttribute(element, name, (editFlags_ & bit) != 0 ? 1 : 0);
        editFlags_ = value != 0 ? (editFlags_ | bit) : (editFlags_ & ~bit);
    };
    SetWrapLines(KReadIntAttribute(element, "wraplines", IsWrapLines() ? 1 : 0) != 0);
    SetReadOnly(KReadIntAttribute(element, "readonly", IsReadOnly() ? 1 : 0) != 0);
    SetMultiLine(KReadIntAttribute(element, "multiline", IsMultiLine() ? 1 : 0) != 0);
    const bool centred = IsCenterText();
    flag("centertext", EditCenterText);
    if (centred != IsCenterText())
        Invalidate();
    SetMaxLength(KReadIntAttribute(element, "maxlength", maxLength_));
    if (element->FindAttribute(KString::FromLiteral("text")) >= 0)
        SetText(element->GetAttributeOrDefault(KString::FromLiteral("text"), text_));
    SetCursorPos(KReadIntAttribute(element, "cursorpos", cursor_));
    const KString mask = element->GetAttributeOrDefault(KString::FromLiteral("showchar"), KString());
    if (!mask.IsEmpty() && mask[0] != 0)
        SetMaskChar(mask[0]);
    int32_t first = 0, last = 0;
    GetSelectionRange(first, last);
    SetSelection(KReadIntAttribute(element, "selectionstart", first), KReadIntAttribute(element, "selectionend", last));
    if (element->FindAttribute(KString::FromLiteral("filter")) >= 0)
    {
        const KString name = element->GetAttributeOrDefault(KString::FromLiteral("filter"), KString());
        if (KStringUtils::CompareNoCase(name, KString::FromLiteral("int")) == 0)
            SetFilter(KCharFilter::IntegerFilter);
        else if (KStringUtils::CompareNoCase(name, KString::FromLiteral("float")) == 0)
            SetFilter(KCharFilter::FloatFilter);
        else
            SetFilter(KCharFilter::AllFilter);
    }
}

bool KEdit::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    TreeLock guard(this, TreeLockShared);
    KControl::SaveState(element);
    // A password never goes into a state file.
    if (mask_ == 0)
        element->SetAttribute(KString::FromLiteral("text"), text_);
    return true;
}

void KEdit::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    {
        TreeLock guard(this, TreeLockExclusive);
        KControl::LoadState(element);
        if (mask_ == 0)
            SetText(element->GetAttributeOrDefault(KString::FromLiteral("text"), text_));
    }
    OnStateLoaded().Fire(SenderOf(this));
}

void KEdit::GetHelpText(KXMLItem* element)
{
    KControl::GetHelpText(element);
    KAddControlClassHelp(element, "Edit",
                         "Edit control provides standard way to specify any kind of text string. It can have limited "
                         "length or limited set of allowed characters. ",
                         {"<control>Shift+arrows/home/end</control> modifies selection.",
                          "<control>Ctrl+C</control> copies selected text to clipboard.",
                          "<control>Ctrl+V</control> pastes text from clipboard replacing selected text or inserting "
                          "it into current cursor position.",
                          "<control>Ctrl+A</control> selects the whole text.",
                          "<control>Ctrl+Tab</control> inserts a tabulator character. This combination is provided "
                          "because tab key alone moves keyboard focus to the next control."});
}

bool KEdit::HasHelp() { return true; }
