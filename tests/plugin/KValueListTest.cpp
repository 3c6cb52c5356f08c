#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/KTestText.h"
#include "common/KTestXML.h"
#include "core/KStringList.h"
#include "io/KXMLItem.h"
#include "plugin/KValueList.h"

namespace
{
using KTestText::U8;

const char* const Bands[] = {"Low", "Mid", "High"};

using KTestXML::Attr;
}  // namespace

TEST(KValueList, StoresTheNameAndLoadsItWithoutRegardToCase)
{
    KValueNameList list(KValueVariable<int>::WithValue(1), Bands, 3);
    list.name = KString::FromAscii("Band");
    KXMLItem element("e");
    list.Store(element);
    EXPECT_EQ(Attr(element, "Band"), "Mid");

    element.SetAttribute("Band", KString::FromAscii("high"));
    list.Load(element);
    EXPECT_EQ(list.GetIndex(), 2);
    element.SetAttribute("Band", KString::FromAscii("Ultra"));
    list.Load(element);
    EXPECT_EQ(list.GetIndex(), 2);
    element.SetAttribute("Band", KString::FromAscii(""));
    list.Load(element);
    EXPECT_EQ(list.GetIndex(), 2);
    list.Load(KXMLItem("e"));
    EXPECT_EQ(list.GetIndex(), 1);  // the default
}

TEST(KValueList, ConstructorBringsTheOwnersIndexIntoTheList)
{
    int owner = 7;
    KValueNameList list(KValueVariable<int>(owner), Bands, 3);
    EXPECT_EQ(owner, 2);
    EXPECT_EQ(list.defaultIndex, 2);
    int negative = -4;
    KValueNameList low(KValueVariable<int>(negative), Bands, 3);
    EXPECT_EQ(negative, 0);
    KValueNameList fresh(KValueVariable<int>(), Bands, 3);
    EXPECT_TRUE(fresh.variable.assigned);
}

TEST(KValueList, NormalizedPositions)
{
    KValueNameList list(KValueVariable<int>::WithValue(0), Bands, 3);
    EXPECT_FALSE(list.SetNormalized(0.24));
    EXPECT_TRUE(list.SetNormalized(0.74));
    EXPECT_EQ(list.GetIndex(), 1);
    EXPECT_EQ(list.GetNormalized(), 0.5);
    EXPECT_TRUE(list.SetNormalized(0.75));
    EXPECT_EQ(list.GetIndex(), 2);
    EXPECT_EQ(list.GetNormalized(), 1.0);
    // Positions outside [0, 1] are clamped, never an index outside the names.
    list.SetNormalized(5.0);
    EXPECT_EQ(list.GetIndex(), 2);
    list.SetNormalized(-5.0);
    EXPECT_EQ(list.GetIndex(), 0);
    list.SetNormalized(std::nan(""));
    EXPECT_EQ(list.GetIndex(), 0);
}

TEST(KValueList, OneName)
{
    const char* const one[] = {"Only"};
    KValueNameList list(KValueVariable<int>::WithValue(0), one, 1);
    EXPECT_EQ(list.GetNormalized(), 0.0);
    for (double x : {0.0, 0.5, 1.0, 7.0})
    {
        list.SetNormalized(x);
        EXPECT_EQ(list.GetIndex(), 0) << x;
    }
    EXPECT_EQ(U8(list.GetContentFrom01(0.9).GetText()), "Only");
}

TEST(KValueList, Steps)
{
    KValueNameList list(KValueVariable<int>::WithValue(1), Bands, 3);
    EXPECT_TRUE(list.Step(-5));
    EXPECT_EQ(list.GetIndex(), 0);
    EXPECT_FALSE(list.Step(-1));
    EXPECT_TRUE(list.StepAccelerated(1, 10));  // the speed is not used
    EXPECT_EQ(list.GetIndex(), 1);
    EXPECT_TRUE(list.Step(std::numeric_limits<int>::max()));
    EXPECT_EQ(list.GetIndex(), 2);
}

TEST(KValueList, EmptyList)
{
    KValueNameList list(KValueVariable<int>::WithValue(3), nullptr, 0);
    EXPECT_EQ(U8(list.FormatValue()), "");
    list.Validate();
    EXPECT_EQ(list.GetIndex(), 0);
    EXPECT_EQ(list.GetNormalized(), 0.0);
    EXPECT_EQ(U8(list.GetContentFrom01(0.5).GetText()), "");
    EXPECT_FALSE(list.ParseValue("Low"));
}

TEST(KValueList, TextsAndContents)
{
    KValueNameList list(KValueVariable<int>::WithValue(0), Bands, 3);
    EXPECT_EQ(U8(list.ToText()), "Low");
    EXPECT_EQ(U8(list.GetContentFrom01(0.5).GetText()), "Mid");
    EXPECT_EQ(list.GetContentFrom01(0.5).GetDisplayWord(), 24);
    EXPECT_EQ(U8(list.GetStepContent(2).GetText()), "High");
    EXPECT_EQ(U8(list.GetStepContent(3).GetText()), "");
    EXPECT_EQ(U8(list.GetStepContent(-1).GetText()), "");
    EXPECT_EQ(list.GetStepCount(), 3);
    EXPECT_EQ(list.GetCharFilter(), KCharFilter::AllFilter);
    // SetStepIndex does not validate; the text of an index outside stays empty.
    EXPECT_TRUE(list.SetStepIndex(9));
    EXPECT_EQ(list.GetIndex(), 9);
    EXPECT_EQ(U8(list.FormatValue()), "");
    list.Validate();
    EXPECT_EQ(list.GetIndex(), 2);
    // FromText parses without validating; ParseValueName validates.
    EXPECT_TRUE(list.ParseValueName("LOW"));
    EXPECT_EQ(list.GetIndex(), 0);
    list.FromText("mid");
    EXPECT_EQ(list.GetIndex(), 1);
}

TEST(KValueList, OverAStringList)
{
    KStringList names;
    names.Add(KString::FromAscii("Rock"));
    names.Add(KString::FromAscii("Jazz"));
    names.Add(KString::FromAscii("Folk"));
    KValueStringList list(KValueVariable<int>::WithValue(0), names, 3);
    EXPECT_TRUE(list.ParseValue("jazz"));
    EXPECT_EQ(U8(list.FormatValue()), "Jazz");
    // A count larger than the list never reads past it.
    KValueStringList longer(KValueVariable<int>::WithValue(4), names, 5);
    EXPECT_EQ(longer.GetIndex(), 4);
    EXPECT_EQ(U8(longer.FormatValue()), "");
    EXPECT_FALSE(longer.ParseValue("Pop"));
}

TEST(KValueList, SetDefault)
{
    KValueNameList list(KValueVariable<int>::WithValue(1), Bands, 3);
    list.Step(1);
    EXPECT_TRUE(list.SetDefault());
    EXPECT_EQ(list.GetIndex(), 1);
    EXPECT_FALSE(list.SetDefault());
}

namespace
{
KString& ShoutHook(KString& result, KValue*, const KString& text)
{
    result = text.IsEmpty() ? KString::FromAscii("HOOK") : KString();
    return result;
}
}  // namespace

TEST(KValueList, StoredTextIgnoresTheTextHook)
{
    KValueNameList list(KValueVariable<int>::WithValue(2), Bands, 3);
    list.SetTextHook(ShoutHook);
    EXPECT_EQ(U8(list.GetValueName()), "HOOK");
    EXPECT_EQ(U8(list.ToText()), "High");
    KXMLItem element("e");
    list.Store(element);
    EXPECT_EQ(Attr(element, "value"), "High");
}
