// The content record and its shared handle: reset values, the setters, reading descriptions,
// copies of owned objects, copy on write and the atomic count across threads.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "common/KTestExceptions.h"
#include "core/KFormatter.h"
#include "core/KObject.h"
#include "io/KXMLItem.h"
#include "plugin/KContentData.h"
#include "plugin/KEnumValues.h"

namespace
{
std::string U8(const KString& s) { return s.ToUTF8(); }

// A content object that counts its living instances and remembers what it was cloned from.
class CountedObject : public KContentObject
{
public:
    explicit CountedObject(KString tag) : tag(std::move(tag)) { ++living; }
    // The base is default-constructed, so a clone takes only the tag from its source. It must
    // raise the count itself, because the destructor lowers it for clones too. clonedFrom is a
    // plain address for comparing; it dangles once the source is deleted.
    CountedObject(const CountedObject& other) : KContentObject(), tag(other.tag), clonedFrom(&other) { ++living; }
    ~CountedObject() override { --living; }
    KContentObject* CloneContent() const override { return new CountedObject(*this); }
    void GetContentMinimalSize(const KContentDataRef&, KDrawer*, int32_t& w, int32_t& h) override { w = h = 0; }
    int32_t GetContentWidthForHeight(const KContentDataRef&, KDrawer*, int32_t) override { return 0; }
    int32_t GetContentHeightForWidth(const KContentDataRef&, KDrawer*, int32_t, int32_t*) override { return 0; }
    int32_t GetContentMinimalWidth(const KContentDataRef&, KDrawer*) override { return 0; }
    int32_t GetContentMinimalHeight(const KContentDataRef&, KDrawer*) override { return 0; }
    void PaintContent(const KContentDataRef&, KDrawer*, const KRect&, uint32_t) override {}

    KString tag;
    const CountedObject* clonedFrom = nullptr;
    // A plain int, so objects of this class may only be made and deleted on one thread. Tests
    // compare it with absolute numbers, which holds only if each test brings it back to 0.
    static inline int living = 0;
};

class CountedAttachment : public KObject
{
public:
    CountedAttachment() { ++living; }
    ~CountedAttachment() override { --living; }
    static inline int living = 0;
};

// The caller receives a new object whose tag is the unparsed text, so a test can see exactly what
// reached the parser.
KContentObject* ParseAsCounted(const KString& text) { return new CountedObject(text); }

// Installs the counting parser for a test and puts the previous one back.
class MarkupParserScope
{
public:
    // The initialiser reads the installed parser before the body replaces it; the other way round,
    // the old one would be lost.
    explicit MarkupParserScope(KContentData::MarkupParser parser) : previous(KContentData::GetMarkupParser())
    {
        KContentData::SetMarkupParser(parser);
    }
    // Runs on an early ASSERT return or an exception as well, so a test's parser does not stay
    // installed for the tests after it.
    ~MarkupParserScope() { KContentData::SetMarkupParser(previous); }

private:
    KContentData::MarkupParser previous;
};

// Callers pass .get() of the returned temporary straight to LoadFromXml. That works because the
// element lives until the end of the full expression; the raw pointer must not be kept longer.
std::unique_ptr<KXMLItem> Element(std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    auto element = std::make_unique<KXMLItem>(KString("static"));
    for (const auto& [name, value] : attributes)
        element->SetAttribute(KString(name), KString(value));
    return element;
}

int IconNumber(const char* name) { return KEnumLookup<KStdIcon>(KString(name)); }
int BitmapNumber(const char* name) { return KEnumLookup<KStdBitmap>(KString(name)); }
}  // namespace

TEST(KContentData, ANewRecordHasTheResetValues)
{
    const KContentData d;
    EXPECT_EQ(d.flags, 0);
    EXPECT_EQ(d.textFormat, 8);
    EXPECT_EQ(d.textOpacity, 255);
    EXPECT_EQ(d.textColorIndex, 0);
    EXPECT_EQ(d.font, -1);
    EXPECT_EQ(d.pictureFormat, 0);
    EXPECT_EQ(d.pictureOpacity, 255);
    EXPECT_EQ(d.tintColorIndex, 1);
    // A picture kind is set even though there is no picture: the HasPicture bit in flags tells
    // whether one is present.
    EXPECT_EQ(d.pictureKind, KContentData::PictureBitmap);
    EXPECT_EQ(d.picturePosition, KContentData::PictureLeft);
    EXPECT_EQ(d.textPictureSpacing, 0);
    EXPECT_EQ(d.alignment, 5);
    EXPECT_EQ(d.attachedKind, KContentData::AttachedBorrowed);
    EXPECT_EQ(d.attached, nullptr);
}

TEST(KContentData, ResetKeepsAlignmentOwnSpacingAndTheExplicitColour)
{
    KContentData d;
    d.SetText(KString("x"));
    d.SetIcon(3);
    d.SetSpacing(7, 9);
    // These values differ from those of a new record (alignment 5, font -1), so the checks can
    // tell a field that was kept from one that was reset.
    d.alignment = 10;
    d.textColor = 0x80102030u;
    d.font = 4;
    d.Reset();
    // The spacing numbers 7 and 9 survive, but the OwnSpacing bit that SetSpacing turned on is
    // cleared with the others.
    EXPECT_EQ(d.flags, 0);
    EXPECT_TRUE(d.text.IsEmpty());
    EXPECT_EQ(d.font, -1);
    EXPECT_EQ(d.alignment, 10);
    EXPECT_EQ(d.ownSpacingX, 7);
    EXPECT_EQ(d.ownSpacingY, 9);
    EXPECT_EQ(d.textColor, 0x80102030u);
}

TEST(KContentData, SettersSetTheirFlagsAndKinds)
{
    KContentData d;
    d.SetIcon(IconNumber("help"));
    EXPECT_EQ(d.flags, KContentData::HasPicture);
    EXPECT_EQ(d.pictureKind, KContentData::PictureStdIcon);
    // Icon and standard bitmap share one kind and one number, so the later setter replaces the
    // earlier picture instead of adding a second.
    d.SetStdBitmap(2);
    EXPECT_EQ(d.pictureKind, KContentData::PictureStdBitmap);
    EXPECT_EQ(d.pictureNumber, 2);
    d.SetText(KString("t"));
    EXPECT_EQ(d.flags, KContentData::HasPicture | KContentData::HasText);
    // Only the low 16 bits of the spacing are kept.
    d.SetSpacing(0x12345, -1);
    EXPECT_TRUE(d.flags & KContentData::OwnSpacing);
    // 0x12345 loses its leading 1 and becomes 0x2345. The low half of -1 is 0xFFFF, which reads
    // back as -1 in a signed 16-bit field, so small negative spacings survive.
    EXPECT_EQ(d.ownSpacingX, 0x2345);
    EXPECT_EQ(d.ownSpacingY, -1);
}

TEST(KContentData, TheTextProviderAnswersAtEachUseAndSetTextClearsIt)
{
    KContentDataRef ref(KString("stored"), 8);
    // The provider builds its answer from the stored text and leaves that text unchanged.
    ref.Edit().textProvider = [](const KContentData& d) { return d.text + KString("!"); };
    EXPECT_EQ(U8(ref.GetText()), "stored!");
    // Had the provider stayed in place, the next read would give "new!" instead of "new".
    ref.Edit().SetText(KString("new"));
    EXPECT_EQ(U8(ref.GetText()), "new");
    // A handle without a block answers with an empty text.
    EXPECT_EQ(U8(KContentDataRef().GetText()), "");
}

TEST(KContentData, ElementsChooseTheirPicture)
{
    struct Case
    {
        // An initializer_list does not own its pairs. Brace-initialising the array below ties
        // their lifetime to it; a Case that took its list from elsewhere could be left pointing at
        // dead pairs.
        std::initializer_list<std::pair<const char*, const char*>> attributes;
        int flags;
        int kind;
        int number;
    };
    // With both picture attributes present the icon wins over the bitmap. The text-only row keeps
    // the kind of a new record, PictureBitmap, with no HasPicture bit.
    const Case cases[] = {
        {{{"bitmap", "question"}}, KContentData::HasPicture, KContentData::PictureStdBitmap, BitmapNumber("question")},
        {{{"bitmap", "question"}, {"icon", "help"}},
         KContentData::HasPicture,
         KContentData::PictureStdIcon,
         IconNumber("help")},
        {{{"text", "Hi"}, {"icon", "help"}},
         KContentData::HasPicture | KContentData::HasText,
         KContentData::PictureStdIcon,
         IconNumber("help")},
        {{{"text", "Hi"}}, KContentData::HasText, KContentData::PictureBitmap, 0},
        // An unknown name gives 0.
        {{{"icon", "no such icon"}}, KContentData::HasPicture, KContentData::PictureStdIcon, 0},
    };
    for (const Case& c : cases)
    {
        KContentData d;
        d.LoadFromXml(Element(c.attributes).get());
        EXPECT_EQ(d.flags, c.flags);
        EXPECT_EQ(d.pictureKind, c.kind);
        // Without a picture the number has no meaning, so the row's 0 is not compared.
        if (d.flags & KContentData::HasPicture)
        {
            EXPECT_EQ(d.pictureNumber, c.number);
        }
    }
    // An unknown name also gives 0. If these two names were missing from the enumerations, the
    // table would compare 0 with 0 and still pass.
    EXPECT_NE(IconNumber("help"), 0);
    EXPECT_NE(BitmapNumber("question"), 0);
}

TEST(KContentData, MarkupWinsOverTextAndPictures)
{
    MarkupParserScope parser(&ParseAsCounted);
    {
        KContentData d;
        d.LoadFromXml(Element({{"stml", "<b>bold</b>"}, {"text", "plain"}, {"icon", "help"}}).get());
        // The Markup bit stands alone: once mark-up is found, neither the text nor the icon
        // attribute leaves a trace in the flags.
        EXPECT_EQ(d.flags, KContentData::Markup);
        EXPECT_TRUE(d.text.IsEmpty());
        auto* markup = dynamic_cast<CountedObject*>(d.markup);
        ASSERT_NE(markup, nullptr);
        EXPECT_EQ(U8(markup->tag), "<b>bold</b>");
        // One living object means the parser's result was stored directly, with no extra clone
        // left behind.
        EXPECT_EQ(CountedObject::living, 1);
    }
    EXPECT_EQ(CountedObject::living, 0) << "the record owns its mark-up";
}

TEST(KContentData, MarkupWithoutAParserIsReportedNotIgnored)
{
    MarkupParserScope parser(nullptr);
    KContentData d;
    // Without a parser the setter throws instead of silently dropping the text.
    KTestExceptions::ExpectException([&] { d.SetMarkupText(KString("x")); },
                                     "Service \"mark-up parsing\" is not implemented.", 1);
}

TEST(KContentData, TheOtherAttributes)
{
    KContentData d;
    // "Alignment" here and "alignment" further down reach the same field, so the case of attribute
    // names does not matter.
    d.LoadFromXml(
        Element({{"FONT", "large2"}, {"Alignment", "right,bottom"}, {"spacebetweentextandbitmap", "6"}}).get());
    EXPECT_EQ(d.font, KEnumLookup<KStdFont>(KString("large2")));
    EXPECT_EQ(d.alignment, 10);
    EXPECT_EQ(d.textPictureSpacing, 6);

    // An unknown alignment name throws, unlike an unknown icon name, which quietly becomes 0.
    KTestExceptions::ExpectException(
        [&] {
            d.LoadFromXml(Element({{"alignment", "middle"}}).get());
        },
        "Invalid KAlignment identifier to parse (middle).", 0);
}

TEST(KContentData, BorderAttributesDoNotSwitchTheOwnSpacingOn)
{
    KContentData d;
    d.LoadFromXml(Element({{"borderx", "7"}}).get());
    EXPECT_EQ(d.ownSpacingX, 7);
    EXPECT_EQ(d.ownSpacingY, 0);
    // SetSpacing turns this bit on, whereas loading the border attributes only stores the numbers.
    EXPECT_FALSE(d.flags & KContentData::OwnSpacing);
    // The second load goes into the same record: loading does not reset it first, so 7 from the
    // first element remains.
    d.LoadFromXml(Element({{"bordery", "-3"}}).get());
    EXPECT_EQ(d.ownSpacingX, 7) << "an absent attribute keeps the value";
    EXPECT_EQ(d.ownSpacingY, -3);
}

TEST(KContentData, CopiesCloneOwnedObjectsAndShareBorrowedOnes)
{
    {
        // Declared before the records that point to it, so it is destroyed after them.
        CountedObject borrowed(KString("b"));
        KContentData a;
        a.SetStml(new CountedObject(KString("m")));
        auto* owned = new CountedObject(KString("o"));
        {
            KContentData b;
            b.SetCustomObject(owned, true);
            const KContentData copy(b);
            EXPECT_NE(copy.customObject, owned);
            // This comparison has to come before the next SetCustomObject call, which deletes the
            // object that owned points to.
            EXPECT_EQ(static_cast<CountedObject*>(copy.customObject)->clonedFrom, owned);
            b.SetCustomObject(&borrowed, false);
            // Four objects were alive: borrowed, "m", owned and its clone. Deleting owned leaves
            // three.
            EXPECT_EQ(CountedObject::living, 3) << "replacing an owned object deletes it";
            const KContentData second(b);
            EXPECT_EQ(second.customObject, &borrowed);
        }
        const KContentData copy(a);
        EXPECT_NE(copy.markup, a.markup);
        EXPECT_EQ(U8(static_cast<CountedObject*>(copy.markup)->tag), "m");
        // The inner block took its clone along, leaving borrowed and "m"; the clone of "m" in this
        // copy makes three again.
        EXPECT_EQ(CountedObject::living, 3);
    }
    EXPECT_EQ(CountedObject::living, 0);
}

TEST(KContentData, AnOwnedAttachmentIsDeletedOnceNotByEveryCopy)
{
    {
        KContentData a;
        a.SetAttached(new CountedAttachment(), KContentData::AttachedOwned);
        {
            const KContentData copy(a);
            // If the copy held the pointer as well, both destructors would delete the same object.
            EXPECT_EQ(copy.attached, nullptr) << "the owner keeps it";
        }
        EXPECT_EQ(CountedAttachment::living, 1);
        CountedAttachment borrowed;
        KContentData b;
        b.SetAttached(&borrowed, KContentData::AttachedBorrowed);
        const KContentData copy(b);
        EXPECT_EQ(copy.attached, &borrowed);
        a.Reset();
        // The count was two, one owned and one borrowed. Reset also forgets the pointer, since the
        // final count of 0 leaves no room for a second delete when a is destroyed.
        EXPECT_EQ(CountedAttachment::living, 1) << "reset deleted the owned one; the borrowed one lives";
    }
    EXPECT_EQ(CountedAttachment::living, 0);
}

TEST(KContentDataRef, MakersFillTheirBlocks)
{
    const KContentDataRef both = KContentDataRef::FromTextAndIcon(KString("Save"), 4, KContentData::PictureRight);
    EXPECT_EQ(both->flags, KContentData::HasText | KContentData::HasPicture);
    EXPECT_EQ(both->pictureKind, KContentData::PictureStdIcon);
    EXPECT_EQ(both->picturePosition, KContentData::PictureRight);
    const KContentDataRef bitmap = KContentDataRef::FromTextAndBitmap(KString("Ok"), 1, KContentData::PictureAbove);
    EXPECT_EQ(bitmap->pictureKind, KContentData::PictureStdBitmap);
    const KContentDataRef icon = KContentDataRef::FromIcon(5, 0x12);
    EXPECT_EQ(icon->flags, KContentData::HasPicture);
    EXPECT_EQ(icon->pictureFormat, 0x12);
    const KContentDataRef text = KContentDataRef::FromText("plain", 24);
    EXPECT_EQ(U8(text.GetText()), "plain");
    EXPECT_EQ(text.GetDisplayWord(), 24);
    EXPECT_EQ(KContentDataRef::FromFormatter(KFormatterRef("{0} dB").ArgInt(3)).GetText().ToUTF8(), "3 dB");
    const KContentDataRef markup = KContentDataRef::FromSTML(new CountedObject(KString("m")));
    EXPECT_EQ(markup->flags, KContentData::Markup);
}

TEST(KContentDataRef, ChangingThroughOneHolderLeavesTheOtherBlockAlone)
{
    const KContentDataRef first(KString("before"), 8);
    KContentDataRef second = first;
    EXPECT_EQ(first.UseCount(), 2);
    // Kept as a bare address to recognise the block; it does not add to the use count.
    const KContentData* shared = first.Get();

    // Loading through a handle first gives it a private copy if the block is shared, then changes
    // that copy. The split also gives back one use, so both counts drop from 2 to 1.
    second.LoadFromXml(Element({{"text", "after"}, {"icon", "help"}}).get());
    EXPECT_EQ(first.Get(), shared);
    EXPECT_NE(second.Get(), shared);
    EXPECT_EQ(U8(first.GetText()), "before");
    EXPECT_EQ(first->flags, KContentData::HasText);
    EXPECT_EQ(U8(second.GetText()), "after");
    EXPECT_EQ(first.UseCount(), 1);
    EXPECT_EQ(second.UseCount(), 1);

    // A private block is changed in place.
    const KContentData* own = second.Get();
    second.Edit().font = 2;
    EXPECT_EQ(second.Get(), own);
}

TEST(KContentDataRef, AssignAddRefAndRelease)
{
    KContentDataRef a(KString("a"), 8);
    KContentDataRef b(KString("b"), 8);
    b.Assign(a);
    EXPECT_TRUE(b.SameBlock(a));
    EXPECT_EQ(a.UseCount(), 2);
    // Assigning the block a handle already holds keeps it alive.
    b.Assign(b);
    b = *&b;
    // Self-assignment must take and give back the same number of uses, so the count stays at 2.
    EXPECT_EQ(a.UseCount(), 2);
    EXPECT_EQ(U8(b.GetText()), "a");
    KContentDataRef c = a.AddRef();
    EXPECT_EQ(a.UseCount(), 3);
    c.Release();
    EXPECT_TRUE(c.IsNull());
    EXPECT_EQ(c.UseCount(), 0);
    EXPECT_EQ(a.UseCount(), 2);
    KContentDataRef empty;
    // Edit on an empty handle creates a block first, so no separate construction is needed.
    empty.Edit().SetText(KString("made"));
    EXPECT_EQ(U8(empty.GetText()), "made");
}

TEST(KContentDataRef, HandlesCopiedAndReleasedOnEightThreads)
{
    const KContentDataRef original(KString("shared"), 8);
    const KContentData* block = original.Get();
    // Atomic because all eight threads may raise it; the result is checked once they have
    // finished.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Each thread takes its own copy of t. By reference it would read the loop variable while it
    // changes or after it is gone.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::vector<KContentDataRef> held;
            for (int i = 0; i < 2000; ++i)
            {
                held.push_back(original);
                if (held.back().Get() != block)
                    ++wrong;
                // Releases about every third handle, at iterations shifted by t so that threads
                // mix copying with releasing. The push just above guarantees the vector is not
                // empty. Some 1333 handles per thread remain and are released when its vector is
                // destroyed.
                if ((i + t) % 3 == 0)
                    held.erase(held.begin());
                // A private copy made beside the shared readers never touches their block.
                if (i % 500 == 0)
                {
                    KContentDataRef mine = original;
                    // original still holds the block, so the count is at least 2 here and Edit
                    // must copy before writing.
                    mine.Edit().font = t;
                    if (mine.Get() == block)
                        ++wrong;
                }
            }
        });
    // Joining must come before the checks, and a thread destroyed while still joinable would end
    // the program.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    // With every vector gone only original is left; a lost increment or decrement would show up as
    // another number.
    EXPECT_EQ(original.UseCount(), 1);
    // The threads wrote 0 to 7 into their copies, so any write that reached the shared block would
    // replace the -1.
    EXPECT_EQ(original->font, -1);
}
