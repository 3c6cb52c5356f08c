#pragma once
// KPeakMeter: the level-meter group of the editor. It keeps up to Items meter items side by side
// and the settings they share (the plug-in's channel count, the window of at most Channels of them
// that the bars show, the sample rate), creates its meters, fills the channel menu that an item
// shows on a right click, and refreshes the items from the editor side. The items' ballistics,
// bars and texts are KPeakMeterItem's (KPeakMeterItem.h); the dB scales are KPeakMeterAxis.h's.
//
// The audio side calls the items directly (ProcessPeak, ProcessSamples); nothing here locks.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/KEvent.h"
#include "core/KException.h"
#include "equalizer/KPeakMeterAxis.h"
#include "equalizer/KPeakMeterItem.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMenuItem.h"
#include "ui/window/style/KStyleNames.h"

template <int32_t Items, int32_t Channels, int32_t... Layout>
class KPeakMeter : public KEventTarget, public KPeakMeterOwner
{
    static_assert(Channels > 0 && Channels <= KPeakMeterItem::MaxChannels, "an item has at most eight bars");

public:
    static constexpr int32_t ItemCount = Items;
    static constexpr int32_t MaxShownChannels = Channels;

    using Item = KPeakMeterItem;
    using PeakMeter = KPeakMeterPeak;
    using GainReductionMeter = KPeakMeterGainReduction;
    using GainReductionMeterLogarithmic = KPeakMeterGainReductionLog;
    using AxisBase = KPeakMeterAxisBase;
    using AxisdB = KPeakMeterAxisdB;
    using AxisdBLogarithmic = KPeakMeterAxisdBLog;

    KPeakMeter() = default;
    ~KPeakMeter() override
    {
        // The items belong to their parents' trees; they must not reach a dead group.
        for (Item*& item : items_)
            if (item != nullptr)
                item->SetOwner(nullptr);
    }
    KPeakMeter(const KPeakMeter&) = delete;
    KPeakMeter& operator=(const KPeakMeter&) = delete;

    // [user-interface] A new meter under the parent, stored at the slot, owned by the group and
    // given the shared settings before its channels are shown. A slot outside the group makes
    // nothing and answers null; an item already in the slot is released from the group.
    PeakMeter* CreatePeakMeter(KControl* parent, int32_t index, const KString& name)
    {
        if (index < 0 || index >= Items)
            return nullptr;
        return Adopt(new PeakMeter(parent, name), index);
    }
    // [user-interface] The same for a gain-reduction meter on a dB scale down to rangeDb.
    GainReductionMeterLogarithmic* CreateGainReductionMeterLogarithmic(KControl* parent, int32_t index,
                                                                       const KString& name, double rangeDb,
                                                                       int32_t colorIndex)
    {
        if (index < 0 || index >= Items)
            return nullptr;
        return Adopt(new GainReductionMeterLogarithmic(parent, name, rangeDb, colorIndex), index);
    }

    // [user-interface] With more channels than bars: one row per window of shown channels,
    // "Show channels 1 & 2 & ..." with a ticked box on the current one; its command is the
    // window's first channel. Nothing when every channel is shown.
    void BuildChannelMenu(KMenu* menu) override
    {
        if (menu == nullptr)
            return;
        for (const ChannelMenuRow& row : ChannelMenuRows(channelCount_, shownChannels_, firstShownChannel_))
            menu->AddItem(new KMenuItem(row.caption, row.icon, row.command));
    }
    // One row of the channel menu.
    struct ChannelMenuRow
    {
        KString caption;
        int32_t icon;
        int32_t command;
    };
    // The rows for count channels, shown at once, the window starting at first.
    static std::vector<ChannelMenuRow> ChannelMenuRows(int32_t count, int32_t shown, int32_t first)
    {
        std::vector<ChannelMenuRow> rows;
        if (count <= shown || shown <= 0)
            return rows;
        for (int32_t s = 0; s + shown <= count; ++s)
        {
            std::string caption = "Show channels ";
            for (int32_t c = 0; c < shown; ++c)
                caption += (c > 0 ? " & " : "") + std::to_string(s + c + 1);
            rows.push_back({KTranslate(KString::FromUTF8(caption.c_str())),
                            s == first ? KStdIconCheckBoxOn : KStdIconCheckBoxOff, s});
        }
        return rows;
    }
    // [user-interface] The menu's choice: a channel inside the count becomes the first shown one.
    void OnChannelMenuItem(int32_t command) override
    {
        if (command >= 0 && command < channelCount_)
            firstShownChannel_ = command;
    }
    // [user-interface] Every item's maximum cleared, then the panel repainted.
    void ResetAllMaxima() override
    {
        for (Item* item : items_)
            if (item != nullptr)
            {
                item->ResetMaximum();
                item->UpdateText();
            }
        if (panel_ != nullptr)
            panel_->Invalidate();
    }

    // [any thread] The plug-in's channel count: the first shown channel stays inside it, at most
    // MaxShownChannels are shown, and every item gets the count, the rate and the group.
    void SetChannelCount(int32_t count)
    {
        SetChannelCountField(count);
        firstShownChannel_ = std::max(0, std::min(firstShownChannel_, channelCount_ - Channels));
        for (Item* item : items_)
            if (item != nullptr)
            {
                item->SetChannelCount(shownChannels_);
                item->SetSampleRate(&sampleRate_);
                item->SetOwner(this);
            }
    }
    // [any thread] The rate of every item's ballistics.
    void ApplySampleRate(double rate)
    {
        sampleRate_ = rate;
        for (Item* item : items_)
            if (item != nullptr)
                item->SetSampleRate(&sampleRate_);
    }
    // [user-interface] While the panel is shown: every item's bars and readout from the shared
    // values; the bars that changed repaint.
    void RefreshAll()
    {
        if (!IsPanelShown())
            return;
        for (Item* item : items_)
            if (item != nullptr)
                item->Refresh();
    }
    // [user-interface] While the panel is shown: every item shows the bars of its count, then the
    // panel is laid out again.
    void UpdateAllChannelVisibility()
    {
        if (!IsPanelShown())
            return;
        for (Item* item : items_)
            if (item != nullptr)
                item->UpdateChannelVisibility();
        panel_->SetMinimalSizesDetectedFlag(false);
        panel_->UpdateLayout();
        panel_->Invalidate();
    }

    // The control that holds the items (none: the group is not shown).
    void SetPanel(KControl* panel) { panel_ = panel; }
    KControl* GetPanel() const { return panel_; }
    bool IsPanelShown() const { return panel_ != nullptr && panel_->IsReallyVisible(); }

    Item* GetItem(int32_t index) const { return index >= 0 && index < Items ? items_[index] : nullptr; }
    int32_t GetChannelCount() const { return channelCount_; }
    int32_t GetShownChannels() const { return shownChannels_; }
    int32_t GetFirstShownChannel() const { return firstShownChannel_; }
    double GetSampleRate() const { return sampleRate_; }
    void SetSampleRate(double rate) { sampleRate_ = rate; }
    // The channels of the plug-in: at most MaxShownChannels of them are shown at once.
    void SetChannelCountField(int32_t count)
    {
        channelCount_ = count < 0 ? 0 : count;
        shownChannels_ = channelCount_ < Channels ? channelCount_ : Channels;
    }

protected:
    // An item deleted with its parent's tree leaves its slot.
    void ItemGone(Item* item) override
    {
        for (Item*& slot : items_)
            if (slot == item)
                slot = nullptr;
    }

private:
    template <class T>
    T* Adopt(T* meter, int32_t index)
    {
        if (items_[index] != nullptr)
            items_[index]->SetOwner(nullptr);
        items_[index] = meter;
        meter->SetOwner(this);
        meter->SetChannelCount(shownChannels_);
        meter->SetSampleRate(&sampleRate_);
        meter->UpdateChannelVisibility();
        return meter;
    }

    Item* items_[Items] = {};
    KControl* panel_ = nullptr;
    int32_t channelCount_ = 0;
    int32_t shownChannels_ = 0;
    int32_t firstShownChannel_ = 0;
    double sampleRate_ = 44100.0;
};
