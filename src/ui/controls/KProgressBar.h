#pragma once
// KProgressBar: how far a value has moved from a minimum to a maximum, with the percentage written
// on it; the style draws the bar itself (control type "progressbar").
#include "ui/controls/KControl.h"

class KProgressBar : public KControl
{
public:
    // [user-interface] Layout ratio y 0, no tab stop, passive, the style's default size; it
    // stretches horizontally only. The value starts at the minimum.
    KProgressBar(KControl* parent, const KString& id, double minimum, double maximum);
    ~KProgressBar() override;

    // (x - minimum) / (maximum - minimum), not clamped; 1 when the range is empty.
    double Normalize(double x) const;
    // [any thread] The normalised value, which the style draws. Shared tree lock.
    double GetPosition() const;
    // [user-interface] Stores the value. When the percentage shown stays the same, only the strip
    // between the old and the new fill edge is repainted, else the whole bar. Exclusive tree lock.
    void SetValue(double x);
    double GetValue() const { return value; }
    double GetMinimum() const { return minimum; }
    double GetMaximum() const { return maximum; }
    // The percentage of a position, rounded half up ("0.5 %" shows 1 %).
    static int64_t Percentage(double position);

    void Paint(KDrawer* drawer) override;
    int32_t GetStretchFlags() override { return 1; }
    // "mmin", "mmax" and "value", each a decimal real when present (a value that is no finite
    // number keeps what was there).
    void LoadFromXml(KXMLItem* element) override;
    void GetHelpText(KXMLItem* element) override;
    bool HasHelp() override { return true; }

private:
    double minimum;
    double maximum;
    double value;
};
