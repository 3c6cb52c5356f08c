/*
 * Lets the user pick one of several items that share the control's area evenly. Everything reads
 * the selection through one pointer, which refers either to the selector's own index or to an int
 * of the owner. User input goes through BindValue to SelectionChanged, which clamps the index,
 * passes it to the value and notifies; in the other direction Actualise, run by each Layout, takes
 * the value's step over. Painting and hit testing both use ItemRect, so what is drawn and what
 * reacts to the mouse agree.
 */
#include "ui/controls/KSelector.h"

#include <algorithm>

#include "graphics/KDrawer.h"
#include "io/KXMLItem.h"
#include "plugin/KValue.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KControlAttributes.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
constexpr uint32_t KeyLeft = 37;
constexpr uint32_t KeyRight = 39;
// Edges are inclusive, so a right edge one below the left one means a width of 0, and no point
// lies inside.
constexpr KRect EmptyRect{0, 0, -1, -1};

KColor WithAlpha(KColor colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24); }

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

KSelector::KSelector(KControl* parent, const KString& id, KValue* value, bool ownsValue) : KControl(parent, id)
{
    SetControlTypeField(KControlTypeNoBackground);
    // Runs before the owner option is set; value_ is still null at this point, so there is no old
    // value to delete.
    SetValue(value);
    options_ = ownsValue ? OptionOwnsValue : 0;
}

KSelector::~KSelector()
{
    if (OwnsValue())
        delete value_;
    value_ = nullptr;
    items_.Clear();
}

// ---------------------------------------------------------------- items and the value

void KSelector::SetValue(KValue* value)
{
    TreeLock guard(this, TreeLockExclusive);
    items_.Clear();
    // The hot index referred to the old item list.
    hotItem_ = -1;
    // The same value again must survive its own replacement.
    if (value_ != nullptr && value_ != value && OwnsValue())
        delete value_;
    value_ = value;
    if (value_ != nullptr)
    {
        const int32_t count = std::min(value_->GetStepCount(), MaxItems);
        for (int32_t i = 0; i < count; ++i)
            AddItem(value_->GetStepContent(i));
        // Stored as it is, without clamping or notifying. If the value has 1500 steps and stands
        // at 1400, the selection is 1400 until Actualise makes it 1023, the last of the 1024
        // items, and writes that to the value.
        const int32_t step = value_->GetStepIndex();
        indexSet_ = 1;
        if (*selected_ != step)
            *selected_ = step;
    }
    UpdateLayout();
}

void KSelector::AddItem(const KContentDataRef& content)
{
    TreeLock guard(this, TreeLockExclusive);
    // Items beyond the limit are dropped silently.
    if (items_.Count() >= MaxItems)
        return;
    KContentDataRef item = content;
    // Edit copies a block that other holders share, so the item's change stays its own.
    item.Edit().textPictureSpacing = 0;
    items_.Add(std::move(item));
}

KContentDataRef KSelector::GetItem(int32_t index) const
{
    TreeLock guard(this, TreeLockShared);
    if (index < 0 || index >= items_.Count())
        return KContentDataRef();
    return items_[index];
}

void KSelector::SetVertical(bool on)
{
    SetOption(OptionVertical, on);
    UpdateLayout();
}

void KSelector::SetBoxed(bool on)
{
    // Boxing changes only what Paint draws, so a repaint is enough; SetVertical also changes the
    // minimal size and needs a layout.
    SetOption(OptionBoxed, on);
    Invalidate();
}

void KSelector::SetBackground(bool on)
{
    SetOption(OptionBackground, on);
    Invalidate();
}

// ---------------------------------------------------------------- the selection

int32_t KSelector::ClampToItems(int64_t index) const
{
    // With no items the upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    if (items_.IsEmpty())
        return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(index, 0, items_.Count() - 1));
}

void KSelector::BindValue(int32_t index, bool notify)
{
    TreeLock guard(this, TreeLockExclusive);
    // Clamped first: an index past the end selects the last item, and asking for the item that
    // is already selected changes nothing and tells nobody.
    const int32_t wanted = ClampToItems(index);
    if (*selected_ == wanted)
        return;
    *selected_ = wanted;
    SelectionChanged(notify);
}

void KSelector::BindValue(int32_t* variable, bool notify)
{
    TreeLock guard(this, TreeLockExclusive);
    // The selector keeps this pointer and reads and writes through it, so the owner's int must
    // outlive the binding. BindValue(nullptr) unbinds, whereas BindValue(0) selects the first
    // item.
    int32_t* target = variable != nullptr ? variable : &ownSelected_;
    if (target == selected_)
        return;
    selected_ = target;
    // The new int's content becomes the selection: with three items, an owner's 7 is changed to 2
    // in place, and the value is set to step 2. The int bound before keeps its last index.
    SelectionChanged(notify);
}

void KSelector::SelectionChanged(bool notify)
{
    *selected_ = ClampToItems(*selected_);
    // Set before the notification is posted, so the value already has the new step when the owner
    // hears of the change. The callers hold the tree lock exclusively; this method takes none.
    if (value_ != nullptr)
        value_->SetStepIndex(*selected_);
    Invalidate();
    if (notify)
        PostNotify();
}

void KSelector::Actualise()
{
    TreeLock guard(this, TreeLockExclusive);
    KControl::Actualise();
    if (value_ == nullptr)
        return;
    // The value is the source here: the selection follows it without writing it back, so a value
    // another thread changes between the read and the repaint keeps its newest setting. Only a
    // step past the items is clamped into the value, as a selection would.
    const int32_t step = value_->GetStepIndex();
    const int32_t wanted = ClampToItems(step);
    if (*selected_ == wanted)
        return;
    *selected_ = wanted;
    if (wanted != step)
        SelectionChanged(false);
    else
        Invalidate();
}

void KSelector::Layout()
{
    Actualise();
    KControl::Layout();
}

// ---------------------------------------------------------------- geometry

KRect KSelector::ItemRect(int32_t index) const
{
    // Takes no lock itself; GetItemRect, ItemAt and Paint hold it. The range check also rejects
    // any index into an empty list, so the divisions by n never meet 0.
    const int32_t n = items_.Count();
    if (index < 0 || index >= n)
        return EmptyRect;
    const KRect& area = GetControlRect();
    const bool vertical = IsVertical();
    // Item k takes floor(rest / (n - k)) of what the items before it left: with E = q n + r that
    // is q for the first n - r items and q + 1 for the last r, so each place is worked out at once.
    const int64_t extent = std::max<int64_t>(vertical ? area.Height() : area.Width(), 0);
    const int64_t q = extent / n, r = extent % n;
    // The number of wider items before this one. Eleven pixels for three items give q = 3 and r =
    // 2, hence the places 0..2, 3..6 and 7..10.
    const int64_t wider = std::max<int64_t>(0, int64_t(index) - (n - r));
    const int64_t start = (vertical ? area.top : area.left) + int64_t(index) * q + wider;
    // With fewer pixels than items q is 0, and the first items get empty rectangles that no point
    // can hit.
    const int64_t size = q + (index >= n - r ? 1 : 0);
    const int32_t first = Clamp32(start);
    const int32_t last = Clamp32(start + size - 1);
    return vertical ? KRect{area.left, first, area.right, last} : KRect{first, area.top, last, area.bottom};
}

KRect KSelector::GetItemRect(int32_t index) const
{
    TreeLock guard(this, TreeLockShared);
    return ItemRect(index);
}

int32_t KSelector::ItemAt(int32_t x, int32_t y) const
{
    TreeLock guard(this, TreeLockShared);
    for (int32_t i = 0; i < items_.Count(); ++i)
        if (ItemRect(i).Contains(x, y))
            return i;
    return -1;
}

void KSelector::GetMinimalSize(int32_t& width, int32_t& height)
{
    KScopedDrawer drawer(this);
    TreeLock guard(this, TreeLockShared);
    int32_t widest = 0, tallest = 0;
    for (const KContentDataRef& item : items_)
    {
        int32_t w = 0, h = 0;
        KContentPainter::GetMinimalSize(item, drawer.Get(), w, h);
        widest = std::max(widest, w);
        tallest = std::max(tallest, h);
    }
    // ItemRect divides the area evenly, so each item is given the room of the largest. Three
    // items, the widest 40 and the tallest 16, need 126 x 18 in a row or 42 x 54 stacked. The
    // products are formed in 64 bits and then cut to the int32 range.
    const int64_t n = items_.Count();
    const int64_t h = int64_t(tallest) + 2;
    if (IsVertical())
    {
        width = Clamp32(int64_t(widest) + 2);
        height = Clamp32(h * n);
    }
    else
    {
        width = Clamp32((int64_t(widest) + 2) * n);
        height = Clamp32(h);
    }
}

// ---------------------------------------------------------------- painting

KColor KSelector::ContrastColor(KColor colour)
{
    const uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    const uint32_t m = std::max({r, g, b});
    // Black has no proportions to scale, and the division by m below would be a division by zero.
    if (m == 0)
        return (colour & 0xFF000000u) | (40u << 16) | (40u << 8) | 40u;
    // Scaling all channels by target / m keeps their proportions: 200, 100, 50 has m = 200 and
    // target 160, and becomes 160, 80, 40.
    const uint32_t target = m >= 128 ? m - 40 : m + 40;
    auto scaled = [&](uint32_t channel) { return std::min<uint32_t>(channel * target / m, 255); };
    return (colour & 0xFF000000u) | (scaled(r) << 16) | (scaled(g) << 8) | scaled(b);
}

void KSelector::Paint(KDrawer* drawer)
{
    if (drawer == nullptr)
        return;
    KColor colour = 0;
    GetStyleColor(colour, 1);
    TreeLock guard(this, TreeLockShared);
    const uint32_t a = colour >> 24;
    // The marks scale with the style colour's own alpha: at 255 this fill gets alpha 15, at 128 it
    // gets 7. The selection and hot fills below use 90 and 30 in the same way.
    if (HasFocus() || HasBackground())
        drawer->FillRectangle(GetControlRect(), WithAlpha(colour, (a * 15 + 15) / 256), KColorOp::Alphablend);
    // An owner's int outside the items matches no index, so nothing is marked as selected.
    const int32_t selected = *selected_;
    for (int32_t i = 0; i < items_.Count(); ++i)
    {
        const KRect rect = ItemRect(i);
        if (IsBoxed())
        {
            if (i == selected)
                drawer->FillRectangleGradientMirrored(rect, colour, ContrastColor(colour), 2, KColorOp::Alphablend);
        }
        else
        {
            if (i == selected)
                drawer->FillRectangle(rect, WithAlpha(colour, 90 * (a + 1) / 256), KColorOp::Alphablend);
            if (i == hotItem_)
                drawer->FillRectangle(rect, WithAlpha(colour, 30 * (a + 1) / 256), KColorOp::Alphablend);
        }
        // Drawn last, so the content lies on top of the marks.
        KContentPainter::Paint(items_[i], drawer, rect);
    }
}

// ---------------------------------------------------------------- input

void KSelector::SetHotItem(int32_t item)
{
    // Pointer moves within one item cause no repaint.
    if (item == hotItem_)
        return;
    hotItem_ = item;
    Invalidate();
}

int32_t KSelector::OnEvent(KSystemEvent& event)
{
    // The item rectangles are in control coordinates, so the control's window position is taken
    // off the event's point.
    const int32_t x = event.x - GetWindowPositionX();
    const int32_t y = event.y - GetWindowPositionY();
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
    {
        // ItemAt and BindValue take the tree lock again while it is held here, so this code relies
        // on the lock being re-entrant within a thread.
        TreeLock guard(this, TreeLockExclusive);
        if (GetControlRect().Contains(x, y))
            if (const int32_t item = ItemAt(x, y); item >= 0)
                BindValue(item, true);
        SetHotItem(ItemAt(x, y));
        return 1;
    }
    case KSystemEvent::MouseMove:
    {
        TreeLock guard(this, TreeLockExclusive);
        SetHotItem(ItemAt(x, y));
        return 1;
    }
    case KSystemEvent::MouseLeave:
    {
        TreeLock guard(this, TreeLockExclusive);
        SetHotItem(-1);
        return 1;
    }
    case KSystemEvent::KeyDown:
        if (event.key == KeyLeft || event.key == KeyRight)
        {
            TreeLock guard(this, TreeLockExclusive);
            const int32_t index = *selected_;
            // At either end the key changes nothing but still counts as handled. If the owner
            // wrote 9 with three items, Left asks for 8, which BindValue clamps to 2.
            if (event.key == KeyLeft && index > 0)
                BindValue(index - 1, true);
            else if (event.key == KeyRight && index < items_.Count() - 1)
                BindValue(index + 1, true);
            return 1;
        }
        break;
    case KSystemEvent::KeyUp:
        // Consumed like the press, so the base class does not see a release without its key-down.
        if (event.key == KeyLeft || event.key == KeyRight)
            return 1;
        break;
    default: break;
    }
    return KControl::OnEvent(event);
}

int32_t KSelector::GetCursor(int32_t, int32_t, void** handle)
{
    if (handle != nullptr)
        *handle = nullptr;
    return KStdCursorLink;
}

// ---------------------------------------------------------------- persisted state

bool KSelector::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    TreeLock guard(this, TreeLockShared);
    KControl::SaveState(element);
    // Written as it stands, even outside the items; LoadState does the clamping.
    element->SetAttributeInt(KString::FromLiteral("selected"), *selected_);
    return true;
}

void KSelector::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    TreeLock guard(this, TreeLockExclusive);
    KControl::LoadState(element);
    // An absent attribute falls back to the current selection. The items must exist before the
    // state is loaded, since an empty list turns any stored index into 0. The owner is not
    // notified, but a changed index still reaches the value.
    BindValue(ClampToItems(KReadIntAttribute(element, "selected", *selected_)), false);
}
