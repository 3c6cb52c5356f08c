#pragma once
// A product state of the MIDI records for the host to load: the controllers' and the notes'
// switches, the first controller rows all enabled on one source driving parameter 0 with one
// value, and note row 0 enabled on one note driving parameter 0. BindController sets up one
// controller row directly.
#include <cstdint>

#include "io/KXMLItem.h"
#include "shell/KKelvaneAudioEffectPlugin.h"

namespace KTestControllerState
{

struct Rows
{
    bool controllersEnabled = true;
    bool notesEnabled = true;
    int32_t count = 3;  // controller rows 0 .. count - 1
    int32_t channel = 1;
    int32_t controller = 0;
    double value = 0.0;
    int32_t note = 0;
};

inline void Load(KKelvaneAudioEffectPlugin& host, const Rows& rows)
{
    KXMLItem settings(KString("settings"));
    settings.SetAttributeInt(KString("ControllersEnabled"), rows.controllersEnabled ? 1 : 0);
    settings.SetAttributeInt(KString("NoteControllersEnabled"), rows.notesEnabled ? 1 : 0);
    KXMLItem* controllers = settings.AddSubItem(KString("Controllers"));
    for (int32_t row = 0; row < rows.count; ++row)
    {
        KXMLItem* c = controllers->AddSubItem(KString::Printf("Controller%d", static_cast<int>(row)));
        c->SetAttributeInt(KString("Enabled"), 1);
        c->SetAttribute(KString("ParameterName"), host.GetParameterID(0));
        c->SetAttributeInt(KString("Channel"), rows.channel);
        c->SetAttributeInt(KString("Controller"), rows.controller);
        c->SetAttributeDouble(KString("Value"), rows.value);
        c->SetAttributeInt(KString("FullRange"), 4);
    }
    KXMLItem* notes = settings.AddSubItem(KString("NoteControllers"));
    KXMLItem* note = notes->AddSubItem(KString("NoteController0"));
    note->SetAttributeInt(KString("Enabled"), 1);
    note->SetAttribute(KString("ParameterName"), host.GetParameterID(0));
    note->SetAttributeInt(KString("Note"), rows.note);
    host.LoadStateFrom(settings);
}

// [settings lock free] Record `row` takes controller `number` of any channel to the target
// parameter over its whole range, the records switched on.
inline void BindController(KMIDIControllers& tables, int32_t row, int32_t number, int32_t target)
{
    KScopedLock lock(tables.GetLock());
    tables.controllersEnabled = true;
    KController& c = tables.controllers[row];
    c.SetEnabled(true);
    c.parameterIndex = target;
    c.controller = number;
    c.channel = 0;
    c.rangeMode = KRangeInterval;
    c.Value.floatValue.current = 0.0;
    c.MaxValue.floatValue.current = 1.0;
}

}  // namespace KTestControllerState
