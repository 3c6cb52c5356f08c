// Seeded random damage to resource packs: every load either succeeds with
// entries that lie inside their pack's data block, or raises a KException.
// Each input sits in a heap block of exactly its size, so that a read past
// its end is caught by the address sanitizer build.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/KException.h"
#include "io/KMemoryStream.h"
#include "io/KResourcePack.h"
#include "io/KResourcePackWriter.h"

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const KByteBufferRef& buffer)
{
    return buffer.Size() > 0 ? Bytes(buffer.Data(), buffer.Data() + buffer.Size()) : Bytes();
}

void PutWord(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void SetWord(Bytes& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Packs to start from: compressed tables from the writer and plain tables.
std::vector<Bytes> Seeds()
{
    std::vector<Bytes> seeds;
    {
        KResourcePackWriter writer;
        const std::string a(300, 'a');
        const std::string b = "small";
        writer.Add("logo", a.data(), static_cast<int32_t>(a.size()), false);
        writer.Add("style", a.data(), static_cast<int32_t>(a.size()), true);
        writer.Add("Eqpeak", b.data(), static_cast<int32_t>(b.size()), true);
        writer.Add("empty", nullptr, 0, false);
        seeds.push_back(ToBytes(writer.SaveToBuffer()));
    }
    {
        const std::string table = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<solution><resources>"
                                  "<resource id=\"a\" offset=\"0\" size=\"4\"/><resourceEq id=\"b\" offset=\"4\" "
                                  "size=\"4\" compressed=\"0\"/>"
                                  "<xresource filename=\"style.xml\"/><resource id=\"c\" offset=\"8\" size=\"0\"/>"
                                  "</resources></solution>";
        const std::string data = "abcdefgh";
        Bytes plain;
        PutWord(plain, 0);
        PutWord(plain, static_cast<uint32_t>(table.size()));
        PutWord(plain, static_cast<uint32_t>(data.size()));
        plain.insert(plain.end(), table.begin(), table.end());
        plain.insert(plain.end(), data.begin(), data.end());
        seeds.push_back(plain);
    }
    return seeds;
}

uint32_t InterestingWord(std::mt19937& random)
{
    static const uint32_t words[] = {0,          1,          2,           3,           7,           8,          11,
                                     12,         13,         255,         256,         0x7FFF,      0xFFFF,     0x10000,
                                     0x7FFFFFFE, 0x7FFFFFFF, 0x80000000u, 0x80000001u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    if (random() % 3 == 0)
        return static_cast<uint32_t>(random());
    return words[random() % (sizeof words / sizeof words[0])];
}

Bytes Mutate(const Bytes& seed, std::mt19937& random)
{
    Bytes out = seed;
    const int steps = 1 + static_cast<int>(random() % 4);
    for (int s = 0; s < steps; ++s)
    {
        switch (random() % 7)
        {
        case 0:  // flip bits
            if (!out.empty())
                out[random() % out.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
            break;
        case 1:  // a random byte
            if (!out.empty())
                out[random() % out.size()] = static_cast<uint8_t>(random());
            break;
        case 2:  // cut the end off
            out.resize(out.empty() ? 0 : random() % (out.size() + 1));
            break;
        case 3:  // a header word (T or D, sometimes the first)
            if (out.size() >= 12)
                SetWord(out, 4 * (random() % 3), InterestingWord(random));
            break;
        case 4:  // a digit of the plain table changed, which moves offsets and sizes
            for (int tries = 0; tries < 16 && !out.empty(); ++tries)
            {
                const size_t at = random() % out.size();
                if (out[at] >= '0' && out[at] <= '9')
                {
                    out[at] = static_cast<uint8_t>("0123456789-"[random() % 11]);
                    break;
                }
            }
            break;
        case 5:  // extra bytes at the end
        {
            const size_t n = random() % 16;
            for (size_t i = 0; i < n; ++i)
                out.push_back(static_cast<uint8_t>(random()));
            break;
        }
        default:  // a run of bytes removed from the middle
            if (out.size() > 2)
            {
                const size_t at = random() % out.size();
                const size_t n = std::min<size_t>(out.size() - at, 1 + random() % 8);
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(at),
                          out.begin() + static_cast<std::ptrdiff_t>(at + n));
            }
            break;
        }
    }
    return out;
}

// Every entry of a loaded pack lies inside the pack's data block; reading it
// gives its bytes or a KException.
void CheckLoaded(KResourcePack& pack)
{
    const uint8_t* begin = pack.GetData();
    const uint8_t* end = begin + pack.GetDataSize();
    for (int32_t i = 0; i < pack.GetResourceCount(); ++i)
    {
        KResource* r = pack.GetResourceAt(i);
        KMemoryStream& stored = r->GetStoredStream();
        ASSERT_EQ(stored.Size(), r->GetStoredSize());
        if (stored.Size() > 0)
        {
            ASSERT_GE(stored.GetData(), begin);
            ASSERT_LE(stored.GetData() + stored.Size(), end);
        }
        try
        {
            KByteBufferRef content = r->ReadAll();
            if (!r->IsCompressed())
            {
                EXPECT_EQ(content.Size(), r->GetStoredSize());
            }
        }
        catch (const KException&)
        {
        }
    }
}

enum class Outcome
{
    Loaded,
    Refused,
    Other,
};

template <class F>
Outcome Try(F&& body)
{
    try
    {
        body();
        return Outcome::Loaded;
    }
    catch (const KException&)
    {
        return Outcome::Refused;
    }
    catch (...)
    {
        return Outcome::Other;
    }
}
}  // namespace

TEST(KResourcePackFuzz, RandomDamageIsLoadedSafelyOrRefused)
{
    const std::vector<Bytes> seeds = Seeds();
    std::mt19937 random(20261226u);
    int loaded = 0;
    int refused = 0;
    constexpr int Iterations = 3000;
    for (int i = 0; i < Iterations; ++i)
    {
        const Bytes input = Mutate(seeds[static_cast<size_t>(i) % seeds.size()], random);
        auto exact = std::make_unique<uint8_t[]>(input.size() + 1);  // one byte so that empty input has an address
        if (!input.empty())
            std::memcpy(exact.get(), input.data(), input.size());
        const int32_t size = static_cast<int32_t>(input.size());

        KResourcePack inPlace;
        const Outcome a = Try([&] {
            inPlace.LoadFromMemory(exact.get(), size);
            CheckLoaded(inPlace);
        });
        ASSERT_NE(a, Outcome::Other) << "iteration " << i;
        (a == Outcome::Loaded ? loaded : refused)++;

        KResourcePack copied;
        KMemoryStream stream;
        stream.Attach(exact.get(), size);
        const Outcome b = Try([&] {
            copied.Load(stream);
            CheckLoaded(copied);
        });
        ASSERT_NE(b, Outcome::Other) << "iteration " << i;
        // Both loaders refuse the same packs and agree on what they found.
        EXPECT_EQ(a, b) << "iteration " << i;
        if (a == Outcome::Loaded && b == Outcome::Loaded)
        {
            EXPECT_EQ(inPlace.GetResourceCount(), copied.GetResourceCount()) << "iteration " << i;
        }
        // Entries of a pack that failed half-way are still safe to use.
        CheckLoaded(inPlace);
        CheckLoaded(copied);
    }
    // The mutations reach both sides.
    EXPECT_GT(loaded, Iterations / 20);
    EXPECT_GT(refused, Iterations / 20);
}
