#pragma once
// KCheckBox: a content control with a check mark that the style draws before the content. The
// state (0 off, 1 on, 2 grayed) lives in the box or in a byte of its owner; a three-state box
// cycles through all three, an ordinary one between off and on. Boxes of one KCheckBoxGroup form
// a radio group in which exactly one is on. Every change by the user posts the notify event.
#include <cstdint>

#include "core/KList.h"
#include "ui/controls/KControlContent.h"

class KBitmap;
class KCheckBoxGroup;

enum KCheckBoxState : int32_t
{
    KCheckBoxStateOff = 0,
    KCheckBoxStateOn = 1,
    KCheckBoxStateGrayed = 2
};

class KCheckBox : public KControlContent
{
public:
    // The flag of the flag block that makes a box cycle through all three states.
    static constexpr int32_t FlagThreeState = FlagDerivedFirst + 2;

    // [user-interface] stateByte null binds the box to its own byte. The state (the given one when
    // set, else the bound byte's) is clamped into 0..2 and becomes the default state too.
    KCheckBox(KControl* parent, const KString& id, const KContentDataRef& content, int32_t state = 0,
              uint8_t* stateByte = nullptr, bool set = true);
    ~KCheckBox() override;

    // Slot 1: the content control's attributes, then "threestate", "default" and "check".
    void LoadFromXml(KXMLItem* element) override;
    // Slot 2: the content's minimal size, widened by the style's check-mark size.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // Slot 7: the content starts after the check mark.
    void AdjustContentSize(KRect& controlRect, KRect& clientRect) override;
    // Slot 22: a left press on the box as the style draws it, or Enter, toggles.
    int32_t OnEvent(KSystemEvent& event) override;
    // Slot 28: "link".
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;
    // Slots 38 and 39: the state as "check"; a state without it restores the default state.
    bool SaveState(KXMLItem* element) override;
    void LoadState(KXMLItem* element) override;

    // [any thread] An outside byte (stateByte not null) becomes the box's state; else, with set,
    // the value (clamped into 0..2) is written into the current byte; else the box returns to its
    // own byte. A change repaints the box and lets its group select it. Tree lock exclusive.
    void BindState(int32_t value, uint8_t* stateByte, bool set);
    // [any thread] The next state, then the notify event (posted even when a group keeps the box
    // on). Tree lock exclusive.
    void Toggle();
    // [any thread] Tree lock shared.
    int32_t GetState() const;
    int32_t GetDefaultState() const { return defaultState_; }
    void SetDefaultState(int32_t state);
    bool IsThreeState() const { return GetFlag(FlagThreeState); }
    void SetThreeState(bool on) { SetFlag(FlagThreeState, on); }
    KCheckBoxGroup* GetGroup() const { return group_; }

    // [any thread] The picture and opacity a style may draw for the state instead of its own
    // mark (null when none was given); another state raises "Invalid checkbox state to get image
    // to.". Tree lock shared.
    KBitmap* GetStateImage(int32_t state, uint8_t& alpha) const;
    // The pictures stay the caller's; none by default.
    void SetStateImage(int32_t state, KBitmap* image, uint8_t alpha);

    // The state clamped into 0..2 (above 2 gives 2, below 0 gives 0).
    static int32_t ClampState(int32_t state) { return state < 0 ? 0 : (state > 2 ? 2 : state); }

private:
    friend class KCheckBoxGroup;

    int32_t defaultState_ = 0;
    uint8_t ownState_ = 0;
    uint8_t* state_ = &ownState_;
    KCheckBoxGroup* group_ = nullptr;
    KBitmap* images_[3] = {};
    uint8_t alphas_[3] = {255, 255, 255};
};

// A radio group: exactly one member box is on. The group does not own its boxes; a box leaves it
// when deleted, and a group that goes first leaves its boxes without a group.
class KCheckBoxGroup
{
public:
    KCheckBoxGroup() = default;
    ~KCheckBoxGroup();
    KCheckBoxGroup(const KCheckBoxGroup&) = delete;
    KCheckBoxGroup& operator=(const KCheckBoxGroup&) = delete;

    // [user-interface] Appends the box. A group that has a selection switches the new box off;
    // otherwise a new box that is not off becomes the selected one. Returns the box.
    KCheckBox* Add(KCheckBox* box);
    // [user-interface] The box leaves the group (nothing when it is not a member).
    void Remove(KCheckBox* box);
    // [user-interface] The box's byte becomes 1, every other member's 0; members whose byte
    // changed are repainted.
    void Select(KCheckBox* box);
    KCheckBox* GetSelected() const { return selected_; }
    const KList<KCheckBox*>& GetBoxes() const { return boxes_; }

private:
    KList<KCheckBox*> boxes_;
    KCheckBox* selected_ = nullptr;
};

// The group under the name its other users know it by.
using KRadioGroup = KCheckBoxGroup;

// A check box whose content is a bold title over an info text, aligned left and centred.
class KCheckBoxWithInfo : public KCheckBox
{
public:
    // [user-interface]
    KCheckBoxWithInfo(KControl* parent, const KString& id, const KString& title, const KString& info, int32_t state = 0,
                      uint8_t* stateByte = nullptr, bool set = true);
};
