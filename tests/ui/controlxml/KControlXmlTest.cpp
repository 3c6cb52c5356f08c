// A control reading its common attributes from its description element, and labelled controls
// built in code.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "plugin/KUnitValues.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KControlTestSupport.h"
#include "ui/controls/KControlXml.h"
#include "ui/window/layout/KLayoutGrid.h"

using namespace KControlTest;
using KTestExceptions::ExpectException;
using KTestExceptions::MessageOf;

namespace
{

// Records every element the loader was asked to create the children of.
std::vector<std::pair<KXMLItem*, KControl*>> childrenRequests;
void RecordChildren(KXMLItem* element, KControl* control) { childrenRequests.emplace_back(element, control); }

class KControlXmlTest : public ControlFixture
{
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        childrenRequests.clear();
        KSetXmlChildrenCreator(&RecordChildren);
    }
    void TearDown() override
    {
        KSetValueControlCreator(nullptr);
        KSetXmlChildrenCreator(nullptr);
        KSetLabelCreator(nullptr);
        ControlFixture::TearDown();
    }

    // A control under a root, loaded from the text of its element.
    KControl* Load(const std::string& xml)
    {
        element = KTestXML::ParseXml(xml);
        auto* control = new KControl(&root, "start");
        control->LoadFromXml(element.get());
        return control;
    }

    KControl root{nullptr, "root"};
    std::unique_ptr<KXMLItem> element;
};

TEST_F(KControlXmlTest, AnElementWithoutAttributesKeepsTheDefaultsAndCreatesTheChildren)
{
    KControl fresh(nullptr, "fresh");
    KControl* c = Load("<control><static/><button/></control>");
    EXPECT_EQ(Text(c->GetId()), "start");
    EXPECT_TRUE(c->GetVisibleFlag());
    EXPECT_TRUE(c->GetEnabledFlag());
    EXPECT_EQ(c->GetTabStopFlag(), fresh.GetTabStopFlag());
    EXPECT_EQ(c->GetControlType(), KControlTypeControl);
    EXPECT_EQ(c->GetCaptionType(), KCaptionTypeNone);
    EXPECT_EQ(c->GetFont(), 0);
    EXPECT_EQ(c->GetLayoutRatioX(), fresh.GetLayoutRatioX());
    EXPECT_EQ(c->GetPlacement(), fresh.GetPlacement());
    EXPECT_EQ(c->GetHelpFlags(), fresh.GetHelpFlags());
    EXPECT_EQ(c->GetClientControl(), nullptr);
    EXPECT_EQ(root.GetClientControl(), nullptr);
    ASSERT_EQ(childrenRequests.size(), 1u);
    EXPECT_EQ(childrenRequests[0].first, element.get());
    EXPECT_EQ(childrenRequests[0].second, c);
}

TEST_F(KControlXmlTest, ValuesReadAsTheirTextsSay)
{
    struct Case
    {
        const char* xml;
        int32_t (*read)(const KControl&);
        int32_t expected;
    };
    auto posX = [](const KControl& c) { return c.GetPositionX(); };
    auto sizeX = [](const KControl& c) { return c.GetSizeX(); };
    auto type = [](const KControl& c) { return c.GetControlType(); };
    auto font = [](const KControl& c) { return c.GetFont(); };
    auto captionType = [](const KControl& c) { return c.GetCaptionType(); };
    auto placement = [](const KControl& c) { return int32_t(c.GetPlacement()); };
    auto visible = [](const KControl& c) { return int32_t(c.GetVisibleFlag()); };
    auto ratioY = [](const KControl& c) { return c.GetLayoutRatioY(); };
    const Case cases[] = {
        {R"(<c posx="-5"/>)", posX, -5},
        {R"(<c posx="12px"/>)", posX, 12},
        {R"(<c posx="px12"/>)", posX, 0},
        {R"(<c posx=""/>)", posX, 0},
        {R"(<c sizex="  7"/>)", sizeX, 0},  // no blanks before the digits
        // A huge position or size is held to the described bound (it never wraps round, and the
        // layout's sums of positions and sizes cannot overflow).
        {R"(<c sizex="99999999999"/>)", sizeX, KControl::MaxDescribedExtent},
        {R"(<c posx="-99999999999"/>)", posX, -KControl::MaxDescribedExtent},
        {R"(<c posx="-2147483648"/>)", posX, -KControl::MaxDescribedExtent},
        {R"(<c sizex="4294967297"/>)", sizeX, KControl::MaxDescribedExtent},
        {R"(<c sizex="16777216"/>)", sizeX, 16777216},
        {R"(<c layoutratioy="99999999999"/>)", ratioY, KControl::MaxDescribedExtent},
        {R"(<c layoutratioy="30"/>)", ratioY, 30},
        {R"(<c controltype="knob"/>)", type, KControlTypeKnob},
        {R"(<c controltype="menubar"/>)", type, KControlTypeMenuBar},
        {R"(<c controltype="sprocket"/>)", type, KControlTypeEmpty},
        {R"(<c controltype=""/>)", type, KControlTypeEmpty},
        {R"(<c font="large3"/>)", font, 6},
        {R"(<c font="italic"/>)", font, 2},
        {R"(<c font="huge"/>)", font, 0},
        {R"(<c captiontype="large"/>)", captionType, KCaptionTypeLarge},
        {R"(<c captiontype="tiny"/>)", captionType, KCaptionTypeNone},
        {R"(<c layoutplacement="right,bottom"/>)", placement, 10},
        {R"(<c layoutplacement="left,top"/>)", placement, 5},
        {R"(<c layoutplacement="center,center"/>)", placement, 0},
        {R"(<c layoutplacement=""/>)", placement, 0},
        {R"(<c visible="true"/>)", visible, 0},  // the text reads as 0
        {R"(<c visible="1"/>)", visible, 1},
        {R"(<c visible="0"/>)", visible, 0},
        {R"(<c visible="2"/>)", visible, 1},
        {R"(<c visible="4294967296"/>)", visible, 1},            // not 0 in 32 bits either
        {R"(<c visible="18446744073709551616"/>)", visible, 1},  // nor in 64
        {R"(<c visible="-0"/>)", visible, 0},
        {R"(<c visible="007"/>)", visible, 1},
        // Attribute names are found whatever their capitals.
        {R"(<c POSX="3"/>)", posX, 3},
        {R"(<c Visible="0"/>)", visible, 0},
    };
    for (const Case& c : cases)
    {
        KControl* control = Load(c.xml);
        EXPECT_EQ(c.read(*control), c.expected) << c.xml;
    }
}

TEST_F(KControlXmlTest, TheIdIsFoundWhateverItsCapitals)
{
    EXPECT_EQ(Text(Load(R"(<c ID="Gain"/>)")->GetId()), "Gain");
    EXPECT_EQ(Text(Load(R"(<c Id="Pan" other="x"/>)")->GetId()), "Pan");
    EXPECT_EQ(Text(Load(R"(<c id=""/>)")->GetId()), "");
    EXPECT_EQ(Text(Load(R"(<c name="Other"/>)")->GetId()), "start");
}

// Every flag attribute reaches its own flag, on and off, and nothing else.
TEST_F(KControlXmlTest, EachFlagAttributeSetsItsFlag)
{
    struct Case
    {
        const char* name;
        KControl::Flag flag;
    };
    const Case cases[] = {
        {"visible", KControl::FlagVisible},
        {"enabled", KControl::FlagEnabled},
        {"tabstop", KControl::FlagTabStop},
        {"autodetectminimalsize", KControl::FlagDetectMinimalSize},
        {"overlaycontrol", KControl::FlagOverlay},
        {"adaptsize", KControl::FlagAdaptSize},
        {"plastic", KControl::FlagPlastic},
        {"plasticadaptsize", KControl::FlagPlasticAdaptSize},
        {"collapsable", KControl::FlagCollapsable},
        {"collapsed", KControl::FlagCollapsed},
        {"layoutsaveratio", KControl::FlagSaveLayoutRatio},
        {"useparenthelp", KControl::FlagUseParentHelp},
        {"closeonescape", KControl::FlagCloseOnEscape},
        {"movetoscreencenter", KControl::FlagMoveToScreenCentre},
        {"autosavestate", KControl::FlagAutoSaveState},
        {"savewindowpos", KControl::FlagSaveWindowPosition},
        {"savewindowsize", KControl::FlagSaveWindowSize},
        {"enablesavestate", KControl::FlagSaveStateEnabled},
        {"savesubcontrolstate", KControl::FlagSaveSubControlState},
    };
    for (const Case& c : cases)
    {
        for (const char* value : {"1", "0", "1"})
        {
            KControl* reference = Load("<c/>");
            KControl* control = Load(std::string("<c ") + c.name + "=\"" + value + "\"/>");
            EXPECT_EQ(control->GetFlag(c.flag), value[0] == '1') << c.name << "=" << value;
            for (int f = 0; f < KControl::FlagBaseCount; ++f)
            {
                if (f != c.flag)
                {
                    EXPECT_EQ(control->GetFlag(f), reference->GetFlag(f)) << c.name << " changed flag " << f;
                }
            }
        }
    }
}

TEST_F(KControlXmlTest, EveryCommonAttributeIsRead)
{
    KControl* c = Load(R"(<c id="all" visible="0" controltype="panel" enabled="0" tabstop="1" font="bold"
        posx="1" posy="2" sizex="3" sizey="4" minclientsizex="5" minclientsizey="6" autodetectminimalsize="1"
        overlaycontrol="1" adaptsize="1" plastic="1" plasticadaptsize="1" collapsable="1" collapsed="1"
        layoutratiox="7" layoutratioy="8" layoutborderx="9" layoutbordery="10" clientlayout="1"
        layoutplacement="right,top" layoutsaveratio="1" caption="Title" captiontype="small" showhelp="1"
        help="Some help" useparenthelp="1" closeonescape="1" movetoscreencenter="1" autosavestate="1"
        savewindowpos="1" savewindowsize="1" enablesavestate="1" savesubcontrolstate="1"/>)");
    EXPECT_EQ(Text(c->GetId()), "all");
    EXPECT_FALSE(c->GetVisibleFlag());
    EXPECT_EQ(c->GetControlType(), KControlTypePanel);
    EXPECT_FALSE(c->GetEnabledFlag());
    EXPECT_TRUE(c->GetTabStopFlag());
    EXPECT_EQ(c->GetFont(), 1);
    EXPECT_EQ(c->GetPositionX(), 1);
    EXPECT_EQ(c->GetPositionY(), 2);
    EXPECT_EQ(c->GetSizeX(), 3);
    EXPECT_EQ(c->GetSizeY(), 4);
    EXPECT_EQ(c->GetMinimalClientWidth(), 5);
    EXPECT_EQ(c->GetMinimalClientHeight(), 6);
    EXPECT_TRUE(c->GetDetectMinimalSizeFlag());
    EXPECT_TRUE(c->GetOverlayFlag());
    EXPECT_TRUE(c->GetAdaptSizeFlag());
    EXPECT_TRUE(c->GetPlasticFlag());
    EXPECT_TRUE(c->GetPlasticAdaptSizeFlag());
    EXPECT_TRUE(c->GetCollapsableFlag());
    EXPECT_TRUE(c->GetCollapsedFlag());
    EXPECT_EQ(c->GetLayoutRatioX(), 7);
    EXPECT_EQ(c->GetLayoutRatioY(), 8);
    EXPECT_EQ(c->GetLayoutBorderX(), 9);
    EXPECT_EQ(c->GetLayoutBorderY(), 10);
    EXPECT_EQ(root.GetClientControl(), c);
    EXPECT_TRUE(c->GetLayoutPlacedFlag());
    EXPECT_EQ(c->GetPlacement(), 6);
    EXPECT_TRUE(c->GetSaveLayoutRatioFlag());
    EXPECT_EQ(Text(c->GetCaption()), "Title");
    EXPECT_EQ(c->GetCaptionType(), KCaptionTypeSmall);
    EXPECT_EQ(c->GetHelpFlags() & KControl::HelpButton, KControl::HelpButton);
    EXPECT_EQ(Text(c->GetHelp()), "Some help");
    EXPECT_TRUE(c->GetUseParentHelpFlag());
    EXPECT_TRUE(c->GetCloseOnEscapeFlag());
    EXPECT_TRUE(c->GetMoveToScreenCentreFlag());
    EXPECT_TRUE(c->GetAutoSaveStateFlag());
    EXPECT_TRUE(c->GetSaveWindowPositionFlag());
    EXPECT_TRUE(c->GetSaveWindowSizeFlag());
    EXPECT_TRUE(c->GetSaveStateEnabledFlag());
    EXPECT_TRUE(c->GetSaveSubControlStateFlag());
    EXPECT_EQ(childrenRequests.size(), 1u);
}

TEST_F(KControlXmlTest, TheCaptionTypeIsReadAfterTheCaption)
{
    struct Case
    {
        const char* xml;
        int32_t captionType;
        const char* caption;
    };
    const Case cases[] = {
        {R"(<c caption="Hi"/>)", KCaptionTypeNormal, "Hi"},
        {R"(<c caption="Hi" captiontype="none"/>)", KCaptionTypeNone, "Hi"},
        // Attribute order in the text does not matter: the table's order does.
        {R"(<c captiontype="large" caption="Hi"/>)", KCaptionTypeLarge, "Hi"},
        {R"(<c captiontype="large"/>)", KCaptionTypeLarge, ""},
    };
    for (const Case& c : cases)
    {
        KControl* control = Load(c.xml);
        EXPECT_EQ(control->GetCaptionType(), c.captionType) << c.xml;
        EXPECT_EQ(Text(control->GetCaption()), c.caption) << c.xml;
    }
}

TEST_F(KControlXmlTest, ABadPlacementStopsTheReadingAfterTheAttributesBeforeIt)
{
    element = KTestXML::ParseXml(R"(<c help="Later" caption="Later" layoutsaveratio="1" id="early" posx="-3"
        layoutbordery="4" layoutplacement="middle" showhelp="1"/>)");
    auto* c = new KControl(&root, "start");
    c->SetShowHelp(0);
    ExpectException([&] { c->LoadFromXml(element.get()); }, "Invalid KAlignment identifier to parse (middle).",
                    KException::General);
    EXPECT_EQ(Text(c->GetId()), "early");
    EXPECT_EQ(c->GetPositionX(), -3);
    EXPECT_EQ(c->GetLayoutBorderY(), 4);
    EXPECT_FALSE(c->GetSaveLayoutRatioFlag());
    EXPECT_EQ(Text(c->GetCaption()), "");
    EXPECT_EQ(Text(c->GetHelp()), "");
    EXPECT_EQ(c->GetHelpFlags(), 0);
    EXPECT_TRUE(childrenRequests.empty());
}

TEST_F(KControlXmlTest, UnknownAttributesAreIgnored)
{
    KControl* reference = Load("<c/>");
    KControl* c = Load(R"(<c colour="red" sizexx="9" visibility="0" pos="4" x="1"/>)");
    EXPECT_EQ(c->GetSizeX(), reference->GetSizeX());
    EXPECT_EQ(c->GetPositionX(), reference->GetPositionX());
    EXPECT_TRUE(c->GetVisibleFlag());
    for (int f = 0; f < KControl::FlagBaseCount; ++f)
        EXPECT_EQ(c->GetFlag(f), reference->GetFlag(f)) << f;
}

TEST_F(KControlXmlTest, ShowHelpOnlyEverAddsTheHelpMarker)
{
    struct Case
    {
        const char* xml;
        uint8_t before;
        uint8_t after;
    };
    const Case cases[] = {
        {"<c/>", 1, 9},  // absent counts as "1"
        {R"(<c showhelp="1"/>)", 1, 9},
        {R"(<c showhelp="0"/>)", 1, 1},
        {R"(<c showhelp="0"/>)", 15, 15},  // "0" does not hide the marker
        {R"(<c showhelp="no"/>)", 6, 6},
        {R"(<c showhelp="5"/>)", 6, 14},
    };
    for (const Case& c : cases)
    {
        element = KTestXML::ParseXml(c.xml);
        auto* control = new KControl(&root, "");
        control->SetShowHelp(c.before);
        control->LoadFromXml(element.get());
        EXPECT_EQ(control->GetHelpFlags(), c.after) << c.xml << " from " << int(c.before);
    }
}

TEST_F(KControlXmlTest, ClientLayoutMakesTheControlItsParentsClient)
{
    KControl* first = Load(R"(<c clientlayout="1"/>)");
    EXPECT_EQ(root.GetClientControl(), first);
    KControl* other = Load(R"(<c clientlayout="0"/>)");
    EXPECT_EQ(root.GetClientControl(), first);
    KControl* second = Load(R"(<c clientlayout="yes"/>)");  // reads as 0
    EXPECT_EQ(root.GetClientControl(), first);
    (void)other;
    (void)second;

    // Without a parent there is nobody to be the client of.
    element = KTestXML::ParseXml(R"(<c clientlayout="1" posx="2"/>)");
    KControl alone(nullptr, "alone");
    alone.LoadFromXml(element.get());
    EXPECT_EQ(alone.GetClientControl(), nullptr);
    EXPECT_EQ(alone.GetPositionX(), 2);
}

TEST_F(KControlXmlTest, HostileElementsGiveDefaultsOrAClearError)
{
    // A huge caption and help text are taken as they are.
    const std::string big(1 << 20, 'x');
    KControl* c = Load("<c caption=\"" + big + "\" help=\"" + big + "\" sizey=\"" + std::string(5000, '9') + "\"/>");
    EXPECT_EQ(c->GetCaption().Length(), 1 << 20);
    EXPECT_EQ(c->GetSizeY(), KControl::MaxDescribedExtent);

    // A placement with junk around a good name is no good name.
    for (const char* bad : {"left,top ", "left, top", "left,top,left", "3", "-1", "yyyy"})
    {
        element = KTestXML::ParseXml(std::string(R"(<c layoutplacement=")") + bad + "\"/>");
        auto* control = new KControl(&root, "");
        EXPECT_EQ(MessageOf([&] { control->LoadFromXml(element.get()); }),
                  std::string("Invalid KAlignment identifier to parse (") + bad + ").");
    }

    // No element reads nothing and creates nothing.
    childrenRequests.clear();
    KControl* none = new KControl(&root, "none");
    none->LoadFromXml(nullptr);
    EXPECT_TRUE(childrenRequests.empty());

    // Deep nesting: the children are the loader's; this control reads its own element only.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<c>";
    for (int i = 0; i < 5000; ++i)
        deep += "</c>";
    KXMLItem item;
    const bool parsed = [&] {
        try
        {
            return KTestXML::ParseText(item, deep);
        }
        catch (const KException&)
        {
            return false;
        }
    }();
    if (parsed)
    {
        KControl holder(nullptr, "deep");
        holder.LoadFromXml(&item);
        EXPECT_EQ(childrenRequests.size(), 1u);
    }
}

// ---------------------------------------------------------------- labels

TEST_F(KControlXmlTest, AddLabelFillsATwoColumnGridRowByRow)
{
    KControl panel(nullptr, "panel");
    auto* gain = new KControl(&panel, "Gain");
    gain->SetLayoutRatio(5, 6);
    KControl* gainLabel = panel.AddLabel(KContentDataRef(KString::FromLiteral("Gain:"), 8), gain);
    ASSERT_NE(gainLabel, nullptr);
    ASSERT_EQ(panel.GetLayouts().Count(), 1);
    auto* grid = dynamic_cast<KLayoutGrid*>(panel.GetLayouts()[0]);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetColumnCount(), 2);
    EXPECT_EQ(Text(gainLabel->GetId()), "GainLabel");
    EXPECT_EQ(gainLabel->GetParent(), &panel);
    EXPECT_EQ(gainLabel->GetControlType(), KControlTypeStatic);
    EXPECT_EQ(gainLabel->GetLayoutRatioX(), 0);
    EXPECT_EQ(gainLabel->GetLayoutRatioY(), 0);
    EXPECT_EQ(gain->GetLayoutRatioX(), 100);
    EXPECT_EQ(gain->GetLayoutRatioY(), 6);
    EXPECT_EQ(gain->GetBuddyControl(), gainLabel);

    auto* pan = new KControl(&panel, "Pan");
    KControl* panLabel = panel.AddLabel(KContentDataRef(KString::FromLiteral("Pan:"), 8), pan);
    EXPECT_EQ(panel.GetLayouts().Count(), 1);
    EXPECT_EQ(grid->GetCell(0, 0), gainLabel);
    EXPECT_EQ(grid->GetCell(1, 0), gain);
    EXPECT_EQ(grid->GetCell(0, 1), panLabel);
    EXPECT_EQ(grid->GetCell(1, 1), pan);

    // The label follows its control's visibility and enabling.
    pan->SetVisible(false);
    pan->Enable(false);
    EXPECT_FALSE(panLabel->GetVisibleFlag());
    EXPECT_FALSE(panLabel->GetEnabledFlag());
    EXPECT_TRUE(gainLabel->GetVisibleFlag());
}

KControl* MakeMarkedLabel(KControl* parent, const KString& id, const KContentDataRef& /*content*/)
{
    auto* label = new KControl(parent, id);
    label->SetFont(7);
    return label;
}

TEST_F(KControlXmlTest, AddLabelUsesTheInstalledLabelCreatorAndAnExistingLayout)
{
    KSetLabelCreator(&MakeMarkedLabel);
    KControl panel(nullptr, "panel");
    auto* grid = new KLayoutGrid(&panel, 3, 0);
    auto* before = new KControl(&panel, "before");
    grid->AttachControl(before);
    auto* c = new KControl(&panel, "Mode");
    KControl* label = panel.AddLabel(KContentDataRef(), c);
    EXPECT_EQ(label->GetFont(), 7);
    EXPECT_EQ(panel.GetLayouts().Count(), 1);
    EXPECT_EQ(grid->GetCell(1, 0), label);
    EXPECT_EQ(grid->GetCell(2, 0), c);

    EXPECT_FALSE(MessageOf([&] { panel.AddLabel(KContentDataRef(), nullptr); }).empty());
}

// ---------------------------------------------------------------- labelled value controls

int valueDeaths = 0;
struct CountedValue : KValueInt
{
    ~CountedValue() override { ++valueDeaths; }
};

struct MadeValueControl
{
    int32_t kind;
    KValue* value;
    bool owns;
};
std::vector<MadeValueControl> madeValueControls;

KControl* MakeValueControl(int32_t kind, KControl* parent, const KString& id, KValue* value, bool owns)
{
    madeValueControls.push_back({kind, value, owns});
    if (kind == 2 && id == KString::FromLiteral("refuse"))
        return nullptr;  // a creator may make nothing
    auto* control = new KControl(parent, id);
    if (owns)
        control->SetOwnedObject(value);
    return control;
}

TEST_F(KControlXmlTest, LabelledValueControlsComeFromTheCreatorByKind)
{
    KSetValueControlCreator(&MakeValueControl);
    madeValueControls.clear();
    valueDeaths = 0;
    {
        KControl panel(nullptr, "panel");
        struct Case
        {
            int32_t kind;
            const char* id;
            int32_t madeKind;  // -1: nothing asked for
            bool made;
        };
        const Case cases[] = {
            {0, "Tracker", 0, true}, {1, "Knob", 0, true},   {2, "Button", 2, true},
            {3, "Other", -1, false}, {-1, "Neg", -1, false}, {2, "refuse", 2, false},
        };
        int expectedDeaths = 0;
        for (const Case& c : cases)
        {
            madeValueControls.clear();
            auto* value = new CountedValue;
            KControl* control = panel.AddLabelledValueControl(c.kind, KContentDataRef(KString::FromLiteral("L"), 8),
                                                              KString::FromUTF8(c.id), value, true);
            if (c.madeKind < 0)
                EXPECT_TRUE(madeValueControls.empty()) << c.id;
            else
            {
                ASSERT_EQ(madeValueControls.size(), 1u) << c.id;
                EXPECT_EQ(madeValueControls[0].kind, c.madeKind) << c.id;
                EXPECT_EQ(madeValueControls[0].value, value) << c.id;
                EXPECT_TRUE(madeValueControls[0].owns) << c.id;
            }
            EXPECT_EQ(control != nullptr, c.made) << c.id;
            if (control != nullptr)
            {
                ASSERT_NE(control->GetBuddyControl(), nullptr) << c.id;
                EXPECT_EQ(Text(control->GetBuddyControl()->GetId()), std::string(c.id) + "Label");
            }
            else
                ++expectedDeaths;  // nothing took the value: it is not leaked
            EXPECT_EQ(valueDeaths, expectedDeaths) << c.id;
        }
        auto* grid = dynamic_cast<KLayoutGrid*>(panel.GetLayouts()[0]);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetRowCount(), 3);
    }
    EXPECT_EQ(valueDeaths, 6);  // the controls' values went with them

    // Without a creator nothing is made and a borrowed value stays alive.
    KSetValueControlCreator(nullptr);
    KControl panel(nullptr, "panel");
    CountedValue borrowed;
    EXPECT_EQ(panel.AddLabelledValueControl(0, KContentDataRef(), KString::FromLiteral("x"), &borrowed, false),
              nullptr);
    EXPECT_EQ(panel.GetChildCount(), 0);
    EXPECT_EQ(valueDeaths, 6);
}

}  // namespace
