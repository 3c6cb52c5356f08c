/*
 * Shows how far a value lies between two bounds and writes the rounded percentage over it.
 * Normalize turns the value into a position and Percentage turns the position into the number.
 * Paint and SetValue both go through them, so the text drawn and the choice of what to repaint
 * agree. The bounds and the value are written under the exclusive tree lock, and GetPosition reads
 * them under the shared one.
 */
#include "ui/controls/KProgressBar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "io/KXMLItem.h"
#include "plugin/KContentData.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KControlNames.h"

namespace
{
// Centred both ways, one line.
constexpr int32_t PercentageFormat = 25;

double ReadReal(KXMLItem* element, const char* name, double current)
{
    const double value = element->GetAttributeDoubleOrDefault(KString(name), current);
    return std::isfinite(value) ? value : current;
}
}  // namespace

KProgressBar::KProgressBar(KControl* parent, const KString& id, double minimum, double maximum)
    : KControl(parent, id), minimum(minimum), maximum(maximum), value(minimum)
{
    TreeLock guard(this, TreeLockExclusive);
    SetControlTypeField(KControlTypeProgressBar);
    SetLayoutRatio(GetLayoutRatioX(), 0);
    SetTabStopFlag(false);
    SetPassiveFlag(true);
    ResetSizeToStyle();
}

KProgressBar::~KProgressBar() = default;

double KProgressBar::Normalize(double x) const
{
    // An empty range would divide by zero. A reversed one works: from 10 down to 0, the value 4
    // gives (4 - 10) / (0 - 10) = 0.6.
    if (maximum == minimum)
        return 1.0;
    return (x - minimum) / (maximum - minimum);
}

double KProgressBar::GetPosition() const
{
    TreeLock guard(const_cast<KProgressBar*>(this), TreeLockShared);
    return Normalize(value);
}

int64_t KProgressBar::Percentage(double position)
{
    const double p = position * 100.0;
    // NaN and infinity have no integer form, so they count as 0.
    if (!std::isfinite(p))
        return 0;
    const double whole = std::floor(p);
    return int64_t(whole) + (p - whole >= 0.5 ? 1 : 0);
}

void KProgressBar::SetValue(double x)
{
    TreeLock guard(this, TreeLockExclusive);
    if (x == value)
        return;
    const double before = Normalize(value), after = Normalize(x);
    value = x;
    if (Percentage(before) != Percentage(after))
    {
        Invalidate();
        return;
    }
    // The same text: only the strip the fill edge crossed changes.
    const int32_t w = GetEffectiveWidth(), h = GetEffectiveHeight();
    // Pixel column of the fill edge, held within the bar even when the position is not. With w =
    // 201 and a range of 0 to 1000, going from 496 to 504 keeps "50%" and repaints columns 99 to
    // 100.
    const auto edge = [w](double position) {
        const double e = double(w - 1) * std::clamp(position, 0.0, 1.0);
        return int32_t(e);
    };
    const int32_t a = edge(before), b = edge(after);
    InvalidateRect(KRect{std::min(a, b), 0, std::max(a, b), h - 1});
}

void KProgressBar::Paint(KDrawer* drawer)
{
    const KString text = KString::FromUTF8(std::to_string(Percentage(GetPosition())) + "%");
    KContentPainter::Paint(KContentDataRef(text, PercentageFormat), drawer, GetClientRect());
}

void KProgressBar::LoadFromXml(KXMLItem* element)
{
    KControl::LoadFromXml(element);
    if (element == nullptr)
        return;
    TreeLock guard(this, TreeLockExclusive);
    // Nothing is clamped here: a value outside the bounds gives a position below 0 or above 1.
    minimum = ReadReal(element, "mmin", minimum);
    maximum = ReadReal(element, "mmax", maximum);
    value = ReadReal(element, "value", value);
}

void KProgressBar::GetHelpText(KXMLItem* element)
{
    KControl::GetHelpText(element);
    KAddControlClassHelp(element, "Progress-bar",
                         "Progressbar shows state during a time consuming operation. The operation shall finish "
                         "when the percentage reaches 100%.",
                         {});
}
