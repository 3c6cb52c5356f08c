/*
 * Converts numbers with to_chars and from_chars, which ignore the locale, so a decimal point stays
 * a point everywhere.
 */
#include "testhost/KTestHostText.h"

#include <charconv>
#include <cmath>

namespace KTestHost
{

std::string FormatInteger(int64_t value)
{
    char text[32];
    std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminator, so the end pointer sets the length.
    return std::string(text, r.ptr);
}

std::string FormatNumber(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char text[64];
    std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

std::optional<int64_t> ParseInteger(std::string_view text)
{
    int64_t value = 0;
    const char* end = text.data() + text.size();
    std::from_chars_result r = std::from_chars(text.data(), end, value);
    // Parsing stops at the first character that does not fit: "12x" yields 12 but leaves the
    // pointer before the end, so it is refused.
    if (text.empty() || r.ec != std::errc() || r.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<double> ParseNumber(std::string_view text)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    std::from_chars_result r = std::from_chars(text.data(), end, value);
    // from_chars accepts "inf" and "nan", hence the finite check; FormatNumber's output for those
    // does not read back.
    if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace KTestHost
