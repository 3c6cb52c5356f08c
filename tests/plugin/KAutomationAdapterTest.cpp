/*
 * Checks how adapters with several parameters are laid out on one row of host indices, and how
 * values, editor marks and interpolation data pass between adapters and registry. FakeAdapter
 * keeps its values in a vector and counts calls, while RecordingRegistry notes what would be sent
 * to the host. Adapters are registered first and the layout is read after RebuildAutomationIndex,
 * because later registrations, removals or changed interpolation flags show up in the index only
 * with the next rebuild. The randomizing test also depends on the process-wide state of
 * KSharedRandom, which it sets before each sequence it checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "common/KAllocationCounter.h"
#include "core/KException.h"
#include "io/KXMLItem.h"
#include "plugin/KAutomationAdapter.h"

namespace
{
// An adapter that keeps its values and counts what it is asked.
class FakeAdapter : public KAutomationAdapter
{
public:
    // Each value starts at 0.25. The flag behind deleted must outlive the adapter, since the
    // destructor writes to it; null means nobody wants to know.
    explicit FakeAdapter(int32_t n, int32_t ord = 0, bool* deleted = nullptr)
        : values(static_cast<size_t>(n), 0.25), deleted_(deleted)
    {
        // The count and order fields belong to the base class, so they are assigned here and not
        // in the initializer list.
        count = n;
        order = ord;
    }
    ~FakeAdapter() override
    {
        if (deleted_ != nullptr)
            *deleted_ = true;
    }
    void SetValue(int32_t index, double value, bool silent) override
    {
        ++setCalls;
        lastSilent = silent;
        values[static_cast<size_t>(index)] = value;
    }
    double GetValue(int32_t index) const override { return values[static_cast<size_t>(index)]; }
    KString GetName(int32_t index) const override { return KStringUtilsName(index); }
    // Only even local indices take part, so one adapter mixes interpolated and plain parameters:
    // with three values, 0 and 2 are interpolated and 1 is not.
    bool IsInterpolated(int32_t index) const override { return interpolated && index % 2 == 0; }
    bool IsRandomizable() const override { return randomizable; }
    void UpdateEditor() override { ++updates; }

    static KString KStringUtilsName(int32_t index)
    {
        KString s("p");
        // One digit is kept, so index 2 gives "p2" and index 12 would give "p2" as well.
        s.AppendChar(static_cast<char16_t>('0' + index % 10));
        return s;
    }

    std::vector<double> values;
    int setCalls = 0;
    bool lastSilent = false;
    bool interpolated = false;
    bool randomizable = true;
    int updates = 0;

private:
    bool* deleted_;
};

class RecordingRegistry : public KAutomationRegistry
{
public:
    // Calls are kept in order, which lets a test check both the host index and the sequence of
    // values.
    void SendAutomationToHost(int32_t hostIndex, double value) override { sent.emplace_back(hostIndex, value); }
    void PrepareDestroyTemporaryAdapters() override { ++prepared; }
    std::vector<std::pair<int32_t, double>> sent;
    int prepared = 0;
};

// The new adapter keeps the default owned flag, so the registry deletes it and the returned
// pointer is only borrowed. The index is not rebuilt here; the caller does that once all its
// adapters are in.
FakeAdapter* Add(RecordingRegistry& r, int32_t n, int32_t order = 0, bool* deleted = nullptr)
{
    auto* a = new FakeAdapter(n, order, deleted);
    a->plugin = &r;
    r.RegisterAutomationAdapter(a);
    return a;
}
}  // namespace

TEST(KAutomationRegistry, FirstIndicesAndEveryHostIndexMapsToItsAdapter)
{
    RecordingRegistry r;
    FakeAdapter* a[4] = {Add(r, 1), Add(r, 7), Add(r, 20), Add(r, 1)};
    r.RebuildAutomationIndex();
    // Each first index is the sum of the counts before it: 0, then 1, then 1 + 7 = 8, then 8 + 20
    // = 28. The last adapter adds one more, which makes 29 in total.
    const int32_t firsts[4] = {0, 1, 8, 28};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(a[k]->firstIndex, firsts[k]);
    EXPECT_EQ(r.GetTotalParameterCount(), 29);
    EXPECT_EQ(r.GetVisibleParameterCount(), 29);

    for (int32_t host = 0; host < 29; ++host)
    {
        // Finds the expected adapter by walking back to the last first index not above host. For
        // host 7 it passes 28 and 8 and stops at 1, so k is 1 and the local index is 6.
        int k = 3;
        while (firsts[k] > host)
            --k;
        int32_t local = -1;
        int32_t position = -1;
        ASSERT_EQ(r.FindAutomationAdapter(host, &local, &position), a[k]) << host;
        EXPECT_EQ(local, host - firsts[k]);
        EXPECT_EQ(position, k);
    }
    int32_t local = -1;
    EXPECT_EQ(r.FindAutomationAdapter(8, &local), a[2]);
    EXPECT_EQ(local, 0);
    // 27 is the last index of the adapter that starts at 8 and holds 20 values, so its local index
    // is 27 - 8 = 19; 28 already belongs to the next one.
    EXPECT_EQ(r.FindAutomationAdapter(27, &local), a[2]);
    EXPECT_EQ(local, 19);
}

TEST(KAutomationRegistry, EmptyAdaptersAreSteppedOver)
{
    RecordingRegistry r;
    FakeAdapter* first = Add(r, 2);
    Add(r, 0);
    FakeAdapter* third = Add(r, 3);
    r.RebuildAutomationIndex();
    int32_t local = -1;
    EXPECT_EQ(r.FindAutomationAdapter(1, &local), first);
    // The adapter with count 0 lies between the two but covers no host index, so index 2 must
    // reach the third adapter at its local index 0.
    EXPECT_EQ(r.FindAutomationAdapter(2, &local), third);
    EXPECT_EQ(local, 0);
}

TEST(KAutomationRegistry, HostIndexNoAdapterCoversIsRefusedWithoutEffect)
{
    // This registry has no adapters and was never rebuilt, so even index 0 must yield the
    // fallbacks: value 0.0, type 1 and default 0.5.
    RecordingRegistry empty;
    EXPECT_EQ(empty.FindAutomationAdapter(0), nullptr);
    EXPECT_EQ(empty.GetParameter(0), 0.0);
    EXPECT_EQ(empty.GetParameterType(0), 1);
    EXPECT_EQ(empty.GetParameterDefaultValue(0), 0.5);
    empty.SetParameter(0, 0.7, false);

    RecordingRegistry r;
    FakeAdapter* a = Add(r, 3);
    r.RebuildAutomationIndex();
    // Valid indices are 0 to 2. The list takes the neighbours on both sides, -1 and 3, and values
    // of large magnitude that a careless range computation could let through.
    for (int32_t bad : {-1, 3, 4, 1 << 30, -(1 << 30)})
    {
        r.SetParameter(bad, 0.9, false);
        r.SetParameterIfChanged(bad, 0.9, false);
        EXPECT_EQ(r.GetParameter(bad), 0.0);
        EXPECT_TRUE(r.GetParameterName(bad).IsEmpty());
        EXPECT_TRUE(r.GetParameterValueName(bad).IsEmpty());
        EXPECT_EQ(r.ParseParameterValueName(bad, "0.5"), 0.0);
        EXPECT_EQ(r.GetParameterType(bad), 1);
        EXPECT_EQ(r.GetParameterDefaultValue(bad), 0.5);
    }
    // Neither setter may have reached the adapter. The write to index 2 that follows shows that
    // the last valid index still works.
    EXPECT_EQ(a->setCalls, 0);
    r.SetParameter(2, 0.9, false);
    EXPECT_EQ(a->values[2], 0.9);
    EXPECT_EQ(r.GetParameterName(2), KString("p2"));
}

TEST(KAutomationRegistry, StableSortByOrder)
{
    RecordingRegistry r;
    r.sortAdapters = true;
    FakeAdapter* a = Add(r, 1, 5);
    FakeAdapter* b = Add(r, 2, 1);
    FakeAdapter* c = Add(r, 3, 5);
    FakeAdapter* d = Add(r, 4, 0);
    // By order the sequence is d (0), b (1), then a and c (both 5), where a stays ahead because it
    // was registered first. With counts 4, 2, 1 and 3 the first indices become 0, 4, 6 and 7.
    r.RebuildAutomationIndex();
    ASSERT_EQ(r.GetAdapterCount(), 4);
    EXPECT_EQ(r.GetAdapter(0), d);
    EXPECT_EQ(r.GetAdapter(1), b);
    EXPECT_EQ(r.GetAdapter(2), a);
    EXPECT_EQ(r.GetAdapter(3), c);
    EXPECT_EQ(d->firstIndex, 0);
    EXPECT_EQ(b->firstIndex, 4);
    EXPECT_EQ(a->firstIndex, 6);
    EXPECT_EQ(c->firstIndex, 7);
}

TEST(KAutomationRegistry, WithoutSortSwitchRegistrationOrderStays)
{
    RecordingRegistry r;
    FakeAdapter* a = Add(r, 1, 5);
    FakeAdapter* b = Add(r, 1, 0);
    // The orders 5 and 0 would swap the two adapters if sortAdapters were on; it is left at its
    // default here.
    r.RebuildAutomationIndex();
    EXPECT_EQ(r.GetAdapter(0), a);
    EXPECT_EQ(r.GetAdapter(1), b);
}

TEST(KAutomationRegistry, TemporaryAdaptersCountAndGo)
{
    RecordingRegistry r;
    bool ownedDeleted = false;
    bool keptDeleted = false;
    Add(r, 2);
    FakeAdapter* t1 = Add(r, 3, 0, &ownedDeleted);
    t1->temporary = true;
    // This adapter lives on the stack, so owned must be cleared before the registry drops it;
    // otherwise the registry would delete memory that did not come from new.
    FakeAdapter kept(4, 0, &keptDeleted);
    kept.temporary = true;
    kept.owned = false;
    kept.plugin = &r;
    r.RegisterAutomationAdapter(&kept);
    r.RebuildAutomationIndex();
    // The total is 2 + 3 + 4 = 9. The temporary adapters hold 7 of these, so 2 remain visible.
    EXPECT_EQ(r.GetTotalParameterCount(), 9);
    EXPECT_EQ(r.GetVisibleParameterCount(), 2);

    // Leaves a pending editor mark on an adapter that is about to be deleted, so that the removal
    // has to clear the mark too.
    r.NeedUpdateEditor(t1);
    r.DestroyTemporaryAutomationAdapters();
    EXPECT_EQ(r.prepared, 1);
    EXPECT_EQ(r.GetAdapterCount(), 1);
    EXPECT_TRUE(ownedDeleted);
    EXPECT_FALSE(keptDeleted);
    EXPECT_EQ(r.GetEditorUpdateCount(), 0);  // no pointer to a deleted adapter remains
    // Until the next rebuild, the old indices of the removed adapters are refused.
    EXPECT_EQ(r.FindAutomationAdapter(5), nullptr);
    // Only the permanent adapter with its two parameters is left to be indexed.
    r.RebuildAutomationIndex();
    EXPECT_EQ(r.GetTotalParameterCount(), 2);
}

TEST(KAutomationRegistry, ClearDeletesOwnedOnly)
{
    bool ownedDeleted = false;
    bool keptDeleted = false;
    // Declared outside the inner block so that it outlives the registry; its flag is then checked
    // after the registry is gone as well.
    FakeAdapter kept(1, 0, &keptDeleted);
    {
        RecordingRegistry r;
        Add(r, 1, 0, &ownedDeleted);
        kept.owned = false;
        r.RegisterAutomationAdapter(&kept);
        r.RebuildAutomationIndex();
        r.ClearAutomationAdapters();
        EXPECT_TRUE(ownedDeleted);
        EXPECT_EQ(r.GetAdapterCount(), 0);
        EXPECT_EQ(r.FindAutomationAdapter(0), nullptr);
    }
    EXPECT_FALSE(keptDeleted);
}

TEST(KAutomationRegistry, EditorUpdateOncePerAdapterInOrder)
{
    RecordingRegistry r;
    FakeAdapter* a = Add(r, 1);
    FakeAdapter* b = Add(r, 1);
    // Marking b twice must leave one entry, so three marks make a count of 2.
    r.NeedUpdateEditor(b);
    r.NeedUpdateEditor(a);
    r.NeedUpdateEditor(b);
    EXPECT_EQ(r.GetEditorUpdateCount(), 2);
    r.UpdateEditorParameters();
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(b->updates, 1);
    EXPECT_EQ(r.GetEditorUpdateCount(), 0);
    // The first call took the marks, so this one finds nothing to update and the counters stay at
    // 1.
    r.UpdateEditorParameters();
    EXPECT_EQ(b->updates, 1);
}

// The audio thread marks adapters for the editor: after the index is built that never allocates,
// also not after the editor took the marks.
TEST(KAutomationRegistry, MarkingForTheEditorAllocatesNothing)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";
    RecordingRegistry r;
    FakeAdapter* a = Add(r, 1);
    FakeAdapter* b = Add(r, 1);
    FakeAdapter* c = Add(r, 1);
    r.RebuildAutomationIndex();
    // The first round marks into the state left by the rebuild, the second into the state left by
    // UpdateEditorParameters. Both must already have room for all three adapters.
    for (int round = 0; round < 2; ++round)
    {
        KTestAllocations::Scope scope;
        r.NeedUpdateEditor(c);
        r.NeedUpdateEditor(a);
        r.NeedUpdateEditor(b);
        r.NeedUpdateEditor(a);
        // Read before UpdateEditorParameters runs, so only the marking is held to the rule of
        // making no allocation.
        EXPECT_EQ(scope.Made(), 0) << "round " << round;
        EXPECT_EQ(r.GetEditorUpdateCount(), 3);
        r.UpdateEditorParameters();
    }
    EXPECT_EQ(a->updates, 2);
}

TEST(KAutomationRegistry, InterpolationTableOnlyWhenSomethingIsInterpolated)
{
    RecordingRegistry r;
    FakeAdapter* a = Add(r, 2);
    FakeAdapter* b = Add(r, 3);
    r.RebuildAutomationIndex();
    EXPECT_TRUE(r.GetInterpolationTable().empty());

    b->interpolated = true;
    b->values = {0.1, 0.2, 0.3};
    r.RebuildAutomationIndex();
    const auto& table = r.GetInterpolationTable();
    // The table has one row per host index, 2 + 3 = 5, including rows that are not interpolated.
    // The second adapter starts at row 2, so its even local indices 0 and 2 are rows 2 and 4.
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[1].adapter, 0);
    EXPECT_EQ(table[2].adapter, 1);
    EXPECT_EQ(table[4].local, 2);
    ASSERT_EQ(r.GetInterpolatedPositions(), (std::vector<int32_t>{2, 4}));
    // The rebuild takes the adapter's current value as the last one, so a later comparison starts
    // from where the parameter really stands.
    EXPECT_DOUBLE_EQ(table[2].last, 0.1);
    EXPECT_DOUBLE_EQ(table[4].last, 0.3);
    EXPECT_FALSE(table[3].interpolated);
    (void)a;
}

// The block reads the interpolated values adapter by adapter: each value lands at its
// parameter's place in the interpolated order, whatever lies between the adapters, and the table
// made again after a change follows it.
TEST(KAutomationRegistry, InterpolatedValuesAreReadInTheOrderOfTheirPositions)
{
    RecordingRegistry r;
    FakeAdapter* a = Add(r, 3);
    Add(r, 2);  // nothing interpolated
    FakeAdapter* c = Add(r, 5);
    a->interpolated = c->interpolated = true;
    a->values = {0.1, 0.2, 0.3};
    c->values = {0.5, 0.6, 0.7, 0.8, 0.9};
    r.RebuildAutomationIndex();
    // The adapters start at host indices 0, 3 and 5. The even local indices give 0 and 2 for the
    // first, and 5, 7 and 9 for the third.
    ASSERT_EQ(r.GetInterpolatedPositions(), (std::vector<int32_t>{0, 2, 5, 7, 9}));
    EXPECT_EQ(r.ReadInterpolatedValues(), (std::vector<double>{0.1, 0.3, 0.5, 0.7, 0.9}));
    // No rebuild follows, so the read has to fetch the adapter's present value and not the one
    // noted in the table.
    c->values[4] = 0.05;
    EXPECT_EQ(r.ReadInterpolatedValues().back(), 0.05);

    a->interpolated = false;
    r.RebuildAutomationIndex();
    // With the first adapter switched off, the third one's values move to the front of the result;
    // 0.05 is the value written above.
    EXPECT_EQ(r.ReadInterpolatedValues(), (std::vector<double>{0.5, 0.7, 0.05}));
}

TEST(KAutomationAdapter, SendAutomationValueWithChangeAlwaysShowsAChange)
{
    RecordingRegistry r;
    Add(r, 1);
    FakeAdapter* a = Add(r, 3);
    r.RebuildAutomationIndex();
    a->SendAutomationValueWithChange(0, 0.0);
    a->SendAutomationValueWithChange(2, 0.5);
    ASSERT_EQ(r.sent.size(), 4u);
    EXPECT_EQ(r.sent[0].first, 1);
    // A nudged value goes out before the real one. At 0.0 there is no room below, so the nudge
    // goes up by 1e-10, while 0.5 is nudged down.
    EXPECT_DOUBLE_EQ(r.sent[0].second, 1e-10);
    EXPECT_EQ(r.sent[1].second, 0.0);
    EXPECT_EQ(r.sent[2].first, 3);
    EXPECT_DOUBLE_EQ(r.sent[2].second, 0.5 - 1e-10);
    EXPECT_EQ(r.sent[3].second, 0.5);
}

TEST(KAutomationAdapter, SendsUseFirstIndexAndCurrentValues)
{
    RecordingRegistry r;
    Add(r, 2);
    FakeAdapter* a = Add(r, 3);
    r.RebuildAutomationIndex();
    a->values = {0.1, 0.2, 0.3};
    a->SendAutomation(1);
    a->SendAutomationValue(2, 0.75);
    ASSERT_EQ(r.sent.size(), 2u);
    // The adapter starts at host index 2, so local index 1 is sent as 3 with the stored 0.2.
    // SendAutomationValue sends the value it is given instead of the stored one.
    EXPECT_EQ(r.sent[0], std::make_pair(3, 0.2));
    EXPECT_EQ(r.sent[1], std::make_pair(4, 0.75));
    r.sent.clear();
    // The answer is the number of values sent; they go to host indices 2, 3 and 4.
    EXPECT_EQ(a->SendAllAutomation(), 3);
    ASSERT_EQ(r.sent.size(), 3u);
    EXPECT_EQ(r.sent[2], std::make_pair(4, 0.3));

    FakeAdapter loose(2);
    EXPECT_EQ(loose.SendAllAutomation(), 0);
    loose.SendAutomationValueWithChange(0, 0.5);  // no plug-in: nothing, no crash
}

TEST(KAutomationAdapter, SendAllAutomationAnswersZeroAfterAFailure)
{
    class Failing : public RecordingRegistry
    {
    public:
        // Raises on the first value, so the exception has to be caught inside SendAllAutomation
        // for the test to get an answer at all.
        void SendAutomationToHost(int32_t, double) override { KRaise("host gone"); }
    };
    Failing r;
    FakeAdapter* a = new FakeAdapter(2);
    a->plugin = &r;
    r.RegisterAutomationAdapter(a);
    r.RebuildAutomationIndex();
    EXPECT_EQ(a->SendAllAutomation(), 0);
}

TEST(KAutomationAdapter, SetValueIfChangedSkipsEqualValues)
{
    FakeAdapter a(1);
    a.SetValueIfChanged(0, 0.25, false);
    EXPECT_EQ(a.setCalls, 0);
    // Even a difference of 1e-12 counts as a change, so near values are still passed on.
    a.SetValueIfChanged(0, 0.25 + 1e-12, false);
    EXPECT_EQ(a.setCalls, 1);
}

TEST(KAutomationAdapter, BaseDefaults)
{
    // Uses the base class itself, without a plug-in or overrides, to pin the defaults that derived
    // adapters inherit.
    KAutomationAdapter a;
    a.identifier = "id";
    EXPECT_EQ(a.count, 1);
    EXPECT_TRUE(a.owned);
    EXPECT_FALSE(a.temporary);
    EXPECT_EQ(a.GetType(0), 1);
    EXPECT_EQ(a.GetDefaultValue(0), 0.5);
    EXPECT_EQ(a.GetIdentifier(0), KString("id"));
    EXPECT_DOUBLE_EQ(a.ParseValueName(0, "0.375"), 0.375);
    EXPECT_EQ(a.ParseValueName(0, "abc"), 0.0);
    EXPECT_TRUE(a.IsRandomizable());
}

TEST(KAutomationAdapter, RandomizeFollowsTheSharedSequence)
{
    FakeAdapter a(3);
    a.values = {0.5, 0.0, 1.0};
    KSharedRandom::SetState(12345);
    // Strength 0.0 still calls SetValue once per parameter, with the silent flag set.
    a.Randomize(0.0);  // every value set to itself, silently
    EXPECT_EQ(a.values, (std::vector<double>{0.5, 0.0, 1.0}));
    EXPECT_EQ(a.setCalls, 3);
    EXPECT_TRUE(a.lastSilent);

    KSharedRandom::SetState(777);
    a.Randomize(1.0);
    uint32_t x = 777;
    for (int i = 0; i < 3; ++i)
    {
        // Repeats the generator step by hand; the unsigned arithmetic wraps at 32 bits. From 777
        // the state becomes 168819112, bits 16 to 30 give 2575, and 2575 / 32767 is about 0.0786.
        // At full strength the drawn number replaces the old value.
        x = x * 214013u + 2531011u;
        EXPECT_DOUBLE_EQ(a.values[static_cast<size_t>(i)], ((x >> 16) & 0x7FFF) / 32767.0);
    }

    KSharedRandom::SetState(777);
    a.values = {1.0, 0.0, 0.5};
    a.Randomize(0.25);
    x = 777;
    const double start[3] = {1.0, 0.0, 0.5};
    for (int i = 0; i < 3; ++i)
    {
        x = x * 214013u + 2531011u;
        const double u = ((x >> 16) & 0x7FFF) / 32767.0;
        // At strength 0.25 the value moves by at most 0.25 either way and is then clamped to 0..1.
        // The first value goes from 1.0 to about 1.0 + (0.0786 - 0.5) * 0.5 = 0.789.
        const double expected = std::min(1.0, std::max(0.0, start[i] + (u - 0.5) * 0.5));
        EXPECT_DOUBLE_EQ(a.values[static_cast<size_t>(i)], expected);
    }

    FakeAdapter fixed(2);
    fixed.randomizable = false;
    fixed.Randomize(1.0);
    EXPECT_EQ(fixed.setCalls, 0);
}
