// What a menu row's parsed mark-up shows: the standard icon of its icon cell and its texts, read
// from the document's tree (the row keeps no mark-up source).
//
//     EXPECT_EQ(KTestMenuRows::Icon(*menu->GetItem(0)), KStdIconProcess);
//     EXPECT_EQ(KTestMenuRows::Texts(*menu->GetItem(0)), (std::vector<std::string>{"Settings", "Displays ..."}));
#pragma once

#include <string>
#include <vector>

#include "plugin/KContentData.h"
#include "ui/lists/KMenuItem.h"
#include "ui/window/markup/KSTML.h"

namespace KTestMenuRows
{

// The first standard icon below the item (-1 for none).
inline int32_t IconOf(const KSTMLItem* item)
{
    if (const auto* image = dynamic_cast<const KSTMLImage*>(item))
        return image->source == KSTMLImage::StandardIcon ? image->value : -1;
    if (const auto* container = dynamic_cast<const KSTMLContainer*>(item))
        for (const auto& child : container->children)
            if (const int32_t icon = IconOf(child.get()); icon >= 0)
                return icon;
    if (const auto* row = dynamic_cast<const KSTMLTableRow*>(item))
        for (const auto& cell : row->cells)
            if (const int32_t icon = IconOf(cell.get()); icon >= 0)
                return icon;
    if (const auto* paragraph = dynamic_cast<const KSTMLParagraph*>(item))
        for (const KSTMLTextRun& run : paragraph->runs)
            if (const int32_t icon = IconOf(run.object.get()); icon >= 0)
                return icon;
    return -1;
}

// The text of every paragraph below the item that has any (inline images left out), in order.
inline void CollectTexts(const KSTMLItem* item, std::vector<std::string>& texts)
{
    if (const auto* paragraph = dynamic_cast<const KSTMLParagraph*>(item))
    {
        std::string text;
        for (const KSTMLTextRun& run : paragraph->runs)
            if (run.object == nullptr)
                text += run.text.ToUTF8();
        if (!text.empty())
            texts.push_back(text);
        return;
    }
    if (const auto* container = dynamic_cast<const KSTMLContainer*>(item))
        for (const auto& child : container->children)
            CollectTexts(child.get(), texts);
    if (const auto* row = dynamic_cast<const KSTMLTableRow*>(item))
        for (const auto& cell : row->cells)
            CollectTexts(cell.get(), texts);
}

inline const KSTML* Document(const KMenuItem& row)
{
    const KContentDataRef content = row.GetContent();
    return content.Get() != nullptr ? dynamic_cast<const KSTML*>(content->markup) : nullptr;
}

inline int32_t Icon(const KMenuItem& row) { return IconOf(Document(row)); }

inline std::vector<std::string> Texts(const KMenuItem& row)
{
    std::vector<std::string> texts;
    CollectTexts(Document(row), texts);
    return texts;
}

}  // namespace KTestMenuRows
