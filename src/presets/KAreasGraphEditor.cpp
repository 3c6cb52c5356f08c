/*
 * Shows a window that edits an areas graph in place: its controls work on the graph's own fields,
 * so edits are live and Cancel has to undo them. The constructor takes a snapshot, builds the
 * controls and lets Actualise bind the selected area to the property controls through Bind. Code
 * that removes or replaces areas unbinds first, works under the graph's lock, binds again and then
 * posts a notification. Restore rebuilds the graph from the snapshot. These methods call one
 * another with the lock held, so the lock has to be re-entrant on one thread.
 * KInstallAreasGraphEditor hooks a modal run of the window into the graph class.
 */
#include "presets/KAreasGraphEditor.h"

#include <utility>

#include "core/KEvent.h"
#include "core/KException.h"
#include "core/KLock.h"
#include "io/KXMLItem.h"
#include "plugin/KContentData.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KColorButton.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/controls/KTracker.h"
#include "ui/editors/KColorButtonFactory.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

using Editor = KAreasGraphT<KValueFrequencyLog>::Editor;

// Window kind of the window layer: a tool window, not one of the application.
constexpr int32_t DialogWindowKind = 1;
constexpr int32_t CaptionTypeDialog = 2;
constexpr uint8_t HelpSetting = 8;

KString T(const char* text) { return KTranslate(KString::FromUTF8(text)); }

KContentDataRef Label(const char* text) { return KContentDataRef(T(text), KContentDataRef::ValueDisplayWord); }

// A control whose pointer and key work changes the graph: it runs under the graph's lock, which
// the host's store of the graph takes too.
template <class C>
class Guarded : public C
{
public:
    // The lock comes first and the remaining arguments go to the wrapped control's constructor
    // unchanged, so a guarded control is created like the plain one with the lock put in front.
    template <class... A>
    explicit Guarded(KLock& lock, A&&... arguments) : C(std::forward<A>(arguments)...), lock_(lock)
    {
    }
    // [user-interface]
    int32_t OnEvent(KSystemEvent& event) override
    {
        // Held for the whole event, so a drag step or key press that reads, changes and writes
        // back a field cannot interleave with a store of the graph.
        KScopedLock hold(lock_);
        return C::OnEvent(event);
    }

private:
    // Belongs to the graph, so the graph has to outlive the control.
    KLock& lock_;
};

KPanel* MakePanel(KControl* parent, const char* id, const char* caption)
{
    auto* panel = new KPanel(parent, KString::FromLiteral(id), true);
    panel->SetCaption(T(caption), CaptionTypeDialog);
    return panel;
}

// The controls that show the graph's own data keep no window state: a state saved in an earlier
// session must never be written into the areas when the window opens again.
template <class C>
C* Unsaved(C* control)
{
    control->SetSaveStateEnabledFlag(false);
    return control;
}

// The graph's row height as the window's integer value edits it (the range 2 .. 64 fits both).
int& RowHeightStorage(KAreasGraphT<KValueFrequencyLog>& graph)
{
    // The assertion covers the size alone. The result refers to the graph's own field, so a
    // tracker built on it writes straight into the graph, which has to outlive that tracker.
    static_assert(sizeof(int) == sizeof(graph.rowHeight), "the row height is a 32-bit number");
    return reinterpret_cast<int&>(graph.rowHeight);
}

// Runs one callback on every notify event of the window.
class ChangeListener : public KEventTarget
{
public:
    // Keeps a reference, not a copy: the caller's function object has to live as long as the
    // listener.
    explicit ChangeListener(const std::function<void()>& callback) : callback_(callback) {}
    // [user-interface]
    void OnChanged(KOnNotifyParams*)
    {
        if (callback_)
            callback_();
    }

private:
    const std::function<void()>& callback_;
};

}  // namespace

// ---------------------------------------------------------------- saved state

bool Editor::SavedArea::operator==(const SavedArea& other) const
{
    return name == other.name && minimum == other.minimum && maximum == other.maximum && color == other.color &&
           row == other.row && height == other.height && flags == other.flags;
}

// The areas are compared in list order, so moving an area without editing it already counts as a
// change.
bool Editor::Saved::operator==(const Saved& other) const
{
    return areas == other.areas && rowHeight == other.rowHeight && fromTop == other.fromTop &&
           invertRows == other.invertRows && maximizeRows == other.maximizeRows && alpha == other.alpha;
}

// Copies values and keeps no pointer to an area, so the snapshot stays usable after the areas it
// describes are deleted. The list's selection is not part of it.
Editor::Saved Editor::Capture() const
{
    // One lock over the whole copy, so that the areas and the global settings come from the same
    // state.
    KScopedLock hold(graph_->GetLock());
    Saved saved;
    for (const Area* area : graph_->items)
    {
        SavedArea one;
        one.name = area->name;
        one.minimum = area->minimum.GetValue();
        one.maximum = area->maximum.GetValue();
        one.color = area->color;
        one.row = area->row;
        one.height = area->height;
        // The list's marks but the check state are the list's own business.
        one.flags = uint8_t(area->flags & KListBoxItemBaseWithFeatures::ItemCheckMask);
        saved.areas.push_back(one);
    }
    saved.rowHeight = graph_->rowHeight;
    saved.fromTop = graph_->fromTop;
    saved.invertRows = graph_->invertRows;
    saved.maximizeRows = graph_->maximizeRows;
    saved.alpha = graph_->alpha;
    return saved;
}

// ---------------------------------------------------------------- building

Editor::PresetBarFactory& Editor::PresetBar()
{
    // One factory for the whole process, handed out by reference so that set-up code can assign
    // it. It is null until then, and the constructor tests for that.
    static PresetBarFactory factory = nullptr;
    return factory;
}

// With a null graph the window edits its own ownGraph_. The Row and Height values start on their
// own storage, 0 and 1, until Bind points them at an area.
Editor::Editor(KControl* parent, const KString& name, Graph* graph)
    : KWindow(parent, name, T("Area settings"), DialogWindowKind),
      graph_(graph != nullptr ? graph : &ownGraph_),
      rowValue_(KValueVariable<int>::WithValue(0), 0, Graph::MaximalRow),
      heightValue_(KValueVariable<int>::WithValue(1), Graph::MinimalHeight, Graph::MaximalHeight)
{
    SetCaptionType(CaptionTypeDialog);
    SetShowHelp(HelpSetting);
    rowValue_.defaultValue = 0;
    heightValue_.defaultValue = 1;
    // Taken before any control is bound to the graph, so this is the state at opening that Restore
    // compares with and returns to.
    saved_ = Capture();

    // The buttons' row first: it takes the bottom edge before the other parts.
    buttons_.CreateOkCancel(this, true);
    buttons_.GetOkButton()->SetDefault();
    // Cancel closes only after the opening's areas are back (modal or not).
    buttons_.GetCancelButton()->SetModalValue(0);
    buttons_.GetCancelButton()->OnButtonClick().AddHandler(this, &Editor::OnCancelClicked);

    presets_.name = name;
    presets_.owner = this;
    presets_.CreatePresetBar(this, true, false);
    // The factory runs before the panels are built: it may add to the window and the presets, but
    // must not rely on the list or the property controls.
    if (PresetBarFactory factory = PresetBar())
        factory(*this, presets_);

    // The order sets the layout: the global settings take the top, the list then takes the left
    // side, and the properties fill what remains. Actualise needs all three, and the window is
    // fitted to them last.
    BuildGlobals();
    BuildList();
    BuildProperties();
    Actualise();
    FitToContent();
}

// This body runs before the members are destroyed, and the base window goes after them. Removing
// the children here lets them go while rowValue_, heightValue_ and ownGraph_ still exist.
Editor::~Editor()
{
    // The trackers and the colour button point into the areas and at the Row and Height values.
    RemoveAllChildren(0);
}

void Editor::BuildGlobals()
{
    globals_ = MakePanel(this, "Globals", "Global settings");
    (new KLayoutTop(this))->AttachControl(globals_);
    // The same lock goes to all the guarded controls below and is the one the other methods take
    // through GetLock.
    KLock& lock = graph_->GetLock();

    // Wraps the graph's field itself, so there is no step that copies the tracker's value back
    // into the graph.
    auto* rowHeight = new IntValue(KValueVariable<int>(RowHeightStorage(*graph_)), int(Graph::MinimalRowHeight),
                                   int(Graph::MaximalRowHeight));
    rowHeight->defaultValue = int(Graph::DefaultRowHeight);
    rowHeightTracker_ = Unsaved(
        new Guarded<KTracker>(lock, globals_, KString::FromLiteral("RowHeight"), rowHeight, true, nullptr, false));
    globals_->AddLabel(Label("Row height"), rowHeightTracker_);

    auto* opacity = new KValuePercents(KValueVariable<double>(graph_->alpha), 0.0, 1.0);
    opacity->defaultValue = Graph::DefaultAlpha;
    opacityTracker_ =
        Unsaved(new Guarded<KTracker>(lock, globals_, KString::FromLiteral("Opacity"), opacity, true, nullptr, false));
    globals_->AddLabel(Label("Opacity"), opacityTracker_);

    struct Box
    {
        const char* id;
        const char* title;
        const char* info;
        uint8_t* state;
        // Address of the editor's member that receives the new check box; Actualise repaints the
        // boxes through those members.
        KCheckBox** made;
    } boxes[] = {
        {"MaximizeRows", "Maximize rows", "Makes the rows covert the entire area if possible.", &graph_->maximizeRows,
         &maximizeRows_},
        {"FromTop", "Start on the top", "Makes the first row at the top of the editor as opposed to bottom.",
         &graph_->fromTop, &fromTop_},
        {"InvertRows", "Invert rows", "Inverts the row order making the bottom one appear at the top.",
         &graph_->invertRows, &invertRows_},
    };
    for (const Box& box : boxes)
    {
        KCheckBox* made = Unsaved(new Guarded<KCheckBoxWithInfo>(lock, globals_, KString::FromLiteral(box.id),
                                                                 T(box.title), T(box.info), 0, box.state, false));
        (new KLayoutTop(globals_))->AttachControl(made);
        *box.made = made;
    }

    // One handler serves all five because the new value is already in the graph when it runs. The
    // casts give the list a single element type.
    for (KControl* control :
         {static_cast<KControl*>(rowHeightTracker_), static_cast<KControl*>(opacityTracker_),
          static_cast<KControl*>(maximizeRows_), static_cast<KControl*>(fromTop_), static_cast<KControl*>(invertRows_)})
        control->OnNotify().AddHandler(this, &Editor::OnControlChanged);
}

void Editor::BuildList()
{
    list_ = new KAreasListBox(this, KString::FromLiteral("ListBox"), graph_);
    list_->SetCaption(T("Areas"), CaptionTypeDialog);
    list_->SetMinimalClientSize(ListMinimalWidth, list_->GetMinimalClientHeight());
    (new KLayoutLeft(this))->AttachControl(list_);

    auto* add = new KCaptionButton(KString::FromLiteral("Add"), KContentDataRef::FromIcon(KStdIconPlus), false);
    add->SetHelp(T("<name><img icon=plus> button</name> adds a new area."));
    add->OnClick().AddHandler(this, &Editor::OnAddClicked);
    list_->AddCaptionButton(add);
    auto* remove = new KCaptionButton(KString::FromLiteral("Delete"), KContentDataRef::FromIcon(KStdIconMinus), false);
    remove->SetHelp(T("<name><img icon=minus> button</name> deletes selected area."));
    remove->OnClick().AddHandler(this, &Editor::OnDeleteClicked);
    list_->AddCaptionButton(remove);

    list_->OnSelectionChange().AddHandler(this, &Editor::OnSelectionChanged);
    list_->OnItemCheck().AddHandler(this, &Editor::OnAreaChecked);
    // The order of the areas is part of the saved state, so a finished move is reported like any
    // other edit.
    list_->OnItemMoveEnd().AddHandler(this, &Editor::OnControlChanged);
}

void Editor::BuildProperties()
{
    properties_ = MakePanel(this, "Properties", "Area properties");
    properties_->SetMinimalClientSize(PropertiesMinimalWidth, properties_->GetMinimalClientHeight());
    SetClientControl(properties_);
    KLock& lock = graph_->GetLock();

    // Unlike the trackers, the edit holds a copy of the text: Bind puts the area's name in and
    // OnNameChanged writes it back.
    nameEdit_ = Unsaved(new Guarded<KEdit>(lock, properties_, KString::FromLiteral("Name"), KString(), false));
    properties_->AddLabel(Label("Name"), nameEdit_);
    nameEdit_->OnNotify().AddHandler(this, &Editor::OnNameChanged);

    colorButton_ = Unsaved(KCreateColorButton(properties_, KString::FromLiteral("Color")));
    properties_->AddLabel(Label("Color"), colorButton_);
    colorButton_->OnNotify().AddHandler(this, &Editor::OnControlChanged);

    struct Slot
    {
        // The id doubles as the label text, so renaming one changes the visible label and its
        // translation key too.
        const char* id;
        KValue* value;
        KTracker** made;
    } slots[] = {
        {"Min", nullptr, &minTracker_},
        {"Max", nullptr, &maxTracker_},
        {"Row", &rowValue_, &rowTracker_},
        {"Height", &heightValue_, &heightTracker_},
    };
    // Min and Max start without a value because Bind gives them the area's own value objects. Row
    // and Height keep the editor's range values for good, and Bind redirects the variable inside
    // them.
    for (const Slot& slot : slots)
    {
        // The values are members of the editor, hence false after the value where BuildGlobals,
        // which allocates its values with new, passes true.
        KTracker* tracker = Unsaved(
            new Guarded<KTracker>(lock, properties_, KString::FromUTF8(slot.id), slot.value, false, nullptr, false));
        properties_->AddLabel(Label(slot.id), tracker);
        tracker->OnNotify().AddHandler(this, &Editor::OnControlChanged);
        *slot.made = tracker;
    }
}

// ---------------------------------------------------------------- binding

void Editor::Bind(Area* area)
{
    // Points all the property controls at one area, or at none for null. It has to be called with
    // null before an area is deleted, as the controls hold addresses inside the area.
    KScopedLock hold(graph_->GetLock());
    bound_ = area;
    // Setting the text can raise the edit's notification; the flag makes OnNameChanged ignore it,
    // so that merely selecting an area is not reported as an edit.
    binding_ = true;
    nameEdit_->SetText(area != nullptr ? area->name : KString());
    binding_ = false;
    minTracker_->SetValue(area != nullptr ? &area->minimum : nullptr, false);
    maxTracker_->SetValue(area != nullptr ? &area->maximum : nullptr, false);
    colorButton_->SetColor(area != nullptr ? &area->color : nullptr, 0, false);
    // Redirects the value to the area's field. With an area in row 3 selected, the tracker reads
    // and writes that 3; after Bind(nullptr) it is back on the editor's own number, which starts
    // at 0.
    rowValue_.variable.target = area != nullptr ? &area->row : &rowValue_.variable.own;
    heightValue_.variable.target = area != nullptr ? &area->height : &heightValue_.variable.own;
    // These two trackers keep the same value object while its target changes, so they have to be
    // told to read it again.
    rowTracker_->Actualise();
    heightTracker_->Actualise();
    rowTracker_->Invalidate();
    heightTracker_->Invalidate();
    colorButton_->Invalidate();
    // Without an area the panel is disabled, so nobody edits the fallback values.
    properties_->Enable(area != nullptr);
}

void Editor::Actualise()
{
    KWindow::Actualise();
    // A call can arrive while the window is still being built. The global controls are created
    // before the list and the properties, so these two tests cover them as well.
    if (list_ == nullptr || properties_ == nullptr)
        return;
    KScopedLock hold(graph_->GetLock());
    list_->Actualise();
    const int32_t current = list_->GetCurrentIndex();
    // The list's index is used directly as the index into the graph's items, so both have to keep
    // the same order. No valid selection binds nothing.
    Bind(list_->IsValidIndex(current) ? graph_->items[current] : nullptr);
    rowHeightTracker_->Actualise();
    opacityTracker_->Actualise();
    for (KCheckBox* box : {maximizeRows_, fromTop_, invertRows_})
        box->Invalidate();
    list_->Invalidate();
}

// Posted, not delivered on the spot, which is why Restore and the runner can still drop pending
// notifications.
void Editor::Changed() { PostNotify(); }

// ---------------------------------------------------------------- handlers

void Editor::OnAddClicked(KOnItemParams<KCaptionButton*>*)
{
    {
        KScopedLock hold(graph_->GetLock());
        Bind(nullptr);
        graph_->items.Add(new Area());
        list_->Actualise();
        // The new area is the last one: with three areas before, it gets index 3. The Actualise
        // that follows binds it to the property controls.
        list_->SelectItem(graph_->items.Count() - 1, false);
        Actualise();
    }
    Changed();
    // Typing replaces the whole default name.
    nameEdit_->SetFocus();
    const int32_t length = nameEdit_->GetText().Length();
    nameEdit_->SetCursorPos(length);
    nameEdit_->SetSelection(0, length);
}

void Editor::OnDeleteClicked(KOnItemParams<KCaptionButton*>*)
{
    {
        KScopedLock hold(graph_->GetLock());
        if (graph_->items.Count() == 0)
            return;
        // An empty list or a missing selection ends the handler before anything changes, so no
        // notification is posted.
        const int32_t current = list_->GetCurrentIndex();
        if (!list_->IsValidIndex(current))
            return;
        // Has to come before the removal: the trackers and the colour button still point into the
        // area about to go.
        Bind(nullptr);
        list_->RemoveItemAt(current);
        Actualise();
    }
    Changed();
}

void Editor::OnSelectionChanged(KOnNotifyParams*) { Actualise(); }

void Editor::OnNameChanged(KOnNotifyParams*)
{
    if (binding_)
        return;
    {
        // The lookup compares the pointer without reading through it, so an area that has left the
        // list is rejected before its name is touched.
        KScopedLock hold(graph_->GetLock());
        // The name belongs to the area the edit shows.
        if (bound_ == nullptr || graph_->items.IndexOf(bound_) < 0)
            return;
        bound_->name = nameEdit_->GetText();
        list_->Actualise();
        list_->Invalidate();
    }
    Changed();
}

void Editor::OnControlChanged(KOnNotifyParams*)
{
    // The value is already stored; what is left is to repaint the list, which shows the areas, and
    // to report the change.
    list_->Invalidate();
    Changed();
}

void Editor::OnAreaChecked(KOnItemParams<Area*>*) { Changed(); }

void Editor::OnCancelClicked(KOnClickParams*)
{
    // After this undo ShowModal may call Restore again. The graph then equals the snapshot, so the
    // second call returns false and no further change is posted.
    if (Restore())
        Changed();
    Close(2);
}

bool Editor::Restore()
{
    {
        KScopedLock hold(graph_->GetLock());
        // An unchanged graph is left alone, so its area objects survive and the caller posts
        // nothing.
        if (Capture() == saved_)
            return false;
        // Unbinds before the areas are cleared. They are replaced by new objects, so an Area
        // pointer kept from before must not be used afterwards.
        Bind(nullptr);
        graph_->items.Clear();
        for (const SavedArea& one : saved_.areas)
        {
            auto* area = new Area();
            area->name = one.name;
            area->minimum.SetValue(one.minimum);
            area->maximum.SetValue(one.maximum);
            area->color = one.color;
            area->row = one.row;
            area->height = one.height;
            // Replaces just the check state and keeps the other marks of the new area; Capture
            // already masked the saved flags.
            area->flags = uint8_t((area->flags & ~KListBoxItemBaseWithFeatures::ItemCheckMask) | one.flags);
            graph_->items.Add(area);
        }
        graph_->rowHeight = saved_.rowHeight;
        graph_->fromTop = saved_.fromTop;
        graph_->invertRows = saved_.invertRows;
        graph_->maximizeRows = saved_.maximizeRows;
        graph_->alpha = saved_.alpha;
        list_->Actualise();
        // A selection that still fits is kept. If the third area, index 2, was added and selected
        // and the undo leaves two, index 2 is invalid and the first area is selected; an empty
        // list gets -1.
        if (!list_->IsValidIndex(list_->GetCurrentIndex()))
            list_->SelectItem(graph_->items.Count() > 0 ? 0 : -1, false);
        Actualise();
    }
    // Changes still queued describe the edits that were undone.
    OnNotify().CancelPending();
    return true;
}

int32_t Editor::ShowModal(KControl* owner)
{
    const int32_t result = KWindow::ShowModal(owner);
    // Result 1 alone keeps the edits, so closing the window in any other way undoes them too.
    if (result != 1 && Restore())
        Changed();
    return result;
}

// ---------------------------------------------------------------- presets

bool Editor::LoadPreset(KXMLItem& preset, KObject*)
{
    {
        KScopedLock hold(graph_->GetLock());
        // Loading can replace the areas, so the controls let go of them first; Actualise binds the
        // new selection at the end. The snapshot is not renewed, so Cancel undoes a loaded preset
        // as well.
        Bind(nullptr);
        KXMLStorage context(&preset, 0);
        graph_->Store(context);
        list_->Actualise();
        list_->SelectItem(graph_->items.Count() > 0 ? 0 : -1, false);
        Actualise();
    }
    // The loaded areas can need other sizes, so the minimal sizes are worked out afresh before the
    // new layout.
    SetMinimalSizesDetectedFlag(false);
    RelayoutWindow();
    Invalidate();
    Changed();
    return true;
}

bool Editor::StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName)
{
    // The name is settled first; if the prompt fails, the graph is not written into the preset.
    if (!KPromptNewPresetName(preset, count, control, keepName))
        return false;
    KXMLStorage context(&preset, 1);
    graph_->Store(context);
    return true;
}

int32_t Editor::ShowPresetMenu(KControl* owner)
{
    // Returns 0 without showing the window if the menu cannot be created.
    if (!presets_.CreatePresetMenu(owner, T("Shows a preset editor providing additional features."),
                                   T("Closes this menu.")))
        return 0;
    return ShowModal(owner);
}

// ---------------------------------------------------------------- the areas graph's runner

void KInstallAreasGraphEditor()
{
    KAreasGraphT<KValueFrequencyLog>::RunEditor() = [](KControl* owner, const KString& name,
                                                       KAreasGraphT<KValueFrequencyLog>& graph,
                                                       const std::function<void()>& changed) {
        // The window lives on the stack for the length of the modal run and edits the caller's
        // graph directly.
        Editor window(nullptr, name, &graph);
        ChangeListener listener(changed);
        window.OnNotify().AddHandler(&listener, &ChangeListener::OnChanged);
        const int32_t result = window.ShowPresetMenu(owner);
        // Notifications still queued would outlive the window: the owner hears of them once now.
        window.OnNotify().CancelPending();
        // The listener is declared after the window and so is destroyed before it; detaching keeps
        // the window from holding a dead target.
        window.OnNotify().DetachTarget(&listener);
        // Runs whatever the result, even when nothing changed or the edits were undone, so the
        // callback has to tolerate a call without a change.
        if (changed)
            changed();
        return result;
    };
}
