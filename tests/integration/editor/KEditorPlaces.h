#pragma once
// Where the product's editor puts what the host-road tests click and read, measured inside the
// test program on the product's own classes (the same sources as the built library, the same
// private home and built-in style, the same default size): the editor is made in memory through
// the plug-in's editor path, band 3 is placed as KProduct::SetPeak places it through a host, and
// the places are read in the editor window's coordinates, which are the parent picture's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/KTestProductEditor.h"
#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "equalizer/KEqualizerBandGraph.h"
#include "equalizer/KEqualizerEditor.h"
#include "integration/KProductSupport.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/editors/KGraphEditor.h"

namespace KEditorPlaces
{

struct Point
{
    int32_t x = -1;
    int32_t y = -1;
};

// A rectangle in the editor window's coordinates, both corners inside.
struct Rect
{
    int32_t left = -1;
    int32_t top = -1;
    int32_t right = -2;
    int32_t bottom = -2;
    bool Valid() const { return left >= 0 && top >= 0 && right >= left && bottom >= top; }
};

struct Places
{
    bool measured = false;
    int32_t width = 0;  // the editor's default size
    int32_t height = 0;
    Point band3;     // the point of band 3 as Band3Peak places it
    Point bypass;    // the middle of the caption's "Bypass" button
    Point panic;     // the middle of the caption's "!" button
    Point analyzer;  // the middle of the toolbar's "Analyzer" switch
    Rect caption;    // the caption bar: the whole width, down to two pixels below its buttons
    // The analyser toolbar's icon buttons, from "Pause" to "Paste", two pixels around (the text
    // buttons before them do not fit their texts at the default size yet).
    Rect toolbar;
    // The bottom strip up to its copy button (the paste button lies beyond the right edge at the
    // default size).
    Rect strip;
    Rect plot;  // the graph's plot, where the analyser draws
    // The plot's columns of 500 Hz, 1 kHz and 2 kHz.
    int32_t column500 = -1;
    int32_t column1k = -1;
    int32_t column2k = -1;
};

// Band 3 as the tests place it through a host before they measure or drag: a peak at 1 kHz,
// +6 dB, Q 1, enabled.
inline void Band3Peak(KProduct::PluginHost& host) { KProduct::SetPeak(host, 2, 1000.0, 6.0, 1.0); }

class Probe : public KTestProductEditor::Fixture
{
public:
    void TestBody() override {}

    Places Measure()
    {
        Places places;
        SetUp();
        KKelvaneAudioEffectPlugin& host = Make();
        // As SetPeak through a host: the same normalised values in the same order.
        using namespace KProduct;
        const std::pair<BandField, double> values[] = {{FieldType, TypeValue(TypePeak)},
                                                       {FieldFrequency, FrequencyValue(1000.0)},
                                                       {FieldGain, BandGainValue(6.0)},
                                                       {FieldQ, QValue(1.0)},
                                                       {FieldEnable, 1.0}};
        for (const auto& [field, value] : values)
            host.SetParameter(static_cast<int32_t>(BandParameter(2, field)), value, false);
        OpenEditor(host);
        KControl* root = Root(host);
        auto* effect = dynamic_cast<KEqualizerAudioEffectPlugin*>(host.effect);
        if (root != nullptr && effect != nullptr && effect->GetEditorParts() != nullptr &&
            effect->GetEditorParts()->GetGraphEditor() != nullptr)
        {
            const KPoint origin = root->GetScreenOrigin();
            places.width = root->GetEffectiveWidth();
            places.height = root->GetEffectiveHeight();
            KGraphEditor* graph = effect->GetEditorParts()->GetGraphEditor();
            const KPoint graphOrigin = graph->GetScreenOrigin();
            const KPoint at = effect->processorPlugin.GetBandGraph().PixelOf(effect->processorPlugin.GetBand(2));
            places.band3 = {graphOrigin.x - origin.x + at.x, graphOrigin.y - origin.y + at.y};
            places.plot = {
                graphOrigin.x - origin.x + graph->plotRect.left, graphOrigin.y - origin.y + graph->plotRect.top,
                graphOrigin.x - origin.x + graph->plotRect.right, graphOrigin.y - origin.y + graph->plotRect.bottom};
            auto column = [&](double hz) {
                KEqualizerBand probe = effect->processorPlugin.GetBand(2);
                probe.logFrequency = std::log10(hz);
                return graphOrigin.x - origin.x + effect->processorPlugin.GetBandGraph().PixelOf(probe).x;
            };
            places.column500 = column(500.0);
            places.column1k = column(1000.0);
            places.column2k = column(2000.0);
            places.bypass = Middle(root, origin, "Bypass");
            places.panic = Middle(root, origin, "Panic");
            places.caption = {0, 0, places.width - 1, Bounds(root, origin, CaptionButton(root, "Bypass")).bottom + 2};
            const Rect first = Bounds(root, origin, Find(root, "Pause"));
            const Rect last = Bounds(root, origin, Find(root, "Paste"));
            places.toolbar = {first.left - 2, first.top - 2, last.right + 2, last.bottom + 2};
            places.strip = Bounds(root, origin, Find(root, "container"));
            places.strip.right = std::min(places.strip.right, Bounds(root, origin, Find(root, "copy")).right + 2);
            const Rect analyzer = Bounds(root, origin, Find(root, "Analyzer"));
            places.analyzer = {(analyzer.left + analyzer.right + 1) / 2, (analyzer.top + analyzer.bottom + 1) / 2};
            places.measured = places.bypass.x >= 0 && places.panic.x >= 0 && analyzer.Valid();
        }
        TearDown();
        return places;
    }

private:
    // The caption's button for the description of that name, or null.
    static KControl* CaptionButton(KControl* root, const char* name)
    {
        KCaptionButton* description = KCaptionButton::Find(root, KString(name));
        return description != nullptr ? Linked(root, description) : nullptr;
    }
    static Rect Bounds(KControl* root, KPoint origin, KControl* control)
    {
        if (control == nullptr || root == nullptr)
            return {};
        const KPoint at = control->GetScreenOrigin();
        return {at.x - origin.x, at.y - origin.y, at.x - origin.x + control->GetEffectiveWidth() - 1,
                at.y - origin.y + control->GetEffectiveHeight() - 1};
    }
    static Point Middle(KControl* root, KPoint origin, const char* name)
    {
        const Rect r = Bounds(root, origin, CaptionButton(root, name));
        if (!r.Valid())
            return {};
        return {(r.left + r.right + 1) / 2, (r.top + r.bottom + 1) / 2};
    }
    static KControl* Linked(KControl* from, KCaptionButton* description)
    {
        if (from->GetTags().Find(KCaptionButton::LinkTag) == description)
            return from;
        for (int32_t i = 0; i < from->GetChildCount(); ++i)
            if (KControl* found = Linked(from->GetChild(i), description))
                return found;
        return nullptr;
    }
};

// Measured once per program, with the display variable cleared for the measuring (the editor is
// made in memory) and put back after.
inline const Places& Measured()
{
    static const Places places = [] {
        KProduct::DisplayVariable noDisplay{true};
        Probe probe;
        return probe.Measure();
    }();
    return places;
}

}  // namespace KEditorPlaces
