/*
 * Checks small numeric and text helpers, mostly by running tables of inputs with their expected
 * results through one loop. Covered are resampling a float array within its own buffer, turning
 * hex text into a pixel word, replacing a file extension, the factors of the curve shaper and a
 * flag looked up by index. Each table mixes ordinary values with edge cases such as empty text,
 * sizes that allow no work and arguments out of range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/KNumeric.h"

namespace
{

// ---------------------------------------------------------------- resampling

TEST(KNumericTest, ResampleLinearInPlaceTable)
{
    // Result i is read at position i * (n - 1) / (m - 1) of the input, so the first and last
    // values are kept. For {1, 2, 3} and m = 5 the step is 2 / 4 = 0.5, which gives 1, 1.5, 2,
    // 2.5, 3. A single input value has no neighbour and is repeated.
    struct Case
    {
        std::vector<float> in;
        int m;
        std::vector<float> expect;
    } cases[] = {
        {{1, 2, 3}, 5, {1, 1.5f, 2, 2.5f, 3}},
        {{0, 1, 2, 3, 4}, 3, {0, 2, 4}},
        {{0, 1}, 3, {0, 0.5f, 1}},
        {{0, 10, 20}, 2, {0, 20}},
        {{7}, 4, {7, 7, 7, 7}},
        {{0, 3}, 4, {0, 1, 2, 3}},
        {{0, 1, 2, 3, 4, 5, 6}, 4, {0, 2, 4, 6}},
        {{0, 4, 8, 12}, 7, {0, 2, 4, 6, 8, 10, 12}},
        {{5, -5}, 2, {5, -5}},  // n = m: unchanged
    };
    for (const Case& c : cases)
    {
        const int n = int(c.in.size());
        // The buffer must hold the larger of the two sizes, because growing writes past the input.
        // The -99 filling shows up if the pass leaves one of those places unwritten.
        std::vector<float> buffer(size_t(std::max(n, c.m)), -99.0f);
        std::copy(c.in.begin(), c.in.end(), buffer.begin());
        KResampleLinearInPlace(buffer.data(), n, c.m);
        for (int i = 0; i < c.m; ++i)
            EXPECT_FLOAT_EQ(buffer[size_t(i)], c.expect[size_t(i)]) << "n " << n << " m " << c.m << " i " << i;
    }
}

TEST(KNumericTest, ResampleLinearInPlaceKeepsEndsOverManySizes)
{
    // A ramp stays a ramp at every size: this catches reads of values that the
    // in-place pass has already overwritten.
    for (int n = 2; n <= 40; ++n)
        for (int m = 2; m <= 40; ++m)
        {
            std::vector<float> v(size_t(std::max(n, m)));
            // Both loops start at 2, since the ramp divides by n - 1 here and by m - 1 in the
            // check.
            for (int i = 0; i < n; ++i)
                v[size_t(i)] = float(i) / float(n - 1);
            KResampleLinearInPlace(v.data(), n, m);
            for (int i = 0; i < m; ++i)
                ASSERT_NEAR(v[size_t(i)], float(i) / float(m - 1), 1e-6f) << n << "->" << m << " at " << i;
        }
}

TEST(KNumericTest, ResampleLinearInPlaceDoesNothingForDegenerateSizes)
{
    std::vector<float> v = {1, 2, 3, 4};
    const std::vector<float> orig = v;
    // A target size of 1 leaves the buffer alone, although a source size of 1 with a larger target
    // is spread out in the table above.
    KResampleLinearInPlace(v.data(), 4, 1);
    KResampleLinearInPlace(v.data(), 4, 0);
    KResampleLinearInPlace(v.data(), 0, 4);
    KResampleLinearInPlace(v.data(), -3, 4);
    KResampleLinearInPlace(v.data(), 3, -1);
    KResampleLinearInPlace(nullptr, 3, 4);
    EXPECT_EQ(v, orig);
}

// ---------------------------------------------------------------- colour text

struct Bytes
{
    uint8_t blue, green, red, alpha;
};

Bytes ColorBytes(const char* text)
{
    // The word has alpha in its top byte, then red, green and blue. "12345678" is red 12, green
    // 34, blue 56, alpha 78, so the word is 0x78123456.
    const uint32_t word = KColorFromHexText(KString(text));
    Bytes b;
    // Little-endian memory order of the pixel word.
    b.blue = uint8_t(word);
    b.green = uint8_t(word >> 8);
    b.red = uint8_t(word >> 16);
    b.alpha = uint8_t(word >> 24);
    return b;
}

TEST(KNumericTest, ColorFromHexText)
{
    // The length of the text picks the form, not the number of digits parsed: 8 characters are
    // read as RRGGBBAA, while the other lengths here get alpha 255. "FF00GG00" has 8 characters
    // but parses to 0x0000FF00, so blue is 0xFF and alpha 0.
    struct Case
    {
        const char* text;
        int blue, green, red, alpha;
    } cases[] = {
        {"FF8000", 0, 128, 255, 255},
        {"00FF0080", 0, 255, 0, 128},
        {"ff8000", 0, 128, 255, 255},
        {"123456", 0x56, 0x34, 0x12, 255},
        {"12345678", 0x56, 0x34, 0x12, 0x78},
        {"000000", 0, 0, 0, 255},
        {"FFFFFFFF", 255, 255, 255, 255},
        {"", 0, 0, 0, 255},
        {"80", 0x80, 0, 0, 255},             // short: read as RRGGBB
        {"1234567", 0x67, 0x45, 0x23, 255},  // 7 characters: RRGGBB of the low bytes
        {"ZZ", 0, 0, 0, 255},                // not hex: 0
        {"FF00GG00", 0xFF, 0, 0, 0},         // parsing stops at 'G': 0xFF00 read as RRGGBBAA
    };
    for (const Case& c : cases)
    {
        const Bytes b = ColorBytes(c.text);
        EXPECT_EQ(b.blue, c.blue) << c.text;
        EXPECT_EQ(b.green, c.green) << c.text;
        EXPECT_EQ(b.red, c.red) << c.text;
        EXPECT_EQ(b.alpha, c.alpha) << c.text;
    }
    const uint32_t word = KColorFromHexText("FF8000");
    uint8_t memory[4];
    std::memcpy(memory, &word, 4);
    // The word is 0xFFFF8000. On a big-endian host its last byte in memory is 0x00, so the byte
    // checks are skipped there.
    if (memory[3] == 0xFF)  // little-endian host: bytes blue, green, red, alpha
    {
        EXPECT_EQ(memory[0], 0);
        EXPECT_EQ(memory[1], 128);
        EXPECT_EQ(memory[2], 255);
    }
}

// ---------------------------------------------------------------- file extension

TEST(KNumericTest, ReplaceFileExtension)
{
    // Only a dot after the last '/' or '\\' starts an extension, so the one in "a.d/b" stays and a
    // new one is added. A dot that begins the file name counts as well, which turns ".profile"
    // into ".txt". The extension is passed without its dot, and an empty one leaves the dot
    // standing.
    struct Case
    {
        const char* path;
        const char* extension;
        const char* expect;
    } cases[] = {
        {"a/b.txt", "xml", "a/b.xml"},
        {"a.d/b", "xml", "a.d/b.xml"},
        {".profile", "txt", ".txt"},
        {"a/.profile", "txt", "a/.txt"},
        {"b", "xml", "b.xml"},
        {"b.", "xml", "b.xml"},
        {"", "xml", ".xml"},
        {"a/b.tar.gz", "zip", "a/b.tar.zip"},
        {"C:\\x.y\\name", "kpr", "C:\\x.y\\name.kpr"},
        {"C:\\dir\\name.old", "new", "C:\\dir\\name.new"},
        {"a\\b/c.d/e", "xml", "a\\b/c.d/e.xml"},  // the later separator ends the folders
        {"a/b\\c.d\\e", "xml", "a/b\\c.d\\e.xml"},
        {"dir.v2/", "xml", "dir.v2/.xml"},
        {"a/b.txt", "", "a/b."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KReplaceFileExtension(KString(c.path), KString(c.extension)).ToUTF8(), std::string(c.expect))
            << c.path;
}

// ---------------------------------------------------------------- curve shaper

TEST(KNumericTest, CurveFunctions)
{
    // The arguments are x, scale and amplitude, and the result is amplitude * f(scale * x). Here
    // 0.5 * 2 = 1, so the sine of 1 is multiplied by 3.
    EXPECT_DOUBLE_EQ(KCurveSine(0.5, 2.0, 3.0), 3.0 * std::sin(1.0));
    EXPECT_DOUBLE_EQ(KCurveTanh(-0.25, 4.0, 0.5), 0.5 * std::tanh(-1.0));
    EXPECT_DOUBLE_EQ(KCurveAtan(2.0, 0.5, -1.0), -std::atan(1.0));
}

TEST(KNumericTest, CurveShaperFactors)
{
    // Each shape has a base scale: π/2 for 0, π for 4 and 2π for 6. With s = 1 - x the scale is
    // base / s and the amplitude s / base. Shape 4 at x = 0.75 has s = 0.25, which gives 4π and
    // 0.25/π.
    constexpr double pi = std::numbers::pi;
    struct Case
    {
        int type;
        double x, scale, amplitude;
    } cases[] = {
        {0, 0.0, pi / 2, 2 / pi},     {0, 0.5, pi, 1 / pi},           {4, 0.0, pi, 1 / pi},
        {4, 0.75, 4 * pi, 0.25 / pi}, {6, 0.0, 2 * pi, 1 / (2 * pi)}, {6, 0.5, 4 * pi, 0.5 / (2 * pi)},
        {0, 1.0, pi / 2, 0.0},                                // s = 1 at x = 1, no division by zero
        {6, 1.0, 2 * pi, 0.0},        {0, 1.5, pi / 2, 0.0},  // clamped to 1
        {4, -0.5, pi, 1 / pi},                                // clamped to 0
    };
    for (const Case& c : cases)
    {
        // No case expects -1, so an output that the function failed to write is noticed.
        double scale = -1, amplitude = -1;
        ASSERT_TRUE(KCurveShaperFactors(c.type, c.x, scale, amplitude));
        EXPECT_NEAR(scale, c.scale, 1e-12) << c.type << " " << c.x;
        EXPECT_NEAR(amplitude, c.amplitude, 1e-12) << c.type << " " << c.x;
    }
    double s = 7, a = 7;
    // Types without factors return false, and s must keep the 7 it started with.
    for (int type : {1, 2, 3, 5, 7, -1})
        EXPECT_FALSE(KCurveShaperFactors(type, 0.3, s, a));
    EXPECT_EQ(s, 7);
    // NaN is accepted as x and must still give finite factors, so it cannot spread into the curve.
    ASSERT_TRUE(KCurveShaperFactors(0, std::nan(""), s, a));
    EXPECT_TRUE(std::isfinite(s) && std::isfinite(a));
    // Shape 0 at x = 0 maps 1 to (2/π)·sin(π/2).
    EXPECT_NEAR(KCurveShaperValue(0, 0.0, 1.0), 2 / pi, 1e-12);
    // Type 3 has no factors, so the value passes through unchanged.
    EXPECT_EQ(KCurveShaperValue(3, 0.2, 0.4), 0.4);
}

TEST(KNumericTest, BandWindowPanelFlag)
{
    // The flag is set for index 0 and for the odd indexes 1 to 9. Outside 0..15 the answer must be
    // 0, for negative and very large indexes alike.
    const int expect[16] = {1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(KBandWindowPanelFlag(i), expect[i]) << i;
    EXPECT_EQ(KBandWindowPanelFlag(-1), 0);
    EXPECT_EQ(KBandWindowPanelFlag(16), 0);
    EXPECT_EQ(KBandWindowPanelFlag(1 << 30), 0);
}

}  // namespace
