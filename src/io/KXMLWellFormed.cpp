/*
 * Accepts or refuses a block of bytes as XML in one forward pass, building nothing and answering
 * just true or false. One object per call holds the text as a view and the read position, which
 * all the grammar functions share. Run goes through what stands before the root, the root itself
 * and what follows it; Element handles one element and calls itself for its children. A function
 * that succeeds leaves the position just behind what it matched, while a failure may leave it
 * anywhere, so the first false has to end the whole check.
 */
#include "io/KXMLWellFormed.h"

#include <cctype>
#include <string_view>
#include <vector>

namespace
{

// The position moves only over bytes already matched, so it never exceeds the size of the text;
// substr, which throws for a start beyond the end, relies on this. The bytes are not copied and
// must outlive the object.
class Checker
{
public:
    Checker(const uint8_t* data, size_t size, int32_t maxDepth)
        : text_(reinterpret_cast<const char*>(data), data != nullptr ? size : 0), maxDepth_(maxDepth)
    {
    }

    bool Run()
    {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF")
            at_ = 3;
        if (!Misc())
            return false;
        if (!Peek('<') || !Element(0))
            return false;
        if (!Misc())
            return false;
        // Zero bytes may pad the end of a clipboard block; nothing else may follow.
        while (at_ < text_.size() && text_[at_] == '\0')
            ++at_;
        return at_ == text_.size();
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool IsNameStart(char c)
    {
        // Plain char may be signed, and a byte from 0x80 up would then be negative and fail the
        // last test. Such bytes count as name characters one by one, so a UTF-8 name passes
        // without being decoded.
        const auto u = static_cast<unsigned char>(c);
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':' || u >= 0x80;
    }
    static bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
    bool Peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
    bool Starts(std::string_view s) const { return text_.substr(at_, s.size()) == s; }
    void Spaces()
    {
        while (at_ < text_.size() && IsSpace(text_[at_]))
            ++at_;
    }
    // Moves past the terminator; false when it never comes or a zero byte comes first.
    bool SkipPast(std::string_view end)
    {
        const size_t found = text_.find(end, at_);
        if (found == std::string_view::npos || text_.substr(at_, found - at_).find('\0') != std::string_view::npos)
            return false;
        at_ = found + end.size();
        return true;
    }
    bool Name(std::string_view& name)
    {
        const size_t start = at_;
        if (at_ >= text_.size() || !IsNameStart(text_[at_]))
            return false;
        while (at_ < text_.size() && IsNameChar(text_[at_]))
            ++at_;
        name = text_.substr(start, at_ - start);
        return true;
    }
    // White space, comments and processing instructions (the declaration is one).
    bool Misc()
    {
        for (;;)
        {
            Spaces();
            if (Starts("<!--"))
            {
                // The opening mark is passed first so that its own dashes cannot serve as the
                // start of the terminator.
                at_ += 4;
                if (!SkipPast("-->"))
                    return false;
            }
            else if (Starts("<?"))
            {
                at_ += 2;
                if (!SkipPast("?>"))
                    return false;
            }
            else
                return !Starts("<!");  // a document type or anything else of that kind fails
        }
    }
    // "&name;" or "&#digits;" or "&#xhex;".
    bool Reference()
    {
        ++at_;
        if (Peek('#'))
        {
            ++at_;
            const bool hex = Peek('x');
            if (hex)
                ++at_;
            const size_t start = at_;
            // Hex digits count only after the x: in "#4F;" the decimal scan stops at F, and the
            // test for the semicolon then fails.
            while (at_ < text_.size() && (std::isxdigit(static_cast<unsigned char>(text_[at_])) != 0) &&
                   (hex || (text_[at_] >= '0' && text_[at_] <= '9')))
                ++at_;
            if (at_ == start)
                return false;
        }
        else
        {
            std::string_view name;
            if (!Name(name))
                return false;
        }
        if (!Peek(';'))
            return false;
        ++at_;
        return true;
    }
    bool AttributeValue()
    {
        if (!Peek('"') && !Peek('\''))
            return false;
        const char quote = text_[at_++];
        while (at_ < text_.size() && text_[at_] != quote)
        {
            const char c = text_[at_];
            if (c == '<' || c == '\0')
                return false;
            if (c == '&')
            {
                if (!Reference())
                    return false;
                // Reference has already moved behind the semicolon; another step here would jump
                // over the next character, which may be the closing quote.
                continue;
            }
            ++at_;
        }
        if (at_ >= text_.size())
            return false;
        ++at_;
        return true;
    }
    // Expects the position on the opening bracket and leaves it behind the element's end. Names
    // are views into the text and are compared byte for byte, so upper and lower case differ.
    bool Element(int32_t depth)
    {
        // The root has depth 0, so a maximum of 256 admits depths 0 to 255. This also bounds the
        // recursion and with it the use of the stack.
        if (depth >= maxDepth_)
            return false;
        ++at_;  // '<'
        std::string_view name;
        if (!Name(name))
            return false;
        std::vector<std::string_view> attributes;
        for (;;)
        {
            // Shows whether white space came before the next attribute: in a="1"b="2" nothing is
            // skipped after the first value, so the element fails. The two tag ends are tested
            // earlier because they need no space before them.
            const size_t before = at_;
            Spaces();
            if (Starts("/>"))
            {
                at_ += 2;
                return true;
            }
            if (Peek('>'))
            {
                ++at_;
                break;
            }
            std::string_view attribute;
            if (at_ == before || !Name(attribute))
                return false;
            for (std::string_view seen : attributes)
                if (seen == attribute)
                    return false;
            attributes.push_back(attribute);
            Spaces();
            if (!Peek('='))
                return false;
            ++at_;
            Spaces();
            if (!AttributeValue())
                return false;
        }
        // Content up to the matching end tag.
        for (;;)
        {
            if (at_ >= text_.size())
                return false;
            const char c = text_[at_];
            if (c == '\0')
                return false;
            if (c == '&')
            {
                if (!Reference())
                    return false;
                continue;
            }
            if (c != '<')
            {
                ++at_;
                continue;
            }
            // End tags, comments and sections have to be tried before the last branch, which takes
            // any other bracket for a child. A document type inside content fails there, as its
            // exclamation mark cannot start a name.
            if (Starts("</"))
            {
                at_ += 2;
                std::string_view end;
                if (!Name(end) || end != name)
                    return false;
                Spaces();
                if (!Peek('>'))
                    return false;
                ++at_;
                return true;
            }
            if (Starts("<!--"))
            {
                at_ += 4;
                if (!SkipPast("-->"))
                    return false;
            }
            else if (Starts("<![CDATA["))
            {
                at_ += 9;
                if (!SkipPast("]]>"))
                    return false;
            }
            else if (Starts("<?"))
            {
                at_ += 2;
                if (!SkipPast("?>"))
                    return false;
            }
            else if (!Element(depth + 1))
                return false;
        }
    }

    std::string_view text_;
    size_t at_ = 0;
    int32_t maxDepth_;
};

}  // namespace

bool KIsWellFormedXml(const uint8_t* data, size_t size, int32_t maxDepth)
{
    if (data == nullptr || size == 0)
        return false;
    return Checker(data, size, maxDepth).Run();
}
