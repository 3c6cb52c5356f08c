#pragma once
// The windows an editor opens, driven by a host without a display: the editor open on the test
// host's parent in memory (record version 3), whose windows entry lists the shown top-level
// windows, copies their pictures and takes their input. A Driver pumps the editor as a host does
// (about 10 ms apart) while it waits for a window by its id name, clicks and types into it and
// reads its picture. Everything runs on the test's thread, the host's user-interface thread.
#include <gtest/gtest.h>

#include <chrono>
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
    explicit Driver(KTestHost::PluginHost& host) : host(host) {}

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
        const bool sent = Send(window, {KHeadlessMouseMove, at.x, at.y, button, 0, 0}) &&
                          Send(window, {KHeadlessMouseDown, at.x, at.y, button, 0, 0}) &&
                          Send(window, {KHeadlessMouseUp, at.x, at.y, button, 0, 0});
        Pump(3);
        return sent;
    }
    // A key pressed and released in the window (a Windows virtual-key code).
    bool Key(const HeadlessWindow& window, int32_t virtualKey)
    {
        const bool sent = Send(window, {KHeadlessKeyDown, 0, 0, 0, 0, virtualKey}) &&
                          Send(window, {KHeadlessKeyUp, 0, 0, 0, 0, virtualKey});
        Pump(3);
        return sent;
    }
    // Text typed into the window, one UTF-16 unit a character.
    bool Type(const HeadlessWindow& window, const std::u16string& text)
    {
        bool sent = true;
        for (const char16_t unit : text)
            sent = Send(window, {KHeadlessCharacter, 0, 0, 0, 0, int32_t(unit)}) && sent;
        Pump(3);
        return sent;
    }
    bool Send(const HeadlessWindow& window, const KHeadlessInputEvent& event)
    {
        return Parent().sendWindowInput(window.id, event);
    }
    HeadlessPicture Picture(const HeadlessWindow& window) const { return Parent().windowPicture(window.id); }

private:
    KTestHost::PluginHost& host;
};

}  // namespace KHeadlessWindows
