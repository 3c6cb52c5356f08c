/*
 * Connects the spectral analyser to a graph editor by owning the curve, comparison and sonogram
 * graphs and the axes. AttachTo registers them with an editor and the analyser, and Detach undoes
 * this in reverse. On each paint, ComputeMaxLevel copies settings and spectra under analyzerLock,
 * then processes the copies without it. The editor and the display point at each other, so
 * whichever is destroyed first goes through Detach to clear both links.
 */
#include "equalizer/KAnalyzerDisplay.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "graphics/KColorRGB.h"
#include "platform/signal/KSignalVector.h"
#include "plugin/KUnitText.h"

namespace
{
constexpr double LowestLog = 1.3010299956639813;  // log10 20
constexpr double HighestLog = 4.301029995663981;  // log10 20000

// A channel-B curve with its own colour: the kind's colour with its value moved 64 towards the
// middle, so the two channels stay apart.
KColor ShiftedForChannelB(KColor c)
{
    // Brightness 100 becomes 164 and 200 becomes 136. Results lie between 64 and 191, so the
    // channel B colour is neither black nor at full value.
    KColorRGB rgb = KColorRGB::FromWord(c);
    uint8_t h = 0, s = 0, v = 0;
    rgb.ToHSV(h, s, v);
    const int32_t moved = std::clamp(v < 128 ? int32_t(v) + 64 : int32_t(v) - 64, 0, 255);
    rgb.FromHSV(h, s, uint8_t(moved));
    return rgb.ToWord(c);
}
}  // namespace

// ---------------------------------------------------------------- editor

KAnalyzerGraphEditor::KAnalyzerGraphEditor(KControl* parent, KAnalyzerDisplay* display)
    : KGraphEditor(parent, KString("Graph")), display(display)
{
}

KAnalyzerGraphEditor::~KAnalyzerGraphEditor()
{
    // Done here because the graph editor base is still alive, so its graphs can be removed, and
    // the dynamic_cast in Detach still recognises this type. Detach also clears the display
    // pointer.
    if (display != nullptr)
        display->Detach();
}

void KAnalyzerGraphEditor::GetOptimalSize(int32_t& width, int32_t& height)
{
    KGraphEditor::GetOptimalSize(width, height);
    height = KAnalyzerDisplay::PreferredHeight;
}

void KAnalyzerGraphEditor::Paint(KDrawer* drawer)
{
    if (display != nullptr)
    {
        // Runs before the base class paints, so the curves drawn are the ones just computed. A
        // KException must not stop the painting itself.
        try
        {
            display->ComputeMaxLevel();
        }
        catch (const KException&)
        {
            // The curves keep what they showed.
        }
    }
    KGraphEditor::Paint(drawer);
}

// ---------------------------------------------------------------- display

KAnalyzerDisplay::KAnalyzerDisplay(KSpectralAnalyzerAdvanced& analyzer)
    : analyzer(analyzer), frequencyAxis(LowestLog, HighestLog), levelAxis(-30.0, 0.0, LevelAxisStep, true)
{
    // The comparison curve belongs to no kind and carries -1 in its place.
    comparison = std::make_unique<KAnalyzerCurveGraph>(this, 0, -1);
    for (int32_t kind = 0; kind < KindCount; ++kind)
        for (int32_t channel = 0; channel < 2; ++channel)
            curves[kind][channel] = std::make_unique<KAnalyzerCurveGraph>(this, channel, kind);
    sonogram = std::make_unique<KAnalyzerSonogramGraph>(this);
}

// Takes the graphs out of the editor and the analyser while they still exist; the members are
// destroyed only afterwards.
KAnalyzerDisplay::~KAnalyzerDisplay() { Detach(); }

KAnalyzerGraphEditor* KAnalyzerDisplay::CreateCustomGraphEditor(KControl* parent)
{
    auto* made = new KAnalyzerGraphEditor(parent, this);
    AttachTo(made);
    return made;
}

void KAnalyzerDisplay::AttachTo(KGraphEditor* target)
{
    // Attaching to the current editor again does nothing, so its graphs are not added twice.
    if (target == nullptr || target == editor)
        return;
    // The display serves one editor at a time, so the previous one gives up the graphs and
    // renderers first.
    Detach();
    editor = target;
    target->AddGraph(comparison.get(), true);
    for (int32_t kind = 0; kind < KindCount; ++kind)
        for (int32_t channel = 0; channel < 2; ++channel)
            target->AddGraph(curves[kind][channel].get(), true);
    target->AddGraph(sonogram.get(), true);
    ApplyAxes(target);
    analyzer.ChannelState(0).AddListener(sonogram.get());
    {
        // ApplySettingsLocked requires this lock. The block ends before UpdateLevelAxis, which
        // takes the lock itself.
        KScopedLock hold(analyzer.analyzerLock);
        ApplySettingsLocked();
        analyzer.displayControl = target;
        analyzer.SetDisplay(this);
    }
    UpdateLevelAxis(target);
    target->Invalidate();
}

void KAnalyzerDisplay::Detach()
{
    {
        KScopedLock hold(analyzer.analyzerLock);
        // Another display may have registered with the analyser since, and its entries must stay,
        // so each pointer is cleared only if it is still this display's own.
        if (analyzer.GetDisplay() == this)
            analyzer.SetDisplay(nullptr);
        if (analyzer.displayControl == editor)
            analyzer.displayControl = nullptr;
        sonogram->analyzer = nullptr;
    }
    analyzer.ChannelState(0).RemoveListener(sonogram.get());
    if (editor != nullptr)
    {
        KGraphEditor* leaving = editor;
        // Cleared before the editor is called, so a second Detach finds nothing left to remove,
        // for instance when the display is destroyed after its editor.
        editor = nullptr;
        if (auto* custom = dynamic_cast<KAnalyzerGraphEditor*>(leaving); custom != nullptr && custom->display == this)
            custom->display = nullptr;
        // The renderers are the display's: the editor keeps none of them.
        leaving->SetGraphAxisRenderers(nullptr, nullptr, nullptr);
        leaving->RemoveGraph(sonogram.get());
        for (int32_t kind = KindCount - 1; kind >= 0; --kind)
            for (int32_t channel = 1; channel >= 0; --channel)
                leaving->RemoveGraph(curves[kind][channel].get());
        leaving->RemoveGraph(comparison.get());
    }
}

// Copies the analyser's settings into the graphs so that painting can later use them without the
// lock. The caller must hold analyzerLock; AttachTo and ComputeMaxLevel both do.
void KAnalyzerDisplay::ApplySettingsLocked()
{
    const KAnalyzerSettings& s = analyzer;
    KAnalyzerPostSettings post;
    post.slope = s.Slope;
    post.gain = s.Gain;
    post.deharmonize = s.Deharmonize;
    post.decay = s.Decay;
    post.viewType = s.ViewType;
    post.normalize = s.Normalize != 0;
    post.maximizedSmoothing = s.MaximizedSmoothing != 0;
    post.smoothingRadius = s.SmoothingRadius;
    post.bottomLevel = analyzer.bottomLevel;
    const float alpha = float(std::clamp(s.Alpha, 0.0, 1.0));

    auto configure = [&](KAnalyzerCurveGraph& g, const KAnalyzerCurveSettings& c, bool visible, bool channelB) {
        g.post = post;
        g.flags = visible ? KGraph::FlagVisible : 0u;
        g.colorIndex = 1;
        // Without an override the colour is 0 for both channels; the shift that separates channel
        // B applies only to an overriding colour.
        g.color = c.OverrideColor != 0 ? (channelB ? ShiftedForChannelB(c.Color) : KColor(c.Color)) : KColor(0);
        g.opacity = alpha;
        g.fill = c.Fill != 0;
        g.peaks = c.Peaks != 0;
        g.colorValues = c.ShowColorValues != 0;
        g.colorValuesFill = c.ShowColorValuesFill != 0;
        std::copy(s.SonogramColors, s.SonogramColors + KAnalyzerSettings::SonogramColorCount, g.ramp);
    };
    int32_t strip = 0;
    // Numbers the visible curves whose colour values are shown without fill, leaving no gaps. With
    // both channels of kind 0 and the comparison shown that way, they get 0, 1 and 2. It must
    // follow configure, which sets the flags it reads.
    auto number = [&](KAnalyzerCurveGraph& g) {
        if (g.HasFlags(KGraph::FlagVisible) && g.colorValues && !g.colorValuesFill)
            g.stripIndex = strip++;
    };
    for (int32_t kind = 0; kind < KindCount; ++kind)
        for (int32_t channel = 0; channel < 2; ++channel)
        {
            KAnalyzerCurveGraph& g = *curves[kind][channel];
            configure(g, s.Kinds[kind], analyzer.CurveVisible(channel, kind), channel == 1);
            number(g);
        }
    configure(*comparison, s.Comparison, analyzer.ComparisonVisible(), false);
    number(*comparison);

    KAnalyzerSonogramGraph& sg = *sonogram;
    const bool sonogramOn = analyzer.SonogramVisible();
    sg.post = post;
    sg.flags = sonogramOn ? KGraph::FlagVisible : 0u;
    // The two opacities multiply: a sonogram at 0.5 under an overall 0.5 is drawn at 0.25.
    sg.opacity = float(std::clamp(s.SonogramAlpha, 0.0, 1.0)) * alpha;
    std::copy(s.SonogramColors, s.SonogramColors + KAnalyzerSettings::SonogramColorCount, sg.colours);
    sg.compensate = analyzer.CompensationActive() && (analyzer.AppliedEnabled() || analyzer.AppliedSonogram());
    std::copy(analyzer.Compensation(), analyzer.Compensation() + KAnalyzerPost::Points, sg.compensation);
    sg.deharmonize = s.Deharmonize;
    if (sonogramOn)
    {
        // The queue and the engine's read rows are made here, never on the audio thread.
        sg.PreparePending();
        float warm[KAnalyzerPost::Points];
        // The spectrum in warm is discarded; the call is made for the rows it prepares.
        analyzer.GetSpectrum(analyzer.ChannelState(0), warm, 0, s.Deharmonize);
        // Set only after the queue and rows are ready, and cleared before Clear in the other
        // branch, so the graph is linked to the analyser only while it is prepared.
        sg.analyzer = &analyzer;
    }
    else
    {
        sg.analyzer = nullptr;
        sg.Clear();
    }
}

// Works in three passes: fetch under the lock, update each shown curve to find the common maximum,
// then prepare each with it. The last two cannot be merged, because an early curve would be
// prepared before a later one raised the level. Curves returning 0.2 and 0.7 are both prepared
// with 0.7.
float KAnalyzerDisplay::ComputeMaxLevel()
{
    ++paintCount;
    bool shown[KindCount][2] = {};
    bool comparisonShown = false;
    {
        // Only the copies under the lock: the audio thread waits for nothing longer.
        KScopedLock hold(analyzer.analyzerLock);
        ApplySettingsLocked();
        for (int32_t kind = 0; kind < KindCount; ++kind)
            for (int32_t channel = 0; channel < 2; ++channel)
            {
                KAnalyzerCurveGraph& g = *curves[kind][channel];
                // Remembered for the later passes, so they touch only curves fetched here even if
                // the channel mode changes once the lock is released. Channel 1 takes part only in
                // left-and-right mode.
                shown[kind][channel] = g.HasFlags(KGraph::FlagVisible) &&
                                       (channel == 0 || analyzer.AppliedChannelMode() == KAnalyzerChannelLeftAndRight);
                if (shown[kind][channel])
                    g.Fetch(analyzer);
            }
        comparisonShown = comparison->HasFlags(KGraph::FlagVisible);
        if (comparisonShown)
            comparison->Fetch(analyzer);
    }
    // Starts at 0, so the level is 0 when no curve is shown and is never negative.
    float level = 0.0f;
    for (int32_t kind = 0; kind < KindCount; ++kind)
        for (int32_t channel = 0; channel < 2; ++channel)
            if (shown[kind][channel])
                level = std::max(level, curves[kind][channel]->Update());
    if (comparisonShown)
        level = std::max(level, comparison->Update());
    maxLevel = level;
    for (int32_t kind = 0; kind < KindCount; ++kind)
        for (int32_t channel = 0; channel < 2; ++channel)
            if (shown[kind][channel])
                curves[kind][channel]->PrepareDisplay(level);
    if (comparisonShown)
        comparison->PrepareDisplay(level);
    if (editor != nullptr)
        UpdateLevelAxis(editor);
    return level;
}

// ---------------------------------------------------------------- axes

KString KAnalyzerDisplay::FormatLevel(KGraphEditor*, double dB)
{
    return KFormatterRef(KString::FromLiteral("{+0.2} dB")).ArgDouble(dB).GetText();
}

KString KAnalyzerDisplay::FormatPoint(KGraphEditor* editor, double logFrequency, double dB)
{
    const double frequency = std::pow(10.0, logFrequency);
    KString text = KFormatFrequency(frequency);
    text += KString::FromLiteral("\n");
    text += KFormatNoteFromFrequency(frequency);
    text += KString::FromLiteral("\n");
    // The editor's formatter is preferred so the read-out matches its axis; without an editor the
    // level gets the display's own format.
    text += editor != nullptr ? editor->FormatY(dB) : FormatLevel(nullptr, dB);
    return text;
}

// Installs only what the options ask for. Ranges are left to UpdateLevelAxis, which must run
// afterwards, as AttachTo does.
void KAnalyzerDisplay::ApplyAxes(KGraphEditor* target)
{
    const bool own = (options & OptionOwnAxes) != 0;
    const bool secondary = (options & OptionSecondaryScale) != 0;
    if (own)
    {
        target->SetXFormatter([](KGraphEditor*, double x) { return KFormatFrequencyFromLog(x); });
        target->SetYFormatter(&KAnalyzerDisplay::FormatLevel);
        target->SetPointFormatter(&KAnalyzerDisplay::FormatPoint);
    }
    if (secondary)
    {
        target->SetOption(KGraphEditor::OptionRightLabels, true);
        target->SetRightYFormatter(&KAnalyzerDisplay::FormatLevel);
    }
    // Installed as the graphs' renderers: an axis the display does not draw keeps the editor's own.
    target->SetGraphAxisRenderers(own ? &frequencyAxis : nullptr, nullptr, secondary ? &levelAxis : nullptr);
    axesBottom = 1.0;  // no bottom level: the next update sets the ranges
}

void KAnalyzerDisplay::UpdateLevelAxis(KGraphEditor* target)
{
    // The level is copied out under the lock and the editor's setters run after it is released.
    double bottom = 0.0;
    {
        KScopedLock hold(analyzer.analyzerLock);
        bottom = analyzer.bottomLevel;
    }
    // Only a change touches the editor: its setters invalidate it, and this runs inside its paint
    // (an invalidation made on every paint would leave the editor marked dirty for good).
    if (bottom == axesBottom)
        return;
    // Stored before the setters run. When the bottom goes from -90 to -120, the axis and the
    // enabled editor ranges move to -120 .. 0 once, and later paints return early.
    axesBottom = bottom;
    levelAxis.SetRange(bottom, 0.0, LevelAxisStep, true);
    if ((options & OptionSecondaryScale) != 0)
        target->SetRightRange(bottom, 0.0);
    if ((options & OptionOwnAxes) != 0)
        target->SetRange(LowestLog, HighestLog, bottom, 0.0);
}
