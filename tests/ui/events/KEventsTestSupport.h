// What the event tests share: the window-procedure fixture with recording controls whose events
// go into one journal, so that orders across controls can be read, and scripted messages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KEventProcessor.h"
#include "ui/controls/KControlShortcuts.h"
#include "ui/winproc/KWindowProcTestSupport.h"

namespace KEventsTest
{

using KE = KSystemEvent;

// One line per event, help request and click handler: "<id> <what>".
inline std::vector<std::string>& Journal()
{
    // The function is inline, so this static is one object for all test files linked together. It
    // outlives the single test, which is why the fixture empties it before and after each one.
    static std::vector<std::string> lines;
    return lines;
}

inline const char* KindName(uint32_t kind)
{
    // The kind's number is the index, so the order must follow the kinds of KSystemEvent. Kind 13
    // gives "key", for example. There are 22 names, and numbers from 22 on give "?".
    static const char* const names[] = {"down",   "rdown", "mdown",    "up",        "rup",    "mup",   "dbl",   "rdbl",
                                        "mdbl",   "move",  "wheel",    "enter",     "leave",  "key",   "keyup", "char",
                                        "gained", "lost",  "activate", "collapsed", "hidden", "result"};
    return kind < sizeof(names) / sizeof(names[0]) ? names[kind] : "?";
}

// A control that journals each event it sees and then behaves as the test has set it up through
// its public fields.
class Recorder : public KWindowProcTest::EventControl
{
public:
    using EventControl::EventControl;
    // The line is written before the event is handled, so a child's line stands before those of
    // its parents when an event bubbles up. A claim by EventControl wins; KControl is asked only
    // when baseHandling is set.
    int32_t OnEvent(KSystemEvent& event) override
    {
        Journal().push_back(GetId().ToUTF8() + " " + KindName(event.kind));
        const int32_t own = EventControl::OnEvent(event);
        return own != 0 ? own : (baseHandling ? KControl::OnEvent(event) : 0);
    }
    void ShowHelp(int32_t mode, KControl* control) override
    {
        // Requests climb through the base class, and just the root writes a line, naming the
        // control that the help was asked for.
        if (!IsRoot())
        {
            KControl::ShowHelp(mode, control);
            return;
        }
        Journal().push_back(GetId().ToUTF8() + " help " + control->GetId().ToUTF8());
    }
    int32_t HitTestFrame(int32_t x, int32_t y) override { return frameAt ? frameAt(x, y) : 0; }
    bool CanClose() override { return closable; }

    // The click and shortcut handlers, journalled with what they saw.
    void Clicked(KOnClickParams* p) { Note("click", p); }
    void RightClicked(KOnClickParams* p) { Note("rclick", p); }
    void DoubleClicked(KOnClickParams* p) { Note("dblclick", p); }
    void Pressed(KOnClickParams* p) { Note("press", p); }
    void Shortcut(KOnKeyboardShortcutParams* p)
    {
        Journal().push_back(GetId().ToUTF8() + " shortcut " + std::to_string(p->key) + " " +
                            std::to_string(p->modifiers) + " " + std::to_string(p->userWord1) + " " +
                            std::to_string(p->userWord2));
    }

    bool baseHandling = false;
    bool closable = true;
    // A plain function pointer, so a test can assign a lambda only if it captures nothing. Left
    // null, no point counts as a frame part.
    int32_t (*frameAt)(int32_t x, int32_t y) = nullptr;

private:
    void Note(const char* what, KOnClickParams* p)
    {
        // Handlers run outside the tree lock, after the message that posted them was handled.
        KERWLock* lock = GetTreeLock();
        // A null lock, as in a tree without one, counts as not locked.
        const bool locked = lock != nullptr && (lock->GetReaders() != 0 || lock->GetWriters() != 0);
        Journal().push_back(GetId().ToUTF8() + " " + what + (locked ? " locked" : "") + " " + std::to_string(p->x) +
                            "," + std::to_string(p->y));
    }
};

class Events : public KWindowProcTest::Procedure
{
protected:
    void SetUp() override
    {
        Procedure::SetUp();
        // Cleared after the base set-up, so that lines written during it do not reach the test.
        Journal().clear();
    }
    void TearDown() override
    {
        // Handlers still posted point at controls of this test, so they run before the base class
        // tears down. The lines they write are then cleared.
        if (KEventProcessor* processor = KGetEventProcessor())
            processor->ProcessEvents();
        Journal().clear();
        Procedure::TearDown();
    }

    // Builds a shown and active window. The activation leaves lines in the journal, so tests call
    // Take before they compare.
    Recorder* Root(const KString& id, int32_t width, int32_t height)
    {
        auto* root = new Recorder(nullptr, id);
        // Keeps the root in the fixture's list, so tests do not delete it.
        roots.emplace_back(root);
        root->CreateTreeLock();
        root->SetSizeFields(width, height);
        // The rectangle includes its right and bottom edge: a width of 200 gives 0 to 199.
        root->GetControlRect() = KRect{0, 0, width - 1, height - 1};
        root->SetSystemWindowFlag(true);
        system->CreateWindow(root, id, true, KPoint{0, 0}, width, height, 0);
        system->ShowFromAnyThread(root);
        system->Activate(root);
        DrainQueue();
        return root;
    }
    // A child at (x, y) of its parent, (wx, wy) in the root's window.
    Recorder* Child(KControl* parent, const KString& id, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        auto* child = new Recorder(parent, id);
        child->SetVisibleFlag(true);
        child->SetPosition(x, y);
        // No layout runs, so the window position is added up from the parent's, which must be
        // final by now. A child at 10 in a parent at 10 starts at 20 in the window.
        child->SetWindowPosition(parent->GetWindowPositionX() + x, parent->GetWindowPositionY() + y);
        child->SetSizeFields(width, height);
        child->GetControlRect() = KRect{0, 0, width - 1, height - 1};
        return child;
    }
    // Without these handlers clicks and presses leave no line; the events themselves are
    // journalled anyway.
    static void Listen(Recorder* c)
    {
        c->OnClick().AddHandler(c, &Recorder::Clicked);
        c->OnRightClick().AddHandler(c, &Recorder::RightClicked);
        c->OnDoubleClick().AddHandler(c, &Recorder::DoubleClicked);
        c->OnPress().AddHandler(c, &Recorder::Pressed);
    }
    // Packs a point as mouse messages carry it, x in the low and y in the high 16 bits: (20,30)
    // gives 20 + 30 * 65536 = 1966100.
    static intptr_t At(int32_t x, int32_t y) { return static_cast<intptr_t>((x & 0xFFFF) | ((y & 0xFFFF) << 16)); }
    // Places the pointer before sending, so that code asking for the pointer position finds the
    // point the message names. Returns the window procedure's answer.
    intptr_t Mouse(KControl* root, uint32_t message, int32_t x, int32_t y, uintptr_t buttons = 0)
    {
        PointAt(root, x, y);
        return Send(root, message, buttons, At(x, y));
    }
    // The last argument is the message's repeat count of one.
    intptr_t KeyDown(KControl* root, uint32_t key) { return Send(root, KWin::WM_KEYDOWN, key, 1); }
    intptr_t KeyUp(KControl* root, uint32_t key) { return Send(root, KWin::WM_KEYUP, key, 1); }
    // The journal lines that begin with the prefix ("" for all), then the journal is emptied.
    static std::vector<std::string> Take(const std::string& prefix = "")
    {
        std::vector<std::string> lines;
        for (const std::string& line : Journal())
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        // Lines that did not match the prefix are lost as well, so a second Take with another
        // prefix finds nothing.
        Journal().clear();
        return lines;
    }
};

using Lines = std::vector<std::string>;

}  // namespace KEventsTest
