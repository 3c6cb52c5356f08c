// The menu bar in a real (headless) window, built from a description: entry geometry, keys along
// the bar without wrap-around, arming by click, switching menus along an armed bar by pointer and
// by keys handed back from the menus, Escape keeping the highlight, a choice two submenus deep
// reported once with bar, top menu and row, command entries (a disabled one posts nothing), the
// corrector of an entry whose menu went elsewhere, hostile descriptions, and a reviewed picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "core/KEventProcessor.h"
#include "graphics/KBitmap.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMenuBar.h"

using namespace KTestWidgets;

namespace
{
const char* const Description =
    "<w><menubar id='bar'>"
    "<item text='File'><item text='Open' id='1'/><item text='Recent'><item text='Deep'>"
    "<item text='Leaf' id='42'/><item text='Other' id='43'/></item></item><item text='Quit' id='9'/></item>"
    "<item text='Edit'><item text='Copy' id='2'/><item text='Paste' id='3'/></item>"
    "<item text='Run'/>"
    "<item text='Off'/>"
    "<item text='Help'><item text='About' id='5'/></item>"
    "</menubar></w>";

enum Entry
{
    File,
    Edit,
    RunEntry,
    Off,
    Help
};

// The menu events and the entries' notify events as they are delivered.
class Recorder : public KEventTarget
{
public:
    struct Menu
    {
        KControl* sender;
        KMenu* menu;
        KObject* item;
    };
    void Listen(KMenuBar* bar)
    {
        bar->OnMenu().AddHandler(this, &Recorder::Chosen);
        for (int32_t i = 0; i < bar->GetEntryCount(); ++i)
            bar->GetEntry(i)->notifyEvent.AddHandler(this, &Recorder::Notified);
    }
    std::vector<Menu> menus;
    std::vector<KObject*> notified;

private:
    void Chosen(KOnMenuParams* p) { menus.push_back(Menu{p->sender, p->menu, p->item}); }
    void Notified(KOnNotifyParams* p) { notified.push_back(p->sender); }
};

class MenuBars : public Fixture
{
protected:
    KMenuBar* MakeBar()
    {
        KWindow* window = Window(320, 160);
        Load(Description);
        auto* bar = dynamic_cast<KMenuBar*>(Find("bar"));
        EXPECT_NE(bar, nullptr);
        if (bar == nullptr)
            return nullptr;
        bar->GetEntry(Off)->SetEnabled(false);
        (void)window;
        return bar;
    }
    KMenu* MenuOf(KMenuBar* bar, int32_t entry) { return bar->GetEntry(entry)->menu; }
    // Window coordinates of the middle of an entry.
    static KPoint EntryPoint(KMenuBar* bar, int32_t entry)
    {
        const KRect r = bar->GetEntryRect(entry);
        return KPoint{bar->GetWindowPositionX() + (r.left + r.right) / 2,
                      bar->GetWindowPositionY() + (r.top + r.bottom) / 2};
    }
    void ClickEntry(KMenuBar* bar, int32_t entry)
    {
        const KPoint p = EntryPoint(bar, entry);
        Click(p.x, p.y);
        // Clicks apart in time: two presses at once would make a double click.
        Advance(600);
    }
    void MoveToEntry(KMenuBar* bar, int32_t entry)
    {
        const KPoint p = EntryPoint(bar, entry);
        Move(p.x, p.y);
    }
    static bool Open(KMenu* menu) { return menu != nullptr && menu->IsMenuOpen() && menu->IsSystemWindowVisible(); }
};
}  // namespace

TEST_F(MenuBars, DescriptionMakesEntriesWithMenus)
{
    KMenuBar* bar = MakeBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetEntryCount(), 5);
    EXPECT_EQ(bar->GetControlType(), KControlTypeMenuBar);
    EXPECT_EQ(bar->GetEntry(File)->content.GetText(), KString("File"));
    ASSERT_NE(MenuOf(bar, File), nullptr);
    EXPECT_EQ(MenuOf(bar, File)->GetItemCount(), 3);
    EXPECT_NE(MenuOf(bar, File)->GetItem(1)->GetSubmenu(), nullptr) << "nested items make a submenu";
    EXPECT_EQ(MenuOf(bar, RunEntry), nullptr);
    EXPECT_TRUE(bar->GetEntry(File)->flags & KMenuBar::Item::FlagOwnsMenu);
    EXPECT_FALSE(bar->IsArmed());
    EXPECT_EQ(bar->GetCurrentEntry(), -1);
}

TEST_F(MenuBars, EntriesLieSideBySide)
{
    KMenuBar* bar = MakeBar();
    const KRect client = bar->GetClientRect();
    const int32_t L = bar->GetStyle()->GetMetric(KMenuBar::MetricLeftSize);
    const int32_t R = bar->GetStyle()->GetMetric(KMenuBar::MetricRightSize);
    const int32_t O = bar->GetStyle()->GetMetric(KMenuBar::MetricOverlapSize);
    int32_t left = client.left;
    for (int32_t i = 0; i < bar->GetEntryCount(); ++i)
    {
        const KRect r = bar->GetEntryRect(i);
        EXPECT_GT(bar->GetEntry(i)->width, 0);
        EXPECT_EQ(r.left, left) << i;
        EXPECT_EQ(r.right, left + L + bar->GetEntry(i)->width + R - 1) << i;
        EXPECT_EQ(r.top, client.top);
        EXPECT_EQ(r.bottom, client.bottom);
        EXPECT_EQ(bar->EntryAt(r.left, r.top), i);
        EXPECT_EQ(bar->EntryAt(r.right, r.bottom), i);
        left = r.right + 1 - O;
    }
    EXPECT_EQ(bar->EntryAt(left + 1, client.top), -1) << "past the last entry";
    EXPECT_EQ(bar->GetEntryContentRect(bar->GetEntryRect(0)).left, client.left + L);
    // The minimal width is the entries' total.
    int32_t w = 0, h = client.bottom - client.top + 1;
    bar->GetMinimalSize(w, h);
    EXPECT_EQ(w, bar->GetEntryRect(4).right - client.left + 1);
}

TEST_F(MenuBars, ArrowKeysStopAtTheEnds)
{
    KMenuBar* bar = MakeBar();
    bar->SetFocus();
    Pump();
    EXPECT_EQ(bar->GetCurrentEntry(), 0) << "the focus highlights the first entry";
    const struct
    {
        uint32_t key;
        int32_t current;
    } steps[] = {{KWin::VK_LEFT, 0},  {KWin::VK_RIGHT, 1}, {KWin::VK_RIGHT, 2}, {KWin::VK_RIGHT, 3},
                 {KWin::VK_RIGHT, 4}, {KWin::VK_RIGHT, 4}, {KWin::VK_LEFT, 3}};
    for (const auto& step : steps)
    {
        KeyPress(step.key);
        EXPECT_EQ(bar->GetCurrentEntry(), step.current);
        EXPECT_TRUE(bar->HasFocus());
    }
    // Not armed: no menu opened on the way.
    for (int32_t e : {File, Edit, Help})
        EXPECT_FALSE(Open(MenuOf(bar, e)));
    // Enter arms the bar and opens the current entry's menu (Help).
    KeyPress(KWin::VK_RIGHT);
    KeyPress(KWin::VK_RETURN);
    EXPECT_TRUE(bar->IsArmed());
    EXPECT_TRUE(Open(MenuOf(bar, Help)));
}

TEST_F(MenuBars, ClickArmsAndASecondClickDisarms)
{
    KMenuBar* bar = MakeBar();
    ClickEntry(bar, File);
    EXPECT_TRUE(bar->IsArmed());
    EXPECT_EQ(bar->GetCurrentEntry(), File);
    KMenu* file = MenuOf(bar, File);
    ASSERT_TRUE(Open(file));
    // The menu opens below the entry.
    KRect menuRect, windowRect;
    system->GetWindowRect(menuRect, file);
    system->GetWindowRect(windowRect, TheWindow());
    EXPECT_EQ(menuRect.left, windowRect.left + bar->GetWindowPositionX() + bar->GetEntryRect(File).left);
    EXPECT_EQ(menuRect.top, windowRect.top + bar->GetWindowPositionY() + bar->GetEffectiveHeight());
    ClickEntry(bar, File);
    EXPECT_FALSE(bar->IsArmed());
    EXPECT_FALSE(Open(file));
    EXPECT_EQ(bar->GetCurrentEntry(), File);
}

TEST_F(MenuBars, MovingAlongAnArmedBarSwitchesMenus)
{
    KMenuBar* bar = MakeBar();
    ClickEntry(bar, File);
    ASSERT_TRUE(Open(MenuOf(bar, File)));
    MoveToEntry(bar, Edit);
    EXPECT_EQ(bar->GetCurrentEntry(), Edit);
    EXPECT_FALSE(Open(MenuOf(bar, File)));
    EXPECT_TRUE(Open(MenuOf(bar, Edit)));
    // Over a command entry no menu is open, and the next menu entry opens again.
    MoveToEntry(bar, RunEntry);
    EXPECT_FALSE(Open(MenuOf(bar, Edit)));
    MoveToEntry(bar, Help);
    EXPECT_TRUE(Open(MenuOf(bar, Help)));
    EXPECT_TRUE(bar->IsArmed());
}

TEST_F(MenuBars, MenusHandLeftAndRightBackToTheBar)
{
    KMenuBar* bar = MakeBar();
    ClickEntry(bar, Edit);
    ASSERT_TRUE(Open(MenuOf(bar, Edit)));
    // The open menu has the keyboard; Left and Right on rows without submenus go to the bar.
    KeyPress(KWin::VK_LEFT);
    EXPECT_EQ(bar->GetCurrentEntry(), File);
    EXPECT_TRUE(Open(MenuOf(bar, File)));
    EXPECT_FALSE(Open(MenuOf(bar, Edit)));
    KeyPress(KWin::VK_LEFT);
    EXPECT_EQ(bar->GetCurrentEntry(), File) << "Left on the first stays on the first";
    EXPECT_TRUE(Open(MenuOf(bar, File)));
    KeyPress(KWin::VK_RIGHT);
    EXPECT_EQ(bar->GetCurrentEntry(), Edit);
    EXPECT_TRUE(Open(MenuOf(bar, Edit)));
}

TEST_F(MenuBars, EscapeClosesTheMenuAndKeepsTheHighlight)
{
    KMenuBar* bar = MakeBar();
    Recorder recorder;
    recorder.Listen(bar);
    ClickEntry(bar, Edit);
    ASSERT_TRUE(Open(MenuOf(bar, Edit)));
    KeyPress(KWin::VK_ESCAPE);
    EXPECT_FALSE(Open(MenuOf(bar, Edit)));
    EXPECT_FALSE(bar->IsArmed());
    EXPECT_EQ(bar->GetCurrentEntry(), Edit);
    EXPECT_TRUE(recorder.menus.empty());
    EXPECT_TRUE(TheWindow()->GetWindowActiveFlag()) << "the bar's window is active again";
}

TEST_F(MenuBars, AChoiceTwoSubmenusDeepPostsOneMenuEvent)
{
    KMenuBar* bar = MakeBar();
    Recorder recorder;
    recorder.Listen(bar);
    ClickEntry(bar, File);
    KMenu* file = MenuOf(bar, File);
    ASSERT_TRUE(Open(file));
    KMenu* recent = file->GetItem(1)->GetSubmenu();
    ASSERT_NE(recent, nullptr);
    KMenu* deep = recent->GetItem(0)->GetSubmenu();
    ASSERT_NE(deep, nullptr);
    // "Recent" (Home, Down), Right into it, Right into "Deep", Enter on "Leaf".
    KeyPress(KWin::VK_HOME);
    KeyPress(KWin::VK_DOWN);
    ASSERT_EQ(file->GetCurrentIndex(), 1);
    KeyPress(KWin::VK_RIGHT);
    ASSERT_TRUE(Open(recent));
    KeyPress(KWin::VK_HOME);
    KeyPress(KWin::VK_RIGHT);
    ASSERT_TRUE(Open(deep));
    KeyPress(KWin::VK_HOME);
    ASSERT_EQ(deep->GetCurrentIndex(), 0);
    KeyPress(KWin::VK_RETURN);
    ASSERT_EQ(recorder.menus.size(), 1u);
    EXPECT_EQ(recorder.menus[0].sender, bar);
    EXPECT_EQ(recorder.menus[0].menu, file) << "the top menu reports";
    EXPECT_EQ(recorder.menus[0].item, deep->GetItem(0));
    EXPECT_EQ(file->GetChosenCommand(), 42);
    // The whole cascade is closed and the bar idle.
    EXPECT_FALSE(Open(file));
    EXPECT_FALSE(Open(recent));
    EXPECT_FALSE(Open(deep));
    EXPECT_FALSE(bar->IsArmed());
    EXPECT_EQ(bar->GetCurrentEntry(), -1);
}

TEST_F(MenuBars, CommandEntriesPostTheirEventsAndADisabledOneNothing)
{
    KMenuBar* bar = MakeBar();
    Recorder recorder;
    recorder.Listen(bar);
    ClickEntry(bar, RunEntry);
    ASSERT_EQ(recorder.notified.size(), 1u);
    EXPECT_EQ(recorder.notified[0], bar->GetEntry(RunEntry));
    ASSERT_EQ(recorder.menus.size(), 1u);
    EXPECT_EQ(recorder.menus[0].sender, bar);
    EXPECT_EQ(recorder.menus[0].menu, nullptr);
    EXPECT_EQ(recorder.menus[0].item, bar->GetEntry(RunEntry));
    EXPECT_FALSE(bar->IsArmed());
    // The disabled command runs nothing.
    ClickEntry(bar, Off);
    EXPECT_EQ(recorder.notified.size(), 1u);
    EXPECT_EQ(recorder.menus.size(), 1u);
    EXPECT_FALSE(bar->IsArmed());
    // Its cursor is not the link cursor; an enabled entry's is.
    const KRect off = bar->GetEntryRect(Off), run = bar->GetEntryRect(RunEntry);
    EXPECT_NE(bar->GetCursor(off.left + 2, off.top + 2, nullptr), 4);
    EXPECT_EQ(bar->GetCursor(run.left + 2, run.top + 2, nullptr), 4);
}

TEST_F(MenuBars, ADisabledEntryNeverOpensItsMenu)
{
    KMenuBar* bar = MakeBar();
    bar->GetEntry(Edit)->SetEnabled(false);
    ClickEntry(bar, Edit);
    EXPECT_FALSE(Open(MenuOf(bar, Edit)));
    bar->SetFocus();
    KeyPress(KWin::VK_RETURN);
    EXPECT_FALSE(Open(MenuOf(bar, Edit)));
}

TEST_F(MenuBars, AnEntryForgetsAMenuDestroyedElsewhere)
{
    KWindow* window = Window(200, 40);
    auto* bar = new KMenuBar(window, KString("bar"));
    auto* menu = new KMenu(nullptr, KString("borrowed"));
    menu->AddItem(new KMenuItem(KString("Row"), KMenuItem::NoIcon, 1));
    bar->AddEntry(KContentDataRef(KString("Menu"), 8), menu, false, true);
    Relayout();
    ASSERT_EQ(bar->GetEntry(0)->menu, menu);
    delete menu;
    EXPECT_EQ(bar->GetEntry(0)->menu, nullptr);
    // It behaves as a command entry now.
    Recorder recorder;
    recorder.Listen(bar);
    ClickEntry(bar, 0);
    EXPECT_EQ(recorder.menus.size(), 1u);
}

TEST_F(MenuBars, ABorrowedMenuOutlivesItsBar)
{
    auto menu = std::make_unique<KMenu>(nullptr, KString("borrowed"));
    menu->AddItem(new KMenuItem(KString("Row"), KMenuItem::NoIcon, 1));
    KWindow* window = Window(200, 40);
    auto* bar = new KMenuBar(window, KString("bar"));
    bar->AddEntry(KContentDataRef(KString("Menu"), 8), menu.get(), false, true);
    Relayout();
    ClickEntry(bar, 0);
    ASSERT_TRUE(Open(menu.get()));
    delete bar;
    EXPECT_FALSE(Open(menu.get()));
    EXPECT_EQ(menu->GetNotifyTarget(), nullptr);
    EXPECT_EQ(menu->GetTags().Find(KMenuBar::CorrectorTag), nullptr) << "no corrector points into the bar";
}

TEST_F(MenuBars, HostileDescriptionsStayBounded)
{
    std::string many = "<w><menubar id='bar'>";
    for (int i = 0; i < KMenuBar::MaxDescribedEntries + 40; ++i)
        many += "<item text='e' unknown='x'/>";
    many += "<other/></menubar></w>";
    Window(300, 40);
    Load(many);
    auto* bar = dynamic_cast<KMenuBar*>(Find("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetEntryCount(), KMenuBar::MaxDescribedEntries);
    windowsMade.clear();

    // Menus nested far deeper than any description needs.
    std::string deep = "<w><menubar id='bar'><item text='Top'>";
    for (int i = 0; i < 200; ++i)
        deep += "<item text='x'>";
    deep += "<item text='leaf' id='1'/>";
    for (int i = 0; i < 200; ++i)
        deep += "</item>";
    deep += "</item></menubar></w>";
    Window(300, 40);
    Load(deep);
    bar = dynamic_cast<KMenuBar*>(Find("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetEntryCount(), 1);
    EXPECT_NE(bar->GetEntry(0)->menu, nullptr);
    // A bar without entries: keys set the current entry to 0 and open nothing.
    windowsMade.clear();
    Window(300, 40);
    Load("<w><menubar id='bar'/></w>");
    bar = dynamic_cast<KMenuBar*>(Find("bar"));
    ASSERT_NE(bar, nullptr);
    bar->SetFocus();
    KeyPress(KWin::VK_RIGHT);
    KeyPress(KWin::VK_RETURN);
    EXPECT_EQ(bar->GetCurrentEntry(), 0);
    int32_t w = 3, h = 3;
    bar->GetMinimalSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    Picture();
}

TEST_F(MenuBars, OpenMenuPicture)
{
    KMenuBar* bar = MakeBar();
    ClickEntry(bar, Edit);
    KMenu* edit = MenuOf(bar, Edit);
    ASSERT_TRUE(Open(edit));
    KeyPress(KWin::VK_DOWN);
    // The window with the open menu over it, as the screen shows them.
    KBitmap screen = Picture();
    KBitmap menu;
    ASSERT_TRUE(system->CopyWindowBitmap(edit, menu));
    KRect menuRect, windowRect;
    system->GetWindowRect(menuRect, edit);
    system->GetWindowRect(windowRect, TheWindow());
    const int32_t dx = menuRect.left - windowRect.left, dy = menuRect.top - windowRect.top;
    for (int32_t y = 0; y < menu.GetHeight(); ++y)
        for (int32_t x = 0; x < menu.GetWidth(); ++x)
            if (dx + x >= 0 && dy + y >= 0 && dx + x < screen.GetWidth() && dy + y < screen.GetHeight())
                screen.At(dx + x, dy + y) = menu.At(x, y);
    KTestPictures::Check(screen, "ui/menubar", "edit-menu-open");
}

TEST_F(MenuBars, HoverHighlightsUntilThePointerLeaves)
{
    KMenuBar* bar = MakeBar();
    MoveToEntry(bar, Edit);
    EXPECT_EQ(bar->GetCurrentEntry(), Edit);
    EXPECT_FALSE(bar->IsArmed());
    EXPECT_FALSE(Open(MenuOf(bar, Edit))) << "hovering opens nothing";
    MoveToEntry(bar, Help);
    EXPECT_EQ(bar->GetCurrentEntry(), Help);
    // Off the bar: the highlight goes (the bar has neither focus nor an open menu).
    Move(5, 150);
    EXPECT_EQ(bar->GetCurrentEntry(), -1);
    // With the focus it stays.
    bar->SetFocus();
    Pump();
    MoveToEntry(bar, Edit);
    Move(5, 150);
    EXPECT_EQ(bar->GetCurrentEntry(), Edit);
}

TEST_F(MenuBars, WrappingCaptionsTakeTheBarsHeight)
{
    KWindow* window = Window(400, 60);
    auto* bar = new KMenuBar(window, KString("bar"));
    bar->AddEntry(KContentDataRef(KString("wraps here"), 8), nullptr, false, true);
    bar->AddEntry(KContentDataRef(KString("one line"), 8 | 0x10), nullptr, false, true);
    bar->ComputeEntrySizes(40);
    EXPECT_EQ(bar->GetEntry(0)->height, 40) << "a caption that can wrap is sized for the bar's height";
    EXPECT_LT(bar->GetEntry(1)->height, 40) << "a one-line caption keeps its own height";
    EXPECT_GT(bar->GetEntry(0)->width, 0);
    // A bar lower than the caption keeps the caption's own height.
    bar->ComputeEntrySizes(2);
    EXPECT_GT(bar->GetEntry(0)->height, 2);
    EXPECT_EQ(bar->GetEntry(0)->content->alignment, 0) << "entries are centred";
}
