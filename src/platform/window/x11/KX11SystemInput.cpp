// The X11 back end's input: X events translated into messages, the pointer, the keyboard and
// the cursors.
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>

#include "platform/window/x11/KX11Keys.h"
#include "platform/window/x11/KX11System.h"

namespace KWin
{

// ---------------------------------------------------------------- event translation

namespace
{

bool HeldButtons(unsigned state) { return (state & (Button1Mask | Button2Mask | Button3Mask)) != 0; }

// The buttons and modifiers once the event happened (X gives those from just before it).
unsigned StateAfter(XEvent& e)
{
    switch (e.type)
    {
    case ButtonPress:
    case ButtonRelease:
    {
        const unsigned bit = e.xbutton.button >= 1 && e.xbutton.button <= 5 ? Button1Mask << (e.xbutton.button - 1) : 0;
        return e.type == ButtonPress ? (e.xbutton.state | bit) : (e.xbutton.state & ~bit);
    }
    case KeyPress:
    case KeyRelease:
    {
        const KeySym sym = XLookupKeysym(&e.xkey, 0);
        const unsigned bit = sym == XK_Shift_L || sym == XK_Shift_R                                       ? ShiftMask
                             : sym == XK_Control_L || sym == XK_Control_R                                 ? ControlMask
                             : sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L || sym == XK_Meta_R ? Mod1Mask
                                                                                                          : 0;
        return e.type == KeyPress ? (e.xkey.state | bit) : (e.xkey.state & ~bit);
    }
    case MotionNotify: return e.xmotion.state;
    default: return 0;
    }
}

}  // namespace

void X11System::Translate(void* raw)
{
    XEvent& e = *static_cast<XEvent*>(raw);
    switch (e.type)
    {
    case Expose:
        if (Window* w = Find(e.xexpose.window))
            w->update = Union(w->update, Intersect(Rect{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                                        e.xexpose.y + e.xexpose.height},
                                                   Rect{0, 0, w->width, w->height}));
        break;
    case ConfigureNotify: TranslateConfigure(raw); break;
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case KeyPress:
    case KeyRelease:
    {
        eventState = StateAfter(e);
        translatingInput = true;
        if (e.type == ButtonPress || e.type == ButtonRelease)
            TranslateButton(raw, e.type == ButtonPress);
        else if (e.type == MotionNotify)
            TranslateMotion(raw);
        else
            TranslateKey(raw, e.type == KeyPress);
        translatingInput = false;
        break;
    }
    case EnterNotify: TranslateCrossing(raw); break;
    case LeaveNotify:
        TranslateCrossing(raw);
        // While the capture is held, or a button pressed on our window (X's implicit grab) is
        // still down, the pointer belongs to that window wherever it goes (a drag goes on
        // outside): the leave waits until both are over (LeaveAfterCapture). The button counts
        // too because a busy thread reads a whole gesture before the press has taken the capture.
        if (tracked != 0 && capture == 0 && !(buttonsHeld > 0 && HeldButtons(e.xcrossing.state)) &&
            e.xcrossing.window == tracked && e.xcrossing.mode == NotifyNormal && e.xcrossing.detail != NotifyInferior)
        {
            Queue(tracked, WM_MOUSELEAVE, 0, 0);
            tracked = 0;
        }
        break;
    case FocusIn:
        if (e.xfocus.serial < focusSerial)
            break;
        if (e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyPointer && Find(e.xfocus.window) != nullptr &&
            focus != e.xfocus.window)
        {
            const Handle old = focus;
            focus = e.xfocus.window;
            if (old != 0)
                Queue(old, WM_KILLFOCUS, focus, 0);
            Queue(focus, WM_SETFOCUS, old, 0);
        }
        if (Window* w = Find(e.xfocus.window); w != nullptr && w->inputContext != nullptr)
            XSetICFocus(w->inputContext);
        break;
    case FocusOut:
        if (e.xfocus.serial < focusSerial)
            break;
        if (e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyPointer && e.xfocus.detail != NotifyInferior &&
            focus != 0 && e.xfocus.window == focus)
        {
            focus = 0;
            Queue(e.xfocus.window, WM_KILLFOCUS, 0, 0);
        }
        if (Window* w = Find(e.xfocus.window); w != nullptr && w->inputContext != nullptr)
            XUnsetICFocus(w->inputContext);
        break;
    case DestroyNotify:
        // Gone with a foreign parent (the host closed its window): ours go without X's help.
        if (e.xdestroywindow.event == e.xdestroywindow.window && Find(e.xdestroywindow.window) != nullptr)
        {
            MarkGone(e.xdestroywindow.window);
            DestroyTree(e.xdestroywindow.window);
        }
        break;
    case UnmapNotify:
        // Unmapped by someone else while it held our grab: the server ended the grab.
        if (capture != 0 && grabbed && e.xunmap.window == capture && e.xunmap.serial >= grabSerial)
            CaptureLost();
        break;
    case MapNotify:
        if (Window* w = Find(e.xmap.window); w != nullptr && w->iconic && w->parent == 0)
        {
            // Restored by the window manager.
            w->iconic = false;
            Queue(e.xmap.window, WM_SIZE, SIZE_RESTORED, PackSize(w->width, w->height));
        }
        break;
    case ClientMessage: TranslateClientMessage(raw); break;
    case SelectionNotify: TranslateSelection(raw); break;
    case MappingNotify:
        if (e.xmapping.request == MappingKeyboard || e.xmapping.request == MappingModifier)
            XRefreshKeyboardMapping(&e.xmapping);
        break;
    default: break;
    }
}

void X11System::TranslateCrossing(void* raw)
{
    const XCrossingEvent& c = static_cast<XEvent*>(raw)->xcrossing;
    // A crossing that ends a grab after ours began, while we still hold it: the server ended it
    // (its window became unviewable). One of another client's grab means we hold none.
    if (capture == 0 || Find(c.window) == nullptr || c.serial < grabSerial)
        return;
    if ((c.mode == NotifyUngrab && grabbed) || (c.mode == NotifyGrab && !grabbed))
        CaptureLost();
}

void X11System::MarkGone(Handle window)
{
    if (Window* w = Find(window))
        w->gone = true;
    for (const auto& [h, w] : windows)
        if (w->parent == window)
            MarkGone(h);
}

void X11System::TranslateConfigure(void* raw)
{
    const XConfigureEvent& c = static_cast<XEvent*>(raw)->xconfigure;
    Window* w = Find(c.window);
    if (w == nullptr)
        return;
    // Only what really changed, so our own SetWindowPos does not come back a second time.
    if (c.width != int(XSize(w->width)) || c.height != int(XSize(w->height)))
    {
        w->width = c.width;
        w->height = c.height;
        w->update = Rect{0, 0, c.width, c.height};
        Queue(c.window, WM_SIZE, SIZE_RESTORED, PackSize(c.width, c.height));
    }
    // A window manager's synthetic notice gives the top-level's place on the screen.
    if ((w->parent != 0 || c.send_event) && (c.x != w->x || c.y != w->y))
    {
        w->x = c.x;
        w->y = c.y;
        Queue(c.window, WM_MOVE, 0, PackPoint(c.x, c.y));
    }
}

namespace
{

uintptr_t KeysFromState(unsigned state)
{
    uintptr_t keys = 0;
    if ((state & Button1Mask) != 0)
        keys |= MK_LBUTTON;
    if ((state & Button3Mask) != 0)
        keys |= MK_RBUTTON;
    if ((state & Button2Mask) != 0)
        keys |= MK_MBUTTON;
    if ((state & ShiftMask) != 0)
        keys |= MK_SHIFT;
    if ((state & ControlMask) != 0)
        keys |= MK_CONTROL;
    return keys;
}

}  // namespace

void X11System::QueueMouse(Handle eventWindow, uint32_t message, uintptr_t keys, int32_t rootX, int32_t rootY,
                           int32_t x, int32_t y)
{
    lastPointer = Point{rootX, rootY};
    const Handle target = capture != 0 ? capture : eventWindow;
    const Window* w = Find(target);
    if (w == nullptr || w->procedure == nullptr)
        return;
    if (message == WM_MOUSEWHEEL)
    {
        Queue(target, message, keys, PackPoint(rootX, rootY));
        return;
    }
    if (target != eventWindow)
    {
        const Point o = ScreenOrigin(target);
        x = rootX - o.x;
        y = rootY - o.y;
    }
    Queue(target, message, keys, PackPoint(x, y));
}

void X11System::TranslateButton(void* raw, bool press)
{
    const XButtonEvent& b = static_cast<XEvent*>(raw)->xbutton;
    if (Find(b.window) == nullptr)
        return;
    uintptr_t keys = KeysFromState(b.state);
    if (b.button == 4 || b.button == 5)
    {
        if (press)
        {
            const int16_t delta = b.button == 4 ? 120 : -120;
            QueueMouse(b.window, WM_MOUSEWHEEL, keys | (uintptr_t(uint16_t(delta)) << 16), b.x_root, b.y_root, b.x,
                       b.y);
        }
        return;
    }
    // X numbers the buttons left 1, middle 2, right 3.
    static const int index[4] = {-1, 0, 2, 1};
    if (b.button < 1 || b.button > 3)
        return;
    const int button = index[b.button];
    static const uint32_t downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const uint32_t ups[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const uint32_t doubles[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    static const uintptr_t bits[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
    if (!press)
    {
        buttonsHeld = std::max(buttonsHeld - 1, 0);
        QueueMouse(b.window, ups[button], keys & ~bits[button], b.x_root, b.y_root, b.x, b.y);
        if (buttonsHeld == 0 || !HeldButtons(eventState))
            LeaveAfterCapture();
        return;
    }
    ++buttonsHeld;
    keys |= bits[button];
    const Handle target = capture != 0 ? capture : b.window;
    const bool isDouble = target == lastClickWindow && button == lastClickButton &&
                          b.time - lastClickTime <= DoubleClickTime &&
                          std::abs(b.x_root - lastClickPoint.x) <= DoubleClickDistance &&
                          std::abs(b.y_root - lastClickPoint.y) <= DoubleClickDistance;
    QueueMouse(b.window, isDouble ? doubles[button] : downs[button], keys, b.x_root, b.y_root, b.x, b.y);
    // A third press starts over.
    lastClickWindow = isDouble ? 0 : target;
    lastClickButton = button;
    lastClickTime = b.time;
    lastClickPoint = Point{b.x_root, b.y_root};
}

void X11System::TranslateMotion(void* raw)
{
    const XMotionEvent& m = static_cast<XEvent*>(raw)->xmotion;
    if (Find(m.window) == nullptr)
        return;
    lastPointer = Point{m.x_root, m.y_root};
    if (tracked != 0 && capture == 0 && m.window != tracked)
    {
        // Over another of our windows (a child): the tracked one was left.
        Queue(tracked, WM_MOUSELEAVE, 0, 0);
        tracked = 0;
    }
    QueueMouse(m.window, WM_MOUSEMOVE, KeysFromState(m.state), m.x_root, m.y_root, m.x, m.y);
}

void X11System::TranslateKey(void* raw, bool press)
{
    XKeyEvent& k = static_cast<XEvent*>(raw)->xkey;
    const Window* w = Find(k.window);
    if (w == nullptr)
        return;
    const Handle target = focus != 0 ? focus : static_cast<Handle>(k.window);
    const Window* t = Find(target);
    if (t == nullptr || t->procedure == nullptr)
        return;
    char buffer[64];
    KeySym typed = NoSymbol;
    std::u16string text;
    if (press)
    {
        int length = 0;
        if (w->inputContext != nullptr)
        {
            Status status = 0;
            length = Xutf8LookupString(w->inputContext, &k, buffer, int(sizeof buffer), &typed, &status);
            if (status == XBufferOverflow)
            {
                std::vector<char> big(size_t(length) + 1);
                length = Xutf8LookupString(w->inputContext, &k, big.data(), int(big.size()), &typed, &status);
                text = Utf16FromUtf8(big.data(), size_t(std::max(length, 0)));
            }
            else if (status == XLookupChars || status == XLookupBoth)
                text = Utf16FromUtf8(buffer, size_t(std::max(length, 0)));
            if (status != XLookupKeySym && status != XLookupBoth)
                typed = NoSymbol;
        }
        else
        {
            // No input method: Latin-1 from the plain lookup.
            length = XLookupString(&k, buffer, int(sizeof buffer), &typed, nullptr);
            for (int i = 0; i < length; ++i)
                text.push_back(char16_t(static_cast<unsigned char>(buffer[i])));
        }
        if (typed == NoSymbol)
            typed = XLookupKeysym(&k, (k.state & ShiftMask) != 0 ? 1 : 0);
        // Some input methods (the C locale's) give no characters beyond ASCII: the KeySym has them.
        if (text.empty() && (k.state & ControlMask) == 0)
            if (const char32_t c = CharacterFromKeySym(typed); c >= 0x80)
                text = c >= 0x10000 ? std::u16string{char16_t(0xD800 + ((c - 0x10000) >> 10)),
                                                     char16_t(0xDC00 + ((c - 0x10000) & 0x3FF))}
                                    : std::u16string(1, char16_t(c));
    }
    else
        typed = XLookupKeysym(&k, 0);
    // The key's own name (unshifted), but the keypad as Num Lock makes it.
    const KeySym plain = XLookupKeysym(&k, 0);
    uint32_t vk = VirtualKeyFromKeySym(plain);
    if (IsKeypadKeySym(plain) || vk == 0)
    {
        const KeySym shifted = XLookupKeysym(&k, 1);
        const bool numLock = (k.state & Mod2Mask) != 0;
        if (IsKeypadKeySym(shifted) && numLock)
            vk = VirtualKeyFromKeySym(shifted);
        if (vk == 0)
            vk = VirtualKeyFromKeySym(typed);
    }
    if (vk == 0)
        vk = CharacterFromKeySym(typed) < 0x80 ? 0 : 0xE5;  // VK_PROCESSKEY: a key only the text names
    // X types DEL (0x7F) with the Delete key; Win32 types nothing with it, and an edit would take
    // the DEL for a character.
    if (vk == VK_DELETE)
        text.clear();
    if (vk == 0 && text.empty())
        return;
    const bool alt = (k.state & Mod1Mask) != 0 || vk == VK_MENU;
    lastPointer = Point{k.x_root, k.y_root};
    // Bit 30: the key was already down (a repeat); bits 0..15 the repeat count.
    const unsigned code = k.keycode & 255u;
    const bool wasDown = code != 0 && (keysDown[code >> 3] & (1u << (code & 7))) != 0;
    // Keycode 0 is the input method's composed text, which no release follows: never held.
    if (code != 0 && press)
        keysDown[code >> 3] = uint8_t(keysDown[code >> 3] | (1u << (code & 7)));
    else if (code != 0)
        keysDown[code >> 3] = uint8_t(keysDown[code >> 3] & ~(1u << (code & 7)));
    if (press)
    {
        Queue(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, wasDown ? intptr_t(0x40000001) : 1);
        for (char16_t unit : text)
            if (unit != 0)
                Queue(target, alt ? WM_SYSCHAR : WM_CHAR, unit, 1);
    }
    else
        Queue(target, alt ? WM_SYSKEYUP : WM_KEYUP, vk, intptr_t(0xC0000001));
}

// ---------------------------------------------------------------- pointer and keyboard

bool X11System::Grab(Handle window)
{
    if (broken.load())
        return true;
    grabSerial = NextRequest(display);
    const int result = XGrabPointer(display, window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                    GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    grabbed = result == GrabSuccess;
    // False when another client holds the pointer.
    return result != AlreadyGrabbed && result != GrabFrozen;
}

void X11System::CaptureLost()
{
    const Handle old = capture;
    capture = 0;
    grabbed = false;
    Queue(old, WM_CAPTURECHANGED, 0, 0);
    LeaveAfterCapture();
}

void X11System::LeaveAfterCapture()
{
    if (tracked == 0 || capture != 0 || !Usable())
        return;
    // A button still down after its press on our window keeps the pointer there (see LeaveNotify).
    if (buttonsHeld > 0 && HeldButtons(translatingInput ? eventState : dispatchingInput ? dispatchState : 0))
        return;
    if (WindowFromPoint(GetCursorPos()) != tracked)
    {
        Queue(tracked, WM_MOUSELEAVE, 0, 0);
        tracked = 0;
    }
}

void X11System::Ungrab()
{
    if (grabbed && !broken.load())
    {
        XUngrabPointer(display, CurrentTime);
        XFlush(display);
    }
    grabbed = false;
}

void X11System::SetCapture(Handle window)
{
    if (!Usable() || Find(window) == nullptr || capture == window)
        return;
    const Handle old = capture;
    capture = window;
    const bool held = Grab(window);
    if (old != 0)
        SendMessage(old, WM_CAPTURECHANGED, 0, static_cast<intptr_t>(window));
    // Another client holds the pointer: no pointer message can reach the capture, so it is lost
    // at once rather than left waiting for a release that goes elsewhere.
    if (!held && capture == window)
        CaptureLost();
}

void X11System::ReleaseCapture()
{
    if (!OnUIThread() || capture == 0)
        return;
    const Handle old = capture;
    capture = 0;
    Ungrab();
    SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    LeaveAfterCapture();
}

Handle X11System::GetCapture() const { return OnUIThread() ? capture : 0; }

Point X11System::GetCursorPos() const
{
    if (!Usable())
        return lastPointer;
    ::Window rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (XQueryPointer(display, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask) == 0)
        return lastPointer;
    return Point{rx, ry};
}

bool X11System::SetCursorPos(Point screenPoint)
{
    if (!Usable())
        return false;
    XWarpPointer(display, None, root, 0, 0, 0, 0, screenPoint.x, screenPoint.y);
    // Some servers (nested or remote ones) ignore warps: only a pointer that is really there counts.
    ::Window rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (XQueryPointer(display, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask) == 0)
        return false;
    lastPointer = Point{rx, ry};
    return rx == screenPoint.x && ry == screenPoint.y;
}

bool X11System::IsKeyDown(uint32_t virtualKey) const
{
    if (!Usable())
        return false;
    ::Window rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    switch (virtualKey)
    {
    case VK_LBUTTON:
    case VK_RBUTTON:
    case VK_MBUTTON:
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    {
        if (dispatchingInput)
            mask = dispatchState;
        else
            XQueryPointer(display, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
        const unsigned bit = virtualKey == VK_LBUTTON   ? Button1Mask
                             : virtualKey == VK_RBUTTON ? Button3Mask
                             : virtualKey == VK_MBUTTON ? Button2Mask
                             : virtualKey == VK_SHIFT   ? ShiftMask
                             : virtualKey == VK_CONTROL ? ControlMask
                                                        : Mod1Mask;
        return (mask & bit) != 0;
    }
    default:
    {
        const unsigned long sym = KeySymFromVirtualKey(virtualKey);
        const KeyCode code = sym != 0 ? XKeysymToKeycode(display, sym) : 0;
        if (code == 0)
            return false;
        char keys[32];
        XQueryKeymap(display, keys);
        return (keys[code / 8] & (1 << (code % 8))) != 0;
    }
    }
}

Handle X11System::WindowFromPoint(Point screenPoint) const
{
    if (!Usable())
        return 0;
    ::Window current = root;
    // Down the mapped children that hold the point; bounded against a tree that changes under us.
    for (int depth = 0; depth < 64; ++depth)
    {
        int x = 0, y = 0;
        ::Window child = None;
        if (XTranslateCoordinates(display, root, current, screenPoint.x, screenPoint.y, &x, &y, &child) == False ||
            child == None)
            break;
        current = child;
    }
    return current != root ? current : 0;
}

void X11System::TrackMouseLeave(Handle window)
{
    if (OnUIThread() && Find(window) != nullptr)
        tracked = window;
}

CursorHandle X11System::CreateCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX, int32_t hotY,
                                     uint8_t alphaThreshold)
{
    if (!Usable() || pixels == nullptr || width <= 0 || height <= 0 || width > 256 || height > 256)
        return 0;
    XcursorImage* image = XcursorImageCreate(width, height);
    if (image == nullptr)
        return 0;
    image->xhot = unsigned(std::clamp(hotX, 0, width - 1));
    image->yhot = unsigned(std::clamp(hotY, 0, height - 1));
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i)
    {
        // Blue-green-red-alpha words are Xcursor's ARGB; it wants the colour premultiplied.
        const uint32_t p = pixels[i];
        const uint32_t a = p >> 24;
        if (a < alphaThreshold || a == 0)
        {
            image->pixels[i] = 0;
            continue;
        }
        auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
        image->pixels[i] = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
    }
    const Cursor cursor = XcursorImageLoadCursor(display, image);
    XcursorImageDestroy(image);
    if (cursor == 0)
        return 0;
    cursors.insert(cursor);
    return cursor;
}

void X11System::DestroyCursor(CursorHandle cursor)
{
    if (!Usable() || cursors.erase(cursor) == 0)
        return;
    if (currentCursor == cursor)
    {
        currentCursor = 0;
        for (const auto& [h, w] : windows)
            DefineCursorOn(h);
    }
    XFreeCursor(display, cursor);
    XFlush(display);
}

void X11System::DefineCursorOn(Handle window)
{
    if (currentCursor != 0)
        XDefineCursor(display, window, currentCursor);
    else
        XUndefineCursor(display, window);
}

void X11System::SetCursor(CursorHandle cursor)
{
    if (!Usable())
        return;
    const CursorHandle next = cursors.count(cursor) != 0 ? cursor : 0;
    if (next == currentCursor)
        return;
    currentCursor = next;
    for (const auto& [h, w] : windows)
        DefineCursorOn(h);
    XFlush(display);
}

}  // namespace KWin
