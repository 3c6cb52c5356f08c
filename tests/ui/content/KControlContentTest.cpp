// The content control: its shared reference under its own lock, replacing the content (with and
// without repainting), sizes from the content with the tree's style, painting into the content
// rectangle, the inverted background, hover tracking, and replacing from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "graphics/KBitmap.h"
#include "graphics/KTextFontsForTests.h"
#include "io/KXMLItem.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KControlContent.h"
#include "ui/window/KRenderer.h"
#include "ui/window/markup/KSTML.h"
#include "ui/window/style/KDrawerUsingStyle.h"
#include "ui/window/style/KPlainStyle.h"

namespace
{
std::string U8(const KString& s) { return s.ToUTF8(); }

// Counts repaint requests for one control and ignores those for others, such as the root. The
// counter is atomic because the last test replaces contents, and so requests repaints, from a
// second thread.
class InvalidationServices : public KControlServices
{
public:
    void Invalidate(KControl* control, const KRect&) override
    {
        if (control == watched)
            ++invalidations;
    }
    KControl* watched = nullptr;
    std::atomic<int> invalidations{0};
};

// A content control that counts the replacements it is told of.
class CountingContent : public KControlContent
{
public:
    CountingContent(KControl* parent, const KContentDataRef& content)
        : KControlContent(parent, KString("content"), content)
    {
    }
    // Keeping the content adds one to its use count, which the reference counts in the tests
    // include. Neither field is locked, so read them when no other thread is replacing the
    // content.
    void ContentChanged(const KContentDataRef& content) override
    {
        ++changes;
        last = content;
    }
    int changes = 0;
    KContentDataRef last;
};

// A plain style with a bitmap renderer and DejaVu Sans loaded from its file, a root with a tree
// lock and that style, and the services installed for the test's lifetime.
class ContentFixture : public ::testing::Test
{
protected:
    // The services are installed before the first control exists, and the root gets its style
    // before a test hangs a control below it, so that measuring finds the loaded fonts.
    ContentFixture()
    {
        KSetControlServices(&services);
        style.SetRenderer(new KRenderer_KBitmap());
        for (int i = 0; i < 8; ++i)
            KTextFontsForTests::Load(style.Font(i), i == 1 ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf", 12);
        root = std::make_unique<KControl>(nullptr, KString("root"));
        root->CreateTreeLock();
        root->SetOwnStyle(&style);
        root->SetSizeFields(200, 100);
    }
    ~ContentFixture() override
    {
        // The root is destroyed by hand while the services are still installed. Left to the member
        // destructors, it would go after they had been removed.
        root.reset();
        KSetControlServices(nullptr);
    }

    CountingContent* Make(const KContentDataRef& content)
    {
        auto* control = new CountingContent(root.get(), content);
        control->SetSizeFields(120, 40);
        control->GetControlRect() = KRect{0, 0, 119, 39};
        // Set last, so repaint requests from constructing and sizing the control are not counted
        // and a test starts at 0.
        services.watched = control;
        return control;
    }

    InvalidationServices services;
    KPlainStyle style;
    std::unique_ptr<KControl> root;
};
}  // namespace

// A null reference is passed in both ways, through the constructor and through SetContent, and
// each time the control must hold a real block afterwards.
TEST_F(ContentFixture, TheReferenceIsNeverEmpty)
{
    CountingContent* control = Make(KContentDataRef());
    EXPECT_FALSE(control->GetContent().IsNull());
    control->SetContent(KContentDataRef());
    EXPECT_FALSE(control->GetContentRef()->IsNull());
}

TEST_F(ContentFixture, SettingTheShownBlockAgainKeepsItAndRepaints)
{
    const KContentDataRef content(KString("same"), 8);
    CountingContent* control = Make(content);
    // The test and the control hold one each. The copy in last is still empty, as constructing the
    // control does not report a change.
    EXPECT_EQ(content.UseCount(), 2);
    // The control's own reference passed in: it must survive being released and taken again.
    control->SetContent(*control->GetContentRef());
    EXPECT_TRUE(control->GetContentRef()->SameBlock(content));
    EXPECT_EQ(content.UseCount(), 2 + 1) << "the control and its ContentChanged copy";
    EXPECT_EQ(U8(control->GetContent().GetText()), "same");
    EXPECT_EQ(control->changes, 1);
    EXPECT_EQ(services.invalidations.load(), 1);
}

// A reference handed out keeps its block alive and unchanged while the control moves on to
// another. At the end the count is 1: the control has let go of the old block, and last holds the
// new one.
TEST_F(ContentFixture, AReferenceFromGetContentKeepsTheOldText)
{
    CountingContent* control = Make(KContentDataRef(KString("old"), 8));
    const KContentDataRef held = control->GetContent();
    control->SetContent(KContentDataRef(KString("new"), 8));
    EXPECT_EQ(U8(held.GetText()), "old");
    EXPECT_EQ(U8(control->GetContent().GetText()), "new");
    EXPECT_EQ(held.UseCount(), 1);

    // Quietly: told, not repainted.
    const int before = services.invalidations.load();
    control->SetContentQuiet(KContentDataRef(KString("quiet"), 8));
    EXPECT_EQ(services.invalidations.load(), before);
    // One report for the new text and one for the quiet text.
    EXPECT_EQ(control->changes, 2);
    EXPECT_EQ(U8(control->last.GetText()), "quiet");
}

// Normally the text asks for its full line. With the plastic flag it asks for its widest word
// instead, yet the height stays at one line, although at that width the text would need more.
TEST_F(ContentFixture, APlasticTextAnswersItsNarrowestWidth)
{
    CountingContent* control = Make(KContentDataRef(KString("several short words here"), 8));
    KFont& font = style.Font(0);
    const int mx = style.GetMetric(4), my = style.GetMetric(5);
    int w = 0, h = 0;
    control->GetMinimalSize(w, h);
    EXPECT_EQ(w, KTextFontsForTests::Width(font, "several short words here") + 2 * mx);
    EXPECT_EQ(h, font.GetLineHeight() + 2 * my);
    control->SetPlasticFlag(true);
    control->GetMinimalSize(w, h);
    EXPECT_EQ(w, KTextFontsForTests::Width(font, "several") + 2 * mx);
    EXPECT_EQ(h, font.GetLineHeight() + 2 * my);

    // The plastic sizes follow the content's.
    const int narrow = KTextFontsForTests::Width(font, "several short") + 2 * mx;
    // Direction 0 takes a width and answers a height. The width holds the first two words exactly,
    // so the other two go to a second line.
    EXPECT_EQ(control->ComputePlasticSize(0, narrow), 2 * font.GetLineHeight() + 2 * my);
    // Built on the control's own style so that both sides use the same fonts and margins. It needs
    // no target because it only measures.
    KDrawerUsingStyle<KDrawerToKBitmap> drawer(control, &style);
    const int twoLines = 2 * font.GetLineHeight() + 2 * my;
    EXPECT_EQ(control->ComputePlasticSize(1, twoLines),
              KContentPainter::GetWidthForHeight(control->GetContent(), &drawer, twoLines));
    EXPECT_LT(control->ComputePlasticSize(1, twoLines), KTextFontsForTests::Width(font, "several short words here"));
}

// The block is shared with the test when the description is loaded, so writing into it directly
// would change the test's text as well. The count of 1 shows that the control gave up its share.
TEST_F(ContentFixture, LoadingADescriptionMakesTheBlockPrivate)
{
    const KContentDataRef shared(KString("shared"), 8);
    CountingContent* control = Make(shared);
    KXMLItem element(KString("static"));
    element.SetAttribute(KString("text"), KString("loaded"));
    control->LoadFromXml(&element);
    EXPECT_EQ(U8(shared.GetText()), "shared");
    EXPECT_EQ(U8(control->GetContent().GetText()), "loaded");
    EXPECT_EQ(shared.UseCount(), 1);
    // Mark-up needs no set-up of its own in a program with content controls.
    element.SetAttribute(KString("stml"), KString("<b>x</b>"));
    control->LoadFromXml(&element);
    EXPECT_NE(dynamic_cast<KSTML*>(control->GetContent()->markup), nullptr);
}

TEST_F(ContentFixture, PaintDrawsTheContentIntoTheContentRectangle)
{
    CountingContent* control = Make(KContentDataRef(KString("Painted"), 8));
    // Smaller than the control's 120 x 40, so painting into the whole control instead of this
    // rectangle would shift pixels and fail.
    control->GetControlRect() = KRect{5, 3, 110, 36};
    KBitmap a(120, 40), b(120, 40);
    a.Fill(0xFFFFFFFFu);
    b.Fill(0xFFFFFFFFu);
    KDrawerUsingStyle<KDrawerToKBitmap> first(control, &style), second(control, &style);
    first.SetTarget(&a);
    second.SetTarget(&b);
    control->Paint(&first);
    KContentPainter::Paint(control->GetContent(), &second, KRect{5, 3, 110, 36});
    int inked = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
        {
            // An assertion and not an expectation: it ends the test at the first differing pixel
            // instead of reporting up to 4800 of them.
            ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << ", " << y;
            inked += a.At(x, y) != 0xFFFFFFFFu;
        }
    // Two blank bitmaps would also be equal, so some ink is required.
    EXPECT_GT(inked, 20);
}

// The text is empty and only the background is painted, so each pixel checked must have the plain
// inverse colour.
TEST_F(ContentFixture, TheInvertedBackgroundIsTheInverseOfStyleColourOne)
{
    CountingContent* control = Make(KContentDataRef(KString(""), 8));
    control->SetInvertedBackgroundFlag(true);
    KBitmap target(120, 40);
    target.Fill(0xFFFFFFFFu);
    KDrawerUsingStyle<KDrawerToKBitmap> drawer(control, &style);
    drawer.SetTarget(&target);
    const KColor shape = drawer.GetControlColor(1);
    const uint32_t state = drawer.GetStateColor() & 0xFF;
    control->PaintBackground(&drawer);
    // Colour and state alpha combine as (255 * 256) >> 8 = 255. With a state of 254 the result
    // would be 254, white would mix in, and the exact comparison below would no longer hold.
    const uint32_t alpha = ((shape >> 24) * (state + 1)) >> 8;
    ASSERT_EQ(alpha, 255u) << "the plain style draws an enabled control opaque";
    const uint32_t expected = KInvertRGB(shape) | 0xFF000000u;
    // Two opposite corners and the middle show that the fill reaches the inclusive ends 119 and
    // 39.
    for (const KPoint p : {KPoint{0, 0}, KPoint{119, 39}, KPoint{60, 20}})
        EXPECT_EQ(target.At(p.x, p.y), expected);
}

// The same point is tried before and after tracking is switched on, so the flag alone makes the
// difference. The x of 500 lies outside the control's width of 120 and must clear the hover again.
TEST_F(ContentFixture, HoverFollowsTheHitTestWhileTrackingIsOn)
{
    CountingContent* control = Make(KContentDataRef(KString("hover"), 8));
    control->UpdateHover(10, 10, nullptr);
    EXPECT_FALSE(control->GetHoveredFlag()) << "tracking is off by default";
    control->SetHoverTrackingFlag(true);
    control->UpdateHover(10, 10, nullptr);
    EXPECT_TRUE(control->GetHoveredFlag());
    control->UpdateHover(500, 10, nullptr);
    EXPECT_FALSE(control->GetHoveredFlag());
}

// The reader must see one of the three complete texts at each round, never a mixture or a freed
// block. GetContent hands out a reference of its own, which keeps the text alive while the writer
// replaces it.
TEST_F(ContentFixture, ContentsReplacedFromAnotherThreadWhileMeasuringAndPainting)
{
    CountingContent* control = Make(KContentDataRef(KString("start"), 8));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 300; ++i)
            control->SetContent(KContentDataRef(KString(i % 2 ? "odd text" : "even"), 8));
        done = true;
    });
    KBitmap target(120, 40);
    KDrawerUsingStyle<KDrawerToKBitmap> drawer(control, &style);
    drawer.SetTarget(&target);
    int rounds = 0;
    // Runs at least ten rounds even if the writer finishes first. The checks inside do not leave
    // the test early, since returning before the join would destroy a running thread object and
    // end the program.
    while (!done || rounds < 10)
    {
        int w = 0, h = 0;
        control->GetMinimalSize(w, h);
        control->Paint(&drawer);
        const std::string text = U8(control->GetContent().GetText());
        EXPECT_TRUE(text == "start" || text == "odd text" || text == "even") << text;
        ++rounds;
    }
    writer.join();
    // The writer's last pass has i = 299, which is odd, and the join guarantees that it is over.
    EXPECT_EQ(U8(control->GetContent().GetText()), "odd text");
}
