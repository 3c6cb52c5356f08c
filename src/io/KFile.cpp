/*
 * Works out paths as text and passes disk, folder and shell requests on to the KOS functions.
 * Paths are edited as UTF-16 and become system bytes through OS just before a KOS call; FromOS
 * brings system names back. A failing operation reads the KOS error code and hands it to
 * RaiseFailure, so nothing that could change that code may run between the failed call and the
 * read. Listing and walking rest on KFileEnumerator, which itself uses KFile for its folder test
 * and for extensions. The web and mail calls answer with false where the others raise.
 */
#include "io/KFile.h"

#include <string>
#include <vector>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"
#include "io/KFileEnumerator.h"
#include "platform/os/KOSFiles.h"
#include "platform/os/KOSFolders.h"
#include "platform/shell/KShellOS.h"

namespace
{

std::u16string U16(const KString& text) { return text.ToU16String(); }

KString FromU16(const std::u16string& text)
{
    if (text.empty())
        return KString();
    return KString::FromUTF16(text.data(), static_cast<int>(text.size()));
}

// Names that are not UTF-8 travel as lone surrogates and come back as the same bytes.
std::string OS(const KString& text) { return KFileNameToSystem(text); }
KString FromOS(const std::string& text) { return KFileNameFromSystem(text); }

// A text shorter than the prefix is simply unequal, so callers need no length check.
bool StartsWith(const std::u16string& text, const char16_t* prefix)
{
    return text.compare(0, std::char_traits<char16_t>::length(prefix), prefix) == 0;
}

// The message of a failed disk or shell operation: the translated text with
// its placeholders filled, then a blank and the system's text for the error
// that made it fail (nothing when no system call failed).
template <class... A>
[[noreturn]] void RaiseFailure(int errorCode, const char* text, const A&... args)
{
    // The placeholders are filled after translation, so a translated text must keep {0} and {1}.
    // The error code came in by value and is not touched by any call made here.
    KFormatterRef format(KTranslate(KString(text)));
    (format.Arg(args), ...);
    KString message = format.GetText();
    if (errorCode != 0)
    {
        const KString system = KString::FromUTF8(KOS::ErrorText(errorCode));
        if (!system.IsEmpty())
        {
            message += " ";
            message += system;
        }
    }
    // The message is translated already and must not be looked up a second time.
    KRaiseUntranslated(message, KException::General);
}

// An absolute path cleaned of empty, "." and ".." segments and of a trailing
// "/"; ".." at the root stays at the root.
std::u16string CleanAbsolute(const std::u16string& path)
{
    // The segments act as a stack: ".." takes the last one off. "/a//b/../c/" pushes a and b,
    // drops b, pushes c and gives "/a/c".
    std::vector<std::u16string> segments;
    size_t pos = 0;
    // The bound includes the size itself: after a trailing "/" one last empty segment is read and
    // skipped, and pos then passes the end.
    while (pos <= path.size())
    {
        size_t end = path.find(u'/', pos);
        if (end == std::u16string::npos)
            end = path.size();
        std::u16string segment = path.substr(pos, end - pos);
        pos = end + 1;
        if (segment.empty() || segment == u".")
            continue;
        if (segment == u"..")
        {
            if (!segments.empty())
                segments.pop_back();
            continue;
        }
        segments.push_back(std::move(segment));
    }
    if (segments.empty())
        return u"/";
    std::u16string result;
    for (const std::u16string& s : segments)
    {
        result += u'/';
        result += s;
    }
    return result;
}

// Where the last segment of a base that ends with "/" begins, with the
// segment's text; npos when the base holds only separators (or nothing).
size_t LastSegment(const std::u16string& base, std::u16string& segment)
{
    // For "/a/b/" the trailing "/" is passed over, end becomes 4 and begin 3, with "b" as the
    // segment. Erasing the base from 3 on leaves "/a/", ready for the next climb.
    size_t end = base.size();
    while (end > 0 && base[end - 1] == u'/')
        --end;
    if (end == 0)
        return std::u16string::npos;
    size_t begin = base.rfind(u'/', end - 1);
    begin = begin == std::u16string::npos ? 0 : begin + 1;
    segment = base.substr(begin, end - begin);
    return begin;
}

// Without any "/" the search gives -1, so the name starts at 0.
int FileNameStart(const KString& path) { return path.LastIndexOf('/') + 1; }

// Percent-encodes the UTF-8 bytes of a text, keeping ASCII letters, digits,
// "-._~" and the characters of keep.
std::string PercentEncode(const std::string& bytes, const char* keep)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Taken as unsigned so that the shift below gives an index of 0 to 15: the byte 0xC3 becomes
    // "%C3". A "%" in the text is encoded too, as "%25", unless keep holds it.
    for (unsigned char c : bytes)
    {
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' ||
            (c != 0 && c < 0x80 &&
             std::char_traits<char>::find(keep, std::char_traits<char>::length(keep), static_cast<char>(c)) != nullptr);
        if (plain)
        {
            out += static_cast<char>(c);
        }
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Drops line breaks, tabs and the other units below 0x20, and 0x7F. Left in, they would reach the
// mail address in encoded form.
KString WithoutControlChars(const KString& text)
{
    KString result;
    for (int i = 0; i < text.Length(); ++i)
    {
        const char16_t c = text[i];
        if (c >= 0x20 && c != 0x7F)
            result.AppendChar(c);
    }
    return result;
}

// A link to a folder does not count here, unlike in DirectoryExists. Walk and DeleteDirectory
// depend on that to treat a link as a single entry.
bool IsRealFolder(const std::string& path)
{
    KOS::DirEntry info;
    return !path.empty() && KOS::GetFileInfo(path, info, false) && info.isDirectory && !info.isSymlink;
}

void Walk(const KString& path, KFile::WalkCallback callback, void* context, bool keepRoot)
{
    if (!IsRealFolder(OS(path)))
    {
        callback(path, context, false);
        return;
    }
    // The constructor reads the whole folder before the loop starts, so a callback may delete the
    // entries it is given without disturbing the listing.
    KFileEnumerator listing(path, true, true, nullptr, KFileEnumerator::AllEntries);
    KFileEnumerator::Entry entry;
    while (listing.Next(entry))
    {
        const KString child = KFile::JoinPath(path, entry.name);
        // Sub-folders are walked with keepRoot false, so only the starting folder can be left out
        // of the report. A folder d with a file x and a sub-folder s holding y reports s/y before
        // s, and d last.
        if (entry.isFolder && !entry.isLink)
            Walk(child, callback, context, false);
        else
            callback(child, context, false);
    }
    if (!keepRoot)
        callback(path, context, true);
}

// Indexed by SystemPathKind, so the order must follow the enum values. A kind added to the enum
// without a name here would leave a null pointer at the end of the table.
const char* const kSystemPathNames[KFile::SystemPathKindCount] = {
    "data",
    "userdata",
    "user",
    "documents",
    "userdocuments",
    "programfiles",
    "components",
    "startmenu",
    "userstartmenu",
    "startmenuprograms",
    "userstartmenuprograms",
    "desktop",
    "userdesktop",
    "system",
    "fonts",
    "temp",
};

// An unknown folder stays empty; with the maker folder appended it would look like a valid path
// below the root and GetSystemPath would not raise.
std::string WithMakerFolder(const std::string& folder)
{
    return folder.empty() ? folder : folder + "/" + KFile::MakerFolder;
}

// The folder of a kind as the system gives it; empty when it cannot be known.
std::string SystemFolder(int kind)
{
    switch (kind)
    {
    case KFile::Data: return WithMakerFolder(KOS::UserDataFolder());
    case KFile::UserData: return WithMakerFolder(KOS::UserConfigFolder());
    case KFile::User: return KOS::HomeFolder();
    case KFile::Documents:  // there is no shared documents folder: the user's
    case KFile::UserDocuments: return KOS::DocumentsFolder();
    case KFile::ProgramFiles:
    case KFile::Components: return "/usr/lib";
    case KFile::StartMenu:
    case KFile::StartMenuPrograms: return "/usr/share/applications";
    case KFile::UserStartMenu:
    case KFile::UserStartMenuPrograms: return KOS::ApplicationsFolder();
    case KFile::Desktop:
    case KFile::UserDesktop: return KOS::DesktopFolder();
    case KFile::System: return "/usr";
    case KFile::Fonts: return KOS::FontsFolder();
    case KFile::Temp:
    {
        std::string temp = KOS::TempFolder();
        return temp.empty() ? std::string("/tmp") : temp;
    }
    // An unknown kind gives an empty text, which GetSystemPath turns into its exception.
    default: return std::string();
    }
}

}  // namespace

KFile::FindProgress::~FindProgress() = default;

// ---------------------------------------------------------------- path texts

KString KFile::JoinPath(const KString& base, const KString& relative)
{
    if (base.IsEmpty())
        return relative;
    if (relative.IsEmpty())
        return base;
    std::u16string b = U16(base);
    std::u16string r = U16(relative);
    // Both parts are known to be non-empty here, which back and front require.
    if (b.back() != u'/')
        b += u'/';
    if (r.front() == u'/')
        r.erase(0, 1);
    // Takes leading "./" and "../" off the relative part one at a time. "/a/b" with "../c" goes
    // through "/a/" and "c" to "/a/c"; "a" with "../../c" uses up the base and gives "../c". Dots
    // further inside the relative part stay, and a lone ".." leaves the base's trailing "/", so
    // the result need not be in normal form.
    for (;;)
    {
        if (StartsWith(r, u"./") || r == u".")
        {
            // A lone "." has one character and a lone ".." two, so the length is capped at what is
            // there.
            r.erase(0, r.size() < 2 ? r.size() : 2);
            continue;
        }
        if (!(StartsWith(r, u"../") || r == u".."))
            break;
        std::u16string segment;
        const size_t begin = LastSegment(b, segment);
        if (begin == std::u16string::npos)
        {
            if (b.empty() || b.front() != u'/')
                break;                                // nothing left to climb out of: the base climbs
            r.erase(0, r.size() < 3 ? r.size() : 3);  // the root's parent is the root
            continue;
        }
        if (segment == u"..")
            break;  // a base that itself climbs is kept
        // With "/a/." as base and "../c", the "." goes first and the "../" is kept for the next
        // round, which removes "a" and gives "/c".
        b.erase(begin);
        if (segment == u".")
            continue;  // "." is no level to climb out of
        r.erase(0, r.size() < 3 ? r.size() : 3);
    }
    return FromU16(b + r);
}

KString KFile::NormalizePath(const KString& path)
{
    if (path.IsEmpty())
        return KString();
    std::u16string p = U16(path);
    if (p.front() != u'/')
    {
        // The current folder is absolute already: it is never prefixed again.
        const KString current = GetCurrentDirectory();
        // Doubled separators do no harm, as CleanAbsolute drops empty segments. When the current
        // folder cannot be read the root takes its place, and "x" becomes "/x".
        p = (current.IsEmpty() ? std::u16string(u"/") : U16(current)) + u"/" + p;
    }
    return FromU16(CleanAbsolute(p));
}

KString KFile::GetCurrentDirectory()
{
    const std::string current = KOS::CurrentDirectory();
    // Only an absolute text can serve as the prefix in NormalizePath. CleanAbsolute is called
    // directly below because NormalizePath itself calls this method.
    if (current.empty() || current.front() != '/')
        return KString();
    return FromU16(CleanAbsolute(U16(FromOS(current))));
}

KString KFile::GetFileName(const KString& path)
{
    // A path that ends with "/" has an empty file name.
    const int start = FileNameStart(path);
    return start == 0 ? path : path.Mid(start);
}

KString KFile::GetFileTitle(const KString& path)
{
    const KString name = GetFileName(path);
    // Only the last dot counts: "a.tar.gz" has the title "a.tar" and the extension "gz". A name
    // like ".profile" has an empty title and the extension "profile".
    const int dot = name.LastIndexOf('.');
    return dot < 0 ? name : name.Mid(0, dot);
}

KString KFile::GetExtension(const KString& path)
{
    const KString name = GetFileName(path);
    const int dot = name.LastIndexOf('.');
    return dot < 0 ? KString() : name.Mid(dot + 1);
}

KString KFile::RemoveExtension(const KString& path)
{
    // Taken from the file name, so a dot in a folder name is left alone: "/a.b/c" comes back
    // unchanged.
    const KString extension = GetExtension(path);
    if (extension.IsEmpty())
        return path;
    // The extra 1 is the dot: "/a/x.tar.gz" has 11 characters, and 11 - 2 - 1 keeps the 8 of
    // "/a/x.tar".
    return path.Mid(0, path.Length() - extension.Length() - 1);
}

KString KFile::MakeExtension(const KString& extension) { return KConcat(".", extension); }

KString KFile::ReplaceFileName(const KString& path, const KString& name)
{
    // A path without a folder part gives just the name. As JoinPath does the work, a name that
    // begins with "../" climbs out of the folder.
    return JoinPath(KExtractFilePath(path), name);
}

KString KExtractFilePath(const KString& path)
{
    const int slash = path.LastIndexOf('/');
    if (slash < 0)
        return KString();
    // For "/x" the text before the slash is empty, which would read as "no folder", so the root is
    // returned by name.
    if (slash == 0)
        return KString("/");
    return path.Mid(0, slash);
}

// ---------------------------------------------------------------- system folders

KString KFile::GetSystemPath(int kind)
{
    // Cleared first so that an error left by some earlier call is not added to the message when
    // the folder is merely unknown.
    KOS::SetLastErrorCode(0);
    const std::string folder = SystemFolder(kind);
    if (folder.empty() || folder.front() != '/')
        RaiseFailure(KOS::LastErrorCode(), "Could not retrieve system path.");
    return NormalizePath(FromOS(folder));
}

KString KFile::GetSystemPathName(int kind)
{
    if (kind < 0 || kind >= SystemPathKindCount)
        return KString();
    return KString(kSystemPathNames[kind]);
}

// The position in the name table is the kind. The -1 for an unknown name can be passed on:
// GetSystemPathName answers it with an empty text and GetSystemPath raises.
int KFile::FindSystemPathKind(const KString& name)
{
    for (int kind = 0; kind < SystemPathKindCount; ++kind)
    {
        if (name == KString(kSystemPathNames[kind]))
            return kind;
    }
    return -1;
}

// Raises as GetSystemPath does when the user's configuration folder is unknown.
KString KFile::GetConfigurationFile() { return JoinPath(GetSystemPath(UserData), "KPluginConfiguration.xml"); }

// ---------------------------------------------------------------- tests

bool KFile::DirectoryExists(const KString& path) { return path.IsEmpty() || KOS::IsDirectory(OS(path)); }

// The KFileEnumerator constructor calls this and reads the KOS error code straight afterwards, so
// no other system call should follow the test.
bool KFile::IsDriveReady(const KString& path) { return path.IsEmpty() || KOS::IsDirectory(OS(path)); }

// ---------------------------------------------------------------- listing and walking

void KFile::FindFilesRecursive(bool includeFolders, bool includeFiles, const KString& path,
                               const KString& relativePrefix, bool recurse, KStringList& result,
                               const KFileExtensionFilter* filter, FindProgress* progress)
{
    if (progress != nullptr && !progress->OnFolder(path))
        return;
    // Folders are requested for recursion even when the caller does not want them in the result;
    // they are held back below. The filter applies to files only, so it does not stop the descent.
    KFileEnumerator listing(path, includeFolders || recurse, includeFiles, filter);
    KFileEnumerator::Entry entry;
    while (listing.Next(entry))
    {
        // Prefix and path grow side by side: in "/p" with an empty prefix, the folder "s" leads to
        // a call with "/p/s" and "s", and its file "f" is added as "s/f".
        const KString relative = JoinPath(relativePrefix, entry.name);
        if (!entry.isFolder)
        {
            result.Add(relative);
            continue;
        }
        if (includeFolders)
            result.Add(relative);
        // A linked folder is not entered: links may lead back up the tree.
        if (recurse && !entry.isLink)
            FindFilesRecursive(includeFolders, includeFiles, JoinPath(path, entry.name), relative, recurse, result,
                               filter, progress);
    }
}

// The context goes to the callback untouched, and an exception from the callback ends the walk.
void KFile::WalkDirectory(const KString& path, WalkCallback callback, void* context, bool keepRoot)
{
    Walk(path, callback, context, keepRoot);
}

void KFile::DeleteDirectory(const KString& path, bool keepRoot)
{
    const std::string p = OS(path);
    // A link to a folder also comes this way, so the link is deleted and the folder's content
    // stays.
    if (!IsRealFolder(p))
    {
        DeleteFile(path);
        return;
    }
    // Compared in normal form, so that "/a/.." and "//" are recognised as the root too.
    if (NormalizePath(path) == KString("/"))
        RaiseFailure(0, "Could not remove directory \"{0}\".", path);  // never the whole system
    // Cleared after the normalizing above, which may make system calls of its own.
    KOS::SetLastErrorCode(0);
    if (!KOS::RemoveTree(p, keepRoot))
        RaiseFailure(KOS::LastErrorCode(), "Could not remove directory \"{0}\".", path);
}

// ---------------------------------------------------------------- changing the disk

void KFile::CreateDirectory(const KString& path)
{
    if (!KOS::CreateDirectory(OS(path)))
        RaiseFailure(KOS::LastErrorCode(), "Could not create path \"{0}\".", path);
}

void KFile::CreatePath(const KString& path)
{
    if (DirectoryExists(path))
        return;
    // Creates the levels from the top down. "/a/b/c" tests "", "/a" and "/a/b" here; the empty one
    // counts as existing. The full path follows after the loop, and is found in place already if
    // it ended with "/". Levels made before a failure are not removed.
    for (int i = 0; i < path.Length(); ++i)
    {
        if (path[i] != '/')
            continue;
        const KString level = path.Mid(0, i);
        if (!DirectoryExists(level))
            CreateDirectory(level);
    }
    if (!DirectoryExists(path))
        CreateDirectory(path);
    // No system call has failed at this point, hence the code 0 and a message without a system
    // text.
    if (!DirectoryExists(path))
        RaiseFailure(0, "Could not create path \"{0}\".", path);
}

void KFile::Rename(const KString& from, const KString& to)
{
    // Compares the texts only: two spellings of one file, such as "/a/x" and "/a/./x", still go to
    // the system.
    if (from == to)
        return;
    if (!KOS::RenameNoReplace(OS(from), OS(to)))
        RaiseFailure(KOS::LastErrorCode(), "Could not rename file \"{0}\" to \"{1}\".", from, to);
}

void KFile::ReplaceFile(const KString& from, const KString& to)
{
    if (from == to)
        return;
    if (!KOS::ReplaceFile(OS(from), OS(to)))
        RaiseFailure(KOS::LastErrorCode(), "Could not rename file \"{0}\" to \"{1}\".", from, to);
}

void KFile::DeleteFile(const KString& path)
{
    if (!KOS::DeleteFile(OS(path)))
        RaiseFailure(KOS::LastErrorCode(), "Could not delete file \"{0}\".", path);
}

void KFile::RemoveDirectory(const KString& path)
{
    if (!KOS::RemoveDirectory(OS(path)))
        RaiseFailure(KOS::LastErrorCode(), "Could not remove directory \"{0}\".", path);
}

// ---------------------------------------------------------------- shell actions

int KFile::Execute(const KString& file, const KStringList& arguments, const KString& workingFolder, bool wait)
{
    std::vector<std::string> args;
    args.reserve(static_cast<size_t>(arguments.Count()));
    for (const KString& a : arguments)
        args.push_back(OS(a));
    int result = 0;
    // Holds the error of the latest attempt. If no document is found either, the reason why the
    // program did not start is the one reported.
    int error = 0;
    if (!file.IsEmpty())
    {
        if (KOS::Spawn(OS(file), args, OS(workingFolder), wait, &result))
            return result;
        error = KOS::LastErrorCode();
    }
    // Not a program: a document to open, named by a full path or from the working folder.
    KString document = file;
    // A relative name is opened as a document only if joining it with the working folder makes it
    // absolute. Without a working folder it is not tried.
    if (!document.IsEmpty() && document[0] != '/' && !workingFolder.IsEmpty())
        document = JoinPath(workingFolder, document);
    if (!document.IsEmpty() && document[0] == '/' && KOS::FileExists(OS(document)))
    {
        if (KOS::OpenWithDesktop(OS(NormalizePath(document))))
            return 0;
        error = KOS::LastErrorCode();
    }
    // Does not return, so no value is needed after it. An empty file name skips both attempts and
    // arrives here with code 0.
    RaiseFailure(error, "Could not execute file \"{0}\".", file);
}

KString KFile::MakeWebAddress(const KString& address)
{
    KString text = address;
    text.Trim();
    if (text.IsEmpty())
        return KString();
    // An address that holds a ":" must bring its own scheme: "host:80" gets no prefix and is
    // refused below.
    if (text.IndexOf(':') < 0)
        text = KConcat("http://", text);
    std::string bytes = OS(text);
    size_t schemeLength = 0;
    // The first eight characters are enough for the longer scheme. Both schemes are ASCII, so
    // their length in characters is also the offset in bytes.
    const std::string lower = OS(text.Mid(0, 8).ToLower());
    if (lower.compare(0, 7, "http://") == 0)
        schemeLength = 7;
    else if (lower.compare(0, 8, "https://") == 0)
        schemeLength = 8;
    else
        return KString();
    if (bytes.size() <= schemeLength || bytes[schemeLength] == '/' || bytes[schemeLength] == '?' ||
        bytes[schemeLength] == '#')
        return KString();  // no host
    // The scheme goes out in lower case while the rest keeps its case.
    std::string out = lower.substr(0, schemeLength);
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = schemeLength; i < bytes.size(); ++i)
    {
        // A "%" passes as it is, so an address that is already encoded is not encoded twice:
        // "a%20b" stays, and "a b" becomes "a%20b".
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7F)
            return KString();
        // Characters no address holds as they are, and bytes of other scripts.
        if (c >= 0x80 || c == ' ' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == '^' ||
            c == '`' || c == '{' || c == '|' || c == '}')
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        else
        {
            out += static_cast<char>(c);
        }
    }
    return FromOS(out);
}

KString KFile::MakeMailAddress(const KString& address, const KString& subject)
{
    KString to = WithoutControlChars(address);
    to.Trim();
    // "@" and "+" stay readable; characters such as "?" and "&" are encoded and cannot begin a
    // further part of the address.
    std::string out = "mailto:" + PercentEncode(OS(to), "@+");
    const KString about = WithoutControlChars(subject);
    if (!about.IsEmpty())
        out += "?subject=" + PercentEncode(OS(about), "");
    // With no characters kept, the subject "A & B" becomes "A%20%26%20B" and remains one field.
    return FromOS(out);
}

bool KFile::ExecuteWWW(const KString& address)
{
    return KGuarded("KFile::ExecuteWWW", false, [&]() {
        const KString url = MakeWebAddress(address);
        // A refused address is empty and gives false without a call to the desktop.
        return !url.IsEmpty() && KOS::OpenWithDesktop(OS(url));
    });
}

bool KFile::ExecuteMail(const KString& address, const KString& subject)
{
    return KGuarded("KFile::ExecuteMail", false, [&]() {
        const KString url = MakeMailAddress(address, subject);
        return KOS::OpenWithDesktop(OS(url));
    });
}

// ---------------------------------------------------------------- texts for the user

KString KGetLastErrorText() { return KString::FromUTF8(KOS::ErrorText(KOS::LastErrorCode())); }

// Uses the file name conversion, so a name that is not UTF-8 is shown with its original bytes.
void KShowSystemWarning(const KString& text) { KOS::ShowSystemMessage(OS(text)); }
