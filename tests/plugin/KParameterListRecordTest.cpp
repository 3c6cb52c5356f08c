// The parameter list record as a new plug-in hands it out on operation 2.
#include <gtest/gtest.h>

#include <cstdint>

#include "plugin/KParameterInfo.h"
#include "plugin/KPlugin.h"

namespace
{

// EXPECT is used here and not ASSERT, so one wrong member does not hide the state of the others.
void ExpectFreshRecord(const KParameterList& list)
{
    EXPECT_EQ(list.flags, 0x22);
    for (const uint8_t b : list.moreFlags)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(list.descriptors, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.specials, nullptr);
    EXPECT_EQ(list.specialCount, 0);
    EXPECT_TRUE(list.further.IsEmpty());
    EXPECT_TRUE(list.furtherSpecials.IsEmpty());
    for (const int32_t w : list.words)
        EXPECT_EQ(w, 0);
    // Unlike the words above, the counts start at 1.
    for (const int32_t c : list.counts)
        EXPECT_EQ(c, 1);
    EXPECT_EQ(list.word, 0);
    EXPECT_EQ(list.spare, 0);
    // The pointer refers to a member of the same record. A plain memberwise copy would still point
    // into its source, so a fresh record has to point at its own state.
    EXPECT_EQ(list.activeProcessState, &list.processState);
    for (const double g : list.processState.channelGains)
        EXPECT_EQ(g, 1.0);
    EXPECT_EQ(list.index, -1);
    EXPECT_EQ(list.offset, 0);
    EXPECT_EQ(list.limit, INT32_MAX);
    for (const double g : list.gains)
        EXPECT_EQ(g, 1.0);
}

TEST(KParameterListRecord, StartsWithItsInitialValues)
{
    KParameterList list;
    ExpectFreshRecord(list);
    // Only bits 1 and 5 are set: neither the further lists nor the plug-in bit.
    EXPECT_EQ(list.flags & (KParameterList::FlagFurtherLists | KParameterList::FlagToPlugin), 0);
}

TEST(KParameterListRecord, EveryPluginHandsOutItsOwn)
{
    KPlugin first, second;
    // The result of Dispatch is cast back to a record pointer. The ASSERTs below compare it with
    // the plug-in's own member before anything reads through it.
    auto* a = reinterpret_cast<KParameterList*>(first.Dispatch(KPlugin::OpGetParameters, nullptr));
    auto* b = reinterpret_cast<KParameterList*>(second.Dispatch(KPlugin::OpGetParameters, nullptr));
    ASSERT_EQ(a, &first.parameters);
    ASSERT_EQ(b, &second.parameters);
    ExpectFreshRecord(*a);
    // Both plug-ins are alive here, so a shared record would show up as a pointer into the wrong
    // one.
    EXPECT_EQ(b->activeProcessState, &second.parameters.processState);
}

}  // namespace
