// A plain function that a control's owner registers to hear of a chosen item, next to the
// control's ordinary event. The control keeps a KValueCallback and reports through
// KInvokeValueCallback after its own handling.
#pragma once

#include <cstdint>

#include "plugin/KPlugin.h"

struct KValueCallback
{
    // Request code of a reported value.
    static constexpr int32_t RequestValue = 4;

    // Called as function(userWord, RequestValue, record) with the value in slot 0 of the
    // record; the other three slots are empty and nothing in the record is owned.
    using Function = intptr_t (*)(int32_t userWord, int32_t request, KPluginCallArgs* args);

    Function function = nullptr;
    int32_t userWord = 0;
};

// [user-interface] Reports value to the notifier's function; does nothing without one. The
// record lives on the stack for the call only, so it is released also when the function
// throws (the exception goes on to the caller).
void KInvokeValueCallback(const KValueCallback& notifier, int32_t value);
