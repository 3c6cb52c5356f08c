// XML trees in tests: reading an attribute, a whole tree as one text, deep comparison and parsing
// a text, each independent of the writers under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"

namespace KTestXML
{

// An attribute's value, or "<absent>" when the item has none of that name.
inline std::string Attr(const KXMLItem& item, const char* name)
{
    const int found = item.FindAttribute(KString::FromUTF8(name));
    return found < 0 ? std::string("<absent>") : item.GetAttributeAt(found).value.ToUTF8();
}

// <name a="v">text{children}</name>, nothing escaped.
inline std::string Dump(const KXMLItem& item)
{
    std::string out = "<" + item.GetName().ToUTF8();
    for (const KAttribute* a : item.GetAttributes())
        out += " " + a->name.ToUTF8() + "=\"" + a->value.ToUTF8() + "\"";
    out += ">" + item.GetText().ToUTF8();
    for (const KXMLItem* child : item.GetSubItems())
        out += Dump(*child);
    return out + "</" + item.GetName().ToUTF8() + ">";
}

// Deep equality: name, text, attributes in order, children in order; a failure names the path.
inline ::testing::AssertionResult SameTree(const KXMLItem& a, const KXMLItem& b, const std::string& path = "")
{
    const std::string here = path + "/" + a.GetName().ToUTF8();
    if (a.GetName().ToUTF8() != b.GetName().ToUTF8())
        return ::testing::AssertionFailure() << here << ": name " << b.GetName().ToUTF8();
    if (a.GetText().ToUTF8() != b.GetText().ToUTF8())
        return ::testing::AssertionFailure() << here << ": text differs";
    if (a.GetAttributeCount() != b.GetAttributeCount())
        return ::testing::AssertionFailure()
               << here << ": " << a.GetAttributeCount() << " vs " << b.GetAttributeCount() << " attributes";
    for (int i = 0; i < a.GetAttributeCount(); ++i)
    {
        const KAttribute& x = a.GetAttributeAt(i);
        const KAttribute& y = b.GetAttributeAt(i);
        if (x.name.ToUTF8() != y.name.ToUTF8() || x.value.ToUTF8() != y.value.ToUTF8())
            return ::testing::AssertionFailure() << here << ": " << x.name.ToUTF8() << "=" << x.value.ToUTF8() << " vs "
                                                 << y.name.ToUTF8() << "=" << y.value.ToUTF8();
    }
    if (a.GetSubItemCount() != b.GetSubItemCount())
        return ::testing::AssertionFailure() << here << ": child count differs";
    for (int i = 0; i < a.GetSubItemCount(); ++i)
    {
        auto r = SameTree(*a.GetSubItemAt(i), *b.GetSubItemAt(i), here);
        if (!r)
            return r;
    }
    return ::testing::AssertionSuccess();
}

// Parses text into item; the parser's own answer.
inline bool ParseText(KXMLItem& item, const std::string& text)
{
    KMemoryStream stream;
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    stream.Seek(0, KStream::FromStart);
    return item.Parse(stream);
}

// A new tree parsed from text, which must parse.
inline std::unique_ptr<KXMLItem> ParseXml(const std::string& text)
{
    auto item = std::make_unique<KXMLItem>();
    EXPECT_TRUE(ParseText(*item, text)) << text;
    return item;
}

}  // namespace KTestXML
