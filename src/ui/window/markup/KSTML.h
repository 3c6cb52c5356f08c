#pragma once
// The mark-up of help pages, dialog texts, captions and menus: a KSTML document parses its text
// once into a tree of items (paragraphs of text runs with inline images, lines, rectangles,
// indicators, tables and list items), which is then laid out for a width and painted through a
// drawer.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/KGeometry.h"
#include "core/KHashSlotTable.h"
#include "core/KList.h"
#include "core/KObject.h"
#include "core/KString.h"
#include "io/KXMLParser.h"
#include "plugin/KContentData.h"

class KDrawer;
class KFont;
class KSTML;
class KSTMLObject;
class KSTMLParagraph;
class KBitmap;

// Colour words here are blue, green, red, alpha from the lowest byte.
// Red, green and blue become 255 minus each; alpha stays.
uint32_t KInvertRGB(uint32_t color);
// The colour's value (of hue, saturation and value) becomes 255 minus it; alpha stays.
uint32_t KInvertValue(uint32_t color);
// The second colour of every mark-up gradient: the colour 16 steps darker when its largest
// channel is 128 or more, else 16 steps lighter, hue kept; alpha stays.
uint32_t KShadeColor(uint32_t color);

// A width and a height in pixels.
struct KSTMLExtent
{
    int32_t width = 0;
    int32_t height = 0;
};

// A size of an object or a row: pixels, percent of the space or a style metric.
struct KSTMLSize
{
    enum Kind : int32_t
    {
        Pixels = 0,
        Percent = 1,
        Metric = 2,
    };
    int32_t kind = Pixels;
    int32_t value = 0;
    int32_t metric = 0;
    // Pixels or percent with the value 0: no size was given.
    bool IsGiven() const { return kind == Metric || value != 0; }
    bool operator==(const KSTMLSize&) const = default;
};

// What measuring and painting a document need: the document (its image table), the drawer (its
// fonts, colours and scale), the default font index and colour. Made per call.
class KSTMLDrawContext
{
public:
    KSTML* document = nullptr;
    KDrawer* drawer = nullptr;
    int32_t defaultFont = 0;
    uint32_t defaultColor = 0;

    // The drawer's font of the index (-1: the default one); null without one.
    KFont* Font(int32_t index) const;
    // The font's line height; 0 without a font.
    int32_t FontHeight(int32_t index) const;
    int32_t ScaleX(int32_t size) const;
    int32_t ScaleY(int32_t size) const;
    // A style metric: the drawer's standard value of that index (0 from a drawer without a style).
    int32_t Metric(int32_t index) const;
    // A size's pixels: scaled pixels or the metric; percentages count 0 here.
    int32_t SizeX(const KSTMLSize& size) const;
    int32_t SizeY(const KSTMLSize& size) const;
    // The drawn control's text colour (colour index 0).
    uint32_t TextColor() const;
    // A colour index's colour; -1 is the default colour.
    uint32_t Color(int32_t index) const;
};

// One element of a paragraph as lines are broken: a character of a text run or the object of an
// object run (which counts as one character), with its run, font and extent.
struct KSTMLElement
{
    char16_t c = 0;
    KSTMLObject* object = nullptr;
    int32_t run = 0;
    KFont* font = nullptr;
    int32_t advance = 0;
    int32_t height = 0;
    int32_t ascent = 0;
};

// Breaking one paragraph into lines and placing them: the one breaker that measuring and painting
// share, so painted lines break exactly where the measurement said.
class KSTMLLineLayout
{
public:
    // Flags beside the paragraph's alignment bits: the block at the bottom or in the middle.
    enum : uint8_t
    {
        BlockBottom = 4,
        BlockMiddle = 8,
    };

    struct Line
    {
        size_t start = 0;     // first element
        size_t consumed = 0;  // elements used up, a break character included
        size_t drawn = 0;     // elements drawn
        int64_t width = 0;
        int32_t height = 0;
        int32_t textHeight = 0;  // the largest font height of its characters
        int32_t ascent = 0;
        int32_t spaces = 0;  // drawn spaces and tabs
        bool end = false;    // ended at a line feed or at the end of the text
    };

    // Breaks the whole paragraph in the rectangle (inclusive) for the totals, then breaks and
    // places the first line. Without a line, lineCount is 0.
    void Begin(KSTMLDrawContext& context, const KSTMLParagraph& paragraph, int32_t left, int32_t top, int32_t right,
               int32_t bottom, uint8_t flags);
    // Breaks and places the line after the current one; false when there is none.
    bool NextLine();

    std::vector<KSTMLElement> elements;
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    int64_t available = 0;
    uint8_t flags = 0;
    // The totals of the whole paragraph.
    int32_t lineCount = 0;
    int64_t totalHeight = 0;
    int64_t widest = 0;
    // The current line, its origin and its justification: the pen moves on by every element's
    // advance plus extra, and a space or tab also takes remainder / spaces left.
    Line line;
    int64_t x = 0;
    int64_t y = 0;
    int64_t extra = 0;
    int64_t remainder = 0;
    int32_t lineIndex = 0;
    int64_t nextTop = 0;

private:
    Line Break(size_t start) const;
    void Place();
};

class KSTMLItem : public KObject
{
public:
    KSTMLItem() = default;
    KSTMLItem(const KSTMLItem& other);
    KSTMLItem& operator=(const KSTMLItem&) = delete;
    ~KSTMLItem() override;

    // A deep copy; none in the base.
    virtual std::unique_ptr<KSTMLItem> Clone() const;
    virtual int32_t Layout(KSTMLDrawContext& context, int32_t width, int32_t height);
    virtual int32_t GetHeightForWidth(KSTMLDrawContext& context, int32_t width, int32_t* widest);
    virtual int32_t GetMinimalWidth(KSTMLDrawContext& context);
    virtual int32_t GetMinimalHeight(KSTMLDrawContext& context);
    virtual void Paint(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       bool inverted);
    virtual bool IsMultiLine() const;

    // The item's border (n outlines, each one inside the last) and its background fill, a soft
    // vertical gradient; returns the inverted flag its contents are painted with.
    bool PaintBackground(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                         bool inverted, int32_t borderWidth, uint8_t borderAlpha);

    int32_t height = 0;
    bool invert = false;
    uint8_t fillAlpha = 0;
    uint32_t fillColor = 0;
};

class KSTMLContainer : public KSTMLItem
{
public:
    KSTMLContainer() = default;
    KSTMLContainer(const KSTMLContainer& other);
    ~KSTMLContainer() override;

    std::unique_ptr<KSTMLItem> Clone() const override;
    bool IsMultiLine() const override;
    int32_t Layout(KSTMLDrawContext& context, int32_t width, int32_t height) override;
    int32_t GetHeightForWidth(KSTMLDrawContext& context, int32_t width, int32_t* widest) override;
    int32_t GetMinimalWidth(KSTMLDrawContext& context) override;
    int32_t GetMinimalHeight(KSTMLDrawContext& context) override;

    // [user-interface] Measuring with a drawer (font index -1: the font of the control it draws).
    int32_t MeasureHeight(KDrawer& drawer, int32_t width, int32_t* widest, int32_t fontIndex);
    int32_t MeasureMinimalWidth(KDrawer& drawer, int32_t fontIndex);
    int32_t MeasureMinimalHeight(KDrawer& drawer, int32_t fontIndex);
    // The narrowest width at which the height fits, by bisection.
    int32_t FitWidthToHeight(KDrawer& drawer, int32_t height, int32_t fontIndex);
    // [user-interface] Lays the container out for the rectangle and paints it there. A colour
    // whose alpha is 0 gives the control's text colour as the default colour.
    void DrawContent(KDrawer& drawer, int32_t left, int32_t top, int32_t right, int32_t bottom, bool inverted,
                     int32_t fontIndex, uint32_t color);

    void Paint(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
               bool inverted) override;

    std::vector<std::unique_ptr<KSTMLItem>> children;

protected:
    KSTMLDrawContext MakeContext(KDrawer& drawer, int32_t fontIndex);
    // The children stacked from the top, each as high as its layout made it (not clipped).
    void PaintChildren(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, bool inverted);
};

class KSTMLObject : public KSTMLItem
{
public:
    KSTMLObject() = default;
    KSTMLObject(const KSTMLObject&) = default;
    ~KSTMLObject() override;

    // The natural size (base: 1 x 1).
    virtual KSTMLExtent GetSize(KSTMLDrawContext& context);
    int32_t Layout(KSTMLDrawContext& context, int32_t width, int32_t height) override;
    int32_t GetHeightForWidth(KSTMLDrawContext& context, int32_t width, int32_t* widest) override;
    int32_t GetMinimalWidth(KSTMLDrawContext& context) override;
    int32_t GetMinimalHeight(KSTMLDrawContext& context) override;
    // Places the object in the box by its size and alignments, then paints it there.
    void Paint(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
               bool inverted) override;
    // Paints into the object's own rectangle (already clipped to its box).
    virtual void PaintObject(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                             bool inverted) = 0;

    KSTMLSize width;
    KSTMLSize height;
    int32_t horizontalAlignment = 0;  // 0 left, 1 center, 2 right
    int32_t verticalAlignment = 1;    // 0 top, 1 center, 2 bottom
};

class KSTMLLine : public KSTMLObject
{
public:
    KSTMLLine();
    std::unique_ptr<KSTMLItem> Clone() const override { return std::make_unique<KSTMLLine>(*this); }
    KSTMLExtent GetSize(KSTMLDrawContext& context) override;
    void PaintObject(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     bool inverted) override;

    int32_t thickness = 1;
    int32_t colorIndex = 1;  // shape
    uint8_t alpha = 200;
    int32_t horizontalSpace = 6;
    int32_t verticalSpace = 6;
};

class KSTMLRectangle : public KSTMLObject
{
public:
    std::unique_ptr<KSTMLItem> Clone() const override { return std::make_unique<KSTMLRectangle>(*this); }
    void PaintObject(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     bool inverted) override;

    uint32_t color = 0xFFFF0000u;  // opaque red
    uint32_t borderColor = 0;      // no border
};

class KSTMLIndicator : public KSTMLObject
{
public:
    std::unique_ptr<KSTMLItem> Clone() const override { return std::make_unique<KSTMLIndicator>(*this); }
    // A bar from the middle to the value (none unless max > min) and, with a border colour, an
    // outline and a mark at the middle.
    void PaintObject(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     bool inverted) override;

    uint32_t color = 0xFFFF0000u;
    uint32_t borderColor = 0xFF000000u;
    double value = 0.0;
    double minimum = 0.0;
    double maximum = 1.0;
    double middle = 0.0;
};

class KSTMLImage : public KSTMLObject
{
public:
    enum Source : int32_t
    {
        None = -1,
        TableKey = 0,
        StandardIcon = 1,
        StandardBitmap = 2,
    };
    std::unique_ptr<KSTMLItem> Clone() const override { return std::make_unique<KSTMLImage>(*this); }
    KSTMLExtent GetSize(KSTMLDrawContext& context) override;
    // The picture: a registered bitmap, or the drawer's standard icon or bitmap; null for none.
    KBitmap* GetBitmap(KSTMLDrawContext& context) const;
    // The whole picture stretched into the rectangle at the drawer's image alpha.
    void PaintObject(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     bool inverted) override;

    int32_t source = None;
    int32_t value = 0;
};

struct KSTMLTextRun
{
    KSTMLTextRun() = default;
    KSTMLTextRun(const KSTMLTextRun& other);
    KSTMLTextRun& operator=(const KSTMLTextRun& other);
    KSTMLTextRun(KSTMLTextRun&&) = default;
    KSTMLTextRun& operator=(KSTMLTextRun&&) = default;

    std::unique_ptr<KSTMLObject> object;  // an inline image; its text is " "
    KString text;
    int32_t font = -1;
    int32_t color = -1;
    uint8_t alpha = 255;
    bool inverted = false;
};

class KSTMLParagraph : public KSTMLItem
{
public:
    enum : uint8_t
    {
        AlignmentMask = 3,
        SingleLine = 16,
    };
    std::unique_ptr<KSTMLItem> Clone() const override { return std::make_unique<KSTMLParagraph>(*this); }
    bool IsMultiLine() const override { return (flags & SingleLine) == 0; }
    int32_t Layout(KSTMLDrawContext& context, int32_t width, int32_t height) override;
    int32_t GetHeightForWidth(KSTMLDrawContext& context, int32_t width, int32_t* widest) override;
    int32_t GetMinimalWidth(KSTMLDrawContext& context) override;
    int32_t GetMinimalHeight(KSTMLDrawContext& context) override;
    // Glyph by glyph, line by line; "ci" runs on bars of the text colour.
    void Paint(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
               bool inverted) override;
    int32_t GetAlignment() const { return flags & AlignmentMask; }

    std::vector<KSTMLTextRun> runs;
    uint8_t flags = 0;
};

class KSTMLTableCell : public KSTMLContainer
{
public:
    KSTMLTableCell();
    std::unique_ptr<KSTMLItem> Clone() const override { return std::make_unique<KSTMLTableCell>(*this); }
    int32_t Layout(KSTMLDrawContext& context, int32_t width, int32_t height) override;
    int32_t GetHeightForWidth(KSTMLDrawContext& context, int32_t width, int32_t* widest) override;
    int32_t GetMinimalWidth(KSTMLDrawContext& context) override;
    int32_t GetMinimalHeight(KSTMLDrawContext& context) override;
    // Border and background, then the children inside padding and border, placed vertically.
    void Paint(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
               bool inverted) override;
    int32_t Inset() const { return padding + borderWidth; }

    int32_t columnWidth = 0;
    KSTMLSize width;
    uint16_t padding = 2;
    uint8_t borderAlpha = 255;
    uint16_t borderWidth = 0;
    int32_t verticalAlignment = 0;
    bool autosize = false;
};

class KSTMLTableRow : public KSTMLItem
{
public:
    KSTMLTableRow() = default;
    KSTMLTableRow(const KSTMLTableRow& other);
    std::unique_ptr<KSTMLItem> Clone() const override { return std::make_unique<KSTMLTableRow>(*this); }
    int32_t Layout(KSTMLDrawContext& context, int32_t width, int32_t height) override;
    int32_t GetHeightForWidth(KSTMLDrawContext& context, int32_t width, int32_t* widest) override;
    int32_t GetMinimalWidth(KSTMLDrawContext& context) override;
    int32_t GetMinimalHeight(KSTMLDrawContext& context) override;
    // Border and background, then the cells side by side in their column widths.
    void Paint(KSTMLDrawContext& context, int32_t left, int32_t top, int32_t right, int32_t bottom,
               bool inverted) override;

    std::vector<std::unique_ptr<KSTMLTableCell>> cells;
    KSTMLSize rowHeight;
    uint16_t padding = 0;
    uint8_t borderAlpha = 255;
    uint16_t borderWidth = 0;
    uint16_t cellSpacing = 0;

private:
    // The fixed columns' width F (autosized, pixels, metrics) and the percent cells' shares, the
    // zero shares shared out once.
    int32_t FixedWidth(KSTMLDrawContext& context);
    // Every percent cell's column width for an available width.
    void PercentColumns(int32_t available, int32_t fixed);
    bool percentsShared = false;
};

// A named series of tags that the text replays wherever the name is used as a tag.
struct KSTMLTagSet
{
    struct Tag
    {
        KString name;
        std::vector<KAttribute> attributes;
        bool end = false;
    };
    KString name;
    std::vector<Tag> tags;
};

// A document is also the mark-up object of a content record: it measures and paints there in the
// content's font (-1: the drawing control's font) and text colour.
class KSTML : public KSTMLContainer, public KContentObject
{
public:
    // Tagsets that replay tagsets stop at this depth.
    static constexpr int MaxReplayDepth = 16;
    // Tables and list items nest no deeper than this; deeper ones are ignored with their end
    // tags, so measuring, painting, copying and deleting never recurse without bound.
    static constexpr int MaxRowDepth = 64;
    // What an image-table entry holds (its payload's value; the bitmap word holds the bitmap or
    // the index).
    enum ImageKind : int32_t
    {
        ImageBitmap = 0,
        ImageStdIcon = 1,
        ImageStdBitmap = 2,
    };

    KSTML();
    KSTML(const KSTML& other);
    ~KSTML() override;

    std::unique_ptr<KSTMLItem> Clone() const override { return std::make_unique<KSTML>(*this); }

    // ---- the content record's mark-up object
    KContentObject* CloneContent() const override { return new KSTML(*this); }
    void GetContentMinimalSize(const KContentDataRef& content, KDrawer* drawer, int32_t& width,
                               int32_t& height) override;
    int32_t GetContentWidthForHeight(const KContentDataRef& content, KDrawer* drawer, int32_t height) override;
    int32_t GetContentHeightForWidth(const KContentDataRef& content, KDrawer* drawer, int32_t width,
                                     int32_t* outWidth) override;
    int32_t GetContentMinimalWidth(const KContentDataRef& content, KDrawer* drawer) override;
    int32_t GetContentMinimalHeight(const KContentDataRef& content, KDrawer* drawer) override;
    void PaintContent(const KContentDataRef& content, KDrawer* drawer, const KRect& rect, uint32_t textColor) override;
    // [host set-up] Makes content records parse their mark-up texts into documents (idempotent;
    // also done when this file's objects load).
    static void InstallAsContentMarkup();

    // The parser's state for a new text: single-entry stacks (font and colour -1, alpha 255), no
    // "ci" nesting, the document as the container, no open paragraph, new paragraphs justified,
    // no tag sets. The items already parsed stay.
    void ResetParser();
    // Resets the parser, then parses the text and appends its items. Raises the tokenizer's errors and "Index out of
    // range." for a "</li>" without a list item; what was built so far stays.
    void SetText(const KString& text);
    // The callbacks of the parse; false goes on.
    bool OnTag(const KString& name, const std::vector<KAttribute>& attributes, bool end);
    bool OnText(const KString& text);

    // The image table: pictures registered under a key (a four-character code or a number).
    KHashSlotTable64& GetImages() { return images; }
    // Registers a borrowed bitmap, or a standard icon or bitmap of the drawer, under a key. A full
    // table raises "Hash slot table is full.".
    void RegisterImage(int32_t key, KBitmap* bitmap);
    void RegisterStdImage(int32_t key, ImageKind kind, int32_t index);
    // The picture registered under the key: the bitmap itself, or the drawer's standard icon or
    // bitmap of the stored index; null for none (also without a drawer for those).
    KBitmap* FindImage(int32_t key, KDrawer* drawer);

    bool singleLineDefault = false;

private:
    class Parser;

    void HandleTag(const KString& name, const std::vector<KAttribute>& attributes, bool end, int depth);
    KSTMLParagraph& OpenParagraph();
    void StartRun();
    void EndParagraph() { paragraph = nullptr; }
    // A row or list item may open here (inside a container, within the nesting bound).
    bool MayOpenRow();
    void CloseRow(bool listItem);
    KSTMLContainer* Container() const { return container; }

    KHashSlotTable64 images;
    std::vector<int32_t> fonts;
    std::vector<int32_t> colors;
    std::vector<uint8_t> alphas;
    int32_t inversion = 0;
    KSTMLContainer* container = nullptr;
    KSTMLParagraph* paragraph = nullptr;
    std::vector<KSTMLTableRow*> openRows;
    int32_t ignoredRows = 0;
    uint8_t alignment = 0;
    std::vector<std::unique_ptr<KSTMLTagSet>> tagsets;
    KSTMLTagSet* recording = nullptr;
};
