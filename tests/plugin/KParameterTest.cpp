/*
 * Checks how parameter descriptors hold and change their values, and how adapters built over them
 * translate between those values and the 0..1 scale and texts a host works with. The first tests
 * use a descriptor alone; the next put an adapter on it through MakeFor and store silently, since
 * no effect or registry is attached there. Later tests wire in a recording effect, an editor
 * pointer and a registry to follow the notifications. The factory tests build adapters from whole
 * descriptor lists. Adapters work on the descriptor through a pointer, so a test can change either
 * side and read the other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KXMLItem.h"
#include "plugin/KParameter.h"

namespace
{
// A name's place in the array is the enum value it stands for, so reordering the names changes the
// expected values below.
const char* const ThreeNames[] = {"First", "Second", "Third"};
const char* const OneName[] = {"Only"};

// Stands in for an effect and records what it is told. The calls that carry an index are kept as
// lists, so tests can check which descriptor was meant, how often and in what order; the others
// are just counted.
class FakeEffect : public KParameterEffect
{
public:
    void ParameterChanged(int32_t index) override { changed.push_back(index); }
    void RequestFullUpdate() override { ++fullUpdates; }
    void RefreshParameterControls(int32_t index) override { refreshed.push_back(index); }
    void RefreshEditorWindow() override { ++windowRefreshes; }
    std::vector<int32_t> changed;
    std::vector<int32_t> refreshed;
    int fullUpdates = 0;
    int windowRefreshes = 0;
};

// Adds nothing of its own: the adapter and editor update counts that the tests read come from the
// base class.
class CountingRegistry : public KAutomationRegistry
{
};

// Builds one adapter kind on top of ParameterBase and sets nothing but its descriptor. Effect,
// plug-in and editor stay unset, so the tests using it store with the silent argument true. The
// descriptor must outlive the adapter, which points to it.
template <template <class> class T>
std::unique_ptr<KAutomationAdapter> Make(KParameterInfo& info)
{
    auto p = std::make_unique<T<ParameterBase>>();
    p->info = &info;
    return p;
}

// Picks the adapter class that matches the descriptor's type. Whatever is not listed gets the
// group adapter, so callers should pass only the five types handled here.
std::unique_ptr<KAutomationAdapter> MakeFor(KParameterInfo& info)
{
    switch (info.type)
    {
    case KParameterInfo::TypeFloat: return Make<ParameterFloatT>(info);
    case KParameterInfo::TypeInt: return Make<ParameterIntT>(info);
    case KParameterInfo::TypeEnum: return Make<ParameterEnumT>(info);
    case KParameterInfo::TypeBool: return Make<ParameterBoolT>(info);
    default: return Make<ParameterGroupT>(info);
    }
}

// The shape is set after InitFloat, which takes no shape argument. With shape 0 the mapping is
// linear.
KParameterInfo FloatInfo(double minimum, double maximum, double def, int32_t shape = 0)
{
    KParameterInfo info;
    info.InitFloat("Gain", "gain", "", minimum, maximum, def);
    info.floatValue.shape = shape;
    return info;
}

KParameterInfo IntInfo(int32_t minimum, int32_t maximum, int32_t def)
{
    KParameterInfo info;
    info.InitInt("Count", "count", "", minimum, maximum, def);
    return info;
}

KParameterInfo EnumInfo(const char* const* names, int32_t count, int32_t def = 0)
{
    KParameterInfo info;
    info.InitEnum("Mode", "mode", "", names, count, def);
    return info;
}

// Doubles the typed number; anything that is not a number leaves the value alone.
KString DoublingConversion(KParameterInfo& info, const KString& text)
{
    // Empty text asks for the current value as text, and any other text is to be parsed. One
    // function thus serves both directions: a current value of 6 gives "x6.0", while "6" stores
    // 12.
    if (text.IsEmpty())
        return KString("x") + KStringUtils::DoubleToText(info.floatValue.current, 1);
    // Just the first character decides, so a leading sign or space also counts as not a number.
    const char16_t c = text.CharAt(0);
    if (c >= '0' && c <= '9')
        info.floatValue.current = 2.0 * KStringUtils::TextToDouble(text);
    return KString();
}
}  // namespace

TEST(KParameterInfo, ConstructorDefaults)
{
    KParameterInfo info;
    EXPECT_EQ(info.flags, (1u << 0) | (1u << 5) | (1u << 6) | (1u << 8) | (1u << 10) | (1u << 18));
    EXPECT_EQ(info.type, 0);
    EXPECT_EQ(info.floatValue.shape, 0);
    // Ownership is on before there is anything to own, so an object assigned to attached later is
    // deleted with the descriptor unless the flag is cleared.
    EXPECT_TRUE(info.ownsAttached);
    EXPECT_EQ(info.attached, nullptr);
    EXPECT_EQ(info.customParameter, nullptr);
}

TEST(KParameterInfo, JoinNamesAndFullName)
{
    // The separator appears only between two non-empty parts; a missing part leaves the other one
    // bare.
    EXPECT_EQ(KJoinNames("", "b"), KString("b"));
    EXPECT_EQ(KJoinNames("a", ""), KString("a"));
    EXPECT_EQ(KJoinNames("a", "b"), KString("a - b"));
    KParameterInfo info;
    info.identifier1 = "Band 1";
    info.identifier2 = "Gain";
    EXPECT_EQ(info.GetFullName(), KString("Band 1 - Gain"));
}

TEST(KParameterInfo, CopyNeverOwnsTheAttachedObject)
{
    // Counts its own destructions through a pointer, because the count has to be read after the
    // object is gone.
    struct Tracked : KObject
    {
        explicit Tracked(int* c) : deletions(c) {}
        ~Tracked() override { ++*deletions; }
        int* deletions;
    };
    int deletions = 0;
    {
        KParameterInfo info;
        info.attached = new Tracked(&deletions);
        info.entries.Add({1, 2});
        {
            KParameterInfo copy(info);
            EXPECT_FALSE(copy.ownsAttached);
            EXPECT_EQ(copy.entries.Count(), 1);
            // The entries are copied into storage of their own, while the attached object is
            // shared by pointer. Sharing the array as well would let a change in one descriptor
            // reach the other.
            EXPECT_NE(copy.entries.Items(), info.entries.Items());
            KParameterInfo assigned;
            assigned = info;
            EXPECT_FALSE(assigned.ownsAttached);
        }
        // Both copies have been destroyed by now. Had either one owned the object, it would be
        // gone here and the original would delete it a second time.
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);

    // Assigning over an owner releases what it owned, once.
    int replaced = 0;
    KParameterInfo owner;
    owner.attached = new Tracked(&replaced);
    KParameterInfo self(owner);
    // Here the source points to the object the target already owns. Releasing it first would leave
    // the target with a dangling pointer, and taking over the source's cleared flag would leak the
    // object.
    owner = self;  // names the same object: still owned
    EXPECT_TRUE(owner.ownsAttached);
    // The temporary has no attached object, so the old one is deleted and the pointer becomes
    // null. The variable self still holds the old address, but without ownership its destructor
    // deletes nothing.
    owner = KParameterInfo();
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(owner.attached, nullptr);
}

TEST(KParameterInfo, AssignTakesCurrentValueByType)
{
    KParameterInfo source = FloatInfo(0, 10, 3);
    source.floatValue.current = 7;
    KParameterInfo target = FloatInfo(-5, 5, 0);
    // The target gets a narrower range and cleared flags, to show that Assign moves the current
    // value alone, unlike operator=. The 7 lands outside -5..5 and stays, so Assign does not
    // clamp.
    target.flags = 0;
    target.Assign(source);
    EXPECT_EQ(target.floatValue.current, 7);
    EXPECT_EQ(target.floatValue.minimum, -5);  // ranges stay
    EXPECT_EQ(target.flags, 0u);

    // A group keeps its value in a byte outside the descriptor. Assign must therefore copy from
    // one byte to the other, not redirect the pointer.
    uint8_t a = 1;
    uint8_t b = 0;
    KParameterInfo g1;
    g1.InitGroup("G", "g", &a);
    KParameterInfo g2;
    g2.InitGroup("G", "g", &b);
    g2.Assign(g1);
    EXPECT_EQ(b, 1);
    KParameterInfo g3;
    g3.InitGroup("G", "g", nullptr);
    g3.Assign(g1);  // no switch: nothing to write, no crash
}

TEST(KParameterInfo, ClampValueByType)
{
    KParameterInfo f = FloatInfo(-1, 1, 0);
    f.floatValue.current = 5;
    f.ClampValue();
    EXPECT_EQ(f.floatValue.current, 1);
    KParameterInfo i = IntInfo(0, 10, 0);
    i.intValue.current = -3;
    i.ClampValue();
    EXPECT_EQ(i.intValue.current, 0);
    KParameterInfo e = EnumInfo(ThreeNames, 3);
    // The highest valid enum value is the number of names less one, so 9 becomes 2.
    e.enumValue.current = 9;
    e.ClampValue();
    EXPECT_EQ(e.enumValue.current, 2);
    // With no names the last index would be -1; the result has to be 0 instead.
    KParameterInfo none = EnumInfo(nullptr, 0);
    none.enumValue.current = 4;
    none.ClampValue();
    EXPECT_EQ(none.enumValue.current, 0);
}

TEST(KParameter, FloatLinearMapping)
{
    KParameterInfo info = FloatInfo(-24, 24, 0);
    auto p = MakeFor(info);
    // On the linear scale the position is (value - minimum) / range, so 0 gives 24 / 48 = 0.5. The
    // way back is minimum + position * range: -24 + 0.75 * 48 = 12.
    EXPECT_DOUBLE_EQ(p->GetValue(0), 0.5);
    p->SetValue(0, 0.75, true);
    EXPECT_DOUBLE_EQ(info.floatValue.current, 12);
    EXPECT_EQ(p->GetType(0), 1);
}

TEST(KParameter, FloatShapedMappingAndDefaultFollowsTheCurve)
{
    KParameterInfo info = FloatInfo(0, 1, 0.25, KParameterInfo::ShapeSquare);
    auto p = MakeFor(info);
    // The square curve stores the square of the position, so reading takes the root: 0.25 is shown
    // at 0.5, and setting 0.5 stores 0.25 again.
    EXPECT_DOUBLE_EQ(p->GetValue(0), 0.5);
    p->SetValue(0, 0.5, true);
    EXPECT_DOUBLE_EQ(info.floatValue.current, 0.25);
    // The reported default is where the value sits on the host's scale.
    EXPECT_DOUBLE_EQ(p->GetDefaultValue(0), 0.5);

    struct Case
    {
        double minimum, maximum, def;
        int32_t shape;
    };
    const Case cases[] = {{0, 1, 0.25, 1}, {0, 1, 0.25, 2}, {-24, 24, 6, 0}, {20, 20000, 1000, 2}, {-1, 3, -0.5, 1}};
    for (const Case& c : cases)
    {
        KParameterInfo d = FloatInfo(c.minimum, c.maximum, c.def, c.shape);
        auto q = MakeFor(d);
        // Moves the value away from its default first; otherwise a SetValue that did nothing would
        // pass.
        d.floatValue.current = c.maximum;
        q->SetValue(0, q->GetDefaultValue(0), true);
        // The tolerance grows with the range: for 20..20000 it is about 0.00002, for 0..1 it is
        // 1e-9.
        EXPECT_NEAR(d.floatValue.current, c.def, 1e-9 * (c.maximum - c.minimum)) << c.shape << " " << c.def;
    }
}

TEST(KParameter, IntAndEnumDefaultsRestoreTheDefault)
{
    KParameterInfo i = IntInfo(-3, 17, 5);
    auto p = MakeFor(i);
    i.intValue.current = 17;
    // The default 5 in -3..17 sits at 8 / 20 = 0.4, and -3 + 0.4 * 20 leads back to 5.
    p->SetValue(0, p->GetDefaultValue(0), true);
    EXPECT_EQ(i.intValue.current, 5);
    KParameterInfo e = EnumInfo(ThreeNames, 3, 1);
    auto q = MakeFor(e);
    e.enumValue.current = 2;
    q->SetValue(0, q->GetDefaultValue(0), true);
    EXPECT_EQ(e.enumValue.current, 1);
}

TEST(KParameter, IntRoundsHalfUp)
{
    KParameterInfo info = IntInfo(0, 10, 0);
    auto p = MakeFor(info);
    // 0.44 scales to 4.4 and rounds down to 4, while 0.45 scales to 4.5 and goes up to 5. Reading
    // then gives the position of the stored whole number, 0.5, not the 0.45 that was set.
    p->SetValue(0, 0.44, true);
    EXPECT_EQ(info.intValue.current, 4);
    p->SetValue(0, 0.45, true);
    EXPECT_EQ(info.intValue.current, 5);
    EXPECT_DOUBLE_EQ(p->GetValue(0), 0.5);
    EXPECT_EQ(p->GetType(0), 2);
}

TEST(KParameter, EnumMapping)
{
    KParameterInfo info = EnumInfo(ThreeNames, 3);
    auto p = MakeFor(info);
    // Three names sit evenly from end to end, at index / (count - 1).
    const double xs[] = {0.0, 0.5, 1.0};
    for (int i = 0; i < 3; ++i)
    {
        p->SetValue(0, xs[i], true);
        EXPECT_EQ(info.enumValue.current, i);
        EXPECT_DOUBLE_EQ(p->GetValue(0), xs[i]);
        EXPECT_EQ(p->GetValueName(0), KString(ThreeNames[i]));
    }
    // Names are matched without regard to case. An unknown name gives 0.0, which is also the
    // position of the first name, so the caller cannot tell the two apart.
    EXPECT_DOUBLE_EQ(p->ParseValueName(0, "sEcOnD"), 0.5);
    EXPECT_DOUBLE_EQ(p->ParseValueName(0, "third"), 1.0);
    EXPECT_EQ(p->ParseValueName(0, "Fourth"), 0.0);
    EXPECT_EQ(p->GetValueNameFrom01(0, 0.9), KString("Third"));
    EXPECT_EQ(info.enumValue.current, 2);  // texts from 0..1 store nothing
    EXPECT_EQ(p->GetType(0), 3);
}

TEST(KParameter, EveryTypeRoundTripsWithoutDrift)
{
    // The group descriptor points to this byte, and copying it into the vector copies the pointer,
    // so the switch has to outlive the list.
    uint8_t groupSwitch = 0;
    std::vector<KParameterInfo> infos;
    infos.push_back(FloatInfo(-24, 24, 0));
    infos.push_back(FloatInfo(0, 1, 0.25, 1));
    infos.push_back(FloatInfo(20, 20000, 1000, 2));
    infos.push_back(FloatInfo(-0.3, 0.7, 0, 1));
    infos.push_back(IntInfo(-5, 12, 0));
    infos.push_back(IntInfo(0, 1000, 0));
    infos.push_back(EnumInfo(ThreeNames, 3));
    KParameterInfo b;
    b.InitBool("On", "on", "", false);
    infos.push_back(b);
    KParameterInfo g;
    g.InitGroup("Band", "band", &groupSwitch);
    infos.push_back(g);

    for (KParameterInfo& info : infos)
        for (int step = 0; step <= 20; ++step)
        {
            auto p = MakeFor(info);
            // The uneven term moves positions off the plain twentieths, so that whole-number and
            // enum types have to round. Step 20 comes to 1.026, above the scale, and takes in
            // clamping as well.
            p->SetValue(0, step / 20.0 + 0.013 * (step % 3), true);
            const double first = p->GetValue(0);
            // Bool and group values are compared by position; the other types also by what the
            // descriptor stores.
            const double value = info.type == KParameterInfo::TypeFloat  ? info.floatValue.current
                                 : info.type == KParameterInfo::TypeInt  ? info.intValue.current
                                 : info.type == KParameterInfo::TypeEnum ? info.enumValue.current
                                                                         : p->GetValue(0);
            // Feeds the adapter its own reading a thousand times. An error too small to notice in
            // one trip, or a rounding that moves one step each time, would add up and show.
            for (int trip = 0; trip < 1000; ++trip)
                p->SetValue(0, p->GetValue(0), true);
            ASSERT_GE(first, 0.0);
            ASSERT_LE(first, 1.0);
            EXPECT_NEAR(p->GetValue(0), first, 1e-12) << info.type << " step " << step;
            if (info.type == KParameterInfo::TypeFloat)
            {
                EXPECT_NEAR(info.floatValue.current, value, 1e-9 * (info.floatValue.maximum - info.floatValue.minimum));
            }
            else if (info.type == KParameterInfo::TypeInt)
            {
                // Whole numbers get no tolerance: one step of drift is already a different
                // setting.
                EXPECT_EQ(info.intValue.current, value);
            }
            else if (info.type == KParameterInfo::TypeEnum)
            {
                EXPECT_EQ(info.enumValue.current, value);
            }
        }
}

TEST(KParameter, ValuesOutsideTheRangeAreClamped)
{
    KParameterInfo f = FloatInfo(-24, 24, 0, 1);
    auto p = MakeFor(f);
    p->SetValue(0, 1.5, true);
    EXPECT_EQ(f.floatValue.current, 24);
    p->SetValue(0, -0.5, true);
    EXPECT_EQ(f.floatValue.current, -24);
    // A NaN must not get into the descriptor, since calculations with it give NaN again and it
    // would spread to later readings.
    p->SetValue(0, std::numeric_limits<double>::quiet_NaN(), true);
    EXPECT_EQ(f.floatValue.current, -24);
    f.floatValue.current = -100;  // an effect may hold a value outside the range
    // Unclamped, -100 would read as -76 / 48, far below the host's scale.
    EXPECT_EQ(p->GetValue(0), 0.0);
    f.floatValue.current = 100;
    EXPECT_EQ(p->GetValue(0), 1.0);

    KParameterInfo i = IntInfo(0, 10, 0);
    auto q = MakeFor(i);
    q->SetValue(0, 7.0, true);
    EXPECT_EQ(i.intValue.current, 10);
    q->SetValue(0, -2.0, true);
    EXPECT_EQ(i.intValue.current, 0);
    // A typed number beyond the range is limited to the end of the scale, as a set position is.
    EXPECT_EQ(q->ParseValueName(0, "250"), 1.0);

    KParameterInfo e = EnumInfo(ThreeNames, 3);
    auto r = MakeFor(e);
    r->SetValue(0, 3.0, true);
    EXPECT_EQ(e.enumValue.current, 2);
    // An index past the last name still has a position, the end of the scale, but no text.
    e.enumValue.current = 17;
    EXPECT_EQ(r->GetValue(0), 1.0);
    EXPECT_TRUE(r->GetValueName(0).IsEmpty());  // never reads past the names
}

TEST(KParameter, EmptyRangesAndSingleNamesGiveZeroNotNaN)
{
    // These four would divide by zero or worse when mapped plainly: the two ranges have width 0,
    // one name gives count - 1 = 0, and no names give -1.
    KParameterInfo f = FloatInfo(3, 3, 3, 2);
    KParameterInfo i = IntInfo(4, 4, 4);
    KParameterInfo e1 = EnumInfo(OneName, 1);
    KParameterInfo e0 = EnumInfo(nullptr, 0);
    for (KParameterInfo* info : {&f, &i, &e1, &e0})
    {
        auto p = MakeFor(*info);
        EXPECT_EQ(p->GetValue(0), 0.0) << info->type;
        EXPECT_EQ(p->GetDefaultValue(0), 0.0) << info->type;
        EXPECT_FALSE(std::isnan(p->ParseValueName(0, "3")));
        p->SetValue(0, 0.7, true);
        EXPECT_FALSE(std::isnan(p->GetValue(0)));
    }
    // After setting 0.7, the one possible value has to be unchanged.
    EXPECT_EQ(f.floatValue.current, 3);
    EXPECT_EQ(i.intValue.current, 4);
    EXPECT_EQ(e1.enumValue.current, 0);
    EXPECT_EQ(e0.enumValue.current, 0);
    EXPECT_TRUE(MakeFor(e0)->GetValueName(0).IsEmpty());
}

TEST(KParameter, BoolShowsOnExactlyWhenItWouldBeOn)
{
    KParameterInfo info;
    info.InitBool("Bypass", "bypass", "", false);
    auto p = MakeFor(info);
    // Text and stored state must switch at the same point, 0.5, with 0.5 itself counting as on.
    // Otherwise a host could show "Off" for a position that turns the parameter on.
    EXPECT_EQ(p->GetValueNameFrom01(0, 0.3), KString("Off"));
    EXPECT_EQ(p->GetValueNameFrom01(0, 0.5), KString("On"));
    p->SetValue(0, 0.3, true);
    EXPECT_EQ(info.boolValue.current, 0);
    EXPECT_EQ(p->GetValueName(0), KString("Off"));
    p->SetValue(0, 0.5, true);
    EXPECT_EQ(info.boolValue.current, 1);
    EXPECT_EQ(p->GetValueName(0), KString("On"));
    // A bool does not keep the position it was given: 0.5 was set, yet it reads back as 1.0.
    EXPECT_EQ(p->GetValue(0), 1.0);
    EXPECT_EQ(p->GetType(0), 4);
    EXPECT_EQ(p->GetDefaultValue(0), 0.5);
}

TEST(KParameter, GroupSwitch)
{
    // The group's state lives in this byte, so the test can watch SetValue write through the
    // descriptor's pointer.
    uint8_t on = 0;
    KParameterInfo info;
    info.InitGroup("Band 1", "band", &on);
    auto p = MakeFor(info);
    p->SetValue(0, 0.6, true);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(p->GetValueName(0), KString("On"));
    EXPECT_EQ(p->GetValueNameFrom01(0, 0.49), KString("Off"));
    EXPECT_EQ(p->GetType(0), 4);
}

TEST(KParameter, FloatTexts)
{
    KParameterInfo info = FloatInfo(-24, 24, 0);
    auto p = MakeFor(info);
    info.floatValue.current = 0.5;
    // Without a format string the number is written with six decimals.
    EXPECT_EQ(p->GetValueName(0), KString("0.500000"));
    info.format = "{+0.2} dB";
    info.floatValue.current = 1.5;
    EXPECT_EQ(p->GetValueName(0), KString("+1.50 dB"));
    // The text is for the position asked about, -24 + 0.25 * 48 = -12, not for the stored 1.5,
    // which must survive the call.
    EXPECT_EQ(p->GetValueNameFrom01(0, 0.25), KString("-12.00 dB"));
    EXPECT_EQ(info.floatValue.current, 1.5);

    KParameterInfo n = IntInfo(0, 100, 0);
    auto q = MakeFor(n);
    // -7 lies below the minimum, and the text shows it as it is: the position is clamped on
    // reading, the text is not.
    n.intValue.current = -7;
    EXPECT_EQ(q->GetValueName(0), KString("-7"));
    EXPECT_EQ(q->GetValueNameFrom01(0, 0.5), KString("50"));
}

TEST(KParameter, ParsingNeverChangesTheDescriptor)
{
    KParameterInfo info = FloatInfo(-24, 24, 0);
    info.floatValue.current = 6;
    auto p = MakeFor(info);
    // The typed 12 maps to (12 + 24) / 48 = 0.75. Unreadable text counts as 0, which in this range
    // is the middle and not the lower end.
    EXPECT_DOUBLE_EQ(p->ParseValueName(0, "12"), 0.75);
    EXPECT_EQ(info.floatValue.current, 6);
    EXPECT_DOUBLE_EQ(p->ParseValueName(0, "junk"), 0.5);  // read as 0

    // Through a conversion function, text it cannot read leaves the copy's
    // value, so the answer is the current position.
    info.conversion = DoublingConversion;
    // The function doubles 6 to 12, hence 0.75. For "junk" it leaves the value 6 in place, and (6
    // + 24) / 48 = 0.625.
    EXPECT_DOUBLE_EQ(p->ParseValueName(0, "6"), 0.75);
    EXPECT_DOUBLE_EQ(p->ParseValueName(0, "junk"), 0.625);
    EXPECT_EQ(info.floatValue.current, 6);
    EXPECT_EQ(p->GetValueName(0), KString("x6.0"));
    EXPECT_EQ(p->GetValueNameFrom01(0, 1.0), KString("x24.0"));
    EXPECT_EQ(info.floatValue.current, 6);
}

TEST(KParameter, InterpolationWritesTheInterpolatedMember)
{
    KParameterInfo info = FloatInfo(0, 10, 2);
    auto p = MakeFor(info);
    // Two flags are at work: FlagInterpolated says that the parameter takes part in interpolation,
    // FlagInterpolating that it is running now.
    EXPECT_FALSE(p->IsInterpolated(0));
    info.flags |= KParameterInfo::FlagInterpolated;
    EXPECT_TRUE(p->IsInterpolated(0));
    p->SetInterpolating(0, true);
    EXPECT_TRUE(info.HasFlag(KParameterInfo::FlagInterpolating));
    // Switching on copies the current value into the interpolated member, so the run starts from 2
    // and not from a stale number.
    EXPECT_EQ(info.floatValue.interpolated, 2);
    // While interpolating, the host's 0.5 goes to the interpolated member as 5 and the current
    // value stays 2. Once switched off, the same call writes the current value again.
    p->SetValue(0, 0.5, true);
    EXPECT_EQ(info.floatValue.current, 2);
    EXPECT_EQ(info.floatValue.interpolated, 5);
    p->SetInterpolating(0, false);
    EXPECT_FALSE(info.HasFlag(KParameterInfo::FlagInterpolating));
    p->SetValue(0, 0.5, true);
    EXPECT_EQ(info.floatValue.current, 5);

    KParameterInfo n = IntInfo(0, 10, 3);
    auto q = MakeFor(n);
    q->SetInterpolating(0, true);
    q->SetValue(0, 1.0, true);
    EXPECT_EQ(n.intValue.current, 3);
    EXPECT_EQ(n.intValue.interpolated, 10);
}

TEST(KParameter, SettingTellsTheEffectAndTheEditorUnlessSilent)
{
    CountingRegistry plugin;
    FakeEffect effect;
    KObject* editor = nullptr;
    KParameterInfo info = FloatInfo(0, 1, 0);
    auto* p = new ParameterFloatT<ParameterBase>();
    p->info = &info;
    p->effect = &effect;
    p->plugin = &plugin;
    // The adapter gets the address of the editor pointer, not the pointer itself, so it notices an
    // editor that is opened after the adapter was made.
    p->editorAddress = &editor;
    p->descriptorIndex = 7;
    // There is no delete for p in this test: registered adapters belong to the registry.
    plugin.RegisterAutomationAdapter(p);

    // A silent store changes the value but tells neither the effect nor the editor.
    p->SetValue(0, 0.5, true);
    EXPECT_TRUE(effect.changed.empty());
    EXPECT_EQ(plugin.GetEditorUpdateCount(), 0);

    p->SetValue(0, 0.6, false);
    // The effect hears the descriptor's index, 7, although this is the first adapter in the
    // registry.
    EXPECT_EQ(effect.changed, std::vector<int32_t>{7});
    EXPECT_EQ(effect.fullUpdates, 1);
    EXPECT_EQ(plugin.GetEditorUpdateCount(), 1);

    // The request for a full update depends on this flag. With it cleared, the store below leaves
    // the count at 1.
    info.flags &= ~static_cast<uint32_t>(KParameterInfo::FlagDeferredUpdate);
    p->SetValue(0, 0.7, false);
    EXPECT_EQ(effect.fullUpdates, 1);

    // Refresh only when the editor exists.
    plugin.UpdateEditorParameters();
    EXPECT_TRUE(effect.refreshed.empty());
    KEventTarget someEditor;
    editor = &someEditor;
    // The pointer is no longer null, so the refresh now reaches the effect, again with the
    // descriptor's index.
    p->UpdateEditor();
    EXPECT_EQ(effect.refreshed, std::vector<int32_t>{7});
}

TEST(KParameter, CustomParameterCallsItsCallbacksEvenWhenSilent)
{
    struct Listener : KEventTarget
    {
        void OnChange(KOnNotifyParams* params)
        {
            ++calls;
            sender = params->sender;
        }
        int calls = 0;
        KObject* sender = nullptr;
    };
    CountingRegistry plugin;
    KParameterInfo info;
    info.InitBool("Learn", "learn", "", false);
    // The factory registers the new adapter as well as returning it, and writes it back into the
    // descriptor's customParameter. The test therefore uses p without owning it.
    ParameterBaseCustom* p = KParameterFactory::CreateCustomParameter(plugin, info, "pre", 42);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(info.customParameter, p);
    EXPECT_EQ(p->order, 42);
    EXPECT_EQ(p->prefix, KString("pre"));
    EXPECT_EQ(plugin.GetAdapterCount(), 1);

    Listener listener;
    p->callbacks.AddHandler(&listener, &Listener::OnChange);
    // The callbacks run even on a silent store; the silent argument holds back the editor update,
    // not these.
    p->SetValue(0, 1.0, true);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.sender, p);
    EXPECT_EQ(info.boolValue.current, 1);
    // Storing the same value again still counts as a call, so the listener has heard two by now
    // and the store below makes the third.
    p->SetValue(0, 1.0, false);
    EXPECT_EQ(plugin.GetEditorUpdateCount(), 0);  // the change event has no handler
    Listener editor;
    // The editor update is requested only when the change event has a handler, so adding one makes
    // the next store that is not silent count.
    p->changeEvent.AddHandler(&editor, &Listener::OnChange);
    p->SetValue(0, 0.0, false);
    EXPECT_EQ(plugin.GetEditorUpdateCount(), 1);
    EXPECT_EQ(listener.calls, 3);

    KParameterInfo text;
    text.type = KParameterInfo::TypeString;
    // A string descriptor has no position on a 0..1 scale here, and the answer is null, which
    // callers must check for.
    EXPECT_EQ(KParameterFactory::CreateCustomParameter(plugin, text, "", 0), nullptr);
}

TEST(KParameterInfo, RandomizeFollowsTheSharedSequence)
{
    // Repeats the shared generator's step by hand, so the expected values can be worked out from
    // the same seed. The state must be a 32-bit unsigned number because the product relies on
    // wrapping. Dividing by 32767 makes exactly 1.0 a possible result.
    auto draw = [](uint32_t& x) {
        x = x * 214013u + 2531011u;
        return ((x >> 16) & 0x7FFF) / 32767.0;
    };
    KParameterInfo f = FloatInfo(-24, 24, 0);
    KSharedRandom::SetState(99);
    f.Randomize(false, 1.0);
    uint32_t x = 99;
    // With the full amount, 1.0, the old value plays no part and the draw spreads over the whole
    // range.
    EXPECT_DOUBLE_EQ(f.floatValue.current, -24 + draw(x) * 48);
    EXPECT_EQ(f.floatValue.committed, f.floatValue.current);

    f.floatValue.current = 0;
    f.flags |= KParameterInfo::FlagWholeNumbers;
    KSharedRandom::SetState(5);
    f.Randomize(false, 0.25);
    x = 5;
    // A smaller amount moves the value around its present position. From 0.5, an amount of 0.25
    // reaches 0.25 to 0.75, that is -12 to 12, and clamping holds it on the scale near the ends.
    // The flag for whole numbers then rounds the result.
    const double c = std::clamp(0.5 + draw(x) * 0.5 - 0.25, 0.0, 1.0);
    EXPECT_EQ(f.floatValue.current, std::floor(-24 + c * 48 + 0.5));

    KParameterInfo n = IntInfo(0, 10, 0);
    KSharedRandom::SetState(1234);
    n.Randomize(false, 1.0);
    x = 1234;
    EXPECT_EQ(n.intValue.current, static_cast<int32_t>(std::floor(draw(x) * 10 + 0.5)));

    KParameterInfo e = EnumInfo(ThreeNames, 3);
    KSharedRandom::SetState(4321);
    e.Randomize(false, 1.0);
    x = 4321;
    // A draw of exactly 1.0 would give index 3, one past the last name, so it is limited to 2.
    EXPECT_EQ(e.enumValue.current, std::min(2, static_cast<int32_t>(draw(x) * 3)));

    KParameterInfo b;
    b.InitBool("B", "b", "", false);
    KSharedRandom::SetState(8);
    b.Randomize(false, 0.2);  // small: unchanged, no draw
    EXPECT_EQ(KSharedRandom::GetState(), 8u);
    b.Randomize(false, 1.0);
    // A bool takes the lowest of the drawn bits instead of a fraction. The state is still 8, and
    // (8 * 214013 + 2531011) >> 16 is 64, an even number, so the expected value is 0.
    EXPECT_EQ(b.boolValue.current, ((8u * 214013u + 2531011u) >> 16) & 1u);

    KParameterInfo fixed = FloatInfo(0, 1, 0.5);
    fixed.flags &= ~static_cast<uint32_t>(KParameterInfo::FlagRandomizable);
    fixed.Randomize(false, 1.0);
    EXPECT_EQ(fixed.floatValue.current, 0.5);
    // The first argument overrides a cleared FlagRandomizable; with false, as above, the
    // descriptor is left alone.
    fixed.Randomize(true, 1.0);
    EXPECT_NE(fixed.floatValue.current, 0.5);
}

TEST(KParameterFactory, WalksTheListWithGroupsAndIndices)
{
    uint8_t bandOn = 1;
    // The list mixes descriptors that become adapters with ones that do not, so that positions in
    // the registry and indices in the list drift apart.
    KParameterInfo descriptors[8];
    descriptors[0].InitFloat("Gain", "gain", "", -24, 24, 0);
    descriptors[0].identifier1 = "Main";
    descriptors[0].identifier2 = "Gain";
    descriptors[0].order = 3;
    descriptors[1].InitInt("Hidden", "hidden", "", 0, 4, 0);
    descriptors[1].flags &= ~static_cast<uint32_t>(KParameterInfo::FlagExported);
    descriptors[2].InitGroup("Band 1", "band1", nullptr);  // only names the group
    descriptors[3].InitEnum("Mode", "mode", "", ThreeNames, 3, 0);
    // This group has a switch, so it becomes an adapter itself and is the first member of its own
    // group.
    descriptors[4].InitGroup("Band 2", "band2", &bandOn);
    descriptors[5].InitBool("Solo", "solo", "", false);
    // The flag ends the running group: Solo comes after Band 2 but must get an empty group name.
    descriptors[5].flags |= KParameterInfo::FlagNewGroup;
    descriptors[6].type = KParameterInfo::TypeString;
    descriptors[7].type = KParameterInfo::TypeNone;

    KParameterInfo further;
    further.InitFloat("Extra", "extra", "", 0, 1, 0.5);

    KParameterList list;
    list.descriptors = descriptors;
    list.count = 8;
    // The further list is read because this flag is set. Its descriptors are numbered on from the
    // main list, so Extra gets index 8.
    list.flags = KParameterList::FlagFurtherLists;
    list.further.Add(&further);

    CountingRegistry plugin;
    FakeEffect effect;
    KLock processing;
    KObject* editor = nullptr;
    KParameterFactory::IndexMap map;
    // A leftover entry, to show that the factory empties the map before filling it.
    map[99] = nullptr;
    KParameterFactory::CreateParameters(plugin, list, &effect, map, &editor, "KOrv", &processing);
    EXPECT_EQ(effect.GetParameterLock(), &processing);
    EXPECT_TRUE(plugin.hasTemporaryParameters);

    ASSERT_EQ(plugin.GetAdapterCount(), 5);
    EXPECT_EQ(map.size(), 5u);
    EXPECT_EQ(map.count(99), 0u);
    // Index 1 is missing because it is not exported, 2 because it has no switch, and 6 and 7
    // because of their types.
    const int32_t indices[5] = {0, 3, 4, 5, 8};
    const char* const groups[5] = {"", "Band 1", "Band 2", "", ""};
    const int32_t types[5] = {1, 3, 4, 4, 1};
    for (int k = 0; k < 5; ++k)
    {
        auto* p = dynamic_cast<ParameterBase*>(plugin.GetAdapter(k));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->descriptorIndex, indices[k]);
        EXPECT_EQ(map[indices[k]], p);
        EXPECT_EQ(p->groupName, KString(groups[k])) << k;
        EXPECT_EQ(p->GetType(0), types[k]);
        EXPECT_EQ(p->prefix, KString("KOrv"));
        // The adapter from the further list is the one marked temporary, which is also why the
        // registry's flag was set above.
        EXPECT_EQ(p->temporary, k == 4);
        EXPECT_EQ(p->effect, &effect);
    }
    EXPECT_EQ(plugin.GetAdapter(0)->order, 3);
    EXPECT_EQ(plugin.GetAdapter(0)->GetIdentifier(0), KString("Main - Gain"));
    // For Mode, whose identifiers are not set in this test, the answer is the name of its group.
    EXPECT_EQ(plugin.GetAdapter(1)->GetIdentifier(0), KString("Band 1"));
    EXPECT_EQ(plugin.GetAdapter(0)->GetName(0), KString("Gain"));
    // The index has to be rebuilt after registering and before the counts and host positions below
    // are used.
    plugin.RebuildAutomationIndex();
    EXPECT_EQ(plugin.GetTotalParameterCount(), 5);
    EXPECT_EQ(plugin.GetVisibleParameterCount(), 4);

    // Host changes travel to the descriptors through the registry.
    plugin.SetParameter(0, 0.75, false);
    EXPECT_EQ(descriptors[0].floatValue.current, 12);
    EXPECT_EQ(effect.changed, std::vector<int32_t>{0});
    // Position 2 in the registry is the switch of Band 2, which is descriptor 4. The host's number
    // must not be used as a descriptor index.
    plugin.SetParameter(2, 0.0, false);
    EXPECT_EQ(bandOn, 0);
}

TEST(KParameterFactory, UnknownTypeFails)
{
    KParameterInfo descriptors[2];
    descriptors[0].InitFloat("Gain", "gain", "", 0, 1, 0);
    descriptors[1].type = 8;  // 6 is the command button, which is made no parameter
    KParameterList list;
    list.descriptors = descriptors;
    list.count = 2;
    CountingRegistry plugin;
    KParameterFactory::IndexMap map;
    // A try block is used because the message is checked as well as the exception itself.
    try
    {
        KParameterFactory::CreateParameters(plugin, list, nullptr, map, nullptr, "", nullptr);
        FAIL() << "no exception";
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetMessage(), KString("Invalid plugin parameter type."));
    }
    // The valid descriptor came first and had its adapter before the bad one was reached; the
    // failure does not undo it.
    EXPECT_EQ(plugin.GetAdapterCount(), 1);  // what was made stays registered and owned
}

// The editor hears of every value a host stores, after the effect itself, and of no silent one.
TEST(KParameterFactory, StoredValuesReachTheEffectsEditorHook)
{
    struct Effect : FakeEffect
    {
        void ParameterValueStored(int32_t index) override
        {
            stored.push_back(index);
            // Notes how many change calls had come in by this moment. A count of 1 on the first
            // store proves that ParameterChanged ran before this hook.
            changedBefore = changed.size();
        }
        std::vector<int32_t> stored;
        size_t changedBefore = 0;
    } effect;
    KParameterInfo descriptors[2];
    descriptors[0].InitFloat("Gain", "gain", "", 0, 1, 0);
    descriptors[1].InitBool("Bypass", "bypass", "", false);
    KParameterList list;
    list.descriptors = descriptors;
    list.count = 2;
    CountingRegistry plugin;
    KParameterFactory::IndexMap map;
    KLock processing;
    KParameterFactory::CreateParameters(plugin, list, &effect, map, nullptr, "", &processing);
    // The map is keyed by descriptor index, so this is the Bypass switch.
    map[1]->SetValue(0, 1.0, false);
    EXPECT_EQ(descriptors[1].boolValue.current, 1);
    EXPECT_EQ(effect.stored, std::vector<int32_t>{1});
    EXPECT_EQ(effect.changedBefore, 1u);
    map[0]->SetValue(0, 0.5, true);  // silent: nobody hears of it
    EXPECT_EQ(effect.stored, std::vector<int32_t>{1});
    map[0]->SetValue(0, 0.5, false);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(effect.stored, (std::vector<int32_t>{1, 0}));
}

TEST(KParameterFactory, CommandButtonsGetNoHostParameter)
{
    KParameterInfo descriptors[3];
    descriptors[0].InitFloat("Gain", "gain", "", 0, 1, 0);
    // A command button is passed over without an error, whereas an unknown type makes the same
    // factory call throw.
    descriptors[1].type = KParameterInfo::TypeCommand;
    descriptors[1].name = "Reset";
    descriptors[2].InitBool("Bypass", "bypass", "", false);
    KParameterList list;
    list.descriptors = descriptors;
    list.count = 3;
    CountingRegistry plugin;
    KParameterFactory::IndexMap map;
    KParameterFactory::CreateParameters(plugin, list, nullptr, map, nullptr, "", nullptr);
    EXPECT_EQ(plugin.GetAdapterCount(), 2);
    EXPECT_EQ(map.count(1), 0u);
    // Bypass keeps index 2 although it is the second adapter, so an index from the map still fits
    // the descriptor array.
    EXPECT_EQ(map.count(2), 1u);  // indices stay the descriptors' own
}
