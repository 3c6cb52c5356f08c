#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "core/KLock.h"
#include "core/KSharedRandom.h"
#include "core/KStringUtils.h"
#include "io/KClipboard.h"
#include "io/KMemoryStream.h"
#include "io/KModule.h"
#include "io/KStartup.h"
#include "io/KXMLItem.h"
#include "plugin/KEnumValues.h"
#include "plugin/KUnitText.h"
#include "plugin/KUnitValues.h"
#include "plugin/KValueNumber.h"
#include "presets/KEnvelopeEditor.h"
#include "shell/KAdapterMultiParameter.h"
#include "shell/KMultiParameter.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KColorBox.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KEditTextDialog.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KScroller.h"
#include "ui/controls/KSwitcher.h"
#include "ui/controls/KTracker.h"
#include "ui/controls/KValueButton.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMessageDialogWindow.h"
#include "ui/window/KWindows.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutOccupyBorder.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/layout/KLayoutSwitch.h"
#include "ui/window/style/KStyleNames.h"

using Editor = KAudioEffectPluginToAudioPluginAdapter::MultiParameterEditor;
using Adapter = KAudioEffectPluginToAudioPluginAdapter;

const char* const Editor::LastTargetMessage = "There must be at least one parameter for each modulator.";
const char* const Editor::InfoCaption = "Specify multiparameter information";

namespace
{
constexpr int32_t PanelCaptionType = 2;
constexpr int32_t ShapeControlType = 3;
constexpr int32_t ListMinimalWidth = 250;
constexpr int32_t PanelMinimalWidth = 150;
constexpr int32_t BankCount = KMultiParameter::MaxBankCount;
// The bank boxes' highlight: this colour over the opaque black box, the level its opacity.
constexpr KColor BoxColour = 0xFF000000u;
constexpr KColor HighlightColour = 0xFFFF8C00u;
constexpr const char* NotMultiParameterMessage = "The clipboard does not hold a multiparameter.";
constexpr const char* TooLargeMessage = "The clipboard holds more data than a multiparameter can have.";

KString Tr(const char* text) { return KTranslate(KString(text)); }
KContentDataRef Label(const char* text) { return KContentDataRef(Tr(text), KContentData::DefaultTextFormat); }
KString Number(int32_t n) { return KInt32ToString(n); }

// The documentation text of the name; empty without one.
KString Documentation(const char* name)
{
    auto* module = dynamic_cast<KWindowsModule*>(KGetModule());
    return module != nullptr ? module->LoadDocumentation(KString(name)) : KString();
}

bool ValidParameter(KMultiParameterHost* host, int32_t index)
{
    return host != nullptr && index >= 0 && index < host->GetParameterCount();
}

// A value's text as the parameter shows it; a target without a parameter shows plain percents.
KString ParameterText(KMultiParameterHost* host, int32_t index, double value)
{
    if (!ValidParameter(host, index))
        return KFormatPercents(value);
    return host->GetParameterValueNameFrom01(index, value);
}

// A typed text read as the parameter reads it (percents without one), clamped to 0..1; false for
// a result that is not a number.
bool ParseParameterText(KMultiParameterHost* host, int32_t index, const KString& text, double& value)
{
    double read = 0.0;
    if (ValidParameter(host, index))
        read = host->ParseParameterValueName(index, text);
    else
        read = KStringUtils::TextToDouble(text) * 0.01;
    if (!std::isfinite(read))
        return false;
    value = std::clamp(read, 0.0, 1.0);
    return true;
}

KColor BoxColourAt(int32_t level)
{
    const auto mix = [&](int shift) {
        const uint32_t low = (BoxColour >> shift) & 0xFF, high = (HighlightColour >> shift) & 0xFF;
        return ((low * uint32_t(255 - level) + high * uint32_t(level) + 127) / 255) << shift;
    };
    return 0xFF000000u | mix(16) | mix(8) | mix(0);
}

// The integer a control carries under a tag.
class IntegerTag : public KObject
{
public:
    explicit IntegerTag(int32_t value) : value(value) {}
    int32_t value;
};

void SetTag(KControl* control, int32_t tag, int32_t value)
{
    control->GetTags().Attach(tag, new IntegerTag(value), true);
}

int32_t TagOf(const KObject* sender, int32_t tag)
{
    const auto* control = dynamic_cast<const KControl*>(sender);
    const auto* found = control != nullptr ? dynamic_cast<const IntegerTag*>(control->GetTags().Find(tag)) : nullptr;
    return found != nullptr ? found->value : -1;
}

KButton* MakeButton(KControl* parent, const char* id, const KContentDataRef& content, Editor* editor,
                    void (Editor::*handler)(KOnClickParams*), const char* help)
{
    auto* button = new KButton(parent, KString(id), content);
    button->OnButtonClick().AddHandler(editor, handler);
    if (help != nullptr)
        button->SetHelp(Tr(help));
    return button;
}

KContentDataRef IconAndText(int32_t icon, const char* text)
{
    KContentDataRef content(Tr(text), KContentData::DefaultTextFormat);
    content.Edit().SetIcon(icon);
    return content;
}

}  // namespace

// ---------------------------------------------------------------- the values the controls show

// One bank value of one target. It keeps its own copy: the target's record may be replaced behind
// the window (a load, a reorder), so the button never points into it; the editor writes a change
// into the target under the multiparameter lock and reads the targets back on every refresh.
class Editor::BankValue : public KValuePercentsF
{
public:
    BankValue(MultiParameterEditor* editor, int32_t target, int32_t bank, float value)
        : KValuePercentsF(KValueVariable<float>(), 0.0f, 1.0f), tag(editor, target, bank)
    {
        variable.Set(value);
        defaultValue = 0.5f;
    }
    KString FormatValue() const override { return Text(variable.Value()); }
    KContentDataRef GetContentFrom01(double x) const override
    {
        return KContentDataRef(Text(std::clamp(x, 0.0, 1.0)), KContentData::DefaultTextFormat);
    }
    bool ParseValue(const KString& text) override
    {
        double value = 0.0;
        if (!ParseParameterText(tag.editor->multiParameter_->host, ParameterIndex(), text, value))
            return false;
        variable.Set(static_cast<float>(value));
        return true;
    }

    ValueConvertorPresetTag tag;

private:
    int32_t ParameterIndex() const
    {
        KMultiParameter& multi = *tag.editor->multiParameter_;
        KScopedLock hold(KGetMultiParameterLock());
        return tag.target < multi.GetTargetCount() ? multi.targets[tag.target]->parameterIndex : -1;
    }
    KString Text(double value) const
    {
        return ParameterText(tag.editor->multiParameter_->host, ParameterIndex(), value);
    }
};

// The selected target's Value or MaxValue, in the texts of the target's parameter.
class Editor::TargetValue : public KValueDouble
{
public:
    TargetValue(double value, KMultiParameterHost* host, int32_t parameterIndex)
        : KValueDouble(KValueVariable<double>::WithValue(value), 0.0, 1.0), host_(host), parameterIndex_(parameterIndex)
    {
        defaultValue = 0.5;
    }
    KString FormatValue() const override { return ParameterText(host_, parameterIndex_, variable.Value()); }
    KContentDataRef GetContentFrom01(double x) const override
    {
        return KContentDataRef(ParameterText(host_, parameterIndex_, std::clamp(x, 0.0, 1.0)),
                               KContentData::DefaultTextFormat);
    }
    bool ParseValue(const KString& text) override
    {
        double value = 0.0;
        if (!ParseParameterText(host_, parameterIndex_, text, value))
            return false;
        variable.Set(value);
        return true;
    }

private:
    KMultiParameterHost* host_;
    int32_t parameterIndex_;
};

// ---------------------------------------------------------------- construction

void Editor::Install() { Adapter::SetMultiParameterEditorFactory(&Editor::Create); }

KControl* Editor::Create(Adapter& adapter, int32_t index)
{
    KMultiParameterSet* set = adapter.GetMultiParameterSet();
    if (set == nullptr || index < 0 || index >= KMultiParameterSet::Count)
        return nullptr;
    auto* multi = dynamic_cast<KAdapterMultiParameter*>(&(*set)[index]);
    if (multi == nullptr)
        return nullptr;
    return new MultiParameterEditor(index, *multi, adapter);
}

Editor::MultiParameterEditor(int32_t index, KAdapterMultiParameter& multiParameter, Adapter& adapter)
    : KWindow(nullptr, KString("MultiParameterEditor") + Number(index + 1), Tr("Multiparameter ") + Number(index + 1),
              1),
      index_(index),
      multiParameter_(&multiParameter),
      adapter_(&adapter)
{
    Build();
    RefreshTargets();
    ApplyMode();
}

Editor::~MultiParameterEditor()
{
    // The value controls borrow the multiparameter's fields: they go before anything else.
    processMenu_.reset();
    infoDialog_.reset();
    for (int32_t key : openGestures_)
        adapter_->EndEdit(key);
    openGestures_.clear();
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

    modeSwitcher_ = new KSwitcher(global, KString("Mode"),
                                  new KValueEnum<KEnumTag::MultiParameterMode>(KValueVariable<int>(shownMode_)), true);
    modeSwitcher_->SetHelp(Tr("<name>Mode</name> controls the behaviour of the multiparameter."));
    modeSwitcher_->OnNotify().AddHandler(this, &Editor::OnModeChanged);
    global->AddLabel(Label("Mode"), modeSwitcher_);
    valueModeSwitcher_ =
        new KSwitcher(global, KString("ValueMode"),
                      new KValueEnum<KEnumTag::MultiParameterValueMode>(KValueVariable<int>(shownValueMode_)), true);
    valueModeSwitcher_->SetHelp(Tr("<name>Value mode</name> controls units displayed on the multiparameter."));
    valueModeSwitcher_->OnNotify().AddHandler(this, &Editor::OnTextsChanged);
    global->AddLabel(Label("Value mode"), valueModeSwitcher_);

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
    if (mode != 0)
        new KLayoutGrid(page, 6, 0);
    rangeModeSwitcher_ = new KSwitcher(page, KString("RangeMode"), new KValueEnum<KEnumTag::RangeMode>(), true);
    rangeModeSwitcher_->SetHelp(Tr("<name>Range mode</name> defines how the parameter range is deduced."));
    rangeModeSwitcher_->OnNotify().AddHandler(this, &Editor::OnTargetFieldChanged);
    page->AddLabel(Label("Range mode"), rangeModeSwitcher_);
    const int32_t kind = std::clamp(mode, 0, 2);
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
        if (made != nullptr)
        {
            made->SetHelp(Tr(trackers[k].help));
            SetTag(made, ComponentTag, k);
            made->OnNotify().AddHandler(this, &Editor::OnTrackerChanged);
        }
        if (auto* value = dynamic_cast<KControlValue*>(made))
        {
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

    shape_ = multiParameter_->targets[0]->shape;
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

void Editor::BuildBankPage(KContainer* page)
{
    interpolateCheck_ = new KCheckBox(page, KString("Interpolate"), Label("Interpolate values"));
    interpolateCheck_->SetHelp(Tr("<name>Interpolate values</name> controls if the parameter value will be "
                                  "interpolated between banks or if it will take the value from the nearest bank."));
    interpolateCheck_->OnNotify().AddHandler(this, &Editor::OnTargetFieldChanged);
    (new KLayoutTop(page))->AddControl(interpolateCheck_);
    new KLayoutOccupyBorder(page, 0, 8, 0, 0);

    auto* banks = new KPanel(page, KString("Banks"), true);
    banks->SetCaption(Tr("Bank control"), PanelCaptionType);
    banks->SetHelp(Tr("<name>Bank control panel</name> contains tools to access the banks between which the "
                      "multiparameter is interpolating."));
    page->SetClientControl(banks);

    auto* countRow = new KContainer(banks, KString("BankCount"));
    (new KLayoutTop(banks))->AddControl(countRow);
    new KLayoutGrid(countRow, 2, 0);
    auto* count = new KValueInt(KValueVariable<int>(shownBankCount_), KMultiParameter::MinBankCount,
                                KMultiParameter::MaxBankCount);
    count->defaultValue = 4;
    auto* countTracker = new KTracker(countRow, KString("Banks"), count, true, nullptr, false);
    countTracker->SetHelp(Tr("<name>Number of banks</name> controls the number of settings the multiparameter stores "
                             "for all parameters."));
    countTracker->OnNotify().AddHandler(this, &Editor::OnBanksChanged);
    countRow->AddLabel(Label("Number of banks"), countTracker);

    auto* commands = new KContainer(banks, KString("Commands"));
    (new KLayoutTop(banks))->AddControl(commands);
    auto* row = new KLayoutHorizontal(commands);
    auto* up = MakeButton(commands, "SortUp", IconAndText(KStdIconUp, "Sort banks"), this, &Editor::OnSort,
                          "<name><img icon=up> Sort banks button</name> reorders the banks so that values of "
                          "selected parameters are increasing.");
    SetTag(up, 0, 0);
    row->AddControl(up);
    auto* down = MakeButton(commands, "SortDown", IconAndText(KStdIconDown, "Sort banks"), this, &Editor::OnSort,
                            "<name><img icon=down> Sort banks button</name> reorders the banks so that values "
                            "of selected parameters are decreasing.");
    SetTag(down, 0, 1);
    row->AddControl(down);
    row->AddControl(MakeButton(commands, "Reverse", Label("Reverse"), this, &Editor::OnReverse,
                               "<name>Reverse button</name> reverses the order of banks,"));
    row->AddControl(MakeButton(commands, "Auto-gain", Label("Auto-gain"), this, &Editor::OnAutoGain,
                               "<name>Auto-gain button</name> automatically sets up main plugin gain to ensure "
                               "all banks provide similar output loudness."));
    new KLayoutOccupyBorder(banks, 0, 4, 0, 0);

    bankScroller_ = new KScroller(banks, KString("Scroller"), KScroller::BarHorizontal, 0);
    bankScroller_->SetLayoutRatio(100, 100);
    banks->SetClientControl(bankScroller_);
    KContainer* client = bankScroller_->GetContainer();
    new KLayoutHorizontal(client);
    for (int32_t b = 0; b < BankCount; ++b)
        BuildBankColumn(client, b);
}

void Editor::BuildBankColumn(KControl* parent, int32_t b)
{
    auto* column = new KContainer(parent, Number(b + 1));
    parent->GetLayouts()[0]->AddControl(column);
    auto* layout = new KLayoutVertical(column);
    KContentDataRef number(Number(b + 1), KContentData::DefaultTextFormat);
    number.Edit().textColor = 0xFFFFFFFFu;
    auto* box = new KColorBox(column, Number(b + 1), number, true);
    box->SetOwnColor(BoxColour);
    layout->AddControl(box);
    const struct
    {
        const char* id;
        KContentDataRef content;
        void (Editor::*handler)(KOnClickParams*);
        const char* help;
    } buttons[] = {
        {"Load", KContentDataRef::FromIcon(KStdIconLoad), &Editor::OnLoad,
         "<name><img icon=load> button</name> loads the bank settings by settings all associated parameters to the "
         "values in particular bank."},
        {"Save", KContentDataRef::FromIcon(KStdIconSave), &Editor::OnSave,
         "<name><img icon=save> button</name> saves the bank settings by storing current values of all associated "
         "parameters into the particular bank."},
        {"Random", KContentDataRef(KString("R"), KContentData::DefaultTextFormat), &Editor::OnRandom,
         "<name>R button</name> loads random settings to the bank."},
        {"Process", KContentDataRef::FromIcon(KStdIconProcess), &Editor::OnProcess,
         "<name><img icon=Process> button</name> provides some additional options related to the bank."},
    };
    for (const auto& spec : buttons)
    {
        KButton* button = MakeButton(column, spec.id, spec.content, this, spec.handler, spec.help);
        SetTag(button, 0, b);
        layout->AddControl(button);
    }
    layout->AddControl(new KSpacer(column, KString("values"), 4, 4));
    auto* values = new KContainer(column, KString("values"));
    new KLayoutVertical(values);
    layout->AddControl(values);
    bankColumns_[b] = column;
    bankBoxes_[b] = box;
    bankValuePanels_[b] = values;
}

// ---------------------------------------------------------------- refreshing

KMultiParameterParameter* Editor::SelectedTargetRecord()
{
    KMultiParameter& multi = *multiParameter_;
    if (selectedTarget_ < 0 || selectedTarget_ >= multi.GetTargetCount())
        return nullptr;
    return multi.targets[selectedTarget_].get();
}

KParameterInfo* Editor::EditDescriptor(int32_t component)
{
    KMultiParameter& multi = *multiParameter_;
    if (component < 0 || component > 2 || selectedTarget_ < 0 || selectedTarget_ > KMultiParameter::EditSlots ||
        selectedTarget_ >= multi.GetTargetCount())
        return nullptr;
    if (selectedTarget_ == 0)
    {
        KMultiParameterParameter& first = *multi.targets[0];
        return component == 0 ? &first.Value : component == 1 ? &first.MaxValue : &first.Range;
    }
    return &multi.EditValue(selectedTarget_ - 1, component);
}

void Editor::Actualise()
{
    {
        // The host may have set the switch time.
        KScopedLock processing(adapter_->processingLock);
        shownSwitchTime_ = multiParameter_->GetSwitchTime();
    }
    multiParameter_->UpdateTargets();
    {
        // The host may have set the selected target's values: the trackers' copies follow.
        KScopedLock hold(KGetMultiParameterLock());
        if (KMultiParameterParameter* target = ShownSelectedTarget())
        {
            const double values[3] = {target->GetValue(), target->GetMaxValue(), target->GetRange()};
            KControlValue* controls[3] = {valueTracker_, maxValueTracker_, depthTracker_};
            for (int32_t k = 0; k < 3; ++k)
                if (auto* value =
                        controls[k] != nullptr ? dynamic_cast<KValueDouble*>(controls[k]->GetValue()) : nullptr)
                    value->SetValue(values[k]);
        }
    }
    for (KControl* control : {static_cast<KControl*>(valueTracker_), static_cast<KControl*>(maxValueTracker_),
                              static_cast<KControl*>(depthTracker_), static_cast<KControl*>(switchTimeTracker_)})
        if (control != nullptr)
        {
            control->Actualise();
            control->Invalidate();
        }
}

void Editor::RefreshTargets()
{
    KMultiParameter& multi = *multiParameter_;
    KMultiParameterHost* host = multi.host;
    // What the controls show is copied under the multiparameter lock; the controls are made after
    // it: painting takes the window's lock before the value texts take the processing and the
    // multiparameter locks, so no control work may run under either of them.
    struct Row
    {
        KString name;
        bool enabled = false;
        std::array<float, KMultiParameterParameter::BankSlots> banks{};
    };
    std::vector<Row> rows;
    KMultiParameterParameter selected;
    {
        KScopedLock hold(KGetMultiParameterLock());
        shownTargets_.clear();
        for (int32_t t = 0; t < multi.GetTargetCount(); ++t)
        {
            KMultiParameterParameter& target = *multi.targets[t];
            shownTargets_.push_back(&target);
            if (target.ParameterName.IsEmpty() && ValidParameter(host, target.parameterIndex))
                target.ParameterName = host->GetParameterID(target.parameterIndex);
            Row row;
            row.name = target.ParameterName;
            row.enabled = target.parameterEnabled;
            std::copy(target.banks.begin(), target.banks.end(), row.banks.begin());
            rows.push_back(std::move(row));
        }
        selectedTarget_ = std::max(0, std::min(selectedTarget_, multi.GetTargetCount() - 1));
        if (KMultiParameterParameter* record = SelectedTargetRecord())
            selected.AssignAll(*record);
    }

    // The value columns and the list are made anew.
    for (KContainer* panel : bankValuePanels_)
    {
        panel->RemoveAllChildren();
        panel->RemoveLayouts();
        new KLayoutVertical(panel);
    }
    targetList_->RemoveAllItems();
    for (int32_t t = 0; t < static_cast<int32_t>(rows.size()); ++t)
    {
        const Row& row = rows[t];
        uint8_t flags = KListBoxItemBaseWithFeatures::ItemDefaultFlags;
        if (row.enabled)
            flags |= KCheckBoxStateOn;
        targetList_->AddItem(new KStringListBoxItem(row.name, flags));
        for (int32_t b = 0; b < BankCount; ++b)
        {
            KContainer* panel = bankValuePanels_[b];
            auto* button = new KValueButton(panel, Number(b), new BankValue(this, t, b, row.banks[b]), true);
            button->SetMinimalClientSize(BankValueWidth, 0);
            button->OnNotify().AddHandler(this, &Editor::OnBankValueChanged);
            panel->GetLayouts()[0]->AddControl(button);
        }
    }
    bankScroller_->Actualise();
    if (rows.empty())
        return;
    targetList_->SelectItem(selectedTarget_, false);

    const int32_t parameter = selected.parameterIndex;
    // The controls keep copies of the selected target's fields and write changes back under the
    // lock: a load from the host may replace the record while the window shows it.
    valueTracker_->SetValue(new TargetValue(selected.GetValue(), host, parameter), true);
    maxValueTracker_->SetValue(new TargetValue(selected.GetMaxValue(), host, parameter), true);
    auto* depth = new KValuePercents(KValueVariable<double>::WithValue(selected.GetRange()), 0.0, 1.0);
    depth->defaultValue = 1.0;
    depthTracker_->SetValue(depth, true);
    rangeModeSwitcher_->SetValue(
        new KValueEnum<KEnumTag::RangeMode>(KValueVariable<int>::WithValue(selected.rangeMode)), true);
    invertCheck_->BindState(selected.invert ? 1 : 0, nullptr, true);
    useFirstRangeCheck_->BindState(selected.useFirstRange ? 1 : 0, nullptr, true);
    interpolateCheck_->BindState(selected.interpolate ? 1 : 0, nullptr, true);
    shape_ = selected.shape;
    shapeEditor_->GetGraph().SetPointList(&shape_, false);
    shapeEnabledButton_->SetSwitched(selected.shapeEnabled);
    parameterButton_->SetContent(KContentDataRef(selected.ParameterName, KContentData::DefaultTextFormat));

    // A target that takes the first one's range has none of its own to edit.
    useFirstRangeCheck_->Enable(selectedTarget_ > 0);
    const bool own = !(selectedTarget_ > 0 && selected.useFirstRange);
    const bool interval = selected.rangeMode == KMultiParameterParameter::Interval;
    rangeModeSwitcher_->Enable(own);
    valueTracker_->Enable(own);
    maxValueTracker_->Enable(own && interval);
    depthTracker_->Enable(own && !interval);

    parametersPanel_->UpdateLayout();
    HighlightBanks();
}

void Editor::ApplyMode()
{
    const LiveSettings live = Live();
    switchTimeTracker_->Enable(live.mode == KMultiParameter::SwitchMode || live.mode == KMultiParameter::TriggerMode);
    if (live.mode == KMultiParameter::BanksMode)
    {
        pageSwitch_->ShowOnly(bankPage_, false);
        for (int32_t b = 0; b < BankCount; ++b)
            bankColumns_[b]->SetVisible(b < live.bankCount);
        bankScroller_->Actualise();
    }
    else
        pageSwitch_->ShowOnly(normalPage_, false);
    HighlightBanks();
    UpdateLayout();
}

void Editor::HighlightBanks()
{
    KMultiParameter& multi = *multiParameter_;
    // A target list that changed behind the window (a load or a reorder made new records) is read
    // again before anything looks at the old ones.
    bool same = true;
    {
        KScopedLock hold(KGetMultiParameterLock());
        same = static_cast<int32_t>(shownTargets_.size()) == multi.GetTargetCount();
        for (int32_t t = 0; same && t < multi.GetTargetCount(); ++t)
            same = shownTargets_[t] == multi.targets[t].get();
    }
    if (!same)
    {
        RefreshTargets();
        return;
    }
    const LiveSettings live = Live();
    if (live.mode != KMultiParameter::BanksMode)
        return;
    const int32_t count = live.bankCount;
    const double x = (count - 1) * std::clamp(live.value, 0.0, 1.0);
    const int32_t c = static_cast<int32_t>(std::trunc(x));
    const int32_t d = static_cast<int32_t>(std::floor((x - c) * 255.0 + 0.5));
    for (int32_t b = 0; b < BankCount; ++b)
    {
        int32_t level = 0;
        if (b == c)
            level = 255 - d;
        else if (b == c + 1 && c + 1 < count)
            level = d;
        if (level == highlightLevels_[b])
            continue;
        highlightLevels_[b] = level;
        bankBoxes_[b]->SetOwnColor(BoxColourAt(level));
    }
}

void Editor::BanksChanged()
{
    KMultiParameter& multi = *multiParameter_;
    for (KContainer* panel : bankValuePanels_)
        for (int32_t i = 0; i < panel->GetChildCount(); ++i)
            if (auto* button = dynamic_cast<KValueButton*>(panel->GetChild(i)))
                if (auto* value = dynamic_cast<BankValue*>(button->GetValue()))
                {
                    {
                        // Only the copy under the lock: the buttons' texts take the processing
                        // lock, and painting holds the window's while it reads them.
                        KScopedLock hold(KGetMultiParameterLock());
                        const ValueConvertorPresetTag& tag = value->tag;
                        if (tag.target < multi.GetTargetCount())
                            value->variable.Set(multi.targets[tag.target]->banks[tag.bank]);
                    }
                    button->Actualise();
                    button->Invalidate();
                }
    HighlightBanks();
    RefreshStrip();
}

void Editor::RefreshStrip() { adapter_->BuildMultiParameterPanel(); }

void Editor::ApplyValue()
{
    // As every value path: the processing lock before Apply takes the multiparameter lock.
    KScopedLock processing(adapter_->processingLock);
    multiParameter_->Apply(false);
}

template <class F>
void Editor::Guard(F&& body)
{
    try
    {
        body();
    }
    catch (const KException& e)
    {
        ShowMessage(e.GetMessage());
    }
    catch (...)
    {
        KReportGuardFailure(KHere());
    }
}

void Editor::ShowMessage(const KString& text)
{
    KShowErrorDialog(text, KContentData::DefaultTextFormat, this, KString());
}

int32_t Editor::BankOf(const KObject* sender)
{
    const int32_t bank = TagOf(sender, 0);
    return bank >= 0 && bank < BankCount ? bank : -1;
}

KString Editor::GetBankValueText(int32_t target, int32_t bank)
{
    if (bank < 0 || bank >= BankCount)
        return KString();
    KContainer* panel = bankValuePanels_[bank];
    if (target < 0 || target >= panel->GetChildCount())
        return KString();
    auto* button = dynamic_cast<KValueButton*>(panel->GetChild(target));
    return button != nullptr && button->GetValue() != nullptr ? button->GetValue()->GetValueName() : KString();
}

void Editor::EnterBankValueText(int32_t target, int32_t bank, const KString& text)
{
    if (bank < 0 || bank >= BankCount)
        return;
    KContainer* panel = bankValuePanels_[bank];
    if (target < 0 || target >= panel->GetChildCount())
        return;
    if (auto* button = dynamic_cast<KValueButton*>(panel->GetChild(target)))
    {
        KOnStringParams entered;
        entered.sender = button;
        entered.text = text;
        button->OnValueEntered(&entered);
    }
}

// ---------------------------------------------------------------- commands

bool Editor::CopyToClipboard(KString* failure)
{
    try
    {
        std::unique_ptr<KXMLStorage> document = multiParameter_->CopyToClipboardDocument();
        KClipboardPutXML(KRegisterClipboardFormat(KString(KClipboardMultiParameter)), document->GetRoot());
        return true;
    }
    catch (const KException& e)
    {
        if (failure != nullptr)
            *failure = e.GetMessage();
        return false;
    }
}

bool Editor::PasteFromClipboard(KString* failure)
{
    const auto failed = [&](const KString& reason) {
        if (failure != nullptr)
            *failure = reason;
        return false;
    };
    // Clipboard data comes from any program: read whole and parsed before anything changes.
    KXMLItem pasted;
    try
    {
        KByteBufferRef bytes = KByteBufferRef::Create();
        KClipboardGetData(KRegisterClipboardFormat(KString(KClipboardMultiParameter)), bytes);
        if (bytes.Size() > MaxPastedBytes)
            return failed(Tr(TooLargeMessage));
        int32_t size = bytes.Size();
        while (size > 0 && bytes.Data()[size - 1] == 0)
            --size;
        bytes.Resize(size);
        KMemoryStream stream;
        stream.ShareBuffer(bytes);
        if (!pasted.Parse(stream, true))
            return failed(Tr(NotMultiParameterMessage));
    }
    catch (const KException& e)
    {
        return failed(e.GetMessage());
    }

    KMultiParameter& multi = *multiParameter_;
    bool refused = false;
    KString reason;
    {
        // A load like a state's: blocks and host setters never see the multiparameter half read,
        // and one that fails part-way is put back as it was. The strip is refreshed below, once
        // the locks are released.
        KAdapterMultiParameter::RebuildDeferral deferral;
        KScopedLock settings(adapter_->settingsLock);
        KScopedLock editing(adapter_->editorLock);
        KScopedLock processing(adapter_->processingLock);
        KXMLItem previous(KString("MultiParameter"));
        // Outside Banks mode the stored form leaves the number of banks out.
        const int32_t previousBankCount = multi.bankCount;
        try
        {
            KXMLStorage store(&previous, 1);
            multi.Store(store);
        }
        catch (const KException& e)
        {
            return failed(e.GetMessage());
        }
        try
        {
            multi.PasteFromClipboardElement(pasted);
        }
        catch (const KException& e)
        {
            try
            {
                multi.PasteFromClipboardElement(previous);
            }
            catch (const KException&)
            {
            }
            multi.bankCount = previousBankCount;
            refused = true;
            reason = e.GetMessage();
        }
    }
    // The controls only now, with the plug-in's locks released.
    TakeShownSettings();
    RefreshTargets();
    if (refused)
        return failed(reason);
    nameEdit_->SetText(shownName_);
    groupEdit_->SetText(shownGroup_);
    modeSwitcher_->Actualise();
    valueModeSwitcher_->Actualise();
    switchTimeTracker_->Actualise();
    ApplyMode();
    UpdateLayout();
    RefreshStrip();
    return true;
}

void Editor::SelectTarget(int32_t target)
{
    selectedTarget_ = target;
    RefreshTargets();
}

void Editor::AddTargetAfterSelection(int32_t parameterIndex)
{
    KMultiParameter& multi = *multiParameter_;
    if (!ValidParameter(multi.host, parameterIndex))
        return;
    {
        // Attaching reads the parameter (processing lock): it goes before the multiparameter lock.
        KScopedLock processing(adapter_->processingLock);
        KScopedLock hold(KGetMultiParameterLock());
        const int32_t position = std::min(selectedTarget_ + 1, multi.GetTargetCount());
        auto target = std::make_unique<KMultiParameterParameter>();
        target->Attach(parameterIndex, *multi.host);
        const uint8_t enabled = multi.Enabled.boolValue.current;
        multi.Enabled.boolValue.current = 0;
        multi.InsertTarget(std::move(target), position);
        multi.Enabled.boolValue.current = enabled;
        selectedTarget_ = position;
    }
    RefreshTargets();
}

void Editor::AttachSelectedTarget(int32_t parameterIndex)
{
    KMultiParameter& multi = *multiParameter_;
    if (!ValidParameter(multi.host, parameterIndex))
        return;
    {
        KScopedLock processing(adapter_->processingLock);
        KScopedLock hold(KGetMultiParameterLock());
        KMultiParameterParameter* target = SelectedTargetRecord();
        if (target == nullptr)
            return;
        const uint8_t enabled = multi.Enabled.boolValue.current;
        multi.Enabled.boolValue.current = 0;
        target->Attach(parameterIndex, *multi.host);
        multi.Enabled.boolValue.current = enabled;
    }
    valueTracker_->Actualise();
    maxValueTracker_->Actualise();
    RefreshTargets();
}

bool Editor::DeleteSelectedTarget()
{
    KMultiParameter& multi = *multiParameter_;
    {
        KScopedLock hold(KGetMultiParameterLock());
        if (multi.GetTargetCount() <= 1)
            return false;
        const uint8_t enabled = multi.Enabled.boolValue.current;
        multi.Enabled.boolValue.current = 0;
        // The first target is never deleted: the second one takes its place.
        multi.RemoveTarget(std::clamp(selectedTarget_, 0, multi.GetTargetCount() - 1));
        multi.Enabled.boolValue.current = enabled;
    }
    RefreshTargets();
    return true;
}

void Editor::LoadBank(int32_t bank)
{
    KMultiParameter& multi = *multiParameter_;
    const int32_t count = Live().bankCount;
    if (bank < 0 || bank >= count)
        return;
    {
        KScopedLock processing(adapter_->processingLock);
        multi.SetValue(double(bank) / double(count - 1));
        multi.Apply(false);
    }
    HighlightBanks();
    RefreshStrip();
}

void Editor::SaveBank(int32_t bank)
{
    {
        // Reading the parameters takes the processing lock: it goes before the multiparameter
        // lock that SaveBank holds, as on the audio thread.
        KScopedLock processing(adapter_->processingLock);
        multiParameter_->SaveBank(bank);
    }
    BanksChanged();
}

void Editor::RandomBank(int32_t bank)
{
    KMultiParameter& multi = *multiParameter_;
    const int32_t count = Live().bankCount;
    if (bank < 0 || bank >= count)
        return;
    // The settings and the multiparameter as they were: only the bank keeps what randomising gives.
    KXMLItem settings(KString("Settings"));
    KXMLItem before(KString("MultiParameter"));
    {
        KXMLStorage context(&settings, 1);
        adapter_->StoreSettings(context);
    }
    {
        KXMLStorage context(&before, 1);
        multi.Store(context);
    }
    const int32_t candidates = adapter_->GenerateRandomSettingsSmart();
    if (candidates <= 0 || (KSharedRandom::Advance() >> 16) % uint32_t(candidates) == 0)
        adapter_->GenerateRandomSettings(1.0);
    {
        KXMLStorage context(&before, 0);
        multi.Store(context);
    }
    {
        KScopedLock processing(adapter_->processingLock);
        multi.SaveBank(bank);
    }
    KXMLItem after(KString("MultiParameter"));
    {
        KXMLStorage context(&after, 1);
        multi.Store(context);
    }
    {
        KXMLStorage context(&settings, 0);
        adapter_->StoreSettings(context);
    }
    {
        KXMLStorage context(&after, 0);
        multi.Store(context);
    }
    multi.SetValue(double(bank) / double(count - 1));
    ApplyValue();
    RefreshTargets();
    RefreshStrip();
}

void Editor::SortBanks(bool descending)
{
    KMultiParameter& multi = *multiParameter_;
    const int32_t count = Live().bankCount;
    {
        KScopedLock hold(KGetMultiParameterLock());
        KMultiParameterParameter* key = SelectedTargetRecord();
        if (key == nullptr)
            return;
        struct Row
        {
            double key;
            std::vector<float> values;
        };
        std::vector<Row> rows(count);
        for (int32_t r = 0; r < count; ++r)
        {
            rows[r].key = descending ? -double(key->banks[r]) : double(key->banks[r]);
            for (auto& target : multi.targets)
                rows[r].values.push_back(target->banks[r]);
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Row& a, const Row& b) { return a.key < b.key && b.key - a.key > 1e-20; });
        for (int32_t r = 0; r < count; ++r)
            for (int32_t t = 0; t < multi.GetTargetCount(); ++t)
                multi.targets[t]->banks[r] = rows[r].values[t];
    }
    ApplyValue();
    BanksChanged();
}

void Editor::ReverseBanks()
{
    KMultiParameter& multi = *multiParameter_;
    const int32_t count = Live().bankCount;
    {
        KScopedLock hold(KGetMultiParameterLock());
        for (auto& target : multi.targets)
            std::reverse(target->banks.begin(), target->banks.begin() + count);
    }
    ApplyValue();
    BanksChanged();
}

// ---------------------------------------------------------------- handlers

void Editor::OnTextsChanged(KOnNotifyParams*)
{
    shownName_ = nameEdit_->GetText();
    shownGroup_ = groupEdit_->GetText();
    {
        KScopedLock processing(adapter_->processingLock);
        multiParameter_->Name = shownName_;
        multiParameter_->Group = shownGroup_;
        multiParameter_->valueMode = shownValueMode_;
    }
    RefreshStrip();
}

void Editor::OnModeChanged(KOnNotifyParams*)
{
    {
        KScopedLock processing(adapter_->processingLock);
        multiParameter_->mode = shownMode_;
    }
    ApplyMode();
    RefreshStrip();
}

void Editor::OnSwitchTimeChanged(KOnNotifyParams*)
{
    KScopedLock processing(adapter_->processingLock);
    multiParameter_->SetSwitchTime(shownSwitchTime_);
}

void Editor::TakeShownSettings()
{
    const KMultiParameter& multi = *multiParameter_;
    KScopedLock processing(adapter_->processingLock);
    shownName_ = multi.Name;
    shownGroup_ = multi.Group;
    shownMode_ = multi.mode;
    shownValueMode_ = multi.valueMode;
    shownSwitchTime_ = multi.GetSwitchTime();
    shownBankCount_ = multi.bankCount;
}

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
    Guard([&] { multiParameter_->SetCurrentValueAsDefault(); });
}

void Editor::OnInfo(KOnClickParams*)
{
    Guard([&] {
        infoDialog_.reset();
        infoDialog_.reset(KEditTextDialog::ShowMultiLineTextPrompt(KContentDataRef::MakeEmpty(), multiParameter_->Info,
                                                                   this, &Editor::OnInfoText, true, this,
                                                                   Tr(InfoCaption), nullptr, false));
    });
}

void Editor::OnInfoText(KOnStringParams* params)
{
    if (params != nullptr)
        multiParameter_->Info = params->text;
}

void Editor::OnCopy(KOnItemParams<KCaptionButton*>*)
{
    KString failure;
    if (!CopyToClipboard(&failure))
        ShowMessage(failure);
}

void Editor::OnPaste(KOnItemParams<KCaptionButton*>*)
{
    KString failure;
    if (!PasteFromClipboard(&failure))
        ShowMessage(failure);
}

void Editor::OnListSelection(KOnNotifyParams*)
{
    const int32_t selection = targetList_->GetCurrentIndex();
    if (selection >= 0)
        SelectTarget(selection);
}

void Editor::OnListCheck(KOnItemParams<KStringListBoxItem*>* params)
{
    if (params == nullptr || targetList_->GetItemList() == nullptr)
        return;
    const int32_t item = targetList_->GetItemList()->IndexOf(params->item);
    KMultiParameter& multi = *multiParameter_;
    if (item >= 0 && item < multi.GetTargetCount())
        multi.targets[item]->parameterEnabled = KListBoxItemBaseWithFeatures::CheckOf(params->item->GetFlags()) != 0;
}

void Editor::OnListActivated(KOnClickParams* params) { OnParameterButton(params); }

void Editor::OnParameterButton(KOnClickParams*)
{
    Guard([&] {
        KMultiParameterParameter* target = SelectedTargetRecord();
        if (target == nullptr)
            return;
        const int32_t chosen = adapter_->ShowParameterSelector(this, target->parameterIndex);
        if (chosen >= 0)
            AttachSelectedTarget(chosen);
    });
}

void Editor::OnAdd(KOnClickParams*)
{
    Guard([&] {
        const int32_t chosen = adapter_->ShowParameterSelector(this, 0);
        if (chosen >= 0)
            AddTargetAfterSelection(chosen);
    });
}

void Editor::OnDelete(KOnClickParams*)
{
    Guard([&] {
        if (!DeleteSelectedTarget())
            KShowInformationDialog(Label(LastTargetMessage), this, KString());
    });
}

void Editor::OnShapeEnabled(KOnItemParams<KCaptionButton*>*)
{
    Guard([&] {
        {
            KScopedLock hold(KGetMultiParameterLock());
            if (KMultiParameterParameter* target = SelectedTargetRecord())
                target->shapeEnabled = shapeEnabledButton_->IsSwitched();
        }
        RefreshTargets();
    });
}

void Editor::OnTrackerChanged(KOnNotifyParams* params)
{
    const int32_t component = TagOf(params != nullptr ? params->sender : nullptr, ComponentTag);
    auto* control = dynamic_cast<KControlValue*>(params != nullptr ? params->sender : nullptr);
    auto* edited = control != nullptr ? dynamic_cast<KValueDouble*>(control->GetValue()) : nullptr;
    if (edited == nullptr || component < 0 || component > 2)
        return;
    {
        KScopedLock hold(KGetMultiParameterLock());
        KMultiParameterParameter* target = ShownSelectedTarget();
        if (target == nullptr)
            return;
        KParameterInfo& field = component == 0 ? target->Value : component == 1 ? target->MaxValue : target->Range;
        field.floatValue.current = std::clamp(edited->GetValue(), 0.0, 1.0);
    }
    KParameterInfo* descriptor = EditDescriptor(component);
    if (descriptor == nullptr)
        return;
    if (selectedTarget_ > 0)
    {
        // The host's copy of a later target takes the edited value, so what the host records is
        // what the window shows (and the next copy towards the targets changes nothing).
        KScopedLock hold(KGetMultiParameterLock());
        KMultiParameterParameter& target = *multiParameter_->targets[selectedTarget_];
        const double value = component == 0   ? target.GetValue()
                             : component == 1 ? target.GetMaxValue()
                                              : target.GetRange();
        descriptor->floatValue.current = value;
        multiParameter_->lastEditValues[selectedTarget_ - 1][component] = value;
    }
    if (descriptor->customParameter != nullptr)
        descriptor->customParameter->SendAllAutomation();
}

void Editor::OnTrackerEditBegin(KOnNotifyParams* params)
{
    KParameterInfo* descriptor = EditDescriptor(TagOf(params != nullptr ? params->sender : nullptr, ComponentTag));
    if (descriptor == nullptr || descriptor->customParameter == nullptr)
        return;
    const int32_t host = descriptor->customParameter->GetFirstIndex();
    if (adapter_->BeginEdit(host))
        openGestures_.push_back(host);
}

void Editor::OnTrackerEditEnd(KOnNotifyParams*)
{
    for (int32_t host : openGestures_)
        adapter_->EndEdit(host);
    openGestures_.clear();
}

void Editor::OnShapeEdited(KOnNotifyParams*)
{
    KScopedLock hold(KGetMultiParameterLock());
    if (KMultiParameterParameter* target = ShownSelectedTarget())
    {
        target->shape = shape_;
        target->RebuildShape();
    }
}

void Editor::OnTargetFieldChanged(KOnNotifyParams* params)
{
    KObject* sender = params != nullptr ? params->sender : nullptr;
    {
        KScopedLock hold(KGetMultiParameterLock());
        KMultiParameterParameter* target = ShownSelectedTarget();
        if (target == nullptr)
            return;
        if (sender == static_cast<KObject*>(invertCheck_))
            target->invert = invertCheck_->GetState() != 0;
        else if (sender == static_cast<KObject*>(useFirstRangeCheck_))
            target->useFirstRange = useFirstRangeCheck_->GetState() != 0;
        else if (sender == static_cast<KObject*>(interpolateCheck_))
            target->interpolate = interpolateCheck_->GetState() != 0;
        else if (sender == static_cast<KObject*>(rangeModeSwitcher_))
        {
            if (auto* value = dynamic_cast<KValueEnum<KEnumTag::RangeMode>*>(rangeModeSwitcher_->GetValue()))
                target->rangeMode = value->variable.Value();
        }
    }
    // The invert box changes nothing else the window shows.
    if (sender != static_cast<KObject*>(invertCheck_))
        Guard([&] { RefreshTargets(); });
}

KMultiParameterParameter* Editor::ShownSelectedTarget()
{
    KMultiParameter& multi = *multiParameter_;
    if (selectedTarget_ < 0 || selectedTarget_ >= multi.GetTargetCount() ||
        selectedTarget_ >= static_cast<int32_t>(shownTargets_.size()) ||
        shownTargets_[selectedTarget_] != multi.targets[selectedTarget_].get())
        return nullptr;
    return multi.targets[selectedTarget_].get();
}

void Editor::OnBanksChanged(KOnNotifyParams*)
{
    {
        KScopedLock processing(adapter_->processingLock);
        multiParameter_->bankCount = shownBankCount_;
    }
    ApplyMode();
}

void Editor::OnSort(KOnClickParams* params)
{
    const int32_t direction = TagOf(params != nullptr ? params->sender : nullptr, 0);
    Guard([&] { SortBanks(direction == 1); });
}

void Editor::OnReverse(KOnClickParams*)
{
    Guard([&] { ReverseBanks(); });
}

void Editor::OnAutoGain(KOnClickParams*)
{
    // The run pumps messages: a strip click or the editor closing may replace this window
    // meanwhile. The window then lives on, closed, until this handler returned, and says nothing.
    const auto replaced = [&] { return multiParameter_->GetEditorWindow() != this; };
    try
    {
        multiParameter_->AutoGain(this);
    }
    catch (const KException& e)
    {
        if (replaced())
            return;
        // A cancel keeps the banks measured so far: the columns show them.
        BanksChanged();
        ShowMessage(e.GetMessage());
        return;
    }
    catch (...)
    {
        KReportGuardFailure(KHere());
    }
    if (!replaced())
        BanksChanged();
}

void Editor::OnLoad(KOnClickParams* params)
{
    const int32_t bank = BankOf(params != nullptr ? params->sender : nullptr);
    Guard([&] { LoadBank(bank); });
}

void Editor::OnSave(KOnClickParams* params)
{
    const int32_t bank = BankOf(params != nullptr ? params->sender : nullptr);
    if (bank >= 0)
        Guard([&] { SaveBank(bank); });
}

void Editor::OnRandom(KOnClickParams* params)
{
    const int32_t bank = BankOf(params != nullptr ? params->sender : nullptr);
    Guard([&] { RandomBank(bank); });
}

void Editor::OnProcess(KOnClickParams* params)
{
    KControl* anchor = params != nullptr ? dynamic_cast<KControl*>(params->sender) : nullptr;
    const int32_t bank = BankOf(anchor);
    if (bank < 0)
        return;
    Guard([&] {
        processBank_ = bank;
        processMenu_.reset();
        auto menu = std::make_unique<KMenu>(nullptr, KString("PresetProcessMenu"));
        const int32_t count = Live().bankCount;
        for (int32_t k = 0; k < count; ++k)
        {
            auto* item = new KMenuItem(Tr("Move to bank ") + Number(k + 1), KMenuItem::NoIcon, k);
            item->SetEnabled(k != bank);
            menu->AddItem(item);
        }
        menu->OnClose().AddHandler(this, &Editor::OnProcessMenuClosed);
        processMenu_ = std::move(menu);
        KControl* at = anchor != nullptr ? anchor : this;
        const KPoint origin = at->GetScreenOrigin();
        processMenu_->PopUpAt(origin.x, origin.y + at->GetEffectiveHeight(), this, nullptr);
    });
}

void Editor::OnProcessMenuClosed(KOnNotifyParams* params)
{
    // Only the menu shown last answers.
    if (processMenu_ == nullptr ||
        (params != nullptr && params->sender != nullptr && params->sender != static_cast<KObject*>(processMenu_.get())))
        return;
    const int32_t command = processMenu_->GetChosenCommand();
    if (command == KMenuCore::NoCommand)
        return;
    Guard([&] {
        multiParameter_->MoveToBank(processBank_, command);
        BanksChanged();
    });
}

void Editor::OnBankValueChanged(KOnNotifyParams* params)
{
    auto* button = dynamic_cast<KValueButton*>(params != nullptr ? params->sender : nullptr);
    auto* value = button != nullptr ? dynamic_cast<BankValue*>(button->GetValue()) : nullptr;
    if (value == nullptr)
        return;
    KMultiParameter& multi = *multiParameter_;
    {
        KScopedLock hold(KGetMultiParameterLock());
        const ValueConvertorPresetTag& tag = value->tag;
        if (tag.target >= multi.GetTargetCount())
            return;
        multi.targets[tag.target]->banks[tag.bank] = value->variable.Value();
    }
    ApplyValue();
}
