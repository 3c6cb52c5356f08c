#include "core/KNumeric.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/KStringUtils.h"

void KResampleLinearInPlace(float* values, int n, int m)
{
    if (values == nullptr || m < 2 || n == m || n <= 0)
        return;
    if (n == 1)
    {
        for (int i = 1; i < m; ++i)
            values[i] = values[0];
        return;
    }
    const double a = double(n - 1) / double(m - 1);
    const auto blend = [values, a, n](int i) {
        const double x = a * i;
        int j = int(std::floor(x));
        // a·i stays below n - 1 for i <= m - 2; the clamp only guards rounding.
        if (j > n - 2)
            j = n - 2;
        const double f = x - j;
        values[i] = float((1.0 - f) * values[j] + f * values[j + 1]);
    };
    if (n > m)
    {
        // Forward: every read index j >= i is not yet overwritten.
        for (int i = 1; i <= m - 2; ++i)
            blend(i);
        values[m - 1] = values[n - 1];
    }
    else
    {
        // Backward: every read index j + 1 <= i is not yet overwritten.
        values[m - 1] = values[n - 1];
        for (int i = m - 2; i >= 1; --i)
            blend(i);
    }
}

uint32_t KColorFromHexText(const KString& text)
{
    const uint64_t v = uint64_t(KStringUtils::TextToInt64(text, 16));
    uint32_t red, green, blue, alpha;
    if (text.Length() == 8)
    {
        red = uint32_t(v >> 24) & 0xFF;
        green = uint32_t(v >> 16) & 0xFF;
        blue = uint32_t(v >> 8) & 0xFF;
        alpha = uint32_t(v) & 0xFF;
    }
    else
    {
        red = uint32_t(v >> 16) & 0xFF;
        green = uint32_t(v >> 8) & 0xFF;
        blue = uint32_t(v) & 0xFF;
        alpha = 0xFF;
    }
    return blue | green << 8 | red << 16 | alpha << 24;
}

KString KReplaceFileExtension(const KString& path, const KString& extension)
{
    // The later of the two separators ends the folder part: a name may hold
    // the other kind of slash ("a\b/c.d/e" has the last name "e").
    const int separator = std::max(path.LastIndexOf(u'\\'), path.LastIndexOf(u'/'));
    const int dot = path.LastIndexOf(u'.');
    KString result;
    if (dot >= 0 && dot > separator)
        result = path.Mid(0, dot + 1);
    else
        result = path + KString(".");
    result += extension;
    return result;
}

double KCurveSine(double x, double scale, double amplitude) { return amplitude * std::sin(scale * x); }

double KCurveTanh(double x, double scale, double amplitude) { return amplitude * std::tanh(scale * x); }

double KCurveAtan(double x, double scale, double amplitude) { return amplitude * std::atan(scale * x); }

bool KCurveShaperFactors(int shapeType, double x, double& scale, double& amplitude)
{
    if (shapeType != 0 && shapeType != 4 && shapeType != 6)
        return false;
    if (!(x > 0.0))  // NaN too
        x = 0.0;
    if (x > 1.0)
        x = 1.0;
    const double s = x < 1.0 ? 1.0 / (1.0 - x) : 1.0;
    const double a = 1.0 - x;
    constexpr double pi = std::numbers::pi;
    switch (shapeType)
    {
    case 0:
        scale = s * pi / 2;
        amplitude = a * 2 / pi;
        break;
    case 4:
        scale = s * pi;
        amplitude = a / pi;
        break;
    default:
        scale = s * 2 * pi;
        amplitude = a / (2 * pi);
        break;
    }
    return true;
}

double KCurveShaperValue(int shapeType, double x, double t)
{
    double scale = 1.0, amplitude = 1.0;
    if (!KCurveShaperFactors(shapeType, x, scale, amplitude))
        return t;
    switch (shapeType)
    {
    case 0: return KCurveSine(t, scale, amplitude);
    case 4: return KCurveTanh(t, scale, amplitude);
    default: return KCurveAtan(t, scale, amplitude);
    }
}

uint8_t KBandWindowPanelFlag(int index)
{
    static constexpr uint8_t table[16] = {1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    if (index < 0 || index >= 16)
        return 0;
    return table[index];
}
