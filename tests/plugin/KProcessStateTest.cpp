/*
 * Checks the starting contents of a KProcessState, the way NextPeriod closes one period and opens
 * the next, and who deletes the heap objects that a state or a content list points to. Ownership
 * shows from outside: a counter raised by a destructor stands for the state's owned object, and
 * the use count of a shared record stands for the list entries.
 */
#include <gtest/gtest.h>

#include "core/KObject.h"
#include "plugin/KContentData.h"
#include "plugin/KProcessState.h"

namespace
{
// Adds one to the caller's counter when destroyed, so the counter must outlive the object.
class Tracked : public KObject
{
public:
    explicit Tracked(int* deleted) : deleted_(deleted) {}
    ~Tracked() override { ++*deleted_; }

private:
    int* deleted_;
};
}  // namespace

TEST(KProcessState, StartsClearedWithUnitGains)
{
    KProcessState state;
    EXPECT_EQ(state.leading, 0);
    for (const KProcessState::Period& p : state.periods)
    {
        EXPECT_EQ(p.flag, 0);
        EXPECT_EQ(p.count, 0);
        EXPECT_EQ(p.limit, 0);
        EXPECT_EQ(p.previous, 0.0);
        EXPECT_EQ(p.current, 0.0);
    }
    for (int32_t s : state.separators)
        EXPECT_EQ(s, 0);
    EXPECT_EQ(state.word, 0);
    EXPECT_EQ(state.owned, nullptr);
    for (double g : state.channelGains)
        EXPECT_EQ(g, 1.0);
    EXPECT_EQ(state.trailing0, 0);
    EXPECT_EQ(state.trailing1, 0);
    EXPECT_EQ(state.trailing2, 1);
    EXPECT_EQ(state.trailing3, 0);
    EXPECT_EQ(state.trailing4, 1);
}

TEST(KProcessState, NextPeriodKeepsTheFlagOnlyWhenTheCountReachedItsLimit)
{
    KProcessState state;
    struct Case
    {
        int32_t count;
        int32_t limit;
        int32_t flagAfter;
    };
    // The flag survives when count >= limit, so 6 of 5 keeps it and 4 of 5 clears it. A limit of 0
    // is reached by a count of 0 but not by -1.
    const Case cases[] = {{5, 5, 1}, {6, 5, 1}, {4, 5, 0}, {0, 0, 1}, {-1, 0, 0}};
    for (int i = 0; i < 4; ++i)
    {
        KProcessState::Period& p = state.periods[i];
        p.flag = 1;
        p.count = cases[i].count;
        p.limit = cases[i].limit;
        // Differs from each current value, so the check after NextPeriod proves that current was
        // copied into previous.
        p.previous = -1.0;
        p.current = 0.25 * (i + 1);
    }
    state.NextPeriod();
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const KProcessState::Period& p = state.periods[i];
        EXPECT_EQ(p.flag, cases[i].flagAfter);
        EXPECT_EQ(p.count, 0);
        EXPECT_EQ(p.limit, cases[i].limit);
        EXPECT_EQ(p.previous, 0.25 * (i + 1));
        EXPECT_EQ(p.current, 0.25 * (i + 1));
    }
    // The fifth case on its own.
    state.periods[0].flag = 1;
    state.periods[0].count = cases[4].count;
    state.periods[0].limit = cases[4].limit;
    state.NextPeriod();
    EXPECT_EQ(state.periods[0].flag, 0);
}

TEST(KProcessState, ResetChannelGainsAndOwnedObject)
{
    int deleted = 0;
    {
        KProcessState state;
        for (double& g : state.channelGains)
            g = 0.1;
        state.ResetChannelGains();
        for (double g : state.channelGains)
            EXPECT_EQ(g, 1.0);
        // The state takes ownership: leaving the scope must delete the object exactly once.
        state.owned = new Tracked(&deleted);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(KProcessState, ContentListClearingDropsOrKeepsTheRecords)
{
    KContentDataRef shared(KString("text"), KContentDataRef::ValueDisplayWord);
    EXPECT_EQ(shared.UseCount(), 1);

    KList<KContentDataRef*> list;
    list.Add(new KContentDataRef(shared));
    list.Add(new KContentDataRef(shared));
    // The two heap copies share one record with the local handle: 1 + 2 = 3.
    EXPECT_EQ(shared.UseCount(), 3);
    KClearContentDataList(list, false);
    EXPECT_EQ(shared.UseCount(), 1);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);

    KContentDataRef* kept = new KContentDataRef(shared);
    list.Add(kept);
    // With true the list forgets its pointers without deleting them, so the test must delete the
    // entry itself.
    KClearContentDataList(list, true);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(shared.UseCount(), 2) << "kept records stay alive";
    delete kept;
}
