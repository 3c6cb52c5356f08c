#pragma once
// KColorEditor: the panel that edits one colour. Four trackers edit red, green, blue and alpha
// (0..255 each); the colour field shows the colour in hue, saturation and value, one of which the
// check boxes "Hue", "Saturation" and "Value" fix. The background shows the edited colour blended
// over what the style paints.
#include <cstdint>

#include "core/KObject.h"
#include "graphics/KDrawer.h"
#include "plugin/KUnitValues.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KPanel.h"

class KColorEditorField;
class KTracker;

// A number a control carries in its tag table (owned by the entry), such as the component of a
// colour editor's mode box under tag 0.
class KControlTagNumber : public KObject
{
public:
    explicit KControlTagNumber(int32_t value) : number(value) {}
    int32_t number;

    // [any thread] The number under the tag; false (number untouched) without such an entry.
    static bool Find(const KControl* control, int32_t tag, int32_t& number);
};

class KColorEditor : public KPanel
{
public:
    enum Component : int32_t
    {
        Red = 0,
        Green = 1,
        Blue = 2,
        Alpha = 3,
        ComponentCount = 4
    };
    // The tag under which each mode box carries its component (0 hue, 1 saturation, 2 value).
    static constexpr int32_t ComponentTag = 0;

    // [user-interface] The field "field" on the left; the trackers "Red", "Green", "Blue" and
    // "Alpha" (range 0..255, default 128, value 255) and the mode boxes "Huelabel",
    // "Saturationlabel" and "Valuelabel" in a two-column grid. The box of the field's fixed
    // component (hue) is on; no tab stop.
    KColorEditor(KControl* parent, const KString& id);
    ~KColorEditor() override;

    // Slot 2: 32 x 32 scaled by the style (the layouts give more).
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // Slot 13: [user-interface] fills the content rectangle with GetColor, alpha included, blending.
    void Paint(KDrawer* drawer) override;

    // [any thread] The colour of the four components in bitmap byte order: blue, green and red
    // from the low bytes of their integers, alpha from the alpha one's. Tree lock shared.
    KColor GetColor() const;
    // [user-interface] The mode boxes' notify handler: the field's fixed component becomes the
    // number under tag 0 of the group's selected box; nothing without a selected box or without
    // that entry. Tree lock exclusive.
    void OnFixedComponentChanged(KOnNotifyParams* params);

    // The component's value (Red .. Alpha); its integer is what the tracker edits.
    KValueInt& GetComponentValue(int32_t component) const { return *components_[component]; }
    KColorEditorField* GetField() const { return field_; }
    KCheckBoxGroup& GetModeGroup() { return modeGroup_; }
    KCheckBox* GetModeBox(int32_t component) const { return modeBoxes_[component]; }
    KTracker* GetTracker(int32_t component) const { return trackers_[component]; }

private:
    // The trackers own the values; both go with the children.
    KValueInt* components_[ComponentCount] = {};
    KTracker* trackers_[ComponentCount] = {};
    KColorEditorField* field_ = nullptr;
    KCheckBoxGroup modeGroup_;
    KCheckBox* modeBoxes_[3] = {};
};
