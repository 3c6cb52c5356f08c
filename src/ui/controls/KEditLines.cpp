// The multi-line mode of KEdit: line records, wrapping, the two scroll bars, hit testing and
// painting over lines, the vertical keys and Enter, and the keyboard button's seam.
#include <algorithm>
#include <atomic>

#include "graphics/KDrawer.h"
#include "graphics/KFont.h"
#include "graphics/KTextLineLayout.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KScrollBar.h"

namespace
{
// A character beyond U+FFFF takes two units: U+1F600 is stored as D83D DE00, so its first unit
// passes this test and its second passes IsLow.
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

constexpr uint32_t KeyEnter = 13, KeyPageUp = 33, KeyPageDown = 34, KeyEnd = 35, KeyHome = 36, KeyUp = 38, KeyDown = 40;

// The first slice of the rest that the wrap measure looks at; it doubles while the whole slice
// fits, so that a long text is not copied once per line.
constexpr int32_t WrapSlice = 256;

// The one factory slot, shared by all edits. It is atomic because installing a factory and making
// a button take no common lock.
std::atomic<KEdit::KeyboardButtonFactory>& Factory()
{
    static std::atomic<KEdit::KeyboardButtonFactory> factory{nullptr};
    return factory;
}
}  // namespace

KEdit::KeyboardButtonFactory KEdit::SetKeyboardButtonFactory(KeyboardButtonFactory factory)
{
    // The exchange stores the new factory and fetches the old one in a single step, so two
    // concurrent installs cannot both get the same predecessor.
    return Factory().exchange(factory);
}

KControl* KEdit::MakeKeyboardButton()
{
    // Loaded once, so the null test and the call use the same pointer even if another factory is
    // installed in between.
    KeyboardButtonFactory factory = Factory().load();
    return factory != nullptr ? factory(*this) : nullptr;
}

void KEdit::SetKeyButtonShown()
{
    if (keyButton_ != nullptr)
        keyButton_->SetVisible(!IsReadOnly());
}

// ---------------------------------------------------------------- switching the mode

void KEdit::SetMultiLine(bool on)
{
    // WrapLines and UpdateScrollBars take this lock again further down, so the code relies on the
    // lock nesting within one thread.
    TreeLock guard(this, TreeLockExclusive);
    if (on != IsMultiLine())
    {
        editFlags_ = on ? (editFlags_ | EditMultiLine) : (editFlags_ & ~EditMultiLine);
        // The scroll positions of one mode mean nothing in the other, so both kinds start again
        // from the beginning of the text.
        firstVisible_ = 0;
        firstVisibleLine_ = 0;
        horizontalOffset_ = 0;
        // When the mode was switched off, this only empties the line records.
        WrapLines();
        Invalidate();
    }
    // Runs even when the mode did not change, and also covers the early return in WrapLines, which
    // leaves the bars alone when there is no font or no usable rectangle yet.
    UpdateScrollBars();
}

void KEdit::SetWrapLines(bool on)
{
    TreeLock guard(this, TreeLockExclusive);
    if (on == IsWrapLines())
        return;
    // A single-line edit only stores the flag; it takes effect when the multi-line mode is
    // switched on.
    editFlags_ = on ? (editFlags_ | EditWrapLines) : (editFlags_ & ~EditWrapLines);
    horizontalOffset_ = 0;
    if (IsMultiLine())
    {
        WrapLines();
        Invalidate();
    }
}

// The line records are indices into the text, so after a change they no longer match it until they
// are rebuilt here.
void KEdit::TextChanged()
{
    if (IsMultiLine())
        WrapLines();
}

void KEdit::Layout()
{
    // The base layout has to come first: WrapLines measures the text rectangle, which is derived
    // from the client rectangle.
    KControl::Layout();
    TreeLock guard(this, TreeLockExclusive);
    if (IsMultiLine())
        WrapLines();
    else
        UpdateScrollBars();
}

// ---------------------------------------------------------------- line layout

int32_t KEdit::Advance(KFont* font, int32_t from, int32_t to) const
{
    if (font == nullptr)
        return 0;
    const int32_t spacing = font->GetCharacterSpacing();
    // Summed in 64 bits and clamped only at the end, so a very long line cannot overflow. The
    // range is cut to the text, so indices outside it add nothing.
    int64_t width = 0;
    to = std::min(to, text_.Length());
    for (int32_t i = std::max(from, 0); i < to; ++i)
    {
        const char16_t c = text_[i];
        // The drawer skips control characters other than the tab without moving the pen.
        if (c < 32 && c != 9)
            continue;
        width += font->GetGlyph(c).advanceX + spacing;
    }
    return int32_t(std::clamp<int64_t>(width, -NoLimit, NoLimit));
}

// Appends one record per line feed plus one for the end of the text, so there is at least one even
// for an empty text. "ab\ncd" gives {0,2} and {3,2}; "ab\n" gives {0,2} and the empty line {3,0}.
// Without a font nothing is measured and widestLine_ keeps its value.
void KEdit::SplitAtLineFeeds(KFont* font)
{
    const int32_t n = text_.Length();
    int32_t start = 0;
    int64_t widest = 0;
    // Runs to n inclusive, so that the end of the text closes the last line just as a line feed
    // does.
    for (int32_t i = 0; i <= n; ++i)
    {
        if (i < n && text_[i] != u'\n')
            continue;
        lines_.push_back(Line{start, i - start});
        if (font != nullptr)
            widest = std::max<int64_t>(widest, Advance(font, start, i));
        start = i + 1;
    }
    if (font != nullptr)
        widestLine_ = int32_t(std::min<int64_t>(widest, NoLimit));
}

// Each turn takes at least one unit off the rest, so the loop ends. If "hello " is what fits of
// "hello world", the fit is 6, the record is {0,5} and the next line starts at 6. An empty text
// gives no record here; WrapLines adds one.
void KEdit::WrapToWidth(KFont* font, int32_t width)
{
    const int32_t n = text_.Length();
    int32_t start = 0;
    while (start < n)
    {
        const int32_t rest = n - start;
        int32_t slice = std::min(rest, WrapSlice);
        int32_t fit = 0;
        for (;;)
        {
            fit = font->GetWrapLength(text_.Mid(start, slice), width);
            // A slice that fits whole may only be the start of what fits.
            if (fit < slice || slice == rest)
                break;
            // With 1000 units left, the slices tried are 256, 512 and 1000. The doubling is done
            // in 64 bits and capped at the rest.
            slice = int32_t(std::min<int64_t>(int64_t(slice) * 2, rest));
        }
        // A character wider than the width still takes a line of its own.
        if (fit <= 0)
            fit = (rest >= 2 && IsHigh(text_[start]) && IsLow(text_[start + 1])) ? 2 : 1;
        // A cut inside a word never parts a surrogate pair: the pair moves to the next line, or
        // stays on this one when it is all the line holds.
        const int32_t end = start + fit;
        if (end < n && IsHigh(text_[end - 1]) && IsLow(text_[end]))
            fit = fit > 1 ? fit - 1 : fit + 1;
        // Tested after the surrogate adjustment, because that can extend the fit to the very end
        // of the text.
        if (fit >= rest)
        {
            // A final line feed opens an empty line, so that the cursor has a place after it:
            // "ab\n" gives {0,2} and {3,0}.
            if (text_[n - 1] == u'\n')
            {
                lines_.push_back(Line{start, rest - 1});
                lines_.push_back(Line{n, 0});
            }
            else
                lines_.push_back(Line{start, rest});
            break;
        }
        // The blank, control character or line feed that ended the line is not shown on it.
        const char16_t last = text_[start + fit - 1];
        // At most one unit is dropped. After a cut inside a word nothing is dropped, so the end of
        // this line and the start of the next are the same index.
        lines_.push_back(Line{start, last <= 32 ? fit - 1 : fit});
        start += fit;
    }
}

void KEdit::WrapLines()
{
    TreeLock guard(this, TreeLockExclusive);
    // Cleared before the mode is tested, so a single-line edit holds no records.
    lines_.clear();
    if (!IsMultiLine())
        return;
    KScopedDrawer scoped(this);
    KFont* font = Font(scoped.Get());
    const KRect area = GetTextRect(GetClientRect());
    const int64_t width = int64_t(area.right) - area.left;
    if (font == nullptr || width < 0)
    {
        // Not laid out yet: the line feeds alone give the lines until the first layout.
        SplitAtLineFeeds(nullptr);
        // The split above left at least one record, so the upper bound is not below 0, as
        // std::clamp requires.
        firstVisibleLine_ = std::clamp(firstVisibleLine_, 0, int32_t(lines_.size()) - 1);
        return;
    }
    if (IsWrapLines())
    {
        WrapToWidth(font, int32_t(std::min<int64_t>(width, NoLimit)));
        widestLine_ = 0;
    }
    else
        SplitAtLineFeeds(font);
    // In multi-line mode there is at least one record from here on; the key handling indexes the
    // records without a further test.
    if (lines_.empty())
        lines_.push_back(Line{0, 0});
    firstVisibleLine_ = std::clamp(firstVisibleLine_, 0, int32_t(lines_.size()) - 1);
    const int32_t lineHeight = std::max(font->GetLineHeight(), 1);
    // Counts whole rows only, with the bottom pixel included: top 0, bottom 99 and a line height
    // of 16 give 6.
    visibleLines_ = int32_t((int64_t(area.bottom) - area.top + 1) / lineHeight);
    // Comes last, because showing or hiding a bar leads back into this method through Layout; the
    // records and the row count are complete by then.
    UpdateScrollBars();
}

int32_t KEdit::LineOfIndex(int32_t index) const
{
    TreeLock guard(this, TreeLockShared);
    if (lines_.empty())
        return 0;
    // Lines are in text order and so are their ends: the first end at or after the index.
    const auto found = std::lower_bound(lines_.begin(), lines_.end(), index,
                                        [](const Line& line, int32_t i) { return line.start + line.length < i; });
    if (found == lines_.end())
        return int32_t(lines_.size()) - 1;
    return int32_t(found - lines_.begin());
}

// ---------------------------------------------------------------- scroll bars

void KEdit::UpdateScrollBars()
{
    TreeLock guard(this, TreeLockExclusive);
    if (verticalBar_ == nullptr || horizontalBar_ == nullptr)
        return;
    const bool multiLine = IsMultiLine();
    const bool horizontal = multiLine && !IsWrapLines();
    // Showing or hiding a bar lays the edit out again (and so rewraps) before the ranges are set
    // for the text rectangle that is left.
    verticalBar_->SetVisible(multiLine);
    horizontalBar_->SetVisible(horizontal);
    if (!multiLine)
        return;
    const KRect area = GetTextRect(GetClientRect());
    if (horizontal)
    {
        // The rectangle includes its right pixel, hence the + 1; an empty rectangle gives a page
        // of 0.
        const int32_t page = int32_t(std::clamp<int64_t>(int64_t(area.right) - area.left + 1, 0, NoLimit));
        horizontalBar_->SetParameters(0, widestLine_, horizontalOffset_, page, false);
        horizontalOffset_ = horizontalBar_->GetPosition();
    }
    else
        horizontalOffset_ = 0;
    const int32_t count = std::max<int32_t>(int32_t(lines_.size()), 1);
    verticalBar_->SetParameters(0, count - 1, firstVisibleLine_, std::max(visibleLines_, 0), false);
    firstVisibleLine_ = verticalBar_->GetPosition();
}

void KEdit::OnScrollBarMoved(KOnNotifyParams* params)
{
    TreeLock guard(this, TreeLockExclusive);
    if (!IsMultiLine() || params == nullptr)
        return;
    // The upper bound is held at 0 so that std::clamp gets a valid range even without records.
    if (params->sender == verticalBar_)
        firstVisibleLine_ = std::clamp(verticalBar_->GetPosition(), 0, std::max(int32_t(lines_.size()) - 1, 0));
    else if (params->sender == horizontalBar_ && !IsWrapLines())
        horizontalOffset_ = std::max(horizontalBar_->GetPosition(), 0);
    Invalidate();
}

// Scrolls by the least amount that shows the cursor, and does nothing when it is already in view.
void KEdit::EnsureCursorVisible()
{
    TreeLock guard(this, TreeLockExclusive);
    if (!IsMultiLine() || lines_.empty())
        return;
    const int32_t line = LineOfIndex(cursor_);
    // A rectangle lower than one line still shows the cursor's line.
    const int32_t visible = std::max(visibleLines_, 1);
    bool changed = false;
    if (line < firstVisibleLine_)
    {
        firstVisibleLine_ = line;
        changed = true;
    }
    else if (int64_t(line) >= int64_t(firstVisibleLine_) + visible)
    {
        firstVisibleLine_ = line - visible + 1;
        changed = true;
    }
    if (!IsWrapLines())
    {
        KScopedDrawer scoped(this);
        if (KFont* font = Font(scoped.Get()))
        {
            const KRect area = GetTextRect(GetClientRect());
            const int64_t width = std::max<int64_t>(int64_t(area.right) - area.left + 1, 1);
            const int64_t x = Advance(font, lines_[size_t(line)].start, cursor_);
            int64_t offset = horizontalOffset_;
            // A cursor off to the right ends up on the last pixel column: x 130 in a width of 100
            // gives offset 31.
            if (x < offset)
                offset = x;
            else if (x >= offset + width)
                offset = x - width + 1;
            if (offset != horizontalOffset_)
            {
                horizontalOffset_ = int32_t(offset);
                changed = true;
            }
        }
    }
    if (changed)
    {
        // The bars take the new offsets first and may clamp them, so the repaint uses the final
        // values.
        UpdateScrollBars();
        Invalidate();
    }
}

// ---------------------------------------------------------------- hit testing and painting

int32_t KEdit::FitOnLine(KFont* font, const Line& line, int32_t width) const
{
    const int32_t end = std::min(line.start + line.length, text_.Length());
    int64_t used = 0;
    int32_t index = line.start;
    while (index < end)
    {
        // Steps by whole characters, so the result does not end inside a surrogate pair. A
        // character counts only if all of its advance fits: with advances of 8, a width of 20
        // takes two.
        const int32_t next = std::min(NextIndex(index), end);
        used += Advance(font, index, next);
        if (used > width)
            break;
        index = next;
    }
    return index - line.start;
}

int32_t KEdit::LinePositionFromPoint(KFont* font, const KRect& area, int32_t x, int32_t y) const
{
    if (lines_.empty())
        return cursor_;
    const int64_t lineHeight = std::max(font->GetLineHeight(), 1);
    const int64_t row = (lineHeight * firstVisibleLine_ + int64_t(y) - area.top);
    // Above the first row counts as the row before it (floor, not truncation).
    const int64_t line = row >= 0 ? row / lineHeight : (row - lineHeight + 1) / lineHeight;
    const Line& hit = lines_[size_t(std::clamp<int64_t>(line, 0, int64_t(lines_.size()) - 1))];
    const int64_t column = int64_t(horizontalOffset_) + x - area.left;
    // A point left of the text becomes -1 rather than 0, so that even characters without an
    // advance are not stepped over and the line's start is returned.
    return hit.start + FitOnLine(font, hit, int32_t(std::clamp<int64_t>(column, -1, NoLimit)));
}

void KEdit::PaintLines(KDrawer* drawer, KFont* font, const KRect& area, KColor colour)
{
    if (lines_.empty())
        return;
    const int32_t lineHeight = std::max(font->GetLineHeight(), 1);
    const bool centred = IsCenterText();
    const int flags =
        KTextLineLayout::SingleLine | (centred ? KTextLineLayout::AlignCenter : KTextLineLayout::AlignLeft);
    const int64_t left = int64_t(area.left) - horizontalOffset_;
    const int64_t areaWidth = int64_t(area.right) - area.left + 1;
    int32_t selFirst = 0, selLast = -1;
    const bool selection = GetSelectionRange(selFirst, selLast);
    const int32_t caretLine = LineOfIndex(cursor_);
    const int32_t count = int32_t(lines_.size());
    for (int32_t i = std::clamp(firstVisibleLine_, 0, count - 1); i < count; ++i)
    {
        const int64_t top = int64_t(area.top) + int64_t(i - firstVisibleLine_) * lineHeight;
        // A row that is only partly inside the area is still painted; the loop stops at the first
        // one wholly below it.
        if (top > area.bottom)
            break;
        const Line& line = lines_[size_t(i)];
        const int32_t rowTop = int32_t(top), rowBottom = int32_t(std::min<int64_t>(top + lineHeight - 1, NoLimit));
        const KString piece = text_.Mid(line.start, line.length);
        const KRect row{int32_t(std::max<int64_t>(left, -NoLimit)), rowTop,
                        int32_t(std::clamp<int64_t>(left + areaWidth - 1, -NoLimit, NoLimit)), rowBottom};
        drawer->AlignedTextOut(font, row, piece, flags, colour, KColorOp::Alphablend);
        // Where the drawer starts the line: centred text as its layout centres it.
        int64_t lineLeft = left;
        // Half the free space, rounded up: an area of 100 and a text of 41 start at 30. The
        // selection and the caret are placed from this value, so it has to agree with the drawer's
        // own centring.
        if (centred)
            lineLeft += (areaWidth - Advance(font, line.start, line.start + line.length) + 1) >> 1;
        if (selection)
        {
            // The selection cut to this line's shown units, relative to its start, both ends
            // inclusive. Line {10,5} with selection 12 to 20 gives 2 to 4; a line outside the
            // selection, or an empty one, gives to < from.
            const int32_t from = std::max(selFirst - line.start, 0);
            const int32_t to = std::min(line.length - 1, selLast - line.start);
            if (to >= from)
            {
                const int64_t x1 = lineLeft + Advance(font, line.start, line.start + from);
                const int64_t x2 = x1 + Advance(font, line.start + from, line.start + to + 1) - 1;
                if (x2 >= x1)
                    drawer->FillRectangle(KRect{int32_t(std::clamp<int64_t>(x1, -NoLimit, NoLimit)), rowTop,
                                                int32_t(std::clamp<int64_t>(x2, -NoLimit, NoLimit)), rowBottom},
                                          colour, KColorOp::Invert);
            }
        }
        // Tested against a single line number, so an index shared by two lines gets one caret.
        // Inverting after the selection keeps it visible there too.
        if (caretPhase_ && i == caretLine)
        {
            const int64_t x = lineLeft + Advance(font, line.start, cursor_);
            const int32_t cx = int32_t(std::clamp<int64_t>(x, -NoLimit, NoLimit));
            drawer->FillRectangle(KRect{cx, rowTop, cx, rowBottom}, colour, KColorOp::Invert);
        }
    }
}

// ---------------------------------------------------------------- keys

void KEdit::MoveByLines(int32_t delta, bool shift)
{
    const int32_t count = int32_t(lines_.size());
    const int32_t line = LineOfIndex(cursor_);
    const int32_t target = int32_t(std::clamp<int64_t>(int64_t(line) + delta, 0, count - 1));
    if (target == line)
        return;
    KScopedDrawer scoped(this);
    KFont* font = Font(scoped.Get());
    if (font == nullptr)
        return;
    // The same pixel column on the target line.
    const Line& from = lines_[size_t(line)];
    // The column is measured afresh from the cursor on each move and not remembered: after passing
    // through an empty line the cursor continues at column 0.
    const int32_t x = Advance(font, from.start, cursor_);
    const Line& to = lines_[size_t(target)];
    MoveCursor(to.start + FitOnLine(font, to, x), shift);
}

int32_t KEdit::OnLineKeyDown(uint32_t key, bool shift)
{
    // The cases below index the records directly, so they must exist first.
    if (lines_.empty())
        WrapLines();
    const int32_t page = std::max(visibleLines_, 1);
    switch (key)
    {
    case KeyUp: MoveByLines(-1, shift); return 1;
    case KeyDown: MoveByLines(1, shift); return 1;
    case KeyPageUp: MoveByLines(-page, shift); return 1;
    case KeyPageDown: MoveByLines(page, shift); return 1;
    // Home and End work on the displayed line, not on the stretch between line feeds. End stops
    // before a blank the wrap dropped: index 5 for the first line of "hello world" broken after
    // the blank.
    case KeyHome: MoveCursor(lines_[size_t(LineOfIndex(cursor_))].start, shift); return 1;
    case KeyEnd:
    {
        const Line& line = lines_[size_t(LineOfIndex(cursor_))];
        MoveCursor(line.start + line.length, shift);
        return 1;
    }
    case KeyEnter:
        if (IsReadOnly())
            return 0;
        // A line feed is a character of the text: the maximum length holds for it too.
        if (FitsLength(1))
            InsertChar(u'\n');
        // Enter counts as handled even when the maximum length left no room for the line feed.
        return 1;
    default: return -1;
    }
}
