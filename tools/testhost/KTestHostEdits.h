#pragma once
// Records what a plug-in tells its host about parameter edits: gesture starts and ends, value
// changes (VST3 performEdit, VST 2.4 audioMasterAutomate) and restart requests, in arrival order.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace KTestHost
{

struct EditEvent
{
    enum Kind
    {
        Begin,
        Perform,
        End,
        Restart
    };
    Kind kind = Perform;
    uint32_t id = 0;     // parameter; the restart flags for Restart
    double value = 0.0;  // normalised value for Perform
    friend bool operator==(const EditEvent&, const EditEvent&) = default;
};

class EditRecorder
{
public:
    void begin(uint32_t id);
    void perform(uint32_t id, double value);
    void end(uint32_t id);
    void restart(int32_t flags);
    void clear();

    const std::vector<EditEvent>& events() const { return list; }
    // Value changes that came outside a begin/end pair of their parameter, ends without a begin, and
    // begins of a parameter already begun.
    int outOfGesture() const { return faults; }
    // Parameters begun and not yet ended.
    size_t openGestures() const { return open.size(); }
    // One line per event: "begin 3", "perform 3 0.75", "end 3", "restart 8".
    std::string describe() const;

private:
    std::vector<EditEvent> list;
    std::multiset<uint32_t> open;
    int faults = 0;
};

}  // namespace KTestHost
