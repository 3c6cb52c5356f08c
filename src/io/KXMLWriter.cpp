/*
 * Turns a KXMLItem tree into XML text and passes it to the text writer piece by piece. Both tree
 * writers walk depth first with a stack of their own: opening an element writes its start tag and
 * text and pushes a frame, the loop then opens the next child of the top frame, and a frame
 * without further children writes its end tag and is removed. Texts and attribute values are
 * escaped through the shared entity table. Names are checked during the walk, so an empty one deep
 * in the tree raises after part of the output has been written.
 */
#include "io/KXMLWriter.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/KException.h"
#include "io/KTextWriter.h"
#include "io/KXMLItem.h"

namespace
{
constexpr int32_t MaxIndentDepth = 32;

KString Tabs(int32_t count)
{
    KString tabs;
    if (count > 0)
        tabs.AppendRepeated('\t', count);
    return tabs;
}

void CheckName(const KXMLItem& item)
{
    if (item.GetName().IsEmpty())
        KRaise("XML entity cannot have empty name.");
}

// Attributes do not count: an element with nothing else is closed inside its start tag and gets no
// frame.
bool IsLeaf(const KXMLItem& item) { return item.GetSubItemCount() == 0 && item.GetText().IsEmpty(); }

// An open element whose end tag is still to be written. The item is only pointed to, so the tree
// must not change during the walk.
struct Frame
{
    const KXMLItem* item;
    int32_t depth;
    int32_t next;  // next child to write
};
}  // namespace

// ---------------------------------------------------------------- entities

const KXMLEntity KXMLEntities::Table[KXMLEntities::Count] = {
    {'&', "amp"}, {'<', "lt"}, {'>', "gt"}, {'\'', "apos"}, {'"', "quot"}, {'\n', "#10"},
};

KXMLEntities::KXMLEntities() : replacement{}
{
    // Runs parallel to Table: each text has to stand at the index of its character. The characters
    // index the lookup directly, so they must stay below 256.
    static const char* const texts[Count] = {"&amp;", "&lt;", "&gt;", "&apos;", "&quot;", "&#10;"};
    for (int i = 0; i < Count; ++i)
        replacement[Table[i].character] = texts[i];
}

const KXMLEntities& KXMLEntities::Compiled()
{
    static const KXMLEntities compiled;
    return compiled;
}

KString KXMLEntities::Escape(const KString& text) const
{
    const int length = text.Length();
    int i = 0;
    while (i < length && !IsEscaped(text.CharAt(i)))
        ++i;
    if (i == length)
        return text;
    std::u16string out;
    out.reserve(static_cast<size_t>(length) + 16);
    // A replacement is not scanned again, so the ampersand it brings is not escaped a second time:
    // the three characters a&b become seven.
    for (int j = 0; j < length; ++j)
    {
        const char16_t c = text.CharAt(j);
        if (IsEscaped(c))
            for (const char* p = replacement[c]; *p != 0; ++p)
                out.push_back(static_cast<char16_t>(*p));
        else
            out.push_back(c);
    }
    return KString::FromUTF16(out.data(), static_cast<int>(out.size()));
}

// ---------------------------------------------------------------- writers

void KXMLWriter::WriteStartTag(const KXMLItem& item)
{
    KString tag("<");
    tag.Append(item.GetName());
    for (const KAttribute* attribute : item.GetAttributes())
    {
        tag.AppendChar(' ');
        tag.Append(attribute->name);
        tag.Append("=\"");
        tag.Append(entities.Escape(attribute->value));
        tag.AppendChar('"');
    }
    writer.Write(tag);
}

void KXMLWriter::WriteTextLines(const KString& rawText, int32_t depth)
{
    // Escaping comes before wrapping. The replacements contain no space, so a break never cuts
    // one, and line feeds in the text have already become references that add no lines.
    const KString text = entities.Escape(rawText);
    const KString indent = Tabs(depth + 1);
    int position = 0;
    for (;;)
    {
        // With spaces at 10 and 64 the search from 60 finds 64: the line takes characters 0 to 63,
        // the line end replaces the space, and the next line starts at 65.
        const int space = text.IndexOf(' ', position + 60);
        KString line(indent);
        if (space < 0)
        {
            line.Append(text.Mid(position));
            line.AppendNewLine();
            writer.Write(line);
            return;
        }
        line.Append(text.Mid(position, space - position));
        line.AppendNewLine();
        writer.Write(line);
        position = space + 1;
    }
}

void KXMLWriter::WriteCompact(const KXMLItem& root, int32_t depth)
{
    std::vector<Frame> stack;
    // Writes the start of an element; true when it has content and stays open.
    auto open = [this, &stack](const KXMLItem& item, int32_t level) {
        CheckName(item);
        WriteStartTag(item);
        if (IsLeaf(item))
        {
            writer.Write(level == 0 || level == 1 ? KString("/>\n") : KString("/>"));
            return;
        }
        writer.Write(">");
        if (!item.GetText().IsEmpty())
            writer.Write(entities.Escape(item.GetText()));
        stack.push_back({&item, level, 0});
    };
    open(root, depth);
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next < frame.item->GetSubItemCount())
        {
            const KXMLItem* child = frame.item->GetSubItemAt(frame.next++);
            // The push in open may move the stack's storage, so the frame reference must not be
            // used after this call; the child index was advanced before it.
            open(*child, frame.depth + 1);
            continue;
        }
        KString end("</");
        end.Append(frame.item->GetName());
        end.AppendChar('>');
        if (frame.depth == 0 || frame.depth == 1)
            end.AppendNewLine();
        writer.Write(end);
        stack.pop_back();
    }
}

void KXMLWriter::WriteIndented(const KXMLItem& root, int32_t depth)
{
    std::vector<Frame> stack;
    auto open = [this, &stack](const KXMLItem& item, int32_t level) {
        CheckName(item);
        writer.Write(Tabs(level));
        WriteStartTag(item);
        if (IsLeaf(item))
        {
            writer.Write("/>\n");
            return;
        }
        writer.Write(">\n");
        if (!item.GetText().IsEmpty())
            WriteTextLines(item.GetText(), level);
        stack.push_back({&item, level, 0});
    };
    open(root, depth);
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next < frame.item->GetSubItemCount())
        {
            const KXMLItem* child = frame.item->GetSubItemAt(frame.next++);
            // The frame keeps the limited depth, so an element on level 40 gets 32 tabs, like its
            // parent. Without the limit the indentation of a deep chain would grow with the square
            // of its depth.
            open(*child, std::min(frame.depth + 1, MaxIndentDepth));
            continue;
        }
        KString end = Tabs(frame.depth);
        end.Append("</");
        end.Append(frame.item->GetName());
        end.Append(">\n");
        writer.Write(end);
        stack.pop_back();
    }
}

// ---------------------------------------------------------------- the item's writers

void KXMLItem::WriteCompact(KTextWriter& writer, int32_t depth) const { KXMLWriter(writer).WriteCompact(*this, depth); }

void KXMLItem::WriteIndented(KTextWriter& writer, int32_t depth) const
{
    KXMLWriter(writer).WriteIndented(*this, depth);
}
