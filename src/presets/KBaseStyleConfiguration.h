#pragma once
// KBaseStyleConfiguration: the modal "Style configuration" window of a base style: four colour
// buttons that edit the style's main colours in place, a preset bar for colour presets (manager
// "kbasestyleconfiguration", each preset "value0" .. "value3"), and buttons that load and save a
// whole style definition file (".krf"). Every change goes to the live style at once and every
// window of the style is laid out again; Cancel puts back the settings the style had when the
// window opened, OK (or any other close) keeps them. The textured style's window
// (KTexturedStyleConfiguration) builds on it.
#include <cstdint>

#include "core/KString.h"
#include "io/KXMLItem.h"
#include "plugin/KContentData.h"
#include "presets/KPresetManager.h"
#include "ui/controls/KWindow.h"
#include "ui/lists/KFileFilter.h"

class KBaseStyle;
class KBaseStyleConfiguration;
class KButton;
class KColorSelectButton;
class KLayout;

// The presets hold colours only: their rows are pictures of the four colours.
template <>
struct KPresetOwnerTraits<KBaseStyleConfiguration>
{
    static constexpr bool LoadCounts = false;
    static bool Load(KBaseStyleConfiguration& owner, KXMLItem& preset, KObject* control);
    static bool Store(KBaseStyleConfiguration& owner, KXMLItem& preset, int32_t count, KObject* control, bool keepName);
    static bool Name(KBaseStyleConfiguration& owner, const KXMLItem& preset, KContentDataRef& content,
                     KObject* control);
};

class KBaseStyleConfiguration : public KWindow
{
public:
    using PresetManager = KPresetManagerT<KBaseStyleConfiguration>;
    static constexpr int32_t ColorCount = 4;
    static constexpr const char* WindowId = "KBaseStyleConfiguration";
    static constexpr const char* PresetManagerName = "kbasestyleconfiguration";
    static constexpr const char* DialogId = "BaseStyleLoadDialog";
    static constexpr int32_t ColorButtonMinimalHeight = 32;
    // The picture of a preset: four colour fields side by side, in style units.
    static constexpr int32_t ThumbnailWidth = 96;
    static constexpr int32_t ThumbnailHeight = 24;

    // [user-interface] The window over the parent for the style (not owned, outlives the window),
    // the snapshot of the style's settings taken; with skipControls only that (a derived window
    // builds its own controls).
    KBaseStyleConfiguration(KControl* parent, KBaseStyle* style, bool skipControls);
    ~KBaseStyleConfiguration() override;
    KBaseStyleConfiguration(const KBaseStyleConfiguration&) = delete;
    KBaseStyleConfiguration& operator=(const KBaseStyleConfiguration&) = delete;

    // [user-interface] What KBaseStyle::Configure runs: the window built over the owner, shown
    // modally over the owner's window, destroyed; whether the style changed.
    static bool Run(KBaseStyle& style, KControl* owner);

    // ------------------------------------------------------------ handlers, each [user-interface]
    // A colour button changed (or a preset was applied): the four main colours into the
    // definition, the definition read again, the style's windows laid out again. A KException of
    // the style passes on to the event dispatch.
    void OnColorChanged(KOnNotifyParams* params);
    // The snapshot back into the style, then the window closes with result 2.
    void OnCancel(KOnClickParams* params);
    // A style definition file chosen in the open dialog replaces the style's resources; a file
    // that cannot be read shows "Error loading specified style definition." and changes nothing.
    void LoadDefinition(KOnClickParams* params);
    // The style's resources written to the file chosen in the save dialog (through a temporary
    // file renamed over an old one); a failure is shown and the old file kept.
    void SaveDefinition(KOnClickParams* params);

    // ------------------------------------------------------------ presets, each [user-interface]
    // Reads "value0" .. "value3" (a missing one keeps that colour), then applies them as a colour
    // change does. True.
    bool LoadPreset(KXMLItem& preset, KObject* control);
    // Asks for the name (unless kept), then writes the four colours. False when cancelled.
    bool StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName);
    // The preset's four colours (absent ones the current colours) side by side in a bitmap of
    // 96 x 24 style units owned by the content; false without a style to size it by.
    bool MakePresetThumbnail(KXMLItem* preset, KContentDataRef& content, KControl* window);

    KBaseStyle* GetConfiguredStyle() const { return style; }
    bool IsStyleChanged() const { return styleChanged; }
    PresetManager& GetPresets() { return presets; }
    const KXMLItem& GetSnapshot() const { return snapshot; }
    // The colour button of a slot 0 .. 3 (null outside, or before the controls are built).
    KColorSelectButton* GetColorButton(int32_t index) const;

protected:
    // Cancel's restore: the snapshot's settings into the style.
    virtual void RestoreSnapshot();
    // The preset bar (in the parent's caption), a 4-column grid and the four labelled colour
    // buttons, into the parent.
    void BuildColorControls(KControl* parent);
    // "ok" and "cancel" into the layout.
    void BuildCloseButtons(KControl* parent, KLayout* row);
    // A button with its help text (set under the tree's exclusive lock).
    void SetButtonHelp(KControl* control, const char* help);
    // The definition read again, the change marked, every window of the style laid out again and
    // this one repainted.
    void StyleApplied();
    // The file filter of style definitions ("Style definition files", "krf").
    static void MakeDefinitionFilters(KFileFilterList& filters);
    // The preset manager's change event, relayed to the window's notify event.
    void OnPresetApplied(KOnNotifyParams* params);

    KBaseStyle* style = nullptr;
    bool styleChanged = false;
    PresetManager presets;
    KXMLItem snapshot;
    KColorSelectButton* colorButtons[ColorCount] = {};
};

// [host set-up] Installs the configuration windows as the bodies of KBaseStyle::Configure and
// KTexturedStyle::Configure.
void KInstallStyleConfiguration();
