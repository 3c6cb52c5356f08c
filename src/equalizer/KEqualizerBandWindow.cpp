/*
 * Builds the settings window of one band and keeps its controls and type buttons in step with that
 * band. The controls are bound to the editor's shown copy, not to the band record. An edit in a
 * control changes the copy first, and the editor then commits it to the record. Inverting the gain
 * and pasting go the other way: the record changes first and the copy is taken from it afterwards.
 * The type buttons are drawn from the copy alone, so the copy has to be current before they are
 * refreshed.
 */
#include "equalizer/KEqualizerBandWindow.h"

#include <cmath>

#include "core/KFormatter.h"
#include "dsp/KAudioFilters.h"
#include "equalizer/KBandParameters.h"
#include "equalizer/KEqualizerBandClipboard.h"
#include "equalizer/KEqualizerBandEditor.h"
#include "equalizer/KEqualizerBase.h"
#include "plugin/KUnitText.h"
#include "plugin/KUnitValues.h"
#include "plugin/KValueList.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KSwitcher.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutOccupyBorder.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/markup/KSTML.h"

namespace
{
constexpr int32_t PanelCaptionType = 2;
constexpr int32_t TypeButtonHeight = 35;
constexpr int32_t HarmonicsPanelWidth = 450;
// The band host parameters the controls edit.
using enum KBandParameters::Field;

KString Tr(const char* text) { return KTranslate(KString::FromLiteral(text)); }

KContentDataRef Label(const char* text) { return KContentDataRef(Tr(text), KContentData::DefaultTextFormat); }

void AddBorder(KControl* owner) { new KLayoutOccupyBorder(owner, 0, 4, 0, 0); }

// Each call adds a top layout of its own to the owner, so the order of the calls in Build is the
// order of the panels in the window.
KPanel* MakePanel(KControl* owner, const char* id, const char* caption, const char* help)
{
    auto* panel = new KPanel(owner, KString::FromLiteral(id), true);
    panel->SetCaption(Tr(caption), PanelCaptionType);
    panel->SetHelp(Tr(help));
    (new KLayoutTop(owner))->AddControl(panel);
    return panel;
}

}  // namespace

// The index must already be within 0 .. 7: ShownBand clamps it, but the tags, the caption and the
// clipboard use it as given. The window keeps plain pointers to the editor and its copy, so the
// editor has to outlive it.
KEqualizerBandWindow::KEqualizerBandWindow(KEqualizerBandEditor& owner, int32_t index)
    : KWindow(nullptr, KString::FromLiteral("EqBandSettings"), KString(), 0),
      editor(&owner),
      // The editor's shown copy: host threads write the record itself under the band lock.
      record(&owner.ShownBand(index)),
      band(index)
{
    Build();
}

KEqualizerBandWindow::~KEqualizerBandWindow()
{
    // The value controls borrow their values from the list: they go first.
    RemoveAllChildren();
    // The clipboard added buttons of its own to the caption, so the buttons are cleared before the
    // clipboard is released.
    ClearCaptionButtons();
    clipboard.reset();
}

// Adds one labelled tracker for a value and connects it to the editor. The field travels in the
// control's tags and tells the editor which part of the copy to commit and which host parameter to
// report; -1 stands for a setting without a host parameter. Returns null when the panel gave no
// control, so callers that keep the result must test it.
KControl* KEqualizerBandWindow::AddValue(KControl* panel, const char* label, const char* id, KValue* value,
                                         int32_t field, const char* help)
{
    KControl* control = panel->AddLabelledTracker(0, Label(label), KString::FromLiteral(id), value, true);
    if (control == nullptr)
        return nullptr;
    control->SetHelp(Tr(help));
    // Type -1 marks a control that is not a type button; OnTypeClick ignores such tags.
    KEqualizerBandEditor::SetBandTags(control, band, -1, field);
    control->OnNotify().AddHandler(editor, &KEqualizerBandEditor::OnBandValueChange);
    // Only controls registered here are reread by ActualiseValues.
    if (auto* valueControl = dynamic_cast<KControlValue*>(control))
        valueControls.push_back(valueControl);
    return control;
}

void KEqualizerBandWindow::Build()
{
    InitWindow();
    // The controls edit the band, which the plug-in's state keeps: a window state saved earlier
    // must not put its values back over the band.
    SetSaveSubControlStateFlag(false);
    // Band indices count from 0 and the caption from 1: index 0 reads "Band 1 settings".
    SetCaption(KFormatterRef(Tr("Band {0} settings")).ArgInt(band + 1).GetText());
    SetHelp(Tr("<name>Band settings</name> window contains settings for the particular band and can be displayed "
               "by right-clicking on a band or from a band list (if provided)."));

    clipboard = std::make_unique<KEqualizerBandClipboard>(editor->GetEqualizer(), band);
    clipboard->AddCaptionButtons(this);
    // A paste writes to the band and not through this window's controls, so the window has to be
    // told to take its copy again.
    clipboard->GetManager().OnChange().AddHandler(this, &KEqualizerBandWindow::OnPaste);

    // The type selector: five rows starting at the types 0, 1, 3, 5 and 7.
    auto* types = new KContainer(this, KString::FromLiteral("bandtype"));
    (new KLayoutTop(this))->AddControl(types);
    AddBorder(this);
    KContainer* row = nullptr;
    for (int32_t type = 0; type < TypeCount; ++type)
    {
        // Type 0 has to open a row, because row is still null and the first button needs a parent.
        // Type 1 then opens the second row and type 2 joins it, type 3 opens the third, and so on.
        if (type == 0 || type == 1 || type == 3 || type == 5 || type == 7)
        {
            row = new KContainer(types, KIntegerToString(type));
            (new KLayoutTop(types))->AddControl(row);
            new KLayoutHorizontal(row);
        }
        auto* button = new KButton(row, KString(), KContentDataRef::MakeEmpty());
        button->SetMinimalClientSize(0, TypeButtonHeight);
        // A click must not toggle the button by itself: the pressed state is set only by
        // RefreshTypeButtons, from the band's type, so one type at most shows pressed.
        button->SetSwitchableFlag(false);
        KEqualizerBandEditor::SetBandTags(button, band, type, FieldType);
        button->OnButtonClick().AddHandler(this, &KEqualizerBandWindow::OnTypeClick);
        button->OnDoubleClick().AddHandler(this, &KEqualizerBandWindow::OnTypeDoubleClick);
        // Layout 0 is the horizontal layout made with the row above; a layout added to the row
        // before it would break this.
        row->GetLayouts()[0]->AddControl(button);
        typeButtons[type] = button;
    }

    // General.
    KPanel* general = MakePanel(this, "settings", "General",
                                "<name>General panel</name> contains standard filter settings such as frequency or Q.");
    auto* invert = new KCaptionButton(KString::FromLiteral("InvertGain"), Label("Invert gain"), false);
    invert->SetHelp(Tr("<name>Invert gain</name> inverts the gain of the band, e.g. makes -6dB from +6dB."));
    invert->OnClick().AddHandler(this, &KEqualizerBandWindow::OnInvertGain);
    general->AddCaptionButton(invert);

    AddValue(general, "Frequency", "freq", new KEqualizerValueFrequency(*record, band), FieldFrequency,
             "<name>Frequency</name> defines band central frequency, which has different meaning depending of "
             "filter type.");
    // Kept, like the gain tracker below, so that RefreshTypeButtons can disable it for filter
    // types that do not use the value.
    qTracker = AddValue(general, "Q", "Q", new KEqualizerValueQ(*record), FieldQ,
                        "<name>Q</name> defines bandwidth. Moving the control to the right makes the band wider, "
                        "while the Q shown gets lower.");
    gainTracker = AddValue(general, "Gain", "Gain", new KEqualizerValueGain(*record), FieldGain,
                           "<name>Gain</name> defines how the particular frequencies are amplified or attenuated. "
                           "This parameter is used only by peak and shelf filters.");

    for (int32_t i = 0; i < OrderCount; ++i)
        orderTexts.AppendCopy(KFormatterRef(Tr("{0} dB/oct")).ArgInt(24 * (i + 1)).GetText());
    auto* order = new KValueStringList(KValueVariable<int>(record->order), orderTexts, OrderCount);
    auto* switcher = new KSwitcher(general, KString::FromLiteral("Order"), order, true);
    switcher->SetHelp(Tr("<name>Order</name> can potentially duplicate some of the filters creating steeper ones. By "
                         "default, the order is 12 dB/oct using 2-pole filters. By specifying 24 dB/oct the plugin "
                         "uses 4-pole filters instead etc."));
    // The order has no host parameter, so field -1 makes the editor commit the group of settings
    // that the host does not carry.
    KEqualizerBandEditor::SetBandTags(switcher, band, -1, -1);
    switcher->OnNotify().AddHandler(editor, &KEqualizerBandEditor::OnBandValueChange);
    // The order is also part of every type button's text, so the window listens as well as the
    // editor.
    switcher->OnNotify().AddHandler(this, &KEqualizerBandWindow::OnOrderChange);
    general->AddLabel(Label("Order"), switcher);
    // The switcher is not made by AddValue, so it is registered by hand to be reread with the
    // trackers.
    valueControls.push_back(switcher);
    orderSwitcher = switcher;

    // Harmonics.
    AddBorder(this);
    KPanel* harmonics =
        MakePanel(this, "Harmonics", "Harmonics",
                  "<name>Harmonics panel</name> contains parameters of harmonics, which are cloned bands at higher "
                  "frequencies. This is useful to handle natural noises, which usually bring their harmonics with "
                  "them.");
    harmonics->SetMinimalClientSize(HarmonicsPanelWidth, 0);
    // The button gets a pointer to the copy's own flag and switches it in place. The cast changes
    // only the pointer type, so the flag has to stay one byte wide.
    auto* linear = new KCaptionButton(KString::FromLiteral("Linear"), Label("Linear"), true,
                                      reinterpret_cast<uint8_t*>(&record->harmonicsLinear));
    linear->SetHelp(Tr("<name>Linear button</name> enables the linear harmonics spacing. By default the harmonics "
                       "are spaced logarithmically (100 Hz, 200 Hz, 400 Hz, 800 Hz ...), while with linear spacing "
                       "they follow the series 200 Hz, 300 Hz, 400 Hz, 500 Hz ... Note that in linear mode the set of "
                       "harmonics is limited and Q is modified to approximate a reasonable behaviour."));
    linear->OnClick().AddHandler(this, &KEqualizerBandWindow::OnLinearClick);
    harmonics->AddCaptionButton(linear);

    auto* depth = new KValuePercents(KValueVariable<double>(record->harmonicsDepth), -1.0, 1.0);
    depth->defaultValue = 0.0;
    AddValue(harmonics, "Depth", "Depth", depth, FieldHarmonics,
             "<name>Depth</name> defines gain of the created harmonics. At maximum depth every harmonic has the "
             "gain of the band, lower values give the higher harmonics less gain, and negative values can give "
             "the harmonics gains of the opposite sign.");
    auto* semitones = new KValueDouble(KValueVariable<double>(record->harmonicsSemitones), KEqualizerMinSemitones,
                                       KEqualizerMaxSemitones);
    // 12 semitones are one octave, a factor of 2^(12/12) = 2, which puts the harmonics of a 100 Hz
    // band at 200 Hz, 400 Hz and so on.
    semitones->defaultValue = 12.0;
    AddValue(harmonics, "Semitones", "Semitones", semitones, FieldSemitones,
             "<name>Semitones</name> defines frequency of the harmonics. For a band at 100 Hz and 12 semitones the "
             "harmonics lie at 200 Hz, 400 Hz ... With linear spacing the value only changes the ratio (100 Hz, "
             "200 Hz, 300 Hz ...).");
    auto* count = new KValueInt(KValueVariable<int>(record->harmonicsMaxCount), 1, KEqualizerHarmonicCount);
    count->defaultValue = KEqualizerHarmonicCount;
    AddValue(harmonics, "Maximal count", "maxcount", count, -1,
             "<name>Maximal count</name> defines maximum number of harmonics created.");

    auto* boxes = new KContainer(harmonics, KString::FromLiteral("Harmonics"));
    auto* boxRow = new KLayoutTop(boxes);
    for (int32_t i = 0; i < KEqualizerHarmonicCount; ++i)
    {
        // Each box is bound to its own switch in the shown copy. The tags carry no harmonic index,
        // because field -1 commits the switches together.
        auto* box = new KCheckBox(boxes, KIntegerToString(i), KContentDataRef::MakeEmpty(), 0,
                                  &record->harmonicEnabled[i], false);
        box->SetLayoutRatio(0, box->GetLayoutRatioY());
        if (i == 0)
            box->SetHelp(Tr("<name>Harmonics checkboxes</name> are useful to manually turn on/off particular "
                            "harmonics."));
        KEqualizerBandEditor::SetBandTags(box, band, -1, -1);
        box->OnNotify().AddHandler(editor, &KEqualizerBandEditor::OnBandValueChange);
        boxRow->AddControl(box);
    }
    harmonics->AddLabel(Label("Harmonics"), boxes);

    AddBorder(this);
    dialogButtons.CreateOkCancel(this, false);
    // The type buttons were created empty and get their first content here. This comes after the
    // trackers and the switcher exist, since it enables or disables them, and before the window is
    // fitted, since the texts and images affect its size.
    RefreshTypeButtons();
    FitToContent();
}

KString KEqualizerBandWindow::TypeDescription(int32_t type, int32_t order)
{
    // The third argument grows by two per order step: order 0 gives 2, order 1 gives 4, order 2
    // gives 6.
    return KFormatFilterSlope(type, 0, 2 * order + 2, KString::FromLiteral("<p><i>"));
}

// Rebuilds the text, image and pressed state of the type buttons from the shown copy, then enables
// the order, gain and Q controls according to the type. It has to run after a change of type or of
// order, as both decide what is shown.
void KEqualizerBandWindow::RefreshTypeButtons()
{
    for (int32_t type = 0; type < TypeCount; ++type)
    {
        KButton* button = typeButtons[type];
        if (button == nullptr)
            continue;
        const KString description = TypeDescription(type, record->order);
        typeTexts[type] = description;
        auto* markup = new KSTML();
        // Until the button content takes the markup over, nothing else owns it, so an exception
        // from the text or the image must delete it here before it goes on.
        try
        {
            markup->SetText(KString::FromLiteral("<tr><td autosize=1><img number=0><td><b>") + description);
            // Without a bitmap the image is left unregistered and the button still gets its text.
            if (KBitmap* bitmap = editor->GetBandTypeBitmap(type))
                markup->RegisterImage(0, bitmap);
        }
        catch (...)
        {
            delete markup;
            throw;
        }
        button->SetContent(KContentDataRef::FromSTML(markup));
        // The current type shows pressed.
        button->SetSwitched(record->type == type);
        button->UpdateLayout();
    }
    if (orderSwitcher != nullptr)
        orderSwitcher->Enable(KFilterTypeHasOrder(record->type));
    if (gainTracker != nullptr)
        gainTracker->Enable(KFilterTypeHasGain(record->type));
    if (qTracker != nullptr)
        qTracker->Enable(KFilterTypeHasQ(record->type));
}

// Shows the copy's values again without taking the copy from the record, so the caller has to
// refresh the copy first. The check boxes and the Linear button are not in the list and get only
// the repaint.
void KEqualizerBandWindow::ActualiseValues()
{
    for (KControlValue* control : valueControls)
        control->Actualise();
    RefreshTypeButtons();
    Invalidate();
}

// Common end of the edits that change the band record directly: the refresh brings the shown
// copies up to date, then the filters and the editor's picture follow.
void KEqualizerBandWindow::AfterBandEdit()
{
    KEqualizerBase& equalizer = editor->GetEqualizer();
    equalizer.RefreshAllBands();
    equalizer.UpdateGlobalFilters();
    equalizer.RepaintEditor();
}

void KEqualizerBandWindow::OnTypeClick(KOnClickParams* params)
{
    auto* sender = params != nullptr ? params->sender : nullptr;
    const KEqualizerBandTags* tags = KEqualizerBandEditor::GetBandTags(sender);
    if (tags == nullptr || tags->type < 0)
        return;
    // The type goes into the copy first, because the editor commits from the copy using the field
    // in the sender's tags.
    record->type = tags->type;
    RefreshTypeButtons();
    // Writes the type into the band, reports it and refreshes every band.
    editor->BandValueChanged(sender);
}

// Only closes the window; applying the type is the work of OnTypeClick.
void KEqualizerBandWindow::OnTypeDoubleClick(KOnClickParams*) { Close(1); }

void KEqualizerBandWindow::OnInvertGain(KOnItemParams<KCaptionButton*>*)
{
    // Edits the record itself, so the value inverted is the band's current gain even if the copy
    // is behind. The gain range is symmetric, so the result stays inside it: 6 dB becomes -6 dB,
    // and -24 dB becomes 24 dB.
    editor->GetEqualizer().EditBand(band, [](KEqualizerBand& b) {
        b.gainDb = -b.gainDb;
        // No "-0": a flat band stays exactly 0 dB.
        if (std::fabs(b.gainDb) < 1e-50)
            b.gainDb = 0.0;
    });
    editor->GetEqualizer().SendBandParameters(band, FieldGain, FieldGain);
    AfterBandEdit();
}

void KEqualizerBandWindow::OnOrderChange(KOnNotifyParams*) { RefreshTypeButtons(); }

void KEqualizerBandWindow::OnLinearClick(KOnItemParams<KCaptionButton*>* params)
{
    // The button switched the shown copy's spacing.
    editor->CommitShownBand(band, -1);
    editor->OnLinearChange(params);
}

void KEqualizerBandWindow::OnPaste(KOnNotifyParams*)
{
    // The pasted values are in the record, so the copy is taken first; otherwise the type buttons
    // would be rebuilt from the values before the paste.
    editor->TakeShownBand(band);
    UpdateLayout();
    RefreshTypeButtons();
    AfterBandEdit();
}
