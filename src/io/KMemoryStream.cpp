/*
 * Keeps a growable byte sequence in a buffer that may be shared with other holders or wrap storage
 * from outside. The buffer's own size is the capacity, while size counts the valid bytes, and 0 <=
 * position <= size <= capacity holds between calls. Write makes the storage its own before
 * changing it; Attach and ShareBuffer replace it and start reading at 0.
 */
#include "io/KMemoryStream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "core/KException.h"

KMemoryStream::KMemoryStream() : buffer(KByteBufferRef::Create()) {}

KMemoryStream::~KMemoryStream() = default;

void KMemoryStream::MakeUnique() { buffer.MakeUnique(); }

void KMemoryStream::UnshareForWrite()
{
    if (buffer.IsNull())
        buffer = KByteBufferRef::Create();
    else if (buffer.IsShared())
        buffer.MakeUnique();
}

void KMemoryStream::Write(const void* bytes, int32_t count)
{
    if (count <= 0 || bytes == nullptr)
        return;
    // Computed in 64 bits, so that a sum past INT32_MAX is caught instead of wrapping; overwriting
    // inside the data needs no more than size.
    int64_t needed = std::max<int64_t>(size, int64_t(position) + count);
    if (needed > INT32_MAX)
        KRaise("Out of memory.", KException::General);

    // Bytes taken from our own storage must survive the copy or reallocation below.
    std::vector<uint8_t> own;
    const uint8_t* data = buffer.Data();
    const auto* source = static_cast<const uint8_t*>(bytes);
    // The function objects give a defined order even for pointers into unrelated storage, which
    // the plain operators do not promise.
    if (data != nullptr && std::greater_equal<const uint8_t*>()(source, data) &&
        std::less<const uint8_t*>()(source, data + buffer.Size()))
    {
        own.assign(source, source + count);
        source = own.data();
    }

    UnshareForWrite();
    if (buffer.Size() < needed)
        Reserve(static_cast<int32_t>(needed));
    std::memcpy(buffer.Data() + position, source, static_cast<size_t>(count));
    position += count;
    size = std::max(size, position);
}

// Grows the capacity by doubling and never shrinks it, but cuts size and position to wanted. From
// capacity 100, a request for 350 goes through 200 to 400.
void KMemoryStream::Reserve(int32_t wanted)
{
    if (wanted < 0)
        wanted = 0;
    const int32_t capacity = buffer.Size();
    if (buffer.IsNull())
        buffer = KByteBufferRef::Create();
    if (wanted != capacity)
    {
        int64_t grown = capacity;
        if (capacity == 0)
            grown = wanted;
        else
            while (grown < wanted)
                grown *= 2;
        // Doubling in 64 bits may pass the largest int32_t, so the result is limited before the
        // cast.
        grown = std::min<int64_t>(grown, INT32_MAX);
        if (grown != capacity)
            buffer.Resize(static_cast<int32_t>(grown));  // copies shared or borrowed storage first
        else if (buffer.IsShared())
            buffer.MakeUnique();
    }
    size = std::min(size, wanted);
    position = std::min(position, wanted);
}

int32_t KMemoryStream::Read(void* target, int32_t count)
{
    count = std::min(count, size - position);
    if (count <= 0 || target == nullptr)
        return 0;
    std::memcpy(target, buffer.Data() + position, static_cast<size_t>(count));
    position += count;
    return count;
}

// Splits a line longer than the buffer over several calls: with bufferSize 4, "ABCDE" and a line
// feed give "ABC" with LineCut, then "DE" with LineComplete. A last line without a line feed also
// counts as complete.
int32_t KMemoryStream::ReadLine(char* target, int32_t bufferSize)
{
    if (target == nullptr || bufferSize < 1)
        KRaise("Invalid buffer size.", KException::BadArgument);
    if (position >= size)
    {
        target[0] = 0;
        return NoMoreData;
    }
    const uint8_t* data = buffer.Data();
    int32_t stored = 0;
    while (position < size)
    {
        // Tested before a byte is taken, so the terminating zero has room and the next call goes
        // on with the unread byte.
        if (stored >= bufferSize - 1)
        {
            target[stored] = 0;
            return LineCut;
        }
        uint8_t byte = data[position++];
        if (byte == 10)
        {
            target[stored] = 0;
            return LineComplete;
        }
        if (byte == 13)
            continue;
        target[stored++] = static_cast<char>(byte);
    }
    target[stored] = 0;
    return LineComplete;
}

void KMemoryStream::Seek(int64_t offset, int32_t origin)
{
    const int64_t low = static_cast<int32_t>(static_cast<uint32_t>(offset));
    int64_t target = 0;
    switch (origin)
    {
    case FromStart: target = low; break;
    case FromCurrent: target = position + low; break;
    case FromEnd: target = size + low; break;
    default: KRaise("Invalid seek origin.", KException::BadArgument);
    }
    // Targets outside the data are moved to its nearest end: with size 10, FromEnd with -4 gives 6
    // and with 4 gives 10.
    position = static_cast<int32_t>(std::clamp<int64_t>(target, 0, size));
}

int64_t KMemoryStream::GetPosition() { return position; }

void KMemoryStream::Flush() {}

bool KMemoryStream::IsEndOfStream() { return position >= size; }

int64_t KMemoryStream::GetSize() { return size; }

// The pointer goes stale once a write, Reserve or Compact replaces the storage.
uint8_t* KMemoryStream::GetCurrentData()
{
    uint8_t* data = buffer.Data();
    return data ? data + position : nullptr;
}

// Wraps the caller's storage instead of copying it, so that storage must outlive its use here.
void KMemoryStream::Attach(const void* storage, int32_t length)
{
    if (storage == nullptr || length < 0)
        length = 0;
    buffer = length > 0 ? KByteBufferRef::Wrap(storage, length) : KByteBufferRef::Create();
    size = length;
    position = 0;
}

void KMemoryStream::ShareBuffer(const KByteBufferRef& shared)
{
    buffer = shared.IsNull() ? KByteBufferRef::Create() : shared;
    size = buffer.Size();
    position = 0;
}

KByteBufferRef KMemoryStream::GetBuffer() const { return buffer.AddRef(); }

void KMemoryStream::Clear()
{
    // A new buffer is taken instead of emptying the old one, so other holders of it keep their
    // data.
    buffer = KByteBufferRef::Create();
    size = 0;
    position = 0;
}

void KMemoryStream::Compact()
{
    if (size == 0)
    {
        Clear();
        return;
    }
    // Drops the spare capacity left by doubling; position stays valid, as it never exceeds size.
    if (buffer.Size() != size)
        buffer.Resize(size);
}
