#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "plugin/KValueCallback.h"

namespace
{

struct Call
{
    int32_t userWord;
    int32_t request;
    int32_t kinds[KPluginCallArgs::SlotCount];
    intptr_t values[KPluginCallArgs::SlotCount];
};

std::vector<Call> calls;

intptr_t Record(int32_t userWord, int32_t request, KPluginCallArgs* args)
{
    Call c{userWord, request, {}, {}};
    for (int i = 0; i < KPluginCallArgs::SlotCount; ++i)
    {
        c.kinds[i] = args->GetKind(i);
        c.values[i] = args->GetValue(i);
    }
    calls.push_back(c);
    return 0;
}

KPluginCallArgs* seen = nullptr;

intptr_t Throw(int32_t, int32_t, KPluginCallArgs* args)
{
    seen = args;
    throw std::runtime_error("callback failed");
}

TEST(KValueCallback, WithoutAFunctionNothingIsCalled)
{
    calls.clear();
    KValueCallback none;
    none.userWord = 77;
    KInvokeValueCallback(none, 5);
    EXPECT_TRUE(calls.empty());
}

TEST(KValueCallback, PassesUserWordRequestFourAndTheValueInTheFirstSlot)
{
    const struct
    {
        int32_t userWord;
        int32_t value;
    } cases[] = {{0, 0}, {12345, 3}, {-1, -7}, {INT32_MAX, INT32_MIN}};
    for (const auto& c : cases)
    {
        calls.clear();
        KValueCallback notifier;
        notifier.function = Record;
        notifier.userWord = c.userWord;
        KInvokeValueCallback(notifier, c.value);
        ASSERT_EQ(calls.size(), 1u);
        const Call& got = calls[0];
        EXPECT_EQ(got.userWord, c.userWord);
        EXPECT_EQ(got.request, 4);
        EXPECT_EQ(got.kinds[0], KPluginCallArgs::KindValue);
        EXPECT_EQ(got.values[0], c.value);
        for (int i = 1; i < KPluginCallArgs::SlotCount; ++i)
        {
            EXPECT_EQ(got.kinds[i], KPluginCallArgs::KindEmpty) << i;
            EXPECT_EQ(got.values[i], 0) << i;
        }
    }
}

TEST(KValueCallback, OneCallPerReport)
{
    calls.clear();
    KValueCallback notifier{Record, 9};
    for (int32_t v = 0; v < 5; ++v)
        KInvokeValueCallback(notifier, v);
    ASSERT_EQ(calls.size(), 5u);
    for (int32_t v = 0; v < 5; ++v)
        EXPECT_EQ(calls[static_cast<size_t>(v)].values[0], v);
}

TEST(KValueCallback, AnExceptionOfTheFunctionReachesTheCaller)
{
    seen = nullptr;
    KValueCallback notifier{Throw, 1};
    EXPECT_THROW(KInvokeValueCallback(notifier, 2), std::runtime_error);
    EXPECT_NE(seen, nullptr);
}

}  // namespace
