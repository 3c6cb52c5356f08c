// The XML writer: the entity table shared with the reader, escaping, and the
// compact and indented tree writers behind KXMLItem::Write.
#pragma once

#include <cstdint>

#include "core/KString.h"

class KTextWriter;
class KXMLItem;

// One entry of the entity table.
struct KXMLEntity
{
    char16_t character;
    const char* name;  // without "&" and ";"
};

// The six entities, in table order: amp, lt, gt, apos, quot, #10 (line feed).
class KXMLEntities
{
public:
    static constexpr int Count = 6;
    static const KXMLEntity Table[Count];

    // The table compiled into a lookup over the character codes below 256;
    // characters from 256 up are never replaced. Built once, shared by every thread.
    static const KXMLEntities& Compiled();

    bool IsEscaped(char16_t c) const { return c < 256 && replacement[c] != nullptr; }
    // The text with every character of the table replaced by "&" + name + ";"
    // (the text itself, shared, when nothing needs replacing).
    KString Escape(const KString& text) const;

private:
    KXMLEntities();
    const char* replacement[256];
};

// Writes trees through a text writer. Neither writer recurses, so a tree of
// any depth can be written.
class KXMLWriter
{
public:
    explicit KXMLWriter(KTextWriter& writer) : writer(writer), entities(KXMLEntities::Compiled()) {}

    // Attributes in stored order; "/>" for a leaf; a line feed after the
    // elements of depth 0 and 1. An empty name raises "XML entity cannot have empty name.".
    void WriteCompact(const KXMLItem& item, int32_t depth);
    // One tab per depth level (elements at most 32), text wrapped into lines
    // of at least 60 characters at spaces.
    void WriteIndented(const KXMLItem& item, int32_t depth);

    // The "<name attributes" part of a start tag.
    void WriteStartTag(const KXMLItem& item);
    // The escaped text in indented lines.
    void WriteTextLines(const KString& text, int32_t depth);

private:
    KTextWriter& writer;
    const KXMLEntities& entities;
};
