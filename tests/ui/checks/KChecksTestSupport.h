#pragma once
// What the check-box and scroll-bar tests share without a window: the plain style answering the
// control base's style queries, a root with its tree lock, and a listener that counts the notify
// events the controls post (run by Pump).
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "core/KEventProcessor.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/style/KPlainStyle.h"

namespace KChecksTest
{

// The style answers hit tests, areas and the default style; the window layer does nothing.
class StyleServices : public KControlServices
{
public:
    explicit StyleServices(KStyle* style) : style_(style) {}
    KStyle* GetDefaultStyle() override { return style_; }
    bool HitTest(KControl* control, int32_t x, int32_t y) override { return style_->HitTest(control, x, y); }
    void GetClientRect(KControl* control, KRect& controlRect, KRect& clientRect) override
    {
        style_->GetClientRect(control, controlRect, clientRect);
    }
    void Invalidate(KControl* control, const KRect& /*rect*/) override { ++invalidations[control]; }

    std::map<const KControl*, int> invalidations;

private:
    KStyle* style_;
};

class NotifyCounter : public KEventTarget
{
public:
    void OnNotify(KOnNotifyParams* params) { ++counts[params->sender]; }
    int Of(const KObject* sender) const
    {
        auto it = counts.find(sender);
        return it == counts.end() ? 0 : it->second;
    }
    std::map<const KObject*, int> counts;
};

class Headless : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KSetControlServices(&services);
        root = std::make_unique<KControl>(nullptr, KString("root"));
        root->CreateTreeLock();
        root->SetSizeFields(300, 200);
    }
    void TearDown() override
    {
        Pump();
        root.reset();
        KSetControlServices(nullptr);
    }
    // Runs the posted events (the notify events among them).
    static void Pump()
    {
        if (KEventProcessor* processor = KGetEventProcessor())
            processor->ProcessEvents();
    }
    template <class C>
    void Listen(C* control)
    {
        control->OnNotify().AddHandler(&notified, &NotifyCounter::OnNotify);
    }
    // The control's areas from the style, as a layout would leave them, at (x, y) in the window.
    static void Place(KControl* control, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        control->SetVisibleFlag(true);
        control->SetPosition(x, y);
        control->SetWindowPosition(x, y);
        control->SetSizeFields(width, height);
        control->ComputeAreas();
    }

    KPlainStyle style;
    StyleServices services{&style};
    std::unique_ptr<KControl> root;
    NotifyCounter notified;
};

inline KSystemEvent Event(uint32_t kind, int32_t x = 0, int32_t y = 0)
{
    KSystemEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    return event;
}

inline KSystemEvent Key(uint32_t kind, uint32_t key)
{
    KSystemEvent event;
    event.kind = kind;
    event.key = key;
    return event;
}

inline KSystemEvent Wheel(int32_t delta)
{
    KSystemEvent event;
    event.kind = KSystemEvent::MouseWheel;
    event.wheelDelta = delta;
    return event;
}

}  // namespace KChecksTest
