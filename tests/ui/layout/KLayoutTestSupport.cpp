/*
 * Turns description elements into trees of controls and layouts, measures a tree and places it,
 * then reports positions as text for comparison. Build takes an element either as a layout on the
 * enclosing control or as a child control. LayOut runs ComputeMinimalSizes from the leaves up,
 * then ArrangeTree from the root down, where each client control gets the rectangle its owner's
 * layouts leave. The style reaches the trees through services that LayoutFixture installs in SetUp
 * and withdraws in TearDown.
 */
#include "KLayoutTestSupport.h"

#include <algorithm>
#include <sstream>

#include "common/KTestXML.h"
#include "graphics/KKeywordParsers.h"
#include "io/KXMLItem.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutCorner.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutOccupyBorder.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/layout/KLayoutSwitch.h"

namespace KLayoutTest
{

int32_t Box::GetStretchFlags()
{
    // A control that arranges others ignores its own stretch value; its flags follow from what it
    // contains.
    if (!GetLayouts().IsEmpty() || GetClientControl() != nullptr)
        return KLayout::GetOwnerStretchFlags(this);
    return stretch;
}

int32_t Box::ComputePlasticSize(int32_t /*direction*/, int32_t size)
{
    if (area <= 0)
        return 0;
    // A given extent below 1 counts as 1, so the division is defined. The result is rounded up:
    // area 200 at 60 gives 259 / 60 = 4.
    size = std::max(size, 1);
    return (area + size - 1) / size;
}

void FramedStyle::GetControlBorders(int32_t /*controlType*/, int32_t /*borderMode*/, int32_t& x, int32_t& y)
{
    x = frameX;
    y = frameY;
}

void LayoutFixture::SetUp()
{
    SetSpacing(0);
    services.style = &style;
    KSetControlServices(&services);
}

// The services and the style are members of the fixture, so the global pointer has to go before
// they do.
void LayoutFixture::TearDown() { KSetControlServices(nullptr); }

KLayout* CreateLayout(const KString& name, KControl* owner)
{
    const std::string n = name.ToUTF8();
    if (n == "left")
        return new KLayoutLeft(owner);
    if (n == "top")
        return new KLayoutTop(owner);
    if (n == "right")
        return new KLayoutRight(owner);
    if (n == "bottom")
        return new KLayoutBottom(owner);
    if (n == "vertical")
        return new KLayoutVertical(owner);
    if (n == "horizontal")
        return new KLayoutHorizontal(owner);
    if (n == "grid")
        return new KLayoutGrid(owner, 1, 0);
    if (n == "corner")
        return new KLayoutCorner(owner);
    if (n == "overlay")
        return new KLayoutSwitch(owner);
    if (n == "occupyborder")
        return new KLayoutOccupyBorder(owner, 0, 0, 0, 0);
    return nullptr;
}

namespace
{

bool Has(KXMLItem* element, const char* name) { return element->FindAttribute(KString::FromLiteral(name)) >= 0; }

int32_t Number(KXMLItem* element, const char* name, int32_t defaultValue)
{
    return KLayout::ReadNumber(element, name, defaultValue);
}

// Ratios, borders and placement keep what the control already has when their attribute is absent;
// the other numbers fall back on fixed values.
void ReadControl(Box* box, KXMLItem* element)
{
    if (Has(element, "id"))
        box->SetId(element->GetAttributeOrDefault(KString::FromLiteral("id"), KString()));
    box->SetVisibleFlag(Number(element, "visible", 1) != 0);
    box->SetSizeFields(Number(element, "sizex", 0), Number(element, "sizey", 0));
    // -1 stands for absent, which leaves 0 usable as a minimal size.
    box->minimalX = Number(element, "minx", -1);
    box->minimalY = Number(element, "miny", -1);
    box->SetLayoutRatio(Number(element, "layoutratiox", box->GetLayoutRatioX()),
                        Number(element, "layoutratioy", box->GetLayoutRatioY()));
    box->SetLayoutBorder(Number(element, "layoutborderx", box->GetLayoutBorderX()),
                         Number(element, "layoutbordery", box->GetLayoutBorderY()));
    if (Has(element, "layoutplacement"))
        box->SetPlacement(static_cast<uint8_t>(
            KParseAlignment(element->GetAttributeOrDefault(KString::FromLiteral("layoutplacement"), KString()))));
    box->SetPlasticFlag(Number(element, "plastic", 0) != 0);
    box->SetCollapsedFlag(Number(element, "collapsed", 0) != 0);
    box->SetCollapsedSize(Number(element, "collapsedx", 0), Number(element, "collapsedy", 0));
    box->SetMinimalClientSize(Number(element, "minclientx", 0), Number(element, "minclienty", 0));
    box->stretch = Number(element, "stretch", 3);
    box->area = Number(element, "area", 0);
}

// A layout element passes on its own owner, so the controls inside it become children of the
// enclosing control. Because current is a reference, a layout stays current after its element
// ends: a control that follows a closed "top" element is still attached to that layout.
void BuildChildren(Box* owner, KXMLItem* element, KLayout*& current)
{
    for (KXMLItem* child : element->GetSubItems())
    {
        if (KLayout* layout = CreateLayout(child->GetName(), owner))
        {
            current = layout;
            layout->LoadFromXml(child);
            BuildChildren(owner, child, current);
            continue;
        }
        Box* box = new Box(owner);
        ReadControl(box, child);
        // A client control bypasses the current layout; a control met before any layout stays a
        // free child.
        if (Number(child, "clientlayout", 0) != 0)
            owner->SetClientControl(box);
        else if (current != nullptr)
        {
            current->AttachControl(box);
            current->LoadChildAttributes(box, child);
        }
        // Starts at null, so that this control's children do not attach to the layout it stands
        // in, and its own layouts do not capture its siblings.
        KLayout* own = nullptr;
        BuildChildren(box, child, own);
    }
}

bool IsContainer(KControl* control) { return !control->GetLayouts().IsEmpty() || control->GetClientControl(); }

}  // namespace

std::unique_ptr<Box> Build(KXMLItem* element)
{
    auto root = std::make_unique<Box>(nullptr);
    ReadControl(root.get(), element);
    KLayout* current = nullptr;
    BuildChildren(root.get(), element, current);
    return root;
}

std::unique_ptr<Box> Build(const std::string& xml)
{
    auto element = KTestXML::ParseXml(xml);
    return Build(element.get());
}

void ComputeMinimalSizes(KControl* control)
{
    // Children come first because a container's size is worked out from theirs.
    for (KControl* child : control->GetChildren())
        ComputeMinimalSizes(child);
    Box* box = dynamic_cast<Box*>(control);
    if (!IsContainer(control))
    {
        const int32_t w = box != nullptr && box->minimalX >= 0 ? box->minimalX : control->GetSizeX();
        const int32_t h = box != nullptr && box->minimalY >= 0 ? box->minimalY : control->GetSizeY();
        control->SetMinimalSizeFields(w, h);
        return;
    }
    KLayoutSizes sizes;
    KLayout::ComputeLayoutSizes(control, sizes, true);
    bool occupied = false;
    int32_t innerWidth = std::max(sizes.innerWidth, control->GetMinimalClientWidth());
    int32_t innerHeight = std::max(sizes.innerHeight, control->GetMinimalClientHeight());
    if (KControl* client = control->GetClientControl(); client != nullptr && client->GetVisibleFlag())
    {
        innerWidth = std::max(innerWidth, client->GetMinimalWidth() + 2 * client->GetLayoutBorderX());
        innerHeight = std::max(innerHeight, client->GetMinimalHeight() + 2 * client->GetLayoutBorderY());
        occupied = true;
    }
    for (KControl* child : control->GetChildren())
    {
        // Controls placed by a layout are left to the layout sizes; free children extend the inner
        // area to their far edge.
        if (!child->GetVisibleFlag() || child->GetLayoutPlacedFlag() || child->GetOverlayFlag())
            continue;
        innerWidth = std::max(innerWidth, child->GetPositionX() + child->GetEffectiveWidth());
        innerHeight = std::max(innerHeight, child->GetPositionY() + child->GetEffectiveHeight());
        occupied = true;
    }
    int32_t usedWidth = sizes.usedWidth;
    int32_t usedHeight = sizes.usedHeight;
    occupied = occupied || control->GetMinimalClientWidth() > 0 || control->GetMinimalClientHeight() > 0;
    // With nothing inside the strips, their last spacing separates nothing: a used width of 30 + 4
    // with 4 trailing goes back to 30. A client control 3 wide keeps the spacing and gives 37.
    if (!occupied)
    {
        usedWidth -= sizes.trailingLeft + sizes.trailingRight;
        usedHeight -= sizes.trailingTop + sizes.trailingBottom;
    }
    const int32_t w = usedWidth + innerWidth;
    const int32_t h = usedHeight + innerHeight;
    control->SetMinimalSizeFields(w, h);
    // The size only grows here, so a larger one from the description stays. A parent is measured
    // later and reads this size for a free child.
    control->SetSizeFields(std::max(w, control->GetSizeX()), std::max(h, control->GetSizeY()));
}

void ArrangeTree(KControl* control)
{
    // Right and bottom are inclusive: a width of 100 ends at 99.
    const KRect client{0, 0, control->GetEffectiveWidth() - 1, control->GetEffectiveHeight() - 1};
    control->GetClientRect() = client;
    const KRect rest = KLayout::ArrangeLayouts(control, client);
    control->GetClientRect() = rest;
    if (KControl* c = control->GetClientControl())
        KLayout::PlaceInRect(c, rest);
    // The subtree of a hidden child keeps the positions it had.
    for (KControl* child : control->GetChildren())
        if (child->GetVisibleFlag())
            ArrangeTree(child);
}

void LayOut(KControl* root, int32_t width, int32_t height)
{
    ComputeMinimalSizes(root);
    // Set after measuring, which would otherwise raise a container to its minimal size: a window
    // height of 10 stands even where 12 is needed.
    root->SetSizeFields(width, height);
    ArrangeTree(root);
}

// Searches depth first, a control before its children; of equal ids the first one met wins, hidden
// or not.
KControl* Find(KControl* root, const std::string& id)
{
    if (root->GetId().ToUTF8() == id)
        return root;
    for (KControl* child : root->GetChildren())
        if (KControl* found = Find(child, id))
            return found;
    return nullptr;
}

std::string Places(KControl* root, const std::string& ids)
{
    std::istringstream in(ids);
    std::string id;
    std::string out;
    while (in >> id)
    {
        KControl* c = Find(root, id);
        if (!out.empty())
            out += "  ";
        if (c == nullptr)
        {
            out += id + " missing";
            continue;
        }
        // These are stored sizes, not effective ones: a collapsed control that takes 6 pixels of a
        // column can still read 5 high.
        out += id + " " + std::to_string(c->GetPositionX()) + "," + std::to_string(c->GetPositionY()) + " " +
               std::to_string(c->GetSizeX()) + "x" + std::to_string(c->GetSizeY());
    }
    return out;
}

std::string Text(const KRect& rect)
{
    return "{" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", " + std::to_string(rect.right) +
           ", " + std::to_string(rect.bottom) + "}";
}

}  // namespace KLayoutTest
