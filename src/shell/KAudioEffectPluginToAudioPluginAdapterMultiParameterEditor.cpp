// The multiparameter editor window: its construction and layout, the refresh of what it shows and
// the global settings' handlers.
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"

#include "io/KModule.h"
#include "plugin/KEnumValues.h"
#include "presets/KEnvelopeEditor.h"
#include "shell/KAdapterMultiParameter.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditorSupport.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KEditTextDialog.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KScroller.h"
#include "ui/controls/KSwitcher.h"
#include "ui/controls/KTracker.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/KWindows.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutOccupyBorder.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/layout/KLayoutSwitch.h"
#include "ui/window/style/KStyleNames.h"

using namespace KMultiParameterEditorSupport;
using Adapter = KAudioEffectPluginToAudioPluginAdapter;

// Builds the window that edits one multiparameter and keeps its controls in step with it. Create
// checks the index and the type; the constructor then makes the controls, refreshes the targets
// and shows the page that fits the mode. The global controls work on copies held by the window,
// and their handlers write those copies to the multiparameter under the processing lock before
// they refresh the strip. Actualise works the other way and takes over values that the host may
// have set. The controls refer to members of the window, so the destructor removes them while
// those members still exist.
const char* const Editor::LastTargetMessage = "There must be at least one parameter for each modulator.";
const char* const Editor::InfoCaption = "Specify multiparameter information";

namespace
{
constexpr int32_t ShapeControlType = 3;
constexpr int32_t ListMinimalWidth = 250;
constexpr int32_t PanelMinimalWidth = 150;

// The documentation text of the name; empty without one.
KString Documentation(const char* name)
{
    auto* module = dynamic_cast<KWindowsModule*>(KGetModule());
    return module != nullptr ? module->LoadDocumentation(KString(name)) : KString();
}

}  // namespace

// ---------------------------------------------------------------- construction

void Editor::Install() { Adapter::SetMultiParameterEditorFactory(&Editor::Create); }

// Returns null without a set, with an index outside it, or if the multiparameter is not of the
// adapter's own type. Otherwise the result is a new window for the caller.
KControl* Editor::Create(Adapter& adapter, int32_t index)
{
    KMultiParameterSet* set = adapter.GetMultiParameterSet();
    if (set == nullptr || index < 0 || index >= KMultiParameterSet::Count)
        return nullptr;
    // The constructor needs the derived type, while the set hands out the base type, so the cast
    // is checked before a window is made.
    auto* multi = dynamic_cast<KAdapterMultiParameter*>(&(*set)[index]);
    if (multi == nullptr)
        return nullptr;
    return new MultiParameterEditor(index, *multi, adapter);
}

// The name and the caption count from one: index 0 gives "MultiParameterEditor1" and
// "Multiparameter 1". The multiparameter and the adapter are borrowed and must outlive the window.
Editor::MultiParameterEditor(int32_t index, KAdapterMultiParameter& multiParameter, Adapter& adapter)
    : KWindow(nullptr, KString("MultiParameterEditor") + Number(index + 1), Tr("Multiparameter ") + Number(index + 1),
              1),
      index_(index),
      multiParameter_(&multiParameter),
      adapter_(&adapter)
{
    // Build must come first, because ApplyMode uses the switch time tracker and the pages without
    // testing them for null.
    Build();
    RefreshTargets();
    ApplyMode();
}

Editor::~MultiParameterEditor()
{
    // The value controls borrow the multiparameter's fields: they go before anything else.
    processMenu_.reset();
    infoDialog_.reset();
    // An edit gesture still open when the window closes is ended here. Otherwise the host would
    // have seen its beginning and never its end.
    for (int32_t key : openGestures_)
        adapter_->EndEdit(key);
    openGestures_.clear();
    // The children must go in the destructor's body. The members they refer to, such as the copies
    // and the shape, are destroyed right after it, before the base class could remove the
    // children.
    RemoveAllChildren();
    ClearCaptionButtons();
}

void Editor::Build()
{
    InitWindow();
    // Every control shows the live multiparameter: a saved window state must not put old values
    // back over it.
    SetSaveSubControlStateFlag(false);
    SetHelp(Documentation("FMultiParameter"));
    SetMinimalClientSize(MinimalClientWidth, 0);

    copyButton_ = new KCaptionButton(KString("Copy"), KContentDataRef::FromIcon(KStdIconClipboardCopy), false);
    copyButton_->OnClick().AddHandler(this, &Editor::OnCopy);
    AddCaptionButton(copyButton_);
    pasteButton_ = new KCaptionButton(KString("Paste"), KContentDataRef::FromIcon(KStdIconClipboardPaste), false);
    pasteButton_->OnClick().AddHandler(this, &Editor::OnPaste);
    AddCaptionButton(pasteButton_);

    // The global settings are placed at the top before the parameter panel becomes the client
    // control and takes the space that is left.
    BuildGlobal();
    new KLayoutOccupyBorder(this, 0, 4, 0, 0);
    parametersPanel_ = new KPanel(this, KString("MultiParamParameters"), true);
    parametersPanel_->SetCaption(Tr("Parameters"), PanelCaptionType);
    parametersPanel_->SetMinimalClientSize(PanelMinimalWidth, 0);
    parametersPanel_->SetHelp(Tr("<name>Parameters panel</name> configures how the multiparameter assignes values to "
                                 "the target parameters."));
    SetClientControl(parametersPanel_);
    BuildParameters(parametersPanel_);
}

void Editor::BuildGlobal()
{
    // Has to run before the controls are made: the edits take their first texts from these copies
    // and the switchers are bound to them.
    TakeShownSettings();
    auto* global = new KContainer(this, KString("global"));
    (new KLayoutTop(this))->AddControl(global);
    auto* grid = new KLayoutGrid(global, 4, 0);

    nameEdit_ = new KEdit(global, KString("Name"), shownName_, false);
    nameEdit_->SetHelp(Tr("<name>Name</name> specifies name of the parameter, which is shown on the multiparameter "
                          "button."));
    nameEdit_->OnNotify().AddHandler(this, &Editor::OnTextsChanged);
    global->AddLabel(Label("Name"), nameEdit_);
    groupEdit_ = new KEdit(global, KString("Group"), shownGroup_, false);
    groupEdit_->SetHelp(Tr("<name>Group</name> can be used to put some multiparameters into the same group,"));
    groupEdit_->OnNotify().AddHandler(this, &Editor::OnTextsChanged);
    global->AddLabel(Label("Group"), groupEdit_);

    // The switcher works on shownMode_ itself. By the time OnModeChanged runs, the copy already
    // holds the new mode, so the handler does not ask the control.
    modeSwitcher_ = new KSwitcher(global, KString("Mode"),
                                  new KValueEnum<KEnumTag::MultiParameterMode>(KValueVariable<int>(shownMode_)), true);
    modeSwitcher_->SetHelp(Tr("<name>Mode</name> controls the behaviour of the multiparameter."));
    modeSwitcher_->OnNotify().AddHandler(this, &Editor::OnModeChanged);
    global->AddLabel(Label("Mode"), modeSwitcher_);
    valueModeSwitcher_ =
        new KSwitcher(global, KString("ValueMode"),
                      new KValueEnum<KEnumTag::MultiParameterValueMode>(KValueVariable<int>(shownValueMode_)), true);
    valueModeSwitcher_->SetHelp(Tr("<name>Value mode</name> controls units displayed on the multiparameter."));
    // The value mode shares the handler of the two text fields, which writes name, group and value
    // mode together.
    valueModeSwitcher_->OnNotify().AddHandler(this, &Editor::OnTextsChanged);
    global->AddLabel(Label("Value mode"), valueModeSwitcher_);

    // The tracker is bound to shownSwitchTime_ and accepts 0 to 60, with 1 as its default.
    // OnSwitchTimeChanged passes the copy on.
    auto* seconds = new KValueTimeMS(KValueVariable<double>(shownSwitchTime_), 0.0, 60.0);
    seconds->defaultValue = 1.0;
    switchTimeTracker_ =
        new KTracker(global, KString("SwitchTime"), new KValueScaleSqr(seconds, 1), true, nullptr, false);
    switchTimeTracker_->SetHelp(Tr("<name>Switch time</name> defines time needed to switch from the minimum value to "
                                   "the maximum one, or conversely."));
    switchTimeTracker_->OnNotify().AddHandler(this, &Editor::OnSwitchTimeChanged);
    global->AddLabel(Label("Switch time"), switchTimeTracker_);
    grid->SetHorizontalSpan(switchTimeTracker_, 3, true);

    auto* setDefault =
        MakeButton(global, "SetDefault", Label("Set current value as defaut"), this, &Editor::OnSetDefault,
                   "<name>Set current value as defaut</name> stores current value as default one "
                   "for the multiparameter.");
    // The two buttons span two cells each, so together they fill one row of the grid's four.
    grid->AttachControl(setDefault);
    grid->SetHorizontalSpan(setDefault, 2, true);
    auto* info =
        MakeButton(global, "Info", Label("Edit information about the multiparameter"), this, &Editor::OnInfo, nullptr);
    grid->AttachControl(info);
    grid->SetHorizontalSpan(info, 2, true);
}

void Editor::BuildParameters(KPanel* panel)
{
    using StringListBox = KListBoxT<KStringListBoxItemList>;
    targetList_ = new StringListBox(panel, KString("List"));
    targetList_->SetItemChecksFlag(true);
    targetList_->SetMinimalClientSize(ListMinimalWidth, 0);
    targetList_->OnSelectionChange().AddHandler(this, &Editor::OnListSelection);
    targetList_->OnItemCheck().AddHandler(this, &Editor::OnListCheck);
    targetList_->OnDoubleClick().AddHandler(this, &Editor::OnListActivated);
    (new KLayoutLeft(panel))->AddControl(targetList_);
    // The layout belongs to the list itself, so the add and delete buttons stand at the top inside
    // the list's own area.
    auto* listButtons = new KLayoutTop(targetList_);
    listButtons->AddControl(MakeButton(targetList_, "add", KContentDataRef::FromIcon(KStdIconAdd), this, &Editor::OnAdd,
                                       "<name><img icon=add> button</name> adds a parameter to the list of "
                                       "controlled parameters."));
    listButtons->AddControl(MakeButton(targetList_, "delete", KContentDataRef::FromIcon(KStdIconDelete), this,
                                       &Editor::OnDelete,
                                       "<name><img icon=delete> button</name> deletes the selected parameter "
                                       "from the list of controlled parameters."));

    auto* top = new KContainer(panel, KString("ParameterRow"));
    (new KLayoutTop(panel))->AddControl(top);
    new KLayoutGrid(top, 2, 0);
    parameterButton_ = MakeButton(top, "Parameter", KContentDataRef(KString(), KContentData::DefaultTextFormat), this,
                                  &Editor::OnParameterButton,
                                  "<name>Parameter</name> defines target parameter being controlled. The set "
                                  "contains all automatable parameters.");
    top->AddLabel(Label("Parameter"), parameterButton_);

    auto* pages = new KContainer(panel, KString("Pages"));
    panel->SetClientControl(pages);
    // Both pages are built whatever the mode is. A change of mode then only switches between them,
    // and ApplyMode can rely on the bank page's columns and scroller.
    normalPage_ = new KContainer(pages, KString("Normal"));
    bankPage_ = new KContainer(pages, KString("Bank"));
    bankPage_->SetLayoutRatio(100, 100);
    pageSwitch_ = new KLayoutSwitch(pages);
    pageSwitch_->AddControl(normalPage_);
    pageSwitch_->AddControl(bankPage_);
    BuildNormalPage(normalPage_);
    BuildBankPage(bankPage_);
}

void Editor::BuildNormalPage(KContainer* page)
{
    const int32_t mode = adapter_->GetEditorMode();
    // Only editor mode 0 does without the grid.
    if (mode != 0)
        new KLayoutGrid(page, 6, 0);
    rangeModeSwitcher_ = new KSwitcher(page, KString("RangeMode"), new KValueEnum<KEnumTag::RangeMode>(), true);
    rangeModeSwitcher_->SetHelp(Tr("<name>Range mode</name> defines how the parameter range is deduced."));
    rangeModeSwitcher_->OnNotify().AddHandler(this, &Editor::OnTargetFieldChanged);
    page->AddLabel(Label("Range mode"), rangeModeSwitcher_);
    // Limits the tracker kind to 0 to 2: a mode of 5 gives 2 and a negative one gives 0. The grid
    // test above uses the mode as it is.
    const int32_t kind = std::clamp(mode, 0, 2);
    // The order of the rows is part of the contract. The row number becomes the component tag, and
    // Actualise lists the target's value, maximum and range in the same order.
    const struct
    {
        const char* id;
        const char* label;
        const char* help;
        KControlValue** field;
    } trackers[] = {
        {"Value", "Value", "<name>Value</name> defines center value of the modulation.", &valueTracker_},
        {"MaxValue", "Maximal value",
         "<name>Maximal value</name> defines limit when <reference>interval mode</reference> is being used.",
         &maxValueTracker_},
        {"Depth", "Depth",
         "<name>Depth</name> defines modulation range, size of the interval from which the values are "
         "used.",
         &depthTracker_},
    };
    for (int32_t k = 0; k < 3; ++k)
    {
        KControl* made = page->AddLabelledTracker(kind, Label(trackers[k].label), KString(trackers[k].id),
                                                  new KValuePercents(KValueVariable<double>(), 0.0, 1.0), true);
        // The call may return null or a control that is no KControlValue. The stored field is then
        // null, which is why Actualise tests each tracker before use.
        if (made != nullptr)
        {
            made->SetHelp(Tr(trackers[k].help));
            // All three trackers share one set of handlers; the tag tells them apart.
            SetTag(made, ComponentTag, k);
            made->OnNotify().AddHandler(this, &Editor::OnTrackerChanged);
        }
        if (auto* value = dynamic_cast<KControlValue*>(made))
        {
            // The gesture events exist only on value controls, so they are connected after the
            // cast and not together with the change event.
            value->OnEditBegin().AddHandler(this, &Editor::OnTrackerEditBegin);
            value->OnEditEnd().AddHandler(this, &Editor::OnTrackerEditEnd);
        }
        *trackers[k].field = dynamic_cast<KControlValue*>(made);
    }

    auto* checks = new KLayoutTop(page);
    invertCheck_ = new KCheckBox(page, KString("Invert"), Label("Invert"));
    invertCheck_->SetHelp(
        Tr("<name>Invert</name> checkbox inverts the modulator shape, so minimum becomes maximum etc."));
    invertCheck_->OnNotify().AddHandler(this, &Editor::OnTargetFieldChanged);
    checks->AddControl(invertCheck_);
    useFirstRangeCheck_ = new KCheckBox(page, KString("UseFirstRange"), Label("Use first parameter's range"));
    useFirstRangeCheck_->SetHelp(Tr("<name>Use first parameter's range</name> makes the parameter use the same range "
                                    "as the first parameter in the list."));
    useFirstRangeCheck_->OnNotify().AddHandler(this, &Editor::OnTargetFieldChanged);
    checks->AddControl(useFirstRangeCheck_);

    // The editor works on this copy and not on the target's own shape. Reading the first entry
    // needs a list with at least one target, the rule that LastTargetMessage states.
    shape_ = multiParameter_->targets[0]->shape;
    // The control receives the address of the member, so shape_ must exist as long as the control
    // does.
    shapeEditor_ = new KEnvelopeEditorControl(page, KString("Shape"), &shape_);
    shapeEditor_->SetCaption(Tr("Shape"), PanelCaptionType);
    shapeEditor_->SetControlType(ShapeControlType);
    shapeEditor_->SetHelp(Tr("<name>Shape graph</name> lets you tweak the shape of the curve used to control selected "
                             "parameter."));
    shapeEditor_->OnNotify().AddHandler(this, &Editor::OnShapeEdited);
    shapeEnabledButton_ = new KCaptionButton(KString("ShapeEnabled"), KContentDataRef::FromIcon(KStdIconEnable), true);
    shapeEnabledButton_->OnClick().AddHandler(this, &Editor::OnShapeEnabled);
    shapeEditor_->AddCaptionButton(shapeEnabledButton_);
    page->SetClientControl(shapeEditor_);
}

// ---------------------------------------------------------------- refreshing

void Editor::Actualise()
{
    {
        // The host may have set the switch time.
        KScopedLock processing(adapter_->processingLock);
        // Only the copy changes here. The tracker bound to it shows the new time when it is
        // actualised at the end of the method.
        shownSwitchTime_ = multiParameter_->GetSwitchTime();
    }
    // Called between the two lock scopes, so this method holds neither the processing lock nor the
    // multiparameter lock during the call.
    multiParameter_->UpdateTargets();
    {
        // The host may have set the selected target's values: the trackers' copies follow.
        KScopedLock hold(KGetMultiParameterLock());
        // Without a selected target the three trackers keep the values they have.
        if (KMultiParameterParameter* target = ShownSelectedTarget())
        {
            // The three numbers are read in one hold of the lock, so they belong together. Their
            // order matches the trackers' component numbers: 0 value, 1 maximum, 2 depth.
            const double values[3] = {target->GetValue(), target->GetMaxValue(), target->GetRange()};
            KControlValue* controls[3] = {valueTracker_, maxValueTracker_, depthTracker_};
            for (int32_t k = 0; k < 3; ++k)
                if (auto* value =
                        controls[k] != nullptr ? dynamic_cast<KValueDouble*>(controls[k]->GetValue()) : nullptr)
                    value->SetValue(values[k]);
        }
    }
    // The list needs a single element type, hence the casts to KControl. The loop runs after the
    // lock is released, since repainting needs only the copies.
    for (KControl* control : {static_cast<KControl*>(valueTracker_), static_cast<KControl*>(maxValueTracker_),
                              static_cast<KControl*>(depthTracker_), static_cast<KControl*>(switchTimeTracker_)})
        if (control != nullptr)
        {
            control->Actualise();
            control->Invalidate();
        }
}

// Fits the window to the present mode: it enables the switch time, chooses the page and then lays
// the window out. Construction and OnModeChanged both call it.
void Editor::ApplyMode()
{
    // One snapshot serves the whole method, so the mode and the number of banks belong to the same
    // moment.
    const LiveSettings live = Live();
    switchTimeTracker_->Enable(live.mode == KMultiParameter::SwitchMode || live.mode == KMultiParameter::TriggerMode);
    if (live.mode == KMultiParameter::BanksMode)
    {
        pageSwitch_->ShowOnly(bankPage_, false);
        // Shows the first bankCount columns and hides the rest: with four banks, columns 0 to 3
        // are visible. Columns are never deleted, so a larger count only makes them visible again.
        for (int32_t b = 0; b < BankCount; ++b)
            bankColumns_[b]->SetVisible(b < live.bankCount);
        // The scroller has to follow the number of visible columns.
        bankScroller_->Actualise();
    }
    else
        pageSwitch_->ShowOnly(normalPage_, false);
    HighlightBanks();
    // The layout comes last because visibility was changed above.
    UpdateLayout();
}

// Goes through the adapter and refreshes the strip as a whole, not only the button of this
// multiparameter.
void Editor::RefreshStrip() { adapter_->BuildMultiParameterPanel(); }

void Editor::ApplyValue()
{
    // As every value path: the processing lock before Apply takes the multiparameter lock.
    KScopedLock processing(adapter_->processingLock);
    multiParameter_->Apply(false);
}

void Editor::ShowMessage(const KString& text)
{
    KShowErrorDialog(text, KContentData::DefaultTextFormat, this, KString());
}

// ---------------------------------------------------------------- the global settings

void Editor::OnTextsChanged(KOnNotifyParams*)
{
    // The texts are read from the controls before the lock is taken, which keeps the lock for the
    // three assignments alone. The value mode needs no reading, as its switcher writes the copy
    // directly.
    shownName_ = nameEdit_->GetText();
    shownGroup_ = groupEdit_->GetText();
    {
        KScopedLock processing(adapter_->processingLock);
        multiParameter_->Name = shownName_;
        multiParameter_->Group = shownGroup_;
        multiParameter_->valueMode = shownValueMode_;
    }
    // The strip's button carries the name, so it is refreshed once the lock has been released.
    RefreshStrip();
}

void Editor::OnModeChanged(KOnNotifyParams*)
{
    {
        KScopedLock processing(adapter_->processingLock);
        // Only the mode is stored under the lock. ApplyMode follows after the scope has closed
        // because it takes the same lock again through Live.
        multiParameter_->mode = shownMode_;
    }
    ApplyMode();
    // The strip may have to exchange its tracker for its switch, or the other way round.
    RefreshStrip();
}

void Editor::OnSwitchTimeChanged(KOnNotifyParams*)
{
    // Held for the whole handler, so a block under the same lock sees the switch time either
    // before or after the change.
    KScopedLock processing(adapter_->processingLock);
    multiParameter_->SetSwitchTime(shownSwitchTime_);
}

// Fills the copies that the global controls show, in one hold of the lock so that they fit
// together. It changes the copies only and does not repaint a control.
void Editor::TakeShownSettings()
{
    const KMultiParameter& multi = *multiParameter_;
    KScopedLock processing(adapter_->processingLock);
    shownName_ = multi.Name;
    shownGroup_ = multi.Group;
    shownMode_ = multi.mode;
    shownValueMode_ = multi.valueMode;
    shownSwitchTime_ = multi.GetSwitchTime();
    // Stored as it is, while Live limits the number to the permitted range for its callers.
    shownBankCount_ = multi.bankCount;
}

// Returns a snapshot by value, so the caller can go on without the lock. The number of banks is
// clamped, which keeps the column loop in ApplyMode within the supported range even if the stored
// number lies outside it.
Editor::LiveSettings Editor::Live() const
{
    const KMultiParameter& multi = *multiParameter_;
    KScopedLock processing(adapter_->processingLock);
    return LiveSettings{multi.mode,
                        std::clamp(multi.bankCount, KMultiParameter::MinBankCount, KMultiParameter::MaxBankCount),
                        multi.GetValue()};
}

void Editor::OnSetDefault(KOnClickParams*)
{
    // Takes the multiparameter's own current value, so no control has to be read first.
    Guard([&] { multiParameter_->SetCurrentValueAsDefault(); });
}

void Editor::OnInfo(KOnClickParams*)
{
    Guard([&] {
        // The old dialog is closed in a separate step. With the second reset alone, the new dialog
        // would be created first and the old one removed only afterwards, so both would exist for
        // a moment.
        infoDialog_.reset();
        infoDialog_.reset(KEditTextDialog::ShowMultiLineTextPrompt(KContentDataRef::MakeEmpty(), multiParameter_->Info,
                                                                   this, &Editor::OnInfoText, true, this,
                                                                   Tr(InfoCaption), nullptr, false));
    });
}

void Editor::OnInfoText(KOnStringParams* params)
{
    // A call without parameters leaves the information text unchanged; an empty text, on the other
    // hand, is stored and clears it.
    if (params != nullptr)
        multiParameter_->Info = params->text;
}
