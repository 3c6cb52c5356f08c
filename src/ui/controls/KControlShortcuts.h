// KOnKeyboardShortcut: the keyboard shortcuts of a control. Each bound handler carries its key, a
// modifier mask with a match mode, a pass (1: preview, tried on the way down the focus path; 0:
// normal, tried on the way back up) and two user words. A matching key down posts one record to
// every matching handler, each with its own user words; the handlers run later on the
// user-interface thread when the event processor runs its queue.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/KEvent.h"

class KControl;

struct KOnKeyboardShortcutParams : KEventParams
{
    KControl* sender = nullptr;
    uint32_t key = 0;
    // The modifier bits with the three button bits cleared.
    uint8_t modifiers = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint8_t pass = 0;
    uint32_t userWord1 = 0;
    uint32_t userWord2 = 0;
};

class KOnKeyboardShortcut
{
public:
    // Match modes: the modifiers must contain the mask, or equal it exactly.
    static constexpr uint8_t MatchContains = 1;
    static constexpr uint8_t MatchExactly = 0;
    // Passes.
    static constexpr uint8_t PassPreview = 1;
    static constexpr uint8_t PassNormal = 0;
    // The button bits, never part of a shortcut.
    static constexpr uint8_t ButtonBits = 0x07;

    struct Shortcut
    {
        uint32_t key = 0;
        uint8_t mask = 0;
        uint8_t matchMode = MatchExactly;
        uint8_t pass = PassNormal;
        uint32_t userWord1 = 0;
        uint32_t userWord2 = 0;

        bool Matches(uint32_t pressed, uint8_t modifiers, uint8_t inPass) const;
    };

    KOnKeyboardShortcut() = default;
    KOnKeyboardShortcut(const KOnKeyboardShortcut&) = delete;
    KOnKeyboardShortcut& operator=(const KOnKeyboardShortcut&) = delete;

    // [any thread] Binds target->method under the shortcut; a null target or method binds nothing.
    template <class T, class C, class R>
    void AddHandler(T* target, R (C::*method)(KOnKeyboardShortcutParams*), const Shortcut& shortcut)
    {
        if (!target || !method)
            return;
        auto binding = std::make_unique<Binding>();
        binding->shortcut = shortcut;
        binding->event.AddHandler(target, method);
        std::lock_guard<std::mutex> hold(lock_);
        bindings_.push_back(std::move(binding));
    }

    // [user-interface] Posts a record to every handler whose shortcut matches the key, the
    // modifiers (button bits are ignored) and the pass; true when one was posted.
    bool Offer(KControl* sender, uint32_t key, uint8_t modifiers, int32_t x, int32_t y, uint8_t pass);
    // [any thread] Whether a bound shortcut matches; nothing is posted.
    bool Matches(uint32_t key, uint8_t modifiers, uint8_t pass) const;
    // [any thread]
    int32_t GetHandlerCount() const;

private:
    struct Binding
    {
        Shortcut shortcut;
        KEvent<KOnKeyboardShortcutParams> event;
    };
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<Binding>> bindings_;
};
