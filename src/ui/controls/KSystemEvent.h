// KSystemEvent: the record of one input or notification event handed to the controls. The window
// procedure fills it from the system's messages; controls synthesise a few kinds for one another.
// Passed by reference, owned by the caller, read-only to handlers.
#pragma once

#include <cstdint>

class KControl;

class KSystemEvent
{
public:
    // Kinds 0 to 12 are pointer events, 13 to 15 keyboard events, 16 and above notifications.
    enum Kind : uint32_t
    {
        LeftButtonDown = 0,
        RightButtonDown = 1,
        MiddleButtonDown = 2,
        LeftButtonUp = 3,
        RightButtonUp = 4,
        MiddleButtonUp = 5,
        LeftDoubleClick = 6,
        RightDoubleClick = 7,
        MiddleDoubleClick = 8,
        MouseMove = 9,
        MouseWheel = 10,
        MouseEnter = 11,
        MouseLeave = 12,
        KeyDown = 13,
        KeyUp = 14,
        Character = 15,
        FocusGained = 16,
        FocusLost = 17,
        Activation = 18,
        CollapsedChanged = 19,
        Hidden = 20,
        WindowResult = 21,
    };

    // The modifier bits (the window system's KModifierBits have the same layout); 0x08 and 0x80
    // are never set.
    enum Modifier : uint8_t
    {
        ModifierLeftButton = 0x01,
        ModifierMiddleButton = 0x02,
        ModifierRightButton = 0x04,
        ModifierControl = 0x10,
        ModifierAlt = 0x20,
        ModifierShift = 0x40,
    };

    static constexpr bool IsPointerKind(uint32_t kind) { return kind <= MouseLeave; }
    static constexpr bool IsKeyboardKind(uint32_t kind) { return kind >= KeyDown && kind <= Character; }

    uint32_t kind = 0;
    // The pointer in client coordinates of the root window (key events: the current position).
    int32_t x = 0;
    int32_t y = 0;
    uint8_t modifiers = 0;
    // The Windows virtual-key code (KeyDown, KeyUp).
    uint32_t key = 0;
    // One UTF-16 code unit (Character).
    char16_t character = 0;
    // MouseWheel: 120 per notch, positive away from the user.
    int32_t wheelDelta = 0;
    // Activation: whether the window was activated, and on deactivation the root of our window
    // that receives the focus (none for a foreign window).
    bool activated = false;
    KControl* otherControl = nullptr;
};
