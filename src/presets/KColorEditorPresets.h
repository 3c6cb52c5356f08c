#pragma once
// The presets of the colour editor: the manager "kcolor" over one KColorEditor, which keeps one
// colour per preset in the attribute "value" and shows each as a swatch. The presets layer builds
// a manager for every colour editor made (KInstallColorEditorPresets): it lives in the editor's
// tag table, and its preset bar and "Random" button in the editor's caption.
#include <cstdint>

#include "graphics/KDrawer.h"
#include "io/KXMLItem.h"
#include "plugin/KContentData.h"
#include "presets/KPresetManager.h"
#include "ui/controls/KColorEditor.h"

template <>
struct KPresetOwnerTraits<KColorEditor>
{
    static constexpr bool LoadCounts = false;
    // The swatch of a row, in style units.
    static constexpr int32_t SwatchWidth = 48;
    static constexpr int32_t SwatchHeight = 24;

    // [user-interface] The colour of "value" as LoadValue reads it, then the editor notifies.
    static bool Load(KColorEditor& owner, KXMLItem& preset, KObject* control);
    // [user-interface] The editor's colour as "value"; colour presets ask for no name.
    static bool Store(KColorEditor& owner, KXMLItem& preset, int32_t count, KObject* control, bool keepName);
    // [user-interface] A bitmap of SwatchWidth x SwatchHeight style units (the asking control's
    // style, else the editor's) filled with the colour of "value"; false without a style.
    static bool Name(KColorEditor& owner, const KXMLItem& preset, KContentDataRef& content, KObject* control);
};

using KColorEditorPresetManager = KPresetManagerT<KColorEditor>;

// The tag under which a colour editor keeps its manager.
constexpr int32_t KColorEditorPresetsTag = KMakeControlTag('P', 'R', 'S', 'T');

// [any thread] The manager of a colour editor, or null (an editor made before the installation).
KColorEditorPresetManager* KGetColorEditorPresets(const KColorEditor& editor);

// [host set-up] Every colour editor made from now on gets its manager "kcolor", its preset bar
// (full, direct) and its "Random" button.
void KInstallColorEditorPresets();
