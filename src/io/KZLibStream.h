// KZLibStream: compresses what is written (deflating) or decompresses what is
// read (inflating), in the zlib format (RFC 1950), moving compressed bytes in
// 4096-byte blocks. It never owns its target and never buffers uncompressed data.
//
// Deflating: Init (or the constructor), Write..., Finish, End (or destruction).
// Inflating: Init, Read..., End. Reading after the end of the compressed data gives 0.
#pragma once

#include <cstdint>

#include "io/KStream.h"
#include "platform/zlib/KZlibCodec.h"

class KZLibStream : public KStream
{
public:
    enum : int32_t
    {
        BlockSize = 4096
    };

    // No target: every service but End, Init and IsOpen raises until Init.
    KZLibStream();
    // Constructs and calls Init.
    KZLibStream(KStream* target, bool deflating, int32_t quality = 100);
    KZLibStream(KStream& target, bool deflating, int32_t quality = 100) : KZLibStream(&target, deflating, quality) {}
    // Ends the stream; an unfinished deflating stream is released silently.
    ~KZLibStream() override;
    KZLibStream(const KZLibStream&) = delete;
    KZLibStream& operator=(const KZLibStream&) = delete;

    // Calls End, then takes the mode and the target and, with a target, starts
    // zlib: deflating at level CompressionLevel(quality). Raises "Could not
    // initialize deflating." / "Could not initialize inflating." (code 257).
    void Init(KStream* target, bool deflating, int32_t quality = 100);

    // ---- services
    KStream* GetSubstream() override;  // the target
    // Deflating only: compresses at once and writes the full blocks produced.
    void Write(const void* bytes, int32_t count) override;
    // Inflating only: decompresses straight into the buffer. Raises "Source
    // compressed stream has invalid content." with code 0 when the target ends
    // too soon, code 256 for corrupt data (also past the output limit).
    int32_t Read(void* buffer, int32_t count) override;
    int64_t GetPosition() override;  // uncompressed bytes written or read so far
    void Flush() override;           // forwarded to the target
    // Deflating: the target's answer. Inflating: the end of the compressed data was read.
    bool IsEndOfStream() override;
    bool IsOpen() override;  // true

    // ---- own operations, in order
    // Inflating: releases zlib. Deflating: raises "ZLIB stream has not been
    // terminated." (code 256) before Finish. Afterwards the stream has no target.
    virtual void End();
    // Deflating, after the last Write: writes the rest of the compressed data
    // and releases zlib.
    virtual void Finish();

    // ---- extras
    // An inflating stream fed with outside data stops with "Source compressed
    // stream has invalid content." (code 256) once it would give more than
    // limit bytes; negative means no limit (the default). Survives Init.
    void SetOutputLimit(int64_t limit) { outputLimit = limit; }
    int64_t GetOutputLimit() const { return outputLimit; }
    bool IsDeflating() const { return deflating; }
    KStream* GetTarget() const { return target; }
    // min(9, (quality - 1) / 10), at least 0.
    static int CompressionLevel(int32_t quality);

private:
    void Release() noexcept;  // frees zlib's state, whatever the mode
    [[noreturn]] static void RaiseInvalidContent(int32_t code);
    void CheckLimit();  // raises once more than outputLimit bytes came out

    bool deflating = false;
    bool ended = false;  // inflate reported the end of the compressed data
    KStream* target = nullptr;
    KZlib::Codec codec;
    uint8_t inputBuffer[BlockSize];
    uint8_t outputBuffer[BlockSize];
    int64_t total = 0;
    int64_t outputLimit = -1;
};
