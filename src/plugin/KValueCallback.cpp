#include "plugin/KValueCallback.h"

void KInvokeValueCallback(const KValueCallback& notifier, int32_t value)
{
    if (notifier.function == nullptr)
        return;
    KPluginCallArgs record;
    record.SetValue(0, value);
    notifier.function(notifier.userWord, KValueCallback::RequestValue, &record);
}
