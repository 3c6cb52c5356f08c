/*
 * Exercises a string that exists in two forms: a reference to an 8-bit literal, or a shared,
 * counted heap block of 16-bit units. Table-driven tests often run one case through both forms and
 * expect the same text. Others look at raw memory, block addresses, capacities and share counts to
 * pin down layout, growth and copy on write, including under several threads. The remaining tests
 * cover byte and Unicode conversions, the buffering builder, comparison and hashing, and requests
 * too large to serve. Small helpers build the inputs and turn results into std::u16string for
 * comparison.
 */
#include "core/KString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/KChar.h"

namespace
{
// A heap copy of an 8-bit text (bytes sign-extended like a literal).
KString Heap(const char* text) { return KString::FromAscii(text); }

// For characters that an 8-bit text can't express, since its bytes are sign-extended.
KString U(const char16_t* text) { return KString::FromUTF16(text); }

std::u16string S(const KString& s) { return s.ToU16String(); }

// Both forms of the same input: the literal itself and a heap copy.
std::vector<KString> BothForms(const char* literal) { return {KString(literal), Heap(literal)}; }

// Reads a 32-bit header field that lies in front of the text. Valid for heap strings only: a
// literal has no header, and the read would hit unrelated memory.
int32_t WordBefore(const KString& s, int bytesBefore)
{
    int32_t v;
    std::memcpy(&v, static_cast<const char*>(s.RawText()) - bytesBefore, sizeof v);
    return v;
}
}  // namespace

// ---------------------------------------------------------------- layout

TEST(KString, IsThreeWordsTextLengthFlagsInThisOrder)
{
    // A pointer, a 4-byte length and 4 bytes for flags with padding: 16 bytes where pointers take
    // 8.
    static_assert(sizeof(KString) == sizeof(void*) + 8);
    static const char literal[] = "Hello";
    for (const KString& s : {KString(literal), Heap("Hello")})
    {
        unsigned char raw[sizeof(KString)];
        // Copies the object's own bytes, so the positions of the fields are checked without going
        // through the accessors meant to agree with them.
        std::memcpy(raw, &s, sizeof raw);
        const void* text;
        int32_t length;
        std::memcpy(&text, raw, sizeof text);
        std::memcpy(&length, raw + sizeof(void*), sizeof length);
        // The flags byte follows the length, at offset 12 with 8-byte pointers; its lowest bit
        // marks a literal.
        uint8_t flags = raw[sizeof(void*) + 4];
        EXPECT_EQ(text, s.RawText());
        EXPECT_EQ(length, 5);
        EXPECT_EQ(flags & 1, s.IsLiteral() ? 1 : 0);
    }
}

TEST(KString, HeapBlockHoldsCapacityThenCountBeforeTheUnits)
{
    KString a = Heap("abcdef");
    EXPECT_EQ(WordBefore(a, 8), 32);  // 2 * 7 + 8 = 22 -> 32
    EXPECT_EQ(WordBefore(a, 4), 1);
    // The copy raises the count in the shared block, so the change is visible through a as well.
    KString b(a);
    EXPECT_EQ(WordBefore(a, 4), 2);
    EXPECT_EQ(a.ShareCount(), 2);
    EXPECT_EQ(a.BlockCapacity(), 32);
    // Units are 16-bit, zero-terminated.
    const char16_t* u = a.Units();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u[0], u'a');
    EXPECT_EQ(u[6], 0);
}

TEST(KString, LiteralIsReferencedNotCopied)
{
    // Static, because the string keeps just the pointer and the characters must outlive it.
    static const char literal[] = "Hello";
    KString s(literal);
    EXPECT_TRUE(s.IsLiteral());
    EXPECT_EQ(s.RawText(), static_cast<const void*>(literal));
    EXPECT_EQ(s.Length(), 5);
    EXPECT_EQ(s.BlockCapacity(), 0);

    KString copy(s);  // three words copied
    EXPECT_EQ(copy.RawText(), static_cast<const void*>(literal));
    EXPECT_TRUE(copy.IsLiteral());

    // The first change moves the text into a block of its own: 6 units and the zero need 2 * 7 + 8
    // = 22 bytes, rounded up to 32. The literal and the other reference to it stay as they were.
    s.Append("!");
    EXPECT_FALSE(s.IsLiteral());
    EXPECT_EQ(s.BlockCapacity(), 32);
    EXPECT_EQ(s.ShareCount(), 1);
    EXPECT_EQ(S(s), u"Hello!");
    EXPECT_STREQ(literal, "Hello");
    EXPECT_EQ(S(copy), u"Hello");
}

TEST(KString, NullAndEmptyGiveTheEmptyLiteral)
{
    // The casts choose the overload for a null pointer. The strings all come out as a literal of
    // length 0 whose character 0 reads as 0.
    for (const KString& s : {KString(), KString(static_cast<const char*>(nullptr)),
                             KString(static_cast<const char*>(nullptr), KString::CopyText), KString::FromAscii(nullptr),
                             KString::FromWide(static_cast<const char16_t*>(nullptr)), KString::FromUTF16(nullptr)})
    {
        EXPECT_TRUE(s.IsLiteral());
        EXPECT_EQ(s.Length(), 0);
        EXPECT_EQ(s.CharAt(0), 0);
    }
    KString h = Heap("abc");
    // Clear gives up the block and returns to the empty literal, unlike Delete, which keeps the
    // block even at length 0.
    h.Clear();
    EXPECT_TRUE(h.IsLiteral());
    EXPECT_EQ(h.Length(), 0);
    KString e = Heap("abc");
    KEmptyString(e);
    EXPECT_TRUE(e.IsLiteral());
}

TEST(KString, CopyingConstructorCopiesIntoABlock)
{
    char buffer[] = "temp";
    KString s(buffer, KString::CopyText);
    // Changing the source afterwards shows that the text was copied; a string that merely referred
    // to the buffer would now read "Xemp".
    buffer[0] = 'X';
    EXPECT_FALSE(s.IsLiteral());
    EXPECT_EQ(S(s), u"temp");
}

// ---------------------------------------------------------------- sign extension

TEST(KString, EightBitTextIsSignExtendedEverywhere)
{
    // Split in two because 'A' is a hex digit and would otherwise be taken into the \x escape.
    static const char literal[] = "\xE9"
                                  "A";
    KString lit(literal);
    // The byte 0xE9 is -23 as a signed char, and -23 in 16 bits is 0xFFE9, not the Latin-1 value
    // 0x00E9. The ways of reaching 16-bit units below must agree on this, or equal texts in
    // different forms would compare as different.
    EXPECT_EQ(lit.CharAt(0), 0xFFE9);
    EXPECT_EQ(lit.CharAt(1), u'A');

    EXPECT_EQ(KString::FromAscii("\xE9").CharAt(0), 0xFFE9);

    KString appended = Heap("x");
    appended.Append("\xE9");
    EXPECT_EQ(appended.CharAt(1), 0xFFE9);

    // Reserve turns the literal into a block, so the widening happens on that path too.
    KString reserved(literal);
    reserved.Reserve(10);
    EXPECT_FALSE(reserved.IsLiteral());
    EXPECT_EQ(reserved.Units()[0], 0xFFE9);

    KString heapForm(literal);
    heapForm.Append("");
    // Appending a character forces the block form even if the empty append leaves the literal
    // alone.
    heapForm.AppendChar(u'B');
    // Narrowing keeps the low 8 bits, so 0xFFE9 turns back into 0xE9. Without the terminating zero
    // the size is 3.
    KByteBufferRef bytes = heapForm.ToPlainBytes(false);
    ASSERT_EQ(bytes.Size(), 3);
    EXPECT_EQ(bytes.Data()[0], 0xE9);
    EXPECT_EQ(bytes.Data()[1], 'A');
    EXPECT_EQ(KChar::FromByte('\x80'), 0xFF80);
}

// ---------------------------------------------------------------- capacity

TEST(KString, CapacityRule)
{
    // Lengths first..last share one block size: the smallest power of two, at least 16, that holds
    // 2 * (n + 1) + 8 bytes. Length 3 needs exactly 16; length 4 needs 18 and takes 32.
    struct Case
    {
        int first, last, bytes;
    };
    for (Case c : {Case{0, 3, 16}, Case{4, 11, 32}, Case{12, 27, 64}, Case{28, 59, 128}, Case{60, 123, 256}})
    {
        for (int n = c.first; n <= c.last; ++n)
        {
            EXPECT_EQ(KStringCapacityFor(n), c.bytes) << n;
            std::string text(static_cast<size_t>(n), 'x');
            EXPECT_EQ(KString::FromAscii(text.c_str()).BlockCapacity(), c.bytes) << n;
        }
    }
}

TEST(KString, AppendGrowsByTheRuleAndNeverShrinks)
{
    // An empty text made this way still owns a block of 16 bytes, so growth is followed from the
    // smallest size.
    KString s = Heap("");
    for (int n = 1; n <= 300; ++n)
    {
        s.AppendChar(u'a');
        EXPECT_EQ(s.BlockCapacity(), KStringCapacityFor(n));
    }
    int32_t cap = s.BlockCapacity();
    // The 10 characters left would fit in 32 bytes, but the block keeps the 1024 it reached at
    // length 300.
    s.Delete(0, 290);
    EXPECT_EQ(s.Length(), 10);
    EXPECT_EQ(s.BlockCapacity(), cap);
    s.Trim();
    // The count runs past the end and is cut to the 10 characters there are.
    s.Delete(0, 100);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_FALSE(s.IsLiteral());  // keeps its block
    EXPECT_EQ(s.BlockCapacity(), cap);
}

// ---------------------------------------------------------------- copy on write

TEST(KString, CopySharesAndChangeDetaches)
{
    KString a = Heap("shared");
    KString b(a);
    EXPECT_EQ(a.RawText(), b.RawText());
    EXPECT_EQ(a.ShareCount(), 2);

    // The append has to move b to a new block first, because writing into the shared one would
    // change a too. Both counts end at 1.
    b.Append("!");
    EXPECT_NE(a.RawText(), b.RawText());
    EXPECT_EQ(S(a), u"shared");
    EXPECT_EQ(S(b), u"shared!");
    EXPECT_EQ(a.ShareCount(), 1);
    EXPECT_EQ(b.ShareCount(), 1);

    KString c;
    c = a;
    EXPECT_EQ(a.ShareCount(), 2);
    // Clearing one holder gives back its share and leaves the text of the other alone.
    c.Clear();
    EXPECT_EQ(a.ShareCount(), 1);
}

TEST(KString, EveryChangeOfASharedStringLeavesTheOtherAlone)
{
    using Change = void (*)(KString&);
    // Lambdas without captures convert to plain function pointers, so a new changing method is
    // covered by adding one entry here.
    const Change changes[] = {
        [](KString& s) { s.Append("x"); },
        [](KString& s) { s.Append(KString("y")); },
        [](KString& s) { s.AppendChar(u'z'); },
        [](KString& s) { s.AppendRepeated(u'-', 3); },
        [](KString& s) { s.AppendNewLine(); },
        [](KString& s) { s.InsertChar(1, u'#'); },
        [](KString& s) { s.Insert(2, KString("ins")); },
        [](KString& s) { s.Delete(0, 2); },
        [](KString& s) { s.ReplaceChar(u'a', KString("AA")); },
        [](KString& s) { s.ReplaceNoCase(KString("B"), KString("bee")); },
        [](KString& s) { s.BlanksToSpaces(); },
        [](KString& s) { s.Trim(); },
        [](KString& s) { s.TrimLeft(); },
        [](KString& s) { s.TrimRight(); },
        [](KString& s) { s.TrimLeftDigits(); },
        [](KString& s) { s.TrimRightDigits(); },
        [](KString& s) { s.RemoveControlChars(); },
        [](KString& s) { s.RemoveBlanks(); },
        [](KString& s) { s.Reserve(100); },
        [](KString& s) { s.AssignUTF16Bytes(KString("q").ToUTF16Bytes(false)); },
    };
    for (Change change : changes)
    {
        // The text has blanks at both ends, digits, a tab, a control character and the letters a
        // and b, so the trims, removals and replacements in the table have something to change.
        KString original = Heap(" 1ab\tc\x01 2 ");
        std::u16string before = S(original);
        KString copy(original);
        change(copy);
        EXPECT_EQ(S(original), before);
        // Either the operation left both on one block, with count 2, or it detached, with count 1.
        // Another number would mean a share lost or kept too long.
        EXPECT_EQ(original.ShareCount(), copy.RawText() == original.RawText() ? 2 : 1);
    }
}

TEST(KString, SelfAssignmentKeepsTextAndCount)
{
    KString a = Heap("self");
    KString& alias = a;
    // With a count of 1, releasing the old block before taking the new one would free the text
    // being assigned.
    a = alias;
    EXPECT_EQ(S(a), u"self");
    EXPECT_EQ(a.ShareCount(), 1);
    // A move onto itself must not empty the string, although a move normally leaves its source as
    // the empty literal.
    a = std::move(alias);
    EXPECT_EQ(S(a), u"self");
}

TEST(KString, AppendAndInsertOfItself)
{
    KString a = Heap("ab");
    // The source is the block being outgrown: 2 characters fit in 16 bytes, 4 need 18. The old
    // units must stay readable until they have been copied.
    a.Append(a);
    EXPECT_EQ(S(a), u"abab");
    // Here the 8 resulting characters still fit in 32 bytes, so shifting the tail in place could
    // overwrite the text being inserted.
    a.Insert(1, a);
    EXPECT_EQ(S(a), u"aababbab");
    KString b = Heap("xy");
    // The replacement itself contains 'x'. The scan goes on behind the inserted text, so it ends
    // with one replacement.
    b.ReplaceChar(u'x', b);
    EXPECT_EQ(S(b), u"xyy");
    KString c = Heap("cd");
    // For a heap string these bytes are a view of its own units, so they must be read before the
    // block is given up or overwritten.
    c.AssignUTF16Bytes(c.ToUTF16Bytes(true));
    EXPECT_EQ(S(c), u"cd");
}

TEST(KString, CopiesAcrossThreadsCountAtomically)
{
    const KString original = Heap("a text shared between threads");
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Threads may share a block but not one KString object. Each moves its string out of its own
    // slot, so the block's count is the one thing they all change.
    std::vector<KString> starts(kThreads, original);  // one private object per thread
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            KString mine = std::move(starts[static_cast<size_t>(t)]);
            for (int r = 0; r < kRounds; ++r)
            {
                // Each round takes two more shares and then detaches one by a change, so counts go
                // up and down in all threads at once. A lost update would free the block early or
                // leave the final count above 1.
                KString copy(mine);
                KString second = copy;
                if (r % 2)
                    copy.AppendChar(static_cast<char16_t>(u'0' + t));
                else
                    copy.Insert(0, KString("x"));
                if (copy.Length() != mine.Length() + 1 || second.Length() != mine.Length())
                    failures.fetch_add(1);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    // The strings of the threads are destroyed and the moved-from slots hold empty literals, so
    // the original is the last holder.
    EXPECT_EQ(original.ShareCount(), 1);
    EXPECT_EQ(S(original), u"a text shared between threads");
}

TEST(KString, DetachingKeepsTheOldBlockAliveUntilTheCopyIsMade)
{
    // Every thread detaches from one block while the others release their
    // shares; the block must not be freed before the last detach has copied
    // it (the sanitizer build catches a read of a freed block).
    for (int round = 0; round < 50; ++round)
    {
        constexpr int kThreads = 6;
        std::vector<KString> shares;
        {
            // The source ends with this scope, so the threads hold the only shares and nothing
            // else keeps the block alive.
            KString source = Heap("detach me while others let go");
            shares.assign(kThreads, source);
        }
        std::atomic<int> ready{0};
        std::atomic<int> bad{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back([&, t] {
                KString& mine = shares[static_cast<size_t>(t)];
                ready.fetch_add(1);
                // Spins until all threads have arrived, so that the detaching calls overlap as far
                // as possible.
                while (ready.load() < kThreads)
                {
                }
                mine.AppendChar(u'!');
                if (mine.ToU16String() != u"detach me while others let go!")
                    bad.fetch_add(1);
                // Whether a thread copied the text or was the last one left on the old block, it
                // must end as sole owner.
                if (mine.ShareCount() != 1)
                    bad.fetch_add(1);
            });
        }
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(bad.load(), 0);
    }
}

// ---------------------------------------------------------------- queries

TEST(KString, IndexOfAndLastIndexOf)
{
    // One start serves both searches: IndexOf goes up from it and LastIndexOf goes down from it.
    // For 'l' in "hello", start 0 gives 2 going up, but -1 going down, as only index 0 is looked
    // at.
    struct Case
    {
        const char* text;
        char16_t c;
        int start;
        int index, last;
    };
    const Case cases[] = {
        {"hello", u'l', 0, 2, -1},  {"hello", u'l', 3, 3, 3},   {"hello", u'l', 4, -1, 3},
        {"hello", u'h', 0, 0, 0},   {"hello", u'z', 0, -1, -1}, {"hello", u'o', 5, -1, 4},
        {"hello", u'o', 99, -1, 4}, {"", u'a', 0, -1, -1},      {"hello", u'h', -3, 0, -1},
    };
    for (const Case& c : cases)
        for (const KString& s : BothForms(c.text))
        {
            EXPECT_EQ(s.IndexOf(c.c, c.start), c.index) << c.text << " " << c.start;
            EXPECT_EQ(s.LastIndexOf(c.c, c.start), c.last) << c.text << " " << c.start;
        }
    EXPECT_EQ(KString("\xE9").IndexOf(0xFFE9), 0);
    // Without a start the backward search begins at the end of the text.
    EXPECT_EQ(KString("abcabc").LastIndexOf(u'a'), 3);
}

// An empty needle is not found, unlike with std::string::find, and a negative start counts as 0.
// In "aAaA" the search for "AA" from 1 gives 1, so a match may begin at any position.
TEST(KString, FindNoCase)
{
    struct Case
    {
        const char* text;
        const char* needle;
        int start, result;
    };
    const Case cases[] = {
        {"hello", "LO", 0, 3}, {"hello", "", 0, -1},  {"hello", "hello", 0, 0}, {"hello", "HELLOx", 0, -1},
        {"hello", "l", 3, 3},  {"hello", "l", 4, -1}, {"hello", "o", 5, -1},    {"hello", "o", 6, -1},
        {"aAaA", "AA", 1, 1},  {"x", "x", -5, 0},     {"", "a", 0, -1},         {"ABC", "abc", 0, 0},
        {"a[b", "[B", 0, 1},  // '[' and '{' are not letters: no folding beyond A-Z
    };
    // Runs four combinations of literal and heap, since text and needle can each be in either
    // form.
    for (const Case& c : cases)
        for (const KString& s : BothForms(c.text))
            for (const KString& n : BothForms(c.needle))
                EXPECT_EQ(s.FindNoCase(n, c.start), c.result) << c.text << " / " << c.needle;
    // '[' and '{' differ by 32, just as capitals and small letters do, so folding by that bit
    // alone would match them wrongly.
    EXPECT_EQ(KString("a{b").FindNoCase(KString("[B")), -1);
    // Only A-Z fold: accented capitals do not match their small forms.
    EXPECT_EQ(U(u"\u00C9t\u00E9").FindNoCase(U(u"\u00E9")), 2);
}

// The hash folds case and shifts a character by its position before the XOR. How many characters
// take part depends on the length, so equal hashes say nothing about equal names; a lookup still
// has to compare.
TEST(KString, HashNoCase)
{
    EXPECT_EQ(KString("").HashNoCase(), 0);
    EXPECT_EQ(KString("ABC").HashNoCase(), KString("abc").HashNoCase());
    // 97 ^ 196 = 165; the second character is shifted left by one.
    EXPECT_EQ(KString("ab").HashNoCase(), 97 ^ (98 << 1));
    EXPECT_EQ(Heap("ab").HashNoCase(), 97 ^ (98 << 1));
    // Low 8 bits taken as a signed byte.
    EXPECT_EQ(U(u"\u00E9").HashNoCase(), -23);
    EXPECT_EQ(KString("\xE9").HashNoCase(), -23);
    EXPECT_EQ(U(u"\u00E9a").HashNoCase(), -23 ^ (97 << 1));
    // 15 characters: every one counts.
    EXPECT_NE(KString("aaaaaaaaaaaaaaa").HashNoCase(), KString("aaaaaaaaaaaaaab").HashNoCase());
    // 16 to 19 characters: only the first.
    EXPECT_EQ(KString("Xbcdefghijklmnopq").HashNoCase(), KString("xZZZZZZZZZZZZZZZZ").HashNoCase());
    // At 17 characters the hash is just the folded first one, 'x'.
    EXPECT_EQ(KString("Xbcdefghijklmnopq").HashNoCase(), 'x');
    EXPECT_NE(KString("Xbcdefghijklmnopq").HashNoCase(), KString("ybcdefghijklmnopq").HashNoCase());
    // Longer: characters 0 and 4 only.
    EXPECT_EQ(KString("Aaaa0bbbbbbbbbbbbbbbbb").HashNoCase(), KString("aAAA0ZZZZZZZZZZZZZZZZZ").HashNoCase());
    // 97 ^ (48 << 4) = 97 ^ 768 = 865. Characters 1 to 3 and those from 5 on have no influence.
    EXPECT_EQ(KString("Aaaa0bbbbbbbbbbbbbbbbb").HashNoCase(), 'a' ^ ('0' << 4));
    EXPECT_NE(KString("Aaaa1bbbbbbbbbbbbbbbbb").HashNoCase(), KString("Aaaa0bbbbbbbbbbbbbbbbb").HashNoCase());
    std::string longText(1000, 'q');
    // The cost stays the same for 1000 characters: 113 ^ 1808 = 1889.
    EXPECT_EQ(KString::FromAscii(longText.c_str()).HashNoCase(), 'q' ^ ('q' << 4));
}

// The empty string counts as digits, so a caller that wants a number must check the length as
// well. Signs and blanks are refused.
TEST(KString, IsDigits)
{
    struct Case
    {
        const char* text;
        bool digits;
    };
    for (Case c : {Case{"", true}, Case{"0123456789", true}, Case{"12a", false}, Case{" 1", false}, Case{"-1", false}})
        for (const KString& s : BothForms(c.text))
            EXPECT_EQ(s.IsDigits(), c.digits) << c.text;
    // U+0661 is a digit in Unicode, but only '0' to '9' are accepted.
    EXPECT_FALSE(U(u"\u0661").IsDigits());
}

// A count past the end is cut, but an index outside the text gives the empty literal: -1 is not
// moved to 0 as it is in IndexOf.
TEST(KString, Mid)
{
    struct Case
    {
        const char* text;
        int index, count;
        const char16_t* result;
    };
    const Case cases[] = {
        {"hello", 1, 3, u"ell"},   {"hello", 2, 99, u"llo"}, {"hello", 4, 1, u"o"}, {"hello", 5, 1, u""},
        {"hello", -1, 2, u""},     {"hello", 6, 1, u""},     {"hello", 0, 0, u""},  {"hello", 1, -2, u""},
        {"hello", 0, 5, u"hello"}, {"", 0, 1, u""},
    };
    for (const Case& c : cases)
        for (const KString& s : BothForms(c.text))
        {
            KString m = s.Mid(c.index, c.count);
            EXPECT_EQ(S(m), c.result) << c.text << " " << c.index << " " << c.count;
            if (m.IsEmpty())
            {
                EXPECT_TRUE(m.IsLiteral());
            }
        }
    KString heap = Heap("whole");
    // Asking for the whole text takes a share of the block instead of copying; for a literal the
    // result points to the same characters.
    KString whole = heap.Mid(0, 5);
    EXPECT_EQ(whole.RawText(), heap.RawText());
    EXPECT_EQ(heap.ShareCount(), 2);
    static const char literal[] = "lit";
    EXPECT_EQ(KString(literal).Mid(0, 3).RawText(), static_cast<const void*>(literal));
    EXPECT_EQ(KString("\xE9x").Mid(0, 1).CharAt(0), 0xFFE9);
}

// ---------------------------------------------------------------- changes

TEST(KString, AppendForms)
{
    // Taken by value because the loop changes the string.
    for (KString s : BothForms("ab"))
    {
        s.Append("cd");
        s.Append(KString("ef"));
        s.Append(Heap("gh"));
        const char16_t units[] = u"ij";
        s.Append(units, 2);
        // A zero count, a null pointer and a negative repeat count add nothing, so the expected
        // text has no trace of them.
        s.Append(units, 0);
        s.Append(static_cast<const char*>(nullptr));
        s.AppendRepeated(u'k', 3);
        s.AppendRepeated(u'x', 0);
        s.AppendRepeated(u'x', -4);
        s.AppendNewLine();
        s += "l";
        s += u'm';
        EXPECT_EQ(S(s), u"abcdefghijkkk\nlm");
    }
}

TEST(KString, InsertAndDelete)
{
    struct InsertCase
    {
        const char* text;
        int index;
        const char* inserted;
        const char16_t* result;
    };
    // The index is moved into 0..length: 99 appends to "abc" and -4 puts the text in front.
    const InsertCase inserts[] = {
        {"abc", 0, "X", u"Xabc"},  {"abc", 1, "XY", u"aXYbc"}, {"abc", 3, "X", u"abcX"}, {"abc", 99, "X", u"abcX"},
        {"abc", -4, "X", u"Xabc"}, {"", 0, "X", u"X"},         {"abc", 1, "", u"abc"},
    };
    for (const InsertCase& c : inserts)
        for (KString s : BothForms(c.text))
        {
            // Taken before the insert, so it may share a block with s and must still hold the old
            // text when InsertChar runs on it.
            KString t = s;
            s.Insert(c.index, KString(c.inserted));
            EXPECT_EQ(S(s), c.result) << c.text << " " << c.index;
            if (std::strlen(c.inserted) == 1)
            {
                t.InsertChar(c.index, static_cast<char16_t>(c.inserted[0]));
                EXPECT_EQ(S(t), c.result);
            }
        }
    struct DeleteCase
    {
        const char* text;
        int index, count;
        const char16_t* result;
    };
    // An index outside the text deletes nothing, where Insert would move it inside. A count that
    // is too large is cut: from index 4 of "abcdef", 99 removes "ef".
    const DeleteCase deletes[] = {
        {"abcdef", 1, 2, u"adef"},    {"abcdef", 4, 99, u"abcd"},   {"abcdef", 0, 6, u""},
        {"abcdef", -1, 2, u"abcdef"}, {"abcdef", 2, 0, u"abcdef"},  {"abcdef", 2, -1, u"abcdef"},
        {"abcdef", 6, 1, u"abcdef"},  {"abcdef", 60, 1, u"abcdef"},
    };
    for (const DeleteCase& c : deletes)
        for (KString s : BothForms(c.text))
        {
            s.Delete(c.index, c.count);
            EXPECT_EQ(S(s), c.result) << c.index << " " << c.count;
        }
}

TEST(KString, Replace)
{
    // With noCase false only the first character of find is used, because ReplaceChar searches for
    // a single unit. The count is the number of replacements made, which the method returns.
    struct Case
    {
        const char* text;
        const char* find;
        const char* replacement;
        bool noCase;
        int count;
        const char16_t* result;
    };
    // Matches don't overlap: "aAaA" holds two of "aa" and becomes "aa". An empty search text
    // replaces nothing, where it could otherwise match at every position without end.
    const Case cases[] = {
        {"a,b,,c", ",", ";", false, 3, u"a;b;;c"},
        {"aaa", "a", "aa", false, 3, u"aaaaaa"},  // scans on after the inserted text
        {"abc", "x", "y", false, 0, u"abc"},
        {"a-b", "-", "", false, 1, u"ab"},
        {"Hello HELLO hello", "hello", "bye", true, 3, u"bye bye bye"},
        {"aAaA", "aa", "a", true, 2, u"aa"},
        {"xx", "x", "xx", true, 2, u"xxxx"},
        {"abc", "", "z", true, 0, u"abc"},
        {"abab", "BA", "-", true, 1, u"a-b"},
    };
    for (const Case& c : cases)
        for (KString s : BothForms(c.text))
        {
            int n = c.noCase ? s.ReplaceNoCase(KString(c.find), KString(c.replacement))
                             : s.ReplaceChar(static_cast<char16_t>(c.find[0]), KString(c.replacement));
            EXPECT_EQ(n, c.count) << c.text;
            EXPECT_EQ(S(s), c.result) << c.text;
        }
}

TEST(KString, BlankAndControlRemoval)
{
    using Op = void (KString::*)();
    struct Case
    {
        Op op;
        const char* text;
        const char16_t* result;
    };
    // Blanks here are all units up to 32, control characters included. The digit trims strip
    // blanks and digits in any mixture: " 12 3ab4 " loses everything before 'a' but keeps the 4.
    // RemoveControlChars spares tab, newline and 0x7F, while RemoveBlanks also drops the tab, the
    // newline and 0x01.
    const Case cases[] = {
        {&KString::BlanksToSpaces,
         "a\tb\nc\x01"
         "d e",
         u"a b c d e"},
        {&KString::BlanksToSpaces, "abc", u"abc"},
        {&KString::TrimLeft, " \t\n\x01x y ", u"x y "},
        {&KString::TrimRight, " x y \r\n\x1F", u" x y"},
        {&KString::Trim, "  x  ", u"x"},
        {&KString::Trim, " \t ", u""},
        {&KString::Trim, "", u""},
        {&KString::TrimLeftDigits, " 12 3ab4 ", u"ab4 "},
        {&KString::TrimRightDigits, " a1b 2 3 ", u" a1b"},
        {&KString::TrimRightDigits, "123", u""},
        {&KString::RemoveControlChars, "a\x01\x08\t\n\x0B\x1F b\x7F", u"a\t\n b\x7F"},
        {&KString::RemoveBlanks, " a\tb\nc d\x01 ", u"abcd"},
    };
    for (const Case& c : cases)
        for (KString s : BothForms(c.text))
        {
            (s.*c.op)();
            EXPECT_EQ(S(s), c.result) << c.text;
        }
    // Any 16-bit value up to 32 counts as blank; 0xFFE9 (a sign-extended byte) does not.
    KString z = U(u"x");
    z.Insert(0, U(u" "));
    // A zero unit is a real character that counts in the length, and TrimRight removes it like
    // other blanks.
    z.AppendChar(0);
    z.TrimRight();
    EXPECT_EQ(S(z), u" x");
    // The comparison with 32 must be unsigned: as a signed value 0xFFE9 is -23 and would be
    // trimmed away.
    KString high("\xE9 ");
    high.Trim();
    EXPECT_EQ(high.Length(), 1);
    EXPECT_EQ(high.CharAt(0), 0xFFE9);
}

TEST(KString, ReserveFollowsItsThreeCases)
{
    KString lit("literal");
    // The argument counts units including the terminating zero, unlike that of KStringCapacityFor.
    // 4 units need 2 * 4 + 8 = 16 bytes and leave room for 3 characters, so the rest of the
    // literal is lost.
    lit.Reserve(4);  // a literal copies only what fits
    EXPECT_EQ(S(lit), u"lit");
    EXPECT_EQ(lit.BlockCapacity(), 16);

    KString own = Heap("own");
    const void* before = own.RawText();
    // The block already has room for 4 units and has one owner, so it stays where it is.
    own.Reserve(4);
    EXPECT_EQ(own.RawText(), before);
    own.Reserve(40);
    EXPECT_EQ(own.BlockCapacity(), 128);  // 2 * 40 + 8 = 88 -> 128
    own.Reserve(2);
    EXPECT_EQ(own.BlockCapacity(), 128);
    EXPECT_EQ(S(own), u"own");

    KString a = Heap("shared");
    KString b(a);
    // A shared block is left to the other holder, and the full text moves to a new one: 2 * 20 + 8
    // = 48, rounded up to 64.
    b.Reserve(20);
    EXPECT_NE(a.RawText(), b.RawText());
    EXPECT_EQ(S(b), u"shared");
    EXPECT_EQ(b.BlockCapacity(), 64);
    EXPECT_EQ(a.ShareCount(), 1);
}

TEST(KString, AssignUTF16Bytes)
{
    // The text ends at the first zero unit, so 'c' is not taken even though the byte count covers
    // it.
    const char16_t units[] = {u'a', u'b', 0, u'c'};
    KString s("old");
    s.AssignUTF16Bytes(KByteBufferRef::Wrap(units, sizeof units));
    EXPECT_EQ(S(s), u"ab");
    s.AssignUTF16Bytes(KByteBufferRef::Wrap(units, 3));  // odd size: one unit
    EXPECT_EQ(S(s), u"a");
    s.AssignUTF16Bytes(KByteBufferRef());
    EXPECT_EQ(s.Length(), 0);
    KString l("x");
    // A buffer without bytes sets the empty literal instead of allocating a block.
    l.AssignUTF16Bytes(KByteBufferRef::Create());
    EXPECT_TRUE(l.IsLiteral());
    EXPECT_EQ(l.Length(), 0);
}

// ---------------------------------------------------------------- new strings

TEST(KString, ConcatenationAndCase)
{
    EXPECT_EQ(S(KString("ab") + KString("cd")), u"abcd");
    EXPECT_EQ(S(KConcat("pre", Heap("fix"))), u"prefix");
    EXPECT_EQ(S("x" + KString("y")), u"xy");
    // Case conversion touches only a-z and A-Z, so the accented letters come through as they are.
    // The result is a new string and the source keeps its text.
    KString mixed = U(u"aZ\u00E9\u00C9-q");
    EXPECT_EQ(S(mixed.ToUpper()), u"AZ\u00E9\u00C9-Q");
    EXPECT_EQ(S(mixed.ToLower()), u"az\u00E9\u00C9-q");
    EXPECT_EQ(S(mixed), u"aZ\u00E9\u00C9-q");
    KString upper = Heap("ABC");
    EXPECT_EQ(upper.ToUpper().RawText(), upper.RawText());  // unchanged result shares
    EXPECT_EQ(S(KString("MiXeD").ToLower()), u"mixed");
}

TEST(KString, TripleSharesItsStrings)
{
    KString a = Heap("a"), b = Heap("b"), c("c");
    // The triple holds shares, not copies: heap strings gain one on their count, and a literal
    // keeps its address.
    KStringTriple t(a, b, c);
    EXPECT_EQ(a.ShareCount(), 2);
    EXPECT_EQ(t.second.RawText(), b.RawText());
    EXPECT_EQ(t.third.RawText(), c.RawText());
}

// ---------------------------------------------------------------- byte forms

TEST(KString, ByteForms)
{
    static const char literal[] = "Lit\xE9";
    KString lit(literal);
    // A literal is already 8-bit, so the bytes are a view of it with no copy made. The argument
    // decides whether the terminating zero is counted: 5 or 4.
    KByteBufferRef b = lit.ToBytes(true);
    EXPECT_EQ(b.Data(), reinterpret_cast<const uint8_t*>(literal));
    EXPECT_FALSE(b.IsOwned());
    EXPECT_EQ(b.Size(), 5);
    EXPECT_EQ(lit.ToBytes(false).Size(), 4);

    KString heap = U(u"\u00C9t\u00E9 \u0107\u00C6\u0141");
    // 16-bit units can't be viewed as 8-bit text, so this needs a buffer of its own: 7 characters
    // and the zero.
    KByteBufferRef plain = heap.ToBytes(true);
    ASSERT_EQ(plain.Size(), 8);
    EXPECT_TRUE(plain.IsOwned());
    // Base letters first (É->E, é->e, ć->c), then the low 8 bits (Æ stays 0xC6, Ł 0x141 -> 0x41).
    const uint8_t expected[] = {'E', 't', 'e', ' ', 'c', 0xC6, 0x41, 0};
    EXPECT_EQ(std::memcmp(plain.Data(), expected, 8), 0);

    // The reverse of the 8-bit case: a heap string lends its units directly, and the view is good
    // only while that block lives unchanged.
    KByteBufferRef units = heap.ToUTF16Bytes(true);
    EXPECT_EQ(units.Data(), reinterpret_cast<const uint8_t*>(heap.Units()));
    EXPECT_FALSE(units.IsOwned());
    EXPECT_EQ(units.Size(), 2 * 8);

    // A literal has no 16-bit units to lend, so it is widened with sign extension into an owned
    // buffer of 5 units, 10 bytes.
    KByteBufferRef widened = lit.ToUTF16Bytes(true);
    EXPECT_TRUE(widened.IsOwned());
    ASSERT_EQ(widened.Size(), 10);
    char16_t w[5];
    std::memcpy(w, widened.Data(), sizeof w);
    EXPECT_EQ(w[0], u'L');
    EXPECT_EQ(w[3], 0xFFE9);
    EXPECT_EQ(w[4], 0);
    EXPECT_EQ(lit.ToUTF16Bytes(false).Size(), 8);
}

// ---------------------------------------------------------------- builder

TEST(KStringBuilder, AppendsInPiecesOf255)
{
    KString target("start:");
    std::vector<int> lengths;
    {
        // The builder writes to the target through a pointer, so the target must outlive it. The
        // inner scope ends the builder before the last checks.
        KStringBuilder builder(&target);
        for (int i = 0; i < 600; ++i)
        {
            builder.AppendChar(static_cast<char16_t>(u'a' + i % 26));
            lengths.push_back(target.Length());
        }
        // 600 characters make two full pieces of 255, and 600 - 510 = 90 are still waiting in the
        // buffer.
        EXPECT_EQ(builder.Count(), 90);
        EXPECT_EQ(lengths[253], 6);
        // The character at index 254 is the 255th and fills the piece, so the target grows right
        // then and not at the next append. Until a flush, the target lacks the buffered
        // characters.
        EXPECT_EQ(lengths[254], 6 + 255);
        EXPECT_EQ(lengths[508], 6 + 255);
        EXPECT_EQ(lengths[509], 6 + 510);
        EXPECT_EQ(lengths[599], 6 + 510);
        builder.Flush();
        EXPECT_EQ(target.Length(), 606);
        EXPECT_EQ(builder.Count(), 0);
        builder.AppendChar(u'!');
    }
    EXPECT_EQ(target.Length(), 607);  // the destructor flushed
    EXPECT_EQ(target.CharAt(6), u'a');
    // 599 % 26 is 1, so the last letter is 'b'. It sits at 6 + 599 = 605, before the '!'.
    EXPECT_EQ(target.CharAt(605), static_cast<char16_t>(u'a' + 599 % 26));
}

// ---------------------------------------------------------------- extras

TEST(KString, Printf)
{
    EXPECT_EQ(S(KString::Printf("%d-%s", 42, "x")), u"42-x");
    std::string big(9000, 'b');
    // Longer output is cut at 8191 characters without an error.
    EXPECT_EQ(KString::Printf("%s", big.c_str()).Length(), 8191);
}

TEST(KString, FromWideAndFromChar)
{
    EXPECT_EQ(S(KString::FromWide(u"w\u00E9")), u"w\u00E9");
    EXPECT_EQ(S(KString::FromWide(L"a\U0001D11E")), u"a\U0001D11E");
    // U+1D11E lies above U+FFFF and takes two units, a surrogate pair, so the length is 1 + 2.
    EXPECT_EQ(KString::FromWide(L"a\U0001D11E").Length(), 3);
    KString c = KString::FromChar(0xFFE9);
    EXPECT_EQ(c.Length(), 1);
    EXPECT_EQ(c.CharAt(0), 0xFFE9);
    EXPECT_EQ(S(KString::FromUTF16(u"abcdef", 3)), u"abc");
}

TEST(KString, UTF8RoundTrip)
{
    // Has sequences of two, three and four bytes. The literal is split because 'e' would be read
    // as part of the \x escape.
    const char* text = "Gr\xC3\xBC\xC3\x9F"
                       "e \xE2\x82\xAC \xF0\x9D\x84\x9E /tmp";
    KString s = KString::FromUTF8(text);
    EXPECT_EQ(S(s), u"Gr\u00FC\u00DFe \u20AC \U0001D11E /tmp");
    EXPECT_EQ(s.ToUTF8(), text);
    EXPECT_EQ(KString("plain").ToUTF8(), "plain");
    // The length comes from the std::string, so a zero byte inside doesn't end the text.
    EXPECT_EQ(KString::FromUTF8(std::string("a\0b", 3)).Length(), 3);
}

TEST(KString, BrokenUTF8BecomesReplacementCharacters)
{
    struct Case
    {
        std::string bytes;
        std::u16string result;
    };
    // A sequence that is malformed as a whole gives one U+FFFD, but 0xC0 can't begin a sequence at
    // all, so it and the 0xAF behind it give one each. After a cut sequence the byte that broke it
    // is read again on its own, which is why the 'x' survives.
    const Case cases[] = {
        {"\xC0\xAF", u"\uFFFD\uFFFD"},    // overlong '/' is never a '/'
        {"\xE0\x80\xAF", u"\uFFFD"},      // overlong three-byte form
        {"\xED\xA0\x80", u"\uFFFD"},      // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"},  // above U+10FFFF
        {"a\xC3", u"a\uFFFD"},            // cut short at the end
        {"\xE2\x82x", u"\uFFFDx"},        // cut short by a plain byte
        {"\x80z", u"\uFFFDz"},            // stray continuation byte
        {"\xFF", u"\uFFFD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(KString::FromUTF8(c.bytes)), c.result);
    KString lone = U(u"a");
    // Half a surrogate pair can be stored in the string but has no UTF-8 form, so the conversion
    // writes EF BF BD, the bytes of U+FFFD.
    lone.AppendChar(0xD800);
    lone.AppendChar(u'b');
    EXPECT_EQ(lone.ToUTF8(), "a\xEF\xBF\xBD"
                             "b");
}

TEST(KString, EqualityOrderAndHash)
{
    // Equality goes by text, not by form: an 8-bit literal equals a 16-bit block with the same
    // widened units.
    EXPECT_EQ(KString("abc"), Heap("abc"));
    EXPECT_EQ(KString("\xE9"), KString::FromChar(0xFFE9));
    EXPECT_NE(KString("abc"), KString("abd"));
    EXPECT_NE(KString("ab"), KString("abc"));
    EXPECT_TRUE(KString("ab") < KString("abc"));
    // The order compares unit values without folding case: 'B' is 66 and 'a' is 97. A prefix sorts
    // before the longer text.
    EXPECT_TRUE(KString("B") < KString("a"));
    EXPECT_TRUE(Heap("a") < U(u"\u00E9"));
    EXPECT_TRUE(KString("abc") == "abc");
    // Equal strings must hash alike whatever their form, or the set below would miss "one" when
    // asked with a heap string.
    EXPECT_EQ(std::hash<KString>()(KString("key")), std::hash<KString>()(Heap("key")));
    std::unordered_set<KString> set{KString("one"), Heap("two")};
    EXPECT_EQ(set.count(Heap("one")), 1u);
    EXPECT_EQ(set.count(KString("two")), 1u);
    EXPECT_EQ(set.count(KString("three")), 0u);
}

TEST(KString, AssignmentFormsReleaseTheirBlock)
{
    static const char literal[] = "constant";
    KString keeper = Heap("block");
    KString s(keeper);
    EXPECT_EQ(keeper.ShareCount(), 2);
    // Pointing the string to a literal must first give back its share, which the count of keeper
    // shows.
    s.AssignLiteral(literal);
    EXPECT_EQ(keeper.ShareCount(), 1);
    EXPECT_TRUE(s.IsLiteral());
    EXPECT_EQ(s.RawText(), static_cast<const void*>(literal));
    EXPECT_EQ(s.Length(), 8);

    KString t(keeper);
    t.Release();
    EXPECT_TRUE(t.IsLiteral());
    EXPECT_EQ(t.Length(), 0);
    EXPECT_EQ(keeper.ShareCount(), 1);

    KString u;
    // CopyTo takes a share, as a copy constructor would.
    keeper.CopyTo(u);
    EXPECT_EQ(u.RawText(), keeper.RawText());
    EXPECT_EQ(keeper.ShareCount(), 2);

    KString f = KString::FromLiteral(literal);
    EXPECT_TRUE(f.IsLiteral());
    EXPECT_EQ(f.RawText(), static_cast<const void*>(literal));

    // A move hands the share over, so the count stays at 2 instead of rising to 3.
    KString moved(std::move(u));
    EXPECT_EQ(keeper.ShareCount(), 2);
    EXPECT_TRUE(u.IsLiteral());  // NOLINT: a moved-from string is the empty literal
    EXPECT_EQ(u.Length(), 0);
}

TEST(KString, ImpossibleSizesFailCleanly)
{
    KString s = Heap("keep");
    // 2 * 0x7FFFFFFF + 8 is 4294967302, which wraps to 6 in 32 bits and would look like a tiny
    // request. The size has to be checked before anything changes, so the text and the count are
    // the same after the throw.
    EXPECT_THROW(s.Reserve(0x7FFFFFFF), std::bad_alloc);
    EXPECT_THROW(s.AppendRepeated(u'x', 0x7FFFFFFF), std::bad_alloc);
    EXPECT_THROW(KStringCapacityFor(0x7FFFFFFF), std::bad_alloc);
    EXPECT_EQ(S(s), u"keep");
    EXPECT_EQ(s.ShareCount(), 1);
    KString l("lit");
    // Half the size is still too much: 2 * 0x40000000 + 8 is just above the largest 32-bit signed
    // value. The literal stays in place because no block was made.
    EXPECT_THROW(l.Reserve(0x40000000), std::bad_alloc);
    EXPECT_TRUE(l.IsLiteral());
}
