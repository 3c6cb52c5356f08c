#pragma once
// What the state and help tests share: services that play the window layer (a window rectangle,
// the maximised state and the work area of each screen) and record what the control asks of it,
// and a control that writes and reads one key of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/KXMLItem.h"
#include "ui/controls/KControl.h"

namespace KStateTest
{

inline std::string Text(const KString& s) { return s.ToUTF8(); }

class WindowServices : public KControlServices
{
public:
    void GetWorkAreaAt(const KPoint& point, KRect& area) override
    {
        askedAt.push_back(point);
        area = KRect{0, 0, -1, -1};
        for (const KRect& screen : screens)
            if (point.x >= screen.left && point.x <= screen.right)
                area = screen;
        if (area.IsEmpty() && !screens.empty())
            area = screens.front();  // the nearest screen stands in for the primary one
    }
    void GetWindowRect(KControl* /*root*/, KRect& rect) override { rect = window; }
    bool IsWindowMaximized(KControl* /*root*/) override { return maximized; }
    void MaximizeWindow(KControl* /*root*/) override { ++maximizeCalls; }
    void SetWindowRect(KControl* /*root*/, const KRect& rect) override { placed.push_back(rect); }

    std::vector<KRect> screens{KRect{0, 0, 1919, 1079}};
    KRect window{100, 50, 899, 649};  // 800 x 600
    bool maximized = false;
    int maximizeCalls = 0;
    std::vector<KRect> placed;
    std::vector<KPoint> askedAt;
};

// Installs the services for one test (before any control exists) and puts the default ones back.
class ServicesFixture : public ::testing::Test
{
protected:
    void SetUp() override { KSetControlServices(&services); }
    void TearDown() override { KSetControlServices(nullptr); }

    WindowServices services;
};

// A control with a key of its own: it stores "value" when it has one and records what it read.
class ValueControl : public KControl
{
public:
    ValueControl(KControl* parent, const KString& id, int value = 7) : KControl(parent, id), value(value) {}
    bool SaveState(KXMLItem* element) override
    {
        bool wrote = KControl::SaveState(element);
        ++saves;
        if (value >= 0)
        {
            element->SetAttributeInt("value", value);
            wrote = true;
        }
        return wrote;
    }
    void LoadState(KXMLItem* element) override
    {
        KControl::LoadState(element);
        ++loads;
        value = static_cast<int>(element->GetAttributeInt64OrDefault("value", -1));
    }

    int value;
    int saves = 0;
    int loads = 0;
};

}  // namespace KStateTest
