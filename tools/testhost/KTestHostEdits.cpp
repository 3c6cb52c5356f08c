/*
 * Appends each reported event to one list and tracks open gestures beside it. An event that breaks
 * the gesture order is still recorded; it only raises the fault count.
 */
#include "testhost/KTestHostEdits.h"

#include "testhost/KTestHostText.h"

namespace KTestHost
{

void EditRecorder::begin(uint32_t id)
{
    if (open.count(id) != 0)
        ++faults;
    open.insert(id);
    list.push_back({EditEvent::Begin, id, 0.0});
}

void EditRecorder::perform(uint32_t id, double value)
{
    if (open.count(id) == 0)
        ++faults;
    list.push_back({EditEvent::Perform, id, value});
}

void EditRecorder::end(uint32_t id)
{
    // Erasing through the iterator removes one entry, where erasing by id would remove every
    // nested begin: begin 3, begin 3, end 3 leaves one gesture open and one fault.
    auto it = open.find(id);
    if (it == open.end())
        ++faults;
    else
        open.erase(it);
    list.push_back({EditEvent::End, id, 0.0});
}

// The flags share the unsigned id field, so -1 reads back as 4294967295.
void EditRecorder::restart(int32_t flags) { list.push_back({EditEvent::Restart, static_cast<uint32_t>(flags), 0.0}); }

void EditRecorder::clear()
{
    list.clear();
    open.clear();
    faults = 0;
}

std::string EditRecorder::describe() const
{
    std::string text;
    for (const EditEvent& e : list)
    {
        switch (e.kind)
        {
        case EditEvent::Begin: text += "begin " + FormatInteger(e.id); break;
        case EditEvent::Perform: text += "perform " + FormatInteger(e.id) + " " + FormatNumber(e.value); break;
        case EditEvent::End: text += "end " + FormatInteger(e.id); break;
        case EditEvent::Restart: text += "restart " + FormatInteger(e.id); break;
        }
        text += "\n";
    }
    return text;
}

}  // namespace KTestHost
