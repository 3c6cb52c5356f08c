#pragma once
// Where the product's editor puts what the host-road tests click and read, measured inside the
// test program on the product's own classes (the same sources as the built library, the same
// private home and built-in style, the same default size): the editor is made in memory through
// the plug-in's editor path, band 3 is placed as KProduct::SetPeak places it through a host, and
// the places are read in the editor window's coordinates, which are the parent picture's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "common/KTestProductEditor.h"
#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "equalizer/KEqualizerBandGraph.h"
#include "equalizer/KEqualizerEditor.h"
#include "graphics/KBitmap.h"
#include "integration/KProductSupport.h"
#include "platform/os/KOSFiles.h"
#include "shell/KEffectMetersPanel.h"
#include "shell/KKelvaneAudioEffectPluginABCDEditor.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KSelector.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/lists/KMenu.h"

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
    // The analyser toolbar's whole row, from "Areas" to "Paste", two pixels around.
    Rect toolbar;
    // The bottom strip's whole row, from its first control to its last ("paste"), two pixels
    // beside them and the strip's full height.
    Rect strip;
    Rect plot;  // the graph's plot, where the analyser draws
    // The plot's columns of 500 Hz, 1 kHz and 2 kHz.
    int32_t column500 = -1;
    int32_t column1k = -1;
    int32_t column2k = -1;
    // The middles of the strip's "A/B", "Morph", copy and paste buttons, of the caption's channel
    // mode button and of the "Bands" panel's "Reset" and "Invert" caption buttons (a middle
    // beyond the default size means the control lies outside the editor there).
    Point ab;
    Point morph;
    Point copy;
    Point paste;
    Point channelMode;
    Point reset;
    Point invert;
    // The middles of the "presets" selector's items A to H.
    Point slots[8];
    // The morph window "Morph" opens, in its own coordinates: the field's inner area (where the
    // handle's centre goes from the top left at A to the bottom right at D) and the middles of
    // its OK and Cancel buttons.
    Rect morphInner;
    Point morphOk;
    Point morphCancel;
    // The caption's channel-mode button; where the rows of the menu it opens lie from the pointer
    // that opened it (the menu opens at the pointer), by mode; and the button's picture once the
    // menu chose "Mid + Side" (its colours as a screen shows them, row by row).
    Rect channelModeButton;
    Point channelModeRows[8];
    std::vector<uint32_t> channelModeMidSide;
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
            const Rect first = Bounds(root, origin, Find(root, "Areas"));
            const Rect last = Bounds(root, origin, Find(root, "Paste"));
            places.toolbar = {first.left - 2, first.top - 2, last.right + 2, last.bottom + 2};
            places.strip = StripRow(root, origin, Find(root, "container"));
            const Rect analyzer = Bounds(root, origin, Find(root, "Analyzer"));
            places.analyzer = {(analyzer.left + analyzer.right + 1) / 2, (analyzer.top + analyzer.bottom + 1) / 2};
            places.measured = places.bypass.x >= 0 && places.panic.x >= 0 && analyzer.Valid();
            const auto middle = [](const Rect& r) {
                return r.Valid() ? Point{(r.left + r.right + 1) / 2, (r.top + r.bottom + 1) / 2} : Point{};
            };
            places.ab = middle(Bounds(root, origin, Find(root, "AH")));
            places.morph = middle(Bounds(root, origin, Find(root, "Morph")));
            places.copy = middle(Bounds(root, origin, Find(root, "copy")));
            places.paste = middle(Bounds(root, origin, Find(root, "paste")));
            places.channelMode = Middle(root, origin, "ChannelMode");
            KControl* bands = Find(root, "editors");
            const auto bandsButton = [&](const char* name) {
                KCaptionButton* description = bands != nullptr ? KCaptionButton::Find(bands, KString(name)) : nullptr;
                return description != nullptr ? middle(Bounds(root, origin, Linked(root, description))) : Point{};
            };
            places.reset = bandsButton("Reset");
            places.invert = bandsButton("Invert");
            if (auto* selector = dynamic_cast<KSelector*>(Find(root, "presets")))
            {
                const KPoint at = selector->GetScreenOrigin();
                for (int32_t i = 0; i < 8; ++i)
                {
                    const KRect r = selector->GetItemRect(i);
                    places.slots[i] = middle(Rect{at.x - origin.x + r.left, at.y - origin.y + r.top,
                                                  at.x - origin.x + r.right, at.y - origin.y + r.bottom});
                }
            }
            // Before the morph window: a click right after a window closed does not count.
            MeasureChannelModes(host, places);
            MeasureMorph(host, places);
        }
        TearDown();
        return places;
    }

protected:
    // The morph window over the editor, shown as "Morph" shows it, and closed without a change.
    void MeasureMorph(KKelvaneAudioEffectPlugin& host, Places& places)
    {
        KKelvaneAudioEffectPlugin::ABCDEditor window(Root(host), &host);
        window.Show(Root(host));
        Pump();
        // Places inside a top-level window: its controls' positions in it.
        const auto inWindow = [](KControl* control) {
            return Rect{control->GetWindowPositionX(), control->GetWindowPositionY(),
                        control->GetWindowPositionX() + control->GetEffectiveWidth() - 1,
                        control->GetWindowPositionY() + control->GetEffectiveHeight() - 1};
        };
        KControl* field = window.GetField();
        const Rect at = inWindow(field);
        const KKelvaneAudioEffectPlugin::ABCDEditor::Geometry g(field->GetClientRect());
        places.morphInner = {at.left + g.left, at.top + g.top, at.left + g.right, at.top + g.bottom};
        const auto middleOf = [&](KControl* control) {
            const Rect r = control != nullptr ? inWindow(control) : Rect{};
            return r.Valid() ? Point{(r.left + r.right + 1) / 2, (r.top + r.bottom + 1) / 2} : Point{};
        };
        places.morphOk = middleOf(window.GetOkButton());
        places.morphCancel = middleOf(window.GetCancelButton());
        window.Restore();
        window.Close(2);
        Pump();
    }
    // The channel-mode menu opened by a click on its button, and "Mid + Side" chosen in it.
    void MeasureChannelModes(KKelvaneAudioEffectPlugin& host, Places& places)
    {
        KControl* root = Root(host);
        const KPoint origin = root->GetScreenOrigin();
        places.channelModeButton = Bounds(root, origin, CaptionButton(root, "ChannelMode"));
        const Rect& button = places.channelModeButton;
        if (!button.Valid())
            return;
        Click(root, (button.left + button.right + 1) / 2, (button.top + button.bottom + 1) / 2);
        KMenu* menu = host.channelModeMenu.get();
        if (menu == nullptr || !menu->GetShownFlag())
            return;
        KPoint pointer{0, 0};
        System()->GetCursorPos(pointer);
        KRect menuRect{0, 0, -1, -1};
        System()->GetWindowRect(menuRect, menu);
        for (int32_t mode = 0; mode < 8; ++mode)
        {
            const KRect r = menu->GetItemRect(mode);
            if (r.right >= r.left)
                places.channelModeRows[mode] = {menuRect.left - pointer.x + (r.left + r.right + 1) / 2,
                                                menuRect.top - pointer.y + (r.top + r.bottom + 1) / 2};
        }
        const Point midSide = places.channelModeRows[5];
        Headless()->MouseMove(KWin::Point{pointer.x + midSide.x, pointer.y + midSide.y});
        Headless()->MouseButton(0, true);
        Headless()->MouseButton(0, false);
        Pump();
        KBitmap picture;
        if (System()->CopyWindowBitmap(root, picture))
            for (int32_t y = button.top; y <= button.bottom; ++y)
                for (int32_t x = button.left; x <= button.right; ++x)
                    places.channelModeMidSide.push_back(picture.At(x, y) | 0xFF000000u);
    }
    // The strip's row: from its leftmost control to its rightmost, two pixels beside them, over
    // the strip's height.
    static Rect StripRow(KControl* root, KPoint origin, KControl* strip)
    {
        const Rect whole = Bounds(root, origin, strip);
        if (!whole.Valid())
            return {};
        Rect row{whole.right, whole.top, whole.left, whole.bottom};
        for (int32_t i = 0; i < strip->GetChildCount(); ++i)
            if (strip->GetChild(i)->GetVisibleFlag())
            {
                const Rect r = Bounds(root, origin, strip->GetChild(i));
                row.left = std::min(row.left, r.left);
                row.right = std::max(row.right, r.right);
            }
        row.left = std::max(whole.left, row.left - 2);
        row.right = std::min(whole.right, row.right + 2);
        return row;
    }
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

// ---------------------------------------------------------------- the active-presets page

// Where the simple page of the active presets puts what the tests click and read, measured with an
// active-presets file of the given text in the measuring home (the page is made only with one).
struct PagePlaces
{
    bool measured = false;
    Point edit;        // the middle of the page's "Edit" switch
    Point editButton;  // the middle of the caption's "Edit" button
    Rect editCaption;  // the caption's "Edit" button
    Rect inReadout;    // the maximum readouts of "In" and "Out"
    Rect outReadout;
    Rect editors;  // the named-multiparameter page, left of the meters
};

class PageProbe : public Probe
{
public:
    using Probe::Bounds;
    using Probe::CaptionButton;

    PagePlaces MeasurePage(const std::string& fileText)
    {
        PagePlaces places;
        SetUp();
        KOS::CreateDirectory(home_.Config() + "/Kelvane");
        std::ofstream(home_.Config() + "/Kelvane/KOrvantapresets.active", std::ios::binary) << fileText;
        KKelvaneAudioEffectPlugin& host = Make();
        OpenEditor(host);
        KControl* root = Root(host);
        auto* meters = dynamic_cast<KEffectMetersPanel*>(Find(root, KEffectMetersPanel::PanelId));
        if (root != nullptr && meters != nullptr && meters->GetGroup().GetItem(KAdapterMeterPanel::Input) != nullptr &&
            meters->GetGroup().GetItem(KAdapterMeterPanel::Output) != nullptr)
        {
            const KPoint origin = root->GetScreenOrigin();
            const auto middle = [](const Rect& r) {
                return Point{(r.left + r.right + 1) / 2, (r.top + r.bottom + 1) / 2};
            };
            places.edit = middle(Bounds(root, origin, Find(root, "Edit")));
            places.editCaption = Bounds(root, origin, CaptionButton(root, "EditButton"));
            places.editButton = middle(places.editCaption);
            places.inReadout =
                Bounds(root, origin, meters->GetGroup().GetItem(KAdapterMeterPanel::Input)->GetMaximumButton());
            places.outReadout =
                Bounds(root, origin, meters->GetGroup().GetItem(KAdapterMeterPanel::Output)->GetMaximumButton());
            places.editors = Bounds(root, origin, Find(root, "Editors"));
            places.editors.right = std::min(places.editors.right, Bounds(root, origin, meters).left - 1);
            places.measured = places.edit.x >= 0 && places.editCaption.Valid() && places.inReadout.Valid() &&
                              places.outReadout.Valid() && places.editors.Valid();
        }
        TearDown();
        return places;
    }
};

// Measured once per program for the file text the tests write.
inline const PagePlaces& MeasuredPage(const std::string& fileText)
{
    static const PagePlaces places = [&] {
        KProduct::DisplayVariable noDisplay{true};
        PageProbe probe;
        return probe.MeasurePage(fileText);
    }();
    return places;
}

}  // namespace KEditorPlaces
