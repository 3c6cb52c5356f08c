/*
 * Turns XML text from a stream into a KXMLItem tree, built in place. KXMLItem::Parse empties the
 * item, then runs the parse loop of KMLParser over a KMLTokenizer, which decodes one line at a
 * time. The loop alternates between the text up to the next "<" and the tag behind it, and reports
 * both through OnText and OnElement to KXMLParser, which moves its current item down and up the
 * tree. The tokenizer's read methods share one line and position, so each call starts where the
 * one before stopped and their order matters. A handler that returns true ends the loop; malformed
 * input raises.
 */
#include "io/KXMLParser.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KStream.h"
#include "io/KTextReader.h"
#include "io/KXMLWriter.h"

namespace
{
char16_t FoldAscii(char16_t c) { return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c; }

KString MakeText(const std::u16string& units)
{
    return KString::FromUTF16(units.data(), static_cast<int>(units.size()));
}
}  // namespace

// Callers count on this not returning: ReadQuoted, SkipTo and ReadUpTo loop without another exit
// once the data has ended.
void KRaiseXMLContentError(const char* text) { KStream::RaiseInvalidContents(text); }

// Decodes in a single pass and never looks at its own output again, so "&amp;lt;" becomes "&lt;"
// and not "<". An ampersand that begins no entity of the table is copied as it stands.
KString KDecodeXMLEntities(const KString& text)
{
    if (text.IndexOf('&') < 0)
        return text;
    const int length = text.Length();
    std::u16string out;
    out.reserve(static_cast<size_t>(length));
    int i = 0;
    while (i < length)
    {
        const char16_t c = text.CharAt(i);
        if (c == '&')
        {
            bool decoded = false;
            for (const KXMLEntity& entity : KXMLEntities::Table)
            {
                const int n = static_cast<int>(std::strlen(entity.name));
                // Requires the semicolon inside the text before any letter is compared, which also
                // keeps the loop below within bounds.
                if (i + 1 + n >= length || text.CharAt(i + 1 + n) != ';')
                    continue;
                int k = 0;
                // Folds the text but not the table, so "&LT;" matches "lt" while a table name with
                // a capital letter could never match.
                while (k < n && FoldAscii(text.CharAt(i + 1 + k)) == static_cast<char16_t>(entity.name[k]))
                    ++k;
                if (k < n)
                    continue;
                out.push_back(entity.character);
                // Skips the ampersand, the name and the semicolon: 4 characters for "&lt;", where
                // n is 2.
                i += n + 2;
                decoded = true;
                break;
            }
            if (decoded)
                continue;
        }
        out.push_back(c);
        ++i;
    }
    return MakeText(out);
}

// ---------------------------------------------------------------- tokenizer

KMLTokenizer::KMLTokenizer(KTextReader& reader) : reader(reader), codec(&reader.GetCodec()) { SetCharacterClasses(); }

void KMLTokenizer::SetCharacterClasses()
{
    for (int c = 0; c < 256; ++c)
        classes[c] = c <= 32 ? Separator : Word;
    // Must follow the loop above, which has just classed these characters as Word.
    for (const char* p = "<>\"/!="; *p != 0; ++p)
        classes[static_cast<uint8_t>(*p)] = Special;
}

// Replaces the current line and starts again at its first character. At the end of the data the
// line is left empty, so the callers' position < length loops stop without touching the null
// units.
bool KMLTokenizer::NextLine()
{
    if (end)
        return false;
    position = 0;
    if (!codec->DecodeLine(reader.GetSource(), line))
    {
        line.Clear();
        units = nullptr;
        end = true;
        return false;
    }
    units = line.Units();
    started = true;
    return true;
}

// Moves to the next character that is no separator, across line ends. True guarantees position <
// length, so the callers may use At(position) at once.
bool KMLTokenizer::SkipSeparators()
{
    for (;;)
    {
        const int length = line.Length();
        while (position < length && ClassOf(At(position)) == Separator)
            ++position;
        if (position < length)
            return true;
        if (!NextLine())
            return false;
    }
}

KString KMLTokenizer::ReadWord()
{
    if (!SkipSeparators())
        return KString();
    const char16_t first = At(position);
    // A special character is returned without being consumed, so the caller's next ReadSpecial
    // still sees it. An empty word therefore means that the data has ended.
    if (ClassOf(first) == Special)
        return KString::FromChar(first);
    const int length = line.Length();
    const int start = position;
    while (position < length && ClassOf(At(position)) == Word)
        ++position;
    KString word = line.Mid(start, position - start);
    if (position < length && ClassOf(At(position)) == Separator)
        ++position;
    return word;
}

char16_t KMLTokenizer::ReadSpecial()
{
    if (!SkipSeparators())
        return 0;
    const char16_t c = At(position);
    // Zero stands both for the end of the data and for a word character ahead. Nothing but
    // separators is consumed then, so ReadWord or TakeChar can try the same place.
    if (ClassOf(c) != Special)
        return 0;
    ++position;
    return c;
}

bool KMLTokenizer::TakeChar(char16_t c)
{
    if (!SkipSeparators() || At(position) != c)
        return false;
    ++position;
    return true;
}

// Consumes the next character above 32 whatever its class, which lets the parser see the "-" of a
// comment, a word character that ReadSpecial would refuse.
char16_t KMLTokenizer::ReadRawChar()
{
    for (;;)
    {
        const int length = line.Length();
        while (position < length)
        {
            const char16_t c = At(position++);
            if (c > 32)
                return c;
        }
        if (!NextLine())
            return 0;
    }
}

// Reads up to the terminator and consumes it, or up to the end of the data, which is no error
// here; callers tell the two apart with AtEnd. With rawText white space is kept and lines are
// joined by a line feed. Otherwise each run of white space becomes one space, also at the front
// and before the terminator: "  a  b <" gives " a b ".
KString KMLTokenizer::ReadText(char16_t terminator)
{
    std::u16string out;
    if (rawText)
    {
        for (;;)
        {
            const int length = line.Length();
            while (position < length)
            {
                const char16_t c = At(position++);
                if (c == terminator)
                    return MakeText(out);
                out.push_back(c);
            }
            // Before the first line is loaded there is no line end to account for, so the text
            // must not begin with an invented one.
            const bool hadLine = started;
            if (!NextLine())
                return MakeText(out);
            if (hadLine)
                out.push_back('\n');
        }
    }
    bool space = false;
    for (;;)
    {
        const int length = line.Length();
        while (position < length)
        {
            const char16_t c = At(position++);
            if (c == terminator)
            {
                if (space)
                    out.push_back(' ');
                return MakeText(out);
            }
            if (c <= 32)
            {
                space = true;
                continue;
            }
            if (space)
                out.push_back(' ');
            space = false;
            out.push_back(c);
        }
        const bool hadLine = started;
        if (!NextLine())
            return MakeText(out);
        if (hadLine)
            space = true;  // the line end is whitespace
    }
}

// Keeps spaces as they are and, unlike ReadText, treats the end of the data as an error.
KString KMLTokenizer::ReadQuoted(char16_t terminator)
{
    std::u16string out;
    for (;;)
    {
        const int length = line.Length();
        while (position < length)
        {
            const char16_t c = At(position++);
            if (c == terminator)
                return MakeText(out);
            out.push_back(c);
        }
        if (!NextLine())
            KRaiseXMLContentError("No ending delimiter found.");
    }
}

void KMLTokenizer::SkipTo(char16_t terminator)
{
    for (;;)
    {
        const int length = line.Length();
        while (position < length)
            if (At(position++) == terminator)
                return;
        if (!NextLine())
            KRaiseXMLContentError("No ending delimiter found.");
    }
}

// Collects words joined by single spaces until one contains the terminator: "a   b]]>" gives "a b"
// for "]]>". The terminator must hold no white space, since it is searched for within one word of
// one line.
KString KMLTokenizer::ReadUpTo(const KString& terminator)
{
    const int size = terminator.Length();
    std::u16string out;
    for (;;)
    {
        // The next word: a run of characters above 32 within the line.
        int length = line.Length();
        while (position >= length || At(position) <= 32)
        {
            if (position < length)
            {
                ++position;
                continue;
            }
            if (!NextLine())
                KRaiseXMLContentError("No ending delimiter found.");
            length = line.Length();
        }
        const int start = position;
        while (position < length && At(position) > 32)
            ++position;
        int found = -1;
        for (int i = start; size > 0 && i + size <= position && found < 0; ++i)
        {
            int k = 0;
            while (k < size && At(i + k) == terminator.CharAt(k))
                ++k;
            if (k == size)
                found = i;
        }
        const int stop = found >= 0 ? found : position;
        if (stop > start)
        {
            if (!out.empty())
                out.push_back(' ');
            for (int i = start; i < stop; ++i)
                out.push_back(At(i));
        }
        if (found >= 0)
        {
            // The word may run on past the terminator, as in "b]]><c>", so the position goes back
            // to just behind it and "<c>" is read next.
            position = found + size;
            return MakeText(out);
        }
    }
}

// ---------------------------------------------------------------- the parse loop

namespace
{
// Brings a tag's attributes into name order, as if each had been inserted
// before the first one comparing greater or equal (so repeated names end up
// side by side, the later first). Sorting once keeps tags with very many
// attributes cheap.
template <class List>
void SortAttributes(List& list)
{
    const int count = list.Count();
    if (count < 2)
        return;
    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[static_cast<size_t>(i)] = i;
    // The index breaks ties, which gives a strict order although std::sort is not stable. For b=1,
    // a=2, B=3 the indices become 1, 2, 0, so the list ends as a=2, B=3, b=1. KXMLItem's binary
    // search depends on this order.
    std::sort(order.begin(), order.end(), [&list](int a, int b) {
        const int byName = KStringUtils::CompareNoCase(list[a].name, list[b].name);
        return byName != 0 ? byName < 0 : a > b;
    });
    List sorted;
    for (int index : order)
        sorted.Add(std::move(list[index]));
    list = std::move(sorted);
}
}  // namespace

// Returns true when a handler ends the parse at an element, otherwise whether at least one tag was
// read. Comments and declarations count as tags, so the result alone does not prove that there was
// an element.
template <class Attribute, class AttributeList>
bool KMLParser<Attribute, AttributeList>::Parse(KMLTokenizer& tokenizer)
{
    tokenizer.SetCharacterClasses();
    int64_t tags = 0;
    AttributeList attributes;
    for (;;)
    {
        // Entities are decoded after the split at "<", so a decoded "&lt;" can never open a tag.
        const KString text = KDecodeXMLEntities(tokenizer.ReadText('<'));
        if (!text.IsEmpty() && OnText(text))
            break;
        // Tested after OnText, so that text behind the last tag is still reported.
        if (tokenizer.AtEnd())
            break;
        const char16_t special = tokenizer.ReadSpecial();
        if (special == '/')
        {
            const KString name = tokenizer.ReadWord();
            if (tokenizer.ReadSpecial() != '>')
                KRaiseXMLContentError("Invalid closing element syntax.");
            attributes.Clear();
            if (OnElement(name, attributes, true))
                return true;
        }
        else if (special == '!')
        {
            const char16_t kind = tokenizer.ReadRawChar();
            // One dash is enough to choose the comment branch; the second is still unread and is
            // passed over by ReadUpTo.
            if (kind == '-')
                tokenizer.ReadUpTo("-->");
            else if (kind == '[')
            {
                const KString section = tokenizer.ReadText('[');
                // The content is not passed through KDecodeXMLEntities, so "&lt;" stays four
                // characters. Sections other than CDATA are read to their end and dropped.
                KString content = tokenizer.ReadUpTo("]]>");
                if (section == KString("CDATA"))
                {
                    content.Trim();
                    if (!content.IsEmpty() && OnText(content))
                        break;
                }
            }
            else
                tokenizer.SkipTo('>');
        }
        else if (special == 0)
        {
            // ReadSpecial gave 0, so a name follows or the data has ended. The question mark is a
            // word character, hence a declaration arrives here with a name such as "?xml".
            const KString name = tokenizer.ReadWord();
            if (name.IsEmpty())
                KRaiseXMLContentError("No element name found.");
            bool closed = false;
            for (;;)
            {
                const char16_t c = tokenizer.ReadSpecial();
                if (c == '/')
                {
                    if (tokenizer.ReadSpecial() != '>')
                        KRaiseXMLContentError("Invalid element finishing sequence.");
                    SortAttributes(attributes);
                    // An element that closes itself is reported twice: opened here with its
                    // attributes, then closed by the call after the loop, because closed is set.
                    if (OnElement(name, attributes, false))
                        return true;
                    closed = true;
                    break;
                }
                if (c == '>')
                    break;
                if (c != 0)
                    KRaiseXMLContentError("Special character found where attribute expected.");
                // In a tag cut off by the end of the data this is empty, and the check for "="
                // below then raises, so the loop cannot run on.
                const KString attributeName = tokenizer.ReadWord();
                if (attributeName == KString("?"))
                {
                    if (tokenizer.ReadSpecial() != '>')
                        KRaiseXMLContentError("Invalid special element sequence.");
                    closed = true;
                    break;
                }
                if (tokenizer.ReadSpecial() != '=')
                    KRaiseXMLContentError("Invalid character found where attribute expected.");
                // XML also quotes values with apostrophes (descriptions and style packs written by
                // hand do); the apostrophe is otherwise a word character.
                KString value;
                // ReadSpecial leaves an apostrophe unread, so TakeChar can still test for it. A
                // value without quotes is read as a word: width=12> gives "12" and stops before
                // ">".
                if (tokenizer.ReadSpecial() == '"')
                    value = tokenizer.ReadQuoted('"');
                else if (tokenizer.TakeChar('\''))
                    value = tokenizer.ReadQuoted('\'');
                else
                    value = tokenizer.ReadWord();
                Attribute attribute;
                attribute.name = attributeName;
                attribute.value = KDecodeXMLEntities(value);
                attributes.Add(std::move(attribute));
            }
            SortAttributes(attributes);
            if (name.CharAt(0) == '?')
            {
                // A declaration: its encoding applies to the lines that follow.
                for (const Attribute& attribute : attributes)
                    if (KStringUtils::CompareNoCase(attribute.name, KString("encoding")) == 0)
                    {
                        tokenizer.SetCodec(KEncoding::FindCodec(attribute.value));
                        break;
                    }
            }
            else if (OnElement(name, attributes, closed))
                return true;
            // The list is reused for the next tag. Without this, a declaration's version and
            // encoding would turn up on the root element, since OnElement never took them.
            attributes.Clear();
        }
        // Any other special character after "<" is ignored.
        ++tags;
    }
    return tags > 0;
}

// The template bodies live in this source file, so a parser for another attribute type needs its
// own instantiation here to link.
template class KMLParser<KAttribute, KList<KAttribute, 2>>;

// ---------------------------------------------------------------- the tree builder

namespace KLibraryInternals
{
// Opening an element makes it current and closing returns to its parent, so nesting is the number
// of open elements, the root included. Returns true just when the root closes, which ends the
// parse.
bool KXMLParser::OnElement(const KString& name, KList<KAttribute, 2>& attributes, bool closing)
{
    if (!closing)
    {
        // Counts the root too; exactly MaxElements elements are accepted.
        if (++elements > MaxElements)
            KRaiseXMLContentError("The document has too many elements.");
        if (current == nullptr)
        {
            root->SetName(name);
            current = root;
            rootSeen = true;
            nesting = 1;
        }
        else
        {
            // Tested before the child is added. With a limit of 3, the root, a child and a
            // grandchild pass and the next level raises.
            if (nesting >= MaxNesting)
                KRaiseXMLContentError("Elements are nested too deeply.");
            current = current->AddSubItem(name);
            ++nesting;
        }
        // Needs the list in name order, which the parser ensures by calling SortAttributes before
        // it reports an opening.
        current->AdoptSortedAttributes(attributes);
        return false;
    }
    // Names are compared without regard to case, so "</ITEM>" closes "<item>". A closing tag
    // before any root fails here as well.
    if (current == nullptr || KStringUtils::CompareNoCase(name, current->GetName()) != 0)
        KRaiseXMLContentError("Invalid closing element name.");
    // The root may itself be a child of a larger tree: its closing ends the parse.
    if (current == root)
    {
        current = nullptr;
        nesting = 0;
        return true;
    }
    current = current->GetParent();
    --nesting;
    return false;
}

bool KXMLParser::OnText(const KString& text)
{
    KString trimmed(text);
    trimmed.Trim();
    // Must come before the test for a current item: the line break between a declaration and the
    // root arrives as a single space and is no error.
    if (trimmed.IsEmpty())
        return false;
    if (current == nullptr)
        KRaise("Text outside of any element.");
    // Text split by children is joined with one space: "<a>x<b/>y</a>" leaves "x y" as the text of
    // a.
    current->AppendText(trimmed);
    return false;
}
}  // namespace KLibraryInternals

// ---------------------------------------------------------------- KXMLItem::Parse

namespace
{
// After the root: white space and comments only, up to the end of the data.
void ExpectNothingAfterTheRoot(KMLTokenizer& tokenizer)
{
    for (;;)
    {
        // White space comes back as one space rather than as an empty text, hence the Trim.
        KString rest = tokenizer.ReadText('<');
        rest.Trim();
        if (!rest.IsEmpty())
            KRaiseXMLContentError("There is content after the root element.");
        if (tokenizer.AtEnd())
            return;
        // Accepts nothing but a comment: a second element, a declaration, a closing tag or a CDATA
        // section raises.
        if (tokenizer.ReadSpecial() != '!' || tokenizer.ReadRawChar() != '-')
            KRaiseXMLContentError("There is content after the root element.");
        tokenizer.ReadUpTo(KString("-->"));
    }
}
}  // namespace

// The old content goes before anything is read, so a parse that returns false or raises does not
// bring it back, and an error halfway leaves the part built so far. The name stays until a root
// element replaces it.
bool KXMLItem::Parse(KStream& stream, bool whole)
{
    RemoveAllAttributes();
    text.Clear();
    RemoveAllSubItems();
    // UTF-8 applies until a declaration in the data names another encoding.
    KTextReader reader(stream, "utf-8", 1024);
    KMLTokenizer tokenizer(reader);
    KLibraryInternals::KXMLParser parser(this);
    if (!parser.Parse(tokenizer))
        return false;
    // Judged by what the data held, not by a name the item had before.
    if (!parser.HasRootElement())
        KRaise("The XML does not contain any elements.");
    if (whole)
    {
        if (!parser.IsRootClosed())
            KRaiseXMLContentError("The document is incomplete.");
        // Goes on with the same tokenizer, because the rest of the root's last line is already
        // decoded and held there, not in the stream.
        ExpectNothingAfterTheRoot(tokenizer);
    }
    return true;
}
