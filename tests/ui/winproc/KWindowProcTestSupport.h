// What the window-procedure tests share: the window-system fixture with the real procedure
// installed, and a control that records every event, drop and close that reaches it.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/KStringList.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/KWindowProc.h"
#include "ui/window/KWindowTestSupport.h"

namespace KWindowProcTest
{

class EventControl : public KWindowTest::TestControl
{
public:
    using TestControl::TestControl;
    int32_t OnEvent(KSystemEvent& event) override
    {
        events.push_back(event);
        if (throwsKException)
            throw KException(KString("refused"));
        if (throwsOther)
            throw std::runtime_error("broken handler");
        return claims.count(event.kind) != 0 ? 1 : 0;
    }
    bool OnDropFiles(const KStringList& files) override
    {
        for (int i = 0; i < files.Count(); ++i)
            dropped.push_back(files[i].ToUTF8());
        return takesDrops ? true : KControl::OnDropFiles(files);
    }
    void Closed() override { ++closes; }
    void Notified(KOnNotifyParams*) { ++notifications; }

    // The kinds of the events received, in order; only those of the given kinds when given.
    std::vector<uint32_t> Kinds(const std::set<uint32_t>& only = {}) const
    {
        std::vector<uint32_t> kinds;
        for (const KSystemEvent& e : events)
            if (only.empty() || only.count(e.kind) != 0)
                kinds.push_back(e.kind);
        return kinds;
    }
    const KSystemEvent* Last(uint32_t kind) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->kind == kind)
                return &*it;
        return nullptr;
    }

    std::set<uint32_t> claims;
    bool throwsKException = false;
    bool throwsOther = false;
    bool takesDrops = true;
    std::vector<KSystemEvent> events;
    std::vector<std::string> dropped;
    int closes = 0;
    int notifications = 0;
};

// The headless window system with KWindowProc as the class's procedure.
class Procedure : public KWindowTest::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        system->SetWindowProcedure(&KWindowProc);
    }

    // A root with a system window at (x, y), shown; active when asked (through the focus).
    EventControl* MakeRoot(const KString& id, int32_t x, int32_t y, int32_t width, int32_t height, bool active)
    {
        auto* root = new EventControl(nullptr, id);
        roots.emplace_back(root);
        root->CreateTreeLock();
        root->SetSizeFields(width, height);
        root->SetSystemWindowFlag(true);
        system->CreateWindow(root, id, true, KPoint{x, y}, width, height, 0);
        system->ShowFromAnyThread(root);
        if (active)
            system->Activate(root);
        return root;
    }
    // A child at (x, y) of the root's client area.
    EventControl* MakeChild(KControl* parent, const KString& id, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        auto* child = new EventControl(parent, id);
        child->SetVisibleFlag(true);
        child->SetPosition(x, y);
        child->SetWindowPosition(x, y);
        child->SetSizeFields(width, height);
        return child;
    }
    KWin::Handle WindowOf(KControl* root) { return system->GetHandle(root); }
    intptr_t Send(KControl* root, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0)
    {
        return headless->SendMessage(WindowOf(root), message, wParam, lParam);
    }
    // The pointer to the client point of the root's window.
    void PointAt(KControl* root, int32_t x, int32_t y)
    {
        const KWin::Point screen = headless->ClientToScreen(WindowOf(root), KWin::Point{x, y});
        headless->MouseMove(screen);
    }
    void Click(int button = 0)
    {
        headless->MouseButton(button, true);
        headless->MouseButton(button, false);
    }
};

}  // namespace KWindowProcTest
