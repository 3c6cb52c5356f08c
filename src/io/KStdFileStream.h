// KStdFileStream: a stream over a C run-time file; KSafeFileStream: a file
// stream that writes a temporary file next to its target and puts it in place
// only when committed, so a failed or interrupted save never destroys the old file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/KString.h"
#include "io/KStream.h"

class KStdFileStream : public KStream
{
public:
    // Open flags (a byte of bits).
    enum OpenFlags : uint8_t
    {
        FlagRead = 1,    // an existing file, read only ("rb")
        FlagWrite = 2,   // an existing file, read and write, kept ("r+b")
        FlagCreate = 4,  // with FlagWrite: a new empty file replaces any old one ("w+b")
        ReadOnly = FlagRead,
        CreateNew = FlagWrite | FlagCreate,
    };

    KStdFileStream() = default;
    // Constructs and calls Open.
    KStdFileStream(const KString& path, uint8_t flags);
    ~KStdFileStream() override;  // Close
    KStdFileStream(const KStdFileStream&) = delete;
    KStdFileStream& operator=(const KStdFileStream&) = delete;

    // Closes any open file, then opens path (an empty path keeps the stored
    // one). Raises, code 257, with the path:
    //   flags with FlagCreate: "File "{0}" could not be created. Make sure there is no write-protected file already existing."
    //   others:                "File "{0}" could not be open. Make sure it exists."
    void Open(const KString& path, uint8_t flags);

    // ---- services; each raises "File stream is not initialized." (258) when no file is open
    void Write(const void* bytes, int32_t count) override;
    int32_t Read(void* buffer, int32_t count) override;
    void Seek(int64_t offset, int32_t origin) override;
    int64_t GetPosition() override;
    void Flush() override;
    bool IsEndOfStream() override;  // position >= the size measured at opening
    void Truncate() override;       // cuts the file at the current position
    int64_t GetSize() override;
    bool IsOpen() override;

    // ---- own operations
    // Closes the reading handle, then the writing handle when it is another one.
    virtual void Close();

    const KString& GetPath() const { return path; }
    int64_t GetOpenedSize() const { return openedSize; }

protected:
    // Raises "File stream is not initialized." (code 258) when no handle is set.
    void CheckOpen() const;

    KString path;
    std::FILE* readHandle = nullptr;
    std::FILE* writeHandle = nullptr;
    int64_t openedSize = 0;

private:
    // A handle opened for reading and writing needs a seek between a read and a
    // following write (and back); this remembers which came last.
    enum : uint8_t
    {
        LastNone = 0,
        LastRead = 1,
        LastWrite = 2
    };
    void SwitchTo(uint8_t operation);
    uint8_t lastOperation = LastNone;
};

// Writes a new version of a file safely: the bytes go to a temporary file in
// the target's folder; Commit flushes it to the disk, closes it and renames it
// over the target in one step. Destroying the stream (or Discard) without
// Commit deletes the temporary file and leaves the target untouched.
class KSafeFileStream : public KStdFileStream
{
public:
    KSafeFileStream() = default;
    // Calls Begin.
    explicit KSafeFileStream(const KString& targetPath);
    ~KSafeFileStream() override;  // Discard

    // Discards any earlier attempt and creates the temporary file. Raises
    // "File "{0}" could not be created. Make sure there is no write-protected
    // file already existing." (code 257, the target path) on failure.
    void Begin(const KString& targetPath);
    // Flushes, syncs and closes the temporary file, then replaces the target
    // with it. Raises "Error writing to file "{0}". Probably disk full." (256)
    // when the data could not be put on the disk, and "File "{0}" could not be
    // created. ..." (257) when the rename fails; the target is then unchanged.
    void Commit();
    // Closes and deletes the temporary file; the target stays as it was.
    void Discard() noexcept;

    // Closing without Commit discards.
    void Close() override;

    const KString& GetTargetPath() const { return targetPath; }
    const KString& GetTemporaryPath() const { return path; }

private:
    KString targetPath;
    bool temporaryOpen = false;  // path names a temporary file of ours
};
