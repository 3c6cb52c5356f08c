// The tree control's rows as the plain style paints them: connector lines, expanders open and
// closed, check boxes in their three states, the selected row, a disabled row, and the root shown
// and hidden; compared with reviewed pictures.
#include <gtest/gtest.h>

#include <string>

#include "common/KTestPictures.h"
#include "ui/tree/KTreeTestSupport.h"

using namespace KTreeTest;

namespace
{
const char* const Branches = "<item text='Presets'>"
                             "<item text='Bass'><item text='Warm'/><item text='Deep' check='1'/></item>"
                             "<item text='Drums' open='0'><item text='Kick'/></item>"
                             "<item text='Vocals' check='2'><item text='Lead'/>"
                             "<item text='Choir' enabled='0'/></item>"
                             "<item text='Keys' hascheckbox='0'/>"
                             "</item>";
}  // namespace

class KTreePaint : public Fixture
{
protected:
    void Shows(const std::string& attributes, const char* name)
    {
        KTreeControl* tree = MakeTree("<t itemheight='18' " + attributes + ">" + Branches + "</t>", 160, 180);
        tree->SetSelectedItem(FindText(tree->GetRoot(), "Deep"), false);
        Pump();
        KBitmap picture = Picture(tree);
        KTestPictures::Check(picture, "tree", name);
    }
};

TEST_F(KTreePaint, LinesAndExpandersWithTheRootShown) { Shows("", "lines-root-shown"); }

TEST_F(KTreePaint, LinesAndExpandersWithTheRootHidden) { Shows("showroot='0'", "lines-root-hidden"); }

TEST_F(KTreePaint, CheckBoxes) { Shows("itemchecks='1'", "check-boxes"); }

TEST_F(KTreePaint, AScrolledViewPaintsFromTheTopRowAndNothingWithoutARoot)
{
    KTreeControl* tree = MakeTree("<t itemheight='18'>" + std::string(Branches) + "</t>", 160, 54);
    tree->SetFirstVisibleItem(FindText(tree->GetRoot(), "Deep"));
    Pump();
    KBitmap scrolled = Picture(tree);
    KTestPictures::Check(scrolled, "tree", "scrolled");
    // Without a root the tree shows its background only: the same as an empty tree's.
    tree->SetRoot(nullptr);
    Pump();
    KBitmap cleared = Picture(tree);
    delete tree;
    KTreeControl* empty = MakeTree("<t itemheight='18' showroot='0'/>", 160, 54);
    KBitmap none = Picture(empty);
    ASSERT_EQ(none.GetWidth(), cleared.GetWidth());
    for (int y = 0; y < none.GetHeight(); ++y)
        for (int x = 0; x < none.GetWidth(); ++x)
            ASSERT_EQ(none.At(x, y), cleared.At(x, y)) << x << ", " << y;
}
