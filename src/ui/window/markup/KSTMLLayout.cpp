// Measuring and laying out mark-up: items stack in containers, paragraphs break their runs into
// lines (one breaker serves measuring and painting), rows share their width among cells by fixed,
// automatic and percentage widths.
#include <algorithm>
#include <climits>
#include <vector>

#include "graphics/KBitmap.h"
#include "graphics/KDrawer.h"
#include "graphics/KFont.h"
#include "ui/window/markup/KSTML.h"

// ---------------------------------------------------------------- the context

KFont* KSTMLDrawContext::Font(int32_t index) const
{
    // Any negative index means the context's default font. That default may itself be -1, which is
    // handed on for the drawer to answer.
    return drawer != nullptr ? drawer->GetStdFont(index < 0 ? defaultFont : index) : nullptr;
}

int32_t KSTMLDrawContext::FontHeight(int32_t index) const
{
    const KFont* font = Font(index);
    return font != nullptr ? font->GetLineHeight() : 0;
}

// Without a drawer sizes pass through unscaled, so measuring still gives a result.
int32_t KSTMLDrawContext::ScaleX(int32_t size) const { return drawer != nullptr ? drawer->ScaleX(size) : size; }
int32_t KSTMLDrawContext::ScaleY(int32_t size) const { return drawer != nullptr ? drawer->ScaleY(size) : size; }

// The drawer answers style metrics as its standard values; a plain drawer answers 0.
int32_t KSTMLDrawContext::Metric(int32_t index) const
{
    return drawer != nullptr ? static_cast<int32_t>(drawer->GetStdColor(index)) : 0;
}

int32_t KSTMLDrawContext::SizeX(const KSTMLSize& size) const
{
    // A percentage needs the space it is a share of, which is not known here. Callers that support
    // percentages test the kind first and work the share out themselves, as the table row does for
    // its height.
    return size.kind == KSTMLSize::Pixels   ? ScaleX(size.value)
           : size.kind == KSTMLSize::Metric ? Metric(size.metric)
                                            : 0;
}

int32_t KSTMLDrawContext::SizeY(const KSTMLSize& size) const
{
    return size.kind == KSTMLSize::Pixels   ? ScaleY(size.value)
           : size.kind == KSTMLSize::Metric ? Metric(size.metric)
                                            : 0;
}

uint32_t KSTMLDrawContext::TextColor() const { return drawer != nullptr ? drawer->GetControlColor(0) : 0; }

uint32_t KSTMLDrawContext::Color(int32_t index) const
{
    // Only -1 stands for the default colour; other indices go to the drawer as they are.
    if (index == -1)
        return defaultColor;
    return drawer != nullptr ? drawer->GetControlColor(index) : 0;
}

// ---------------------------------------------------------------- breaking lines

namespace
{

// Flattens the runs into one sequence, so that a line can start and end in the middle of a run and
// a word can go on over a change of font. The object pointers are borrowed from the paragraph,
// which must stay alive and unchanged while the elements are in use.
std::vector<KSTMLElement> Elements(KSTMLDrawContext& context, const KSTMLParagraph& p)
{
    std::vector<KSTMLElement> out;
    for (size_t r = 0; r < p.runs.size(); ++r)
    {
        const KSTMLTextRun& run = p.runs[r];
        if (run.object)
        {
            const KSTMLExtent size = run.object->GetSize(context);
            KSTMLElement e;
            // The blank is a placeholder. The breaker and the word measuring test the object
            // pointer before the character, so an image is not a place to break. Its font stays
            // null and its ascent 0.
            e.c = ' ';
            e.object = run.object.get();
            e.run = static_cast<int32_t>(r);
            e.advance = size.width;
            e.height = size.height;
            out.push_back(e);
            continue;
        }
        KFont* font = context.Font(run.font);
        for (int i = 0; i < run.text.Length(); ++i)
        {
            KSTMLElement e;
            e.c = run.text[i];
            e.run = static_cast<int32_t>(r);
            e.font = font;
            if (font != nullptr)
            {
                // The character spacing is part of each advance, the last character's included, so
                // a line's width is simply the sum of its advances.
                e.advance = font->GetGlyph(e.c).advanceX + font->GetCharacterSpacing();
                e.height = font->GetLineHeight();
                e.ascent = font->GetAscent();
            }
            out.push_back(e);
        }
    }
    return out;
}

}  // namespace

// Finds the extent of one line from the given element without changing the layout. It depends on
// the elements, the flags and the available width alone, so Begin can break everything for the
// totals and NextLine gets the same lines again. Callers pass a start inside the elements.
KSTMLLineLayout::Line KSTMLLineLayout::Break(size_t start) const
{
    const std::vector<KSTMLElement>& e = elements;
    Line line, remembered;
    line.start = start;
    if ((flags & KSTMLParagraph::SingleLine) != 0)
    {
        // Everything up to the first line feed, without a width limit; a trailing blank is not
        // drawn but keeps its advance.
        size_t i = start;
        for (; i < e.size(); ++i)
        {
            const KSTMLElement& x = e[i];
            if (x.object == nullptr && x.c == 10)
                break;
            line.width += x.advance;
            line.height = std::max(line.height, x.height);
            if (x.object == nullptr)
            {
                line.textHeight = std::max(line.textHeight, x.height);
                line.ascent = std::max(line.ascent, x.ascent);
                line.spaces += x.c == 32 || x.c == 9 ? 1 : 0;
            }
        }
        // Here the line feed is not counted as consumed. That does no harm, because Begin stops
        // after one line in this mode.
        line.consumed = line.drawn = i - start;
        if (line.drawn > 0 && e[i - 1].object == nullptr && (e[i - 1].c == 32 || e[i - 1].c == 9))
        {
            --line.drawn;
            --line.spaces;
        }
        // Marks the line as finished, so Place does not spread it when the paragraph is justified.
        line.end = true;
        // A line of objects alone has no font ascent to go by, so its ascent becomes its height
        // less one: an image 20 high gives 19.
        if (line.textHeight == 0)
            line.ascent = line.height - 1;
        return line;
    }
    bool haveBreak = false;
    int64_t w = 0;
    size_t i = start;
    for (;; ++i)
    {
        // The rest of the text fits: the whole of it goes on this line, and trailing blanks are
        // drawn and counted in the width.
        if (i == e.size())
        {
            line.end = true;
            break;
        }
        const KSTMLElement& x = e[i];
        if (x.object != nullptr)
        {
            // Tested before the height is taken over, so an object that moves to the next line
            // does not make this one taller. If a blank came earlier, the line goes back to it,
            // even when text stands directly before the object.
            if (w + x.advance > available)
                break;
            line.height = std::max(line.height, x.height);
            w += x.advance;
            continue;
        }
        line.height = std::max(line.height, x.height);
        line.textHeight = std::max(line.textHeight, x.height);
        line.ascent = std::max(line.ascent, x.ascent);
        // Each character up to the blank is a place to break, but only space and tab take room.
        if (x.c <= 32)
        {
            // The snapshot is taken before the width test, so a blank that no longer fits still
            // serves as the break. With 10 per character and 50 available, "ab cd ef" gives "ab
            // cd": at the second blank consumed is 6, drawn 5 and width 50. The snapshot also
            // keeps the heights as they were, without those of a word that moves on to the next
            // line.
            remembered = line;
            remembered.consumed = i + 1 - start;
            remembered.drawn = i - start;
            remembered.width = w;
            haveBreak = true;
            if (x.c == 10)
            {
                // The line feed is used up but not drawn: "ab" and a line feed give consumed 3 and
                // drawn 2.
                remembered.end = true;
                line = remembered;
                if (line.textHeight == 0)
                    line.ascent = line.height - 1;
                return line;
            }
            if (x.c != 9 && x.c != 32)
                continue;  // takes no room
            ++line.spaces;
        }
        if (w + x.advance > available)
            break;
        w += x.advance;
    }
    // The remembered line counts the spaces before its break character: the break itself is
    // not drawn.
    if (!line.end && haveBreak)
        line = remembered;
    else
    {
        // Either the text ended or no blank was met; in the second case the word is cut before the
        // element that did not fit. When that is the line's first element, consumed is 0, which
        // Begin takes as its signal to stop.
        line.consumed = line.drawn = i - start;
        line.width = w;
    }
    if (line.textHeight == 0)
        line.ascent = line.height - 1;
    return line;
}

// Works in two passes, because the block's vertical place and the justification of a line need the
// total height and line count before the first line can be placed. The first pass keeps the sums
// and drops the lines; NextLine then breaks them again one by one. Must run before NextLine.
void KSTMLLineLayout::Begin(KSTMLDrawContext& context, const KSTMLParagraph& paragraph, int32_t l, int32_t t, int32_t r,
                            int32_t b, uint8_t layoutFlags)
{
    elements = Elements(context, paragraph);
    left = l;
    top = t;
    right = r;
    bottom = b;
    // Both edges belong to the rectangle: left 0 and right 99 give 100. A width of 0 arrives as
    // right -1 and gives 0.
    available = int64_t(r) - l + 1;
    flags = layoutFlags;
    lineCount = 0;
    totalHeight = widest = 0;
    // A line that consumes nothing ends the paragraph (an element wider than the line).
    for (size_t at = 0; at < elements.size();)
    {
        const Line measured = Break(at);
        // Without this stop the position would not move on and the loop would not end. Elements
        // from here on are left out of the totals and are not placed.
        if (measured.consumed == 0)
            break;
        ++lineCount;
        totalHeight += measured.height;
        widest = std::max(widest, measured.width);
        if ((flags & KSTMLParagraph::SingleLine) != 0)
            break;
        at += measured.consumed;
    }
    // What the lines leave free, negative when they overflow. The shift below is held at 0 or
    // more, so a block that is too tall starts at the top and runs out at the bottom. In a box 100
    // high, 40 of text start 30 down in the middle and 60 down at the bottom.
    const int64_t free = int64_t(b) - t + 1 - totalHeight;
    nextTop = t;
    if ((flags & BlockMiddle) != 0)
        nextTop += std::max<int64_t>(free / 2, 0);
    else if ((flags & BlockBottom) != 0)
        nextTop += std::max<int64_t>(free, 0);
    // -1 means before the first line: NextLine then starts at element 0 and raises the index to 0.
    lineIndex = -1;
    line = Line{};
    if (lineCount > 0)
        NextLine();
}

bool KSTMLLineLayout::NextLine()
{
    // The limit is the line count and not the elements, since Begin may have stopped before the
    // last element.
    if (lineIndex + 1 >= lineCount)
        return false;
    // Goes on after the consumed elements, not the drawn ones, so the blank or line feed at the
    // break does not open the next line.
    const size_t at = lineIndex < 0 ? 0 : line.start + line.consumed;
    ++lineIndex;
    line = Break(at);
    y = nextTop;
    nextTop += line.height;
    // Must come after the index and the line are set, as Place reads both.
    Place();
    return true;
}

// Sets the horizontal origin and the justification of the current line. The two spreading amounts
// are cleared first so that nothing is left over from the line before.
void KSTMLLineLayout::Place()
{
    extra = remainder = 0;
    switch (flags & KSTMLParagraph::AlignmentMask)
    {
    // Half of the free room, rounded up: 100 available and a width of 41 give 30. A single line
    // wider than the box gets a negative shift and starts left of it.
    case 1: x = left + ((available - line.width + 1) >> 1); break;
    case 2: x = left + available - line.width; break;
    case 3:
        x = left;
        // The last line and a line ended by a line feed are not spread.
        if (!line.end && lineIndex + 1 < lineCount)
        {
            // The room is divided evenly first and the rest is kept for the blanks. With 17 pixels
            // of room and 11 consumed elements there are 10 gaps, so extra is 1 and remainder 7.
            // With one element there is no gap and the whole room becomes the remainder.
            const int64_t room = available - line.width;
            const int64_t gaps = int64_t(line.consumed) - 1;
            extra = gaps >= 1 ? room / gaps : 0;
            remainder = room - extra * std::max<int64_t>(gaps, 0);
        }
        break;
    default: x = left; break;
    }
}

namespace
{

// Sums are made in 64 bits and held at the 32-bit limits here, so huge or unlimited sizes saturate
// instead of wrapping round.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The font that gives a paragraph without usable lines its height; -1 leads to the default font.
int32_t FirstRunFont(const KSTMLParagraph& p) { return p.runs.empty() ? -1 : p.runs.front().font; }

}  // namespace

// ---------------------------------------------------------------- paragraphs

int32_t KSTMLParagraph::Layout(KSTMLDrawContext& context, int32_t width, int32_t available)
{
    KSTMLLineLayout layout;
    layout.Begin(context, *this, 0, 0, Clamp32(int64_t(width) - 1), Clamp32(int64_t(available) - 1), flags);
    // An empty paragraph, or one whose first element does not fit, still takes the height of one
    // line. The available height does not change the result, as it only moves the place of the
    // lines.
    height = layout.lineCount == 0 || layout.totalHeight == 0 ? context.FontHeight(FirstRunFont(*this))
                                                              : Clamp32(layout.totalHeight);
    return height;
}

int32_t KSTMLParagraph::GetHeightForWidth(KSTMLDrawContext& context, int32_t width, int32_t* widest)
{
    // Uses a layout of its own and leaves the item's height alone, so it can be called for trial
    // widths without disturbing what Layout stored.
    KSTMLLineLayout layout;
    layout.Begin(context, *this, 0, 0, Clamp32(int64_t(width) - 1), INT32_MAX - 1, flags);
    if (widest != nullptr)
        *widest = Clamp32(layout.widest);
    return layout.lineCount == 0 || layout.totalHeight == 0 ? context.FontHeight(FirstRunFont(*this))
                                                            : Clamp32(layout.totalHeight);
}

int32_t KSTMLParagraph::GetMinimalWidth(KSTMLDrawContext& context)
{
    KSTMLLineLayout layout;
    if ((flags & SingleLine) != 0)
    {
        // A single line cannot break, so its least width is its full width, measured with
        // practically no limit.
        layout.Begin(context, *this, 0, 0, INT32_MAX - 1, INT32_MAX - 1, flags);
        return Clamp32(layout.widest);
    }
    // The least width is that of the longest piece without a break. An image counts as part of the
    // word it touches. With 10 per character, "ab cde" gives 30.
    int64_t widest = 0, word = 0;
    for (const KSTMLElement& e : Elements(context, *this))
    {
        // The same test as in the breaker. If the two differed, the minimal width could be too
        // small and words would be cut.
        if (e.object == nullptr && e.c <= 32)
        {
            word = 0;
            continue;
        }
        word += e.advance;
        widest = std::max(widest, word);
    }
    return Clamp32(widest);
}

int32_t KSTMLParagraph::GetMinimalHeight(KSTMLDrawContext& context)
{
    int32_t largest = 0;
    for (const KSTMLTextRun& run : runs)
        largest = std::max(largest, context.FontHeight(run.font));
    return largest != 0 ? largest : context.FontHeight(FirstRunFont(*this));
}

// ---------------------------------------------------------------- containers

int32_t KSTMLContainer::Layout(KSTMLDrawContext& context, int32_t width, int32_t available)
{
    int64_t used = 0;
    // Each child is offered what the ones before it left, which can fall below 0 once they
    // overflow. With 100 available, children of 60 and 50 are offered 100 and 40.
    for (const auto& child : children)
        used += child->Layout(context, width, Clamp32(available - used));
    // Only the container's own height is cut to the space; the children keep the heights they
    // stored.
    height = Clamp32(std::min<int64_t>(used, available));
    return height;
}

int32_t KSTMLContainer::GetHeightForWidth(KSTMLDrawContext& context, int32_t width, int32_t* widest)
{
    int64_t sum = 0;
    int32_t wide = 0;
    for (const auto& child : children)
    {
        // The children get a variable of this loop and not the caller's pointer, which may be null
        // and would hold the last child's width instead of the largest.
        int32_t w = 0;
        sum += child->GetHeightForWidth(context, width, &w);
        wide = std::max(wide, w);
    }
    if (widest != nullptr)
        *widest = wide;
    return Clamp32(sum);
}

int32_t KSTMLContainer::GetMinimalWidth(KSTMLDrawContext& context)
{
    int32_t widest = 0;
    for (const auto& child : children)
        widest = std::max(widest, child->GetMinimalWidth(context));
    return widest;
}

int32_t KSTMLContainer::GetMinimalHeight(KSTMLDrawContext& context)
{
    int64_t sum = 0;
    for (const auto& child : children)
        sum += child->GetMinimalHeight(context);
    return Clamp32(sum);
}

KSTMLDrawContext KSTMLContainer::MakeContext(KDrawer& drawer, int32_t fontIndex)
{
    KSTMLDrawContext context;
    // Null unless this container is the document itself. Images named by a table key then find no
    // picture, while standard icons and bitmaps still come from the drawer.
    context.document = dynamic_cast<KSTML*>(this);
    context.drawer = &drawer;
    // -1 stays: the drawer answers it with the font of the control it draws.
    context.defaultFont = fontIndex;
    context.defaultColor = drawer.GetControlColor(0);
    return context;
}

int32_t KSTMLContainer::MeasureHeight(KDrawer& drawer, int32_t width, int32_t* widest, int32_t fontIndex)
{
    KSTMLDrawContext context = MakeContext(drawer, fontIndex);
    return GetHeightForWidth(context, width, widest);
}

int32_t KSTMLContainer::MeasureMinimalWidth(KDrawer& drawer, int32_t fontIndex)
{
    KSTMLDrawContext context = MakeContext(drawer, fontIndex);
    return GetMinimalWidth(context);
}

int32_t KSTMLContainer::MeasureMinimalHeight(KDrawer& drawer, int32_t fontIndex)
{
    KSTMLDrawContext context = MakeContext(drawer, fontIndex);
    return GetMinimalHeight(context);
}

// Relies on the height not growing as the width grows. hi is the answer throughout: it starts as
// the natural width and is replaced only by trial widths that fit. If the text is too tall even
// unbroken, the natural width comes back. From lo 40 and hi 100, with the height fitting from 57
// on, the trials are 70, 55, 62, 58, 56 and 57, and the result is 57.
int32_t KSTMLContainer::FitWidthToHeight(KDrawer& drawer, int32_t height, int32_t fontIndex)
{
    KSTMLDrawContext context = MakeContext(drawer, fontIndex);
    int32_t lo = GetMinimalWidth(context);
    int32_t hi = 0;
    // With an unlimited width lines end only at line feeds, so the widest line is the natural
    // width.
    GetHeightForWidth(context, INT32_MAX, &hi);
    while (int64_t(hi) - lo > 1)
    {
        const int32_t mid = static_cast<int32_t>((int64_t(lo) + hi) / 2);
        if (GetHeightForWidth(context, mid, nullptr) > height)
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

// ---------------------------------------------------------------- cells

int32_t KSTMLTableCell::Layout(KSTMLDrawContext& context, int32_t width, int32_t available)
{
    // The width and height given to a cell are outer sizes, and padding and border come off on
    // both sides. With padding 2 and border 1, a width of 100 leaves 94 for the children.
    const int32_t d = Inset();
    // The container's layout stores the height of the contents in the same field; this assignment
    // then replaces it with the outer height, so it has to come last.
    height = Clamp32(
        int64_t(KSTMLContainer::Layout(context, Clamp32(int64_t(width) - 2 * d), Clamp32(int64_t(available) - 2 * d))) +
        2 * d);
    return height;
}

int32_t KSTMLTableCell::GetHeightForWidth(KSTMLDrawContext& context, int32_t width, int32_t* widest)
{
    const int32_t d = Inset();
    int32_t wide = 0;
    const int32_t h = KSTMLContainer::GetHeightForWidth(context, Clamp32(int64_t(width) - 2 * d), &wide);
    if (widest != nullptr)
        *widest = Clamp32(int64_t(wide) + 2 * d);
    return Clamp32(int64_t(h) + 2 * d);
}

int32_t KSTMLTableCell::GetMinimalWidth(KSTMLDrawContext& context)
{
    int32_t w = KSTMLContainer::GetMinimalWidth(context);
    // A given width is a lower bound for the contents, with padding and border added outside it. A
    // percentage is left out, because it depends on the row.
    if (width.kind != KSTMLSize::Percent)
        w = std::max(w, context.SizeX(width));
    return Clamp32(int64_t(w) + 2 * padding + 2 * borderWidth);
}

int32_t KSTMLTableCell::GetMinimalHeight(KSTMLDrawContext& context)
{
    return Clamp32(int64_t(KSTMLContainer::GetMinimalHeight(context)) + 2 * Inset());
}

// ---------------------------------------------------------------- rows

int32_t KSTMLTableRow::FixedWidth(KSTMLDrawContext& context)
{
    // Must run before PercentColumns, which needs both the returned sum and the shares settled
    // here. It also stores the column widths of the cells that are not percentages.
    int64_t fixed = 0, percent = 0;
    int32_t zero = 0;
    for (const auto& cell : cells)
    {
        const int32_t twice = 2 * cell->padding + 2 * cell->borderWidth;
        if (cell->autosize)
        {
            int32_t wide = 0;
            cell->GetHeightForWidth(context, INT32_MAX, &wide);
            cell->columnWidth = Clamp32(int64_t(wide) + twice);
            fixed += cell->columnWidth;
        }
        else if (cell->width.kind != KSTMLSize::Percent)
        {
            // The given width is that of the contents: 50 pixels with padding 2 and border 1 make
            // a column of 56 at a scale of 1.
            cell->columnWidth = Clamp32(int64_t(context.SizeX(cell->width)) + twice);
            fixed += cell->columnWidth;
        }
        else
        {
            percent += cell->width.value;
            zero += cell->width.value == 0 ? 1 : 0;
        }
    }
    // The percentage left goes to the cells without one, once.
    if (!percentsShared)
    {
        // The shares are written into the cells' own widths, so this is done one time per row and
        // later measurements work with the same percentages.
        percentsShared = true;
        // Percentages that already reach 100 or more leave 0 for the cells without one.
        int32_t left = static_cast<int32_t>(std::max<int64_t>(0, 100 - percent));
        int32_t cellsLeft = zero;
        for (const auto& cell : cells)
            if (!cell->autosize && cell->width.kind == KSTMLSize::Percent && cell->width.value == 0 && cellsLeft > 0)
            {
                // Dividing what is left by the cells still waiting loses nothing to rounding: 100
                // over three cells gives 33, 33 and 34.
                const int32_t share = left / cellsLeft;
                cell->width.value = share;
                left -= share;
                --cellsLeft;
            }
    }
    return Clamp32(fixed);
}

void KSTMLTableRow::PercentColumns(int32_t available, int32_t fixed)
{
    // Percentages refer to the space the fixed columns leave, not to the whole row: with 300
    // available, 100 of it fixed, a cell of 25 percent gets 50. The product is made in 64 bits,
    // and fractions are cut off.
    for (const auto& cell : cells)
        if (!cell->autosize && cell->width.kind == KSTMLSize::Percent)
            cell->columnWidth = Clamp32((int64_t(available) - fixed) * cell->width.value / 100);
}

int32_t KSTMLTableRow::Layout(KSTMLDrawContext& context, int32_t width, int32_t available)
{
    const int32_t c = padding + borderWidth;
    const int32_t n = static_cast<int32_t>(cells.size());
    const int32_t fixed = FixedWidth(context);
    // Spacing lies between cells, so there is one less than there are cells, and none in an empty
    // row. A width of 400 with three cells, spacing 5, padding 2 and border 1 leaves 400 - 10 - 6
    // = 384.
    PercentColumns(Clamp32(int64_t(width) - int64_t(cellSpacing) * std::max(n - 1, 0) - 2 * c), fixed);
    int32_t tallest = 0;
    for (const auto& cell : cells)
        tallest = std::max(tallest, cell->Layout(context, cell->columnWidth, Clamp32(int64_t(available) - 2 * c)));
    int64_t h = int64_t(tallest) + 2 * c;
    // A given height is a minimum, so taller cells still stretch the row. A pixel or metric height
    // is first held to the available space: 80 given with 60 available counts as 60. A percentage
    // is taken of that space, so 50 percent of 200 gives 100.
    if (rowHeight.IsGiven())
    {
        if (rowHeight.kind == KSTMLSize::Percent)
            h = std::max<int64_t>(h, int64_t(available) * rowHeight.value / 100);
        else
            h = std::max<int64_t>(h, std::min<int64_t>(context.SizeY(rowHeight), available));
    }
    height = Clamp32(h);
    return height;
}

int32_t KSTMLTableRow::GetHeightForWidth(KSTMLDrawContext& context, int32_t width, int32_t* widest)
{
    // A pixel or metric height is the answer without measuring the cells; they are asked only when
    // the caller also wants a width.
    if (rowHeight.IsGiven() && rowHeight.kind != KSTMLSize::Percent)
    {
        if (widest != nullptr)
            *widest = GetMinimalWidth(context);
        return context.SizeY(rowHeight);
    }
    const int32_t c = padding + borderWidth;
    const int32_t n = static_cast<int32_t>(cells.size());
    // Starts as spacing, padding and border, which the next step takes off the width. The loop
    // adds the fixed columns afterwards, so the percent columns have to be worked out before it.
    int64_t wide = int64_t(cellSpacing) * std::max(n - 1, 0) + 2 * c;
    const int32_t fixed = FixedWidth(context);
    PercentColumns(Clamp32(int64_t(width) - wide), fixed);
    int32_t tallest = 0;
    int64_t proposal = 0;
    for (const auto& cell : cells)
    {
        int32_t cellWide = 0;
        tallest = std::max(tallest, cell->GetHeightForWidth(context, cell->columnWidth, &cellWide));
        const bool isPercent = !cell->autosize && cell->width.kind == KSTMLSize::Percent;
        // A percent cell asks for the space in which its share is as wide as its contents, rounded
        // up: 30 pixels at 25 percent need 120, and 31 at 30 percent need 104. The largest demand
        // counts and not the sum, since the percent cells divide one space. A share of 0 is passed
        // over, as it cannot be divided by.
        if (!isPercent)
            wide += cell->columnWidth;
        else if (cell->width.value > 0)
            proposal =
                std::max<int64_t>(proposal, (int64_t(cellWide) * 100 + cell->width.value - 1) / cell->width.value);
    }
    if (widest != nullptr)
        *widest = Clamp32(wide + proposal);
    return Clamp32(int64_t(tallest) + 2 * c);
}

int32_t KSTMLTableRow::GetMinimalWidth(KSTMLDrawContext& context)
{
    const int32_t c = padding + borderWidth;
    const int32_t n = static_cast<int32_t>(cells.size());
    // FixedWidth comes first here too, so that the loop below sees the shares handed out to cells
    // without a percentage. Autosized cells count with their full wanted width.
    int64_t w = int64_t(FixedWidth(context)) + int64_t(cellSpacing) * std::max(n - 1, 0) + 2 * c;
    int64_t largest = 0;
    for (const auto& cell : cells)
        if (!cell->autosize && cell->width.kind == KSTMLSize::Percent && cell->width.value > 0)
            largest = std::max<int64_t>(
                largest, (int64_t(cell->GetMinimalWidth(context)) * 100 + cell->width.value - 1) / cell->width.value);
    return Clamp32(w + largest);
}

int32_t KSTMLTableRow::GetMinimalHeight(KSTMLDrawContext& context)
{
    if (rowHeight.IsGiven() && rowHeight.kind != KSTMLSize::Percent)
        return context.SizeY(rowHeight);
    int32_t tallest = 0;
    for (const auto& cell : cells)
        tallest = std::max(tallest, cell->GetMinimalHeight(context));
    return Clamp32(int64_t(tallest) + 2 * (padding + borderWidth));
}

// ---------------------------------------------------------------- objects

KSTMLExtent KSTMLObject::GetSize(KSTMLDrawContext&) { return KSTMLExtent{1, 1}; }

int32_t KSTMLObject::Layout(KSTMLDrawContext& context, int32_t, int32_t)
{
    const int32_t natural = GetSize(context).height;
    // In this class the name height is the size given in the mark-up and hides the item's height
    // in pixels, hence the qualified name. A given size can enlarge the object but not shrink it
    // below its natural height; a percentage leaves it natural.
    KSTMLItem::height = height.kind == KSTMLSize::Percent ? natural : std::max(natural, context.SizeY(height));
    return KSTMLItem::height;
}

int32_t KSTMLObject::GetHeightForWidth(KSTMLDrawContext& context, int32_t, int32_t* widest)
{
    const KSTMLExtent size = GetSize(context);
    if (widest != nullptr)
        *widest = size.width;
    return size.height;
}

int32_t KSTMLObject::GetMinimalWidth(KSTMLDrawContext& context) { return GetSize(context).width; }
int32_t KSTMLObject::GetMinimalHeight(KSTMLDrawContext& context) { return GetSize(context).height; }

KSTMLExtent KSTMLLine::GetSize(KSTMLDrawContext&)
{
    // One pixel of length between the spaces at both ends, and the thickness between those above
    // and below. The default values give 13 x 13.
    return KSTMLExtent{Clamp32(2 * int64_t(horizontalSpace) + 1), Clamp32(thickness + 2 * int64_t(verticalSpace))};
}

KBitmap* KSTMLImage::GetBitmap(KSTMLDrawContext& context) const
{
    switch (source)
    {
    // The key is looked up in the document's image table, so a context without a document has no
    // picture for it.
    case TableKey: return context.document != nullptr ? context.document->FindImage(value, context.drawer) : nullptr;
    case StandardIcon: return context.drawer != nullptr ? context.drawer->GetStdIcon(value) : nullptr;
    case StandardBitmap: return context.drawer != nullptr ? context.drawer->GetStdBitmap(value) : nullptr;
    default: return nullptr;
    }
}

KSTMLExtent KSTMLImage::GetSize(KSTMLDrawContext& context)
{
    const KBitmap* bitmap = GetBitmap(context);
    // Without a picture the extent is 0 x 0: an inline image then takes no room in its line but
    // still counts as an element.
    return bitmap != nullptr ? KSTMLExtent{bitmap->GetWidth(), bitmap->GetHeight()} : KSTMLExtent{};
}
