#pragma once
// What the control tests share: services that count what the controls ask of the style and the
// window layer, and a control that counts its instances and its collapse notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "ui/controls/KControl.h"

namespace KControlTest
{

inline std::string Text(const KString& s) { return s.ToUTF8(); }

class CountingServices : public KControlServices
{
public:
    struct Invalidation
    {
        KControl* control;
        KRect rect;
    };

    void Invalidate(KControl* control, const KRect& rect) override { invalidations.push_back({control, rect}); }
    void UpdateLayout(KControl* control) override { layoutUpdates.push_back(control); }
    void LayoutTree(KControl* control) override { treeLayouts.push_back(control); }
    void ControlHidden(KControl* control) override { hidden.push_back(control); }
    void SetWindowText(KControl* root, const KString& caption) override
    {
        (void)root;
        titles.push_back(Text(caption));
    }
    void ResizeWindow(KControl* /*root*/, int32_t width, int32_t height) override
    {
        resizes.push_back({0, 0, width, height});
    }
    void StopTimer(KControl* control) override { stoppedTimers.push_back(control); }
    void ReleasePointerOwner(KControl* control) override { releasedOwners.push_back(control); }
    void ReleaseStyleData(KControl* control) override { styleReleases.push_back(control); }
    void SetHostParent(KControl* /*root*/, void* host, intptr_t /*extra*/) override { hosts.push_back(host); }
    int32_t ScaleX(KControl* /*control*/, int32_t size) override { return size * 3 / 2; }
    int32_t ScaleY(KControl* /*control*/, int32_t size) override { return size * 2; }
    bool HasSystemWindow(KControl* root) override
    {
        queriesAfterRelease.push_back(released.load());
        return root->GetSystemWindowFlag();
    }

    void ApplyDefaultSize(KControl* control, int32_t& width, int32_t& height) override
    {
        defaultSized.push_back(control);
        width = std::max(width, 30);
        height = std::max(height, 12);
    }
    void GetClientRect(KControl* /*control*/, KRect& controlRect, KRect& clientRect) override
    {
        controlRect = {1, 1, 20, 10};
        clientRect = {2, 3, 19, 9};
    }
    KStyle* GetDefaultStyle() override { return defaultStyle; }
    bool GetPointerPosition(KControl* /*root*/, int32_t& x, int32_t& y) override
    {
        x = 40;
        y = 50;
        return true;
    }
    bool IsSystemWindowVisible(KControl* root) override { return root->GetSystemWindowFlag(); }
    void CloseSystemWindow(KControl* root) override { closed.push_back(Text(root->GetId())); }

    int InvalidationsOf(const KControl* c) const
    {
        int n = 0;
        for (const Invalidation& i : invalidations)
            n += i.control == c ? 1 : 0;
        return n;
    }

    std::vector<Invalidation> invalidations;
    std::vector<KControl*> layoutUpdates;
    std::vector<KControl*> treeLayouts;
    std::vector<KControl*> hidden;
    std::vector<std::string> titles;
    std::vector<KRect> resizes;
    std::vector<KControl*> stoppedTimers;
    std::vector<KControl*> releasedOwners;
    std::vector<KControl*> styleReleases;
    std::vector<void*> hosts;
    std::vector<KControl*> defaultSized;
    std::vector<std::string> closed;
    KStyle* defaultStyle = nullptr;
    // Set by a test before it gives a lock back; HasSystemWindow records what it saw.
    std::atomic<bool> released{false};
    std::vector<bool> queriesAfterRelease;
};

// Installs counting services for one test and puts the do-nothing ones back.
class ControlFixture : public ::testing::Test
{
protected:
    void SetUp() override { KSetControlServices(&services); }
    void TearDown() override { KSetControlServices(nullptr); }

    CountingServices services;
};

// A control that counts the live instances of its class and its collapse notifications.
class CountedControl : public KControl
{
public:
    CountedControl(KControl* parent, const KString& id) : KControl(parent, id) { ++live; }
    ~CountedControl() override { --live; }
    void OnCollapsedChanged() override { ++collapseNotifications; }

    static inline int live = 0;
    int collapseNotifications = 0;
};

// An object for the tag table that reports its own deletion.
class TaggedObject : public KObject
{
public:
    explicit TaggedObject(int* deletions) : deletions_(deletions) {}
    ~TaggedObject() override { ++*deletions_; }

private:
    int* deletions_;
};

}  // namespace KControlTest
