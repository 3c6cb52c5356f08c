#include "ui/controls/KControlContent.h"

#include <mutex>

#include "graphics/KDrawer.h"
#include "ui/controls/KContentPainter.h"
#include "ui/window/KRenderer.h"
#include "ui/window/markup/KSTML.h"
#include "ui/window/style/KStyle.h"

namespace
{
// A measuring drawer of the tree's style renderer for a scope; null without a renderer.
class MeasuringDrawer
{
public:
    explicit MeasuringDrawer(KControl* control)
    {
        KStyle* style = control->GetStyle();
        renderer = style != nullptr ? style->GetRenderer(control) : nullptr;
        drawer = renderer != nullptr ? renderer->CreateDrawer(control) : nullptr;
    }
    ~MeasuringDrawer()
    {
        if (drawer != nullptr)
            renderer->DestroyDrawer(drawer);
    }
    MeasuringDrawer(const MeasuringDrawer&) = delete;
    MeasuringDrawer& operator=(const MeasuringDrawer&) = delete;

    KDrawer* Get() const { return drawer; }

private:
    KRenderer* renderer = nullptr;
    KDrawer* drawer = nullptr;
};
}  // namespace

KControlContent::KControlContent(KControl* parent, const KString& id, const KContentDataRef& content)
    : KControl(parent, id), content_(content.IsNull() ? KContentDataRef::MakeEmpty() : content)
{
    // Descriptions of content controls may carry mark-up.
    KSTML::InstallAsContentMarkup();
}

KControlContent::~KControlContent() = default;

void KControlContent::LoadFromXml(KXMLItem* element)
{
    KControl::LoadFromXml(element);
    std::lock_guard<KLock> guard(contentLock_);
    content_.LoadFromXml(element);
}

void KControlContent::GetMinimalSize(int32_t& width, int32_t& height)
{
    // The drawer first: making it reads the draw state under the tree lock, which must never be
    // waited for while the content lock is held (SetContent takes them the other way round).
    MeasuringDrawer drawer(this);
    std::lock_guard<KLock> guard(contentLock_);
    const KContentDataRef content = content_;
    if (GetPlasticFlag())
    {
        width = KContentPainter::GetMinimalWidth(content, drawer.Get());
        height = KContentPainter::GetMinimalHeight(content, drawer.Get());
    }
    else
        KContentPainter::GetMinimalSize(content, drawer.Get(), width, height);
}

int32_t KControlContent::ComputePlasticSize(int32_t direction, int32_t size)
{
    TreeLock tree(this, TreeLockShared);
    std::lock_guard<KLock> guard(contentLock_);
    MeasuringDrawer drawer(this);
    if (direction == 1)
        return KContentPainter::GetWidthForHeight(content_, drawer.Get(), size);
    return KContentPainter::GetHeightForWidth(content_, drawer.Get(), size, nullptr);
}

void KControlContent::PaintBackground(KDrawer* drawer)
{
    if (!GetInvertedBackgroundFlag())
    {
        KControl::PaintBackground(drawer);
        return;
    }
    if (drawer == nullptr)
        return;
    const KColor shape = KInvertRGB(drawer->GetControlColor(1));
    const uint32_t state = drawer->GetStateColor() & 0xFF;
    const uint32_t alpha = ((shape >> 24) * (state + 1)) >> 8;
    drawer->FillRectangle(KRect{0, 0, GetEffectiveWidth() - 1, GetEffectiveHeight() - 1},
                          (shape & 0x00FFFFFFu) | (alpha << 24), KColorOp::Alphablend);
}

void KControlContent::Paint(KDrawer* drawer)
{
    TreeLock tree(this, TreeLockShared);
    std::lock_guard<KLock> guard(contentLock_);
    KContentPainter::Paint(content_, drawer, GetContentRect());
}

KRect KControlContent::GetContentRect()
{
    KRect rect = GetControlRect();
    if (KStyle* style = GetStyle())
        style->AdjustPressedContent(this, rect);
    return rect;
}

void KControlContent::ContentChanged(const KContentDataRef& /*content*/) {}

KContentDataRef KControlContent::GetContent()
{
    TreeLock tree(this, TreeLockShared);
    std::lock_guard<KLock> guard(contentLock_);
    return content_;
}

KContentDataRef* KControlContent::GetContentRef() { return &content_; }

void KControlContent::SetContent(const KContentDataRef& content)
{
    {
        TreeLock tree(this, TreeLockExclusive);
        std::lock_guard<KLock> guard(contentLock_);
        // The assignment takes the new reference before it drops the old one, so the block the
        // control already shows survives being set again.
        content_ = content.IsNull() ? KContentDataRef::MakeEmpty() : content;
        ContentChanged(content_);
    }
    Invalidate();
}

void KControlContent::SetContentQuiet(const KContentDataRef& content)
{
    std::lock_guard<KLock> guard(contentLock_);
    content_ = content.IsNull() ? KContentDataRef::MakeEmpty() : content;
    ContentChanged(content_);
}

void KControlContent::UpdateHover(int32_t x, int32_t y, KControl* hit)
{
    {
        TreeLock tree(this, TreeLockShared);
        if (GetPointerPathChild() != nullptr || !GetHoverTrackingFlag() || IsPointerOwner())
            return;
    }
    TreeLock tree(this, TreeLockExclusive);
    if (hit == nullptr)
        hit = ChildAt(x, y);
    SetHoveredChild(hit);
    // The style's hit test decides whether the point lies on the control.
    if (KGetControlServices().HitTest(this, x, y))
    {
        if (!GetHoveredFlag())
            MouseEnter();
    }
    else if (GetHoveredFlag())
        MouseLeave();
}

bool KControlContent::HitTest(int32_t windowX, int32_t windowY)
{
    TreeLock tree(this, TreeLockShared);
    return KGetControlServices().HitTest(this, windowX - GetWindowPositionX(), windowY - GetWindowPositionY());
}
