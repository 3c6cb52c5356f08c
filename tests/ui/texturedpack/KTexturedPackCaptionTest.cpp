// Captioned windows of the textured style with the built-in pack: the caption bar with its text
// and the standard caption buttons, the three caption sizes, and mark-up captions, which paint in
// the caption's font and colour where a plain caption's text would be.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/KTestPictures.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KPanel.h"
#include "ui/textureddraw/KTexturedDrawSupport.h"
#include "ui/texturedpack/KTexturedPackSupport.h"
#include "ui/window/markup/KSTML.h"

using namespace KTexturedPack;

namespace
{
constexpr const char* Pictures = "ui/texturedpack";
constexpr int32_t InstanceTag = KMakeControlTag('C', 'C', 'D', 'E');

KContentDataRef Markup(const char* text)
{
    KSTML::InstallAsContentMarkup();
    KContentDataRef content = KContentDataRef::MakeEmpty();
    content.Edit().SetMarkupText(KString::FromUTF8(text));
    return content;
}

class TexturedPackCaption : public PackFixture
{
protected:
    // A root window with a caption of the type, every standard caption button, resizable both
    // ways and collapsable, laid out.
    KWindow* CaptionWindow(int32_t width, int32_t height, int32_t captionType, const char* caption)
    {
        KWindow* window = Window(width, height);
        // Nothing of these windows is kept for the program's later ones.
        window->SetAutoSaveStateFlag(false);
        window->SetCaption(KString::FromUTF8(caption), captionType);
        window->SetShowHelp(KControl::HelpClose | KControl::HelpMaximize | KControl::HelpMinimize |
                            KControl::HelpButton);
        window->SetCollapsableFlag(true);
        Relayout(window);
        // The first layout takes the resizing from the children; these windows have none, and
        // are resizable all the same.
        window->SetResizableXFlag(true);
        window->SetResizableYFlag(true);
        window->LayoutTree();
        window->Invalidate();
        Pump();
        return window;
    }

    static KPanel* CaptionPanel(KControl* window)
    {
        auto* instance = window->GetTags().FindAs<KTexturedStyle::ControlCaptionInstance>(InstanceTag);
        return instance != nullptr ? instance->panel : nullptr;
    }

    // The shown caption buttons' names, from the right.
    static std::vector<std::string> ButtonsFromTheRight(KControl* window)
    {
        return KTexturedDraw::ShownFromTheRight(CaptionPanel(window));
    }

    // The columns of the caption bar (rows 0 .. height - 1) that differ from the other picture.
    static std::vector<int32_t> DifferingColumns(KBitmap& a, KBitmap& b, int32_t height)
    {
        std::vector<int32_t> columns;
        for (int32_t x = 0; x < std::min(a.GetWidth(), b.GetWidth()); ++x)
            for (int32_t y = 0; y < height; ++y)
                if (a.At(x, y) != b.At(x, y))
                {
                    columns.push_back(x);
                    break;
                }
        return columns;
    }
};

TEST_F(TexturedPackCaption, CaptionedWindowWithEveryStandardButton)
{
    KWindow* window = CaptionWindow(240, 64, KCaptionTypeNormal, "Equalizer");
    ASSERT_NE(CaptionPanel(window), nullptr);
    EXPECT_EQ(ButtonsFromTheRight(window),
              (std::vector<std::string>{"Close", "Maximize", "Minimize", "Collapse", "Help"}));
    // The buttons sit inside the bar, one beside the other, none cut by the window's edge.
    const int32_t barHeight = textured->GetCaptionHeight(KControlTypeWindow, KCaptionTypeNormal, true);
    KPanel* panel = CaptionPanel(window);
    int32_t right = panel->GetPositionX() + panel->GetEffectiveWidth();
    for (const std::string& name : ButtonsFromTheRight(window))
    {
        KControl* button = nullptr;
        for (KControl* child : panel->GetChildren())
            if (child->GetId() == KString::FromUTF8(name.c_str()))
                button = child;
        ASSERT_NE(button, nullptr) << name;
        const int32_t left = panel->GetPositionX() + button->GetPositionX();
        EXPECT_LE(left + button->GetEffectiveWidth(), right) << name;
        EXPECT_GE(panel->GetPositionY() + button->GetPositionY(), 0) << name;
        EXPECT_LE(panel->GetPositionY() + button->GetPositionY() + button->GetEffectiveHeight(), barHeight) << name;
        right = left;
    }
    KBitmap shown = Picture(window);
    KTestPictures::Check(shown, Pictures, "window_caption");
}

TEST_F(TexturedPackCaption, EveryLayoutPlacesTheBarAgain)
{
    // The window's own layout passes place the bar: no one calls the style for it.
    KWindow* window = CaptionWindow(240, 64, KCaptionTypeNormal, "Equalizer");
    KPanel* panel = CaptionPanel(window);
    ASSERT_NE(panel, nullptr);
    const auto closeRight = [&] {
        for (KControl* child : panel->GetChildren())
            if (child->GetId() == KString("Close"))
                return panel->GetPositionX() + child->GetPositionX() + child->GetEffectiveWidth();
        return -1;
    };
    const int32_t margin = 240 - closeRight();
    EXPECT_GE(margin, 0);
    window->SetSize(320, 64);
    Pump();
    EXPECT_EQ(CaptionPanel(window), panel) << "the bar is made once";
    EXPECT_EQ(closeRight(), 320 - margin) << "Close stays at the right edge";
    // Without a caption the bar hides and keeps its buttons for a later caption.
    const int32_t buttons = panel->GetChildCount();
    window->SetCaptionType(KCaptionTypeNone);
    Pump();
    EXPECT_FALSE(panel->GetVisibleFlag());
    EXPECT_EQ(panel->GetChildCount(), buttons);
    window->SetCaptionType(KCaptionTypeNormal);
    Pump();
    EXPECT_TRUE(panel->GetVisibleFlag());
    EXPECT_EQ(ButtonsFromTheRight(window),
              (std::vector<std::string>{"Close", "Maximize", "Minimize", "Collapse", "Help"}));
}

TEST_F(TexturedPackCaption, CaptionSizesAndAMarkupCaption)
{
    // One picture: the small, normal and large caption bars, then a normal one with a mark-up
    // caption (italic, the caption's bold, a colour of its own), each window below the last.
    const int32_t types[] = {KCaptionTypeSmall, KCaptionTypeNormal, KCaptionTypeLarge, KCaptionTypeNormal};
    std::vector<KBitmap> pictures;
    for (int32_t type : types)
    {
        KWindow* window = CaptionWindow(260, 40, type, "Settings");
        if (pictures.size() == 3)
        {
            window->SetCaptionContent(Markup("<i>Band</i> 3 <cred>-6 dB</cred>"));
            window->Invalidate();
        }
        pictures.push_back(Picture(window));
    }
    KBitmap sheet(260, int32_t(pictures.size()) * (40 + Gap) - Gap);
    for (int32_t y = 0; y < sheet.GetHeight(); ++y)
        for (int32_t x = 0; x < sheet.GetWidth(); ++x)
            sheet.At(x, y) = 0xFFFFFFFFu;
    for (size_t i = 0; i < pictures.size(); ++i)
        for (int32_t y = 0; y < pictures[i].GetHeight(); ++y)
            for (int32_t x = 0; x < pictures[i].GetWidth(); ++x)
                sheet.At(x, int32_t(i) * (40 + Gap) + y) = pictures[i].At(x, y);
    KTestPictures::Check(sheet, Pictures, "captions");
}

TEST_F(TexturedPackCaption, MarkupCaptionOfPlainTextPaintsLikeThePlainCaption)
{
    // Same font, colour and place: with centred captions the text's width decides the place, so
    // the mark-up's measure must match the plain text's.
    for (const char* text : {"Equalizer", "A much longer caption title"})
    {
        SCOPED_TRACE(text);
        KWindow* window = CaptionWindow(240, 40, KCaptionTypeNormal, text);
        KBitmap plain = Picture(window);
        window->SetCaptionContent(Markup(text));
        window->Invalidate();
        KBitmap markup = Picture(window);
        const int32_t bar = textured->GetCaptionHeight(KControlTypeWindow, KCaptionTypeNormal, true);
        EXPECT_EQ(DifferingColumns(plain, markup, bar), std::vector<int32_t>{});
    }
}

TEST_F(TexturedPackCaption, MarkupCaptionTakesTheCaptionColourAndKeepsItsOwn)
{
    KWindow* window = CaptionWindow(240, 40, KCaptionTypeNormal, "x");
    const KColor captionColour = textured->GetControlTexture(KControlTypeWindow, KCaptionTypeNormal)->captiontextcolor;
    const KContentDataRef content = Markup("WWW <cred>WWW</cred>");
    window->SetCaptionContent(content);
    window->Invalidate();
    KBitmap shown = Picture(window);
    const int32_t bar = textured->GetCaptionHeight(KControlTypeWindow, KCaptionTypeNormal, true);
    // Ink of the caption's colour and of the mark-up's own red both show in the bar.
    int32_t darkInk = 0, redInk = 0;
    for (int32_t y = 0; y < bar; ++y)
        for (int32_t x = 0; x < 240; ++x)
        {
            const KColor c = shown.At(x, y);
            const int32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            if (r > g + 60 && r > b + 60)
                ++redInk;
            if (std::abs(r - int32_t((captionColour >> 16) & 0xFF)) < 16 && std::abs(g - b) < 16 && r < 90)
                ++darkInk;
        }
    EXPECT_GT(darkInk, 10);
    EXPECT_GT(redInk, 10);
    // Painting took a private copy: the window's own content keeps its font and colour.
    ASSERT_TRUE(window->GetCaptionContent().SameBlock(content));
    EXPECT_EQ(content->font, -1);
    EXPECT_NE(content->textColorIndex, -1);
}

TEST_F(TexturedPackCaption, DisabledWindowFadesItsMarkupCaption)
{
    KWindow* window = CaptionWindow(240, 40, KCaptionTypeNormal, "x");
    window->SetCaptionContent(Markup("<b>Disabled</b>"));
    window->Invalidate();
    KBitmap enabled = Picture(window);
    window->Enable(false);
    window->Invalidate();
    KBitmap disabled = Picture(window);
    window->Enable(true);
    const int32_t bar = textured->GetCaptionHeight(KControlTypeWindow, KCaptionTypeNormal, true);
    // The darkest ink of the bar is lighter when the window is disabled.
    const auto darkest = [bar](KBitmap& b, int32_t from, int32_t to) {
        int32_t least = 255;
        for (int32_t y = 0; y < bar; ++y)
            for (int32_t x = from; x < to; ++x)
                least = std::min<int32_t>(least, (b.At(x, y) >> 8) & 0xFF);
        return least;
    };
    // The text lies left of the buttons.
    int32_t textRight = CaptionPanel(window)->GetEffectiveWidth();
    for (KControl* button : CaptionPanel(window)->GetChildren())
        if (button->GetVisibleFlag())
            textRight = std::min(textRight, button->GetPositionX());
    textRight += CaptionPanel(window)->GetPositionX();
    EXPECT_LT(darkest(enabled, 0, textRight), 100);
    EXPECT_GT(darkest(disabled, 0, textRight), darkest(enabled, 0, textRight) + 40);
}

}  // namespace

// Own caption buttons with a size and with the alternative look: two buttons of the same content,
// the left one drawn with the pack's alternative caption-button element.
class TexturedPackOwnButtons : public TexturedPackCaption
{
protected:
    KWindow* OwnButtonsWindow(bool alternative)
    {
        KWindow* window = Window(240, 40);
        window->SetAutoSaveStateFlag(false);
        window->SetCaption(KString("Own"), KCaptionTypeNormal);
        window->SetShowHelp(KControl::HelpClose);
        for (const char* name : {"left", "right"})
            window->AddCaptionButton(new KCaptionButton(KString(name), KContentDataRef::FromText("Settings"), false));
        window->GetCaptionButtons()[0]->SetFlag(KCaptionButton::FlagAlternativeLook, alternative);
        Relayout(window);
        Pump();
        return window;
    }
    static KControl* Shown(KControl* window, const char* name)
    {
        for (KControl* child : CaptionPanel(window)->GetChildren())
            if (child->GetId() == KString::FromUTF8(name))
                return child;
        return nullptr;
    }
    // The pixels of the control's rectangle in the window's picture.
    static std::vector<KColor> Cells(KBitmap& picture, KControl* control)
    {
        std::vector<KColor> cells;
        const int32_t x0 = control->GetWindowPositionX(), y0 = control->GetWindowPositionY();
        for (int32_t y = 0; y < control->GetEffectiveHeight(); ++y)
            for (int32_t x = 0; x < control->GetEffectiveWidth(); ++x)
                cells.push_back(picture.At(x0 + x, y0 + y));
        return cells;
    }
};

TEST_F(TexturedPackOwnButtons, TheAlternativeLookDrawsWithItsOwnElement)
{
    KWindow* same = OwnButtonsWindow(false);
    KBitmap both = Picture(same);
    ASSERT_EQ(Cells(both, Shown(same, "left")), Cells(both, Shown(same, "right")));

    KWindow* window = OwnButtonsWindow(true);
    KControl* left = Shown(window, "left");
    KControl* right = Shown(window, "right");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->GetEffectiveWidth(), right->GetEffectiveWidth()) << "the look leaves the size alone";
    KBitmap shown = Picture(window);
    EXPECT_NE(Cells(shown, left), Cells(shown, right));
    EXPECT_EQ(Cells(shown, right), Cells(both, Shown(same, "right"))) << "the other button keeps the standard look";
    // The alternative face is the pack's accent blue: its middle is bluer than it is red.
    const KColor middle = shown.At(left->GetWindowPositionX() + 2, left->GetWindowPositionY() + 3);
    EXPECT_GT(int32_t(middle & 0xFF), int32_t((middle >> 16) & 0xFF) + 10);
    KTestPictures::Check(shown, Pictures, "caption_alternative");
}

TEST_F(TexturedPackOwnButtons, ASizeWidensTheButtonAndNewContentShowsAtOnce)
{
    KWindow* window = OwnButtonsWindow(false);
    KCaptionButton* description = window->GetCaptionButtons()[1];
    const int32_t natural = Shown(window, "right")->GetEffectiveWidth();

    description->SetSize(natural + 20, 0);
    Pump();
    const int32_t sized = Shown(window, "right")->GetEffectiveWidth();
    EXPECT_EQ(sized, natural + 20 + 2 * textured->GetControlTypeRow(KControlTypeCaptionButton).borderx);
    EXPECT_EQ(description->GetWidth(), natural + 20);

    // A shorter content keeps the width; the button shows the new text at once.
    description->SetContent(KContentDataRef::FromText("S"));
    Pump();
    auto* shown = dynamic_cast<KButton*>(Shown(window, "right"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetContent().GetText(), KString("S"));
    EXPECT_EQ(shown->GetEffectiveWidth(), sized);
    // The buttons still stand side by side inside the bar.
    KControl* left = Shown(window, "left");
    EXPECT_LE(left->GetPositionX() + left->GetEffectiveWidth(), shown->GetPositionX());
}

TEST_F(TexturedPackOwnButtons, ALongerContentWidensTheButtonAtOnce)
{
    KWindow* window = OwnButtonsWindow(false);
    KCaptionButton* description = window->GetCaptionButtons()[1];
    const int32_t before = Shown(window, "right")->GetEffectiveWidth();
    description->SetContent(KContentDataRef::FromText("Settings and more"));
    Pump();
    KControl* shown = Shown(window, "right");
    EXPECT_GT(shown->GetEffectiveWidth(), before);
    KControl* left = Shown(window, "left");
    EXPECT_LE(left->GetPositionX() + left->GetEffectiveWidth(), shown->GetPositionX()) << "the other moved aside";
}
