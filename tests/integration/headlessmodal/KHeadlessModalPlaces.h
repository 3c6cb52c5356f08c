#pragma once
// Where the modal rows click, measured inside the test program on the product's own classes
// without a display: "Auto-gain" in "Multiparameter 1" as the strip opens it for
// ThreeTargetsInFourBanks, the Cancel button of the progress window the command shows, and "Yes" of
// the question its Cancel asks, each window made as the product makes it.
#include <memory>

#include "integration/headlesswindows/KHeadlessWindowsRowPlaces.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KOutputGainJob.h"
#include "ui/controls/KProgressWindow.h"
#include "ui/lists/KMessageDialogWindow.h"

namespace KHeadlessModalPlaces
{

using KEditorPlaces::Point;

struct Places
{
    bool measured = false;
    Point autoGain;  // in "Multiparameter 1"
    Point cancel;    // in the command's progress window
    Point yes;       // in the question "Are you sure you want to cancel the operation?"
};

class Probe : public KHeadlessWindowsPlaces::Probe
{
public:
    Places Measure()
    {
        Places places;
        const KWindowsPlaces::Places& windows = KWindowsPlaces::Measured();
        SetUp();
        KKelvaneAudioEffectPlugin& host = Make();
        OpenEditor(host);
        const auto state =
            KTestXML::ParseXml("<settings><MultiParameters>" + KHeadlessWindowsPlaces::ThreeTargetsInFourBanks() +
                               "</MultiParameters></settings>");
        host.LoadStateFrom(*state);
        Pump();
        KControl* root = Root(host);
        if (root != nullptr && windows.measured)
        {
            Click(root, windows.strip0.x, windows.strip0.y);
            Pump();
            if (auto* editor = dynamic_cast<KAudioEffectPluginToAudioPluginAdapter::MultiParameterEditor*>(
                    host.GetOpenMultiParameterEditor(0)))
            {
                places.autoGain = MiddleOf(InWindow(Find(editor, "Auto-gain")));
                // The command's window: the same text, range and buttons.
                auto progress = std::make_unique<KProgressWindow>(
                    KContentDataRef(KTranslate(KString(KOutputGainJob::InfoText)), KContentDataRef::ValueDisplayWord),
                    editor, 0.0, double(KAdapterMultiParameter::AutoGainStepsPerBank * 4), 0.0, true, 1, KString());
                progress->Show(editor);
                Pump();
                places.cancel = MiddleOf(InWindow(progress->GetCancelButton()));
                // The question as the framework's dialogs make it: "Yes", then "No" the default.
                KMessageDialogWindow question(
                    progress.get(), KTranslate(KString("Question")),
                    KContentDataRef(KTranslate(KString("Are you sure you want to cancel the operation?")),
                                    KContentDataRef::ValueDisplayWord),
                    KContentDataRef::FromStdBitmap(KStdBitmapQuestion, 0), 2, 1);
                const char* texts[] = {"Yes", "No"};
                const int32_t icons[] = {KStdIconOk, KStdIconClose};
                for (int32_t i = 0; i < 2; ++i)
                {
                    KContentDataRef content = KContentDataRef::FromTextAndIcon(KTranslate(KString(texts[i])), icons[i],
                                                                               KContentData::PictureLeft);
                    content.Edit().textFormat = 1;
                    question.GetButton(i)->SetContent(content);
                }
                question.Show(progress.get());
                Pump();
                places.yes = MiddleOf(InWindow(question.GetButton(0)));
                question.CloseTree();
                Pump();
                progress.reset();
                Pump();
            }
        }
        places.measured = places.autoGain.x >= 0 && places.cancel.x >= 0 && places.yes.x >= 0;
        TearDown();
        return places;
    }
};

// Measured once per program.
inline const Places& Measured()
{
    static const Places places = KWindowsPlaces::MeasureWithoutDisplay(&Probe::Measure);
    return places;
}

}  // namespace KHeadlessModalPlaces
