#pragma once
// KSignalGeneratorParameterEditors: the editor side of the signal generator's special parameters
// (the generator's four values, the step values and shapes, the transformations, the shape
// harmonics and the harmonics). It binds each adapter to the events of the KSignalGeneratorEditor
// in the adapter's editor slot, so that edits reach the host, and turns the adapters' refresh
// requests into a refresh of that editor posted to the user-interface thread. The object
// parameters' editor side hands it the kinds it does not know.
#include "plugin/KObjectParameters.h"

class KSignalGeneratorParameterEditors : public KSpecialParameterEditors
{
public:
    // [user-interface] Binds the adapter's handlers to the generator editor's events:
    //   signal generator: the four value controls, all four values;
    //   step values: the step's value; step shapes: the step's shape with its change;
    //   transformations: the advanced window, all four; the viewer, the phase;
    //   shape harmonics: level 2k, phase 2k + 1 of harmonic k;
    //   harmonics: "Random" and the generator window, the ten generator values; the bars of
    //   harmonic k, its level 2k + 10 and its phase 2k + 11.
    // Binding again binds once. Nothing for another kind or an empty slot.
    void Attach(ParameterSpecialMainBase& adapter) override;
    // [any thread] Posts the refresh of the adapter's editor to the user-interface thread (once
    // while one waits); the editor is not touched here. There the editor actualises and so does
    // its part the adapter shows: the step sequencer window for the step adapters, the harmonics
    // bars and the harmonics generator window for the harmonics, the viewer and the advanced
    // window for the others.
    void Refresh(ParameterSpecialMainBase& adapter) override;
};

// [host set-up] Installs the one side as the further side of the object parameters' editors;
// again installs nothing new.
void KInstallSignalGeneratorParameterEditors();
// [host set-up] Removes it again when it is the installed further side.
void KRemoveSignalGeneratorParameterEditors();
