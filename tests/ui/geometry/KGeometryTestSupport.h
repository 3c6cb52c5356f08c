#pragma once
// What the geometry tests share: the layouts' description builder, the window positions of a
// laid-out tree, services that record what reaches the window layer, and a renderer that records
// what it is asked to render.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KLock.h"
#include "ui/controls/KControl.h"
#include "ui/layout/KLayoutTestSupport.h"
#include "ui/window/KRenderer.h"
#include "ui/window/style/KPlainStyle.h"

namespace KGeometryTest
{

// "id x,y" of the window positions for each listed id (blank-separated).
std::string WindowPlaces(KControl* root, const std::string& ids);

// Records every render request; draws nothing.
class RecordingRenderer : public KRenderer
{
public:
    struct Render
    {
        KControl* control;
        KRect rect;
    };
    void RenderControl(KControl* control, const KRect& rect) override;
    KDrawer* CreateDrawer(KControl* control) override;
    void DestroyDrawer(KDrawer* drawer) override;
    void UpdateBitmap(KBitmap*) override {}
    void CreateBitmap(KBitmap*, int32_t, int32_t) override {}

    std::vector<Render> renders;
    int drawersCreated = 0;
    int drawersDestroyed = 0;
};

class RecordingServices : public KControlServices
{
public:
    KStyle* GetDefaultStyle() override { return style; }
    void InvalidateWindow(KControl* root, const KRect& rect) override;
    KSynchronizer* GetPaintLock() override { return &paintLock; }

    KStyle* style = nullptr;
    std::vector<KRect> windowRequests;  // right and bottom exclusive
    // The tree lock's readers at each window request (the request runs inside the lock).
    std::vector<int32_t> readersAtRequest;
    KLock paintLock;
};

// A plain style with a recording renderer, installed through the recording services.
class PaintFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // An open root of the size with a tree lock, laid out.
    std::unique_ptr<KControl> MakeRoot(int32_t width, int32_t height);
    // How often the control was rendered and the last rectangle.
    int RendersOf(const KControl* control) const;
    KRect LastRenderOf(const KControl* control) const;

    KPlainStyle style;
    RecordingRenderer* renderer = nullptr;  // owned by the style
    RecordingServices services;
};

}  // namespace KGeometryTest
