#include "ui/editors/KValueToColor.h"

#include <cmath>

#include "core/KNumeric.h"
#include "core/KStringUtils.h"
#include "graphics/KKeywordParsers.h"
#include "io/KXMLItem.h"

KColor KValueToColorBase::GetColor(const KColor* colours, int32_t count, double t)
{
    if (colours == nullptr || count <= 0)
        return 0;
    if (count == 1)
        return colours[0];
    double a = double(count) * t;
    if (!(a > 0.0))
        a = 0.0;  // NaN too
    const double top = double(count - 1);
    if (a > top)
        a = top;
    int32_t i = int32_t(a);
    if (i > count - 2)
        i = count - 2;
    const uint32_t w = uint32_t((a - double(i)) * 255.0);
    const KColor low = colours[i], high = colours[i + 1];
    KColor result = 0;
    for (int32_t shift = 0; shift < 32; shift += 8)
    {
        const uint32_t channel = (((high >> shift) & 0xFFu) * w + ((low >> shift) & 0xFFu) * (255u - w)) >> 8;
        result |= channel << shift;
    }
    return result;
}

void KValueToColorBase::Store(KXMLStorage& storage, KColor* colours, int32_t count)
{
    KXMLItem* element = storage.GetCurrentItem();
    if (element == nullptr || colours == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const KString name = KString::FromLiteral("Color") + KStringUtils::IntToText(i);
        if (storage.IsStoring())
        {
            element->SetAttribute(name, KColorToHexText(colours[i]));
            continue;
        }
        const int found = element->FindAttribute(name);
        if (found >= 0)
            colours[i] = KColorFromHexText(element->GetAttributeAt(found).value);
    }
}

void KValueToColorBase::PaintBar(KDrawer* drawer, const KRect& bar, const KRect& scale, const KColor* colours,
                                 int32_t count)
{
    if (drawer == nullptr || bar.right < bar.left || bar.bottom < bar.top)
        return;
    drawer->FillRectangle(bar, 0xFF000000u, KColorOp::Alphablend);
    // Translucent colours show against a fine pattern of white dots.
    for (int32_t y = bar.top | 1; y <= bar.bottom; y += 2)
        for (int32_t x = bar.left | 1; x <= bar.right; x += 2)
            drawer->SetPixel(KPoint{x, y}, 0xFFFFFFFFu);
    const double width = double(scale.right) - double(scale.left) + 1.0;
    for (int32_t x = bar.left; x <= bar.right; ++x)
    {
        const double t = width != 0.0 ? (double(x) - double(scale.left)) / width : 0.0;
        drawer->FillVerticalSpan(x, bar.top, bar.bottom, GetColor(colours, count, t), KColorOp::Alphablend);
    }
}
