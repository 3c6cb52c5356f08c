/*
 * Checks complex division, normalization and arithmetic against std::complex and values worked out
 * by hand. Quotients that may round differently get a tolerance, exact results are compared
 * directly. Many cases sit near the ends of double's range, where squaring a component overflows
 * or underflows. A shared helper pins the message, code and context of the division-by-zero
 * exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "core/KComplex.h"
#include "core/KException.h"

namespace
{

// Both operands are taken by value, so a /= b works on a copy. ADD_FAILURE is reached only when
// the division returns normally.
void ExpectDivisionByZero(KComplex a, KComplex b)
{
    try
    {
        a /= b;
        ADD_FAILURE() << "no exception for (" << b.re << ", " << b.im << ")";
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetMessage(), KString("Complex division by zero."));
        EXPECT_EQ(e.GetCode(), 0);
        EXPECT_TRUE(e.GetContext().IsEmpty());
    }
}

// Both branches of Smith's method (|d| < |c| and |d| >= |c|) against the
// library's division, including magnitudes where c² + d² would overflow or
// underflow.
TEST(KComplexTest, DivisionMatchesTheLibraryInBothBranches)
{
    struct Case
    {
        double a, b, c, d;
    } cases[] = {
        {1, 0, 2, 0},  {1, 2, 3, 4},        {1, 2, 4, 3},          {-5, 7, 0, 2}, {3, -1, 2, -2},
        {0, 1, 0, -1}, {1e-3, 5, -7, 1e-9}, {2.5, -0.5, 1e-12, 3}, {1, 1, 1, 1},  {-1, 0, -1, -1},
    };
    for (const Case& k : cases)
    {
        KComplex z(k.a, k.b);
        z /= KComplex(k.c, k.d);
        const std::complex<double> ref = std::complex<double>(k.a, k.b) / std::complex<double>(k.c, k.d);
        // The tolerance scales with the modulus of the quotient, so a part that cancels out, like
        // the imaginary part of (1 + i) / (1 + i), is judged against the size of the whole result.
        EXPECT_NEAR(z.re, ref.real(), 1e-15 * std::abs(ref) + 1e-300)
            << k.a << " " << k.b << " / " << k.c << " " << k.d;
        EXPECT_NEAR(z.im, ref.imag(), 1e-15 * std::abs(ref) + 1e-300);
    }
}

TEST(KComplexTest, DivisionOfExtremeMagnitudesStaysFinite)
{
    // c² + d² overflows: the naive formula gives 0 / inf or NaN.
    KComplex big(1e300, 1e300);
    big /= KComplex(1e300, 1e300);
    EXPECT_DOUBLE_EQ(big.re, 1.0);
    EXPECT_DOUBLE_EQ(big.im, 0.0);
    // (1 - 2i) / (2 + i) = (1 - 2i)(2 - i) / 5 = -i, once the common factor 1e300 has cancelled.
    KComplex huge(1e300, -2e300);
    huge /= KComplex(2e300, 1e300);
    EXPECT_NEAR(huge.re, 0.0, 1e-15);
    EXPECT_NEAR(huge.im, -1.0, 1e-15);
    // c² + d² underflows to 0.
    KComplex tiny(1e-300, 1e-300);
    tiny /= KComplex(1e-300, 0);
    EXPECT_DOUBLE_EQ(tiny.re, 1.0);
    EXPECT_DOUBLE_EQ(tiny.im, 1.0);
    // 3 / i = -3i. Both operands are subnormal and carry fewer significant bits, hence the wide
    // tolerance.
    KComplex t2(3e-310, 0);
    t2 /= KComplex(0, 1e-310);
    EXPECT_NEAR(t2.im, -3.0, 1e-5);
}

TEST(KComplexTest, DivisionByZeroRaises)
{
    ExpectDivisionByZero(KComplex(1, 1), KComplex(0, 0));
    ExpectDivisionByZero(KComplex(0, 0), KComplex(0, 0));
    // Negative zero compares equal to zero, so either sign of zero has to raise.
    ExpectDivisionByZero(KComplex(1, 0), KComplex(-0.0, 0.0));
    ExpectDivisionByZero(KComplex(1, 0), KComplex(0.0, -0.0));
    // The dividend is left as it was.
    KComplex z(4, 5);
    EXPECT_THROW(z /= KComplex(), KException);
    EXPECT_EQ(z, KComplex(4, 5));
    // A divisor that is not a number propagates.
    KComplex n(1, 1);
    n /= KComplex(std::nan(""), std::nan(""));
    EXPECT_TRUE(std::isnan(n.re));
    KComplex m(1, 1);
    m /= KComplex(1, std::nan(""));
    EXPECT_TRUE(std::isnan(m.re));
}

TEST(KComplexTest, Normalized)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Beside an infinite part a finite one counts as 0, and two infinite parts weigh the same, so
    // (-inf, inf) gives (-√½, √½).
    struct Case
    {
        double re, im, expectRe, expectIm;
    } cases[] = {
        {3, 4, 0.6, 0.8},
        {-2, 0, -1, 0},
        {0, -7, 0, -1},
        {0, 0, 0, 0},       // z itself
        {1e-320, 0, 1, 0},  // re² underflows: still a unit vector
        {3e-200, -4e-200, 0.6, -0.8},
        {3e200, 4e200, 0.6, 0.8},  // re² overflows: not 0
        {inf, 0, 1, 0},
        {-inf, inf, -std::sqrt(0.5), std::sqrt(0.5)},
    };
    for (const Case& k : cases)
    {
        const KComplex n = KComplex(k.re, k.im).Normalized();
        EXPECT_NEAR(n.re, k.expectRe, 1e-15) << k.re << " " << k.im;
        EXPECT_NEAR(n.im, k.expectIm, 1e-15) << k.re << " " << k.im;
    }
    const KComplex nan = KComplex(std::nan(""), 1).Normalized();
    EXPECT_TRUE(std::isnan(nan.re));
}

TEST(KComplexTest, Arithmetic)
{
    // a * b = 3 - i + 6i + 2 = 5 + 5i, and dividing by b gives a back within rounding.
    const KComplex a(1, 2), b(3, -1);
    EXPECT_EQ(a + b, KComplex(4, 1));
    EXPECT_EQ(a - b, KComplex(-2, 3));
    EXPECT_EQ(a * b, KComplex(5, 5));
    EXPECT_EQ(2.0 * a, KComplex(2, 4));
    EXPECT_DOUBLE_EQ(KComplex(3, 4).Abs(), 5.0);
    const KComplex q = (a * b) / b;
    EXPECT_NEAR(q.re, 1, 1e-15);
    EXPECT_NEAR(q.im, 2, 1e-15);
}

}  // namespace
