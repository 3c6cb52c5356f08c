/*
 * Edits a signal generator on two pages, one with trackers and a viewer and one with bar graphs of
 * the harmonics, and opens further windows for the envelope, the steps, the advanced settings and
 * the harmonics generator. Edits land in target_, either another generator named by the source or
 * the editor's own copy. The four tracker values are copies: a change writes them to the target,
 * rebuilds its wave table and notifies, while Actualise reads them back. The harmonics count and
 * the graphs point straight into the target. Controls point at members here, so teardown order
 * matters.
 */
#include "presets/KSignalGeneratorEditor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KLock.h"
#include "core/KStringUtils.h"
#include "dsp/KEnvelopeShapes.h"
#include "io/KXMLItem.h"
#include "plugin/KUnitText.h"
#include "presets/KEnvelopeEditor.h"
#include "presets/KSignalGeneratorEditorAdvanced.h"
#include "presets/KSignalGeneratorEditorHarmonicsGenerator.h"
#include "presets/KSignalGeneratorViewer.h"
#include "presets/KStepSequencerEditor.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/lists/KMenu.h"
#include "ui/window/KXmlLoader.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/layout/KLayoutSwitch.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

constexpr int32_t GraphEditorControlType = 1;
constexpr int32_t HarmonicsCountMinimum = 1;
constexpr int32_t HarmonicsCountMaximum = KSignalGeneratorHarmonics::MaximumCount;
constexpr int32_t HarmonicsCountDefault = 32;
constexpr uint8_t ControlModifier = 0x10;

KString Tr(const char* text) { return KTranslate(KString(text)); }
KContentDataRef Text(const char* text) { return KContentDataRef(Tr(text), KContentData::DefaultTextFormat); }

// The two mode icons: 32 x 32 coverage images in the alpha-mask file form (four tiles of raw
// bytes, 1064 bytes each), a sine for "Normal" and a row of bars for "Harmonics".
constexpr int32_t IconSide = 32;
// 20 bytes of header, four tiles of 4 + 256 bytes and 4 closing bytes make 20 + 1040 + 4 = 1064.
// The value only sizes the reservation in MakeIconFile.
constexpr int32_t IconFileBytes = 1064;

uint8_t NormalIconCoverage(int32_t x, int32_t y)
{
    // One sine period spans the icon, sampled at pixel centres. At x = 7 the sine is about 0.995,
    // which puts the curve at 15.5 - 11.94 = 3.56.
    const double v = std::sin(2.0 * 3.14159265358979323846 * (x + 0.5) / IconSide);
    const double curve = 15.5 - 12.0 * v;
    const double distance = std::abs(y + 0.5 - curve);
    if (distance >= 2.0)
        return 0;
    // Coverage falls linearly from 255 on the curve to 0 at a vertical distance of two pixels,
    // which smooths the line. Pixel (7, 3) lies 0.058 from the curve and gets 247.
    return static_cast<uint8_t>(255.0 * (2.0 - distance) / 2.0);
}

uint8_t HarmonicsIconCoverage(int32_t x, int32_t y)
{
    // Seven bars falling like 1 / h.
    const int32_t bar = (x - 2) / 4;
    // A bar takes four columns, three filled and one left as a gap. The test for x below 2 is
    // needed because integer division rounds towards zero: x = 1 would give bar 0.
    if (x < 2 || bar >= 7 || (x - 2) % 4 == 3)
        return 0;
    // The seven heights come out as 28, 14, 9, 7, 5, 4 and 4, and the bars share row 29 as their
    // lowest row.
    const int32_t height = static_cast<int32_t>(28.0 / (bar + 1));
    return y >= 30 - height && y < 30 ? 255 : 0;
}

std::vector<uint8_t> MakeIconFile(uint8_t (*coverage)(int32_t x, int32_t y))
{
    std::vector<uint8_t> file;
    file.reserve(IconFileBytes);
    const auto put32 = [&](int32_t v) {
        // Shifting the unsigned value writes the lowest byte first, whatever the byte order of the
        // machine.
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * i)));
    };
    const auto put16 = [&](int16_t v) {
        file.push_back(static_cast<uint8_t>(uint16_t(v)));
        file.push_back(static_cast<uint8_t>(uint16_t(v) >> 8));
    };
    put32(IconSide);
    put32(IconSide);
    put16(2);
    put16(2);
    put32(0);
    put32(0);
    // Tiles are written row by row, and so are the pixels inside each tile. The second tile
    // therefore starts with pixel (16, 0), not with the next row of the first tile.
    for (int32_t ty = 0; ty < 2; ++ty)
        for (int32_t tx = 0; tx < 2; ++tx)
        {
            put32(1);
            for (int32_t y = 0; y < 16; ++y)
                for (int32_t x = 0; x < 16; ++x)
                    file.push_back(coverage(tx * 16 + x, ty * 16 + y));
        }
    for (char c : {'M', 'A', 'S', 'K'})
        file.push_back(static_cast<uint8_t>(c));
    return file;
}

// A stock waveform's index by its name, without regard to case; -1 for none.
int32_t FindStockWaveform(const KString& name)
{
    KEnvelopeShapes::Build();
    // The index found doubles as a shape position: LoadFromXml stores it in the target unchanged.
    for (int32_t k = 0; k < KEnvelopeShapes::WaveformCount; ++k)
        if (KStringUtils::CompareNoCase(KEnvelopeShapes::GetWaveformName(k), name) == 0)
            return k;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------- construction

KSignalGeneratorEditor::KSignalGeneratorEditor(KControl* parent, const KString& name, KSignalGenerator* source,
                                               int32_t valueControlKind, int32_t layoutFlag)
    : KControl(parent, name),
      valueControlKind_(valueControlKind),
      layoutFlag_(layoutFlag),
      shapeValue_(KValueVariable<double>(), 0.0, double(KSignalGenerator::StockShapeCount - 1)),
      envelopeDepthValue_(KValueVariable<double>(), 0.0, 1.0),
      stepDepthValue_(KValueVariable<double>(), 0.0, 1.0),
      smoothnessValue_(KValueVariable<double>(), 0.0, 1.0),
      countValue_(KValueVariable<int>(), HarmonicsCountMinimum, HarmonicsCountMaximum)
{
    // Negative flags end as 0 for any control kind. Kind 2 also folds the rest to 1, so a flag of
    // 0 gives the side-by-side layout there but the stacked one with other kinds.
    if (valueControlKind_ == 2)
        layoutFlag_ = layoutFlag_ >= 0 ? 1 : 0;
    else if (layoutFlag_ < 0)
        layoutFlag_ = 0;

    // The edited copy is linked like a viewer's generator: it edits what the source edits.
    target_ = &editedCopy_;
    // A source linked to another generator makes that one the target. A source without a link, or
    // linked to itself, leaves the editor on its own copy, which takes over the source's settings
    // only when copyOnEdit is set. Without a source the copy keeps its defaults.
    if (source != nullptr)
    {
        editedCopy_.copyOnEdit = source->copyOnEdit;
        if (source->editTarget != nullptr && source->editTarget != source)
            target_ = source->editTarget;
        else if (source->copyOnEdit != 0)
            editedCopy_.Assign(*source);
    }
    // The viewer is built on this copy, so the link has to lead from it to the generator being
    // edited. When the copy is itself the target, the link points back at it, a case
    // BuildNormalPage handles separately.
    editedCopy_.editTarget = target_;

    // The shape value's text names the stock waveforms: their library is built and its names
    // shown from now on.
    KEnvelopeShapes::Build();
    KFillSignalGeneratorShapeNames();

    // The shape position: steps of 0.01 and 0.1 unless the range asks for finer ones.
    shapeValue_.defaultValue = KEnvelopeShapes::SinePosition;
    shapeValue_.SetValue(target_->shape);
    const double span = shapeValue_.maximum - shapeValue_.minimum;
    // A span of 1 or more gives steps of 0.01 and 0.1; a span of 0.5 would give 0.005 and 0.05.
    shapeValue_.increment = std::min(0.01, span * 0.01);
    shapeValue_.largestIncrement = std::min(0.1, span * 0.1);
    envelopeDepthValue_.defaultValue = 0.0;
    stepDepthValue_.defaultValue = 0.0;
    smoothnessValue_.defaultValue = 0.0;
    countValue_.defaultValue = HarmonicsCountDefault;

    // The bitmaps must be rendered before Build, which hands their addresses to the mode buttons.
    const std::vector<uint8_t> normalIcon = MakeIconFile(&NormalIconCoverage);
    const std::vector<uint8_t> harmonicsIcon = MakeIconFile(&HarmonicsIconCoverage);
    modeIcons_[0].LoadFromMemory(normalIcon.data(), static_cast<int32_t>(normalIcon.size()));
    modeIcons_[1].LoadFromMemory(harmonicsIcon.data(), static_cast<int32_t>(harmonicsIcon.size()));
    for (int i = 0; i < 2; ++i)
        modeIcons_[i].RenderToBitmap(modeIconBitmaps_[i], 0xFFFFFFFFu);

    // The presets are the target's: the generator the editor edits.
    presets_.name = KString::FromLiteral("KSignalGenerator");
    // Presets are loaded into the target directly, past the editor's values. The change event
    // bound below is how the editor learns of it and catches up.
    presets_.owner = target_;
    presets_.changeEvent.AddHandler(this, &KSignalGeneratorEditor::OnPresetChanged);
    presets_.CreatePresetBar(this, true, false);

    // Comes last because it reads the target, the value ranges and the icon bitmaps set up above.
    Build();
}

KSignalGeneratorEditor::~KSignalGeneratorEditor()
{
    // Pending events would call handlers of this object, so they are cancelled before anything is
    // taken apart. The child windows follow while the target and the members they use still exist.
    presets_.changeEvent.CancelPending();
    DeleteTypeMenu();
    DeleteAdvancedWindow();
    DeleteHarmonicsWindow();
    DeleteStepSequencerWindow();
    // A parent that deletes this editor deletes its subtree first: the graph editors may be gone
    // already (the page is then no child any more). While they are here the graphs (members)
    // leave them before either goes.
    if (pages_[1] != nullptr && IndexOfChild(pages_[1]) >= 0)
    {
        // The axis renderer is a member like the graphs, so the editors have to let go of it as
        // well.
        for (KGraphEditor* graphEditor : {magnitudesEditor_, phasesEditor_})
            if (graphEditor != nullptr)
                graphEditor->SetDefaultAxisRenderers(nullptr, nullptr, nullptr);
        if (magnitudesEditor_ != nullptr)
            magnitudesEditor_->RemoveGraph(&magnitudesGraph_);
        if (phasesEditor_ != nullptr)
            phasesEditor_->RemoveGraph(&phasesGraph_);
    }
    // Cancelled even when the page has already gone, since the graphs are members and their events
    // still name this editor as handler.
    magnitudesGraph_.barEvent.CancelPending();
    phasesGraph_.barEvent.CancelPending();
    for (KBitmap*& thumbnail : thumbnails_)
    {
        // The thumbnails are owned here; deleting a null entry does nothing.
        delete thumbnail;
        thumbnail = nullptr;
    }
    // The children (viewer, value controls) go before the members they point at.
    RemoveAllChildren();
}

void KSignalGeneratorEditor::Build()
{
    // Held until the function returns, so the whole subtree is added under one exclusive lock.
    TreeLock guard(this, TreeLockExclusive);

    auto* buttons = new KLayoutLeft(this);
    KContentDataRef normalContent = KContentDataRef::MakeEmpty();
    normalContent.Edit().SetTintedBitmap(&modeIconBitmaps_[0]);
    modeButtons_[0] =
        new KButton(this, KString("ModeNormal"), normalContent, this, &KSignalGeneratorEditor::OnModeNormal);
    modeButtons_[0]->SetHelp(
        Tr("<name>Shape button</name> lets you edit shape of the oscillator. This is especially advantageous for "
           "low-frequency oscillators, where the shape matters despite it doesn't have any physical meaning."));
    buttons->AttachControl(modeButtons_[0]);

    convertButton_ = new KButton(this, KString("ModeNormal"), KContentDataRef::FromIcon(KStdIconDown), this,
                                 &KSignalGeneratorEditor::OnConvertToHarmonics);
    convertButton_->SetHelp(
        Tr("<name><img icon=down> button</name> converts current shape into harmonic-based representation. Note "
           "that since the number of harmonics is limited, the result will not perfectly resemble the original "
           "shape."));
    buttons->AttachControl(convertButton_);

    KContentDataRef harmonicsContent = KContentDataRef::MakeEmpty();
    harmonicsContent.Edit().SetTintedBitmap(&modeIconBitmaps_[1]);
    modeButtons_[1] =
        new KButton(this, KString("ModeNormal"), harmonicsContent, this, &KSignalGeneratorEditor::OnModeHarmonics);
    modeButtons_[1]->SetHelp(
        Tr("<name>Harmonics button</name> lets you edit levels and phases of individual harmonics. This is "
           "especially advantageous for high-frequency oscillators, hence sound generators."));
    buttons->AttachControl(modeButtons_[1]);

    auto* pagesLayout = new KLayoutSwitch(this);
    pages_[0] = new KContainer(this, KString("ModeNormal"));
    pagesLayout->AttachControl(pages_[0]);
    pages_[1] = new KContainer(this, KString("ModeHarmonics"));
    pagesLayout->AttachControl(pages_[1]);

    BuildNormalPage(pages_[0]);
    BuildHarmonicsPage(pages_[1]);
    // Both updates skip null pointers, so they have to run after the pages are built; earlier they
    // would leave the new graph editors without an axis and both pages in their initial
    // visibility.
    UpdateHarmonicAxis();
    UpdateModeButtons();
}

void KSignalGeneratorEditor::BuildNormalPage(KControl* page)
{
    auto* top = new KLayoutTop(page);
    auto* trackers = new KContainer(page, KString("Trackers"));
    top->AttachControl(trackers);
    // Three columns hold a label, its control and an "Edit" button. Five hold a plain row beside
    // one with a button: 2 + 3.
    auto* grid = new KLayoutGrid(trackers, layoutFlag_ != 0 ? 5 : 3, 0);

    // The values are filled before the trackers that show them are created. The shape was already
    // set in the constructor.
    envelopeDepthValue_.SetValue(target_->envelopeDepth);
    stepDepthValue_.SetValue(target_->stepSequencer);
    smoothnessValue_.SetValue(target_->smoothness);

    const bool knobs = valueControlKind_ == 1;
    // A row of a label and its control, and for the rows with a window, its "edit" button.
    const auto addRow = [&](const char* id, const char* label, KValue* value, bool spanTwo,
                            void (KSignalGeneratorEditor::*edit)(KOnClickParams*)) -> KControl* {
        KControl* control = trackers->AddLabelledTracker(valueControlKind_, Text(label), KString(id), value, false);
        // Without a control the row gets no "Edit" button either. The caller then stores null,
        // which Actualise skips.
        if (control == nullptr)
            return nullptr;
        // Rows without a button let the control take the third column too, so 1 + 2 cells fill the
        // row. The five-column layout has no such spare cell.
        if (spanTwo && !knobs && layoutFlag_ == 0)
            grid->SetHorizontalSpan(control, 2, true);
        if (edit != nullptr)
            grid->AttachControl(new KButton(trackers, KString("edit"), Text("Edit"), this, edit));
        control->OnNotify().AddHandler(this, &KSignalGeneratorEditor::OnValueControlChanged);
        return control;
    };
    if (layoutFlag_ == 0)
    {
        shapeControl_ = addRow("Shape", "Main shape", &shapeValue_, true, nullptr);
        envelopeControl_ = addRow("EnvelopeDepth", "Custom shape", &envelopeDepthValue_, false,
                                  &KSignalGeneratorEditor::OnEditEnvelope);
        stepControl_ =
            addRow("StepDepth", "Step sequencer", &stepDepthValue_, false, &KSignalGeneratorEditor::OnEditSteps);
        smoothnessControl_ = addRow("Smoothness", "Smoothness", &smoothnessValue_, true, nullptr);
    }
    else
    {
        // Side by side: shape beside the custom shape, smoothness beside the step sequencer.
        shapeControl_ = addRow("Shape", "Main shape", &shapeValue_, false, nullptr);
        envelopeControl_ = addRow("EnvelopeDepth", "Custom shape", &envelopeDepthValue_, false,
                                  &KSignalGeneratorEditor::OnEditEnvelope);
        // Smoothness goes before the step sequencer here, unlike in the stacked layout, so that
        // the row's "Edit" button falls in the fifth column.
        smoothnessControl_ = addRow("Smoothness", "Smoothness", &smoothnessValue_, false, nullptr);
        stepControl_ =
            addRow("StepDepth", "Step sequencer", &stepDepthValue_, false, &KSignalGeneratorEditor::OnEditSteps);
    }

    auto* right = new KLayoutRight(page);
    auto* advanced =
        new KButton(page, KString("Advanced"), Text("Advanced"), this, &KSignalGeneratorEditor::OnAdvanced);
    right->AttachControl(advanced);

    viewer_ = new KSignalGeneratorViewer(page, KString("Viewer"), &editedCopy_);
    // An editor that edits its own copy shows that copy: the viewer's own generator would never
    // follow the edits.
    if (target_ == &editedCopy_)
        viewer_->SetShown(&editedCopy_);
    // The viewer is given an address inside the target, so the target has to outlive the viewer's
    // use of it.
    viewer_->SetPhasePointer(&target_->operations.phase);
    page->SetClientControl(viewer_);
    viewer_->changeEvent.AddHandler(this, &KSignalGeneratorEditor::OnViewerChanged);
    viewer_->OnRightClick().AddHandler(this, &KSignalGeneratorEditor::OnViewerRightClick);
}

void KSignalGeneratorEditor::BuildHarmonicsPage(KControl* page)
{
    auto* top = new KLayoutTop(page);
    // Unlike the four values of the other page, the count is bound to the target's own field. The
    // tracker writes there directly, and OnCountChanged has nothing left to copy.
    countValue_.variable = KValueVariable<int>(target_->harmonics.count);
    countControl_ = page->AddLabelledTracker(valueControlKind_, Text("Count"), KString("Count"), &countValue_, false);
    if (countControl_ != nullptr)
        countControl_->OnNotify().AddHandler(this, &KSignalGeneratorEditor::OnCountChanged);
    auto* generator =
        new KButton(page, KString("Generator"), KContentDataRef::FromTextAndIcon(Tr("Generator"), KStdIconProcess, 1),
                    this, &KSignalGeneratorEditor::OnGenerator);
    generator->SetHelp(Tr("<name><img icon=process> button</name> shows a powerful harmonics generator, which can "
                          "create unlimited number of various timbres and even analyze a sample and extract "
                          "harmonics from it."));
    top->AttachControl(generator);

    auto* left = new KLayoutLeft(page);
    auto* randomize =
        new KButton(page, KString("Randomize"), Text("Random"), this, &KSignalGeneratorEditor::OnRandomize);
    // The help's closing tag is the mark-up's own ("</control>"), so the renderer pairs it.
    randomize->SetHelp(Tr("<name>Randomize button</name> selects random parameters for the harmonics generator, so "
                          "you can use it to instantly get a random sound character. Hold <control>Ctrl</control> "
                          "to slightly modify existing generator settings instead of completely changing them."));
    left->AttachControl(randomize);

    auto* vertical = new KLayoutVertical(page);
    // The graphs work on the target's own arrays, and its count is passed by address so that they
    // see a later change. A moved bar has already altered the target when its handler runs.
    magnitudesGraph_.values = target_->harmonics.magnitudes;
    magnitudesGraph_.count = &target_->harmonics.count;
    magnitudesGraph_.minimum = 0.0;
    magnitudesGraph_.maximum = 1.0;
    phasesGraph_.values = target_->harmonics.phases;
    phasesGraph_.count = &target_->harmonics.count;
    phasesGraph_.minimum = 0.0;
    phasesGraph_.maximum = 1.0;

    magnitudesEditor_ = new KGraphEditor(page, KString("Magnitudes"));
    magnitudesEditor_->SetHelp(Tr("<name>Magnitudes graph</name> contains levels of the individual harmonics."));
    magnitudesEditor_->SetControlType(GraphEditorControlType);
    magnitudesEditor_->AddGraph(&magnitudesGraph_, true);
    vertical->AttachControl(magnitudesEditor_);
    phasesEditor_ = new KGraphEditor(page, KString("Phases"));
    phasesEditor_->SetHelp(Tr("<name>Phases graph</name> contains phases of the individual harmonics."));
    phasesEditor_->SetControlType(GraphEditorControlType);
    phasesEditor_->AddGraph(&phasesGraph_, true);
    vertical->AttachControl(phasesEditor_);
    magnitudesGraph_.OnBar().AddHandler(this, &KSignalGeneratorEditor::OnMagnitudeBar);
    phasesGraph_.OnBar().AddHandler(this, &KSignalGeneratorEditor::OnPhaseBar);
}

// ---------------------------------------------------------------- slots

void KSignalGeneratorEditor::LoadFromXml(KXMLItem* element)
{
    if (element == nullptr)
        return;
    KControl::LoadFromXml(element);
    const KString typeKey = KString::FromLiteral("type");
    // An element without the attribute leaves the shape as it is; one with a name that matches no
    // stock waveform raises.
    if (element->FindAttribute(typeKey) < 0)
        return;
    const KString text = element->GetAttributeOrDefault(typeKey, KString());
    const int32_t index = FindStockWaveform(text);
    // Raised before the target is touched, although the base class has already read its part of
    // the element.
    if (index < 0)
        KRaiseUntranslated(
            KFormatterRef(KTranslate(KString("Invalid caption type identifier to parse ({0})."))).Arg(text).GetText(),
            KException::BadArgument);
    // A whole number stands for one stock waveform; the tracker can also stop between two of them.
    target_->shape = index;
    Actualise();
}

// Nothing is drawn here, because the visible content comes from the child controls.
void KSignalGeneratorEditor::Paint(KDrawer* /*drawer*/) {}

void KSignalGeneratorEditor::Actualise()
{
    Invalidate();
    // Reads the target back into the tracker values. This must happen after any change made past
    // the trackers: OnValueChanged writes the four values together, so a stale one would overwrite
    // the target's newer setting. No notification is posted here; OnPresetChanged adds its own.
    shapeValue_.SetValue(target_->shape);
    envelopeDepthValue_.SetValue(target_->envelopeDepth);
    stepDepthValue_.SetValue(target_->stepSequencer);
    smoothnessValue_.SetValue(target_->smoothness);
    // The count control is refreshed as well, but its value needs no SetValue because it reads the
    // target's field.
    for (KControl* control : {shapeControl_, envelopeControl_, stepControl_, smoothnessControl_, countControl_})
        if (control != nullptr)
            control->Actualise();
    target_->ComputeWaveTable();
    Invalidate();
    UpdateModeButtons();
}

void KSignalGeneratorEditor::GetHelpText(KXMLItem* element)
{
    KControl::GetHelpText(element);
    KAddControlClassHelp(
        element, "Signal-generator editor",
        "Signal-generator is an incredible way to select a custom shape. It has several predefined signal shapes you "
        "can select directly by clicking on it and selecting requested shape in menu displayed afterwards. Or you can "
        "use the main shape tracker to select a combination of adjacent signals what provides you inexhaustible "
        "number of resulting shapes. Then you can use the custom shapes to combine selected signal with anything you "
        "can draw using envelopes. You can also combine the results with a fully featured step sequencer. Smoothing "
        "may diminish abrupt edges generate from the step sequencer for example. Finally you can use advanced "
        "features to perform more complicated transformations, add harmonics and much more.",
        {});
}

bool KSignalGeneratorEditor::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    KControl::SaveState(element);
    KXMLItem* value = element->ObtainSubItem(KString::FromLiteral("value"));
    // The lock covers the writing, so the stored settings cannot mix with a change made under the
    // same lock.
    KScopedLock hold(*target_->GetLockPointer());
    target_->Store(*value);
    return true;
}

void KSignalGeneratorEditor::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    KControl::LoadState(element);
    KXMLItem empty{KString::FromLiteral("value")};
    // A state without this item is read from the empty element, so the generator gets what
    // LoadFromXml makes of an element without entries.
    KXMLItem* value = element->FindSubItem(KString::FromLiteral("value"));
    // A state is a cache from outside: read into a scratch generator so a damaged one leaves the
    // target as it was instead of half loaded.
    auto loaded = std::make_unique<KSignalGenerator>();
    try
    {
        loaded->LoadFromXml(value != nullptr ? *value : empty);
    }
    catch (const KException&)
    {
        // Only the generator's part is dropped; what the base class loaded above stays. Exceptions
        // of other types still reach the caller.
        return;
    }
    target_->Assign(*loaded);
    target_->ComputeWaveTable();
    Actualise();
}

// ---------------------------------------------------------------- mode, axis and notify

void KSignalGeneratorEditor::UpdateModeButtons()
{
    // The button and the page of a mode share an index, which keeps them in step. A mode other
    // than 0 or 1 would hide both pages.
    for (int32_t i = 0; i < 2; ++i)
    {
        const bool on = target_->mode == i;
        if (modeButtons_[i] != nullptr)
            modeButtons_[i]->SetSwitched(on);
        if (pages_[i] != nullptr)
            pages_[i]->SetVisible(on);
    }
    if (convertButton_ != nullptr)
        convertButton_->Enable(target_->mode == 0);
}

void KSignalGeneratorEditor::UpdateHarmonicAxis()
{
    // The editors release the axis before its marks are cleared, and get it back only when the new
    // marks are complete, so they never hold a half-filled one.
    if (magnitudesEditor_ != nullptr)
        magnitudesEditor_->SetDefaultAxisRenderers(nullptr, nullptr, nullptr);
    if (phasesEditor_ != nullptr)
        phasesEditor_->SetDefaultAxisRenderers(nullptr, nullptr, nullptr);
    harmonicAxis_.ClearMarks();
    // The lower limit of 1 keeps the division below from dividing by zero.
    const int32_t count = std::clamp(target_->harmonics.count, HarmonicsCountMinimum, HarmonicsCountMaximum);
    // The loop includes the end, giving one mark more than the count: 4 harmonics put the labels 0
    // to 4 at 0, 0.25, 0.5, 0.75 and 1.
    for (int32_t i = 0; i <= count; ++i)
        harmonicAxis_.AddMark(double(i) / double(count),
                              KContentDataRef(KStringUtils::IntToText(i), KContentData::DefaultTextFormat));
    if (magnitudesEditor_ != nullptr)
        magnitudesEditor_->SetDefaultAxisRenderers(&harmonicAxis_, nullptr, nullptr);
    if (phasesEditor_ != nullptr)
        phasesEditor_->SetDefaultAxisRenderers(&harmonicAxis_, nullptr, nullptr);
    Invalidate();
}

void KSignalGeneratorEditor::NotifyChanged()
{
    Invalidate();
    PostNotify();
}

// ---------------------------------------------------------------- handlers

void KSignalGeneratorEditor::OnValueChanged(KOnNotifyParams* /*params*/)
{
    // Copies the four values whichever control moved, so they must mirror the target beforehand.
    // The table is rebuilt before the notification, and listeners find it up to date.
    target_->shape = shapeValue_.GetValue();
    target_->envelopeDepth = envelopeDepthValue_.GetValue();
    target_->stepSequencer = stepDepthValue_.GetValue();
    target_->smoothness = smoothnessValue_.GetValue();
    target_->ComputeWaveTable();
    NotifyChanged();
}

void KSignalGeneratorEditor::OnValueControlChanged(KOnNotifyParams* params)
{
    OnValueChanged(params);
    // The notification posted above does not tell which kind of edit took place. This event is
    // fired from here alone, for the four trackers, with the moved control as sender.
    KOnNotifyParams record;
    record.sender = params != nullptr ? params->sender : this;
    changeEvent.Fire(record);
}

void KSignalGeneratorEditor::OnViewerChanged(KOnNotifyParams* params)
{
    OnValueChanged(params);
    // Edits made in the viewer get an event of their own, so a listener can tell them from tracker
    // edits.
    KOnNotifyParams record;
    record.sender = viewer_;
    viewerEvent.Fire(record);
}

void KSignalGeneratorEditor::OnViewerRightClick(KOnClickParams* /*params*/) { ShowTypeMenu(); }

void KSignalGeneratorEditor::OnPresetChanged(KOnNotifyParams* /*params*/)
{
    // The preset has changed the target but not the controls, so these are read back first. The
    // layout follows, since a preset may have switched the mode and with it the visible page.
    Actualise();
    UpdateLayout();
    Invalidate();
    PostNotify();
}

void KSignalGeneratorEditor::OnModeNormal(KOnClickParams* /*params*/) { SetMode(0); }
void KSignalGeneratorEditor::OnModeHarmonics(KOnClickParams* /*params*/) { SetMode(1); }

void KSignalGeneratorEditor::SetMode(int32_t mode)
{
    // Stored first, because UpdateModeButtons takes the mode from the target. The layout is redone
    // last, when the right page is visible.
    target_->mode = mode;
    target_->ComputeWaveTable();
    UpdateModeButtons();
    UpdateLayout();
    PostNotify();
}

void KSignalGeneratorEditor::OnConvertToHarmonics(KOnClickParams* /*params*/)
{
    // The analysis reads a copy: the conversion rewrites the table it started from.
    std::vector<float> wave;
    {
        // The inner block ends the lock once the samples are copied, so the conversion starts
        // without it being held here.
        KScopedLock hold(*target_->GetLockPointer());
        wave.assign(target_->outputTable, target_->outputTable + KSignalGenerator::WaveTableSize);
    }
    target_->SetHarmonicsFromWave(wave.data());
    // Shows the page of whatever mode the conversion has left in the target.
    UpdateModeButtons();
    UpdateLayout();
    PostNotify();
}

void KSignalGeneratorEditor::OnCountChanged(KOnNotifyParams* /*params*/)
{
    // The tracker has already written the count, so it is brought into range in place, before the
    // table and the axis are built from it. A count of 0 becomes 1.
    target_->harmonics.count = std::clamp(target_->harmonics.count, HarmonicsCountMinimum, HarmonicsCountMaximum);
    target_->ComputeWaveTable();
    UpdateHarmonicAxis();
    NotifyChanged();
}

void KSignalGeneratorEditor::OnGraphChanged(KOnBarParams* /*params*/)
{
    // The bar's new value is already in the target's array; only the table has to catch up.
    target_->ComputeWaveTable();
    NotifyChanged();
}

void KSignalGeneratorEditor::OnMagnitudeBar(KOnBarParams* params)
{
    // The table is rebuilt and the notification posted even without a record. The graph's own
    // event needs the record and comes after, when the table already matches.
    OnGraphChanged(params);
    if (params != nullptr)
        magnitudeEvent.Fire(*params);
}

void KSignalGeneratorEditor::OnPhaseBar(KOnBarParams* params)
{
    OnGraphChanged(params);
    if (params != nullptr)
        phaseEvent.Fire(*params);
}

void KSignalGeneratorEditor::Randomize(uint32_t modifiers)
{
    // Only the one bit is tested, so other keys held with it make no difference. With it the
    // random step has a tenth of the full amount.
    const double amount = (modifiers & ControlModifier) != 0 ? 0.1 : 1.0;
    target_->StepRandomWalk(amount);
    target_->AnalyzeSamplePitch();
    // Rebuilt last, from the settings that the two calls above have left.
    target_->ComputeWaveTable();
    NotifyChanged();
}

void KSignalGeneratorEditor::OnRandomize(KOnClickParams* params)
{
    Randomize(GetModifierKeys());
    KOnNotifyParams record;
    record.sender = params != nullptr ? params->sender : this;
    randomizeEvent.Fire(record);
}

// ---------------------------------------------------------------- the windows

void KSignalGeneratorEditor::OnEditEnvelope(KOnClickParams* /*params*/) { EditEnvelope(); }
void KSignalGeneratorEditor::OnEditSteps(KOnClickParams* /*params*/) { OpenStepSequencer(); }
void KSignalGeneratorEditor::OnAdvanced(KOnClickParams* /*params*/) { OpenAdvanced(); }
void KSignalGeneratorEditor::OnGenerator(KOnClickParams* /*params*/) { OpenHarmonicsGenerator(); }

void KSignalGeneratorEditor::EditEnvelope()
{
    // The window edits the target's envelope in place. It lives on the stack, which works because
    // ShowModal returns only when it has ended.
    KEnvelopeEditor window(KString("signalenvelopeeditor"), Tr("Edit signal shape"), &target_->envelope);
    window.OnNotify().AddHandler(this, &KSignalGeneratorEditor::OnEnvelopeChanged);
    window.ShowModal(this);
    // Anything still queued comes from a window about to be destroyed, so it is dropped before the
    // function returns.
    window.OnNotify().CancelPending();
    // Ok keeps the edits; any other end put the envelope back, and the table followed every
    // live edit: either way it is rebuilt from the envelope as it is now.
    target_->ComputeWaveTable();
    Invalidate();
}

void KSignalGeneratorEditor::OnEnvelopeChanged(KOnNotifyParams* params)
{
    // Runs on each live edit, so the table and the listeners follow while the window is still
    // open.
    OnValueChanged(params);
    KOnNotifyParams record;
    record.sender = params != nullptr ? params->sender : this;
    envelopeEvent.Fire(record);
}

void KSignalGeneratorEditor::OpenAdvanced()
{
    // The new window is built before the old one goes, so a constructor that raises leaves the old
    // window and its pointer intact. At most one stays open.
    auto* window = new KSignalGeneratorEditorAdvanced(*target_, this);
    DeleteAdvancedWindow();
    advancedWindow_ = window;
    // Each event bound here needs its CancelPending in DeleteAdvancedWindow.
    window->OnNotify().AddHandler(this, &KSignalGeneratorEditor::OnAdvancedChanged);
    window->itemEvent.AddHandler(this, &KSignalGeneratorEditor::OnAdvancedItem);
    window->Show(this);
}

void KSignalGeneratorEditor::OnAdvancedChanged(KOnNotifyParams* params)
{
    OnValueChanged(params);
    KOnNotifyParams record;
    record.sender = advancedWindow_;
    advancedEvent.Fire(record);
}

void KSignalGeneratorEditor::OnAdvancedItem(KOnBarParams* params)
{
    if (params == nullptr || params->item < 0)
        return;
    // Even numbers are the harmonics' levels, odd ones their phases.
    KOnBarParams record = *params;
    // Two items belong to each harmonic: 6 is the level of harmonic 3 and 7 its phase. The parity
    // is read from the incoming record, as the copy already holds the halved index.
    record.item = params->item / 2;
    if ((params->item & 1) == 0)
        shapeHarmonicLevelEvent.Fire(record);
    else
        shapeHarmonicPhaseEvent.Fire(record);
}

void KSignalGeneratorEditor::OpenHarmonicsGenerator()
{
    // Replaced in the same order as the advanced window: build, delete the old one, then store the
    // pointer.
    auto* window = new KSignalGeneratorEditorHarmonicsGenerator(*target_, this, valueControlKind_);
    DeleteHarmonicsWindow();
    harmonicsWindow_ = window;
    window->OnNotify().AddHandler(this, &KSignalGeneratorEditor::OnHarmonicsChanged);
    window->Show(this);
}

void KSignalGeneratorEditor::OnHarmonicsChanged(KOnNotifyParams* params)
{
    OnValueChanged(params);
    KOnNotifyParams record;
    record.sender = harmonicsWindow_;
    // Uses the same event as the "Random" button; the sender, here the window, tells the two
    // apart.
    randomizeEvent.Fire(record);
}

void KSignalGeneratorEditor::OpenStepSequencer()
{
    // The window gets the addresses of the target's step count and values and works on them in
    // place, so it must be deleted before the target goes.
    auto* window = new KStepSequencerEditor(KString("StepSequencerEditor"), Tr("Step sequencer"), &target_->stepCount,
                                            target_->stepValues, target_, this);
    DeleteStepSequencerWindow();
    stepSequencerWindow_ = window;
    window->OnNotify().AddHandler(this, &KSignalGeneratorEditor::OnStepsChanged);
    window->OnBar().AddHandler(this, &KSignalGeneratorEditor::OnStepValue);
    window->OnStepType().AddHandler(this, &KSignalGeneratorEditor::OnStepType);
    window->Show(this);
}

// Fires no event of its own; single step values and types are reported by the two handlers below.
void KSignalGeneratorEditor::OnStepsChanged(KOnNotifyParams* params) { OnValueChanged(params); }

void KSignalGeneratorEditor::OnStepValue(KOnBarParams* params)
{
    // Only passes the record on; the table is not rebuilt here but in OnStepsChanged.
    if (params != nullptr)
        stepValueEvent.Fire(*params);
}

void KSignalGeneratorEditor::OnStepType(KOnBarParams* params)
{
    if (params != nullptr)
        stepTypeEvent.Fire(*params);
}

void KSignalGeneratorEditor::DeleteAdvancedWindow()
{
    KSignalGeneratorEditorAdvanced* window = advancedWindow_;
    // The member is cleared before the deletion, so code that reaches the editor meanwhile finds
    // no window, and a second call simply returns.
    advancedWindow_ = nullptr;
    if (window == nullptr)
        return;
    window->OnNotify().CancelPending();
    window->itemEvent.CancelPending();
    delete window;
}

void KSignalGeneratorEditor::DeleteHarmonicsWindow()
{
    KSignalGeneratorEditorHarmonicsGenerator* window = harmonicsWindow_;
    harmonicsWindow_ = nullptr;
    if (window == nullptr)
        return;
    // The queued notification would call OnHarmonicsChanged for a window that no longer exists.
    window->OnNotify().CancelPending();
    delete window;
}

void KSignalGeneratorEditor::DeleteStepSequencerWindow()
{
    KStepSequencerEditor* window = stepSequencerWindow_;
    stepSequencerWindow_ = nullptr;
    if (window == nullptr)
        return;
    // Three events are bound in OpenStepSequencer and three are cancelled here; the two lists have
    // to stay in step.
    window->OnNotify().CancelPending();
    window->OnBar().CancelPending();
    window->OnStepType().CancelPending();
    delete window;
}

// ---------------------------------------------------------------- creation from descriptions

void KInstallSignalGeneratorEditorCreator()
{
    using Loader = KControl::KXmlLoader;
    Loader::AddCreator(std::make_unique<Loader::Control<KSignalGeneratorEditor>>(
        KString::FromLiteral("signalgeneratoreditor"), [](KControl* parent) -> KSignalGeneratorEditor* {
            // A temporary source that edits itself without a copy: the editor edits its own
            // default generator.
            auto source = std::make_unique<KSignalGenerator>();
            // The link to itself and the zero flag steer the constructor past both of its cases,
            // so it neither takes this source as target nor copies it. Nothing points at the
            // source when it is freed on return.
            source->editTarget = source.get();
            source->copyOnEdit = 0;
            return new KSignalGeneratorEditor(parent, KString(), source.get(), 0, 0);
        }));
}
