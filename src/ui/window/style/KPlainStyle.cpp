/*
 * Fills the base style's tables from KPlainStyleTables and paints controls as flat rectangles in
 * colours asked of the drawer. The constructor sets the tables alone; ReadDefinition lets the base
 * class read a definition and, when that throws a KException, sets the tables again and loads the
 * fonts by name. PaintBackground chooses a path by control type: nothing, scroll bar, switcher, or
 * a filled face on which the value, button marks and check mark are laid in turn. Tracker geometry
 * comes from KPlainStyleValues, so painting and position queries agree. Methods that change the
 * drawer's state put it back before they return.
 */
#include "ui/window/style/KPlainStyle.h"

#include "core/KException.h"
#include "graphics/KDrawer.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KScrollBar.h"
#include "ui/window/KCursor.h"
#include "ui/window/style/KPlainStyleTables.h"
#include "ui/window/style/KPlainStyleValues.h"

namespace
{

namespace T = KPlainStyleTables;

// The drawer answers for its current draw state, so a caller that changes the state must do so
// before asking for the colour.
KColor StyleColor(KDrawer* drawer, int32_t index) { return drawer->GetControlColor(index); }

}  // namespace

KPlainStyle::KPlainStyle() { SetTablesInCode(); }

void KPlainStyle::SetTablesInCode()
{
    // The loop over the metrics runs to the class's count but reads the table's array; if the two
    // differed, it would read past the end or leave entries unset.
    static_assert(T::MetricCount == MetricCount);
    for (int32_t i = 0; i < KStdColorCount; ++i)
        SetColor(i, T::Palette[i]);
    for (int32_t i = 0; i < FactorCount; ++i)
        SetStateFactor(i, T::StateFactors[i]);
    for (int32_t i = 0; i < MetricCount; ++i)
        SetMetric(i, T::Metrics[i]);
    // Sets only the types listed in the table; the others are not touched here.
    for (const T::TypeSizes& sizes : T::Sizes)
    {
        SetMinimalSize(sizes.type, Size{sizes.minimal.width, sizes.minimal.height});
        SetDefaultSize(sizes.type, Size{sizes.preferred.width, sizes.preferred.height});
    }
    for (int32_t type = 0; type < ControlTypeCount; ++type)
        SetContentRendering(type, ContentRendering{T::ContentInvert, T::TextShadowAlpha});
    // Only main colour 0 has a value of its own. The other three are zeroed so that nothing from a
    // partly read definition remains.
    SetMainColor(0, T::MainColor0);
    for (int32_t i = 1; i < 4; ++i)
        SetMainColor(i, 0);
    SetIconColor(T::IconColor);
    // Standard objects a definition would load: 1 x 1 transparent, as for missing images.
    for (int32_t i = 0; i < KStdIconCount; ++i)
    {
        // The size matters to PaintSwitcher: it takes an icon no more than one pixel wide or high
        // as missing and draws its own arrows. A larger placeholder would leave the switcher
        // without visible arrows.
        Icon(i).Create(1, 1);
        Icon(i).Fill(0);
    }
    for (int32_t i = 0; i < KStdBitmapCount; ++i)
    {
        Bitmap(i).Create(1, 1);
        Bitmap(i).Fill(0);
    }
    // Reset in place, and only those a partly read pack gave: the window layer may hold them.
    for (int32_t i = 0; i < KStdCursorCount; ++i)
        if (KCursor* cursor = GetStdCursor(i, nullptr, 0); cursor->GetImage() != nullptr)
            cursor->Load(nullptr, 0, 0, 0);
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
    // Saved first because the base class may change the factors before it throws, and
    // SetTablesInCode does not reset them. They are put back before the font loop, whose heights
    // go through ScaleY.
    const double oldResizeX = GetResizeX();
    const double oldResizeY = GetResizeY();
    try
    {
        KBaseStyle::ReadDefinition(windowManager);
        return;
    }
    catch (const KException& e)
    {
        // Without a usable style pack the editor must still open: the tables set in code and the
        // fonts by name stand in for the definition, whatever of it was read before the failure.
        KString text("The plain style uses its built-in tables: ");
        text.Append(e.GetMessage());
        KReportSystemException(text);
    }
    SetTablesInCode();
    SetResize(oldResizeX, oldResizeY);
    for (int32_t i = 0; i < KStdFontCount; ++i)
    {
        // Each font has its own try block, so one that fails to load is closed and the rest are
        // still loaded.
        KFont& font = Font(i);
        try
        {
            // Closed before loading, since the failed read may already have opened this font.
            font.Close();
            font.LoadByName(KString(T::FontFamily), T::Fonts[i].bold, T::Fonts[i].italic, true);
            font.SetSize(ScaleY(int32_t(T::Fonts[i].height)), 0);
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
    // These types return before the face is filled, so they get no body or marks either.
    case KControlTypeEmpty:
    case KControlTypeNoBackground:
    case KControlTypeStatic: return;
    case KControlTypeHScrollBar:
    // The cast gives null for a control of another class, and PaintScrollBar then draws nothing.
    case KControlTypeVScrollBar: PaintScrollBar(dynamic_cast<KScrollBar*>(control), drawer); return;
    case KControlTypeSwitcher: PaintSwitcher(control, drawer); return;
    case KControlTypeButton:
    case KControlTypeCaptionButton:
    case KControlTypeTracker:
    case KControlTypeProgressBar:
        colorIndex = (drawer->GetDrawState() & KDrawer::DrawStatePressed) ? KStdColorHighlight : KStdColorShape;
        break;
    default: break;
    }
    // Edges are inclusive: an 80 x 24 button gives 0, 0, 79, 23.
    const KRect rect{0, 0, control->GetEffectiveWidth() - 1, control->GetEffectiveHeight() - 1};
    drawer->FillRectangle(rect, StyleColor(drawer, colorIndex), KColorOp::Alphablend);
    // The order is the stacking order: the value goes on the face, and a button's hover tint and
    // frame go over it. Filling the face later would cover them all.
    KPlainStyleValues::PaintBody(control, drawer);
    PaintButtonMarks(control, drawer);
    if (control->GetControlType() == KControlTypeCheckBox)
        PaintCheckMarkOf(control, drawer);
}

void KPlainStyle::AdjustPressedContent(KControl* control, KRect& rect)
{
    if (!control)
        return;
    const int32_t type = control->GetControlType();
    // Trackers and knobs have their content area narrowed here; only the two button types go on to
    // the pressed shift below.
    KPlainStyleValues::AdjustContentRect(control, rect);
    if (type != KControlTypeButton && type != KControlTypeCaptionButton)
        return;
    uint8_t state = 0;
    // There is no drawer to ask here, so the state comes from the control.
    control->GetDrawState(state);
    // All four edges move by one, so the content shifts down and right without changing size: 10,
    // 5, 69, 18 becomes 11, 6, 70, 19.
    if (state & KDrawer::DrawStatePressed)
        rect = KRect{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
}

double KPlainStyle::GetTrackerPosition(KControl* control, int32_t x)
{
    return KPlainStyleValues::TrackerPosition(control, x);
}

KRect KPlainStyle::GetTrackerValueRect(KControl* control) { return KPlainStyleValues::TrackerValueRect(control); }

void KPlainStyle::DrawCheckMark(KDrawer* drawer, const KRect& rect, int32_t checkState)
{
    if (!drawer)
        return;
    drawer->Rectangle(rect, StyleColor(drawer, KStdColorText), KColorOp::Alphablend);
    // The fill is inset three pixels from the frame: a mark of 0, 0, 15, 15 is filled from 3 to
    // 12.
    const KRect inner{rect.left + 3, rect.top + 3, rect.right - 3, rect.bottom - 3};
    // Only the low two bits count: 0 leaves the bare frame, 2 fills in the shape colour, 1 and 3
    // fill in the text colour. A state of 4 therefore draws as 0, and 5 as 1.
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
    // Bit 0x08 fills the whole row, while the selector adds only an outline; either can be drawn
    // without the other.
    if (itemFlags & 0x08)
        drawer->FillRectangle(rect, StyleColor(drawer, KStdColorHighlight), KColorOp::Alphablend);
    if (selector)
        drawer->Rectangle(rect, StyleColor(drawer, KStdColorHighlight), KColorOp::Alphablend);
    // The drawer is shared with whatever is drawn next, which would otherwise also come out
    // disabled.
    drawer->SetDrawState(state);
}

void KPlainStyle::DrawTreeExpander(KControl*, KDrawer* drawer, const KRect& rect, bool expanded)
{
    if (!drawer)
        return;
    const KColor color = StyleColor(drawer, KStdColorText);
    // For a box of 0, 0, 8, 8 the centre is 4, 4 and the bar runs from 2 to 6. A collapsed node
    // gets the upright bar too, turning the minus into a plus.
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
    // A selected tab has the colour index PaintBackground uses for a panel's face; the others take
    // the darker shape colour.
    if (drawer)
        drawer->FillRectangle(rect, StyleColor(drawer, selected ? KStdColorLight : KStdColorShape),
                              KColorOp::Alphablend);
}

void KPlainStyle::DrawMenuBarItem(KControl*, KDrawer* drawer, const KRect& rect, bool selected, bool enabled)
{
    // An unselected item paints nothing, so the menu bar's own background stays visible.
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
