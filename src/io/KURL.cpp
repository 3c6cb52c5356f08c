/*
 * Splits URLs and percent-encodes text for the HTTP client. Both parsers first look for a scheme,
 * then hand the remaining text to one shared splitter and differ in the default port they pass.
 * Both encoders work on the UTF-8 bytes, so a character outside ASCII becomes several escapes.
 */
#include "io/KURL.h"

#include <string>

#include "core/KStringUtils.h"

namespace
{

const char HexDigits[] = "0123456789ABCDEF";

bool IsAsciiLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= '0' && c <= '9'; }

// A scheme name: a letter, then letters, digits, "+", "-" and ".".
bool IsSchemeName(const KString& text)
{
    if (text.IsEmpty() || !IsAsciiLetter(text.CharAt(0)))
        return false;
    for (int i = 1; i < text.Length(); ++i)
    {
        const char16_t c = text.CharAt(i);
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// The high four bits pick the first digit and the low four the second: byte 38 (0x26) gives "%26".
void AppendEscaped(std::string& out, uint8_t byte)
{
    out += '%';
    out += HexDigits[byte >> 4];
    out += HexDigits[byte & 15];
}

KString FromAsciiText(const std::string& text)
{
    return KString::FromAscii(text.data(), static_cast<int>(text.size()));
}

// Host, path and port of the text after the scheme.
void SplitHostPathPort(const KString& text, uint16_t defaultPort, KURL& parts)
{
    // The path is cut off first, so a colon inside it is not taken for a port: "host:8080/a:b"
    // gives host "host", port 8080 and path "/a:b".
    const int slash = text.IndexOf('/');
    if (slash < 0)
    {
        parts.host = text;
        parts.path = KString("/");
    }
    else
    {
        parts.host = text.Mid(0, slash);
        parts.path = text.Mid(slash);
    }
    parts.port = defaultPort;
    const int colon = parts.host.IndexOf(':');
    if (colon >= 0)
    {
        const auto port = static_cast<uint16_t>(KStringUtils::TextToInt64(parts.host.Mid(colon + 1)));
        parts.port = port != 0 ? port : defaultPort;
        // The port has to be read before this line, which drops it from the host.
        parts.host = parts.host.Mid(0, colon);
    }
}

// The position after "scheme://" when the URL starts with a scheme, else -1; the scheme in lower case.
int SchemeEnd(const KString& url, KString& scheme)
{
    const int marker = url.FindNoCase(KString("://"));
    // Covers both no marker (-1) and an empty name in front of it (0).
    if (marker < 1)
        return -1;
    const KString name = url.Mid(0, marker);
    if (!IsSchemeName(name))
        return -1;
    scheme = name.ToLower();
    return marker + 3;
}

}  // namespace

uint16_t KDefaultPort(const KString& scheme) { return scheme == KString("https") ? 443 : 80; }

KURL KParseURL(const KString& url, const KString& defaultScheme)
{
    KURL parts;
    const int start = SchemeEnd(url, parts.scheme);
    if (start < 0)
        parts.scheme = defaultScheme.ToLower();
    SplitHostPathPort(start < 0 ? url : url.Mid(start), KDefaultPort(parts.scheme), parts);
    return parts;
}

void KParseURL(const KString& url, KString& host, KString& path, uint16_t& port)
{
    KURL parts;
    const int start = SchemeEnd(url, parts.scheme);
    SplitHostPathPort(start < 0 ? url : url.Mid(start), 80, parts);
    host = parts.host;
    path = parts.path;
    port = parts.port;
}

KString KURLEncode(const KString& text)
{
    const std::string bytes = text.ToUTF8();
    std::string out;
    // The worst case, where each byte turns into three characters.
    out.reserve(bytes.size() * 3);
    for (const char c : bytes)
    {
        // Plain char may be signed; without the cast a byte above 127 could turn negative and
        // break the tests and the digit lookup.
        const auto byte = static_cast<uint8_t>(c);
        if (IsAsciiLetter(byte) || IsAsciiDigit(byte))
            out += c;
        else
            AppendEscaped(out, byte);
    }
    return FromAsciiText(out);
}

KString KEscapeURLPath(const KString& text)
{
    const std::string bytes = text.ToUTF8();
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
    {
        const auto byte = static_cast<uint8_t>(c);
        if (byte > 32 && byte < 0x80)
            out += c;
        else
            AppendEscaped(out, byte);
    }
    return FromAsciiText(out);
}
