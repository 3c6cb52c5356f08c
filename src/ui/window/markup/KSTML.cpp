/*
 * Builds a tree of paragraphs, table rows, cells and objects from mark-up text and offers it as
 * the mark-up object of a content record. SetText resets the parser state and runs the tokenizer,
 * whose callbacks go through Parser to OnText and HandleTag. These add to the tree at container
 * and paragraph, and new text runs take their style from the top of the font, colour and alpha
 * stacks. container, paragraph and openRows are plain pointers into the tree, which itself owns
 * the items. The content methods at the end pass measuring and painting on with the content's
 * font.
 */
#include "ui/window/markup/KSTML.h"

#include <algorithm>

#include "core/KException.h"
#include "core/KNumeric.h"
#include "core/KStringUtils.h"
#include "graphics/KDrawer.h"
#include "graphics/KKeywordParsers.h"
#include "io/KMemoryStream.h"
#include "io/KTextReader.h"
#include "plugin/KEnumValues.h"

namespace
{

bool Is(const KString& a, const char* b) { return KStringUtils::CompareNoCase(a, KString::FromLiteral(b)) == 0; }

int32_t Decimal(const KString& text) { return static_cast<int32_t>(KStringUtils::TextToInt64(text, 10)); }
int32_t Hexadecimal(const KString& text) { return static_cast<int32_t>(KStringUtils::TextToInt64(text, 16)); }

// Only a leading digit makes a number, so "-5" is looked up as a style metric. "50%" is of kind
// Percent and "50" of kind Pixels; an empty text gives the default size.
KSTMLSize Size(const KString& text)
{
    KSTMLSize size;
    if (text.IsEmpty())
        return size;
    if (text[0] >= '0' && text[0] <= '9')
    {
        size.value = Decimal(text);
        size.kind = text.IndexOf(u'%') >= 0 ? KSTMLSize::Percent : KSTMLSize::Pixels;
        return size;
    }
    size.kind = KSTMLSize::Metric;
    size.metric = KParseStyleMetric(text);
    return size;
}

// The low bytes of the first four characters, the first in the lowest byte.
int32_t FourCharCode(const KString& text)
{
    // Unsigned, so that the fourth character can be shifted into the top byte. "ab" gives 0x6261,
    // and a shorter text leaves the upper bytes zero.
    uint32_t code = 0;
    for (int i = 0; i < std::min(text.Length(), 4); ++i)
        code |= uint32_t(text[i] & 0xFF) << (8 * i);
    return static_cast<int32_t>(code);
}

// Unknown attributes are skipped and the last of several equal ones wins. The fill alpha is
// hexadecimal, so "80" means 128, and only its low byte is kept.
void ItemAttributes(KSTMLItem& item, const std::vector<KAttribute>& attributes)
{
    for (const KAttribute& a : attributes)
    {
        if (Is(a.name, "invert"))
            item.invert = Decimal(a.value) != 0;
        else if (Is(a.name, "fillalpha"))
            item.fillAlpha = static_cast<uint8_t>(Hexadecimal(a.value));
        else if (Is(a.name, "fill"))
            item.fillColor = KColorFromHexText(a.value);
    }
}

// Shared by images, lines, rectangles and indicators. An attribute that is missing leaves the
// value set by the object's constructor, such as the 100 percent width of a line.
void PlacementAttributes(KSTMLObject& object, const std::vector<KAttribute>& attributes)
{
    for (const KAttribute& a : attributes)
    {
        if (Is(a.name, "width"))
            object.width = Size(a.value);
        else if (Is(a.name, "height"))
            object.height = Size(a.value);
        else if (Is(a.name, "align"))
            object.horizontalAlignment = KParseHorizontalObjectLayout(a.value);
        else if (Is(a.name, "valign"))
            object.verticalAlignment = KParseVerticalObjectLayout(a.value);
    }
}

}  // namespace

// ---------------------------------------------------------------- items

KSTMLItem::KSTMLItem(const KSTMLItem& other)
    : KObject(), height(other.height), invert(other.invert), fillAlpha(other.fillAlpha), fillColor(other.fillColor)
{
}

KSTMLItem::~KSTMLItem() = default;

// Null means that there is no copy; the copy constructor of KSTMLContainer leaves out a child that
// answers so.
std::unique_ptr<KSTMLItem> KSTMLItem::Clone() const { return nullptr; }
int32_t KSTMLItem::Layout(KSTMLDrawContext&, int32_t, int32_t) { return 0; }
int32_t KSTMLItem::GetHeightForWidth(KSTMLDrawContext&, int32_t, int32_t* widest)
{
    if (widest != nullptr)
        *widest = 0;
    return 0;
}
int32_t KSTMLItem::GetMinimalWidth(KSTMLDrawContext&) { return 0; }
int32_t KSTMLItem::GetMinimalHeight(KSTMLDrawContext&) { return 0; }
void KSTMLItem::Paint(KSTMLDrawContext&, int32_t, int32_t, int32_t, int32_t, bool) {}
bool KSTMLItem::IsMultiLine() const { return false; }

// A deep copy: each child is cloned, so the two containers share no items.
KSTMLContainer::KSTMLContainer(const KSTMLContainer& other) : KSTMLItem(other)
{
    for (const auto& child : other.children)
        if (auto copy = child->Clone())
            children.push_back(std::move(copy));
}

KSTMLContainer::~KSTMLContainer() = default;

// The result is a plain KSTMLContainer, so a derived class needs its own override to keep its type
// and its fields.
std::unique_ptr<KSTMLItem> KSTMLContainer::Clone() const { return std::make_unique<KSTMLContainer>(*this); }

bool KSTMLContainer::IsMultiLine() const
{
    return std::any_of(children.begin(), children.end(), [](const auto& c) { return c->IsMultiLine(); });
}

KSTMLObject::~KSTMLObject() = default;

KSTMLLine::KSTMLLine() { width = KSTMLSize{KSTMLSize::Percent, 100, 0}; }

KSTMLTableCell::KSTMLTableCell() { width = KSTMLSize{KSTMLSize::Percent, 0, 0}; }

KSTMLTableRow::KSTMLTableRow(const KSTMLTableRow& other)
    : KSTMLItem(other),
      rowHeight(other.rowHeight),
      padding(other.padding),
      borderAlpha(other.borderAlpha),
      borderWidth(other.borderWidth),
      cellSpacing(other.cellSpacing)
{
    // Cells are copied by their own constructor and not through Clone, so a row's copy has as many
    // cells as the row.
    for (const auto& cell : other.cells)
        cells.push_back(std::make_unique<KSTMLTableCell>(*cell));
}

KSTMLTextRun::KSTMLTextRun(const KSTMLTextRun& other)
    : text(other.text), font(other.font), color(other.color), alpha(other.alpha), inverted(other.inverted)
{
    // Clone returns a KSTMLItem, so the cast relies on an object's Clone giving a KSTMLObject or
    // null. With null the copied run has no object.
    if (other.object)
        object.reset(static_cast<KSTMLObject*>(other.object->Clone().release()));
}

KSTMLTextRun& KSTMLTextRun::operator=(const KSTMLTextRun& other)
{
    // The copy is complete before it is moved in, so a failure while copying leaves this run as it
    // was. The line needs the move assignment; without one it would call itself.
    if (this != &other)
        *this = KSTMLTextRun(other);
    return *this;
}

// ---------------------------------------------------------------- the document

// The tokenizer's callbacks, handed to the document.
class KSTML::Parser : public KXMLParserBase
{
public:
    explicit Parser(KSTML& document) : document(document) {}
    bool OnElement(const KString& name, KList<KAttribute, 2>& attributes, bool closing) override
    {
        // Copied into a vector because that is the form in which a tagset keeps attributes for its
        // replay.
        std::vector<KAttribute> list(attributes.Items(), attributes.Items() + attributes.Count());
        return document.OnTag(name, list, closing);
    }
    bool OnText(const KString& text) override { return document.OnText(text); }

private:
    // Not owned; the parser lives only inside SetText, so the document outlasts it.
    KSTML& document;
};

KSTML::KSTML() { ResetParser(); }

// Copies the tree and the image table but not the parser state, whose pointers lead into the other
// document's tree. ResetParser makes this document the container instead.
KSTML::KSTML(const KSTML& other) : KSTMLContainer(other), singleLineDefault(other.singleLineDefault)
{
    // Slot by slot; both documents then point to the same bitmaps.
    for (int i = 0; i < KHashSlotTable64::SlotCount; ++i)
        images[i] = other.images[i];
    ResetParser();
}

KSTML::~KSTML() = default;

// HandleTag makes such keys from an image's id or number attribute. The id "ab" is packed by
// FourCharCode to 0x6261, the same key as the number 25185.
void KSTML::RegisterImage(int32_t key, KBitmap* bitmap) { images.Insert(key, {ImageBitmap, bitmap}); }

void KSTML::RegisterStdImage(int32_t key, ImageKind kind, int32_t index)
{
    // The second word holds the index where it would hold a bitmap.
    images.Insert(key, {kind, reinterpret_cast<KBitmap*>(static_cast<intptr_t>(index))});
}

KBitmap* KSTML::FindImage(int32_t key, KDrawer* drawer)
{
    const auto* entry = images.Find(key);
    if (entry == nullptr)
        return nullptr;
    // Has a meaning only for the two standard kinds, where RegisterStdImage stored an index in the
    // pointer. For ImageBitmap it is not used.
    const int32_t index = static_cast<int32_t>(reinterpret_cast<intptr_t>(entry->payload.bitmap));
    // Standard images come from the drawer, so without one they give null, while a registered
    // bitmap is found either way.
    switch (entry->payload.value)
    {
    case ImageBitmap: return entry->payload.bitmap;
    case ImageStdIcon: return drawer != nullptr ? drawer->GetStdIcon(index) : nullptr;
    case ImageStdBitmap: return drawer != nullptr ? drawer->GetStdBitmap(index) : nullptr;
    default: return nullptr;
    }
}

void KSTML::ResetParser()
{
    // The first entry of each stack is the default. End tags pop only while there is more than one
    // entry, so back() is valid even after surplus end tags.
    fonts.assign(1, -1);
    colors.assign(1, -1);
    alphas.assign(1, 255);
    inversion = 0;
    container = this;
    paragraph = nullptr;
    openRows.clear();
    ignoredRows = 0;
    // The index of "justify" in HandleTag's alignment tags.
    alignment = 3;
    tagsets.clear();
    recording = nullptr;
}

void KSTML::SetText(const KString& text)
{
    // Drops the state of the text before, such as styles, rows and tagsets that were left open.
    ResetParser();
    const std::string bytes = text.ToUTF8();
    KMemoryStream stream;
    if (!bytes.empty())
        stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Writing leaves the position at the end, so without this the reader would find nothing.
    stream.Seek(0, KStream::FromStart);
    KTextReader reader(stream, KString("utf-8"));
    KMLTokenizer tokenizer(reader);
    tokenizer.SetRawText(true);
    Parser parser(*this);
    parser.Parse(tokenizer);
}

// The container must not be null; the callers check it first. The paragraph starts with one run in
// the current style, so that runs.back() is valid from here on.
KSTMLParagraph& KSTML::OpenParagraph()
{
    auto p = std::make_unique<KSTMLParagraph>();
    p->flags = static_cast<uint8_t>((alignment & KSTMLParagraph::AlignmentMask) |
                                    (singleLineDefault ? KSTMLParagraph::SingleLine : 0));
    p->runs.emplace_back();
    // Taken before the move; the paragraph keeps its address when its owner changes.
    paragraph = p.get();
    container->children.push_back(std::move(p));
    KSTMLTextRun& run = paragraph->runs.back();
    run.font = fonts.back();
    run.color = colors.back();
    run.alpha = alphas.back();
    run.inverted = inversion > 0;
    return *paragraph;
}

// Called after each style change. A run without text is restyled instead of followed by another:
// b, then i, then "x" gives one run with font 2, and after the end tag of i a second run with font
// 1 begins.
void KSTML::StartRun()
{
    // Between cells there is nowhere to put a run, but the stacks have already changed and the
    // next paragraph picks up the style.
    if (container == nullptr)
        return;
    if (paragraph == nullptr)
        OpenParagraph();
    if (!paragraph->runs.back().text.IsEmpty())
        paragraph->runs.emplace_back();
    KSTMLTextRun& run = paragraph->runs.back();
    run.font = fonts.back();
    run.color = colors.back();
    run.alpha = alphas.back();
    run.inverted = inversion > 0;
}

bool KSTML::OnText(const KString& text)
{
    // Text inside a row but outside its cells is dropped.
    if (container == nullptr)
        return false;
    if (paragraph == nullptr)
        OpenParagraph();
    KSTMLTextRun& last = paragraph->runs.back();
    // Blanks and control characters at the start of a paragraph are cut off. A text of blanks
    // alone leaves the run empty, so the next text is trimmed too. Once there is a second run,
    // leading blanks stay, since they separate words across a style change.
    if (paragraph->runs.size() == 1 && last.text.IsEmpty())
    {
        int start = 0;
        while (start < text.Length() && text[start] <= 32)
            ++start;
        last.text.Append(text.Mid(start));
    }
    else
        last.text.Append(text);
    return false;
}

bool KSTML::MayOpenRow()
{
    if (container == nullptr)
        return false;
    // Beyond the nesting bound the row is ignored, and so is its end tag.
    if (openRows.size() >= MaxRowDepth)
    {
        ++ignoredRows;
        return false;
    }
    return true;
}

void KSTML::CloseRow(bool listItem)
{
    // Ignored rows are the innermost ones, so their end tags come first and must not close a row
    // that is really open.
    if (ignoredRows > 0)
    {
        --ignoredRows;
        return;
    }
    if (openRows.empty())
    {
        // A surplus li end tag raises, while a surplus tr end tag is passed over.
        if (listItem)
            KRaise("Index out of range.");
        return;
    }
    openRows.pop_back();
    // Back to the last cell of the enclosing row, or to the document when no row is open. It is
    // null when the enclosing row has no cell yet.
    container = openRows.empty() ? static_cast<KSTMLContainer*>(this)
                                 : (openRows.back()->cells.empty() ? nullptr : openRows.back()->cells.back().get());
    // What follows the row starts a paragraph of its own instead of joining one inside the closed
    // row.
    paragraph = nullptr;
}

bool KSTML::OnTag(const KString& name, const std::vector<KAttribute>& attributes, bool end)
{
    HandleTag(name, attributes, end, 0);
    return false;
}

// The order of the tests matters: tagset comes first, then recording, then the built-in tags, and
// tagset names last. A tagset named like a built-in tag is therefore never replayed. depth counts
// nested replays and is 0 for tags from the text.
void KSTML::HandleTag(const KString& name, const std::vector<KAttribute>& attributes, bool end, int depth)
{
    // Tested before recording, since otherwise the end tag would be recorded and recording would
    // never stop. For the same reason a tagset tag is never part of a recorded set.
    if (Is(name, "tagset"))
    {
        if (end)
        {
            recording = nullptr;
            return;
        }
        auto set = std::make_unique<KSTMLTagSet>();
        for (const KAttribute& a : attributes)
            if (Is(a.name, "name"))
                set->name = a.value;
        // tagsets owns the set through a pointer, so this address stays valid when the vector
        // grows.
        recording = set.get();
        tagsets.push_back(std::move(set));
        return;
    }
    if (recording != nullptr)
    {
        recording->tags.push_back({name, attributes, end});
        return;
    }

    // The two arrays are paired by index and the loop's 8 is their length, so a new tag needs a
    // change in all three places.
    static const char* const fontTags[] = {"b", "i", "s", "l1", "l2", "l3", "l4", "normal"};
    static const int32_t fontValues[] = {1, 2, 3, 4, 5, 6, 7, 0};
    for (int k = 0; k < 8; ++k)
        if (Is(name, fontTags[k]))
        {
            // An end tag pops the top font whichever font tag it names: after b and i, the end of
            // b leaves font 1, that of b.
            if (!end)
                fonts.push_back(fontValues[k]);
            else if (fonts.size() > 1)
                fonts.pop_back();
            StartRun();
            return;
        }
    static const char* const colorTags[] = {"cd", "cred", "cgreen", "cblue", "clight", "cdark"};
    static const int32_t colorValues[] = {0, 5, 6, 7, 3, 4};
    for (int k = 0; k < 6; ++k)
        if (Is(name, colorTags[k]))
        {
            if (!end)
                colors.push_back(colorValues[k]);
            else if (colors.size() > 1)
                colors.pop_back();
            StartRun();
            return;
        }
    if (Is(name, "ci"))
    {
        // A counter and not a flag, so that nested ci tags stay inverted until the outermost one
        // ends.
        inversion += end ? -1 : 1;
        StartRun();
        return;
    }
    if (Is(name, "alpha"))
    {
        if (!end)
        {
            // An alpha tag without a value is opaque. The value is decimal here, unlike fillalpha,
            // and only the low byte is kept, so 300 becomes 44.
            uint8_t value = 255;
            for (const KAttribute& a : attributes)
                if (Is(a.name, "value"))
                    value = static_cast<uint8_t>(Decimal(a.value));
            alphas.push_back(value);
        }
        else if (alphas.size() > 1)
            alphas.pop_back();
        StartRun();
        return;
    }
    static const char* const alignTags[] = {"left", "center", "right", "justify"};
    // The index is also the alignment value, from 0 for left to 3 for justify. The fifth round
    // stands for p, which has no entry in the array and keeps the current alignment.
    for (int k = 0; k < 5; ++k)
    {
        const bool isParagraph = k == 4;
        if (isParagraph ? !Is(name, "p") : !Is(name, alignTags[k]))
            continue;
        if (end)
        {
            EndParagraph();
            return;
        }
        // Set even when there is no container, so that it applies to the next paragraph that can
        // be opened.
        if (!isParagraph)
            alignment = static_cast<uint8_t>(k);
        if (container != nullptr)
        {
            KSTMLParagraph& p = OpenParagraph();
            // Overrides singleLineDefault, which OpenParagraph has already put into the flags, in
            // either direction: 0 clears the bit, 1 sets it.
            for (const KAttribute& a : attributes)
                if (Is(a.name, "singleline"))
                    p.flags = static_cast<uint8_t>((p.flags & ~KSTMLParagraph::SingleLine) |
                                                   ((Decimal(a.value) & 0xFF) != 0 ? KSTMLParagraph::SingleLine : 0));
            ItemAttributes(p, attributes);
        }
        return;
    }
    if (Is(name, "tr"))
    {
        if (end)
        {
            CloseRow(false);
            return;
        }
        if (!MayOpenRow())
            return;
        auto row = std::make_unique<KSTMLTableRow>();
        for (const KAttribute& a : attributes)
        {
            if (Is(a.name, "height"))
                row->rowHeight = Size(a.value);
            else if (Is(a.name, "padding"))
                row->padding = static_cast<uint16_t>(Decimal(a.value));
            else if (Is(a.name, "cellspaces"))
                row->cellSpacing = static_cast<uint16_t>(Decimal(a.value));
            else if (Is(a.name, "border"))
                row->borderWidth = static_cast<uint16_t>(Decimal(a.value));
            else if (Is(a.name, "borderalpha"))
                row->borderAlpha = static_cast<uint8_t>(Hexadecimal(a.value));
        }
        // The plain pointer is stored before the row moves into the tree, which owns it from then
        // on.
        openRows.push_back(row.get());
        container->children.push_back(std::move(row));
        // Null until a td opens a cell, so that text and objects directly inside the row are not
        // added anywhere.
        container = nullptr;
        paragraph = nullptr;
        return;
    }
    if (Is(name, "td"))
    {
        if (openRows.empty())
            return;
        KSTMLTableRow& row = *openRows.back();
        if (end)
        {
            // Closes the cell: what comes before the next td has no container.
            if (!row.cells.empty())
                container = nullptr;
            return;
        }
        auto cell = std::make_unique<KSTMLTableCell>();
        for (const KAttribute& a : attributes)
        {
            if (Is(a.name, "width"))
                cell->width = Size(a.value);
            else if (Is(a.name, "valign"))
                cell->verticalAlignment = KParseVerticalObjectLayout(a.value);
            else if (Is(a.name, "padding"))
                cell->padding = static_cast<uint16_t>(Decimal(a.value));
            else if (Is(a.name, "autosize"))
                cell->autosize = Decimal(a.value) != 0;
            else if (Is(a.name, "border"))
                cell->borderWidth = static_cast<uint16_t>(Decimal(a.value));
            else if (Is(a.name, "borderalpha"))
                cell->borderAlpha = static_cast<uint8_t>(Hexadecimal(a.value));
        }
        ItemAttributes(*cell, attributes);
        container = cell.get();
        // Otherwise the cell's text would go on in a paragraph outside the cell.
        paragraph = nullptr;
        row.cells.push_back(std::move(cell));
        return;
    }
    // A list item is a row of two cells: an autosized one with the bullet and one for the text.
    // Its end tag closes it through CloseRow like any other row, and it counts towards the same
    // nesting bound.
    if (Is(name, "li"))
    {
        if (end)
        {
            CloseRow(true);
            return;
        }
        if (!MayOpenRow())
            return;
        int32_t size = 2;
        for (const KAttribute& a : attributes)
            if (Is(a.name, "size"))
                size = Decimal(a.value);
        auto row = std::make_unique<KSTMLTableRow>();
        auto bullet = std::make_unique<KSTMLTableCell>();
        bullet->autosize = true;
        bullet->verticalAlignment = 1;
        auto image = std::make_unique<KSTMLImage>();
        image->source = KSTMLImage::StandardIcon;
        // Sizes 1 and 2 have their own bullets and any other size gets the third; without the
        // attribute it is bullet2.
        image->value = KEnumLookup<KStdIcon>(KString(size == 1 ? "bullet1" : size == 2 ? "bullet2" : "bullet3"));
        bullet->children.push_back(std::move(image));
        row->cells.push_back(std::move(bullet));
        row->cells.push_back(std::make_unique<KSTMLTableCell>());
        KSTMLTableCell* text = row->cells.back().get();
        openRows.push_back(row.get());
        container->children.push_back(std::move(row));
        // The text after the tag goes straight into the second cell, without a td.
        container = text;
        paragraph = nullptr;
        return;
    }
    const bool isImage = Is(name, "img"), isLine = Is(name, "hline"), isRectangle = Is(name, "rectangle"),
               isIndicator = Is(name, "indicator");
    if (isImage || isLine || isRectangle || isIndicator)
    {
        // These objects have no content, so their end tags do nothing.
        if (end || container == nullptr)
            return;
        if (isImage)
        {
            auto image = std::make_unique<KSTMLImage>();
            PlacementAttributes(*image, attributes);
            // Each of the four attributes sets both source and value, so the last one given
            // decides.
            for (const KAttribute& a : attributes)
            {
                if (Is(a.name, "id"))
                {
                    image->source = KSTMLImage::TableKey;
                    image->value = FourCharCode(a.value);
                }
                else if (Is(a.name, "number"))
                {
                    image->source = KSTMLImage::TableKey;
                    image->value = Decimal(a.value);
                }
                else if (Is(a.name, "icon"))
                {
                    image->source = KSTMLImage::StandardIcon;
                    image->value = KEnumLookup<KStdIcon>(a.value);
                }
                else if (Is(a.name, "bitmap"))
                {
                    image->source = KSTMLImage::StandardBitmap;
                    image->value = KEnumLookup<KStdBitmap>(a.value);
                }
            }
            // An image flows with the text as a run of its own. This call also makes sure that
            // there is a paragraph, which the next line needs.
            StartRun();
            KSTMLTextRun& run = paragraph->runs.back();
            // The blank stands in for the image and makes the run count as filled. Without it the
            // StartRun below would reuse this run, and the following text would land in the
            // image's run.
            run.text = KString(" ");
            run.object = std::move(image);
            StartRun();
            return;
        }
        std::unique_ptr<KSTMLObject> object;
        if (isLine)
        {
            auto line = std::make_unique<KSTMLLine>();
            PlacementAttributes(*line, attributes);
            for (const KAttribute& a : attributes)
            {
                if (Is(a.name, "size"))
                    line->thickness = Decimal(a.value);
                else if (Is(a.name, "color"))
                    line->colorIndex = KEnumLookup<KStdColor>(a.value);
                else if (Is(a.name, "alpha"))
                    line->alpha = static_cast<uint8_t>(Decimal(a.value));
                else if (Is(a.name, "hspace"))
                    line->horizontalSpace = Decimal(a.value);
                else if (Is(a.name, "vspace"))
                    line->verticalSpace = Decimal(a.value);
            }
            object = std::move(line);
        }
        else if (isRectangle)
        {
            auto rectangle = std::make_unique<KSTMLRectangle>();
            PlacementAttributes(*rectangle, attributes);
            for (const KAttribute& a : attributes)
            {
                if (Is(a.name, "color"))
                    rectangle->color = KColorFromHexText(a.value);
                else if (Is(a.name, "bordercolor"))
                    rectangle->borderColor = KColorFromHexText(a.value);
            }
            object = std::move(rectangle);
        }
        else
        {
            auto indicator = std::make_unique<KSTMLIndicator>();
            PlacementAttributes(*indicator, attributes);
            for (const KAttribute& a : attributes)
            {
                if (Is(a.name, "color"))
                    indicator->color = KColorFromHexText(a.value);
                else if (Is(a.name, "bordercolor"))
                    indicator->borderColor = KColorFromHexText(a.value);
                else if (Is(a.name, "value"))
                    indicator->value = KStringUtils::TextToDouble(a.value);
                else if (Is(a.name, "min"))
                    indicator->minimum = KStringUtils::TextToDouble(a.value);
                else if (Is(a.name, "max"))
                    indicator->maximum = KStringUtils::TextToDouble(a.value);
                else if (Is(a.name, "middle"))
                    indicator->middle = KStringUtils::TextToDouble(a.value);
            }
            object = std::move(indicator);
        }
        // Unlike an image, these objects stand beside the paragraphs as children of the container.
        container->children.push_back(std::move(object));
        // Text after a line starts a new paragraph below it. A rectangle or an indicator leaves
        // the paragraph open, so later text still joins it.
        if (isLine)
            EndParagraph();
        return;
    }
    // A tagset's name: its recorded tags, replayed.
    if (depth >= MaxReplayDepth)
        return;
    // Several sets may share a name and all of them apply. A name without a set leaves the list
    // empty, so unknown tags do nothing.
    std::vector<const KSTMLTagSet*> sets;
    for (const auto& set : tagsets)
        if (KStringUtils::CompareNoCase(set->name, name) == 0)
            sets.push_back(set.get());
    if (!end)
    {
        for (const KSTMLTagSet* set : sets)
            for (const KSTMLTagSet::Tag& tag : set->tags)
                HandleTag(tag.name, tag.attributes, tag.end, depth + 1);
    }
    else
    {
        // The end tag undoes the start tags backwards, last set and last tag first. For a set of b
        // and cred, the start pushes a font and then a colour, and the end closes cred and then b.
        // Recorded end tags are skipped, as they opened nothing.
        for (auto s = sets.rbegin(); s != sets.rend(); ++s)
            for (auto t = (*s)->tags.rbegin(); t != (*s)->tags.rend(); ++t)
                if (!t->end)
                    HandleTag(t->name, t->attributes, true, depth + 1);
    }
}

// ---------------------------------------------------------------- as a content's mark-up

namespace
{
int32_t ContentFont(const KContentDataRef& content) { return content.Get() != nullptr ? content->font : -1; }

KContentObject* ParseContentMarkup(const KString& text)
{
    // Held by a smart pointer while parsing, so that the document is freed if SetText raises;
    // release then hands it to the caller.
    auto document = std::make_unique<KSTML>();
    document->SetText(text);
    return document.release();
}

// Content records read mark-up as soon as the mark-up code is part of the program.
const bool contentMarkupInstalled = (KSTML::InstallAsContentMarkup(), true);
}  // namespace

// Runs while static objects are initialised, whose order across source files is not fixed, so
// SetMarkupParser must not depend on another file's static objects that need construction.
void KSTML::InstallAsContentMarkup() { KContentData::SetMarkupParser(&ParseContentMarkup); }

void KSTML::GetContentMinimalSize(const KContentDataRef& content, KDrawer* drawer, int32_t& width, int32_t& height)
{
    width = height = 0;
    if (drawer == nullptr)
        return;
    // The height comes first, since the width is then fitted to it.
    height = MeasureMinimalHeight(*drawer, ContentFont(content));
    width = FitWidthToHeight(*drawer, height, ContentFont(content));
}

int32_t KSTML::GetContentWidthForHeight(const KContentDataRef& content, KDrawer* drawer, int32_t height)
{
    return drawer != nullptr ? FitWidthToHeight(*drawer, height, ContentFont(content)) : 0;
}

int32_t KSTML::GetContentHeightForWidth(const KContentDataRef& content, KDrawer* drawer, int32_t width,
                                        int32_t* outWidth)
{
    // Cleared first, so that the caller reads 0 when there is no drawer to measure with.
    if (outWidth != nullptr)
        *outWidth = 0;
    return drawer != nullptr ? MeasureHeight(*drawer, width, outWidth, ContentFont(content)) : 0;
}

int32_t KSTML::GetContentMinimalWidth(const KContentDataRef& content, KDrawer* drawer)
{
    return drawer != nullptr ? MeasureMinimalWidth(*drawer, ContentFont(content)) : 0;
}

int32_t KSTML::GetContentMinimalHeight(const KContentDataRef& content, KDrawer* drawer)
{
    return drawer != nullptr ? MeasureMinimalHeight(*drawer, ContentFont(content)) : 0;
}

// Draws with the content's font, the one the size methods measured with, so that the text fits the
// room they asked for. Without a drawer nothing is painted.
void KSTML::PaintContent(const KContentDataRef& content, KDrawer* drawer, const KRect& rect, uint32_t textColor)
{
    if (drawer != nullptr)
        DrawContent(*drawer, rect.left, rect.top, rect.right, rect.bottom, false, ContentFont(content), textColor);
}
