/*
 * Edits a row of step values, their count and, when a generator is given, the shape of each step.
 * The window is also the graph shown inside its own KGraphEditor, and it works directly on the
 * caller's arrays, so edits take effect while it is open. The constructor therefore keeps a copy
 * of values, count and shapes, and Restore writes it back on Cancel or when a modal run ends
 * without OK. Edits by bar, button, count or preset end in PostNotify, which tells listeners to
 * read the data again. Presets pass through LoadFromXml and SaveToXml, and Paint draws the
 * generator's real output instead of plain bars when there is one.
 */
#include "presets/KStepSequencerEditor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/KException.h"
#include "core/KSharedRandom.h"
#include "core/KStringUtils.h"
#include "dsp/KEnvelopeShapes.h"
#include "io/KXMLItem.h"
#include "plugin/KContentData.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KTracker.h"
#include "ui/editors/KEnvelopeGraphMenu.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{

// Window kind of the window layer: a tool window, not one of the application.
constexpr int32_t DialogWindowKind = 1;
constexpr int32_t CaptionTypeDialog = 2;
constexpr uint8_t HelpSetting = 8;
constexpr int32_t TypeColumns = 4;
const char* const PresetManagerName = "KStepSequence";

KString T(const char* text) { return KTranslate(KString::FromUTF8(text)); }

// Builds the numbered names of controls and preset items: "Item" with 3 gives "Item3". They are
// part of the preset format, so changing a stem makes stored presets unreadable.
KString Numbered(const char* stem, int32_t i) { return KString::FromUTF8(stem) + KStringUtils::IntToText(i); }

// An item of a preset: the "value" of a child of that name, else the attribute itself; false when
// neither is there (a child without "value" reads as 0).
bool ReadItem(const KXMLItem& element, const KString& name, KString& text)
{
    // The child is looked up first, so it wins when a preset carries both forms.
    if (const KXMLItem* child = element.FindSubItem(name))
    {
        text = child->GetAttributeOrDefault(KString::FromLiteral("value"), KString());
        return true;
    }
    const int found = element.FindAttribute(name);
    if (found < 0)
        return false;
    text = element.GetAttributeAt(found).value;
    return true;
}

// A whole number of outside text held to the range; false when the text holds no number. Huge
// numbers saturate instead of wrapping.
bool ReadClampedInteger(const KString& text, int64_t low, int64_t high, int64_t& result)
{
    KString trimmed = text;
    trimmed.Trim();
    int used = 0;
    const int64_t value = KStringUtils::TextToInt64(trimmed, 10, &used);
    // A lone "-" uses one character and gives no number.
    if (used == 0 || (used == 1 && trimmed.Length() >= 1 && trimmed[0] == u'-'))
        return false;
    // The second reading as a floating-point number catches what is too long for 64 bits: a text
    // of thirty nines is beyond 1e15 and gives high, the same with a minus sign gives low.
    const double magnitude = KStringUtils::TextToDouble(trimmed);
    if (std::isfinite(magnitude) && std::fabs(magnitude) > 1e15)
        result = magnitude < 0.0 ? low : high;
    else
        result = std::clamp(value, low, high);
    return true;
}

}  // namespace

template <>
KObject* KStepSequencerPresetManager::OwnerSender(KStepSequencerEditor* target)
{
    // The editor is both a window and a graph; going through KControl picks the window side as the
    // sender of the manager's events.
    return static_cast<KControl*>(target);
}

// Hands out a reference to one shared hook, so assigning to the result installs a factory. It is
// null at first, and the constructor then skips the call.
KStepSequencerEditor::PresetBarFactory& KStepSequencerEditor::PresetBar()
{
    static PresetBarFactory factory = nullptr;
    return factory;
}

// Null values or count select the window's own storage. Storage passed in is edited in place, so
// it must outlive the window, and values must hold StepCapacity floats whatever the count is,
// because the whole array is copied. Without a generator there is no shape panel, no base button
// and no shape data.
KStepSequencerEditor::KStepSequencerEditor(const KString& name, const KString& caption, int32_t* count, float* values,
                                           KSignalGenerator* generator, KControl* parentEditor)
    : KWindow(nullptr, name, caption, DialogWindowKind),
      KBarGraph<KStepSequencerGraphBase>(values != nullptr ? values : ownValues_,
                                         count != nullptr ? count : &ownCount_),
      generator_(generator),
      parentEditor_(parentEditor),
      countValue_(KValueVariable<int>(count != nullptr ? *count : ownCount_), MinimumCount, MaximumCount),
      percentAxis_(0, 100, AxisStep),
      preview_(new float[PreviewSize]())
{
    SetCaptionType(CaptionTypeDialog);
    SetShowHelp(HelpSetting);

    // The graph part: the owner's steps, the generator's shapes, a value range of -1 to 1.
    if (generator_ != nullptr)
        stepKinds = &generator_->stepShapes;
    stepEvent = &stepTypeEvent;
    // No shape is selected at the start; SetSelectedType uses the same -1 for an index out of
    // range.
    stampKind = -1;
    minimum = -1.0;
    maximum = 1.0;
    baseValue = 0.0;
    // The copy is taken before any control exists, thus before any edit. It covers the full
    // capacity, so steps beyond the current count come back as well.
    std::copy(this->values, this->values + StepCapacity, savedValues_);
    savedCount_ = *this->count;
    if (generator_ != nullptr)
        std::copy(std::begin(generator_->stepShapes), std::end(generator_->stepShapes), savedTypes_);
    barEvent.AddHandler(this, &KStepSequencerEditor::OnBarChanged);

    // The buttons' row first: it takes the bottom edge before the other parts.
    buttons_.CreateOkCancel(this, true);
    buttons_.GetOkButton()->SetDefault();
    // Cancel closes only after the saved state is back (modal or not).
    buttons_.GetCancelButton()->SetModalValue(0);
    buttons_.GetCancelButton()->OnButtonClick().AddHandler(this, &KStepSequencerEditor::OnCancelClicked);

    if (generator_ != nullptr)
        BuildTypesPanel();

    new KLayoutGrid(this, 2, 0);
    countControl_ = new KTracker(this, KString::FromLiteral("Count"), &countValue_, false, nullptr, false);
    AddLabel(KContentDataRef(T("Number of steps"), KContentData::DefaultTextFormat), countControl_);
    countControl_->OnNotify().AddHandler(this, &KStepSequencerEditor::OnCountChanged);
    // The count is the owner's: a saved window state never sets it.
    countControl_->SetSaveStateEnabledFlag(false);

    if (generator_ != nullptr)
    {
        // The button works on the generator's own flag, so OnBaseChanged has just the display to
        // bring in line.
        baseButton_ = new KCaptionButton(KString::FromLiteral("StepBaseLowest"),
                                         KContentDataRef(T("Base on 0%"), KContentData::DefaultTextFormat), true,
                                         &generator_->stepBaseLowest);
        baseButton_->SetFlag(KCaptionButton::FlagUnswitchable, false);
        baseButton_->OnClick().AddHandler(this, &KStepSequencerEditor::OnBaseChanged);
        AddCaptionButton(baseButton_);
    }

    // The manager gets its name and owner before its preset bar is created.
    presets_.name = KString::FromLiteral(PresetManagerName);
    presets_.owner = this;
    presets_.CreatePresetBar(this, true, false);
    if (PresetBarFactory factory = PresetBar())
        factory(*this, presets_);

    editor_ = new KGraphEditor(this, KString::FromLiteral("graph"));
    // Adds this window as a graph that the editor merely borrows, which is why the destructor has
    // to take it out again.
    editor_->AddGraph(this, true);
    editor_->SetMinimalClientSize(EditorWidth, EditorHeight);
    editor_->SetOption(KGraphEditor::OptionShowZoomerX, false);
    editor_->SetOption(KGraphEditor::OptionShowZoomerY, false);
    SetClientControl(editor_);
    editor_->SetFocus();

    // These two run once editor_ is set, because they hand it the axis renderers and the range.
    // FitToContent comes last, when all parts that affect the size are there.
    UpdateXLabels();
    UpdateYRange();

    FitToContent();
}

KStepSequencerEditor::~KStepSequencerEditor()
{
    // The graph leaves the editor, and the children (whose buttons show the icons and whose
    // tracker shows the count value) go before the members they borrow.
    if (editor_ != nullptr)
        editor_->RemoveGraph(this);
    // Cleared before the children go, so a repaint or label update triggered by their removal
    // skips the editor.
    editor_ = nullptr;
    RemoveAllChildren(0);
    // Notifications still queued would refer to events that die with this object.
    barEvent.CancelPending();
    stepTypeEvent.CancelPending();
}

void KStepSequencerEditor::LoadState(KXMLItem* element)
{
    // The count and the base flag belong to the owner, so they are kept aside while the base class
    // reads the saved state and put back afterwards. The tracker then reads the count again in
    // case it took up a stored one.
    const int32_t ownerCount = *count;
    const uint8_t lowest = generator_ != nullptr ? generator_->stepBaseLowest : 0;
    KWindow::LoadState(element);
    *count = ownerCount;
    if (generator_ != nullptr)
        generator_->stepBaseLowest = lowest;
    if (countControl_ != nullptr)
        countControl_->Actualise();
}

void KStepSequencerEditor::BuildTypesPanel()
{
    auto* panel = new KContainer(this, KString::FromLiteral("Types"));
    typesPanel_ = panel;
    // The chosen shape is no state of the window's own.
    panel->SetSaveStateEnabledFlag(false);
    (new KLayoutLeft(this))->AttachControl(panel);

    KColor colour = 0;
    GetStyleColor(colour, 1);
    // Shape 0 gets a row of its own above the grid; the other shapes fill the grid in rows of
    // four.
    auto* first = new KLayoutTop(panel);
    auto* grid = new KLayoutGrid(panel, TypeColumns, 0);
    for (int32_t i = 0; i < ShapeCount; ++i)
    {
        // The window owns the icons and each button just points to its bitmap, so the array must
        // outlive the buttons.
        typeIcons_[size_t(i)] = std::make_unique<KBitmap>();
        MakeTypeIcon(*typeIcons_[size_t(i)], i, colour);
        auto* button =
            new KButton(panel, Numbered("Type", i), KContentDataRef::FromBitmap(typeIcons_[size_t(i)].get()));
        button->OnButtonClick().AddHandler(this, &KStepSequencerEditor::OnTypeClicked);
        typeButtons_[size_t(i)] = button;
        if (i == 0)
            first->AttachControl(button);
        else
            grid->AttachControl(button);
    }
    // The group works on stampKind, the field that SetSelectedType writes, so buttons and code
    // share one selection.
    KButton::MakeGroup(typeButtons_.data(), ShapeCount, &stampKind, 0);

    auto* row = new KLayoutTop(panel);
    randomValuesButton_ = new KButton(panel, KString::FromLiteral("RandomValues"),
                                      KContentDataRef(T("Random values"), KContentData::DefaultTextFormat), this,
                                      &KStepSequencerEditor::OnRandomValuesClicked);
    randomShapesButton_ = new KButton(panel, KString::FromLiteral("RandomShapes"),
                                      KContentDataRef(T("Random shapes"), KContentData::DefaultTextFormat), this,
                                      &KStepSequencerEditor::OnRandomShapesClicked);
    row->AttachControl(randomValuesButton_);
    row->AttachControl(randomShapesButton_);
}

// ---------------------------------------------------------------- parts

KButton* KStepSequencerEditor::GetTypeButton(int32_t index) const
{
    return index >= 0 && index < ShapeCount ? typeButtons_[size_t(index)] : nullptr;
}

KBitmap* KStepSequencerEditor::GetTypeIcon(int32_t index) const
{
    return index >= 0 && index < ShapeCount ? typeIcons_[size_t(index)].get() : nullptr;
}

// The count lives in the owner's memory and may hold anything, so loops over the steps use this
// limited value. It can be 0, which callers must allow for.
int32_t KStepSequencerEditor::CurrentCount() const { return std::clamp(*count, 0, StepCapacity); }

void KStepSequencerEditor::RepaintEditor()
{
    if (editor_ != nullptr)
        editor_->Invalidate();
}

void KStepSequencerEditor::Actualise()
{
    KWindow::Actualise();
    if (countControl_ != nullptr)
        countControl_->Actualise();
    // Labels and range are rebuilt too, since the count and the base flag may have been changed
    // from outside.
    UpdateXLabels();
    UpdateYRange();
    RepaintEditor();
}

void KStepSequencerEditor::SetValueRange(double minimumValue, double maximumValue)
{
    // Besides scaling the drawing, these limits bound the values that LoadFromXml accepts.
    minimum = minimumValue;
    maximum = maximumValue;
    RepaintEditor();
}

void KStepSequencerEditor::SetBaseValue(double value)
{
    baseValue = value;
    RepaintEditor();
}

void KStepSequencerEditor::SetSelectedType(int32_t type)
{
    stampKind = type >= 0 && type < ShapeCount ? type : -1;
    Invalidate();
}

void KStepSequencerEditor::UpdateXLabels()
{
    xLabels_.ClearMarks();
    const int32_t n = CurrentCount();
    // n steps have n + 1 borders: a count of 4 puts the labels 0 to 4 at 0, 0.25, 0.5, 0.75 and 1.
    // With no steps there are no marks and no division by zero.
    for (int32_t i = 0; i <= n && n > 0; ++i)
        xLabels_.AddMark(double(i) / double(n),
                         KContentDataRef(KStringUtils::IntToText(i), KContentDataRef::ValueDisplayWord));
    if (editor_ != nullptr)
        editor_->SetDefaultAxisRenderers(&xLabels_, &percentAxis_, nullptr);
}

void KStepSequencerEditor::UpdateYRange()
{
    // With the flag set, bars start at -1, the axis reads 0 to 100 and the editor's range begins
    // at 0. Otherwise, and without a generator, bars start at 0, the axis reads -100 to 100 and
    // the range begins at -1.
    const bool lowest = generator_ != nullptr && generator_->stepBaseLowest != 0;
    baseValue = lowest ? -1.0 : 0.0;
    percentAxis_.SetRange(lowest ? 0 : -100, 100, AxisStep);
    if (editor_ != nullptr)
    {
        // The horizontal limits are passed back unchanged; just the vertical ones depend on the
        // base.
        editor_->SetRange(editor_->minX, editor_->maxX, lowest ? 0.0 : -1.0, 1.0);
        editor_->SetDefaultAxisRenderers(&xLabels_, &percentAxis_, nullptr);
    }
}

// Writes the saved state into the owner's storage but does not notify; both callers post the
// notification afterwards, so listeners find the old values in place.
void KStepSequencerEditor::Restore()
{
    std::copy(savedValues_, savedValues_ + StepCapacity, values);
    *count = savedCount_;
    if (generator_ != nullptr)
        std::copy(savedTypes_, savedTypes_ + StepCapacity, generator_->stepShapes);
    // Changes still queued describe the edits that were undone.
    barEvent.CancelPending();
    stepTypeEvent.CancelPending();
    if (countControl_ != nullptr)
        countControl_->Actualise();
    UpdateXLabels();
    RepaintEditor();
}

int32_t KStepSequencerEditor::ShowModal(KControl* owner)
{
    const int32_t result = KWindow::ShowModal(owner);
    // Only 1, the OK result, keeps the edits; any other way of closing undoes them.
    if (result != 1)
    {
        // After the Cancel button the state is already restored, so the comparison avoids a second
        // notification. It also keeps a dialog closed without edits silent.
        const bool same = std::equal(savedValues_, savedValues_ + StepCapacity, values) && *count == savedCount_ &&
                          (generator_ == nullptr ||
                           std::equal(savedTypes_, savedTypes_ + StepCapacity, std::begin(generator_->stepShapes)));
        if (!same)
        {
            Restore();
            PostNotify();
        }
    }
    return result;
}

// ---------------------------------------------------------------- handlers

void KStepSequencerEditor::OnRandomValuesClicked(KOnClickParams*)
{
    const int32_t n = CurrentCount();
    for (int32_t i = 0; i < n; ++i)
    {
        // Takes 15 bits, 0 to 32767, from above the lowest 16. The next line maps 0 to -16383 /
        // 16384, about -0.99994, 16383 to 0 and 32767 to exactly 1, so results stay within -1 to
        // 1.
        const int32_t r = int32_t((KSharedRandom::Advance() >> 16) & 0x7FFFu);
        values[i] = float(double(r - 16383) / 16384.0);
    }
    RepaintEditor();
    PostNotify();
}

void KStepSequencerEditor::OnRandomShapesClicked(KOnClickParams*)
{
    if (generator_ == nullptr)
        return;
    const int32_t n = CurrentCount();
    // Just the steps in use are changed; the remainder keeps each shape between 0 and ShapeCount -
    // 1.
    for (int32_t i = 0; i < n; ++i)
        generator_->stepShapes[i] = uint8_t((KSharedRandom::Advance() >> 16) % uint32_t(ShapeCount));
    RepaintEditor();
    PostNotify();
}

// Lowering the count does not touch the values behind it, so raising it again brings the old steps
// back.
void KStepSequencerEditor::OnCountChanged(KOnNotifyParams*)
{
    *count = std::clamp(*count, MinimumCount, MaximumCount);
    UpdateXLabels();
    RepaintEditor();
    PostNotify();
}

void KStepSequencerEditor::OnBaseChanged(KOnItemParams<KCaptionButton*>*)
{
    UpdateYRange();
    RepaintEditor();
    PostNotify();
}

void KStepSequencerEditor::OnCancelClicked(KOnClickParams*)
{
    // The old state must be back before listeners are told. Closing with 2, which is not OK, then
    // lets ShowModal compare and find nothing left to undo.
    Restore();
    PostNotify();
    Close(2);
}

// The button group keeps the selection; what remains is to repaint.
void KStepSequencerEditor::OnTypeClicked(KOnClickParams*) { Invalidate(); }

// Passes a change of a bar on as the window's own notification, the one signal that owners need to
// follow.
void KStepSequencerEditor::OnBarChanged(KOnBarParams*) { PostNotify(); }

// ---------------------------------------------------------------- presets

bool KStepSequencerEditor::LoadFromXml(KXMLItem& element)
{
    int64_t number = 0;
    const int found = element.FindAttribute(KString::FromLiteral("Count"));
    // A missing or unreadable count leaves the present one; a number outside the limits is moved
    // to the nearest.
    if (found >= 0 && ReadClampedInteger(element.GetAttributeAt(found).value, MinimumCount, MaximumCount, number))
        *count = int32_t(number);

    // Sorted because SetValueRange accepts the limits in either order, while std::clamp needs the
    // lower one first.
    const double low = std::min(minimum, maximum);
    const double high = std::max(minimum, maximum);
    // Reads the full capacity whatever the count, as SaveToXml writes it, so steps beyond the
    // count survive a round trip.
    for (int32_t i = 0; i < StepCapacity; ++i)
    {
        KString text;
        ReadItem(element, Numbered("Item", i), text);
        double v = KStringUtils::TextToDouble(text);
        // Replaced before the clamp, which would let a NaN through into the table.
        if (!std::isfinite(v))
            v = 0.0;
        values[i] = float(std::clamp(v, low, high));
    }
    if (generator_ != nullptr)
    {
        // Relies on the count having been loaded above, since just that many shapes are read.
        // Shapes behind it keep their values.
        const int32_t n = CurrentCount();
        for (int32_t i = 0; i < n; ++i)
        {
            KString text;
            int64_t shape = 0;
            // A missing shape means 0, the counterpart of SaveToXml, which leaves zeros out.
            if (!ReadItem(element, Numbered("Types", i), text) || !ReadClampedInteger(text, 0, ShapeCount - 1, shape))
                shape = 0;
            generator_->stepShapes[i] = uint8_t(shape);
        }
    }

    PostNotify();
    if (countControl_ != nullptr)
        countControl_->Actualise();
    UpdateXLabels();
    RepaintEditor();
    return true;
}

bool KStepSequencerEditor::SaveToXml(KXMLItem& element)
{
    // The count is limited to its valid range before it is stored, so a preset never carries an
    // impossible one, and the same n bounds the shapes written below.
    const int32_t n = std::clamp(*count, MinimumCount, MaximumCount);
    element.SetAttributeInt(KString::FromLiteral("Count"), n);
    for (int32_t i = 0; i < StepCapacity; ++i)
        element.SetAttributeFloat(Numbered("Item", i), values[i]);
    if (generator_ != nullptr)
        for (int32_t i = 0; i < n; ++i)
        {
            const KString name = Numbered("Types", i);
            // Zero is stored as absence. The removal matters when an existing preset is
            // overwritten, as a shape left from before would otherwise be read back.
            if (generator_->stepShapes[i] != 0)
                element.SetAttributeInt(name, generator_->stepShapes[i]);
            else
                element.RemoveAttribute(name);
        }
    return true;
}

bool KStepSequencerEditor::LoadPreset(KXMLItem& preset, KObject*) { return LoadFromXml(preset); }

bool KStepSequencerEditor::StorePreset(KXMLItem& preset, int32_t presetCount, KObject* control, bool keepName)
{
    // Giving up at the name prompt returns before anything of the sequence is written.
    if (!KPromptNewPresetName(preset, presetCount, control, keepName))
        return false;
    return SaveToXml(preset);
}

// ---------------------------------------------------------------- painting

void KStepSequencerEditor::MakeTypeIcon(KBitmap& bitmap, int32_t shape, KColor colour)
{
    KEnvelopeShapes::Build();
    bitmap.Create(IconSize, IconSize);
    bitmap.ResetClipRect();
    // Fills with the style's colour at alpha 0, so the icon starts out fully transparent.
    bitmap.Fill(colour & 0x00FFFFFFu);
    const KColor inverted = colour ^ 0x00FFFFFFu;
    const KColor line = colour | 0xFF000000u;
    const float* curve = KEnvelopeShapes::GetCurve(std::clamp(shape, 0, ShapeCount - 1));
    for (int32_t j = 0; j < IconSize; ++j)
    {
        // One pixel stands for IconSize curve entries, so the curve must reach at least to index
        // IconSize * (IconSize - 1).
        const double v = double(curve[IconSize * j]);
        // A value of 0 gives the bottom row and still fills one pixel. A value of 1 gives -1,
        // which the fill below raises to row 0, and a result below the icon is not drawn.
        const int32_t top = IconSize - 1 - KTruncPixel(IconSize * v);
        if (top <= IconSize - 1)
            bitmap.FillRectangle<KColorOp::Overlay>(j, std::max(top, 0), j, IconSize - 1, inverted);
    }
    // A second pass, so the line lies over all columns. The first point merely sets the start, and
    // later ones draw from the point before.
    for (int32_t j = 0; j < IconSize; ++j)
    {
        const KPointF p{double(j), double(IconSize - 1) - IconSize * double(curve[IconSize * j])};
        if (j == 0)
            bitmap.currentPointF = p;
        else
            bitmap.LineToAA<KColorOp::Overlay>(p, line);
    }
}

void KStepSequencerEditor::Paint(KGraphEditor* graphEditor, KDrawer* drawer)
{
    if (generator_ == nullptr)
    {
        KBarGraph<KStepSequencerGraphBase>::Paint(graphEditor, drawer);
        return;
    }
    if (graphEditor == nullptr || drawer == nullptr)
        return;
    const KRect plot = graphEditor->plotRect;
    const double spanY = graphEditor->viewYEnd - graphEditor->viewYStart;
    const double range = maximum - minimum;
    // The negated comparisons also reject NaN, which would pass a plain test for <= 0. A negative
    // range is allowed, a zero one would divide by zero.
    if (plot.IsEmpty() || !(spanY > 0.0) || !std::isfinite(spanY) || !(range != 0.0) || !std::isfinite(range))
        return;
    const double py = double(plot.Height()) / spanY;
    const double y0 = graphEditor->viewYStart;
    // Maps a value to a pixel row: for minimum -1, maximum 1 and a view from 0 to 1 over 200
    // pixels, the value 0 lies (1 * 200) / 2 = 100 rows above the bottom. Under strong zoom the
    // row can leave the 32-bit range, so it saturates instead of wrapping.
    auto row = [&](double v) {
        return int32_t(std::clamp<int64_t>(int64_t(plot.bottom) - KTruncPixel((v - minimum) * py / range - y0 * py),
                                           std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    };

    // Filled anew at each paint, so a repaint is enough to show any edit of values, shapes or
    // count.
    generator_->FillChunks(preview_.get(), 1.0);

    KClipRectGuard clip(*drawer, plot, true);
    const KRect area = drawer->GetClipRect();
    KColor colour = 0;
    GetDrawColor(colour, graphEditor, drawer);
    const uint32_t a = colour >> 24;
    const KColor fill = (colour & 0x00FFFFFFu) | ((((a + 1) * 100) / 256) << 24);
    const int32_t base = row(baseValue);
    const int64_t width = int64_t(plot.right) - plot.left + 1;
    // Just the columns inside the clip area are visited, yet the index below counts from the
    // plot's left edge, so a partial repaint matches the rest of the curve.
    const int32_t first = std::max(plot.left, area.left);
    const int32_t last = std::min(plot.right, area.right);
    KPointF previous;
    for (int32_t c = first; c <= last; ++c)
    {
        // Computed in 64 bits because the product can exceed 32. The width counts both edge
        // columns, so the last column gives (width - 1) * PreviewSize / width, still below
        // PreviewSize.
        const int64_t index = (int64_t(c) - plot.left) * PreviewSize / width;
        const double v =
            std::clamp(double(preview_[size_t(std::clamp<int64_t>(index, 0, PreviewSize - 1))]), -1.0, 1.0);
        const int32_t r = row(v);
        drawer->FillRectangle(KRect{c, std::min(base, r), c, std::max(base, r)}, fill, KColorOp::Alphablend);
        const KPointF point{double(c), double(r)};
        // The first visited column has no predecessor, so it gets its bar but no line.
        if (c > first)
        {
            drawer->MoveToF(previous);
            drawer->LineToF(point, colour, KColorOp::Alphablend);
        }
        previous = point;
    }
}

// ---------------------------------------------------------------- the envelope menu's runner

void KInstallStepSequencerEditor()
{
    // Gives the envelope menu a way to run this window without knowing its class. The window lives
    // for the duration of the call and has no generator, so it offers values and a count but no
    // shapes.
    KEnvelopeGraphMenu::StepSequencer() = [](KControl* owner, int32_t& count, float* values, double minY, double maxY,
                                             double baseline) {
        KStepSequencerEditor window(KString::FromLiteral("EnvelopeStepSequencerEditor"), T("Step sequencer"), &count,
                                    values, nullptr, nullptr);
        // Set after construction, because the constructor puts in its own range of -1 to 1 and a
        // base of 0.
        window.SetValueRange(minY, maxY);
        window.SetBaseValue(baseline);
        // True means OK. In the other case ShowModal has already put the caller's values and count
        // back.
        return window.ShowModal(owner) == 1;
    };
}
