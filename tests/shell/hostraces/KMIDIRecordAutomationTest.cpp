// A VST3 host automates the MIDI records' host parameters ("Controller n Value" and the rest) and
// sends its MIDI entries on its audio thread while other threads hold the tables' lock: a host
// thread loading states, the MIDI settings window following and editing the records. The audio
// thread never waits for them: a change that finds the lock taken is kept and applied at a later
// block, so none is lost. Built for the thread sanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "common/KTestControllerState.h"
#include "common/KTestHeldLock.h"
#include "common/KTestProductEditor.h"
#include "platform/vst3/EventList.h"
#include "platform/vst3/ParameterChanges.h"
#include "plugin/vst3/KAudioPluginVST3Adapter.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterControllerEditor.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KPanel.h"

namespace
{

using namespace KVst3;
using Editor = KAudioEffectPluginToAudioPluginAdapter::ControllerEditor;

// The product host behind a VST3 adapter, with its audio buses.
class Vst3Product
{
public:
    Vst3Product() : adapter(new KAudioPluginVST3Adapter(KCreateProductHost()))
    {
        EXPECT_EQ(adapter->initialize(nullptr), kResultOk);
        host = dynamic_cast<KKelvaneAudioEffectPlugin*>(adapter->GetPlugin());
        EXPECT_NE(host, nullptr);
        if (host != nullptr)
            host->InitProcessing();
        for (int32 c = 0; c < 2; ++c)
        {
            in[c].assign(Frames, 0.0f);
            out[c].assign(Frames, 0.0f);
            inPointers[c] = in[c].data();
            outPointers[c] = out[c].data();
        }
    }
    ~Vst3Product()
    {
        adapter->terminate();
        adapter->release();
    }
    Vst3Product(const Vst3Product&) = delete;
    Vst3Product& operator=(const Vst3Product&) = delete;

    // [audio] One block carrying the changes (and the events).
    tresult Block(IParameterChanges* changes, IEventList* events = nullptr)
    {
        AudioBusBuffers input{};
        input.numChannels = 2;
        input.channelBuffers32 = inPointers;
        AudioBusBuffers output{};
        output.numChannels = 2;
        output.channelBuffers32 = outPointers;
        ProcessData data{};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = Frames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;
        data.inputParameterChanges = changes;
        data.inputEvents = events;
        return adapter->process(data);
    }
    // The host index (and VST3 identifier) of a MIDI record's parameter.
    ParamID Id(const char* identifier) const
    {
        const int32_t index = host->FindParameterByID(KString::FromUTF8(identifier));
        EXPECT_GE(index, 0) << identifier;
        return static_cast<ParamID>(index);
    }

    static constexpr int32 Frames = 64;
    KAudioPluginVST3Adapter* adapter;
    KKelvaneAudioEffectPlugin* host = nullptr;

private:
    std::vector<float> in[2];
    std::vector<float> out[2];
    float* inPointers[2] = {};
    float* outPointers[2] = {};
};

// A state whose first rows follow n: enabled, controller n % 120 on channel 1 + n % 16.
void LoadState(KKelvaneAudioEffectPlugin& host, int32_t n)
{
    KTestControllerState::Rows rows;
    rows.notesEnabled = n % 2 != 0;
    rows.channel = 1 + n % 16;
    rows.controller = n % 120;
    rows.value = (n % 100) / 100.0;
    rows.note = n % 128;
    KTestControllerState::Load(host, rows);
}

// A raw controller message at sample 5, its bytes the caller's.
Event RawEvent(uint8* bytes)
{
    Event raw{};
    raw.type = kDataEvent;
    raw.sampleOffset = 5;
    raw.data.size = 3;
    raw.data.bytes = bytes;
    return raw;
}

// Runs one block on an audio thread while another thread holds the settings lock; the block must
// return without waiting for it. `whileHeld` runs before the lock is given back.
template <class F>
void BlockWhileTheSettingsLockIsHeld(Vst3Product& product, IParameterChanges* changes, IEventList* events,
                                     F&& whileHeld)
{
    tresult result = kInternalError;
    KTestHeldLock::RunWhileHeld(
        product.host->settingsLock, [&] { result = product.Block(changes, events); }, whileHeld);
    ASSERT_EQ(result, kResultOk);
}

class MIDIRecordAutomation : public KTestProductEditor::Fixture
{
};

TEST_F(MIDIRecordAutomation, AudioThreadChangesRaceNeitherStateLoadsNorTheSettingsWindow)
{
    Vst3Product product;
    ASSERT_NE(product.host, nullptr);
    KKelvaneAudioEffectPlugin& host = *product.host;
    OpenEditor(host);
    host.OpenControllerEditor(0, false);
    Pump();
    ASSERT_NE(host.controllerEditor, nullptr);
    Editor& editor = *host.controllerEditor;

    const ParamID value1 = product.Id("MIDI controllers - Controller 1 Value");
    const ParamID max2 = product.Id("MIDI controllers - Controller 2 MaxValue");
    const ParamID enabled3 = product.Id("MIDI controllers - Controller 3 Enabled");
    const ParamID noteValue1 = product.Id("MIDI note controllers - Note controller 1 Value");

    constexpr int32_t kLoads = 300;
    std::atomic<bool> loading{true};
    std::atomic<int32_t> blocks{0};
    std::thread audio([&] {
        ParameterChanges changes(16, 4);
        EventList events(16);
        for (int32_t b = 0; loading.load() || b < 50; ++b)
        {
            changes.clear();
            events.clear();
            int32 index = 0;
            const double x = (b % 97) / 96.0;
            for (ParamID id : {value1, max2, enabled3, noteValue1})
                changes.addParameterData(id, index)->addPoint(0, x, index);
            // A MIDI entry (controller 7) and a note: both reach the records' handlers.
            changes.addParameterData(KAudioPluginVST3Adapter::ControllerFirstID + 7, index)->addPoint(0, x, index);
            Event note{};
            if (b % 2 == 0)
            {
                note.type = kNoteOnEvent;
                note.noteOn.pitch = static_cast<int16>(40 + b % 40);
                note.noteOn.velocity = 0.5f;
            }
            else
            {
                note.type = kNoteOffEvent;
                note.noteOff.pitch = static_cast<int16>(40 + (b - 1) % 40);
            }
            events.addEvent(note);
            EXPECT_EQ(product.Block(&changes, &events), kResultOk);
            blocks.store(b + 1);
        }
    });
    std::thread loader([&] {
        for (int32_t n = 0; n < kLoads; ++n)
            LoadState(host, n);
        loading.store(false);
    });
    KButton* learn = dynamic_cast<KButton*>(Find(Find(editor.GetControllersPanel(), "MIDI"), "Learn"));
    ASSERT_NE(learn, nullptr);
    int32_t turn = 0;
    while (loading.load())
    {
        host.ProcessUpdate();
        editor.Invalidate();
        Pump();
        Headless()->AdvanceTime(500);
        if (turn++ % 3 == 0)
        {
            const KRect box = editor.GetControllerList()->GetCheckBoxRect(turn % 5);
            Click(editor.GetControllerList(), (box.left + box.right) / 2, (box.top + box.bottom) / 2);
        }
        else
            Click(learn);
    }
    loader.join();
    audio.join();
    EXPECT_GE(blocks.load(), 50);
    host.CloseControllerEditor();
    Pump();
    host.SetEditorOpen(false);
    host.DestroyEditor();
    Pump();
}

// Another thread holds the settings lock (as a state load does) while a block brings a change of a
// record's own parameter, a MIDI entry and a raw MIDI controller: the block returns without
// waiting, nothing has reached the records yet, and the first block once the lock is free hands
// all of them on.
TEST_F(MIDIRecordAutomation, ChangesOfABlockThatFindsTheSettingsLockTakenArriveAtTheNextBlock)
{
    Vst3Product product;
    ASSERT_NE(product.host, nullptr);
    KKelvaneAudioEffectPlugin& host = *product.host;
    KMIDIControllers& tables = host.midiControllers;
    // Records 0 and 1 drive parameters 0 and 1 from controllers 7 and 8 (any channel), over the
    // whole range.
    const int32_t targets[2] = {0, 1};
    for (int32_t row = 0; row < 2; ++row)
        KTestControllerState::BindController(tables, row, 7 + row, targets[row]);
    const double before[2] = {host.GetParameter(targets[0]), host.GetParameter(targets[1])};
    const ParamID value3 = product.Id("MIDI controllers - Controller 3 Value");

    ParameterChanges changes(8, 2);
    EventList events(8);
    int32 index = 0;
    changes.addParameterData(value3, index)->addPoint(0, 0.25, index);
    changes.addParameterData(KAudioPluginVST3Adapter::ControllerFirstID + 7, index)->addPoint(3, 0.5, index);
    uint8 controller8[3] = {0xB0, 8, 100};
    Event raw = RawEvent(controller8);
    events.addEvent(raw);
    BlockWhileTheSettingsLockIsHeld(product, &changes, &events, [&] {
        EXPECT_DOUBLE_EQ(tables.controllers[2].Value.floatValue.current, 0.0);
        EXPECT_DOUBLE_EQ(host.GetParameter(targets[0]), before[0]);
        EXPECT_DOUBLE_EQ(host.GetParameter(targets[1]), before[1]);
    });
    // The host's event list is its own again after the block: the kept event holds a copy.
    controller8[2] = 1;

    // The next block carries nothing of its own.
    EXPECT_EQ(product.Block(nullptr), kResultOk);
    EXPECT_DOUBLE_EQ(tables.controllers[2].Value.floatValue.current, 0.25);
    EXPECT_NEAR(host.GetParameter(targets[0]), 0.5, 1e-6);
    EXPECT_NEAR(host.GetParameter(targets[1]), 100.0 / 127.0, 1e-6);
    // Handed on once: a later change of the parameter is not undone by a kept one.
    ParameterChanges later(8, 2);
    later.addParameterData(value3, index)->addPoint(0, 0.75, index);
    EXPECT_EQ(product.Block(&later), kResultOk);
    EXPECT_EQ(product.Block(nullptr), kResultOk);
    EXPECT_DOUBLE_EQ(tables.controllers[2].Value.floatValue.current, 0.75);
}

// Switched off and on again, the plug-in forgets the MIDI events a block kept back (a note must
// not sound long after it was played) but keeps the newest parameter values.
TEST_F(MIDIRecordAutomation, SwitchingOffForgetsKeptEventsButNotKeptChanges)
{
    Vst3Product product;
    ASSERT_NE(product.host, nullptr);
    KKelvaneAudioEffectPlugin& host = *product.host;
    KMIDIControllers& tables = host.midiControllers;
    KTestControllerState::BindController(tables, 0, 8, 1);
    const double before = host.GetParameter(1);
    const ParamID value3 = product.Id("MIDI controllers - Controller 3 Value");
    ParameterChanges changes(8, 2);
    EventList events(8);
    int32 index = 0;
    changes.addParameterData(value3, index)->addPoint(0, 0.25, index);
    uint8 controller8[3] = {0xB0, 8, 100};
    Event raw = RawEvent(controller8);
    events.addEvent(raw);
    BlockWhileTheSettingsLockIsHeld(product, &changes, &events, [] {});
    ASSERT_EQ(product.adapter->setActive(false), kResultOk);
    ASSERT_EQ(product.adapter->setActive(true), kResultOk);
    EXPECT_EQ(product.Block(nullptr), kResultOk);
    EXPECT_DOUBLE_EQ(tables.controllers[2].Value.floatValue.current, 0.25) << "the kept value still arrives";
    EXPECT_DOUBLE_EQ(host.GetParameter(1), before) << "the kept controller message was forgotten";
}

}  // namespace
