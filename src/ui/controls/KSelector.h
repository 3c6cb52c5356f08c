#pragma once
// KSelector: a few items side by side (or stacked) of which the user picks one, like a row of
// radio buttons drawn as one control. The items are contents; the selection is an index kept in
// the selector, in an int of its owner, or in a value whose steps the items show. Only Left and
// Right move the selection from the keyboard, also on a vertical selector.
#include <cstdint>

#include "core/KGeometry.h"
#include "core/KList.h"
#include "plugin/KContentData.h"
#include "ui/controls/KControl.h"

class KDrawer;
class KSystemEvent;
class KValue;
class KXMLItem;

class KSelector : public KControl
{
public:
    // The option byte; the owner sets the last three after construction.
    enum Option : uint8_t
    {
        // The selector deletes its value when it is replaced or at destruction.
        OptionOwnsValue = 0x01,
        // Items stacked top to bottom instead of left to right.
        OptionVertical = 0x02,
        // The selected item is marked by a gradient box; no hot marking.
        OptionBoxed = 0x04,
        // The whole client area gets a faint background even without the focus.
        OptionBackground = 0x08,
    };

    // More items than a selector could ever show: a value with more steps offers only the first
    // ones, so a mistaken continuous range cannot run the item list up without bound.
    static constexpr int32_t MaxItems = 1024;

    // [user-interface] Control type "nobackground", no hot item, the selection on the own index
    // 0; the value (or none) attached with SetValue, then ownsValue becomes the only option set.
    KSelector(KControl* parent, const KString& id, KValue* value = nullptr, bool ownsValue = false);
    // Deletes an owned value and drops the items.
    ~KSelector() override;

    // [user-interface] Drops the items and the old value (deleted when owned, unless it is the
    // new one), keeps the new one (the owner option stays as it is), adds one item per step of
    // the value, marks the index as set and takes the value's step index, then lays out again.
    // A null value leaves the selector without items. Tree lock exclusive.
    void SetValue(KValue* value);
    KValue* GetValue() const { return value_; }

    // [user-interface] Appends the content as an item: a content shared with other holders is
    // copied first, so the item has a private copy whose text-picture spacing becomes 0.
    void AddItem(const KContentDataRef& content);
    int32_t GetItemCount() const { return items_.Count(); }
    // A new reference to the item's content; an empty handle outside the list.
    KContentDataRef GetItem(int32_t index) const;

    // [user-interface] The value form: selects the index (clamped to the items) in whatever int
    // the selection refers to. Nothing happens when that is already the selection.
    void BindValue(int32_t index, bool notify = false);
    // [user-interface] The bind form: the selection refers to the owner's int from now on (it is
    // clamped in that int); null unbinds, so the own index is the selection again.
    void BindValue(int32_t* variable, bool notify = false);
    // The index the selection refers to (it may be outside the items when the owner wrote it).
    int32_t GetSelectedIndex() const { return *selected_; }
    bool IsBoundToOwner() const { return selected_ != &ownSelected_; }
    // Whether the value's step index was taken as the selection.
    bool IsIndexSet() const { return indexSet_ != 0; }
    int32_t GetHotItem() const { return hotItem_; }

    // [any thread] The item's rectangle in control coordinates; (0, 0, -1, -1) outside the list.
    // Tree lock shared.
    KRect GetItemRect(int32_t index) const;
    // [any thread] The first item whose rectangle holds the point (control coordinates), or -1.
    int32_t ItemAt(int32_t x, int32_t y) const;

    uint8_t GetOptions() const { return options_; }
    bool OwnsValue() const { return (options_ & OptionOwnsValue) != 0; }
    bool IsVertical() const { return (options_ & OptionVertical) != 0; }
    bool IsBoxed() const { return (options_ & OptionBoxed) != 0; }
    bool HasBackground() const { return (options_ & OptionBackground) != 0; }
    void SetOwnsValue(bool on) { SetOption(OptionOwnsValue, on); }
    // These three change the looks: the selector is laid out (or repainted) again.
    void SetVertical(bool on);
    void SetBoxed(bool on);
    void SetBackground(bool on);

    // The contrast colour of the boxed selection: the channels scaled so that the brightest one,
    // m, becomes m - 40 from 128 on and m + 40 below; black gives 40 in every channel. The alpha
    // stays.
    static KColor ContrastColor(KColor colour);

    // Slot 2: the widest and the tallest item (+ 2) times the number of items along the axis.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // Slot 8: Actualise, then the base layout.
    void Layout() override;
    // Slot 13: the focus background, the selection and hot marks, then each item's content.
    void Paint(KDrawer* drawer) override;
    // Slot 14: repaints; with a value the selection follows the value's step index.
    void Actualise() override;
    // Slot 22: presses and pointer moves over the items, Left and Right.
    int32_t OnEvent(KSystemEvent& event) override;
    // Slot 28: the link cursor over the whole selector.
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;
    // Slots 38 and 39: "selected" after the base keys; a stored index is clamped to the items.
    bool SaveState(KXMLItem* element) override;
    void LoadState(KXMLItem* element) override;

private:
    void SetOption(uint8_t option, bool on)
    {
        options_ = static_cast<uint8_t>(on ? (options_ | option) : (options_ & ~option));
    }
    // Steps 2 to 4 of BindValue once the selection changed: clamp, the value's step, repaint,
    // the notification.
    void SelectionChanged(bool notify);
    int32_t ClampToItems(int64_t index) const;
    KRect ItemRect(int32_t index) const;
    void SetHotItem(int32_t item);

    KList<KContentDataRef> items_;
    int32_t ownSelected_ = 0;
    int32_t* selected_ = &ownSelected_;
    int32_t hotItem_ = -1;
    KValue* value_ = nullptr;
    uint8_t options_ = 0;
    uint8_t indexSet_ = 0;
};
