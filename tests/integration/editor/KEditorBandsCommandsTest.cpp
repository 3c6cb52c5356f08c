// The "Bands" panel's "Invert" and "Reset" clicked in the built library's editor through both
// interfaces: the host learns of exactly the band parameters each command changed, every value
// inside a begin and end of its own parameter, so that what the host holds afterwards is what the
// instance holds (VST3 hosts hand the values back to the processor with the next block). The
// "Reset" and "Invert" buttons show whole inside the panel's caption at the default size.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestPictures.h"
#include "common/KTestProductEditor.h"
#include "graphics/KBitmap.h"
#include "integration/KEditorX11Support.h"
#include "integration/editor/KEditorHostSupport.h"
#include "integration/editor/KEditorPlaces.h"
#include "integration/editor/KEditorSuites.h"
#include "ui/controls/KCaptionButton.h"

using namespace KProduct;
using KEditorPlaces::Point;
using KTestHost::EditEvent;
using KTestHost::EditorOutcome;

namespace
{

constexpr double kRate = 44100.0;
constexpr int kFrames = 512;

// The band parameters' values as the instance reports them, by host id.
std::map<uint32_t, double> BandValues(PluginHost& host)
{
    std::map<uint32_t, double> values;
    for (uint32_t id = BandParameter(0, FieldEnable); id < kBandParameterEnd; ++id)
        values[id] = host.getParameter(id);
    return values;
}

// What the host was told from `from` on: the last value performed of each parameter, and how many
// values each parameter was sent.
struct Told
{
    std::map<uint32_t, double> last;
    std::map<uint32_t, int> count;
};

Told TellingsSince(PluginHost& host, size_t from)
{
    Told told;
    const auto& all = host.edits().events();
    for (size_t i = from; i < all.size(); ++i)
        if (all[i].kind == EditEvent::Perform)
        {
            told.last[all[i].id] = all[i].value;
            ++told.count[all[i].id];
        }
    return told;
}

class EditorBandsCommands : public KEditorHost::ParentInMemorySuite
{
protected:
    void OpenEditor()
    {
        host->prepare(kRate, kFrames);
        ParentInMemorySuite::OpenEditor(*host);
    }
    // A few blocks, in which a VST3 host hands what it was told back to the processor.
    void RunBlocks()
    {
        std::vector<float> in(kFrames, 0.0f), outL(kFrames), outR(kFrames);
        const float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        for (int b = 0; b < 3; ++b)
            host->process(inputs, outputs, kFrames);
    }

    // One command clicked: the host is told each changed parameter exactly once, nothing else, all
    // inside gestures; what it holds then (its values before with what it was told) is what the
    // instance holds, also after the blocks that take the values back to the processor. Answers
    // the instance's values after the command.
    std::map<uint32_t, double> ExpectToldExactlyTheChanges(Point button, const char* what)
    {
        const std::map<uint32_t, double> before = BandValues(*host);
        const size_t from = host->edits().events().size();
        Click(button, what);
        const std::map<uint32_t, double> after = BandValues(*host);
        const Told told = TellingsSince(*host, from);
        const std::string trace = host->edits().describe();
        EXPECT_EQ(host->edits().outOfGesture(), 0) << trace;
        EXPECT_EQ(host->edits().openGestures(), 0u) << trace;
        std::map<uint32_t, double> held = before;
        for (const auto& [id, value] : told.last)
        {
            EXPECT_TRUE(after.count(id) == 1) << "parameter " << id << " is no band parameter\n" << trace;
            EXPECT_EQ(told.count.at(id), 1) << "parameter " << id << "\n" << trace;
            held[id] = value;
        }
        for (const auto& [id, value] : after)
        {
            const bool changed = std::fabs(value - before.at(id)) > 1e-12;
            EXPECT_EQ(told.last.count(id), changed ? 1u : 0u)
                << what << ": parameter " << id << (changed ? " changed untold" : " unchanged but told") << "\n"
                << trace;
            EXPECT_NEAR(held[id], value, 1e-9) << what << ": parameter " << id;
        }
        RunBlocks();
        const std::map<uint32_t, double> settled = BandValues(*host);
        for (const auto& [id, value] : after)
            EXPECT_NEAR(settled.at(id), value, 1e-6) << what << " then blocks: parameter " << id;
        return after;
    }
};

INSTANTIATE_TEST_SUITE_P(Product, EditorBandsCommands, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

// Invert with three lifted or lowered bands: their gains (and only they) reach the host mirrored;
// twice gives the host every value back.
TEST_P(EditorBandsCommands, InvertTellsTheHostTheMirroredGainsOnly)
{
    SetPeak(*host, 2, 1000.0, 6.0, 1.0);
    SetPeak(*host, 5, 3000.0, -4.5, 3.0);
    SetPeak(*host, 6, 4000.0, -9.0, 2.0);
    OpenEditor();
    const std::map<uint32_t, double> start = BandValues(*host);
    const size_t from = host->edits().events().size();
    ExpectToldExactlyTheChanges(places.invert, "Invert");
    const Told told = TellingsSince(*host, from);
    ASSERT_EQ(told.last.size(), 3u) << host->edits().describe();
    EXPECT_NEAR(told.last.at(BandParameter(2, FieldGain)), BandGainValue(-6.0), 1e-9);
    EXPECT_NEAR(told.last.at(BandParameter(5, FieldGain)), BandGainValue(4.5), 1e-9);
    EXPECT_NEAR(told.last.at(BandParameter(6, FieldGain)), BandGainValue(9.0), 1e-9);
    ExpectToldExactlyTheChanges(places.invert, "Invert again");
    for (const auto& [id, value] : BandValues(*host))
        EXPECT_NEAR(value, start.at(id), 1e-9) << "parameter " << id;
}

// The host moves a gain back after an Invert; Invert again changes it once more, and the host hears
// of it, though it is the value the instance last sent.
TEST_P(EditorBandsCommands, InvertAfterTheHostMovedAGainBackTellsItAgain)
{
    SetPeak(*host, 2, 1000.0, 6.0, 1.0);
    OpenEditor();
    ExpectToldExactlyTheChanges(places.invert, "Invert");
    host->setParameter(BandParameter(2, FieldGain), BandGainValue(6.0));
    RunBlocks();
    ASSERT_NEAR(host->getParameter(BandParameter(2, FieldGain)), BandGainValue(6.0), 1e-9);
    const size_t from = host->edits().events().size();
    ExpectToldExactlyTheChanges(places.invert, "Invert again");
    const Told told = TellingsSince(*host, from);
    ASSERT_EQ(told.last.count(BandParameter(2, FieldGain)), 1u) << host->edits().describe();
    EXPECT_NEAR(told.last.at(BandParameter(2, FieldGain)), BandGainValue(-6.0), 1e-9);
}

// Reset after bands were set through the host: the host hears of every parameter that went back to
// its initial value, and of no other; the instance ends with band 5 alone enabled.
TEST_P(EditorBandsCommands, ResetTellsTheHostEveryParameterItChanged)
{
    SetPeak(*host, 2, 1000.0, 6.0, 1.0);
    SetPeak(*host, 6, 4000.0, -9.0, 2.0);
    host->setParameter(BandParameter(4, FieldEnable), 0.0);
    OpenEditor();
    const std::map<uint32_t, double> after = ExpectToldExactlyTheChanges(places.reset, "Reset");
    for (int band = 0; band < kBands; ++band)
        EXPECT_EQ(after.at(BandParameter(band, FieldEnable)), band == 4 ? 1.0 : 0.0) << band;
    const std::map<uint32_t, double> initial = BandValues(*Open(kind()));
    for (const auto& [id, value] : after)
        EXPECT_NEAR(value, initial.at(id), 1e-9) << "parameter " << id;
}

// Commands that change nothing tell the host nothing: Invert with every gain at 0 dB, Reset of
// bands already at their initial settings.
TEST_P(EditorBandsCommands, ACommandThatChangesNothingTellsNothing)
{
    OpenEditor();
    const size_t from = host->edits().events().size();
    ExpectToldExactlyTheChanges(places.invert, "Invert");
    ExpectToldExactlyTheChanges(places.reset, "Reset");
    EXPECT_EQ(host->edits().events().size(), from) << host->edits().describe();
}

// ---------------------------------------------------------------- the buttons' place

// The right end of the "Bands" caption at the default size, from left of "Reset" to the editor's
// edge, a few pixels above and below the bar: "Reset" and "Invert" show whole, framed as the
// caption's own "?" and collapse buttons are, against a reviewed picture (one for both interfaces:
// it is the same editor).
TEST_P(EditorBandsCommands, ResetAndInvertShowWholeInTheCaption)
{
    OpenEditor();
    const KTestHost::HeadlessParent* parent = host->editorParent();
    ASSERT_TRUE(parent->hasPicture());
    ASSERT_EQ(places.reset.y, places.invert.y);
    const int32_t left = places.reset.x - 24, top = places.reset.y - 11, bottom = places.reset.y + 11;
    const int32_t right = places.width - 1;
    ASSERT_TRUE(left >= 0 && top >= 0 && bottom < places.height);
    KBitmap crop(right - left + 1, bottom - top + 1);
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x)
            crop.At(x - left, y - top) = parent->pixels()[size_t(y) * size_t(places.width) + size_t(x)] | 0xFF000000u;
    KTestPictures::Check(crop, "integration/editor", "bandscaption");
}

// The product's editor in memory, with the places' own look-ups.
class BandsCaptionButtons : public KEditorPlaces::Probe
{
};

// At the default size, each of the panel's "Reset" and "Invert" buttons lies whole inside the
// caption panel that holds it, in line with the caption's own buttons.
TEST_F(BandsCaptionButtons, LieWholeInsideTheirCaptionAtTheDefaultSize)
{
    KKelvaneAudioEffectPlugin& host = Open();
    KControl* root = Root(host);
    ASSERT_NE(root, nullptr);
    KControl* bands = Find(root, "editors");
    ASSERT_NE(bands, nullptr);
    for (const char* name : {"Reset", "Invert"})
    {
        SCOPED_TRACE(name);
        KCaptionButton* description = KCaptionButton::Find(bands, KString(name));
        ASSERT_NE(description, nullptr);
        KControl* button = Linked(bands, description);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->GetVisibleFlag());
        KControl* caption = button->GetParent();
        ASSERT_NE(caption, nullptr);
        EXPECT_GE(button->GetPositionX(), 0);
        EXPECT_GE(button->GetPositionY(), 0);
        EXPECT_LE(button->GetPositionX() + button->GetEffectiveWidth(), caption->GetEffectiveWidth());
        EXPECT_LE(button->GetPositionY() + button->GetEffectiveHeight(), caption->GetEffectiveHeight());
        // As high as the caption's own collapse button, and as wide as its text asks.
        KControl* collapse = Find(caption, "Collapse");
        ASSERT_NE(collapse, nullptr);
        EXPECT_EQ(button->GetPositionY(), collapse->GetPositionY());
        EXPECT_EQ(button->GetEffectiveHeight(), collapse->GetEffectiveHeight());
        button->ComputeMinimalSize();
        EXPECT_GE(button->GetEffectiveWidth(), button->GetMinimalWidth());
        // The caption panel itself lies inside the panel.
        EXPECT_LE(caption->GetPositionY() + caption->GetEffectiveHeight(), bands->GetEffectiveHeight());
    }
}

}  // namespace
