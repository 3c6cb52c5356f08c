#pragma once
// X KeySyms and Win32 virtual keys: the framework compares keys by their Win32 numbers, so the X
// back end translates at its edge.
#include <cstdint>
#include <string>

namespace KWin
{

// The virtual key of a KeySym; 0 when the key has none.
uint32_t VirtualKeyFromKeySym(unsigned long keySym);
// A KeySym that produces the virtual key (for asking the keyboard's state); 0 when none.
unsigned long KeySymFromVirtualKey(uint32_t virtualKey);
// True for the keys of the numeric keypad, whose meaning depends on Num Lock.
bool IsKeypadKeySym(unsigned long keySym);
// The character a KeySym types (Latin-1 and the Unicode KeySyms); 0 when none.
char32_t CharacterFromKeySym(unsigned long keySym);
// UTF-8 to UTF-16; ill-formed sequences become U+FFFD, characters beyond the BMP two surrogates.
std::u16string Utf16FromUtf8(const char* text, size_t length);
// UTF-16 to UTF-8 (unpaired surrogates become U+FFFD).
std::string Utf8FromUtf16(const std::u16string& text);

}  // namespace KWin
