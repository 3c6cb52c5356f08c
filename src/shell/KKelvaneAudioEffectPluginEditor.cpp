// The product's editor header over the shell's frame: title, help, the "ChannelMode" and "settings"
// caption buttons and the bottom strip (upsampling, AGC, the settings slots A to H with A/B and
// the morph, the settings clipboard); the channel-mode menu and the morph command.
#include <atomic>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"
#include "io/KModule.h"
#include "io/KXMLItem.h"
#include "plugin/KMakerServer.h"
#include "plugin/KPluginConfiguration.h"
#include "plugin/KValueList.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "shell/KKelvaneAudioEffectPluginABCDEditor.h"
#include "shell/KPluginStateDocument.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KSelector.h"
#include "ui/controls/KSwitcher.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMenuItem.h"
#include "ui/window/KWindows.h"
#include "ui/window/KWindowsEditorHost.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

using Product = KKelvaneAudioEffectPlugin;

constexpr const char* ProductVersionText = "7.10";
constexpr int32_t UpsamplingMinimalWidth = 60;
// The strip is as compact as the analyser's toolbar above it, so that the whole row fits the
// editor's default width: a word keeps a pixel beside it inside the button's frame, an icon none,
// and the controls stand two pixels closer than the style spaces a row.
constexpr int32_t StripWordMarginX = 1;
constexpr int32_t StripIconMarginX = 0;
constexpr int32_t StripMarginY = 2;
constexpr int32_t StripTighterSpacing = -2;
// The "ChannelMode" caption button's client width, which every mode's short name fits.
constexpr int32_t ChannelModeButtonWidth = 36;
constexpr int32_t SurroundMode = KAudioPlugin::ModeSurround;

const char* const SlotNames[KSettingsSlots::SlotCount] = {"A", "B", "C", "D", "E", "F", "G", "H"};

constexpr const char* SetAGCHelp =
    "<name>Set button</name> uses AGC (automatic gain compensation) processor to calculate ideal output gain to make "
    "the output audio loudness equal to the input level. When AGC is off, it is enabled temporarily while the "
    "measurement runs. Play a typical signal meanwhile; white noise is the usual test signal.";
constexpr const char* SwitchBackHelp =
    "<name>A/B button</name> switches between this and previous preset. Use it for a blind comparison of two "
    "settings: switch a few times without looking and decide which one sounds better.";
constexpr const char* CopyHelp =
    "<name><img icon=clipboardcopy> button</name> copies current settings to clipboard. Other presets and upsampling "
    "settings are not copied.";
constexpr const char* PasteHelp =
    "<name><img icon=clipboardpaste> button</name> pastes settings from clipboard into current preset.";

std::atomic<Product::MorphEditorRunner> morphRunner{nullptr};

int32_t RunMorphEditorModally(Product::ABCDEditor& window, KControl* owner) { return window.ShowModal(owner); }

KContentDataRef TextContent(const KString& text, int32_t font = -1)
{
    KContentDataRef content(text, KContentData::DefaultTextFormat);
    if (font >= 0)
        content.Edit().font = font;
    return content;
}

// Mark-up shown as it is written when it does not parse.
KContentDataRef MarkupContent(const KString& markup)
{
    KContentDataRef content = KContentDataRef::MakeEmpty();
    try
    {
        content.Edit().SetMarkupText(markup);
    }
    catch (const KException&)
    {
        content.Edit().SetText(markup);
    }
    return content;
}

// The documentation text of the name; empty without one.
KString Documentation(const char* name)
{
    auto* module = dynamic_cast<KWindowsModule*>(KGetModule());
    return module != nullptr ? module->LoadDocumentation(KString(name)) : KString();
}

KString Tr(const char* text) { return KTranslate(KString(text)); }

// A strip button's word, or its standard icon, with the strip's margins.
KContentDataRef StripWord(const KString& text, int32_t font = -1)
{
    KContentDataRef content = TextContent(text, font);
    content.Edit().SetSpacing(StripWordMarginX, StripMarginY);
    return content;
}
KContentDataRef StripIcon(int32_t icon)
{
    KContentDataRef content = KContentDataRef::FromIcon(icon);
    content.Edit().SetSpacing(StripIconMarginX, StripMarginY);
    return content;
}

template <class Handler>
KButton* StripButton(KControl* parent, KLayout* row, const char* id, const KContentDataRef& content, Product* host,
                     Handler handler, const KString& help)
{
    auto* button = new KButton(parent, KString(id), content, host, handler);
    button->SetLayoutRatio(0, button->GetLayoutRatioY());
    button->SetHelp(help);
    row->AddControl(button);
    return button;
}

}  // namespace

const char* const KKelvaneAudioEffectPlugin::MorphQuestion =
    "Preset {0} is currently selected, which means that the changes you have made using ABCD morphing will replace "
    "it. ABCD morphing uses presets A,B,C and D, so next time you use it you would be morphing different presets, "
    "because you are going to change one of them.<p><p><b>Would you like to select preset E, so that the ABCD "
    "settings will be preseved?";

KKelvaneAudioEffectPlugin::MorphEditorRunner KKelvaneAudioEffectPlugin::SetMorphEditorRunner(MorphEditorRunner runner)
{
    return morphRunner.exchange(runner);
}

KControl* KKelvaneAudioEffectPlugin::GetEditorWindowControl() const { return editorContentRoot; }

// ---------------------------------------------------------------- the header

void KKelvaneAudioEffectPlugin::BuildEditorHeader()
{
    KProductHostShell::CreateEditorContents();
    KControl* window = GetEditorWindowControl();
    if (window == nullptr)
        return;

    // The online preset exchange: off until the user switches it on; the first start writes the
    // switch so that the settings window finds it.
    KGuarded("KKelvaneAudioEffectPlugin::BuildEditorHeader", [&] {
        KXMLItem configuration(KString(KPluginConfiguration::RootName));
        const KString path = KPluginConfiguration::GetPluginFile();
        const KString key(KPluginConfiguration::OnlinePresetExchangeKey);
        const KPluginConfiguration::Status status = KPluginConfiguration::Load(path, configuration);
        if (configuration.FindAttribute(key) < 0)
        {
            configuration.SetAttributeInt(key, 0);
            // A file that is there but cannot be read is kept as it is (Save refuses it).
            if (status != KPluginConfiguration::Status::Unreadable)
                KPluginConfiguration::Save(path, configuration);
        }
        const bool exchange = KPluginStateDocument::ReadInt(configuration, key, 0) != 0;
        presetManager.exchangeURL = exchange ? KMakerServer::GetExchangePageURL() : KString();
    });

    KString title("<p singleline=1>");
    title += productName;
    // The simple page's "Edit" caption button takes the room of the version at the default size:
    // the caption is then the product's name alone, whole.
    if (editCaptionButton == nullptr)
    {
        title += KString(" <normal>(");
        title += KString(ProductVersionText);
        title += KString(")");
    }
    window->SetCaptionContent(MarkupContent(title));
    window->SetHelp(Documentation("KOrvanta"));

    auto* mode = new KCaptionButton(KString("ChannelMode"), TextContent(KString("AAA")), false);
    // A fixed width: the caption keeps its place whichever mode the button names.
    mode->SetSize(ChannelModeButtonWidth, 0);
    mode->SetHelp(Documentation("FChannelMode"));
    mode->OnClick().AddHandler(this, &KKelvaneAudioEffectPlugin::OnChannelModeButton);
    window->AddCaptionButton(mode);
    channelModeButton = mode;
    RefreshEditorControl();

    auto* settings = new KCaptionButton(KString("settings"), TextContent(Tr("Settings")), false);
    settings->SetFlag(KCaptionButton::FlagAlternativeLook, true);
    settings->SetHelp(Documentation("FPluginSettings"));
    settings->OnClick().AddHandler(this, &KKelvaneAudioEffectPlugin::BuildMainMenu);
    window->AddCaptionButton(settings);

    // The bottom strip claims the bottom edge before the frame's contents.
    auto* strip = new KContainer(window, KString("container"));
    {
        KControl::TreeLock tree(window, KControl::TreeLockExclusive);
        auto* dock = new KLayoutBottom(window);
        dock->AttachControl(strip);
        KList<KLayout*>& layouts = window->GetLayouts();
        layouts.Move(layouts.Count() - 1, 0);
    }
    auto* row = new KLayoutTop(strip);
    row->SetSpace(StripTighterSpacing);

    auto* switcher = new KSwitcher(strip, KString("upsampling"), &upsampling, false);
    strip->AddLabel(TextContent(Tr("Upsampling")), switcher);
    switcher->SetLayoutRatio(0, switcher->GetLayoutRatioY());
    switcher->SetMinimalClientSize(UpsamplingMinimalWidth, switcher->GetMinimalClientHeight());
    switcher->SetHelp(Documentation("FUpsampling"));
    switcher->OnNotify().AddHandler(this, &KKelvaneAudioEffectPlugin::OnUpsamplingChange);
    upsamplingSwitcher = switcher;

    // The button keeps its own switch byte: painting reads it while a host load rewrites the
    // settings' switch on its thread. Loads and commands refresh it (OnAGCRefresh); a click
    // writes the settings from it (OnAGCChange).
    KButton* agc = StripButton(strip, row, "AGC", StripWord(KString("AGC")), this,
                               &KKelvaneAudioEffectPlugin::OnAGCChange, Documentation("FAGC"));
    agc->SetSwitchableFlag(true);
    agc->SetSwitched(IsGainCompensationRequested());
    agc->SetSwitchedContent(StripWord(KString("AGC"), KStdFontBold));
    agcButton = agc;

    // Only an effect with an output gain can take the measured correction; the factor 1 changes
    // nothing.
    if (ApplyOutputGain(1.0))
        StripButton(strip, row, "SetAGC", StripWord(Tr("Set")), this, &KKelvaneAudioEffectPlugin::OnSetAGC,
                    Tr(SetAGCHelp));

    auto* slots = new KValueNameList(KValueVariable<int>(*settingsSlots.RequestedVariable()), SlotNames,
                                     KSettingsSlots::SlotCount);
    auto* selector = new KSelector(strip, KString("presets"), slots, true);
    selector->SetFont(KStdFontBold);
    // Its letters keep their width however narrow the editor gets.
    selector->SetLayoutRatio(0, selector->GetLayoutRatioY());
    selector->SetHelp(Documentation("FAHPresets"));
    selector->OnNotify().AddHandler(this, &KKelvaneAudioEffectPlugin::OnSlotSelected);
    row->AddControl(selector);
    slotSelector = selector;

    StripButton(strip, row, "AH", StripWord(KString("A/B")), this, &KKelvaneAudioEffectPlugin::OnSwitchBack,
                Tr(SwitchBackHelp));
    StripButton(strip, row, "Morph", StripIcon(KStdIconArrow), this, &KKelvaneAudioEffectPlugin::OnPresetMorph,
                Documentation("FAHMorphing"));
    StripButton(strip, row, "copy", StripIcon(KStdIconClipboardCopy), this, &KKelvaneAudioEffectPlugin::OnCopySettings,
                Tr(CopyHelp));
    StripButton(strip, row, "paste", StripIcon(KStdIconClipboardPaste), this,
                &KKelvaneAudioEffectPlugin::OnPasteSettings, Tr(PasteHelp));
}

void KKelvaneAudioEffectPlugin::RefreshEditorControl()
{
    KControl* window = GetEditorWindowControl();
    if (channelModeButton == nullptr || window == nullptr)
        return;
    const KString shortName = ChannelModeShortName(channelModeRequested);
    if (KStringUtils::CompareNoCase(channelModeButton->GetContent().GetText(), shortName) == 0)
        return;
    channelModeButton->SetContent(TextContent(shortName));
    RelayoutEditorWindow();
}

void KKelvaneAudioEffectPlugin::OnChannelModeButton(KOnItemParams<KCaptionButton*>*)
{
    KGuarded("KKelvaneAudioEffectPlugin::OnChannelModeButton", [&] {
        KControl* window = GetEditorWindowControl();
        if (window == nullptr)
            return;
        auto menu = std::make_unique<KMenu>(nullptr, KString("ChannelModeMenu"));
        const bool surround = GetSurround();
        for (int32_t mode = 0; mode < ChannelModeCount; ++mode)
        {
            const int32_t channels = ChannelModes[mode].processedChannels;
            if (channels < 1 || channels > SurroundChannels)
                continue;
            auto* item = new KMenuItem(MarkupContent(ChannelModeHelp(mode)), mode);
            if (mode == SurroundMode && !surround)
                item->SetEnabled(false);
            menu->AddItem(item);
        }
        menu->OnClose().AddHandler(this, &KKelvaneAudioEffectPlugin::OnChannelModeChosen);
        // The previous menu goes once the new one stands in its place.
        channelModeMenu = std::move(menu);
        channelModeMenu->Show(window);
    });
}

void KKelvaneAudioEffectPlugin::OnChannelModeChosen(KOnNotifyParams* params)
{
    KGuarded("KKelvaneAudioEffectPlugin::OnChannelModeChosen", [&] {
        // Only the menu shown last answers.
        if (channelModeMenu == nullptr || (params != nullptr && params->sender != nullptr &&
                                           params->sender != static_cast<KObject*>(channelModeMenu.get())))
            return;
        const int32_t mode = channelModeMenu->GetChosenCommand();
        if (mode < 0 || mode >= ChannelModeCount)
            return;
        SetChannelMode(mode);
        RefreshEditorControl();
    });
}

// ---------------------------------------------------------------- the bottom strip

void KKelvaneAudioEffectPlugin::OnUpsamplingChange(KOnNotifyParams*)
{
    KGuarded("KSpecialEventTarget::OnUpsamplingChange", [&] {
        UpdateUpsamplingFactor();
        if (KControl* window = GetEditorWindowControl())
            window->Invalidate();
    });
}

void KKelvaneAudioEffectPlugin::OnAGCChange(KOnClickParams*)
{
    KGuarded("KSpecialEventTarget::OnAGCChange", [&] {
        if (agcButton != nullptr)
            RequestGainCompensation(agcButton->IsSwitched());
    });
}

void KKelvaneAudioEffectPlugin::GainCompensationChanged()
{
    // The refresh reads the switch when it runs: one pending is enough.
    if (agcRefreshPending.exchange(true, std::memory_order_acq_rel))
        return;
    if (IsWindowSystemAvailable() && agcRefreshEvent.Post(KOnNotifyParams{}))
    {
        if (KAudioPluginEditorHost* host = GetEditorHost())
            host->RequestUpdate();
    }
    else
    {
        agcRefreshPending.store(false, std::memory_order_release);
    }
}

void KKelvaneAudioEffectPlugin::OnAGCRefresh(KOnNotifyParams*)
{
    agcRefreshPending.store(false, std::memory_order_release);
    KGuarded("KKelvaneAudioEffectPlugin::OnAGCRefresh", [&] {
        if (agcButton != nullptr)
            agcButton->SetSwitched(IsGainCompensationRequested());
    });
}

void KKelvaneAudioEffectPlugin::OnSlotSelected(KOnNotifyParams*) { OnChangePreset(); }

void KKelvaneAudioEffectPlugin::OnSwitchBack(KOnClickParams*)
{
    if (slotSelector == nullptr)
        return;
    const int32_t previous = settingsSlots.GetPrevious();
    slotSelector->BindValue(previous >= 0 ? previous : 1, true);
}

void KKelvaneAudioEffectPlugin::OnCopySettings(KOnClickParams*) { CopySettingsToClipboard(); }

void KKelvaneAudioEffectPlugin::OnPasteSettings(KOnClickParams*)
{
    KString failure;
    if (PasteSettingsFromClipboard(&failure))
        return;
    // Nothing changed: the user learns why instead of wondering.
    if (!failure.IsEmpty())
        KShowErrorDialog(failure, KContentData::DefaultTextFormat, GetEditorWindowControl(), KString());
}

// ---------------------------------------------------------------- morph

void KKelvaneAudioEffectPlugin::OnPresetMorph(KOnClickParams*)
{
    KGuarded("OnPresetMorph", [&] {
        KControl* window = GetEditorWindowControl();
        // The current slot keeps the live state: it may be a corner of the morph.
        std::unique_ptr<ABCDEditor> morph = std::make_unique<ABCDEditor>(window, this);
        MorphEditorRunner runner = morphRunner.load();
        const int32_t result = (runner != nullptr ? runner : &RunMorphEditorModally)(*morph, window);
        if (result != 1)
        {
            morph->Restore();
            return;
        }
        const int32_t current = settingsSlots.GetCurrent();
        if (current >= 4)
            return;
        const KString question = KFormatterRef(Tr(MorphQuestion)).Arg(KSettingsSlots::SlotLetter(current)).GetText();
        if (KAskQuestion(question, window, 1, KString()))
        {
            // The morphed state belongs to E from now on; the slot left keeps what it held before.
            settingsSlots.MoveLiveStateTo(4);
            if (slotSelector != nullptr)
                slotSelector->Actualise();
        }
    });
}
