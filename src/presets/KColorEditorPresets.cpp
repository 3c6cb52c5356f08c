/*
 * Hooks a preset manager onto colour editors through an installer callback and tells that manager
 * how to load, store and picture one colour. Once KInstallColorEditorPresets has run,
 * InstallPresets puts a manager into an editor's tag table, where KGetColorEditorPresets finds it
 * again under the same tag. Load and Store hand the preset element straight to the editor, while
 * Name paints the stored colour into a bitmap.
 */
#include "presets/KColorEditorPresets.h"

#include <memory>

#include "core/KNumeric.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "ui/controls/KControl.h"
#include "ui/window/style/KStyle.h"

namespace
{

const char* const ManagerName = "kcolor";

void InstallPresets(KColorEditor& editor)
{
    auto* presets = new KColorEditorPresetManager();
    presets->name = KString(ManagerName);
    presets->owner = &editor;
    // The editor's tag table owns the manager: it goes with the editor.
    editor.GetTags().Attach(KColorEditorPresetsTag, presets, true);
    // The manager is attached before its controls are made, so the tag table already owns it if
    // making one of them raises.
    presets->CreatePresetBar(&editor, true, false);
    presets->CreateRandomButton(&editor);
}

}  // namespace

bool KPresetOwnerTraits<KColorEditor>::Load(KColorEditor& owner, KXMLItem& preset, KObject* /*control*/)
{
    owner.LoadValue(&preset);
    owner.PostNotify();
    return true;
}

bool KPresetOwnerTraits<KColorEditor>::Store(KColorEditor& owner, KXMLItem& preset, int32_t /*count*/,
                                             KObject* /*control*/, bool /*keepName*/)
{
    owner.StoreValue(&preset);
    return true;
}

bool KPresetOwnerTraits<KColorEditor>::Name(KColorEditor& owner, const KXMLItem& preset, KContentDataRef& content,
                                            KObject* control)
{
    auto* asking = dynamic_cast<KControl*>(control);
    KControl* sizing = asking != nullptr ? asking : &owner;
    KStyle* style = sizing->GetStyle();
    if (style == nullptr)
        return false;
    const int32_t width = style->ScaleX(SwatchWidth), height = style->ScaleY(SwatchHeight);
    if (width <= 0 || height <= 0)
        return false;
    const KColor colour = KColorFromHexText(preset.GetAttributeOrDefault(KString::FromLiteral("value"), KString()));
    auto bitmap = std::make_unique<KBitmap>(width, height);
    // The far corner belongs to the rectangle, hence the minus one: a 48 by 24 bitmap is filled
    // from (0, 0) to (47, 23).
    bitmap->FillRectangleSolid(0, 0, width - 1, height - 1, colour);
    KDrawerToKBitmap::UpdateBitmap(bitmap.get());
    KContentData& data = content.Edit();
    // Until this release the unique_ptr frees the bitmap if Edit raises; from SetAttached on, the
    // content owns it.
    KBitmap* picture = bitmap.release();
    data.SetAttached(picture, KContentData::AttachedOwned);
    data.SetBitmap(picture);
    return true;
}

KColorEditorPresetManager* KGetColorEditorPresets(const KColorEditor& editor)
{
    return editor.GetTags().FindAs<KColorEditorPresetManager>(KColorEditorPresetsTag);
}

void KInstallColorEditorPresets() { KColorEditor::SetPresetsInstaller(&InstallPresets); }
