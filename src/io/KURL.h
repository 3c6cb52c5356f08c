// URL texts of the HTTP client: splitting a URL into its parts, and encoding texts for a query, a
// form body or a request path.
#pragma once

#include <cstdint>

#include "core/KString.h"

// The parts of a URL that the HTTP client needs.
struct KURL
{
    KString scheme;  // lower case: "http", "https", ...
    KString host;
    KString path;  // from the first "/" on, the query included; "/" when the URL has none
    uint16_t port = 80;

    bool IsSecure() const { return scheme == KString("https"); }
};

// [any thread] The default port of a scheme: 443 for "https", 80 for every other.
uint16_t KDefaultPort(const KString& scheme);

// [any thread] Splits a URL. A scheme counts only where the URL starts with one ("name://", the name
// made of letters, digits, "+", "-" and "."): a "://" further on, in a query say, is part of the
// path. Without a scheme, defaultScheme is taken. The host is the text up to the first "/", the
// path the rest from that "/" on ("/" when there is none). A ":" in the host starts the port
// (decimal, kept as 16 bits; 0 or no port gives the scheme's default port).
KURL KParseURL(const KString& url, const KString& defaultScheme);

// [any thread] The same for callers that need no scheme: host, path and port, the default port 80
// whatever the scheme.
void KParseURL(const KString& url, KString& host, KString& path, uint16_t& port);

// [any thread] Encodes a text for a query or a form body: the ASCII letters and digits stay, every
// other byte of the text's UTF-8 form becomes "%" and two upper-case hexadecimal digits ("a b&c"
// gives "a%20b%26c", "é" gives "%C3%A9").
KString KURLEncode(const KString& text);

// [any thread] Escapes a request path: an ASCII character above the blank stays, the controls and the
// blank become "%" and two upper-case hexadecimal digits, and every other character becomes the same
// for each byte of its UTF-8 form. "%", "/", "?" and "&" stay, so an escaped path ("%20") is not
// escaped twice, and the path on the wire is plain ASCII without blanks or line ends.
KString KEscapeURLPath(const KString& text);
