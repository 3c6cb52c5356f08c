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
    return drawer != nullptr ? drawer->GetStdFont(index < 0 ? defaultFont : index) : nullptr;
}

int32_t KSTMLDrawContext::FontHeight(int32_t index) const
{
    const KFont* font = Font(index);
    return font != nullptr ? font->GetLineHeight() : 0;
}

int32_t KSTMLDrawContext::ScaleX(int32_t size) const { return drawer != nullptr ? drawer->ScaleX(size) : size; }
int32_t KSTMLDrawContext::ScaleY(int32_t size) const { return drawer != nullptr ? drawer->ScaleY(size) : size; }

int32_t KSTMLDrawContext::SizeX(const KSTMLSize& size) const
{
    return size.kind == KSTMLSize::Pixels ? ScaleX(size.value) : 0;
}

int32_t KSTMLDrawContext::SizeY(const KSTMLSize& size) const
{
    return size.kind == KSTMLSize::Pixels ? ScaleY(size.value) : 0;
}

namespace
{

// One element of a paragraph: a character of a text run or the object of an object run.
struct Element
{
    char16_t c = 0;
    KSTMLObject* object = nullptr;
    int32_t advance = 0;
    int32_t height = 0;
    int32_t ascent = 0;
};

std::vector<Element> Elements(KSTMLDrawContext& context, const KSTMLParagraph& p)
{
    std::vector<Element> out;
    for (const KSTMLTextRun& run : p.runs)
    {
        if (run.object)
        {
            const KSTMLExtent size = run.object->GetSize(context);
            Element e;
            e.c = ' ';
            e.object = run.object.get();
            e.advance = size.width;
            e.height = size.height;
            out.push_back(e);
            continue;
        }
        KFont* font = context.Font(run.font);
        for (int i = 0; i < run.text.Length(); ++i)
        {
            Element e;
            e.c = run.text[i];
            if (font != nullptr)
            {
                e.advance = font->GetGlyph(e.c).advanceX + font->GetCharacterSpacing();
                e.height = font->GetLineHeight();
                e.ascent = font->GetAscent();
            }
            out.push_back(e);
        }
    }
    return out;
}

struct Line
{
    size_t consumed = 0;
    size_t drawn = 0;
    int64_t width = 0;
    int32_t height = 0;
    int32_t textHeight = 0;
    int32_t ascent = 0;
    int32_t spaces = 0;
    bool end = false;
};

// One line from start at the available width.
Line BreakLine(const std::vector<Element>& e, size_t start, int64_t available)
{
    Line line, remembered;
    bool haveBreak = false;
    int64_t w = 0;
    size_t i = start;
    for (;; ++i)
    {
        if (i == e.size())
        {
            line.end = true;
            break;
        }
        const Element& x = e[i];
        if (x.object != nullptr)
        {
            if (w + x.advance > available)
                break;
            line.height = std::max(line.height, x.height);
            w += x.advance;
            continue;
        }
        line.height = std::max(line.height, x.height);
        line.textHeight = std::max(line.textHeight, x.height);
        line.ascent = std::max(line.ascent, x.ascent);
        if (x.c <= 32)
        {
            remembered = line;
            remembered.consumed = i + 1 - start;
            remembered.drawn = i - start;
            remembered.width = w;
            haveBreak = true;
            if (x.c == 10)
            {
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
        line.consumed = line.drawn = i - start;
        line.width = w;
    }
    if (line.textHeight == 0)
        line.ascent = line.height - 1;
    return line;
}

struct Totals
{
    int32_t lines = 0;
    int64_t height = 0;
    int64_t widest = 0;
};

Totals Measure(KSTMLDrawContext& context, const KSTMLParagraph& p, int64_t width)
{
    const std::vector<Element> e = Elements(context, p);
    Totals t;
    if ((p.flags & KSTMLParagraph::SingleLine) != 0)
    {
        Line line;
        for (const Element& x : e)
        {
            if (x.object == nullptr && x.c == 10)
                break;
            line.width += x.advance;
            line.height = std::max(line.height, x.height);
        }
        if (!e.empty())
        {
            t.lines = 1;
            t.height = line.height;
            t.widest = line.width;
        }
        return t;
    }
    size_t at = 0;
    while (at < e.size())
    {
        const Line line = BreakLine(e, at, width);
        if (line.consumed == 0)
            break;  // an element wider than the line ends the paragraph
        ++t.lines;
        t.height += line.height;
        t.widest = std::max(t.widest, line.width);
        at += line.consumed;
    }
    return t;
}

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int32_t FirstRunFont(const KSTMLParagraph& p) { return p.runs.empty() ? -1 : p.runs.front().font; }

}  // namespace

// ---------------------------------------------------------------- paragraphs

int32_t KSTMLParagraph::Layout(KSTMLDrawContext& context, int32_t width, int32_t)
{
    height = GetHeightForWidth(context, width, nullptr);
    return height;
}

int32_t KSTMLParagraph::GetHeightForWidth(KSTMLDrawContext& context, int32_t width, int32_t* widest)
{
    const Totals t = Measure(context, *this, width);
    if (widest != nullptr)
        *widest = Clamp32(t.widest);
    return t.lines == 0 || t.height == 0 ? context.FontHeight(FirstRunFont(*this)) : Clamp32(t.height);
}

int32_t KSTMLParagraph::GetMinimalWidth(KSTMLDrawContext& context)
{
    if ((flags & SingleLine) != 0)
        return Clamp32(Measure(context, *this, INT64_MAX).widest);
    int64_t widest = 0, word = 0;
    for (const Element& e : Elements(context, *this))
    {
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
    for (const auto& child : children)
        used += child->Layout(context, width, Clamp32(available - used));
    height = Clamp32(std::min<int64_t>(used, available));
    return height;
}

int32_t KSTMLContainer::GetHeightForWidth(KSTMLDrawContext& context, int32_t width, int32_t* widest)
{
    int64_t sum = 0;
    int32_t wide = 0;
    for (const auto& child : children)
    {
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
    context.document = dynamic_cast<KSTML*>(this);
    context.drawer = &drawer;
    context.defaultFont = fontIndex < 0 ? 0 : fontIndex;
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

int32_t KSTMLContainer::FitWidthToHeight(KDrawer& drawer, int32_t height, int32_t fontIndex)
{
    KSTMLDrawContext context = MakeContext(drawer, fontIndex);
    int32_t lo = GetMinimalWidth(context);
    int32_t hi = 0;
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
    const int32_t d = Inset();
    height = Clamp32(int64_t(KSTMLContainer::Layout(context, width - 2 * d, available - 2 * d)) + 2 * d);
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
    int64_t fixed = 0;
    int32_t percent = 0, zero = 0;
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
        percentsShared = true;
        int32_t left = std::max(0, 100 - percent);
        int32_t cellsLeft = zero;
        for (const auto& cell : cells)
            if (!cell->autosize && cell->width.kind == KSTMLSize::Percent && cell->width.value == 0 && cellsLeft > 0)
            {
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
    for (const auto& cell : cells)
        if (!cell->autosize && cell->width.kind == KSTMLSize::Percent)
            cell->columnWidth = Clamp32((int64_t(available) - fixed) * cell->width.value / 100);
}

int32_t KSTMLTableRow::Layout(KSTMLDrawContext& context, int32_t width, int32_t available)
{
    const int32_t c = padding + borderWidth;
    const int32_t n = static_cast<int32_t>(cells.size());
    const int32_t fixed = FixedWidth(context);
    PercentColumns(Clamp32(int64_t(width) - int64_t(cellSpacing) * std::max(n - 1, 0) - 2 * c), fixed);
    int32_t tallest = 0;
    for (const auto& cell : cells)
        tallest = std::max(tallest, cell->Layout(context, cell->columnWidth, available - 2 * c));
    int64_t h = int64_t(tallest) + 2 * c;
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
    if (rowHeight.IsGiven() && rowHeight.kind != KSTMLSize::Percent)
    {
        if (widest != nullptr)
            *widest = GetMinimalWidth(context);
        return context.SizeY(rowHeight);
    }
    const int32_t c = padding + borderWidth;
    const int32_t n = static_cast<int32_t>(cells.size());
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
    return KSTMLExtent{2 * horizontalSpace + 1, thickness + 2 * verticalSpace};
}

KBitmap* KSTMLImage::GetBitmap(KSTMLDrawContext& context) const
{
    switch (source)
    {
    case TableKey:
        if (context.document != nullptr)
            if (const auto* entry = context.document->GetImages().Find(value))
                return entry->payload.bitmap;
        return nullptr;
    case StandardIcon: return context.drawer != nullptr ? context.drawer->GetStdIcon(value) : nullptr;
    case StandardBitmap: return context.drawer != nullptr ? context.drawer->GetStdBitmap(value) : nullptr;
    default: return nullptr;
    }
}

KSTMLExtent KSTMLImage::GetSize(KSTMLDrawContext& context)
{
    const KBitmap* bitmap = GetBitmap(context);
    return bitmap != nullptr ? KSTMLExtent{bitmap->GetWidth(), bitmap->GetHeight()} : KSTMLExtent{};
}
