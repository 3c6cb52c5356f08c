#pragma once
// The combo edit's drop-down: a menu over rows that each hold one value text. The edit itself
// comes with the edit controls; until then KComboEdit only names the types of its drop-down.
#include <cstdint>

#include "core/KList.h"
#include "core/KString.h"
#include "plugin/KContentData.h"
#include "ui/lists/KMenu.h"

class KComboEdit
{
public:
    // One value text, shown as the row's single-line caption; chosen with command 0.
    class MenuItem : public KMenuItem
    {
    public:
        // [user-interface]
        explicit MenuItem(const KString& text);
        // [user-interface] A row with its own content (separators).
        MenuItem(const KContentDataRef& content, int32_t command);
        ~MenuItem() override;

        KString GetText() const { return text_; }

    private:
        KString text_;
    };

    using MenuItemList = KList<MenuItem*, 2>;
    using Menu = KMenuT<MenuItemList>;

    KComboEdit() = delete;
};
