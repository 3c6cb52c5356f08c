#pragma once
// Base of a VST 2.4 plug-in editor. The effect's dispatcher forwards the editor opcodes here; an
// effect owns at most one editor and deletes it with itself.
#include "platform/vst2/KVST2Abi.h"

namespace KVst2
{

class AudioEffect;

// A key as the host hands it with effEditKeyDown / effEditKeyUp.
struct VstKeyCode
{
    VstInt32 character = 0;      // ASCII character, 0 when only a virtual key is given
    unsigned char virt = 0;      // VstVirtualKey, 0 when none
    unsigned char modifier = 0;  // VstModifierKey bits
};

class AEffEditor
{
public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    virtual AudioEffect* getEffect() { return effect; }

    // [user-interface] Store a pointer to a rectangle that stays valid after the call. May come before open.
    virtual bool getRect(ERect** rect)
    {
        (void)rect;
        return false;
    }

    // [user-interface] ptr carries the host's X11 Window id (an integer in the pointer), not a pointer to it.
    // The base only records the window; a derived editor calls it and answers whether it opened.
    virtual bool open(void* ptr)
    {
        systemWindow = ptr;
        return false;
    }

    // [user-interface]
    virtual void close() { systemWindow = nullptr; }

    virtual bool isOpen() { return systemWindow != nullptr; }  // [user-interface]

    // [user-interface & editor open] Periodic; the only chance to pump our own X connection under VST 2.4.
    virtual void idle() {}

    // [user-interface & editor open] True only when the key was used.
    virtual bool onKeyDown(VstKeyCode& keyCode)
    {
        (void)keyCode;
        return false;
    }
    // [user-interface & editor open] As onKeyDown.
    virtual bool onKeyUp(VstKeyCode& keyCode)
    {
        (void)keyCode;
        return false;
    }

    // [user-interface]
    virtual bool setKnobMode(VstInt32 mode)
    {
        (void)mode;
        return false;
    }

    // [user-interface & editor open] True only when the wheel was used.
    virtual bool onWheel(float distance)
    {
        (void)distance;
        return false;
    }

protected:
    AudioEffect* effect = nullptr;
    void* systemWindow = nullptr;  // the host window handed to open
};

}  // namespace KVst2
