#pragma once
// The window-system interface that the controls and the window manager talk to: the system
// windows of root controls, their placement, state, message loops, painting, the pointer and
// timers. One implementation, KWindowSystemMSWindows, sits on the window layer (KWin::System).
// Every operation is for the user-interface thread except ShowFromAnyThread, WakeGUI, EndModal
// and Invalidate with now false, which only post and may be called from any thread.
#include <cstdint>

#include "core/KGeometry.h"
#include "core/KObject.h"
#include "core/KString.h"

class KAlphaMask;
class KBitmap;
class KControl;
class KCursor;
class KDrawer;
class KWindows;

// A system window handle (the window layer's); 0 is none.
using KWindowHandle = uint64_t;

struct KWindowSystemDescription
{
    int32_t kind = 0;
    KString name;
    KString attribution;
};

// Modifier bits of GetModifierKeys, the same layout as the events' modifiers.
enum KModifierBits : uint32_t
{
    KModifierLeftButton = 1u << 0,
    KModifierMiddleButton = 1u << 1,
    KModifierRightButton = 1u << 2,
    KModifierControl = 1u << 4,
    KModifierAlt = 1u << 5,
    KModifierShift = 1u << 6,
};

class KWindowSystem : public KObject
{
public:
    // Capability bit 1: windows follow moves and resizes live (no drag frame is drawn).
    static constexpr uint32_t CapabilityLiveMoves = 2;
    // The extra value of CreateWindow for a pop-up (a menu) that the desktop leaves alone.
    static constexpr intptr_t PopupWindowExtra = 1;

    ~KWindowSystem() override;

    // ---- the slots, in table order
    virtual void GetCapabilities(uint32_t& bits) = 0;
    virtual void GetDescription(KWindowSystemDescription& description) = 0;
    virtual int32_t RegisterWindowClass(KWindows* manager) = 0;
    // (0, 0, -1, -1) when there is none; inclusive.
    virtual void GetWorkArea(KRect& area, const KPoint* nearest) = 0;
    virtual void SetFlags(bool mouse, bool keyboard) = 0;
    virtual intptr_t CreateWindow(KControl* control, const KString& caption, bool applicationWindow,
                                  const KPoint& position, int32_t width, int32_t height, intptr_t extra) = 0;
    virtual void DestroyWindow(KControl* control) = 0;
    virtual void OnWindowRelayout(KControl* control) = 0;
    virtual void SetParent(KControl* control, KControl* parent, bool apply) = 0;
    virtual void SetHostParent(KControl* control, KWindowHandle hostParent) = 0;
    virtual KWindowHandle GetHandle(KControl* control) = 0;
    // Answers false; no caller relies on another answer.
    virtual bool IsLayered(KControl* control) = 0;
    virtual bool IsVisible(KControl* control) = 0;
    virtual void SetText(KControl* control) = 0;
    virtual void SetPosition(KControl* control, const KPoint& position) = 0;
    virtual void SetSize(KControl* control, int32_t width, int32_t height) = 0;
    virtual void SetBounds(KControl* control, const KRect& bounds) = 0;
    virtual void SetRegion(KControl* control, const KAlphaMask& mask) = 0;
    // Inclusive screen coordinates; (0, 0, -1, -1) without a window.
    virtual void GetWindowRect(KRect& rect, KControl* control) = 0;
    virtual void Maximize(KControl* control) = 0;
    virtual void Restore(KControl* control) = 0;
    virtual void Minimize(KControl* control) = 0;
    virtual bool IsMaximized(KControl* control) = 0;
    virtual bool IsIconic(KControl* control) = 0;
    // [any thread] Off the user-interface thread it posts the request to it.
    virtual void ShowFromAnyThread(KControl* control) = 0;
    virtual void Hide(KControl* control) = 0;
    virtual void Activate(KControl* control) = 0;
    virtual KControl* GetForegroundControl() = 0;
    virtual int32_t PumpMessages(intptr_t ignored) = 0;
    virtual int32_t RunModal(KControl* control) = 0;
    // [any thread] The first result stays; the loop ends through a posted message.
    virtual void EndModal(KControl* control, int32_t result) = 0;
    virtual void MessageLoop() = 0;
    virtual void PostQuit() = 0;
    // [any thread]
    virtual void WakeGUI() = 0;
    virtual void DrawDragFrame(KControl* control, int32_t x, int32_t y, int32_t width, int32_t height,
                               intptr_t ignored) = 0;
    // [user-interface] with now true; [any thread] with now false (posted). Right and bottom
    // exclusive, root-window coordinates.
    virtual void Invalidate(KControl* root, int32_t left, int32_t top, int32_t right, int32_t bottom, bool now) = 0;
    virtual void Update(KControl* control) = 0;
    virtual KDrawer* GetWindowDrawer(KControl* control) = 0;
    virtual bool CopyWindowBitmap(KControl* control, KBitmap& bitmap) = 0;
    virtual void SetCapture(KControl* control, bool on) = 0;
    virtual void SetCursor(KControl* control, KCursor* cursor, int32_t cursorIndex) = 0;
    virtual void GetCursorPos(KPoint& point) = 0;
    virtual void GetClientCursorPos(KControl* control, KPoint& point) = 0;
    virtual bool SetCursorPos(KControl* control, int32_t x, int32_t y) = 0;
    virtual void TrackMouseLeave(KControl* control, bool on) = 0;
    virtual void GetModifierKeys(uint32_t& bits) = 0;
    virtual void SetTimer(KControl* control, int32_t periodMs) = 0;

    // ---- beyond the table
    // [any thread] Milliseconds of the system timer; wraps after 2^32.
    virtual uint32_t GetTime() const;
};
