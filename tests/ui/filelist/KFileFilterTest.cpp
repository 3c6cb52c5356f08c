// File type filters: their texts, their patterns, and the completion of typed names.
#include <gtest/gtest.h>

#include "io/KFileEnumerator.h"
#include "ui/lists/KFileFilter.h"

namespace
{
// Each pair is a filter's name and its patterns, separated by ";". An empty pattern text makes a
// filter that takes every file.
KFileFilterList Filters(std::initializer_list<std::pair<const char*, const char*>> made)
{
    KFileFilterList list;
    for (const auto& [name, patterns] : made)
        list.Add(new KFileFilter(KString(name), KString(patterns)));
    return list;
}
}  // namespace

TEST(KFileFilter, TheTextNamesThePatternsInSortedOrder)
{
    EXPECT_EQ(KFileFilter(KString("Audio"), KString("wav;aiff")).GetText().ToUTF8(), "Audio (aiff;wav)");
    // Blanks, a leading "*." or "." and empty pieces between semicolons are dropped: " *.wav ;
    // .aiff;;" leaves wav and aiff, which are then sorted.
    EXPECT_EQ(KFileFilter(KString("Audio"), KString(" *.wav ; .aiff;;")).GetText().ToUTF8(), "Audio (aiff;wav)");
    EXPECT_EQ(KFileFilter(KString("Everything"), KString("")).GetText().ToUTF8(), "Everything");
    // First means first after sorting: aiff, although wav was written first.
    EXPECT_EQ(KFileFilter(KString("Audio"), KString("wav;aiff")).GetFirstPattern().ToUTF8(), "aiff");
    EXPECT_TRUE(KFileFilter(KString("None"), KString("")).GetFirstPattern().IsEmpty());
    KFileFilter copy = KFileFilter(KString("Band"), KString("keqb"));
    EXPECT_EQ(copy.GetText().ToUTF8(), "Band (keqb)");
}

TEST(KFileFilter, ListsCountTheirPatternsAndNameTheFirst)
{
    const KFileFilterList none;
    // PatternCount adds up patterns, not filters. "All" adds 0 and "Band" 1, so these two filters
    // count 1, while the one filter in `two` counts 2.
    const KFileFilterList single = Filters({{"All", ""}, {"Band", "keqb"}});
    const KFileFilterList two = Filters({{"Audio", "wav;aiff"}});
    EXPECT_EQ(KFileFilters::PatternCount(nullptr), 0);
    EXPECT_EQ(KFileFilters::PatternCount(&none), 0);
    EXPECT_EQ(KFileFilters::PatternCount(&single), 1);
    EXPECT_EQ(KFileFilters::PatternCount(&two), 2);
    // The leading filter without patterns is passed over, and the first pattern found after it is
    // returned.
    EXPECT_EQ(KFileFilters::FirstPatternOfList(&single).ToUTF8(), "keqb");
    EXPECT_TRUE(KFileFilters::FirstPatternOfList(nullptr).IsEmpty());

    KFileExtensionFilter extensions;
    KFileFilters::MakeExtensionFilter(&two, extensions);
    EXPECT_TRUE(extensions.AcceptsExtension(KString("WAV")));
    EXPECT_FALSE(extensions.AcceptsExtension(KString("mp3")));
    KFileExtensionFilter all;
    KFileFilters::MakeExtensionFilter(&single, all);  // the filter without patterns takes every file
    EXPECT_TRUE(all.AcceptsExtension(KString("mp3")));
}

TEST(KFileFilter, ATypedNameGetsTheSinglePatternOnlyWhenItLacksIt)
{
    const KFileFilterList single = Filters({{"Wave", "wav"}});
    const KFileFilterList two = Filters({{"Audio", "wav;aiff"}});
    // A name is completed just when the list has one pattern in all; with two there is no telling
    // which is meant. The comparison ignores case, so "x.WAV" stays as typed. A foreign extension
    // counts as part of the name, so "x.aiff" becomes "x.aiff.wav".
    const struct
    {
        const KFileFilterList* filters;
        const char* typed;
        const char* result;
    } cases[] = {
        {&single, "x", "x.wav"},
        {&single, "x.wav", "x.wav"},
        {&single, "x.WAV", "x.WAV"},
        {&single, "x.aiff", "x.aiff.wav"},
        {&two, "x", "x"},
        {nullptr, "x", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KFileFilters::CompleteName(KString(c.typed), c.filters).ToUTF8(), c.result) << c.typed;
}
