#pragma once
// KPeakMeterItem: one meter of the level-meter group: a caption on top, up to eight channel bars
// side by side and a button below that shows the maximum since the last reset. The kinds differ
// in their ballistics and scales: KPeakMeterPeak shows peaks on the square-root amplitude scale,
// KPeakMeterGainReduction shows gain reduction hanging from the top on the same scale, and
// KPeakMeterGainReductionLog on a dB scale down to a range. The group (KPeakMeter) names them
// Item, PeakMeter, GainReductionMeter and GainReductionMeterLogarithmic.
//
// The audio thread feeds the items (ProcessPeak, ProcessSamples) and the editor refreshes their
// bars and texts (Refresh); they share only lock-free values (KPeakMeterBallistics).
#include <atomic>
#include <cstdint>

#include "core/KEvent.h"
#include "equalizer/KPeakMeterBallistics.h"
#include "ui/controls/KBarMeter.h"
#include "ui/controls/KPanel.h"

class KButton;
class KMenu;
class KPeakMeterItem;
class KSystemEvent;

// What an item asks of the group that adopted it.
class KPeakMeterOwner
{
public:
    virtual ~KPeakMeterOwner() = default;
    // [user-interface] Fills an item's channel menu; the commands are first shown channels.
    virtual void BuildChannelMenu(KMenu* menu) = 0;
    // [user-interface] The menu's choice (KMenuCore::NoCommand when nothing was chosen).
    virtual void OnChannelMenuItem(int32_t command) = 0;
    // [user-interface] Every item's maximum cleared, then the whole panel repainted.
    virtual void ResetAllMaxima() = 0;
    // [user-interface] An item deleted with its parent's tree leaves its slot.
    virtual void ItemGone(KPeakMeterItem* item) = 0;
};

class KPeakMeterItem : public KPanel
{
public:
    static constexpr int32_t MaxChannels = KPeakMeterBallistics::MaxChannels;
    static constexpr const char* MaximumButtonId = "Content";
    static constexpr const char* BarIdPrefix = "Channel";
    // The maximum button's size.
    static constexpr int32_t ButtonWidth = 32;
    static constexpr int32_t ButtonHeight = 16;

    // [user-interface] The item under the parent, its id the caption: a "name" label on top
    // when the caption is not empty, the maximum button "Content" at the bottom and the bars
    // "Channel0" to "Channel7" between them, all eight shown until SetChannelCount says otherwise.
    KPeakMeterItem(KControl* parent, const KString& caption);
    ~KPeakMeterItem() override;

    // [user-interface] The caption label ("name", docked at the top) that the item and the axes
    // put above their scales; nothing for an empty caption. The label made, or null.
    static KControl* CreateCaption(KControl* parent, const KString& caption);

    KPeakMeterOwner* GetOwner() const { return owner_; }
    void SetOwner(KPeakMeterOwner* owner) { owner_ = owner; }

    // ------------------------------------------------------------ the item's operations
    // [any thread] The maximum readout starts again from 0.
    virtual void ResetMaximum();
    // [user-interface] With an owner: a new empty menu replaces the previous one (deleted), the
    // owner fills it, and when it has entries it is shown at the pointer for the control; its
    // choice goes to the owner. Without an owner nothing happens.
    virtual void ShowChannelMenu(KControl* control);
    // [any thread] The ballistics of every channel from the rate (borrowed; null changes
    // nothing). The group's rate is handed over this way.
    virtual void SetSampleRate(const double* rate);
    // [any thread] The number of channels shown, stored as given (UpdateChannelVisibility uses it).
    virtual void SetChannelCount(int32_t count) { shownChannels_.store(count, std::memory_order_relaxed); }
    // [user-interface] The bars below the count shown, the others hidden, the sizes measured again.
    virtual void UpdateChannelVisibility();
    // [any thread] Levels and holds cleared; the kinds say whether the maximum goes too.
    virtual void ResetLevels() {}
    // The readout of a maximum.
    virtual KString FormatValue(double value) const;
    // [audio] One block's peak of a channel (bar index) over n samples; ignored by the plain item.
    virtual void ProcessPeak(int32_t /*channel*/, double /*value*/, int32_t /*samples*/) {}
    // [audio] The largest absolute sample of the block, then ProcessPeak.
    virtual void ProcessSamples(int32_t channel, const float* samples, int32_t count);
    // [audio] A second input that no kind shows.
    virtual void ProcessSecondaryPeak(int32_t /*channel*/, double /*value*/, int32_t /*samples*/) {}
    virtual void ProcessSecondarySamples(int32_t channel, const float* samples, int32_t count);
    // [user-interface] The bars from the shared values (in the kinds), then the readout. Hides
    // KControl::Refresh, which an item never needs.
    virtual void Refresh() { UpdateText(); }

    // [user-interface] The maximum button's text := FormatValue(maximum), or a compact form of it
    // when that is wider than the button; set only when it changes.
    void UpdateText();
    // A shorter form of a readout: minus infinity for silence, a number rounded to at most the
    // decimals (other texts as they are).
    static KString CompactReadout(const KString& text, int32_t decimals);
    // [user-interface] The maximum button's click: without Ctrl every item of the owner is reset
    // (and the panel repainted); with Ctrl, or without an owner, only this one.
    void OnMaximumClicked(KOnClickParams* params);

    // ------------------------------------------------------------ inspection
    int32_t GetChannelCount() const { return shownChannels_.load(std::memory_order_relaxed); }
    const double* GetSampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
    int32_t GetVisibilityUpdates() const { return visibilityUpdates_; }
    KMenu* GetChannelMenu() const { return menu_; }
    KButton* GetMaximumButton() const { return button_; }
    KControl* GetCaptionLabel() const { return caption_; }
    KBarMeter* GetBar(int32_t index) const { return index >= 0 && index < MaxChannels ? bars_[index] : nullptr; }
    const KPeakMeterBallistics& GetBallistics() const { return ballistics_; }
    double GetMaximum() const { return ballistics_.GetMaximum(); }
    // The bar values and hold markers that the bars paint (as of the last Refresh).
    double GetBarValue(int32_t index) const { return barValues_[Index(index)].load(std::memory_order_relaxed); }
    double GetHoldValue(int32_t index) const { return holdValues_[Index(index)].load(std::memory_order_relaxed); }

protected:
    static int32_t Index(int32_t channel) { return channel < 0 || channel >= MaxChannels ? 0 : channel; }
    // [user-interface] Writes a bar's value and hold marker where they differ and repaints the
    // bar then; true when something changed.
    bool SetBar(int32_t index, double value, double hold);
    // [user-interface] The bar's two ranges, bound to its value and marker (owned by the bar).
    void BindRanges(int32_t index, KBarMeter::RangeBase* bar, bool barFromValue, KBarMeter::RangeBase* hold);
    KBarMeter::RangeBase* GetBarRange(int32_t index) const { return barRanges_[Index(index)]; }
    KBarMeter::RangeBase* GetHoldRange(int32_t index) const { return holdRanges_[Index(index)]; }

    KPeakMeterBallistics ballistics_;

private:
    // The bars and the maximum button: a right click on either opens the channel menu.
    class Bar;
    class MaximumButton;
    void OnChannelMenuClosed(KOnNotifyParams* params);

    KControl* caption_ = nullptr;
    KButton* button_ = nullptr;
    KBarMeter* bars_[MaxChannels] = {};
    KBarMeter::RangeBase* barRanges_[MaxChannels] = {};
    KBarMeter::RangeBase* holdRanges_[MaxChannels] = {};
    std::atomic<double> barValues_[MaxChannels];
    std::atomic<double> holdValues_[MaxChannels];
    std::atomic<int32_t> shownChannels_{MaxChannels};
    std::atomic<const double*> sampleRate_{nullptr};
    KPeakMeterOwner* owner_ = nullptr;
    KMenu* menu_ = nullptr;
    int32_t visibilityUpdates_ = 0;
};

// Peaks: the bar rises to the fourth root of the level (the square-root amplitude scale of the dB
// axis), the hold marker sits at the square root of the held peak; the colour turns at 0.9.
class KPeakMeterPeak : public KPeakMeterItem
{
public:
    static constexpr double ColorSplit = 0.9;

    // [user-interface]
    KPeakMeterPeak(KControl* parent, const KString& caption);

    // [any thread] Levels, holds and the maximum cleared.
    void ResetLevels() override;
    // [audio]
    void ProcessPeak(int32_t channel, double value, int32_t samples) override;
    // [user-interface]
    void Refresh() override;
};

// Gain reduction: fed gain factors, the bar hangs from the top down to sqrt(1 - sqrt(level)) in
// the colour of the style's index; the readout is the deepest gain.
class KPeakMeterGainReduction : public KPeakMeterItem
{
public:
    // [user-interface]
    KPeakMeterGainReduction(KControl* parent, const KString& caption, int32_t colorIndex);

    // [any thread] Levels and holds cleared; the maximum readout stays.
    void ResetLevels() override;
    // The gain of the deepest reduction.
    KString FormatValue(double value) const override;
    // [audio] value is the channel's gain factor.
    void ProcessPeak(int32_t channel, double value, int32_t samples) override;
    // [user-interface]
    void Refresh() override;

protected:
    // [user-interface] The bar and marker positions; a bar or marker at the top (no reduction)
    // is not painted at all.
    void ShowReduction(int32_t index, double value, double hold);
};

// Gain reduction on a dB scale from the range (negative, the bottom) up to 0 dB (the top).
class KPeakMeterGainReductionLog : public KPeakMeterGainReduction
{
public:
    // [user-interface]
    KPeakMeterGainReductionLog(KControl* parent, const KString& caption, double rangeDb, int32_t colorIndex);

    double GetRange() const { return range_; }
    // [user-interface]
    void Refresh() override;

private:
    double range_;
};
