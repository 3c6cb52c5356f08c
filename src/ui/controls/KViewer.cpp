#include "ui/controls/KViewer.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KStatic.h"
#include "ui/window/layout/KLayoutOccupyBorder.h"

KViewer::KViewer(KControl* parent, const KString& id, const KContentDataRef& content, bool autosize)
    : KScroller(parent, id, BarVertical, KControlTypePanel)
{
    new KLayoutOccupyBorder(this, Border, Border, Border, Border);
    static_ = new KStaticMultiLine(GetContainer(), KString::FromLiteral("static"), KString(), 8);
    static_->SetContentQuiet(content.IsNull() ? KContentDataRef::MakeEmpty() : content);
    static_->SetLayoutRatio(100, 100);
    static_->SetMinimalClientSize(MinimalTextWidth, 0);
    GetContainer()->SetClientControl(static_);
    if (!autosize)
        return;
    const KRect area = GetScreenWorkArea(this);
    KScopedDrawer drawer(static_);
    const KPoint size =
        ComputeAutoSize(static_->GetContent(), drawer.Get(), int32_t(std::clamp<int64_t>(area.Width(), 0, INT32_MAX)),
                        int32_t(std::clamp<int64_t>(area.Height(), 0, INT32_MAX)));
    static_->SetMinimalClientSize(size.x, size.y);
    SetMinimalClientSize(size.x, size.y);
}

KViewer::~KViewer() = default;

KPoint KViewer::ComputeAutoSize(const KContentDataRef& content, KDrawer* drawer, int32_t areaWidth, int32_t areaHeight)
{
    int32_t w = 0, h = 0;
    KContentPainter::GetMinimalSize(content, drawer, w, h);
    const int32_t hw = areaWidth / 2, hh = areaHeight / 2;
    // Without a work area there is no aspect to follow (and nothing to divide by).
    if (hw <= 0 || hh <= 0)
        return KPoint{w, h};
    if (w > hw)
    {
        h = KContentPainter::GetHeightForWidth(content, drawer, hw, nullptr);
        if (h > hh)
            return KPoint{hw, hh};
    }
    const double wide = std::sqrt(double(h) * double(w) * double(hw) / double(hh));
    const int32_t width = std::max(int32_t(std::min(wide, 2147483647.0)), hw / 4);
    return KPoint{width, KContentPainter::GetHeightForWidth(content, drawer, width, nullptr)};
}

KViewerWindow::KViewerWindow(KControl* owner, const KString& id, const KContentDataRef& content, const KString& caption,
                             int32_t kind)
    : KWindow(owner, id, caption.IsEmpty() ? KTranslate(KString("Information")) : caption, kind)
{
    viewer_ = new KViewer(this, KString::FromLiteral("viewer"), content, true);
    viewer_->SetControlType(KControlTypeNoBackground);
    SetClientControl(viewer_);
    buttons_.CreateOkCancel(this, false);
}

KViewerWindow::~KViewerWindow() = default;
