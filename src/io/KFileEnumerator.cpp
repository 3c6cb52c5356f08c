/*
 * Lists one folder as a sequence of entries and converts file names between system bytes and
 * UTF-16 without losing any byte. The constructor reads the whole folder into items_, still as raw
 * bytes; Next then moves a cursor over them, converts each name and returns those that Accepts
 * lets through. A byte that is not part of valid UTF-8 becomes a lone low surrogate, and
 * KFileNameToSystem turns it back. A filter is a list of extension groups, each sorted when it is
 * added because the lookup is a binary search.
 */
#include "io/KFileEnumerator.h"

#include <atomic>
#include <cerrno>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"
#include "io/KFile.h"
#include "platform/os/KOSFiles.h"

// ---------------------------------------------------------------- KFileExtensionFilter

void KFileExtensionFilter::AddGroup(const KStringList& extensions)
{
    // Sorted as a copy, so the caller's list keeps its order. FindGroup searches with
    // CompareNoCase, so Sort must arrange the texts in that same order.
    KStringList group(extensions);
    group.Sort();
    groups_.push_back(std::move(group));
}

// "*.txt", ".txt" and "txt" all give "txt", while "*" alone gives an empty text.
KString KFileExtensionOfPattern(KString pattern)
{
    pattern.Trim();
    if (pattern.CharAt(0) == '*')
        pattern.Delete(0, 1);
    if (pattern.CharAt(0) == '.')
        pattern.Delete(0, 1);
    return pattern;
}

void KFileExtensionFilter::AddGroup(const KString& extensions, char16_t separator)
{
    KStringList parts;
    extensions.Split(separator, parts);
    KStringList group;
    for (const KString& part : parts)
    {
        const KString extension = KFileExtensionOfPattern(part);
        // Parts without an extension are left out. If none remains, the group is empty, and
        // FindGroup takes an empty group as matching every extension.
        if (!extension.IsEmpty())
            group.Add(extension);
    }
    AddGroup(group);
}

// Gives the position of the first matching group in the order of adding, so groups placed after an
// empty one are never reached. In "bmp", "jpg", "png" the extension "PNG" is compared with "jpg",
// then found at "png".
int KFileExtensionFilter::FindGroup(const KString& extension) const
{
    for (size_t g = 0; g < groups_.size(); ++g)
    {
        const KStringList& group = groups_[g];
        if (group.IsEmpty())
            return static_cast<int>(g);
        int low = 0;
        int high = group.Count() - 1;
        while (low <= high)
        {
            const int middle = low + (high - low) / 2;
            const int order = KStringUtils::CompareNoCase(group[middle], extension);
            if (order == 0)
                return static_cast<int>(g);
            if (order < 0)
                low = middle + 1;
            else
                high = middle - 1;
        }
    }
    return -1;
}

// ---------------------------------------------------------------- names of the system

namespace
{
constexpr char16_t EscapeBase = 0xDC00;  // + a byte of 0x80..0xFF
constexpr char16_t Replacement = 0xFFFD;

// Judges a single unit. The low half of a proper pair can lie in this range as well, so callers
// that act on the answer must step over pairs first.
bool IsEscape(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// The length of the well-formed UTF-8 sequence at bytes[i] (1 to 4) and its
// code point; 0 when the bytes there are not one.
int DecodeSequence(const unsigned char* bytes, size_t count, size_t i, char32_t& code)
{
    // The caller guarantees i < count. code is written only on success.
    const unsigned char b0 = bytes[i];
    if (b0 < 0x80)
    {
        code = b0;
        return 1;
    }
    int length = 0;
    char32_t value = 0;
    // The smallest value that needs this many bytes. Lead bytes 0xC0, 0xC1 and those above 0xF4
    // match no branch, and neither do stray continuation bytes.
    char32_t minimum = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        length = 2, value = b0 & 0x1F, minimum = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        length = 3, value = b0 & 0x0F, minimum = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        length = 4, value = b0 & 0x07, minimum = 0x10000;
    else
        return 0;
    // A sequence cut off by the end of the name is refused before any byte past it is read.
    if (i + static_cast<size_t>(length) > count)
        return 0;
    for (int k = 1; k < length; ++k)
    {
        const unsigned char b = bytes[i + static_cast<size_t>(k)];
        if ((b & 0xC0) != 0x80)
            return 0;
        // Each further byte adds six bits: E2 82 AC goes from 0x2 over 0x82 to 0x20AC.
        value = (value << 6) | (b & 0x3F);
    }
    // Overlong forms, encoded surrogates and values past U+10FFFF are no UTF-8.
    if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return 0;
    code = value;
    return length;
}
}  // namespace

KString KFileNameFromSystem(const char* bytes, size_t count)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    std::u16string text;
    text.reserve(count);
    size_t i = 0;
    while (i < count)
    {
        char32_t code = 0;
        const int length = DecodeSequence(data, count, i, code);
        if (length == 0)
        {
            // Only one byte is used up, and decoding starts afresh at the next. The byte is at
            // least 0x80 here, since lower ones always decode, so 0xE9 becomes 0xDCE9 and the
            // result stays in the range of IsEscape.
            text.push_back(static_cast<char16_t>(EscapeBase + data[i]));
            ++i;
            continue;
        }
        if (code >= 0x10000)
        {
            // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00. A high half is always
            // followed by its own low half, so an escape can never be taken for part of a pair
            // later.
            code -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        else
            text.push_back(static_cast<char16_t>(code));
        i += static_cast<size_t>(length);
    }
    if (text.empty())
        return KString();
    return KString::FromUTF16(text.data(), static_cast<int>(text.size()));
}

std::string KFileNameToSystem(const KString& text)
{
    std::string bytes;
    const int length = text.Length();
    bytes.reserve(static_cast<size_t>(length));
    // Appends one code point as UTF-8: 0xE9 becomes C3 A9.
    const auto put = [&bytes](char32_t code) {
        if (code < 0x80)
            bytes.push_back(static_cast<char>(code));
        else if (code < 0x800)
        {
            bytes.push_back(static_cast<char>(0xC0 | (code >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            bytes.push_back(static_cast<char>(0xE0 | (code >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else
        {
            bytes.push_back(static_cast<char>(0xF0 | (code >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    };
    for (int i = 0; i < length; ++i)
    {
        const char16_t unit = text.CharAt(i);
        // Pairs are tested before escapes, as a low half may look like an escape. A lone surrogate
        // outside the escape range has no byte to return to and is written as U+FFFD;
        // KFileNameFromSystem produces none of these.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text.CharAt(i + 1) >= 0xDC00 &&
            text.CharAt(i + 1) <= 0xDFFF)
        {
            // The reverse of the split above: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200,
            // which is 0x1F600.
            put(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text.CharAt(i + 1)) - 0xDC00));
            ++i;
        }
        else if (IsEscape(unit))
            bytes.push_back(static_cast<char>(unit - EscapeBase));
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            put(Replacement);
        else
            put(unit);
    }
    return bytes;
}

// For showing only: once an escape is replaced its byte is lost, and the text no longer leads to
// the file.
KString KFileNameForDisplay(const KString& name)
{
    // This scan may also stop at the low half of a proper pair. That costs a copy but changes
    // nothing, since the second loop passes over pairs.
    bool escaped = false;
    for (int i = 0; i < name.Length() && !escaped; ++i)
        escaped = IsEscape(name.CharAt(i));
    if (!escaped)
        return name;
    std::u16string shown = name.ToU16String();
    for (size_t i = 0; i < shown.size(); ++i)
    {
        // A proper pair stays; only the stand-ins of single bytes are replaced.
        if (shown[i] >= 0xD800 && shown[i] <= 0xDBFF && i + 1 < shown.size() && shown[i + 1] >= 0xDC00 &&
            shown[i + 1] <= 0xDFFF)
        {
            ++i;
            continue;
        }
        if (IsEscape(shown[i]))
            shown[i] = Replacement;
    }
    return KString::FromUTF16(shown.data(), static_cast<int>(shown.size()));
}

// ---------------------------------------------------------------- KFileEnumerator

namespace
{
// Shared by all enumerators of the process. Relaxed order is enough because the number guards no
// other data.
std::atomic<uint64_t> listings{0};
}

uint64_t KFileEnumerator::GetListingCount() { return listings.load(std::memory_order_relaxed); }

// The filter is kept as a pointer and used by Next, so it must outlive the enumerator.
KFileEnumerator::KFileEnumerator(const KString& path, bool foldersAccepted, bool filesAccepted,
                                 const KFileExtensionFilter* filter, unsigned options)
    : path_(path), foldersAccepted_(foldersAccepted), filesAccepted_(filesAccepted), filter_(filter), options_(options)
{
    if (path.IsEmpty())
    {
        // An empty path stands for the level above the root: its one entry is "/", offered only
        // when folders are wanted.
        drives_ = foldersAccepted;
        return;
    }
    // Cleared so that a code found after the test comes from the test. If it is still 0, the
    // message carries no system text.
    KOS::SetLastErrorCode(0);
    if (!KFile::IsDriveReady(path))
    {
        const int error = KOS::LastErrorCode();
        // A chain of links that leads back into itself ends here, as an empty folder.
        if (error == ELOOP)
            return;
        KString message =
            KFormatterRef(KTranslate("Could not access path \"{0}\" to get file list.")).Arg(path).GetText();
        if (error != 0)
        {
            message += " ";
            message += KString::FromUTF8(KOS::ErrorText(error));
        }
        KRaiseUntranslated(message);
    }
    std::vector<KOS::DirEntry> entries;
    // Counted before the read, so a folder that turns out to be unreadable is included.
    listings.fetch_add(1, std::memory_order_relaxed);
    KOS::ListDirectory(KFileNameToSystem(path), entries);  // a folder that cannot be read lists nothing
    items_.reserve(entries.size());
    for (const KOS::DirEntry& e : entries)
    {
        // Without this, a recursive caller would enter the same folder again or climb to its
        // parent.
        if (e.name.empty() || e.name == "." || e.name == "..")
            continue;
        if ((options_ & HideDotNames) != 0 && e.name[0] == '.')
            continue;
        items_.push_back(Item{e.name, e.isDirectory, e.isSymlink});
    }
}

// The entry is filled before it is tested, so its content means something only when true is
// returned.
bool KFileEnumerator::Next(Entry& entry)
{
    if (drives_)
    {
        // Reset before the test, so the root is offered at most once.
        drives_ = false;
        entry.name = KString("/");
        entry.isFolder = 1;
        entry.isLink = false;
        if (Accepts(entry))
            return true;
    }
    while (cursor_ < items_.size())
    {
        const Item& item = items_[cursor_++];
        bool folder = item.isDirectory;
        if (item.isLink && (options_ & FollowLinks) != 0)
        {
            // Built from the raw bytes of the name, with no second "/" when the path is the root.
            // The target is looked up now, not when the folder was read.
            std::string full = KFileNameToSystem(path_);
            if (full.empty() || full.back() != '/')
                full += '/';
            folder = KOS::IsDirectory(full + item.name);
        }
        entry.name = KFileNameFromSystem(item.name);
        entry.isFolder = folder ? 1 : 0;
        // Stays true for a followed link that counts as a folder; by this flag recursive callers
        // know not to enter it.
        entry.isLink = item.isLink;
        if (Accepts(entry))
            return true;
    }
    return false;
}

bool KFileEnumerator::Accepts(const Entry& entry) const
{
    // Folders bypass the filter, so a recursive search with a filter still finds its sub-folders.
    if (entry.isFolder)
        return foldersAccepted_;
    if (!filesAccepted_)
        return false;
    if (filter_ == nullptr)
        return true;
    return filter_->AcceptsExtension(KFile::GetExtension(entry.name));
}
