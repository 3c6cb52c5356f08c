#include "shell/KPluginParametersExt.h"

#include "core/KException.h"

using Ext = KAudioEffectPluginToAudioPluginAdapter::PluginParametersExt;

Ext::PluginParametersExt(KControl* parent, const KString& id, bool scrollable,
                         KAudioEffectPluginToAudioPluginAdapter* owner)
    : KPluginParameters(parent, id, scrollable), owner_(owner)
{
}

Ext::~PluginParametersExt()
{
    // The base destructor unbinds too, but the host must hear the end of a drag that the panel's
    // going cuts short, and the table must not outlive the adapters it points to.
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::PluginParametersExt::~PluginParametersExt", [&] { Unbind(); });
}

void Ext::Bind(bool advanced)
{
    KPlugin* effect = owner_ != nullptr ? owner_->effect : nullptr;
    if (effect == nullptr)
    {
        Unbind();
        return;
    }
    if (GetPlugin() == effect)
        return;
    EndAllGestures();
    EmptyAdapterTable();
    // The table is there before the controls exist: no edit ever finds it empty.
    FillAdapterTable();
    SetPlugin(effect, advanced);
}

void Ext::Unbind()
{
    EndAllGestures();
    EmptyAdapterTable();
    SetPlugin(nullptr, false);
}

void Ext::FillAdapterTable()
{
    if (owner_ == nullptr)
        return;
    for (const auto& [index, adapter] : owner_->parameterIndex)
    {
        if (adapter == nullptr || index < 0)
            continue;
        KList<AdapterEntry>& bucket = adapters_[index & (BucketCount - 1)];
        bool found = false;
        const int32_t at = Search(bucket, index, found);
        if (found)
            bucket[at].adapter = adapter;
        else
            bucket.Insert(at, AdapterEntry{index, adapter});
    }
}

void Ext::EmptyAdapterTable()
{
    for (KList<AdapterEntry>& bucket : adapters_)
        bucket.Clear();
}

int32_t Ext::Search(const KList<AdapterEntry>& bucket, int32_t index, bool& found) const
{
    int32_t low = 0, high = bucket.Count();
    while (low < high)
    {
        const int32_t middle = low + (high - low) / 2;
        if (bucket[middle].index < index)
            low = middle + 1;
        else
            high = middle;
    }
    found = low < bucket.Count() && bucket[low].index == index;
    return low;
}

KAutomationAdapter* Ext::FindAdapter(int32_t index) const
{
    if (index < 0)
        return nullptr;
    const KList<AdapterEntry>& bucket = adapters_[index & (BucketCount - 1)];
    bool found = false;
    const int32_t at = Search(bucket, index, found);
    return found ? bucket[at].adapter : nullptr;
}

int32_t Ext::GetAdapterEntryCount() const
{
    int32_t count = 0;
    for (const KList<AdapterEntry>& bucket : adapters_)
        count += bucket.Count();
    return count;
}

void Ext::ParameterChangedHook(int32_t index)
{
    KPluginParameters::ParameterChangedHook(index);
    // The host knows a value it set itself: sending it back would record it as the user's.
    if (IsRefreshing())
        return;
    KAutomationAdapter* adapter = FindAdapter(index);
    if (adapter == nullptr)
        return;
    // A drag whose gesture the plug-in ended meanwhile (the host closed the editor) goes on in a
    // gesture of its own.
    const int32_t open = FindGesture(index);
    if (open >= 0 && owner_ != nullptr && !owner_->IsEditing(adapter->GetFirstIndex()))
        BeginHostEdits(adapter);
    adapter->SendAllAutomation();
}

void Ext::ParameterGestureHook(int32_t index, bool begin)
{
    KPluginParameters::ParameterGestureHook(index, begin);
    const int32_t open = FindGesture(index);
    if (!begin)
    {
        if (open < 0)
            return;
        OpenGesture& gesture = gestures_[open];
        if (--gesture.depth > 0)
            return;
        KAutomationAdapter* adapter = gesture.adapter;
        gestures_.RemoveAt(open);
        EndHostEdits(adapter);
        return;
    }
    if (open >= 0)
    {
        OpenGesture& gesture = gestures_[open];
        // The plug-in ended every edit meanwhile (the host closed the editor during the drag):
        // this begin starts a gesture afresh, which its end ends.
        if (owner_ == nullptr || owner_->IsEditing(gesture.adapter->GetFirstIndex()))
        {
            ++gesture.depth;
            return;
        }
        gesture.depth = 1;
        BeginHostEdits(gesture.adapter);
        return;
    }
    KAutomationAdapter* adapter = FindAdapter(index);
    if (adapter == nullptr)
        return;
    gestures_.Add(OpenGesture{index, adapter, 1});
    BeginHostEdits(adapter);
}

int32_t Ext::FindGesture(int32_t index) const
{
    for (int32_t i = 0; i < gestures_.Count(); ++i)
        if (gestures_[i].index == index)
            return i;
    return -1;
}

void Ext::EndAllGestures()
{
    // Taken out first: an end the host answers with a new begin starts a gesture of its own.
    while (!gestures_.IsEmpty())
    {
        const OpenGesture gesture = gestures_.Last();
        gestures_.RemoveAt(gestures_.Count() - 1);
        EndHostEdits(gesture.adapter);
    }
}

void Ext::BeginHostEdits(KAutomationAdapter* adapter)
{
    if (owner_ == nullptr || adapter == nullptr)
        return;
    for (int32_t i = 0; i < adapter->GetCount(); ++i)
        owner_->BeginEdit(adapter->GetFirstIndex() + i);
}

void Ext::EndHostEdits(KAutomationAdapter* adapter)
{
    if (owner_ == nullptr || adapter == nullptr)
        return;
    for (int32_t i = 0; i < adapter->GetCount(); ++i)
        // False when the plug-in ended it already (the editor closed): nothing to tell then.
        owner_->EndEdit(adapter->GetFirstIndex() + i);
}
