#pragma once
// The clipboard over the X11 CLIPBOARD selection. It keeps a display connection of its own (never
// the window system's or a host's) with a hidden owner window, and one thread of its own makes
// every Xlib call on it: it answers other programs' requests while our editor is closed or in a
// modal loop, and it makes our reads with a bounded wait. Text goes as UTF8_STRING (STRING where
// it fits Latin-1), large data by INCR; a registered format goes under the atom of its name.
// Formats without a name stay inside the process. Once the connection is lost the content is kept
// in memory, so copy and paste inside the process go on working.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/KOSClipboard.h"

namespace KWin
{

class X11Clipboard final : public KOS::ClipboardBackend
{
public:
    struct Limits
    {
        uint32_t answerMilliseconds = 1500;     // the longest wait for one answer of another owner
        uint32_t transferMilliseconds = 30000;  // the longest a whole read may take
        size_t maxBytes = KOS::kMaxClipboardBytes;
    };

    // [any thread] Opens a connection to the display (null: $DISPLAY) and starts the thread;
    // nullptr when no connection opens.
    static std::unique_ptr<X11Clipboard> Open(const char* displayName, const Limits& limits);
    static std::unique_ptr<X11Clipboard> Open(const char* displayName) { return Open(displayName, Limits{}); }
    // [any thread] Stops and joins the thread and closes the connection (not while installed).
    ~X11Clipboard() override;

    // [any thread] Takes the selection with the bytes of one format.
    KOS::ClipboardResult Put(uint32_t format, const void* bytes, size_t size) override;
    // [any thread] Our own content while we own the selection, else the owner's answer.
    KOS::ClipboardResult Get(uint32_t format, std::vector<uint8_t>& bytes) override;

    // [any thread] True once the connection died.
    bool IsBroken() const;
    // [any thread] The display as opened; the hidden owner window.
    const std::string& GetDisplayName() const;
    unsigned long GetWindow() const;
    // [any thread] The X errors survived on the connection (requestors that vanished, ...).
    int64_t GetErrorCount() const;

    // ---- the process's clipboard
    // [any thread] Makes the clipboard of this display the process's back end, unless one on it is
    // running already (a lost one is replaced). Called when the window system opens a display; it
    // stays when the window system closes, so pastes elsewhere still get our text.
    static void StartProcessClipboard(const char* displayName);
    // [any thread] Puts the in-process store back and stops the thread; runs at unload too.
    static void StopProcessClipboard();
    // [any thread] The running one, null when none (for tests).
    static X11Clipboard* GetProcessClipboard();

    struct State;

private:
    explicit X11Clipboard(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

}  // namespace KWin
