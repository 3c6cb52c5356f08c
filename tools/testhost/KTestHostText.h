#pragma once
// Numbers to and from text without the C locale, for the test host's output and arguments.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace KTestHost
{

std::string FormatInteger(int64_t value);
// The shortest text that reads back as the same double.
std::string FormatNumber(double value);
// The whole text must be the number; empty on anything else.
std::optional<int64_t> ParseInteger(std::string_view text);
std::optional<double> ParseNumber(std::string_view text);

}  // namespace KTestHost
