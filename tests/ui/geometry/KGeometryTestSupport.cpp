/*
 * Builds small control trees for the geometry tests and records what the code under test asks of
 * its surroundings. The fixture installs a style with a recording renderer behind recording
 * services; window requests then collect in the services and render calls in the renderer, where
 * the tests count them. The services are global, so they must be installed before a tree is used
 * and taken out afterwards.
 */
#include "KGeometryTestSupport.h"

#include <sstream>

#include "graphics/KDrawerToKBitmap.h"
// The layouts' builder, compiled into this program too.
#include "ui/layout/KLayoutTestSupport.cpp"

namespace KGeometryTest
{

std::string WindowPlaces(KControl* root, const std::string& ids)
{
    std::istringstream in(ids);
    std::string id;
    std::string out;
    while (in >> id)
    {
        KControl* c = KLayoutTest::Find(root, id);
        if (!out.empty())
            out += "  ";
        out += c == nullptr
                   ? id + " missing"
                   : id + " " + std::to_string(c->GetWindowPositionX()) + "," + std::to_string(c->GetWindowPositionY());
    }
    return out;
}

void RecordingRenderer::RenderControl(KControl* control, const KRect& rect) { renders.push_back({control, rect}); }

KDrawer* RecordingRenderer::CreateDrawer(KControl*)
{
    ++drawersCreated;
    return new KDrawerToKBitmap();
}

void RecordingRenderer::DestroyDrawer(KDrawer* drawer)
{
    ++drawersDestroyed;
    delete drawer;
}

void RecordingServices::InvalidateWindow(KControl* root, const KRect& rect)
{
    windowRequests.push_back(rect);
    KERWLock* lock = root->GetTreeLock();
    // The request runs inside the caller's lock, so the count shows whether it was held for
    // reading; -1 marks a root without a lock.
    readersAtRequest.push_back(lock != nullptr ? lock->GetReaders() : -1);
}

void PaintFixture::SetUp()
{
    renderer = new RecordingRenderer();
    style.SetRenderer(renderer);
    services.style = &style;
    KSetControlServices(&services);
}

// The services are a member of the fixture, so the global pointer must not outlive the test.
void PaintFixture::TearDown() { KSetControlServices(nullptr); }

std::unique_ptr<KControl> PaintFixture::MakeRoot(int32_t width, int32_t height)
{
    auto root = std::make_unique<KControl>(nullptr, "root");
    root->CreateTreeLock();
    root->SetSizeFields(width, height);
    root->SetOpenFlag(true);
    return root;
}

int PaintFixture::RendersOf(const KControl* control) const
{
    int n = 0;
    for (const auto& r : renderer->renders)
        n += r.control == control;
    return n;
}

KRect PaintFixture::LastRenderOf(const KControl* control) const
{
    // Stays empty if the control was not rendered.
    KRect last{0, 0, -1, -1};
    for (const auto& r : renderer->renders)
        if (r.control == control)
            last = r.rect;
    return last;
}

}  // namespace KGeometryTest
