#include "equalizer/KEqualizerBase.h"

#include <algorithm>
#include <cmath>

#include "io/KXMLItem.h"

KEqualizerBase::KEqualizerBase() { ResetBands(true); }

KEqualizerBase::~KEqualizerBase() = default;

// ---------------------------------------------------------------- bands

void KEqualizerBase::ResetBands(bool force)
{
    KScopedLock guard(bandLock);
    if (!force && bandCount == BandCount)
        return;
    bandCount = BandCount;
    for (int i = 0; i < BandCount; ++i)
        bands[i].Reset(i);
}

int32_t KEqualizerBase::GetBandCount() const
{
    KScopedLock guard(bandLock);
    return bandCount;
}

KEqualizerBase::Band KEqualizerBase::GetBand(int32_t index) const
{
    if (index < 0 || index >= BandCount)
        return Band();
    KScopedLock guard(bandLock);
    return bands[index];
}

void KEqualizerBase::GetBands(Band (&out)[KEqualizerBandCount]) const
{
    KScopedLock guard(bandLock);
    for (int i = 0; i < BandCount; ++i)
        out[i] = bands[i];
}

void KEqualizerBase::SetBand(int32_t index, const Band& band)
{
    if (index < 0 || index >= BandCount)
        return;
    Band clamped = band;
    clamped.Clamp();
    KScopedLock guard(bandLock);
    bands[index] = clamped;
}

void KEqualizerBase::RandomizeBands(double amount)
{
    if (std::isnan(amount))
        return;
    const auto r = [] { return double((KSharedRandom::Advance() >> 16) & 0x7FFF) / 32767.0; };
    KScopedLock guard(bandLock);
    for (Band& band : bands)
    {
        band.logFrequency =
            std::clamp(band.logFrequency + 3.0 * amount * (2.0 * r() - 1.0), KLogFrequencyMin, KLogFrequencyMax);
        band.gainDb =
            std::clamp(band.gainDb + 24.0 * amount * (2.0 * r() - 1.0), -KEqualizerMaxGainDb, KEqualizerMaxGainDb);
        band.q = std::clamp(band.q + amount * (2.0 * r() - 1.0), 0.0, 1.0);
        if (amount + 1e-50 >= 0.5)
        {
            band.type = int32_t((KSharedRandom::Advance() >> 16) % uint32_t(KAudioFilters::BandFilterTypeCount));
            band.enabled = ((KSharedRandom::Advance() >> 16) & 1u) != 0;
        }
    }
}

void KEqualizerBase::StoreBands(KXMLStorage& storage)
{
    KXMLItem* item = storage.GetCurrentItem();
    if (!item)
        return;
    if (storage.IsStoring())
    {
        Band copy[KEqualizerBandCount];
        GetBands(copy);
        for (Band& band : copy)
        {
            KXMLStorage child(item->AddSubItem("point"), storage.storing);
            band.Store(child);
        }
        return;
    }
    // Loaded into a copy, so a design never sees a band half read.
    Band loaded[KEqualizerBandCount];
    for (int i = 0; i < BandCount; ++i)
    {
        loaded[i].Reset(i);
        loaded[i].enabled = false;
    }
    KXMLItem::Iterator points(item, "point");
    for (int i = 0; i < BandCount; ++i)
    {
        KXMLItem* point = points.Next();
        if (!point)
            break;
        KXMLStorage child(point, 0);
        loaded[i].Store(child);
    }
    KScopedLock guard(bandLock);
    bandCount = BandCount;
    for (int i = 0; i < BandCount; ++i)
        bands[i] = loaded[i];
}

// ---------------------------------------------------------------- updates

void KEqualizerBase::UpdateGlobalFilters() {}

void KEqualizerBase::ReleaseFilters(KAudioFilters::FilterState* bandStates)
{
    if (bandStates)
        KAudioFilters::ReleaseStates(bandStates, KEqualizerSectionCapacity);
}

void KEqualizerBase::OnBandChanged(int32_t band)
{
    if (band < 0 || band >= BandCount)
        return;
    SendBandParameters(band, 0, BandParameterCount - 1);
    UpdateGlobalFilters();
    RefreshBand(band);
}

void KEqualizerBase::OnBandControlChanged(bool hasBandTag, int32_t band, bool hasFieldTag, int32_t field)
{
    if (!hasBandTag || band < 0 || band >= BandCount)
        return;
    if (hasFieldTag)
    {
        if (field >= 0 && field < BandParameterCount)
            SendBandParameters(band, field, field);
    }
    else
        SendBandParameters(band, 0, BandParameterCount - 1);
    UpdateGlobalFilters();
    RepaintEditor();
}

void KEqualizerBase::SendBandParameters(int32_t, int32_t, int32_t) {}

void KEqualizerBase::RefreshBand(int32_t) {}

void KEqualizerBase::RefreshAllBands()
{
    for (int i = 0; i < BandCount; ++i)
        RefreshBand(i);
}

void KEqualizerBase::RepaintEditor() {}

// ---------------------------------------------------------------- view mapping

void KEqualizerViewMapping::Attach(int32_t left, int32_t top, int32_t right, int32_t bottom, double sx, double ex,
                                   double sy, double ey, const double* displayRange)
{
    const double range = displayRange ? *displayRange : KEqualizerMaxGainDb;
    const double xMin = KLogFrequencyMin, xMax = KLogFrequencyMax;
    const auto ratio = [](double a, double b) { return b != 0.0 ? a / b : 0.0; };

    const double xLo = xMin + (xMax - xMin) * sx, xHi = xMin + (xMax - xMin) * ex;
    xOffset = -xLo;
    xOrigin = left;
    xScale = ratio(double(right - left), xHi - xLo);
    xInverseScale = ratio(xHi - xLo, double(right - left));

    const double yLo = -range + 2.0 * range * sy, yHi = -range + 2.0 * range * ey;
    yOffset = -yLo;
    yOrigin = bottom;
    yScale = ratio(double(top - bottom), yHi - yLo);
    yInverseScale = -ratio(yHi - yLo, double(bottom - top));

    xNormal = ratio(1.0, xMax - xMin);
    yNormal = ratio(1.0, 2.0 * range);
}
