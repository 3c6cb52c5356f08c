/*
 * Keeps a window, given by a position and a page size, inside a range of reals and mirrors it onto
 * a scroll bar and the zoom buttons. The zoom methods, the window's setters, the bar's handler and
 * the loaders store raw new values and then call UpdateRange, which fits them to the range,
 * refreshes the children, writes the owner's variables and notifies on request. Many of these
 * callers already hold the exclusive tree lock when UpdateRange takes it again, so the code relies
 * on that lock being re-entrant.
 */
#include "ui/controls/KZoomer.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KXMLItem.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlAttributes.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KScrollBar.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
// The tolerances of the button states: a page this close to its bound counts as at it.
constexpr double Tiny = 2.3e-308;
// Below this the range counts as empty for the mirror.
constexpr double NoRange = 1e-50;
// The mirror truncates, but a window start that came from the bar must map back to the same bar
// position: the round trip through the range can land a few rounding errors below it.
constexpr double RoundTripSlack = 1e-4;

// A real from outside: NaN keeps the fallback, the rest stays within the magnitude the
// arithmetic carries.
double Sane(double value, double fallback)
{
    // NaN has to be caught before the clamp: its comparisons are all false, so std::clamp would
    // hand it back unchanged. Infinities pass this test and become plus or minus MaxMagnitude.
    if (std::isnan(value))
        return fallback;
    return std::clamp(value, -KZoomer::MaxMagnitude, KZoomer::MaxMagnitude);
}

// Scroll-bar units, kept within what the bar can hold before the integer conversion.
int32_t ToBarUnits(double value, double low)
{
    // The negated >= also sends NaN to the low bound; a plain value < low would let it through to
    // the integer conversion, which is undefined for NaN.
    if (!(value >= low))
        return int32_t(low);
    // The limit is tested on the double because converting an out-of-range double to int32_t is
    // undefined. BarRange + 1 is 2^30 and still fits. Fractions are cut off, so 107374182.3 gives
    // 107374182.
    return value >= double(KZoomer::BarRange) + 1.0 ? KZoomer::BarRange + 1 : int32_t(value);
}

double ReadReal(const KXMLItem* element, const char* name, double current)
{
    const int index = element->FindAttribute(KString::FromLiteral(name));
    if (index < 0)
        return current;
    return Sane(KStringUtils::TextToDouble(element->GetAttributeAt(index).value), current);
}

// A state key: a missing one keeps the current value as six decimals give it back.
double ReadStateReal(const KXMLItem* element, const char* name, double current)
{
    const int index = element->FindAttribute(KString::FromLiteral(name));
    const KString text = index >= 0 ? element->GetAttributeAt(index).value : KDoubleToString(current, 6);
    return Sane(KStringUtils::TextToDouble(text), current);
}
}  // namespace

KZoomer::KZoomer(KControl* parent, const KString& id) : KControl(parent, id) { SetControlTypeField(KControlTypeEmpty); }

KZoomer::KZoomer(KControl* parent, const KString& id, int32_t orientation, double minimum, double maximum,
                 int32_t buttons, double minimalPageSize)
    : KControl(parent, id)
{
    SetControlTypeField(KControlTypeEmpty);
    minimum_ = Sane(minimum, 0.0);
    maximum_ = Sane(maximum, 1.0);
    minimalPageSize_ = std::max(0.0, Sane(minimalPageSize, 0.1));
    position_ = minimum_;
    pageSize_ = maximum_ - minimum_;
    // Any value other than Horizontal counts as Vertical. The field must be set before
    // MakeButtons, because AddButton reads it to choose the side where the buttons dock.
    orientation_ = orientation == Horizontal ? Horizontal : Vertical;
    MakeScrollBar(orientation_);
    MakeButtons(buttons);
    UpdateRange(false);
}

KZoomer::~KZoomer() = default;

// ---------------------------------------------------------------- children

void KZoomer::MakeScrollBar(int32_t orientation)
{
    if (scrollBar_ != nullptr)
    {
        // A repeated LoadFromXml ends here: the existing bar is turned instead of made again, so
        // its handler stays bound once.
        scrollBar_->SetOrientation(orientation);
        return;
    }
    // These starting numbers do not last: both callers run UpdateRange afterwards, which sets the
    // bar's range, position, page and step.
    scrollBar_ = new KScrollBar(this, KString::FromLiteral("ScrollBar"), orientation, 0, 100, 0, 10, 1);
    scrollBar_->OnNotify().AddHandler(this, &KZoomer::OnScrollBarNotify);
    SetClientControl(scrollBar_);
}

// The order of creation decides the placing: ZoomDefault takes the far end, then ZoomOut, then
// ZoomIn. An existing button is kept, so a repeated call adds just the missing ones. A set of 5 (1
// + 4) makes ZoomDefault and ZoomIn.
void KZoomer::MakeButtons(int32_t buttons)
{
    if ((buttons & ButtonZoomDefault) != 0 && zoomDefault_ == nullptr)
        zoomDefault_ =
            AddButton(KString::FromLiteral("ZoomDefault"), KStdIconZoomDefault, &KZoomer::OnZoomDefaultClick);
    if ((buttons & ButtonZoomOut) != 0 && zoomOut_ == nullptr)
        zoomOut_ = AddButton(KString::FromLiteral("ZoomOut"), KStdIconZoomOut, &KZoomer::OnZoomOutClick);
    if ((buttons & ButtonZoomIn) != 0 && zoomIn_ == nullptr)
        zoomIn_ = AddButton(KString::FromLiteral("ZoomIn"), KStdIconZoomIn, &KZoomer::OnZoomInClick);
}

KButton* KZoomer::AddButton(const KString& id, int32_t icon, ClickHandler handler)
{
    TreeLock tree(this, TreeLockExclusive);
    auto* button = new KButton(this, id, KContentDataRef::FromIcon(icon));
    button->SetControlType(KControlTypeNoBackground);
    // Each button has a side layout of its own: the first one made takes the far end.
    auto* layout = new KLayoutSide(this, orientation_ == Horizontal ? KLayoutSide::SideRight : KLayoutSide::SideBottom);
    layout->AttachControl(button);
    if (handler != nullptr)
        button->OnButtonClick().AddHandler(this, handler);
    return button;
}

// ---------------------------------------------------------------- the window

void KZoomer::SetMinimalPageSize(double size)
{
    TreeLock tree(this, TreeLockExclusive);
    // Stores the limit alone; the current page is held to it from the next UpdateRange on. NaN
    // keeps the old limit and a negative size becomes 0.
    minimalPageSize_ = std::max(0.0, Sane(size, minimalPageSize_));
}

void KZoomer::UpdateRange(bool notify)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        // A range given upside down is the same range.
        if (maximum_ < minimum_)
            std::swap(minimum_, maximum_);
        const double range = maximum_ - minimum_;
        // The order of these clamps decides which rule wins. The page is cut to the range first
        // and then raised to the minimal page, so the minimal page prevails. The position is
        // fitted last because its upper bound depends on the final page, and the minimum prevails
        // there. With range 0..1, page 0.5 and position 0.8, the position becomes 0.5.
        pageSize_ = std::min(range, pageSize_);
        if (!(pageSize_ >= minimalPageSize_))
            pageSize_ = minimalPageSize_;
        position_ = std::min(maximum_ - pageSize_, position_);
        if (!(position_ >= minimum_))
            position_ = minimum_;
        // An empty range would make the reciprocal infinite, so it is replaced by 1.
        const double g = std::abs(range) < NoRange ? 1.0 : 1.0 / range;
        const double units = g * BarRange;
        if (scrollBar_ != nullptr)
        {
            // The page is rounded and kept at 1 or more, while the position is truncated. For
            // range 0..1, page 0.8 and position 0.1, the bar gets page 858993458 and position
            // 107374182.
            const int32_t page = ToBarUnits(std::floor(pageSize_ * units + 0.5), 1.0);
            const int32_t position = ToBarUnits((position_ - minimum_) * units + RoundTripSlack, 0.0);
            scrollBar_->SetParameters(0, BarRange, position, page, false);
            // One step of the bar is a fixed fraction of the visible page, not of the range, so
            // steps get finer as the view zooms in: 0.15 of page 0.8 moves by 0.12.
            scrollBar_->SetIncrease(ToBarUnits(scrollStepFraction_ * pageSize_ * units, 0.0));
        }
        // Next to ordinary magnitudes Tiny vanishes in the addition and this is a plain
        // comparison; it matters when the minimal page is 0 or extremely small.
        if (zoomIn_ != nullptr)
            zoomIn_->Enable(pageSize_ > minimalPageSize_ + Tiny);
        const bool partial = maximum_ - minimum_ - Tiny > pageSize_;
        if (zoomOut_ != nullptr)
            zoomOut_->Enable(partial);
        if (zoomDefault_ != nullptr)
            zoomDefault_->Enable(partial);
        // The targets are written even when notify is false, so a silent update still reaches the
        // owner's variables. They are bare pointers and must stay valid while they are set.
        if (positionTarget_ != nullptr)
            *positionTarget_ = position_;
        if (endTarget_ != nullptr)
            *endTarget_ = position_ + pageSize_;
    }
    if (!notify)
        return;
    // The lock taken by this method is released by now, but callers such as ZoomIn still hold
    // their own.
    PostNotify();
    if (linked_ != nullptr)
        linked_->Invalidate();
}

void KZoomer::ZoomIn(bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    // Shifts by half of what the page is about to lose, which keeps the centre, so it must use the
    // old page size. Position 0 and page 1 become 0.1 and 0.8, still centred on 0.5.
    position_ += (1.0 - zoomFactor_) * pageSize_ * 0.5;
    pageSize_ *= zoomFactor_;
    UpdateRange(notify);
}

void KZoomer::ZoomOut(bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    // The page grows first because the shift is measured on the new page, which makes this the
    // inverse of ZoomIn: 0.1 and 0.8 go back to 0 and 1.
    pageSize_ /= zoomFactor_;
    position_ -= pageSize_ * (1.0 - zoomFactor_) * 0.5;
    UpdateRange(notify);
}

void KZoomer::ZoomInAt(double x, bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    x = Sane(x, position_);
    // Scales the distance from x to the window's start by the same factor as the page, so x keeps
    // its relative place. With x 0.25, position 0 and page 1, the start becomes 0.05 and the page
    // 0.8; x is still a quarter of the way in. A NaN x holds the window's start instead.
    position_ = x - (x - position_) * zoomFactor_;
    pageSize_ *= zoomFactor_;
    UpdateRange(notify);
}

void KZoomer::ZoomOutAt(double x, bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    x = Sane(x, position_);
    position_ = x - (x - position_) / zoomFactor_;
    pageSize_ /= zoomFactor_;
    UpdateRange(notify);
}

void KZoomer::ZoomToDefault(bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    position_ = minimum_;
    pageSize_ = maximum_ - minimum_;
    UpdateRange(notify);
}

void KZoomer::SetZoom(double share, bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    const double page = (maximum_ - minimum_) * Sane(share, 1.0);
    // Half the old page leads to the centre and half the new one back to the start: position 0,
    // page 1 and share 0.5 give position 0.25 and page 0.5.
    position_ = position_ + pageSize_ * 0.5 - page * 0.5;
    pageSize_ = page;
    UpdateRange(notify);
}

void KZoomer::SetPosition(double position, bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    position = Sane(position, position_);
    // The comparison uses the requested value before UpdateRange clamps it. A request beyond the
    // bounds can therefore notify although the window ends up where it was.
    if (position == position_)
        return;
    position_ = position;
    UpdateRange(notify);
}

void KZoomer::SetPageSize(double pageSize, bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    pageSize = Sane(pageSize, pageSize_);
    if (pageSize == pageSize_)
        return;
    pageSize_ = pageSize;
    UpdateRange(notify);
}

void KZoomer::SetParameters(double minimum, double maximum, double position, double pageSize, bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    // All four values are stored before the single UpdateRange, so none is clamped against a
    // leftover bound of the old range. A NaN argument keeps its current value.
    minimum_ = Sane(minimum, minimum_);
    maximum_ = Sane(maximum, maximum_);
    position_ = Sane(position, position_);
    pageSize_ = Sane(pageSize, pageSize_);
    UpdateRange(notify);
}

void KZoomer::OnZoomInClick(KOnClickParams*) { ZoomIn(true); }
void KZoomer::OnZoomOutClick(KOnClickParams*) { ZoomOut(true); }
void KZoomer::OnZoomDefaultClick(KOnClickParams*) { ZoomToDefault(true); }

void KZoomer::OnScrollBarNotify(KOnNotifyParams*)
{
    TreeLock tree(this, TreeLockExclusive);
    if (scrollBar_ == nullptr)
        return;
    // Only the position follows the bar; the page keeps its size. On a range of 10 to 20, bar
    // position 536870911 gives about 15. UpdateRange then mirrors the result back onto the bar.
    position_ = minimum_ + double(scrollBar_->GetPosition()) * (maximum_ - minimum_) / BarRange;
    UpdateRange(true);
}

// ---------------------------------------------------------------- description, help, state

void KZoomer::LoadFromXml(KXMLItem* element)
{
    KControl::LoadFromXml(element);
    if (element == nullptr)
        return;
    TreeLock tree(this, TreeLockExclusive);
    orientation_ = KReadIntAttribute(element, "vertical", 1) != 0 ? Vertical : Horizontal;
    // A missing attribute takes the default given here, not the current value, unlike in
    // LoadState.
    minimum_ = ReadReal(element, "mmin", 0.0);
    maximum_ = ReadReal(element, "mmax", 1.0);
    minimalPageSize_ = std::max(0.0, ReadReal(element, "minpagesize", 0.1));
    pageSize_ = ReadReal(element, "pagesize", 1.0);
    position_ = ReadReal(element, "position", 0.0);
    MakeScrollBar(orientation_);
    MakeButtons(AllButtons);
    UpdateRange(false);
}

void KZoomer::GetHelpText(KXMLItem* element)
{
    KControl::GetHelpText(element);
    KAddControlClassHelp(element, "Zoomer", "Zoomer provides a simple way to zoom and move in an enlargeable view. ",
                         {"<control>Plus (+) button</control> zooms-in.",
                          "<control>Minus (-) button</control> zooms-out.",
                          "<control>Slash (/) button</control> zooms to default ratio, which typically means full "
                          "zoom-out."});
}

bool KZoomer::HasHelp() { return true; }

bool KZoomer::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    TreeLock tree(this, TreeLockShared);
    KControl::SaveState(element);
    // The state names the position "pos" where the description says "position". The minimal page
    // is not saved, so a restored page is held to the limit in force at loading.
    element->SetAttributeDouble(KString::FromLiteral("mmin"), minimum_);
    element->SetAttributeDouble(KString::FromLiteral("mmax"), maximum_);
    element->SetAttributeDouble(KString::FromLiteral("pos"), position_);
    element->SetAttributeDouble(KString::FromLiteral("pagesize"), pageSize_);
    return true;
}

void KZoomer::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    TreeLock tree(this, TreeLockExclusive);
    KControl::LoadState(element);
    // Everything is read before anything is stored, and false keeps the restore from notifying the
    // owner.
    const double page = ReadStateReal(element, "pagesize", pageSize_);
    const double position = ReadStateReal(element, "pos", position_);
    const double maximum = ReadStateReal(element, "mmax", maximum_);
    const double minimum = ReadStateReal(element, "mmin", minimum_);
    SetParameters(minimum, maximum, position, page, false);
}
