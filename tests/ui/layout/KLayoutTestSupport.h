#pragma once
// What the layout tests share: a control whose stretch flags and plastic content come from its
// description, services that give the trees a style,
// and a small builder that reads a description element into controls and layouts and lays the
// tree out for a window size, as the user-interface loader and the control sizes will.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/controls/KControl.h"
#include "ui/window/layout/KLayout.h"
#include "ui/window/style/KPlainStyle.h"

class KXMLItem;

namespace KLayoutTest
{

// A control of the descriptions. While it places nothing itself its stretch flags are "stretch"
// (default 3); a plastic one with "area" needs ceil(area / given) across the extent it is given.
class Box : public KControl
{
public:
    explicit Box(KControl* parent) : KControl(parent, KString()) {}

    int32_t GetStretchFlags() override;
    int32_t ComputePlasticSize(int32_t direction, int32_t size) override;

    int32_t stretch = 3;
    int32_t area = 0;
    // The minimal size a leaf reports; -1 takes its size.
    int32_t minimalX = -1;
    int32_t minimalY = -1;
};

// The plain style with a frame of its own on every control, for the plastic extent.
class FramedStyle : public KPlainStyle
{
public:
    void GetControlBorders(int32_t controlType, int32_t borderMode, int32_t& x, int32_t& y) override;

    int32_t frameX = 0;
    int32_t frameY = 0;
};

class LayoutServices : public KControlServices
{
public:
    KStyle* GetDefaultStyle() override { return style; }

    KStyle* style = nullptr;
};

// A layout for an element name of the descriptions ("top", "grid", "overlay" ...), made on the
// owner; null for a name that is no layout.
KLayout* CreateLayout(const KString& name, KControl* owner);

// The tree of a description: the root element is the root control, a layout element makes a layout
// on the control it stands in, and the controls inside it attach to the newest layout.
std::unique_ptr<Box> Build(KXMLItem* element);
std::unique_ptr<Box> Build(const std::string& xml);

// Minimal sizes bottom-up (a container's from its layouts, its client control and free children),
// then the root gets the window size and every control arranges its children top-down.
void ComputeMinimalSizes(KControl* control);
void LayOut(KControl* root, int32_t width, int32_t height);
void ArrangeTree(KControl* control);

KControl* Find(KControl* root, const std::string& id);
// "id x,y wxh" for each listed id (blank-separated), positions relative to the parent.
std::string Places(KControl* root, const std::string& ids);
std::string Text(const KRect& rect);

// Installs the services with a plain style whose layout spacing the test sets.
class LayoutFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    void SetSpacing(int32_t spacing) { style.SetMetric(0, spacing); }

    FramedStyle style;
    LayoutServices services;
};

}  // namespace KLayoutTest
