/*
 * Finds a folder's picture and font from small files kept in the folder itself. Each file is read
 * whole into memory under a size limit, checked, and only then decoded. Pictures go through a
 * per-folder memory that also records misses, and the search climbs from the folder towards "/"
 * until one is found. Faults inside the guarded entry points end as their fallback value: false,
 * null or -1. The memory has no lock of its own, so callers must stay on one thread.
 */
#include "ui/lists/KDirectorySettings.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/KException.h"
#include "graphics/KBitmap.h"
#include "io/KFile.h"
#include "io/KFileEnumerator.h"
#include "io/KMemoryStream.h"
#include "io/KXMLDocument.h"
#include "io/KXMLItem.h"
#include "io/KZLibStream.h"
#include "platform/os/KOSFiles.h"
#include "plugin/KEnumValues.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

// The whole file when it is a plain file of 1 .. limit bytes; false otherwise. The size is
// checked before opening (a pipe or device has none) and the read stops past the limit, so a
// file that grows meanwhile is refused too.
bool ReadSmallFile(const KString& path, int64_t limit, std::vector<uint8_t>& bytes)
{
    const std::string system = KFileNameToSystem(path);
    KOS::DirEntry info;
    if (!KOS::GetFileInfo(system, info, true) || info.isDirectory || info.size == 0 ||
        info.size > static_cast<uint64_t>(limit))
        return false;
    std::FILE* file = KOS::OpenFile(system, "rb");
    if (file == nullptr)
        return false;
    // One byte more than the limit is asked for, so an oversized file shows itself: with a limit
    // of 65536, a read of 65537 bytes is refused below.
    bytes.resize(static_cast<size_t>(limit) + 1);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (got == 0 || got > static_cast<size_t>(limit))
        return false;
    bytes.resize(got);
    return true;
}

// The width and height a PNG header announces; false when the bytes are no PNG.
bool PngSize(const std::vector<uint8_t>& bytes, uint32_t& width, uint32_t& height)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type, 4
    // of width and 4 of height.
    if (bytes.size() < 24 || !std::equal(signature, signature + 8, bytes.begin()))
        return false;
    if (bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R')
        return false;
    // PNG numbers are big-endian: the bytes 0, 0, 1, 0 give 256.
    const auto word = [&bytes](size_t at) {
        return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
               uint32_t(bytes[at + 3]);
    };
    width = word(16);
    height = word(20);
    return true;
}

// A 32-bit copy of an indexed bitmap.
void ExpandIndexed(KBitmap& bitmap)
{
    if (!bitmap.IsIndexed())
        return;
    KBitmap full(bitmap.GetWidth(), bitmap.GetHeight());
    const uint32_t* palette = bitmap.GetPalette();
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
            full.At(x, y) = palette[bitmap.GetIndices()[int64_t(y) * bitmap.GetIndexStride() + x]];
    bitmap.TakeOver(full);
}

// Nearest-pixel reduction to fit size x size, keeping the proportions.
void FitInto(KBitmap& bitmap, int32_t size)
{
    const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
    if (size <= 0 || (w <= size && h <= size))
        return;
    // The longer side becomes size and the other follows: 200 x 100 into 50 gives 50 x 25. A very
    // thin picture would round down to 0, as 256 x 1 into 16 does, hence the minimum of 1.
    const int32_t side = std::max(w, h);
    const int32_t nw = std::max(1, static_cast<int32_t>(int64_t(w) * size / side));
    const int32_t nh = std::max(1, static_cast<int32_t>(int64_t(h) * size / side));
    KBitmap small(nw, nh);
    for (int32_t y = 0; y < nh; ++y)
        for (int32_t x = 0; x < nw; ++x)
            small.At(x, y) =
                bitmap.At(static_cast<int32_t>(int64_t(x) * w / nw), static_cast<int32_t>(int64_t(y) * h / nh));
    bitmap.TakeOver(small);
}

// What is remembered of one folder's own picture file.
struct FolderIcon
{
    // Tells a folder not yet asked about from one that was asked and has no picture; own is null
    // in both cases.
    bool looked = false;
    std::shared_ptr<const KBitmap> own;  // null: none, or not a picture
};

struct IconMemory
{
    std::unordered_map<std::u16string, FolderIcon> folders;
    uint64_t lookups = 0;
};

IconMemory& Memory()
{
    static IconMemory memory;
    return memory;
}

// The folder's own picture, read on the first question only.
std::shared_ptr<const KBitmap> OwnIcon(const KString& folder)
{
    IconMemory& memory = Memory();
    // Cleared before the entry is taken, since clearing later would leave the reference below
    // dangling. Pictures already handed out live on through their shared pointers.
    if (memory.folders.size() >= KDirectorySettings::MaxCachedFolders)
        memory.folders.clear();
    FolderIcon& entry = memory.folders[folder.ToU16String()];
    if (!entry.looked)
    {
        // Set before the load, so a missing or bad file is remembered too and not tried again on
        // the next question.
        entry.looked = true;
        ++memory.lookups;
        auto bitmap = std::make_shared<KBitmap>();
        if (KDirectorySettings::LoadIconFile(KFile::JoinPath(folder, KString(KDirectorySettings::IconFileName)),
                                             *bitmap, KDirectorySettings::MaxIconSide))
            entry.own = std::move(bitmap);
    }
    return entry.own;
}

// The folder part of a path without the last segment: "/a/b" gives "/a", "/a" gives "/", "/" and
// "" give "".
KString ParentOf(const KString& path)
{
    // Giving "" for "/" is what ends the upward walk in FindFolderIcon, whose loop stops at an
    // empty path.
    if (path.IsEmpty() || (path.Length() == 1 && path.CharAt(0) == '/'))
        return KString();
    return KExtractFilePath(path);
}

}  // namespace

bool KDirectorySettings::LoadIconFile(const KString& filePath, KBitmap& bitmap, int32_t size)
{
    return KGuarded(KGuardLabel("Load directory icon"), false, [&] {
        std::vector<uint8_t> bytes;
        if (!ReadSmallFile(filePath, MaxIconFileSize, bytes))
            return false;
        uint32_t width = 0, height = 0;
        // The sizes are compared unsigned, so a header announcing 0xFFFFFFFF counts as too large,
        // not as -1.
        if (!PngSize(bytes, width, height) || width == 0 || height == 0 || width > uint32_t(MaxIconSide) ||
            height > uint32_t(MaxIconSide))
            return false;
        KMemoryStream stream;
        stream.Attach(bytes.data(), static_cast<int32_t>(bytes.size()));
        KBitmap picture;
        picture.LoadPNG(stream);
        if (picture.IsEmpty())
            return false;
        ExpandIndexed(picture);
        FitInto(picture, size);
        // The caller's bitmap is replaced only here, after each step has succeeded; the earlier
        // returns leave it as it was.
        bitmap.TakeOver(picture);
        return true;
    });
}

std::shared_ptr<const KBitmap> KDirectorySettings::FindFolderIcon(const KString& folderPath)
{
    return KGuarded(KGuardLabel("Load directory icon"), std::shared_ptr<const KBitmap>(), [&] {
        // The memory is keyed by path text, so the walk starts from the normalised form. For
        // "/a/b" it asks "/a/b", then "/a", then "/".
        const KString start = KFile::NormalizePath(folderPath);
        if (start.IsEmpty() || !KFile::IsDriveReady(start))
            return std::shared_ptr<const KBitmap>();
        // The nearest folder with a picture of its own wins.
        for (KString folder = start; !folder.IsEmpty(); folder = ParentOf(folder))
            if (std::shared_ptr<const KBitmap> own = OwnIcon(folder))
                return own;
        return std::shared_ptr<const KBitmap>();
    });
}

// The lookup counter is kept: it goes on counting across calls.
void KDirectorySettings::ForgetIcons() { Memory().folders.clear(); }

uint64_t KDirectorySettings::GetIconFileLookups() { return Memory().lookups; }

int32_t KDirectorySettings::LoadFont(const KString& folderPath)
{
    return KGuarded(KGuardLabel("Load directory settings"), int32_t(-1), [&]() -> int32_t {
        if (folderPath.IsEmpty() || !KFile::IsDriveReady(folderPath))
            return -1;
        std::vector<uint8_t> bytes;
        if (!ReadSmallFile(KFile::JoinPath(folderPath, KString(SettingsFileName)), MaxSettingsFileSize, bytes))
            return -1;
        KMemoryStream stream;
        stream.Attach(bytes.data(), static_cast<int32_t>(bytes.size()));
        KXMLItem root;
        bool parsed = false;
        // The first two bytes choose between compressed and plain XML. They are looked at in the
        // buffer, so the stream still starts at its beginning for either parser.
        if (bytes.size() >= 2 && KXMLDocument::IsZlibHeader(bytes[0], bytes[1]))
        {
            KZLibStream inflater(&stream, false);
            inflater.SetOutputLimit(MaxInflatedSettingsSize);
            parsed = root.Parse(inflater);
        }
        else
            parsed = root.Parse(stream);
        if (!parsed)
            return -1;
        const int index = root.FindAttribute(KString::FromLiteral("font"));
        if (index < 0)
            return -1;
        return KEnumLookup<KStdFont>(root.GetAttributeAt(index).value);
    });
}

bool KLoadPathIcon(const KString& path, KBitmap& bitmap, int32_t size)
{
    return KGuarded(KGuardLabel("Load path icon"), false, [&] {
        std::shared_ptr<const KBitmap> icon = KDirectorySettings::FindFolderIcon(path);
        if (icon == nullptr)
            return false;
        // The remembered picture is shared by every folder it applies to, so a copy is scaled;
        // scaling the original would shrink it for later callers asking for a larger size.
        KBitmap copy(*icon);
        FitInto(copy, size);
        bitmap.TakeOver(copy);
        return true;
    });
}

int32_t KPathStdIcon(bool folder) { return folder ? KStdIconDirectory : KStdIconList; }
