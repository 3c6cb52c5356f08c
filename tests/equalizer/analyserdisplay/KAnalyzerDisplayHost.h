// The analyser display over the real equalizer in a headless window: the display's own graph
// editor (which brings the curves up to date before it paints) holds the equalizer's graphs too,
// as the editor will. Helpers feed the effect and read the curves.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/KTestEqualizerDisplay.h"
#include "equalizer/KAnalyzerDisplay.h"

namespace KTestAnalyzerDisplay
{

constexpr double Rate = 48000.0;

class Fixture : public KTestEqualizerDisplay::Fixture
{
protected:
    void TearDown() override
    {
        display.reset();
        KTestEqualizerDisplay::Fixture::TearDown();
    }

    // The effect set up for stereo at 48 kHz, the analyser on (Average, the input, no slope, no
    // smoothing, not normalised) unless a test changes more before Apply().
    void SetUpEffect()
    {
        effect->SetBlockSizeAndRate(2, Rate);
        KAnalyzerSettings& s = effect->analyzer;
        s.Enabled = 1;
        s.Pre = 1;
        s.Slope = 0.0;
        s.Normalize = 0;
        s.SetFractionLength(0.0);
        s.Kinds[0].Enabled = 1;
        s.Kinds[0].Fill = 1;
        s.Kinds[0].OverrideColor = 1;
        s.Kinds[0].Color = 0xFF00C000u;
    }
    void Apply() { effect->analyzer.Reconfigure(Rate, true); }

    // A window whose client is the display's editor, plot 0 .. spanX by 0 .. spanY, with the
    // equalizer's graphs added after the analyser's.
    KGraphEditor* MakeAnalyzerDisplay(int32_t spanX, int32_t spanY)
    {
        display = std::make_unique<KAnalyzerDisplay>(effect->analyzer);
        int32_t width = spanX + 100, height = spanY + 60;
        KWindow* window = Window(width, height);
        editor = display->CreateCustomGraphEditor(window);
        editor->SetOption(KGraphEditor::OptionShowZoomerX, false);
        editor->SetOption(KGraphEditor::OptionShowZoomerY, false);
        window->SetClientControl(editor);
        Relayout();
        Resize(spanX, spanY);
        effect->processorPlugin.AttachGraphs(editor);
        Relayout();
        return editor;
    }
    // The plot resized to spanX by spanY.
    void Resize(int32_t spanX, int32_t spanY)
    {
        KWindow* window = TheWindow();
        const int32_t width = window->GetEffectiveWidth() + spanX - (editor->plotRect.right - editor->plotRect.left);
        const int32_t height = window->GetEffectiveHeight() + spanY - (editor->plotRect.bottom - editor->plotRect.top);
        window->SetSizeFields(width, height);
        system->SetBounds(window, KRect{0, 0, width - 1, height - 1});
        Relayout();
        ASSERT_EQ(editor->plotRect.right - editor->plotRect.left, spanX);
        ASSERT_EQ(editor->plotRect.bottom - editor->plotRect.top, spanY);
    }

    // count samples of a sine (amplitude a) on both channels, in blocks of 512.
    void FeedSine(double frequency, int32_t count, float a = 0.5f)
    {
        std::vector<float> left(512), right(512), outL(512), outR(512);
        for (int32_t done = 0; done < count; done += 512)
        {
            for (int32_t i = 0; i < 512; ++i)
                left[size_t(i)] = right[size_t(i)] =
                    a * float(std::sin(2.0 * 3.14159265358979 * frequency * double(phase + i) / Rate));
            phase += 512;
            float* in[2] = {left.data(), right.data()};
            float* out[2] = {outL.data(), outR.data()};
            effect->Process(in, out, 512, 2);
        }
    }
    int64_t FramesAnalysed() { return effect->analyzer.ChannelState(0).framesAnalysed[0]; }
    // The display point of a frequency.
    static int32_t PointOf(double frequency)
    {
        return int32_t(std::lround(1023.0 * (std::log10(frequency) - std::log10(20.0)) / 3.0));
    }

    std::unique_ptr<KAnalyzerDisplay> display;
    int64_t phase = 0;
};

}  // namespace KTestAnalyzerDisplay
