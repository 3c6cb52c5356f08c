/*
 * Keeps a 2D direction, draws it as a line from the centre of a circle and sets it from the
 * pointer, from text or from saved state. vector_ points either at the editor's own pair or at an
 * array of the caller, and reads and painting go through it. New components pass through
 * Normalize, so the stored vector has length 1 or is (0, 0). The tree lock guards access:
 * exclusive for changes, shared for reads. Pointer input also posts a notification, which SetPoint
 * does not.
 */
#include "ui/controls/KVector2DEditor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/KScanner.h"
#include "core/KStringUtils.h"
#include "graphics/KDrawer.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KSystemEvent.h"

namespace
{

// The whole text (blanks around it allowed) as one finite number; false for anything else, so
// that "1,2,3" or "1;x" is no vector.
bool ReadFiniteNumber(const KString& text, double& value)
{
    KString trimmed = text;
    trimmed.TrimLeft();
    trimmed.TrimRight();
    std::string ascii;
    for (int i = 0; i < trimmed.Length(); ++i)
    {
        const char16_t c = trimmed.CharAt(i);
        // Refuses NUL and anything beyond ASCII, so the narrowing cast below cannot turn another
        // character into a digit.
        if (c == 0 || c >= 0x80)
            return false;
        ascii.push_back(static_cast<char>(c));
    }
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    // A plus sign is a number's own; from_chars takes only the minus.
    if (first < last && *first == '+')
        ++first;
    // After one plus is skipped, an empty rest or a second plus fails: "+1.5" gives 1.5, while "+"
    // and "++1" are refused.
    if (first == last || *first == '+')
        return false;
    double parsed = 0.0;
    const std::from_chars_result r = std::from_chars(first, last, parsed, std::chars_format::general);
    // The end pointer check refuses trailing text such as "1x", and isfinite refuses "inf" and
    // "nan", which from_chars accepts. On failure value keeps what the caller put in it; LoadState
    // relies on that.
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool ScanPair(const char* pattern, const KString& text, double& x, double& y)
{
    KScannerRef scan{KString::FromLiteral(pattern), text};
    const KScanner* scanner = scan.Get();
    if (scanner == nullptr || scanner->Found() != 2)
        return false;
    // Parsed into locals first, so x and y stay untouched when only one of the two parts is a
    // number.
    double a = 0.0, b = 0.0;
    if (!ReadFiniteNumber(scanner->GetSlot(0).text, a) || !ReadFiniteNumber(scanner->GetSlot(1).text, b))
        return false;
    x = a;
    y = b;
    return true;
}

// Truncation toward zero into the pixel range; the end point of a huge control stays defined.
int32_t TruncToPixel(double v)
{
    // Written as a negation so that NaN also ends here. The two tests keep the cast within range,
    // where it would otherwise be undefined; 3.9 becomes 3 and -3.9 becomes -3.
    if (!(v > -2147483648.0))
        return INT32_MIN;
    if (!(v < 2147483647.0))
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

}  // namespace

bool KVectorFromText(const KString& text, double& x, double& y)
{
    // The semicolon form is tried only after the comma form fails. If both fail, x and y are
    // unchanged.
    return ScanPair("{0},{1}", text, x, y) || ScanPair("{0};{1}", text, x, y);
}

// ---------------------------------------------------------------- KVector2DEditor

KVector2DEditor::KVector2DEditor(KControl* parent, const KString& id) : KControl(parent, id)
{
    SetTabStopFlag(true);
    SetControlTypeField(KControlTypeControl);
    SetLayoutRatio(0, 0);
}

KVector2DEditor::KVector2DEditor(KControl* parent, const KString& id, double x, double y) : KVector2DEditor(parent, id)
{
    if (std::isfinite(x) && std::isfinite(y))
    {
        own_[0] = x;
        own_[1] = y;
        Normalize(own_[0], own_[1]);
    }
    // Set even when the arguments were not finite and own_ kept its earlier content.
    set_ = true;
}

KVector2DEditor::KVector2DEditor(KControl* parent, const KString& id, double* vector) : KVector2DEditor(parent, id)
{
    if (vector != nullptr)
    {
        vector_ = vector;
        // The caller's array is normalized in place right away, and later edits write to it too.
        // The editor never frees it, so it has to outlive its use here.
        Normalize(vector_[0], vector_[1]);
        set_ = true;
    }
}

KVector2DEditor::~KVector2DEditor() = default;

void KVector2DEditor::Normalize(double& x, double& y)
{
    // One bad component discards both, since a direction cannot be built from the other alone.
    if (!std::isfinite(x) || !std::isfinite(y))
    {
        x = 0.0;
        y = 0.0;
        return;
    }
    // Divided by the larger magnitude first: the length of (1e300, 1e300) does not overflow.
    const double scale = std::max(std::fabs(x), std::fabs(y));
    // Guards the division below against 0/0; a zero vector stays (0, 0) and has no direction.
    if (scale == 0.0)
    {
        x = 0.0;
        y = 0.0;
        return;
    }
    // For (3, 4) the scale is 4, the scaled pair (0.75, 1) has length 1.25, and the result is
    // (0.6, 0.8).
    const double sx = x / scale, sy = y / scale;
    const double length = std::hypot(sx, sy);
    x = sx / length;
    y = sy / length;
}

void KVector2DEditor::SetPoint(double* vector)
{
    bool changed = false;
    {
        TreeLock tree(this, TreeLockExclusive);
        // Null switches back to the editor's own pair.
        double* target = vector != nullptr ? vector : own_;
        // Passing the array already in use does nothing, so values the caller changed in it are
        // neither normalized nor repainted by this call.
        if (target != vector_)
        {
            vector_ = target;
            if (vector != nullptr)
                set_ = true;
            Normalize(vector_[0], vector_[1]);
            changed = true;
        }
    }
    if (changed)
        Invalidate();
}

void KVector2DEditor::SetPoint(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    bool changed = false;
    {
        TreeLock tree(this, TreeLockExclusive);
        set_ = true;
        // The incoming pair is compared as given, before normalizing: (0, 5) over a stored (0, 1)
        // counts as a change and ends as (0, 1) again.
        if (std::fabs(vector_[0] - x) >= SameComponent || std::fabs(vector_[1] - y) >= SameComponent)
        {
            vector_[0] = x;
            vector_[1] = y;
            Normalize(vector_[0], vector_[1]);
            changed = true;
        }
    }
    if (changed)
        Invalidate();
}

void KVector2DEditor::SetFromPoint(int32_t x, int32_t y)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        const KRect& client = GetClientRect();
        // Summed in 64 bits, because two large 32-bit edges could overflow.
        const int64_t cx = (int64_t(client.left) + client.right) / 2;
        const int64_t cy = (int64_t(client.top) + client.bottom) / 2;
        const int64_t wx = GetWindowPositionX(), wy = GetWindowPositionY();
        // The point is in window coordinates, so the control's position and its centre are both
        // taken off. With the control at 100 and a client area from 0 to 63, the centre is 31 and
        // x 162 gives 31.
        const int64_t dx = int64_t(x) - wx - cx;
        // With y up the difference is reversed, so a point above the centre gives a positive y.
        // Paint mirrors this, which keeps the line under the pointer.
        const int64_t dy = IsYUp() ? wy + cy - int64_t(y) : int64_t(y) - wy - cy;
        double vx = static_cast<double>(dx), vy = static_cast<double>(dy);
        Normalize(vx, vy);
        vector_[0] = vx;
        vector_[1] = vy;
        set_ = true;
    }
    Invalidate();
    // Only pointer input notifies; loading and SetPoint change the vector without it.
    PostNotify();
}

double KVector2DEditor::GetX() const
{
    TreeLock tree(this, TreeLockShared);
    return vector_[0];
}

double KVector2DEditor::GetY() const
{
    TreeLock tree(this, TreeLockShared);
    return vector_[1];
}

void KVector2DEditor::SetYUp(bool up)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        SetFlag(FlagYUp, up);
    }
    Invalidate();
}

void KVector2DEditor::LoadFromXml(KXMLItem* element)
{
    KControl::LoadFromXml(element);
    if (element == nullptr || element->FindAttribute(KString::FromLiteral("value")) < 0)
        return;
    double x = 0.0, y = 0.0;
    // Text that is no valid pair leaves the present vector in place.
    if (KVectorFromText(element->GetAttributeOrDefault(KString::FromLiteral("value"), KString()), x, y))
        SetPoint(x, y);
}

void KVector2DEditor::GetMinimalSize(int32_t& width, int32_t& height)
{
    KControlServices& services = KGetControlServices();
    width = services.ScaleX(this, 64);
    height = services.ScaleY(this, 64);
}

void KVector2DEditor::Paint(KDrawer* drawer)
{
    if (drawer == nullptr)
        return;
    TreeLock tree(this, TreeLockShared);
    const KRect& c = GetClientRect();
    // The edges are inclusive, as the +1 in the radius shows, so right equal to left is still one
    // pixel wide and only a smaller right means empty.
    if (c.right < c.left || c.bottom < c.top)
        return;
    const KColor colour = drawer->GetControlColor(1);
    // Scales the colour's alpha by 120/256 for a fainter frame: 255 becomes 120 and 0 stays 0.
    const uint32_t alpha = ((((colour >> 24) + 1) * 120) >> 8) & 0xFFu;
    const KColor frame = (colour & 0x00FFFFFFu) | (alpha << 24);
    const int64_t cx = (int64_t(c.left) + c.right) / 2, cy = (int64_t(c.top) + c.bottom) / 2;
    // Half the shorter side, so the circle fits: 64 by 100 pixels gives a radius of 32.
    const int64_t r = std::min(int64_t(c.right) - c.left + 1, int64_t(c.bottom) - c.top + 1) / 2;
    const int32_t centreX = static_cast<int32_t>(cx), centreY = static_cast<int32_t>(cy);
    drawer->FillCircle(centreX, centreY, 3, frame, KColorOp::Alphablend);
    drawer->Circle(centreX, centreY, static_cast<int32_t>(r), frame, KColorOp::Alphablend);
    // A unit vector puts the end of the line on the circle; a zero vector leaves it at the centre.
    const double rx = double(r) * vector_[0], ry = double(r) * vector_[1];
    const KPoint end{TruncToPixel(rx + double(cx)), TruncToPixel(IsYUp() ? double(cy) - ry : double(cy) + ry)};
    drawer->MoveTo(KPoint{centreX, centreY});
    drawer->LineTo(end, colour, KColorOp::Alphablend);
}

void KVector2DEditor::GetHelpText(KXMLItem* element)
{
    KControl::GetHelpText(element);
    KAddControlClassHelp(element, "Vector editor", "Vector editor is a simple control used to specify a 2D vector.",
                         {"<control>Click/drag using left mouse button</control> to set the vector direction."});
}

bool KVector2DEditor::HasHelp() { return true; }

int32_t KVector2DEditor::OnEvent(KSystemEvent& event)
{
    switch (event.kind)
    {
    // A quick second press that this leaves alone comes back from the window layer as a press.
    case KSystemEvent::LeftButtonDown:
    case KSystemEvent::MouseMove:
    {
        // SetFromPoint takes the same lock again inside this one, so the tree lock has to nest;
        // LoadState depends on this too.
        TreeLock tree(this, TreeLockExclusive);
        Invalidate();
        // The pressed flag has to be set before the press event arrives here. A move without it
        // only repaints and is still consumed.
        if (GetLeftPressedFlag())
            SetFromPoint(event.x, event.y);
        return 1;
    }
    default: return KControl::OnEvent(event);
    }
}

bool KVector2DEditor::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    TreeLock tree(this, TreeLockShared);
    KControl::SaveState(element);
    element->SetAttributeDouble(KString::FromLiteral("x"), vector_[0]);
    element->SetAttributeDouble(KString::FromLiteral("y"), vector_[1]);
    return true;
}

void KVector2DEditor::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    // Held from reading the present components to SetPoint, so the defaults cannot change in
    // between.
    TreeLock tree(this, TreeLockExclusive);
    KControl::LoadState(element);
    // The state is outside input: a component that is no finite number keeps the default text.
    const auto component = [&](const char* name, double current) {
        // The present component serves as the default text, so a missing attribute keeps the
        // current value to the precision of that text.
        const KString fallback = KStringUtils::DoubleToText(current, 6);
        double value = 0.0;
        if (ReadFiniteNumber(element->GetAttributeOrDefault(KString::FromLiteral(name), fallback), value))
            return value;
        ReadFiniteNumber(fallback, value);
        return value;
    };
    // Both components are read before SetPoint, which normalizes them as a pair; setting them one
    // at a time would rescale the other.
    const double y = component("y", vector_[1]);
    const double x = component("x", vector_[0]);
    SetPoint(x, y);
}
