#pragma once
// KEffectMetersPanel: the "Meters" panel of the effect editor. It builds the level-meter group
// over the adapter's channels (a dB axis, "In", "Side" when the effect takes a side-chain, "Out",
// then either a second dB axis or, when the effect reports gain reduction, the logarithmic axis
// and "R") and binds itself as the adapter's meter panel, so that every processed block feeds it.
// The audio thread only writes the items' shared values; the bars and readouts are refreshed on
// the editor side (RefreshMeters, from the adapter's ProcessUpdate), never on the audio thread.
#include <cstdint>

#include "equalizer/KPeakMeter.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "ui/controls/KPanel.h"

class KEffectMetersPanel : public KPanel
{
public:
    using Group = KPeakMeter<4, 8, 1, 1, 0, 32, 32>;
    static constexpr const char* PanelId = "Meters";
    static constexpr double ReductionRangeDb = -20.0;
    static constexpr int32_t ReductionColor = 1;

    // [user-interface] Builds the panel under the parent for the adapter's current channels and
    // rate and binds it to the adapter. The adapter must outlive the panel.
    KEffectMetersPanel(KControl* parent, KAudioEffectPluginToAudioPluginAdapter& adapter);
    // [user-interface] Unbinds first (waiting for a running block), so no block reaches a meter
    // that is going.
    ~KEffectMetersPanel() override;
    KEffectMetersPanel(const KEffectMetersPanel&) = delete;
    KEffectMetersPanel& operator=(const KEffectMetersPanel&) = delete;

    Group& GetGroup() { return group_; }
    KAdapterMeterPanel& GetBinding() { return binding_; }
    KControl* GetLeftAxis() const { return leftAxis_; }
    KControl* GetRightAxis() const { return rightAxis_; }

    // [user-interface] The bars and readouts from the values the blocks left.
    void RefreshMeters() { group_.RefreshAll(); }

private:
    // The group as the adapter's meters see it: a new first shown channel reaches the feeding.
    class MeterGroup : public Group
    {
    public:
        explicit MeterGroup(KAudioEffectPluginToAudioPluginAdapter& adapter) : adapter_(adapter) {}
        void OnChannelMenuItem(int32_t command) override;

    private:
        KAudioEffectPluginToAudioPluginAdapter& adapter_;
    };

    // One item as the adapter's meter.
    class Meter : public KAdapterMeter
    {
    public:
        void SetVisibleChannels(int32_t count) override;
        void SetSampleRate(double rate) override;
        void ResetHeldValues() override;
        void ShowChannels(int32_t used) override;
        void TakePeak(int32_t position, double value, int32_t sampleCount) override;
        void TakeSamples(int32_t position, const float* samples, int32_t sampleCount) override;
        // The audio thread's refresh after each block: the editor side refreshes instead.
        void RefreshValues() override {}

        KEffectMetersPanel* panel = nullptr;
        KPeakMeterItem* item = nullptr;
    };

    class Binding : public KAdapterMeterPanel
    {
    public:
        KAdapterMeter* GetMeter(int32_t which) override;
        // [any thread] Blocks ask for a repaint; the editor's refresh repaints what changed.
        void Invalidate() override {}
        void Relayout() override;
        void RefreshFromEditor() override;

        KEffectMetersPanel* panel = nullptr;
    };

    // [any thread & processing lock held] The group follows the adapter's channel count and keeps
    // the adapter's first shown channel inside it.
    void FollowChannelCount();

    KAudioEffectPluginToAudioPluginAdapter& adapter_;
    MeterGroup group_;
    Meter meters_[KAdapterMeterPanel::MeterCount];
    Binding binding_;
    KControl* leftAxis_ = nullptr;
    KControl* rightAxis_ = nullptr;
};
