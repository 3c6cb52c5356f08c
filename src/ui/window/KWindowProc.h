#pragma once
// KWindowProc: the window procedure of every system window the window system makes. It finds the
// control the window shows (the window's user data), turns the layer's messages into events and
// control calls, paints the window from its back buffer, carries the window system's private
// messages and, after a message outside every counted window operation, runs the work queued for
// the user-interface thread.
#include <cstdint>

#include "platform/window/KWinSystem.h"

class KWindowSystemMSWindows;

// [user-interface] The layer calls it for every message of our windows; nothing escapes it.
intptr_t KWindowProc(KWin::Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) noexcept;

// [user-interface] A window system serves its windows through the procedure from its
// construction to its destruction; the newest one whose layer made a window answers for it.
void KWindowProcAttach(KWindowSystemMSWindows* system);
void KWindowProcDetach(KWindowSystemMSWindows* system) noexcept;
