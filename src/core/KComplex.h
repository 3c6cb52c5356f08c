// KComplex: a complex number of two doubles, with the in-place division the
// filter responses rely on and the normalisation the envelope tools use.
#pragma once

class KComplex
{
public:
    double re = 0.0;
    double im = 0.0;

    constexpr KComplex() = default;
    constexpr KComplex(double real, double imaginary = 0.0) : re(real), im(imaginary) {}

    // Smith's division, which avoids the overflow and underflow of the plain
    // (c² + d²) denominator. Raises "Complex division by zero." (code 0) when
    // the divisor is 0 + 0i.
    KComplex& operator/=(const KComplex& divisor);

    constexpr KComplex& operator+=(const KComplex& other)
    {
        re += other.re;
        im += other.im;
        return *this;
    }
    constexpr KComplex& operator-=(const KComplex& other)
    {
        re -= other.re;
        im -= other.im;
        return *this;
    }
    constexpr KComplex& operator*=(const KComplex& other)
    {
        const double r = re * other.re - im * other.im;
        im = re * other.im + im * other.re;
        re = r;
        return *this;
    }
    constexpr KComplex& operator*=(double k)
    {
        re *= k;
        im *= k;
        return *this;
    }

    // √(re² + im²), without intermediate overflow or underflow.
    double Abs() const;
    // z / |z|; z itself when |z| is 0 (or not a number).
    KComplex Normalized() const;

    constexpr bool operator==(const KComplex&) const = default;
};

constexpr KComplex operator+(KComplex a, const KComplex& b) { return a += b; }
constexpr KComplex operator-(KComplex a, const KComplex& b) { return a -= b; }
constexpr KComplex operator*(KComplex a, const KComplex& b) { return a *= b; }
constexpr KComplex operator*(double k, KComplex z) { return z *= k; }
constexpr KComplex operator*(KComplex z, double k) { return z *= k; }
inline KComplex operator/(KComplex a, const KComplex& b) { return a /= b; }
