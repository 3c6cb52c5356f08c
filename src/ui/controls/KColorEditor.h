#pragma once
// KColorEditor: the panel that edits one colour. Sixteen swatches across the top; the colour field
// on the left shows the colour in hue, saturation and value, one of which the check boxes "Hue",
// "Saturation" and "Value" fix; trackers edit red, green, blue and alpha and hue, saturation and
// value (0..255 each), and "hex" takes the colour as hexadecimal text. The caption buttons "copy"
// and "paste" move the colour through the clipboard format "KelvaneColor". The background shows
// the edited colour blended over what the style paints. Every change posts the notify event.
#include <cstdint>

#include "core/KObject.h"
#include "graphics/KDrawer.h"
#include "plugin/KUnitValues.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KColorButton.h"
#include "ui/controls/KPanel.h"

class KColorEditorField;
class KEdit;
class KTracker;
class KXMLItem;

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
    // The trackers of the model: GetTracker(ComponentCount + Hue ...) for hue, saturation, value.
    enum Model : int32_t
    {
        Hue = 0,
        Saturation = 1,
        Value = 2,
        ModelCount = 3
    };
    static constexpr int32_t TrackerCount = int32_t(ComponentCount) + int32_t(ModelCount);
    static constexpr int32_t SwatchCount = 16;
    // The tag under which each mode box carries its component (0 hue, 1 saturation, 2 value).
    static constexpr int32_t ComponentTag = 0;
    // The largest clipboard document a paste reads: a colour takes a few dozen bytes.
    static constexpr int64_t MaxClipboardBytes = 64 * 1024;

    // What builds the editor's presets (the manager "kcolor", its bar and "Random" button); the
    // presets' layer installs it. Called at the end of every construction.
    using PresetsInstaller = void (*)(KColorEditor& editor);
    // [host set-up] Installs the builder (null: none); answers the previous one.
    static PresetsInstaller SetPresetsInstaller(PresetsInstaller installer);

    // [user-interface] The swatches (unnamed colour buttons in an 8-column grid), the field
    // "field" on the left, the trackers "Red", "Green", "Blue", "Alpha" (labels "Redlabel" ...),
    // the mode boxes "Huelabel", "Saturationlabel", "Valuelabel" beside the trackers "Hue",
    // "Saturation", "Value", and the edit "hex" labelled "Hex"; every value 0..255 with default
    // 128 starts at 255. The box of the field's fixed component (hue) is on. The reference is
    // taken as the edited colour without changing the components. No tab stop, sub-control state
    // off; caption buttons "copy" and "paste".
    KColorEditor(KControl* parent, const KString& id, const KColorReference& colour = KColorReference::OwnUnchanged());
    ~KColorEditor() override;

    // Slot 1: [user-interface] the control's attributes, then "color" (hexadecimal text) when
    // present: SetColor with the field updated.
    void LoadFromXml(KXMLItem* element) override;
    // Slot 2: 32 x 32 scaled by the style (the layouts give more).
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // Slot 13: [user-interface] fills the content rectangle with GetColor, alpha included, blending.
    void Paint(KDrawer* drawer) override;
    // Slots 38 and 39: [user-interface] the panel's state and "color" (GetColor as hexadecimal
    // text). Loading reads "color" only with sub-control state on; the field then takes its fixed
    // component from the mode group's selected box.
    bool SaveState(KXMLItem* element) override;
    void LoadState(KXMLItem* element) override;

    // [any thread] The colour of the four components in bitmap byte order: blue, green and red
    // from the low bytes of their integers, alpha from the alpha one's. Tree lock shared.
    KColor GetColor() const;
    // [any thread] The reference becomes the edited colour (a bound colour, or a value written
    // into the current storage); the components follow its bytes, value always, saturation when
    // the value is not 0 and hue when the saturation is not 0 either (a grey keeps the hue, black
    // keeps hue and saturation); the trackers show them, the field takes them when asked, the
    // hex edit shows the text. Tree lock exclusive.
    void SetColor(const KColorReference& colour, bool updateField);
    // [any thread] SetColor with the colour as a value.
    void SetColor(KColor colour, bool updateField) { SetColor(KColorReference::Own(colour), updateField); }
    // [any thread] The storage the editor writes (own or bound).
    KColor* GetColorStorage() const { return color_; }

    // [user-interface] "KColor" holding the colour's eight digits onto the clipboard under
    // "KelvaneColor"; clipboard failures are dropped.
    void CopyToClipboard();
    // [user-interface] The colour of the clipboard's "KelvaneColor" element (any name, its text as
    // hexadecimal), then the notify event. No data in that format, a document above
    // MaxClipboardBytes or one that is not well-formed XML changes nothing.
    void PasteFromClipboard();

    // [user-interface] A preset: the colour of "value" (default empty, opaque black) with the
    // field updated; true. StoreValue writes the colour's eight digits as "value".
    bool LoadValue(KXMLItem* element);
    void StoreValue(KXMLItem* element) const;

    // [user-interface] The mode boxes' notify handler: the field's fixed component becomes the
    // number under tag 0 of the group's selected box; nothing without a selected box or without
    // that entry. Tree lock exclusive.
    void OnFixedComponentChanged(KOnNotifyParams* params);
    // [user-interface] The handlers of the trackers, the field, the hex edit and the swatches: the
    // new colour through SetColor, then the notify event is posted.
    void OnComponentChanged(KOnNotifyParams* params);
    void OnModelChanged(KOnNotifyParams* params);
    void OnFieldChanged(KOnNotifyParams* params);
    void OnHexChanged(KOnNotifyParams* params);
    void OnSwatchClicked(KOnClickParams* params);

    // The swatch colours in order (blue, green, red, alpha bytes).
    static KColor GetSwatchColor(int32_t index);

    // The component's value (Red .. Alpha); its integer is what the tracker edits.
    KValueInt& GetComponentValue(int32_t component) const { return *components_[component]; }
    // The model's value (Hue .. Value).
    KValueInt& GetModelValue(int32_t model) const { return *models_[model]; }
    KColorEditorField* GetField() const { return field_; }
    KCheckBoxGroup& GetModeGroup() { return modeGroup_; }
    KCheckBox* GetModeBox(int32_t component) const { return modeBoxes_[component]; }
    // 0..3 the component trackers, 4..6 the model trackers.
    KTracker* GetTracker(int32_t index) const { return trackers_[index]; }
    KEdit* GetHexEdit() const { return hex_; }
    KColorButton* GetSwatch(int32_t index) const { return swatches_[index]; }

private:
    void OnCopyClicked(KOnItemParams<KCaptionButton*>* params);
    void OnPasteClicked(KOnItemParams<KCaptionButton*>* params);
    // SetColor's body; the hex edit keeps its text while the user types into it.
    void ApplyColor(const KColorReference& colour, bool updateField, bool updateHex);

    // The trackers own the values; both go with the children.
    KValueInt* components_[ComponentCount] = {};
    KValueInt* models_[ModelCount] = {};
    KColor ownColor_ = 0xFFFFFFFFu;
    KColor* color_ = &ownColor_;
    KTracker* trackers_[TrackerCount] = {};
    KColorEditorField* field_ = nullptr;
    KCheckBoxGroup modeGroup_;
    KCheckBox* modeBoxes_[ModelCount] = {};
    KEdit* hex_ = nullptr;
    KColorButton* swatches_[SwatchCount] = {};
};
