#include "platform/window/x11/KX11Keys.h"

#include <X11/keysym.h>

#include <iterator>

namespace KWin
{

namespace
{

struct KeyPair
{
    unsigned long keySym;
    uint32_t virtualKey;
};

// The first entry for a virtual key is the one KeySymFromVirtualKey answers.
constexpr KeyPair Table[] = {
    {XK_BackSpace, 0x08},
    {XK_Tab, 0x09},
    {XK_ISO_Left_Tab, 0x09},
    {XK_Clear, 0x0C},
    {XK_Return, 0x0D},
    {XK_Shift_L, 0x10},
    {XK_Shift_R, 0x10},
    {XK_Control_L, 0x11},
    {XK_Control_R, 0x11},
    {XK_Alt_L, 0x12},
    {XK_Alt_R, 0x12},
    {XK_Meta_L, 0x12},
    {XK_Meta_R, 0x12},
    {XK_ISO_Level3_Shift, 0x12},
    {XK_Pause, 0x13},
    {XK_Caps_Lock, 0x14},
    {XK_Escape, 0x1B},
    {XK_space, 0x20},
    {XK_Prior, 0x21},
    {XK_Next, 0x22},
    {XK_End, 0x23},
    {XK_Home, 0x24},
    {XK_Left, 0x25},
    {XK_Up, 0x26},
    {XK_Right, 0x27},
    {XK_Down, 0x28},
    {XK_Select, 0x29},
    {XK_Print, 0x2C},
    {XK_Insert, 0x2D},
    {XK_Delete, 0x2E},
    {XK_Help, 0x2F},
    {XK_Super_L, 0x5B},
    {XK_Super_R, 0x5C},
    {XK_Menu, 0x5D},
    {XK_KP_0, 0x60},
    {XK_KP_1, 0x61},
    {XK_KP_2, 0x62},
    {XK_KP_3, 0x63},
    {XK_KP_4, 0x64},
    {XK_KP_5, 0x65},
    {XK_KP_6, 0x66},
    {XK_KP_7, 0x67},
    {XK_KP_8, 0x68},
    {XK_KP_9, 0x69},
    {XK_KP_Multiply, 0x6A},
    {XK_KP_Add, 0x6B},
    {XK_KP_Separator, 0x6C},
    {XK_KP_Subtract, 0x6D},
    {XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, 0x6F},
    // The keypad without Num Lock: the keys it stands for, as Win32 reports them.
    {XK_KP_Insert, 0x2D},
    {XK_KP_End, 0x23},
    {XK_KP_Down, 0x28},
    {XK_KP_Next, 0x22},
    {XK_KP_Left, 0x25},
    {XK_KP_Begin, 0x0C},
    {XK_KP_Right, 0x27},
    {XK_KP_Home, 0x24},
    {XK_KP_Up, 0x26},
    {XK_KP_Prior, 0x21},
    {XK_KP_Delete, 0x2E},
    {XK_KP_Enter, 0x0D},
    {XK_KP_Space, 0x20},
    {XK_KP_Tab, 0x09},
    {XK_KP_Equal, 0xBB},
    {XK_Num_Lock, 0x90},
    {XK_Scroll_Lock, 0x91},
    {XK_semicolon, 0xBA},
    {XK_equal, 0xBB},
    {XK_comma, 0xBC},
    {XK_minus, 0xBD},
    {XK_period, 0xBE},
    {XK_slash, 0xBF},
    {XK_grave, 0xC0},
    {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD},
    {XK_apostrophe, 0xDE},
    {XK_less, 0xE2},
};

}  // namespace

uint32_t VirtualKeyFromKeySym(unsigned long keySym)
{
    if (keySym >= XK_a && keySym <= XK_z)
        return uint32_t('A' + (keySym - XK_a));
    if (keySym >= XK_A && keySym <= XK_Z)
        return uint32_t('A' + (keySym - XK_A));
    if (keySym >= XK_0 && keySym <= XK_9)
        return uint32_t('0' + (keySym - XK_0));
    if (keySym >= XK_F1 && keySym <= XK_F24)
        return uint32_t(0x70 + (keySym - XK_F1));
    for (const KeyPair& k : Table)
        if (k.keySym == keySym)
            return k.virtualKey;
    return 0;
}

unsigned long KeySymFromVirtualKey(uint32_t virtualKey)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return XK_0 + (virtualKey - '0');
    if (virtualKey >= 0x70 && virtualKey <= 0x87)
        return XK_F1 + (virtualKey - 0x70);
    for (const KeyPair& k : Table)
        if (k.virtualKey == virtualKey)
            return k.keySym;
    return 0;
}

bool IsKeypadKeySym(unsigned long keySym) { return keySym >= XK_KP_Space && keySym <= XK_KP_Equal; }

char32_t CharacterFromKeySym(unsigned long keySym)
{
    if ((keySym >= 0x20 && keySym <= 0x7E) || (keySym >= 0xA0 && keySym <= 0xFF))
        return char32_t(keySym);
    // The Unicode KeySyms: 0x1000000 plus the code point.
    if (keySym >= 0x1000100 && keySym <= 0x110FFFF)
        return char32_t(keySym - 0x1000000);
    if (keySym >= XK_KP_0 && keySym <= XK_KP_9)
        return char32_t('0' + (keySym - XK_KP_0));
    return 0;
}

std::u16string Utf16FromUtf8(const char* text, size_t length)
{
    std::u16string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < length)
    {
        const unsigned char c = s[i];
        char32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80)
            cp = c;
        else if (c >= 0xC2 && c <= 0xF4)
        {
            const size_t need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t v = c & (0x7F >> need);
            size_t k = 1;
            for (; k < need && i + k < length && (s[i + k] & 0xC0) == 0x80; ++k)
                v = (v << 6) | (s[i + k] & 0x3F);
            n = k;
            const char32_t least = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
            if (k == need && v >= least && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF))
                cp = v;
        }
        i += n;
        if (cp >= 0x10000)
        {
            out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
        else
            out.push_back(char16_t(cp));
    }
    return out;
}

std::string Utf8FromUtf16(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        if (cp < 0x80)
            out.push_back(char(cp));
        else if (cp < 0x800)
        {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace KWin
