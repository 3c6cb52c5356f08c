// Texts in tests: KString to and from UTF-8, so that expectations compare and print as std::string.
#pragma once

#include <string>

#include "core/KString.h"

namespace KTestText
{

inline std::string U8(const KString& text) { return text.ToUTF8(); }

// Zero-terminated UTF-16 units, as the VST3 records hold them.
inline std::string U8(const char16_t* units) { return KString::FromUTF16(units).ToUTF8(); }

inline KString K(const std::string& utf8) { return KString::FromUTF8(utf8); }

}  // namespace KTestText
