// The switch layout showing one of its controls, the style's cursor objects, the narrowest width
// of a mark-up paragraph, the parser reset of a mark-up document and a resource's end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/KTestFonts.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "graphics/KFont.h"
#include "io/KResourcePack.h"
#include "io/KResourcePackWriter.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KControlTestSupport.h"
#include "ui/window/KCursor.h"
#include "ui/window/layout/KLayoutSwitch.h"
#include "ui/window/markup/KSTML.h"

using namespace KControlTest;

namespace
{

// ---------------------------------------------------------------- the switch layout

class KLayoutSwitchShowOnlyTest : public ControlFixture
{
protected:
    // The three controls become children of the panel and are attached to the layout in the order
    // a, b, c, so an index into placed is also the order the layout received them in. The root is
    // opened last, once the tree is complete, so every test starts with an open root.
    KLayoutSwitchShowOnlyTest()
    {
        root.SetSizeFields(100, 100);
        panel = new KControl(&root, "panel");
        panel->SetSizeFields(100, 100);
        layout = new KLayoutSwitch(panel);
        for (const char* id : {"a", "b", "c"})
        {
            auto* c = new KControl(panel, KString::FromUTF8(id));
            c->SetSizeFields(50, 50);
            layout->AttachControl(c);
            placed.push_back(c);
        }
        root.SetOpenFlag(true);
    }
    // Reads each control's own flag in the order of attachment, so one comparison checks the
    // control shown and the hidden ones together.
    std::vector<bool> Visibility() const
    {
        std::vector<bool> v;
        for (KControl* c : placed)
            v.push_back(c->GetVisibleFlag());
        return v;
    }

    KControl root{nullptr, "root"};
    KControl* panel = nullptr;
    KLayoutSwitch* layout = nullptr;
    std::vector<KControl*> placed;
};

TEST_F(KLayoutSwitchShowOnlyTest, ShowsOneControlAndHidesTheOthersQuietly)
{
    // The start is deliberately mixed: a and b visible, c hidden. Showing only b then has to turn
    // a off, leave b as it is and keep c hidden.
    placed[0]->SetVisibleFlag(true);
    placed[2]->SetVisibleFlag(false);
    // Cleared so that the checks for empty lists speak of ShowOnly alone and not of the set-up.
    // The hidden list is not cleared, so its count spans the whole test up to that check.
    services.invalidations.clear();
    services.layoutUpdates.clear();

    layout->ShowOnly(placed[1], false);
    EXPECT_EQ(Visibility(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(root.GetOpenFlag());
    // Nothing laid out or repainted on the way: the next layout shows the change.
    EXPECT_TRUE(services.layoutUpdates.empty());
    EXPECT_TRUE(services.invalidations.empty());
    EXPECT_EQ(services.hidden.size(), 1u);  // the style still forgets the hidden control's looks

    // Two flags change here, b off and c on, yet a single layout update is expected, and it names
    // the panel instead of the controls.
    layout->ShowOnly(placed[2], true);
    EXPECT_EQ(Visibility(), (std::vector<bool>{false, false, true}));
    ASSERT_EQ(services.layoutUpdates.size(), 1u);
    EXPECT_EQ(services.layoutUpdates[0], panel);
    EXPECT_TRUE(root.GetOpenFlag());
}

TEST_F(KLayoutSwitchShowOnlyTest, NoneHidesEveryControlAndAClosedRootStaysClosed)
{
    // The flags must change even while the root is closed. The check of the open flag catches a
    // ShowOnly that would open the root at its end without regard to how it found it.
    root.SetOpenFlag(false);
    layout->ShowOnly(nullptr, true);
    EXPECT_EQ(Visibility(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(root.GetOpenFlag());
    EXPECT_TRUE(services.layoutUpdates.empty());  // a closed root lays nothing out

    root.SetOpenFlag(true);
    // All three controls are hidden already, so no flag changes, but the update is still due. The
    // list is not cleared since the closed call, so a size of one also means that opening the root
    // added no entry of its own.
    layout->ShowOnly(nullptr, true);
    ASSERT_EQ(services.layoutUpdates.size(), 1u);
    EXPECT_EQ(services.layoutUpdates[0], panel);  // the parent of the first control
}

TEST_F(KLayoutSwitchShowOnlyTest, AnEmptySwitchOrAForeignControlChangesNothingElse)
{
    // This layout has neither a parent nor controls, and the control passed in belongs to another
    // layout. The three flags stay at the visible state the controls were created with.
    KLayoutSwitch empty(nullptr);
    empty.ShowOnly(placed[0], true);
    EXPECT_EQ(Visibility(), (std::vector<bool>{true, true, true}));

    // A child of the same panel that was never attached to the layout. It is hidden first, so that
    // a ShowOnly which showed whatever it was given would be noticed; the attached controls are
    // hidden all the same.
    auto* outsider = new KControl(panel, "outsider");
    outsider->SetVisibleFlag(false);
    layout->ShowOnly(outsider, false);
    EXPECT_EQ(Visibility(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(outsider->GetVisibleFlag());
    EXPECT_TRUE(root.GetOpenFlag());
}

// ---------------------------------------------------------------- cursors

class CountedObject : public KObject
{
public:
    // Keeps a reference to the caller's counter, so the counter must outlive every object that
    // reports to it.
    explicit CountedObject(int& deaths) : deaths(deaths) {}
    ~CountedObject() override { ++deaths; }
    int& deaths;
};

TEST(KCursor, ANewCursorHasNoImageAndEveryAttachmentFree)
{
    KCursor cursor;
    EXPECT_EQ(cursor.GetImage(), nullptr);
    // A free slot has the key -1, mode 0 and no object. All slots are checked, since one stale key
    // could be taken for a real attachment.
    for (int i = 0; i < KHashSlotTable8::SlotCount; ++i)
    {
        EXPECT_EQ(cursor.GetAttachments()[i].key, -1);
        EXPECT_EQ(cursor.GetAttachments()[i].payload.mode, 0);
        EXPECT_EQ(cursor.GetAttachments()[i].payload.object, nullptr);
    }
    EXPECT_EQ(KHashSlotTable8::SlotCount, 8);
}

TEST(KCursor, LoadingAnotherPictureDropsWhatWasMadeFromTheOldOne)
{
    // Declared before the cursor because locals are destroyed in reverse order: the cursor still
    // holds an attachment when the test ends, and that object's destructor writes to this counter.
    int deaths = 0;
    KCursor cursor;
    cursor.Load(new KBitmap(16, 16), 3, 4, 128);
    EXPECT_EQ(cursor.GetImage()->GetWidth(), 16);
    EXPECT_EQ(cursor.GetHotX(), 3);
    EXPECT_EQ(cursor.GetHotY(), 4);
    EXPECT_EQ(cursor.GetAlphaThreshold(), 128);

    KOwnedObjectSlot owned;
    // The mode makes the table responsible for deleting the object; the test itself never deletes
    // one.
    owned.mode = KOwnedObjectSlot::Owned;
    owned.object = new CountedObject(deaths);
    cursor.GetAttachments().Insert(KCursor::SystemCursorTag, owned);
    // The second Load must delete the attachment made for the first picture, taking the count from
    // 0 to 1, and free its slot. The negative hot spot checks that -1 is kept as given.
    cursor.Load(new KBitmap(32, 24), -1, 0, 0);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(cursor.GetAttachments().Find(KCursor::SystemCursorTag), nullptr);
    EXPECT_EQ(cursor.GetImage()->GetWidth(), 32);
    EXPECT_EQ(cursor.GetHotX(), -1);

    // The slot value gets a new object before each insertion, because the object it pointed to
    // before was deleted by the second Load.
    owned.object = new CountedObject(deaths);
    cursor.GetAttachments().Insert(KCursor::SystemCursorTag, owned);
    {
        // Lives in its own block so that it is destroyed before the count is read. Its object
        // takes the count from 1 to 2; the one still attached to the outer cursor must not be
        // counted yet.
        KCursor gone(new KBitmap(8, 8), 0, 0, 0);
        owned.object = new CountedObject(deaths);
        gone.GetAttachments().Insert(KCursor::SystemCursorTag, owned);
    }
    EXPECT_EQ(deaths, 2);  // the destroyed cursor's own attachment
}

// ---------------------------------------------------------------- mark-up

// A drawer whose every font is DejaVu Sans Mono at 13 pixels, with a font per index so that a
// test sees which index was asked for.
class MonoDrawer : public KDrawerToKBitmap
{
public:
    MonoDrawer() : KDrawerToKBitmap(&target)
    {
        for (int i = 0; i < 2; ++i)
        {
            KFontDescriptor d;
            d.file = KString::FromUTF8(KTestFonts::DejaVuFile("DejaVuSansMono.ttf"));
            fonts[i].LoadFile(d);
            // Font 1 is twice the size of font 0, 26 against 13, so a measured width tells which
            // of the two was used.
            fonts[i].SetSize(i == 0 ? -13 : -26, i == 0 ? -13 : -26);
        }
    }
    // -1 is the font of the control being drawn: font 1 here.
    KFont* GetStdFont(int index) override
    {
        asked.push_back(index);
        // Every index except 0 ends at font 1, so a run with font 1 and a run with font -1 measure
        // alike in this drawer.
        return &fonts[index == 0 ? 0 : 1];
    }
    KColor GetControlColor(int) override { return 0xFF000000u; }

    // All glyphs of a monospaced font advance equally, so the width of n characters can be
    // expected as n times this value.
    int Advance(int font = 0) { return fonts[font].GetGlyph(u'a').advanceX; }

    KBitmap target;
    KFont fonts[2];
    std::vector<int> asked;
};

// An inline object of a fixed size.
class FixedObject : public KSTMLObject
{
public:
    FixedObject(int32_t w, int32_t h) : w(w), h(h) {}
    KSTMLExtent GetSize(KSTMLDrawContext&) override { return {w, h}; }
    void PaintObject(KSTMLDrawContext&, int32_t, int32_t, int32_t, int32_t, bool) override {}
    int32_t w, h;
};

KSTMLTextRun TextRun(const char* text)
{
    KSTMLTextRun run;
    run.text = KString::FromUTF8(text);
    // Set explicitly so that the text measures in font 0, the font whose advance the expected
    // widths are built from.
    run.font = 0;
    return run;
}

KSTMLTextRun ObjectRun(int32_t width)
{
    KSTMLTextRun run;
    run.object = std::make_unique<FixedObject>(width, 10);
    // The object's run carries one space as its text. That space must neither add its own width
    // nor end a word: "ab", an object of 30 and " cd" give 2 * a + 30.
    run.text = KString::FromLiteral(" ");
    return run;
}

TEST(KSTMLParagraphMinimalWidth, TheWidestWordCountsItsInlineObjects)
{
    MonoDrawer drawer;
    const int a = drawer.Advance();
    // With an advance of zero the widths 2 * a, 3 * a and 10 * a would all agree, and the text
    // cases would prove nothing.
    ASSERT_GT(a, 3);
    KSTMLDrawContext context;
    context.drawer = &drawer;

    struct Case
    {
        const char* name;
        std::vector<std::string> parts;  // "#n": an inline object n wide
        uint8_t flags;
        int expected;
    };
    // Without flags the result is the widest stretch between white space. In "ab ", 30, " cd" the
    // stretches are 2 * a, 30 and 2 * a, so the expected 30 holds only while the advance is at
    // most 15. With SingleLine nothing may break, and the spaces count as well.
    const Case cases[] = {
        {"two words", {"ab cd"}, 0, 2 * a},
        {"object after the first word", {"ab", "#30", " cd"}, 0, 2 * a + 30},
        {"object alone between spaces", {"ab ", "#30", " cd"}, 0, 30},
        {"objects never end a word", {"#7", "#8", "xyz"}, 0, 15 + 3 * a},
        {"the long word wins", {"a longerword b"}, 0, 10 * a},
        {"the last word counts too", {"a bb ccc"}, 0, 3 * a},
        {"tabs and line feeds end words", {"aa\tbbb\nc"}, 0, 3 * a},
        {"empty", {""}, 0, 0},
        {"one line: the whole line, spaces included", {"ab cd"}, KSTMLParagraph::SingleLine, 5 * a},
        {"one line with an object", {"ab", "#30", " cd"}, KSTMLParagraph::SingleLine, 5 * a + 30},
    };
    for (const Case& c : cases)
    {
        KSTMLParagraph p;
        p.flags = c.flags;
        // A part such as "#30" becomes an object 30 wide. The size test comes first, so the empty
        // part of the "empty" case stays a text run.
        for (const std::string& part : c.parts)
            p.runs.push_back(part.size() > 1 && part[0] == '#' ? ObjectRun(std::stoi(part.substr(1)))
                                                               : TextRun(part.c_str()));
        EXPECT_EQ(p.GetMinimalWidth(context), c.expected) << c.name;
    }
}

TEST(KSTMLParagraphMinimalWidth, AFontOfMinusOneIsTheDrawnControlsFont)
{
    MonoDrawer drawer;
    const int big = drawer.Advance(1);
    // If both fonts were equally wide, the checks below could not tell which one had been
    // measured.
    ASSERT_NE(big, drawer.Advance(0));
    KSTML document;
    document.SetText(KString::FromLiteral("abc de"));
    // A content's mark-up in the content's font -1 measures in the control's font.
    EXPECT_EQ(document.MeasureMinimalWidth(drawer, -1), 3 * big);
    int widest = 0;
    // The available width is far larger than the text, so nothing wraps and the widest line is all
    // six characters of "abc de", the space included. The minimal width above counts just the
    // three letters of "abc".
    document.MeasureHeight(drawer, 1000 * big, &widest, -1);
    EXPECT_EQ(widest, 6 * big);
    // A named font stays that font.
    EXPECT_EQ(document.MeasureMinimalWidth(drawer, 0), 3 * drawer.Advance(0));
    // A font tag inside still wins over the default.
    KSTML bold;
    // The tag gives its run font 0, so the default of -1 no longer applies and the result is three
    // of the small advances.
    bold.SetText(KString::FromLiteral("<normal>abc</normal>"));
    EXPECT_EQ(bold.MeasureMinimalWidth(drawer, -1), 3 * drawer.Advance(0));
}

// Gives null both for an empty container and when the last child is something other than a
// paragraph, so callers assert on the result before using it. The container keeps the paragraph.
const KSTMLParagraph* LastParagraph(const KSTMLContainer& container)
{
    return container.children.empty() ? nullptr : dynamic_cast<const KSTMLParagraph*>(container.children.back().get());
}

TEST(KSTMLResetParser, TheNextTextStartsAFreshJustifiedParagraphInTheDefaults)
{
    KSTML document;
    const std::vector<KAttribute> none;
    std::vector<KAttribute> half{KAttribute(KString::FromLiteral("value"), KString::FromLiteral("128"))};
    // Leave every stack pushed, a "ci" open, a centred alignment and an open paragraph.
    document.OnTag(KString::FromLiteral("center"), none, false);
    document.OnTag(KString::FromLiteral("b"), none, false);
    document.OnTag(KString::FromLiteral("cred"), none, false);
    document.OnTag(KString::FromLiteral("alpha"), half, false);
    document.OnTag(KString::FromLiteral("ci"), none, false);
    document.OnText(KString::FromLiteral("before"));
    const KSTMLParagraph* first = LastParagraph(document);
    ASSERT_NE(first, nullptr);
    ASSERT_FALSE(first->runs.empty());
    // These checks prove that the state really is changed before the reset: font 1 comes from "b",
    // color 5 from "cred", alpha 128 from the attribute, the inversion from "ci" and alignment 1
    // from "center".
    EXPECT_EQ(first->runs.back().font, 1);
    EXPECT_EQ(first->runs.back().color, 5);
    EXPECT_EQ(first->runs.back().alpha, 128);
    EXPECT_TRUE(first->runs.back().inverted);
    EXPECT_EQ(first->GetAlignment(), 1);

    // The reset touches the parser's state and not the content: the first paragraph stays, and the
    // next text makes a second child instead of joining it.
    document.ResetParser();
    document.OnText(KString::FromLiteral("after"));
    ASSERT_EQ(document.children.size(), 2u);
    const KSTMLParagraph* second = LastParagraph(document);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->runs.size(), 1u);
    EXPECT_EQ(second->GetAlignment(), 3);
    EXPECT_EQ(second->runs[0].font, -1);
    EXPECT_EQ(second->runs[0].color, -1);
    EXPECT_EQ(second->runs[0].alpha, 255);
    EXPECT_FALSE(second->runs[0].inverted);

    // The bottom entries stay however many closing tags follow.
    for (const char* tag : {"b", "b", "cred", "alpha", "alpha"})
        document.OnTag(KString::FromUTF8(tag), none, true);
    // After the reset nothing was pushed, so each of the five closing tags meets a stack with just
    // its bottom entry. Popping that entry would leave this text without a default font, color or
    // alpha.
    document.OnText(KString::FromLiteral("more"));
    const KSTMLParagraph* third = LastParagraph(document);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->runs.back().font, -1);
    EXPECT_EQ(third->runs.back().color, -1);
    EXPECT_EQ(third->runs.back().alpha, 255);
}

TEST(KSTMLResetParser, ANewTextForgetsTheOldTagSetsAndOpenContainers)
{
    KSTML document;
    // A tag set and an unclosed table cell left over from the first text.
    document.SetText(KString::FromLiteral("<tagset name=\"hot\"><b></tagset><table><tr><td>in a cell"));
    // SetText adds to the children that are already there, so the count before the second text is
    // needed. If the table cell were still the open container, the new paragraph would land inside
    // it and the count would not grow.
    const size_t itemsBefore = document.children.size();
    document.SetText(KString::FromLiteral("<hot>plain"));
    ASSERT_EQ(document.children.size(), itemsBefore + 1);
    const KSTMLParagraph* p = LastParagraph(document);
    ASSERT_NE(p, nullptr);  // at the top: the document is the container again
    ASSERT_FALSE(p->runs.empty());
    EXPECT_EQ(p->runs.back().font, -1);  // "hot" is no tag set any more
    EXPECT_EQ(p->GetAlignment(), 3);

    // The same text with the tag set defined in it does replay it.
    KSTML fresh;
    // The counterpart to the check above: here the set is known and its stored "b" gives font 1,
    // so the earlier -1 does not come from tag sets having no effect at all.
    fresh.SetText(KString::FromLiteral("<tagset name=\"hot\"><b></tagset><hot>bold"));
    const KSTMLParagraph* q = LastParagraph(fresh);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->runs.back().font, 1);
}

// ---------------------------------------------------------------- resources

TEST(KResource, APackGoesWithAResourceHalfRead)
{
    // Every seventh letter is replaced, giving 'a' at 0, 'h' at 7 and 'o' at 14, so that bytes
    // read from a wrong offset are likely to differ.
    std::string text(100000, 'k');
    for (size_t i = 0; i < text.size(); i += 7)
        text[i] = static_cast<char>('a' + i % 26);
    KResourcePackWriter writer;
    writer.Add(KString::FromLiteral("packed"), text.data(), static_cast<int32_t>(text.size()), true);
    writer.Add(KString::FromLiteral("plain"), text.data(), 100, false);
    // Held by a pointer so that the test can end the pack's life at a chosen moment, while its
    // resources still have open streams.
    auto pack = std::make_unique<KResourcePack>();
    writer.Build(*pack);
    KResource* packed = pack->FindResource(KString::FromLiteral("packed"));
    ASSERT_NE(packed, nullptr);
    char head[64] = {};
    // Reading 64 of 100000 bytes leaves the unpacking stream in the middle of its data, which is
    // the state the test needs when the pack goes.
    ASSERT_EQ(packed->OpenStream().Read(head, sizeof head), static_cast<int32_t>(sizeof head));
    EXPECT_EQ(std::string(head, sizeof head), text.substr(0, sizeof head));
    KResource* plain = pack->FindResource(KString::FromLiteral("plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetMemoryStream().Read(head, 10), 10);
    pack.reset();  // the zlib stream stops over bytes already let go, without touching them
}

}  // namespace
