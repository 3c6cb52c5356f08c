/*
 * Presents an ADSR, an envelope or a signal generator as numbered parameters with values from 0 to
 * 1. An adapter maps an index to a field of its object, converts between 0..1 and the field's own
 * scale, and formats or parses text on that same scale. Setters and randomizers write inside
 * Change, which holds the effect's parameter lock and then reports through Told. The On...
 * handlers go the other way and send a value that has already changed as automation. The factory
 * at the end creates the adapters for a parameter list and registers them with the plug-in.
 */
#include "plugin/KObjectParameters.h"

#include <atomic>
#include <cmath>

#include "core/KFormatter.h"
#include "core/KLock.h"
#include "core/KSharedRandom.h"
#include "core/KStringUtils.h"
#include "plugin/KUnitText.h"

namespace
{
// One pointer for the whole process, null until editors are installed. It is atomic so that one
// thread can install while another reads; callers load it once into a local, test that and use it.
// Nothing here deletes the object, so whoever installs it keeps it alive.
std::atomic<KSpecialParameterEditors*> InstalledEditors{nullptr};

// Bipolar maps 0..1 to -1..1 with 0.5 as the centre, and FromBipolar is its inverse: 0.25 becomes
// -0.5 and comes back as 0.25. Only the way back clamps, so callers of Bipolar clamp x first.
double Bipolar(double x) { return 2.0 * x - 1.0; }
double FromBipolar(double v) { return KClampNormalized((v + 1.0) / 2.0); }
// The text is a percentage from -100 to 100: "-50" gives (-0.5 + 1) / 2 = 0.25, and "150" is
// clamped to 1.
double ParseBipolar(const KString& text)
{
    return KClampNormalized((KStringUtils::TextToDouble(text) * 0.01 + 1.0) / 2.0);
}
double ParsePercent(const KString& text) { return KClampNormalized(KStringUtils::TextToDouble(text) * 0.01); }
KString Numbered(const char* prefix, int32_t n)
{
    KString text(prefix);
    text.Append(KStringUtils::IntToText(n));
    return text;
}
float Single(double v) { return static_cast<float>(v); }
}  // namespace

KSpecialParameterEditors::~KSpecialParameterEditors() = default;
void KSpecialParameterEditors::EnvelopeEdited(ParameterSpecialMainBase&) {}

void KSetSpecialParameterEditors(KSpecialParameterEditors* editors) { InstalledEditors.store(editors); }

KSpecialParameterEditors* KGetSpecialParameterEditors() { return InstalledEditors.load(); }

// ---------------------------------------------------------------- common base

KString ParameterSpecialMainBase::GetIdentifier(int32_t index) const
{
    // The adapters the factory makes for one signal generator share the same base identifier, so
    // the suffix by kind tells them apart. The two step kinds share a suffix too and differ by
    // their names, "Value 1" against "Shape 1".
    const KString own = KJoinNames(identifier, GetName(index));
    switch (GetKind())
    {
    case KindStepSequencer:
    case KindStepTypes: return KJoinNames(own, "Step sequencer");
    case KindTransformations: return KJoinNames(own, "Transformations");
    case KindShapeHarmonics: return KJoinNames(own, "Shape harmonics");
    default: return own;
    }
}

void ParameterSpecialMainBase::AttachEditor()
{
    if (!EditorExists())
        return;
    if (KSpecialParameterEditors* editors = KGetSpecialParameterEditors())
        editors->Attach(*this);
}

void ParameterSpecialMainBase::UpdateEditor()
{
    if (KSpecialParameterEditors* editors = KGetSpecialParameterEditors())
        editors->Refresh(*this);
}

// Reports a finished change. The effect gets -1 instead of an index, so it cannot tell from this
// call which value changed. The editor is not refreshed here: the plug-in is told that it needs an
// update, and UpdateEditor does the refresh.
void ParameterSpecialMainBase::Told()
{
    if (effect != nullptr)
        effect->ParameterChanged(-1);
    if (EditorExists() && plugin != nullptr)
        plugin->NeedUpdateEditor(this);
}

// Runs write and then Told under the effect's parameter lock, which is held to the end of the
// method. ParameterChanged and NeedUpdateEditor are therefore called with the lock held. An
// adapter without an effect has no lock to offer. Told runs even when write returns early without
// changing anything, so callers test the index and the object before they come here.
template <class F>
void ParameterSpecialMainBase::Change(F&& write)
{
    KScopedLock hold(effect != nullptr ? effect->GetParameterLock() : nullptr);
    write();
    Told();
}

// ---------------------------------------------------------------- ADSR

namespace
{
// The order is that of the parameter indexes: five times up to Release, then Sustain and Smoothing
// as 0..1, then three shapes as -1..1. The last entry belongs to the adapter's own reserved field
// and not to the ADSR object.
const char* const ADSRNames[11] = {"Delay",     "Attack",       "Hold",        "Decay",         "Release", "Sustain",
                                   "Smoothing", "Attack shape", "Decay shape", "Release shape", "Reserved"};

// Times run from 0 to 10 seconds along a fourth power, which gives short times most of the range:
// x = 0.5 is 10 * 0.0625 = 0.625 s. TimeTo01 takes the fourth root, so 0.625 s reads as 0.5 again,
// and a time above 10 s reads as 1.
double TimeFrom01(double x) { return 10.0 * (x * x) * (x * x); }
double TimeTo01(double v) { return std::sqrt(std::sqrt(KClampNormalized(v / 10.0))); }
}  // namespace

template <class B>
void ParameterADSRT<B>::SetValue(int32_t index, double x, bool)
{
    KADSR* adsr = this->Data();
    if (adsr == nullptr || index < 0 || index > 10)
        return;
    x = KClampNormalized(x);
    // The reserved value takes the same lock but bypasses Change: no envelope is rebuilt, and
    // neither the effect nor the editor is told.
    if (index == 10)
    {
        KScopedLock hold(this->effect != nullptr ? this->effect->GetParameterLock() : nullptr);
        reserved = x;
        return;
    }
    this->Change([&] {
        double v = x;
        if (index <= KADSR::Release)
            v = TimeFrom01(x);
        else if (index >= KADSR::AttackShape)
            v = Bipolar(x);
        adsr->values[index] = v;
        // The envelope is built from values, so it has to be rebuilt after each store and before
        // the lock is released; Randomize does the same once for its whole set.
        adsr->BuildEnvelope();
    });
}

template <class B>
double ParameterADSRT<B>::GetValue(int32_t index) const
{
    const KADSR* adsr = this->Data();
    // Answered before the test for the object, because the value lives in the adapter itself and
    // can be read without an ADSR.
    if (index == 10)
        return reserved;
    if (adsr == nullptr || index < 0 || index > 10)
        return 0.0;
    const double v = adsr->values[index];
    if (index <= KADSR::Release)
        return TimeTo01(v);
    if (index >= KADSR::AttackShape)
        return FromBipolar(v);
    return KClampNormalized(v);
}

template <class B>
KString ParameterADSRT<B>::GetName(int32_t index) const
{
    return index >= 0 && index <= 10 ? KString(ADSRNames[index]) : KString();
}

template <class B>
KString ParameterADSRT<B>::GetValueName(int32_t index) const
{
    const KADSR* adsr = this->Data();
    if (index == 10)
        return KStringUtils::DoubleToText(reserved, 6);
    if (adsr == nullptr || index < 0 || index > 10)
        return KString();
    const double v = adsr->values[index];
    return index <= KADSR::Release ? KFormatTimeMS(v) : KFormatPercents(v);
}

template <class B>
KString ParameterADSRT<B>::GetValueNameFrom01(int32_t index, double x) const
{
    x = KClampNormalized(x);
    if (index < 0 || index > 10)
        return KString();
    if (index == 10)
        return KStringUtils::DoubleToText(x, 6);
    if (index <= KADSR::Release)
        return KFormatTimeMS(TimeFrom01(x));
    return KFormatPercents(index >= KADSR::AttackShape ? Bipolar(x) : x);
}

// Reverses the texts of GetValueName: "625" for a time is 0.625 s and gives 0.5, "50" for Sustain
// gives 0.5, and "50" for a shape gives 0.75.
template <class B>
double ParameterADSRT<B>::ParseValueName(int32_t index, const KString& text) const
{
    const double t = KStringUtils::TextToDouble(text);
    if (index < 0 || index > 10)
        return 0.0;
    if (index == 10)
        return KClampNormalized(t);
    if (index <= KADSR::Release)
        return TimeTo01(t * 0.001);  // the text is in milliseconds
    if (index >= KADSR::AttackShape)
        return ParseBipolar(text);
    return ParsePercent(text);
}

// Ignores the amount and draws fresh values for everything except Delay and the reserved value,
// which stay as they are.
template <class B>
void ParameterADSRT<B>::Randomize(double)
{
    KGuarded("KAudioPlugin::AutomationAdapter::Randomize", [&] {
        KADSR* adsr = this->Data();
        if (adsr == nullptr)
            return;
        this->Change([&] {
            double u[6];
            for (double& d : u)
                d = KDrawUniform();
            // Squaring a uniform number favours small results: a draw of 0.5 gives an attack of 25
            // ms, where a straight scale would give 50 ms. The factors cap Attack and Decay at 0.1
            // s, Hold at 0.01 s and Release at 10 s.
            adsr->values[KADSR::Attack] = 0.1 * u[0] * u[0];
            adsr->values[KADSR::Hold] = 0.01 * u[1] * u[1];
            adsr->values[KADSR::Decay] = 0.1 * u[2] * u[2];
            adsr->values[KADSR::Release] = 10.0 * u[3] * u[3];
            adsr->values[KADSR::Sustain] = u[4];
            adsr->values[KADSR::Smoothing] = u[5] * u[5];
            for (int s = KADSR::AttackShape; s <= KADSR::ReleaseShape; ++s)
            {
                // The square gives the size and a separate bit the sign, so shapes gather around
                // 0, the straight middle of the -1..1 scale: a draw of 0.5 becomes 0.25 or -0.25.
                const double v = KDrawUniform();
                const bool minus = KSharedRandom::DrawBit() != 0;
                adsr->values[s] = minus ? -(v * v) : v * v;
            }
            adsr->BuildEnvelope();
        });
    });
}

// ---------------------------------------------------------------- envelopes

template <class B>
void ParameterEnvelopeBase_GraphT<B>::AttachEditor()
{
    // The change handler is connected only while there is an object and an open editor; the base
    // method then runs in either case and makes its own test.
    if (this->Data() != nullptr && this->EditorExists())
    {
        // Once only: the editor may be attached again after every rebuild.
        this->Data()->OnChange.DetachTarget(this);
        this->Data()->OnChange.AddHandler(this, &ParameterSpecialMainBase::OnEditorChanged);
    }
    ParameterSpecialMainBase::AttachEditor();
}

// Four parameters belong to one point: index / 4 is the point and index % 4 the field, in the
// order X, Y, curvature, smoothness. Index 6 is thus the curvature of the second point. The
// adapter may have more parameters than the envelope has points, and the surplus gives null. The
// pointer is good only while the point lock is held, since an editor may delete points.
template <class B>
const KEnvelopePoint* ParameterEnvelopeT<B>::PointOf(int32_t index) const
{
    const KEnvelope* envelope = this->Envelope();
    if (envelope == nullptr || index < 0 || index >= this->count || index / 4 >= envelope->Count())
        return nullptr;
    return &envelope->Point(index / 4);
}

// Tests the point twice. The first test keeps a missing or locked point from reaching Change,
// where the effect would be told of a change that did not happen. Its lock is released before
// Change takes the parameter lock, so this method takes the two in one order only: parameter lock,
// then point lock.
template <class B>
void ParameterEnvelopeT<B>::SetValue(int32_t index, double x, bool)
{
    const int32_t p = index / 4;
    const int field = index % 4;
    // FlagLocked blocks all four fields. Bit 0x01 blocks only X and bit 0x02 only Y, so the
    // curvature and smoothness of such a point can still be changed.
    auto writable = [&](const KEnvelopePoint* point) {
        return point != nullptr && !(point->flags & KEnvelopePoint::FlagLocked) &&
               !(field == 0 && (point->flags & 0x01)) && !(field == 1 && (point->flags & 0x02));
    };
    {
        KScopedLock points(this->PointLock());
        if (!writable(PointOf(index)))
            return;
    }
    x = KClampNormalized(x);
    this->Change([&] {
        // Again under the point lock: an editor may have deleted or locked the point meanwhile.
        KScopedLock points(this->PointLock());
        if (!writable(PointOf(index)))
            return;
        KEnvelope* envelope = this->Envelope();
        KEnvelopePoint& point = envelope->Point(p);
        switch (field)
        {
        case 0:
        {
            // X is scaled into the envelope's range and then kept 1e-10 away from both neighbours,
            // so a point cannot pass another and the order by X holds. With neighbours at 0.2 and
            // 0.5 in a range of 0..1, x = 0.9 ends just below 0.5. The first and last points have
            // one neighbour less to respect.
            double X = envelope->xMin + x * (envelope->xMax - envelope->xMin);
            if (p > 0 && X < envelope->Point(p - 1).x + 1e-10)
                X = envelope->Point(p - 1).x + 1e-10;
            if (p < envelope->Count() - 1 && X > envelope->Point(p + 1).x - 1e-10)
                X = envelope->Point(p + 1).x - 1e-10;
            point.x = X;
            // Moving a point in X is the one case here that calls Recompute; the other fields are
            // just stored.
            this->Recompute();
            break;
        }
        case 1: point.y = envelope->yMin + x * (envelope->yMax - envelope->yMin); break;
        case 2: point.c = Bipolar(x); break;
        default:
            // One parameter drives both smoothness values, and GetValue reads back the first. If
            // the two differed before, this write makes them equal.
            point.smoothX1 = x;
            point.smoothX2 = x;
            break;
        }
        // Called with both the parameter lock and the point lock held, so an implementation must
        // not wait for a thread that needs either of them.
        if (KSpecialParameterEditors* editors = KGetSpecialParameterEditors())
            editors->EnvelopeEdited(*this);
    });
}

template <class B>
double ParameterEnvelopeT<B>::GetValue(int32_t index) const
{
    // The editor may move or delete points on its own thread meanwhile.
    KScopedLock points(this->PointLock());
    const KEnvelopePoint* point = PointOf(index);
    if (point == nullptr)
        return 0.0;
    const KEnvelope* envelope = this->Envelope();
    // Gives the place of v within its range as 0..1. A range of zero width answers 0, which avoids
    // a division by zero.
    auto position = [](double v, double lo, double hi) {
        return std::fabs(hi - lo) > 0.0 ? KClampNormalized((v - lo) / (hi - lo)) : 0.0;
    };
    switch (index % 4)
    {
    case 0: return position(point->x, envelope->xMin, envelope->xMax);
    case 1: return position(point->y, envelope->yMin, envelope->yMax);
    case 2: return FromBipolar(point->c);
    default: return KClampNormalized(point->smoothX1);
    }
}

template <class B>
KString ParameterEnvelopeT<B>::GetName(int32_t index) const
{
    static const char* const formats[4] = {"Point {0} X", "Point {0} Y", "Point {0} curvature", "Point {0} smoothness"};
    if (index < 0 || index >= this->count)
        return KString();
    // Names count points from 1, so index 6 becomes "Point 2 curvature".
    return KFormatterRef(formats[index % 4]).ArgInt(index / 4 + 1).GetText();
}

template <class B>
KString ParameterEnvelopeT<B>::GetValueName(int32_t index) const
{
    // The editor may move or delete points on its own thread meanwhile.
    KScopedLock points(this->PointLock());
    const KEnvelopePoint* point = PointOf(index);
    if (point == nullptr)
        return KString();
    switch (index % 4)
    {
    case 2: return KFormatPercents(point->c);
    case 3: return KFormatPercents(point->smoothX1);
    // X and Y are shown as a percentage of the envelope's range, not in its own units: 5 in a
    // range of 0..10 shows as 50 percent. GetValue takes the point lock again while it is held
    // here, so it must be a lock that one thread can take twice.
    default: return KFormatPercents(GetValue(index));
    }
}

template <class B>
KString ParameterEnvelopeT<B>::GetValueNameFrom01(int32_t index, double x) const
{
    if (PointOf(index) == nullptr)
        return KString();
    x = KClampNormalized(x);
    return KFormatPercents(index % 4 == 2 ? Bipolar(x) : x);
}

template <class B>
double ParameterEnvelopeT<B>::ParseValueName(int32_t index, const KString& text) const
{
    if (PointOf(index) == nullptr)
        return 0.0;
    // The same scale as ParseBipolar with the factors multiplied out: "-50" gives -0.25 + 0.5 =
    // 0.25.
    if (index % 4 == 2)
        return KClampNormalized(KStringUtils::TextToDouble(text) * 0.005 + 0.5);
    return ParsePercent(text);
}

// ---------------------------------------------------------------- signal generator

namespace
{
const char* const GeneratorNames[4] = {"Shape", "Custom morph", "Step sequencer", "Smoothness"};
const char* const TransformationNames[4] = {"Phase", "Skew", "Full skew", "Halve"};
const char* const HarmonicsNames[10] = {"Generator - Harmonicity",   "Generator - Slope",
                                        "Generator - Fullness",      "Generator - Fundamental minimum",
                                        "Generator - Sample ratio",  "Post-processor - Sharpen",
                                        "Post-processor - Noise",    "Post-processor - Clean",
                                        "Post-processor - Compress", "Post-processor - Harmonize"};

// Setters flag the generator here and compute nothing themselves, while the Randomize methods call
// ComputeWaveTable directly. The harmonics argument is true just for the generator values of the
// harmonics adapter; a level or phase set by hand passes false.
void Mark(KSignalGenerator& generator, bool harmonics)
{
    generator.changed = true;
    generator.harmonicsChanged = harmonics;
}

// The null answer for an unknown index also serves as the range check of the setter, the getter
// and GetValueName, so a new field needs a case here, a name in GeneratorNames and a higher limit
// in the methods that test for 4.
double* GeneratorField(KSignalGenerator& g, int32_t index)
{
    switch (index)
    {
    case 0: return &g.shape;
    case 1: return &g.customMorph;
    case 2: return &g.stepSequencer;
    case 3: return &g.smoothness;
    default: return nullptr;
    }
}

double* TransformationField(KSignalGenerator& g, int32_t index)
{
    switch (index)
    {
    case 0: return &g.operations.phase;
    case 1: return &g.operations.skew;
    case 2: return &g.operations.fullSkew;
    case 3: return &g.operations.halve;
    default: return nullptr;
    }
}

// These three generator values run from -1 to 1, the others from 0 to 1. Setting, reading,
// formatting from 0..1 and parsing all ask here, so that they agree on the scale.
bool BipolarHarmonicsValue(int32_t index)
{
    return index == KSignalGenerator::Harmonicity || index == KSignalGenerator::Slope ||
           index == KSignalGenerator::Sharpen;
}
}  // namespace

template <class B>
void ParameterSignalGeneratorT<B>::SetValue(int32_t index, double x, bool)
{
    KSignalGenerator* g = this->Data();
    if (g == nullptr || GeneratorField(*g, index) == nullptr)
        return;
    x = KClampNormalized(x);
    // Shape is stored on a scale of 0..15 and the other three fields as 0..1, so x = 0.5 stores
    // 7.5 for Shape. GetValue and ParseValueName divide by the same 15.
    this->Change([&] {
        *GeneratorField(*g, index) = index == 0 ? 15.0 * x : x;
        Mark(*g, false);
    });
}

template <class B>
double ParameterSignalGeneratorT<B>::GetValue(int32_t index) const
{
    KSignalGenerator* g = this->Data();
    const double* field = g != nullptr ? GeneratorField(*g, index) : nullptr;
    if (field == nullptr)
        return 0.0;
    return KClampNormalized(index == 0 ? *field / 15.0 : *field);
}

template <class B>
KString ParameterSignalGeneratorT<B>::GetName(int32_t index) const
{
    return index >= 0 && index < 4 ? KString(GeneratorNames[index]) : KString();
}

template <class B>
KString ParameterSignalGeneratorT<B>::GetValueName(int32_t index) const
{
    KSignalGenerator* g = this->Data();
    const double* field = g != nullptr ? GeneratorField(*g, index) : nullptr;
    if (field == nullptr)
        return KString();
    return index == 0 ? KFormatPercentPair(*field) : KFormatPercents(*field);
}

template <class B>
KString ParameterSignalGeneratorT<B>::GetValueNameFrom01(int32_t index, double x) const
{
    if (index < 0 || index >= 4)
        return KString();
    x = KClampNormalized(x);
    return index == 0 ? KFormatPercentPair(15.0 * x) : KFormatPercents(x);
}

template <class B>
double ParameterSignalGeneratorT<B>::ParseValueName(int32_t index, const KString& text) const
{
    if (index < 0 || index >= 4)
        return 0.0;
    return index == 0 ? KClampNormalized(KStringUtils::TextToDouble(text) / 15.0) : ParsePercent(text);
}

// The amount limits how far Shape and the step sequencer may move, while the custom morph is drawn
// anew whatever the amount is.
template <class B>
void ParameterSignalGeneratorT<B>::Randomize(double amount)
{
    KGuarded("KAudioPlugin::AutomationAdapter::Randomize", [&] {
        KSignalGenerator* g = this->Data();
        if (g == nullptr)
            return;
        this->Change([&] {
            // The draw is centred and scaled to plus or minus amount on the 0..1 scale: from shape
            // 7.5, a draw of 0.75 with amount 0.2 gives 0.5 + 0.1 = 0.6, stored as 9.
            g->shape = 15.0 * KClampNormalized(g->shape / 15.0 + (KDrawUniform() - 0.5) * 2.0 * amount);
            // One number is drawn and dropped, so the custom morph takes the third draw and the
            // step sequencer the fourth. Without this line both would use a number from one place
            // earlier.
            KDrawUniform();
            g->customMorph = KDrawUniform();
            const double u = KDrawUniform();
            // Below the full amount the value moves by at most a quarter of the amount. At the
            // full amount it is replaced by the 20th power of the draw, which is mostly close to
            // 0: a draw of 0.5 gives about 0.000001 and 0.9 about 0.12.
            if (amount < 1.0)
                g->stepSequencer = KClampNormalized(g->stepSequencer + (u - 0.5) * 2.0 * amount * 0.25);
            else
                g->stepSequencer = std::pow(u, 20.0);
            // The table is computed at once and still under the parameter lock, so the effect is
            // told after it is ready.
            g->ComputeWaveTable();
        });
    });
}

// ---------------------------------------------------------------- step sequencer

template <class B>
void ParameterSignalGeneratorStepSequencerT<B>::SetValue(int32_t index, double x, bool)
{
    KSignalGenerator* g = this->Data();
    if (g == nullptr || index < 0 || index >= KSignalGenerator::StepCount)
        return;
    x = KClampNormalized(x);
    this->Change([&] {
        // Steps are stored as -1..1 in single precision, so a value read back can differ from x in
        // the last digits.
        g->stepValues[index] = static_cast<float>(Bipolar(x));
        Mark(*g, false);
    });
}

template <class B>
double ParameterSignalGeneratorStepSequencerT<B>::GetValue(int32_t index) const
{
    const KSignalGenerator* g = this->Data();
    if (g == nullptr || index < 0 || index >= KSignalGenerator::StepCount)
        return 0.0;
    return FromBipolar(g->stepValues[index]);
}

template <class B>
KString ParameterSignalGeneratorStepSequencerT<B>::GetName(int32_t index) const
{
    return index >= 0 && index < this->count ? Numbered("Value ", index + 1) : KString();
}

template <class B>
KString ParameterSignalGeneratorStepSequencerT<B>::GetValueName(int32_t index) const
{
    const KSignalGenerator* g = this->Data();
    if (g == nullptr || index < 0 || index >= KSignalGenerator::StepCount)
        return KString();
    return KFormatPercents(g->stepValues[index]);
}

template <class B>
KString ParameterSignalGeneratorStepSequencerT<B>::GetValueNameFrom01(int32_t index, double x) const
{
    if (index < 0 || index >= KSignalGenerator::StepCount)
        return KString();
    return KFormatPercents(Bipolar(KClampNormalized(x)));
}

template <class B>
double ParameterSignalGeneratorStepSequencerT<B>::ParseValueName(int32_t index, const KString& text) const
{
    if (index < 0 || index >= KSignalGenerator::StepCount)
        return 0.0;
    return ParseBipolar(text);
}

// Takes a step that has already been changed and sends it on as automation; nothing is written
// here. The parameter index equals the step number, and a step beyond the adapter's parameters is
// ignored.
template <class B>
void ParameterSignalGeneratorStepSequencerT<B>::OnStepChanged(int32_t step)
{
    if (step >= 0 && step < this->count)
        this->SendAutomation(step);
}

// ---------------------------------------------------------------- step types

namespace
{
// Snaps 0..1 to a whole shape number: 0.5 gives 18.5, rounded up to 19. GetValue divides by the
// same 37, so 0.5 reads back as about 0.514, while a value that came from a shape number returns
// to that number. The result is capped at StepShapeMaximum, so it can be stored and named
// directly.
int StepShapeFrom01(double x)
{
    const int64_t v = KRoundHalfUp(37.0 * KClampNormalized(x));
    return v < 0 ? 0
                 : (v > KSignalGenerator::StepShapeMaximum ? KSignalGenerator::StepShapeMaximum : static_cast<int>(v));
}
}  // namespace

template <class B>
void ParameterSignalGeneratorStepSequencerTypesT<B>::SetValue(int32_t index, double x, bool)
{
    KSignalGenerator* g = this->Data();
    if (g == nullptr || index < 0 || index >= KSignalGenerator::StepCount)
        return;
    // x goes in unclamped because StepShapeFrom01 clamps it.
    this->Change([&] {
        g->stepShapes[index] = static_cast<uint8_t>(StepShapeFrom01(x));
        Mark(*g, false);
    });
}

template <class B>
double ParameterSignalGeneratorStepSequencerTypesT<B>::GetValue(int32_t index) const
{
    const KSignalGenerator* g = this->Data();
    if (g == nullptr || index < 0 || index >= KSignalGenerator::StepCount)
        return 0.0;
    return KClampNormalized(g->stepShapes[index] / 37.0);
}

template <class B>
KString ParameterSignalGeneratorStepSequencerTypesT<B>::GetName(int32_t index) const
{
    return index >= 0 && index < this->count ? Numbered("Shape ", index + 1) : KString();
}

template <class B>
KString ParameterSignalGeneratorStepSequencerTypesT<B>::GetValueName(int32_t index) const
{
    const KSignalGenerator* g = this->Data();
    if (g == nullptr || index < 0 || index >= KSignalGenerator::StepCount)
        return KString();
    return KSignalGenerator::StepShapeName(g->stepShapes[index]);
}

template <class B>
KString ParameterSignalGeneratorStepSequencerTypesT<B>::GetValueNameFrom01(int32_t index, double x) const
{
    if (index < 0 || index >= KSignalGenerator::StepCount)
        return KString();
    return KSignalGenerator::StepShapeName(StepShapeFrom01(x));
}

template <class B>
double ParameterSignalGeneratorStepSequencerTypesT<B>::ParseValueName(int32_t index, const KString& text) const
{
    if (index < 0 || index >= KSignalGenerator::StepCount)
        return 0.0;
    // The text is read as a shape number: "19" gives 19 / 37, about 0.514, which SetValue turns
    // back into shape 19.
    return KClampNormalized(static_cast<double>(KStringUtils::TextToInt64(text)) / 37.0);
}

template <class B>
void ParameterSignalGeneratorStepSequencerTypesT<B>::OnStepShapeChanged(int32_t step)
{
    // Sends the value GetValue derives from the stored shape number, so the automation carries the
    // snapped position.
    if (step >= 0 && step < this->count)
        this->SendAutomationValueWithChange(step, GetValue(step));
}

// ---------------------------------------------------------------- transformations

template <class B>
void ParameterSignalGeneratorTransformationsT<B>::SetValue(int32_t index, double x, bool)
{
    KSignalGenerator* g = this->Data();
    if (g == nullptr || TransformationField(*g, index) == nullptr)
        return;
    x = KClampNormalized(x);
    // The four transformations are stored as -1..1, so x = 0.5 sets a transformation to 0.
    this->Change([&] {
        *TransformationField(*g, index) = Bipolar(x);
        Mark(*g, false);
    });
}

template <class B>
double ParameterSignalGeneratorTransformationsT<B>::GetValue(int32_t index) const
{
    KSignalGenerator* g = this->Data();
    const double* field = g != nullptr ? TransformationField(*g, index) : nullptr;
    return field != nullptr ? FromBipolar(*field) : 0.0;
}

template <class B>
KString ParameterSignalGeneratorTransformationsT<B>::GetName(int32_t index) const
{
    return index >= 0 && index < 4 ? KString(TransformationNames[index]) : KString();
}

template <class B>
KString ParameterSignalGeneratorTransformationsT<B>::GetValueName(int32_t index) const
{
    KSignalGenerator* g = this->Data();
    const double* field = g != nullptr ? TransformationField(*g, index) : nullptr;
    return field != nullptr ? KFormatPercents(*field) : KString();
}

template <class B>
KString ParameterSignalGeneratorTransformationsT<B>::GetValueNameFrom01(int32_t index, double x) const
{
    if (index < 0 || index >= 4)
        return KString();
    return KFormatPercents(Bipolar(KClampNormalized(x)));
}

template <class B>
double ParameterSignalGeneratorTransformationsT<B>::ParseValueName(int32_t index, const KString& text) const
{
    return index >= 0 && index < 4 ? ParseBipolar(text) : 0.0;
}

// Draws no random numbers and ignores the amount; it computes the wave table again, inside Change,
// so the effect and the editor are told as after an edit.
template <class B>
void ParameterSignalGeneratorTransformationsT<B>::Randomize(double)
{
    KGuarded("KAudioPlugin::AutomationAdapter::Randomize", [&] {
        KSignalGenerator* g = this->Data();
        if (g != nullptr)
            this->Change([&] { g->ComputeWaveTable(); });
    });
}

// ---------------------------------------------------------------- shape harmonics

template <class B>
void ParameterSignalGeneratorShapeHarmonicsT<B>::SetValue(int32_t index, double x, bool)
{
    KSignalGenerator* g = this->Data();
    if (g == nullptr || index < 0 || index >= this->count)
        return;
    x = KClampNormalized(x);
    // Levels and phases alternate: index / 2 is the harmonic, an even index its level in -1..1 and
    // an odd one its phase in 0..1. Index 5 is the phase of the harmonic at position 2, which
    // GetName calls "Phase 3".
    this->Change([&] {
        if (index % 2 == 0)
            g->operations.harmonicAmplitude[index / 2] = Single(Bipolar(x));
        else
            g->operations.harmonicPhase[index / 2] = Single(x);
        Mark(*g, false);
    });
}

template <class B>
double ParameterSignalGeneratorShapeHarmonicsT<B>::GetValue(int32_t index) const
{
    const KSignalGenerator* g = this->Data();
    if (g == nullptr || index < 0 || index >= this->count)
        return 0.0;
    return index % 2 == 0 ? FromBipolar(g->operations.harmonicAmplitude[index / 2])
                          : KClampNormalized(g->operations.harmonicPhase[index / 2]);
}

template <class B>
KString ParameterSignalGeneratorShapeHarmonicsT<B>::GetName(int32_t index) const
{
    if (index < 0 || index >= this->count)
        return KString();
    return Numbered(index % 2 == 0 ? "Level " : "Phase ", index / 2 + 1);
}

template <class B>
KString ParameterSignalGeneratorShapeHarmonicsT<B>::GetValueName(int32_t index) const
{
    const KSignalGenerator* g = this->Data();
    if (g == nullptr || index < 0 || index >= this->count)
        return KString();
    return KFormatPercents(index % 2 == 0 ? g->operations.harmonicAmplitude[index / 2]
                                          : g->operations.harmonicPhase[index / 2]);
}

template <class B>
KString ParameterSignalGeneratorShapeHarmonicsT<B>::GetValueNameFrom01(int32_t index, double x) const
{
    if (index < 0 || index >= this->count)
        return KString();
    x = KClampNormalized(x);
    return KFormatPercents(index % 2 == 0 ? Bipolar(x) : x);
}

template <class B>
double ParameterSignalGeneratorShapeHarmonicsT<B>::ParseValueName(int32_t index, const KString& text) const
{
    if (index < 0 || index >= this->count)
        return 0.0;
    return index % 2 == 0 ? ParseBipolar(text) : ParsePercent(text);
}

// Turns a harmonic number, counted from 0, into the index of its level: harmonic 2 is parameter 4,
// and OnPhaseChanged sends 5 for it. Harmonics beyond the adapter's parameters are ignored.
template <class B>
void ParameterSignalGeneratorShapeHarmonicsT<B>::OnLevelChanged(int32_t harmonic)
{
    if (harmonic >= 0 && 2 * harmonic < this->count)
        this->SendAutomation(2 * harmonic);
}

template <class B>
void ParameterSignalGeneratorShapeHarmonicsT<B>::OnPhaseChanged(int32_t harmonic)
{
    if (harmonic >= 0 && 2 * harmonic + 1 < this->count)
        this->SendAutomation(2 * harmonic + 1);
}

// ---------------------------------------------------------------- harmonics

template <class B>
void ParameterSignalGeneratorHarmonicsT<B>::SetValue(int32_t index, double x, bool)
{
    KSignalGenerator* g = this->Data();
    if (g == nullptr || index < 0 || index >= this->count)
        return;
    x = KClampNormalized(x);
    // The generator values come first, followed by pairs of level and phase. Counted from the end
    // of the generator values, position 4 is magnitudes[2] and position 5 is phases[2]. Levels
    // here run from 0 to 1, unlike the shape harmonics, whose levels may be negative.
    this->Change([&] {
        if (index < GeneratorValues)
            g->harmonics.GeneratorValue(index) = BipolarHarmonicsValue(index) ? Bipolar(x) : x;
        else if ((index - GeneratorValues) % 2 == 0)
            g->harmonics.magnitudes[(index - GeneratorValues) / 2] = Single(x);
        else
            g->harmonics.phases[(index - GeneratorValues) / 2] = Single(x);
        Mark(*g, index < GeneratorValues);
    });
}

template <class B>
double ParameterSignalGeneratorHarmonicsT<B>::GetValue(int32_t index) const
{
    const KSignalGenerator* g = this->Data();
    if (g == nullptr || index < 0 || index >= this->count)
        return 0.0;
    // The two scales have to mirror SetValue: a stored Slope of 0 reads as 0.5, while a stored 0
    // in a value of the 0..1 kind reads as 0.
    if (index < GeneratorValues)
        return BipolarHarmonicsValue(index) ? FromBipolar(g->harmonics.GeneratorValue(index))
                                            : KClampNormalized(g->harmonics.GeneratorValue(index));
    const int32_t k = (index - GeneratorValues) / 2;
    return KClampNormalized((index - GeneratorValues) % 2 == 0 ? g->harmonics.magnitudes[k] : g->harmonics.phases[k]);
}

template <class B>
KString ParameterSignalGeneratorHarmonicsT<B>::GetName(int32_t index) const
{
    if (index < 0 || index >= this->count)
        return KString();
    if (index < GeneratorValues)
        return KString(HarmonicsNames[index]);
    const int32_t i = index - GeneratorValues;
    return Numbered(i % 2 == 0 ? "Harmonics - Level " : "Harmonics - Phase ", i / 2 + 1);
}

template <class B>
KString ParameterSignalGeneratorHarmonicsT<B>::GetValueName(int32_t index) const
{
    const KSignalGenerator* g = this->Data();
    if (g == nullptr || index < 0 || index >= this->count)
        return KString();
    // The stored value is already on its own scale and is shown as it is; only GetValueNameFrom01,
    // which starts from 0..1, has to convert.
    if (index < GeneratorValues)
        return KFormatPercents(g->harmonics.GeneratorValue(index));
    const int32_t k = (index - GeneratorValues) / 2;
    return KFormatPercents((index - GeneratorValues) % 2 == 0 ? g->harmonics.magnitudes[k] : g->harmonics.phases[k]);
}

template <class B>
KString ParameterSignalGeneratorHarmonicsT<B>::GetValueNameFrom01(int32_t index, double x) const
{
    if (index < 0 || index >= this->count)
        return KString();
    x = KClampNormalized(x);
    return KFormatPercents(index < GeneratorValues && BipolarHarmonicsValue(index) ? Bipolar(x) : x);
}

template <class B>
double ParameterSignalGeneratorHarmonicsT<B>::ParseValueName(int32_t index, const KString& text) const
{
    if (index < 0 || index >= this->count)
        return 0.0;
    return index < GeneratorValues && BipolarHarmonicsValue(index) ? ParseBipolar(text) : ParsePercent(text);
}

template <class B>
void ParameterSignalGeneratorHarmonicsT<B>::Randomize(double amount)
{
    KGuarded("KAudioPlugin::AutomationAdapter::Randomize", [&] {
        KSignalGenerator* g = this->Data();
        if (g == nullptr)
            return;
        this->Change([&] {
            // The order counts: the generator is randomized by the amount, its harmonics are
            // rebuilt, and the wave table is computed last so that it includes them.
            g->RandomizeHarmonics(amount);
            g->RebuildHarmonics();
            g->ComputeWaveTable();
        });
    });
}

// Is not told which generator value changed, so it sends them all; levels and phases are reported
// by the two handlers below.
template <class B>
void ParameterSignalGeneratorHarmonicsT<B>::OnGeneratorChanged()
{
    for (int32_t i = 0; i < GeneratorValues; ++i)
        this->SendAutomation(i);
}

template <class B>
void ParameterSignalGeneratorHarmonicsT<B>::OnLevelChanged(int32_t harmonic)
{
    // Levels start right behind the generator values and take every second index, so harmonic 2
    // lies 4 places after them and its phase 5.
    if (harmonic >= 0 && GeneratorValues + 2 * harmonic < this->count)
        this->SendAutomation(GeneratorValues + 2 * harmonic);
}

template <class B>
void ParameterSignalGeneratorHarmonicsT<B>::OnPhaseChanged(int32_t harmonic)
{
    if (harmonic >= 0 && GeneratorValues + 2 * harmonic + 1 < this->count)
        this->SendAutomation(GeneratorValues + 2 * harmonic + 1);
}

// The method bodies are in this file, so other files can link only to the combinations
// instantiated here. An adapter with a new base needs its own line, as the two kinds of
// ParameterEnvelopeT have.
template class ParameterADSRT<ParameterSpecialBase<KADSR, KADSREditor>>;
template class ParameterEnvelopeBase_GraphT<ParameterSpecialBase<KEnvelopeGraphBase, KGraphEditor>>;
template class ParameterEnvelopeT<ParameterEnvelopeBase_EnvelopeT<ParameterSpecialBase<KEnvelope, KEnvelopeGraph>>>;
template class ParameterEnvelopeT<ParameterEnvelopeBase_GraphT<ParameterSpecialBase<KEnvelopeGraphBase, KGraphEditor>>>;
template class ParameterSignalGeneratorT<KSignalGeneratorBase>;
template class ParameterSignalGeneratorStepSequencerT<KSignalGeneratorBase>;
template class ParameterSignalGeneratorStepSequencerTypesT<KSignalGeneratorBase>;
template class ParameterSignalGeneratorTransformationsT<KSignalGeneratorBase>;
template class ParameterSignalGeneratorShapeHarmonicsT<KSignalGeneratorBase>;
template class ParameterSignalGeneratorHarmonicsT<KSignalGeneratorBase>;

// ---------------------------------------------------------------- the factory

namespace
{
// Creates an adapter, fills it from the parameter's description and registers it last, so the
// registry receives it with these fields set. What a caller sets on the result, such as reserved
// or graph, is not there yet during registration. Nothing here deletes the adapter.
template <class A>
A* Make(KAutomationRegistry& plugin, KSpecialParameterInfo& info, KParameterEffect* effect, const KString& prefix,
        bool temporary)
{
    A* a = new A();
    a->plugin = &plugin;
    a->effect = effect;
    a->object = info.object;
    a->editor = info.editor;
    a->name = info.name;
    a->identifier = KJoinNames(info.identifier1, info.identifier2);
    a->order = info.order;
    a->prefix = prefix;
    a->temporary = temporary;
    plugin.RegisterAutomationAdapter(a);
    return a;
}
}  // namespace

// Answers the number of adapters registered, which is 0 for a description without an object or of
// an unknown type.
int32_t KSpecialParameterFactory::CreateAdapters(KAutomationRegistry& plugin, KSpecialParameterInfo& info,
                                                 KParameterEffect* effect, const KString& prefix, bool temporary)
{
    if (info.object == nullptr)
        return 0;
    switch (info.type)
    {
    case KSpecialParameterInfo::SignalGenerator:
    case KSpecialParameterInfo::SignalGeneratorWithHarmonics:
        // One generator is spread over several adapters that all point to the same object. They
        // are registered in the order of these calls.
        Make<ParameterSignalGenerator>(plugin, info, effect, prefix, temporary);
        Make<ParameterSignalGeneratorStepSequencer>(plugin, info, effect, prefix, temporary);
        Make<ParameterSignalGeneratorStepSequencerTypes>(plugin, info, effect, prefix, temporary);
        Make<ParameterSignalGeneratorTransformations>(plugin, info, effect, prefix, temporary);
        Make<ParameterSignalGeneratorShapeHarmonics>(plugin, info, effect, prefix, temporary);
        // The plain type stops here with five; the type with harmonics gets a sixth adapter for
        // them.
        if (info.type == KSpecialParameterInfo::SignalGenerator)
            return 5;
        Make<ParameterSignalGeneratorHarmonics>(plugin, info, effect, prefix, temporary);
        return 6;
    case KSpecialParameterInfo::ADSR:
        Make<ParameterADSR>(plugin, info, effect, prefix, temporary)->reserved = 0.5;
        return 1;
    case KSpecialParameterInfo::Envelope:
        Make<ParameterEnvelope>(plugin, info, effect, prefix, temporary)->graph = info.graph;
        return 1;
    case KSpecialParameterInfo::EnvelopeGraph:
        Make<ParameterEnvelopeGraph>(plugin, info, effect, prefix, temporary);
        return 1;
    case KSpecialParameterInfo::ReadyAdapter:
    {
        // The object is itself an adapter, so nothing is created. The cast checks nothing:
        // info.object must really be a KAutomationAdapter. Its effect, name and other fields stay
        // as its maker set them; just the fields below are filled in.
        KAutomationAdapter* a = static_cast<KAutomationAdapter*>(info.object);
        a->plugin = &plugin;
        a->prefix = prefix;
        a->identifier = KJoinNames(info.identifier1, info.identifier2);
        a->order = info.order;
        a->temporary = temporary;
        // Has to be set before registration, so the registry never sees the adapter as its own.
        a->owned = false;  // the effect keeps it
        plugin.RegisterAutomationAdapter(a);
        return 1;
    }
    default: return 0;
    }
}

// Covers both sources of a list: the array of specials, whose adapters are permanent, and the
// further lists, whose adapters are marked temporary. The further lists are read only when their
// flag is set, and null entries in them are skipped.
void KSpecialParameterFactory::CreateAdapters(KAutomationRegistry& plugin, KParameterList& list,
                                              KParameterEffect* effect, const KString& prefix)
{
    if (list.specials != nullptr)
        for (int32_t i = 0; i < list.specialCount; ++i)
            CreateAdapters(plugin, list.specials[i], effect, prefix, false);
    if (list.flags & KParameterList::FlagFurtherLists)
        for (KSpecialParameterInfo* info : list.furtherSpecials)
            if (info != nullptr)
                CreateAdapters(plugin, *info, effect, prefix, true);
}
