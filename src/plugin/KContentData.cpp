/*
 * Describes a piece of display content (text, a picture, mark-up or a custom object) and shares it
 * between counted handles. The setters of KContentData fill the record and raise bits in flags
 * that tell which parts are in use. KContentDataRef's builders put such a record into a new block,
 * copying a handle merely adds a reference, and Edit gives the caller a private copy first when
 * other handles hold the block. The record's copy constructor therefore decides what is cloned,
 * shared or left behind whenever shared content is changed.
 */
#include "plugin/KContentData.h"

#include <algorithm>
#include <new>
#include <utility>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KNameTables.h"
#include "core/KObject.h"
#include "io/KXMLItem.h"
#include "plugin/KEnumValues.h"

namespace
{
// Null until SetMarkupParser is called. The release store and acquire load let a thread that sees
// the parser also see what was written before it was installed.
std::atomic<KContentData::MarkupParser> markupParser{nullptr};

// Keeps the low 16 bits and reads them as a signed number, so larger values wrap: 65541 becomes 5
// and 40000 becomes -25536.
int32_t Low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }
}  // namespace

KContentObject::~KContentObject() = default;

// ---------------------------------------------------------------- the record

KContentData::KContentData() { Reset(); }

// Plain fields are copied in the list, while the pointers that may be owned are left to the body.
// The copied flags include OwnsCustom, which holds for the copy too because it receives its own
// clone. A new field has to be added here, or edits of shared content will lose it.
KContentData::KContentData(const KContentData& other)
    : flags(other.flags),
      text(other.text),
      textFormat(other.textFormat),
      textOpacity(other.textOpacity),
      textColorIndex(other.textColorIndex),
      textColor(other.textColor),
      textProvider(other.textProvider),
      font(other.font),
      pictureFormat(other.pictureFormat),
      pictureOpacity(other.pictureOpacity),
      tintColorIndex(other.tintColorIndex),
      pictureKind(other.pictureKind),
      bitmap(other.bitmap),
      pictureNumber(other.pictureNumber),
      pictureSupplier(other.pictureSupplier),
      picturePosition(other.picturePosition),
      textPictureSpacing(other.textPictureSpacing),
      customPaint(other.customPaint),
      ownSpacingX(other.ownSpacingX),
      ownSpacingY(other.ownSpacingY),
      alignment(other.alignment)
{
    // A borrowed custom object is shared; an owned one is cloned so each record deletes its own.
    if (other.customObject != nullptr)
        customObject = (other.flags & OwnsCustom) ? other.customObject->CloneContent() : other.customObject;
    // Mark-up has no borrowed form: DeleteOwned deletes it without checking a flag, so each record
    // needs its own clone.
    if (other.markup != nullptr)
        markup = other.markup->CloneContent();
    // An owned attachment stays with the record that owns it: a copy taking the slot unchanged
    // would delete it a second time. Borrowed ones are shared.
    if (other.attachedKind != AttachedOwned)
    {
        attachedKind = other.attachedKind;
        attached = other.attached;
    }
}

KContentData::~KContentData() { DeleteOwned(); }

void KContentData::DeleteOwned() noexcept
{
    if (flags & OwnsCustom)
        delete customObject;
    customObject = nullptr;
    delete markup;
    markup = nullptr;
    if (attachedKind == AttachedOwned)
        delete attached;
    attached = nullptr;
    attachedKind = AttachedBorrowed;
}

void KContentData::Reset()
{
    // Has to run before flags is cleared, since OwnsCustom decides whether the custom object is
    // deleted. The constructor comes through here too, so flags and the owned pointers need valid
    // initial values beforehand.
    DeleteOwned();
    flags = 0;
    text = KString();
    textFormat = DefaultTextFormat;
    textOpacity = 255;
    textColorIndex = 0;
    textProvider = nullptr;
    font = -1;
    pictureFormat = 0;
    pictureOpacity = 255;
    tintColorIndex = 1;
    pictureKind = PictureBitmap;
    bitmap = nullptr;
    pictureNumber = 0;
    pictureSupplier = nullptr;
    picturePosition = PictureLeft;
    textPictureSpacing = 0;
    customPaint = nullptr;
}

void KContentData::SetText(const KString& newText)
{
    flags |= HasText;
    text = newText;
    // GetText prefers a provider to the stored text, so one left in place would hide the new text.
    textProvider = nullptr;
}

// The pointer is borrowed: copies share it and DeleteOwned leaves it alone, so the bitmap must
// outlive the records that use it.
void KContentData::SetBitmap(KBitmap* newBitmap)
{
    pictureKind = PictureBitmap;
    bitmap = newBitmap;
    flags |= HasPicture;
}

void KContentData::SetTintedBitmap(KBitmap* newBitmap)
{
    pictureKind = PictureTinted;
    bitmap = newBitmap;
    flags |= HasPicture;
}

void KContentData::SetIcon(int32_t icon)
{
    pictureKind = PictureStdIcon;
    pictureNumber = icon;
    flags |= HasPicture;
}

void KContentData::SetStdBitmap(int32_t stdBitmap)
{
    pictureKind = PictureStdBitmap;
    // Shares pictureNumber with SetIcon; pictureKind tells which of the two sets the number
    // belongs to, so both must be set together.
    pictureNumber = stdBitmap;
    flags |= HasPicture;
}

void KContentData::SetPictureSupplier(PictureSupplier supplier)
{
    pictureKind = PictureFunction;
    pictureSupplier = supplier;
    flags |= HasPicture;
}

void KContentData::SetSpacing(int32_t x, int32_t y)
{
    flags |= OwnSpacing;
    ownSpacingX = static_cast<int16_t>(Low16(x));
    ownSpacingY = static_cast<int16_t>(Low16(y));
}

// Takes ownership of the mark-up. The reset drops text, picture and custom content, so anything to
// be combined with the mark-up must be set afterwards. The argument must not be the mark-up this
// record already holds, because the reset deletes that.
void KContentData::SetStml(KContentObject* newMarkup)
{
    Reset();
    flags |= Markup;
    markup = newMarkup;
}

void KContentData::SetMarkupText(const KString& markupText)
{
    // Read once into a local, so the parser that is checked is also the one called even if another
    // thread installs a different one in between.
    const MarkupParser parser = GetMarkupParser();
    if (parser == nullptr)
        KRaiseNotImplemented(KString("mark-up parsing"));
    // Parsed before the record changes, so a parse error leaves it as it was.
    SetStml(parser(markupText));
}

void KContentData::SetCustomPaint(PaintFunction paint)
{
    flags |= Custom;
    customPaint = paint;
}

void KContentData::SetCustomObject(KContentObject* object, bool owned)
{
    // Passing the object already held changes nothing, its ownership included. Without this test
    // an owned object would be deleted below and then stored again.
    if (object == customObject)
        return;
    if (flags & OwnsCustom)
        delete customObject;
    customObject = object;
    flags = static_cast<uint16_t>((flags | Custom) & ~OwnsCustom);
    if (owned)
        flags |= OwnsCustom;
}

void KContentData::SetAttached(KObject* object, int32_t kind)
{
    // Attaching the same object again does not delete it but may still change its kind, so
    // ownership can be handed over or given back this way.
    if (attachedKind == AttachedOwned && attached != object)
        delete attached;
    attached = object;
    attachedKind = kind == AttachedOwned ? AttachedOwned : AttachedBorrowed;
}

void KContentData::LoadFromXml(KXMLItem* element)
{
    // GetAttribute takes no name and reads the attribute the preceding HasAttribute found, so no
    // other lookup may come between the two. Mark-up excludes text and picture, and an icon wins
    // over a bitmap.
    if (element->HasAttribute(KString("stml")))
        SetMarkupText(element->GetAttribute());
    else
    {
        if (element->HasAttribute(KString("text")))
            SetText(element->GetAttribute());
        if (element->HasAttribute(KString("icon")))
            SetIcon(KEnumLookup<KStdIcon>(element->GetAttribute()));
        else if (element->HasAttribute(KString("bitmap")))
            SetStdBitmap(KEnumLookup<KStdBitmap>(element->GetAttribute()));
    }
    // Read after the mark-up branch, because SetMarkupText resets the record and would put the
    // font back to -1.
    if (element->HasAttribute(KString("font")))
        font = KEnumLookup<KStdFont>(element->GetAttribute());
    if (element->HasAttribute(KString("alignment")))
        alignment = static_cast<uint8_t>(KParseAlignment(element->GetAttribute()));
    // The own spacing is only used once SetSpacing (or a caller) sets the own-spacing flag.
    ownSpacingX = static_cast<int16_t>(
        Low16(static_cast<int32_t>(element->GetAttributeInt64OrDefault(KString("borderx"), ownSpacingX))));
    ownSpacingY = static_cast<int16_t>(
        Low16(static_cast<int32_t>(element->GetAttributeInt64OrDefault(KString("bordery"), ownSpacingY))));
    const int64_t gap = element->GetAttributeInt64OrDefault(KString("spacebetweentextandbitmap"), textPictureSpacing);
    // Clamped while still 64 bits wide, so a large gap stops at the limit: 40000 becomes 32767,
    // whereas a border of 40000 wraps to -25536 in Low16.
    textPictureSpacing = static_cast<int32_t>(std::clamp<int64_t>(gap, -32768, 32767));
}

void KContentData::SetMarkupParser(MarkupParser parser) { markupParser.store(parser, std::memory_order_release); }

KContentData::MarkupParser KContentData::GetMarkupParser() { return markupParser.load(std::memory_order_acquire); }

// ---------------------------------------------------------------- the handle

namespace
{
// The allocator's failure as this system reports it.
template <class T, class... A>
T* Allocate(A&&... arguments)
{
    // Also catches an allocation that fails inside T's constructor, for instance while a record is
    // being cloned. Other exceptions pass through unchanged.
    try
    {
        return new T(std::forward<A>(arguments)...);
    }
    catch (const std::bad_alloc&)
    {
        KRaise(KString("Out of memory."));
    }
}
}  // namespace

KContentDataRef::Block* KContentDataRef::NewBlock() { return Allocate<Block>(); }

KContentDataRef::Block* KContentDataRef::NewBlock(const KContentData& copy) { return Allocate<Block>(copy); }

// The new block counts its creator as the first holder, so the constructor does not raise the
// count. Only the low eight bits of textFormat are kept.
KContentDataRef::KContentDataRef(const KString& text, int32_t textFormat) : block_(NewBlock())
{
    block_->data.SetText(text);
    block_->data.textFormat = static_cast<uint8_t>(textFormat);
}

KContentDataRef::KContentDataRef(const KContentDataRef& other) noexcept : block_(other.block_)
{
    // Relaxed order is enough: the source handle holds a reference throughout, so the count cannot
    // reach zero during the increment.
    if (block_)
        block_->count.fetch_add(1, std::memory_order_relaxed);
}

KContentDataRef::KContentDataRef(KContentDataRef&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }

KContentDataRef& KContentDataRef::operator=(const KContentDataRef& other) noexcept
{
    // The new reference first, so assigning the block this handle already holds keeps it alive.
    if (other.block_)
        other.block_->count.fetch_add(1, std::memory_order_relaxed);
    Block* old = block_;
    block_ = other.block_;
    if (old && old->count.fetch_sub(1, std::memory_order_acq_rel) <= 1)
        delete old;
    return *this;
}

KContentDataRef& KContentDataRef::operator=(KContentDataRef&& other) noexcept
{
    // Without this test, moving a handle onto itself would release its block and leave it empty.
    if (this != &other)
    {
        Release();
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

KContentDataRef::~KContentDataRef() { Release(); }

void KContentDataRef::Release() noexcept
{
    Block* old = block_;
    block_ = nullptr;
    // fetch_sub returns the count before the decrement, so 1 means this was the last holder: from
    // two holders, the first release sees 2 and keeps the block, the second sees 1 and deletes it.
    // The acquire-release order makes other holders' writes visible before the deletion.
    if (old && old->count.fetch_sub(1, std::memory_order_acq_rel) <= 1)
        delete old;
}

KContentDataRef KContentDataRef::FromText(const char* text, int32_t textFormat)
{
    return KContentDataRef(KString(text), textFormat);
}

KContentDataRef KContentDataRef::FromFormatter(const KFormatterRef& formatter, int32_t textFormat)
{
    return KContentDataRef(formatter.GetText(), textFormat);
}

// Yields a handle that already has a block, unlike a moved-from one, so the builders below can use
// block_ without a null check.
KContentDataRef KContentDataRef::MakeEmpty() { return KContentDataRef(NewBlock()); }

KContentDataRef KContentDataRef::FromBitmap(KBitmap* bitmap, int32_t pictureFormat)
{
    KContentDataRef r = MakeEmpty();
    r.block_->data.SetBitmap(bitmap);
    r.block_->data.pictureFormat = static_cast<uint8_t>(pictureFormat);
    return r;
}

KContentDataRef KContentDataRef::FromIcon(int32_t icon, int32_t pictureFormat)
{
    KContentDataRef r = MakeEmpty();
    r.block_->data.SetIcon(icon);
    r.block_->data.pictureFormat = static_cast<uint8_t>(pictureFormat);
    return r;
}

KContentDataRef KContentDataRef::FromTextAndIcon(const KString& text, int32_t icon, int32_t picturePosition)
{
    KContentDataRef r = MakeEmpty();
    r.block_->data.SetText(text);
    r.block_->data.SetIcon(icon);
    r.block_->data.picturePosition = picturePosition;
    return r;
}

// Takes the number of a standard bitmap, not a KBitmap pointer; FromBitmap is the one for those.
KContentDataRef KContentDataRef::FromTextAndBitmap(const KString& text, int32_t stdBitmap, int32_t picturePosition)
{
    KContentDataRef r = MakeEmpty();
    r.block_->data.SetText(text);
    r.block_->data.SetStdBitmap(stdBitmap);
    r.block_->data.picturePosition = picturePosition;
    return r;
}

KContentDataRef KContentDataRef::FromStdBitmap(int32_t stdBitmap, int32_t textFormat)
{
    KContentDataRef r = MakeEmpty();
    r.block_->data.SetStdBitmap(stdBitmap);
    r.block_->data.textFormat = uint8_t(textFormat);
    return r;
}

KContentDataRef KContentDataRef::FromSTML(KContentObject* markup)
{
    Block* block = nullptr;
    try
    {
        block = NewBlock();
    }
    catch (...)
    {
        delete markup;  // taken over even when no block could hold it
        throw;
    }
    block->data.SetStml(markup);
    return KContentDataRef(block);
}

KString KContentDataRef::GetText() const
{
    if (!block_)
        return KString();
    const KContentData& d = block_->data;
    // A provider is called anew on each request and receives the record, so its text can differ
    // from one call to the next.
    return d.textProvider ? d.textProvider(d) : d.text;
}

// With two handles on one block, editing through the first lowers the old count to 1 and leaves
// the second handle's content as it was. Use the returned reference before copying the handle
// again: a write through it after that would show in both.
KContentData& KContentDataRef::Edit()
{
    if (!block_)
        block_ = NewBlock();
    else if (block_->count.load(std::memory_order_acquire) > 1)
    {
        // The copy is made while this handle still holds its reference, so another holder's
        // release cannot free the block being copied.
        Block* copy = NewBlock(block_->data);
        Block* old = block_;
        block_ = copy;
        // Another holder may have let go while the copy was being made, so this handle can turn
        // out to be the last one and must then delete the old block.
        if (old->count.fetch_sub(1, std::memory_order_acq_rel) <= 1)
            delete old;
    }
    return block_->data;
}

// Going through Edit gives an empty handle a block and keeps the loaded values from reaching other
// holders.
void KContentDataRef::LoadFromXml(KXMLItem* element) { Edit().LoadFromXml(element); }
