// KHashStream: a write-only stream that feeds every byte written to it into a
// message digest; KMD5Stream (RFC 1321) and KRIPEMD160Stream compute the two
// digests the framework uses. After Finalize the digest can be written to
// another stream or read as upper-case hexadecimal text.
//
// Hash streams are not synchronised: one thread uses a stream at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "core/KString.h"
#include "io/KStream.h"

class KHashStream : public KStream
{
public:
    ~KHashStream() override;
    KHashStream(const KHashStream&) = delete;
    KHashStream& operator=(const KHashStream&) = delete;

    // ---- services (everything else is the base stream's: reading, positions,
    // sizes and the substream raise "Service "{0}" is not implemented.")

    // Fills the block buffer and hands every full block to ProcessBlock. With a
    // block size of 0 raises "Cryptographic hash stream has not been initialized." (code 0).
    void Write(const void* bytes, int32_t count) override;

    // ---- the digest

    // Starts a new computation on the same object. Base: empties the block buffer.
    virtual void Reset();
    // Completes the digest. Base: a partly filled block is padded with zeros and
    // processed; no length is appended.
    virtual void Finalize();
    // Writes the digest bytes to the stream.
    virtual void WriteDigest(KStream& stream) = 0;
    // The digest's length in bytes.
    virtual int32_t GetDigestSize() = 0;
    // One full block of GetBlockSize() bytes. Base: does nothing.
    virtual void ProcessBlock(const uint8_t* block);

    // The digest as upper-case hexadecimal text, two digits per byte in byte order.
    KString GetDigestHex();

    int32_t GetBlockSize() const { return blockSize; }

protected:
    // blockSize 0: the derived class does not use the block machinery.
    explicit KHashStream(int32_t blockSize = 0);

    // Bytes waiting in the block buffer for the block to fill.
    int32_t GetFillCount() const { return fillCount; }

private:
    int32_t blockSize;
    int32_t fillCount = 0;
    std::vector<uint8_t> block;
};

// MD5 as RFC 1321 describes it, over its own 64-byte input buffer (block size 0).
class KMD5Stream : public KHashStream
{
public:
    static constexpr int32_t DigestSize = 16;

    // A fresh computation: the RFC 1321 initial state, all counts 0.
    KMD5Stream();
    ~KMD5Stream() override;

    void Write(const void* bytes, int32_t count) override;
    // Counts 0, the RFC 1321 initial state.
    void Reset() override;
    // Padding and the 64-bit bit count; the state words are the digest afterwards.
    // A second call before Reset leaves the digest as it is.
    void Finalize() override;
    // The four state words, little-endian: 16 bytes.
    void WriteDigest(KStream& stream) override;
    int32_t GetDigestSize() override { return DigestSize; }

private:
    void Transform(const uint8_t* block);

    uint32_t bitCount[2] = {};  // the message length in bits: low, high
    uint32_t state[4] = {};     // A, B, C, D
    uint8_t buffer[64] = {};
    bool finalized = false;
};

// RIPEMD-160 over the base's block machinery (64-byte blocks, little-endian
// words); the padding has the shape of MD5's: 0x80, zeros, the 64-bit
// little-endian bit count.
class KRIPEMD160Stream : public KHashStream
{
public:
    static constexpr int32_t DigestSize = 20;

    KRIPEMD160Stream();
    ~KRIPEMD160Stream() override;

    // Empties the block buffer, the initial chaining values, counts 0.
    void Reset() override;
    // Padding and the bit count. A second call before Reset leaves the digest as it is.
    void Finalize() override;
    // The five chaining words, little-endian: 20 bytes.
    void WriteDigest(KStream& stream) override;
    int32_t GetDigestSize() override { return DigestSize; }
    // The compression function over one 64-byte block.
    void ProcessBlock(const uint8_t* block) override;

private:
    uint32_t chain[5] = {};
    uint64_t blockCount = 0;  // blocks compressed so far
    bool finalized = false;
};
