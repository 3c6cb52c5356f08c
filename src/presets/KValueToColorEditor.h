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

// The editor's presets carry no name worth showing: their rows are pictures of their colours.
template <>
struct KPresetOwnerTraits<KValueToColor<5>::Editor>
{
    static constexpr bool LoadCounts = false;
    static bool Load(KValueToColor<5>::Editor& owner, KXMLItem& preset, KObject* control);
    static bool Store(KValueToColor<5>::Editor& owner, KXMLItem& preset, int32_t count, KObject* control,
                      bool keepName);
    static bool Name(KValueToColor<5>::Editor& owner, const KXMLItem& preset, KContentDataRef& content,
                     KObject* control);
};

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

    // [user-interface] map is the caller's and must outlive the editor (null: an own scale). The
    // caption gets the manager's preset bar, whose presets button shows the preset menu.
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
    // Writes the five colours as "Color0" .. "Color4"; no name is asked for. False without a scale.
    bool StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName);
    // The bar of the preset's colours as a bitmap of 200 x 24 style units owned by the content; a
    // colour the preset lacks is the default hue of its slot (the picture is the preset's alone).
    // False without a style to size it by.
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

inline bool KPresetOwnerTraits<KValueToColor<5>::Editor>::Load(KValueToColor<5>::Editor& owner, KXMLItem& preset,
                                                               KObject* control)
{
    return owner.LoadPreset(preset, control);
}
inline bool KPresetOwnerTraits<KValueToColor<5>::Editor>::Store(KValueToColor<5>::Editor& owner, KXMLItem& preset,
                                                                int32_t count, KObject* control, bool keepName)
{
    return owner.StorePreset(preset, count, control, keepName);
}
