// KAudioPlugin's edit gestures: which parameters the editor is changing, and the host's begin and
// end around the values it sends.
#include "plugin/KAudioPlugin.h"

bool KAudioPlugin::BeginEdit(int32_t index)
{
    if (index < 0 || index >= GetParameterCount())
        return false;
    {
        KScopedLock hold(editLock_);
        for (int32_t i = 0; i < openEditCount_; ++i)
            if (openEdits_[i].index == index)
            {
                ++openEdits_[i].depth;
                return true;
            }
        if (openEditCount_ >= MaxOpenEdits)
            return false;
        openEdits_[openEditCount_++] = OpenEdit{index, 1};
    }
    if (hostAdapter != nullptr)
        hostAdapter->BeginEdit(index);
    return true;
}

bool KAudioPlugin::EndEdit(int32_t index)
{
    {
        KScopedLock hold(editLock_);
        int32_t i = 0;
        while (i < openEditCount_ && openEdits_[i].index != index)
            ++i;
        if (i == openEditCount_)
            return false;
        if (--openEdits_[i].depth > 0)
            return true;
        openEdits_[i] = openEdits_[--openEditCount_];
    }
    if (hostAdapter != nullptr)
        hostAdapter->EndEdit(index);
    return true;
}

bool KAudioPlugin::IsEditing(int32_t index) const
{
    KScopedLock hold(editLock_);
    for (int32_t i = 0; i < openEditCount_; ++i)
        if (openEdits_[i].index == index)
            return true;
    return false;
}

void KAudioPlugin::EndAllEdits()
{
    // Taken out first: an end the host answers by a new begin starts a gesture of its own.
    int32_t ending[MaxOpenEdits];
    int32_t count = 0;
    {
        KScopedLock hold(editLock_);
        for (int32_t i = 0; i < openEditCount_; ++i)
            ending[count++] = openEdits_[i].index;
        openEditCount_ = 0;
    }
    if (hostAdapter == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
        hostAdapter->EndEdit(ending[i]);
}

void KAudioPlugin::SendValueToHost(int32_t index, double value)
{
    KAudioPluginAdapter* host = hostAdapter;
    if (host == nullptr)
        return;
    // Hosts record a value only inside a gesture. One outside any parameter goes alone: the
    // adapter drops it.
    if (index < 0 || index >= GetParameterCount() || IsEditing(index))
    {
        host->SendAutomation(index, value);
        return;
    }
    host->BeginEdit(index);
    host->SendAutomation(index, value);
    host->EndEdit(index);
}
