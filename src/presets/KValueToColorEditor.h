#pragma once
// KValueToColor<5>::Editor: the small control that edits a five-colour scale: five colour buttons
// ("0" to "4") in a row along its top edge over the bar of the resulting scale. Its own preset
// owner: the manager "KValueToColor5" keeps the colours as "Color0" .. "Color4", and each preset's
// picture is the bar drawn 200 x 24 style units. The buttons write straight into the caller's
// scale; every change of a colour and every applied preset posts the editor's notify event and
// repaints the bar.
#include <cstdint>

#include "core/KString.h"
#include "plugin/KContentData.h"
#include "presets/KPresetManager.h"
#include "ui/controls/KControl.h"
#include "ui/editors/KValueToColor.h"

class KColorButton;
class KXMLItem;

using KValueToColor5 = KValueToColor<5>;

template <>
class KValueToColor<5>::Editor : public KControl
{
public:
    using PresetManager = KPresetManagerT<Editor>;
    static constexpr int32_t MinimalWidth = 96;
    static constexpr int32_t MinimalHeight = 24;
    static constexpr int32_t BarInset = 4;
    static constexpr int32_t ThumbnailWidth = 200;
    static constexpr int32_t ThumbnailHeight = 24;

    // Adds the preset bar of the manager to the editor; the preset windows' layer installs it.
    // Without one the editor has no preset bar.
    using PresetBarFactory = void (*)(Editor& editor, PresetManager& presets);
    // [host set-up] The installed factory (null by default).
    static PresetBarFactory& PresetBar();

    // [user-interface] map is the caller's and must outlive the editor (null: an own scale).
    Editor(KControl* parent, const KString& id, KValueToColor<5>* map);
    ~Editor() override;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Slot 2: [user-interface] 96 x 24 scaled by the style.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // Slot 13: [user-interface] the bar: the control rectangle inset by 4 pixels, its scale the
    // whole control.
    void Paint(KDrawer* drawer) override;

    // ------------------------------------------------------------ presets, each [user-interface]
    // Reads the colours that the preset names (the others stay), then notifies and repaints. True.
    bool LoadPreset(KXMLItem& preset, KObject* control);
    // Asks for the name (unless kept), then writes the five colours. False when cancelled.
    bool StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName);
    // The bar of the preset's colours (absent ones the current colours) as a bitmap of 200 x 24
    // style units owned by the content; false without a style to size it by.
    bool MakePresetThumbnail(KXMLItem* preset, KContentDataRef& content, KControl* window);

    // [user-interface] A button changed its colour: the editor notifies and repaints.
    void OnButtonChanged(KOnNotifyParams* params);

    KValueToColor<5>* GetMap() const { return map_; }
    KColorButton* GetButton(int32_t index) const;
    PresetManager& GetPresets() { return presets_; }

private:
    void Changed();

    KValueToColor<5> ownMap_;
    KValueToColor<5>* map_ = nullptr;
    PresetManager presets_;
    KColorButton* buttons_[5] = {};
};

using KValueToColor5Editor = KValueToColor<5>::Editor;
