// The names by which definitions and descriptions give the style's enumerations: every value
// has its name, and the name (in any case) gives the value back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/KControlNames.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

// The position in the list is the expected enumerator value. E appears in no parameter, so callers
// have to name it explicitly.
template <class E>
void ExpectRoundTrip(const std::vector<std::string>& names, int count)
{
    // Fatal, because the loop indexes the list up to count. An enumerator added without extending
    // the list here stops at this line.
    ASSERT_EQ(int(names.size()), count);
    for (int i = 0; i < count; ++i)
    {
        EXPECT_EQ(KEnumName<E>(i).ToUTF8(), names[i]) << i;
        EXPECT_EQ(KEnumLookup<E>(KString(names[i].c_str())), i) << names[i];
        std::string upper = names[i];
        // The cast matters: passing a negative char to toupper is undefined.
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(KEnumLookup<E>(KString(upper.c_str())), i) << upper;
    }
    // Both neighbours of the valid range, count and -1, give an empty name instead of reading
    // outside the table.
    EXPECT_TRUE(KEnumName<E>(count).IsEmpty());
    EXPECT_TRUE(KEnumName<E>(-1).IsEmpty());
    // An unknown name gives 0, which is also the first enumerator. A caller can't tell a misspelt
    // cursor name from "arrow" by the result alone.
    EXPECT_EQ(KEnumLookup<E>(KString("no such name")), 0);
}

}  // namespace

TEST(StyleNames, EveryEnumerationRoundTrips)
{
    // Names are unique only within one enumeration. "no" is 5 here but 1 among the bitmaps, and
    // "arrow" is 0 here but 35 among the icons, so the template argument decides which table is
    // searched.
    ExpectRoundTrip<KStdCursor>({"arrow", "wait", "cross", "ibeam", "link", "no", "pen", "eraser", "selection", "move",
                                 "size", "arrowud", "arrowlr", "hollow"},
                                KStdCursorCount);
    ExpectRoundTrip<KStdFont>({"normal", "bold", "italic", "small", "large1", "large2", "large3", "large4"},
                              KStdFontCount);
    ExpectRoundTrip<KStdBitmap>({"yes", "no", "notice", "question", "exclamation"}, KStdBitmapCount);
    ExpectRoundTrip<KStdColor>({"text", "shape", "highlight", "light", "dark", "red", "green", "blue"}, KStdColorCount);
    // Order is the contract: inserting an icon in the middle shifts the value of each one after
    // it, and this list must change in the same place.
    ExpectRoundTrip<KStdIcon>({"left",          "right",          "up",        "down",        "add",     "delete",
                               "moveup",        "movedown",       "duplicate", "report",      "list",    "eye",
                               "plus",          "minus",          "mul",       "div",         "close",   "maximize",
                               "unmaximize",    "minimize",       "help",      "collapse",    "load",    "save",
                               "saveas",        "deletefile",     "directory", "directoryup", "cancel",  "ok",
                               "default",       "enable",         "pencil",    "selector",    "eraser",  "arrow",
                               "clipboardcopy", "clipboardpaste", "process",   "play",        "pause",   "zoomin",
                               "zoomout",       "zoomdefault",    "bullet1",   "bullet2",     "bullet3", "checkboxoff",
                               "checkboxon",    "checkboxgrayed", "www",       "mail",        "phone"},
                              KStdIconCount);
    ExpectRoundTrip<KCaptionType>({"none", "small", "normal", "large"}, KCaptionTypeCount);
    // With 0 as the answer for unknown names, an unrecognised control type reads as "empty", just
    // as an unrecognised caption type above reads as "none".
    ExpectRoundTrip<KControlType>({"empty",       "nobackground",  "window",   "panel",    "control",     "static",
                                   "button",      "captionbutton", "checkbox", "tracker",  "rotator",     "knob",
                                   "hscrollbar",  "vscrollbar",    "edit",     "switcher", "progressbar", "listbox",
                                   "treecontrol", "tabset",        "menu",     "menubar"},
                                  KControlTypeCount);
}

// Display names are separate from the lookup names: value 4 is shown as "Large 1" but looked up as
// "large1". Out-of-range values give an empty string here too.
TEST(StyleNames, FontsHaveTheirDisplayNames)
{
    const char* const expected[] = {"Normal", "Bold", "Italic", "Small", "Large 1", "Large 2", "Large 3", "Large 4"};
    for (int i = 0; i < KStdFontCount; ++i)
        EXPECT_EQ(KStdFontDisplayName(i).ToUTF8(), expected[i]);
    EXPECT_TRUE(KStdFontDisplayName(KStdFontCount).IsEmpty());
    EXPECT_TRUE(KStdFontDisplayName(-1).IsEmpty());
}

// The round trip works on plain numbers, so it would still pass if two enumerators swapped places.
// These checks tie the identifiers to their names, for example KStdIconCheckBoxGrayed to position
// 49 in the icon list.
TEST(StyleNames, EnumeratorsSitWhereTheNamesSay)
{
    EXPECT_EQ(KEnumName<KStdIcon>(KStdIconCheckBoxGrayed).ToUTF8(), "checkboxgrayed");
    EXPECT_EQ(KEnumName<KStdIcon>(KStdIconZoomDefault).ToUTF8(), "zoomdefault");
    EXPECT_EQ(KEnumName<KStdCursor>(KStdCursorArrowLeftRight).ToUTF8(), "arrowlr");
    EXPECT_EQ(KEnumName<KStdCursor>(KStdCursorLink).ToUTF8(), "link");
    EXPECT_EQ(KEnumName<KStdColor>(KStdColorDark).ToUTF8(), "dark");
    // This and the next check use the last entry of their lists, 4 and 7, so an enumerator slipped
    // in earlier would push them off their names.
    EXPECT_EQ(KEnumName<KStdBitmap>(KStdBitmapExclamation).ToUTF8(), "exclamation");
    EXPECT_EQ(KEnumName<KStdFont>(KStdFontLarge4).ToUTF8(), "large4");
}
