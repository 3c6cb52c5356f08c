#pragma once
// The fuzzing suites' product with its windows open: the editor opened by the host, band 3's
// window, the first multiparameter editor and the MIDI settings (last, so that they lie above the
// others and their preset bar takes the clicks), all by posted input; and steps inside modal
// loops, each run once its own readiness holds.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "integration/acceptance/KAcceptanceSupport.h"
#include "presets/KBaseStyleConfiguration.h"
#include "ui/controls/KColorEditor.h"

namespace KHostile
{

// The style configuration the main menu opens, and the colour editor its colour buttons open.
inline KBaseStyleConfiguration* StyleWindow() { return KTestModal::ShownRoot<KBaseStyleConfiguration>(); }
inline KColorEditor* ColourEditor() { return KTestModal::ShownRoot<KColorEditor>(); }

// One step inside a modal loop: it runs once `ready` holds (null: at once).
using KAcceptance::Step;

class WindowsOpen : public KAcceptance::Fixture
{
protected:
    void SetUp() override
    {
        KAcceptance::Fixture::SetUp();
        if (!HasFatalFailure())
            OpenEditorAndWindows();
    }
    void OpenEditorAndWindows()
    {
        ASSERT_TRUE(OpenEditor());
        Settle();
        SetParameter(KProduct::BandParameter(2, KProduct::FieldEnable), 1.0);
        ASSERT_NE(band = OpenBandWindow(), nullptr);
        ASSERT_NE(multiParameter = OpenMultiParameterEditor(0), nullptr);
        ASSERT_NE(midi = OpenMIDISettings(), nullptr);
    }
    // The same inside the style configuration, which the main menu opens.
    void InStyleConfiguration(std::vector<Step> steps, std::function<void()> dry)
    {
        RunModalSteps([this] { ChooseMainMenu(KKelvaneAudioEffectPlugin::MenuStyle); }, std::move(steps),
                      std::move(dry));
    }

    KControl* band = nullptr;
    KControl* multiParameter = nullptr;
    KControl* midi = nullptr;
};

}  // namespace KHostile
