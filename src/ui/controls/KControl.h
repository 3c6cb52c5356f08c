// KControl: the base of every control and every window of the user interface, a node of the
// control tree. A control owns its children (in painting, hit-testing and tab order), shares the
// root's reader/writer lock with every control of its tree, and carries the per-control records of
// the window layer and the renderer in a small tag table.
#pragma once

#include <cstdint>

#include "core/KControlInvalidator.h"
#include "core/KEvent.h"
#include "core/KGeometry.h"
#include "core/KHashSlotTable.h"
#include "core/KList.h"
#include "core/KLock.h"
#include "core/KString.h"
#include "graphics/KDrawer.h"  // KColor
#include "plugin/KContentData.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KControlShortcuts.h"

class KBitmap;
class KCaptionButton;
class KControl;
class KLayout;
class KStringList;
class KStyle;
class KSystemEvent;
class KValue;
class KWindowSystem;
class KXMLItem;

// ---------------------------------------------------------------- event records

// The record of the seven click events: the sender and the pointer in root-window coordinates.
struct KOnClickParams : KEventParams
{
    KControl* sender = nullptr;
    int32_t x = 0;
    int32_t y = 0;
};

// ---------------------------------------------------------------- the tag table

// A tag of four characters, the first in the lowest byte (the order in memory on our targets):
// KMakeControlTag('K', 'B', 'C', 'P').
constexpr int32_t KMakeControlTag(char a, char b, char c, char d)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(a)) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24));
}

// The 16 slots in which the window layer and the renderer attach their per-control records. A tag
// is looked up from its home slot on, wrapping after 16. An owned entry (kind 2) deletes its object
// when the entry goes; a borrowed one (kind 1) never does.
class KControlTagTable
{
public:
    using Table = KHashSlotTable<16, KOwnedObjectSlot>;
    using Entry = Table::Entry;
    static constexpr int32_t Borrowed = KOwnedObjectSlot::Referenced;
    static constexpr int32_t Owned = KOwnedObjectSlot::Owned;

    KControlTagTable() = default;
    ~KControlTagTable() { Clear(); }
    KControlTagTable(const KControlTagTable&) = delete;
    KControlTagTable& operator=(const KControlTagTable&) = delete;

    // Attaches the object under the tag; an entry of that tag already there is replaced (its owned
    // object deleted unless it is the same object). A full table raises KException "Hash slot
    // table is full." and the tag -1 "Invalid hash slot key."; an owned object is then deleted.
    void Attach(int32_t tag, KObject* object, bool owned);
    // The object attached under the tag, or null.
    KObject* Find(int32_t tag) const;
    template <class T>
    T* FindAs(int32_t tag) const
    {
        return dynamic_cast<T*>(Find(tag));
    }
    // Frees the tag's entry and deletes its object when owned; false when the tag is not there.
    bool Remove(int32_t tag);
    // Frees the tag's entry and hands its object to the caller (never deleted); null when absent.
    KObject* Detach(int32_t tag);
    // Frees every used entry (tag -1, object none), deleting the owned objects.
    void Clear() noexcept;

    int UsedCount() const { return table_.UsedCount(); }
    const Entry& operator[](int index) const { return table_[index]; }
    static int HomeSlot(int32_t tag) { return Table::HomeSlot(tag); }

private:
    Table table_;
};

// ---------------------------------------------------------------- seams

// What the control base asks of the style and of the window layer, until they call each other
// directly. The window manager installs one; without one every query answers "nothing there" and
// every request does nothing. Coordinates are the control's own unless said otherwise.
class KControlServices
{
public:
    virtual ~KControlServices();

    // The style (the tree's own style, else the window system's default style).
    virtual KStyle* GetDefaultStyle() { return nullptr; }
    // Whether the point lies on the control as the style draws it; without a style, inside its size.
    virtual bool HitTest(KControl* control, int32_t x, int32_t y);
    // The style drops its per-control data for the control and detaches it.
    virtual void ReleaseStyleData(KControl* /*control*/) {}
    // Raises the size to the style's default size of the control's type.
    virtual void ApplyDefaultSize(KControl* /*control*/, int32_t& /*width*/, int32_t& /*height*/) {}
    virtual KColor GetStyleColor(KControl* /*control*/, int32_t /*index*/, int32_t /*drawState*/) { return 0; }
    virtual void PaintBackground(KControl* /*control*/, KDrawer* /*drawer*/) {}
    virtual int32_t ScaleX(KControl* /*control*/, int32_t size) { return size; }
    virtual int32_t ScaleY(KControl* /*control*/, int32_t size) { return size; }
    // The control and client rectangles the style gives the control (both left as they are without one).
    virtual void GetClientRect(KControl* /*control*/, KRect& /*controlRect*/, KRect& /*clientRect*/) {}
    // The control stopped being really visible: the style forgets its hover and pressed looks.
    virtual void ControlHidden(KControl* /*control*/) {}

    // The window layer (root is always a root window).
    virtual bool HasSystemWindow(KControl* /*root*/) { return false; }
    virtual bool IsSystemWindowVisible(KControl* /*root*/) { return false; }
    virtual void SetWindowText(KControl* /*root*/, const KString& /*caption*/) {}
    virtual void SetWindowRect(KControl* /*root*/, const KRect& /*rect*/) {}
    virtual void ResizeWindow(KControl* /*root*/, int32_t /*width*/, int32_t /*height*/) {}
    virtual void SetHostParent(KControl* /*root*/, void* /*hostWindow*/, intptr_t /*extra*/) {}
    // Closes a visible system window with the root's owned windows (the root is being deleted).
    virtual void CloseSystemWindow(KControl* /*root*/) {}
    // Takes the root out of the window system's list of windows and destroys its system window.
    virtual void DestroyWindow(KControl* /*root*/) {}
    // The window layer's timer for the control: its ticks call the control's OnTimer (slot 37)
    // every period milliseconds until it is stopped.
    virtual void StartTimer(KControl* /*control*/, int32_t /*periodMs*/) {}
    virtual void StopTimer(KControl* /*control*/) {}
    // The pointer in the root's client coordinates; false (and 0, 0) when unknown.
    virtual bool GetPointerPosition(KControl* root, int32_t& x, int32_t& y);

    // Told of every invalidation, re-layout request and tree layout as the control asks for it,
    // before the control base does the work itself (hosts and tests watch the tree through these).
    virtual void Invalidate(KControl* /*control*/, const KRect& /*rect*/) {}
    virtual void UpdateLayout(KControl* /*control*/) {}
    virtual void LayoutTree(KControl* /*control*/) {}
    // The window layer repaints the root's system window in the rectangle (root-window
    // coordinates, right and bottom exclusive); the system merges the requests.
    virtual void InvalidateWindow(KControl* /*root*/, const KRect& /*rect*/) {}
    // The window layer paints the root's dirty area at once.
    virtual void UpdateWindow(KControl* /*root*/) {}
    // The window system's paint lock, taken after the tree lock; null without a window system.
    virtual KSynchronizer* GetPaintLock() { return nullptr; }
    // The window system behind the system windows of roots; null without one (windows then stay
    // control trees only: nothing is shown, moved or captured).
    virtual KWindowSystem* GetWindowSystem() { return nullptr; }
    // The screen work area nearest the root (inclusive); (0, 0, -1, -1) when unknown.
    virtual void GetWorkArea(KControl* /*root*/, KRect& area) { area = KRect{0, 0, -1, -1}; }
    // The work area of the screen that shows the point (inclusive); (0, 0, -1, -1) when unknown.
    virtual void GetWorkAreaAt(const KPoint& /*point*/, KRect& area) { area = KRect{0, 0, -1, -1}; }
    // The root's system window on the screen (inclusive); (0, 0, -1, -1) without one.
    virtual void GetWindowRect(KControl* /*root*/, KRect& rect) { rect = KRect{0, 0, -1, -1}; }
    virtual bool IsWindowMaximized(KControl* /*root*/) { return false; }
    virtual void MaximizeWindow(KControl* /*root*/) {}
    // The pointer owner's path is released (the capture included): KControl::ReleasePointerOwner.
    virtual void ReleasePointerOwner(KControl* control);

    // Caption buttons, whose class comes with the buttons.
    // Deletes the description (KCaptionButton.cpp).
    virtual void DeleteCaptionButton(KCaptionButton* button);

    // Input and windows (root is always a root window): activation, the end of a modal run and
    // the release of the system pointer capture.
    virtual void ActivateWindow(KControl* /*root*/) {}
    virtual void EndModal(KControl* /*root*/, int32_t /*result*/) {}
    virtual void ReleaseCapture(KControl* /*root*/) {}
};

// [host set-up] Installs the services (not owned); null puts the do-nothing ones back. Install only
// while no control exists.
void KSetControlServices(KControlServices* services);
// [any thread] The installed services, never null.
KControlServices& KGetControlServices();

// ---------------------------------------------------------------- the control

class KControl : public KEventTarget, public KInvalidationTarget
{
public:
    // Builds controls and layouts from description elements (src/ui/window/KXmlLoader.h).
    class KXmlLoader;

    // The flag block: 96 one-bit flags. Bits 80..95 belong to derived controls.
    enum Flag : int32_t
    {
        FlagCollapsed = 0,
        FlagCollapsable,
        FlagLayoutPlaced,
        FlagOpen,
        FlagSaveLayoutRatio,
        FlagVisible,
        FlagUseParentHelp,
        FlagEnabled,
        FlagTabStop,
        FlagCloseOnEscape,
        FlagStretchX,
        FlagStretchY,
        FlagHosted,
        FlagDetectMinimalSize,
        FlagStyleDefaultSize,
        FlagSystemWindow,
        FlagEnableWithoutGate,
        FlagOverlay,
        FlagKeptOnClear,
        FlagPlastic,
        FlagAdaptSize,
        FlagPlasticAdaptSize,
        FlagMoveToScreenCentre,
        FlagAutoSaveState,
        FlagSaveWindowPosition,
        FlagSaveStateEnabled,
        FlagStyleDataAttached,
        FlagSaveSubControlState,
        FlagLaidOut,
        FlagChildGate,
        FlagTimerRunning,
        FlagSaveWindowSize,
        // Initialised in every new control from the window system's process-wide setting.
        FlagWindowSystemSetting,
        // Sizes and layout.
        FlagLayoutsGiveMinimalSize,
        FlagFreeChildrenExtendSize,
        FlagKeepMinimalSize,
        FlagRatioFromMinimalSize,
        FlagSizeIsMinimalSize,
        FlagFixedRootSize,
        FlagNoScrollOffset,
        // Painting.
        FlagInvertedBackground,
        // Event dispatch.
        FlagInput,
        FlagInteractive,
        FlagPassive,
        FlagPressReporting,
        FlagNoPointerCapture,
        FlagInactiveInput,
        FlagAcceptDrops,
        FlagLeftPressed,
        FlagRightPressed,
        FlagMiddlePressed,
        FlagWindowActive,
        FlagCaptionDrag,
        FlagF1Help,
        // Top-level windows.
        FlagTopLevel,
        FlagShown,
        FlagShownOverOwner,
        FlagModeless,
        FlagClosesOnDeactivation,
        FlagResizableX,
        FlagResizableY,
        FlagMoving,
        FlagFrameDrag,
        FlagConfirmClose,
        FlagSaveOnlyOnSuccess,
        FlagChildWindow,
        // What the style reads and writes: the window border metrics in place of the type's frame,
        // the inversion the style worked out from the ancestors' types, a part painted inverted, and
        // a text shadow in the control's drawers.
        FlagWindowBorder,
        FlagInheritedInvert,
        FlagTemporaryInvert,
        FlagTextShadow,
        // Painting: the root repaints every really visible control whole and records no areas.
        FlagFullRepaint,
        // Event dispatch: a root whose window takes any pointer input while inactive, activating
        // itself (menus).
        FlagMouseWhileInactive,
        // Persisted state: the root read its state file (once, at its first layout), and the file
        // placed the window (the first layout then leaves the position alone).
        FlagStateLoaded,
        FlagStateRestored,
        // Top-level windows: the once-per-window steps of the first layout ran.
        FlagWindowPrepared,
        FlagMinimalSizesDetected,
        FlagBaseCount,
        // The last two bytes: flags of derived controls.
        FlagDerivedFirst = 80,
        FlagHoverTracking = 80,
        FlagHovered = 81,
        FlagCount = 96
    };
    static_assert(FlagBaseCount <= FlagDerivedFirst, "the base flags stay below the derived controls' bytes");

    // The help-flags byte: the standard caption buttons; Help is also the control's help marker.
    enum HelpFlags : uint8_t
    {
        HelpClose = 1,
        HelpMaximize = 2,
        HelpMinimize = 4,
        HelpButton = 8
    };

    // Placement bits inside a layout cell; none of a pair set centres on that axis.
    enum Placement : uint8_t
    {
        PlaceLeft = 1,
        PlaceRight = 2,
        PlaceTop = 4,
        PlaceBottom = 8
    };

    static constexpr int32_t TreeLockShared = KERWLock::Shared;
    static constexpr int32_t TreeLockExclusive = KERWLock::Exclusive;

    // [user-interface] Joins the parent's child list at the end; an empty id takes the next number
    // of the process-wide counter ("0", "1", ...). Neither locks nor invalidates.
    KControl(KControl* parent, const KString& id);
    // [user-interface] Slot 0: deletes the subtree and leaves the parent (see the .cpp for the order).
    ~KControl() override;
    KControl(const KControl&) = delete;
    KControl& operator=(const KControl&) = delete;

    // ------------------------------------------------------------ the 40 operations, in slot order
    // Slot 1: reads the common attributes, then creates the children (KControlXml.cpp). An
    // unknown "layoutplacement" raises KException and the rest of the element is not read.
    virtual void LoadFromXml(KXMLItem* element);
    // Slot 2: 0 x 0.
    virtual void GetMinimalSize(int32_t& width, int32_t& height);
    // Slot 3: the minimal size of slot 2.
    virtual void GetOptimalSize(int32_t& width, int32_t& height);
    // Slot 4: stretch bits, 1 horizontal, 2 vertical.
    virtual int32_t GetStretchFlags();
    // Slot 5: recomputes this control's minimal size (comes with the layout).
    virtual void ComputeMinimalSize();
    // Slot 6: direction 1 gives the width for a height, 0 the height for a width. The base raises
    // "Service "compute plastic control size" is not implemented." (code 1).
    virtual int32_t ComputePlasticSize(int32_t direction, int32_t size);
    // Slot 7: lets a control shrink its areas after the style gave them; nothing here.
    virtual void AdjustContentSize(KRect& controlRect, KRect& clientRect);
    // Slot 8: arranges the children (comes with the layout).
    virtual void Layout();
    // Slot 9: told after the window layer resized the root's system window; nothing here.
    virtual void WindowSizeChanged(void* record, int32_t width, int32_t height);
    // Slot 10: the style's colour of the index for this control in its draw state.
    virtual KColor GetStyleColor(KColor& colour, int32_t index);
    // Slot 11: the draw-state bits (1 enabled, 2 focused, 4 highlighted, 8 pressed).
    virtual uint8_t GetDrawState(uint8_t& state);
    // Slot 12: the background: a root's own bitmap, else the style's background of the type.
    virtual void PaintBackground(KDrawer* drawer);
    // Slot 13: nothing here; every visible widget draws itself.
    virtual void Paint(KDrawer* drawer);
    // Slot 14: invalidates the whole control.
    virtual void Actualise();
    // Slot 15: writes the help description into the element (comes with the help).
    virtual void GetHelpText(KXMLItem* element);
    // Slot 16: false.
    virtual bool HasHelp();
    // Slot 17: the root shows the help page of the control; others pass it to the root.
    virtual void ShowHelp(int32_t mode, KControl* control);
    // Slot 18: [any thread] posts the notify event with the control as sender.
    virtual void PostNotify();
    // Slot 19: [any thread] fires the notify event at once with the control as sender.
    virtual void Notify();
    // Slot 20: a look at an event before it is routed to the child (comes with the event dispatch).
    virtual int32_t PreviewEvent(KControl* child, KSystemEvent& event);
    // Slot 21: an event nobody handled (comes with the event dispatch).
    virtual int32_t OnUnhandledEvent(KSystemEvent& event);
    // Slot 22: the control's own handling (comes with the event dispatch).
    virtual int32_t OnEvent(KSystemEvent& event);
    // Slot 23: whether the window may close (comes with the windows).
    virtual bool CanClose();
    // Slot 24: nothing; called by SetCollapsed after the flag changed.
    virtual void OnCollapsedChanged();
    // Slots 25 to 27: the hover chain (comes with focus and hover).
    virtual void CancelHover();
    virtual void MouseEnter();
    virtual void MouseLeave();
    // Slot 28: the standard cursor number at the point; handle receives an own cursor or 0.
    virtual int32_t GetCursor(int32_t x, int32_t y, void** handle);
    // Slot 29: fires the close event at once with the window as sender.
    virtual void Closed();
    // Slots 30 and 31: open the window over the owner (comes with the windows); -1 keeps the owner.
    virtual int32_t ShowModal(KControl* owner);
    virtual void Show(KControl* owner);
    // Slots 32 to 35: frame dragging (comes with the windows).
    virtual void BeginResize(int32_t x, int32_t y, int32_t part);
    virtual void BeginMove(int32_t x, int32_t y);
    // Slot 34: the system window's new client size (KControlEvents.cpp).
    virtual void Resize(int32_t width, int32_t height);
    virtual int32_t HitTestFrame(int32_t x, int32_t y);
    // Slot 36: passes the files to the parent; false without one.
    virtual bool OnDropFiles(const KStringList& files);
    // Slot 37: the tick of the control's timer (comes with the event dispatch).
    virtual void OnTimer();
    // Slots 38 and 39: the persisted state (comes with the control state).
    virtual bool SaveState(KXMLItem* element);
    virtual void LoadState(KXMLItem* element);

    // ------------------------------------------------------------ persisted state (KControlState.cpp)
    // The root's state file: "<id>.winstate" in the module's data folder, the id made safe for a
    // file name (see KControlStateFile.h).
    KString GetStateFileName() const;
    // [user-interface] Writes the root's state file (slot 38 into "ControlState"); true on failure.
    // The old file stays whole when writing fails. Shared lock.
    bool SaveStateFile();
    // [user-interface] Reads the root's state file and applies it (slot 39); 0 when applied, 1 when
    // there is no file or it could not be read (a damaged file is left as it is). Exclusive lock.
    int32_t LoadStateFile();

    // ------------------------------------------------------------ identity and tree
    KString GetId() const { return id_; }
    void SetId(const KString& id) { id_ = id; }
    // [any thread] Under the tree lock (shared).
    KString GetCaption() const;
    // The ids from the root down joined by "_", empty ids left out; maxLength >= 0 cuts each id first.
    KString GetIdPath(int32_t maxLength = -1) const;
    // [any thread] The first visible child that the style's hit test accepts at the point (window
    // coordinates), or null. Shared lock.
    KControl* ChildAt(int32_t x, int32_t y);
    // [any thread] The deepest control at the point; this control when no child contains it.
    KControl* ControlAt(int32_t x, int32_t y);
    // [any thread] Deletes the children from the index on (kept-on-clear children of a start index
    // above 0 stay); true when the root's focused control was among them or below them. Exclusive lock.
    bool RemoveAllChildren(int32_t firstIndex = 0);
    // The tab chain: this control follows previous, then each child's subtree; the last is returned.
    KControl* LinkTabOrder(KControl* previous);
    // [user-interface] A label (id of the control + "Label", the content) made through the label
    // creator of KControlXml.h, then label and control into this control's last layout (a new
    // two-column grid when it has none); the label becomes the control's buddy. Exclusive lock.
    KControl* AddLabel(const KContentDataRef& label, KControl* control);
    // [user-interface] A value control (kind 0 or 1 a tracker, 2 a value button) through the value
    // control creator of KControlXml.h, labelled with AddLabel; null for another kind or without
    // a creator. An owned value that no control took is deleted.
    KControl* AddLabelledValueControl(int32_t kind, const KContentDataRef& label, const KString& id, KValue* value,
                                      bool ownsValue);
    // [user-interface] Kind 0 a tracker and 2 a value button, each labelled with AddLabel; 1 a knob
    // showing the label itself (spanning two cells of the last layout's grid); null for another
    // kind (an owned value is deleted). KTracker.cpp.
    KControl* AddLabelledTracker(int32_t kind, const KContentDataRef& label, const KString& id, KValue* value,
                                 bool ownsValue);
    // Makes the child the client control; the old and the new one get the layout-placed flag.
    void SetClientControl(KControl* child);
    void RemoveLayouts();
    void ReleaseStyleData();
    void ApplyStyleDefaultSizes();
    void ShareStyleWith(KControl* other);

    KControl* GetParent() const { return parent_; }
    KControl* GetRoot() const { return root_; }
    bool IsRoot() const { return root_ == this; }
    int32_t GetChildCount() const { return children_.Count(); }
    KControl* GetChild(int32_t index) const { return children_[index]; }
    const KList<KControl*>& GetChildren() const { return children_; }
    int32_t IndexOfChild(const KControl* child) const { return children_.IndexOf(child); }

    // ------------------------------------------------------------ window-layer queries
    // [any thread] The queries take the tree lock shared, StopTimer exclusive; SetHostParent,
    // GetMaximalSize and GetRect take none (their callers hold it or run on the GUI thread).
    void SetHostParent(void* hostWindow, intptr_t extra);
    bool IsOpen() const;
    bool IsSystemWindowVisible() const;
    bool IsTopLevelUnhosted() const;
    void SetWindowRect(const KRect& rect);
    void GetWindowMousePosition(int32_t& x, int32_t& y) const;
    void GetMousePosition(int32_t& x, int32_t& y) const;
    bool IsPointerOwner() const;
    bool HasFocus() const;
    void StopTimer();
    // [user-interface] Sets the timer-running flag and starts (or restarts) the window layer's
    // timer with the period; its ticks call OnTimer (slot 37). Tree lock exclusive.
    void StartTimer(int32_t periodMs);
    void GetMaximalSize(int32_t& width, int32_t& height) const;
    // The rectangle in the parent's coordinates from the position and the effective size.
    KRect GetRect() const;

    // ------------------------------------------------------------ input and windows
    // The least of the event routing that the window procedure needs (KControlEvents.cpp); the
    // event dispatch completes these.
    // [user-interface] Routes the event down the tree (pointer kinds along the pointer owner's
    // path or to the child under the point, keyboard kinds along the focus path, notifications to
    // this control only), handles it between BeforeHandleEvent and AfterHandleEvent, then tries
    // the shortcuts on the way back up and, on the root, the window handlers and F1 help.
    // Nonzero when claimed.
    int32_t DispatchEvent(KSystemEvent& event);
    // [user-interface] DispatchEvent for callers outside the class.
    int32_t SendEvent(KSystemEvent& event) { return DispatchEvent(event); }
    // [user-interface] The fixed hooks around slot 22: focus, pointer owner, pressed marks,
    // repaints and the posted click events.
    void BeforeHandleEvent(KSystemEvent& event);
    int32_t AfterHandleEvent(KSystemEvent& event, int32_t result);
    // [any thread] Appends this control to its root's window handlers. Exclusive lock.
    void RegisterWindowKeyHandler();
    // The keyboard shortcuts of the control (made on first use).
    KOnKeyboardShortcut& OnKeyboardShortcut();
    // [user-interface] The hidden notification for the control and its visible children.
    void SendHidden();

    // ------------------------------------------------------------ focus, pointer owner, hover (KControlFocus.cpp)
    // [user-interface] Links the whole tree (pre-order, circular) from this root; the last control.
    KControl* BuildTabOrder();
    // [any thread] Tab stop, effectively enabled, taking input, and visible with a size (or its
    // window not shown yet). Shared lock.
    bool IsFocusable() const;
    // [user-interface] Gives the control the focus: FocusLost to the old one, then FocusGained.
    // 1 when the focus moved here, 0 otherwise. Exclusive lock.
    int32_t SetFocus();
    // [user-interface] The next (previous) focusable control in the tab ring gets the focus and is
    // returned; null when there is none but this one.
    KControl* FocusNext();
    KControl* FocusPrevious();
    // [user-interface] The control receives every pointer event until released (system capture).
    // Releasing clears the path through the control's ancestors and below it (on a root: all of it).
    void SetPointerOwner();
    void ReleasePointerOwner();
    // [user-interface] The hover chain of this control follows the point (root-window
    // coordinates) and the child under it (null: looked up).
    void UpdateHover(int32_t x, int32_t y, KControl* child);
    // [user-interface] The cursor of the deepest control under the pointer; false when the
    // pointer is outside this control.
    bool RefreshCursor();
    // [user-interface] Shows this control's cursor for the point (own coordinates).
    void UpdateCursor(int32_t x, int32_t y);
    // [user-interface] Moves the system pointer to the point (own coordinates); false in tablet
    // mode or when the system refuses.
    bool SetMousePosition(int32_t x, int32_t y);
    // [user-interface] The modifier bits of the current key and button state.
    static uint8_t GetModifierKeys();
    // [any thread] The topmost visible window opened over an owner among the owned windows.
    KControl* GetTopmostOwnedWindow() const;
    // [user-interface] The control's origin in screen coordinates.
    KPoint GetScreenOrigin() const;
    // [user-interface] Activates the system window of the root, or of the window that blocks it.
    void ActivateWindow();
    // [any thread] The topmost window opened over an owner above the root's window, or null.
    KControl* GetBlockingWindow() const;
    // [any thread] True when no window opened over an owner is open above this one.
    bool IsNotBlocked() const;
    // [user-interface] Closes the owned windows, then the root: a root shown over its owner ends
    // its modal run with result 2, any other is hidden and fires its close event.
    void CloseTree();
    // [user-interface] The window lost the pointer capture: the pointer owner path is dropped and
    // the former owner gets a MouseLeave event at the pointer.
    void CancelCapture();
    // [user-interface] The pointer left the window: the capture is released, the hover chain torn
    // down and the root gets a MouseLeave event.
    void EndCapture();
    // [user-interface] The dropped paths go to the deepest control under the pointer that accepts
    // drops, or its nearest accepting ancestor (slot 36); false when none took them or a window
    // blocks this one.
    bool DeliverDroppedFiles(const KStringList& files);
    // [user-interface] The hover chain follows the control under the pointer.
    void RefreshHover();
    // [any thread] The work area (inclusive) of the screen under the control's root window, or
    // of the primary screen for none; (0, 0, -1, -1) when unknown.
    static KRect GetScreenWorkArea(const KControl* control);

    // ------------------------------------------------------------ top-level windows (KWindowFrame.cpp)
    // Frame parts of HitTestFrame, BeginResize and the resize part.
    enum FramePart : uint8_t
    {
        FrameLeft = 1,
        FrameRight = 2,
        FrameTop = 4,
        FrameBottom = 8
    };
    // The owner in ShowModal and Show that keeps the current owner.
    static KControl* const KeepOwner;

    // The largest position, size, border or layout ratio (either sign) a description may give a
    // control.
    static constexpr int32_t MaxDescribedExtent = 1 << 24;

    // [user-interface] Makes this control a root with a system window (see KWindow).
    void InitWindow(KControl* owner, const KString& caption, int32_t kind, const KPoint& position, int32_t width,
                    int32_t height, intptr_t extra);
    // [user-interface] The owner becomes the given control's root (none for none). Exclusive lock.
    void SetOwner(KControl* owner);
    // [user-interface] Shows the window (laid out, focused) and its owned windows that were shown.
    void OpenWindow();
    // [user-interface] Opens the root over its current owner without a modal loop, brings its
    // system window to the front and paints it at once, so a window opened before a long
    // blocking step shows during it (KWindowActivation.cpp). Tree lock exclusive.
    void ShowAndActivate();
    // [user-interface] Not shown over an owner: closes; modeless: keeps the result and closes;
    // modal: ends the modal run with the result (a result already set stays).
    void Close(int32_t result);
    // [user-interface] Closes the owned windows and this one, activates the owner, fires Closed.
    void CloseOwnedAndSelf();
    // [user-interface] Saves the state (autosavestate), hides this window and its owned ones.
    void CloseWindow();
    // [user-interface] The full layout of a root (state, tab ring, minimal sizes, placement).
    void RelayoutWindow();
    // [user-interface] Position (and with resize the size) from the system window.
    void SyncRectFromSystem(bool resize);
    // [user-interface] A root's system window smaller than the window grows to its size, in place.
    void GrowSystemWindowToSize();
    // [user-interface] A move or resize by dragging follows the pointer (window coordinates);
    // true while one runs.
    bool DragMove(int32_t x, int32_t y);
    bool EndDrag(int32_t x, int32_t y);
    // [user-interface] The body of OnUnhandledEvent for roots: a left press on the frame starts a
    // resize, on the caption (or anywhere without caption-drag) a move. Nonzero when claimed.
    int32_t HandleFrameEvent(KSystemEvent& event);
    void Maximize();
    void Restore();
    void Minimize();
    void ToggleMaximize();
    bool IsMaximized() const;
    // [user-interface] Centred on the work area of the owner's screen (the primary one without).
    void MoveToScreenCenter();
    // [user-interface] At the point, pushed inside the work area of the screen there.
    void MoveToScreenPosition(const KPoint& point);
    // [user-interface] The back buffer as a new PNG in the "Screenshots" folder of the data folder
    // (KWindowScreenshot.cpp); failures are shown in the error window.
    void SaveScreenshot();
    // The drag rectangle (screen left, top, width, height) for a pointer in window coordinates.
    void ComputeDragRect(int32_t x, int32_t y);
    // [user-interface] The action of the caption button of that name ("Close", "Collapse",
    // "Maximize", "Minimize", "Help") with the modifier bits held; false for another name.
    bool RunCaptionButton(const KString& name, uint8_t modifiers);

    // ------------------------------------------------------------ state setters
    // [any thread] Each takes the tree lock exclusively (SetButtonAppearance takes none); the
    // buddy control follows Enable and SetVisible.
    void Enable(bool enable);
    void SetVisible(bool visible);
    void SetCollapsed(bool collapsed);
    void ToggleCollapsed();
    void SetCaption(const KString& caption, int32_t captionType);
    void SetCaption(const KString& caption) { SetCaption(caption, captionType_); }
    void SetCaptionType(int32_t captionType);
    void SetFont(int32_t font);
    void SetControlType(int32_t controlType);
    void SetButtonAppearance(bool button);
    // The control repaints on hover and press again (a gradient panel then shows the link cursor).
    void ClearPassive() { SetPassiveFlag(false); }
    void SetShowHelp(uint8_t helpFlags);
    void SetHelp(const KString& help);
    void SetCaptionContent(const KContentDataRef& content);
    void ClearCaptionButtons();
    // [any thread] Appends the caption button (owned from now on) to the list. Exclusive lock.
    void AddCaptionButton(KCaptionButton* button);
    // [any thread] Shared lock.
    bool IsEffectivelyEnabled() const;
    bool IsReallyVisible() const;

    // ------------------------------------------------------------ sizes and layout
    // Minimal sizes of the whole subtree, children first; sets the sizes as the flags say.
    void ComputeMinimalSizeTree();
    // Post-order: every control with the adapt-size flag runs slot 5.
    void RecomputeAdaptiveSizes();
    // Widens the size to what a plastic control needs for the aspect of the root's screen.
    void PlasticAdaptSize(int32_t& width, int32_t& height);
    // [any thread] Exclusive lock. Stores the size and re-lays out or repaints what it affects.
    void SetSize(int32_t width, int32_t height);
    // The style's default size of the type (at least its minimal size); the minimal size becomes 0.
    void ResetSizeToStyle();
    // The body of slot 8's arrangement: the areas, the layouts and the client control.
    void ArrangeChildren();
    // Fills the control, client and layout rectangles from the style (slot 7 may shrink them).
    void ComputeAreas();
    // Places the control inside the cell (inclusive, the parent's coordinates).
    void PlaceInRect(const KRect& cell);
    // The window position from the parent's and the position relative to it.
    void UpdateScreenPosition();
    // The origin relative to the parent's origin (overlay, free or layout-placed).
    void GetPositionInParent(int32_t& x, int32_t& y) const;
    int32_t GetWindowX() const;
    int32_t GetWindowY() const;
    // Re-lays out the control while its root is open (visible controls only).
    void UpdateLayout();
    // Lays the subtree out while its root is open.
    void LayoutTree();

    // ------------------------------------------------------------ painting and invalidation
    // [any thread] Shared lock. Marks the whole visible rectangle dirty (the base action of slot 14).
    void Invalidate();
    // The part of the rectangle (control coordinates) inside the visible rectangle; no lock.
    void InvalidateRect(const KRect& rect) override;
    // [any thread] What a cross-thread invalidator repaints: the whole effective size, nothing
    // while no window system exists.
    KRect GetWholeArea() const override;
    // Records the area at the renderer under the paint lock; true when something new was recorded.
    bool MarkDirty(const KRect& rect);
    // [any thread] MarkDirty with the whole effective size.
    void MarkWholeDirty();
    // [user-interface] Has the window layer repaint the root's dirty area at once.
    void UpdateNow();
    // [user-interface] Invalidate, then UpdateNow.
    void RepaintNow();
    // Hands the pending areas down the subtree before a repaint; handed is in this control's
    // coordinates (null: none).
    void DistributeDirtyArea(const KRect* handed);
    // Paints the dirty parts of the subtree through the style's renderer.
    void PaintTree();
    // The base action of slot 14 followed by UpdateLayout.
    void Refresh();
    // Asks the style for the client rectangle, lets the control adjust it (slot 7) and stores it.
    void UpdateClientRect();
    // The style that paints this tree: the root's own style, else the window system's default.
    KStyle* GetStyle() const;
    // Hides the control from the style's and the subtree's hover and pressed looks.
    void NotifyHidden();

    // ------------------------------------------------------------ the lock
    // The root's tree lock; null while the tree has none (a tree under construction).
    KERWLock* GetTreeLock() const { return root_->treeLock_; }
    // A root creates its tree lock (once); raises KException when the lock cannot be made.
    void CreateTreeLock();

    // [any thread] Holds the tree lock of a control in one mode for its scope; nothing without a lock.
    class TreeLock
    {
    public:
        TreeLock(const KControl* control, int32_t mode) : lock_(control->GetTreeLock(), mode) {}

    private:
        KScopedSynchronizationLock lock_;
    };

    // ------------------------------------------------------------ the flag block
    bool GetFlag(int32_t flag) const { return (flags_[flag >> 5] >> (flag & 31)) & 1u; }
    void SetFlag(int32_t flag, bool on)
    {
        const uint32_t bit = 1u << (flag & 31);
        flags_[flag >> 5] = on ? (flags_[flag >> 5] | bit) : (flags_[flag >> 5] & ~bit);
    }
    // [host set-up] The process-wide setting that every new control copies into its flag.
    static void SetWindowSystemSettingDefault(bool on);
    static bool GetWindowSystemSettingDefault();

#define KCONTROL_FLAG(Name)                                                                                            \
    bool Get##Name##Flag() const { return GetFlag(Flag##Name); }                                                       \
    void Set##Name##Flag(bool on) { SetFlag(Flag##Name, on); }
    KCONTROL_FLAG(Collapsed)
    KCONTROL_FLAG(Collapsable)
    KCONTROL_FLAG(LayoutPlaced)
    KCONTROL_FLAG(Open)
    KCONTROL_FLAG(SaveLayoutRatio)
    KCONTROL_FLAG(Visible)
    KCONTROL_FLAG(UseParentHelp)
    KCONTROL_FLAG(Enabled)
    KCONTROL_FLAG(TabStop)
    KCONTROL_FLAG(CloseOnEscape)
    KCONTROL_FLAG(StretchX)
    KCONTROL_FLAG(StretchY)
    KCONTROL_FLAG(Hosted)
    KCONTROL_FLAG(DetectMinimalSize)
    KCONTROL_FLAG(StyleDefaultSize)
    KCONTROL_FLAG(SystemWindow)
    KCONTROL_FLAG(EnableWithoutGate)
    KCONTROL_FLAG(Overlay)
    KCONTROL_FLAG(KeptOnClear)
    KCONTROL_FLAG(Plastic)
    KCONTROL_FLAG(AdaptSize)
    KCONTROL_FLAG(PlasticAdaptSize)
    KCONTROL_FLAG(MoveToScreenCentre)
    KCONTROL_FLAG(AutoSaveState)
    KCONTROL_FLAG(SaveWindowPosition)
    KCONTROL_FLAG(SaveStateEnabled)
    KCONTROL_FLAG(StyleDataAttached)
    KCONTROL_FLAG(SaveSubControlState)
    KCONTROL_FLAG(LaidOut)
    KCONTROL_FLAG(ChildGate)
    KCONTROL_FLAG(TimerRunning)
    KCONTROL_FLAG(SaveWindowSize)
    KCONTROL_FLAG(WindowSystemSetting)
    KCONTROL_FLAG(LayoutsGiveMinimalSize)
    KCONTROL_FLAG(FreeChildrenExtendSize)
    KCONTROL_FLAG(KeepMinimalSize)
    KCONTROL_FLAG(RatioFromMinimalSize)
    KCONTROL_FLAG(SizeIsMinimalSize)
    KCONTROL_FLAG(FixedRootSize)
    KCONTROL_FLAG(NoScrollOffset)
    KCONTROL_FLAG(InvertedBackground)
    KCONTROL_FLAG(Input)
    KCONTROL_FLAG(Interactive)
    KCONTROL_FLAG(Passive)
    KCONTROL_FLAG(PressReporting)
    KCONTROL_FLAG(NoPointerCapture)
    KCONTROL_FLAG(InactiveInput)
    KCONTROL_FLAG(AcceptDrops)
    KCONTROL_FLAG(LeftPressed)
    KCONTROL_FLAG(RightPressed)
    KCONTROL_FLAG(MiddlePressed)
    KCONTROL_FLAG(WindowActive)
    KCONTROL_FLAG(CaptionDrag)
    KCONTROL_FLAG(F1Help)
    KCONTROL_FLAG(TopLevel)
    KCONTROL_FLAG(Shown)
    KCONTROL_FLAG(ShownOverOwner)
    KCONTROL_FLAG(Modeless)
    KCONTROL_FLAG(ClosesOnDeactivation)
    KCONTROL_FLAG(ResizableX)
    KCONTROL_FLAG(ResizableY)
    KCONTROL_FLAG(Moving)
    KCONTROL_FLAG(FrameDrag)
    KCONTROL_FLAG(ConfirmClose)
    KCONTROL_FLAG(SaveOnlyOnSuccess)
    KCONTROL_FLAG(ChildWindow)
    KCONTROL_FLAG(WindowBorder)
    KCONTROL_FLAG(InheritedInvert)
    KCONTROL_FLAG(TemporaryInvert)
    KCONTROL_FLAG(TextShadow)
    KCONTROL_FLAG(FullRepaint)
    KCONTROL_FLAG(MouseWhileInactive)
    KCONTROL_FLAG(WindowPrepared)
    KCONTROL_FLAG(MinimalSizesDetected)
    KCONTROL_FLAG(StateLoaded)
    KCONTROL_FLAG(StateRestored)
    KCONTROL_FLAG(HoverTracking)
    KCONTROL_FLAG(Hovered)
#undef KCONTROL_FLAG

    // ------------------------------------------------------------ fields
    KControlTagTable& GetTags() { return tags_; }
    const KControlTagTable& GetTags() const { return tags_; }

    KStyle* GetOwnStyle() const { return ownStyle_; }
    void SetOwnStyle(KStyle* style) { ownStyle_ = style; }
    KList<KControl*>& GetWindowHandlers() { return windowHandlers_; }
    KControl* GetNextInTabOrder() const { return nextInTabOrder_; }
    void SetNextInTabOrder(KControl* c) { nextInTabOrder_ = c; }
    KControl* GetPreviousInTabOrder() const { return previousInTabOrder_; }
    void SetPreviousInTabOrder(KControl* c) { previousInTabOrder_ = c; }
    KObject* GetOwnedObject() const { return ownedObject_; }
    // Deletes the previous owned object (unless it is the same one).
    void SetOwnedObject(KObject* object);

    int32_t GetPositionX() const { return positionX_; }
    int32_t GetPositionY() const { return positionY_; }
    void SetPosition(int32_t x, int32_t y)
    {
        positionX_ = x;
        positionY_ = y;
    }
    int32_t GetSizeX() const { return sizeX_; }
    int32_t GetSizeY() const { return sizeY_; }
    void SetSizeFields(int32_t width, int32_t height)
    {
        sizeX_ = width;
        sizeY_ = height;
    }
    int32_t GetMinimalWidth() const { return minimalWidth_; }
    int32_t GetMinimalHeight() const { return minimalHeight_; }
    void SetMinimalSizeFields(int32_t width, int32_t height)
    {
        minimalWidth_ = width;
        minimalHeight_ = height;
    }
    int32_t GetMaximalWidth() const { return maximalWidth_; }
    int32_t GetMaximalHeight() const { return maximalHeight_; }
    void SetMaximalSizeFields(int32_t width, int32_t height)
    {
        maximalWidth_ = width;
        maximalHeight_ = height;
    }
    int32_t GetMinimalClientWidth() const { return minimalClientWidth_; }
    int32_t GetMinimalClientHeight() const { return minimalClientHeight_; }
    void SetMinimalClientSize(int32_t width, int32_t height)
    {
        minimalClientWidth_ = width;
        minimalClientHeight_ = height;
    }
    int32_t GetCollapsedWidth() const { return collapsedWidth_; }
    int32_t GetCollapsedHeight() const { return collapsedHeight_; }
    void SetCollapsedSize(int32_t width, int32_t height)
    {
        collapsedWidth_ = width;
        collapsedHeight_ = height;
    }
    // The collapsed size while collapsed and not 0, else the size.
    int32_t GetEffectiveWidth() const;
    int32_t GetEffectiveHeight() const;
    int32_t GetScrollOffsetX() const { return scrollOffsetX_; }
    int32_t GetScrollOffsetY() const { return scrollOffsetY_; }
    void SetScrollOffset(int32_t x, int32_t y)
    {
        scrollOffsetX_ = x;
        scrollOffsetY_ = y;
    }
    int32_t GetWindowPositionX() const { return windowPositionX_; }
    int32_t GetWindowPositionY() const { return windowPositionY_; }
    void SetWindowPosition(int32_t x, int32_t y)
    {
        windowPositionX_ = x;
        windowPositionY_ = y;
    }
    KRect& GetControlRect() { return controlRect_; }
    KRect& GetClientRect() { return clientRect_; }
    KRect& GetLayoutRect() { return layoutRect_; }
    KRect& GetVisibleRect() { return visibleRect_; }
    const KRect& GetControlRect() const { return controlRect_; }
    const KRect& GetClientRect() const { return clientRect_; }
    const KRect& GetLayoutRect() const { return layoutRect_; }
    const KRect& GetVisibleRect() const { return visibleRect_; }
    float GetPlasticAspectFactor() const { return plasticAspectFactor_; }
    void SetPlasticAspectFactor(float factor) { plasticAspectFactor_ = factor; }
    KControl* GetCollapseRing() const { return collapseRing_; }
    void SetCollapseRing(KControl* next) { collapseRing_ = next; }
    // Links the controls (this first) into one ring that collapses and expands together.
    static void LinkCollapseRing(const KList<KControl*>& members);
    int32_t GetLayoutSlotValue() const { return layoutSlotValue_; }
    void SetLayoutSlotValue(int32_t value) { layoutSlotValue_ = value; }
    int32_t GetLayoutRatioX() const { return layoutRatioX_; }
    int32_t GetLayoutRatioY() const { return layoutRatioY_; }
    void SetLayoutRatio(int32_t x, int32_t y)
    {
        layoutRatioX_ = x;
        layoutRatioY_ = y;
    }
    int32_t GetLayoutBorderX() const { return layoutBorderX_; }
    int32_t GetLayoutBorderY() const { return layoutBorderY_; }
    void SetLayoutBorder(int32_t x, int32_t y)
    {
        layoutBorderX_ = x;
        layoutBorderY_ = y;
    }
    KControl* GetClientControl() const { return clientControl_; }
    KList<KLayout*>& GetLayouts() { return layouts_; }
    const KList<KLayout*>& GetLayouts() const { return layouts_; }
    KLayout* GetPlacingLayout() const { return placingLayout_; }
    void SetPlacingLayout(KLayout* layout) { placingLayout_ = layout; }
    uint8_t GetPlacement() const { return placement_; }
    void SetPlacement(uint8_t placement) { placement_ = placement; }
    KRect& GetPendingInvalidRect() { return pendingInvalidRect_; }
    KRect& GetPaintedInvalidRect() { return paintedInvalidRect_; }
    uint8_t& PendingFlag() { return pendingFlag_; }
    uint8_t& SnapshotFlag() { return snapshotFlag_; }
    const KContentDataRef& GetCaptionContent() const { return captionContent_; }
    void ResetCaptionContent() { captionContent_ = KContentDataRef(); }
    int32_t GetCaptionType() const { return captionType_; }
    int32_t GetControlType() const { return controlType_; }
    int32_t GetFont() const { return font_; }
    uint8_t GetHelpFlags() const { return helpFlags_; }
    KList<KCaptionButton*>& GetCaptionButtons() { return captionButtons_; }
    KString GetHelp() const { return help_; }

    KEvent<KOnClickParams>& OnClick() { return onClick_; }
    KEvent<KOnClickParams>& OnRightClick() { return onRightClick_; }
    KEvent<KOnClickParams>& OnMiddleClick() { return onMiddleClick_; }
    KEvent<KOnClickParams>& OnPress() { return onPress_; }
    KEvent<KOnClickParams>& OnDoubleClick() { return onDoubleClick_; }
    KEvent<KOnClickParams>& OnRightDoubleClick() { return onRightDoubleClick_; }
    KEvent<KOnClickParams>& OnMiddleDoubleClick() { return onMiddleDoubleClick_; }
    KEvent<KOnNotifyParams>& OnNotify() { return onNotify_; }
    KCallback<KOnNotifyParams>& OnStateLoaded() { return onStateLoaded_; }
    KEvent<KOnNotifyParams>& OnClose() { return onClose_; }
    KCallback<KOnNotifyParams>& OnAfterPaint() { return onAfterPaint_; }

    KControl* GetFocusedControl() const { return focusedControl_; }
    void SetFocusedControl(KControl* c) { focusedControl_ = c; }
    KControl* GetFocusPathChild() const { return focusPathChild_; }
    void SetFocusPathChild(KControl* c) { focusPathChild_ = c; }
    KControl* GetBuddyControl() const { return buddyControl_; }
    void SetBuddyControl(KControl* c) { buddyControl_ = c; }
    KControl* GetHoveredChild() const { return hoveredChild_; }
    void SetHoveredChild(KControl* c) { hoveredChild_ = c; }
    KControl* GetPointerPathChild() const { return pointerPathChild_; }
    void SetPointerPathChild(KControl* c) { pointerPathChild_ = c; }
    int32_t GetModalResult() const { return modalResult_; }
    void SetModalResult(int32_t result) { modalResult_ = result; }
    // The field itself, for the window system's atomic access (EndModal comes from any thread).
    int32_t& ModalResultField() { return modalResult_; }
    KControl* GetOwnerWindow() const { return ownerWindow_; }
    void SetOwnerWindow(KControl* owner) { ownerWindow_ = owner; }
    KList<KControl*>& GetOwnedWindows() { return ownedWindows_; }
    KBitmap* GetBackgroundBitmap() const { return backgroundBitmap_; }
    void SetBackgroundBitmap(KBitmap* bitmap) { backgroundBitmap_ = bitmap; }
    int8_t GetFrameBorderWidth() const { return frameBorderWidth_; }
    void SetFrameBorderWidth(int8_t width) { frameBorderWidth_ = width; }
    uint8_t GetResizePart() const { return resizePart_; }
    void SetResizePart(uint8_t part) { resizePart_ = part; }
    int32_t* GetDragRect() { return dragRect_; }

    // The number the next control created without an id takes (tests read it).
    static uint32_t PeekIdCounter();

protected:
    // Fields that derived controls set directly.
    void SetCaptionTypeField(int32_t type) { captionType_ = type; }
    void SetControlTypeField(int32_t type) { controlType_ = type; }
    void SetFontField(int32_t font) { font_ = font; }

private:
    // Steps of DispatchEvent: the pointer kinds' routing, and the own handling between the hooks.
    int32_t RouteEvent(KSystemEvent& event);
    // The first focusable control along the tab ring in one direction gets the focus.
    KControl* FocusAlongRing(KControl* KControl::*step);
    int32_t DispatchPointer(KSystemEvent& event, bool& final);
    int32_t HandleOwn(KSystemEvent& event);
    // The per-control step of ReleaseStyleData: this control only.
    void ReleaseOwnStyleData();
    // The work of LayoutTree and of the invalidations, without telling the services' watchers.
    void LayoutSubtree();
    void InvalidateArea(const KRect& rect);
    // Deletes one child with its subtree in RemoveAllChildren (the child's destructor runs before
    // its children go); answers whether the root's focused control was the child or below it.
    bool RemoveChild(KControl* child);
    void DeleteLayouts();
    // A survivor forgets every pointer into the subtree below top (which is being deleted).
    void ForgetSubtree(KControl* top);
    void LeaveCollapseRing();
    // The root's part of LoadState: maximises or places the window as the element says.
    void RestoreWindowRect(KXMLItem* element);

    uint32_t flags_[3] = {};
    KControlTagTable tags_;
    KString id_;
    KStyle* ownStyle_ = nullptr;
    KList<KControl*> children_;
    KControl* root_ = nullptr;
    KList<KControl*> windowHandlers_;
    KControl* parent_ = nullptr;
    KControl* nextInTabOrder_ = nullptr;
    KControl* previousInTabOrder_ = nullptr;
    KObject* ownedObject_ = nullptr;
    int32_t positionX_ = 0;
    int32_t positionY_ = 0;
    int32_t sizeX_ = 0;
    int32_t sizeY_ = 0;
    int32_t minimalWidth_ = 0;
    int32_t minimalHeight_ = 0;
    int32_t maximalWidth_ = 2147483647;
    int32_t maximalHeight_ = 2147483647;
    int32_t minimalClientWidth_ = 0;
    int32_t minimalClientHeight_ = 0;
    int32_t collapsedWidth_ = 0;
    int32_t collapsedHeight_ = 0;
    int32_t scrollOffsetX_ = 0;
    int32_t scrollOffsetY_ = 0;
    int32_t windowPositionX_ = 0;
    int32_t windowPositionY_ = 0;
    KRect controlRect_{0, 0, -1, -1};
    KRect clientRect_{0, 0, -1, -1};
    KRect layoutRect_{0, 0, -1, -1};
    KRect visibleRect_{0, 0, -1, -1};
    float plasticAspectFactor_ = 1.0f;
    KControl* collapseRing_ = nullptr;
    int32_t layoutSlotValue_ = 0;
    int32_t layoutRatioX_ = 100;
    int32_t layoutRatioY_ = 100;
    int32_t layoutBorderX_ = 0;
    int32_t layoutBorderY_ = 0;
    KControl* clientControl_ = nullptr;
    KList<KLayout*> layouts_;
    KLayout* placingLayout_ = nullptr;
    uint8_t placement_ = PlaceLeft;
    KRect pendingInvalidRect_{0, 0, -1, -1};
    KRect paintedInvalidRect_{0, 0, -1, -1};
    uint8_t pendingFlag_ = 0;
    uint8_t snapshotFlag_ = 0;
    KString caption_;
    KContentDataRef captionContent_;
    int32_t captionType_ = KCaptionTypeNone;
    int32_t controlType_ = KControlTypeControl;
    int32_t font_ = 0;
    uint8_t helpFlags_ = 15;
    KList<KCaptionButton*> captionButtons_;
    KString help_;
    KEvent<KOnClickParams> onClick_;
    KEvent<KOnClickParams> onRightClick_;
    KEvent<KOnClickParams> onMiddleClick_;
    KEvent<KOnClickParams> onPress_;
    KEvent<KOnClickParams> onDoubleClick_;
    KEvent<KOnClickParams> onRightDoubleClick_;
    KEvent<KOnClickParams> onMiddleDoubleClick_;
    KEvent<KOnNotifyParams> onNotify_;
    KCallback<KOnNotifyParams> onStateLoaded_;
    KEvent<KOnNotifyParams> onClose_;
    KCallback<KOnNotifyParams> onAfterPaint_;
    // The keyboard shortcuts of a window come with the event dispatch.
    KControl* focusedControl_ = nullptr;
    KControl* focusPathChild_ = nullptr;
    KControl* buddyControl_ = nullptr;
    KControl* hoveredChild_ = nullptr;
    KControl* pointerPathChild_ = nullptr;
    int32_t modalResult_ = 0;
    KControl* ownerWindow_ = nullptr;
    KList<KControl*> ownedWindows_;
    KBitmap* backgroundBitmap_ = nullptr;
    int8_t frameBorderWidth_ = 6;
    uint8_t resizePart_ = 0;
    int32_t dragRect_[4] = {};
    KERWLock* treeLock_ = nullptr;
    bool destroying_ = false;
    std::unique_ptr<KOnKeyboardShortcut> shortcuts_;
};
