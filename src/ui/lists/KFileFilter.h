#pragma once
// KFileFilter: one file type of the file lists and dialogs: a name and the extensions it accepts
// (without the dot, kept sorted). A list of filters selects the files a file list shows.
#include <cstdint>

#include "core/KList.h"
#include "core/KString.h"
#include "core/KStringList.h"

class KFileExtensionFilter;

class KFileFilter
{
public:
    KFileFilter() = default;
    // The patterns are sorted.
    KFileFilter(const KString& name, const KStringList& patterns);
    // The patterns from a text with ";" between the extensions ("aiff;wav"), sorted; blanks around
    // them, a leading "*." or "." and empty parts are dropped.
    KFileFilter(const KString& name, const KString& patternText);
    KFileFilter(const KFileFilter&) = default;
    KFileFilter& operator=(const KFileFilter&) = default;

    // The first pattern, empty when there is none.
    KString GetFirstPattern() const;
    // "{0} ({1})" with the name and the patterns joined by ";"; only the name without patterns.
    KString GetText() const;
    int32_t GetPatternCount() const { return patterns.Count(); }

    KString name;
    KStringList patterns;
};

// The dialogs own their filters; a file list only looks at them.
using KFileFilterList = KOwnedList<KFileFilter>;

namespace KFileFilters
{
// The patterns of every filter together; 0 without a list.
int32_t PatternCount(const KFileFilterList* filters);
// The first pattern of the first filter that has any, else empty (also without a list).
KString FirstPatternOfList(const KFileFilterList* filters);
// The selection of files by extension the filters make: one group per filter (a filter without
// patterns takes every file); no group at all without a list or filters, so that every file is
// taken.
void MakeExtensionFilter(const KFileFilterList* filters, KFileExtensionFilter& result);
// With exactly one pattern in all, the extension is hidden in lists and given back to typed names.
inline bool HaveSinglePattern(const KFileFilterList* filters) { return PatternCount(filters) == 1; }
// The typed name completed with ".pattern" when the filters hold a single pattern and the name
// does not already end in it (compared without regard to case); otherwise the name as typed.
KString CompleteName(const KString& name, const KFileFilterList* filters);
}  // namespace KFileFilters
