/*
 * Pins the value classes in layers: a bare storable first, then numbers and name lists with their
 * text hook and step index, then the variable binding underneath them, and last the store context
 * that moves whole records. The store tests run one store routine in both directions: a storage
 * opened with 1 writes attributes into an XML item, one opened with 0 reads them back. The item in
 * between is also inspected directly, so the written text is fixed as well as the round trip. The
 * hook counter and the process locale are shared state; the tests that use them reset or restore
 * them.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

#include "common/KTestText.h"
#include "common/KTestXML.h"
#include "core/KException.h"
#include "io/KXMLItem.h"
#include "plugin/KStoreContext.h"
#include "plugin/KUnitValues.h"
#include "plugin/KValue.h"
#include "plugin/KValueList.h"
#include "plugin/KValueNumber.h"

namespace
{
using KTestText::U8;
using KTestXML::Attr;

// A storable that counts how often its default is set.
class CountingStorable : public KStorable
{
public:
    // Counting lets the test tell a load that fell back to the default from one that handed a text
    // to FromText.
    bool SetDefault() override
    {
        ++defaults;
        return false;
    }
    void FromText(const KString& text) override { lastText = U8(text); }
    int defaults = 0;
    std::string lastText;
};

// Runs a comma-decimal locale for the scope, when the system has one.
class CommaLocale
{
public:
    CommaLocale()
    {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        // The string that setlocale returns may be overwritten by the next call, so it is copied
        // before the locale is switched.
        saved = previous ? previous : "C";
        // setlocale returns null and changes nothing when the system lacks this locale; active
        // then tells the test to skip.
        active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    // Without this the comma decimal would leak into later tests of the same process.
    ~CommaLocale() { std::setlocale(LC_ALL, saved.c_str()); }
    bool active;
    std::string saved;
};
}  // namespace

// ---------------------------------------------------------------- KStorable and KValue

TEST(KStorable, NeverStoredLoadsTheDefault)
{
    CountingStorable s;
    EXPECT_EQ(U8(s.name), "value");
    KXMLItem element("e");
    // The element has no attribute "value" yet, so this load must set the default once and leave
    // FromText uncalled.
    s.Load(element);
    EXPECT_EQ(s.defaults, 1);
    EXPECT_EQ(s.lastText, "");
    element.SetAttribute("value", KString::FromAscii("abc"));
    s.Load(element);
    // Still 1: an attribute that is present goes through FromText alone, without a default set
    // first.
    EXPECT_EQ(s.defaults, 1);
    EXPECT_EQ(s.lastText, "abc");
}

TEST(KStorable, BaseStoresItsEmptyTextUnderItsName)
{
    KStorable s;
    s.name = KString::FromAscii("Thing");
    KXMLItem element("e");
    // The old text is there to show that storing an empty text overwrites the attribute instead of
    // skipping or doubling it.
    element.SetAttribute("Thing", KString::FromAscii("old"));
    EXPECT_TRUE(s.Store(element));
    EXPECT_EQ(element.GetAttributeCount(), 1);
    EXPECT_EQ(Attr(element, "Thing"), "");
}

TEST(KStorable, OwnedObjectIsDeletedWithTheStorable)
{
    // Reports its own deletion through a flag that outlives it, so the test can look after the
    // object is gone.
    struct Tracked : KObject
    {
        explicit Tracked(bool& flag) : flag(flag) {}
        ~Tracked() override { flag = true; }
        bool& flag;
    };
    bool ownedGone = false, referencedGone = false;
    // Lives on the stack, so a storable that deleted it would be undefined behaviour; the
    // Referenced mode has to leave it alone.
    Tracked referenced(referencedGone);
    {
        KStorable owner;
        owner.objectSlot.mode = KOwnedObjectSlot::Owned;
        owner.objectSlot.object = new Tracked(ownedGone);
        KStorable other;
        other.objectSlot.mode = KOwnedObjectSlot::Referenced;
        other.objectSlot.object = &referenced;
    }
    EXPECT_TRUE(ownedGone);
    EXPECT_FALSE(referencedGone);
}

TEST(KValue, GainStoresOneAttributeHoldingItsText)
{
    KValueGain gain(KValueVariable<double>::WithValue(1.5), -20.0, 20.0);
    gain.name = KString::FromAscii("Gain");
    KXMLItem element("band");
    EXPECT_TRUE(gain.Store(element));
    ASSERT_EQ(element.GetAttributeCount(), 1);
    EXPECT_EQ(U8(element.GetAttributeAt(0).name), "Gain");
    // A double is stored in the short form "1.5", whereas its ToText prints six decimals; the two
    // texts must not be mixed up.
    EXPECT_EQ(Attr(element, "Gain"), "1.5");
}

namespace
{
int gHookCalls = 0;
// One hook serves both directions: an empty text asks for the display text in result, any other
// text is parsed into the value.
KString& HookedText(KString& result, KValue* value, const KString& text)
{
    ++gHookCalls;
    // The hook only gets the base pointer and the cast is not checked, so it may be installed only
    // on a number of exactly this type.
    auto* number = static_cast<KValueNumber<double, double, 0, 0>*>(value);
    if (text.IsEmpty())
        result = KString::FromAscii("hooked");
    else
        number->SetValue(KStringUtils::TextToDouble(text));  // may leave the range: the caller clamps
    return result;
}
}  // namespace

TEST(KValue, TextHookSuppliesTextAndParses)
{
    KValueNumber<double, double, 0, 0> v(KValueVariable<double>::WithValue(5.0), 0.0, 10.0);
    EXPECT_EQ(U8(v.GetValueName()), "5.0000");
    v.SetTextHook(HookedText);
    gHookCalls = 0;
    EXPECT_EQ(U8(v.GetValueName()), "hooked");
    KContentDataRef content = v.GetContent();
    EXPECT_EQ(U8(content.GetText()), "hooked");
    EXPECT_EQ(content.GetDisplayWord(), 24);
    // Typing goes to the hook, then the value is clamped; a change is reported even when nothing changed.
    EXPECT_TRUE(v.ParseValueName("50"));
    // The hook had set 50, past the upper bound; the value ends at 10 because the clamp runs after
    // the hook returns.
    EXPECT_EQ(v.GetValue(), 10.0);
    EXPECT_TRUE(v.ParseValueName("10"));
    EXPECT_EQ(v.GetValue(), 10.0);
    EXPECT_EQ(gHookCalls, 4);  // two texts, two parses
    // The number's own storage text is not the hook's.
    EXPECT_EQ(U8(v.ToText()), "10.000000");
    v.SetTextHook(nullptr);
    // With the hook gone the change report is exact again: "10" into a value that is already 10
    // gives false, "3" gives true.
    EXPECT_FALSE(v.ParseValueName("10"));
    EXPECT_TRUE(v.ParseValueName("3"));
    EXPECT_EQ(v.GetValue(), 3.0);
}

TEST(KValue, StepIndexOfValuesWithOneStepOrNone)
{
    // Without steps the index carries no position: it reads as 0, and setting index 5 moves the
    // value from 7 to the minimum 2.
    KValueNumber<double, double, 0, 0> continuous(KValueVariable<double>::WithValue(7.0), 2.0, 10.0);
    EXPECT_EQ(continuous.GetStepCount(), 0);
    EXPECT_EQ(continuous.GetStepIndex(), 0);
    EXPECT_TRUE(continuous.SetStepIndex(5));
    EXPECT_EQ(continuous.GetValue(), 2.0);

    // A range from 4 to 4 leaves one step. Index 3 cannot move the value, hence the false, and the
    // content for index 9, past the end, still reads "4".
    KValueNumber<int, int, 1, 0> single(KValueVariable<int>::WithValue(4), 4, 4);
    EXPECT_EQ(single.GetStepCount(), 1);
    EXPECT_EQ(single.GetStepIndex(), 0);
    EXPECT_FALSE(single.SetStepIndex(3));
    EXPECT_EQ(single.GetValue(), 4);
    EXPECT_EQ(U8(single.GetStepContent(9).GetText()), "4");
}

TEST(KValue, StepIndexRoundsHalfUp)
{
    KValueNumber<int, int, 1, 0> v(KValueVariable<int>::WithValue(7), 0, 10);
    // Both ends count: 0 to 10 in steps of 1 gives 10 - 0 + 1 = 11.
    EXPECT_EQ(v.GetStepCount(), 11);
    EXPECT_EQ(v.GetStepIndex(), 7);
    EXPECT_TRUE(v.SetStepIndex(3));
    EXPECT_EQ(v.GetValue(), 3);
    EXPECT_EQ(U8(v.GetStepContent(6).GetText()), "6");
    // A list of 3 names at index 1 lies at 0.5: index 1.
    const char* const names[] = {"Low", "Mid", "High"};
    KValueNameList list(KValueVariable<int>::WithValue(1), names, 3);
    EXPECT_EQ(list.GetStepIndex(), 1);
}

TEST(KValue, AuxiliaryIsNull)
{
    KValueNumber<int, int, 1, 0> v;
    EXPECT_EQ(v.GetAuxiliary(), nullptr);
    KValueScaleSqr wrapper(&v, 0);
    EXPECT_EQ(wrapper.GetAuxiliary(), nullptr);
}

// ---------------------------------------------------------------- KValueVariable

TEST(KValueVariable, BindingRules)
{
    KValueVariable<int> fresh;
    EXPECT_TRUE(fresh.HoldsOwnValue());
    EXPECT_FALSE(fresh.assigned);

    int owner = 42;
    KValueVariable<int> bound(owner);
    EXPECT_EQ(bound.target, &owner);
    EXPECT_TRUE(bound.assigned);
    // A bound record copies the address, so both records edit the same variable and Set(7) on the
    // copy changes owner.
    KValueVariable<int> copyOfBound(bound);
    EXPECT_EQ(copyOfBound.target, &owner);
    copyOfBound.Set(7);
    EXPECT_EQ(owner, 7);

    KValueVariable<int> held = KValueVariable<int>::WithValue(9);
    // A record with its own assigned value copies the value instead: setting 1 in the copy leaves
    // 9 in the source.
    KValueVariable<int> copyOfHeld(held);
    EXPECT_TRUE(copyOfHeld.HoldsOwnValue());
    EXPECT_EQ(copyOfHeld.Value(), 9);
    copyOfHeld.Set(1);
    EXPECT_EQ(held.Value(), 9);

    // A record that holds an unassigned value of its own does not hand it on.
    KValueVariable<int> unassigned;
    // Writing own directly leaves assigned false, so the copy starts at 0 and not at 5.
    unassigned.own = 5;
    KValueVariable<int> copyOfUnassigned(unassigned);
    EXPECT_EQ(copyOfUnassigned.Value(), 0);

    KValueVariable<int> assignedLater;
    assignedLater = held;
    EXPECT_TRUE(assignedLater.HoldsOwnValue());
    EXPECT_EQ(assignedLater.Value(), 9);
}

TEST(KValueVariable, ValueObjectEditsTheOwnersMember)
{
    struct Band
    {
        double frequency = 1000.0;
    } band;
    // The value works on band.frequency itself, so band must outlive it, and nothing has to be
    // copied back after an edit.
    KValueFrequency value(KValueVariable<double>(band.frequency), 20.0, 20000.0);
    EXPECT_TRUE(value.SetNormalized(0.5));
    // Halfway is the geometric mean, sqrt(20 * 20000) = 632.455532; a linear scale would give
    // 10010.
    EXPECT_NEAR(band.frequency, 632.455532, 1e-6);
    band.frequency = 100.0;
    EXPECT_EQ(value.GetValue(), 100.0);
}

// ---------------------------------------------------------------- the store context

TEST(KStoreContext, FlagsAllDefaultWriteNothingAndRemoveOldAttributes)
{
    KXMLItem element("state");
    // Creates Flag3 to Flag18, which storing default flags must remove, while the foreign
    // attribute has to survive.
    for (int i = 0; i < 16; ++i)
        element.SetAttributeInt(KStoreEntryName("Flag", 3 + i), 5);
    element.SetAttribute("Other", KString::FromAscii("kept"));
    uint8_t flags[16] = {};
    {
        KXMLStorage storing(&element, 1);
        KStoreFlags(storing, flags, "Flag", 3, 0);
    }
    EXPECT_EQ(element.GetAttributeCount(), 1);
    EXPECT_EQ(Attr(element, "Other"), "kept");

    // Non-zero flags against a non-zero default also count as default.
    uint8_t ones[16];
    // Flags are compared with the default as zero or non-zero, so 7 against 1 writes nothing. The
    // exact 7 is lost: the load further down gives 1.
    std::memset(ones, 7, sizeof ones);
    KXMLStorage storing(&element, 1);
    KStoreFlags(storing, ones, "Flag", 3, 1);
    EXPECT_EQ(element.GetAttributeCount(), 1);

    uint8_t loaded[16];
    std::memset(loaded, 9, sizeof loaded);
    KXMLStorage loading(&element, 0);
    KStoreFlags(loading, loaded, "Flag", 3, 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(loaded[i], 1) << i;
}

TEST(KStoreContext, FlagsRoundTripThroughOneRoutine)
{
    uint8_t flags[16] = {0, 1, 0, 255, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    KXMLItem element("state");
    KXMLStorage storing(&element, 1);
    KStoreFlags(storing, flags, "F", 0, 0);
    // Entries 1, 3, 6 and 15 are non-zero; with default 0 these four alone become attributes.
    EXPECT_EQ(element.GetAttributeCount(), 4);
    EXPECT_EQ(Attr(element, "F3"), "255");
    EXPECT_EQ(Attr(element, "F0"), "<absent>");

    uint8_t back[16];
    // 77 occurs in none of the saved flags, so an absent attribute that failed to reset its entry
    // would break the comparison.
    std::memset(back, 77, sizeof back);
    KXMLStorage loading(&element, 0);
    KStoreFlags(loading, back, "F", 0, 0);
    EXPECT_EQ(std::memcmp(flags, back, 16), 0);

    // Zero against a non-zero default is written as 0.
    uint8_t zeros[16] = {};
    KXMLItem other("state");
    KXMLStorage storingOther(&other, 1);
    KStoreFlags(storingOther, zeros, "F", 0, 1);
    EXPECT_EQ(other.GetAttributeCount(), 16);
    EXPECT_EQ(Attr(other, "F15"), "0");
}

TEST(KStoreContext, FlagsPreferAChildsValueAndReadTheLowByte)
{
    KXMLItem element("state");
    element.SetAttribute("F0", KString::FromAscii("1"));
    element.AddSubItem("F0")->SetAttribute("value", KString::FromAscii("7"));
    // Numbers are cut to their low byte: 300 is 256 + 44 and loads as 44, -1 loads as 255.
    element.SetAttribute("F1", KString::FromAscii("300"));
    // Texts without a number load as 0 although the default passed below is 1; the default is for
    // absent entries.
    element.SetAttribute("F2", KString::FromAscii("abc"));
    element.SetAttribute("F3", KString::FromAscii(""));
    element.SetAttribute("F4", KString::FromAscii("-1"));
    uint8_t flags[5];
    std::memset(flags, 9, sizeof flags);
    KXMLStorage loading(&element, 0);
    KStoreFlagArray(loading, flags, 5, "F", 0, 1);
    EXPECT_EQ(flags[0], 7);
    EXPECT_EQ(flags[1], 300 & 0xFF);
    EXPECT_EQ(flags[2], 0);
    EXPECT_EQ(flags[3], 0);
    EXPECT_EQ(flags[4], 255);
}

TEST(KStoreContext, ChildWithoutValueRaisesTheRequiredAttributeError)
{
    KXMLItem element("state");
    // A child counts as a present entry and must then carry "value"; unlike an absent entry it
    // raises an error instead of taking the default.
    element.AddSubItem("F2");
    uint8_t flags[16] = {};
    KXMLStorage loading(&element, 0);
    try
    {
        KStoreFlags(loading, flags, "F", 0, 0);
        FAIL() << "no exception";
    }
    catch (const KException& e)
    {
        EXPECT_EQ(U8(e.GetMessage()), "Could not find required attribute (value).");
    }
    float values[32] = {};
    KXMLItem floats("state");
    floats.AddSubItem("V31");
    KXMLStorage loadingFloats(&floats, 0);
    EXPECT_THROW(KStoreFloatArray(loadingFloats, values, "V", 0), KException);
}

TEST(KStoreContext, FlagArrayWithoutEntriesDoesNothing)
{
    KXMLItem element("state");
    uint8_t flag = 3;
    KXMLStorage storing(&element, 1);
    KStoreFlagArray(storing, &flag, 0, "F", 0, 0);
    // A count of zero or less has to return before the array is touched, since the pointer here is
    // null.
    KStoreFlagArray(storing, nullptr, -4, "F", 0, 0);
    EXPECT_EQ(element.GetAttributeCount(), 0);
    KXMLStorage loading(&element, 0);
    KStoreFlagArray(loading, &flag, 0, "F", 0, 0);
    EXPECT_EQ(flag, 3);
}

TEST(KStoreContext, FloatArraysUseSixDecimalsAndLoadAbsentEntriesAsZero)
{
    float values[32];
    // The values run from -3.25 to 12.25 in steps of 0.5. Float and six decimals both hold them
    // exactly, so the loaded ones can be compared without a tolerance.
    for (int i = 0; i < 32; ++i)
        values[i] = 0.5f * i - 3.25f;
    KXMLItem element("state");
    KXMLStorage storing(&element, 1);
    KStoreFloatArray(storing, values, "Level", 10);
    EXPECT_EQ(element.GetAttributeCount(), 32);
    EXPECT_EQ(Attr(element, "Level10"), "-3.250000");
    // Names count from the start number: entry 31 becomes 10 + 31 = 41.
    EXPECT_EQ(Attr(element, "Level41"), "12.250000");

    float back[32];
    for (float& f : back)
        f = 99.0f;
    KXMLStorage loading(&element, 0);
    KStoreFloatArray(loading, back, "Level", 10);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(back[i], values[i]) << i;

    // Absent, empty or malformed entries load as 0, never as what was there.
    KXMLItem sparse("state");
    sparse.SetAttribute("L1", KString::FromAscii("2.5"));
    sparse.SetAttribute("L2", KString::FromAscii(""));
    sparse.SetAttribute("L3", KString::FromAscii("garbage"));
    sparse.AddSubItem("L4")->SetAttribute("value", KString::FromAscii("0.125"));
    sparse.SetAttribute("L4", KString::FromAscii("9"));
    // Valid as a double but beyond the range of float, so the loaded entry is infinite.
    sparse.SetAttribute("L5", KString::FromAscii("1e300"));
    float few[6] = {7, 7, 7, 7, 7, 7};
    KXMLStorage loadingSparse(&sparse, 0);
    KStoreFloatArray(loadingSparse, few, 6, "L", 0);
    EXPECT_EQ(few[0], 0.0f);
    EXPECT_EQ(few[1], 2.5f);
    EXPECT_EQ(few[2], 0.0f);
    EXPECT_EQ(few[3], 0.0f);
    EXPECT_EQ(few[4], 0.125f);
    EXPECT_TRUE(std::isinf(few[5]));
}

namespace
{
// A record with one store routine for both directions.
struct BandRecord
{
    // Member order matters: gainDb and hertz are declared before the value objects and so hold
    // their defaults when these bind to them.
    BandRecord()
        : gain(KValueVariable<double>(gainDb), -24.0, 24.0), frequency(KValueVariable<double>(hertz), 20.0, 20000.0)
    {
        gain.name = KString::FromAscii("Gain");
        frequency.name = KString::FromAscii("Frequency");
    }
    // The storage decides the direction, so writing and reading cannot drift apart. Switches are
    // numbered from 1: switches[4] is the attribute Switch5.
    void Store(KXMLStorage& storage)
    {
        KStoreValue(storage, gain);
        KStoreValue(storage, frequency);
        KStoreFlags(storage, switches, "Switch", 1, 0);
        KStoreFloatArray(storage, curve, 4, "Curve", 0);
    }
    double gainDb = 0.0;
    double hertz = 1000.0;
    KValueGain gain;
    KValueFrequency frequency;
    uint8_t switches[16] = {};
    float curve[4] = {};
};

struct Settings
{
    void Store(KXMLStorage& storage)
    {
        KStoreValue(storage, mode);
        // Each band becomes a child named "Band" through its own Store; the last argument, true,
        // empties the list before a load.
        KStoreList(storage, bands, "Band", true);
    }
    int modeIndex = 0;
    const char* const modeNames[3] = {"Low", "Mid", "High"};
    // Binds to modeIndex and uses modeNames, so both must be declared above it.
    KValueNameList mode{KValueVariable<int>(modeIndex), modeNames, 3};
    KOwnedList<BandRecord> bands;
};
}  // namespace

TEST(KStoreContext, OneRoutineWritesAndReadsTheSameValues)
{
    Settings saved;
    saved.mode.name = KString::FromAscii("Mode");
    saved.modeIndex = 2;
    for (int i = 0; i < 3; ++i)
    {
        auto* band = new BandRecord;
        band->gainDb = -3.5 + i;
        band->hertz = 100.0 * (i + 1) + 0.1;
        band->switches[i] = 1;
        band->curve[i] = 0.25f * (i + 1);
        saved.bands.Add(band);
    }
    KXMLStorage storing("settings");
    saved.Store(storing);
    KXMLItem& root = storing.GetRoot();
    // A name list stores the chosen name and not its index, so index 2 appears as "High".
    EXPECT_EQ(Attr(root, "Mode"), "High");
    ASSERT_EQ(root.GetSubItemCount(), 3);
    EXPECT_EQ(Attr(*root.GetSubItemAt(0), "Gain"), "-3.5");
    EXPECT_EQ(Attr(*root.GetSubItemAt(1), "Frequency"), "200.1");
    EXPECT_EQ(Attr(*root.GetSubItemAt(2), "Switch3"), "1");
    EXPECT_EQ(Attr(*root.GetSubItemAt(2), "Switch1"), "<absent>");

    Settings loaded;
    loaded.mode.name = KString::FromAscii("Mode");
    loaded.bands.Add(new BandRecord);  // cleared by the load
    KXMLStorage loading(&root, 0);
    loaded.Store(loading);
    EXPECT_EQ(loaded.modeIndex, 2);
    ASSERT_EQ(loaded.bands.Count(), 3);
    for (int i = 0; i < 3; ++i)
    {
        // Compared exactly: the stored decimal text must bring back the identical double, even for
        // 100.1, which binary cannot hold exactly.
        EXPECT_EQ(loaded.bands[i]->gainDb, saved.bands[i]->gainDb);
        EXPECT_EQ(loaded.bands[i]->hertz, saved.bands[i]->hertz);
        EXPECT_EQ(std::memcmp(loaded.bands[i]->switches, saved.bands[i]->switches, 16), 0);
        EXPECT_EQ(std::memcmp(loaded.bands[i]->curve, saved.bands[i]->curve, sizeof(float) * 4), 0);
    }
}

TEST(KStoreContext, ListLoadWithoutClearAppends)
{
    KXMLItem root("settings");
    root.AddSubItem("Band")->SetAttribute("Gain", KString::FromAscii("6"));
    root.AddSubItem("Other");
    // "Band" and "band" are both taken, so names match without regard to case, while "Other" is
    // passed over.
    root.AddSubItem("band")->SetAttribute("Gain", KString::FromAscii("-6"));
    KOwnedList<BandRecord> bands;
    bands.Add(new BandRecord);
    KXMLStorage loading(&root, 0);
    KStoreList(loading, bands, "Band", false);
    ASSERT_EQ(bands.Count(), 3);
    EXPECT_EQ(bands[1]->gainDb, 6.0);
    EXPECT_EQ(bands[2]->gainDb, -6.0);
}

TEST(KStoreContext, MissingEmptyAndMalformedAttributesNeverLoadGarbage)
{
    BandRecord band;
    band.gainDb = 12.0;
    band.hertz = 5000.0;
    band.switches[4] = 1;
    band.curve[2] = 3.0f;
    KXMLItem empty("Band");
    KXMLStorage loading(&empty, 0);
    band.Store(loading);
    EXPECT_EQ(band.gainDb, 0.0);  // defaults of the values
    EXPECT_EQ(band.hertz, 1000.0);
    EXPECT_EQ(band.switches[4], 0);  // the flags' default
    EXPECT_EQ(band.curve[2], 0.0f);

    KXMLItem bad("Band");
    // Broken texts act differently by kind: the value objects keep 2.0 and 440.0, while flags and
    // float entries fall to 0.
    bad.SetAttribute("Gain", KString::FromAscii("nan"));
    bad.SetAttribute("Frequency", KString::FromAscii(""));
    bad.SetAttribute("Switch5", KString::FromAscii("x"));
    bad.SetAttribute("Curve1", KString::FromAscii("--"));
    band.gainDb = 2.0;
    band.hertz = 440.0;
    KXMLStorage loadingBad(&bad, 0);
    band.Store(loadingBad);
    EXPECT_EQ(band.gainDb, 2.0);   // a text that is no number keeps the value
    EXPECT_EQ(band.hertz, 440.0);  // an empty text holds no argument: kept
    EXPECT_EQ(band.switches[4], 0);
    EXPECT_EQ(band.curve[1], 0.0f);
}

TEST(KStoreContext, NumbersIgnoreACommaLocale)
{
    // Under this locale the C library writes 1.5 as "1,5" and stops reading "2.75" at the point,
    // so the store's conversions must not depend on it.
    CommaLocale locale;
    if (!locale.active)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    KValueNumber<double, double, 0, 0> d(KValueVariable<double>::WithValue(1.5), 0.0, 10.0);
    KValueNumber<float, double, 0, 0> f(KValueVariable<float>::WithValue(0.5f), 0.0f, 10.0f);
    KXMLItem element("e");
    d.name = KString::FromAscii("D");
    f.name = KString::FromAscii("F");
    d.Store(element);
    f.Store(element);
    EXPECT_EQ(Attr(element, "D"), "1.5");
    EXPECT_EQ(Attr(element, "F"), "0.500000");
    EXPECT_EQ(U8(d.ToText()), "1.500000");
    float values[2] = {1.5f, -0.25f};
    KXMLStorage storing(&element, 1);
    KStoreFloatArray(storing, values, 2, "A", 0);
    EXPECT_EQ(Attr(element, "A0"), "1.500000");

    element.SetAttribute("D", KString::FromAscii("2.75"));
    d.Load(element);
    EXPECT_EQ(d.GetValue(), 2.75);
    EXPECT_TRUE(d.ParseValue("3.25"));
    EXPECT_EQ(d.GetValue(), 3.25);
    float back[2] = {};
    KXMLStorage loading(&element, 0);
    KStoreFloatArray(loading, back, 2, "A", 0);
    EXPECT_EQ(back[0], 1.5f);
    EXPECT_EQ(back[1], -0.25f);
}
