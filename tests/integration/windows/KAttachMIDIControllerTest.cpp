// "Attach MIDI controller" through the test host on the built library, both interfaces, in a host
// window under a virtual X server with real pointer input (XTEST): a right click on the strip's
// first multiparameter button opens its learn menu, whose "Attach MIDI controller" binds the first
// free controller row to the multiparameter and opens the MIDI settings window at that row with
// "Learn" lit (its picture as the product's own classes paint it). Every controller, note and pitch
// wheel the host sends then writes its number and channel into that row, and only there, until
// "Learn" is switched off; after that a further controller changes nothing. The places and the
// reference pictures are measured inside the test program on the product's classes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "integration/KEditorX11Support.h"
#include "integration/editor/KEditorHostSupport.h"
#include "integration/windows/KWindowsHostSuite.h"
#include "integration/windows/KWindowsPicture.h"
#include "integration/windows/KWindowsPlaces.h"
#include "io/KXMLItem.h"
#include "shell/KMultiParameterHostParameters.h"

using namespace KProduct;
using KEditorHost::XInput;
using KEditorPlaces::Point;
using KEditorPlaces::Rect;

namespace
{

const char* const kMIDISettings = "MIDI settings";
// Row 0 is taken by the state the tests load, so the multiparameter gets row 1.
constexpr int32_t kTakenSource = 20;
const char* const kTakenName = "Taken row";
constexpr int32_t kAttachedRow = 1;

// The state's controller rows: row 0 enabled on controller 20, the controllers' switch on.
void TakeRowZero(KXMLItem& settings)
{
    settings.SetAttributeInt(KString("ControllersEnabled"), 1);
    KXMLItem* row = settings.ObtainSubItem(KString("Controllers"))->AddSubItem(KString("Controller0"));
    row->SetAttributeInt(KString("Enabled"), 1);
    row->SetAttribute(KString("ParameterName"), KString(kTakenName));
    row->SetAttributeInt(KString("Controller"), kTakenSource);
}

// The same through the host: the saved state with its "Controllers" replaced.
std::vector<uint8_t> WithRowZeroTaken(const std::vector<uint8_t>& state)
{
    XmlNode root = StateDocument(state);
    root.set("ControllersEnabled", "1");
    std::vector<XmlNode> kept;
    for (XmlNode& child : root.children)
        if (child.name != "Controllers")
            kept.push_back(std::move(child));
    root.children = std::move(kept);
    root.children.push_back(XmlNode{
        "Controllers",
        {},
        {XmlNode{"Controller0",
                 {{"Enabled", "1"}, {"ParameterName", kTakenName}, {"Controller", std::to_string(kTakenSource)}},
                 {}}}});
    return CompressedState(XmlText(root));
}

// A picture cut from a window's picture (0x00RRGGBB words), row by row.
using Crop = std::vector<uint32_t>;

struct AttachPlaces
{
    bool measured = false;
    Point strip0;  // the strip's first multiparameter button, in the editor
    // The learn menu's window size, and its "Attach MIDI controller" row in that window.
    int32_t menuWidth = 0;
    int32_t menuHeight = 0;
    Point attachRow;
    // In the MIDI settings window as "Attach MIDI controller" opens it.
    Point learn;
    Point ok;
    Rect learnRect;
    Crop learnLit;  // the controller side's "Learn" button, lit and (after a click on it) off
    Crop learnOff;
};

class Probe : public KWindowsPlaces::Probe
{
public:
    AttachPlaces MeasureAttach()
    {
        AttachPlaces places;
        const KWindowsPlaces::Places windows = KWindowsPlaces::Measured();
        places.strip0 = windows.strip0;
        SetUp();
        KKelvaneAudioEffectPlugin& host = Make();
        KXMLItem settings(KString("settings"));
        TakeRowZero(settings);
        host.LoadStateFrom(settings);
        OpenEditor(host);
        MeasureMenu(host, places);
        MeasureWindow(host, places);
        places.measured = places.strip0.x >= 0 && places.attachRow.x > -10000 && places.learn.x >= 0 &&
                          places.ok.x >= 0 && !places.learnLit.empty() && !places.learnOff.empty() &&
                          places.learnLit != places.learnOff;
        TearDown();
        return places;
    }

private:
    void MeasureMenu(KKelvaneAudioEffectPlugin& host, AttachPlaces& places)
    {
        Point menuSize{0, 0};
        places.attachRow = MeasureAttachRow(host, &menuSize);
        places.menuWidth = menuSize.x;
        places.menuHeight = menuSize.y;
    }
    // The window "Attach MIDI controller" opens, made as the command makes it; its "Learn" as
    // it shows then and once a click switched it off (with the pointer still on it).
    void MeasureWindow(KKelvaneAudioEffectPlugin& host, AttachPlaces& places)
    {
        auto* window = OpenAttachWindow(host);
        if (window == nullptr || window->GetSelectedRow() != kAttachedRow || !window->IsLearning(kAttachedRow))
            return;
        places.ok = MiddleOf(InWindow(window->GetOkButton()));
        const KWindowsPlaces::LearnPictures learn = MeasureLearn(host, window, kAttachedRow);
        places.learnRect = learn.rect;
        places.learn = MiddleOf(learn.rect);
        places.learnLit = learn.lit;
        places.learnOff = learn.off;
    }
};

const AttachPlaces& Measured()
{
    static const AttachPlaces places = KWindowsPlaces::MeasureWithoutDisplay(&Probe::MeasureAttach);
    return places;
}

class AttachInHostWindow : public KWindowsHost::Suite
{
protected:
    void SetUp() override
    {
        Suite::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        attach = Measured();
        ASSERT_TRUE(attach.measured) << "the learn menu's and the window's places could not be measured";
        ASSERT_TRUE(host->loadState(WithRowZeroTaken(host->saveState())));
    }
    // The shown window of the learn menu's size (the menu has no name), 0 when none shows.
    unsigned long MenuWindow() const
    {
        FILE* pipe = popen("xdotool search --onlyvisible --name '' 2>/dev/null", "r");
        if (pipe == nullptr)
            return 0;
        unsigned long found = 0;
        char line[64] = {};
        while (found == 0 && std::fgets(line, sizeof line, pipe) != nullptr)
        {
            const unsigned long window = std::strtoul(line, nullptr, 10);
            XInput::Geometry geometry;
            if (XInput::WindowGeometry(window, geometry) && geometry.width == attach.menuWidth &&
                geometry.height == attach.menuHeight)
                found = window;
        }
        pclose(pipe);
        return found;
    }
    // Controller row `row` as the host's state carries it: {enabled, name, channel, number}, with
    // the record's defaults for attributes left out; empty when the state has no such element.
    std::vector<std::string> Row(int32_t row)
    {
        const XmlNode document = StateDocument(host->saveState());
        const XmlNode* controllers = document.child("Controllers");
        const XmlNode* record =
            controllers != nullptr ? controllers->child("Controller" + std::to_string(row)) : nullptr;
        if (record == nullptr)
            return {};
        const auto or_ = [&](const char* key, const char* absent) {
            const std::string v = record->value(key);
            return v == "(missing)" ? std::string(absent) : v;
        };
        return {or_("Enabled", "0"), or_("ParameterName", ""), or_("Channel", "0"), or_("Controller", "1")};
    }
    // The controller side's "Learn" as the window on the screen shows it.
    Crop LearnPicture(unsigned long window)
    {
        int32_t width = 0, height = 0;
        const std::vector<uint32_t> pixels = KWindowsPicture::Read(window, width, height);
        Crop crop;
        const Rect& r = attach.learnRect;
        if (pixels.empty() || r.right >= width || r.bottom >= height)
            return crop;
        for (int32_t y = r.top; y <= r.bottom; ++y)
            for (int32_t x = r.left; x <= r.right; ++x)
                crop.push_back(pixels[size_t(y) * size_t(width) + size_t(x)] & 0x00FFFFFFu);
        return crop;
    }

    AttachPlaces attach;
};

INSTANTIATE_TEST_SUITE_P(Product, AttachInHostWindow, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3),
                         KindTestName);

// VST3 hosts deliver controllers and the pitch wheel through the MIDI-mapping parameters, which
// carry no channel: those arrive on channel 1.
TEST_P(AttachInHostWindow, TheLearnMenuOpensTheWindowAtItsRowLearningUntilLearnIsOff)
{
    const bool vst3 = kind() == PluginKind::Vst3;
    const std::string multi = KMultiParameterHostParameters::GroupText(0).ToUTF8();
    const std::vector<std::string> taken = Row(0);
    ASSERT_EQ(taken, (std::vector<std::string>{"1", kTakenName, "0", std::to_string(kTakenSource)}));
    ASSERT_TRUE(Row(kAttachedRow).empty());

    InHostWindow([&](unsigned long window, const Pump& pump) {
        ASSERT_TRUE(XInput::Run("mousemove --sync --window " + std::to_string(window) + " " +
                                std::to_string(places.strip0.x) + " " + std::to_string(places.strip0.y) + " click 3"));
        unsigned long menu = 0;
        ASSERT_TRUE(PumpUntil(pump, [&] { return (menu = MenuWindow()) != 0; }))
            << "the right click opened the learn menu";
        PumpFor(pump, 70);  // the menu takes no pointer input at first
        ASSERT_TRUE(XInput::Click(menu, attach.attachRow.x, attach.attachRow.y));
        const unsigned long settings = ShownWindow(pump, kMIDISettings);
        ASSERT_NE(settings, 0u) << "the MIDI settings window showed";

        // The free row took the multiparameter, with the default source; row 0 kept its own.
        EXPECT_EQ(Row(kAttachedRow), (std::vector<std::string>{"1", multi, "0", "1"}));
        EXPECT_EQ(Row(0), taken);
        EXPECT_EQ(LearnPicture(settings), attach.learnLit) << "\"Learn\" is lit";

        const struct
        {
            uint8_t status, data1, data2;
            const char* channel;
            const char* number;
        } steps[] = {
            {0xB2, 7, 100, vst3 ? "1" : "3", "7"},        // a controller: its number and channel
            {0xB0, 74, 3, "1", "74"},                     // every further one reassigns
            {0x94, 60, 100, "5", "131"},                  // a note on channel 5: "Velocity (on)"
            {0xE1, 0x00, 0x50, vst3 ? "1" : "2", "129"},  // the pitch wheel on channel 2
            {0xB3, 10, 64, vst3 ? "1" : "4", "10"},       // and again a controller
        };
        for (const auto& step : steps)
        {
            SendMidi(pump, step.status, step.data1, step.data2);
            const std::vector<std::string> expected{"1", multi, step.channel, step.number};
            EXPECT_TRUE(PumpUntil(pump, [&] { return Row(kAttachedRow) == expected; }))
                << "status " << int(step.status) << ": " << Row(kAttachedRow)[2] << "/" << Row(kAttachedRow)[3];
            EXPECT_EQ(Row(0), taken) << "a row that does not learn keeps its source";
        }

        // "Learn" off by a click: a further controller changes nothing.
        ASSERT_TRUE(XInput::Click(settings, attach.learn.x, attach.learn.y));
        EXPECT_TRUE(PumpUntil(pump, [&] { return LearnPicture(settings) == attach.learnOff; })) << "\"Learn\" is off";
        const std::vector<std::string> learned = Row(kAttachedRow);
        SendMidi(pump, 0xB5, 11, 64);
        PumpFor(pump, 20);
        EXPECT_EQ(Row(kAttachedRow), learned) << "with Learn off nothing is learned";
        EXPECT_EQ(Row(0), taken);

        ASSERT_TRUE(XInput::Click(settings, attach.ok.x, attach.ok.y));
        EXPECT_TRUE(PumpUntil(pump, [] { return !XInput::Shown(kMIDISettings); })) << "OK closes the window";
    });
    // The learned source stays the instance's, in its state.
    EXPECT_EQ(Row(kAttachedRow), (std::vector<std::string>{"1", multi, vst3 ? "1" : "4", "10"}));
}

}  // namespace
