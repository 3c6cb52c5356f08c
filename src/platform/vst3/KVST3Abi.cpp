/*
 * Converts 16-byte ids to and from 32 hex digits, high nibble first.
 */
#include "platform/vst3/KVST3Abi.h"

namespace KVst3
{

namespace
{
int HexValue(char8 c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // The terminator also lands here, so fromString stops at the end of a short text without
    // reading past it.
    return -1;
}
}  // namespace

void FUID::toString(char8 text[33]) const
{
    static const char8 digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i)
    {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    text[32] = 0;
}

bool FUID::fromString(const char8* text, FUID& out)
{
    if (text == nullptr)
        return false;
    FUID id{};
    for (int i = 0; i < 16; ++i)
    {
        int high = HexValue(text[2 * i]);
        if (high < 0)
            return false;
        int low = HexValue(text[2 * i + 1]);
        if (low < 0)
            return false;
        // '4' and 'B' give 4 << 4 | 11 = 0x4B.
        id.bytes[i] = static_cast<uint8>(high << 4 | low);
    }
    if (text[32] != 0)
        return false;
    // Written only after every check, so a failure leaves out unchanged.
    out = id;
    return true;
}

}  // namespace KVst3
