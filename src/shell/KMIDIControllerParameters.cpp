/*
 * Names and registers the automation parameters of the MIDI controllers, then those of the note
 * controllers. Create walks both tables and passes each parameter description by reference to
 * Make, which puts the numbered prefix before the name in place and hands it to the factory.
 * Create should therefore run once per set of tables: a second run would give "Controller 1
 * Controller 1 Enabled".
 */
#include "shell/KMIDIControllerParameters.h"

#include "plugin/KParameter.h"
#include "shell/KMIDIControllers.h"

namespace
{
void Make(KAutomationRegistry& plugin, KParameterInfo& info, const KString& prefix, const KString& group)
{
    info.name = prefix + info.name;
    // Identifiers are plain concatenations of prefix and name: the group's prefix carries the
    // join, so the identifier reads "MIDI controllers - Controller 1 Enabled".
    KParameterFactory::CreateCustomParameter(plugin, info, group + " - ", KMIDIControllerParameters::FlagWord);
}
}  // namespace

void KMIDIControllerParameters::Create(KAutomationRegistry& plugin, KMIDIControllers& tables)
{
    const KString controllerGroup("MIDI controllers");
    for (int32_t n = 1; n <= KMIDIControllers::Count; ++n)
    {
        // Names count from 1 and the table from 0, so "Controller 1 " belongs to controllers[0].
        KController& c = tables.controllers[n - 1];
        const KString prefix = KString::Printf("Controller %d ", static_cast<int>(n));
        Make(plugin, c.Enabled, prefix, controllerGroup);
        Make(plugin, c.Value, prefix, controllerGroup);
        Make(plugin, c.MaxValue, prefix, controllerGroup);
        Make(plugin, c.Range, prefix, controllerGroup);
        Make(plugin, c.Invert, prefix, controllerGroup);
    }
    const KString noteGroup("MIDI note controllers");
    for (int32_t n = 1; n <= KMIDIControllers::Count; ++n)
    {
        KNoteController& c = tables.noteControllers[n - 1];
        const KString prefix = KString::Printf("Note controller %d ", static_cast<int>(n));
        Make(plugin, c.Enabled, prefix, noteGroup);
        Make(plugin, c.Value, prefix, noteGroup);
        Make(plugin, c.MaxValue, prefix, noteGroup);
    }
}
