// What widget tests share: a real window in memory. A headless layer with a manual clock, the
// window system with the real window procedure, a window manager whose default style is the plain
// style (bitmap renderer, DejaVu fonts of a private folder), and a caption-less KWindow at (0, 0)
// whose client area is the whole window. Input goes in at window coordinates as the system would
// queue it; Pump() runs it through, Advance() moves the clock so that timers tick, and Picture()
// reads what the window shows.
//
//     class MyWidget : public KTestWidgets::Fixture {};
//     TEST_F(MyWidget, ClickReachesIt)
//     {
//         KWindow* window = Window(100, 40);
//         auto* child = new MyControl(window, "child");
//         Relayout();              // children added after Window() need a layout
//         Click(10, 10);           // press and release of the left button, then Pump()
//         KBitmap shown = Picture(child);
//     }
//
// The program's private home (every tests/ui program has one) takes the windows' saved states.
//
// A suite that paints with another style overrides MakeStyle(); `windowStyle` is then that style
// and `style` (the plain style) is null.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "common/KTestFonts.h"
#include "common/KTestXML.h"
#include "core/KEventProcessor.h"
#include "graphics/KBitmap.h"
#include "graphics/KFont.h"
#include "platform/window/headless/KHeadlessSystem.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KWindow.h"
#include "ui/window/KRenderer.h"
#include "ui/window/KWindowProc.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindows.h"
#include "ui/window/KXmlLoader.h"
#include "ui/window/style/KPlainStyle.h"

namespace KTestWidgets
{

// Modifier keys held around one input step (bits may be combined).
enum Modifiers : unsigned
{
    NoModifiers = 0,
    Ctrl = 1,
    Shift = 2,
    Alt = 4,
};

// Pointer buttons of the headless layer.
enum Button : int
{
    Left = 0,
    Right = 1,
    Middle = 2,
};

class Fixture : public ::testing::Test
{
protected:
    // The clock at the start of every test.
    static constexpr uint32_t StartTime = 1000;

    // One private font folder for the suite: the fonts are scanned once per suite, not per test.
    static void SetUpTestSuite() { KTestFonts::SuiteFonts::Start(); }
    static void TearDownTestSuite() { KTestFonts::SuiteFonts::Stop(); }

    void SetUp() override
    {
        auto layer = std::make_unique<KWin::HeadlessSystem>();
        headless = layer.get();
        headless->SetTime(StartTime);
        system = new KWindowSystemMSWindows(std::move(layer));
        system->SetWindowProcedure(&KWindowProc);
        // The manager owns the style and the window system from here on.
        windowStyle = MakeStyle();
        style = dynamic_cast<KPlainStyle*>(windowStyle);
        windows = std::make_unique<KWindows>(nullptr, windowStyle, system);
        KSetWindows(windows.get());
        windowStyle->ReadDefinition(windows.get());
    }
    // The window manager's style, made once per test (the manager deletes it): the plain style
    // with the bitmap renderer unless a suite paints with another.
    virtual KStyle* MakeStyle()
    {
        auto* plain = new KPlainStyle();
        plain->SetRenderer(new KRenderer_KBitmap());
        return plain;
    }
    void TearDown() override
    {
        SetModifiers(NoModifiers);
        // Handlers still posted run while their controls live.
        Pump();
        windowsMade.clear();
        Pump();
        KSetWindows(nullptr);
        EXPECT_EQ(headless->GetThreadViolations(), 0);
        windows.reset();
    }

    // A caption-less top-level window of the size at (0, 0), opened, shown, active and laid out;
    // the fixture deletes it. Children made afterwards need Relayout().
    KWindow* Window(int32_t width, int32_t height)
    {
        auto* window = new KWindow(nullptr, KString("widgets"), KString(), 0);
        windowsMade.emplace_back(window);
        window->SetCaptionType(KCaptionTypeNone);
        window->SetMoveToScreenCentreFlag(false);
        // The test's size stays the window's size, whatever the children ask for.
        window->SetFixedRootSizeFlag(true);
        window->SetSizeFields(width, height);
        system->SetBounds(window, KRect{0, 0, width - 1, height - 1});
        window->OpenWindow();
        system->Activate(window);
        Pump();
        return window;
    }
    // The most recent window of Window().
    KWindow* TheWindow() const { return windowsMade.empty() ? nullptr : windowsMade.back().get(); }
    // Lays the window's tree out again (after children were added), then Pump().
    void Relayout(KControl* window = nullptr)
    {
        KControl* root = window != nullptr ? window : TheWindow();
        // The minimal sizes are measured again: new children have their own.
        root->SetMinimalSizesDetectedFlag(false);
        root->RelayoutWindow();
        root->Invalidate();
        Pump();
    }

    // Builds the children of the description's top element into the window (or the control)
    // through the user-interface loader, then Relayout(). The element's own name is not read:
    // "<w><grid columns='2'><panel/>...</grid></w>".
    void Load(const std::string& xml, KControl* into = nullptr)
    {
        KControl* parent = into != nullptr ? into : TheWindow();
        std::unique_ptr<KXMLItem> element = KTestXML::ParseXml(xml);
        KControl::KXmlLoader::Install();
        KControl::KXmlLoader::CreateChildren(parent, element.get(), false);
        Relayout(parent->GetRoot());
    }
    // The first control of the id in the window's tree (depth first), or null.
    static KControl* Find(KControl* from, const char* id)
    {
        if (from->GetId() == KString::FromUTF8(id))
            return from;
        for (int32_t i = 0; i < from->GetChildCount(); ++i)
            if (KControl* found = Find(from->GetChild(i), id))
                return found;
        return nullptr;
    }
    KControl* Find(const char* id) { return Find(TheWindow(), id); }

    // ---- input at window coordinates; each step ends with Pump()
    void Move(int32_t x, int32_t y, unsigned modifiers = NoModifiers)
    {
        Held held(*this, modifiers);
        headless->MouseMove(ToScreen(x, y));
        Pump();
    }
    void Press(int32_t x, int32_t y, int button = Left, unsigned modifiers = NoModifiers)
    {
        Held held(*this, modifiers);
        headless->MouseMove(ToScreen(x, y));
        headless->MouseButton(button, true);
        Pump();
    }
    // Released where the pointer is now.
    void Release(int button = Left, unsigned modifiers = NoModifiers)
    {
        Held held(*this, modifiers);
        headless->MouseButton(button, false);
        Pump();
    }
    void Release(int32_t x, int32_t y, int button = Left, unsigned modifiers = NoModifiers)
    {
        Held held(*this, modifiers);
        headless->MouseMove(ToScreen(x, y));
        headless->MouseButton(button, false);
        Pump();
    }
    void Click(int32_t x, int32_t y, int button = Left, unsigned modifiers = NoModifiers)
    {
        Press(x, y, button, modifiers);
        Release(button, modifiers);
    }
    // One wheel step is 120, positive away from the user; at the pointer's place (x, y).
    void Wheel(int32_t x, int32_t y, int32_t delta, unsigned modifiers = NoModifiers)
    {
        Held held(*this, modifiers);
        headless->MouseMove(ToScreen(x, y));
        headless->MouseWheel(delta);
        Pump();
    }
    // A key to the focus window (KWin::VK_ codes); text adds the WM_CHAR units of a press.
    void KeyDown(uint32_t virtualKey, unsigned modifiers = NoModifiers, const std::u16string& text = {})
    {
        Held held(*this, modifiers);
        headless->Key(virtualKey, true, text);
        Pump();
    }
    void KeyUp(uint32_t virtualKey, unsigned modifiers = NoModifiers)
    {
        Held held(*this, modifiers);
        headless->Key(virtualKey, false);
        Pump();
    }
    void KeyPress(uint32_t virtualKey, unsigned modifiers = NoModifiers, const std::u16string& text = {})
    {
        KeyDown(virtualKey, modifiers, text);
        KeyUp(virtualKey, modifiers);
    }
    // Holds exactly these modifier keys from now on (each change is a key message), then Pump().
    void SetModifiers(unsigned modifiers)
    {
        if (headless == nullptr)
            return;
        static constexpr struct
        {
            unsigned bit;
            uint32_t key;
        } keys[] = {{Ctrl, KWin::VK_CONTROL}, {Shift, KWin::VK_SHIFT}, {Alt, KWin::VK_MENU}};
        for (const auto& k : keys)
            if (((modifiers ^ held) & k.bit) != 0)
                headless->Key(k.key, (modifiers & k.bit) != 0);
        held = modifiers;
        Pump();
    }

    // ---- running
    // Dispatches every queued message, then the posted events, until neither has anything left
    // (bounded, so that a control that keeps posting fails the test instead of hanging it).
    void Pump()
    {
        for (int round = 0; round < 1000; ++round)
        {
            int handled = 0;
            KWin::Message message;
            while (handled < 100000 && headless->PeekMessage(message, true))
            {
                headless->DispatchMessage(message);
                ++handled;
            }
            if (KEventProcessor* processor = KGetEventProcessor())
                processor->ProcessEvents();
            KWin::Message next;
            if (!headless->PeekMessage(next, false))
                return;
        }
        ADD_FAILURE() << "the queue never ran dry";
    }
    // The clock forward by ms (in steps no longer than each due timer needs), then Pump().
    void Advance(uint32_t ms)
    {
        // Millisecond steps: every timer ticks as often as its period says.
        const uint32_t step = 1;
        while (ms > 0)
        {
            const uint32_t now = ms < step ? ms : step;
            headless->AdvanceTime(now);
            ms -= now;
            Pump();
        }
    }

    // ---- what the window shows
    // The whole window, painted afresh from the tree (opaque).
    KBitmap Picture(KControl* window = nullptr)
    {
        KControl* root = window != nullptr ? window->GetRoot() : TheWindow();
        KBitmap whole;
        EXPECT_TRUE(system->CopyWindowBitmap(root, whole));
        if (window == nullptr || window == root)
            return whole;
        // One control's rectangle, cut out of the window (its visible size).
        const int32_t x0 = window->GetWindowPositionX(), y0 = window->GetWindowPositionY();
        const int32_t w = window->GetEffectiveWidth(), h = window->GetEffectiveHeight();
        EXPECT_TRUE(x0 >= 0 && y0 >= 0 && w > 0 && h > 0 && x0 + w <= whole.GetWidth() && y0 + h <= whole.GetHeight())
            << "the control lies outside the window: " << x0 << ", " << y0 << " " << w << " x " << h;
        if (!(x0 >= 0 && y0 >= 0 && w > 0 && h > 0 && x0 + w <= whole.GetWidth() && y0 + h <= whole.GetHeight()))
            return KBitmap();
        KBitmap part(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                part.At(x, y) = whole.At(x0 + x, y0 + y);
        return part;
    }
    // Window coordinates of the control's top-left corner.
    static KPoint WindowOrigin(const KControl* control)
    {
        return KPoint{control->GetWindowPositionX(), control->GetWindowPositionY()};
    }

    KWin::HeadlessSystem* headless = nullptr;
    KWindowSystemMSWindows* system = nullptr;  // owned by the window manager
    KStyle* windowStyle = nullptr;             // owned by the window manager
    KPlainStyle* style = nullptr;              // the same when it is the plain style, else null
    std::unique_ptr<KWindows> windows;
    std::vector<std::unique_ptr<KWindow>> windowsMade;

private:
    // The modifiers of one step, put back to what SetModifiers holds afterwards.
    class Held
    {
    public:
        Held(Fixture& fixture, unsigned modifiers) : fixture(fixture), before(fixture.held)
        {
            if (modifiers != NoModifiers)
                fixture.SetModifiers(before | modifiers);
        }
        ~Held()
        {
            if (fixture.held != before)
                fixture.SetModifiers(before);
        }

    private:
        Fixture& fixture;
        unsigned before;
    };

    KWin::Point ToScreen(int32_t x, int32_t y)
    {
        KControl* root = TheWindow();
        if (root == nullptr)
            return KWin::Point{x, y};
        return headless->ClientToScreen(system->GetHandle(root), KWin::Point{x, y});
    }

    unsigned held = NoModifiers;
};

}  // namespace KTestWidgets
