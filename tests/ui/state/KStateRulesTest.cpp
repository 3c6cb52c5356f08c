// The pure rules of the persisted state: the file name made from a window id and the placement of
// a stored window rectangle on the work area.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "ui/controls/KControlStateFile.h"

namespace
{

// The UTF-8 form lets the results be compared with plain literals and searched byte by byte.
std::string Name(const KString& id) { return KStateFileNameFromId(id).ToUTF8(); }

// Two rules give the expected names: a separator or control character becomes an underscore, and
// so does a dot that directly follows another dot. So "../../.bashrc" keeps its first dot, turns
// the second dot and the slash into "__", does the same again, then keeps ".bashrc". An empty id
// becomes "_", so the name is never the bare suffix.
TEST(KStateFileName, NormalIdsKeepTheirNameAndUnsafeOnesAreMappedToOneFileInTheFolder)
{
    struct Case
    {
        const char* id;
        const char* file;
    };
    const Case cases[] = {
        {"PresetWindow", "PresetWindow.winstate"},
        {"EditDialog", "EditDialog.winstate"},
        {"12", "12.winstate"},
        {"v1.2", "v1.2.winstate"},
        {"", "_.winstate"},
        {"../../.bashrc", ".__.__.bashrc.winstate"},
        {"..", "._.winstate"},
        {"...", ".__.winstate"},
        {"a/b", "a_b.winstate"},
        {"/etc/passwd", "_etc_passwd.winstate"},
        {"a\\..\\b", "a_.__b.winstate"},
        {"tab\there", "tab_here.winstate"},
        {"new\nline", "new_line.winstate"},
    };
    for (const Case& c : cases)
    {
        const std::string name = Name(KString::FromUTF8(c.id));
        EXPECT_EQ(name, c.file) << c.id;
        // These two checks hold whatever the table expects: without a slash the name stays one
        // entry of its folder, and without ".." it cannot point to the parent.
        EXPECT_EQ(name.find('/'), std::string::npos) << c.id;
        EXPECT_EQ(name.find(".."), std::string::npos) << c.id;
    }
    // The backslash is an ordinary character of a file name here; the mapping removes it anyway,
    // so a file copied to another system cannot climb out of the folder either.
    EXPECT_EQ(Name("a\\b"), "a_b.winstate");
}

TEST(KStateFileName, AVeryLongIdIsCutSoTheNameStaysWithinOneFileName)
{
    const std::string id(5000, 'x');
    const std::string name = Name(KString::FromUTF8(id));
    // The cut applies to the id, before the suffix is added, so even a 5000 character id keeps its
    // ".winstate" ending.
    EXPECT_EQ(name, std::string(KMaxStateIdLength, 'x') + ".winstate");
    // The suffix takes 9 characters, so this holds as long as KMaxStateIdLength is at most 245.
    EXPECT_LT(name.size(), 255u);
}

// A 1920 x 1080 work area at the origin unless a case names another one.
constexpr KRect Primary{0, 0, 1919, 1079};

// Rectangles include their right and bottom edges, so x = 100 with width 800 ends at 899. WA and
// HA are the work area's width and height. A left edge at -WA is accepted and one pixel further is
// not; on the other side 3041 + 800 - 1 = 3840 = 2 WA is rejected, while 3039 ends at 3838 and is
// accepted. An accepted rectangle is first cut to the work area, then shifted: y = 900 with height
// 600 would end at 1499, so its top moves to 1079 - 599 = 480.
TEST(KStoredWindowRect, IsRejectedOrPulledOntoTheWorkAreaAndCutToItsSize)
{
    struct Case
    {
        const char* what;
        int64_t x, y, w, h;
        KRect area;
        bool accepted;
        // Compared only for accepted cases; rejected ones leave it empty.
        KRect placed;
    };
    const Case cases[] = {
        {"fits", 100, 100, 800, 600, Primary, true, {100, 100, 899, 699}},
        {"left edge beyond -WA", -1921, 100, 800, 600, Primary, false, {}},
        {"left edge at -WA", -1920, 100, 800, 600, Primary, true, {0, 100, 799, 699}},
        {"top edge beyond -HA", 100, -1081, 800, 600, Primary, false, {}},
        {"right edge at 2 WA", 3041, 100, 800, 600, Primary, false, {}},
        {"right edge just inside 2 WA", 3039, 100, 800, 600, Primary, true, {1120, 100, 1919, 699}},
        {"bottom edge at 2 HA", 100, 1561, 800, 600, Primary, false, {}},
        {"wider than the work area", 300, 100, 2500, 600, Primary, true, {0, 100, 1919, 699}},
        {"higher than the work area", 100, 0, 800, 1500, Primary, true, {100, 0, 899, 1079}},
        {"off the bottom", 100, 900, 800, 600, Primary, true, {100, 480, 899, 1079}},
        {"off the right", 1500, 100, 800, 600, Primary, true, {1120, 100, 1919, 699}},
        {"above a top task bar", 100, 10, 800, 600, KRect{0, 40, 1919, 1079}, true, {100, 40, 899, 639}},
        {"on a screen to the right", 2000, 100, 800, 600, KRect{1920, 0, 3839, 1079}, true, {2000, 100, 2799, 699}},
        // The margins of one screen count from the screen's own corner.
        {"over the right edge of a right screen",
         3000,
         100,
         1000,
         600,
         KRect{1920, 0, 3839, 1079},
         true,
         {2840, 100, 3839, 699}},
        {"beyond the right screen's margin", 4800, 100, 1000, 600, KRect{1920, 0, 3839, 1079}, false, {}},
        {"over the left edge of a left screen",
         -3000,
         100,
         800,
         600,
         KRect{-1920, 0, -1, 1079},
         true,
         {-1920, 100, -1121, 699}},
        {"beyond the left screen's margin", -3841, 100, 800, 600, KRect{-1920, 0, -1, 1079}, false, {}},
        // A screen left of the primary one keeps the window on it (not pulled to x = 0).
        {"on a screen to the left", -1500, 100, 800, 600, KRect{-1920, 0, -1, 1079}, true, {-1500, 100, -701, 699}},
        {"on a screen above", 100, -900, 800, 600, KRect{0, -1080, 1919, -1}, true, {100, -900, 899, -301}},
        {"unknown work area", 100, 100, 800, 600, KRect{0, 0, -1, -1}, false, {}},
        {"zero width", 100, 100, 0, 600, Primary, false, {}},
        {"negative height", 100, 100, 800, -5, Primary, false, {}},
        {"huge position", std::numeric_limits<int64_t>::max() / 2, 0, 800, 600, Primary, false, {}},
        {"huge negative position", std::numeric_limits<int64_t>::min() / 2, 0, 800, 600, Primary, false, {}},
        {"huge size",
         0,
         0,
         std::numeric_limits<int64_t>::max(),
         std::numeric_limits<int64_t>::max(),
         Primary,
         false,
         {}},
    };
    for (const Case& c : cases)
    {
        // The value -7 is no coordinate the table expects, so an answer that was left alone can be
        // told from a written one.
        KRect placed{-7, -7, -7, -7};
        const bool accepted = KPlaceStoredWindowRect(c.x, c.y, c.w, c.h, c.area, placed);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        // Both must be true: when the decision itself is wrong, the check above has already
        // reported it and the coordinates would add only noise.
        if (accepted && c.accepted)
        {
            EXPECT_EQ(placed.left, c.placed.left) << c.what;
            EXPECT_EQ(placed.top, c.placed.top) << c.what;
            EXPECT_EQ(placed.right, c.placed.right) << c.what;
            EXPECT_EQ(placed.bottom, c.placed.bottom) << c.what;
        }
        if (!accepted)
        {
            EXPECT_EQ(placed.left, -7) << c.what << ": a rejected rectangle leaves the answer alone";
        }
    }
}

// A coarse grid of positions and sizes over four areas, among them one with negative coordinates
// and one whose top is at 40. It checks the result's properties rather than exact places, so it
// needs no expected table.
TEST(KStoredWindowRect, AnAcceptedRectangleAlwaysLiesInsideItsWorkArea)
{
    const KRect areas[] = {Primary, KRect{1920, 0, 3839, 1079}, KRect{-1280, -200, -1, 823}, KRect{0, 40, 799, 599}};
    for (const KRect& area : areas)
        for (int64_t x = -4000; x <= 8000; x += 373)
            for (int64_t y = -2500; y <= 4000; y += 419)
                for (int64_t size : {1, 300, 1000, 5000})
                {
                    // The height size / 2 + 1 is at least 1 even for size 1, so no rectangle of
                    // the grid is refused for being empty.
                    KRect placed;
                    if (!KPlaceStoredWindowRect(x, y, size, size / 2 + 1, area, placed))
                        continue;
                    EXPECT_GE(placed.left, area.left) << x << "," << y << " " << size;
                    EXPECT_GE(placed.top, area.top) << x << "," << y << " " << size;
                    EXPECT_LE(placed.right, area.right) << x << "," << y << " " << size;
                    EXPECT_LE(placed.bottom, area.bottom) << x << "," << y << " " << size;
                    // The width changes only when it exceeds the area: 5000 becomes 1920 on the
                    // primary area, 300 stays 300.
                    EXPECT_EQ(placed.Width(), std::min<int64_t>(size, area.Width()));
                }
}

}  // namespace
