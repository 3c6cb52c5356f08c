#pragma once
// What the windows' tests read from and send to the product through the test host while its MIDI
// settings window learns: the source of controller record 0 as the host's state carries it, one
// block carrying a MIDI message, and the messages the window learns from the menu on.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "integration/KProductSupport.h"

namespace KHostLearn
{

using KProduct::PluginHost;
using KProduct::XmlNode;
using Source = std::pair<std::string, std::string>;  // {channel, number}

// The first element of the name anywhere in the state document (depth first), or null.
inline const XmlNode* Element(const XmlNode& node, const std::string& name)
{
    if (node.name == name)
        return &node;
    for (const XmlNode& child : node.children)
        if (const XmlNode* found = Element(child, name))
            return found;
    return nullptr;
}

// The source of controller record 0 as the host's state carries it, with the record's defaults for
// attributes left out.
inline Source Source0(PluginHost& host)
{
    const XmlNode document = KProduct::StateDocument(host.saveState());
    const XmlNode* record = Element(document, "Controller0");
    if (record == nullptr)
        return {"0", "1"};
    const std::string channel = record->value("Channel"), number = record->value("Controller");
    return {channel == "(missing)" ? "0" : channel, number == "(missing)" ? "1" : number};
}

// One block of silence with the message in it.
inline void ProcessWithMidi(PluginHost& host, int frames, uint8_t status, uint8_t data1, uint8_t data2)
{
    KTestHost::MidiMessage message;
    message.bytes[0] = status;
    message.bytes[1] = data1;
    message.bytes[2] = data2;
    host.queueMidi(message);
    const size_t count = size_t(frames);
    std::vector<float> in(count, 0.0f), outL(count), outR(count);
    const float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    host.process(inputs, outputs, frames);
}

// A message the host sends and the source record 0 then has.
struct Step
{
    uint8_t status, data1, data2;
    Source expected;
};

// With "Learn" lit on the first row: a controller writes its number and channel, a note 131
// ("Velocity (on)") and the pitch wheel 129, each replacing the last. VST3 hosts deliver
// controllers and the pitch wheel through the MIDI-mapping parameters, which carry no channel:
// those arrive on channel 1.
inline std::vector<Step> LearnSteps(bool vst3)
{
    return {
        {0xB2, 7, 100, {vst3 ? "1" : "3", "7"}},        // a controller: its number and channel
        {0x94, 60, 100, {"5", "131"}},                  // a note on channel 5: "Velocity (on)"
        {0xE1, 0x00, 0x50, {vst3 ? "1" : "2", "129"}},  // the pitch wheel on channel 2
        {0xB0, 10, 64, {"1", "10"}},                    // and again a controller
    };
}

}  // namespace KHostLearn
