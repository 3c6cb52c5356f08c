/*
 * Builds controls into a tree, takes them apart again and supplies the base behaviour that derived
 * controls start from. A new control joins its parent's child list and takes over the parent's
 * root; the destructor undoes every such link under the tree lock, in a fixed order, so that no
 * survivor points into the dying subtree. Work that needs the window system goes through an
 * exchangeable services object with a built-in fallback. The tag table attaches objects to a
 * control by number and records for each whether it is owned.
 */
#include "ui/controls/KControl.h"

#include <atomic>
#include <charconv>
#include <vector>

#include "core/KEventProcessor.h"
#include "graphics/KBitmap.h"
#include "graphics/KColorOp.h"
#include "io/KXMLItem.h"
#include "ui/window/layout/KLayout.h"

namespace
{
// Relaxed order is enough because the numbers just have to differ; no other data is published
// through the counter.
std::atomic<uint32_t> idCounter{0};
std::atomic<bool> windowSystemSettingDefault{false};

KControlServices& DefaultServices()
{
    static KControlServices services;
    return services;
}
// Null means that the built-in services answer.
std::atomic<KControlServices*> installedServices{nullptr};

// The flags that are on in a new control.
constexpr int32_t DefaultOnFlags[] = {
    KControl::FlagVisible,
    KControl::FlagEnabled,
    KControl::FlagTabStop,
    KControl::FlagCloseOnEscape,
    KControl::FlagStretchX,
    KControl::FlagStretchY,
    KControl::FlagDetectMinimalSize,
    KControl::FlagStyleDefaultSize,
    KControl::FlagAdaptSize,
    KControl::FlagMoveToScreenCentre,
    KControl::FlagAutoSaveState,
    KControl::FlagSaveWindowPosition,
    KControl::FlagSaveStateEnabled,
    KControl::FlagSaveSubControlState,
    KControl::FlagChildGate,
    KControl::FlagSaveWindowSize,
    KControl::FlagLayoutsGiveMinimalSize,
    KControl::FlagFreeChildrenExtendSize,
    KControl::FlagInput,
    KControl::FlagCaptionDrag,
    KControl::FlagF1Help,
};

KString DecimalText(uint32_t value)
{
    // A 32-bit number has at most 10 digits, so the buffer suffices. std::to_chars writes no
    // terminator, which is why the length is passed on.
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value).ptr;
    return KString::FromAscii(buffer, static_cast<int>(end - buffer));
}

KOnNotifyParams SenderRecord(KObject* sender)
{
    KOnNotifyParams record;
    record.sender = sender;
    return record;
}

// Whether c is the control or lies below it.
bool IsInSubtree(const KControl* c, const KControl* top)
{
    for (; c != nullptr; c = c->GetParent())
        if (c == top)
            return true;
    return false;
}

// A step of the destructor that fails is reported and the destruction goes on: nothing may
// leave a destructor.
template <class F>
void Quietly(F&& step) noexcept
{
    try
    {
        step();
    }
    catch (const KException& e)
    {
        KReportSystemException(e.GetMessage());
    }
    catch (...)
    {
        KReportSystemException("Unknown failure while a control was deleted.");
    }
}

// The destructor cannot let a lock failure escape: it runs unlocked then.
class DestructorLock
{
public:
    explicit DestructorLock(KERWLock* lock) noexcept
    {
        if (lock == nullptr)
            return;
        try
        {
            // Remembered just when the lock was really obtained, so the destructor does not
            // release a lock it does not hold.
            if (lock->Acquire(KERWLock::Exclusive, -1) == 0)
                lock_ = lock;
        }
        catch (...)
        {
        }
    }
    ~DestructorLock()
    {
        if (lock_ != nullptr)
            lock_->Release(KERWLock::Exclusive);
    }
    DestructorLock(const DestructorLock&) = delete;
    DestructorLock& operator=(const DestructorLock&) = delete;

private:
    KERWLock* lock_ = nullptr;
};
}  // namespace

// ---------------------------------------------------------------- the tag table

void KControlTagTable::Attach(int32_t tag, KObject* object, bool owned)
{
    if (Entry* existing = table_.Find(tag))
    {
        KObject* old = existing->payload.object;
        const bool oldOwned = existing->payload.mode == Owned;
        // The entry is switched before the old object is deleted, so a destructor that looks up
        // the tag finds the new object. Attaching the same object again merely changes its
        // ownership mode; without the comparison below it would be deleted while still in the
        // table.
        existing->payload.object = object;
        existing->payload.mode = owned ? Owned : Borrowed;
        if (oldOwned && old != object)
            delete old;
        return;
    }
    KOwnedObjectSlot slot;
    slot.mode = owned ? Owned : Borrowed;
    slot.object = object;
    table_.Insert(tag, slot);  // deletes an owned object when it raises
}

KObject* KControlTagTable::Find(int32_t tag) const
{
    const Entry* e = table_.Find(tag);
    return e ? e->payload.object : nullptr;
}

bool KControlTagTable::Remove(int32_t tag)
{
    Entry* e = table_.Find(tag);
    if (e == nullptr)
        return false;
    KObject* object = e->payload.object;
    const bool owned = e->payload.mode == Owned;
    e->key = Table::FreeKey;
    e->payload = KOwnedObjectSlot{};
    // The entry is free before the object goes, so its destructor may use the table.
    if (owned)
        delete object;
    return true;
}

// Frees the entry without deleting anything, whatever its mode; an object the table owned becomes
// the caller's to delete.
KObject* KControlTagTable::Detach(int32_t tag)
{
    Entry* e = table_.Find(tag);
    if (e == nullptr)
        return nullptr;
    KObject* object = e->payload.object;
    e->key = Table::FreeKey;
    e->payload = KOwnedObjectSlot{};
    return object;
}

void KControlTagTable::Clear() noexcept
{
    for (int i = 0; i < Table::SlotCount; ++i)
    {
        // Each slot is emptied before its object is deleted, as in Remove, so a destructor that
        // comes back to the table does not meet a dying entry.
        Entry& e = table_[i];
        if (!e.IsUsed())
            continue;
        KObject* object = e.payload.object;
        const bool owned = e.payload.mode == Owned;
        e.key = Table::FreeKey;
        e.payload = KOwnedObjectSlot{};
        if (owned)
            delete object;
    }
}

// ---------------------------------------------------------------- services

KControlServices::~KControlServices() = default;

bool KControlServices::HitTest(KControl* control, int32_t x, int32_t y)
{
    // The far edges are exclusive: a control 100 wide is hit at x from 0 to 99.
    return x >= 0 && y >= 0 && x < control->GetEffectiveWidth() && y < control->GetEffectiveHeight();
}

bool KControlServices::GetPointerPosition(KControl* /*root*/, int32_t& x, int32_t& y)
{
    x = 0;
    y = 0;
    // The fallback knows no pointer; false tells the caller that the zeros are not a position.
    return false;
}

// The release store pairs with the acquire load in KGetControlServices, so a thread that sees the
// pointer also sees the finished object. Ownership is not taken: the object must stay alive while
// installed, and control destructors call it too. Null brings back the built-in services.
void KSetControlServices(KControlServices* services) { installedServices.store(services, std::memory_order_release); }

KControlServices& KGetControlServices()
{
    KControlServices* s = installedServices.load(std::memory_order_acquire);
    return s ? *s : DefaultServices();
}

// ---------------------------------------------------------------- construction and destruction

void KControl::SetWindowSystemSettingDefault(bool on)
{
    windowSystemSettingDefault.store(on, std::memory_order_relaxed);
}

bool KControl::GetWindowSystemSettingDefault() { return windowSystemSettingDefault.load(std::memory_order_relaxed); }

uint32_t KControl::PeekIdCounter() { return idCounter.load(std::memory_order_relaxed); }

KControl::KControl(KControl* parent, const KString& id) : id_("IDNotDefined"), parent_(parent)
{
    for (int32_t flag : DefaultOnFlags)
        SetFlag(flag, true);
    SetFlag(FlagWindowSystemSetting, GetWindowSystemSettingDefault());
    // A given id uses up no number; otherwise the id is the counter's old value in decimal, so the
    // first is "0".
    if (!id.IsEmpty())
        id_ = id;
    else
        id_ = DecimalText(idCounter.fetch_add(1, std::memory_order_relaxed));
    root_ = parent ? parent->root_ : this;
    // The parent deletes the children still in its list when it dies, so a child left to its
    // parent must have been created with new.
    if (parent)
        parent->children_.Add(this);
}

KControl::~KControl()
{
    KControlServices& services = KGetControlServices();
    // Fetched now and deleted after the inner block, because the guard still has to release the
    // lock when that block ends.
    KERWLock* ownLock = IsRoot() ? treeLock_ : nullptr;
    {
        DestructorLock guard(GetTreeLock());
        // Set before anything else: the destructors of the children look for this mark on their
        // ancestors and skip a walk through the whole tree for each of them.
        destroying_ = true;
        // No surviving control may keep a pointer into this subtree; below a dying ancestor the
        // ancestor has done it for the whole subtree.
        if (parent_)
        {
            bool ancestorDying = false;
            for (KControl* a = parent_; a && !ancestorDying; a = a->parent_)
                ancestorDying = a->destroying_;
            // This has to happen while the parent links are intact, since membership of the
            // subtree is decided by following them upwards.
            if (!ancestorDying)
                root_->ForgetSubtree(this);
        }
        // 1. The windows this root owns lose their owner and are closed (from a copy of the list,
        // which closing may change).
        const KList<KControl*> owned = ownedWindows_;
        ownedWindows_.Clear();
        for (KControl* window : owned)
        {
            // A window that has been given another owner in the meantime keeps it.
            if (window->ownerWindow_ == this)
                window->ownerWindow_ = nullptr;
            Quietly([&] {
                if (window->GetSystemWindowFlag() && services.IsSystemWindowVisible(window))
                    services.CloseSystemWindow(window);
            });
        }
        // 2, 3.
        captionContent_ = KContentDataRef();
        if (GetTimerRunningFlag())
        {
            // Cleared before the call, so the flag is off even if stopping the timer fails.
            SetTimerRunningFlag(false);
            Quietly([&] { services.StopTimer(this); });
        }
        // 4. A visible system window is closed before anything goes.
        Quietly([&] {
            if (IsRoot() && GetSystemWindowFlag() && services.IsSystemWindowVisible(this))
                services.CloseSystemWindow(this);
        });
        // 5, 6.
        if (KLayout* layout = placingLayout_)
            Quietly([&] { layout->RemoveControl(this); });
        // Dropped even when the layout fails to remove the control, so the later steps do not use
        // it again.
        placingLayout_ = nullptr;
        DeleteLayouts();
        Quietly([&] { ReleaseOwnStyleData(); });
        // 7.
        for (KCaptionButton* button : captionButtons_)
            Quietly([&] { services.DeleteCaptionButton(button); });
        captionButtons_.Clear();
        // 8. Each child leaves this list in its own destructor.
        while (!children_.IsEmpty())
            delete children_[0];
        // 9.
        if (parent_)
        {
            // The control may already be gone from the list, so a negative index is accepted.
            const int index = parent_->children_.IndexOf(this);
            if (index >= 0)
                parent_->children_.RemoveAt(index);
        }
        LeaveCollapseRing();
        // 10.
        if (ownerWindow_)
        {
            const int index = ownerWindow_->ownedWindows_.IndexOf(this);
            if (index >= 0)
                ownerWindow_->ownedWindows_.RemoveAt(index);
            ownerWindow_ = nullptr;
        }
        // The window goes after the children, whose destructors therefore still run while it
        // exists.
        if (IsRoot() && GetSystemWindowFlag())
            Quietly([&] { services.DestroyWindow(this); });
        // 11.
        delete ownedObject_;
        ownedObject_ = nullptr;
        // Left until after the children and layouts, so tagged objects can still be found while
        // those are being destroyed.
        tags_.Clear();
    }
    // 12.
    delete ownLock;
    treeLock_ = nullptr;
}

void KControl::CreateTreeLock()
{
    // Just a root holds a lock, and a second call changes nothing. The destructor deletes it.
    if (IsRoot() && treeLock_ == nullptr)
        treeLock_ = new KERWLock();
}

void KControl::ForgetSubtree(KControl* top)
{
    // Pointers of this control (a survivor) into the dying subtree.
    auto forget = [top](KControl*& p) {
        // Both top itself and everything below it count as the subtree.
        if (p != nullptr && IsInSubtree(p, top))
            p = nullptr;
    };
    forget(clientControl_);
    forget(nextInTabOrder_);
    forget(previousInTabOrder_);
    forget(focusedControl_);
    forget(focusPathChild_);
    forget(buddyControl_);
    forget(hoveredChild_);
    forget(pointerPathChild_);
    // Runs backwards so that removing an entry does not make the loop skip the one after it.
    for (int i = windowHandlers_.Count() - 1; i >= 0; --i)
        if (IsInSubtree(windowHandlers_[i], top))
            windowHandlers_.RemoveAt(i);
    // Starting at the root this reaches all surviving controls; the dying branch is not entered,
    // as its own pointers go with it.
    for (KControl* child : children_)
        if (child != top)
            child->ForgetSubtree(top);
}

void KControl::LeaveCollapseRing()
{
    if (collapseRing_ == nullptr)
        return;
    // Find the member that points here; a ring that does not lead back is only cut.
    KControl* previous = nullptr;
    KControl* m = collapseRing_;
    // Guards against a chain that loops without coming back to this control, which would otherwise
    // be followed forever.
    std::vector<KControl*> seen;
    while (m != nullptr && m != this)
    {
        for (KControl* s : seen)
            if (s == m)
                m = nullptr;
        if (m == nullptr)
            break;
        seen.push_back(m);
        if (m->collapseRing_ == this)
            previous = m;
        m = m->collapseRing_;
    }
    // In the ring A, B, C the member B leaves by making A point to C. In a ring of two the one
    // left behind would point to itself, so it gets null and is in no ring.
    if (previous != nullptr)
        previous->collapseRing_ = (collapseRing_ == previous) ? nullptr : collapseRing_;
    collapseRing_ = nullptr;
}

void KControl::LinkCollapseRing(const KList<KControl*>& members)
{
    const int n = members.Count();
    // Three members link 0 to 1, 1 to 2 and 2 back to 0; a single member gets null, the same state
    // that leaving a ring produces.
    for (int i = 0; i < n; ++i)
        members[i]->collapseRing_ = (n > 1) ? members[(i + 1) % n] : nullptr;
}

void KControl::SetOwnedObject(KObject* object)
{
    // Setting the same object again must not delete it, or the control would keep a dangling
    // pointer.
    if (ownedObject_ != object)
        delete ownedObject_;
    ownedObject_ = object;
}

// ---------------------------------------------------------------- slots

void KControl::GetMinimalSize(int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
}

void KControl::GetOptimalSize(int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    // Without a better answer the optimal size is the minimal one; the zeros cover a version that
    // leaves the values untouched.
    GetMinimalSize(width, height);
}

int32_t KControl::GetStretchFlags() { return KLayout::GetOwnerStretchFlags(this); }

int32_t KControl::ComputePlasticSize(int32_t /*direction*/, int32_t /*size*/)
{
    // There is no neutral result to return, so a control that is asked for this size has to bring
    // its own computation.
    KRaiseNotImplemented("compute plastic control size");
}

void KControl::AdjustContentSize(KRect& /*controlRect*/, KRect& /*clientRect*/) {}

void KControl::WindowSizeChanged(void* /*record*/, int32_t /*width*/, int32_t /*height*/) {}

KColor KControl::GetStyleColor(KColor& colour, int32_t index)
{
    uint8_t state = 0;
    // The state is worked out anew on each request, so the colour follows focus, hover and
    // enabling without being stored.
    GetDrawState(state);
    colour = KGetControlServices().GetStyleColor(this, index, state);
    return colour;
}

uint8_t KControl::GetDrawState(uint8_t& state)
{
    state = 0;
    if (IsEffectivelyEnabled())
        state |= 1;
    {
        // The focus is kept in the root and shared by the whole tree, hence the shared lock; the
        // inner block releases it before the hover test.
        TreeLock guard(this, TreeLockShared);
        if (root_->focusedControl_ == this)
            state |= 2;
    }
    // Hover counts just for interactive controls. An enabled, hovered control without focus gives
    // 1 + 4 = 5.
    if (GetInteractiveFlag() && GetHoveredFlag())
        state |= 4;
    // The pressed bit comes with the pointer owner.
    return state;
}

void KControl::PaintBackground(KDrawer* drawer)
{
    if (drawer == nullptr)
        return;
    // The bitmap takes the place of the services' background and is drawn in its own size from the
    // top left, not stretched to the control.
    if (IsRoot() && backgroundBitmap_ != nullptr)
    {
        const KRect all{0, 0, backgroundBitmap_->GetWidth() - 1, backgroundBitmap_->GetHeight() - 1};
        drawer->BitBlt(all, backgroundBitmap_, 0, 0, 255, KColorOp::Copy);
        return;
    }
    KGetControlServices().PaintBackground(this, drawer);
}

void KControl::Paint(KDrawer* /*drawer*/) {}

void KControl::Actualise() { Invalidate(); }

// Hands over the same sender record as Notify; the two differ in using Post or Fire on the event.
void KControl::PostNotify() { onNotify_.Post(SenderRecord(this)); }

void KControl::Notify() { onNotify_.Fire(SenderRecord(this)); }

// PreviewEvent and OnEvent are in KControlEvents.cpp, the hover chain and GetCursor in
// KControlFocus.cpp.
int32_t KControl::OnUnhandledEvent(KSystemEvent& event) { return HandleFrameEvent(event); }

void KControl::OnCollapsedChanged() {}

void KControl::Closed() { onClose_.Fire(SenderRecord(this)); }

// The files climb from parent to parent until a control takes them; at the root the answer is
// false.
bool KControl::OnDropFiles(const KStringList& files) { return parent_ ? parent_->OnDropFiles(files) : false; }

void KControl::OnTimer() { RepaintNow(); }
