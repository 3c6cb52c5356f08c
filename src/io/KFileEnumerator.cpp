#include "io/KFileEnumerator.h"

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"
#include "io/KFile.h"
#include "platform/os/KOSFiles.h"

// ---------------------------------------------------------------- KFileExtensionFilter

void KFileExtensionFilter::AddGroup(const KStringList& extensions)
{
    KStringList group(extensions);
    group.Sort();
    groups_.push_back(std::move(group));
}

void KFileExtensionFilter::AddGroup(const KString& extensions, char16_t separator)
{
    KStringList parts;
    extensions.Split(separator, parts);
    KStringList group;
    for (KString part : parts)
    {
        part.Trim();
        // "*.wav" and ".wav" name the extension wav.
        if (part.CharAt(0) == '*')
            part.Delete(0, 1);
        if (part.CharAt(0) == '.')
            part.Delete(0, 1);
        if (!part.IsEmpty())
            group.Add(part);
    }
    AddGroup(group);
}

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

// ---------------------------------------------------------------- KFileEnumerator

KFileEnumerator::KFileEnumerator(const KString& path, bool foldersAccepted, bool filesAccepted,
                                 const KFileExtensionFilter* filter, unsigned options)
    : path_(path), foldersAccepted_(foldersAccepted), filesAccepted_(filesAccepted), filter_(filter), options_(options)
{
    if (path.IsEmpty())
    {
        drives_ = foldersAccepted;
        return;
    }
    KOS::SetLastErrorCode(0);
    if (!KFile::IsDriveReady(path))
    {
        const int error = KOS::LastErrorCode();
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
    KOS::ListDirectory(path.ToUTF8(), entries);  // a folder that cannot be read lists nothing
    items_.reserve(entries.size());
    for (const KOS::DirEntry& e : entries)
    {
        if (e.name.empty() || e.name == "." || e.name == "..")
            continue;
        if ((options_ & HideDotNames) != 0 && e.name[0] == '.')
            continue;
        items_.push_back(Item{e.name, e.isDirectory, e.isSymlink});
    }
}

bool KFileEnumerator::Next(Entry& entry)
{
    if (drives_)
    {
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
            std::string full = path_.ToUTF8();
            if (full.empty() || full.back() != '/')
                full += '/';
            folder = KOS::IsDirectory(full + item.name);
        }
        entry.name = KString::FromUTF8(item.name);
        entry.isFolder = folder ? 1 : 0;
        entry.isLink = item.isLink;
        if (Accepts(entry))
            return true;
    }
    return false;
}

bool KFileEnumerator::Accepts(const Entry& entry) const
{
    if (entry.isFolder)
        return foldersAccepted_;
    if (!filesAccepted_)
        return false;
    if (filter_ == nullptr)
        return true;
    return filter_->AcceptsExtension(KFile::GetExtension(entry.name));
}
