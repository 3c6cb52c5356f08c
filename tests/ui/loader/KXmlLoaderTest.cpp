// Building control trees from description elements: which element names make which objects,
// where the made controls go, value types, and hostile descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestXML.h"
#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KXMLItem.h"
#include "platform/window/headless/KHeadlessSystem.h"
#include "plugin/KValue.h"
#include "plugin/KValueNumber.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KControlTestSupport.h"
#include "ui/controls/KControlXml.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindows.h"
#include "ui/window/KXmlLoader.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutCorner.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutOccupyBorder.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/layout/KLayoutSwitch.h"

using namespace KControlTest;
using KTestExceptions::MessageOf;
using Loader = KControl::KXmlLoader;

namespace
{

// Descriptions are written with single quotes for readability; the parser reads double ones.
std::unique_ptr<KXMLItem> Parse(std::string text)
{
    std::replace(text.begin(), text.end(), '\'', '"');
    return KTestXML::ParseXml(text);
}

class KXmlLoaderTest : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        Loader::Install();
        root = std::make_unique<KControl>(nullptr, KString::FromLiteral("root"));
    }
    void TearDown() override
    {
        root.reset();
        KSetXmlChildrenCreator(nullptr);
        ControlFixture::TearDown();
    }

    // The root reads the description as its own element.
    void Load(const std::string& xml)
    {
        element = Parse(xml);
        ASSERT_NE(element, nullptr);
        root->LoadFromXml(element.get());
    }

    KControl* Child(int32_t index) const { return root->GetChild(index); }

    std::unique_ptr<KControl> root;
    std::unique_ptr<KXMLItem> element;
};

// A readable picture of a control tree: id, type, and per layout its kind and its controls.
std::string LayoutKind(KLayout* layout)
{
    if (auto* side = dynamic_cast<KLayoutSide*>(layout))
        return "side" + std::to_string(side->GetSide());
    if (auto* client = dynamic_cast<KLayoutClient*>(layout))
        return "client" + std::to_string(client->GetDirection());
    if (auto* grid = dynamic_cast<KLayoutGrid*>(layout))
        return "grid" + std::to_string(grid->GetColumnCount());
    if (dynamic_cast<KLayoutCorner*>(layout) != nullptr)
        return "corner";
    if (dynamic_cast<KLayoutSwitch*>(layout) != nullptr)
        return "switch";
    if (dynamic_cast<KLayoutOccupyBorder*>(layout) != nullptr)
        return "occupy";
    return "?";
}

std::string Picture(const KControl& control)
{
    std::string out = control.GetId().ToUTF8() + ":" + std::to_string(control.GetControlType());
    for (KLayout* layout : control.GetLayouts())
    {
        out += " [" + LayoutKind(layout);
        for (KControl* c : layout->GetControls())
            out += " " + c->GetId().ToUTF8();
        out += "]";
    }
    if (control.GetChildCount() > 0)
    {
        out += " {";
        for (int32_t i = 0; i < control.GetChildCount(); ++i)
            out += (i > 0 ? ", " : "") + Picture(*control.GetChild(i));
        out += "}";
    }
    return out;
}

struct TreeCase
{
    const char* xml;
    const char* picture;
};

class KXmlLoaderTreeTest : public KXmlLoaderTest, public ::testing::WithParamInterface<TreeCase>
{
};

TEST_P(KXmlLoaderTreeTest, DescriptionMakesTree)
{
    Load(GetParam().xml);
    EXPECT_EQ(Picture(*root), GetParam().picture) << GetParam().xml;
}

// Control type numbers: 0 empty, 3 panel, 4 a plain control.
INSTANTIATE_TEST_SUITE_P(
    Trees, KXmlLoaderTreeTest,
    ::testing::Values(
        // A control right under a control joins no layout, even when the parent has one.
        TreeCase{"<w><left/><control id='a'/></w>", "root:4 [side0] {a:4}"},
        // Children of a layout element belong to the layout's owner and join that layout.
        TreeCase{"<w><left><control id='a'/><control id='b'/></left></w>", "root:4 [side0 a b] {a:4, b:4}"},
        // Every layout element kind, in any case, makes its layout on the owner.
        TreeCase{"<w><GRID/><Top/><left/><RIGHT/><bottom/><Corner/><vertical/><Horizontal/><OVERLAY/>"
                 "<OccupyBorder/></w>",
                 "root:4 [grid1] [side1] [side0] [side2] [side3] [corner] [client1] [client0] [switch] [occupy]"},
        // A layout inside a layout adds a second layout to the same owner; the inner elements
        // join the newest layout, and later siblings join that one too.
        TreeCase{"<w><top><control id='a'/><grid><control id='b'/></grid><control id='c'/></top></w>",
                 "root:4 [side1 a] [grid1 b c] {a:4, b:4, c:4}"},
        // A control's own children go under it, not under the root.
        TreeCase{"<w><vertical><control id='a'><right><control id='b'/></right><control id='c'/></control>"
                 "</vertical></w>",
                 "root:4 [client1 a] {a:4 [side2 b] {b:4, c:4}}"},
        // Panel and container are controls of the panel and the empty type, static texts of the
        // static type.
        TreeCase{"<w><Panel id='p'/><CONTAINER id='c'/><static id='s'/><MultiLineStatic id='m'/></w>",
                 "root:4 {p:3, c:0, s:5, m:5}"},
        // Unknown element names and value elements are skipped with their whole subtree.
        TreeCase{"<w><gadget><control id='x'/></gadget><value type='int'/><left><nothing/><control id='a'/>"
                 "</left></w>",
                 "root:4 [side0 a] {a:4}"},
        // A client control is not put into the layout.
        TreeCase{"<w><left><control id='a' clientlayout='1'/><control id='b'/></left></w>",
                 "root:4 [side0 b] {a:4, b:4}"}));

TEST_F(KXmlLoaderTest, ControlsWithoutIdAreNumberedAndReadTheirAttributes)
{
    Load("<w><control sizex='40' visible='0'/><control id='named'/></w>");
    ASSERT_EQ(root->GetChildCount(), 2);
    const std::string first = Child(0)->GetId().ToUTF8();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.find_first_not_of("0123456789"), std::string::npos) << first;
    EXPECT_EQ(Child(0)->GetSizeX(), 40);
    EXPECT_FALSE(Child(0)->GetVisibleFlag());
    EXPECT_EQ(Child(1)->GetId().ToUTF8(), "named");
}

TEST_F(KXmlLoaderTest, LayoutReadsItsOwnAndItsChildrensAttributes)
{
    Load("<w><grid columns='2'><control id='a' hspan='2'/><control id='b'/></grid>"
         "<left><control id='c' space='7'/></left></w>");
    ASSERT_EQ(root->GetLayouts().Count(), 2);
    auto* grid = dynamic_cast<KLayoutGrid*>(root->GetLayouts()[0]);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetColumnCount(), 2);
    // "a" spans the first row, so "b" starts the second.
    EXPECT_EQ(grid->GetCell(0, 0)->GetId().ToUTF8(), "a");
    EXPECT_EQ(grid->GetCell(0, 1)->GetId().ToUTF8(), "b");
    EXPECT_EQ(root->GetChild(2)->GetLayoutSlotValue(), 7);
}

TEST_F(KXmlLoaderTest, RegistryHoldsEveryLayoutControlAndValueName)
{
    Loader::RegisterCreators();
    Loader::RegisterCreators();  // a second call adds nothing
    // Every registered name, once: the count is the list's.
    const std::vector<const char*> names = {
        "grid",          "Top",          "LEFT",        "right",         "bottom",
        "corner",        "vertical",     "horizontal",  "overlay",       "occupyborder",
        "control",       "panel",        "container",   "static",        "multilinestatic",
        "checkbox",      "scrollbar",    "switcher",    "button",        "repeaterbutton",
        "tracker",       "rotator",      "knob",        "progressbar",   "zoomer",
        "splitter",      "listbox",      "selector",    "tabset",        "menubar",
        "edit",          "comboedit",    "filelistbox", "multilineedit", "treecontrol",
        "directorytree", "fileselector", "grapheditor", "vector2deditor"};
    const std::vector<const char*> colourNames = {"coloreditor", "colorselectbutton"};
    EXPECT_EQ(Loader::GetCreatorCount(), int32_t(names.size() + colourNames.size()));
    EXPECT_EQ(Loader::GetValueCreatorCount(), 30);
    std::vector<const char*> all = names;
    all.insert(all.end(), colourNames.begin(), colourNames.end());
    for (const char* name : all)
    {
        KXMLItem item(KString::FromUTF8(name));
        const Loader::Creator* creator = Loader::FindCreator(item);
        ASSERT_NE(creator, nullptr) << name;
        EXPECT_EQ(KStringUtils::CompareNoCase(creator->GetName(), KString::FromUTF8(name)), 0) << name;
    }
    for (const char* name : {"", "gri", "grids", "value", "buttons"})
    {
        KXMLItem item(KString::FromUTF8(name));
        EXPECT_EQ(Loader::FindCreator(item), nullptr) << name;
    }
}

struct ValueCase
{
    const char* type;
    double initial;
    double minimum;
    double maximum;
};

class KXmlLoaderValueTest : public KXmlLoaderTest, public ::testing::WithParamInterface<ValueCase>
{
};

TEST_P(KXmlLoaderValueTest, TypeMakesValueWithItsRange)
{
    const ValueCase& c = GetParam();
    auto item = Parse(std::string("<value type='") + c.type + "'/>");
    std::unique_ptr<KValue> value(Loader::CreateValue(item.get()));
    ASSERT_NE(value, nullptr) << c.type;
    EXPECT_NEAR(value->GetNormalized() * (c.maximum - c.minimum) + c.minimum, c.initial, 1e-9) << c.type;
}

INSTANTIATE_TEST_SUITE_P(Values, KXmlLoaderValueTest,
                         ::testing::Values(ValueCase{"int", 0, 0, 100}, ValueCase{"INT32", 0, 0, 100},
                                           ValueCase{"int64", 0, 0, 100}, ValueCase{"Volume", 1, 0, 1},
                                           ValueCase{"panorama", 0, -1, 1},
                                           ValueCase{"frequencylinear", 1000, 20, 20000},
                                           ValueCase{"pitch", 1, 0.25, 4}));

TEST_F(KXmlLoaderTest, IntAndInt32MakeTheSameClass)
{
    auto a = Parse("<value type='int'/>");
    auto b = Parse("<value type='Int32'/>");
    std::unique_ptr<KValue> va(Loader::CreateValue(a.get()));
    std::unique_ptr<KValue> vb(Loader::CreateValue(b.get()));
    ASSERT_NE(va, nullptr);
    ASSERT_NE(vb, nullptr);
    using IntValue = KValueNumber<int, int, 1, 0>;
    EXPECT_NE(dynamic_cast<IntValue*>(va.get()), nullptr);
    EXPECT_NE(dynamic_cast<IntValue*>(vb.get()), nullptr);
}

TEST_F(KXmlLoaderTest, ValueWithoutTypeRaisesAndUnknownTypeMakesNone)
{
    auto missing = Parse("<value default='3'/>");
    EXPECT_EQ(MessageOf([&] { delete Loader::CreateValue(missing.get()); }),
              "Could not find required attribute (type).");
    auto unknown = Parse("<value type='gadget'/>");
    EXPECT_EQ(Loader::CreateValue(unknown.get()), nullptr);
    auto empty = Parse("<value type=''/>");
    EXPECT_EQ(Loader::CreateValue(empty.get()), nullptr);
}

// A very deep document: the parser stops it with its own error, and a tree that deep built in
// code stops the loader at its nesting bound with a clear error instead of running the stack out.
// The controls made so far stay.
TEST_F(KXmlLoaderTest, DeepNestingRaisesClearly)
{
    constexpr int levels = 100000;
    std::string xml = "<w>";
    for (int i = 0; i < levels; ++i)
        xml += (i % 2 == 0) ? "<control>" : "<left>";
    for (int i = levels - 1; i >= 0; --i)
        xml += (i % 2 == 0) ? "</control>" : "</left>";
    xml += "</w>";
    KXMLItem parsed;
    EXPECT_EQ(MessageOf([&] { KTestXML::ParseText(parsed, xml); }),
              "Invalid file contents. Elements are nested too deeply.");

    element = std::make_unique<KXMLItem>(KString::FromLiteral("w"));
    KXMLItem* at = element.get();
    for (int i = 0; i < levels; ++i)
        at = at->AddSubItem(KString::FromLiteral(i % 2 == 0 ? "control" : "left"));
    EXPECT_EQ(MessageOf([&] { root->LoadFromXml(element.get()); }),
              "The user-interface description is nested too deeply.");
    EXPECT_EQ(root->GetChildCount(), 1);

    // The bound is per creation: a later, shallow description loads normally.
    auto shallow = Parse("<w><control id='ok'/></w>");
    root->LoadFromXml(shallow.get());
    EXPECT_EQ(root->GetChild(root->GetChildCount() - 1)->GetId().ToUTF8(), "ok");
}

// An error of a made object reaches the caller of LoadFromXml; what was made before stays, and
// nothing after the failing element is made.
TEST_F(KXmlLoaderTest, ErrorsOfMadeObjectsPropagate)
{
    element = Parse("<w><control id='a'/><corner><control id='b' target='bogus'/></corner><control id='c'/></w>");
    EXPECT_EQ(MessageOf([&] { root->LoadFromXml(element.get()); }), "Invalid target for corner layout.");
    EXPECT_EQ(Picture(*root), "root:4 [corner] {a:4, b:4}");
}

TEST_F(KXmlLoaderTest, NestingUpToTheBoundLoads)
{
    // Each control level costs one level of the bound; the root's own children are the first.
    std::string xml = "<w>";
    const int depth = Loader::MaxNesting - 1;
    for (int i = 0; i < depth; ++i)
        xml += "<control>";
    for (int i = 0; i < depth; ++i)
        xml += "</control>";
    xml += "</w>";
    Load(xml);
    int found = 0;
    for (KControl* c = root.get(); c->GetChildCount() > 0; c = c->GetChild(0))
        ++found;
    EXPECT_EQ(found, depth);
}

TEST_F(KXmlLoaderTest, HugeNumbersAreClamped)
{
    Load("<w><grid columns='99999999999999999999' rows='99999999999999999999' verticalfill='-99999999999999'>"
         "<control id='a' sizex='99999999999999999999' hspan='99999999999999999999' "
         "vspan='99999999999999999999'/></grid>"
         "<left space='-99999999999999999999'><control id='b' space='99999999999999999999'/></left></w>");
    auto* grid = dynamic_cast<KLayoutGrid*>(root->GetLayouts()[0]);
    ASSERT_NE(grid, nullptr);
    EXPECT_LE(grid->GetColumnCount(), KLayoutGrid::MaxColumns);
    EXPECT_LE(grid->GetRowCount(), KLayoutGrid::MaxRows);
    EXPECT_EQ(Child(0)->GetSizeX(), KControl::MaxDescribedExtent);
    // The layout keeps the space within its own bound, and it never wraps round to a negative.
    EXPECT_GT(Child(1)->GetLayoutSlotValue(), 0);
}

// Random element soups from the known names, unknown names and odd attributes: never a crash.
TEST_F(KXmlLoaderTest, FuzzedDescriptionsNeverCrash)
{
    const char* names[] = {"grid",      "top",        "left",    "right",        "bottom",  "corner",
                           "vertical",  "horizontal", "overlay", "occupyborder", "control", "panel",
                           "container", "value",      "junk",    "Grid",         "static",  "multilinestatic"};
    const char* attributes[] = {"columns='-5'", "rows='4097'",      "hspan='40'",       "vspan='-1'",
                                "space='x'",    "clientlayout='1'", "target='nowhere'", "sizex='-2147483649'",
                                "id=''",        "type='int'"};
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 200; ++round)
    {
        std::string xml = "<w>";
        std::vector<const char*> open;
        for (int step = 0; step < 60; ++step)
        {
            if (!open.empty() && next(3) == 0)
            {
                xml += std::string("</") + open.back() + ">";
                open.pop_back();
                continue;
            }
            const char* name = names[next(std::size(names))];
            xml += std::string("<") + name;
            for (uint32_t a = next(3); a > 0; --a)
                xml += std::string(" ") + attributes[next(std::size(attributes))];
            xml += ">";
            open.push_back(name);
        }
        while (!open.empty())
        {
            xml += std::string("</") + open.back() + ">";
            open.pop_back();
        }
        xml += "</w>";
        auto item = Parse(xml);
        ASSERT_NE(item, nullptr);
        auto window = std::make_unique<KControl>(nullptr, KString::FromLiteral("w"));
        try
        {
            window->LoadFromXml(item.get());
        }
        catch (const KException&)
        {
            // Errors of the made objects reach the caller; what was made stays and is freed here.
        }
    }
}

// Starting the window system is what makes descriptions build their children.
TEST(KXmlLoaderInstall, WindowSystemStartInstallsTheLoader)
{
    KSetXmlChildrenCreator(nullptr);
    {
        auto* system = new KWindowSystemMSWindows(std::make_unique<KWin::HeadlessSystem>());
        auto windows = std::make_unique<KWindows>(nullptr, nullptr, system);
        auto element = Parse("<w><left><control id='a'/></left></w>");
        KControl root(nullptr, KString::FromLiteral("root"));
        root.LoadFromXml(element.get());
        ASSERT_EQ(root.GetChildCount(), 1);
        EXPECT_EQ(root.GetChild(0)->GetId().ToUTF8(), "a");
        EXPECT_EQ(root.GetLayouts().Count(), 1);
    }
    KSetXmlChildrenCreator(nullptr);
}

}  // namespace
