// The equalizer's graphs hosted headless for these tests: a real effect (set up at 48 kHz, its
// filters designed) and a graph editor without zoomers filling a window, so the plot spans the
// whole view. Plus the plain references the tests compare with.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

#include "common/KTestWidgetWindow.h"
#include "equalizer/KAutoListenGraph.h"
#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "equalizer/KEqualizerShapeGraph.h"
#include "equalizer/KLineGraphVerticalLogFrequency.h"
#include "ui/editors/KAreasGraph.h"
#include "ui/editors/KGraphEditor.h"

namespace KShapesTests
{

constexpr double Rate = 48000.0;
constexpr double LogMin = 1.3010299956639813;

// |H| of one biquad section at f for the rate, from its coefficients as they stand.
inline double SectionMagnitude(const KAudioFilters::Filter<double>& s, double f, double rate)
{
    const double w = 2.0 * 3.14159265358979323846 * f / rate;
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    const std::complex<double> h = (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 - s.negA1 * z1 - s.negA2 * z2);
    return std::abs(h);
}

// The equalizer's response in dB at 10^x Hz from a set: its sections folded with its wet.
inline double ReferenceDb(const KEqualizerFilterSet& set, double x)
{
    double m = 1.0;
    for (int32_t i = 0; i < set.sectionCount; ++i)
        m *= SectionMagnitude(set.sections[i], std::pow(10.0, x), set.sampleRate);
    m = 1.0 - double(set.wet) + double(set.wet) * m;
    return 20.0 * std::log10(m);
}

class Host : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        effect = std::make_unique<KEqualizerAudioEffectPlugin>();
        effect->SetBlockSizeAndRate(2, Rate);
        effect->UpdateProcessing();
    }
    void TearDown() override
    {
        if (editor != nullptr)
            for (KGraph* graph : std::vector<KGraph*>(editor->GetGraphs()))
                editor->RemoveGraph(graph);
        KTestWidgets::Fixture::TearDown();
        effect.reset();
    }

    // A window of the size with a graph editor (no zoomers, no labels) as its client.
    KGraphEditor* MakeEditor(int32_t width, int32_t height)
    {
        KWindow* window = Window(width, height);
        editor = new KGraphEditor(window, KString("graph"));
        for (uint32_t option : {KGraphEditor::OptionShowZoomerX, KGraphEditor::OptionShowZoomerY,
                                KGraphEditor::OptionBottomLabels, KGraphEditor::OptionLeftLabels})
            editor->SetOption(option, false);
        {
            KControl::TreeLock guard(window, KControl::TreeLockExclusive);
            window->SetClientControl(editor);
        }
        Relayout();
        return editor;
    }
    void Show(KGraph& graph, bool takeRange = false)
    {
        editor->AddGraph(&graph, takeRange);
        Relayout();
        editor->Invalidate();
        Pump();
    }
    KBitmap Repaint()
    {
        editor->Invalidate();
        Pump();
        return Picture(editor);
    }
    KEqualizerAudioEffectPlugin::ProcessorPlugin& Processor() { return effect->processorPlugin; }
    // The parameter update a host change of Mode or Dry/wet runs.
    void SetModeAndWet(int32_t mode, double wet)
    {
        effect->descriptors[KEqualizerParameterMode].enumValue.current = mode;
        effect->descriptors[KEqualizerParameterDryWet].floatValue.current = wet;
        effect->UpdateProcessing();
    }
    void DisableAll()
    {
        for (int32_t b = 0; b < KEqualizerBandCount; ++b)
            Processor().EditBand(b, [](KEqualizerBand& band) { band.enabled = false; });
        Processor().RecomputeFilters();
    }
    KEqualizerFilterSet ActiveSet()
    {
        KEqualizerFilterSet set;
        Processor().CopyActiveSet(set);
        return set;
    }

    std::unique_ptr<KEqualizerAudioEffectPlugin> effect;
    KGraphEditor* editor = nullptr;
};

}  // namespace KShapesTests
