#pragma once
// The windows an editor opens, driven by a host without a display: the editor open on the test
// host's parent in memory (record version 3), whose windows entry lists the shown top-level
// windows, copies their pictures and takes their input. A Driver pumps the editor as a host does
// (about 10 ms apart) while it waits for a window by its id name, clicks and types into it and
// reads its picture. Everything runs on the test's thread, the host's user-interface thread.
//
// A window the editor runs modally holds the host's call until it closes: the Driver answers it
// from the record's modal rounds (record version 4), where steps given to WhenShown and
// WhenCaptioned run in turn, each once its window shows and takes input; there input is posted,
// never pumped (the modal loop pumps). A Driver made before the editor opens has the editor's
// record carry the callback from the start, so that the library shows its message windows even
// without a display.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testhost/KHeadlessParent.h"
#include "testhost/KTestHostPlugin.h"

namespace KHeadlessWindows
{

using KTestHost::HeadlessPicture;
using KTestHost::HeadlessWindow;

// A point in a window's client coordinates.
struct At
{
    int32_t x = 0;
    int32_t y = 0;
};

class Driver
{
public:
    explicit Driver(KTestHost::PluginHost& host) : host(host)
    {
        host.setEditorModalRound([this] { ModalRound(); });
    }
    ~Driver() { host.setEditorModalRound(nullptr); }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    using Action = std::function<bool(const HeadlessWindow&)>;
    // In a modal round, once the window of that id name shows and has taken input for a while (as
    // WaitFor waits) and `ready` (when given) holds, `act` runs once with it; the steps run in the
    // order given, one a round. An action answering false ends the script (a failure it reported).
    void WhenShown(const std::string& name, Action act, std::function<bool()> ready = {})
    {
        steps.push_back(Step{[name](const HeadlessWindow& w) { return w.name == name; }, std::move(ready),
                             std::move(act), std::nullopt});
    }
    // The same for the window with that caption (windows of no id name, such as the framework's
    // progress and question windows).
    void WhenCaptioned(const std::string& caption, Action act, std::function<bool()> ready = {})
    {
        steps.push_back(Step{[caption](const HeadlessWindow& w) { return w.caption == caption; }, std::move(ready),
                             std::move(act), std::nullopt});
    }
    // The steps not run yet.
    size_t PendingSteps() const { return steps.size(); }
    // The steps given up: one answered false.
    bool ScriptFailed() const { return failed; }

    const KTestHost::HeadlessParent& Parent() const { return *host.editorParent(); }
    void Pump(int rounds = 1)
    {
        for (int i = 0; i < rounds; ++i)
        {
            host.pumpEditor(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Pumps until the condition holds, for at most 20 s (a guard against a hang, not a speed goal).
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Pump();
        }
        return true;
    }

    std::vector<HeadlessWindow> Windows() const { return Parent().windows(); }
    // The shown window of that id name (the topmost of several), if any.
    std::optional<HeadlessWindow> Find(const std::string& name) const
    {
        std::optional<HeadlessWindow> found;
        for (const HeadlessWindow& window : Windows())
            if (window.name == name)
                found = window;
        return found;
    }
    // The window once it shows, then laid out, painted and past the moment a new window ignores
    // the pointer in; empty when it never showed.
    std::optional<HeadlessWindow> WaitFor(const std::string& name)
    {
        if (!PumpUntil([&] { return Find(name).has_value(); }))
            return std::nullopt;
        Pump(60);
        return Find(name);
    }
    bool WaitGone(const std::string& name)
    {
        return PumpUntil([&] { return !Find(name).has_value(); });
    }
    // The names of the shown windows, for a failure message.
    std::string Names() const
    {
        std::string names;
        for (const HeadlessWindow& window : Windows())
            names += (names.empty() ? "\"" : ", \"") + window.name + "\" (" + window.caption + ")";
        return names.empty() ? "none" : names;
    }

    // A click (move, press, release) in the editor's own window.
    bool ClickEditor(At at, int button = 0)
    {
        const auto send = [&](int32_t kind) {
            return host.sendInput(KHeadlessInputEvent{kind, at.x, at.y, button, 0, 0});
        };
        const bool sent = send(KHeadlessMouseMove) && send(KHeadlessMouseDown) && send(KHeadlessMouseUp);
        Pump(3);
        return sent;
    }
    // A click in the window, in its client coordinates.
    bool Click(const HeadlessWindow& window, At at, int button = 0)
    {
        const bool sent = PostClick(window, at, button);
        Pump(3);
        return sent;
    }
    // A key pressed and released in the window (a Windows virtual-key code).
    bool Key(const HeadlessWindow& window, int32_t virtualKey)
    {
        const bool sent = PostKey(window, virtualKey);
        Pump(3);
        return sent;
    }
    // Text typed into the window, one UTF-16 unit a character.
    bool Type(const HeadlessWindow& window, const std::u16string& text)
    {
        const bool sent = PostType(window, text);
        Pump(3);
        return sent;
    }
    // The same, queued only (what a modal round does: the loop hands it on).
    bool PostClick(const HeadlessWindow& window, At at, int button = 0)
    {
        return Send(window, {KHeadlessMouseMove, at.x, at.y, button, 0, 0}) &&
               Send(window, {KHeadlessMouseDown, at.x, at.y, button, 0, 0}) &&
               Send(window, {KHeadlessMouseUp, at.x, at.y, button, 0, 0});
    }
    bool PostKey(const HeadlessWindow& window, int32_t virtualKey)
    {
        return Send(window, {KHeadlessKeyDown, 0, 0, 0, 0, virtualKey}) &&
               Send(window, {KHeadlessKeyUp, 0, 0, 0, 0, virtualKey});
    }
    bool PostType(const HeadlessWindow& window, const std::u16string& text)
    {
        bool sent = true;
        for (const char16_t unit : text)
            sent = Send(window, {KHeadlessCharacter, 0, 0, 0, 0, int32_t(unit)}) && sent;
        return sent;
    }
    bool Send(const HeadlessWindow& window, const KHeadlessInputEvent& event)
    {
        return Parent().sendWindowInput(window.id, event);
    }
    HeadlessPicture Picture(const HeadlessWindow& window) const { return Parent().windowPicture(window.id); }

private:
    struct Step
    {
        std::function<bool(const HeadlessWindow&)> match;
        std::function<bool()> ready;
        Action act;
        std::optional<std::chrono::steady_clock::time_point> seen;
    };
    // A window just shown ignores the pointer for a moment: a step waits this long after it shows
    // (as WaitFor's 60 pumps do).
    static constexpr std::chrono::milliseconds kSettle{600};

    void ModalRound()
    {
        const auto now = std::chrono::steady_clock::now();
        if (!lastProgress.has_value() || lastRounds + std::chrono::seconds(1) < now)
            lastProgress = now;  // a new loop (or the first): the guard starts over
        lastRounds = now;
        // A guard against a hang, not a speed goal: a loop nobody answers for a minute gets Escape
        // in each of its windows, twice a second, and the script fails.
        if (now - *lastProgress > kHangGuard && now - lastEscape > std::chrono::milliseconds(500))
        {
            lastEscape = now;
            if (!failed)
                ADD_FAILURE() << "a modal loop went unanswered; shown: " << Names();
            failed = true;
            for (const HeadlessWindow& window : Windows())
                PostKey(window, 0x1B);
            return;
        }
        if (steps.empty() || failed)
            return;
        Step& step = steps.front();
        std::optional<HeadlessWindow> found;
        for (const HeadlessWindow& window : Windows())
            if (step.match(window))
                found = window;
        if (!found.has_value())
            return;
        if (!step.seen.has_value())
            step.seen = now;
        if (now - *step.seen < kSettle || (step.ready && !step.ready()))
            return;
        const HeadlessWindow window = *found;
        const Action act = std::move(step.act);
        steps.pop_front();
        lastProgress = now;
        // The action may close the editor: nothing of the host's parent is touched after it.
        if (!act(window))
            failed = true;
    }

    static constexpr std::chrono::seconds kHangGuard{60};

    KTestHost::PluginHost& host;
    std::deque<Step> steps;
    bool failed = false;
    std::optional<std::chrono::steady_clock::time_point> lastProgress;
    std::chrono::steady_clock::time_point lastRounds{};
    std::chrono::steady_clock::time_point lastEscape{};
};

}  // namespace KHeadlessWindows
