#pragma once
// Bounded text copies for the fixed-size VST3 text fields (String128, factory records).
#include <cstddef>

#include "platform/vst3/KVST3Abi.h"

namespace KVst3
{

// Each copies at most capacity - 1 units and always terminates (nothing happens when capacity is 0).
// A null source gives an empty text. They return the number of units written without the terminator.
size_t CopyString8(char8* destination, size_t capacity, const char8* source);
size_t CopyString16(char16* destination, size_t capacity, const char16* source);

// UTF-8 to UTF-16; malformed sequences become U+FFFD, and a surrogate pair is never cut in half.
size_t Utf8ToUtf16(char16* destination, size_t capacity, const char8* source);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD, and a sequence is never cut in half.
size_t Utf16ToUtf8(char8* destination, size_t capacity, const char16* source);

// Length of a zero-terminated UTF-16 text, looking at no more than `maximum` units.
size_t StringLength16(const char16* text, size_t maximum);

}  // namespace KVst3
