/*
 * Checks splitting, joining, cleaning, filtering and comparing of strings and string lists, mostly
 * with tables of inputs and expected results. Items turns a list into standard strings, so that a
 * result can be compared as a whole. Where texts are to be shared rather than copied, the tests
 * look at share counts or compare the raw texts.
 */
#include "core/KStringList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> Items(const KStringList& list)
{
    std::vector<std::string> out;
    for (const KString& s : list)
        out.push_back(s.ToUTF8());
    return out;
}

KStringList ListOf(std::initializer_list<const char*> texts)
{
    KStringList list;
    for (const char* t : texts)
        list.AppendCopy(KString::FromUTF8(t));
    return list;
}

using Strings = std::vector<std::string>;
// The largest int32_t, so no score can be above it.
constexpr int32_t Perfect = 2147483647;
}  // namespace

TEST(KStringSplitTest, AtACharacter)
{
    struct Case
    {
        const char* text;
        Strings expected;
    };
    // Separators at the start add no items: ",,x" gives only "x". After that each separator ends
    // an item, and an empty rest adds nothing: "a,," gives "a" and one empty item, not two.
    const Case cases[] = {
        {",a,,b,", {"a", "", "b"}},    {",,,", {}},        {"a", {"a"}},    {"", {}},
        {"a,b", {"a", "b"}},           {"a,,", {"a", ""}}, {"ab,", {"ab"}}, {",,x", {"x"}},
        {"a,,,b", {"a", "", "", "b"}},
    };
    for (const Case& c : cases)
    {
        KStringList literal;
        KString(c.text).Split(',', literal);
        EXPECT_EQ(Items(literal), c.expected) << c.text;
        KStringList heap;
        KString::FromAscii(c.text).Split(',', heap);
        EXPECT_EQ(Items(heap), c.expected) << c.text;
    }
}

TEST(KStringSplitTest, AppendsToWhatTheListHolds)
{
    KStringList list = ListOf({"x"});
    KString("a b").Split(' ', list);
    EXPECT_EQ(Items(list), (Strings{"x", "a", "b"}));
}

TEST(KStringSplitTest, ByTextWithoutRegardToCase)
{
    struct Case
    {
        const char* text;
        const char* separator;
        Strings expected;
    };
    // Unlike the split at a character, a separator at the start gives an empty item. An empty rest
    // is still dropped, so "----" gives two empty items, not three. An empty separator leaves the
    // text whole.
    const Case cases[] = {
        {"--a--B", "--", {"", "a", "B"}},
        {"aXXbxxc", "xx", {"a", "b", "c"}},
        {"a--", "--", {"a"}},
        {"----", "--", {"", ""}},
        {"abc", "", {"abc"}},
        {"", "--", {}},
        {"a-b", "--", {"a-b"}},
        {"one AND two and three", " and ", {"one", "two", "three"}},
    };
    for (const Case& c : cases)
    {
        KStringList list;
        KString::FromAscii(c.text).SplitByText(KString(c.separator), list);
        EXPECT_EQ(Items(list), c.expected) << c.text << " / " << c.separator;
    }
}

TEST(KStringListTest, JoinPutsTheSeparatorBetween)
{
    EXPECT_TRUE(KStringList().Join(KString(", ")).IsEmpty());
    EXPECT_EQ(ListOf({"a", "b", "c"}).Join(KString(", ")).ToUTF8(), "a, b, c");
    EXPECT_EQ(ListOf({"", ""}).Join(KString("/")).ToUTF8(), "/");

    KStringList one = ListOf({"only"});
    const KString joined = one.Join(KString("-"));
    EXPECT_EQ(joined.ToUTF8(), "only");
    EXPECT_EQ(joined.RawText(), one[0].RawText());  // a shared copy, not a new text
}

TEST(KStringListTest, SplitThenJoinGivesTheTextBack)
{
    // None of these begins or ends with a comma, because Split drops the empty item there: ",a"
    // would come back as "a".
    for (const char* text : {"a,b,c", "a,,b", "x"})
    {
        KStringList list;
        KString(text).Split(',', list);
        EXPECT_EQ(list.Join(KString(",")).ToUTF8(), text);
    }
}

TEST(KStringListTest, CleanWords)
{
    struct Case
    {
        Strings words;
        Strings expected;
    };
    // Words left empty by the cleaning are dropped, and a number joins the word before it. In {"",
    // "3", "4"} the 3 has nothing before it and stays, and the 4 joins it as "3 4".
    const Case cases[] = {
        {{"Band", "2", "Gain!"}, {"Band 2", "Gain"}},
        {{" Low ", "Cut-off"}, {"Low", "Cutoff"}},
        {{"!", "2"}, {"2"}},  // the number is first once '!' is gone
        {{"", "3", "4"}, {"3 4"}},
        {{"Band", "1", "2"}, {"Band 1 2"}},
        {{"\xC3\xA9", "(dB)"}, {"dB"}},  // only ASCII letters and digits stay
        {{"B\tand", "0"}, {"Band 0"}},
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        KStringList list;
        for (const std::string& w : c.words)
            list.AppendCopy(KString::FromUTF8(w));
        list.CleanWords();
        EXPECT_EQ(Items(list), c.expected);
        EXPECT_EQ(list.Capacity(), KStringList::TargetCapacity(list.Count()));
    }
}

TEST(KStringListTest, WordOverlap)
{
    struct Case
    {
        const char* a;
        const char* b;
        int32_t expected;
    };
    // From each word of the first text the longest run also found in the second counts with the
    // square of its length. "Low Gain" against "Low Gain X" has 2 words from Low and 1 from Gain:
    // 4 + 1 = 5. The order of the texts matters: an empty first one is perfect, an empty second
    // one scores 0.
    const Case cases[] = {
        {"Band 1 Gain", "Gain Band 1", Perfect},
        {"Low Gain", "High Gain", 1},
        {"", "Anything", Perfect},
        {"!!", "Anything", Perfect},  // no words once cleaned
        {"Gain", "", 0},
        {"Band 2 Gain Q", "Band 2 Gain", 5},  // run of 2 (4) + run of 1 (1)
        {"low gain", "LOW GAIN X", 5},        // runs match without case; the perfect test does not
        {"Low Gain", "Low Gain X", 5},
        {"Gain", "gain", 1},          // equal without case only: not perfect
        {"a b c", "c b a", Perfect},  // the same words in any order
        {"a b c", "c b a d", 3},
        {"a b c d", "x a b c d y", 30},      // 16 + 9 + 4 + 1
        {"Band 3 Freq", "Band 13 Freq", 1},  // 'Band 3' and 'Band 13' differ
    };
    for (const Case& c : cases)
        EXPECT_EQ(KString::FromAscii(c.a).WordOverlap(KString::FromAscii(c.b)), c.expected) << c.a << " | " << c.b;
}

// Long repeated texts score by sums of squares; the sum must stay a number
// below the perfect score instead of overflowing.
TEST(KStringListTest, WordOverlapOfLongTextsStaysBelowPerfect)
{
    std::string a, b;
    for (int i = 0; i < 3000; ++i)
        a += "x ";
    // The extra "y" rules out a perfect match. The runs are 3000, 2999 and so on down to 1, whose
    // squares add up to 9,004,500,500, far above the int32_t limit.
    b = a + "y";
    const int32_t score = KString::FromAscii(a.c_str()).WordOverlap(KString::FromAscii(b.c_str()));
    EXPECT_EQ(score, Perfect - 1);
}

TEST(KStringListTest, CopiesShareAndRemovalsRelease)
{
    const KString text = KString::FromAscii("shared");
    KStringList list;
    list.AppendCopy(text);
    list.AppendCopy(text);
    list.AppendCopy(text);
    {
        KStringList copy(list);
        // One for text itself, three in list and three in copy.
        EXPECT_EQ(text.ShareCount(), 7);
        EXPECT_EQ(copy.Capacity(), 4);
    }
    EXPECT_EQ(text.ShareCount(), 4);
    list.RemoveAt(0);
    EXPECT_EQ(text.ShareCount(), 3);
    try
    {
        // Two items are left, so index 2 is the first one out of range; the failed call must leave
        // both in place.
        list.RemoveAt(2);
        ADD_FAILURE() << "no exception";
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetMessage().ToUTF8(), "Index out of range.");
        EXPECT_EQ(e.GetCode(), 0);
    }
    EXPECT_EQ(list.Count(), 2);
    list.Truncate(1);
    EXPECT_EQ(text.ShareCount(), 2);
    list.Release();
    EXPECT_EQ(text.ShareCount(), 1);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(KStringListTest, InsertSortedKeepsCaseInsensitiveOrder)
{
    KStringList list = ListOf({"alpha", "Delta"});
    EXPECT_EQ(list.InsertSorted(KString("charlie")), 1);
    // An equal item goes before the one already there, so "DELTA" takes index 2 and "Delta" moves
    // to 3.
    EXPECT_EQ(list.InsertSorted(KString("DELTA")), 2);
    EXPECT_EQ(list.InsertSorted(KString("echo")), 4);
    EXPECT_EQ(Items(list), (Strings{"alpha", "charlie", "DELTA", "Delta", "echo"}));
}

TEST(KFilterCharsTest, KeepsWhatTheFilterAccepts)
{
    KString text = KString::FromAscii("Gain (dB)! 2");
    KFilterChars(text, KCharFilter::AlphaStrictFilter);
    EXPECT_EQ(text.ToUTF8(), "GaindB2");
    // The filter judges single characters, not the number as a whole: the 'e' goes, while sign,
    // point and digits stay.
    KString digits = KString::FromAscii("-1.5e3");
    KFilterChars(digits, KCharFilter::FloatFilter);
    EXPECT_EQ(digits.ToUTF8(), "-1.53");
    KString none = KString::FromAscii("!?");
    KFilterChars(none, KCharFilter::AlphaStrictFilter);
    EXPECT_TRUE(none.IsEmpty());

    // Nothing dropped: the text stays shared as it was.
    const KString shared = KString::FromAscii("abc");
    KString copy = shared;
    KFilterChars(copy, KCharFilter::LettersFilter);
    EXPECT_EQ(copy.RawText(), shared.RawText());
    // A null filter leaves the text as it is.
    KFilterChars(copy, nullptr);
    EXPECT_EQ(copy.ToUTF8(), "abc");
}
