// KMemoryStream: a stream over a shared, copy-on-write byte buffer. The
// buffer's size is the capacity; the stream keeps its own count of valid
// bytes. A memory stream never changes bytes that another holder shares: it
// copies the storage before its first change.
#pragma once

#include <cstdint>

#include "core/KMemory.h"
#include "io/KStream.h"

class KMemoryStream : public KStream
{
public:
    // A fresh empty buffer, size 0, position 0.
    KMemoryStream();
    ~KMemoryStream() override;
    KMemoryStream(const KMemoryStream&) = delete;
    KMemoryStream& operator=(const KMemoryStream&) = delete;

    // ---- services
    void Write(const void* bytes, int32_t count) override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t ReadLine(char* buffer, int32_t bufferSize) override;
    // Uses the low 32 bits of offset; the result is clamped to 0..size.
    void Seek(int64_t offset, int32_t origin) override;
    int64_t GetPosition() override;
    void Flush() override;  // nothing to do
    bool IsEndOfStream() override;
    int64_t GetSize() override;

    // ---- own operations
    // The address of the byte at the current position (null when there is no storage).
    virtual uint8_t* GetCurrentData();

    // Gives up the buffer and takes a fresh one over the caller's storage,
    // not owned: capacity = size = length, position 0. The storage must outlive
    // the stream (or be detached with Clear). Writes within the length change
    // the caller's storage; a write that needs more room first copies it into
    // storage of the stream's own.
    void Attach(const void* storage, int32_t length);
    // Drops the buffer and takes a reference to the given one (a null handle
    // counts as a fresh empty buffer); size = its size, position 0.
    void ShareBuffer(const KByteBufferRef& buffer);
    // A new reference to the buffer (count + 1). Its size is the capacity:
    // Compact first for exactly the valid bytes.
    KByteBufferRef GetBuffer() const;
    // Drops the buffer and starts a fresh empty one; size 0, position 0.
    void Clear();
    // Grows to at least capacity (doubling), makes the buffer unique; size and
    // position are lowered to the capacity when larger.
    void Reserve(int32_t capacity);
    // Size 0: Clear. Otherwise the storage becomes exactly size bytes, unique.
    void Compact();

    // ---- inspection
    int32_t GetCapacity() const { return buffer.Size(); }
    // The first valid byte (null when there is no storage).
    const uint8_t* GetData() const { return buffer.Data(); }
    int32_t Size() const { return size; }
    int32_t Position() const { return position; }

private:
    // Copies shared or borrowed storage (capacity bytes) into a unique owned block.
    void MakeUnique();
    // Write's copy-on-write step: only shared storage is copied; attached storage stays.
    void UnshareForWrite();

    KByteBufferRef buffer;
    int32_t size = 0;
    int32_t position = 0;
};
