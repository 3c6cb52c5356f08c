/*
 * Turns a stream of bytes into a digest, block by block. The base class collects input in a buffer
 * of blockSize bytes and passes each full one to ProcessBlock; the RIPEMD-160 class builds on
 * that, while the MD5 class leaves the block size at 0 and keeps its own buffer and bit counter.
 * Both expect the same order: Reset, the Write calls, Finalize, then WriteDigest or GetDigestHex.
 * The output methods copy the state words as they stand, so they give the message's digest only
 * after Finalize, and Reset must come before the next message.
 */
#include "io/KHashStream.h"

#include <algorithm>
#include <cstring>

#include "core/KException.h"
#include "io/KMemoryStream.h"

namespace
{
// n must lie in 1 to 31, since shifting a 32-bit value by 32 is undefined; the shift tables and
// the fixed 10 below keep to that.
inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Building the word from single bytes gives the same value on hosts of either byte order and needs
// no alignment of p: bytes 01 02 03 04 give 0x04030201.
inline uint32_t LoadLittleEndian(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void StoreLittleEndian(uint32_t value, uint8_t* p)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

// The local buffer has room for five words, so count must not exceed 5; the callers pass 4 and 5.
void WriteWords(KStream& stream, const uint32_t* words, int count)
{
    uint8_t bytes[4 * 5];
    for (int i = 0; i < count; ++i)
        StoreLittleEndian(words[i], bytes + 4 * i);
    stream.Write(bytes, 4 * count);
}
}  // namespace

// ---------------------------------------------------------------- KHashStream

KHashStream::KHashStream(int32_t blockSize) : blockSize(std::max<int32_t>(blockSize, 0))
{
    // The member was raised to 0 if negative, while the parameter of the same name still holds the
    // raw value, hence this->.
    block.resize(static_cast<size_t>(this->blockSize));
}

KHashStream::~KHashStream() = default;

void KHashStream::Write(const void* bytes, int32_t count)
{
    if (blockSize <= 0)
        KRaise("Cryptographic hash stream has not been initialized.", KException::General);
    if (bytes == nullptr || count <= 0)
        return;
    const auto* source = static_cast<const uint8_t*>(bytes);
    while (count > 0)
    {
        // fillCount is below blockSize here, so a chunk has at least one byte and the loop ends.
        // With 64-byte blocks, 60 bytes waiting and 10 arriving, it takes 4, processes the block,
        // then stores 6.
        const int32_t chunk = std::min(count, blockSize - fillCount);
        std::memcpy(block.data() + fillCount, source, static_cast<size_t>(chunk));
        fillCount += chunk;
        source += chunk;
        count -= chunk;
        if (fillCount == blockSize)
        {
            ProcessBlock(block.data());
            fillCount = 0;
        }
    }
}

void KHashStream::Reset() { fillCount = 0; }

void KHashStream::Finalize()
{
    // Write processes a block as soon as it fills, so 0 means nothing is pending and no block of
    // pure zeros is added.
    if (fillCount == 0)
        return;
    std::fill(block.begin() + fillCount, block.end(), uint8_t(0));
    ProcessBlock(block.data());
    fillCount = 0;
}

void KHashStream::ProcessBlock(const uint8_t*) {}

// Goes through WriteDigest, so the text has the same byte order as the binary digest; it does not
// call Finalize itself.
KString KHashStream::GetDigestHex()
{
    KMemoryStream digest;
    WriteDigest(digest);
    return digest.ReadHex(true);
}

// ---------------------------------------------------------------- KMD5Stream

namespace
{
// floor(abs(sin(i + 1)) * 2^32), RFC 1321 section 3.4.
const uint32_t MD5Sines[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

// Rotation amounts, four per round.
const int MD5Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
}  // namespace

// Inside a constructor the virtual call reaches this class's own Reset, which sets the initial
// state.
KMD5Stream::KMD5Stream() { Reset(); }

KMD5Stream::~KMD5Stream() = default;

void KMD5Stream::Reset()
{
    KHashStream::Reset();
    bitCount[0] = bitCount[1] = 0;
    state[0] = 0x67452301;
    state[1] = 0xEFCDAB89;
    state[2] = 0x98BADCFE;
    state[3] = 0x10325476;
    finalized = false;
}

void KMD5Stream::Write(const void* bytes, int32_t count)
{
    if (bytes == nullptr || count <= 0)
        return;
    const auto length = static_cast<uint32_t>(count);
    // The bit count divided by 8, modulo 64, is the number of bytes waiting in buffer, so no
    // separate fill counter is needed.
    uint32_t index = (bitCount[0] >> 3) & 63;
    bitCount[0] += length << 3;
    // An unsigned sum smaller than what was added has wrapped, so one is carried into the high
    // word.
    if (bitCount[0] < (length << 3))
        ++bitCount[1];
    // The shift by 3 above drops the top three bits of length, which belong in the high word:
    // 0x20000000 bytes add 0 to the low word and 1 to the high one.
    bitCount[1] += length >> 29;

    const auto* source = static_cast<const uint8_t*>(bytes);
    uint32_t done = 0;
    const uint32_t room = 64 - index;
    if (length >= room)
    {
        std::memcpy(buffer + index, source, room);
        Transform(buffer);
        // Whole blocks are hashed straight from the source without copying. With 60 bytes waiting
        // and 70 arriving, 4 complete the buffer, 64 are hashed here and the last 2 are stored
        // below.
        for (done = room; done + 63 < length; done += 64)
            Transform(source + done);
        index = 0;
    }
    std::memcpy(buffer + index, source + done, length - done);
}

void KMD5Stream::Finalize()
{
    if (finalized)
        return;
    // The count is saved before the padding, because the Write calls below add their own bytes to
    // bitCount.
    uint8_t length[8];
    StoreLittleEndian(bitCount[0], length);
    StoreLittleEndian(bitCount[1], length + 4);

    static const uint8_t padding[64] = {0x80};
    const uint32_t index = (bitCount[0] >> 3) & 63;
    // Pads to 56 bytes modulo 64, leaving exactly 8 for the length, and adds at least the 0x80
    // byte: index 55 gives 1, index 56 gives 64, the whole padding array.
    const uint32_t padLength = index < 56 ? 56 - index : 120 - index;
    Write(padding, static_cast<int32_t>(padLength));
    Write(length, 8);
    finalized = true;
}

void KMD5Stream::WriteDigest(KStream& stream) { WriteWords(stream, state, 4); }

void KMD5Stream::Transform(const uint8_t* block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittleEndian(block + 4 * i);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i)
    {
        // Sixteen steps make a round; the round selects the function, the order of the message
        // words and the row of shifts.
        const int round = i >> 4;
        uint32_t f;
        int word;
        switch (round)
        {
        case 0:
            f = (b & c) | (~b & d);
            word = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // The mask keeps the index in 0 to 15: step 16 reads word 1, step 17 word 6.
            word = (5 * i + 1) & 15;
            break;
        case 2:
            f = b ^ c ^ d;
            word = (3 * i + 5) & 15;
            break;
        default:
            f = c ^ (b | ~d);
            word = (7 * i) & 15;
            break;
        }
        // Computed before the registers move on, since it needs the old a and the f taken from the
        // old b, c and d.
        const uint32_t rotated = RotateLeft(a + f + MD5Sines[i] + x[word], MD5Shifts[round][i & 3]);
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    // The block's result is added to the previous state, not stored over it, so the digest depends
    // on all earlier blocks.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// ---------------------------------------------------------------- KRIPEMD160Stream

namespace
{
// Message word order of the left and the right line, sixteen per round.
const uint8_t LeftWords[80] = {
    0,  1, 2,  3,  4, 5,  6,  7,  8, 9, 10, 11, 12, 13, 14, 15, 7, 4,  13, 1, 10, 6, 15, 3,  12, 0,  9,
    5,  2, 14, 11, 8, 3,  10, 14, 4, 9, 15, 8,  1,  2,  7,  0,  6, 13, 11, 5, 12, 1, 9,  11, 10, 0,  8,
    12, 4, 13, 3,  7, 15, 14, 5,  6, 2, 4,  0,  5,  9,  7,  12, 2, 10, 14, 1, 3,  8, 11, 6,  15, 13,
};
const uint8_t RightWords[80] = {
    5,  14, 7, 0,  9, 2,  11, 4, 13, 6,  15, 8,  1,  10, 3, 12, 6, 11, 3, 7, 0,  13, 5, 10, 14, 15, 8,
    12, 4,  9, 1,  2, 15, 5,  1, 3,  7,  14, 6,  9,  11, 8, 12, 2, 10, 0, 4, 13, 8,  6, 4,  1,  3,  11,
    15, 0,  5, 12, 2, 13, 9,  7, 10, 14, 12, 15, 10, 4,  1, 5,  8, 7,  6, 2, 13, 14, 0, 3,  9,  11,
};
// Rotation amounts of the left and the right line.
const uint8_t LeftShifts[80] = {
    11, 14, 15, 12, 5,  8,  7,  9, 11, 13, 14, 15, 6,  7,  9, 8,  7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15,
    9,  11, 7,  13, 12, 11, 13, 6, 7,  14, 9,  13, 15, 14, 8, 13, 6,  5,  12, 7,  5,  11, 12, 14, 15, 14, 15,
    9,  8,  9,  14, 5,  6,  8,  6, 5,  12, 9,  15, 5,  11, 6, 8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6,
};
const uint8_t RightShifts[80] = {
    8, 9,  9,  11, 13, 15, 15, 5,  7,  7, 8, 11, 14, 14, 12, 6, 9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12,
    7, 6,  15, 13, 11, 9,  7,  15, 11, 8, 6, 6,  14, 12, 13, 5, 14, 13, 13, 7,  5,  15, 5,  8,  11, 14, 14,
    6, 14, 6,  9,  12, 9,  12, 5,  15, 8, 8, 5,  12, 9,  12, 5, 14, 6,  8,  13, 6,  5,  15, 13, 11, 11,
};
// Indexed by round, like the right line's constants; the left line adds zero in its first round,
// the right line in its last.
const uint32_t LeftConstants[5] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E};
const uint32_t RightConstants[5] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9, 0x00000000};

// The five boolean functions; the left line uses them in order 0..4, the right one in reverse.
inline uint32_t Mix(int function, uint32_t x, uint32_t y, uint32_t z)
{
    switch (function)
    {
    case 0: return x ^ y ^ z;
    case 1: return (x & y) | (~x & z);
    case 2: return (x | ~y) ^ z;
    case 3: return (x & z) | (y & ~z);
    default: return x ^ (y | ~z);
    }
}
}  // namespace

KRIPEMD160Stream::KRIPEMD160Stream() : KHashStream(64) { Reset(); }

KRIPEMD160Stream::~KRIPEMD160Stream() = default;

void KRIPEMD160Stream::Reset()
{
    KHashStream::Reset();
    chain[0] = 0x67452301;
    chain[1] = 0xEFCDAB89;
    chain[2] = 0x98BADCFE;
    chain[3] = 0x10325476;
    chain[4] = 0xC3D2E1F0;
    blockCount = 0;
    finalized = false;
}

void KRIPEMD160Stream::Finalize()
{
    if (finalized)
        return;
    // The length is taken before the padding goes through the block machinery.
    const uint64_t bits = (blockCount * 64 + static_cast<uint64_t>(GetFillCount())) * 8;
    // The byte count times 8, low word first: a 3-byte message stores 24, and 3 + 53 padding + 8
    // length bytes fill one block.
    uint8_t length[8];
    StoreLittleEndian(static_cast<uint32_t>(bits), length);
    StoreLittleEndian(static_cast<uint32_t>(bits >> 32), length + 4);

    static const uint8_t padding[64] = {0x80};
    const int32_t index = GetFillCount();
    // The padding and length end exactly on a block boundary, so the last ProcessBlock runs inside
    // these calls and nothing stays in the buffer.
    KHashStream::Write(padding, index < 56 ? 56 - index : 120 - index);
    KHashStream::Write(length, 8);
    finalized = true;
}

void KRIPEMD160Stream::WriteDigest(KStream& stream) { WriteWords(stream, chain, 5); }

void KRIPEMD160Stream::ProcessBlock(const uint8_t* block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittleEndian(block + 4 * i);

    uint32_t al = chain[0], bl = chain[1], cl = chain[2], dl = chain[3], el = chain[4];
    // Both lines start from the same chaining values and run independently until they are combined
    // after the loop.
    uint32_t ar = al, br = bl, cr = cl, dr = dl, er = el;
    for (int j = 0; j < 80; ++j)
    {
        const int round = j >> 4;
        uint32_t t =
            RotateLeft(al + Mix(round, bl, cl, dl) + x[LeftWords[j]] + LeftConstants[round], LeftShifts[j]) + el;
        al = el;
        el = dl;
        dl = RotateLeft(cl, 10);
        cl = bl;
        bl = t;

        // The right line takes the functions in reverse: in round 0 it uses function 4 while the
        // left line uses function 0.
        t = RotateLeft(ar + Mix(4 - round, br, cr, dr) + x[RightWords[j]] + RightConstants[round], RightShifts[j]) + er;
        ar = er;
        er = dr;
        dr = RotateLeft(cr, 10);
        cr = br;
        br = t;
    }
    // Held in t because chain[0] is still needed for chain[4]; the other words are overwritten in
    // an order that reads each old value first.
    const uint32_t t = chain[1] + cl + dr;
    chain[1] = chain[2] + dl + er;
    chain[2] = chain[3] + el + ar;
    chain[3] = chain[4] + al + br;
    chain[4] = chain[0] + bl + cr;
    chain[0] = t;
    ++blockCount;
}
