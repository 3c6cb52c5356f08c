// How the textured style paints controls from its texture records, and the geometry that goes
// with its textures (client rectangles, trackers, scroll bars, frame borders).
#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "graphics/KBitmap.h"
#include "graphics/KDrawer.h"
#include "graphics/KDrawerToKBitmap.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KProgressBar.h"
#include "ui/controls/KScrollBar.h"
#include "ui/window/KRenderer.h"
#include "ui/window/style/KTexturedStyle.h"

namespace
{
uint8_t DrawStateOf(KControl* control)
{
    // A null control counts as state 0, in which neither the enabled nor the pressed bit is set.
    uint8_t state = 0;
    return control != nullptr ? control->GetDrawState(state) : uint8_t(0);
}

// The cast gives null both for a null control and for one of another class, so callers need only
// one test.
const KControlValue* ValueOf(KControl* control) { return dynamic_cast<const KControlValue*>(control); }

// A value control shows its value button (the value text beside the track) with class flag B.
bool ShowsValueButton(KControl* control)
{
    const KControlValue* value = ValueOf(control);
    return value != nullptr && value->GetClassFlagB();
}

void DrawSet(KTextureSet& set, KDrawer* drawer, const KRect& rect, uint8_t drawState)
{
    // Right and bottom are the last column and row painted, not one past them: a control 100 wide
    // is passed as 0 to 99.
    set.Draw(drawer, rect.left, rect.top, rect.right, rect.bottom, drawState);
}

// An alpha scaled by the state alpha factor, clamped to 0 .. 255.
uint8_t ScaledByFactor(uint32_t alpha, float factor)
{
    const float scaled = float(alpha) * factor;
    // Written as a negation so that NaN also ends here; the cast below would be undefined for it.
    if (!(scaled > 0.0f))
        return 0;
    // The upper bound is tested before the cast for the same reason. An alpha of 200 gives 100 at
    // factor 0.5, and 255 at factor 1.5, where the product is 300.
    return scaled >= 255.0f ? uint8_t(255) : uint8_t(scaled);
}

// Alpha is the top byte of a colour: 0x80112233 with alpha 0x40 becomes 0x40112233.
KColor WithAlpha(KColor color, uint8_t alpha) { return (color & 0x00FFFFFFu) | (uint32_t(alpha) << 24); }

void PaintCheckBox(KTexturedStyle& style, KControl* control, KDrawer* drawer, const KRect& whole, uint8_t d)
{
    auto* box = dynamic_cast<KCheckBox*>(control);
    // Belonging to a group is what makes a check box a radio button. A control that is not a
    // KCheckBox takes the check box look and, with state 0 below, the "off" mark.
    KTexturedStyle::CheckTexture& group =
        box != nullptr && box->GetGroup() != nullptr ? style.radiobutton : style.checkbox;
    DrawSet(group.image, drawer, whole, d);
    const KRect mark{0, 0, style.GetMetric(KBaseStyle::MetricCheckBoxIconSize), whole.bottom};
    const int32_t state = box != nullptr ? box->GetState() : 0;
    uint8_t alpha = 255;
    // The control's own picture is asked for only in states 0 to 2. When there is one, it replaces
    // the style's mark but not the background already drawn.
    if (KBitmap* own = box != nullptr && state >= 0 && state <= 2 ? box->GetStateImage(state, alpha) : nullptr;
        own != nullptr && !own->IsEmpty())
    {
        drawer->DrawBitmapFitted(mark, own, KRect{0, 0, own->GetWidth() - 1, own->GetHeight() - 1}, 0, alpha,
                                 KColorOp::Alphablend);
        return;
    }
    // State 0 is off and 2 is grayed; every other value, not just 1, shows the "on" mark.
    KTextureSet& texture = state == 0 ? group.off : (state == 2 ? group.grayed : group.on);
    texture.DrawFitted(drawer, mark, 0, d);
}

void PaintRotator(KTexturedStyle& style, KControl* control, KDrawer* drawer, uint8_t d)
{
    // The control is used without a null test here; PaintBackground has already returned for a
    // null one.
    const bool knobType = control->GetControlType() == KControlTypeKnob;
    KTexturedStyle::RotatorTexture& group = knobType ? style.knob : style.rotator;
    const KControlValue* value = ValueOf(control);
    const double v = value != nullptr && value->GetValue() != nullptr ? value->GetNormalized(false) : 0.0;
    // Turns the value into a direction. With a base angle of 45 degrees, value 0 gives -45
    // degrees, and the negated cosine and sine point down and left. Value 0.5 gives 90 degrees and
    // points straight up; value 1 gives 225 degrees and points down and right.
    const double alpha = group.baseangle + (2.0 * std::numbers::pi - 2.0 * group.baseangle) * v - std::numbers::pi / 2;
    const double dx = -std::cos(alpha), dy = -std::sin(alpha);
    const int32_t width = control->GetEffectiveWidth(), height = control->GetEffectiveHeight();
    int32_t cx = 0, cy = 0, rx = 0, ry = 0;
    if (!knobType)
    {
        // The rotator keeps its proportions and is centred in the space above the value button. In
        // a control of 60 by 80 with a button 20 high, the centre is at 30, 30.
        cx = width / 2;
        cy = (height - group.valuebutton.Normal().height) / 2;
        const KSize fitted = group.image.GetImageSize().FitInto(width, height);
        const KRect area{cx - fitted.width / 2, cy - fitted.height / 2, cx + fitted.width / 2, cy + fitted.height / 2};
        DrawSet(group.image, drawer, area, d);
        rx = (area.right - area.left + 1) / 2;
        ry = (area.bottom - area.top + 1) / 2;
    }
    else
    {
        // The knob picture sits at the left at its own width, and the value button covers the full
        // control. The order counts: the button is painted over the picture, and the selector
        // comes last, on top of both.
        const int32_t iw = group.image.GetImageSize().width;
        DrawSet(group.image, drawer, KRect{0, 0, iw - 1, height - 1}, d);
        DrawSet(group.valuebutton, drawer, KRect{0, 0, width - 1, height - 1}, d);
        cx = iw / 2;
        cy = height / 2;
        rx = iw / 2;
        ry = height / 2;
    }
    const KSize selector = group.selector.GetImageSize();
    // Truncating towards zero keeps left and right symmetric. With a radius of 30 and a direction
    // of -0.707 the first step gives -21, and a ratio of 0.5 makes that -10; the mirrored
    // direction gives +10.
    const int32_t ox = int32_t(std::trunc(std::trunc(rx * dx) * group.selectorratio));
    const int32_t oy = int32_t(std::trunc(std::trunc(ry * dy) * group.selectorratio));
    // Centres the selector on the computed point at its own size: centre 30, offset -10 and a
    // width of 8 give columns 16 to 23.
    const int32_t left = cx + ox - selector.width / 2, top = cy + oy - selector.height / 2;
    DrawSet(group.selector, drawer, KRect{left, top, left + selector.width - 1, top + selector.height - 1}, d);
}
}  // namespace

void KTexturedStyle::WindowTexture::DrawFrame(KTexturedStyle& style, KControl* control, KDrawer* drawer,
                                              const KRect& rect, uint8_t drawState)
{
    const int32_t captionType = control != nullptr ? control->GetCaptionType() : 0;
    // A null control or a caption type outside 1 to 3 gets the plain frame. The return also keeps
    // Caption from being asked for a type it has no record for.
    if (captionType < 1 || captionType > 3)
    {
        DrawSet(image, drawer, rect, drawState);
        return;
    }
    CaptionTexture& caption = Caption(captionType);
    const int32_t k = caption.captionimageheight;
    KTextureState& state = caption.image.SelectState(drawState);
    const uint8_t alpha = caption.image.SelectAlpha(drawState);
    // With the flag set, strip and frame do not overlap: for a rectangle starting at row 0 and a
    // strip 30 high, the strip takes rows 0 to 29 and the frame starts at 30. Without it the frame
    // fills the whole rectangle and the strip is painted over its top.
    if (caption.backgroundundercaption != 0)
    {
        state.DrawTop(drawer, rect.left, rect.top, rect.right, k - 1, alpha);
        DrawSet(image, drawer, KRect{rect.left, k, rect.right, rect.bottom}, drawState);
    }
    else
    {
        DrawSet(image, drawer, rect, drawState);
        state.DrawTop(drawer, rect.left, rect.top, rect.right, k - 1, alpha);
    }
    // Last, so that the caption lies over both the strip and the frame.
    style.DrawCaption(control, drawer);
}

void KTexturedStyle::SliderTexture::Draw(KControl* control, KDrawer* drawer, const KRect& rect, double p1, double p2,
                                         uint8_t drawState)
{
    if (drawer == nullptr)
        return;
    // The clip rectangle is changed for each part below and put back at the end. Every part is
    // also cut to this saved one, so nothing is painted outside the area the caller allowed.
    const KRect saved = drawer->GetClipRect();
    int32_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    if (enablevaluebutton != 0 && ShowsValueButton(control))
    {
        int32_t vw = 0, vh = 0;
        valuebutton.GetSize(vw, vh);
        // The value button appears only if the control is at least 1.3 times as wide: a button of
        // 50 needs a width of 65. GetTrackerPosition and GetTrackerValueRect repeat this test and
        // must change with it, or the mouse and the text would no longer match the picture.
        if (double(r) - l + 1 >= 1.3 * vw)
        {
            valuebutton.Draw(drawer, r - vw, t, r, b, drawState);
            // The track ends one column before the button: with r at 199 and a button of 50, the
            // button starts at 149 and the track ends at 148.
            r = r - vw - 1;
        }
    }
    // In 64 bits and clamped: the border size comes from the pack.
    const auto clamped = [](double v) { return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX))); };
    // The length along which the fractions run. For columns 0 to 199 and a border of 5 it is 189,
    // so p1 = 0 and p2 = 0.5 give x1 = 5 and x2 = 94 + 5 = 99.
    const int64_t e = int64_t(r) - 2 * int64_t(bordersize) - l;
    const int32_t x1 = clamped(std::trunc(double(e) * p1) + bordersize);
    const int32_t x2 = clamped(std::trunc(double(e) * p2) + bordersize);
    // Each part draws the set at the full track size and shows only a slice through the clip. The
    // texture therefore stays in place while the value moves, instead of being squeezed into the
    // slice.
    const auto clipped = [&](KTextureSet& set, int32_t from, int32_t to) {
        const KRect part = KRect::Intersection(KRect{from, t, to, b}, saved);
        if (part.IsEmpty())
            return;
        drawer->SetClipRect(part);
        set.Draw(drawer, l, t, r, b, drawState);
    };
    // In overlay mode the whole track is painted and the selector lies on top. Otherwise the track
    // is left out beneath the selector, so a translucent selector does not show it.
    if (selectoroverlay != 0)
        image.Draw(drawer, l, t, r, b, drawState);
    else
    {
        clipped(image, l, x1 - 1);
        clipped(image, x2 + 1, r);
    }
    clipped(selector, x1, x2);
    drawer->SetClipRect(saved);
}

void KTexturedStyle::GetClientRect(KControl* control, KRect& client, KRect& content)
{
    // A null control takes type 0, which matches neither special case below, so those can use the
    // control freely.
    const int32_t type = control != nullptr ? control->GetControlType() : 0;
    bool done = false;
    if (type == KControlTypeTracker && tracker.enablevaluebutton != 0 && ShowsValueButton(control))
    {
        const KRect value = GetTrackerValueRect(control);
        // An empty rectangle means the control is too narrow for its value button; the base class
        // then supplies the rectangles.
        if (!value.IsEmpty())
        {
            client = content = value;
            done = true;
        }
    }
    else if (type == KControlTypeRotator)
    {
        client = content = KRect{0, 0, control->GetEffectiveWidth() - 1, control->GetEffectiveHeight() - 1};
        done = true;
    }
    if (!done)
        KBaseStyle::GetClientRect(control, client, content);
    // The texture's offset moves both rectangles without resizing them, and it applies to the
    // special cases above too. An offset of 2 turns columns 0 to 99 into 2 to 101.
    const ControlTypeRow& row = GetControlTypeRow(type);
    for (KRect* rect : {&client, &content})
    {
        rect->left += row.contentoffsetx;
        rect->right += row.contentoffsetx;
        rect->top += row.contentoffsety;
        rect->bottom += row.contentoffsety;
    }
}

// Painting and the pressed shift both choose their record here, so a button's picture and the
// movement of its content come from the same one. A control without the link gets the normal look.
KTexturedStyle::ButtonTexture& KTexturedStyle::CaptionButtonTexture(const KControl* control)
{
    const KCaptionButton* shown =
        control != nullptr ? control->GetTags().FindAs<KCaptionButton>(KCaptionButton::LinkTag) : nullptr;
    return shown != nullptr && shown->GetFlag(KCaptionButton::FlagAlternativeLook) ? alternativecaptionbutton
                                                                                   : captionbutton;
}

void KTexturedStyle::PaintBackground(KControl* control, KDrawer* drawer)
{
    if (control == nullptr || drawer == nullptr)
        return;
    const uint8_t d = DrawStateOf(control);
    // Width and height less one, since rectangles include their last column and row. Painting is
    // in the control's own coordinates, starting at 0, 0.
    const int32_t W = control->GetEffectiveWidth() - 1, H = control->GetEffectiveHeight() - 1;
    const KRect whole{0, 0, W, H};
    switch (control->GetControlType())
    {
    case KControlTypeWindow:
        // A root window's buffer keeps its last picture, and the frame images blend: each paint
        // starts from nothing, so a repaint gives the same pixels as the first paint.
        if (control->GetParent() == nullptr)
            drawer->FillRectangle(whole, 0, KColorOp::Copy);
        window.DrawFrame(*this, control, drawer, whole, d);
        // Being resizable in one direction is enough for the grip, which is painted after the
        // frame so that it stays visible.
        if (control->GetResizableXFlag() || control->GetResizableYFlag())
        {
            const KColor shape = drawer->GetControlColor(KStdColorShape);
            // Scales the shape colour's alpha by about 180/256 in integers. Adding one first lets
            // full alpha come out exactly: 256 * 180 >> 8 is 180, while an alpha of 0 stays 0.
            const uint32_t alpha = (((shape >> 24) + 1) * 180) >> 8;
            KList<KPoint> grip;
            // A small triangle in the lower right corner: with W = 199 and H = 99 its points are
            // 193, 97 and 197, 97 and 197, 93.
            grip.Add(KPoint{W - 6, H - 2});
            grip.Add(KPoint{W - 2, H - 2});
            grip.Add(KPoint{W - 2, H - 6});
            drawer->FillPolygon(grip, WithAlpha(shape, uint8_t(alpha)), KColorOp::Alphablend);
        }
        break;
    case KControlTypePanel: panel.DrawFrame(*this, control, drawer, whole, d); break;
    case KControlTypeControl:
    case KControlTypeListBox:
    // The parameter hides the texture record of the same name, so "this->" is needed to reach the
    // record.
    case KControlTypeTreeControl: this->control.DrawFrame(*this, control, drawer, whole, d); break;
    case KControlTypeEdit:
    case KControlTypeSwitcher: edit.DrawFrame(*this, control, drawer, whole, d); break;
    case KControlTypeMenu: menu.DrawFrame(*this, control, drawer, whole, d); break;
    case KControlTypeButton: DrawSet(button.image, drawer, whole, d); break;
    case KControlTypeCaptionButton: DrawSet(CaptionButtonTexture(control).image, drawer, whole, d); break;
    case KControlTypeCheckBox: PaintCheckBox(*this, control, drawer, whole, d); break;
    case KControlTypeTracker:
    {
        double p1 = 0.0, p2 = 0.0;
        if (const KControlValue* value = ValueOf(control); value != nullptr && value->GetValue() != nullptr)
        {
            // With a maximum the control holds a range, and the selector runs between the two
            // values: 0.2 and 0.7 fill the middle half. Without one p1 stays 0 and the fill starts
            // at the beginning of the track.
            if (value->GetMaxValue() != nullptr)
            {
                p1 = value->GetNormalized(false);
                p2 = value->GetNormalized(true);
            }
            else
                p2 = value->GetNormalized(false);
        }
        tracker.Draw(control, drawer, whole, p1, p2, d);
        break;
    }
    case KControlTypeProgressBar:
    {
        // The progress bar's position, or a value control's normalised value.
        double p2 = 0.0;
        // KProgressBar is tested first and its position is held to 0 to 1, which keeps the fill
        // inside the bar.
        if (const auto* bar = dynamic_cast<const KProgressBar*>(control))
            p2 = std::clamp(bar->GetPosition(), 0.0, 1.0);
        else if (const KControlValue* value = ValueOf(control); value != nullptr && value->GetValue() != nullptr)
            p2 = value->GetNormalized(false);
        progressbar.Draw(control, drawer, whole, 0.0, p2, d);
        break;
    }
    case KControlTypeRotator:
    case KControlTypeKnob: PaintRotator(*this, control, drawer, d); break;
    case KControlTypeHScrollBar:
    case KControlTypeVScrollBar:
    {
        const bool vertical = control->GetControlType() == KControlTypeVScrollBar;
        ScrollBarTexture& group = vertical ? vscrollbar : hscrollbar;
        DrawSet(group.image, drawer, whole, d);
        if (auto* bar = dynamic_cast<KScrollBar*>(control))
        {
            // The locator's start and end are read only after this call has worked them out from
            // the current sizes. A control that is not a KScrollBar gets the background alone.
            bar->ComputeThumb(group.arrowsize, group.locatorlength);
            const int32_t start = bar->GetThumbStart(), end = bar->GetThumbEnd();
            DrawSet(group.locator, drawer, vertical ? KRect{0, start, W, end} : KRect{start, 0, end, H}, d);
        }
        break;
    }
    case KControlTypeTabSet: DrawSet(tabset.image, drawer, whole, d); break;
    case KControlTypeMenuBar: DrawSet(menubar.image, drawer, whole, d); break;
    default: break;  // empty, nobackground, static: nothing
    }
}

void KTexturedStyle::AdjustPressedContent(KControl* control, KRect& rect)
{
    if (control == nullptr)
        return;
    const int32_t type = control->GetControlType();
    // Only buttons have content that moves, and only while pressed. Both edges shift by the same
    // amount, so the content keeps its size.
    if (type != KControlTypeButton && type != KControlTypeCaptionButton)
        return;
    if ((DrawStateOf(control) & KDrawer::DrawStatePressed) == 0)
        return;
    const ButtonTexture& group = type == KControlTypeButton ? button : CaptionButtonTexture(control);
    rect.left += group.contentmovex;
    rect.right += group.contentmovex;
    rect.top += group.contentmovey;
    rect.bottom += group.contentmovey;
}

// The reverse of the slider's drawing: turns a column into a fraction of the track. With a width
// of 200, a value button of 50 and a border of 5, the track is 149 - 10 = 139 long, so column 5
// gives 0 and column 144 gives 1. The result is not clamped: column 0 gives about -0.04.
double KTexturedStyle::GetTrackerPosition(KControl* control, int32_t x)
{
    if (control == nullptr)
        return 0.0;
    int32_t w = control->GetEffectiveWidth();
    if (tracker.enablevaluebutton != 0 && ShowsValueButton(control))
    {
        int32_t vw = 0, vh = 0;
        tracker.valuebutton.GetSize(vw, vh);
        // Takes off the same columns that drawing gives to the value button, including the extra
        // one.
        if (double(w) >= 1.3 * vw)
            w -= vw + 1;
    }
    const int64_t track = int64_t(w) - 2 * int64_t(tracker.bordersize);
    // A track of no width (or less) has no position along it.
    if (track <= 0)
        return 0.0;
    return (double(x) - double(tracker.bordersize)) / double(track);
}

KRect KTexturedStyle::GetTrackerValueRect(KControl* control)
{
    // A right edge before the left one marks "no value button"; GetClientRect recognises it with
    // IsEmpty.
    if (control == nullptr || tracker.enablevaluebutton == 0 || !ShowsValueButton(control))
        return KRect{0, 0, -1, -1};
    int32_t vw = 0, vh = 0;
    tracker.valuebutton.GetSize(vw, vh);
    const int32_t w = control->GetEffectiveWidth();
    if (!(double(w) >= 1.3 * vw))
        return KRect{0, 0, -1, -1};
    // The button is at the right end over the full height: a width of 200 and a button of 50 give
    // columns 150 to 199.
    return KRect{std::max(0, w - vw), 0, w - 1, control->GetEffectiveHeight() - 1};
}

int32_t KTexturedStyle::HandleScrollBarMouse(KScrollBar* scrollBar, const KSystemEvent& event)
{
    // The result is 0 only for a null scroll bar; otherwise it is 1, whatever the event was.
    if (scrollBar == nullptr)
        return 0;
    // Every type other than the horizontal bar uses the vertical record.
    const ScrollBarTexture& group = scrollBar->GetControlType() == KControlTypeHScrollBar ? hscrollbar : vscrollbar;
    // The locator as the bar would paint it now: the position may have moved since the last paint.
    scrollBar->ComputeThumb(group.arrowsize, group.locatorlength);
    scrollBar->HandleMouse(group.arrowsize, event);
    return 1;
}

int32_t KTexturedStyle::GetScrollBarCursor(KScrollBar* scrollBar, int32_t x, int32_t y)
{
    if (scrollBar == nullptr)
        return KStdCursorArrow;
    const ScrollBarTexture& group = scrollBar->GetControlType() == KControlTypeHScrollBar ? hscrollbar : vscrollbar;
    // The hit test depends on the locator's place, so that is worked out again first, as for the
    // mouse.
    scrollBar->ComputeThumb(group.arrowsize, group.locatorlength);
    return scrollBar->HitTest(group.arrowsize, x, y);
}

void KTexturedStyle::DrawCheckMark(KDrawer* drawer, const KRect& rect, int32_t checkState)
{
    if (drawer == nullptr)
        return;
    // Only the two lowest bits count: 0 is off, 2 is grayed, and 1 and 3 are on. A state of 6 has
    // low bits 2 and shows the grayed icon.
    const int32_t bits = checkState & 3;
    KBitmap& icon = bits == 0 ? checkMarkIcons.off : (bits == 2 ? checkMarkIcons.grayed : checkMarkIcons.on);
    if (icon.IsEmpty())
        return;
    // The pack's alpha is reduced further by the drawer's state, so a mark fades together with the
    // item it belongs to.
    const uint8_t alpha = ScaledByFactor(checkMarkIconAlpha, StateAlphaFactor(drawer->GetDrawState()));
    drawer->StretchBlt(rect, &icon, KRect{0, 0, icon.GetWidth() - 1, icon.GetHeight() - 1}, alpha,
                       KColorOp::Alphablend);
}

void KTexturedStyle::DrawItemBackground(KControl* control, KDrawer* drawer, const KRect& rect, uint32_t itemFlags,
                                        bool selector)
{
    if (drawer == nullptr)
        return;
    // A null control is treated as a list, and so is every type other than the menu.
    const bool isMenu = control != nullptr && control->GetControlType() == KControlTypeMenu;
    KTextureSet& selected = isMenu ? menuSelectedItem : listSelectedItem;
    KTextureSet& selectorSet = isMenu ? menuSelector : listSelector;
    uint8_t d = drawer->GetDrawState();
    // Without bit 0x04 the item is painted as disabled even when the drawer's state is enabled.
    // The reverse does not hold: the bit never enables an item in a disabled control.
    if ((itemFlags & 0x04) == 0)
        d &= uint8_t(~KDrawer::DrawStateEnabled);
    // Selection and selector are independent and may both be painted; the selector comes second
    // and lies on top.
    if ((itemFlags & 0x08) != 0)
        DrawSet(selected, drawer, rect, d);
    if (selector)
        DrawSet(selectorSet, drawer, rect, d);
}

void KTexturedStyle::DrawTreeExpander(KControl* control, KDrawer* drawer, const KRect& rect, bool expanded)
{
    // The tree draws into the buffer bitmap the renderer gave the control; without one, nothing.
    KBitmap* buffer = control != nullptr ? control->GetTags().FindAs<KBitmap>(KRenderer::BitmapTag) : nullptr;
    if (buffer == nullptr || buffer->IsEmpty() || drawer == nullptr)
        return;
    // The state factor goes into each colour's own alpha, which the blending calls below use, so
    // the sign fades with the control.
    const float f = StateAlphaFactor(drawer->GetDrawState());
    const KColor fillColor = WithAlpha(treeFillColor, ScaledByFactor(treeFillColor >> 24, f));
    const KColor lineColor = WithAlpha(treeLineColor, ScaledByFactor(treeLineColor >> 24, f));
    const int32_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    const int32_t cx = (l + r) / 2, cy = (t + b) / 2;
    // The circle stays two pixels clear of the rectangle's half width: a width of 13 gives 6 - 2 =
    // 4.
    const int32_t radius = (r - l + 1) / 2 - 2;
    const int32_t o = treeParentCrossOffset;
    buffer->FillCircle<KColorOp::Alphablend>(KPoint{cx, cy}, radius, fillColor);
    buffer->Circle<KColorOp::Alphablend>(KPoint{cx, cy}, radius, lineColor);
    // The horizontal stroke is drawn in both states and is the minus sign of an open node. A
    // closed node gets the vertical stroke too, which makes it a plus.
    buffer->LineBlend(l + o, cy, r - o - 1, cy, lineColor, lineColor >> 24);
    if (!expanded)
        buffer->LineBlend(cx, t + o, cx, b - o - 1, lineColor, lineColor >> 24);
    // The strokes went straight into the bitmap and not through the drawer, so this comes after
    // the last of them.
    KDrawerToKBitmap::UpdateBitmap(buffer);
}

void KTexturedStyle::DrawTreeLine(KControl* control, KDrawer* drawer, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    KBitmap* buffer = control != nullptr ? control->GetTags().FindAs<KBitmap>(KRenderer::BitmapTag) : nullptr;
    // Like the expander, a line needs the renderer's buffer; without it the call does nothing.
    if (buffer == nullptr || buffer->IsEmpty() || drawer == nullptr)
        return;
    const uint8_t a = ScaledByFactor(treeLineColor >> 24, StateAlphaFactor(drawer->GetDrawState()));
    // The line alternates between two strengths of one colour, the second at half alpha rounded
    // up: 255 gives 128, and 1 stays 1, so a faint line does not lose its second tone.
    buffer->LineChecker(x1, y1, x2, y2, WithAlpha(treeLineColor, a), WithAlpha(treeLineColor, uint8_t((a + 1) >> 1)));
    KDrawerToKBitmap::UpdateBitmap(buffer);
}

void KTexturedStyle::DrawTabItem(KControl*, KDrawer* drawer, const KRect& rect, bool selected)
{
    // The state comes from the drawer and not from the control, whose parameter is unused.
    if (drawer != nullptr)
        DrawSet(selected ? tabset.selecteditem : tabset.item, drawer, rect, drawer->GetDrawState());
}

void KTexturedStyle::DrawMenuBarItem(KControl*, KDrawer* drawer, const KRect& rect, bool selected, bool enabled)
{
    if (drawer == nullptr)
        return;
    uint8_t d = drawer->GetDrawState();
    // Can only take the enabled bit away: an enabled item in a drawer that is set to disabled
    // still looks disabled.
    if (!enabled)
        d &= uint8_t(~KDrawer::DrawStateEnabled);
    DrawSet(selected ? menubar.selecteditem : menubar.item, drawer, rect, d);
}

void KTexturedStyle::DrawSplitter(KControl*, KDrawer* drawer, const KRect& rect, int32_t orientation, bool pressed)
{
    if (drawer == nullptr)
        return;
    uint8_t d = drawer->GetDrawState();
    // Unlike the enabled bit above, the pressed bit is forced both ways, so a pressed state left
    // in the drawer does not show on a splitter that is not held.
    d = pressed ? uint8_t(d | KDrawer::DrawStatePressed) : uint8_t(d & ~KDrawer::DrawStatePressed);
    // Orientation 2 takes the "vimage" set; any other value takes "himage".
    DrawSet(orientation == 2 ? splitterVImage : splitterHImage, drawer, rect, d);
}

// The second number is ignored. The borders come from the table that FillControlTypeTable builds,
// so they are meaningful only after the definition has been read.
void KTexturedStyle::GetControlBorders(int32_t controlType, int32_t, int32_t& x, int32_t& y)
{
    const ControlTypeRow& row = GetControlTypeRow(controlType);
    x = row.borderx;
    y = row.bordery;
}
