// XML documents: the declaration and tree written through a text writer,
// saved plain or zlib-compressed to files and streams, and loaded from files
// or from streams that may hold either form. The operations are members of
// KXMLItem (Write, SaveToFile, SaveCompressed, SaveCompressedFile, Parse,
// LoadFromFile, LoadFromStream); this header adds the helpers for byte blocks
// (host chunks, clipboard data).
#pragma once

#include <cstdint>

#include "core/KMemory.h"
#include "core/KString.h"
#include "io/KXMLItem.h"

class KXMLDocument
{
public:
    // The first two bytes form a valid zlib (RFC 1950) header with the deflate method.
    static bool IsZlibHeader(uint8_t first, uint8_t second);

    // The document as bytes: compact, through zlib when compressed.
    static KByteBufferRef SaveToBuffer(const KXMLItem& item, bool compressed, const KString& encoding = "utf-8");
    // Loads a block that holds the compressed or the plain form
    // (KXMLItem::LoadFromStream over the bytes, which are not copied).
    static bool LoadFromBuffer(KXMLItem& item, const void* data, int32_t size);
};
