/*
 * Converts between bytes and hexadecimal digit pairs on their way to or from the target stream,
 * using a fixed local buffer so that the amount of data does not matter. It keeps no position or
 * pending digit of its own; position and size are derived from the target's.
 */
#include "io/KHexaStream.h"

#include <algorithm>

#include "core/KChar.h"

namespace
{
const char HexDigits[] = "0123456789ABCDEF";
}

KHexaStream::~KHexaStream() = default;

void KHexaStream::Write(const void* bytes, int32_t count)
{
    KStream& out = Target();
    if (bytes == nullptr)
        return;
    const auto* data = static_cast<const uint8_t*>(bytes);
    char text[HexChunk * 2];
    while (count > 0)
    {
        const int32_t chunk = std::min<int32_t>(count, HexChunk);
        for (int32_t i = 0; i < chunk; ++i)
        {
            // The high half goes first: 0x3F becomes "3F".
            text[2 * i] = HexDigits[data[i] >> 4];
            text[2 * i + 1] = HexDigits[data[i] & 15];
        }
        out.Write(text, chunk * 2);
        data += chunk;
        count -= chunk;
    }
}

int32_t KHexaStream::Read(void* buffer, int32_t count)
{
    if (count < 1 || buffer == nullptr)
        return 0;
    KStream& in = Target();
    auto* data = static_cast<uint8_t*>(buffer);
    char text[HexChunk * 2];
    int32_t result = 0;
    while (count > 0)
    {
        const int32_t chunk = std::min<int32_t>(count, HexChunk);
        int32_t characters = in.Read(text, chunk * 2);
        // Keeps an unexpected count from the target within the local buffer.
        characters = std::clamp(characters, 0, chunk * 2);
        const int32_t got = characters / 2;
        for (int32_t i = 0; i < got; ++i)
        {
            // The step through uint8_t keeps a char above 127 from being sign-extended into a
            // different character.
            const int high = KChar::DigitValue(static_cast<char16_t>(static_cast<uint8_t>(text[2 * i])));
            const int low = KChar::DigitValue(static_cast<char16_t>(static_cast<uint8_t>(text[2 * i + 1])));
            data[result + i] = static_cast<uint8_t>((high << 4) | low);
        }
        result += got;
        // A short read ends the call with what was decoded; 7 characters give 3 bytes.
        if (got < chunk)
            break;
        count -= chunk;
    }
    return result;
}

void KHexaStream::Seek(int64_t offset, int32_t origin) { Target().Seek(offset, origin); }

int64_t KHexaStream::GetPosition() { return Target().GetPosition() / 2; }

void KHexaStream::Flush() { Target().Flush(); }

bool KHexaStream::IsEndOfStream() { return Target().IsEndOfStream(); }

int64_t KHexaStream::GetSize() { return Target().GetSize() / 2; }

bool KHexaStream::IsOpen() { return target != nullptr; }
