// KAnalyzerSettingsWindow: the modal "Analyzer settings" window over the equalizer's spectrum
// analyser. The controls show and edit a copy of the analyser's settings that the window takes
// under the analyser's lock (a host's state load rewrites the settings on its own thread while the
// controls paint); each edit goes into the analyser at once, under the lock, so every change is
// live, and then the window asks the analyser for what that setting needs (a reconfigure with or
// without new channel states, the display options, the smoothing or the time resolution). A load
// posts a refresh that takes the copy again. "OK" and "Cancel" only close it. Basic mode leaves
// out Enable, Averaging and Smoothness. The prefilter curve stays the analyser's, guarded by its
// lock in the envelope graph.
//
// It lives beside the preset managers (the analyser's layer may not reach them) and reaches the
// analyser's toolbar through KSpectralAnalyzerAdvanced::SetSettingsWindowOpener (Install).
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/KEvent.h"
#include "equalizer/KAnalyzerEngine.h"
#include "presets/KAnalyzerSettingsPresets.h"
#include "ui/controls/KAxisRenderers.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/controls/KWindow.h"
#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KValueToColor.h"

class KButton;
class KControl;
class KGraphEditor;
class KLayout;
class KLayoutGrid;
class KTabSet;
struct KOnClickParams;

class KAnalyzerSettingsWindow : public KWindow
{
public:
    static constexpr const char* WindowId = "AnalyzerSettings";
    static constexpr int32_t PreferredWidth = 300;
    static constexpr int32_t PrefilterWidth = 500;
    static constexpr int32_t PrefilterHeight = 300;
    // What a control's change asks of the analyser (the tag of every bound control).
    enum Action : int32_t
    {
        ActionNothing = 0,
        ActionRebuild,         // reconfigure with new channel states
        ActionReconfigure,     // reconfigure, the channel states kept
        ActionDisplay,         // the display options, the panels' enabled states
        ActionSmoothness,      // the smoothing kernel, the display repainted
        ActionTimeResolution,  // the analysis window's length
        ActionEnable,          // display options, rebuild, panels (the Enable buttons)
    };

    // [user-interface] Builds the window with the id over the analyser (which must outlive it);
    // full: every control. The analyser's settings are brought into the controls' ranges first.
    // Not shown yet.
    KAnalyzerSettingsWindow(const KString& id, KSpectralAnalyzerAdvanced& analyzer, bool full);
    // [user-interface] The controls go before the preset managers, the graph and the axis.
    ~KAnalyzerSettingsWindow() override;

    // [user-interface] The analyser's opener: the window over the owner (else the analyser's
    // display control), shown modally and destroyed; the modal result is ignored.
    static void Open(KSpectralAnalyzerAdvanced& analyzer, KControl* owner, bool full);
    // [host set-up] Makes Open the analyser's settings window.
    static void Install();

    // [user-interface] Each processor panel's (and the comparison's) children enabled exactly when
    // its curve is on; then the window is laid out again.
    void UpdateProcessorPanels();
    // A caption of the text and the standard icon (picture left of the text).
    static KContentDataRef MakeIconCaption(const KString& text, int32_t icon, int32_t captionType);

    // [user-interface] A bound control changed: what its action tag asks for.
    void OnValueChange(KOnNotifyParams* params);
    void OnButtonClick(KOnClickParams* params);
    // [user-interface] The comparison's paste button: the paste, then the panels.
    void OnPasteClick(KOnClickParams* params);
    // [user-interface] The sonogram colours changed: into the analyser, then the display options.
    void OnColorsChange(KOnNotifyParams* params);
    // [user-interface] A prefilter point moved: the compensation follows, the averages go on.
    void OnPrefilterChange(KOnNotifyParams* params);
    // [user-interface] Posted after a load rewrote the analyser's settings: RefreshShownSettings.
    void OnSettingsRefresh(KOnNotifyParams* params);

    // [user-interface] The copy of the analyser's settings the controls show and edit.
    const KAnalyzerSettings& GetShownSettings() const { return shown; }
    // [user-interface] The shown copy (and the sonogram colours) taken from the analyser again
    // under its lock; every control and panel shows it.
    void RefreshShownSettings();

    bool IsFull() const { return full; }
    KSpectralAnalyzerAdvanced& GetAnalyzer() { return *analyzer; }
    KDialogButtons& GetButtons() { return dialogButtons; }
    KLayoutGrid* GetTopGrid() const { return topGrid; }
    // The processor panels 0 .. 3 and the comparison panel (4).
    KControl* GetProcessorPanel(int32_t index) const
    {
        return index >= 0 && index <= KAnalyzerSettings::KindCount ? panels[index] : nullptr;
    }
    // The Enable buttons of the processors 0 .. 3 and of the comparison (4).
    KButton* GetEnableButton(int32_t index) const
    {
        return index >= 0 && index <= KAnalyzerSettings::KindCount ? enableButtons[index] : nullptr;
    }
    KEnvelopeGraph& GetPrefilterGraph() { return prefilterGraph; }
    KGraphEditor* GetPrefilterEditor() const { return prefilterEditor; }
    KAnalyzerSettingsPresets& GetPresets() { return *presets; }
    // The sonogram colours the map editor shows and edits.
    const KValueToColor<5>& GetSonogramColors() const { return sonogramColors; }
    KTabSet* GetTabs() const { return tabs; }
    KControl* GetSettingsPage() const { return settingsPage; }
    KControl* GetPrefilterPage() const { return prefilterPage; }

private:
    // Where a control's field lies in the shown copy; the analyser's settings hold it at the same
    // place. offset -1: the control edits no field of its own.
    struct ShownField
    {
        int32_t offset = -1;
        int32_t size = 0;
    };
    template <class F>
    ShownField Field(F& member) const
    {
        static_assert(std::is_trivially_copyable_v<F>, "a shown field is copied byte for byte");
        return {static_cast<int32_t>(reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&shown)),
                static_cast<int32_t>(sizeof(F))};
    }
    // [user-interface] Every shown field from the analyser (its lock held by the caller).
    void CopyShownFromAnalyzer();
    // [user-interface] The field the control edited from the shown copy into the analyser, under
    // its lock; the analyser's other fields keep what another thread wrote meanwhile.
    void CommitShownField(ShownField field);

    void Build();
    void BuildTopRow();
    void BuildBasicPanel(KControl* page, int32_t kind);
    void BuildAppearancePanel(KControl* page);
    void BuildSonogramPanel(KControl* page);
    void BuildPrefilterPage(KControl* page);
    KControl* AddProcessorPanel(const KString& name, bool first, KAnalyzerCurveSettings& curve, uint8_t& enabled);
    // A value control of the kind, labelled, over the shown field, with its help and action.
    KControl* AddValue(KControl* owner, int32_t kind, const char* label, const char* id, KValue* value, Action action,
                       ShownField field, const char* help);
    // The control's action and the shown field it edits; a control with a field is refreshed.
    void Tag(KControl* control, Action action, ShownField field = ShownField{-1, 0});
    void Run(Action action);
    double Rate() const { return analyzer->InputRate(); }

    KSpectralAnalyzerAdvanced* analyzer;
    bool full;
    // What the controls show; only the fields of CopyShownFromAnalyzer are meaningful.
    KAnalyzerSettings shown;
    // The controls bound to shown fields, shown again after a refresh.
    std::vector<KControl*> shownControls;
    KDialogButtons dialogButtons;
    KLayoutGrid* topGrid = nullptr;
    KControl* panels[KAnalyzerSettings::KindCount + 1] = {};
    KButton* enableButtons[KAnalyzerSettings::KindCount + 1] = {};
    KLayout* enableRow = nullptr;
    KLayout* panelRow = nullptr;
    KControl* enableRowOwner = nullptr;
    KControl* panelRowOwner = nullptr;
    KControl* appearance = nullptr;
    KTabSet* tabs = nullptr;
    KControl* settingsPage = nullptr;
    KControl* prefilterPage = nullptr;
    KGraphEditor* prefilterEditor = nullptr;
    KValueToColor<5> sonogramColors;
    KControl* colorsEditor = nullptr;
    KEnvelopeGraph prefilterGraph;
    KAxisRendererVolumedBValues prefilterAxis;
    KAxisRendererFrequencyLog frequencyAxis;
    std::unique_ptr<KAnalyzerSettingsPresets> presets;
};
