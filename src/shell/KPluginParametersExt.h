// KAudioEffectPluginToAudioPluginAdapter::PluginParametersExt: the product's parameter panel. It
// shows the effect's descriptors as the framework's panel does and passes the user's edits on to
// the host: each edit sends the values of the descriptor's host parameters (its automation
// adapter), and a drag is bracketed by one begin and one end of those parameters, so the host
// records one gesture per drag and a short gesture of its own for a click, a wheel notch or a key.
// Changes the panel receives from the effect (a host's change, seen on the user-interface thread)
// are not sent back: a host playing its automation never sees it come back as a touch.
#pragma once

#include <cstdint>

#include "core/KList.h"
#include "core/KString.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "ui/editors/KPluginParameters.h"

class KAudioEffectPluginToAudioPluginAdapter::PluginParametersExt : public KPluginParameters
{
public:
    static constexpr int32_t BucketCount = 8;

    // [user-interface] A panel for the effect of owner (not owned; it outlives the panel).
    PluginParametersExt(KControl* parent, const KString& id, bool scrollable,
                        KAudioEffectPluginToAudioPluginAdapter* owner);
    // [user-interface] Ends every open gesture, then unbinds.
    ~PluginParametersExt() override;
    PluginParametersExt(const PluginParametersExt&) = delete;
    PluginParametersExt& operator=(const PluginParametersExt&) = delete;

    // [user-interface] Binds the owner's effect (advanced: as the "Advanced settings" panel) and
    // fills the adapter table from the owner's parameter index; nothing without an effect.
    void Bind(bool advanced = false);
    // [user-interface] Ends every open gesture, empties the adapter table and unbinds.
    void Unbind();

    // [user-interface] A user's edit of descriptor index: its adapter sends all its values to the
    // host. A refresh from the effect sends nothing.
    void ParameterChangedHook(int32_t index) override;
    // [user-interface] A drag of descriptor index's control began or ended: the edit of the
    // adapter's host parameters begins or ends. An end without its begin changes nothing.
    void ParameterGestureHook(int32_t index, bool begin) override;

    // [user-interface] The host automation adapter of descriptor index, or null.
    KAutomationAdapter* FindAdapter(int32_t index) const;
    // [user-interface] Descriptors with adapters in the table.
    int32_t GetAdapterEntryCount() const;
    // [user-interface] Drags whose gesture is open now.
    int32_t GetOpenGestureCount() const { return gestures_.Count(); }
    // [user-interface] Ends every open gesture (the host hears each end).
    void EndAllGestures();
    KAudioEffectPluginToAudioPluginAdapter* GetOwner() const { return owner_; }

private:
    struct AdapterEntry
    {
        int32_t index = 0;
        KAutomationAdapter* adapter = nullptr;
    };
    struct OpenGesture
    {
        int32_t index = 0;
        KAutomationAdapter* adapter = nullptr;
        int32_t depth = 0;
    };

    void FillAdapterTable();
    void EmptyAdapterTable();
    // The position of index in its bucket, or where it would go (found tells which).
    int32_t Search(const KList<AdapterEntry>& bucket, int32_t index, bool& found) const;
    int32_t FindGesture(int32_t index) const;
    // The host's edit of every host parameter of the adapter.
    void BeginHostEdits(KAutomationAdapter* adapter);
    void EndHostEdits(KAutomationAdapter* adapter);

    KAudioEffectPluginToAudioPluginAdapter* owner_;
    KList<AdapterEntry> adapters_[BucketCount];
    KList<OpenGesture> gestures_;
};
