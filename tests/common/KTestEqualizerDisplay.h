// The equalizer display in a test window: the product host made as both host roads make it
// (KCreateProductHost over the equalizer effect), a headless graph editor of a chosen plot size
// whose graphs the equalizer attaches in its own order (KEqualizerBase::AttachGraphs), and a
// recording host adapter that logs every edit gesture and value the plug-in sends to the host.
// The editor alone, without the product, is PlotFixture.
//
//     class BandDrag : public KTestEqualizerDisplay::Fixture {};
//     TEST_F(BandDrag, MovesTheBand)
//     {
//         MakeDisplay(600, 480);            // plot pixels 0 .. 600 by 0 .. 480 (plot coordinates)
//         PlaceBand(4, 3.0, 0.0);           // band 5 at 1 kHz, 0 dB
//         Press(BandPixel(4));              // plot coordinates; the fixture adds the plot's origin
//         Move(300, 120);
//         Release();
//         EXPECT_NEAR(Band(4).gainDb, 12.0, 1e-9);
//     }
//
// Every input helper takes plot coordinates (the plot's top-left pixel is (0, 0)), posts the
// messages at window coordinates and pumps, so posted notifications (band changes, gestures) have
// run when it returns. Modifiers are KTestWidgets::Ctrl, Shift and Alt.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/KTestHome.h"
#include "common/KTestWidgetWindow.h"
#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "equalizer/KEqualizerBandGraph.h"
#include "io/KModule.h"
#include "plugin/KAudioPlugin.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "ui/editors/KGraphEditor.h"

namespace KTestEqualizerDisplay
{

// What the plug-in told the host, in order.
struct HostEdit
{
    enum Kind
    {
        Begin,
        Value,
        End
    };
    Kind kind;
    int32_t index;
    double value;
};

// A host adapter that records gestures and values.
class RecordingHost : public KAudioPluginAdapter
{
public:
    void SendAutomation(int32_t index, double value) override { log.push_back({HostEdit::Value, index, value}); }
    void SendBypassAutomation(bool) override {}
    void GenerateMIDIEvent(int32_t, const uint8_t[4]) override {}
    void ReportLatency() override {}
    bool ChangeEditorSize(const KEditorSize&) override { return false; }
    void BeginEdit(int32_t index) override { log.push_back({HostEdit::Begin, index, 0.0}); }
    void EndEdit(int32_t index) override { log.push_back({HostEdit::End, index, 0.0}); }
    // How many entries of the kind the log holds.
    int Count(HostEdit::Kind kind) const
    {
        int n = 0;
        for (const HostEdit& e : log)
            n += e.kind == kind ? 1 : 0;
        return n;
    }

    std::vector<HostEdit> log;
};

// One graph editor filling a window, its plot of a chosen size, and pictures of the plot; the
// display fixture below puts the equalizer's graphs in it, a suite of its own graphs adds those.
class PlotFixture : public KTestWidgets::Fixture
{
protected:
    // A window whose client is one graph editor (no zoomers unless asked, no labels) whose plot
    // runs from pixel 0 to spanX and 0 to spanY (right - left = spanX).
    KGraphEditor* MakePlotEditor(int32_t spanX, int32_t spanY, bool zoomers = false)
    {
        int32_t width = spanX + 60, height = spanY + 60;
        KWindow* window = Window(width, height);
        editor = new KGraphEditor(window, KString("Graph"));
        editor->SetOption(KGraphEditor::OptionShowZoomerX, zoomers);
        editor->SetOption(KGraphEditor::OptionShowZoomerY, zoomers);
        window->SetClientControl(editor);
        Relayout();
        width += spanX - (editor->plotRect.right - editor->plotRect.left);
        height += spanY - (editor->plotRect.bottom - editor->plotRect.top);
        window->SetSizeFields(width, height);
        system->SetBounds(window, KRect{0, 0, width - 1, height - 1});
        Relayout();
        EXPECT_EQ(editor->plotRect.right - editor->plotRect.left, spanX);
        EXPECT_EQ(editor->plotRect.bottom - editor->plotRect.top, spanY);
        return editor;
    }

    // What the editor shows in its plot, painted afresh.
    KBitmap PlotPicture()
    {
        const KBitmap whole = Picture();
        const int32_t x0 = editor->GetWindowPositionX() + editor->plotRect.left;
        const int32_t y0 = editor->GetWindowPositionY() + editor->plotRect.top;
        const int32_t w = editor->plotRect.right - editor->plotRect.left + 1;
        const int32_t h = editor->plotRect.bottom - editor->plotRect.top + 1;
        KBitmap part(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                part.At(x, y) = whole.At(x0 + x, y0 + y);
        return part;
    }

    // The plug-in keeps its FFT wisdom and the windows their states in the user's folders: each
    // test gets folders of its own, so nothing is written into the real home.
    KTestHome::PrivateHome home{KTestHome::MadeAll};
    KGraphEditor* editor = nullptr;
};

class Fixture : public PlotFixture
{
protected:
    // The host index of a band's field (0 Enable, 1 Frequency, 2 Gain, 3 Q, 4 Type, ...).
    int32_t BandParameter(int32_t band, int32_t field) const
    {
        return effect->processorPlugin.bandAdapter.GetFirstIndex() + band * KBandParameters::FieldCount + field;
    }

    void SetUp() override
    {
        // The product host makes the module (and with it the built-in style pack), which the
        // program keeps. Made before the window manager's style reads its definition, so that the
        // first test paints with the pack as every later one does, as in the product, where the
        // module is there before any editor.
        KEnsureModule();
        KTestWidgets::Fixture::SetUp();
        plugin.reset(KCreateProductHost());
        effect = dynamic_cast<KEqualizerAudioEffectPlugin*>(
            static_cast<KKelvaneAudioEffectPlugin*>(plugin.get())->GetEffect());
        ASSERT_NE(effect, nullptr);
        plugin->hostAdapter = &host;
    }
    void TearDown() override
    {
        Pump();
        // The editor lets the graphs go before the equalizer that owns them.
        windowsMade.clear();
        Pump();
        if (plugin)
            plugin->hostAdapter = nullptr;
        plugin.reset();
        effect = nullptr;
        KTestWidgets::Fixture::TearDown();
    }

    // The plot editor (no zoomers, no labels unless asked) with the equalizer's graphs attached.
    KGraphEditor* MakeDisplay(int32_t spanX = 600, int32_t spanY = 480, bool zoomers = false)
    {
        MakePlotEditor(spanX, spanY, zoomers);
        effect->processorPlugin.AttachGraphs(editor);
        Relayout();
        return editor;
    }

    KEqualizerBandGraph& Graph() { return effect->processorPlugin.GetBandGraph(); }
    KEqualizerBase& Equalizer() { return effect->processorPlugin; }
    KEqualizerBand Band(int32_t index) { return Equalizer().GetBand(index); }
    // Places a band (log10 Hz, dB), enabled unless asked otherwise, its type kept.
    void PlaceBand(int32_t index, double logFrequency, double gainDb, bool enabled = true)
    {
        Equalizer().EditBand(index, [&](KEqualizerBand& b) {
            b.logFrequency = logFrequency;
            b.gainDb = gainDb;
            b.enabled = enabled;
        });
        editor->Invalidate();
        Pump();
    }
    // Every band off, so that tests place only the bands they need.
    void DisableAllBands()
    {
        for (int32_t i = 0; i < KEqualizerBandCount; ++i)
            Equalizer().EditBand(i, [](KEqualizerBand& b) { b.enabled = false; });
        Pump();
    }
    // A band's pixel in plot coordinates (rounded half up, as the graph paints it).
    KPoint BandPixel(int32_t index)
    {
        const KEqualizerBand b = Band(index);
        const KPoint at = Graph().PixelOf(b);
        return KPoint{at.x - editor->plotRect.left, at.y - editor->plotRect.top};
    }

    // ---- input in plot coordinates
    int32_t WX(int32_t x) const { return editor->GetWindowPositionX() + editor->plotRect.left + x; }
    int32_t WY(int32_t y) const { return editor->GetWindowPositionY() + editor->plotRect.top + y; }
    void Press(int32_t x, int32_t y, int button = KTestWidgets::Left, unsigned modifiers = KTestWidgets::NoModifiers)
    {
        KTestWidgets::Fixture::Press(WX(x), WY(y), button, modifiers);
    }
    void Press(KPoint at, int button = KTestWidgets::Left, unsigned modifiers = KTestWidgets::NoModifiers)
    {
        Press(at.x, at.y, button, modifiers);
    }
    void Move(int32_t x, int32_t y, unsigned modifiers = KTestWidgets::NoModifiers)
    {
        KTestWidgets::Fixture::Move(WX(x), WY(y), modifiers);
    }
    void Release(int button = KTestWidgets::Left, unsigned modifiers = KTestWidgets::NoModifiers)
    {
        KTestWidgets::Fixture::Release(button, modifiers);
    }
    void Release(int32_t x, int32_t y, int button = KTestWidgets::Left, unsigned modifiers = KTestWidgets::NoModifiers)
    {
        KTestWidgets::Fixture::Release(WX(x), WY(y), button, modifiers);
    }
    void Click(int32_t x, int32_t y, int button = KTestWidgets::Left, unsigned modifiers = KTestWidgets::NoModifiers)
    {
        Press(x, y, button, modifiers);
        Release(button, modifiers);
    }
    // Two clicks at one place within the double-click time: the second press is a double click.
    void DoubleClick(int32_t x, int32_t y, unsigned modifiers = KTestWidgets::NoModifiers)
    {
        Click(x, y, KTestWidgets::Left, modifiers);
        Click(x, y, KTestWidgets::Left, modifiers);
    }
    void Wheel(int32_t x, int32_t y, int32_t delta, unsigned modifiers = KTestWidgets::NoModifiers)
    {
        KTestWidgets::Fixture::Wheel(WX(x), WY(y), delta, modifiers);
    }
    // The pointer in plot coordinates.
    KPoint Pointer()
    {
        const KWin::Point screen = headless->GetCursorPos();
        const KWin::Point client = headless->ScreenToClient(system->GetHandle(TheWindow()), screen);
        return KPoint{client.x - WX(0), client.y - WY(0)};
    }

    std::unique_ptr<KAudioPlugin> plugin;
    KEqualizerAudioEffectPlugin* effect = nullptr;
    RecordingHost host;
};

}  // namespace KTestEqualizerDisplay
