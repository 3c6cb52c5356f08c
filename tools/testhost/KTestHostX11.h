#pragma once
// The test host's X11 side, in its own Xlib code as a host has it: a top-level window on the
// display of $DISPLAY that an editor is embedded in (its XID goes to effEditOpen, or to attached()
// with "X11EmbedWindowID"), the host's event pump, and the picture of the window with everything
// embedded in it (XGetImage of the top-level).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testhost/KTestHostPlugin.h"

namespace KTestHost
{

class X11HostWindow
{
public:
    // A mapped top-level window of the size, or null with the reason in `error` (no display, ...).
    static std::unique_ptr<X11HostWindow> Open(int32_t width, int32_t height, std::string& error);
    ~X11HostWindow();
    X11HostWindow(const X11HostWindow&) = delete;
    X11HostWindow& operator=(const X11HostWindow&) = delete;

    // The window id the editor is given.
    unsigned long windowId() const { return window; }
    int connectionFd() const;
    int32_t width() const { return w; }
    int32_t height() const { return h; }

    // Resizes the top-level as a host does when the editor asks for another size.
    void resize(int32_t width, int32_t height);
    // Handles what is pending on the host's own connection (map, configure, expose).
    void pump();
    // The windows embedded in ours (XQueryTree), for leak checks.
    int childCount();
    // The first window embedded in ours, 0 when there is none.
    unsigned long firstChild();
    // Resizes the embedded window as a VST 2.4 host resizes the editor's window it was given.
    void resizeChild(int32_t width, int32_t height);
    // Unmaps the host window, then maps it again and waits (bounded) until the server shows it:
    // everything in it has to be painted again.
    bool remap();
    // Every window of every client below the display's root, nested ones included (XQueryTree):
    // what is left of an editor after it went shows here.
    int displayWindowCount();
    // The picture, 0xAARRGGBB words with alpha 255, top row first; false when it cannot be read.
    bool capture(std::vector<uint32_t>& pixels);

private:
    X11HostWindow() = default;
    struct Display* display = nullptr;
    unsigned long window = 0;
    int32_t w = 0;
    int32_t h = 0;
};

// What an interface does to show its editor in a host window: open it on the window id (false:
// it refused), one pump round of its own (idle call or run loop), close it.
struct X11EditorSteps
{
    std::function<bool(unsigned long windowId)> open;
    std::function<void()> round;
    std::function<void()> close;
};

// The flow both interfaces share: a host window of the editor's size, the editor opened in it,
// idleRounds pump rounds about 10 ms apart, whileOpen, the picture, the close, and the windows
// left inside the host window.
EditorCapture RunX11Editor(int32_t width, int32_t height, int idleRounds, const X11WhileOpen& whileOpen,
                           const X11EditorSteps& steps);

// Waits up to timeoutMs for one of the descriptors to become readable; the ready ones are set in
// `ready` (same order). Answers how many are ready.
int PollReadable(const std::vector<int>& fds, int timeoutMs, std::vector<bool>& ready);

}  // namespace KTestHost
