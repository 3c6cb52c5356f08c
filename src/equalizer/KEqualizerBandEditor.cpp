/*
 * Builds the list of band controls and keeps it in step with the equalizer through a local copy of
 * each band. A control writes into the copy, then the shared change handler commits the tagged
 * field to the equalizer, reports it and asks for a refresh. In the other direction
 * UpdateBandControls takes a fresh copy and redraws the controls from it. The editor also owns at
 * most one band window, replaced each time a band is opened.
 */
#include "equalizer/KEqualizerBandEditor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "core/KException.h"
#include "dsp/KAudioFilters.h"
#include "equalizer/KBandParameters.h"
#include "equalizer/KEqualizerBandGraph.h"
#include "equalizer/KEqualizerBandWindow.h"
#include "equalizer/KEqualizerBase.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "plugin/KUnitValues.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KStatic.h"
#include "ui/controls/KTracker.h"
#include "ui/window/KWindows.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/style/KBaseStyle.h"

namespace
{
// One column each for the enable button, the type button and the four trackers.
constexpr int32_t ListColumns = 6;
constexpr uint8_t HeaderContentFlags = 25;
// The band host parameters the controls edit.
using enum KBandParameters::Field;

KString Tr(const char* text) { return KTranslate(KString::FromLiteral(text)); }

// Control ids count from 1, so band 0 with "freq" becomes "freq1".
KString Numbered(const char* id, int32_t band) { return KString::FromLiteral(id) + KIntegerToString(band + 1); }

KControl* SenderControl(KObject* sender) { return dynamic_cast<KControl*>(sender); }

}  // namespace

// ---------------------------------------------------------------- band values

KEqualizerValueFrequency::KEqualizerValueFrequency(KEqualizerBand& band, int32_t index)
    : KValueFrequencyLog(KValueVariable<double>(band.logFrequency), KLogFrequencyMin, KLogFrequencyMax)
{
    // The same spacing as KEqualizerBand::Reset, so the control's default agrees with a fresh
    // equalizer: index 4 gives 2.9677, about 928 Hz.
    defaultValue = KLogFrequencyMin + (KLogFrequencyMax - KLogFrequencyMin) * (index + 1) / 9.0;
}

bool KEqualizerValueFrequency::ParseValue(const KString& text)
{
    const std::string typed = text.ToUTF8();
    // std::from_chars does not skip blanks, so the loop does. It ends at the terminating zero when
    // the text is empty or all blanks.
    const char* begin = typed.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    double number = 0.0;
    const auto [end, error] = std::from_chars(begin, typed.c_str() + typed.size(), number);
    // Only a real number at or below zero is the bottom of the range: the logarithm has none.
    if (error == std::errc() && end != begin && !std::isnan(number) && number <= 0.0)
    {
        // Parsing stops at the first character that is no part of the number, so "-5 Hz" reads as
        // -5 and moves the value to 20 Hz. Everything else goes to the base class with its text
        // unchanged.
        const double before = variable.Value();
        variable.Set(minimum);
        Validate();
        return variable.Value() != before;
    }
    return KValueFrequencyLog::ParseValue(text);
}

KEqualizerValueGain::KEqualizerValueGain(KEqualizerBand& band)
    : KValueDouble(KValueVariable<double>(band.gainDb), -KEqualizerMaxGainDb, KEqualizerMaxGainDb)
{
    defaultValue = 0.0;
    format = KString::FromLiteral("{+0.2} dB");
}

KEqualizerBandEditor::KEqualizerBandEditor(KEqualizerBase& owner) : equalizer(&owner)
{
    // Reads the owner's bands during construction, so the owner must be able to answer GetBand
    // before it creates this editor.
    for (int32_t i = 0; i < KEqualizerBandCount; ++i)
        TakeShownBand(i);
}

KEqualizerBandEditor::~KEqualizerBandEditor()
{
    // ownedBandWindow decides the window's lifetime, while currentBandWindow only points at the
    // one in use. The second is cleared first so that it never refers to a window being destroyed.
    currentBandWindow = nullptr;
    delete ownedBandWindow;
    ownedBandWindow = nullptr;
}

void KEqualizerBandEditor::SetBandTags(KControl* control, int32_t band, int32_t type, int32_t field)
{
    // The tag is what lets one handler serve all bands: it tells the handler which band and which
    // field the control edits.
    if (control != nullptr)
        control->GetTags().Attach(TagsTag, new KEqualizerBandTags(band, type, field), true);
}

const KEqualizerBandTags* KEqualizerBandEditor::GetBandTags(const KControl* control)
{
    return control != nullptr ? control->GetTags().FindAs<KEqualizerBandTags>(TagsTag) : nullptr;
}

// ---------------------------------------------------------------- band-type bitmaps

void KEqualizerBandEditor::LoadBandTypeBitmaps()
{
    if (bandTypeBitmapsTried)
        return;
    // Set first: a load that failed is not tried again.
    bandTypeBitmapsTried = true;
    KWindows* windows = KGetWindows();
    auto* style = windows != nullptr ? dynamic_cast<KBaseStyle*>(windows->GetDefaultStyle()) : nullptr;
    // Pictures are chosen type by type: the current style's own resource wins, and the built-in
    // pack fills in the ones it lacks.
    KResourcePack* styleResources = nullptr;
    try
    {
        // A style that loaded no resources answers with an exception.
        styleResources = style != nullptr ? style->GetResources() : nullptr;
    }
    catch (const KException&)
    {
        styleResources = nullptr;
    }
    // A style without the pictures (a user's style file, the plain style) leaves them to the
    // built-in style's pack.
    KResourcePack builtIn;
    // The built-in pack is loaded only when the first picture is missing from the style, and at
    // most once per call.
    bool builtInTried = false;
    for (int32_t type = 0; type < BandTypeCount; ++type)
    {
        const KString id = KFilterTypeId(type).ToLower();
        // A missing picture leaves the button without one.
        KGuarded("Load band image", [&] {
            if (styleResources != nullptr && styleResources->HasResource(id))
            {
                style->LoadStyleBitmap(bandTypeBitmaps[type], id, false);
                // Leaves only the guarded step for this type; the loop goes on with the next one.
                return;
            }
            if (!builtInTried)
            {
                // Set before the load, so a load that throws is not repeated for each remaining
                // type.
                builtInTried = true;
                if (KModule* module = KGetModule())
                    module->LoadBuiltInPack(KString::FromLiteral("kstyle"), builtIn);
            }
            if (builtIn.HasResource(id))
                bandTypeBitmaps[type].LoadFromResource(*builtIn.GetResource(id), false);
        });
    }
}

KBitmap* KEqualizerBandEditor::GetBandTypeBitmap(int32_t type)
{
    LoadBandTypeBitmaps();
    // A picture that did not load has no width and is reported as null. The pointer returned
    // otherwise refers to the editor's own array, so it must not be deleted or kept beyond the
    // editor's life.
    if (type < 0 || type >= BandTypeCount || bandTypeBitmaps[type].GetWidth() <= 0)
        return nullptr;
    return &bandTypeBitmaps[type];
}

// ---------------------------------------------------------------- band window

void KEqualizerBandEditor::ShowBandWindow(int32_t band, bool asChild)
{
    if (band < 0 || band >= KEqualizerBase::BandCount)
        return;
    // The previous window is destroyed even when it shows the same band, so there is never more
    // than one.
    currentBandWindow = nullptr;
    delete ownedBandWindow;
    ownedBandWindow = nullptr;
    // Brings the shown copy up to date before the window is constructed from this editor.
    TakeShownBand(band);

    auto* window = new KEqualizerBandWindow(*this, band);
    ownedBandWindow = window;
    currentBandWindow = window;
    window->OnClose().AddHandler(this, &KEqualizerBandEditor::OnBandWindowClosed);
    KControl* owner = editorRoot != nullptr ? editorRoot->GetRoot() : nullptr;
    // A child window needs a root control to belong to. Without one the window opens on its own,
    // even if asChild was requested.
    if (asChild && owner != nullptr)
        window->Show(owner);
    else
    {
        window->OpenWindow();
        window->ActivateWindow();
    }
}

void KEqualizerBandEditor::OnBandWindowClosed(KOnNotifyParams* params)
{
    // The sender is compared so that a close event from a replaced window does not clear the
    // pointer to its successor. The object stays allocated, since ownedBandWindow still holds it.
    if (params == nullptr || params->sender == currentBandWindow)
        currentBandWindow = nullptr;
}

void KEqualizerBandEditor::CloseBandWindow()
{
    // Closes the window without deleting it; deletion happens in the next ShowBandWindow, in
    // ReleaseEditorReferences or in the destructor.
    if (ownedBandWindow != nullptr && ownedBandWindow->GetShownFlag())
        ownedBandWindow->CloseTree();
    currentBandWindow = nullptr;
}

// ---------------------------------------------------------------- band list

void KEqualizerBandEditor::BuildBandList(KControl* panel)
{
    if (panel == nullptr)
        return;
    LoadBandTypeBitmaps();
    auto* grid = new KLayoutGrid(panel, ListColumns, 0);
    // Two empty cells keep the headers clear of the enable and type columns.
    grid->NextCell();
    grid->NextCell();
    static constexpr const char* Headers[4][2] = {
        {"Frequency", "headerfreq"}, {"Q", "headerq"}, {"Gain", "headergain"}, {"Harmonics", "headerharmonics"}};
    for (const auto& header : Headers)
    {
        auto* text = new KStaticMultiLine(panel, KString::FromLiteral(header[1]), Tr(header[0]), HeaderContentFlags);
        text->SetLayoutRatio(100, 100);
        grid->AttachControl(text);
    }
    for (int32_t i = 0; i < KEqualizerBase::BandCount; ++i)
    {
        TakeShownBand(i);
        // The controls below bind to fields of this array element. TakeShownBand assigns into the
        // element and does not move it, so the bindings survive every refresh.
        KEqualizerBand& record = shownBands[i];
        auto* enable = new KButton(panel, Numbered("enable", i), KContentDataRef::MakeEmpty());
        enable->SetSwitchableFlag(true);
        enable->BindSwitched(reinterpret_cast<uint8_t*>(&record.enabled), 0, false);
        enable->SetLayoutRatio(0, enable->GetLayoutRatioY());
        SetBandTags(enable, i, -1, FieldEnable);
        // The bands are the plug-in's state: the editor's saved window state never restores them.
        enable->SetSaveStateEnabledFlag(false);
        // A click commits the switch, while a right click opens the band's window; on the type
        // button beside it the plain click opens the window.
        enable->OnButtonClick().AddHandler(this, &KEqualizerBandEditor::OnBandSwitchClick);
        enable->OnRightClick().AddHandler(this, &KEqualizerBandEditor::OnBandListClick);
        grid->AttachControl(enable);
        bandEnableButton[i] = enable;

        auto* type = new KButton(panel, Numbered("type", i), KContentDataRef::FromBitmap(GetBandTypeBitmap(0)));
        type->SetLayoutRatio(0, type->GetLayoutRatioY());
        SetBandTags(type, i, -1, FieldType);
        type->SetSaveStateEnabledFlag(false);
        type->OnButtonClick().AddHandler(this, &KEqualizerBandEditor::OnBandListClick);
        grid->AttachControl(type);
        bandTypeButton[i] = type;

        // Every tracker gets its tag, the shared change handler and a place in bandControls, which
        // is the list UpdateBandControls redraws. It is returned so that Q and gain can also be
        // kept for enabling by type.
        const auto addTracker = [&](const char* id, KValue* value, int32_t field) {
            auto* tracker = new KTracker(panel, Numbered(id, i), value, true, nullptr, false);
            SetBandTags(tracker, i, -1, field);
            tracker->SetSaveStateEnabledFlag(false);
            tracker->OnNotify().AddHandler(this, &KEqualizerBandEditor::OnBandValueChange);
            grid->AttachControl(tracker);
            bandControls[i].push_back(tracker);
            return tracker;
        };
        // Cleared before any control of this row is added; otherwise a second build would keep
        // pointers to the controls of the first.
        bandControls[i].clear();
        bandGainControls[i].clear();
        bandControls[i].push_back(type);
        addTracker("freq", new KEqualizerValueFrequency(record, i), FieldFrequency);
        bandQControl[i] = addTracker("q", new KEqualizerValueQ(record), FieldQ);
        bandGainControls[i].push_back(addTracker("gain", new KEqualizerValueGain(record), FieldGain));
        addTracker("harmonics", new KValuePercents(KValueVariable<double>(record.harmonicsDepth), -1.0, 1.0),
                   FieldHarmonics);
    }
    // The type buttons were created with the picture of type 0, so this pass gives each its real
    // picture and enables Q and gain to suit the type.
    for (int32_t i = 0; i < KEqualizerBase::BandCount; ++i)
        UpdateBandControls(i);
}

void KEqualizerBandEditor::OnBandListClick(KOnClickParams* params)
{
    // Missing parameters give a null sender and so null tags, which ends the handler without
    // action.
    const KEqualizerBandTags* tags = GetBandTags(params != nullptr ? params->sender : nullptr);
    if (tags != nullptr)
        ShowBandWindow(tags->band, false);
}

void KEqualizerBandEditor::OnBandSwitchClick(KOnClickParams* params)
{
    BandValueChanged(params != nullptr ? params->sender : nullptr);
}

void KEqualizerBandEditor::OnBandValueChange(KOnNotifyParams* params)
{
    // This event's sender is a plain object, so it is cast; an object that is no control becomes
    // null and is ignored.
    BandValueChanged(SenderControl(params != nullptr ? params->sender : nullptr));
}

void KEqualizerBandEditor::BandValueChanged(KControl* sender)
{
    const KEqualizerBandTags* tags = GetBandTags(sender);
    if (tags == nullptr)
        return;
    // A bound control wrote its field into the shown copy; outside ranges never reach a design.
    CommitShownBand(tags->band, tags->field);
    // Must follow the commit, because until then the equalizer's own record still has the old
    // value. The refresh comes last so that it shows the result.
    equalizer->OnBandControlChanged(true, tags->band, tags->field >= 0, tags->field);
    equalizer->RefreshAllBands();
}

void KEqualizerBandEditor::OnLinearChange(KOnItemParams<KCaptionButton*>*)
{
    // No band field changes here, so nothing is committed and no single band is reported.
    equalizer->UpdateGlobalFilters();
    equalizer->RepaintEditor();
    equalizer->RefreshAllBands();
}

// ---------------------------------------------------------------- shown copies

void KEqualizerBandEditor::TakeShownBand(int32_t band)
{
    if (band >= 0 && band < KEqualizerBandCount)
        shownBands[band] = equalizer->GetBand(band);
}

void KEqualizerBandEditor::CommitShownBand(int32_t band, int32_t field)
{
    if (band < 0 || band >= KEqualizerBandCount)
        return;
    const KEqualizerBand& shown = shownBands[band];
    // Only the edited field is written, because the others in the shown copy may be older than the
    // equalizer's. If the graph has moved the frequency since the last refresh, committing a gain
    // change leaves that newer frequency in place.
    equalizer->EditBand(band, [&](KEqualizerBand& record) {
        switch (field)
        {
        case FieldEnable: record.enabled = shown.enabled; break;
        case FieldFrequency: record.logFrequency = shown.logFrequency; break;
        case FieldGain: record.gainDb = shown.gainDb; break;
        case FieldQ: record.q = shown.q; break;
        case FieldType: record.type = shown.type; break;
        case FieldHarmonics: record.harmonicsDepth = shown.harmonicsDepth; break;
        case FieldSemitones: record.harmonicsSemitones = shown.harmonicsSemitones; break;
        // Fields without a case of their own are written as one group, so a control with any other
        // field number, -1 included, commits them all.
        default:
            record.order = shown.order;
            record.harmonicsMaxCount = shown.harmonicsMaxCount;
            std::copy(std::begin(shown.harmonicEnabled), std::end(shown.harmonicEnabled),
                      std::begin(record.harmonicEnabled));
            record.harmonicsLinear = shown.harmonicsLinear;
            record.left = shown.left;
            record.right = shown.right;
            break;
        }
    });
    // Read back so that the copy matches what the equalizer now holds, including fields changed
    // elsewhere in the meantime.
    TakeShownBand(band);
}

// ---------------------------------------------------------------- refresh

void KEqualizerBandEditor::UpdateBandControls(int32_t band)
{
    if (band < 0 || band >= KEqualizerBase::BandCount)
        return;
    // Comes first because both the code below and the bound controls take their values from this
    // copy.
    TakeShownBand(band);
    const KEqualizerBand& record = shownBands[band];
    // The buttons are null until the list is built and again after ReleaseEditorReferences, so a
    // refresh without an editor only updates the copy.
    if (KButton* type = bandTypeButton[band])
        type->SetContent(KContentDataRef::FromBitmap(GetBandTypeBitmap(record.type)));
    if (KButton* enable = bandEnableButton[band])
    {
        // The point pictures are loaded before one is asked for; a picture without width is
        // treated as none.
        KEqualizerBandGraph::LoadPointImages();
        KBitmap* image = KPullPointGraph::PointImage(band);
        if (image != nullptr && image->GetWidth() <= 0)
            image = nullptr;
        KContentDataRef faint = KContentDataRef::FromBitmap(image);
        KContentData& data = faint.Edit();
        // The same picture serves both states: faint while the band is off, at full strength as
        // the switched content while it is on.
        data.pictureOpacity = DisabledOpacity;
        data.textOpacity = DisabledOpacity;
        enable->SetContent(faint);
        enable->SetSwitchedContent(KContentDataRef::FromBitmap(image));
        enable->Invalidate();
    }
    // Gain and Q are enabled only for filter types that use them, so a change of type takes effect
    // here.
    for (KControl* gain : bandGainControls[band])
        gain->Enable(KFilterTypeHasGain(record.type));
    if (KControl* q = bandQControl[band])
        q->Enable(KFilterTypeHasQ(record.type));
    for (KControl* control : bandControls[band])
        control->Actualise();
    // The band window is refreshed only when it shows this band.
    if (currentBandWindow != nullptr && currentBandWindow->GetBandIndex() == band)
        currentBandWindow->ActualiseValues();
}

void KEqualizerBandEditor::ReleaseEditorReferences()
{
    // Forgets the controls without deleting them, so that later refreshes do not touch controls of
    // a closed editor. The shown copies and the loaded type pictures stay for the next
    // BuildBandList.
    editorRoot = nullptr;
    for (int32_t i = 0; i < KEqualizerBase::BandCount; ++i)
    {
        bandControls[i].clear();
        // clear keeps the vector's capacity; shrink_to_fit asks for that memory to be given back
        // as well.
        bandControls[i].shrink_to_fit();
        bandGainControls[i].clear();
        bandGainControls[i].shrink_to_fit();
        bandEnableButton[i] = nullptr;
        bandTypeButton[i] = nullptr;
        bandQControl[i] = nullptr;
    }
    // Unlike the list controls, the band window belongs to this object and is deleted here, again
    // after the non-owning pointer is cleared.
    currentBandWindow = nullptr;
    delete ownedBandWindow;
    ownedBandWindow = nullptr;
}
