#pragma once
// KMenuItem: one row of a menu. Mark-up content (an icon cell and a caption, or a caption with a
// bold title and a description line), the command the menu reports when the row is chosen, the
// list item flags (enabled, check box, check state), an optional cascading submenu and an event
// posted when the row is chosen.
#include <cstdint>

#include "core/KEvent.h"
#include "core/KObject.h"
#include "core/KString.h"
#include "plugin/KContentData.h"
#include "ui/lists/KListBox.h"

class KBitmap;
class KControl;
class KMenu;

// The content of a separator row: a line across the row, centred on its height.
KContentDataRef KMakeSeparatorContent();

class KMenuItem : public KObject, public KListBoxItemBaseWithFeatures
{
public:
    // The icon index that leaves the icon cell empty.
    static constexpr int32_t NoIcon = -1;

    // [user-interface] A caption (mark-up) beside a standard icon (NoIcon: an empty cell).
    KMenuItem(const KString& caption, int32_t icon, int32_t command);
    // [user-interface] A bold title over a description line, beside a standard icon.
    KMenuItem(const KString& title, const KString& description, int32_t icon, int32_t command);
    // [user-interface] A shared content, shown as it is.
    KMenuItem(const KContentDataRef& content, int32_t command);
    // [user-interface] A caption beside a picture (borrowed: it must outlive the item).
    KMenuItem(const KString& caption, KBitmap* bitmap, int32_t command);
    // Deletes an owned submenu and an owned attachment.
    ~KMenuItem() override;
    KMenuItem(const KMenuItem&) = delete;
    KMenuItem& operator=(const KMenuItem&) = delete;

    // The row mark-up of the first two constructors (exposed for builders that format their own).
    static KString MakeRowMarkup(const KString& caption, int32_t icon);
    static KString MakeTitleMarkup(const KString& title, const KString& description, int32_t icon);

    // What the list shows: a new reference to the row's content.
    KContentDataRef GetContent(KControl* list, uint32_t flags) const;
    KContentDataRef GetContent() const { return content_; }

    int32_t GetCommand() const { return command_; }
    void SetCommand(int32_t command) { command_ = command; }
    bool IsEnabled() const { return EnabledOf(flags); }
    void SetEnabled(bool enabled);

    KMenu* GetSubmenu() const { return submenu_; }
    bool OwnsSubmenu() const { return ownsSubmenu_; }
    // The cascading menu of the row; an owned previous one is deleted (unless it is the same).
    void SetSubmenu(KMenu* submenu, bool owned);

    // Posted with the item as sender when the row is chosen; handlers run after the menu closed.
    KEvent<KOnNotifyParams>& OnChosen() { return onChosen_; }

    // An object the builder attaches; an owned one goes with the item.
    KOwnedObjectSlot& Attachment() { return attachment_; }

private:
    int32_t command_ = 0;
    KMenu* submenu_ = nullptr;
    bool ownsSubmenu_ = false;
    KContentDataRef content_;
    KEvent<KOnNotifyParams> onChosen_;
    KOwnedObjectSlot attachment_;
};
