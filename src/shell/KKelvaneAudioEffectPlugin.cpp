#include "shell/KKelvaneAudioEffectPlugin.h"

#include <algorithm>
#include <memory>

#include "core/KException.h"
#include "core/KLock.h"
#include "dsp/KFFT.h"
#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "equalizer/KEqualizerBandEditor.h"
#include "io/KFile.h"
#include "io/KModule.h"
#include "io/KStartup.h"
#include "plugin/KParameter.h"
#include "plugin/KPluginConfiguration.h"
#include "plugin/KStoreContext.h"
#include "presets/KAnalyzerSettingsWindow.h"
#include "presets/KAreasGraphEditor.h"
#include "presets/KBaseStyleConfiguration.h"
#include "presets/KColorEditorPresets.h"
#include "presets/KPresetManagerPluginGroup.h"
#include "presets/KSignalGeneratorEditor.h"
#include "presets/KSignalGeneratorParameterEditors.h"
#include "presets/KStepSequencerEditor.h"
#include "presets/windows/KPresetWindow.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "shell/KKelvaneAudioEffectPluginABCDEditor.h"
#include "shell/KMIDIControllerParameters.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KKeyboardControl.h"
#include "ui/controls/KSelector.h"
#include "ui/editors/KDocumentationWriter.h"
#include "ui/editors/KHelpViewer.h"
#include "ui/editors/KObjectParameterEditors.h"
#include "ui/lists/KClipboardManagerFiles.h"
#include "ui/lists/KEditMenu.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/lists/KValueMenu.h"
#include "ui/window/KWindowsEditorHost.h"
#include "ui/window/style/KStyleSettingsFile.h"
#include "ui/window/style/KTexturedStyle.h"

// ---------------------------------------------------------------- the product host

void KProductMultiParameterHost::SendAllAutomation(int32_t multiParameter)
{
    if (set == nullptr || multiParameter < 0 || multiParameter >= KMultiParameterSet::Count)
        return;
    if (KAutomationAdapter* adapter = (*set)[multiParameter].automationAdapter)
        adapter->SendAllAutomation();
}

KKelvaneAudioEffectPlugin::KKelvaneAudioEffectPlugin()
    : upsampling(KValueVariable<int>::WithValue(1), MinUpsampling, MaxUpsampling),
      midiControllers(*this, this),
      multiParameterHost(*this),
      multiParameters(&multiParameterHost)
{
    multiParameterHost.set = &multiParameters;
    upsampling.defaultValue = 1;
    upsampling.increment = 1;
    upsampling.largestIncrement = 1;
    upsampling.format = KString("{0}x");
    oversamplingFactor = upsampling.GetValue();
    // The equalizer reads no transport, so sub-blocks need none; the editor opens in mode 1
    // unless the configuration says otherwise.
    transportWanted = false;
    editorMode = 1;
    slotSwitchEvent.AddHandler(this, &KKelvaneAudioEffectPlugin::OnSlotSwitch);
    agcRefreshEvent.AddHandler(this, &KKelvaneAudioEffectPlugin::OnAGCRefresh);
}

// The host parameters point into the controller records and the multiparameters, which go
// before the shell: the editor and the parameters go first. Then the slot-switch event (it drops
// a switch still queued), then the shell.
KKelvaneAudioEffectPlugin::~KKelvaneAudioEffectPlugin()
{
    KGuarded(KHere(), [&] {
        if (effectHost != nullptr)
            DestroyEditor();
        ClearAutomationAdapters();
    });
}

void KKelvaneAudioEffectPlugin::Initialize(const KString& product, const KString& maker,
                                           KPluginInterfaceFunction interfaceFunction, int32_t editorWidth,
                                           int32_t editorHeight)
{
    // Before the effect is made: its transforms then find the plans measured by an earlier
    // process, and save the ones they measure. Without a home folder they are measured
    // for this process only.
    KGuarded(KHere(), [] { KFFT::SetPlanWisdomFile(KPluginConfiguration::GetProductFolder() + "/FFTWWisdom"); });
    KProductHostShell::Initialize(product, maker, interfaceFunction, editorWidth, editorHeight);
    KGuarded("KKelvaneAudioEffectPlugin::Initialize", [&] { settingsSlots.Fill(*this); });
}

void KKelvaneAudioEffectPlugin::Store(KXMLStorage& context)
{
    KXMLItem* item = context.GetCurrentItem();
    if (item == nullptr)
        return;
    const bool storing = context.IsStoring();
    KGuarded("Store", [&] {
        const KString upsamplingName("upsampling");
        if (storing)
        {
            item->SetAttributeInt(upsamplingName, upsampling.GetValue());
        }
        else if (item->FindAttribute(upsamplingName) >= 0)
        {
            // Host data: a factor outside 1..4 would divide by zero or size huge buffers.
            const int32_t factor = KPluginStateDocument::ReadInt(*item, upsamplingName, 1);
            upsampling.SetValue(std::clamp(factor, MinUpsampling, MaxUpsampling));
        }

        const KString hqName("hqupsampling");
        if (storing)
        {
            item->SetAttributeInt(hqName, highQualityResampling ? 1 : 0);
        }
        else
        {
            highQualityResampling = KPluginStateDocument::ReadInt(*item, hqName, 1) != 0;
            UpdateUpsamplingFactor();
        }

        // The editor's AGC button shows a copy of the switch, which follows at its next turn.
        int32_t agc = IsGainCompensationRequested() ? 1 : 0;
        KPluginStateDocument::StoreIntAlways(*item, storing, KString("AGC"), agc);
        if (!storing)
        {
            {
                KScopedLock settings(settingsLock);
                KScopedLock processing(processingLock);
                gainCompensationRequested = agc != 0;
            }
            GainCompensationChanged();
        }

        settingsSlots.Store(context);
    });
    // The controller tables keep their own master switches; the document reads and writes them
    // through the shell's switch record.
    shellSwitches.controllersEnabled = midiControllers.controllersEnabled;
    shellSwitches.noteControllersEnabled = midiControllers.noteControllersEnabled;
    KPluginStateDocument::StoreAdapterNodes(StateFields(), shellSwitches, context);
    if (!context.IsStoring())
    {
        // The MIDI handlers read them under the processing lock; a save leaves them alone.
        KScopedLock processing(processingLock);
        midiControllers.controllersEnabled = shellSwitches.controllersEnabled;
        midiControllers.noteControllersEnabled = shellSwitches.noteControllersEnabled;
    }
    // The effect reads the version of the document from the processing context while it loads
    // its own nodes.
    processState.trailing0 = stateVersion;
    KProductHostShell::Store(context);
}

void KKelvaneAudioEffectPlugin::StoreStandardSettings(KXMLStorage& context)
{
    // The active presets keep their edit mode and index in the shell; the document reads and
    // writes them through the switch record.
    shellSwitches.activePresetsEdit = activePresetsEdit;
    shellSwitches.currentActivePreset = currentActivePreset;
    KPluginStateDocument::StoreStandardSettings(StateFields(), shellSwitches, *this, context);
    activePresetsEdit = shellSwitches.activePresetsEdit;
    currentActivePreset = shellSwitches.currentActivePreset;
    if (!context.IsStoring())
        ValidateActivePresetIndex();
}

void KKelvaneAudioEffectPlugin::UpdateUpsamplingFactor()
{
    KScopedLock settings(settingsLock);
    KScopedLock editing(editorLock);
    KScopedLock processing(processingLock);
    const int32_t factor = std::clamp(upsampling.GetValue(), MinUpsampling, MaxUpsampling);
    if (factor != oversamplingFactor)
        SetOversamplingFactor(factor);
    else
        InitProcessing();
    UpdateReportedLatency();
}

void KKelvaneAudioEffectPlugin::OnChangePreset()
{
    KGuarded("OnChangePreset", [&] {
        const bool switched = settingsSlots.Switch(*this);
        // The selector shows the slot that is current (a failed switch put the request back).
        if (slotSelector != nullptr && (switched || settingsSlots.GetRequested() != slotSelector->GetSelectedIndex()))
            slotSelector->Actualise();
    });
}

bool KKelvaneAudioEffectPlugin::ProcessProgramChange(int32_t sampleOffset, double time, int32_t channel,
                                                     int32_t program)
{
    const bool handled = KProductHostShell::ProcessProgramChange(sampleOffset, time, channel, program);
    // The slots are chosen in the editor; without one a program change switches nothing. The
    // switch loads settings and re-initialises processing, which must not run inside a block, and
    // the requested slot belongs to the selector: only the slot is handed over. While one is
    // pending a newer program replaces it and no further wake-up is queued.
    if (programSelectsSlot.load(std::memory_order_acquire) && IsWindowSystemAvailable())
    {
        const int32_t slot =
            ((program % KSettingsSlots::SlotCount) + KSettingsSlots::SlotCount) % KSettingsSlots::SlotCount;
        if (pendingProgramSlot.exchange(slot, std::memory_order_acq_rel) < 0)
        {
            if (slotSwitchEvent.Post(KOnNotifyParams{}))
                GetEditorHost()->RequestUpdate();
            else
                pendingProgramSlot.store(-1, std::memory_order_release);
        }
    }
    return handled;
}

void KKelvaneAudioEffectPlugin::OnSlotSwitch(KOnNotifyParams*)
{
    const int32_t slot = pendingProgramSlot.exchange(-1, std::memory_order_acq_rel);
    // The editor may have gone since the program came.
    if (slot < 0 || editor == nullptr)
        return;
    // The selector writes the requested slot and notifies, which switches (OnSlotSelected); an
    // editor without the header's controls switches directly.
    if (slotSelector != nullptr)
        slotSelector->BindValue(slot, true);
    else
        settingsSlots.SetRequested(slot);
    OnChangePreset();
}

bool KKelvaneAudioEffectPlugin::InitializeKWindows()
{
    auto* host = dynamic_cast<KWindowsEditorHost*>(GetEditorHost());
    // A test's window system keeps its own style.
    if (host == nullptr)
        return KProductHostShell::InitializeKWindows();
    // The controls' own questions and error reports open the message windows from now on, and
    // the value controls' menus of steps and the edits' context menus open as menus, and the
    // clipboard managers' "load" and "save" ask for their file in the file dialog.
    KInstallMessageDialogs();
    KInstallValueMenus();
    KInstallEditMenus();
    KInstallClipboardManagerFiles();
    // A click on a multiparameter's strip button opens its editor window.
    MultiParameterEditor::Install();
    // The special parameters' editors bind to their adapters and repaint on host changes; the
    // signal generator's family is served by the presets layer's side.
    KInstallObjectParameterEditors();
    // Descriptions may hold signal generator editors.
    KInstallSignalGeneratorEditorCreator();
    KInstallSignalGeneratorParameterEditors();
    // The envelope graph menu's "Step sequencer" opens the step sequencer window.
    KInstallStepSequencerEditor();
    // The equalizer's areas open the "Area settings" window.
    KInstallAreasGraphEditor();
    // The analyser toolbar's "Settings" opens the "Analyzer settings" window.
    KAnalyzerSettingsWindow::Install();
    // Edits get the "Key" button of the on-screen keyboard, and text prompts a keyboard.
    KInstallOnScreenKeyboard();
    // The styles' Configure shows their configuration windows.
    KInstallStyleConfiguration();
    // New presets are named in the modal prompt of the preset windows.
    KInstallPresetWindows();
    // Colour editors get their presets ("kcolor"), preset bar and "Random" button.
    KInstallColorEditorPresets();
    // Parameter groups with presets get their "Random" button and preset bar.
    KInstallGroupPresetBars();
    // F1 and the caption Help buttons show the context help; Ctrl+Alt+Shift on a styled caption's
    // Help writes the window's documentation page.
    KInstallContextHelp();
    KStringList& sources = KGetGlobalStringList(KDocumentationSourceList);
    if (sources.Count() == 0)
        for (const char* name : {"GENDOC_EQ.txt", "GENDOC_MULTIPARAM.txt", "GENDOC_MIDI.txt"})
            sources.Add(KFile::JoinPath(KDocumentationWriter::GetSourceFolder(), KString(name)));
    // A style that cannot be made at all (not even from the built-in pack) raises inside the guarded
    // set-up, which then answers false.
    const bool made = host->Initialize(
        []() -> KStyle* { return KTexturedStyle::CreateFromSettingsFile(KStyleSettingsFile::GetDefaultPath()); });
    if (!made)
        KShowSystemWarning(KTranslate(KString("Could not load required resources. The software hasn't been installed "
                                              "correctly. Please reinstall the software and contact our support if "
                                              "it won't help.")));
    return made;
}

void KKelvaneAudioEffectPlugin::CreateEditorContents()
{
    BuildEditorHeader();
    // From now on a MIDI program selects a slot.
    programSelectsSlot.store(editor != nullptr, std::memory_order_release);
    if (editor == nullptr)
        return;
    editor->SetSize(defaultEditorSize.width, defaultEditorSize.height);
    if (editor->HasWindow() && dynamic_cast<KWindowsEditorHost*>(GetEditorHost()) != nullptr)
        KWindowsEditorHost::ArrangeContent(editor->GetWindow());
}

void KKelvaneAudioEffectPlugin::DestroyEditorContents()
{
    // Program changes stop selecting slots before the editor goes; one still pending is dropped.
    programSelectsSlot.store(false, std::memory_order_release);
    pendingProgramSlot.store(-1, std::memory_order_release);
    // The settings window shows and changes the editor's settings: it goes before them.
    CloseSettingsWindow();
    // Nothing points at the header's controls once they go; a menu still open goes first.
    slotSelector = nullptr;
    upsamplingSwitcher = nullptr;
    channelModeButton = nullptr;
    agcButton = nullptr;
    channelModeMenu.reset();
    mainMenu.reset();
    // Before the controls go: open gestures end, and nothing refreshes a control that went.
    editorBindings.Clear();
    KProductHostShell::DestroyEditorContents();
}

void KKelvaneAudioEffectPlugin::CloseEditorWindows()
{
    KProductHostShell::CloseEditorWindows();
    // A rebuild of the open editor (a channel mode or a preset applied from one of these windows)
    // leaves them where they are: they may be running the handler that asked for it.
    if (editorOpenFlag.load())
        return;
    CloseSettingsWindow();
    if (auto* equalizer = dynamic_cast<KEqualizerAudioEffectPlugin*>(effect))
        equalizer->processorPlugin.GetBandEditor().CloseBandWindow();
    if (KPresetWindow* presets = presetManager.GetPresetWindow(); presets != nullptr && presets->GetShownFlag())
        presets->CloseTree();
}

// ---------------------------------------------------------------- MIDI

bool KKelvaneAudioEffectPlugin::ProcessMIDIController(int32_t sampleOffset, double time, int32_t channel,
                                                      int32_t controller, double value)
{
    KProductHostShell::ProcessMIDIController(sampleOffset, time, channel, controller, value);
    midiControllers.OnController(channel, controller, value);
    return true;
}

bool KKelvaneAudioEffectPlugin::ProcessAftertouch(int32_t sampleOffset, double time, int32_t channel, int32_t note,
                                                  double value)
{
    const bool handled = KProductHostShell::ProcessAftertouch(sampleOffset, time, channel, note, value);
    midiControllers.OnAftertouch(channel, value);
    return handled;
}

bool KKelvaneAudioEffectPlugin::ProcessPitchBend(int32_t sampleOffset, double time, int32_t channel, double value)
{
    const bool handled = KProductHostShell::ProcessPitchBend(sampleOffset, time, channel, value);
    midiControllers.OnPitchBend(channel, value);
    return handled;
}

bool KKelvaneAudioEffectPlugin::ProcessNote(const KMIDINote& note)
{
    const bool handled = KProductHostShell::ProcessNote(note);
    midiControllers.OnNote(note);
    return handled;
}

void KKelvaneAudioEffectPlugin::PresetTriggerController(int32_t channel, int32_t number, double value)
{
    ProcessPresetTriggerController(channel, number, value);
}

void KKelvaneAudioEffectPlugin::PresetTriggerVelocity(int32_t channel, bool noteOn)
{
    if (KMIDIControllerHost::VelocityReachesTrigger(presetTrigger.enabled, presetTrigger.channel,
                                                    presetTrigger.controller, channel, noteOn))
        RequestPresetStep(+1);
}

void KKelvaneAudioEffectPlugin::AssignMultiParameterControllers()
{
    KString names[KMultiParameterSet::Count];
    for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
        names[i] = multiParameters[i].Name;
    midiControllers.AssignMultiParameterControllers(names, KMultiParameterSet::Count);
}

void KKelvaneAudioEffectPlugin::ValidateParameterReferences()
{
    multiParameters.ValidateTargets();
    for (KController& c : midiControllers.controllers)
        c.parameterIndex = midiControllers.FindParameter(c.ParameterName);
    for (KNoteController& n : midiControllers.noteControllers)
        n.parameterIndex = midiControllers.FindParameter(n.ParameterName);
}

void KKelvaneAudioEffectPlugin::CreateMIDIControllerParameters()
{
    KMIDIControllerParameters::Create(*this, midiControllers);
}

// ---------------------------------------------------------------- multiparameters

void KKelvaneAudioEffectPlugin::CreateMultiParameterParameters()
{
    KMultiParameterHostParameters::Create(*this, multiParameters, this);
}

bool KKelvaneAudioEffectPlugin::SyncSwitchingMultiParameters() { return multiParameters.SyncSwitching(); }

void KKelvaneAudioEffectPlugin::AdvanceMultiParameters(int32_t sampleCount) { multiParameters.Advance(sampleCount); }

void KKelvaneAudioEffectPlugin::SetMultiParametersSampleRate(double rate) { multiParameters.SetSampleRate(rate); }

void KKelvaneAudioEffectPlugin::LearnParameter(int32_t index, double value)
{
    KGuarded(KHere(), [&] { multiParameters.LearnParameter(index, value); });
}

void KKelvaneAudioEffectPlugin::InitProcessing_LockedPart()
{
    KProductHostShell::InitProcessing_LockedPart();
    midiControllers.heldNoteCount = 0;
}

void KKelvaneAudioEffectPlugin::OnMultiParameterAutomation(int32_t index)
{
    if (index < 0 || index >= KMultiParameterSet::Count)
        return;
    KGuarded(KHere(), [&] {
        KScopedLock hold(processingLock);
        multiParameters[index].Apply(false);
    });
}

void KKelvaneAudioEffectPlugin::GenerateRandomSettingsForMultiParameters(double amount)
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::GenerateRandomSettingsForMultiParameters", [&] {
        KScopedLock settings(settingsLock);
        KScopedLock editing(editorLock);
        KScopedLock processing(processingLock);
        for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
        {
            KMultiParameter& m = multiParameters[i];
            if (m.Name.IsEmpty())
                continue;
            m.Value.Randomize(true, amount);
            m.SetValue(m.Value.floatValue.current);
            m.Apply(true);
        }
        InitProcessing();
        parametersChangedFlag.store(true);
    });
}

void KKelvaneAudioEffectPlugin::StoreControllers(KXMLStorage& context) { midiControllers.StoreControllers(context); }

void KKelvaneAudioEffectPlugin::StoreMultiParameters(KXMLStorage& context, KXMLItem& element)
{
    KXMLStorage inner(&element, context.IsStoring() ? 1 : 0);
    if (!context.IsStoring())
    {
        multiParameters.Store(inner);  // a load holds every lock already
        return;
    }
    // Mode, value and bank count are written under the processing lock (the editor's commands,
    // the blocks): a save on a host thread reads them under it too. The block waits for nothing:
    // it finds the settings lock of the save taken and plays silence meanwhile.
    KScopedLock processing(processingLock);
    multiParameters.Store(inner);
}

// ---------------------------------------------------------------- slots

void KKelvaneAudioEffectPlugin::StoreSlotSettings(KXMLItem& element, bool storing)
{
    if (storing)
        element.Clear();
    KXMLStorage context(&element, storing ? 1 : 0);
    StoreSettings(context);
}

KShellStateFields KKelvaneAudioEffectPlugin::StateFields()
{
    return KShellStateFields{
        *this,           stateVersion,      presetTrigger.enabled, presetTrigger.controller, presetTrigger.channel,
        maxLFOBlockSize, currentPresetIndex};
}

void KKelvaneAudioEffectPlugin::SlotLoaded() { SendAllParametersToHost(); }

// ---------------------------------------------------------------- shared by both host roads

KAudioPlugin* KCreateProductHost(KPluginInterfaceFunction interfaceFunction)
{
    // Hosts may create instances on several threads at once; building a plug-in reads the module's
    // shared resource streams, which are not made for concurrent readers. Never taken under the
    // module lock.
    static KLock creation;
    KScopedLock serial(creation);
    KEnsureModule();
    auto host = std::make_unique<KKelvaneAudioEffectPlugin>();
    host->Initialize(KString(KProductName), KString(KMakerName), interfaceFunction, KDefaultEditorWidth,
                     KDefaultEditorHeight);
    return host.release();
}

KAudioPlugin* KCreateProductHost() { return KCreateProductHost(&KEqualizerAudioEffectInterface); }

KModuleInstanceHold::KModuleInstanceHold(int32_t road) : road_(road) { KAddModuleInstance(road_); }

KModuleInstanceHold::~KModuleInstanceHold() { KRemoveModuleInstance(road_); }
