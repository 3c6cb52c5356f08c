// The product's editor at the sizes a host gives it, with the built-in style: the analyser toolbar
// and the bottom strip lie inside the default 560 x 560 editor and the resized 800 x 700 one (every
// control inside the window, none over its neighbour, every word of the toolbar whole), and the
// buttons take their content's width rather than one width for all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestProductEditor.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KScopedDrawer.h"

namespace
{

struct Size
{
    int32_t width;
    int32_t height;
};

class EditorSizes : public KTestProductEditor::Fixture
{
protected:
    // The editor open at the size (the default one, or resized by the host).
    KKelvaneAudioEffectPlugin& OpenAt(Size size)
    {
        KKelvaneAudioEffectPlugin& host = Open();
        KControl* root = Root(host);
        EXPECT_NE(root, nullptr);
        if (root != nullptr && (root->GetEffectiveWidth() != size.width || root->GetEffectiveHeight() != size.height))
        {
            editorHost_.ResizeWindow(host.editor->GetWindow(), size.width, size.height);
            Pump();
        }
        return host;
    }

    // The buttons of the analyser's toolbar: the button children of the analyser display.
    static std::vector<KControl*> Toolbar(KKelvaneAudioEffectPlugin& host)
    {
        std::vector<KControl*> buttons;
        if (KControl* graph = Find(host, "Graph"))
            for (int32_t i = 0; i < graph->GetChildCount(); ++i)
                if (dynamic_cast<KButton*>(graph->GetChild(i)) != nullptr)
                    buttons.push_back(graph->GetChild(i));
        return buttons;
    }
    // The controls of the bottom strip, in their row's order.
    static std::vector<KControl*> Strip(KKelvaneAudioEffectPlugin& host)
    {
        std::vector<KControl*> controls;
        if (KControl* strip = Find(host, "container"))
            for (int32_t i = 0; i < strip->GetChildCount(); ++i)
                if (strip->GetChild(i)->GetVisibleFlag())
                    controls.push_back(strip->GetChild(i));
        return controls;
    }

    // The width of a button's text alone, without the content's margins; -1 for a button
    // without text (an icon's).
    static int32_t TextWidth(KButton* button)
    {
        KContentDataRef text = button->GetContent();
        if (text.GetText().IsEmpty())
            return -1;
        text.Edit().SetSpacing(0, 0);
        KScopedDrawer drawer(button);
        return drawer.Get() != nullptr ? KContentPainter::GetMinimalWidth(text, drawer.Get()) : -1;
    }

    // Every control lies inside the window, and no two of the row overlap.
    static void ExpectInsideAndApart(KControl* root, std::vector<KControl*> row, const char* what)
    {
        ASSERT_FALSE(row.empty()) << what;
        for (KControl* c : row)
        {
            const std::string id = c->GetId().ToUTF8();
            EXPECT_GE(c->GetWindowPositionX(), 0) << what << " " << id;
            EXPECT_GE(c->GetWindowPositionY(), 0) << what << " " << id;
            EXPECT_LE(c->GetWindowPositionX() + c->GetEffectiveWidth(), root->GetEffectiveWidth()) << what << " " << id;
            EXPECT_LE(c->GetWindowPositionY() + c->GetEffectiveHeight(), root->GetEffectiveHeight())
                << what << " " << id;
            EXPECT_GT(c->GetEffectiveWidth(), 0) << what << " " << id;
        }
        for (size_t i = 0; i < row.size(); ++i)
            for (size_t j = i + 1; j < row.size(); ++j)
            {
                KControl* a = row[i];
                KControl* b = row[j];
                const bool apartX = a->GetWindowPositionX() + a->GetEffectiveWidth() <= b->GetWindowPositionX() ||
                                    b->GetWindowPositionX() + b->GetEffectiveWidth() <= a->GetWindowPositionX();
                const bool apartY = a->GetWindowPositionY() + a->GetEffectiveHeight() <= b->GetWindowPositionY() ||
                                    b->GetWindowPositionY() + b->GetEffectiveHeight() <= a->GetWindowPositionY();
                EXPECT_TRUE(apartX || apartY) << what << ": " << a->GetId().ToUTF8() << " over " << b->GetId().ToUTF8();
            }
    }
};

class EditorSizesAt : public EditorSizes, public ::testing::WithParamInterface<Size>
{
};

INSTANTIATE_TEST_SUITE_P(HostSizes, EditorSizesAt, ::testing::Values(Size{560, 560}, Size{800, 700}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_P(EditorSizesAt, TheToolbarLiesInsideTheWindow)
{
    KKelvaneAudioEffectPlugin& host = OpenAt(GetParam());
    KControl* root = Root(host);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetEffectiveWidth(), GetParam().width);
    ASSERT_EQ(root->GetEffectiveHeight(), GetParam().height);
    const std::vector<KControl*> toolbar = Toolbar(host);
    EXPECT_GE(toolbar.size(), 11u);
    ExpectInsideAndApart(root, toolbar, "toolbar");
}

TEST_F(EditorSizes, TheStripLiesInsideTheResizedWindow)
{
    KKelvaneAudioEffectPlugin& host = OpenAt(Size{800, 700});
    KControl* root = Root(host);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetEffectiveWidth(), 800);
    const std::vector<KControl*> strip = Strip(host);
    EXPECT_GE(strip.size(), 8u);
    ExpectInsideAndApart(root, strip, "strip");
    KControl* container = Find(host, "container");
    ASSERT_NE(container, nullptr);
    EXPECT_LE(container->GetMinimalWidth(), container->GetEffectiveWidth());
}

TEST_F(EditorSizes, TheStripFitsTheDefaultWidth)
{
    KKelvaneAudioEffectPlugin& host = OpenAt(Size{560, 560});
    KControl* root = Root(host);
    ASSERT_NE(root, nullptr);
    ExpectInsideAndApart(root, Strip(host), "strip");
    KControl* container = Find(host, "container");
    ASSERT_NE(container, nullptr);
    EXPECT_LE(container->GetMinimalWidth(), container->GetEffectiveWidth());
}

// At the default size as when resized, every word of the toolbar stands whole in its button's
// client area with a pixel to spare on either side, and the row is not cut short: it ends at the
// display's right edge, over the vertical zoomer.
TEST_P(EditorSizesAt, EveryToolbarWordFitsItsButton)
{
    KKelvaneAudioEffectPlugin& host = OpenAt(GetParam());
    const std::vector<KControl*> toolbar = Toolbar(host);
    ASSERT_FALSE(toolbar.empty());
    int32_t words = 0;
    for (KControl* c : toolbar)
    {
        auto* button = dynamic_cast<KButton*>(c);
        ASSERT_NE(button, nullptr);
        const int32_t text = TextWidth(button);
        if (text < 0)
            continue;
        ++words;
        const KRect& client = button->GetClientRect();
        EXPECT_GE(client.right - client.left + 1, text + 2) << button->GetId().ToUTF8() << " " << text;
    }
    EXPECT_GE(words, 7);
    KControl* zoomer = Find(host, "ZoomerY");
    ASSERT_NE(zoomer, nullptr);
    KControl* last = toolbar.back();
    EXPECT_EQ(last->GetId().ToUTF8(), "Paste");
    EXPECT_GE(last->GetWindowPositionX() + last->GetEffectiveWidth(), zoomer->GetWindowPositionX() + 1);
    EXPECT_GE(zoomer->GetWindowPositionY(), last->GetWindowPositionY() + last->GetEffectiveHeight());
}

TEST_F(EditorSizes, IconButtonsAreNarrowerThanWordButtons)
{
    KKelvaneAudioEffectPlugin& host = OpenAt(Size{560, 560});
    // The icon buttons keep their content's width: all alike, and narrower than a word's button.
    KControl* pause = Find(host, "Pause");
    KControl* morph = Find(host, "Morph");
    KControl* copy = Find(host, "copy");
    KControl* agc = Find(host, "AGC");
    KControl* sonogram = Find(host, "Sonogram");
    for (KControl* c : {pause, morph, copy, agc, sonogram})
        ASSERT_NE(c, nullptr);
    EXPECT_EQ(morph->GetEffectiveWidth(), copy->GetEffectiveWidth());
    EXPECT_LT(copy->GetEffectiveWidth(), agc->GetEffectiveWidth());
    EXPECT_LT(pause->GetEffectiveWidth(), sonogram->GetEffectiveWidth());
    // An icon button is square-ish: no wider than twice its height.
    EXPECT_LE(copy->GetEffectiveWidth(), 2 * copy->GetEffectiveHeight());
    EXPECT_LE(pause->GetEffectiveWidth(), 2 * pause->GetEffectiveHeight());
}

}  // namespace
