// KContentData: what a control, a list item, a menu entry or a tab shows: a text (plain or
// mark-up), a picture, both side by side, or a custom painter, with its font, colours, spacing
// and alignment. KContentDataRef shares one description between its holders through a block
// with an atomic reference count, copied only when a holder changes a shared block.
//
// The record lives here because values make contents; what needs fonts and the drawer (the
// measuring and painting) is the user interface's KContentPainter, and the mark-up and the
// custom content objects reach the record through KContentObject.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/KGeometry.h"
#include "core/KString.h"

class KBitmap;
class KDrawer;
class KFormatterRef;
class KObject;
class KXMLItem;
class KContentData;
class KContentDataRef;

// A polymorphic object that measures and paints a content: the mark-up document, a graph, a
// colour swatch. The record deletes an owned one through the virtual destructor and copies it
// with CloneContent. Sizes are inner sizes (without the content's margins).
class KContentObject
{
public:
    virtual ~KContentObject();

    // A deep copy (the caller owns it).
    virtual KContentObject* CloneContent() const = 0;
    virtual void GetContentMinimalSize(const KContentDataRef& content, KDrawer* drawer, int32_t& width,
                                       int32_t& height) = 0;
    virtual int32_t GetContentWidthForHeight(const KContentDataRef& content, KDrawer* drawer, int32_t height) = 0;
    virtual int32_t GetContentHeightForWidth(const KContentDataRef& content, KDrawer* drawer, int32_t width,
                                             int32_t* outWidth) = 0;
    virtual int32_t GetContentMinimalWidth(const KContentDataRef& content, KDrawer* drawer) = 0;
    virtual int32_t GetContentMinimalHeight(const KContentDataRef& content, KDrawer* drawer) = 0;
    // Paints into the rectangle (clip already set); the text colour has the content's opacity.
    virtual void PaintContent(const KContentDataRef& content, KDrawer* drawer, const KRect& rect,
                              uint32_t textColor) = 0;
};

class KContentData
{
public:
    enum Flags : uint16_t
    {
        HasText = 0x01,
        HasPicture = 0x02,
        Custom = 0x04,
        Markup = 0x08,
        OwnsCustom = 0x10,
        OwnSpacing = 0x20,
    };
    enum PictureKind : int32_t
    {
        PictureBitmap = 0,
        PictureTinted = 1,
        PictureStdIcon = 2,
        PictureStdBitmap = 3,
        PictureFunction = 4,
    };
    enum PicturePosition : int32_t
    {
        PictureRight = 0,
        PictureLeft = 1,
        PictureBelow = 2,
        PictureAbove = 3,
    };
    enum AttachedKind : int32_t
    {
        AttachedBorrowed = 1,
        AttachedOwned = 2,
    };
    // "left,top": fills the rectangle from its top-left corner without measuring.
    static constexpr uint8_t AlignmentTopLeft = 5;
    static constexpr uint8_t DefaultTextFormat = 8;

    using TextProvider = KString (*)(const KContentData& content);
    using PictureSupplier = KBitmap* (*)(const KContentDataRef& content);
    using PaintFunction = void (*)(const KContentDataRef& content, KDrawer* drawer, const KRect& rect);
    // Parses a mark-up text into a new document; installed by the user interface.
    using MarkupParser = KContentObject* (*)(const KString& text);

    KContentData();
    KContentData(const KContentData& other);
    KContentData& operator=(const KContentData&) = delete;
    virtual ~KContentData();

    // Every field of the table to its reset value; alignment, own spacing and the explicit text
    // colour stay. Owned objects (custom content, mark-up, attachment) are deleted.
    void Reset();
    void SetText(const KString& text);
    void SetBitmap(KBitmap* bitmap);
    // A bitmap coloured with the tint colour.
    void SetTintedBitmap(KBitmap* bitmap);
    void SetIcon(int32_t icon);
    void SetStdBitmap(int32_t bitmap);
    void SetPictureSupplier(PictureSupplier supplier);
    void SetSpacing(int32_t x, int32_t y);
    // Reset, then the mark-up document (taken over).
    void SetStml(KContentObject* markup);
    // Parses the text with the installed parser; raises "Service "mark-up parsing" is not
    // implemented." (code 1) when the user interface installed none.
    void SetMarkupText(const KString& text);
    // A custom painter: the content measures as empty plus its spacing.
    void SetCustomPaint(PaintFunction paint);
    // A custom object that measures and paints; owned ones are deleted and cloned with the record.
    void SetCustomObject(KContentObject* object, bool owned);
    // Attaches an object; an owned one (kind 2) is deleted on reset and destruction.
    void SetAttached(KObject* object, int32_t kind);
    void LoadFromXml(KXMLItem* element);

    // [host set-up] The mark-up parser (null removes it).
    static void SetMarkupParser(MarkupParser parser);
    static MarkupParser GetMarkupParser();

    uint16_t flags = 0;
    KString text;
    uint8_t textFormat = DefaultTextFormat;
    uint8_t textOpacity = 255;
    int32_t textColorIndex = 0;
    uint32_t textColor = 0;
    TextProvider textProvider = nullptr;
    int32_t font = -1;
    uint8_t pictureFormat = 0;
    uint8_t pictureOpacity = 255;
    int32_t tintColorIndex = 1;
    int32_t pictureKind = PictureBitmap;
    KBitmap* bitmap = nullptr;  // kinds 0 and 1; borrowed, never deleted here
    int32_t pictureNumber = 0;  // kinds 2 and 3
    PictureSupplier pictureSupplier = nullptr;
    int32_t picturePosition = PictureLeft;
    int32_t textPictureSpacing = 0;
    PaintFunction customPaint = nullptr;
    KContentObject* customObject = nullptr;
    KContentObject* markup = nullptr;  // owned
    int16_t ownSpacingX = 0;
    int16_t ownSpacingY = 0;
    uint8_t alignment = AlignmentTopLeft;
    int32_t attachedKind = AttachedBorrowed;
    KObject* attached = nullptr;

private:
    void DeleteOwned() noexcept;
};

class KContentDataRef
{
public:
    // The text format of every content made by a value (single line, centred vertically).
    static constexpr int32_t ValueDisplayWord = 24;

    // [any thread] An empty handle.
    KContentDataRef() = default;
    // A new block with the text. A failed allocation raises "Out of memory.".
    KContentDataRef(const KString& text, int32_t textFormat);
    // [any thread] Copying and releasing change the count atomically.
    KContentDataRef(const KContentDataRef& other) noexcept;
    KContentDataRef(KContentDataRef&& other) noexcept;
    KContentDataRef& operator=(const KContentDataRef& other) noexcept;
    KContentDataRef& operator=(KContentDataRef&& other) noexcept;
    ~KContentDataRef();

    static KContentDataRef FromText(const char* text, int32_t textFormat = KContentData::DefaultTextFormat);
    static KContentDataRef FromFormatter(const KFormatterRef& formatter,
                                         int32_t textFormat = KContentData::DefaultTextFormat);
    static KContentDataRef FromBitmap(KBitmap* bitmap, int32_t pictureFormat = 0);
    static KContentDataRef FromIcon(int32_t icon, int32_t pictureFormat = 0);
    static KContentDataRef FromTextAndIcon(const KString& text, int32_t icon, int32_t picturePosition);
    static KContentDataRef FromTextAndBitmap(const KString& text, int32_t stdBitmap, int32_t picturePosition);
    // A picture of the style's standard bitmap alone, with the text format given.
    static KContentDataRef FromStdBitmap(int32_t stdBitmap, int32_t textFormat);
    // Takes the mark-up document over.
    static KContentDataRef FromSTML(KContentObject* markup);
    // A new block with an empty record.
    static KContentDataRef MakeEmpty();

    // [any thread] Shares the other block and releases its own.
    void Assign(const KContentDataRef& other) noexcept { *this = other; }
    // [any thread] A new handle to the same block.
    KContentDataRef AddRef() const noexcept { return *this; }
    // [any thread] Drops the reference; the handle becomes empty.
    void Release() noexcept;

    bool IsNull() const { return block_ == nullptr; }
    // The text provider's result when one is set, else the stored text; empty for an empty handle.
    KString GetText() const;
    // The text format; 0 for an empty handle.
    int32_t GetDisplayWord() const { return block_ ? block_->data.textFormat : 0; }
    const KContentData* Get() const { return block_ ? &block_->data : nullptr; }
    const KContentData* operator->() const { return Get(); }
    // [any thread] The block's reference count; 0 for an empty handle.
    long UseCount() const { return block_ ? block_->count.load(std::memory_order_acquire) : 0; }
    bool SameBlock(const KContentDataRef& other) const { return block_ == other.block_; }

    // Makes the block private (copy on write) and answers its record for changing; an empty
    // handle gets a new empty block first.
    KContentData& Edit();
    // Edit, then KContentData::LoadFromXml.
    void LoadFromXml(KXMLItem* element);

private:
    struct Block
    {
        Block() = default;
        explicit Block(const KContentData& copy) : data(copy) {}
        std::atomic<int32_t> count{1};
        KContentData data;
    };
    explicit KContentDataRef(Block* block) noexcept : block_(block) {}
    static Block* NewBlock();
    static Block* NewBlock(const KContentData& copy);

    Block* block_ = nullptr;
};
