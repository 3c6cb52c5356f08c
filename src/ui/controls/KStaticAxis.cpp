/*
 * Draws an axis by handing the client rectangle, its orientation and the axis settings to a
 * borrowed renderer.
 */
#include "ui/controls/KStaticAxis.h"

#include "ui/window/style/KStyle.h"
#include "ui/window/style/KStyleNames.h"

KStaticAxis::KStaticAxis(KControl* parent, const KString& id, KAxisRendererList* renderer)
    : KControl(parent, id), renderer_(renderer)
{
    TreeLock guard(this, TreeLockExclusive);
    SetFontField(KStdFontSmall);
}

KStaticAxis::~KStaticAxis() = default;

void KStaticAxis::GetMinimalSize(int32_t& width, int32_t& height)
{
    // Without a style both stay 0.
    width = height = 0;
    if (KStyle* style = GetStyle())
        style->GetMinimalSize(this, width, height);
}

int32_t KStaticAxis::OrientationOf(const KRect& client)
{
    // Subtracting in 64 bits avoids overflow for extreme edges. A square counts as vertical: 50 by
    // 50 gives Vertical, 51 by 50 Horizontal.
    return int64_t(client.right) - client.left > int64_t(client.bottom) - client.top ? KAxisRendererList::Horizontal
                                                                                     : KAxisRendererList::Vertical;
}

void KStaticAxis::Paint(KDrawer* drawer)
{
    if (renderer_ == nullptr || drawer == nullptr)
        return;
    const KRect client = GetClientRect();
    renderer_->Paint(drawer, client, OrientationOf(client), settings_);
}
