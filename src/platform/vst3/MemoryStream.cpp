#include "platform/vst3/MemoryStream.h"

#include <cstring>

namespace KVst3
{

namespace
{
// Far beyond any state we write; keeps a hostile seek from asking for exabytes.
constexpr int64 kMaximumSize = int64{1} << 31;
}  // namespace

MemoryStream::MemoryStream(const void* bytes, size_t size)
    : data(static_cast<const uint8*>(bytes), static_cast<const uint8*>(bytes) + size)
{
}

tresult MemoryStream::queryInterface(const TUID _iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (OfferInterface<IBStream>(_iid, static_cast<IBStream*>(this), obj) ||
        OfferInterface<ISizeableStream>(_iid, static_cast<ISizeableStream*>(this), obj) ||
        OfferInterface<FUnknown>(_iid, static_cast<IBStream*>(this), obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

uint32 MemoryStream::release()
{
    uint32 count = refCount.remove();
    if (count == 0)
        delete this;
    return count;
}

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead != nullptr)
        *numBytesRead = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;
    int64 size = static_cast<int64>(data.size());
    int64 available = position < size ? size - position : 0;
    int32 count = static_cast<int32>(numBytes < available ? numBytes : available);
    if (count > 0)
        std::memcpy(buffer, data.data() + position, static_cast<size_t>(count));
    position += count;
    if (numBytesRead != nullptr)
        *numBytesRead = count;
    return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;
    if (position + numBytes > kMaximumSize)
        return kOutOfMemory;
    size_t end = static_cast<size_t>(position + numBytes);
    if (end > data.size())
        data.resize(end);
    if (numBytes > 0)
        std::memcpy(data.data() + position, buffer, static_cast<size_t>(numBytes));
    position += numBytes;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    int64 base = 0;
    switch (mode)
    {
    case kIBSeekSet: base = 0; break;
    case kIBSeekCur: base = position; break;
    case kIBSeekEnd: base = static_cast<int64>(data.size()); break;
    default: return kInvalidArgument;
    }
    if ((pos > 0 && base > kMaximumSize - pos) || base + pos < 0)
        return kInvalidArgument;
    position = base + pos;
    if (result != nullptr)
        *result = position;
    return kResultOk;
}

tresult MemoryStream::tell(int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = position;
    return kResultOk;
}

tresult MemoryStream::getStreamSize(int64& size)
{
    size = static_cast<int64>(data.size());
    return kResultOk;
}

tresult MemoryStream::setStreamSize(int64 size)
{
    if (size < 0 || size > kMaximumSize)
        return kInvalidArgument;
    data.resize(static_cast<size_t>(size));
    return kResultOk;
}

}  // namespace KVst3
