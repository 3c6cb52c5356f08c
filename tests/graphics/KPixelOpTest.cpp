// The sixteen colour operations in both forms, the checker, the HSV conversions and the names.
#include <gtest/gtest.h>

#include "common/KTestExceptions.h"
#include "graphics/KColorOp.h"
#include "graphics/KColorRGB.h"
#include "graphics/KRasterReference.h"
#include "graphics/raster/KPixelOp.h"

namespace
{
namespace R = KRasterReference;

// Packs the channels with blue in the lowest byte and alpha in the highest: Word(10, 20, 30, 40)
// is 0x281E140A. Each argument must be 0 to 255, since a larger one would spill into the next
// channel.
uint32_t Word(int b, int g, int r, int a)
{
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}

// For an operation known when compiling; ColorForm does the same for one chosen at run time.
template <KColorOp Op>
uint32_t ColorOf(uint32_t d, uint32_t color, uint32_t coverage)
{
    return KPixelOp{color}.ColorWord<Op>(d, coverage);
}

// The colour is held by the KPixelOp and the weight is passed as coverage. KWithColorOp turns the
// run-time value into the template argument; for an operation that does not draw it calls nothing
// and the 0 stays.
uint32_t ColorForm(KColorOp op, uint32_t d, uint32_t color, uint32_t coverage)
{
    uint32_t out = 0;
    KWithColorOp(op, [&]<KColorOp Op>() { out = KPixelOp{color}.ColorWord<Op>(d, coverage); });
    return out;
}

// Here the weight travels the other way: it is the alpha byte of the KPixelOp's own colour, and
// the source pixel is the argument. The shift keeps only the low eight bits of alpha, so it must
// not exceed 255.
uint32_t PixelForm(KColorOp op, uint32_t d, uint32_t source, uint32_t alpha)
{
    uint32_t out = 0;
    KWithColorOp(op, [&]<KColorOp Op>() { out = KPixelOp{alpha << 24}.PixelWord<Op>(d, source); });
    return out;
}

// Destinations and sources that reach every branch: black, white, grey, saturated colours,
// transparent and half-transparent alphas.
const uint32_t kSamples[] = {
    Word(0, 0, 0, 0),        Word(0, 0, 0, 255),      Word(255, 255, 255, 255), Word(255, 255, 255, 0),
    Word(80, 80, 80, 200),   Word(50, 120, 200, 128), Word(0, 255, 255, 255),   Word(30, 0, 250, 1),
    Word(127, 128, 126, 64), Word(1, 2, 3, 254),      Word(200, 100, 44, 100),  Word(255, 0, 0, 17),
};

// Sixteen operations, three weights and every pair of the twelve samples make 6912 cases, each
// checked in both forms against the reference. The same sample serves as destination and as
// source, so each word also meets itself.
TEST(KPixelOp, EveryOperationInBothFormsMatchesTheFormulasAtWeights0To255)
{
    for (KColorOp op : R::kDrawingOps)
        for (uint32_t weight : {0u, 128u, 255u})
            for (uint32_t d : kSamples)
                for (uint32_t s : kSamples)
                {
                    // ASSERT ends the test at the first mismatch; the message gives the operation,
                    // the weight and both words in hex, enough to repeat that one case.
                    ASSERT_EQ(ColorForm(op, d, s, weight), R::ColorForm(op, d, s, int(weight)))
                        << KColorOpName(op) << " colour form, coverage " << weight << std::hex << " d " << d << " s "
                        << s;
                    ASSERT_EQ(PixelForm(op, d, s, weight), R::PixelForm(op, d, s, int(weight)))
                        << KColorOpName(op) << " pixel form, alpha " << weight << std::hex << " d " << d << " s " << s;
                }
}

TEST(KPixelOp, EveryOperationMatchesTheFormulasOverRandomWords)
{
    // The fixed seed gives the same words on every run, so a failure can be repeated.
    R::Random rnd(23);
    for (int i = 0; i < 20000; ++i)
    {
        // Taking the operations in turn gives each of the sixteen 1250 random cases.
        const KColorOp op = R::kDrawingOps[i % 16];
        const uint32_t d = rnd.Pixel(), s = rnd.Pixel(), k = uint32_t(rnd.Int(0, 255));
        ASSERT_EQ(ColorForm(op, d, s, k), R::ColorForm(op, d, s, int(k))) << KColorOpName(op);
        ASSERT_EQ(PixelForm(op, d, s, k), R::PixelForm(op, d, s, int(k))) << KColorOpName(op);
    }
}

// Figures worth pinning (">> 8" everywhere, coverage 0 included).
struct QuotedCase
{
    const char* what;
    // Already computed while the table is built, so a row can mix colour forms, pixel forms and
    // checks of single channels.
    uint32_t got;
    uint32_t expected;
};

// Blending with >> 8 loses a little even at full weight: 255 x 255 >> 8 is 254, so opaque white
// never gives 255, and at coverage 0 Alphablend still turns 1 into 0 and 255 into 254. The weight
// itself is formed without that loss: alpha 255 at coverage 128 writes 128, where >> 8 would give
// 127.
TEST(KPixelOp, QuotedFigures)
{
    const uint32_t black = Word(0, 0, 0, 255), white = Word(255, 255, 255, 255);
    // Outside the Copy and Overlay rows the destination's alpha byte must come back unchanged.
    // AddAndOverflow wraps instead of saturating, 100 + 200 = 300 leaving 44, and does so at
    // coverage 0 too, so it ignores the weight. Overlay's alpha stops at 255 when 100 is added to
    // 200.
    const QuotedCase cases[] = {
        {"opaque white over black", PixelForm(KColorOp::Alphablend, black, white, 255), Word(254, 254, 254, 255)},
        {"opaque white over white", PixelForm(KColorOp::Alphablend, white, white, 255), Word(254, 254, 254, 255)},
        {"alpha-0 colour at full coverage",
         ColorOf<KColorOp::Alphablend>(Word(0, 10, 255, 9), Word(90, 90, 90, 0), 255), Word(0, 9, 254, 9)},
        {"Copy colour at 255", ColorOf<KColorOp::Copy>(black, Word(1, 2, 3, 4), 255), Word(1, 2, 3, 4)},
        {"Copy colour at 128, alpha 255", ColorOf<KColorOp::Copy>(black, Word(1, 2, 3, 255), 128), Word(1, 2, 3, 128)},
        {"Overlay onto alpha 0", ColorOf<KColorOp::Overlay>(Word(9, 9, 9, 0), Word(10, 20, 30, 99), 255),
         Word(10, 20, 30, 99)},
        {"Overlay onto alpha 200, u 100", ColorOf<KColorOp::Overlay>(Word(0, 0, 0, 200), Word(255, 255, 255, 100), 255),
         Word(99, 99, 99, 255)},
        {"AddAndOverflow 200 onto 100", ColorOf<KColorOp::AddAndOverflow>(Word(100, 0, 0, 7), Word(200, 0, 0, 0), 0),
         Word(44, 0, 0, 7)},
        {"Difference 50 over 80 is B(0, 80)",
         ColorOf<KColorOp::Difference>(Word(80, 80, 80, 1), Word(50, 50, 50, 255), 255), Word(0, 0, 0, 1)},
        {"Difference 50 over 80 at u 128", ColorOf<KColorOp::Difference>(Word(80, 0, 0, 1), Word(50, 0, 0, 127), 255),
         Word((80 * 128) >> 8, 0, 0, 1)},
        {"IncContrast s 255 is B(d, d)", ColorOf<KColorOp::IncContrast>(Word(100, 0, 1, 5), white, 255),
         Word(99, 0, 0, 5)},
        {"DecContrast s 0 is B(127, d)", ColorOf<KColorOp::DecContrast>(Word(10, 0, 0, 5), Word(0, 0, 0, 255), 255),
         Word(126, 126, 126, 5)},
        {"LightenByContrast s 255", ColorOf<KColorOp::LightenByContrast>(Word(3, 0, 0, 5), white, 255),
         Word(255, 255, 255, 5)},
        {"DarkenByContrast s 0", ColorOf<KColorOp::DarkenByContrast>(Word(250, 9, 0, 5), black, 255), Word(0, 0, 0, 5)},
        {"Lighten of black by white", ColorOf<KColorOp::Lighten>(Word(0, 0, 0, 3), white, 255), Word(255, 255, 255, 3)},
        {"Darken of black stays black", ColorOf<KColorOp::Darken>(Word(0, 0, 0, 3), black, 255), Word(0, 0, 0, 3)},
        {"Add 255 at u 255 saturates", ColorOf<KColorOp::Add>(Word(1, 100, 0, 0), white, 255), Word(255, 255, 255, 0)},
        {"Subtract 255 at u 255", ColorOf<KColorOp::Subtract>(Word(1, 100, 255, 0), white, 255), Word(0, 0, 0, 0)},
        {"Color of a grey source turns red", ColorOf<KColorOp::Color>(Word(0, 0, 200, 9), Word(80, 80, 80, 255), 255),
         Word(0, 0, 199, 9)},
        {"coverage 0 lowers Alphablend by one", ColorOf<KColorOp::Alphablend>(Word(0, 1, 255, 9), white, 0),
         Word(0, 0, 254, 9)},
        {"coverage 0 leaves Add", ColorOf<KColorOp::Add>(Word(0, 1, 255, 9), white, 0), Word(0, 1, 255, 9)},
        {"coverage 0 Copy writes alpha 0", ColorOf<KColorOp::Copy>(white, Word(1, 2, 3, 255), 0), Word(1, 2, 3, 0)},
        {"BitBltCopyAlpha form at G 128", PixelForm(KColorOp::Copy, black, white, 128), Word(255, 255, 255, 128)},
    };
    // EXPECT lets the loop go on, so one run names every figure that differs.
    for (const QuotedCase& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what << std::hex << ": " << c.got << " vs " << c.expected;
}

// The first colour falls where x + y is even and the second where it is odd, each weighted by its
// own alpha.
TEST(KPixelOp, CheckerAlternatesAndWeighsByItsOwnAlpha)
{
    const KPixelOpChecker checker{Word(255, 255, 255, 255), Word(0, 0, 0, 0)};
    const uint32_t d = Word(100, 0, 1, 77);
    // The opaque white gives 255 x 255 >> 8 = 254. The other colour has alpha 0 and still costs
    // the pixel its rounding, 100 x 255 >> 8 = 99. Alpha 77 survives both.
    EXPECT_EQ(checker.Word(d, 0, 0), Word(254, 254, 254, 77));
    EXPECT_EQ(checker.Word(d, 1, 0), Word(99, 0, 0, 77));
    EXPECT_EQ(checker.Word(d, 0, 1), Word(99, 0, 0, 77));
    EXPECT_EQ(checker.Word(d, 1, 1), checker.Word(d, 0, 0));
}

TEST(KPixelOp, NamedRoutinesAreTheTemplateOnes)
{
    KBitmap b(2, 1);
    // Two equal pixels, one for each routine, so the second call does not start from the first
    // one's result.
    b.At(0, 0) = b.At(1, 0) = Word(10, 20, 30, 40);
    const KPixelOp op{Word(200, 100, 50, 150)};
    op.SubtractColor(b, 0, 0, 200, 0);
    // The expected word is worked out from the original pixel value, because the bitmap already
    // holds the result.
    EXPECT_EQ(b.At(0, 0), op.ColorWord<KColorOp::Subtract>(Word(10, 20, 30, 40), 200));
    // The bitmap and the two floats after the source word must not influence the result, since
    // PixelWord, which gives the expected value, takes none of them.
    op.DarkenPixel(b, 1, 0, Word(1, 2, 3, 4), &b, 0.5f, 0.0f);
    EXPECT_EQ(b.At(1, 0), op.PixelWord<KColorOp::Darken>(Word(10, 20, 30, 40), Word(1, 2, 3, 4)));
}

// ---------------------------------------------------------------- HSV

TEST(KColorRGB, ToHSVOfThePrimariesAndYellow)
{
    struct Case
    {
        int b, g, r, hue, sat, value;
    };
    // A full turn of hue is spread over one byte: yellow 42, green 85, blue 170. Just below red it
    // wraps, so a blue of 10 beside red 255 gives 255 and a blue of 128 gives 235. Greys and black
    // have no hue to find and must give 0 for hue and saturation.
    const Case cases[] = {{0, 0, 255, 0, 255, 255},    {0, 255, 0, 85, 255, 255},   {255, 0, 0, 170, 255, 255},
                          {0, 255, 255, 42, 255, 255}, {77, 77, 77, 0, 0, 77},      {0, 0, 0, 0, 0, 0},
                          {10, 0, 255, 255, 255, 255}, {128, 0, 255, 235, 255, 255}};
    for (const Case& c : cases)
    {
        // Starting at 1 shows that ToHSV really writes the zeros expected for grey and black.
        uint8_t h = 1, s = 1, v = 1;
        KColorRGB{uint8_t(c.b), uint8_t(c.g), uint8_t(c.r)}.ToHSV(h, s, v);
        EXPECT_EQ(int(h), c.hue) << c.b << "," << c.g << "," << c.r;
        EXPECT_EQ(int(s), c.sat);
        EXPECT_EQ(int(v), c.value);
    }
}

TEST(KColorRGB, FromHSVFigures)
{
    struct Case
    {
        // The result columns run r, g, b here, whereas the table for ToHSV and KColorRGB's own
        // initialiser run b, g, r.
        int h, s, v, r, g, b;
    };
    // Hue 85, which ToHSV gives for pure green, comes back with a red of 1, so a round trip is not
    // exact. With saturation 0 the hue has no effect and all three channels take the value.
    const Case cases[] = {
        {85, 255, 255, 1, 255, 0}, {0, 255, 255, 255, 0, 0}, {128, 255, 255, 0, 255, 255}, {200, 0, 91, 91, 91, 91}};
    for (const Case& c : cases)
    {
        KColorRGB k;
        k.FromHSV(uint8_t(c.h), uint8_t(c.s), uint8_t(c.v));
        EXPECT_EQ(int(k.r), c.r) << c.h;
        EXPECT_EQ(int(k.g), c.g) << c.h;
        EXPECT_EQ(int(k.b), c.b) << c.h;
    }
}

TEST(KColorRGB, HSVMatchesTheFormulasForEveryHueAndARangeOfColours)
{
    // All 256 hues are tried because a slip at a sector border may show at a single hue;
    // saturation and value are sampled at and near their ends.
    for (int h = 0; h < 256; ++h)
        for (int s : {0, 1, 100, 254, 255})
            for (int v : {0, 1, 128, 255})
            {
                KColorRGB k;
                k.FromHSV(uint8_t(h), uint8_t(s), uint8_t(v));
                int r, g, b;
                R::FromHSV(h, s, v, r, g, b);
                ASSERT_EQ(int(k.r), r);
                ASSERT_EQ(int(k.g), g);
                ASSERT_EQ(int(k.b), b);
            }
    R::Random rnd(5);
    for (int i = 0; i < 5000; ++i)
    {
        const uint32_t w = rnd.Pixel();
        uint8_t h, s, v;
        KColorRGB::FromWord(w).ToHSV(h, s, v);
        int hr, sr, vr;
        R::ToHSV(R::Split(w), hr, sr, vr);
        ASSERT_EQ(int(h), hr);
        ASSERT_EQ(int(s), sr);
        ASSERT_EQ(int(v), vr);
    }
}

TEST(KColorRGB, FromHSVFloatRoundsHalfUpAndIgnoresHueOne)
{
    KColorRGB k{1, 2, 3};
    k.FromHSVFloat(0.0f, 1.0f, 1.0f);
    EXPECT_EQ(int(k.r), 255);
    EXPECT_EQ(int(k.g), 0);
    EXPECT_EQ(int(k.b), 0);
    // With saturation 0 the value is cut, 127.5 to 127, while the saturated green below rounds the
    // same 127.5 up to 128.
    k.FromHSVFloat(0.5f, 0.0f, 0.5f);  // grey: v x 255 truncated
    EXPECT_EQ(int(k.r), 127);
    EXPECT_EQ(int(k.g), 127);
    // Set again so that untouched channels can be recognised: hue 1.0 does not wrap to red, and a
    // caller that passes it keeps the old colour.
    k = {1, 2, 3};
    k.FromHSVFloat(1.0f, 1.0f, 1.0f);  // sector 6 writes nothing
    EXPECT_EQ(int(k.b), 1);
    EXPECT_EQ(int(k.r), 3);
    k.FromHSVFloat(1.0f / 3.0f, 1.0f, 0.5f);  // green at half value: 127.5 rounds up
    EXPECT_EQ(int(k.g), 128);
}

// ---------------------------------------------------------------- names

TEST(KColorOp, NamesParseBackIgnoringCase)
{
    for (int32_t v = 0; v < KColorOpCount; ++v)
    {
        const KColorOp op = KColorOp(v);
        // An empty name would parse as Alphablend, so this also fails for any other operation that
        // lacks a name.
        EXPECT_EQ(KParseColorOp(KString(KColorOpName(op))), op);
    }
    EXPECT_STREQ(KColorOpName(KColorOp::AddAndOverflow), "AddAndOverflow");
    EXPECT_EQ(KParseColorOp(KString("darkenbycontrast")), KColorOp::DarkenByContrast);
    EXPECT_EQ(KParseColorOp(KString("ALPHABLEND")), KColorOp::Alphablend);
    // 17 is the first value past the last operation; it gets an empty string, not a null pointer.
    EXPECT_STREQ(KColorOpName(KColorOp(17)), "");
}

// An absent name has a default, but a misspelt one must not fall back to it silently.
TEST(KColorOp, EmptyNameIsAlphablendAndAnUnknownOneRaises)
{
    EXPECT_EQ(KParseColorOp(KString()), KColorOp::Alphablend);
    KTestExceptions::ExpectException([] { KParseColorOp(KString("Screen")); },
                                     "Invalid KColorOp identifier to parse (Screen).", KException::General);
}

TEST(KColorOp, OnlyOneToSixteenDraw)
{
    int calls = 0;
    // None and values outside the enumeration must not reach the callback at all, so code that
    // relies on it for its result needs a default of its own.
    for (int32_t v : {-1, 0, 17, 1000})
        KWithColorOp(KColorOp(v), [&]<KColorOp>() { ++calls; });
    EXPECT_EQ(calls, 0);
    for (KColorOp op : R::kDrawingOps)
    {
        // None is no drawing operation, so a callback that is never called fails the comparison
        // below.
        KColorOp seen = KColorOp::None;
        KWithColorOp(op, [&]<KColorOp Op>() { seen = Op; });
        EXPECT_EQ(seen, op);
        EXPECT_TRUE(KColorOpDraws(op));
    }
    EXPECT_FALSE(KColorOpDraws(KColorOp::None));
}

}  // namespace
