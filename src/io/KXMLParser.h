// The mark-up reader: KMLTokenizer splits the text of a KTextReader into
// words, special characters and texts; KMLParser runs the generic parse loop
// and reports elements and texts to its callbacks; KLibraryInternals::KXMLParser
// builds a KXMLItem tree from them. The same KMLParser base reads the
// mark-up texts of the user interface with other callbacks.
#pragma once

#include <cstdint>
#include <string>

#include "core/KEncoding.h"
#include "core/KList.h"
#include "core/KObjectList.h"
#include "core/KString.h"
#include "io/KXMLItem.h"

class KTextReader;

// Raises the content error: "Invalid file contents. " + the text, both
// translated, code 256.
[[noreturn]] void KRaiseXMLContentError(const char* text);

// Replaces the entities of the table ("&amp;", "&lt;", ... "&#10;", names
// compared case-insensitively) by their characters, each decoded once. A name
// counts only when ";" follows it; any other "&" stays as it is.
KString KDecodeXMLEntities(const KString& text);

class KMLTokenizer
{
public:
    enum CharClass : uint8_t
    {
        Word = 0,
        Separator = 1,
        Special = 2
    };

    // Lines come from the reader's byte source through its codec (or the one
    // set with SetCodec).
    explicit KMLTokenizer(KTextReader& reader);
    KMLTokenizer(const KMLTokenizer&) = delete;
    KMLTokenizer& operator=(const KMLTokenizer&) = delete;

    // 0-32 separators, the six characters of "<>\"/!=" special, all else words.
    void SetCharacterClasses();
    // Decodes the following lines with another codec (no header step).
    void SetCodec(const KEncoding::Codec& codec) { this->codec = &codec; }
    // With raw text, ReadText gives every character up to its terminator as it stands, line ends
    // as line feeds (for mark-up, whose spaces and line breaks are part of the text).
    void SetRawText(bool raw) { rawText = raw; }

    // Skips separators; a special character is returned as a one-character
    // text and not consumed; otherwise the run of word characters (a separator
    // ending it is consumed). Empty at the end of the data (end flag set).
    KString ReadWord();
    // Skips separators; a special character is consumed and returned; a word
    // character (not consumed) or the end of the data (end flag set) gives 0.
    char16_t ReadSpecial();
    // After separators: consumes the character when it comes next; false (nothing consumed)
    // otherwise.
    bool TakeChar(char16_t c);
    // The first character above 32, across lines, consumed; 0 at the end.
    char16_t ReadRawChar();
    // The words (runs of characters above 32 other than the terminator) up to
    // the terminator, joined by single spaces, with one leading / trailing
    // space for whitespace before the first word / the terminator. The
    // terminator is consumed. At the end of the data: what was read, end flag set.
    KString ReadText(char16_t terminator);
    // The raw characters up to the terminator, lines joined without separator;
    // the end of the data raises "No ending delimiter found.".
    KString ReadQuoted(char16_t terminator);
    // As ReadText without keeping the text; the end of the data raises.
    void SkipTo(char16_t terminator);
    // Words (runs of characters above 32) up to the first one that contains
    // the terminator, joined by single spaces, with that word's part before
    // it; the position continues after the terminator. The end raises.
    KString ReadUpTo(const KString& terminator);

    bool AtEnd() const { return end; }

private:
    uint8_t ClassOf(char16_t c) const { return c < 256 ? classes[c] : static_cast<uint8_t>(Word); }
    char16_t At(int index) const { return units != nullptr ? units[index] : line.CharAt(index); }
    // Moves to the next line; false (end flag set) when the data has ended.
    bool NextLine();
    // Skips separators across lines; false at the end of the data.
    bool SkipSeparators();

    KTextReader& reader;
    const KEncoding::Codec* codec;
    uint8_t classes[256] = {};
    KString line;
    const char16_t* units = nullptr;  // the line's units (null for a literal line)
    int position = 0;
    bool started = false;  // a line has been read (later line ends count as whitespace)
    bool end = false;
    bool rawText = false;
};

// The generic parse loop over a tokenizer. A true result of a callback ends
// the parse.
template <class Attribute, class AttributeList>
class KMLParser : public KObject
{
public:
    KMLParser() = default;
    ~KMLParser() override = default;

    // An element: opening (attributes given) or closing (closing set).
    virtual bool OnElement(const KString& name, AttributeList& attributes, bool closing) = 0;
    // A text between tags; ignored by default.
    virtual bool OnText(const KString& text)
    {
        (void)text;
        return false;
    }

    // True when a callback ended the parse or at least one tag was processed.
    // Raises the content errors of malformed mark-up.
    bool Parse(KMLTokenizer& tokenizer);
};

extern template class KMLParser<KAttribute, KList<KAttribute, 2>>;
using KXMLParserBase = KMLParser<KAttribute, KList<KAttribute, 2>>;

namespace KLibraryInternals
{
// Builds a tree under its root item.
class KXMLParser : public KXMLParserBase
{
public:
    // Elements nested deeper than this raise a content error: every consumer
    // of a tree may walk it recursively.
    static constexpr int32_t MaxNesting = 256;
    // A document of more elements raises a content error too: no file or answer of ours comes
    // near it, and a tree of millions of items would only exhaust the memory of the host.
    static constexpr int32_t MaxElements = 500000;

    explicit KXMLParser(KXMLItem* root) : root(root) {}

    bool OnElement(const KString& name, KList<KAttribute, 2>& attributes, bool closing) override;
    bool OnText(const KString& text) override;

    // The root element was opened.
    bool HasRootElement() const { return rootSeen; }
    // The root element was opened and closed again.
    bool IsRootClosed() const { return rootSeen && current == nullptr; }

private:
    KXMLItem* root;
    KXMLItem* current = nullptr;
    int32_t nesting = 0;
    int32_t elements = 0;
    bool rootSeen = false;
};
}  // namespace KLibraryInternals
