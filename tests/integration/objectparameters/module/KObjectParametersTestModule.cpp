// A small plug-in built only with the tests, for the special parameters and the parameter panel
// end to end: its effect passes audio through, declares an ADSR, an envelope and a signal
// generator as special descriptors and plain descriptors of every type and option; its editor
// shows an ADSR editor, an envelope in a graph editor and a signal generator editor, each bound to
// its adapters, and beside them the shell's parameter panel "MainPluginParameters" in the
// container "PluginParametersContainer". Besides the VST 2.4 entry it exports a few probes
// (KSpecialsTest*) that the test calls on the host's user-interface thread: they open the step
// sequencer window, click into it through the window system, edit the envelope, evaluate the ADSR,
// count on which thread the editors were refreshed and painted, find the panel's controls, read
// the descriptors, switch the parameter mode, run the window system's clock and count the
// plug-in's idle updates.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>

#include "core/KException.h"
#include "io/KModule.h"
#include "platform/vst2/KVST2Abi.h"
#include "platform/window/headless/KHeadlessSystem.h"
#include "plugin/KParameterInfo.h"
#include "plugin/KPlugin.h"
#include "plugin/KPluginSystem.h"
#include "plugin/vst2/KAudioPluginVSTAdapter.h"
#include "presets/KSignalGeneratorEditor.h"
#include "presets/KSignalGeneratorParameterEditors.h"
#include "presets/KStepSequencerEditor.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "shell/KPluginParametersExt.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KParameterControlBinding.h"
#include "ui/editors/KADSREditor.h"
#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/editors/KObjectParameterEditors.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindowsEditorHost.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutSide.h"

#define KSPECIALS_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{

// ---------------------------------------------------------------- where the editors ran

// The thread that built the editor contents: the host's user-interface thread.
std::atomic<std::thread::id> GuiThread{};

struct ThreadCount
{
    std::atomic<int32_t> onGui{0};
    std::atomic<int32_t> elsewhere{0};
    void Note()
    {
        if (std::this_thread::get_id() == GuiThread.load())
            ++onGui;
        else
            ++elsewhere;
    }
    void Reset()
    {
        onGui = 0;
        elsewhere = 0;
    }
};

enum Watched : int32_t
{
    WatchedGeneratorActualise = 0,
    WatchedADSRPaint = 1,
    WatchedGraphPaint = 2,
    WatchedCount = 3,
};
ThreadCount Counts[WatchedCount];

class WatchedGeneratorEditor : public KSignalGeneratorEditor
{
public:
    using KSignalGeneratorEditor::KSignalGeneratorEditor;
    void Actualise() override
    {
        Counts[WatchedGeneratorActualise].Note();
        KSignalGeneratorEditor::Actualise();
    }
};

class WatchedADSREditor : public KADSREditor
{
public:
    using KADSREditor::KADSREditor;
    void Paint(KDrawer* drawer) override
    {
        Counts[WatchedADSRPaint].Note();
        KADSREditor::Paint(drawer);
    }
};

class WatchedGraphEditor : public KGraphEditor
{
public:
    using KGraphEditor::KGraphEditor;
    void Paint(KDrawer* drawer) override
    {
        Counts[WatchedGraphPaint].Note();
        KGraphEditor::Paint(drawer);
    }
};

// ---------------------------------------------------------------- the effect

class KSpecialsEffect : public KAudioEffectPlugin
{
public:
    enum Special : int32_t
    {
        SpecialADSR = 0,
        SpecialEnvelope = 1,
        SpecialGenerator = 2,
        SpecialCount = 3,
    };

    KSpecialsEffect()
    {
        adsr.BuildEnvelope();
        envelope.AddPoint(0.0, 0.0);
        envelope.AddPoint(0.5, 0.8);
        envelope.AddPoint(1.0, 0.2);
        // The editor edits the generator the processing uses (its source links to it).
        generatorLink.editTarget = &generator;

        Describe(specials[SpecialADSR], KSpecialParameterInfo::ADSR, "ADSR", &adsr, &adsrEditor);
        Describe(specials[SpecialEnvelope], KSpecialParameterInfo::Envelope, "Envelope", &envelope, &envelopeGraph);
        specials[SpecialEnvelope].graph = &envelopeControl;
        Describe(specials[SpecialGenerator], KSpecialParameterInfo::SignalGenerator, "Generator", &generator,
                 &generatorEditor);
        parameters.specials = specials;
        parameters.specialCount = SpecialCount;

        name = KString("KSpecials");
        DescribePanelParameters();
        parameters.descriptors = panel;
        parameters.count = PanelCount;
    }

    // The plain descriptors, one of every type and option the parameter panel shows.
    enum Panel : int32_t
    {
        PanelMix = 0,      // float, linear, 0 .. 100
        PanelDrive = 1,    // float, square-root shape, 0 .. 1
        PanelTime = 2,     // float, power shape, 0 .. 10
        PanelTrim = 3,     // integer -24 .. 24, "{0} dB"
        PanelVoices = 4,   // integer 1 .. 4 as a switcher
        PanelMode = 5,     // enumeration as a switcher
        PanelCurve = 6,    // enumeration as a selector
        PanelOptions = 7,  // framed group, no switch: the caption switch's host
        PanelSolo = 8,     // boolean as a caption switch
        PanelBypass = 9,   // boolean as a check box
        PanelHold = 10,    // boolean as a push button
        PanelFilter = 11,  // group with an enable byte
        PanelCutoff = 12,  // float in the filter group
        PanelReset = 13,   // command button
        PanelLabel = 14,   // text
        PanelFine = 15,    // float, advanced panel only
        PanelCount = 16,
    };

    // [user-interface] Operations 5 and 6: the panel hands over its user container.
    void CreateEditor(void* userContainer) override
    {
        ++editorAttaches;
        attachedContainer = userContainer;
    }
    void DestroyEditor(void* userContainer) override
    {
        ++editorDetaches;
        if (userContainer == attachedContainer)
            attachedContainer = nullptr;
    }

    static void OnReset(KParameterInfo& info, int32_t index)
    {
        if (index == PanelReset && info.type == KParameterInfo::TypeCommand)
            ++resetClicks;
    }

    int32_t SetBlockSizeAndRate(int32_t, double) override { return 0; }

    void Process(float** inputs, float** outputs, int32_t sampleCount, intptr_t channelsPerGroup) override
    {
        if (inputs == nullptr || outputs == nullptr || sampleCount <= 0)
            return;
        const int32_t width = channelsPerGroup < 0 ? 0 : channelsPerGroup > 8 ? 8 : int32_t(channelsPerGroup);
        for (int32_t c = 0; c < width; ++c)
            if (inputs[c] != nullptr && outputs[c] != nullptr && inputs[c] != outputs[c])
                for (int32_t i = 0; i < sampleCount; ++i)
                    outputs[c][i] = inputs[c][i];
    }

    KADSR adsr;
    KEnvelope envelope;
    KSignalGenerator generator;
    KSignalGenerator generatorLink;
    // The editor slots the adapters read; set while the editor exists.
    KObject* adsrEditor = nullptr;
    KObject* envelopeGraph = nullptr;
    KObject* envelopeControl = nullptr;
    KObject* generatorEditor = nullptr;
    KSpecialParameterInfo specials[SpecialCount];
    KParameterInfo panel[PanelCount];
    uint8_t filterOn = 1;
    int32_t editorAttaches = 0;
    int32_t editorDetaches = 0;
    void* attachedContainer = nullptr;
    static inline std::atomic<int32_t> resetClicks{0};

private:
    void DescribePanelParameters()
    {
        static const char* const modes[] = {"Clean", "Warm", "Hot"};
        static const char* const curves[] = {"Linear", "Smooth", "Steep", "Brick"};
        panel[PanelMix].InitFloat("Mix", "Mix", "The dry and wet mix.", 0.0, 100.0, 50.0);
        panel[PanelDrive].InitFloat("Drive", "Drive", KString(), 0.0, 1.0, 0.25);
        panel[PanelDrive].floatValue.shape = KParameterInfo::ShapeSquare;
        panel[PanelTime].InitFloat("Time", "Time", KString(), 0.0, 10.0, 1.0);
        panel[PanelTime].floatValue.shape = KParameterInfo::ShapeFourth;
        panel[PanelTrim].InitInt("Trim", "Trim", "The output trim.", -24, 24, 0, "{0} dB");
        panel[PanelVoices].InitInt("Voices", "Voices", KString(), 1, 4, 2);
        panel[PanelVoices].SetSwitcher(true);
        panel[PanelMode].InitEnum("Mode", "Mode", KString(), modes, 3, 0);
        panel[PanelCurve].InitEnum("Curve", "Curve", KString(), curves, 4, 1);
        panel[PanelCurve].SetSelector(true);
        panel[PanelOptions].InitGroup("Options", "Options", nullptr);
        panel[PanelOptions].flags |= KParameterInfo::FlagFramedGroup;
        panel[PanelSolo].InitBool("Solo", "Solo", KString(), false, 1);
        panel[PanelBypass].InitBool("Bypass", "Bypass", KString(), false);
        panel[PanelHold].InitBool("Hold", "Hold", KString(), false);
        panel[PanelHold].SetPushButton(true);
        panel[PanelFilter].InitGroup("Filter", "Filter", &filterOn);
        panel[PanelCutoff].InitFloat("Cutoff", "Cutoff", KString(), 20.0, 20000.0, 1000.0);
        panel[PanelReset].type = KParameterInfo::TypeCommand;
        panel[PanelReset].name = "Reset";
        panel[PanelReset].key = "Reset";
        panel[PanelReset].command = &KSpecialsEffect::OnReset;
        panel[PanelLabel].type = KParameterInfo::TypeString;
        panel[PanelLabel].name = "Label";
        panel[PanelLabel].key = "Label";
        panel[PanelLabel].stringValue = "Main";
        panel[PanelFine].InitFloat("Fine", "Fine", KString(), -1.0, 1.0, 0.0);
        panel[PanelFine].flags |= KParameterInfo::FlagAdvancedPanelOnly;
        panel[PanelFine].flags &= ~static_cast<uint32_t>(KParameterInfo::FlagMainPanelOnly);
    }

    static void Describe(KSpecialParameterInfo& info, int32_t type, const char* name, void* object, KObject** editor)
    {
        info.type = type;
        info.name = name;
        info.identifier1 = "Specials";
        info.identifier2 = name;
        info.object = object;
        info.editor = editor;
        info.order = 0;
    }
};

intptr_t KSpecialsEffectInterface(KPlugin* effect, int32_t operation, KPluginCallArgs* args)
{
    return KPluginInterfaceDispatch<KSpecialsEffect>(effect, operation, args);
}

// ---------------------------------------------------------------- the plug-in

class KSpecialsPlugin;
std::atomic<KSpecialsPlugin*> Current{nullptr};

class KSpecialsPlugin : public KAudioEffectPluginToAudioPluginAdapter
{
public:
    KSpecialsPlugin() { Current.store(this); }
    ~KSpecialsPlugin() override
    {
        KSpecialsPlugin* self = this;
        Current.compare_exchange_strong(self, nullptr);
    }

    KSpecialsEffect* Effect() const { return static_cast<KSpecialsEffect*>(effect); }

    bool InitializeKWindows() override
    {
        KInstallObjectParameterEditors();
        KInstallSignalGeneratorParameterEditors();
        return KAudioEffectPluginToAudioPluginAdapter::InitializeKWindows();
    }

    void CreateEditorContents() override
    {
        // Its own editor instead of the shell's frame: the plug-in model's part only.
        KAudioPlugin::CreateEditorContents();
        KSpecialsEffect* fx = Effect();
        if (editor == nullptr || fx == nullptr || !editor->HasWindow())
            return;
        KControl* root = KWindowsEditorHost::PrepareContentRoot(editor->GetWindow());
        if (root == nullptr)
            return;
        GuiThread.store(std::this_thread::get_id());
        // The parameter panel docks on the left, the object editors take the rest.
        auto* side = new KLayoutLeft(root);
        panelContainer = new KContainer(root, KString("PluginParametersContainer"));
        side->AddControl(panelContainer);
        auto* fill = new KLayoutVertical(panelContainer);
        parametersPanel = new PluginParametersExt(panelContainer, KString("MainPluginParameters"), false, this);
        fill->AddControl(parametersPanel);
        parameterPanel = parametersPanel;
        parametersPanel->Bind(false);
        auto* layout = new KLayoutVertical(root);
        adsrEditor = new WatchedADSREditor(root, KString("adsr"), &fx->adsr);
        layout->AddControl(adsrEditor);
        graphEditor = new WatchedGraphEditor(root, KString("envelope"));
        layout->AddControl(graphEditor);
        graph = std::make_unique<KEnvelopeGraph>();
        graph->SetPointList(&fx->envelope, false);
        graphEditor->AddGraph(graph.get(), true);
        generatorEditor = new WatchedGeneratorEditor(root, KString("generator"), &fx->generatorLink, 0, 0);
        layout->AddControl(generatorEditor);

        fx->adsrEditor = adsrEditor;
        fx->envelopeGraph = graph.get();
        fx->envelopeControl = graphEditor;
        fx->generatorEditor = generatorEditor;
        for (int32_t i = 0; i < GetAdapterCount(); ++i)
            GetAdapter(i)->AttachEditor();

        editor->SetSize(defaultEditorSize.width, defaultEditorSize.height);
        KWindowsEditorHost::ArrangeContent(editor->GetWindow());
    }

    void DestroyEditorContents() override
    {
        // The panel lets the effect go (operation 6, no callbacks left) before its controls go.
        if (parametersPanel != nullptr)
            parametersPanel->Unbind();
        parametersPanel = nullptr;
        panelContainer = nullptr;
        // The adapters stop seeing the controls before they go with the editor's window.
        if (KSpecialsEffect* fx = Effect())
        {
            fx->adsrEditor = nullptr;
            fx->envelopeGraph = nullptr;
            fx->envelopeControl = nullptr;
            fx->generatorEditor = nullptr;
        }
        if (graphEditor != nullptr && graph != nullptr)
        {
            graphEditor->RemoveGraph(graph.get());
            graph->DetachEditor(graphEditor);
        }
        adsrEditor = nullptr;
        graphEditor = nullptr;
        generatorEditor = nullptr;
        KAudioEffectPluginToAudioPluginAdapter::DestroyEditorContents();
    }

    // [user-interface] The idle-time update, counted.
    void ProcessUpdate() override
    {
        ++processUpdates;
        KAudioEffectPluginToAudioPluginAdapter::ProcessUpdate();
    }

    // [user-interface] The panel again in another parameter mode.
    void RebuildPanel(int32_t mode)
    {
        if (parametersPanel == nullptr || Effect() == nullptr)
            return;
        parametersPanel->Unbind();
        Effect()->parameterMode = mode;
        parametersPanel->Bind(false);
        if (editor != nullptr && editor->HasWindow())
            KWindowsEditorHost::ArrangeContent(editor->GetWindow());
    }

    std::atomic<int32_t> processUpdates{0};
    KContainer* panelContainer = nullptr;
    PluginParametersExt* parametersPanel = nullptr;
    WatchedADSREditor* adsrEditor = nullptr;
    WatchedGraphEditor* graphEditor = nullptr;
    WatchedGeneratorEditor* generatorEditor = nullptr;
    // Outlives the editor's window, which deletes the graph editor.
    std::unique_ptr<KEnvelopeGraph> graph;
};

// [host set-up] The VST 2.4 adapter over a new plug-in; none when it cannot be made.
KVst2::AEffect* CreateVst2(KVst2::audioMasterCallback host)
{
    KVst2::AEffect* result = nullptr;
    K_GUARD_BEGIN
    KEnsureModule();
    KModuleInstanceHold hold(KModuleRoadVST2);
    KWindowsEditorHost::Install();
    auto plugin = std::make_unique<KSpecialsPlugin>();
    plugin->Initialize(KString("KSpecials"), KString("Kelvane"), &KSpecialsEffectInterface, 900, 640);
    auto* adapter = new KAudioPluginVSTAdapter(host, plugin.get());
    plugin.release();
    result = adapter->getAeffect();
    K_GUARD_END("VST Plugin main")
    return result;
}

// [user-interface] The headless layer under the editors' window system, or none.
KWin::HeadlessSystem* Headless(KWindowSystemMSWindows*& system)
{
    system = KWindowsEditorHost::Instance().GetWindowSystem();
    return system != nullptr ? dynamic_cast<KWin::HeadlessSystem*>(&system->GetLayer()) : nullptr;
}

}  // namespace

// [host set-up] The VST 2.4 entry.
KSPECIALS_EXPORT KVst2::AEffect* VSTPluginMain(KVst2::audioMasterCallback host)
{
    if (host == nullptr || host(nullptr, KVst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    return CreateVst2(host);
}

// ---------------------------------------------------------------- probes, each [user-interface]

// Opens the generator editor's step sequencer window; 1 when it is open.
KSPECIALS_EXPORT int32_t KSpecialsTestOpenStepSequencer()
{
    KSpecialsPlugin* plugin = Current.load();
    if (plugin == nullptr || plugin->generatorEditor == nullptr)
        return 0;
    return KGuarded("KSpecialsTestOpenStepSequencer", int32_t(0), [&] {
        plugin->generatorEditor->OpenStepSequencer();
        return plugin->generatorEditor->GetStepSequencerWindow() != nullptr ? 1 : 0;
    });
}

// The steps the step sequencer window shows (0 without one).
KSPECIALS_EXPORT int32_t KSpecialsTestStepCount()
{
    KSpecialsPlugin* plugin = Current.load();
    if (plugin == nullptr || plugin->Effect() == nullptr)
        return 0;
    return plugin->Effect()->generator.stepCount;
}

// Queues a press and a release of the left button in the middle of step `step` of the open step
// sequencer window, at the height of `level` (0 bottom .. 1 top of the graph); the host's next pumps
// deliver them. 1 when queued.
KSPECIALS_EXPORT int32_t KSpecialsTestClickStep(int32_t step, double level)
{
    KSpecialsPlugin* plugin = Current.load();
    if (plugin == nullptr || plugin->generatorEditor == nullptr)
        return 0;
    KStepSequencerEditor* window = plugin->generatorEditor->GetStepSequencerWindow();
    KWindowSystemMSWindows* system = nullptr;
    KWin::HeadlessSystem* headless = Headless(system);
    if (window == nullptr || window->GetEditor() == nullptr || headless == nullptr)
        return 0;
    KGraphEditor* graphEditor = window->GetEditor();
    const int32_t count = plugin->Effect()->generator.stepCount;
    if (count <= 0 || step < 0 || step >= count)
        return 0;
    // The pixel column nearest the step's middle and the row nearest the level.
    const double wantX = (step + 0.5) / count;
    int32_t x = -1, y = -1;
    double bestX = 2.0, bestY = 2.0;
    for (int32_t px = 0; px < graphEditor->GetEffectiveWidth(); ++px)
    {
        const double d = std::abs(graphEditor->PixelToValueX(px) - wantX);
        if (d < bestX)
        {
            bestX = d;
            x = px;
        }
    }
    for (int32_t py = 0; py < graphEditor->GetEffectiveHeight(); ++py)
    {
        const double d = std::abs(graphEditor->PixelToValueY(py) - level);
        if (d < bestY)
        {
            bestY = d;
            y = py;
        }
    }
    if (x < 0 || y < 0)
        return 0;
    for (KControl* c = graphEditor; c != nullptr && c != window; c = c->GetParent())
    {
        int32_t px = 0, py = 0;
        c->GetPositionInParent(px, py);
        x += px;
        y += py;
    }
    const KWin::Point screen = headless->ClientToScreen(system->GetHandle(window), KWin::Point{x, y});
    headless->MouseMove(screen);
    headless->MouseButton(0, true);
    headless->MouseButton(0, false);
    return 1;
}

// The step's value as the generator holds it.
KSPECIALS_EXPORT double KSpecialsTestStepValue(int32_t step)
{
    KSpecialsPlugin* plugin = Current.load();
    if (plugin == nullptr || plugin->Effect() == nullptr || step < 0 || step >= KSignalGenerator::StepCount)
        return -9.0;
    return plugin->Effect()->generator.stepValues[step];
}

// Moves the envelope's second point to y and lets the graph tell its change, as an edit ends.
KSPECIALS_EXPORT int32_t KSpecialsTestEditEnvelope(double y)
{
    KSpecialsPlugin* plugin = Current.load();
    if (plugin == nullptr || plugin->graph == nullptr || plugin->Effect() == nullptr)
        return 0;
    {
        KScopedLock hold(plugin->graph->GetPointLock());
        plugin->Effect()->envelope.Point(1).y = y;
    }
    plugin->graph->NotifyChanged();
    return 1;
}

// The ADSR's evaluator at time t (seconds); its derived time i (t0..t5); its value i.
KSPECIALS_EXPORT double KSpecialsTestEvaluateADSR(double t)
{
    KSpecialsPlugin* plugin = Current.load();
    return plugin != nullptr && plugin->Effect() != nullptr ? plugin->Effect()->adsr.Evaluate(t) : -9.0;
}
KSPECIALS_EXPORT double KSpecialsTestADSRTime(int32_t i)
{
    KSpecialsPlugin* plugin = Current.load();
    if (plugin == nullptr || plugin->Effect() == nullptr || i < 0 || i >= 6)
        return -9.0;
    return plugin->Effect()->adsr.times[i];
}
KSPECIALS_EXPORT double KSpecialsTestADSRValue(int32_t i)
{
    KSpecialsPlugin* plugin = Current.load();
    if (plugin == nullptr || plugin->Effect() == nullptr || i < 0 || i >= KADSR::ValueCount)
        return -9.0;
    return plugin->Effect()->adsr.values[i];
}

// Where the watched editors ran since the last reset: calls on the user-interface thread and
// elsewhere. -1 for an unknown item.
KSPECIALS_EXPORT int32_t KSpecialsTestCount(int32_t watched, int32_t onGui)
{
    if (watched < 0 || watched >= WatchedCount)
        return -1;
    return onGui != 0 ? Counts[watched].onGui.load() : Counts[watched].elsewhere.load();
}
KSPECIALS_EXPORT void KSpecialsTestResetCounts()
{
    for (ThreadCount& c : Counts)
        c.Reset();
}

// ---------------------------------------------------------------- parameter panel probes, each [user-interface]

namespace
{

KAudioEffectPluginToAudioPluginAdapter::PluginParametersExt* Panel()
{
    KSpecialsPlugin* plugin = Current.load();
    return plugin != nullptr ? plugin->parametersPanel : nullptr;
}

// The button that a caption shows for the description, anywhere under root; null for none.
KControl* ShowingButton(KControl* root, const KCaptionButton* button)
{
    if (root == nullptr)
        return nullptr;
    if (root->GetTags().Find(KCaptionButton::LinkTag) == button)
        return root;
    for (int32_t i = 0; i < root->GetChildCount(); ++i)
        if (KControl* found = ShowingButton(root->GetChild(i), button))
            return found;
    return nullptr;
}

// The control of the descriptor in the main panel (its caption button for a caption switch), or
// with a child id the child of that id inside it; for a negative descriptor the panel's child of
// that id.
KControl* PanelControl(int32_t descriptor, const char* childId)
{
    auto* panel = Panel();
    if (panel == nullptr)
        return nullptr;
    // No descriptor: the panel's own child of that id.
    if (descriptor < 0)
        return childId != nullptr ? KFindControlById(panel, KString(childId)) : nullptr;
    KControl* control = panel->GetParameterControl(descriptor);
    // A caption switch has no control of its own: its group's caption shows it as a button of
    // its name.
    if (KCaptionButton* button = control == nullptr ? panel->GetCaptionButton(descriptor) : nullptr)
        control = ShowingButton(panel, button);
    if (control != nullptr && childId != nullptr && childId[0] != 0)
        control = KFindControlById(control, KString(childId));
    return control;
}

}  // namespace

// Where the descriptor's control sits in the editor's client area: x, y, width, height into
// rect. 1 when the control exists, 0 otherwise.
KSPECIALS_EXPORT int32_t KSpecialsTestControlRect(int32_t descriptor, const char* childId, int32_t* rect)
{
    KSpecialsPlugin* plugin = Current.load();
    KControl* control = PanelControl(descriptor, childId);
    if (plugin == nullptr || control == nullptr || rect == nullptr || plugin->editor == nullptr)
        return 0;
    int32_t x = 0, y = 0;
    for (KControl* c = control; c != nullptr && c->GetParent() != nullptr; c = c->GetParent())
    {
        int32_t px = 0, py = 0;
        c->GetPositionInParent(px, py);
        x += px;
        y += py;
    }
    rect[0] = x;
    rect[1] = y;
    rect[2] = control->GetSizeX();
    rect[3] = control->GetSizeY();
    return 1;
}

// Gives the descriptor's control the keyboard focus; 1 when it has it.
KSPECIALS_EXPORT int32_t KSpecialsTestFocusControl(int32_t descriptor)
{
    KControl* control = PanelControl(descriptor, nullptr);
    if (control == nullptr)
        return 0;
    return KGuarded("KSpecialsTestFocusControl", int32_t(0), [&] {
        control->SetFocus();
        return control->HasFocus() ? 1 : 0;
    });
}

// The descriptor's current value in its own units (a boolean or a group's switch 0 or 1, an
// enumeration its index); -999 for an unknown descriptor.
KSPECIALS_EXPORT double KSpecialsTestDescriptorValue(int32_t descriptor)
{
    KSpecialsPlugin* plugin = Current.load();
    KSpecialsEffect* fx = plugin != nullptr ? plugin->Effect() : nullptr;
    if (fx == nullptr || descriptor < 0 || descriptor >= KSpecialsEffect::PanelCount)
        return -999.0;
    KScopedLock hold(plugin->processingLock);
    const KParameterInfo& info = fx->panel[descriptor];
    switch (info.type)
    {
    case KParameterInfo::TypeFloat: return info.floatValue.current;
    case KParameterInfo::TypeInt: return info.intValue.current;
    case KParameterInfo::TypeEnum: return info.enumValue.current;
    case KParameterInfo::TypeBool: return info.boolValue.current;
    case KParameterInfo::TypeGroup: return info.groupSwitch != nullptr ? *info.groupSwitch : -1.0;
    default: return -999.0;
    }
}

// The first host index of the descriptor's adapter and (into count) how many it has; -1 for a
// descriptor without one.
KSPECIALS_EXPORT int32_t KSpecialsTestHostIndex(int32_t descriptor, int32_t* count)
{
    KSpecialsPlugin* plugin = Current.load();
    if (plugin == nullptr)
        return -1;
    auto found = plugin->parameterIndex.find(descriptor);
    if (found == plugin->parameterIndex.end() || found->second == nullptr)
        return -1;
    if (count != nullptr)
        *count = found->second->GetCount();
    return found->second->GetFirstIndex();
}

// The panel again in parameter mode 0, 1 or 2; 1 when it is bound afterwards.
KSPECIALS_EXPORT int32_t KSpecialsTestSetParameterMode(int32_t mode)
{
    KSpecialsPlugin* plugin = Current.load();
    if (plugin == nullptr || plugin->parametersPanel == nullptr)
        return 0;
    return KGuarded("KSpecialsTestSetParameterMode", int32_t(0), [&] {
        plugin->RebuildPanel(mode);
        return plugin->parametersPanel->GetPlugin() != nullptr ? 1 : 0;
    });
}

// What the panel holds: 0 bound (1/0), 1 the adapter entries, 2 the open gestures, 3 the controls
// made, 4 the caption buttons, 5 the effect's attach count, 6 its detach count, 7 whether the
// container the effect was handed is the panel's user container (1/0). -1 without a panel.
KSPECIALS_EXPORT int32_t KSpecialsTestPanelState(int32_t item)
{
    KSpecialsPlugin* plugin = Current.load();
    auto* panel = Panel();
    if (plugin == nullptr || plugin->Effect() == nullptr)
        return -1;
    KSpecialsEffect* fx = plugin->Effect();
    switch (item)
    {
    case 5: return fx->editorAttaches;
    case 6: return fx->editorDetaches;
    default: break;
    }
    if (panel == nullptr)
        return -1;
    switch (item)
    {
    case 0: return panel->GetPlugin() != nullptr ? 1 : 0;
    case 1: return panel->GetAdapterEntryCount();
    case 2: return panel->GetOpenGestureCount();
    case 3: return panel->GetControlCount();
    case 4: return panel->GetCaptionButtonCount();
    case 7: return fx->attachedContainer != nullptr && fx->attachedContainer == panel->GetUserContainer() ? 1 : 0;
    default: return -1;
    }
}

// Clicks of the command button since the last call.
KSPECIALS_EXPORT int32_t KSpecialsTestTakeResetClicks() { return KSpecialsEffect::resetClicks.exchange(0); }

// The plug-in's idle-time updates since the last call.
KSPECIALS_EXPORT int32_t KSpecialsTestTakeProcessUpdates()
{
    KSpecialsPlugin* plugin = Current.load();
    return plugin != nullptr ? plugin->processUpdates.exchange(0) : -1;
}

// Takes the window system's clock over (fixed at its current reading), moves it on by ms and lets
// the window system handle what is due (its timers, then the queued events), as a host's run loop
// would without the editor's idle call. 1 when there is a headless window system.
KSPECIALS_EXPORT int32_t KSpecialsTestRunClock(int32_t ms)
{
    KWindowSystemMSWindows* system = nullptr;
    KWin::HeadlessSystem* headless = Headless(system);
    if (headless == nullptr || ms < 0)
        return 0;
    return KGuarded("KSpecialsTestRunClock", int32_t(0), [&] {
        headless->SetTime(headless->GetTickCount());
        headless->AdvanceTime(static_cast<uint32_t>(ms));
        KWindowsEditorHost::Instance().PumpEvents();
        return 1;
    });
}

// Runs the caption button of a caption switch (or, with a group's descriptor, its "enable"
// button) as a click on it would; 1 when there is one.
KSPECIALS_EXPORT int32_t KSpecialsTestRunCaptionButton(int32_t descriptor)
{
    auto* panel = Panel();
    if (panel == nullptr)
        return 0;
    return KGuarded("KSpecialsTestRunCaptionButton", int32_t(0), [&] {
        if (KCaptionButton* button = panel->GetCaptionButton(descriptor))
        {
            KControl* group = panel->GetParameterControl(KSpecialsEffect::PanelOptions);
            return group != nullptr && KCaptionButton::Run(group, button->GetName()) ? 1 : 0;
        }
        KControl* group = panel->GetParameterControl(descriptor);
        return group != nullptr && KCaptionButton::Run(group, KString("enable")) ? 1 : 0;
    });
}

// Whether the "Advanced settings" window is open (1/0); -1 without an advanced panel.
KSPECIALS_EXPORT int32_t KSpecialsTestAdvancedOpen()
{
    auto* panel = Panel();
    KPluginParameters* advanced = panel != nullptr ? panel->GetAdvancedPanel() : nullptr;
    if (advanced == nullptr)
        return -1;
    KWindowSystemMSWindows* system = nullptr;
    KWin::HeadlessSystem* headless = Headless(system);
    const KWindowHandle handle = system != nullptr ? system->GetHandle(advanced) : 0;
    return headless != nullptr && handle != 0 && headless->IsWindowVisible(handle) ? 1 : 0;
}

// Activates the open "Advanced settings" window and queues a wheel turn of delta over the middle of
// the descriptor's control in it, through the window system (the host's next pumps deliver it); 1
// when queued.
KSPECIALS_EXPORT int32_t KSpecialsTestAdvancedWheel(int32_t descriptor, int32_t delta)
{
    auto* panel = Panel();
    KPluginParameters* advanced = panel != nullptr ? panel->GetAdvancedPanel() : nullptr;
    KControl* control = advanced != nullptr ? advanced->GetParameterControl(descriptor) : nullptr;
    KWindowSystemMSWindows* system = nullptr;
    KWin::HeadlessSystem* headless = Headless(system);
    if (control == nullptr || headless == nullptr || system->GetHandle(advanced) == 0)
        return 0;
    int32_t x = control->GetSizeX() / 2, y = control->GetSizeY() / 2;
    for (KControl* c = control; c != nullptr && c != advanced; c = c->GetParent())
    {
        int32_t px = 0, py = 0;
        c->GetPositionInParent(px, py);
        x += px;
        y += py;
    }
    // The user's window now, as a press on it or its title would make it.
    system->Activate(advanced);
    const KWin::Point screen = headless->ClientToScreen(system->GetHandle(advanced), KWin::Point{x, y});
    headless->MouseMove(screen);
    headless->MouseWheel(delta);
    return 1;
}
