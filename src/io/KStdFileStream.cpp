/*
 * Puts a byte stream on top of a C run-time FILE and builds all-or-nothing file replacement on
 * that. Opening stores one FILE in both handles, so reading and writing share a single position,
 * and each change of direction passes through SwitchTo. The safe variant fills the same protected
 * fields with a temporary file and inherits reading, writing and seeking unchanged. Its work ends
 * in Commit, which renames the temporary file over the target, or in Discard, which deletes it.
 */
#include "io/KStdFileStream.h"

#include <string>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "platform/os/KOSFiles.h"

namespace
{
// The fixed message is translated before the path goes in, because the finished text with a path
// in it could not serve as a translation key.
[[noreturn]] void RaiseWithPath(const char* message, const KString& path, int32_t code)
{
    KRaiseUntranslated(KFormatterRef(KTranslate(message)).Arg(path).GetText(), code);
}

const char* const CouldNotCreate =
    "File \"{0}\" could not be created. Make sure there is no write-protected file already existing.";
const char* const CouldNotOpen = "File \"{0}\" could not be open. Make sure it exists.";
const char* const WriteError = "Error writing to file \"{0}\". Probably disk full.";
const char* const ReadError = "Error reading from file \"{0}\".";

// An unknown origin gives -1, which Seek turns into its own error.
int WhenceOf(int32_t origin)
{
    switch (origin)
    {
    case KStream::FromStart: return SEEK_SET;
    case KStream::FromCurrent: return SEEK_CUR;
    case KStream::FromEnd: return SEEK_END;
    default: return -1;
    }
}
}  // namespace

KStdFileStream::KStdFileStream(const KString& filePath, uint8_t flags) { Open(filePath, flags); }

// Derived parts are already destroyed here, so only this class's Close can run. After a
// KSafeFileStream destructor both handles are null and nothing is closed twice.
KStdFileStream::~KStdFileStream() { KStdFileStream::Close(); }

void KStdFileStream::Open(const KString& filePath, uint8_t flags)
{
    // Must come before path changes: on a KSafeFileStream this virtual call reaches Discard, which
    // deletes the temporary file that path still names.
    Close();
    if (!filePath.IsEmpty())
        path = filePath;

    std::FILE* file = nullptr;
    if (!path.IsEmpty())
    {
        // Writing is tested first, so read and write together (3) opens as "r+b". FlagCreate alone
        // (4) leaves mode null and ends in the CouldNotCreate error.
        const char* mode = nullptr;
        if (flags & FlagWrite)
            mode = (flags & FlagCreate) ? "w+b" : "r+b";
        else if (flags & FlagRead)
            mode = "rb";
        const std::string osPath = path.ToUTF8();
        // The C run-time opens a folder for reading; it is no file to read.
        if (mode != nullptr && !KOS::IsDirectory(osPath))
        {
            // Both bits are required: flags 5 (read and create) has mode "rb" and must not delete
            // the file it is about to read.
            if ((flags & CreateNew) == CreateNew)
                KOS::DeleteFile(osPath);  // a failure shows up in the open below
            file = KOS::OpenFile(osPath, mode);
        }
    }
    // Close has cleared the handles, so a failed open leaves the stream closed, although path
    // already holds the new name.
    if (file == nullptr)
        RaiseWithPath((flags & FlagCreate) ? CouldNotCreate : CouldNotOpen, path, KException::StreamOpen);

    readHandle = file;
    writeHandle = file;
    lastOperation = LastNone;
    // Needs the handles set above, since GetSize checks them. It puts the position back to the
    // start.
    openedSize = GetSize();
}

void KStdFileStream::Close()
{
    if (readHandle != nullptr)
        std::fclose(readHandle);
    // With one FILE in both handles a second fclose would act on a stream already closed, which is
    // undefined behaviour.
    if (writeHandle != nullptr && writeHandle != readHandle)
        std::fclose(writeHandle);
    readHandle = nullptr;
    writeHandle = nullptr;
    lastOperation = LastNone;
}

void KStdFileStream::CheckOpen() const
{
    if (readHandle == nullptr && writeHandle == nullptr)
        KRaise("File stream is not initialized.", KException::StreamState);
}

// A Read followed by a Write makes one seek of 0 bytes, which keeps the position; two Writes in a
// row make none. After LastNone no seek is needed, because opening or a seek has just set the
// position.
void KStdFileStream::SwitchTo(uint8_t operation)
{
    // Only one handle serves both directions; the C run-time needs a
    // positioning call between them.
    if (readHandle == writeHandle && lastOperation != LastNone && lastOperation != operation && readHandle != nullptr)
        KOS::SeekFile(readHandle, 0, SEEK_CUR);
    lastOperation = operation;
}

void KStdFileStream::Write(const void* bytes, int32_t count)
{
    CheckOpen();
    if (count <= 0 || bytes == nullptr)
        return;
    if (writeHandle == nullptr)
        RaiseWithPath(WriteError, path, KException::StreamData);
    SwitchTo(LastWrite);
    const auto* data = static_cast<const uint8_t*>(bytes);
    size_t remaining = static_cast<size_t>(count);
    // A short write continues with the rest: if 60 of 100 bytes go out, the next turn offers 40
    // from data + 60. Only a turn that writes nothing raises.
    while (remaining > 0)
    {
        size_t written = std::fwrite(data, 1, remaining, writeHandle);
        if (written == 0)
            RaiseWithPath(WriteError, path, KException::StreamData);
        data += written;
        remaining -= written;
    }
}

int32_t KStdFileStream::Read(void* buffer, int32_t count)
{
    CheckOpen();
    if (count <= 0 || buffer == nullptr || readHandle == nullptr)
        return 0;
    SwitchTo(LastRead);
    size_t got = std::fread(buffer, 1, static_cast<size_t>(count), readHandle);
    // A short count at the end of the file is normal: 64 asked with 10 left returns 10. Only an
    // error raises, and its flag is cleared first so that it does not fail a later short read.
    if (got < static_cast<size_t>(count) && !std::feof(readHandle) && std::ferror(readHandle))
    {
        std::clearerr(readHandle);
        RaiseWithPath(ReadError, path, KException::StreamData);
    }
    return static_cast<int32_t>(got);
}

void KStdFileStream::Seek(int64_t offset, int32_t origin)
{
    CheckOpen();
    const int whence = WhenceOf(origin);
    if (readHandle == nullptr || whence < 0 || !KOS::SeekFile(readHandle, offset, whence))
        KRaise("Could not perform file seek.", KException::StreamData);
    // The seek is itself the positioning call the run-time wants, so the next read or write needs
    // no other.
    lastOperation = LastNone;
}

int64_t KStdFileStream::GetPosition()
{
    CheckOpen();
    return KOS::TellFile(readHandle != nullptr ? readHandle : writeHandle);
}

// Measures by seeking to the end and back, so the caller's position survives. Answers -1 when the
// position cannot be told or the end cannot be reached.
int64_t KStdFileStream::GetSize()
{
    CheckOpen();
    std::FILE* file = readHandle != nullptr ? readHandle : writeHandle;
    const int64_t position = KOS::TellFile(file);
    if (position < 0 || !KOS::SeekFile(file, 0, SEEK_END))
        return -1;
    const int64_t size = KOS::TellFile(file);
    KOS::SeekFile(file, position, SEEK_SET);
    lastOperation = LastNone;
    return size;
}

void KStdFileStream::Flush()
{
    CheckOpen();
    // Buffered bytes that cannot be written are a lost write: report it.
    if (writeHandle != nullptr && std::fflush(writeHandle) != 0)
        RaiseWithPath(WriteError, path, KException::StreamData);
}

// The bound stays fixed after opening: a file opened with 100 bytes and grown to 150 reports its
// end from position 100 on.
bool KStdFileStream::IsEndOfStream() { return GetPosition() >= openedSize; }

void KStdFileStream::Truncate()
{
    CheckOpen();
    if (writeHandle == nullptr)
        return;
    const int64_t position = GetPosition();
    if (position >= 0)
        KOS::TruncateFile(writeHandle, static_cast<uint64_t>(position));
}

bool KStdFileStream::IsOpen() { return readHandle != nullptr || writeHandle != nullptr; }

// ---------------------------------------------------------------- KSafeFileStream

KSafeFileStream::KSafeFileStream(const KString& target) { Begin(target); }

KSafeFileStream::~KSafeFileStream() { Discard(); }

void KSafeFileStream::Begin(const KString& target)
{
    // Runs while path still names the earlier temporary file, which would otherwise be left
    // behind.
    Discard();
    targetPath = target;
    const std::string osTarget = target.ToUTF8();
    // The temporary file shares the target's folder so that the final rename stays within one file
    // system. "a/b.txt" splits into "a" and "b.txt", "/x" into "/" and "x", and a bare "x" uses
    // ".".
    std::string folder = ".";
    std::string name = osTarget;
    const size_t slash = osTarget.rfind('/');
    if (slash != std::string::npos)
    {
        folder = slash == 0 ? std::string("/") : osTarget.substr(0, slash);
        name = osTarget.substr(slash + 1);
    }
    std::string temporary;
    std::FILE* file = nullptr;
    // A target ending in a slash has an empty name; it fails like a folder does, before anything
    // is created.
    if (!name.empty() && !KOS::IsDirectory(osTarget))
        file = KOS::CreateTemporaryFile(folder, "." + name + ".", temporary);
    if (file == nullptr)
        RaiseWithPath(CouldNotCreate, target, KException::StreamOpen);
    // The mode travels with the file through the rename, so the target ends up writable by its
    // owner and readable by others.
    KOS::SetFileMode(temporary, 0644);
    path = KString::FromUTF8(temporary);
    readHandle = file;
    writeHandle = file;
    openedSize = 0;
    temporaryOpen = true;
}

void KSafeFileStream::Commit()
{
    CheckOpen();
    if (!temporaryOpen)
        KRaise("File stream is not initialized.", KException::StreamState);
    // The stream gives up the file before anything can fail. Whichever way Commit ends, a later
    // Discard or the destructor then neither closes nor deletes again, and the failure branches
    // below remove the temporary file themselves.
    std::FILE* file = writeHandle;
    readHandle = nullptr;
    writeHandle = nullptr;
    temporaryOpen = false;
    const std::string temporary = path.ToUTF8();
    // ferror also catches a write that failed earlier.
    bool written = KOS::SyncFile(file) && std::ferror(file) == 0;
    // fclose stands left of && so that it runs even when the sync failed; the other way round the
    // handle would leak.
    written = std::fclose(file) == 0 && written;
    if (!written)
    {
        KOS::DeleteFile(temporary);
        RaiseWithPath(WriteError, targetPath, KException::StreamData);
    }
    // Only reached once the data is synced and closed, so the old file is never replaced by a
    // partly written one.
    if (!KOS::ReplaceFile(temporary, targetPath.ToUTF8()))
    {
        KOS::DeleteFile(temporary);
        RaiseWithPath(CouldNotCreate, targetPath, KException::StreamOpen);
    }
    // From here path names the real file; temporaryOpen is already false, so Discard will not
    // delete it.
    path = targetPath;
}

// Can be called repeatedly, and does nothing after Commit. One fclose is enough because Begin puts
// the same FILE in both handles.
void KSafeFileStream::Discard() noexcept
{
    if (readHandle != nullptr)
        std::fclose(readHandle);
    readHandle = nullptr;
    writeHandle = nullptr;
    if (temporaryOpen)
    {
        // Converting the path may allocate and throw, which must not leave a noexcept function
        // that the destructor calls.
        try
        {
            KOS::DeleteFile(path.ToUTF8());
        }
        catch (...)
        {
        }
    }
    temporaryOpen = false;
}

void KSafeFileStream::Close() { Discard(); }
