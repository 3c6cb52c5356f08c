// The "MIDI settings" window over a product host whose editor is open in memory, as its tests open
// it and let it settle.
//
//     class MyWindow : public KTestMIDISettings::Fixture {};
//     TEST_F(MyWindow, Opens)
//     {
//         KKelvaneAudioEffectPlugin& host = Open();
//         Editor& window = OpenFromMenu(host);
//     }
#pragma once

#include <cstdint>

#include "common/KTestProductEditor.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterControllerEditor.h"
#include "shell/KKelvaneAudioEffectPlugin.h"

namespace KTestMIDISettings
{

class Fixture : public KTestProductEditor::Fixture
{
protected:
    using Editor = KAudioEffectPluginToAudioPluginAdapter::ControllerEditor;

    // The window as the main menu opens it, ready for pointer input.
    Editor& OpenFromMenu(KKelvaneAudioEffectPlugin& host)
    {
        host.OpenControllerEditor(-1, false);
        Settle();
        EXPECT_NE(host.controllerEditor, nullptr);
        return *host.controllerEditor;
    }
    // A new window takes no pointer input at first: the queue runs, the quiet time passes, the
    // queue runs again.
    void Settle()
    {
        Pump();
        Headless()->AdvanceTime(500);
        Pump();
    }
};

}  // namespace KTestMIDISettings
