#include "ui/window/style/KStyle.h"

#include <algorithm>

// The renderer is made by the concrete styles; until its header exists no style can hold one.
#if __has_include("ui/window/KRenderer.h")
#include "ui/window/KRenderer.h"
#define KORVANTA_STYLE_HAS_RENDERER 1
#endif

KStyle::KStyle() = default;

KStyle::~KStyle() { SetRenderer(nullptr); }

void KStyle::SetRenderer(KRenderer* newRenderer)
{
    if (newRenderer == renderer)
        return;
#ifdef KORVANTA_STYLE_HAS_RENDERER
    delete renderer;
#endif
    renderer = newRenderer;
}

KString KStyle::GetStyleFolder() { return folder; }

void KStyle::LoadSettings(KXMLItem&) {}

void KStyle::SaveSettings(KXMLItem&) {}

void KStyle::ReadDefinition(KWindows* windowManager) { windows = windowManager; }

bool KStyle::Configure(KControl*) { return false; }

uint8_t KStyle::GetTextShadowAlpha(KControl*) { return 255; }

int32_t KStyle::ScaleX(int32_t x) { return x; }

int32_t KStyle::ScaleY(int32_t y) { return y; }

KRenderer* KStyle::GetRenderer(KControl*) { return renderer; }

void KStyle::ReservedNotification(KControl*, intptr_t) {}

void KStyle::ApplyDefaultSize(KControl* control, int32_t& width, int32_t& height)
{
    int32_t w = 0, h = 0;
    GetDefaultControlSize(control, w, h);
    width = std::max(width, w);
    height = std::max(height, h);
}
