/*
 * Edits and draws the envelope of an ADSR model owned elsewhere. SetADSRValue changes the model
 * under its lock, then repaints and fires OnChange, while Paint copies the envelope under the same
 * lock and draws from the copy.
 */
#include "ui/editors/KADSREditor.h"

#include <cmath>

#include "dsp/KEnvelopeComputer.h"

KADSREditor::KADSREditor(KControl* parent, const KString& id, KADSR* model)
    : KControl(parent, id), adsr(model), invalidator(std::make_unique<KControlInvalidator>(this))
{
}

KADSREditor::~KADSREditor() { invalidator.reset(); }

void KADSREditor::SetADSR(KADSR* model)
{
    adsr = model;
    Invalidate();
}

void KADSREditor::SetADSRValue(int32_t index, double value)
{
    if (adsr == nullptr || index < 0 || index >= KADSR::ValueCount || !std::isfinite(value))
        return;
    {
        // The value and the rebuilt envelope change under one lock, so Paint cannot copy a
        // half-updated model. The lock ends before OnChange fires, which lets a handler take it.
        KScopedLock hold(adsr->lock);
        adsr->values[index] = value;
        adsr->BuildEnvelope();
    }
    Invalidate();
    KOnNotifyParams record;
    record.sender = this;
    OnChange.Fire(record);
}

void KADSREditor::Refresh() { invalidator->InvalidateAll(); }

void KADSREditor::Paint(KDrawer* drawer)
{
    ++paintCount;
    if (drawer == nullptr)
        return;
    const int32_t width = GetEffectiveWidth();
    const int32_t height = GetEffectiveHeight();
    if (width <= 0 || height <= 0)
        return;
    drawer->FillRectangle(KRect{0, 0, width - 1, height - 1}, backgroundColor, KColorOp::Copy);
    if (adsr == nullptr)
        return;
    // A copy, so the model's lock is not held while painting.
    KEnvelope copy;
    double end = 0.0;
    {
        KScopedLock hold(adsr->lock);
        copy.Assign(adsr->envelope);
        end = adsr->times[5];
    }
    KEnvelopeComputer curve(KEnvelope{});
    try
    {
        curve.Build(copy);
    }
    catch (...)
    {
        // An unknown point type leaves a constant: still drawn.
    }
    int32_t previous = -1;
    for (int32_t column = 0; column < width; ++column)
    {
        const double t = width > 1 ? end * column / (width - 1) : 0.0;
        double v = curve.GetValue(t);
        // NaN would slip through the clamp below, as both comparisons are false, and reach the
        // integer conversion.
        if (!std::isfinite(v))
            v = 0.0;
        v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
        // Rows count downwards: with height 101, a value of 0.25 lands on row 100 - 25 = 75.
        const int32_t row = (height - 1) - int32_t(std::floor(v * (height - 1) + 0.5));
        drawer->FillVerticalSpan(column, previous < 0 ? row : previous, row, curveColor, KColorOp::Copy);
        previous = row;
    }
}
