// The analyser's toolbar: the row of buttons over its display that switch the analysis, the
// fill strips and the sonogram, open the settings and drive the comparison clipboard.
#include <iterator>

#include "core/KException.h"
#include "equalizer/KAnalyzerEngine.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KParameterControlBinding.h"
#include "ui/window/layout/KLayout.h"

namespace
{
// Standard icons of the icon buttons.
constexpr int32_t PauseIcon = 40;
constexpr int32_t NormalizeIcon = 2;
constexpr int32_t ResetIcon = 28;
constexpr int32_t CopyIcon = 36;
constexpr int32_t PasteIcon = 37;
// The standard fonts of the text buttons and of the small input switches.
constexpr int32_t ToolbarFont = 1;
constexpr int32_t InputSwitchFont = 3;
// The row is compact, so that all of it fits over the editor's default width with every word whole:
// a word keeps a pixel beside it inside the button's frame, an icon none (its picture has its own
// clear edge), and the buttons stand two pixels closer than the style spaces a row.
constexpr int32_t WordMarginX = 1;
constexpr int32_t IconMarginX = 0;
constexpr int32_t MarginY = 2;
constexpr int32_t TighterSpacing = -2;

KContentDataRef Icon(int32_t icon)
{
    KContentDataRef content = KContentDataRef::FromIcon(icon);
    content.Edit().SetSpacing(IconMarginX, MarginY);
    return content;
}

// The toolbar's switches, by id, in the order they are built.
constexpr const char* SwitchIds[] = {"Analyzer", "Fill", "Sonogram", "Side-chain", "Pre", "Pause", "Normalize"};

// Icon buttons keep their own width.
KButton* Narrow(KButton* button)
{
    button->SetRatioFromMinimalSizeFlag(false);
    button->SetLayoutRatio(0, button->GetLayoutRatioY());
    return button;
}
}  // namespace

template <class T, int N>
KContentDataRef KSpectralAnalyzerAdvancedT<T, N>::ToolbarText(const char* text)
{
    KContentDataRef content(KTranslate(KString(text)), KContentDataRef::ValueDisplayWord);
    content.Edit().SetSpacing(WordMarginX, MarginY);
    return content;
}

template <class T, int N>
KButton* KSpectralAnalyzerAdvancedT<T, N>::AddToolbarButton(KControl* parent, KLayout* layout, const char* id,
                                                            const KContentDataRef& content, const char* help)
{
    auto* button = new KButton(parent, KString(id), content);
    button->SetPlacement(KControl::PlaceLeft);
    button->SetFont(ToolbarFont);
    button->SetHelp(KTranslate(KString(help)));
    // The row's width is shared in proportion to what each button needs, so that none gets less.
    button->SetRatioFromMinimalSizeFlag(true);
    if (layout != nullptr)
        layout->AddControl(button);
    return button;
}

template <class T, int N>
uint8_t* KSpectralAnalyzerAdvancedT<T, N>::ToolbarFlag(const KString& id)
{
    uint8_t* const flags[] = {&this->Enabled,
                              &this->Kinds[0].ShowColorValuesFill,
                              &this->SonogramEnabled,
                              &this->UseSideChain,
                              &this->Pre,
                              &this->Freeze,
                              &this->Normalize};
    static_assert(std::size(flags) == std::size(SwitchIds));
    for (size_t i = 0; i < std::size(SwitchIds); ++i)
        if (id == KString(SwitchIds[i]))
            return flags[i];
    return nullptr;
}

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::OnToolbarSwitch(KOnClickParams* params)
{
    auto* button = params != nullptr ? dynamic_cast<KButton*>(params->sender) : nullptr;
    if (button == nullptr)
        return;
    const bool on = button->IsSwitched();
    if (uint8_t* flag = ToolbarFlag(button->GetId()))
    {
        KScopedLock hold(this->analyzerLock);
        *flag = on ? 1 : 0;
    }
}

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::RefreshToolbarSwitches(KControl* parent)
{
    if (parent == nullptr)
        return;
    for (const char* id : SwitchIds)
    {
        auto* button = dynamic_cast<KButton*>(KFindControlById(parent, KString(id)));
        uint8_t* flag = ToolbarFlag(KString(id));
        if (button == nullptr || flag == nullptr)
            continue;
        bool on = false;
        {
            KScopedLock hold(this->analyzerLock);
            on = *flag != 0;
        }
        button->SetSwitched(on);
    }
}

template <class T, int N>
void KSpectralAnalyzerAdvancedT<T, N>::BuildToolbar(KControl* parent, KLayout* layout, bool full, bool sideChain,
                                                    bool pre)
{
    using Self = KSpectralAnalyzerAdvancedT<T, N>;
    const auto Text = [](const char* text) { return ToolbarText(text); };
    // The button keeps its own switch byte; its click writes the flag before any other handler runs.
    const auto Switch = [&](KButton* button, uint8_t& flag) {
        button->SetSwitchableFlag(true);
        bool on = false;
        {
            KScopedLock hold(this->analyzerLock);
            on = flag != 0;
        }
        // The button's tree lock is never taken under the analyser's.
        button->SetSwitched(on);
        button->OnButtonClick().AddHandler(this, &Self::OnToolbarSwitch);
        return button;
    };
    const auto add = [&](const char* id, const KContentDataRef& content, const char* help) {
        return AddToolbarButton(parent, layout, id, content, help);
    };
    if (layout != nullptr)
    {
        // The toolbar runs over the whole display, above the zoomers' corner, which would
        // otherwise take the right edge beside it first.
        KControl::TreeLock tree(parent, KControl::TreeLockExclusive);
        KList<KLayout*>& layouts = parent->GetLayouts();
        const int index = layouts.IndexOf(layout);
        if (index > 0)
            layouts.Move(index, 0);
        layout->SetSpace(TighterSpacing);
    }

    Switch(add("Analyzer", Text("Analyzer"), "<name>Analyzer button</name> enables or disables the analyzer."),
           this->Enabled)
        ->OnButtonClick()
        .AddHandler(this, &Self::OnEnable);
    Switch(add("Fill", Text("Fill"),
               "<name>Fill button</name> enables or disables the full-sized analyzer microsonogram."),
           this->Kinds[0].ShowColorValuesFill)
        ->OnButtonClick()
        .AddHandler(this, &Self::OnEnableMicroSonogram);
    Switch(add("Sonogram", Text("Sonogram"), "<name>Sonogram button</name> enables or disables the sonogram."),
           this->SonogramEnabled)
        ->OnButtonClick()
        .AddHandler(this, &Self::OnSonogramEnable);
    add("Settings", Text("Settings"), "<name>Settingsbutton</name> shows settings of the analyzer and sonogram.")
        ->OnButtonClick()
        .AddHandler(this, full ? &Self::OnShowSettingsFull : &Self::OnShowSettings);
    if (sideChain)
        Switch(add("Side-chain", Text("Side-chain"),
                   "<name>Side-chain button</name> makes the analyzer & sonogram work with the sidechain signal "
                   "instead of the normal input."),
               this->UseSideChain)
            ->SetFont(InputSwitchFont);
    if (pre)
        Switch(add("Pre", Text("Pre"),
                   "<name>Pre button</name> makes the analyzer & sonogram work with the input signal instead of the "
                   "output."),
               this->Pre)
            ->SetFont(InputSwitchFont);
    Narrow(Switch(add("Pause", Icon(PauseIcon), "<name><img icon=pause> button</name> stops the analyzer temporarily."),
                  this->Freeze));
    Narrow(Switch(add("Normalize", Icon(NormalizeIcon),
                      "<name><img icon=up> button</name> controls the normalization, which makes the loudest "
                      "frequency reach 0dB."),
                  this->Normalize));
    Narrow(add("Reset", Icon(ResetIcon),
               "<name><img icon=Cancel> button</name> resets analyzer state. This is particularly useful when "
               "analyzing infinite average and maximum."))
        ->OnButtonClick()
        .AddHandler(this, &Self::OnReset);
    Narrow(add("Copy", Icon(CopyIcon),
               "<name><img icon=ClipboardCopy> button</name> copies current analysis to clipboard. Then you can use "
               "the paste button to show the analysis in any of analyzer instanced."))
        ->OnButtonClick()
        .AddHandler(this, &Self::OnCompareCopy);
    Narrow(add("Paste", Icon(PasteIcon),
               "<name><img icon=ClipboardPaste> button</name> pastes analysis from the system clipboard and "
               "displays it in the graph."))
        ->OnButtonClick()
        .AddHandler(this, &Self::OnComparePaste);
}

template void KSpectralAnalyzerAdvancedT<float, 1024>::BuildToolbar(KControl*, KLayout*, bool, bool, bool);
template void KSpectralAnalyzerAdvancedT<float, 1024>::RefreshToolbarSwitches(KControl*);
template void KSpectralAnalyzerAdvancedT<float, 1024>::OnToolbarSwitch(KOnClickParams*);
template uint8_t* KSpectralAnalyzerAdvancedT<float, 1024>::ToolbarFlag(const KString&);
template KContentDataRef KSpectralAnalyzerAdvancedT<float, 1024>::ToolbarText(const char*);
template KButton* KSpectralAnalyzerAdvancedT<float, 1024>::AddToolbarButton(KControl*, KLayout*, const char*,
                                                                            const KContentDataRef&, const char*);
