// Sample files built byte by byte in tests: RIFF WAVE, AIFF and KAF images, and a memory stream
// over them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "io/KMemoryStream.h"

namespace KTestSampleFiles
{

using Bytes = std::vector<uint8_t>;

inline void PutLE(Bytes& b, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void PutBE(Bytes& b, uint64_t v, int n)
{
    for (int i = n - 1; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void PutTag(Bytes& b, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(tag[i]));
}

inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A chunk: identifier, little-endian length, data, a pad byte when the length is odd.
inline Bytes ChunkLE(const char* tag, const Bytes& data)
{
    Bytes b;
    PutTag(b, tag);
    PutLE(b, data.size(), 4);
    Append(b, data);
    if (data.size() & 1)
        b.push_back(0);
    return b;
}

inline Bytes FormatChunkData(int tag, int channels, int rate, int bits)
{
    Bytes f;
    PutLE(f, static_cast<uint64_t>(tag), 2);
    PutLE(f, static_cast<uint64_t>(channels), 2);
    PutLE(f, static_cast<uint64_t>(rate), 4);
    PutLE(f, static_cast<uint64_t>(rate) * channels * (bits / 8), 4);
    PutLE(f, static_cast<uint64_t>(channels * (bits / 8)), 2);
    PutLE(f, static_cast<uint64_t>(bits), 2);
    return f;
}

// RIFF header around the chunks.
inline Bytes Riff(const Bytes& chunks)
{
    Bytes b;
    PutTag(b, "RIFF");
    PutLE(b, chunks.size() + 4, 4);
    PutTag(b, "WAVE");
    Append(b, chunks);
    return b;
}

// A whole WAVE file: format chunk, then the data chunk with the interleaved little-endian bytes.
inline Bytes Wave(int tag, int channels, int rate, int bits, const Bytes& data)
{
    Bytes chunks = ChunkLE("fmt ", FormatChunkData(tag, channels, rate, bits));
    Append(chunks, ChunkLE("data", data));
    return Riff(chunks);
}

// The 80-bit extended value of a positive integer rate.
inline Bytes Extended80(double rate)
{
    Bytes b;
    int exponent = 0;
    double m = rate;
    while (m >= 2.0)
    {
        m /= 2.0;
        ++exponent;
    }
    const auto mantissa = static_cast<uint64_t>(std::ldexp(m, 63));
    PutBE(b, static_cast<uint64_t>(16383 + exponent), 2);
    PutBE(b, mantissa, 8);
    return b;
}

// A whole AIFF file: COMM, then SSND with the given offset (offset zero bytes before the data).
inline Bytes Aiff(int channels, const Bytes& rate80, int bits, const Bytes& bigEndianData, uint32_t offset = 0)
{
    Bytes comm;
    PutBE(comm, static_cast<uint64_t>(channels), 2);
    PutBE(comm, bigEndianData.size() / static_cast<size_t>(channels * (bits / 8)), 4);
    PutBE(comm, static_cast<uint64_t>(bits), 2);
    Append(comm, rate80);
    Bytes ssnd;
    PutBE(ssnd, offset, 4);
    PutBE(ssnd, 0, 4);
    ssnd.insert(ssnd.end(), offset, 0);
    Append(ssnd, bigEndianData);
    Bytes body;
    PutTag(body, "AIFF");
    PutTag(body, "COMM");
    PutBE(body, comm.size(), 4);
    Append(body, comm);
    PutTag(body, "SSND");
    PutBE(body, ssnd.size(), 4);
    Append(body, ssnd);
    if (ssnd.size() & 1)
        body.push_back(0);
    Bytes b;
    PutTag(b, "FORM");
    PutBE(b, body.size(), 4);
    Append(b, body);
    return b;
}

// A KAF file: the 60-byte header, then planar[channel][frame] as 32-bit integers.
inline Bytes Kaf(int rate, int channels, int frames, float scale, const std::vector<int32_t>& planar)
{
    Bytes b;
    PutTag(b, "KAF1");
    b.insert(b.end(), 32, 0xEE);
    PutLE(b, static_cast<uint32_t>(rate), 4);
    PutLE(b, static_cast<uint32_t>(channels), 4);
    PutLE(b, static_cast<uint32_t>(frames), 4);
    uint32_t s;
    std::memcpy(&s, &scale, 4);
    PutLE(b, s, 4);
    b.insert(b.end(), 8, 0xEE);
    for (int32_t v : planar)
        PutLE(b, static_cast<uint32_t>(v), 4);
    return b;
}

// A memory stream holding a copy of the bytes, at position 0.
class Stream : public KMemoryStream
{
public:
    explicit Stream(const Bytes& bytes)
    {
        if (!bytes.empty())
            Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        Seek(0, FromStart);
    }
};

}  // namespace KTestSampleFiles

namespace KTestSampleFiles
{

// A stream that only reads, as a pipe would: it cannot tell its size or position.
class ReadOnlyStream : public KStream
{
public:
    explicit ReadOnlyStream(const Bytes& bytes) : data(bytes) {}
    int32_t Read(void* buffer, int32_t count) override
    {
        const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), data.size() - at);
        if (n > 0)
            std::memcpy(buffer, data.data() + at, n);
        at += n;
        return static_cast<int32_t>(n);
    }

private:
    Bytes data;
    size_t at = 0;
};

}  // namespace KTestSampleFiles
