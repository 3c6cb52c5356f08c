// kpresetgen: writes the product's factory presets and its active presets.
//
//   kpresetgen --presets <kpresets.xml> --active <KOrvantapresets.active>
//
// Both are made by an instance of the product in this process: every preset starts from the
// settings of a fresh instance, its bands and global parameters are set through the equalizer's
// model and the host parameters, the knobs of an active preset are learned by its multiparameters
// as the smart learn does, and the settings are what the shell's StoreSettings writes. So the files
// hold exactly what the product reads, and a change of the settings format shows up as a change of
// the files (tests/presets/factory regenerates them and compares).
//
// The instance runs in a private home (a temporary folder as HOME and the XDG folders), so no
// user's presets, defaults or active presets take part and nothing of the user's is written.
//
// "presets.xml": the root "presets" with a "Directory" per folder holding "preset" elements named
// by "name", each a complete settings element as the preset window stores one.
// "KOrvantapresets.active": the root "ActivePresets" marked with "Origin" (the reader ignores it;
// scripts/install-active-presets.sh tells a shipped file from a user's own by it), one "preset"
// per entry with its "Name" and, as text, the settings element as hexadecimal digits of plain XML.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/KException.h"
#include "core/KString.h"
#include "dsp/KAudioFilters.h"
#include "equalizer/KBandParameters.h"
#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "io/KHexaStream.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSEnvironment.h"
#include "platform/os/KOSFiles.h"
#include "plugin/KStoreContext.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "shell/KMultiParameter.h"

namespace
{

using KAudioFilters::FilterType;
constexpr FilterType Peak = KAudioFilters::Peak;
constexpr FilterType LowShelf = KAudioFilters::LowShelf;
constexpr FilterType HighShelf = KAudioFilters::HighShelf;
constexpr FilterType LowPass = KAudioFilters::LowPass;
constexpr FilterType HighPass = KAudioFilters::HighPass;
constexpr FilterType Notch = KAudioFilters::Notch;

constexpr double Butterworth = 0.70710678118654752;  // Q of a maximally flat pass filter

// One enabled band. Pass filters run order + 1 sections of 12 dB per octave each.
struct Band
{
    int32_t index;
    FilterType type;
    double hertz;
    double gainDb;
    double q;
    int32_t order;
};

constexpr int32_t DefaultMode = -1;
constexpr int32_t NormalMode = 0;
constexpr int32_t LinearPhaseMode = 1;

// A preset: the bands it enables (all others off), the equalizer's mode and its output gain.
struct Curve
{
    std::vector<Band> bands;
    int32_t mode = DefaultMode;
    double outputDb = 0.0;
};

struct FactoryPreset
{
    const char* folder;
    const char* name;
    Curve curve;
};

// The factory presets, folder by folder in the order the preset window lists them.
const std::vector<FactoryPreset>& FactoryPresets()
{
    static const std::vector<FactoryPreset> presets = {
        {"Corrective", "High-pass 80 Hz", {{{0, HighPass, 80.0, 0.0, Butterworth, 1}}}},
        {"Corrective", "Rumble filter 30 Hz", {{{0, HighPass, 30.0, 0.0, Butterworth, 2}}}},
        {"Corrective", "Low-pass 16 kHz", {{{7, LowPass, 16000.0, 0.0, Butterworth, 1}}}},
        {"Corrective", "De-mud 300 Hz", {{{3, Peak, 300.0, -4.0, 1.4, 0}}}},
        {"Corrective",
         "Hum notch 50 Hz",
         {{{1, Notch, 50.0, 0.0, 8.0, 0}, {2, Notch, 100.0, 0.0, 8.0, 0}, {3, Notch, 150.0, 0.0, 8.0, 0}}}},
        {"Corrective",
         "Hum notch 60 Hz",
         {{{1, Notch, 60.0, 0.0, 8.0, 0}, {2, Notch, 120.0, 0.0, 8.0, 0}, {3, Notch, 180.0, 0.0, 8.0, 0}}}},
        {"Vocals",
         "Vocal presence",
         {{{0, HighPass, 90.0, 0.0, Butterworth, 0},
           {2, Peak, 250.0, -2.0, 1.0, 0},
           {5, Peak, 3500.0, 3.0, 1.0, 0},
           {7, HighShelf, 10000.0, 2.0, Butterworth, 0}}}},
        {"Vocals", "De-harsh 3 kHz", {{{5, Peak, 3000.0, -3.0, 2.0, 0}}}},
        {"Vocals", "Air shelf", {{{7, HighShelf, 12000.0, 3.0, Butterworth, 0}}}},
        {"Vocals",
         "Telephone band",
         {{{0, HighPass, 300.0, 0.0, Butterworth, 1},
           {4, Peak, 1500.0, 3.0, 1.0, 0},
           {7, LowPass, 3400.0, 0.0, Butterworth, 1}}}},
        {"Drums",
         "Kick punch",
         {{{0, HighPass, 25.0, 0.0, Butterworth, 0},
           {1, Peak, 60.0, 3.0, 1.2, 0},
           {3, Peak, 350.0, -4.0, 1.5, 0},
           {6, Peak, 3500.0, 3.0, 1.5, 0}}}},
        {"Drums",
         "Snare crack",
         {{{0, HighPass, 80.0, 0.0, Butterworth, 0},
           {2, Peak, 200.0, 2.0, 1.2, 0},
           {4, Peak, 900.0, -2.0, 1.4, 0},
           {6, Peak, 5000.0, 3.0, 1.0, 0}}}},
        {"Drums",
         "Overhead cymbals",
         {{{0, HighPass, 300.0, 0.0, Butterworth, 0},
           {5, Peak, 4000.0, -1.5, 1.0, 0},
           {7, HighShelf, 10000.0, 2.0, Butterworth, 0}}}},
        {"Drums", "Room tame", {{{3, Peak, 500.0, -3.0, 0.8, 0}, {7, HighShelf, 8000.0, -2.0, Butterworth, 0}}}},
        {"Mix bus", "Presence", {{{5, Peak, 4000.0, 3.0, 0.8, 0}}}},
        {"Mix bus",
         "Warm bus",
         {{{0, LowShelf, 120.0, 2.0, Butterworth, 0}, {7, HighShelf, 10000.0, -1.5, Butterworth, 0}}}},
        {"Mix bus",
         "Bright bus",
         {{{3, Peak, 300.0, -1.0, 0.9, 0}, {7, HighShelf, 6000.0, 2.5, Butterworth, 0}}, DefaultMode, -1.0}},
        {"Mix bus",
         "Smile curve",
         {{{0, LowShelf, 100.0, 3.0, Butterworth, 0},
           {4, Peak, 1000.0, -2.0, 0.7, 0},
           {7, HighShelf, 10000.0, 3.0, Butterworth, 0}},
          DefaultMode,
          -1.5}},
        {"Mastering",
         "Linear-phase master",
         {{{0, HighPass, 25.0, 0.0, Butterworth, 1},
           {1, LowShelf, 90.0, 1.0, Butterworth, 0},
           {3, Peak, 300.0, -0.8, 0.9, 0},
           {7, HighShelf, 12000.0, 1.2, Butterworth, 0}},
          LinearPhaseMode}},
        {"Mastering", "Gentle air", {{{7, HighShelf, 16000.0, 1.5, Butterworth, 0}}, LinearPhaseMode}},
        {"Mastering",
         "Low end focus",
         {{{0, HighPass, 30.0, 0.0, Butterworth, 2}, {1, Peak, 55.0, 1.5, 1.0, 0}, {2, Peak, 200.0, -1.0, 1.0, 0}},
          LinearPhaseMode}},
        {"Mastering",
         "Tilt brighter",
         {{{0, LowShelf, 600.0, -1.5, 0.5, 0}, {7, HighShelf, 1500.0, 1.5, 0.5, 0}}, LinearPhaseMode}},
        {"Mastering",
         "Tilt darker",
         {{{0, LowShelf, 600.0, 1.5, 0.5, 0}, {7, HighShelf, 1500.0, -1.5, 0.5, 0}}, LinearPhaseMode}},
        {"Mastering",
         "Low-latency master",
         {{{1, LowShelf, 90.0, 1.0, Butterworth, 0}, {7, HighShelf, 12000.0, 1.2, Butterworth, 0}}, NormalMode}},
        {"Analyser", "Analyser only (flat)", {}},
    };
    return presets;
}

// What a knob of the simple page moves: a band's gain or frequency, or the output gain.
enum class KnobTarget
{
    BandGain,
    BandFrequency,
    OutputGain,
};

// A named multiparameter of an active preset: at its middle (0.5, a fresh multiparameter's value)
// it gives the entry's own value; its ends lie the spread below and above (decibels, or octaves
// for a frequency).
struct Knob
{
    const char* name;
    KnobTarget target;
    int32_t band;
    double spread;
    const char* info;
};

struct ActivePreset
{
    const char* name;
    bool keepDefaults;  // the entry is a fresh instance's settings (only its knobs are added)
    Curve curve;
    std::vector<Knob> knobs;
};

const Knob OutputKnob{"Output", KnobTarget::OutputGain, 0, 12.0, "Output gain after the equalizer."};

const std::vector<ActivePreset>& ActivePresets()
{
    static const std::vector<ActivePreset> entries = {
        // Entry 0 is applied when a new instance has no default settings: it must not colour the
        // sound, so it is a fresh instance's settings with knobs over what that already has.
        {"Flat", true, {}, {{"Mid", KnobTarget::BandGain, 4, 12.0, "Gain of the band around 1 kHz."}, OutputKnob}},
        {"Vocal",
         false,
         FactoryPresets()[6].curve,
         {{"Body", KnobTarget::BandGain, 2, 9.0, "Gain around 250 Hz: the body of the voice."},
          {"Presence", KnobTarget::BandGain, 5, 9.0, "Gain around 3.5 kHz: the presence of the voice."},
          {"Air", KnobTarget::BandGain, 7, 9.0, "High shelf from 10 kHz: the air of the voice."},
          OutputKnob}},
        {"Warm",
         false,
         {{{0, LowShelf, 120.0, 2.0, Butterworth, 0},
           {4, Peak, 1000.0, 0.0, 0.7, 0},
           {7, HighShelf, 10000.0, -1.5, Butterworth, 0}}},
         {{"Low", KnobTarget::BandGain, 0, 9.0, "Low shelf from 120 Hz."},
          {"Mid", KnobTarget::BandGain, 4, 9.0, "Gain around 1 kHz."},
          {"High", KnobTarget::BandGain, 7, 9.0, "High shelf from 10 kHz."},
          OutputKnob}},
        {"Bright",
         false,
         {{{0, LowShelf, 100.0, 0.0, Butterworth, 0},
           {4, Peak, 1000.0, 0.0, 0.7, 0},
           {7, HighShelf, 6000.0, 2.5, Butterworth, 0}},
          DefaultMode,
          -1.0},
         {{"Low", KnobTarget::BandGain, 0, 9.0, "Low shelf from 100 Hz."},
          {"Mid", KnobTarget::BandGain, 4, 9.0, "Gain around 1 kHz."},
          {"High", KnobTarget::BandGain, 7, 9.0, "High shelf from 6 kHz."},
          OutputKnob}},
        {"Drums",
         false,
         FactoryPresets()[10].curve,
         {{"Kick", KnobTarget::BandGain, 1, 9.0, "Gain around 60 Hz: the weight of the kick."},
          {"Box", KnobTarget::BandGain, 3, 9.0, "Gain around 350 Hz: the boxiness."},
          {"Attack", KnobTarget::BandGain, 6, 9.0, "Gain around 3.5 kHz: the attack."},
          OutputKnob}},
        {"Telephone",
         false,
         FactoryPresets()[9].curve,
         {{"Low cut", KnobTarget::BandFrequency, 0, 1.0, "Cut-off of the high-pass filter."},
          {"Honk", KnobTarget::BandGain, 4, 9.0, "Gain around 1.5 kHz."},
          {"High cut", KnobTarget::BandFrequency, 7, 1.0, "Cut-off of the low-pass filter."},
          OutputKnob}},
        {"Master",
         false,
         FactoryPresets()[18].curve,
         {{"Low", KnobTarget::BandGain, 1, 6.0, "Low shelf from 90 Hz."},
          {"Mid", KnobTarget::BandGain, 3, 6.0, "Gain around 300 Hz."},
          {"High", KnobTarget::BandGain, 7, 6.0, "High shelf from 12 kHz."},
          OutputKnob}},
        {"Rumble filter",
         false,
         FactoryPresets()[1].curve,
         {{"Cut-off", KnobTarget::BandFrequency, 0, 1.0, "Cut-off of the high-pass filter."}, OutputKnob}},
    };
    return entries;
}

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "kpresetgen: %s\n", message.c_str());
    std::exit(1);
}

// The in-process instance and what the generator does with it.
class Generator
{
public:
    Generator()
    {
        host_.reset(dynamic_cast<KKelvaneAudioEffectPlugin*>(KCreateProductHost()));
        if (!host_)
            Fail("the product could not be made");
        equalizer_ = dynamic_cast<KEqualizerAudioEffectPlugin*>(host_->effect);
        if (equalizer_ == nullptr)
            Fail("the product has no equalizer");
        host_->InitProcessing();
        fresh_ = std::make_unique<KXMLItem>(KString("settings"));
        Store(*fresh_);
    }

    // The factory presets document.
    std::unique_ptr<KXMLItem> MakePresets()
    {
        auto root = std::make_unique<KXMLItem>(KString("presets"));
        root->SetAttribute(KString("version"), KString("1"));
        KXMLItem* folder = nullptr;
        for (const FactoryPreset& preset : FactoryPresets())
        {
            const KString folderName = KString::FromUTF8(preset.folder);
            if (folder == nullptr || folder->GetAttributeOrDefault(KString("Name"), KString()) != folderName)
            {
                folder = root->AddSubItem(KString("Directory"));
                folder->SetAttribute(KString("Name"), folderName);
            }
            Reset();
            Apply(preset.curve);
            KXMLItem* element = folder->AddSubItem(KString("preset"));
            element->SetAttribute(KString("name"), KString::FromUTF8(preset.name));
            Store(*element);
        }
        return root;
    }

    // The active presets document.
    std::unique_ptr<KXMLItem> MakeActivePresets()
    {
        auto root = std::make_unique<KXMLItem>(KString("ActivePresets"));
        root->SetAttribute(KString("Origin"), KString("KOrvanta factory"));
        for (const ActivePreset& entry : ActivePresets())
        {
            Reset();
            if (!entry.keepDefaults)
                Apply(entry.curve);
            for (int32_t i = 0; i < static_cast<int32_t>(entry.knobs.size()); ++i)
                Learn(i, entry.knobs[static_cast<size_t>(i)]);
            KXMLItem settings(KString("settings"));
            Store(settings);
            KXMLItem* element = root->AddSubItem(KString("preset"));
            element->SetAttribute(KString("Name"), KString::FromUTF8(entry.name));
            element->SetText(Hexadecimal(settings));
        }
        return root;
    }

private:
    void Store(KXMLItem& element)
    {
        KXMLStorage context(&element, 1);
        host_->StoreSettings(context);
    }

    // Back to a fresh instance's settings, multiparameters included.
    void Reset()
    {
        KXMLItem copy;
        copy.Assign(*fresh_);
        KXMLStorage context(&copy, 0);
        host_->StoreSettings(context);
    }

    int32_t HostIndex(const KString& name)
    {
        const int32_t count = host_->GetParameterCount();
        for (int32_t i = 0; i < count; ++i)
            if (host_->GetParameterName(i) == name)
                return i;
        Fail("no host parameter " + name.ToUTF8());
    }

    // A global parameter of the equalizer through its host parameter.
    void SetGlobal(int32_t descriptor, double normalized)
    {
        host_->SetParameter(HostIndex(equalizer_->GetDescriptor(descriptor)->name), normalized, false);
    }

    void Apply(const Curve& curve)
    {
        for (int32_t b = 0; b < KEqualizerBandCount; ++b)
            equalizer_->processorPlugin.EditBand(b, [](KEqualizerBand& band) { band.enabled = false; });
        for (const Band& spec : curve.bands)
            equalizer_->processorPlugin.EditBand(spec.index, [&](KEqualizerBand& band) {
                band.enabled = true;
                band.type = spec.type;
                band.logFrequency = std::log10(spec.hertz);
                band.gainDb = spec.gainDb;
                band.SetQ(spec.q);
                band.order = spec.order;
            });
        // The mode is no host parameter: the mode selector of the editor writes the descriptor.
        if (curve.mode != DefaultMode)
        {
            equalizer_->GetDescriptor(KEqualizerParameterMode)->enumValue.current = curve.mode;
            equalizer_->UpdateProcessing();
        }
        const KParameterInfo& gain = *equalizer_->GetDescriptor(KEqualizerParameterGain);
        SetGlobal(KEqualizerParameterGain, gain.FloatToNormalized(curve.outputDb));
    }

    // The knob's host parameter and its normalised ends.
    void Ends(const Knob& knob, int32_t& index, double& low, double& high)
    {
        if (knob.target == KnobTarget::OutputGain)
        {
            index = HostIndex(equalizer_->GetDescriptor(KEqualizerParameterGain)->name);
            const double now = host_->GetParameter(index);
            const KParameterInfo& gain = *equalizer_->GetDescriptor(KEqualizerParameterGain);
            const double db = gain.FloatFromNormalized(now);
            Centre(now, gain.FloatToNormalized(db - knob.spread), gain.FloatToNormalized(db + knob.spread), low, high);
            return;
        }
        const int32_t field =
            knob.target == KnobTarget::BandGain ? KBandParameters::FieldGain : KBandParameters::FieldFrequency;
        index = HostIndex(KBandParameters::FieldName(knob.band, field));
        KEqualizerBand band = equalizer_->processorPlugin.GetBand(knob.band);
        if (!band.enabled)
            Fail("a knob over a band that is off");
        KEqualizerBand lower = band;
        KEqualizerBand upper = band;
        if (knob.target == KnobTarget::BandGain)
        {
            lower.gainDb -= knob.spread;
            upper.gainDb += knob.spread;
        }
        else
        {
            lower.logFrequency -= knob.spread * std::log10(2.0);
            upper.logFrequency += knob.spread * std::log10(2.0);
        }
        lower.Clamp();
        upper.Clamp();
        Centre(KBandParameters::ToNormalized(band, field), KBandParameters::ToNormalized(lower, field),
               KBandParameters::ToNormalized(upper, field), low, high);
    }

    // The ends of a knob centred on the value: an end that its range cut short (a cut-off an
    // octave below 30 Hz) brings the other one as near.
    static void Centre(double value, double lower, double upper, double& low, double& high)
    {
        const double half = std::min(value - lower, upper - value);
        low = value - half;
        high = value + half;
    }

    // The multiparameter learns the knob's range as the smart learn does: the two ends sent as
    // changes of the parameter, then the parameter back where it was.
    void Learn(int32_t slot, const Knob& knob)
    {
        int32_t index = 0;
        double low = 0.0;
        double high = 0.0;
        Ends(knob, index, low, high);
        const double now = host_->GetParameter(index);
        KMultiParameter& multi = (*host_->GetMultiParameterSet())[slot];
        multi.StartLearning(true);
        multi.LearnParameter(index, low);
        multi.LearnParameter(index, high);
        multi.StopLearning();
        if (multi.GetTargetCount() != 1 || !multi.GetTarget(0).IsUsed())
            Fail(std::string("the knob ") + knob.name + " learned nothing");
        multi.Name = KString::FromUTF8(knob.name);
        multi.Info = KString::FromUTF8(knob.info);
        host_->SetParameter(index, now, false);
    }

    static KString Hexadecimal(const KXMLItem& settings)
    {
        KMemoryStream digits;
        {
            KHexaStream encoder(digits);
            settings.Write(encoder, true, KString("utf-8"));
            encoder.Flush();
        }
        return KString::FromUTF8(
            std::string(reinterpret_cast<const char*>(digits.GetData()), static_cast<size_t>(digits.GetSize())));
    }

    std::unique_ptr<KKelvaneAudioEffectPlugin> host_;
    KEqualizerAudioEffectPlugin* equalizer_ = nullptr;
    std::unique_ptr<KXMLItem> fresh_;
};

// HOME and the XDG folders in a temporary folder for the generator's life.
class PrivateHome
{
public:
    PrivateHome()
        : root_(KOS::CreateTemporaryDirectory(TemporaryParent(), "kpresetgen-")),
          home_("HOME", root_ + "/home"),
          config_("XDG_CONFIG_HOME", root_ + "/config"),
          data_("XDG_DATA_HOME", root_ + "/data")
    {
        if (root_.empty())
            Fail("no temporary folder");
        for (const char* folder : {"/home", "/config", "/data"})
            KOS::CreateDirectory(root_ + folder);
    }
    ~PrivateHome() { KOS::RemoveTree(root_); }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    static std::string TemporaryParent()
    {
        const char* parent = std::getenv("TMPDIR");
        return parent != nullptr && *parent != 0 ? parent : "/tmp";
    }

    std::string root_;
    KOS::ScopedEnvironmentVariable home_;
    KOS::ScopedEnvironmentVariable config_;
    KOS::ScopedEnvironmentVariable data_;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string presetsPath;
    std::string activePath;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--presets")
            presetsPath = argv[i + 1];
        else if (option == "--active")
            activePath = argv[i + 1];
        else
            Fail("unknown option " + option);
    }
    if (presetsPath.empty() || activePath.empty() || argc % 2 == 0)
        Fail("usage: kpresetgen --presets <kpresets.xml> --active <KOrvantapresets.active>");
    try
    {
        PrivateHome home;
        std::unique_ptr<KXMLItem> presets;
        std::unique_ptr<KXMLItem> active;
        {
            Generator generator;
            presets = generator.MakePresets();
            active = generator.MakeActivePresets();
        }
        presets->SaveToFile(KString::FromUTF8(presetsPath), false, KString("utf-8"));
        active->SaveToFile(KString::FromUTF8(activePath), false, KString("utf-8"));
    }
    catch (const KException& e)
    {
        Fail(e.GetMessage().ToUTF8());
    }
    return 0;
}
