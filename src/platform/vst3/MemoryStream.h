#pragma once
// An IBStream over bytes in memory, as a host hands one to setState/getState: for our own test host
// and tests. Starts with one reference.
#include <vector>

#include "platform/vst3/KVST3Abi.h"
#include "platform/vst3/KVST3Ref.h"

namespace KVst3
{

class MemoryStream : public IBStream, public ISizeableStream
{
public:
    MemoryStream() = default;
    MemoryStream(const void* data, size_t size);
    virtual ~MemoryStream() = default;

    tresult queryInterface(const TUID _iid, void** obj) override;  // [any thread]
    uint32 addRef() override { return refCount.add(); }            // [any thread]
    uint32 release() override;                                     // [any thread]

    // ---- IBStream
    // [any thread] On the thread of the call it is handed to; it takes no lock, so never two at once.
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) override;
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) override;
    tresult seek(int64 pos, int32 mode, int64* result = nullptr) override;  // not before 0; past the end is allowed
    tresult tell(int64* pos) override;

    // ---- ISizeableStream
    // [any thread] As IBStream.
    tresult getStreamSize(int64& size) override;
    tresult setStreamSize(int64 size) override;

    const std::vector<uint8>& bytes() const { return data; }
    uint32 getRefCount() const { return refCount.get(); }

private:
    std::vector<uint8> data;
    int64 position = 0;
    RefCount refCount;
};

}  // namespace KVst3
