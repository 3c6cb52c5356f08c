/*
 * Builds the column of dB labels beside the meter bars. The base constructor docks a blank label
 * above and a blank inactive button below, then each subclass constructor passes its own renderer
 * to SetScale, which puts a static axis between the two. The base owns the renderer through
 * renderer_, while the axis only holds a plain pointer to it.
 */
#include "equalizer/KPeakMeterAxis.h"

#include <algorithm>
#include <cmath>

#include "plugin/KContentData.h"
#include "ui/controls/KAxisRenderers.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KStatic.h"
#include "ui/controls/KStaticAxis.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{
KControl* Label(KControl* parent, const char* id)
{
    return new KStatic(parent, KString(id), KContentDataRef(KString(" "), KContentDataRef::ValueDisplayWord), false);
}
}  // namespace

KPeakMeterAxisBase::KPeakMeterAxisBase(KControl* parent, const KString& id, bool narrow) : KContainer(parent, id)
{
    TreeLock guard(this, TreeLockExclusive);
    top_ = Label(this, TopLabelId);
    // Only the width is imposed; the height is read back so that the label keeps its own.
    top_->SetMinimalClientSize(narrow ? NarrowLabelWidth : LabelWidth, top_->GetMinimalClientHeight());
    (new KLayoutTop(this))->AttachControl(top_);
    // The bottom label stands beside the items' maximum buttons: made the way they are made (a
    // frameless button, here inactive), it is exactly as tall as they are in every style.
    auto* bottom =
        new KButton(this, KString(BottomLabelId), KContentDataRef(KString(" "), KContentDataRef::ValueDisplayWord));
    bottom->SetControlType(KControlTypeNoBackground);
    bottom->Enable(false);
    bottom_ = bottom;
    bottom_->SetFont(BottomLabelFont);
    bottom_->SetMinimalClientSize(bottom_->GetMinimalClientWidth(), BottomLabelHeight);
    (new KLayoutBottom(this))->AttachControl(bottom_);
}

KPeakMeterAxisBase::~KPeakMeterAxisBase()
{
    // The scale borrows the renderer: it lets go before the renderer goes.
    if (scale_ != nullptr)
        scale_->SetRenderer(nullptr);
}

void KPeakMeterAxisBase::SetScale(KAxisRendererList* renderer)
{
    renderer_.reset(renderer);
    TreeLock guard(this, TreeLockExclusive);
    // The axis is made by the first call; a later call only exchanges its renderer and leaves the
    // layout alone.
    if (scale_ == nullptr)
    {
        scale_ = new KStaticAxis(this, KString("Axis"), renderer);
        (new KLayoutHorizontal(this))->AttachControl(scale_);
    }
    else
        scale_->SetRenderer(renderer);
}

KPeakMeterAxisdB::KPeakMeterAxisdB(KControl* parent, bool narrow)
    : KPeakMeterAxisBase(parent, KString("AxisdB"), narrow)
{
    SetScale(new KAxisRendererVolumedB(0));
}

int32_t KPeakMeterAxisdBLog::StepFor(double rangeDb)
{
    const double span = std::fabs(rangeDb);
    // NaN and infinity must leave here, since the final conversion to an integer is undefined for
    // them.
    if (!std::isfinite(span) || span < 1.0)
        return 1;
    static constexpr int32_t Steps[] = {1, 2, 3, 5, 6, 10, 20, 30, 50, 100};
    // Takes the smallest listed step that cuts the span into at most six intervals: for -24, 24/3
    // = 8 is too many and 24/5 = 4.8 fits, so 5; for -60 it is 10.
    for (int32_t step : Steps)
        if (span / step <= 6.0)
            return step;
    // Reached above 600 dB: 700 gives 116.7, rounded up to 117.
    return int32_t(std::ceil(span / 6.0));
}

KPeakMeterAxisdBLog::KPeakMeterAxisdBLog(KControl* parent, double rangeDb, bool narrow)
    : KPeakMeterAxisBase(parent, KString("AxisdBLogarithmic"), narrow), range_(rangeDb)
{
    SetScale(new KAxisRendererVolumedBValues(rangeDb, 0.0, StepFor(rangeDb), true));
}
