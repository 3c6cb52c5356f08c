#pragma once
// KMenuBar: a horizontal row of entries, each a caption that either runs a command by itself or
// drops down a menu below it. Once a menu is open the bar is armed: moving the pointer along the
// bar or pressing Left and Right switches to the neighbouring entry's menu at once, and the open
// menu hands the keys it cannot use back to the bar. Everything runs on the user-interface thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/KEvent.h"
#include "core/KHashSlotTable.h"
#include "plugin/KContentData.h"
#include "ui/controls/KControl.h"

class KMenu;
class KXMLItem;

// The record of the menu event: the bar, the menu that reported a choice (none for an entry
// without menu) and the item: the chosen menu row, or the bar's own entry.
struct KOnMenuParams : KEventParams
{
    KControl* sender = nullptr;
    KMenu* menu = nullptr;
    KObject* item = nullptr;
};

template <class M>
class KMenuBarT : public KControl
{
public:
    // The style metrics: space before and after an entry's content, and the overlap of neighbours.
    static constexpr int32_t MetricLeftSize = 15;
    static constexpr int32_t MetricRightSize = 16;
    static constexpr int32_t MetricOverlapSize = 17;
    // The tag under which an entry's corrector sits in its menu's tag table.
    static constexpr int32_t CorrectorTag = KMakeControlTag('M', 'B', 'I', 'C');

    class Item : public KObject
    {
    public:
        enum Flags : uint8_t
        {
            FlagOwnsMenu = 0x01,
            FlagEnabled = 0x02,
        };

        // [user-interface] Takes a reference to the content; a menu gets a corrector that clears
        // this entry's link when the menu is destroyed elsewhere.
        Item(const KContentDataRef& content, M* menu, bool ownsMenu, bool enabled);
        // Deletes an owned menu (and leaves a borrowed one without its corrector).
        ~Item() override;
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

        KContentDataRef content;
        M* menu = nullptr;
        uint8_t flags = 0;
        int32_t width = 0;
        int32_t height = 0;
        KOwnedObjectSlot attachment;
        // Posted with the entry as sender when an entry without menu is clicked.
        KEvent<KOnNotifyParams> notifyEvent;

        bool IsEnabled() const { return (flags & FlagEnabled) != 0; }
        void SetEnabled(bool enabled)
        {
            flags = enabled ? uint8_t(flags | FlagEnabled) : uint8_t(flags & ~FlagEnabled);
        }
    };

    // Lives in the menu's tag table: its destruction (with the menu) clears the entry's link.
    class ItemCorrector : public KObject
    {
    public:
        explicit ItemCorrector(Item* item) : item(item) {}
        ~ItemCorrector() override
        {
            if (item != nullptr)
                item->menu = nullptr;
        }
        Item* item;
    };

    // [user-interface] Control type "menubar", highlighted under the pointer, the style's size.
    KMenuBarT(KControl* parent, const KString& id);
    ~KMenuBarT() override;

    // ------------------------------------------------------------ slots
    // width in: not read; height in: the proposed height. Out: the row's least size.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    void Layout() override;
    void Paint(KDrawer* drawer) override;
    int32_t OnEvent(KSystemEvent& event) override;
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;
    // Slot 40: the entry's content into its content rectangle in the draw state.
    virtual void DrawItemContent(KDrawer* drawer, int32_t index, const KRect& rect, uint8_t drawState);

    // ------------------------------------------------------------ entries
    // [user-interface] Appends an entry (menu: none for a command entry). Exclusive lock.
    Item* AddEntry(const KContentDataRef& content, M* menu, bool ownsMenu, bool enabled);
    int32_t GetEntryCount() const { return static_cast<int32_t>(entries_.size()); }
    Item* GetEntry(int32_t index) const;
    int32_t GetCurrentEntry() const { return currentEntry_; }
    bool IsArmed() const { return armed_; }

    // [user-interface] Highlights the entry (-1: none); while armed its menu opens below it.
    // Exclusive lock.
    void SetCurrentEntry(int32_t index);
    // [user-interface] The entry's menu below it, when armed and the entry is enabled.
    void OpenEntryMenu(int32_t index);
    // The entries' sizes for the height (copies of shared contents, centred).
    void ComputeEntrySizes(int32_t height);

    // [any thread] An entry's rectangle (control coordinates); the client rectangle without
    // entries, empty for another index. Shared lock.
    KRect GetEntryRect(int32_t index) const;
    // The rectangle narrowed by the left and right sizes.
    KRect GetEntryContentRect(const KRect& entryRect) const;
    // [any thread] The first entry whose rectangle holds the point (edges included), or -1.
    int32_t EntryAt(int32_t x, int32_t y) const;

    // Posted when a command of the bar was chosen.
    KEvent<KOnMenuParams>& OnMenu() { return menuEvent_; }

private:
    int32_t Metric(int32_t index) const;
    bool IsValidEntry(int32_t index) const { return index >= 0 && index < GetEntryCount(); }
    // The pointer kinds: a press toggles armed; the entry under the point becomes current.
    int32_t PointerEvent(KSystemEvent& event);
    int32_t WindowResult(KSystemEvent& event);

    std::vector<std::unique_ptr<Item>> entries_;
    int32_t currentEntry_ = -1;
    bool armed_ = false;
    KEvent<KOnMenuParams> menuEvent_;
};

// The menu bar of descriptions (element "menubar"): one entry per child "item".
class KMenuBar : public KMenuBarT<KMenu>
{
public:
    // More described entries than this are ignored.
    static constexpr int32_t MaxDescribedEntries = 256;

    KMenuBar(KControl* parent, const KString& id) : KMenuBarT<KMenu>(parent, id) {}

    // The control's attributes, then per "item" its content and, when it has "item" children of
    // its own, a menu loaded from it.
    void LoadFromXml(KXMLItem* element) override;
};

extern template class KMenuBarT<KMenu>;
