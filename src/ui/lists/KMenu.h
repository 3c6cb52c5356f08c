#pragma once
// Menus: a list box that is its own borderless top-level window. It opens at the pointer (or
// where its opener says), makes the row under the pointer current, opens cascading submenus beside
// their rows, and closes when a row is chosen, on Escape, on a click outside the cascade or when
// another window is activated. While open, a cascade holds the pointer grab (on X11 the menu is an
// override-redirect window), so a click anywhere else reaches it and cancels it.
//
// KMenuCore holds the whole behaviour without the item type; KMenuT<L> is the thin list instance
// over it (KMenu for KMenuItem rows, the combo edit's drop-down for its own rows), and KMenu adds
// the loading from descriptions. Menus run on the user-interface thread only.
#include <cstdint>

#include "core/KEvent.h"
#include "core/KList.h"
#include "core/KString.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/lists/KListBox.h"
#include "ui/lists/KMenuItem.h"

class KDrawer;
class KXMLItem;

// ---------------------------------------------------------------- the window result

// A WindowResult event: the reporting window travels in otherControl, the result code in key.
KSystemEvent KMakeWindowResultEvent(KControl* window, int32_t result);
inline KControl* KWindowResultSender(const KSystemEvent& event) { return event.otherControl; }
inline int32_t KWindowResultCode(const KSystemEvent& event) { return static_cast<int32_t>(event.key); }

// [user-interface] Passes a copy of the event to another control: pointer positions are moved
// from the sender's root-window coordinates into the target's (through both windows' places on
// the screen), then the target dispatches it. The target's answer.
int32_t KSendEventTo(KControl* from, KControl* target, const KSystemEvent& event);

// ---------------------------------------------------------------- the behaviour

class KMenuCore
{
public:
    static constexpr int32_t NoCommand = -1;
    static constexpr int32_t DefaultArrowSpacing = 12;
    // What ShowModal answers and what CloseWithResult reports.
    static constexpr int32_t ResultChosen = 1;
    static constexpr int32_t ResultCancelled = 2;
    // Cascades deeper than this are not opened (a submenu chain that loops would never end).
    static constexpr int32_t MaxCascadeDepth = 32;

    KMenuCore();
    virtual ~KMenuCore();
    KMenuCore(const KMenuCore&) = delete;
    KMenuCore& operator=(const KMenuCore&) = delete;

    // The list control that this menu is (the same object).
    virtual KListBoxBase& MenuList() = 0;
    const KListBoxBase& MenuList() const { return const_cast<KMenuCore*>(this)->MenuList(); }
    // The row at a valid index.
    virtual KMenuItem* MenuItemAt(int32_t index) = 0;

    // ------------------------------------------------------------ results and links
    // Meaningful on the top menu of a cascade after it closed: the chosen row and its command
    // (NoCommand while nothing was chosen).
    int32_t GetChosenCommand() const { return chosenCommand_; }
    KMenuItem* GetChosenMenuItem() const { return chosenItem_; }
    // Some row had a submenu at the last sizing.
    bool HasSubmenus() const { return hasSubmenus_; }
    KMenuCore* GetOpenSubmenu() const { return openSubmenu_; }
    KMenuCore* GetParentMenu() const { return parentMenu_; }
    // The top of the cascade (this menu when it has no parent).
    KMenuCore* GetTopMenu();
    // Receives the closing as a WindowResult event and the keys the menu does not use.
    KControl* GetNotifyTarget() const { return notifyTarget_; }
    void SetNotifyTarget(KControl* target) { notifyTarget_ = target; }
    int32_t GetArrowSpacing() const { return arrowSpacing_; }
    void SetArrowSpacing(int32_t spacing) { arrowSpacing_ = spacing; }
    // The menu is open: from its opening until it closes or its parent closes it.
    bool IsMenuOpen() const { return menuOpen_; }

    // ------------------------------------------------------------ opening
    // [user-interface] What every opening does first: the owner's style (KControl::KeepOwner
    // keeps the current one), the sizes, the place at the pointer inside the work area, and
    // nothing chosen, no cascade, no notify target.
    void PrepareToOpen(KControl* owner);
    // [user-interface] Opens at the screen point (kept inside the work area) without a modal
    // loop, reporting its closing to the notify target; activated and painted at once.
    void PopUpAt(int32_t screenX, int32_t screenY, KControl* owner, KControl* notifyTarget);

    // ------------------------------------------------------------ choosing and closing
    // [user-interface] The current row: its submenu opens; an enabled row without one is chosen
    // (the top menu keeps row and command, the row's event is posted, the cascade closes with
    // ResultChosen); a disabled row does nothing.
    void ChooseCurrentItem();
    // [user-interface] Nothing chosen; the whole cascade closes with ResultCancelled.
    void Cancel();
    // [user-interface] Closes the open submenus, then reports to the notify target or closes the
    // window with the result.
    void CloseWithResult(int32_t result);
    // [user-interface] Closes this menu's window and its open submenus without a result: the menu
    // bar closes the menu it opened when it switches to another one. A modal run ends with
    // ResultCancelled.
    void CloseMenu();

    // ------------------------------------------------------------ submenus
    // [user-interface] Closes the open chain below this menu and opens the submenu (none: only
    // closes) beside the row, keeping the keyboard here. A submenu already in the chain above
    // this menu, or one beyond MaxCascadeDepth, is not opened.
    void OpenSubmenu(KMenuCore* submenu, int32_t row);
    // [user-interface] The submenu of a valid row when the row is enabled, else none.
    void OpenItemSubmenu(int32_t row);
    // [user-interface] The handler of the list's selection change: follows the current row.
    void OnCurrentItemChanged(KOnNotifyParams* params);
    // [user-interface] Another window became active: cancels unless it belongs to the cascade
    // (menus of a menu bar are left to the bar).
    void OnWindowDeactivated(KControl* active);

    // [user-interface] Takes the pointer grab for this menu's window while it is open.
    void TakeGrab();
    // [user-interface] The handler of the posted grab request: the grab comes back when the
    // cascade is still open and nobody holds the pointer.
    void OnGrabRequest(KOnNotifyParams* params);

protected:
    KEvent<KOnNotifyParams>& GrabRequestEvent() { return grabRequest_; }
    // The list's protected fields, through the instance.
    virtual void StoreRowHeight(int32_t height) = 0;

    // The construction steps after the list's own (the window, the options, the flags).
    void BuildMenu(KControl* owner);
    // Slot 2 after the list's minimal size; slot 40; slot 28; slot 22 (false: the list goes on).
    void MenuMinimalSize(int32_t& width, int32_t& height);
    void DrawMenuItemContent(KDrawer* drawer, const KContentDataRef& content, const KRect& rect, uint8_t drawState,
                             int32_t index);
    int32_t MenuCursor(int32_t x, int32_t y);
    // A key that moves onto a disabled row (a separator) moves on past it in the same direction;
    // with no enabled row that way the current row stays.
    int32_t KeyTarget(const KSystemEvent& event, int32_t index);
    bool MenuEvent(KSystemEvent& event);
    // Pointer input outside this menu's window: forwarded to the menu of the cascade under it,
    // or (a press outside every one) cancels. Not 0 when it took the event.
    int32_t RouteCascadePointer(KSystemEvent& event);
    // After the sizes were computed: the size is the smallest the window may take, and the
    // system window takes it before it opens (an opening reads its size back from there).
    void FitWindowToSize();
    // The window lost the pointer: asks for the grab back after the message.
    void GrabLost();
    // After a modal run: the cascade that a close request left open goes too.
    void AfterModalRun();

private:
    // Closes the open submenus below this menu, deepest last.
    void CloseSubmenuChain();
    bool InParentChain(const KMenuCore* menu) const;
    int32_t CascadeDepth() const;

    KMenuItem* chosenItem_ = nullptr;
    int32_t chosenCommand_ = NoCommand;
    bool hasSubmenus_ = false;
    KMenuCore* openSubmenu_ = nullptr;
    KMenuCore* parentMenu_ = nullptr;
    KControl* notifyTarget_ = nullptr;
    int32_t arrowSpacing_ = DefaultArrowSpacing;
    bool menuOpen_ = false;
    // The column count the builder asked for, and the one the sizing set last: a count the sizing
    // set itself is no lower bound for the next sizing.
    int32_t requestedColumns_ = 1;
    int32_t sizedColumns_ = 0;
    KEvent<KOnNotifyParams> grabRequest_;
};

// ---------------------------------------------------------------- the list instance

template <class L>
class KMenuT : public KListBoxT<L>, public KMenuCore
{
public:
    using Base = KListBoxT<L>;
    using Item = typename Base::Item;
    static_assert(std::is_base_of_v<KMenuItem, Item>, "menu rows are menu items");

    // [user-interface] A menu window (hidden) owned by the owner's root, or by none.
    KMenuT(KControl* owner, const KString& id) : Base(nullptr, id)
    {
        this->OnSelectionChange().AddHandler(this, &KMenuCore::OnCurrentItemChanged);
        GrabRequestEvent().AddHandler(this, &KMenuCore::OnGrabRequest);
        this->SetItemList(new L());
        BuildMenu(owner);
    }
    ~KMenuT() override = default;

    KListBoxBase& MenuList() override { return *this; }
    KMenuItem* MenuItemAt(int32_t index) override { return this->GetItem(index); }

    // The chosen row as the list's item type; null when none (or of another type).
    Item* GetChosenItem() const { return dynamic_cast<Item*>(GetChosenMenuItem()); }
    // [user-interface] Appends a separator row (a line across it, disabled, no check box,
    // command 0).
    void AddSeparator();

    // ------------------------------------------------------------ KControl and list slots
    void GetMinimalSize(int32_t& width, int32_t& height) override
    {
        Base::GetMinimalSize(width, height);
        MenuMinimalSize(width, height);
    }
    void ComputeMinimalSize() override
    {
        this->ComputeMinimalSizeTree();
        FitWindowToSize();
    }
    int32_t PreviewEvent(KControl* child, KSystemEvent& event) override
    {
        if (const int32_t taken = RouteCascadePointer(event))
            return taken;
        return Base::PreviewEvent(child, event);
    }
    int32_t OnEvent(KSystemEvent& event) override { return MenuEvent(event) ? 1 : Base::OnEvent(event); }
    void CancelHover() override
    {
        Base::CancelHover();
        GrabLost();
    }
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override
    {
        if (handle != nullptr)
            *handle = nullptr;
        return MenuCursor(x, y);
    }
    // Returns ResultChosen when a command was chosen (not NoCommand), else ResultCancelled.
    int32_t ShowModal(KControl* owner) override
    {
        PrepareToOpen(owner);
        KControl::ShowModal(owner);
        AfterModalRun();
        return GetChosenCommand() != NoCommand ? ResultChosen : ResultCancelled;
    }
    void Show(KControl* owner) override
    {
        PrepareToOpen(owner);
        KControl::Show(owner);
    }
    // A menu's state holds nothing of its rows: loading clears their marks.
    bool SaveState(KXMLItem* element) override { return KControl::SaveState(element); }
    void LoadState(KXMLItem* element) override
    {
        KControl::LoadState(element);
        this->ClearItemMarks();
    }
    void DrawItemContent(KDrawer* drawer, const KContentDataRef& content, const KRect& rect, uint8_t drawState,
                         int32_t index) override
    {
        DrawMenuItemContent(drawer, content, rect, drawState, index);
    }
    void OnItemClick(KSystemEvent& event, int32_t index) override
    {
        Base::OnItemClick(event, KeyTarget(event, index));
        if (event.kind == KSystemEvent::LeftButtonUp)
            ChooseCurrentItem();
    }

protected:
    void StoreRowHeight(int32_t height) override
    {
        this->SetItemHeightField(height);
        this->SetUnscaledItemHeightFlag(true);
    }
};

using KMenuItemList = KList<KMenuItem*, 2>;

// The menu that descriptions and code build.
class KMenu : public KMenuT<KMenuItemList>
{
public:
    // Submenus of a description nest no deeper than this; deeper rows get no submenu.
    static constexpr int32_t MaxLoadDepth = 16;
    // One description makes at most this many submenus; later rows with children get none.
    static constexpr int32_t MaxLoadedSubmenus = 512;

    // [user-interface]
    KMenu(KControl* owner, const KString& id) : KMenuT<KMenuItemList>(owner, id) {}
    ~KMenu() override;

    // The list attributes, then one row per child "item" ("text" mark-up, "icon" a standard icon
    // name, "id" the command); an "item" with "item" children gets a submenu made from it.
    void LoadFromXml(KXMLItem* element) override;

private:
    void LoadItems(KXMLItem* element, int32_t depth, int32_t& submenus);
};

template <class L>
void KMenuT<L>::AddSeparator()
{
    auto* item = new Item(KMakeSeparatorContent(), 0);
    // Neither chosen nor checked: a separator shows no check box either.
    item->SetFlags(uint8_t(item->GetFlags() & ~(KListBoxItemBaseWithFeatures::ItemEnabled |
                                                KListBoxItemBaseWithFeatures::ItemHasCheckBox)));
    this->AddItem(item);
}
