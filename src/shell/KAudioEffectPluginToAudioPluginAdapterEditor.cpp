// The editor frame of the effect shell: caption, preset bar, caption buttons, the parameter panel,
// the multiparameter strip and the named-multiparameter page.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/KException.h"
#include "core/KLock.h"
#include "core/KStringUtils.h"
#include "graphics/KBitmap.h"
#include "io/KModule.h"
#include "plugin/KUnitValues.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "shell/KMultiParameter.h"
#include "shell/KPluginParametersExt.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KColorBox.h"
#include "ui/controls/KKnob.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KStatic.h"
#include "ui/controls/KTracker.h"
#include "ui/editors/KDocumentationWriter.h"
#include "ui/window/KWindows.h"
#include "ui/window/KWindowsEditorHost.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/layout/KLayoutSwitch.h"
#include "ui/window/style/KStyleNames.h"

using Adapter = KAudioEffectPluginToAudioPluginAdapter;

namespace
{

// Builds the contents of the effect's editor window and carries edits between its multiparameter
// controls and the multiparameters. CreateEditorContents drops the controls of an earlier build,
// then makes the frame, the parameter panel and the strip; BuildActivePresetControls fills the
// page of named multiparameters. Strip and page controls are tagged with a multiparameter's index,
// so shared handlers find their multiparameter from the sender. An edit travels from the control's
// own copy to the multiparameter under the processing lock, and UpdateMultiParameterControls then
// refreshes the strip and the page. The control pointers in multiParameterControls are borrowed,
// so they have to be cleared whenever the controls behind them go.
constexpr const char* PanicHelp =
    "<name>! button</name> resets the plugin state. Use it after the look-ahead or another setting "
    "that changes the latency, so that the host hears the new latency, or when playback stopped and "
    "the plugin keeps sounding.";
constexpr const char* StripButtonHelp =
    "<name>Multiparameter button</name> displays settings of the multiparameter. Right-click it to "
    "open the learn menu: <value>Learn</value> records the parameters you move next with their "
    "ranges, <value>Clear & learn</value> forgets the current parameters first.";
constexpr const char* StripMenuHelp =
    "<name><img icon=Pencil> button</name> shows <reference>smart learn</reference> menu. Smart learn "
    "records the parameters you move and the ranges you move them through; the menu also moves the "
    "multiparameter to another position.";
constexpr const char* NoEditorText =
    "<l1>No editor available</l1><p>There are no named multiparameters, therefore there are no "
    "controls here.<p>Switch to the edit mode to define some.";

// The multiparameter index a control carries.
struct MultiParameterIndexTag : KObject
{
    // A negative index means no multiparameter; the handlers test for it before they touch the
    // set.
    int32_t index = -1;
};

// The value the strip's tracker and the page's knob show: a copy of the multiparameter's 0..1 value
// in the multiparameter's own texts. Host threads load and set the multiparameter under the
// processing lock while a paint reads the control's value, so the control edits the copy: Take
// refreshes it, Commit hands an edit over, both under the processing lock. The texts are made under
// that lock too (a paint holds the window's locks first, the order every paint keeps).
class MultiParameterValue : public KValuePercents
{
public:
    // The multiparameter and the lock are borrowed, so both must outlive the control that shows
    // this value. Take runs in the body because it needs both references bound; it gives the copy
    // a real value before the first paint.
    MultiParameterValue(KMultiParameter& multi, KSynchronizer& processing)
        : KValuePercents(KValueVariable<double>(), 0.0, 1.0), multi_(multi), processing_(processing)
    {
        Take();
    }
    // [user-interface] The copy and its default from the multiparameter.
    void Take()
    {
        // The two locals carry a matching pair out of the lock: value and default belong to the
        // same moment, while the copy itself is written after the lock is released.
        double value = 0.0;
        double preset = 0.0;
        {
            KScopedLock processing(processing_);
            value = multi_.GetValue();
            preset = multi_.Value.floatValue.defaultValue;
        }
        variable.Write(value);
        defaultValue = preset;
    }
    // [user-interface] The copy into the multiparameter and its targets; the host is told after the
    // lock is released.
    void Commit()
    {
        {
            // SetValue and Apply share one hold of the lock. With two separate holds, a block
            // could run in between and find the new value while the targets still have the old
            // one.
            KScopedLock processing(processing_);
            multi_.SetValue(GetValue());
            multi_.Apply(false);
        }
        SendToHost();
    }
    // The copy's text; by the first parameter, that parameter's own text.
    KString FormatValue() const override
    {
        KScopedLock processing(processing_);
        // In this mode the text describes the multiparameter's present value, not the copy, so an
        // edit shows in it only after Commit has handed it over. In the other modes the text is
        // made from the copy's number.
        if (multi_.valueMode == KMultiParameter::ByFirstParameter)
            return multi_.GetValueText();
        return multi_.FormatValue(GetValue());
    }
    // Typed text goes straight into the multiparameter without waiting for Commit. The result
    // tells whether the copy ended up different from what it was, not whether the text could be
    // read.
    bool ParseValue(const KString& text) override
    {
        // Empty text changes nothing, neither the copy nor the multiparameter, and the host hears
        // nothing.
        if (text.IsEmpty())
            return false;
        const double before = GetValue();
        double parsed = 0.0;
        KMultiParameter::TextResult result = KMultiParameter::NotParsed;
        {
            KScopedLock processing(processing_);
            // There are three outcomes. Parsed delivers a number that SetValue stores; NotParsed
            // leaves the targets alone; the remaining result stores no number here but still
            // applies the targets and tells the host.
            result = multi_.ValueFromText(text, parsed);
            if (result == KMultiParameter::Parsed)
                multi_.SetValue(parsed);
            if (result != KMultiParameter::NotParsed)
                multi_.Apply(false);
            // The value is read back instead of keeping the typed number, so the copy holds what
            // the multiparameter holds. With the copy at 0.2 and the multiparameter meanwhile at
            // 0.3, unreadable text still moves the copy to 0.3 and returns true.
            parsed = multi_.GetValue();
        }
        if (result != KMultiParameter::NotParsed)
            SendToHost();
        variable.Write(parsed);
        return parsed != before;
    }

private:
    // Commit and ParseValue both call this after their lock scope has closed, so the host's code
    // does not run inside the processing lock taken there.
    void SendToHost()
    {
        // Without a host object there is nobody to tell, and the edit stays within the plugin.
        if (multi_.host != nullptr)
            multi_.host->SendAllAutomation(multi_.index);
    }

    KMultiParameter& multi_;
    KSynchronizer& processing_;
};

// What the strip shows of one multiparameter, taken under the processing lock: the blocks move the
// switches and host threads load the rest while the user-interface thread builds the controls.
struct ShownMultiParameter
{
    // The place in the set, from 0 to Count - 1. The same number selects the entry in
    // multiParameterControls.
    int32_t index = 0;
    KString name;
    // An empty group means that the control stands outside the captioned panels of the page.
    KString group;
    KString info;
    bool learning = false;
    bool switchMode = false;
    bool switches = false;  // Switch and Trigger modes show a switch, the others a value
    bool on = false;        // Switch mode and, while it moves, heading up, else at least half way
};

// Copies everything in one hold of the lock, so the fields of the result agree with each other.
// The caller works on the result without a lock and can build controls at leisure.
ShownMultiParameter TakeShown(KMultiParameter& multi, KSynchronizer& processing)
{
    KScopedLock hold(processing);
    ShownMultiParameter shown;
    shown.index = multi.index;
    shown.name = multi.Name;
    shown.group = multi.Group;
    shown.info = multi.Info;
    shown.learning = multi.learning.load();
    shown.switches = multi.mode == KMultiParameter::SwitchMode || multi.mode == KMultiParameter::TriggerMode;
    shown.switchMode = multi.mode == KMultiParameter::SwitchMode;
    // While a switch moves, its direction decides, so the button shows the goal at once. On the
    // way down at position 0.7 it already shows off; at rest, 0.7 shows on. In the other modes the
    // field stays false.
    if (shown.switchMode)
        shown.on = multi.switching.load() ? multi.direction > 0.0 : multi.position >= 0.5;
    return shown;
}

// The defaults -1 and 255 leave the content as the constructor made it. If either one differs,
// both fields are written, so a call that only dims the text to 127 also stores -1 as the font.
KContentDataRef TextContent(const KString& text, int32_t font = -1, uint8_t opacity = 255)
{
    KContentDataRef content(text, KContentData::DefaultTextFormat);
    if (font >= 0 || opacity != 255)
    {
        KContentData& data = content.Edit();
        data.font = font;
        data.textOpacity = opacity;
    }
    return content;
}

// The strip's toggle uses one icon twice: at opacity 127 while it is off and at 255 while it is
// on.
KContentDataRef IconContent(int32_t icon, uint8_t opacity)
{
    KContentDataRef content = KContentDataRef::FromIcon(icon);
    content.Edit().pictureOpacity = opacity;
    return content;
}

KContentDataRef MarkupContent(const KString& markup)
{
    KContentDataRef content;
    content.Edit().SetMarkupText(markup);
    return content;
}

// Named: a name that is not empty and does not begin with "*".
bool IsNamed(const ShownMultiParameter& multi) { return !multi.name.IsEmpty() && multi.name[0] != '*'; }

// Has to compare in the same way as the sort in BuildActivePresetControls. A stricter test would
// split "fx" and "FX", which the sort puts side by side, into two panels.
bool SameGroup(const KString& a, const KString& b) { return KStringUtils::CompareNoCase(a, b) == 0; }

KString Number(int32_t n) { return KString::FromUTF8(std::to_string(n)); }

}  // namespace

// ---------------------------------------------------------------- tags and bookkeeping

int32_t Adapter::MultiParameterIndexOf(const KObject* object)
{
    // A null sender, a sender that is no control and a control without the tag give the same
    // answer, -1. The handlers can therefore pass on whatever sender they received and test a
    // single number.
    const auto* control = dynamic_cast<const KControl*>(object);
    if (control == nullptr)
        return -1;
    const auto* tag = dynamic_cast<const MultiParameterIndexTag*>(control->GetTags().Find(MultiParameterTag));
    return tag != nullptr ? tag->index : -1;
}

// The control carries the index and not a pointer to the multiparameter. Handlers look the
// multiparameter up in the set at the time of the event.
void Adapter::SetMultiParameterIndex(KControl* control, int32_t index)
{
    auto* tag = new MultiParameterIndexTag;
    tag->index = index;
    control->GetTags().Attach(MultiParameterTag, tag, true);
}

// Drops the pointers and deletes nothing. A caller that still has to delete one of these controls
// must save its pointer first, as CreateEditorContents does with the parameter panel and the
// meters.
void Adapter::ForgetEditorFrameControls()
{
    for (MultiParameterControls& controls : multiParameterControls)
        controls = MultiParameterControls{};
    // From here until the next strip is complete, the update methods leave multiParameterControls
    // alone and serve only the open multiparameter editors.
    multiParameterStripBuilt = false;
    // The shared pointer is cleared only if it refers to this frame's panel. The comparison has to
    // come before parametersPanel is set to null, otherwise it would no longer recognise the
    // panel.
    if (parameterPanel == parametersPanel)
        parameterPanel = nullptr;
    parametersPanel = nullptr;
    userControlsPanel = nullptr;
    bypassButton = nullptr;
    panicButton = nullptr;
    editCaptionButton = nullptr;
    activePresetsPage = nullptr;
    activePresetsEditorPage = nullptr;
    activePresetsSelector = nullptr;
    activePresetsSelectorScroller = nullptr;
    activePresetsEditors = nullptr;
    activePresetsImageBg = nullptr;
    activePresetsImage = nullptr;
    activePresetsMeters = nullptr;
    // The same caution applies here: a layout target that someone else set in the preset manager
    // stays in place.
    if (presetManager.layoutControl == &editorLayoutTarget)
        presetManager.layoutControl = nullptr;
    presetManager.presetButton = nullptr;
    editorContentRoot = nullptr;
}

// Does nothing without a content root, so the builders may call it at a time when no contents
// exist.
void Adapter::RelayoutEditorWindow()
{
    if (editorContentRoot == nullptr)
        return;
    // Clearing the flag comes before the layout, so that the minimal sizes are detected anew.
    // Controls may have been added, removed or hidden since the last time.
    editorContentRoot->SetMinimalSizesDetectedFlag(false);
    // In a window of the library's own window system the host arranges the content in the window.
    // In other cases only the root's own layout is run.
    if (editor != nullptr && editor->HasWindow() && dynamic_cast<KWindowsEditorHost*>(GetEditorHost()) != nullptr)
        KWindowsEditorHost::ArrangeContent(editor->GetWindow());
    else
        editorContentRoot->UpdateLayout();
    editorContentRoot->Invalidate();
}

// Stands in for a control in the preset manager: a layout request sent to this object becomes a
// relayout of the whole editor window. Until BuildEditorFrame sets the owner, such a request is
// ignored.
void Adapter::EditorLayoutTarget::UpdateLayout()
{
    if (owner != nullptr)
        owner->RelayoutEditorWindow();
}

// ---------------------------------------------------------------- the contents

void Adapter::CreateEditorContents()
{
    // The base class does its part first and outside the guard. A return within the guarded
    // function below leaves only that function.
    KAudioPlugin::CreateEditorContents();
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::CreateEditor", [&] {
        // Only the library's own window system gives the editor a window to fill.
        if (editor == nullptr || !editor->HasWindow() || dynamic_cast<KWindowsEditorHost*>(GetEditorHost()) == nullptr)
            return;
        // A rebuild: the meters leave the audio path before their controls go, and nothing keeps
        // pointing at the old controls.
        BindMeterPanel(nullptr);
        // The parameter panel and the meters use their own children in their destructors: they
        // go while their subtrees are whole (clearing the window deletes the children first).
        PluginParametersExt* panel = parametersPanel;
        // Both pointers are saved here because ForgetEditorFrameControls clears the members before
        // the deletes. On a first build they are null, and deleting null does nothing.
        KControl* meters = activePresetsMeters;
        // An existing root marks a rebuild; only then are the editor's windows closed.
        if (editorContentRoot != nullptr)
            CloseEditorWindows();
        ForgetEditorFrameControls();
        delete panel;
        delete meters;
        KControl* root = KWindowsEditorHost::PrepareContentRoot(editor->GetWindow());
        if (root == nullptr)
            return;
        // The caption buttons of the contents before go with them.
        root->ClearCaptionButtons();
        // Has to be set before BuildEditorFrame, which takes its window from this member and
        // returns null without it.
        editorContentRoot = root;
        KDocumentationWriter::SetPluginEditor(root, true);

        // The frame decides where the rest goes: into the active presets area if there is one,
        // else directly into the window. The root is known to exist here, so the parent is not
        // null.
        KControl* parent = BuildEditorFrame();
        auto* user = new KContainer(parent, KString("UserControls"));
        userControlsPanel = user;
        (new KLayoutTop(parent))->AttachControl(user);

        auto* container = new KContainer(parent, KString("PluginParametersContainer"));
        parent->SetClientControl(container);
        panel = new PluginParametersExt(container, KString("MainPluginParameters"), false, this);
        // Both members name the same panel. That equality lets ForgetEditorFrameControls see later
        // that the shared pointer is its own to clear.
        parametersPanel = panel;
        parameterPanel = panel;
        container->SetClientControl(panel);
        panel->Bind(false);

        // The strip is laid out in the panel's container, not in the window, so it keeps to the
        // bottom edge while the panel fills the space that remains above it.
        auto* strip = new KContainer(container, KString("MultiParameters"));
        (new KLayoutBottom(container))->AttachControl(strip);
        CreateMultiParameterStrip(strip);
    });
}

// Puts the caption, the preset bar and the caption buttons on the window and returns the control
// that is to hold the remaining contents. The result is null only without a content root.
KControl* Adapter::BuildEditorFrame()
{
    KControl* window = editorContentRoot;
    if (window == nullptr)
        return nullptr;
    window->SetCaption(productName, 2);

    // The owners are set before the preset bar is created, so a layout request made through the
    // target already finds its way back to this adapter.
    presetManager.owner = this;
    editorLayoutTarget.owner = this;
    presetManager.layoutControl = &editorLayoutTarget;
    // The preset bar may yield no button, in which case there is nothing to attach the help to.
    // The text is also left out if the module or its documentation has none.
    if (KCaptionButton* presets = presetManager.CreatePresetBar(window, true, false))
    {
        auto* module = dynamic_cast<KWindowsModule*>(KGetModule());
        const KString help = module != nullptr ? module->LoadDocumentation(KString("FPresets")) : KString();
        if (!help.IsEmpty())
            presets->SetHelp(help);
    }

    // Without an active presets area the window itself takes the contents.
    KControl* contents = CreateActivePresetsArea();
    if (contents == nullptr)
        contents = window;

    static_assert(sizeof(bool) == sizeof(uint8_t), "the switch byte binds the bypass flag");
    // The button receives the address of the bypass flag itself, viewed as a byte. The click
    // handler therefore has no state to copy and only reports the flag to the host; the assertion
    // above guards the size that this view relies on.
    auto* bypassCaption = new KCaptionButton(KString("Bypass"), TextContent(KTranslate(KString("Bypass"))), true,
                                             reinterpret_cast<uint8_t*>(&bypass));
    bypassCaption->OnClick().AddHandler(this, &Adapter::OnBypassCaptionButton);
    window->AddCaptionButton(bypassCaption);
    bypassButton = bypassCaption;

    auto* panicCaption = new KCaptionButton(KString("Panic"), TextContent(KString("!"), KStdFontBold), false);
    panicCaption->SetHelp(KString(PanicHelp));
    panicCaption->OnClick().AddHandler(this, &Adapter::OnPanicCaptionButton);
    window->AddCaptionButton(panicCaption);
    panicButton = panicCaption;
    return contents;
}

// Makes one button per multiparameter, each with a menu button and with both a tracker and a
// toggle for its value. The captions stay empty here; BuildMultiParameterPanel fills them in at
// the end.
void Adapter::CreateMultiParameterStrip(KControl* parent)
{
    KMultiParameterSet* set = GetMultiParameterSet();
    // Leaving here keeps multiParameterStripBuilt false, so later updates do not look for strip
    // controls.
    if (parent == nullptr || set == nullptr)
        return;
    KLayoutTop* row = nullptr;
    for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
    {
        KMultiParameter& multi = (*set)[i];
        // A new row starts at every index divisible by 8: 0 to 7 stand in the first row, 8 opens
        // the second.
        if (i % 8 == 0)
            row = new KLayoutTop(parent);
        auto* button = new KButton(parent, KString("multiparam") + Number(i), KContentDataRef::MakeEmpty(), this,
                                   &Adapter::OnStripButton);
        button->SetHelp(KString(StripButtonHelp));
        // The button, the menu, the tracker and the toggle each need a tag of their own, because a
        // handler looks only at its sender and not at the sender's parent.
        SetMultiParameterIndex(button, i);
        button->OnRightClick().AddHandler(this, &Adapter::OnStripRightClick);
        row->AttachControl(button);

        // The caption takes the button's whole width: the menu button stands beside the value
        // below it, so that "Multiparameter " and its number show whole at the default size.
        auto* editors = new KContainer(button, KString("Editors"));
        (new KLayoutBottom(button))->AttachControl(editors);
        auto* menu = new KButton(editors, KString("Menu"), KContentDataRef::FromIcon(KStdIconPencil), this,
                                 &Adapter::OnStripMenuButton);
        menu->SetHelp(KString(StripMenuHelp));
        SetMultiParameterIndex(menu, i);
        // Left and right click on the pencil lead to the same handler, and so to the same menu as
        // a right click on the large button.
        menu->OnRightClick().AddHandler(this, &Adapter::OnStripMenuButton);
        (new KLayoutRight(editors))->AttachControl(menu);
        // The help page of the strip describes the buttons once.
        if (i != 0)
        {
            KDocumentationWriter::SetDocumented(button, false);
            KDocumentationWriter::SetDocumented(menu, false);
        }

        // The tracker gets its own copy of the value. A knob on the page for the same
        // multiparameter has another one, and UpdateMultiParameterControls brings the two together
        // after a change.
        auto* tracker = new KTracker(editors, KString("value"), new MultiParameterValue(multi, processingLock), true,
                                     nullptr, false);
        tracker->SetLayoutRatio(tracker->GetLayoutRatioX(), 100);
        SetMultiParameterIndex(tracker, i);
        tracker->OnNotify().AddHandler(this, &Adapter::OnMultiParameterControlChanged);
        tracker->OnEditBegin().AddHandler(this, &Adapter::OnMultiParameterEditBegin);
        tracker->OnEditEnd().AddHandler(this, &Adapter::OnMultiParameterEditEnd);

        auto* toggle = new KButton(editors, KString("switch"), IconContent(KStdIconEnable, 127), this,
                                   &Adapter::OnMultiParameterSwitch);
        toggle->SetSwitchableFlag(true);
        toggle->SetSwitchedContent(IconContent(KStdIconEnable, 255));
        SetMultiParameterIndex(toggle, i);

        // Tracker and toggle share one place. Both are made for each multiparameter, so a change
        // of mode needs no rebuild: BuildMultiParameterPanel makes one visible and hides the
        // other.
        auto* place = new KLayoutSwitch(editors);
        place->AttachControl(tracker);
        place->AttachControl(toggle);

        multiParameterControls[i].button = button;
        multiParameterControls[i].tracker = tracker;
        multiParameterControls[i].switchButton = toggle;
    }
    // The flag must be set before the call. Otherwise BuildMultiParameterPanel would take its path
    // for a missing strip and leave the buttons without captions.
    multiParameterStripBuilt = true;
    BuildMultiParameterPanel();
}

// ---------------------------------------------------------------- the named-multiparameter page

void Adapter::BuildActivePresetControls()
{
    // The page's pointers go first, before the early return and before the old children are
    // removed, so that no update in between reaches a control that is about to disappear.
    for (MultiParameterControls& controls : multiParameterControls)
    {
        controls.pageKnob = nullptr;
        controls.pageSwitch = nullptr;
    }
    KControl* editors = activePresetsEditors;
    if (editors == nullptr)
        return;

    if (activePresetsImageBg != nullptr)
    {
        // A missing bitmap or one with a side of zero counts as no picture, and the background is
        // then hidden altogether.
        const bool picture = frameBitmap != nullptr && frameBitmap->GetWidth() != 0 && frameBitmap->GetHeight() != 0;
        activePresetsImageBg->SetVisible(picture);
        if (picture)
        {
            if (auto* box = dynamic_cast<KColorBox*>(activePresetsImageBg))
                box->SetOwnColor(KColor(0xFF000000u));
            if (auto* image = dynamic_cast<KControlContent*>(activePresetsImage))
                image->SetContent(KContentDataRef::FromBitmap(frameBitmap));
        }
    }

    // The named ones in index order, then stably by group, without regard to case.
    KMultiParameterSet* set = GetMultiParameterSet();
    // Holds copies, each taken under its own short hold of the lock. Sorting and building controls
    // below need no lock, and a change made meanwhile cannot disturb the list.
    std::vector<ShownMultiParameter> named;
    if (set != nullptr)
        for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
            if (ShownMultiParameter shown = TakeShown((*set)[i], processingLock); IsNamed(shown))
                named.push_back(std::move(shown));
    // Stability keeps the index order within a group. Groups "", "fx", "Amp" and "FX" at indices 0
    // to 3 come out as 0, 2, 1, 3; 1 and 3 then share the panel captioned "fx", the spelling met
    // first.
    std::stable_sort(named.begin(), named.end(), [](const ShownMultiParameter& a, const ShownMultiParameter& b) {
        return KStringUtils::CompareNoCase(a.group, b.group) < 0;
    });

    // The layouts are removed as well as the children, because the code below gives the same
    // control a new arrangement on every call.
    editors->RemoveAllChildren();
    editors->RemoveLayouts();
    if (named.empty())
    {
        KContentDataRef text = MarkupContent(KString(NoEditorText));
        text.Edit().SetSpacing(0, 0);
        auto* none = new KStatic(editors, KString("NoEditor"), text, false);
        // The explanation wraps to the page's width: the simple page is no wider than the editor.
        none->SetPlasticFlag(true);
        editors->SetClientControl(none);
        editors->SetPlacement(0);
    }
    else
    {
        // Rows without a group come first and take up to H controls; every group opens a new
        // row, and every row opened after the first takes up to H + 1.
        auto* page = new KLayoutVertical(editors);
        // The square root makes the page about as wide as it is high. Five controls give
        // ceil(2.24) = 3 per row, nine give 3 and ten give 4.
        const int32_t perRow = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(named.size()))));
        KControl* columnOwner = editors;
        KLayoutVertical* column = page;
        KControl* rowOwner = nullptr;
        KLayoutHorizontal* rowLayout = nullptr;
        // The first row for controls without a group must be made here. Their group equals the
        // empty start value and the count starts at 0, so the loop would open neither a panel nor
        // a row and rowOwner would still be null.
        if (named.front().group.IsEmpty())
        {
            rowOwner = new KContainer(editors, KString());
            rowLayout = new KLayoutHorizontal(rowOwner);
            page->AttachControl(rowOwner);
        }
        KString group;
        int32_t rowCount = 0;
        bool first = true;
        for (const ShownMultiParameter& multi : named)
        {
            // The start value is empty, so controls without a group never open a panel; the first
            // one with a group always does.
            if (!SameGroup(multi.group, group))
            {
                if (!first)
                    page->AttachControl(new KSpacer(editors, KString("spacer"), 8, 8));
                auto* panel = new KPanel(editors, multi.group, true);
                panel->SetCaption(multi.group, 1);
                page->AttachControl(panel);
                columnOwner = panel;
                column = new KLayoutVertical(panel);
                group = multi.group;
                // A full count forces the row test below to open a new row inside the new panel.
                // Without it the first control of the group would land in the last row of the
                // group before.
                rowCount = perRow;
            }
            first = false;
            // With three per row, the initial row counts 1, 2, 3 and the fourth control opens a
            // new one. That control leaves the count at 0, so three more fit beside it and the row
            // holds four.
            if (++rowCount > perRow)
            {
                rowOwner = new KContainer(columnOwner, KString());
                rowLayout = new KLayoutHorizontal(rowOwner);
                column->AttachControl(rowOwner);
                rowCount = 0;
            }
            const int32_t index = multi.index;
            auto* cell = new KContainer(rowOwner, multi.name);
            rowLayout->AttachControl(cell);
            // The choice is made when the page is built. After a change between switch and value
            // modes, the page shows the other kind of control once it is built again.
            if (multi.switches)
            {
                auto* button =
                    new KButton(cell, multi.name, TextContent(multi.name), this, &Adapter::OnMultiParameterSwitch);
                button->SetSwitchableFlag(true);
                button->SetSwitchedContent(TextContent(multi.name, -1, 127));
                button->SetMinimalClientSize(120, 80);
                button->SetLayoutRatio(0, 0);
                button->SetPlacement(0);
                // Only Switch mode has a lasting state to show; a Trigger button starts out
                // unswitched.
                if (multi.switchMode)
                    button->SetSwitched(multi.on);
                SetMultiParameterIndex(button, index);
                button->SetHelp(multi.info);
                cell->SetClientControl(button);
                // Entered here so that UpdateMultiParameterControls reaches the page's button
                // together with the one in the strip.
                multiParameterControls[index].pageSwitch = button;
            }
            else
            {
                auto* inner = new KContainer(cell, multi.name);
                // This has to be the first layout of the container: the caption and the knob are
                // attached below through GetLayouts()[0].
                new KLayoutVertical(inner);
                inner->SetLayoutRatio(0, 0);
                inner->SetPlacement(0);
                cell->SetClientControl(inner);
                KContentDataRef label = TextContent(multi.name);
                label.Edit().SetSpacing(8, 8);
                auto* caption = new KStatic(inner, KString("Label"), label, false);
                caption->SetLayoutRatio(caption->GetLayoutRatioX(), 0);
                inner->GetLayouts()[0]->AttachControl(caption);
                // The knob refers to the live multiparameter in the set, not to the sorted copy,
                // which ends with this method.
                auto* knob =
                    new KRotator(inner, multi.name, new MultiParameterValue((*set)[multi.index], processingLock), true);
                knob->SetPlacement(KControl::PlaceTop);
                SetMultiParameterIndex(knob, index);
                knob->OnNotify().AddHandler(this, &Adapter::OnMultiParameterControlChanged);
                knob->OnEditBegin().AddHandler(this, &Adapter::OnMultiParameterEditBegin);
                knob->OnEditEnd().AddHandler(this, &Adapter::OnMultiParameterEditEnd);
                knob->SetHelp(multi.info);
                inner->GetLayouts()[0]->AttachControl(knob);
                multiParameterControls[index].pageKnob = knob;
            }
        }
    }
    // The page's size changes with its controls, so its minimal sizes have to be found again
    // before the window is laid out.
    if (activePresetsPage != nullptr)
        activePresetsPage->SetMinimalSizesDetectedFlag(false);
    RelayoutEditorWindow();
}

// Shows one of the two pages according to activePresetsEdit, which it only reads. It does nothing
// unless both pages exist.
void Adapter::ApplyEditMode()
{
    if (activePresetsPage == nullptr || activePresetsEditorPage == nullptr)
        return;
    activePresetsEditorPage->SetVisible(activePresetsEdit);
    activePresetsPage->SetVisible(!activePresetsEdit);
    appliedEditMode = activePresetsEdit;
    RelayoutEditorWindow();
    // The controls are rebuilt each time the simple page is shown, so names, groups and modes
    // changed in edit mode appear on it.
    if (!activePresetsEdit)
        BuildActivePresetControls();
}

// ---------------------------------------------------------------- handlers

void Adapter::OnEditButton(KOnClickParams*)
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::OnEditButton", [&] {
        ApplyEditMode();
        RelayoutEditorWindow();
    });
}

// Lets the caption button use the ordinary button's handler, which ignores its parameter and
// therefore accepts null.
void Adapter::OnEditCaptionButton(KOnItemParams<KCaptionButton*>*) { OnEditButton(nullptr); }

void Adapter::OnActivePresetSelected(KOnNotifyParams*)
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::OnActivePresetSelected", [&] {
        // The selector keeps its own index inside the list; only a real entry is loaded.
        if (activePresetSelection < 0 || activePresetSelection >= static_cast<int32_t>(activePresets.size()))
            return;
        // The choice is recorded before the preset is loaded and scrolled into view, so both steps
        // run with the new current index.
        currentActivePreset = activePresetSelection;
        LoadActivePreset();
        // Picked by a key or a row cut at the list's edge: the entry comes wholly into view.
        ShowActivePresetSelection();
    });
}

void Adapter::OnBypassButton(KOnClickParams*)
{
    // VST 2.4 hosts keep no bypass parameter: the flag alone changes there.
    if (hostAdapter != nullptr)
        hostAdapter->SendBypassAutomation(bypass);
}

void Adapter::OnBypassCaptionButton(KOnItemParams<KCaptionButton*>*) { OnBypassButton(nullptr); }

void Adapter::OnPanicButton(KOnClickParams*)
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::OnPanicButton", [&] {
        // The three locks are taken in the order settings, editor, processing and released in
        // reverse. Code that needs more than one of them has to keep this order, or two threads
        // could wait for each other forever.
        KScopedLock settings(settingsLock);
        KScopedLock editing(editorLock);
        KScopedLock processing(processingLock);
        InitProcessing();
        // Set within the same hold as the reset, so code under the processing lock sees the flag
        // together with the fresh state.
        interpolationFirstBlock = true;
    });
}

void Adapter::OnPanicCaptionButton(KOnItemParams<KCaptionButton*>*) { OnPanicButton(nullptr); }

// Serves the strip's toggle and the page's button alike. The tag of the sender tells which
// multiparameter to trigger.
void Adapter::OnMultiParameterSwitch(KOnClickParams* params)
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::OnMultiParameterSwitch", [&] {
        KMultiParameterSet* set = GetMultiParameterSet();
        const int32_t index = MultiParameterIndexOf(params != nullptr ? params->sender : nullptr);
        if (set == nullptr || index < 0 || index >= KMultiParameterSet::Count)
            return;
        KMultiParameter& multi = (*set)[index];
        {
            // The blocks read the switch under the processing lock (SyncSwitching), as every value path
            // changes it.
            KScopedLock processing(processingLock);
            multi.Trigger();
        }
        // The host is told after the processing lock is released. Without an automation adapter
        // the switch still works, only unreported.
        if (multi.automationAdapter != nullptr)
            multi.automationAdapter->SendAllAutomation();
        // Refreshes the whole strip and, through UpdateMultiParameterControls, the page button of
        // the same multiparameter, so both show the new state whichever was clicked.
        BuildMultiParameterPanel();
    });
}

void Adapter::OnStripButton(KOnClickParams* params)
{
    const int32_t index = MultiParameterIndexOf(params != nullptr ? params->sender : nullptr);
    if (index >= 0)
        OpenMultiParameterEditor(index);
}

// The sender goes along to the menu besides the index. A sender without a tag opens nothing.
void Adapter::OnStripRightClick(KOnClickParams* params)
{
    KControl* sender = params != nullptr ? params->sender : nullptr;
    const int32_t index = MultiParameterIndexOf(sender);
    if (index >= 0)
        ShowLearnMenu(index, sender);
}

void Adapter::OnStripMenuButton(KOnClickParams* params) { OnStripRightClick(params); }

void Adapter::OnMultiParameterControlChanged(KOnNotifyParams* params)
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::OnMultiParameterControlChanged", [&] {
        KMultiParameterSet* set = GetMultiParameterSet();
        const int32_t index = MultiParameterIndexOf(params != nullptr ? params->sender : nullptr);
        if (set == nullptr || index < 0 || index >= KMultiParameterSet::Count)
            return;
        // The control edited its copy: the copy goes to the multiparameter and its targets.
        auto* control = dynamic_cast<KControlValue*>(params->sender);
        // Once the index has passed the test, params cannot be null, since a null params gives -1.
        // A control with another kind of value commits nothing but is still followed by the
        // refresh.
        if (auto* value = control != nullptr ? dynamic_cast<MultiParameterValue*>(control->GetValue()) : nullptr)
            value->Commit();
        UpdateMultiParameterControls(index);
    });
}

// The value parameter of the sender's multiparameter, -1 for none.
static int32_t ValueParameterOf(KMultiParameterSet* set, int32_t index)
{
    // Both ends of an edit gesture look the parameter up here, so begin and end name the same one
    // as long as the multiparameter keeps its value parameter.
    if (set == nullptr || index < 0 || index >= KMultiParameterSet::Count)
        return -1;
    const KParameterInfo& value = (*set)[index].Value;
    return value.customParameter != nullptr ? value.customParameter->GetFirstIndex() : -1;
}

void Adapter::OnMultiParameterEditBegin(KOnNotifyParams* params)
{
    // Tells about the start of a gesture before values arrive; OnMultiParameterEditEnd closes it.
    // Without a value parameter neither call is made.
    const int32_t parameter =
        ValueParameterOf(GetMultiParameterSet(), MultiParameterIndexOf(params != nullptr ? params->sender : nullptr));
    if (parameter >= 0)
        BeginEdit(parameter);
}

void Adapter::OnMultiParameterEditEnd(KOnNotifyParams* params)
{
    const int32_t parameter =
        ValueParameterOf(GetMultiParameterSet(), MultiParameterIndexOf(params != nullptr ? params->sender : nullptr));
    // False when the gesture ended already (the editor closed): nothing to tell then.
    if (parameter >= 0)
        EndEdit(parameter);
}

// ---------------------------------------------------------------- the strip's display

void Adapter::BuildMultiParameterPanel()
{
    // Refreshes the captions and the visible kind of value control, then the values. It is called
    // after changes that may concern the whole strip, such as a new name, mode or trigger.
    KMultiParameterSet* set = GetMultiParameterSet();
    if (set != nullptr && !multiParameterStripBuilt)
    {
        // No strip (yet): the open editor windows still follow loaded targets and values.
        for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
            UpdateMultiParameterControls(i);
        return;
    }
    if (set == nullptr)
        return;
    for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
    {
        MultiParameterControls& controls = multiParameterControls[i];
        auto* button = dynamic_cast<KButton*>(controls.button);
        if (button == nullptr)
            continue;
        // One snapshot decides both the caption and the kind of control, so the two cannot
        // contradict each other if the mode changes meanwhile.
        const ShownMultiParameter shown = TakeShown((*set)[i], processingLock);
        // Learning takes precedence over the name, so the recording button stands out. An unnamed
        // multiparameter shows its index plus one: index 0 reads "Multiparameter 1".
        if (shown.learning)
            button->SetContent(TextContent(KString("REC"), KStdFontBold));
        else if (!shown.name.IsEmpty())
            button->SetContent(TextContent(shown.name));
        else
            button->SetContent(TextContent(KString("Multiparameter ") + Number(i + 1)));
        const bool switches = shown.switches;
        if (controls.tracker != nullptr)
            controls.tracker->SetVisible(!switches);
        if (controls.switchButton != nullptr)
            controls.switchButton->SetVisible(switches);
        UpdateMultiParameterControls(i);
    }
}

// Brings the controls of one multiparameter up to date with its present value. The open editor's
// highlight comes before the strip test because an editor can be open without a strip.
void Adapter::UpdateMultiParameterControls(int32_t index)
{
    KMultiParameterSet* set = GetMultiParameterSet();
    if (set == nullptr || index < 0 || index >= KMultiParameterSet::Count)
        return;
    // The open editor's bank highlight follows every change of the value at once.
    if (auto* open = dynamic_cast<MultiParameterEditor*>(GetOpenMultiParameterEditor(index)))
        open->HighlightBanks();
    if (!multiParameterStripBuilt)
        return;
    const ShownMultiParameter shown = TakeShown((*set)[index], processingLock);
    MultiParameterControls& controls = multiParameterControls[index];
    if (shown.switches)
    {
        const bool on = shown.on;
        // Either pointer may be null, for example when the multiparameter has no button on the
        // page. The cast turns null into null, and the control is passed over.
        for (KControl* control : {controls.switchButton, controls.pageSwitch})
            if (auto* button = dynamic_cast<KButton*>(control))
            {
                button->SetSwitched(on);
                button->Invalidate();
            }
        return;
    }
    for (KControl* control : {controls.tracker, controls.pageKnob})
        if (auto* shownValue = dynamic_cast<KControlValue*>(control))
        {
            // The copy has to be refreshed before the control is actualised and repainted, or the
            // paint would show the old value.
            if (auto* value = dynamic_cast<MultiParameterValue*>(shownValue->GetValue()))
                value->Take();
            shownValue->Actualise();
            shownValue->Invalidate();
        }
}
