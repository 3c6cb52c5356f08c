// The user-interface loader's registry and creators.
#include "ui/window/KXmlLoader.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KXMLItem.h"
#include "plugin/KValueCreators.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KColorEditor.h"
#include "ui/controls/KColorSelectButton.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KControlXml.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KKnob.h"
#include "ui/controls/KMultiLineEdit.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KProgressBar.h"
#include "ui/controls/KScrollBar.h"
#include "ui/controls/KSelector.h"
#include "ui/controls/KSplitter.h"
#include "ui/controls/KStatic.h"
#include "ui/controls/KSwitcher.h"
#include "ui/controls/KTabSet.h"
#include "ui/controls/KTracker.h"
#include "ui/controls/KVector2DEditor.h"
#include "ui/controls/KZoomer.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/lists/KComboEdit.h"
#include "ui/lists/KDirectoryTreeControl.h"
#include "ui/lists/KFileListBox.h"
#include "ui/lists/KFileSelector.h"
#include "ui/lists/KListBox.h"
#include "ui/lists/KMenuBar.h"
#include "ui/lists/KTreeControl.h"
#include "ui/window/layout/KLayout.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutCorner.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutOccupyBorder.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/layout/KLayoutSwitch.h"

namespace
{

using Loader = KControl::KXmlLoader;

// Sorted by name without regard to case; a name goes before the first entry not below it.
template <class C>
class SortedCreators
{
public:
    // Takes the creator over. Equal names are not refused here: a second one would land before the
    // first and hide it from Find, so AddCreator looks the name up before it adds.
    void Add(std::unique_ptr<C> creator)
    {
        auto at = std::lower_bound(entries_.begin(), entries_.end(), creator->GetName(),
                                   [](const std::unique_ptr<C>& e, const KString& name) {
                                       return KStringUtils::CompareNoCase(e->GetName(), name) < 0;
                                   });
        // The insertion shifts the owning pointers, not the creators, so an address that Find gave
        // out earlier stays valid.
        entries_.insert(at, std::move(creator));
    }
    const C* Find(const KString& name) const
    {
        auto at = std::lower_bound(entries_.begin(), entries_.end(), name,
                                   [](const std::unique_ptr<C>& e, const KString& key) {
                                       return KStringUtils::CompareNoCase(e->GetName(), key) < 0;
                                   });
        // The search only gives the place where the name would stand. With button, checkbox and
        // edit stored, "Combo" stops at edit, so the name found there must be compared once more.
        if (at == entries_.end() || KStringUtils::CompareNoCase((*at)->GetName(), name) != 0)
            return nullptr;
        return at->get();
    }
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }

private:
    // Owns the creators. There is no lock: additions have to be over before another thread looks
    // names up.
    std::vector<std::unique_ptr<C>> entries_;
};

// Stores the maker without calling it, so filling the registry builds no layout. T has to be
// written at the call, because the compiler cannot deduce it from a lambda.
template <class T>
void AddLayout(SortedCreators<Loader::Creator>& to, const char* name, T* (*make)(KControl*))
{
    to.Add(std::make_unique<Loader::Layout<T>>(KString::FromLiteral(name), make));
}

template <class T>
void AddControl(SortedCreators<Loader::Creator>& to, const char* name, T* (*make)(KControl*))
{
    to.Add(std::make_unique<Loader::Control<T>>(KString::FromLiteral(name), make));
}

struct Registry
{
    SortedCreators<Loader::Creator> elements;
    SortedCreators<Loader::ValueCreator> values;

    // Adds to the tables directly: AddCreator goes through TheRegistry, and entering that again
    // while its static is still being built is undefined. The order of the lines is free, since
    // Add sorts.
    Registry()
    {
        // The lambdas capture nothing, which is what lets them convert to the plain function
        // pointer that the creator keeps.
        AddLayout<KLayoutGrid>(elements, "grid", [](KControl* o) { return new KLayoutGrid(o, 1, 0); });
        AddLayout<KLayoutTop>(elements, "top", [](KControl* o) { return new KLayoutTop(o); });
        AddLayout<KLayoutLeft>(elements, "left", [](KControl* o) { return new KLayoutLeft(o); });
        AddLayout<KLayoutRight>(elements, "right", [](KControl* o) { return new KLayoutRight(o); });
        AddLayout<KLayoutBottom>(elements, "bottom", [](KControl* o) { return new KLayoutBottom(o); });
        AddLayout<KLayoutCorner>(elements, "corner", [](KControl* o) { return new KLayoutCorner(o); });
        AddLayout<KLayoutVertical>(elements, "vertical", [](KControl* o) { return new KLayoutVertical(o); });
        AddLayout<KLayoutHorizontal>(elements, "horizontal", [](KControl* o) { return new KLayoutHorizontal(o); });
        AddLayout<KLayoutSwitch>(elements, "overlay", [](KControl* o) { return new KLayoutSwitch(o); });
        AddLayout<KLayoutOccupyBorder>(elements, "occupyborder",
                                       [](KControl* o) { return new KLayoutOccupyBorder(o, 0, 0, 0, 0); });

        AddControl<KControl>(elements, "control", [](KControl* p) { return new KControl(p, KString()); });
        AddControl<KPanel>(elements, "panel", [](KControl* p) { return new KPanel(p, KString(), true); });
        AddControl<KContainer>(elements, "container", [](KControl* p) { return new KContainer(p, KString()); });
        AddControl<KStatic>(elements, "static",
                            [](KControl* p) { return new KStatic(p, KString(), KContentDataRef::MakeEmpty(), false); });
        AddControl<KStaticMultiLine>(elements, "multilinestatic",
                                     [](KControl* p) { return new KStaticMultiLine(p, KString(), KString(), 8); });
        AddControl<KButton>(elements, "button",
                            [](KControl* p) { return new KButton(p, KString(), KContentDataRef::MakeEmpty()); });
        AddControl<KRepeaterButton>(elements, "repeaterbutton", [](KControl* p) {
            return new KRepeaterButton(p, KString(), KContentDataRef::MakeEmpty());
        });
        AddControl<KCheckBox>(elements, "checkbox",
                              [](KControl* p) { return new KCheckBox(p, KString(), KContentDataRef::MakeEmpty()); });
        AddControl<KScrollBar>(elements, "scrollbar",
                               [](KControl* p) { return new KScrollBar(p, KString(), 2, 0, 100, 0, 10, 1); });
        AddControl<KListBox>(elements, "listbox", [](KControl* p) { return new KListBox(p, KString()); });
        AddControl<KTreeControl>(elements, "treecontrol", [](KControl* p) { return new KTreeControl(p, KString()); });
        AddControl<KDirectoryTreeControl>(elements, "directorytree", [](KControl* p) {
            return new KDirectoryTreeControl(p, KString(), KString(), false, true);
        });
        AddControl<KFileSelector>(elements, "fileselector", [](KControl* p) {
            return new KFileSelector(p, KString(), KString(), nullptr, KFileSelector::DefaultOptions);
        });
        AddControl<KFileListBox>(elements, "filelistbox",
                                 [](KControl* p) { return new KFileListBox(p, KString(), false, true); });
        AddControl<KTracker>(elements, "tracker",
                             [](KControl* p) { return new KTracker(p, KString(), nullptr, false, nullptr, false); });
        AddControl<KRotator>(elements, "rotator",
                             [](KControl* p) { return new KRotator(p, KString(), nullptr, false); });
        AddControl<KKnob>(elements, "knob", [](KControl* p) { return new KKnob(p, KString(), nullptr, false); });
        AddControl<KProgressBar>(elements, "progressbar",
                                 [](KControl* p) { return new KProgressBar(p, KString(), 0, 100); });
        AddControl<KZoomer>(elements, "zoomer", [](KControl* p) { return new KZoomer(p, KString()); });
        AddControl<KSplitter>(elements, "splitter", [](KControl* p) { return new KSplitter(p, KString(), false); });
        AddControl<KSwitcher>(elements, "switcher",
                              [](KControl* p) { return new KSwitcher(p, KString(), nullptr, false); });
        // Placed by the description; its owner finds it by id and gives it a value or items.
        AddControl<KSelector>(elements, "selector", [](KControl* p) { return new KSelector(p, KString()); });
        AddControl<KTabSet>(elements, "tabset", [](KControl* p) { return new KTabSet(p, KString(), false); });
        AddControl<KMenuBar>(elements, "menubar", [](KControl* p) { return new KMenuBar(p, KString()); });
        AddControl<KEdit>(elements, "edit", [](KControl* p) { return new KEdit(p, KString(), KString(), true); });
        AddControl<KMultiLineEdit>(elements, "multilineedit",
                                   [](KControl* p) { return new KMultiLineEdit(p, KString(), KString(), true); });
        AddControl<KComboEdit>(elements, "comboedit",
                               [](KControl* p) { return new KComboEdit(p, KString(), KString()); });
        AddControl<KVector2DEditor>(elements, "vector2deditor",
                                    [](KControl* p) { return new KVector2DEditor(p, KString()); });
        AddControl<KGraphEditor>(elements, "grapheditor", [](KControl* p) { return new KGraphEditor(p, KString()); });
        AddControl<KColorEditor>(elements, "coloreditor", [](KControl* p) { return new KColorEditor(p, KString()); });
        AddControl<KColorSelectButton>(elements, "colorselectbutton",
                                       [](KControl* p) { return new KColorSelectButton(p, KString()); });

        // The value table holds one creator per type; "int" is a second name of "int32".
        for (int i = 0; i < KValueCreatorCount(); ++i)
        {
            const KString name = KValueCreatorName(i);
            values.Add(std::make_unique<Loader::Value>(name, KFindValueCreator(name)));
        }
        // Both names lead to the same value creator, so the table holds one entry more than
        // KValueCreatorCount() gives.
        values.Add(std::make_unique<Loader::Value>(KString::FromLiteral("int"),
                                                   KFindValueCreator(KString::FromLiteral("int32"))));
    }
};

// Lookups and additions all come through here, so whichever call is first fills the tables,
// whether or not RegisterCreators has run.
Registry& TheRegistry()
{
    static Registry registry;  // built once, thread-safe
    return registry;
}

// The nesting of the creation running on this thread: each level is a few stack frames, so a
// bound keeps a hostile description from running the stack out.
thread_local int32_t nesting = 0;

// A running CreateChildren holds one of these. The count goes back on return and on an exception
// alike, so a description that failed does not use up depth for the next one on the thread.
class NestingLevel
{
public:
    NestingLevel()
    {
        // The test comes before the count goes up: a constructor that raises has no destructor
        // run, so the count must be untouched then. With MaxNesting at 256, counts 0 to 255 pass
        // and the 257th nested level raises.
        if (nesting >= Loader::MaxNesting)
            KRaise(KString::FromLiteral("The user-interface description is nested too deeply."),
                   KException::BadArgument);
        ++nesting;
    }
    ~NestingLevel() { --nesting; }
    // A copy would take the count down twice for one step up.
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
};

// The way back into the loader from a control reading its own element. Children found there go
// under the control with attach false, so they join a layout only when a layout element encloses
// them.
void CreateChildrenHook(KXMLItem* element, KControl* control) { Loader::CreateChildren(control, element, false); }

}  // namespace

KValue* KControl::KXmlLoader::Value::Create(KXMLItem* element) const
{
    // A type without an entry in the value table gives null here instead of a call through a null
    // creator, and CreateValue passes that null on.
    return creator_ != nullptr && element != nullptr ? creator_->Create(*element) : nullptr;
}

void KControl::KXmlLoader::RegisterCreators() { TheRegistry(); }

const KControl::KXmlLoader::Creator* KControl::KXmlLoader::FindCreator(const KXMLItem& element)
{
    return TheRegistry().elements.Find(element.GetName());
}

KValue* KControl::KXmlLoader::CreateValue(KXMLItem* element)
{
    if (element == nullptr)
        return nullptr;
    const Registry& registry = TheRegistry();
    const ValueCreator* creator = registry.values.Find(element->GetRequiredAttribute(KString::FromLiteral("type")));
    return creator != nullptr ? creator->Create(element) : nullptr;
}

// Drives the recursion: a creator leads to FinishLayout, which comes back here directly, or to
// FinishControl, whose LoadFromXml comes back through the installed hook. Nothing is undone on an
// exception, so siblings built before it stay under the parent.
void KControl::KXmlLoader::CreateChildren(KControl* parent, KXMLItem* element, bool attach)
{
    if (parent == nullptr || element == nullptr)
        return;
    // One level spans the whole loop: depth is counted, not siblings, so a thousand buttons in one
    // panel need no more of the bound than a single one.
    NestingLevel level;
    for (KXMLItem* child : element->GetSubItems())
    {
        // An unknown element is passed over with its whole subtree, so known elements inside it
        // are not built either.
        if (const Creator* creator = FindCreator(*child))
            creator->Create(parent, child, attach);
    }
}

void KControl::KXmlLoader::FinishControl(KControl* parent, KControl* control, KXMLItem* element, bool attach)
{
    // The control belongs to its parent from here on: a failure below leaves it in place.
    control->LoadFromXml(element);
    // Tested after the load, so that it sees whatever role the control has taken in its parent by
    // then. The parent's client control is not put into a layout.
    if (!attach || parent == nullptr || parent->GetClientControl() == control)
        return;
    const KList<KLayout*>& layouts = parent->GetLayouts();
    if (layouts.IsEmpty())
        return;
    // The KLayout constructor adds to the owner's list, so the last entry is the layout added most
    // recently to this parent.
    KLayout* layout = layouts[layouts.Count() - 1];
    layout->AttachControl(control);
    // Has to follow AttachControl, whose base version sets slot 0 and the layout's default
    // borders: values read before it would be overwritten.
    layout->LoadChildAttributes(control, element);
}

void KControl::KXmlLoader::FinishLayout(KControl* parent, KLayout* layout, KXMLItem* element)
{
    // The layout's own attributes go first because AddControl stamps the default borders on a
    // child as it is attached; read later, deflayoutborderx would miss the children made below.
    layout->LoadFromXml(element);
    // The children are built under the control, not under the layout: a layout only places them,
    // and a layout element nested in this one joins the same parent.
    CreateChildren(parent, element, true);
}

void KControl::KXmlLoader::Install() { KSetXmlChildrenCreator(&CreateChildrenHook); }

// TheRegistry has filled itself before the lookup, so a built-in name cannot be replaced. Case
// does not count: "Panel" is refused because of "panel".
bool KControl::KXmlLoader::AddCreator(std::unique_ptr<Creator> creator)
{
    if (creator == nullptr)
        return false;
    Registry& registry = TheRegistry();
    if (registry.elements.Find(creator->GetName()) != nullptr)
        return false;
    registry.elements.Add(std::move(creator));
    return true;
}

int32_t KControl::KXmlLoader::GetCreatorCount() { return TheRegistry().elements.Count(); }
int32_t KControl::KXmlLoader::GetValueCreatorCount() { return TheRegistry().values.Count(); }
