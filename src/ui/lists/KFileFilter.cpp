/*
 * Turns named file types into the extension rules that decide which files are listed and how typed
 * names are completed. Patterns are sorted on construction, so the first pattern is the first in
 * sort order and not the first one written. The helpers accept a null list and skip null entries.
 */
#include "ui/lists/KFileFilter.h"

#include "core/KFormatter.h"
#include "core/KStringUtils.h"
#include "io/KFile.h"
#include "io/KFileEnumerator.h"

// The patterns are taken as given: unlike the text form below, nothing is stripped or dropped
// here, so an empty pattern can get in.
KFileFilter::KFileFilter(const KString& filterName, const KStringList& filterPatterns)
    : name(filterName), patterns(filterPatterns)
{
    patterns.Sort();
}

KFileFilter::KFileFilter(const KString& filterName, const KString& patternText) : name(filterName)
{
    KStringList parts;
    patternText.Split(';', parts);
    for (const KString& part : parts)
    {
        const KString extension = KFileExtensionOfPattern(part);
        if (!extension.IsEmpty())
            patterns.Add(extension);
    }
    patterns.Sort();
}

KString KFileFilter::GetFirstPattern() const { return patterns.IsEmpty() ? KString() : patterns[0]; }

KString KFileFilter::GetText() const
{
    if (patterns.IsEmpty())
        return KFormatterRef(KString::FromLiteral("{0}")).Arg(name).GetText();
    return KFormatterRef(KString::FromLiteral("{0} ({1})"))
        .Arg(name)
        .Arg(patterns.Join(KString::FromLiteral(";")))
        .GetText();
}

namespace KFileFilters
{

int32_t PatternCount(const KFileFilterList* filters)
{
    if (filters == nullptr)
        return 0;
    int32_t count = 0;
    for (const KFileFilter* filter : *filters)
        if (filter != nullptr)
            count += filter->GetPatternCount();
    return count;
}

KString FirstPatternOfList(const KFileFilterList* filters)
{
    if (filters != nullptr)
        for (const KFileFilter* filter : *filters)
            if (filter != nullptr && filter->GetPatternCount() > 0)
                return filter->GetFirstPattern();
    return KString();
}

void MakeExtensionFilter(const KFileFilterList* filters, KFileExtensionFilter& result)
{
    if (filters == nullptr)
        return;
    for (const KFileFilter* filter : *filters)
        if (filter != nullptr)
            result.AddGroup(filter->patterns);
}

KString CompleteName(const KString& name, const KFileFilterList* filters)
{
    if (!HaveSinglePattern(filters))
        return name;
    const KString pattern = FirstPatternOfList(filters);
    // With the single pattern "wav", "Song.WAV" stays as it is, while "song.v2" has the extension
    // "v2" and becomes "song.v2.wav". An empty pattern is caught here because it would only add a
    // trailing dot.
    if (pattern.IsEmpty() || KStringUtils::CompareNoCase(KFile::GetExtension(name), pattern) == 0)
        return name;
    KString completed = name;
    completed.AppendChar('.');
    completed.Append(pattern);
    return completed;
}

}  // namespace KFileFilters
