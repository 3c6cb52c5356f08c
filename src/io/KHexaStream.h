// KHexaStream: a filter stream that writes every byte as two upper-case
// hexadecimal digits to its target and turns such digits back into bytes when
// reading. The target is not owned.
#pragma once

#include <cstdint>

#include "io/KStream.h"

class KHexaStream : public KDispatchStream
{
public:
    explicit KHexaStream(KStream& target) : KDispatchStream(&target) {}
    explicit KHexaStream(KStream* target) : KDispatchStream(target) {}
    ~KHexaStream() override;

    // In chunks of at most 128 bytes, each written as one run of characters.
    void Write(const void* bytes, int32_t count) override;
    // Decodes pairs of digits (either case); an odd last character is dropped.
    // A non-digit raises "Invalid character to be converted to a number." (code 0).
    int32_t Read(void* buffer, int32_t count) override;
    // Forwarded unchanged: offsets count hexadecimal characters.
    void Seek(int64_t offset, int32_t origin) override;
    // The target's value divided by 2.
    int64_t GetPosition() override;
    void Flush() override;
    bool IsEndOfStream() override;
    // The target's size divided by 2.
    int64_t GetSize() override;
    bool IsOpen() override;  // a target is set
};
