// Menu rows: their mark-up, contents and ownership.
#include "ui/lists/KMenuItem.h"

#include "plugin/KEnumValues.h"
#include "ui/lists/KMenu.h"
#include "ui/window/markup/KSTML.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

// Ends inside the open icon cell: the code that appends to it adds an image or nothing, then must
// close the cell with </td> before the caption cell starts.
const char* const kRowStart =
    "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX fillalpha=50 padding=3>";

// The icon cell of a row; an index that names no standard icon leaves the cell empty.
KString IconCell(int32_t icon)
{
    if (icon < 0 || icon >= KStdIconCount)
        return KString();
    return KString("<img icon=") + KEnumName<KStdIcon>(icon) + KString(" align=center valign=center>");
}

// A mark-up content without inner margin: the row's table fills the row.
KContentDataRef MarkupContent(const KString& markup)
{
    KContentDataRef content = KContentDataRef::MakeEmpty();
    KContentData& data = content.Edit();
    data.SetMarkupText(markup);
    data.SetSpacing(0, 0);
    return content;
}

}  // namespace

KString KMenuItem::MakeRowMarkup(const KString& caption, int32_t icon)
{
    // The caption goes in unescaped, so tags in it take effect and a literal < would be read as
    // mark-up. With NoIcon (-1) the first cell closes at once but still keeps its column, so
    // captions line up with those of rows that have an icon.
    return KString(kRowStart) + IconCell(icon) + KString("</td><td valign=center>") + caption + KString("</td></tr>");
}

KString KMenuItem::MakeTitleMarkup(const KString& title, const KString& description, int32_t icon)
{
    return KString(kRowStart) + IconCell(icon) + KString("</td><td valign=center autosize=1><p><b>") + title +
           KString("</b><p>") + description + KString("</td></tr>");
}

KMenuItem::KMenuItem(const KString& caption, int32_t icon, int32_t command)
    : command_(command), content_(MarkupContent(MakeRowMarkup(caption, icon)))
{
}

KMenuItem::KMenuItem(const KString& title, const KString& description, int32_t icon, int32_t command)
    : command_(command), content_(MarkupContent(MakeTitleMarkup(title, description, icon)))
{
}

// Unlike the other constructors this one leaves the spacing alone, so margins set by the caller
// stay.
KMenuItem::KMenuItem(const KContentDataRef& content, int32_t command) : command_(command), content_(content) {}

KMenuItem::KMenuItem(const KString& caption, KBitmap* bitmap, int32_t command) : command_(command)
{
    auto* markup = new KSTML();
    try
    {
        // number=0 refers to the picture registered under index 0 below; the two must stay equal.
        markup->SetText(KString(kRowStart) +
                        KString("<img number=0 align=center valign=center></td><td valign=center>") + caption +
                        KString("</td></tr>"));
        if (bitmap != nullptr)
            markup->RegisterImage(0, bitmap);
    }
    catch (...)
    {
        // Until FromSTML takes the pointer, nothing else frees the mark-up when SetText or
        // RegisterImage throws.
        delete markup;
        throw;
    }
    content_ = KContentDataRef::FromSTML(markup);
    content_.Edit().SetSpacing(0, 0);
}

KMenuItem::~KMenuItem()
{
    if (ownsSubmenu_)
        delete submenu_;
    // Runs after an owned submenu is gone but while the item's content and event still exist.
    attachment_.Reset();
}

KContentDataRef KMenuItem::GetContent(KControl* /*list*/, uint32_t /*flags*/) const { return content_; }

void KMenuItem::SetEnabled(bool enabled)
{
    // Changes the enabled bit alone, so the check box and check state bits survive.
    flags = static_cast<uint8_t>(enabled ? (flags | ItemEnabled) : (flags & ~ItemEnabled));
}

void KMenuItem::SetSubmenu(KMenu* submenu, bool owned)
{
    // Passing the current submenu again deletes nothing and only updates ownership:
    // SetSubmenu(GetSubmenu(), false) hands an owned menu over to the caller, while
    // SetSubmenu(nullptr, false) deletes it.
    if (submenu_ != submenu && ownsSubmenu_)
        delete submenu_;
    submenu_ = submenu;
    ownsSubmenu_ = owned && submenu != nullptr;
}

KContentDataRef KMakeSeparatorContent()
{
    auto* markup = new KSTML();
    try
    {
        markup->SetText(KString("<tr height=100%><td valign=center><hline></td></tr>"));
    }
    catch (...)
    {
        delete markup;
        throw;
    }
    KContentDataRef content = KContentDataRef::FromSTML(markup);
    KContentData& data = content.Edit();
    data.textPictureSpacing = 1;
    data.alignment = KContentData::AlignmentTopLeft;
    return content;
}
