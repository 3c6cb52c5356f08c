// The product's settings window and its surround settings window.
#include "shell/KKelvaneAudioEffectPluginSettingsWindow.h"

#include <atomic>
#include <memory>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "presets/KPresetExchange.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KColorEditor.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KStatic.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{

using Product = KKelvaneAudioEffectPlugin;
using Settings = KKelvaneAudioEffectPlugin::SettingsWindow;
using Surround = KKelvaneAudioEffectPlugin::SettingsWindow::SurroundSettingsWindow;

// The surround window passes the address of a host enable flag to a check box as uint8_t*. With a
// wider bool the box would write only part of the flag, so a platform where the sizes differ stops
// the build here.
static_assert(sizeof(bool) == sizeof(uint8_t), "a surround channel's enable flag binds a check box's byte");

// These texts are handed to KTranslate as they stand, mark-up included, so rewording one also
// changes what is looked up for translation.
constexpr const char* ExchangeText =
    "<p><b>Enable online preset exchange</b><p>This feature shares your presets and receives presets from other users.";
constexpr const char* ConfirmationsText =
    "<p><b>Show confirmations for destructive actions</b><p>Should a confirmation window be shown when reseting "
    "settings etc.?";
constexpr const char* HighQualityText =
    "<p><b>High-quality upsampling</b><p>Provides maximum quality when upsampling, but requires more CPU and induces "
    "latency.";
constexpr const char* TabletModeText =
    "<p><b>Tablet mode</b><p>Enables better support for tablets at the expense of worse support for mouse.";
constexpr const char* SurroundText =
    "<p><b>Activate surround</b><p>You may disable surround for some older hosts, which do not support surround "
    "compliant plugins.";
constexpr const char* RestartText =
    "Please restart your host for the settings to take effect. You may also need to make your host rescan the "
    "plugins.";

// Index = channel - 1, then the layout.
const char* const SurroundNames[KAudioPlugin::SurroundChannels][Settings::SurroundLayoutCount] = {
    {"L", "L", "L"},
    {"R", "R", "R"},
    {"C", "C", "C"},
    {"LFe", "LFe", "LFe"},
    {"L surr", "L surr", "L surr"},
    {"R surr", "R surr", "R surr"},
    {nullptr, "C surround", "L center"},
    {nullptr, nullptr, "R center"},
};
// Prefix of the control names in the surround window's name cells: layout 1 and channel 7 give
// "617". It is kept apart from the visible "6.1" below.
const char* const SurroundLayoutIds[Settings::SurroundLayoutCount] = {"51", "61", "71"};
const char* const SurroundLayoutNames[Settings::SurroundLayoutCount] = {"5.1", "6.1", "7.1"};

// Atomic because any thread may install a runner while the user-interface thread reads it in
// OnSurroundSettings.
std::atomic<Settings::SurroundWindowRunner> surroundRunner{nullptr};

KString Tr(const char* text) { return KTranslate(KString(text)); }

KString Number(int32_t n) { return KStringUtils::IntToText(n); }

KContentDataRef TextContent(const KString& text) { return KContentDataRef(text, KContentData::DefaultTextFormat); }

// A translation whose mark-up does not parse shows as it is written.
KContentDataRef MarkupContent(const KString& markup)
{
    // The guarded block fills content in place and yields true only when the parse came to its
    // end. After a failure content may be partly filled, so it is dropped and the raw text is
    // shown instead.
    KContentDataRef content = KContentDataRef::MakeEmpty();
    const bool parsed = KGuarded(KHere(), false, [&] {
        content.Edit().SetMarkupText(markup);
        return true;
    });
    return parsed ? content : TextContent(markup);
}

int32_t StateOf(bool on) { return on ? KCheckBoxStateOn : KCheckBoxStateOff; }

// A box that was not made counts as off, and so does any state other than KCheckBoxStateOn.
bool IsOn(const KCheckBox* box) { return box != nullptr && box->GetState() == KCheckBoxStateOn; }

// A control in a row of its own at the bottom of the panel's rows.
template <class T>
T* InNewRow(KControl* panel, T* control)
{
    (new KLayoutTop(panel))->AddControl(control);
    // Handing the control back lets the caller create, place and store it in one expression. A row
    // shared by two controls, such as the exchange box and its button, has to build its KLayoutTop
    // itself.
    return control;
}

KPanel* AddPanel(KControl* window, KLayoutGrid* grid, const char* id, const char* caption)
{
    // The id stays untranslated so that the control's name is the same in every language; only the
    // caption goes through Tr.
    auto* panel = new KPanel(window, KString(id), true);
    panel->SetCaption(Tr(caption), Settings::PanelCaptionType);
    grid->AttachControl(panel);
    return panel;
}

}  // namespace

// The row order is part of the contract. BuildProtection makes one box per row, and
// OnProtectionChanged passes the box's position to SetAutomationProtection as the level. "High
// protection" is therefore level 2, while its value 32 only decides which box starts checked.
const Settings::ProtectionLevel Settings::ProtectionLevels[ProtectionLevelCount] = {
    {"Minimal protection", "Minimal quality, minimal CPU hit.", 2048},
    {"Normal protection", "Normal quality, average CPU hit, usually good enough.", 256},
    {"High protection", "High quality, higher CPU hit.", 32},
    {"Very high protection", "Very high quality, very high CPU hit, artifacts very rare.", 8},
    {"Extreme protection", "Maximum quality, extreme CPU hit, artifacts caused only by digital audio limitations.", 1},
};

// Channels count from 1 and layouts from 0: layout 1 with channel 7 reads SurroundNames[6][1], "C
// surround". Null has two sources, an argument out of range and an empty table cell such as layout
// 0 with channel 7, and a caller cannot tell them apart.
const char* Settings::SurroundChannelName(int32_t layout, int32_t channel)
{
    if (layout < 0 || layout >= SurroundLayoutCount || channel < 1 || channel > KAudioPlugin::SurroundChannels)
        return nullptr;
    return SurroundNames[channel - 1][layout];
}

Settings::SurroundWindowRunner Settings::SetSurroundWindowRunner(SurroundWindowRunner runner)
{
    // Storing the new runner and fetching the old one is a single step, so the caller gets exactly
    // the runner it replaced and can put it back later.
    return surroundRunner.exchange(runner);
}

// ---------------------------------------------------------------- the settings window

class Settings::BusyScope
{
public:
    // A counter rather than a flag, so overlapping scopes keep the window busy until the last one
    // ends. The destructor also runs when the guarded work throws, so a failed exchange does not
    // leave the window busy for good.
    explicit BusyScope(Settings& window) : window_(window) { ++window_.busy_; }
    ~BusyScope() { --window_.busy_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    // The scope touches the window once more when it ends. This is why SettingsWindowSlot::Reset
    // retires a busy window instead of deleting it.
    Settings& window_;
};

Settings::SettingsWindow(Product* host)
    : KWindow(nullptr, KString("Settings"), Tr("Settings"), WindowStyle), host_(host)
{
    InitWindow();
    // The boxes always show the live settings, never a state kept from an earlier window.
    SetSaveSubControlStateFlag(false);
    // The window is fitted after Build because its size depends on the controls made there.
    Build();
    FitToContent();
}

Settings::~SettingsWindow()
{
    // The boxes leave their groups as they go; the groups follow.
    RemoveAllChildren();
}

void Settings::Build()
{
    // With a single column the three panels lie one below the other, in the order of the calls
    // that follow.
    auto* grid = new KLayoutGrid(this, 1, 0);
    BuildGeneral(grid);
    BuildChannelModes(grid);
    BuildProtection(grid);
}

void Settings::BuildGeneral(KLayoutGrid* grid)
{
    KPanel* general = AddPanel(this, grid, "general", "General settings");

    // The exchange has no on/off flag of its own here: a non-empty exchange URL counts as enabled.
    exchangeBox_ = new KCheckBox(general, KString("enableonlinepresetexchange"), MarkupContent(Tr(ExchangeText)),
                                 StateOf(!host_->presetManager.exchangeURL.IsEmpty()));
    // The initial state was already given to the constructor, so filling the window does not run
    // the handler and apply the setting again. The other boxes follow the same order.
    exchangeBox_->OnNotify().AddHandler(this, &Settings::OnExchangeChanged);
    auto* exchangeRow = new KLayoutTop(general);
    exchangeRow->AddControl(exchangeBox_);
    exchangeNowButton_ = new KButton(general, KString("onlinepresetexchangenow"), TextContent(Tr("Exchange now!")),
                                     this, &Settings::OnExchangeNow);
    // Only the horizontal ratio becomes 0; the vertical one is read back and passed on unchanged.
    exchangeNowButton_->SetLayoutRatio(0, exchangeNowButton_->GetLayoutRatioY());
    exchangeRow->AddControl(exchangeNowButton_);

    confirmationsBox_ =
        InNewRow(general, new KCheckBox(general, KString("showconfirmations"), MarkupContent(Tr(ConfirmationsText)),
                                        StateOf(host_->GetConfirmationEnabled())));
    confirmationsBox_->OnNotify().AddHandler(this, &Settings::OnConfirmationsChanged);

    highQualityBox_ =
        InNewRow(general, new KCheckBox(general, KString("hqupsampling"), MarkupContent(Tr(HighQualityText)),
                                        StateOf(host_->highQualityResampling)));
    highQualityBox_->OnNotify().AddHandler(this, &Settings::OnHighQualityChanged);

    tabletModeBox_ = InNewRow(general, new KCheckBox(general, KString("TabletMode"), MarkupContent(Tr(TabletModeText)),
                                                     StateOf(KGetTabletMode())));
    tabletModeBox_->OnNotify().AddHandler(this, &Settings::OnTabletModeChanged);

    // This box and BuildChannelModes both read GetSurround while the window is built. A later
    // click does not rebuild the page, so the surround button appears or goes only with a newly
    // made window.
    surroundBox_ = InNewRow(general, new KCheckBox(general, KString("SurroundActivated"),
                                                   MarkupContent(Tr(SurroundText)), StateOf(host_->GetSurround())));
    surroundBox_->OnNotify().AddHandler(this, &Settings::OnSurroundChanged);
}

void Settings::BuildChannelModes(KLayoutGrid* grid)
{
    KPanel* channel = AddPanel(this, grid, "Channel", "Channel mode");
    KCheckBox* last = nullptr;
    for (int32_t mode = 0; mode < KAudioPlugin::ChannelModeCount; ++mode)
    {
        // Modes that process no channel, or more than the surround maximum, get no box. Box
        // positions and mode numbers can therefore differ.
        const int32_t channels = KAudioPlugin::ChannelModes[mode].processedChannels;
        if (channels < 1 || channels > KAudioPlugin::SurroundChannels)
            continue;
        auto* box = new KCheckBox(channel, KString(), MarkupContent(KAudioPlugin::ChannelModeHelp(mode)),
                                  StateOf(mode == host_->channelModeRequested));
        // The mode travels with the box as a tag because the position in the group does not give
        // it once a mode was skipped. OnChannelModeChanged and GetChannelModeBox both read it
        // back.
        box->GetTags().Attach(ModeTag, new KControlTagNumber(mode), true);
        channelModeGroup_.Add(box);
        box->OnNotify().AddHandler(this, &Settings::OnChannelModeChanged);
        InNewRow(channel, box);
        last = box;
    }
    // The code takes the last box made for the surround mode. A mode added to the table after it
    // would be the one disabled here instead.
    if (!host_->GetSurround())
    {
        // The surround mode of a loaded state still shows, checked but out of reach.
        if (last != nullptr)
            last->Enable(false);
        return;
    }
    surroundSettingsButton_ =
        InNewRow(channel, new KButton(channel, KString("SurroundSettings"), TextContent(Tr("Surround settings")), this,
                                      &Settings::OnSurroundSettings));
}

void Settings::BuildProtection(KLayoutGrid* grid)
{
    KPanel* modulator = AddPanel(this, grid, "Modulator", "Automation protection");
    for (const ProtectionLevel& level : ProtectionLevels)
    {
        KString markup("<p><b>");
        markup += Tr(level.name);
        markup += KString("</b><p>");
        markup += Tr(level.description);
        // The box is checked by comparing block sizes, not levels: a maxLFOBlockSize of 32 checks
        // the third box. A value that is not in the table, such as 64, leaves the whole group
        // unchecked.
        auto* box =
            new KCheckBox(modulator, KString(), MarkupContent(markup), StateOf(level.value == host_->maxLFOBlockSize));
        protectionGroup_.Add(box);
        box->OnNotify().AddHandler(this, &Settings::OnProtectionChanged);
        InNewRow(modulator, box);
    }
}

KCheckBox* Settings::GetChannelModeBox(int32_t mode) const
{
    // Searches by tag, so a mode that BuildChannelModes skipped ends in null and callers have to
    // expect that.
    for (KCheckBox* box : channelModeGroup_.GetBoxes())
    {
        int32_t tagged = -1;
        if (KControlTagNumber::Find(box, ModeTag, tagged) && tagged == mode)
            return box;
    }
    return nullptr;
}

// ---------------------------------------------------------------- handlers

void Settings::OnClosed(KOnNotifyParams* params)
{
    // Only a close sent by another object is ignored; missing parameters or a missing sender count
    // as this window's own close. The cast makes both sides KObject pointers before their
    // addresses are compared.
    if (params != nullptr && params->sender != nullptr && params->sender != static_cast<KObject*>(this))
        return;
    KGuarded("KKelvaneAudioEffectPlugin::SettingsWindow::OnClosed", [&] { host_->RefreshEditorControl(); });
}

void Settings::OnExchangeChanged(KOnNotifyParams*)
{
    KGuarded("KKelvaneAudioEffectPlugin::SettingsWindow::OnExchangeChanged",
             [&] { KPresetExchange::Enable(host_->presetManager, IsOn(exchangeBox_)); });
}

void Settings::OnExchangeNow(KOnClickParams*)
{
    KGuarded("KKelvaneAudioEffectPlugin::SettingsWindow::OnExchangeNow", [&] {
        // Must stand before RunNow: messages are handled while the exchange runs, and a request to
        // close the settings could otherwise delete this window under its own handler.
        BusyScope busy(*this);
        KPresetExchange::RunNow(host_->presetManager, this);
    });
}

void Settings::OnConfirmationsChanged(KOnNotifyParams*)
{
    KGuarded("KKelvaneAudioEffectPlugin::SettingsWindow::OnConfirmationsChanged",
             [&] { host_->SetConfirmationEnabled(IsOn(confirmationsBox_)); });
}

void Settings::OnHighQualityChanged(KOnNotifyParams*)
{
    KGuarded("KKelvaneAudioEffectPlugin::SettingsWindow::OnHighQualityChanged", [&] {
        // The block path reads the switch when the upsampling is next set up.
        KScopedLock settings(host_->settingsLock);
        // The three locks are taken in the fixed order settings, editor, processing and released
        // in reverse at the end of the block. Another order could deadlock against a thread that
        // holds one of them.
        KScopedLock editing(host_->editorLock);
        KScopedLock processing(host_->processingLock);
        host_->highQualityResampling = IsOn(highQualityBox_);
    });
}

void Settings::OnTabletModeChanged(KOnNotifyParams*)
{
    KGuarded("KKelvaneAudioEffectPlugin::SettingsWindow::OnTabletModeChanged", [&] {
        // The shared switch is set first, since the host call that follows receives no value.
        KSetTabletMode(IsOn(tabletModeBox_));
        host_->SetTabletMode();
    });
}

void Settings::OnSurroundChanged(KOnNotifyParams*)
{
    KGuarded("KKelvaneAudioEffectPlugin::SettingsWindow::OnSurroundChanged", [&] {
        host_->SetSurround(IsOn(surroundBox_));
        KShowInformationDialog(KContentDataRef(Tr(RestartText), KContentDataRef::ValueDisplayWord), nullptr, KString());
    });
}

void Settings::OnChannelModeChanged(KOnNotifyParams*)
{
    KGuarded("KKelvaneAudioEffectPlugin::SettingsWindow::OnChannelModeChanged", [&] {
        int32_t mode = -1;
        // The mode comes from the group's selection, not from the box that sent the event. Without
        // a mode tag to read, the host stays as it is.
        if (!KControlTagNumber::Find(channelModeGroup_.GetSelected(), ModeTag, mode))
            return;
        // The mode is set before the refresh, so the editor is refreshed with the new mode in
        // place.
        host_->SetChannelMode(mode);
        host_->RefreshEditorControl();
    });
}

void Settings::OnProtectionChanged(KOnNotifyParams*)
{
    KGuarded("KKelvaneAudioEffectPlugin::SettingsWindow::OnProtectionChanged", [&] {
        // The level is the position of the selected box: the fourth box gives level 3, the row
        // with block size 8. If no box matches, no lock is taken and nothing changes.
        const KList<KCheckBox*>& boxes = protectionGroup_.GetBoxes();
        for (int32_t level = 0; level < boxes.Count(); ++level)
            if (boxes[level] == protectionGroup_.GetSelected())
            {
                KScopedLock settings(host_->settingsLock);
                KScopedLock editing(host_->editorLock);
                KScopedLock processing(host_->processingLock);
                host_->SetAutomationProtection(level);
                return;
            }
    });
}

void Settings::OnSurroundSettings(KOnClickParams*)
{
    KGuarded("KKelvaneAudioEffectPlugin::SettingsWindow::OnSurroundSettings", [&] {
        // Declared before the surround window, so it is destroyed after it: the settings window
        // counts as idle only once the surround window is gone.
        BusyScope busy(*this);
        auto window = std::make_unique<SurroundSettingsWindow>(host_);
        // The runner is loaded once into a local, so the null test and the call use the same
        // pointer even if another thread installs a different one in between.
        if (SurroundWindowRunner runner = surroundRunner.load())
            runner(*window, this);
        else
            window->ShowModal(this);
    });
}

// ---------------------------------------------------------------- the surround settings window

Surround::SurroundSettingsWindow(Product* host)
    : KWindow(nullptr, KString("SurroundSettings"), Tr("Surround settings"), Settings::WindowStyle), host_(host)
{
    InitWindow();
    SetSaveSubControlStateFlag(false);

    auto* panel = InNewRow(this, new KPanel(this, KString("EnabledChannels"), true));
    auto* grid = new KLayoutGrid(panel, Columns, 0);
    // Skips the cell above the check boxes. The five columns are box, channel number and the three
    // layouts, and every row has to fill or skip all five or the following rows shift.
    grid->NextCell();
    grid->AttachControl(new KStatic(panel, KString("Number"), TextContent(Tr("Channel")), false));
    for (int32_t layout = 0; layout < SurroundLayoutCount; ++layout)
        grid->AttachControl(new KStatic(panel, KString(SurroundLayoutNames[layout]),
                                        TextContent(KString(SurroundLayoutNames[layout])), false));

    for (int32_t n = 1; n <= KAudioPlugin::SurroundChannels; ++n)
    {
        // The box works on the host's flag itself: channel 7 is bound to surroundRequested[6]. The
        // host must therefore outlive this window.
        auto* flag = reinterpret_cast<uint8_t*>(&host_->surroundRequested[n - 1]);
        auto* box = new KCheckBox(panel, KString("check") + Number(n), TextContent(KString()), 0, flag, false);
        box->OnNotify().AddHandler(this, &Surround::OnChannelChanged);
        channelBoxes_[n - 1] = box;
        grid->AttachControl(box);
        grid->AttachControl(new KStatic(panel, KString("index") + Number(n), TextContent(Number(n)), false));
        for (int32_t layout = 0; layout < SurroundLayoutCount; ++layout)
        {
            const char* name = SurroundChannelName(layout, n);
            if (name == nullptr)
            {
                // An empty cell still has to be used up. In row 8 two skips bring "R center" under
                // 7.1; without them it would land under 5.1.
                grid->NextCell();
                continue;
            }
            grid->AttachControl(
                new KStatic(panel, KString(SurroundLayoutIds[layout]) + Number(n), TextContent(Tr(name)), false));
        }
    }
    FitToContent();
}

Surround::~SurroundSettingsWindow()
{
    // The boxes borrow the host's enable flags: they go first.
    RemoveAllChildren();
}

KCheckBox* Surround::GetChannelBox(int32_t channel) const
{
    return channel >= 1 && channel <= KAudioPlugin::SurroundChannels ? channelBoxes_[channel - 1] : nullptr;
}

void Surround::OnChannelChanged(KOnNotifyParams*)
{
    // No channel or state is passed on, because the changed box is bound to the host's flag.
    KGuarded("KKelvaneAudioEffectPlugin::SettingsWindow::SurroundSettingsWindow::OnChannelChanged",
             [&] { host_->InitProcessing(); });
}

// ---------------------------------------------------------------- the product host's side

void Product::OpenSettingsWindow()
{
    KControl* editorWindow = GetEditorWindowControl();
    // The editor's window becomes the owner of the settings window, so without an editor nothing
    // opens.
    if (editorWindow == nullptr)
        return;
    // One that is running its exchange or its surround window stays where it is.
    if (settingsWindow.window != nullptr && settingsWindow.window->IsBusy())
        return;
    // The previous window goes before the new one reads the settings.
    CloseSettingsWindow();
    // A failure while building reaches the caller.
    auto made = std::make_unique<SettingsWindow>(this);
    // The slot takes the window over before the guarded steps. If one of them fails, the window is
    // still held there and the next Reset removes it.
    SettingsWindow* window = made.release();
    settingsWindow.window = window;
    KGuarded("KKelvaneAudioEffectPlugin::OpenSettingsWindow", [&] {
        window->OnClose().AddHandler(window, &SettingsWindow::OnClosed);
        // Owned by the editor's window but not shown over it: the editor keeps taking the host's
        // input while the settings are open.
        window->SetOwner(editorWindow);
        window->OpenWindow();
        window->ActivateWindow();
    });
}

// Afterwards the slot has no current window, whether the old one was deleted or, being busy, moved
// to the retired list.
void Product::CloseSettingsWindow() { settingsWindow.Reset(); }

void Product::SettingsWindowSlot::Reset()
{
    // Retired windows that are idle by now go first.
    for (SettingsWindow** link = &retired; *link != nullptr;)
    {
        // link points at the pointer that leads to old, either the list head or a predecessor's
        // nextRetired. With a busy A before an idle B, the walk steps past A, writes B's successor
        // into A's nextRetired and deletes B, with no special case for the head.
        SettingsWindow* old = *link;
        if (old->IsBusy())
        {
            link = &old->nextRetired;
            continue;
        }
        *link = old->nextRetired;
        delete old;
    }
    SettingsWindow* going = window;
    // The slot is emptied before the window is closed or deleted, so a call that comes back into
    // the slot meanwhile finds no current window to handle a second time.
    window = nullptr;
    if (going == nullptr)
        return;
    // Its close while it goes refreshes nothing: the editor may be going too.
    going->OnClose().DetachTarget(going);
    if (!going->IsBusy())
    {
        delete going;
        return;
    }
    // Its handler is still on the stack: the window hides (ending its surround window) and waits.
    going->Close(0);
    // The window joins the list after the sweep above, so a later Reset is the first to test
    // whether it has become idle.
    going->nextRetired = retired;
    retired = going;
}

Product::SettingsWindowSlot::~SettingsWindowSlot()
{
    // Deletes the current window or moves it to the retired list, so the loop below has only that
    // list to empty. The loop does not ask IsBusy, and it moves the head on before each delete
    // because the link lies inside the deleted window.
    Reset();
    // Nothing runs any more when the host goes.
    while (SettingsWindow* old = retired)
    {
        retired = old->nextRetired;
        delete old;
    }
}
