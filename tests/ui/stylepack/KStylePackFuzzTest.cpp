/*
 * Feeds damaged style packs to the loader and the definition reader and accepts two outcomes: a
 * full read or a KException. ValidPack builds one good pack as bytes; the tests cut it, flip its
 * bits or overwrite its header words, or else build a pack around a broken image or table entry.
 * ReadDamaged loads the bytes into a fresh ReaderStyle, whose reader lets failures out instead of
 * falling back to the plain style's tables. One test reads the pack undamaged, since the others
 * would also pass on a pack refused from the start.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/KException.h"
#include "ui/stylepack/KStylePackBuilder.h"

using namespace KStylePackBuilder;

namespace
{

// A pack with every kind of resource the reader decodes: PNG and TGA images, plain and
// compressed, cursors with their entry attributes.
std::vector<uint8_t> ValidPack()
{
    Definition definition;
    definition.AddResource("icon" + std::string(KEnumNames<KStdIcon>::Names[0]), Png(3, 3, 0xFF102030u));
    definition.AddResource("icon" + std::string(KEnumNames<KStdIcon>::Names[1]), Tga(2, 3, 0xFF102030u), true);
    definition.AddResource("bitmap" + std::string(KEnumNames<KStdBitmap>::Names[0]), Png(5, 2, 0x80FFFFFFu), true);
    definition.Root().SetAttribute(Text("ResizeX"), Text("2"));
    definition.Font("small").SetAttribute(Text("spacebetweenchars"), Text("2"));
    return definition.Bytes();
}

// Outcomes: read whole, or a KException. Anything else (a crash, a hang, another exception) fails.
void ReadDamaged(const std::vector<uint8_t>& bytes)
{
    // The style is local to the call, so a half-read pack cannot influence the next round.
    ReaderStyle style;
    try
    {
        LoadBytes(style, bytes);
        style.ReadBase();
    }
    catch (const KException&)
    {
    }
}

TEST(StylePackFuzz, TheUndamagedPackReadsWhole)
{
    ReaderStyle style;
    LoadBytes(style, ValidPack());
    style.ReadBase();
    // Icon 0 is the 3 pixel wide PNG and ResizeX is 2, so the width read is 3 * 2 = 6.
    EXPECT_EQ(style.GetStdIcon(0, nullptr, 0)->GetWidth(), 6);
    EXPECT_EQ(style.Font(KStdFontSmall).GetCharacterSpacing(), 2);
}

TEST(StylePackFuzz, TruncatedPacks)
{
    const std::vector<uint8_t> pack = ValidPack();
    // A fixed seed repeats the same cuts on the next run with the same library, so a failing round
    // can be reproduced.
    std::mt19937 random(20261229u);
    for (int round = 0; round < 150; ++round)
    {
        // The upper bound is size - 1, so a cut pack lacks at least its last byte; 0 gives an
        // empty stream.
        const size_t keep = std::uniform_int_distribution<size_t>(0, pack.size() - 1)(random);
        ReadDamaged(std::vector<uint8_t>(pack.begin(), pack.begin() + std::ptrdiff_t(keep)));
    }
}

TEST(StylePackFuzz, FlippedBytes)
{
    const std::vector<uint8_t> pack = ValidPack();
    std::mt19937 random(7u);
    for (int round = 0; round < 600; ++round)
    {
        std::vector<uint8_t> bytes = pack;
        const int flips = std::uniform_int_distribution<int>(1, 8)(random);
        for (int i = 0; i < flips; ++i)
        {
            // Half of the flips hit the header and the table, where lengths and offsets live.
            const size_t limit = (i % 2 == 0) ? std::min<size_t>(bytes.size(), 64) : bytes.size();
            const size_t at = std::uniform_int_distribution<size_t>(0, limit - 1)(random);
            // XOR with a single set bit changes the byte, but a second flip of the same bit undoes
            // it. A round may thus end up undamaged, which ReadDamaged accepts too.
            bytes[at] ^= uint8_t(1u << std::uniform_int_distribution<int>(0, 7)(random));
        }
        ReadDamaged(bytes);
    }
}

TEST(StylePackFuzz, HostileHeaderLengths)
{
    const std::vector<uint8_t> pack = ValidPack();
    const uint32_t lengths[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, uint32_t(pack.size())};
    for (int word = 1; word <= 2; ++word)
    {
        for (uint32_t length : lengths)
        {
            std::vector<uint8_t> bytes = pack;
            // Writes the length low byte first, to bytes 4 to 7 for word 1 and 8 to 11 for word 2:
            // 0x7FFFFFFF becomes FF FF FF 7F.
            for (int b = 0; b < 4; ++b)
                bytes[size_t(word * 4 + b)] = uint8_t(length >> (8 * b));
            ReadDamaged(bytes);
        }
    }
}

TEST(StylePackFuzz, HostileImagesAndEntries)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> image;
    };
    std::vector<uint8_t> hugeTga = Tga(1, 1, 0);
    hugeTga[12] = hugeTga[13] = hugeTga[14] = hugeTga[15] = 0xFF;  // 65535 x 65535, one pixel of data
    std::vector<uint8_t> hugePng = Png(1, 1, 0);
    // IHDR width and height (bytes 16..23) set to 0x7FFFFFFF; the CRC no longer fits either.
    for (int i = 16; i < 24; ++i)
        hugePng[size_t(i)] = (i % 4 == 0) ? 0x7F : 0xFF;
    const Case cases[] = {{"empty", {}},
                          {"zero size tga", Tga(0, 0, 0)},
                          {"huge tga", hugeTga},
                          {"huge png", hugePng},
                          {"cut png", std::vector<uint8_t>(hugePng.begin(), hugePng.begin() + 20)},
                          {"header only", std::vector<uint8_t>(18, 0)}};
    for (const Case& c : cases)
    {
        for (bool compressed : {false, true})
        {
            Definition definition;
            definition.AddResource("icon" + std::string(KEnumNames<KStdIcon>::Names[0]), c.image, compressed);
            const std::string cursor = "cursor" + std::string(KEnumNames<KStdCursor>::Names[2]);
            // The constructor already added a good cursor under this id; dropping it leaves the
            // broken image as the one entry of that name.
            definition.RemoveResource(cursor);
            KXMLItem* entry = definition.AddResource(cursor, c.image, compressed);
            entry->SetAttribute(Text("hotx"), Text("-99999999999"));
            entry->SetAttribute(Text("minalpha"), Text("4096"));
            SCOPED_TRACE(c.what);
            ReadDamaged(definition.Bytes());
        }
    }
}

}  // namespace

namespace
{

TEST(StylePackFuzz, EntriesPointingPastTheData)
{
    const std::pair<const char*, const char*> damages[] = {
        {"offset", "999999999"}, {"offset", "-5"}, {"size", "2147483647"}, {"size", "-1"}, {"offset", "x"}};
    for (const auto& [attribute, value] : damages)
    {
        Definition definition;
        KXMLItem* entry = definition.AddResource("icon" + std::string(KEnumNames<KStdIcon>::Names[0]), Tga(2, 2, 0));
        entry->SetAttribute(Text(attribute), Text(value));
        ReaderStyle style;
        std::string message;
        try
        {
            LoadBytes(style, definition.Bytes());
        }
        catch (const KException& e)
        {
            message = e.GetMessage().ToUTF8();
        }
        SCOPED_TRACE(std::string(attribute) + "=" + value);
        // A refused load must leave the style without a pack; an accepted one passes the damage on
        // to the reader, which ReadDamaged then runs.
        if (!message.empty())
            EXPECT_FALSE(style.HasResources());
        else
            ReadDamaged(definition.Bytes());
    }
}

}  // namespace
