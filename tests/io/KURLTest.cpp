/*
 * Checks two ways of splitting a URL, one giving host, path and port and one that also settles the
 * scheme, and two kinds of percent-escaping. Each test runs through a table of inputs and prints
 * the input when a check fails, so one bad row neither stops nor hides the rest. The tests share
 * no state and can run in any order.
 */
#include "io/KURL.h"

#include <gtest/gtest.h>

#include <string>

#include "common/KTestHTTPServer.h"
#include "common/KTestText.h"

using KTestText::K;
using KTestText::U8;

TEST(KURLTest, ParseURLSplitsHostPathAndPort)
{
    struct Case
    {
        const char* url;
        const char* host;
        const char* path;
        uint16_t port;
    };
    // A missing port and a port of 0 both become 80, and a missing path becomes "/". A port too
    // large for 16 bits wraps: 70000 & 0xFFFF is 4464.
    const Case cases[] = {
        {"host.example/dir/page.php?x=1", "host.example", "/dir/page.php?x=1", 80},
        {"host.example:0/a", "host.example", "/a", 80},
        {"host.example", "host.example", "/", 80},
        {"host.example:8080", "host.example", "/", 8080},
        {"http://host.example:81/x", "host.example", "/x", 81},
        {"https://host.example/x", "host.example", "/x", 80},  // this form knows no scheme's port
        {"ftp://a/b", "a", "/b", 80},
        {"host:70000/p", "host", "/p", 70000 & 0xFFFF},
        // A "://" that does not follow a scheme at the start is part of the path.
        {"host/p?next=http://other/x", "host", "/p?next=http://other/x", 80},
        {"", "", "/", 80},
    };
    for (const Case& c : cases)
    {
        KString host;
        KString path;
        // No row expects port 1, so a parser that left this output unset would fail.
        uint16_t port = 1;
        KParseURL(KString(c.url), host, path, port);
        EXPECT_EQ(U8(host), c.host) << c.url;
        EXPECT_EQ(U8(path), c.path) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
    }
}

TEST(KURLTest, ParseURLWithSchemeTakesTheSchemesPort)
{
    struct Case
    {
        const char* url;
        const char* defaultScheme;
        const char* scheme;
        const char* host;
        const char* path;
        uint16_t port;
    };
    // A nonzero port in the URL wins; otherwise https gives 443, while http and svn+ssh give 80.
    // The scheme comes back in lower case, also when it is the default one. "1http" starts with a
    // digit and so is no scheme: the default applies, the host ends at the colon and "//h/x" is
    // the path.
    const Case cases[] = {
        {"https://h.example/x", "http", "https", "h.example", "/x", 443},
        {"HTTP://h.example/x", "https", "http", "h.example", "/x", 80},
        {"h.example/x", "https", "https", "h.example", "/x", 443},
        {"h.example/x", "HTTP", "http", "h.example", "/x", 80},
        {"https://h.example:8443", "http", "https", "h.example", "/", 8443},
        {"https://h.example:0/", "http", "https", "h.example", "/", 443},
        {"h.example:99/p?a=b://c", "https", "https", "h.example", "/p?a=b://c", 99},
        {"svn+ssh://h/r", "https", "svn+ssh", "h", "/r", 80},
        {"1http://h/x", "https", "https", "1http", "//h/x", 443},
    };
    for (const Case& c : cases)
    {
        const KURL url = KParseURL(KString(c.url), KString(c.defaultScheme));
        EXPECT_EQ(U8(url.scheme), c.scheme) << c.url;
        EXPECT_EQ(U8(url.host), c.host) << c.url;
        EXPECT_EQ(U8(url.path), c.path) << c.url;
        EXPECT_EQ(url.port, c.port) << c.url;
        EXPECT_EQ(url.IsSecure(), std::string(c.scheme) == "https") << c.url;
    }
}

TEST(KURLTest, URLEncodeKeepsOnlyLettersAndDigits)
{
    // Text is escaped byte by byte in its UTF-8 form with upper-case hex digits, so U+00E9, the
    // bytes C3 A9, becomes %C3%A9. Even "-", ".", "_" and "~" are escaped.
    const struct
    {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"a b&c", "a%20b%26c"},
        {"~", "%7E"},
        {"-._", "%2D%2E%5F"},
        {"AZaz09", "AZaz09"},
        {"x=1", "x%3D1"},
        {"line\r\nnext", "line%0D%0Anext"},
        {"\xC3\xA9", "%C3%A9"},                // é: its UTF-8 bytes
        {"\xE4\xB8\xAD", "%E4%B8%AD"},         // a character above 255 keeps every bit
        {"\xF0\x9F\x8E\x9B", "%F0%9F%8E%9B"},  // one outside the basic plane
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U8(KURLEncode(K(c.text))), c.encoded) << c.text;
}

TEST(KURLTest, URLEncodedTextDecodesToItself)
{
    for (const char* text : {"a b & c = d", "Grüße, 中文 🎛\n\r\t%+", "100% + 50%", "\x7F"})
    {
        const std::string encoded = U8(KURLEncode(K(text)));
        EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%"),
                  std::string::npos);
        // Percent signs in the text must themselves be escaped, or "100% + 50%" would not come
        // back unchanged.
        EXPECT_EQ(KTestNet::PercentDecode(encoded), text);
    }
}

TEST(KURLTest, EscapeURLPathEscapesBlanksControlsAndNonAsciiOnly)
{
    // "%" is left alone, so a path that is already escaped is not escaped twice: "/a%20b" stays as
    // it is, and "/a b" gives the same result.
    const struct
    {
        const char* path;
        const char* escaped;
    } cases[] = {
        {"/a b", "/a%20b"},
        {"/a%20b", "/a%20b"},
        {"/p?x=1&y=2", "/p?x=1&y=2"},
        {"/a\r\nb", "/a%0D%0Ab"},
        {"/\t", "/%09"},
        {"/~x-y_z.php", "/~x-y_z.php"},
        {"/\xC3\xA9", "/%C3%A9"},
        {"/\xE4\xB8\xAD", "/%E4%B8%AD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U8(KEscapeURLPath(K(c.path))), c.escaped) << c.path;
}
