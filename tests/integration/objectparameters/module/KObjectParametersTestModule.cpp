// A small plug-in built only with the tests, for the special parameters end to end: its effect
// passes audio through and declares an ADSR, an envelope and a signal generator as special
// descriptors; its editor shows an ADSR editor, an envelope in a graph editor and a signal
// generator editor, each bound to its adapters. Besides the VST 2.4 entry it exports a few probes
// (KSpecialsTest*) that the test calls on the host's user-interface thread: they open the step
// sequencer window, click into it through the window system, edit the envelope, evaluate the ADSR
// and count on which thread the editors were refreshed and painted.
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
#include "ui/editors/KADSREditor.h"
#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/editors/KObjectParameterEditors.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindowsEditorHost.h"
#include "ui/window/layout/KLayoutClient.h"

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

private:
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
        KAudioEffectPluginToAudioPluginAdapter::CreateEditorContents();
        KSpecialsEffect* fx = Effect();
        if (editor == nullptr || fx == nullptr || !editor->HasWindow())
            return;
        KControl* root = KWindowsEditorHost::PrepareContentRoot(editor->GetWindow());
        if (root == nullptr)
            return;
        GuiThread.store(std::this_thread::get_id());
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
    plugin->Initialize(KString("KSpecials"), KString("Kelvane"), &KSpecialsEffectInterface, 400, 600);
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
