#include "ui/window/style/KPlainStyle.h"

#include "core/KException.h"
#include "graphics/KDrawer.h"
#include "ui/controls/KControl.h"

namespace
{

constexpr KColor Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

// Metrics in table order, "deflayoutspace" .. "windowbordersizey".
constexpr int32_t PlainMetrics[KBaseStyle::MetricCount] = {4, 2, 4, 2, 4,  2,  18, 14, 18, 14, 255, 128, 4, 4,
                                                           2, 4, 4, 0, 16, 16, 16, 32, 32, 6,  6,   4,   4};

struct PlainSizes
{
    int32_t type;
    KBaseStyle::Size minimal;
    KBaseStyle::Size preferred;
};

constexpr PlainSizes PlainSizeTable[] = {
    {KControlTypePanel, {12, 12}, {12, 12}},         {KControlTypeControl, {12, 12}, {12, 12}},
    {KControlTypeStatic, {12, 12}, {12, 16}},        {KControlTypeButton, {24, 20}, {80, 24}},
    {KControlTypeCaptionButton, {16, 16}, {16, 16}}, {KControlTypeCheckBox, {16, 16}, {80, 18}},
    {KControlTypeTracker, {32, 16}, {120, 20}},      {KControlTypeRotator, {24, 24}, {32, 32}},
    {KControlTypeKnob, {24, 24}, {40, 40}},          {KControlTypeHScrollBar, {32, 14}, {100, 14}},
    {KControlTypeVScrollBar, {14, 32}, {14, 100}},   {KControlTypeEdit, {24, 20}, {120, 22}},
    {KControlTypeSwitcher, {12, 12}, {12, 12}},      {KControlTypeProgressBar, {32, 12}, {120, 16}},
    {KControlTypeListBox, {40, 40}, {150, 120}},     {KControlTypeTreeControl, {40, 40}, {150, 120}},
    {KControlTypeTabSet, {40, 20}, {200, 24}},       {KControlTypeMenu, {40, 18}, {120, 18}},
    {KControlTypeMenuBar, {40, 20}, {200, 20}},
};

struct PlainFont
{
    bool bold;
    bool italic;
    double height;
};

// normal, bold, italic, small, large1 .. large4
constexpr PlainFont PlainFonts[KStdFontCount] = {{false, false, 12}, {true, false, 12},  {false, true, 12},
                                                 {false, false, 10}, {false, false, 14}, {false, false, 16},
                                                 {false, false, 20}, {false, false, 24}};

KColor StyleColor(KDrawer* drawer, int32_t index) { return drawer->GetControlColor(index); }

}  // namespace

KPlainStyle::KPlainStyle()
{
    const KColor palette[KStdColorCount] = {Opaque(0x202020), Opaque(0xC8C8C8), Opaque(0x3875D7), Opaque(0xF0F0F0),
                                            Opaque(0x808080), Opaque(0xD03030), Opaque(0x30A030), Opaque(0x3050D0)};
    for (int32_t i = 0; i < KStdColorCount; ++i)
        SetColor(i, palette[i]);
    SetStateFactor(FactorDisabled, 0.5f);
    for (int32_t i = 0; i < MetricCount; ++i)
        SetMetric(i, PlainMetrics[i]);
    for (const PlainSizes& sizes : PlainSizeTable)
    {
        SetMinimalSize(sizes.type, sizes.minimal);
        SetDefaultSize(sizes.type, sizes.preferred);
    }
    // Flat and light: nothing inverts, no text shadows.
    for (int32_t type = 0; type < ControlTypeCount; ++type)
        SetContentRendering(type, ContentRendering{-1, 0});
    SetMainColor(0, palette[KStdColorHighlight]);
    SetIconColor(palette[KStdColorText]);
    // Standard objects a definition would load: 1 x 1 transparent, as for missing images.
    for (int32_t i = 0; i < KStdIconCount; ++i)
        Icon(i).Create(1, 1);
    for (int32_t i = 0; i < KStdBitmapCount; ++i)
        Bitmap(i).Create(1, 1);
}

KPlainStyle::~KPlainStyle() = default;

void KPlainStyle::GetDescription(KStyleDescription& description)
{
    description.first = 0;
    description.second = 0;
    description.className = KString("KPlainStyle");
    description.description = KString("Flat style in the style colours");
    description.authorship = KString();
}

void KPlainStyle::ReadDefinition(KWindows* windowManager)
{
    KStyle::ReadDefinition(windowManager);
    for (int32_t i = 0; i < KStdFontCount; ++i)
    {
        KFont& font = Font(i);
        try
        {
            font.Close();
            font.LoadByName(KString(FontFamily), PlainFonts[i].bold, PlainFonts[i].italic, true);
            font.SetSize(ScaleY(int32_t(PlainFonts[i].height)), 0);
        }
        catch (const KException&)
        {
            // Without the family the window system still works; text is simply not drawn.
            font.Close();
        }
    }
}

void KPlainStyle::PaintBackground(KControl* control, KDrawer* drawer)
{
    if (!control || !drawer)
        return;
    int32_t colorIndex = KStdColorLight;
    switch (control->GetControlType())
    {
    case KControlTypeEmpty:
    case KControlTypeNoBackground:
    case KControlTypeStatic: return;
    case KControlTypeButton:
    case KControlTypeCaptionButton:
    case KControlTypeTracker:
    case KControlTypeHScrollBar:
    case KControlTypeVScrollBar:
    case KControlTypeProgressBar:
        colorIndex = (drawer->GetDrawState() & KDrawer::DrawStatePressed) ? KStdColorHighlight : KStdColorShape;
        break;
    default: break;
    }
    const KRect rect{0, 0, control->GetEffectiveWidth() - 1, control->GetEffectiveHeight() - 1};
    drawer->FillRectangle(rect, StyleColor(drawer, colorIndex), KColorOp::Alphablend);
}

void KPlainStyle::AdjustPressedContent(KControl* control, KRect& rect)
{
    if (!control)
        return;
    const int32_t type = control->GetControlType();
    if (type != KControlTypeButton && type != KControlTypeCaptionButton)
        return;
    uint8_t state = 0;
    control->GetDrawState(state);
    if (state & KDrawer::DrawStatePressed)
        rect = KRect{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
}

double KPlainStyle::GetTrackerPosition(KControl* control, int32_t x)
{
    const int32_t width = control ? control->GetEffectiveWidth() : 0;
    return width > 0 ? double(x) / double(width) : 0.0;
}

KRect KPlainStyle::GetTrackerValueRect(KControl*) { return KRect{0, 0, -1, -1}; }

int32_t KPlainStyle::HandleScrollBarMouse(KScrollBar*, const KSystemEvent&) { return 0; }

int32_t KPlainStyle::GetScrollBarCursor(KScrollBar*, int32_t, int32_t) { return KStdCursorArrow; }

void KPlainStyle::DrawCheckMark(KDrawer* drawer, const KRect& rect, int32_t checkState)
{
    if (!drawer)
        return;
    drawer->Rectangle(rect, StyleColor(drawer, KStdColorText), KColorOp::Alphablend);
    const KRect inner{rect.left + 3, rect.top + 3, rect.right - 3, rect.bottom - 3};
    if ((checkState & 3) == 2)
        drawer->FillRectangle(inner, StyleColor(drawer, KStdColorShape), KColorOp::Alphablend);
    else if (checkState & 1)
        drawer->FillRectangle(inner, StyleColor(drawer, KStdColorText), KColorOp::Alphablend);
}

void KPlainStyle::DrawItemBackground(KControl*, KDrawer* drawer, const KRect& rect, uint32_t itemFlags, bool selector)
{
    if (!drawer)
        return;
    // A disabled item draws in the disabled state whatever its control's state.
    const uint8_t state = drawer->GetDrawState();
    if (!(itemFlags & 0x04))
        drawer->SetDrawState(uint8_t(state & ~KDrawer::DrawStateEnabled));
    if (itemFlags & 0x08)
        drawer->FillRectangle(rect, StyleColor(drawer, KStdColorHighlight), KColorOp::Alphablend);
    if (selector)
        drawer->Rectangle(rect, StyleColor(drawer, KStdColorHighlight), KColorOp::Alphablend);
    drawer->SetDrawState(state);
}

void KPlainStyle::DrawTreeExpander(KControl*, KDrawer* drawer, const KRect& rect, bool expanded)
{
    if (!drawer)
        return;
    const KColor color = StyleColor(drawer, KStdColorText);
    const int32_t cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    drawer->Rectangle(rect, color, KColorOp::Alphablend);
    drawer->FillRectangle(KRect{rect.left + 2, cy, rect.right - 2, cy}, color, KColorOp::Alphablend);
    if (!expanded)
        drawer->FillRectangle(KRect{cx, rect.top + 2, cx, rect.bottom - 2}, color, KColorOp::Alphablend);
}

void KPlainStyle::DrawTreeLine(KControl*, KDrawer* drawer, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!drawer)
        return;
    drawer->MoveTo(KPoint{x1, y1});
    drawer->LineTo(KPoint{x2, y2}, StyleColor(drawer, KStdColorShape), KColorOp::Alphablend);
}

void KPlainStyle::DrawTabItem(KControl*, KDrawer* drawer, const KRect& rect, bool selected)
{
    if (drawer)
        drawer->FillRectangle(rect, StyleColor(drawer, selected ? KStdColorLight : KStdColorShape),
                              KColorOp::Alphablend);
}

void KPlainStyle::DrawMenuBarItem(KControl*, KDrawer* drawer, const KRect& rect, bool selected, bool enabled)
{
    if (!drawer || !selected)
        return;
    const uint8_t state = drawer->GetDrawState();
    if (!enabled)
        drawer->SetDrawState(uint8_t(state & ~KDrawer::DrawStateEnabled));
    drawer->FillRectangle(rect, StyleColor(drawer, KStdColorHighlight), KColorOp::Alphablend);
    drawer->SetDrawState(state);
}

void KPlainStyle::DrawSplitter(KControl*, KDrawer* drawer, const KRect& rect, int32_t, bool pressed)
{
    if (drawer)
        drawer->FillRectangle(rect, StyleColor(drawer, pressed ? KStdColorHighlight : KStdColorShape),
                              KColorOp::Alphablend);
}

int32_t KPlainStyle::GetCaptionHeight(int32_t, int32_t, bool) { return 0; }

void KPlainStyle::GetControlBorders(int32_t, int32_t, int32_t& x, int32_t& y)
{
    x = 0;
    y = 0;
}
