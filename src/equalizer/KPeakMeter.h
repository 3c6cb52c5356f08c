#pragma once
// KPeakMeter: the level-meter group of the editor. It keeps up to Items meter items side by side
// and the settings they share (the shown channel count and the sample rate), creates its meters
// and fills the channel menu that an item shows on a right click. The items' ballistics, bars and
// texts come with the meter items themselves.
#include <cstdint>

#include "core/KEvent.h"
#include "ui/controls/KPanel.h"
#include "ui/lists/KMenu.h"

template <int32_t Items, int32_t Channels, int32_t... Layout>
class KPeakMeter : public KEventTarget
{
public:
    static constexpr int32_t ItemCount = Items;
    static constexpr int32_t MaxShownChannels = Channels;

    // One meter item of the group: a panel that its owner (the group) adopts.
    class Item : public KPanel
    {
    public:
        // [user-interface]
        Item(KControl* parent, const KString& name) : KPanel(parent, name, false) {}
        ~Item() override
        {
            if (owner_ != nullptr)
                owner_->ItemGone(this);
            delete menu_;
        }

        KPeakMeter* GetOwner() const { return owner_; }
        void SetOwner(KPeakMeter* owner) { owner_ = owner; }

        // [user-interface] The shared settings: the number of channels shown (not clamped) and the
        // group's sample rate (borrowed).
        virtual void SetChannelCount(int32_t count) { shownChannels_ = count; }
        virtual void SetSampleRate(const double* rate) { sampleRate_ = rate; }
        // [user-interface] Shows the bars of the shown channels and hides the others.
        virtual void UpdateChannelVisibility() { ++visibilityUpdates_; }

        int32_t GetChannelCount() const { return shownChannels_; }
        const double* GetSampleRate() const { return sampleRate_; }
        int32_t GetVisibilityUpdates() const { return visibilityUpdates_; }
        KMenu* GetChannelMenu() const { return menu_; }

        // [user-interface] With an owner: a new empty menu replaces the previous one (deleted), the
        // owner fills it, and when it has entries the item takes its choice and shows it for the
        // control. Without an owner nothing happens.
        void ShowChannelMenu(KControl* control)
        {
            if (owner_ == nullptr)
                return;
            auto* menu = new KMenu(nullptr, KString("PeakMeterChannels"));
            delete menu_;
            menu_ = menu;
            owner_->BuildChannelMenu(menu);
            if (menu->GetItemCount() == 0)
                return;
            menu->OnClose().AddHandler(this, &Item::OnChannelMenuClosed);
            menu->Show(control);
        }

    private:
        void OnChannelMenuClosed(KOnNotifyParams* params)
        {
            // Only the menu shown last answers; an older one's late close chooses nothing.
            if (menu_ == nullptr || owner_ == nullptr ||
                (params != nullptr && params->sender != nullptr && params->sender != static_cast<KObject*>(menu_)))
                return;
            owner_->OnChannelMenuItem(menu_->GetChosenCommand());
        }

        KPeakMeter* owner_ = nullptr;
        KMenu* menu_ = nullptr;
        int32_t shownChannels_ = 0;
        const double* sampleRate_ = nullptr;
        int32_t visibilityUpdates_ = 0;
    };

    // The level meter of a group slot.
    class PeakMeter : public Item
    {
    public:
        // [user-interface]
        PeakMeter(KControl* parent, const KString& name) : Item(parent, name) {}
    };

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
        auto* meter = new PeakMeter(parent, name);
        if (items_[index] != nullptr)
            items_[index]->SetOwner(nullptr);
        items_[index] = meter;
        meter->SetOwner(this);
        meter->SetChannelCount(shownChannels_);
        meter->SetSampleRate(&sampleRate_);
        meter->UpdateChannelVisibility();
        return meter;
    }

    // [user-interface] Fills an item's channel menu; commands are first shown channels. This group
    // offers none of its own.
    virtual void BuildChannelMenu(KMenu* /*menu*/) {}
    // [user-interface] The menu's choice: a channel inside the count becomes the first shown one.
    virtual void OnChannelMenuItem(int32_t command)
    {
        if (command >= 0 && command < channelCount_)
            firstShownChannel_ = command;
    }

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

private:
    // An item deleted with its parent's tree leaves its slot.
    void ItemGone(Item* item)
    {
        for (Item*& slot : items_)
            if (slot == item)
                slot = nullptr;
    }

    Item* items_[Items] = {};
    int32_t channelCount_ = 0;
    int32_t shownChannels_ = 0;
    int32_t firstShownChannel_ = 0;
    double sampleRate_ = 44100.0;
};
