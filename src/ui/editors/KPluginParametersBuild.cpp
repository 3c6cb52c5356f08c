// KPluginParameters::Build: the panel's content from the plug-in's descriptors.
#include <algorithm>
#include <atomic>

#include "core/KStringUtils.h"
#include "plugin/KParameterInfo.h"
#include "plugin/KPlugin.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KStatic.h"
#include "ui/editors/KPluginParameters.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutOccupyBorder.h"
#include "ui/window/layout/KLayoutSide.h"

// Turns a plug-in's parameter descriptors into the panel's controls. Build first lets
// BuildContainers choose the areas, then reorders the descriptors by their shifts and walks them
// once, with a running container and grid that each group descriptor replaces, so later parameters
// land in the latest group. The controls it makes are entered in the panel's tables and in the
// descriptors' control slots, and their events lead to the panel's handlers. After the walk a main
// panel may create a second KPluginParameters for the advanced window, which is filled through the
// same Build with advanced set. Bytes shown by switches are read through the panel's mirrors.
void KPluginParametersAttachIndex(KControl* control, int32_t index);

namespace
{
constexpr int32_t NameDisplay = KContentDataRef::ValueDisplayWord;
constexpr uint8_t DescriptionNoScrolling = 0x04;
// The two-column and right-docked bits are read only when this bit is set and the
// one-plain-container option is off.
constexpr uint8_t DescriptionThreeContainers = 0x08;
constexpr uint8_t DescriptionRightDocked = 0x10;
constexpr uint8_t DescriptionTwoColumns = 0x20;
constexpr int32_t GroupMinimalClientWidth = 195;
constexpr int32_t EnableIcon = 31;

// One pointer for every panel in the process; atomic because it can be exchanged while a build
// loads it.
std::atomic<KPluginParameters::GroupPresetsBuilder> groupPresetsBuilder{nullptr};

KString Numbered(const char* prefix, int32_t number) { return KString(prefix) + KStringUtils::IntToText(number); }
}  // namespace

// Takes effect for groups built afterwards; groups that already exist are not revisited.
KPluginParameters::GroupPresetsBuilder KPluginParameters::SetGroupPresetsBuilder(GroupPresetsBuilder builder)
{
    return groupPresetsBuilder.exchange(builder);
}

// Works in place with one forward pass, relying on the visited marks to move each descriptor at
// most once. A negative shift puts a descriptor into the part already passed, so the pass simply
// goes on.
void KPluginParameters::ReorderByShifts(KList<KParameterInfo*>& list, int32_t mode)
{
    for (int32_t i = 0; i < list.Count(); ++i)
        list[i]->SetVisited(false);
    // Example: in A(+2), B, C, D the move gives B, C, A, D while j stays 0, so B is examined next;
    // A is met again at 2, is found visited and is stepped over.
    int32_t j = 0;
    while (j < list.Count())
    {
        KParameterInfo* p = list[j];
        const int32_t shift = p->GetPositionShift(mode);
        const bool visited = p->IsVisited();
        // Without the visited test a descriptor with a positive shift would be moved again each
        // time the pass reached it, and at the end of the list the loop would not finish.
        if (!visited && shift != 0)
        {
            p->SetVisited(true);
            // KList::Move clamps both positions into the list.
            const int64_t to = static_cast<int64_t>(j) + shift;
            list.Move(j, static_cast<int32_t>(std::clamp<int64_t>(to, 0, list.Count() - 1)));
        }
        // After a forward move another descriptor has slid into position j, so j must stay. Zero
        // and negative shifts, and descriptors already moved, advance it.
        if (shift <= 0 || visited)
            ++j;
    }
}

// Each flag excludes a descriptor from the other panel only when it stands alone. With neither
// flag or with both, the descriptor is visible in both panels, so unmarked parameters appear in
// the advanced window too.
bool KPluginParameters::IsVisibleIn(const KParameterInfo& info, bool advanced)
{
    const bool mainOnly = info.HasFlag(KParameterInfo::FlagMainPanelOnly);
    const bool advancedOnly = info.HasFlag(KParameterInfo::FlagAdvancedPanelOnly);
    if (advanced)
        return !(mainOnly && !advancedOnly);
    return !(advancedOnly && !mainOnly);
}

// Sets the container members that Build and the getters use. The order of the cases matters: the
// plain option wins over the plug-in's flags, and without a plug-in the flags count as 0, which
// leads to the last case.
void KPluginParameters::BuildContainers(KControl* content)
{
    const uint8_t description = plugin_ != nullptr ? plugin_->parameters.flags : 0;
    if (onePlainContainerOnly_)
    {
        auto* standard = new KContainer(content, KString("standard"));
        (new KLayoutLeft(content))->AddControl(standard);
        topContainer_ = standard;
        return;
    }
    if ((description & DescriptionThreeContainers) != 0)
    {
        KContainer* standard = nullptr;
        KContainer* user = nullptr;
        KContainer* right = nullptr;
        if ((description & DescriptionTwoColumns) != 0)
        {
            auto* left = new KContainer(content, KString("left"));
            right = new KContainer(content, KString("right"));
            auto* columns = new KLayoutHorizontal(content);
            columns->AddControl(left);
            columns->AddControl(right);
            // Docked right: the right column gets horizontal ratio 0 and keeps its vertical one.
            // Otherwise both columns derive their ratios from their minimal sizes, so the wider
            // content gets the larger share.
            if ((description & DescriptionRightDocked) != 0)
                right->SetLayoutRatio(0, right->GetLayoutRatioY());
            else
            {
                left->SetRatioFromMinimalSizeFlag(true);
                right->SetRatioFromMinimalSizeFlag(true);
            }
            standard = new KContainer(left, KString("standard"));
            user = new KContainer(left, KString("user"));
            auto* stack = new KLayoutVertical(left);
            stack->AddControl(standard);
            stack->AddControl(user);
        }
        else
        {
            standard = new KContainer(content, KString("standard"));
            user = new KContainer(content, KString("user"));
            right = new KContainer(content, KString("right"));
            if ((description & DescriptionRightDocked) != 0)
            {
                (new KLayoutRight(content))->AddControl(right);
                auto* stack = new KLayoutVertical(content);
                stack->AddControl(standard);
                stack->AddControl(user);
            }
            else
            {
                auto* side = new KLayoutLeft(content);
                side->AddControl(standard);
                side->AddControl(user);
                // Here the right container becomes the client control, taking what the left-hand
                // layout leaves over.
                content->SetClientControl(right);
            }
        }
        standard->SetLayoutRatio(standard->GetLayoutRatioX(), 0);
        topContainer_ = standard;
        userContainer_ = user;
        rightContainer_ = right;
        return;
    }
    // With no separate areas the content itself serves as both top and user container, so controls
    // added to the user container share it with the generated ones.
    topContainer_ = content;
    userContainer_ = content;
    rightContainer_ = nullptr;
}

// Reorders the caller's list, so the loop position i is a display position and not the parameter
// index; tables, mirrors and handlers use IndexOfDescriptor, while i only names controls and
// selects the first grid. An empty list still gets its containers, but neither a grid nor an
// advanced panel.
void KPluginParameters::Build(KList<KParameterInfo*>& descriptors, int32_t mode, bool advanced)
{
    TreeLock guard(this, TreeLockExclusive);
    KControl* content = GetContent();
    BuildContainers(content);
    if (descriptors.Count() == 0)
        return;
    ReorderByShifts(descriptors, mode);
    KControl* top = topContainer_;
    KControl* current = top;

    // The first visible descriptor: a group joining the previous one gets the main container.
    for (int32_t i = 0; i < descriptors.Count(); ++i)
    {
        KParameterInfo* p = descriptors[i];
        if (p->HasFlag(KParameterInfo::FlagHidden) || !IsVisibleIn(*p, advanced))
            continue;
        if (p->type == KParameterInfo::TypeGroup && p->JoinsGroup(mode))
        {
            // This makes current differ from top before the loop starts, so the first group finds
            // a neighbour to link its collapsing with, holding any controls made before it.
            auto* main = new KContainer(top, KString("MainContainer"));
            (new KLayoutTop(top))->AddControl(main);
            current = main;
        }
        break;
    }

    // Two grid columns per parameter column, one for the label and one for the control: a count of
    // 3 gives 6, and a count of 0 is raised to 1 and gives 2.
    const int32_t startColumns = 2 * std::max(1, descriptors[0]->GetColumnCount(mode));
    auto* grid = new KLayoutGrid(current, startColumns, 0);
    EmptyTables();
    KControl* captionHost = nullptr;
    KLayoutTop* groupLayout = nullptr;
    bool hasAdvanced = false;

    for (int32_t i = 0; i < descriptors.Count(); ++i)
    {
        KParameterInfo* p = descriptors[i];
        const int32_t index = IndexOfDescriptor(p);
        // Tested before the skip below, since a main panel normally skips exactly these
        // descriptors and would otherwise not learn that an advanced window is needed.
        if (p->HasFlag(KParameterInfo::FlagAdvancedPanelOnly))
            hasAdvanced = true;
        if (p->HasFlag(KParameterInfo::FlagHidden) || !IsVisibleIn(*p, advanced))
        {
            // A skipped descriptor keeps no pointer to a control of an earlier build.
            p->ControlSlot(advanced) = nullptr;
            continue;
        }
        const int32_t columns = p->GetColumnCount(mode);
        // A positive count starts a new grid in the same container; 0 continues the current one.
        // The first descriptor is left out because its count already shaped the starting grid.
        if (i > 0 && columns > 0)
            grid = new KLayoutGrid(current, 2 * columns, 0);

        KControl* control = nullptr;
        KValue* value = nullptr;
        switch (p->type)
        {
        case KParameterInfo::TypeFloat:
        case KParameterInfo::TypeInt:
        case KParameterInfo::TypeEnum:
        case KParameterInfo::TypeString:
        case KParameterInfo::TypeBool:
        {
            // The host is the latest framed group, even if unframed groups came after it. Before
            // any framed group the switch falls through to an ordinary control.
            if (p->type == KParameterInfo::TypeBool && p->IsCaptionSwitch() && captionHost != nullptr)
            {
                // The button keeps this address. The mirrors live in a std::deque, where adding at
                // an end does not move existing elements, so it stays valid as more mirrors are
                // made.
                uint8_t* shown = MirrorFor(index, &p->boolValue.current);
                auto* button = new KCaptionButton(p->key, KContentDataRef(p->name, NameDisplay), true, shown, 0, false);
                button->SetHelp(p->help);
                button->SetFlag(KCaptionButton::FlagEnabled, p->HasFlag(KParameterInfo::FlagEnabled));
                button->OnClick().AddHandler(this, &KPluginParameters::OnCaptionSwitchClicked);
                captionHost->AddCaptionButton(button);
                AddCaptionEntry(index, button);
                p->ControlSlot(advanced) = nullptr;
                break;
            }
            bool needsLabel = true;
            control = CreateParameterControl(p, current, mode, value, needsLabel);
            if (control == nullptr)
            {
                p->ControlSlot(advanced) = nullptr;
                break;
            }
            AddControlEntry(index, control);
            // Indentation of a control outside framed groups, by the layout kind's flag.
            if (!p->HasFlag(KParameterInfo::FlagFramedGroup) && p->GetLayoutFlag(mode))
                new KLayoutOccupyBorder(control, 8, 0, 0, 0);
            if (needsLabel)
            {
                auto* label = new KStatic(current, p->key + KString("Label"),
                                          KContentDataRef(p->name, mode == 0 ? NameDisplay : NameDisplay + 1), false);
                label->SetLayoutBorder(2, label->GetLayoutBorderY());
                if (p->HasFlag(KParameterInfo::FlagBoldLabel))
                    label->SetFont(1);
                control->SetBuddyControl(label);
                if (mode == 1)
                {
                    label->SetLayoutRatio(0, label->GetLayoutRatioY());
                    label->SetSaveLayoutRatioFlag(false);
                }
                grid->AttachControl(label);
                grid->AttachControl(control);
            }
            else
            {
                grid->AttachControl(control);
                // Spanning two cells keeps the grid in step: a control without a label uses as
                // many cells as a label and control pair.
                grid->SetHorizontalSpan(control, 2, true);
            }
            break;
        }
        case KParameterInfo::TypeGroup:
        {
            if (current != top)
            {
                current->ComputeMinimalSize();
                // A joining group stays in the previous group's layout and so lands next to it;
                // any other group opens a new layout below.
                if (!p->JoinsGroup(mode))
                {
                    current->SetCollapsableFlag(false);
                    groupLayout = new KLayoutTop(top);
                }
            }
            else
                groupLayout = new KLayoutTop(top);
            // Reached when the first group joins the main container made above: current is not
            // top, yet no group layout exists so far.
            if (groupLayout == nullptr)
                groupLayout = new KLayoutTop(top);
            const bool framed = p->HasFlag(KParameterInfo::FlagFramedGroup);
            auto* group = new KPanel(top, Numbered("Group", i), framed);
            if (framed)
                captionHost = group;
            if (p->JoinsGroup(mode) && current != top)
            {
                current->SetCollapsableFlag(false);
                KList<KControl*> ring;
                ring.Add(group);
                ring.Add(current);
                KControl::LinkCollapseRing(ring);
            }
            group->SetMinimalClientSize(GroupMinimalClientWidth, group->GetMinimalClientHeight());
            // Groups leave control null and skip the common tail of the loop, so the slot, the
            // index, the table entry and the enabled state are all set within this case.
            p->ControlSlot(advanced) = group;
            group->SetCaption(p->name, 1);
            group->SetCollapsableFlag(allGroupsCollapsable_ || p->HasFlag(KParameterInfo::FlagCollapsableGroup));
            groupLayout->AddControl(group);
            if (!framed && p->JoinsGroup(mode))
                new KLayoutOccupyBorder(group, 8, 0, 0, 0);
            const int32_t groupColumns = p->GetColumnCount(mode);
            // Unlike a parameter, a group cannot continue the old grid, because that belongs to
            // another container. With a count of 0 it takes the starting column count.
            grid = new KLayoutGrid(group, groupColumns > 0 ? 2 * groupColumns : startColumns, 0);
            if (p->attached != nullptr)
                if (GroupPresetsBuilder build = groupPresetsBuilder.load())
                    build(group, *p);
            if (p->groupSwitch != nullptr)
            {
                uint8_t* shown = MirrorFor(index, p->groupSwitch);
                auto* enable = new KCaptionButton(KString("enable"), KContentDataRef::FromIcon(EnableIcon, 0), true,
                                                  shown, 0, false);
                enable->OnClick().AddHandler(this, &KPluginParameters::OnGroupEnableClicked);
                group->AddCaptionButton(enable);
                // Button and record share the same mirror byte, so the group's enabled state and
                // the painted button follow one value.
                groupEnables_.Add(GroupEnable{group, shown, enable, index});
            }
            if (!p->help.IsEmpty())
                group->SetHelp(p->help);
            else
                group->SetShowHelp(7);
            KPluginParametersAttachIndex(group, index);
            // Both conditions must hold: the descriptor's enabled flag and, where the group has a
            // switch, a nonzero mirror byte.
            group->SetEnabledFlag(p->HasFlag(KParameterInfo::FlagEnabled) &&
                                  (p->groupSwitch == nullptr || *MirrorFor(index, p->groupSwitch) != 0));
            AddControlEntry(index, group);
            current = group;
            break;
        }
        case KParameterInfo::TypeCommand:
        {
            auto* button = new KButton(current, Numbered("Button", i), KContentDataRef(p->name, NameDisplay));
            button->OnClick().AddHandler(this, &KPluginParameters::OnCommandClicked);
            if (!p->help.IsEmpty())
                button->SetHelp(p->help);
            grid->AttachControl(button);
            grid->SetHorizontalSpan(button, 2, true);
            AddControlEntry(index, button);
            control = button;
            break;
        }
        default: p->ControlSlot(advanced) = nullptr; break;
        }
        // Null for groups, caption switches, unknown types and parameters for which no control was
        // made; their slots were set above.
        if (control == nullptr)
            continue;
        KPluginParametersAttachIndex(control, index);
        control->OnNotify().AddHandler(this, &KPluginParameters::OnControlChanged);
        // Drag begin and end exist on value controls only; command buttons and other kinds report
        // just their changes.
        if (auto* valued = dynamic_cast<KControlValue*>(control))
        {
            valued->OnEditBegin().AddHandler(this, &KPluginParameters::OnEditBegin);
            valued->OnEditEnd().AddHandler(this, &KPluginParameters::OnEditEnd);
        }
        control->Enable(p->HasFlag(KParameterInfo::FlagEnabled));
        p->ControlSlot(advanced) = control;
    }

    // The advanced test also ends the recursion: the panel made here is bound with advanced true,
    // so its own Build makes no further window.
    if (!advanced && hasAdvanced && plugin_ != nullptr)
    {
        auto* panel = new KPluginParameters(nullptr, plugin_->name + KString("Advanced"), true);
        if (advancedPanel_ != nullptr && ownsAdvanced_)
            delete advancedPanel_;
        advancedPanel_ = panel;
        ownsAdvanced_ = true;
        // Set before SetPlugin, so IsRefreshing already answers with the owner's flag while the
        // new panel is being bound.
        panel->ownerPanel_ = this;
        panel->SetControlType(KControlTypeWindow);
        panel->InitWindow(GetRoot(), KString("Advanced settings"), 1, KPoint{0, 0}, 1, 1, 0);
        panel->SetPlugin(plugin_, true);
        // The window was made 1 x 1: it opens as large as its content asks.
        int32_t width = 1, height = 1;
        {
            TreeLock tree(panel, TreeLockExclusive);
            panel->ApplyStyleDefaultSizes();
            panel->ComputeMinimalSizeTree();
            KControl* content = panel->GetContent();
            // The new panel is scrollable, so its own minimal size need not cover its content; the
            // larger of the two is taken, and at least 1.
            width = std::max({panel->GetMinimalWidth(), content->GetMinimalWidth(), 1});
            height = std::max({panel->GetMinimalHeight(), content->GetMinimalHeight(), 1});
        }
        panel->SetSize(width, height);
        // The rectangle's right and bottom are inclusive: a width of 300 gives a right edge of
        // 299.
        panel->SetWindowRect(KRect{0, 0, width - 1, height - 1});
        // Created after the loop, so its layout is added to the top container behind those of the
        // groups.
        auto* button = new KButton(top, KString("AdvancedButton"), KContentDataRef("Advanced settings", NameDisplay));
        button->SetFont(6);
        (new KLayoutTop(top))->AddControl(button);
        button->OnClick().AddHandler(this, &KPluginParameters::OnAdvancedClicked);
    }
}
