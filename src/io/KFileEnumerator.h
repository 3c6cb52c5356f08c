// KFileEnumerator: the entries of one folder, one at a time, selected by kind
// and by an extension filter; KFileExtensionFilter: that filter; and the
// conversion of names between the system's bytes and texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/KString.h"
#include "core/KStringList.h"

// The extension a pattern names, trimmed: "*.wav", ".wav" and "wav" all name
// wav; empty when it names none.
KString KFileExtensionOfPattern(KString pattern);

// Groups of extensions (without the dot). A file is accepted by the first
// group that is empty or holds its extension, compared without regard to case.
class KFileExtensionFilter
{
public:
    KFileExtensionFilter() = default;

    // Appends a group; its extensions are kept sorted for the search.
    void AddGroup(const KStringList& extensions);
    // Appends a group from a text such as "wav;aif;flac".
    void AddGroup(const KString& extensions, char16_t separator = ';');
    int GroupCount() const { return static_cast<int>(groups_.size()); }
    const KStringList& GetGroup(int index) const { return groups_[static_cast<size_t>(index)]; }

    // The index of the first group that accepts the extension, -1 for none.
    int FindGroup(const KString& extension) const;
    bool AcceptsExtension(const KString& extension) const { return FindGroup(extension) >= 0; }

private:
    std::vector<KStringList> groups_;
};

// ---------------------------------------------------------------- names of the system
// A name from the system is bytes, usually but not always UTF-8. Bytes that do
// not form UTF-8 (0x80..0xFF) become the lone surrogates U+DC80..U+DCFF, so
// that every name reaches the controls and goes back to the system unchanged.
KString KFileNameFromSystem(const char* bytes, size_t count);
inline KString KFileNameFromSystem(const std::string& bytes) { return KFileNameFromSystem(bytes.data(), bytes.size()); }
// The bytes of a name or path: the lone surrogates U+DC80..U+DCFF become their
// bytes again; any other lone surrogate becomes U+FFFD.
std::string KFileNameToSystem(const KString& text);
// The name as shown: the stand-ins of undecodable bytes become U+FFFD.
KString KFileNameForDisplay(const KString& name);

class KFileEnumerator
{
public:
    struct Entry
    {
        KString name;
        uint8_t isFolder = 0;
        bool isLink = false;  // the entry itself is a symbolic link
    };

    enum Options : unsigned
    {
        // Names that begin with "." are not listed ("." and ".." never are).
        HideDotNames = 1,
        // A link to a folder is listed as a folder (otherwise every link is a file).
        FollowLinks = 2,
        // What the file lists and dialogs show.
        ForListing = HideDotNames | FollowLinks,
        // Every entry as it is: for walking and deleting trees.
        AllEntries = 0,
    };

    // Lists the folder. An empty path lists the drives (the single root "/",
    // as a folder) when folders are accepted, and nothing otherwise. Raises
    // "Could not access path "{0}" to get file list." when a non-empty path is
    // not a folder; a folder that cannot be read lists nothing, and so does a
    // path the system refuses to resolve for its symbolic links (a loop). The
    // filter is not owned and must outlive the enumerator.
    KFileEnumerator(const KString& path, bool foldersAccepted, bool filesAccepted,
                    const KFileExtensionFilter* filter = nullptr, unsigned options = ForListing);
    KFileEnumerator(const KFileEnumerator&) = delete;
    KFileEnumerator& operator=(const KFileEnumerator&) = delete;

    // The next accepted entry (in name order); false when there is none left.
    bool Next(Entry& entry);
    // A folder is accepted when folders are; a file when files are and the
    // filter (if any) accepts its extension.
    bool Accepts(const Entry& entry) const;

    const KString& GetPath() const { return path_; }

    // [any thread] How many folders were read from the system so far in this
    // process (one per enumerator of a non-empty path): a reading's cost.
    static uint64_t GetListingCount();

private:
    struct Item
    {
        std::string name;
        bool isDirectory;
        bool isLink;
    };

    KString path_;
    bool foldersAccepted_;
    bool filesAccepted_;
    const KFileExtensionFilter* filter_;
    unsigned options_;
    std::vector<Item> items_;
    size_t cursor_ = 0;
    bool drives_ = false;  // the drive list is pending
};
