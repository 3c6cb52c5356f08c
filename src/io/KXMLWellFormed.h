// A strict look at outside XML before the tolerant parser builds a tree of it: one root element,
// every tag closed by its own name, attributes quoted and unique, references and sections
// complete, no document type (no entity expansion), nesting bounded.
#pragma once

#include <cstddef>
#include <cstdint>

// The deepest nesting of elements KIsWellFormedXml accepts by default.
constexpr int32_t KXMLWellFormedMaxDepth = 256;

// [any thread] True when the bytes hold one well-formed element, optionally after a UTF-8 byte
// order mark, a declaration, processing instructions, comments and white space; after the root
// only white space, comments, processing instructions and zero bytes (clipboard padding) may
// follow. A zero byte inside the document, a "<!DOCTYPE" or deeper nesting than maxDepth fails.
bool KIsWellFormedXml(const uint8_t* data, size_t size, int32_t maxDepth = KXMLWellFormedMaxDepth);
