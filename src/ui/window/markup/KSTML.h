#pragma once
// The mark-up of help pages, dialog texts, captions and menus: a KSTML document parses its text
// once into a tree of items (paragraphs of text runs with inline images, lines, rectangles,
// indicators, tables and list items). Laying the tree out and painting it come with the drawer.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/KGeometry.h"
#include "core/KHashSlotTable.h"
#include "core/KList.h"
#include "core/KObject.h"
#include "core/KString.h"
#include "io/KXMLParser.h"

class KDrawer;
class KFont;
class KSTML;
class KBitmap;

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
    // A size's pixels: style metrics count 0 until the drawer answers metrics.
    int32_t SizeX(const KSTMLSize& size) const;
    int32_t SizeY(const KSTMLSize& size) const;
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

    // [user-interface] Measuring with a drawer (font index -1: the drawer's normal font).
    int32_t MeasureHeight(KDrawer& drawer, int32_t width, int32_t* widest, int32_t fontIndex);
    int32_t MeasureMinimalWidth(KDrawer& drawer, int32_t fontIndex);
    int32_t MeasureMinimalHeight(KDrawer& drawer, int32_t fontIndex);
    // The narrowest width at which the height fits, by bisection.
    int32_t FitWidthToHeight(KDrawer& drawer, int32_t height, int32_t fontIndex);

    std::vector<std::unique_ptr<KSTMLItem>> children;

protected:
    KSTMLDrawContext MakeContext(KDrawer& drawer, int32_t fontIndex);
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

    uint32_t color = 0xFFFF0000u;  // opaque red
    uint32_t borderColor = 0;      // no border
};

class KSTMLIndicator : public KSTMLObject
{
public:
    std::unique_ptr<KSTMLItem> Clone() const override { return std::make_unique<KSTMLIndicator>(*this); }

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

class KSTML : public KSTMLContainer
{
public:
    // Tagsets that replay tagsets stop at this depth.
    static constexpr int MaxReplayDepth = 16;

    KSTML();
    KSTML(const KSTML& other);
    ~KSTML() override;

    std::unique_ptr<KSTMLItem> Clone() const override { return std::make_unique<KSTML>(*this); }

    // Parses the text and appends its items. Raises the tokenizer's errors and "Index out of
    // range." for a "</li>" without a list item; what was built so far stays.
    void SetText(const KString& text);
    // The callbacks of the parse; false goes on.
    bool OnTag(const KString& name, const std::vector<KAttribute>& attributes, bool end);
    bool OnText(const KString& text);

    // The image table: pictures registered under a key (a four-character code or a number).
    KHashSlotTable64& GetImages() { return images; }

    bool singleLineDefault = false;

private:
    class Parser;

    void Reset();
    void HandleTag(const KString& name, const std::vector<KAttribute>& attributes, bool end, int depth);
    KSTMLParagraph& OpenParagraph();
    void StartRun();
    void EndParagraph() { paragraph = nullptr; }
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
    uint8_t alignment = 0;
    std::vector<std::unique_ptr<KSTMLTagSet>> tagsets;
    KSTMLTagSet* recording = nullptr;
};
