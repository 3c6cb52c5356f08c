// KKelvaneAudioEffectPlugin::SettingsWindow: the product's "Settings" window. It gathers the
// processing and environment options (the online preset exchange, confirmations, high-quality
// upsampling, tablet mode, surround activation), the channel mode and the automation protection
// (the maximal LFO block size). Every box shows the live setting when the window is made and
// applies its change at once; the maker-wide ones go to "KPluginConfiguration.xml", which is
// always written through a temporary file and never over a file that does not read.
//
// Its SurroundSettingsWindow chooses which of the eight surround channels are processed; it runs
// modally over the settings window and lives only while it is shown.
//
// Everything here runs on the user-interface thread; the processing changes take the plug-in's
// locks in their order (settings, editor, processing).
#pragma once

#include <cstdint>

#include "shell/KKelvaneAudioEffectPlugin.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KWindow.h"

class KButton;
class KLayoutGrid;
struct KOnClickParams;

class KKelvaneAudioEffectPlugin::SettingsWindow : public KWindow
{
public:
    class SurroundSettingsWindow;

    static constexpr int32_t WindowStyle = 1;
    static constexpr int32_t PanelCaptionType = 2;

    // An automation protection level: its name and description, and the maximal LFO block size
    // (samples) it stands for.
    struct ProtectionLevel
    {
        const char* name;
        const char* description;
        int32_t value;
    };
    static constexpr int32_t ProtectionLevelCount = 5;
    static const ProtectionLevel ProtectionLevels[ProtectionLevelCount];

    // The surround layouts of the surround window's columns.
    enum SurroundLayout : int32_t
    {
        Layout51 = 0,
        Layout61 = 1,
        Layout71 = 2,
        SurroundLayoutCount = 3,
    };
    // The name of channel 1..8 in the layout ("L", "C surround", "R center"); null where the
    // layout has no such channel.
    static const char* SurroundChannelName(int32_t layout, int32_t channel);

    // How OnSurroundSettings runs the surround window over its owner (ShowModal unless a test
    // installs its own): the modal result.
    using SurroundWindowRunner = int32_t (*)(SurroundSettingsWindow& window, KControl* owner);
    // [any thread] Installs the runner (null: ShowModal); the previous one is returned.
    static SurroundWindowRunner SetSurroundWindowRunner(SurroundWindowRunner runner);

    // [user-interface] The window "Settings" for the product host (not shown yet); the boxes show
    // the live settings (a configuration file that does not read gives its defaults).
    explicit SettingsWindow(KKelvaneAudioEffectPlugin* host);
    // [user-interface] The controls go (leaving their radio groups), then the groups.
    ~SettingsWindow() override;

    // [user-interface] The "Surround settings" button: the surround window modally over this one,
    // deleted when it closes.
    void OnSurroundSettings(KOnClickParams* params);
    // [user-interface] The window closed: the editor header shows the channel mode it may have
    // changed (RefreshEditorControl).
    void OnClosed(KOnNotifyParams* params);

    KKelvaneAudioEffectPlugin* GetHost() const { return host_; }
    KCheckBox* GetExchangeBox() const { return exchangeBox_; }
    KCheckBox* GetConfirmationsBox() const { return confirmationsBox_; }
    KCheckBox* GetHighQualityBox() const { return highQualityBox_; }
    KCheckBox* GetTabletModeBox() const { return tabletModeBox_; }
    KCheckBox* GetSurroundBox() const { return surroundBox_; }
    KButton* GetExchangeNowButton() const { return exchangeNowButton_; }
    // Null while surround is not activated.
    KButton* GetSurroundSettingsButton() const { return surroundSettingsButton_; }
    // The channel-mode boxes (tag 0: the mode) and the protection boxes, in order.
    const KRadioGroup& GetChannelModeGroup() const { return channelModeGroup_; }
    const KRadioGroup& GetProtectionGroup() const { return protectionGroup_; }
    // The channel-mode box of the mode; null for a mode without one.
    KCheckBox* GetChannelModeBox(int32_t mode) const;

    // The tag under which a channel-mode box keeps its mode.
    static constexpr int32_t ModeTag = 0;

    // [user-interface] While "Exchange now!" or the surround window runs (the user-interface
    // thread handles messages meanwhile), the window must not go: whoever would delete it then
    // retires it instead (hidden, refreshing nothing), and it goes at the next replacement or
    // teardown that finds it idle (at the latest with the product host).
    bool IsBusy() const { return busy_ > 0; }
    // The next retired window of the product host's list.
    SettingsWindow* nextRetired = nullptr;

private:
    // Counts a running exchange or surround window for the time it runs.
    class BusyScope;

    void Build();
    void BuildGeneral(KLayoutGrid* grid);
    void BuildChannelModes(KLayoutGrid* grid);
    void BuildProtection(KLayoutGrid* grid);

    // [user-interface] The boxes' handlers (their notify events).
    void OnExchangeChanged(KOnNotifyParams* params);
    void OnExchangeNow(KOnClickParams* params);
    void OnConfirmationsChanged(KOnNotifyParams* params);
    void OnHighQualityChanged(KOnNotifyParams* params);
    void OnTabletModeChanged(KOnNotifyParams* params);
    void OnSurroundChanged(KOnNotifyParams* params);
    void OnChannelModeChanged(KOnNotifyParams* params);
    void OnProtectionChanged(KOnNotifyParams* params);

    KKelvaneAudioEffectPlugin* host_;
    KCheckBox* exchangeBox_ = nullptr;
    KCheckBox* confirmationsBox_ = nullptr;
    KCheckBox* highQualityBox_ = nullptr;
    KCheckBox* tabletModeBox_ = nullptr;
    KCheckBox* surroundBox_ = nullptr;
    KButton* exchangeNowButton_ = nullptr;
    KButton* surroundSettingsButton_ = nullptr;
    KRadioGroup channelModeGroup_;
    KRadioGroup protectionGroup_;
    int32_t busy_ = 0;
};

class KKelvaneAudioEffectPlugin::SettingsWindow::SurroundSettingsWindow : public KWindow
{
public:
    static constexpr int32_t Columns = 5;

    // [user-interface] The window "SurroundSettings": one box per surround channel, bound to the
    // host's enable byte of that channel, with the channel's number and names.
    explicit SurroundSettingsWindow(KKelvaneAudioEffectPlugin* host);
    ~SurroundSettingsWindow() override;

    // The box of channel 1..8 ("check1".."check8"); null outside.
    KCheckBox* GetChannelBox(int32_t channel) const;

private:
    // [user-interface] A box changed: processing starts again with the enabled channels.
    void OnChannelChanged(KOnNotifyParams* params);

    KKelvaneAudioEffectPlugin* host_;
    KCheckBox* channelBoxes_[KAudioPlugin::SurroundChannels] = {};
};
