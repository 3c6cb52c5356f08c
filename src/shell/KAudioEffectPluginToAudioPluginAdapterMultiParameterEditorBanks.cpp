// The multiparameter editor's Banks page: the bank columns with their value buttons and highlight,
// the bank commands and the handlers bound to them.
#include <vector>

#include "core/KSharedRandom.h"
#include "io/KXMLItem.h"
#include "shell/KAdapterMultiParameter.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditor.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapterMultiParameterEditorSupport.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KColorBox.h"
#include "ui/controls/KEditTextDialog.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KScroller.h"
#include "ui/controls/KTracker.h"
#include "ui/controls/KValueButton.h"
#include "ui/lists/KMenu.h"
#include "ui/window/layout/KLayoutClient.h"
#include "ui/window/layout/KLayoutGrid.h"
#include "ui/window/layout/KLayoutOccupyBorder.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyleNames.h"

using namespace KMultiParameterEditorSupport;
using Adapter = KAudioEffectPluginToAudioPluginAdapter;

namespace
{
// The bank boxes' highlight: this colour over the opaque black box, the level its opacity.
constexpr KColor BoxColour = 0xFF000000u;
constexpr KColor HighlightColour = 0xFFFF8C00u;

// Blends the two colours channel by channel, with level running from 0 (plain box) to 255 (full
// highlight). The 127 rounds the division by 255 to the nearest value. Level 128 gives red (255 *
// 128 + 127) / 255 = 128 and green (140 * 128 + 127) / 255 = 70, so 0xFF804600. The result stays
// opaque whatever the level, since the alpha byte is set separately.
KColor BoxColourAt(int32_t level)
{
    const auto mix = [&](int shift) {
        const uint32_t low = (BoxColour >> shift) & 0xFF, high = (HighlightColour >> shift) & 0xFF;
        return ((low * uint32_t(255 - level) + high * uint32_t(level) + 127) / 255) << shift;
    };
    return 0xFF000000u | mix(16) | mix(8) | mix(0);
}

KContentDataRef IconAndText(int32_t icon, const char* text)
{
    KContentDataRef content(Tr(text), KContentData::DefaultTextFormat);
    content.Edit().SetIcon(icon);
    return content;
}

}  // namespace

// ---------------------------------------------------------------- construction

void Editor::BuildBankPage(KContainer* page)
{
    // The handler is shared with the other per-target fields, so the control's id decides which
    // field of the selected target an edit goes to.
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
    // The tracker edits shownBankCount_, the window's own copy. The multiparameter gets the number
    // only in OnBanksChanged, under the processing lock.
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
    // Slot 0 of the tag carries the direction that OnSort reads back: 0 here for ascending, 1 on
    // the other button for descending.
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
    // This layout has to exist before the loop, because BuildBankColumn adds its column to the
    // parent's first layout.
    new KLayoutHorizontal(client);
    // Every possible column is made up front, whatever the current number of banks. A change of
    // that number then only has to show or hide columns, and the per-bank arrays hold no null once
    // the page is built.
    for (int32_t b = 0; b < BankCount; ++b)
        BuildBankColumn(client, b);
}

// Builds one column from top to bottom: the numbered colour box, the four command buttons, a
// spacer and an empty panel for the value buttons. The index b is zero-based, while the captions
// and ids show b + 1.
void Editor::BuildBankColumn(KControl* parent, int32_t b)
{
    auto* column = new KContainer(parent, Number(b + 1));
    parent->GetLayouts()[0]->AddControl(column);
    auto* layout = new KLayoutVertical(column);
    KContentDataRef number(Number(b + 1), KContentData::DefaultTextFormat);
    number.Edit().textColor = 0xFFFFFFFFu;
    auto* box = new KColorBox(column, Number(b + 1), number, true);
    // This is the colour of level 0, which highlightLevels_ also starts with. The two must agree,
    // because HighlightBanks repaints a box only when its level differs from the stored one.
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
        // The handlers are shared by all columns. This tag is how BankOf finds the column a click
        // came from.
        SetTag(button, 0, b);
        layout->AddControl(button);
    }
    layout->AddControl(new KSpacer(column, KString("values"), 4, 4));
    // The panel's children are addressed by target index in GetBankValueText and
    // EnterBankValueText, so the value buttons must be added in target order.
    auto* values = new KContainer(column, KString("values"));
    new KLayoutVertical(values);
    layout->AddControl(values);
    bankColumns_[b] = column;
    bankBoxes_[b] = box;
    bankValuePanels_[b] = values;
}

// ---------------------------------------------------------------- refreshing

void Editor::HighlightBanks()
{
    KMultiParameter& multi = *multiParameter_;
    // A target list that changed behind the window (a load or a reorder made new records) is read
    // again before anything looks at the old ones.
    bool same = true;
    {
        // Only addresses are compared, and no old record is dereferenced, since it may already be
        // gone. The size test comes first and keeps shownTargets_[t] within range in the loop,
        // which stops at the first difference.
        KScopedLock hold(KGetMultiParameterLock());
        same = static_cast<int32_t>(shownTargets_.size()) == multi.GetTargetCount();
        for (int32_t t = 0; same && t < multi.GetTargetCount(); ++t)
            same = shownTargets_[t] == multi.targets[t].get();
    }
    if (!same)
    {
        // The block above has released the multiparameter lock by now; RefreshTargets takes it
        // itself.
        RefreshTargets();
        return;
    }
    // Live takes the processing lock, which must not be requested while the multiparameter lock is
    // held, so it is called only after that block has ended.
    const LiveSettings live = Live();
    if (live.mode != KMultiParameter::BanksMode)
        return;
    const int32_t count = live.bankCount;
    // Maps the value onto the bank axis: c is the bank at or below the position and d the share of
    // the next one, scaled to 255. With 4 banks and value 0.5, x = 1.5, c = 1 and d = floor(127.5
    // + 0.5) = 128, so bank 1 gets level 127 and bank 2 gets 128. At value 1, x = 3 and d = 0, so
    // the last bank is fully lit and no neighbour is needed.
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
        // The value can change often, so a box whose level stays the same is not touched.
        if (level == highlightLevels_[b])
            continue;
        highlightLevels_[b] = level;
        bankBoxes_[b]->SetOwnColor(BoxColourAt(level));
    }
}

// Copies the stored bank values into the value buttons' own variables and redraws them. Call it
// with no multiparameter lock held: HighlightBanks goes on to take the processing lock, which
// comes first in the lock order.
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
                        // A button may outlive its target when the list got shorter behind the
                        // window. It then keeps its old copy until the columns are rebuilt.
                        if (tag.target < multi.GetTargetCount())
                            value->variable.Set(multi.targets[tag.target]->banks[tag.bank]);
                    }
                    button->Actualise();
                    button->Invalidate();
                }
    // This comes after the loop because it can end in RefreshTargets, which renews the value
    // columns the loop walks through.
    HighlightBanks();
    RefreshStrip();
}

// The check is against the columns that exist, not the number of banks in use. Commands that
// depend on the latter compare with Live().bankCount themselves.
int32_t Editor::BankOf(const KObject* sender)
{
    const int32_t bank = TagOf(sender, 0);
    return bank >= 0 && bank < BankCount ? bank : -1;
}

// Returns an empty string for a bank or target outside the columns, and for a child that is not a
// value button or has no value.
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
        // Builds the event a typed entry would produce and hands it to the button, so the text
        // takes the same path through the converter as user input. Indexes out of range are
        // ignored.
        KOnStringParams entered;
        entered.sender = button;
        entered.text = text;
        button->OnValueEntered(&entered);
    }
}

// ---------------------------------------------------------------- commands

void Editor::LoadBank(int32_t bank)
{
    KMultiParameter& multi = *multiParameter_;
    const int32_t count = Live().bankCount;
    // This also stops the -1 that BankOf gives for a sender without a bank tag.
    if (bank < 0 || bank >= count)
        return;
    {
        KScopedLock processing(adapter_->processingLock);
        // Banks sit evenly spaced on the value range: bank 2 of 5 is 2 / 4 = 0.5, which
        // HighlightBanks maps back to exactly column 2. Setting and applying share one hold of the
        // lock, so no other holder sees the new value with the targets still at the old one.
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

// Randomises the whole adapter, captures the result in one bank, then puts the rest back. The
// order matters: the settings are restored before the multiparameter's "after" state, so that the
// restored settings cannot overwrite the newly filled bank. At the end the value moves to that
// bank, so the targets take its random values.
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
        // The second argument gives the direction: 1 writes the state into the item, 0 reads it
        // back from the item.
        KXMLStorage context(&settings, 1);
        adapter_->StoreSettings(context);
    }
    {
        KXMLStorage context(&before, 1);
        multi.Store(context);
    }
    const int32_t candidates = adapter_->GenerateRandomSettingsSmart();
    // The full randomisation runs when the smart one reports no candidates, and otherwise with a
    // chance of about one in candidates: with 4 candidates, one time in four. Testing for zero or
    // less first also keeps the modulo from dividing by zero.
    if (candidates <= 0 || (KSharedRandom::Advance() >> 16) % uint32_t(candidates) == 0)
        adapter_->GenerateRandomSettings(1.0);
    {
        KXMLStorage context(&before, 0);
        // Randomising may have altered the multiparameter too, so its targets and banks are put
        // back before the bank is taken. The adapter's parameters still hold their random values
        // at this point.
        multi.Store(context);
    }
    {
        KScopedLock processing(adapter_->processingLock);
        // Stores the parameters' current, random values in the bank; the snapshot that follows
        // therefore contains the old multiparameter with just this bank changed.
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
    // Loading makes new target records, so the list and columns are rebuilt here; re-reading the
    // buttons as BanksChanged does would not be enough.
    RefreshTargets();
    RefreshStrip();
}

void Editor::SortBanks(bool descending)
{
    KMultiParameter& multi = *multiParameter_;
    // Read before the multiparameter lock is taken, because Live needs the processing lock.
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
        // Each row holds one bank's values for all targets, so a bank moves as a whole. If the
        // selected target has 0.8, 0.2, 0.5 and another has 1, 2, 3, ascending order gives 0.2,
        // 0.5, 0.8 and 2, 3, 1. The rows are copies, so writing back cannot overwrite a value
        // still to be read. Banks beyond the count in use are left alone.
        std::vector<Row> rows(count);
        for (int32_t r = 0; r < count; ++r)
        {
            // Negating the key lets one ascending comparison serve both directions. Banks with
            // equal keys keep their order either way, as the sort is stable.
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
    // The position now lies between different bank values, so the targets must follow again. This
    // waits until the multiparameter lock is released, since ApplyValue takes the processing lock.
    ApplyValue();
    BanksChanged();
}

void Editor::ReverseBanks()
{
    KMultiParameter& multi = *multiParameter_;
    const int32_t count = Live().bankCount;
    {
        KScopedLock hold(KGetMultiParameterLock());
        // Only the banks in use are mirrored: with a count of 3, stored values 1, 2, 3, 4 become
        // 3, 2, 1, 4.
        for (auto& target : multi.targets)
            std::reverse(target->banks.begin(), target->banks.begin() + count);
    }
    ApplyValue();
    BanksChanged();
}

// ---------------------------------------------------------------- handlers

void Editor::OnBanksChanged(KOnNotifyParams*)
{
    {
        // The control has already written shownBankCount_; this publishes it to the threads that
        // read the multiparameter. The bank values themselves are untouched, so only the visible
        // columns need updating afterwards.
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
    // Guard is not used here, because a KException must first be checked against replaced() and
    // the columns refreshed before its message is shown.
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
        // Any other exception is reported and swallowed; control then continues to the replaced()
        // check below.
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
    // A sender without a valid bank tag stops here. OnLoad and OnRandom can pass -1 on, as
    // LoadBank and RandomBank reject it.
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
        // The choice arrives later, in OnProcessMenuClosed, so the source bank and the menu are
        // kept in members rather than in locals.
        processBank_ = bank;
        processMenu_.reset();
        auto menu = std::make_unique<KMenu>(nullptr, KString("PresetProcessMenu"));
        const int32_t count = Live().bankCount;
        for (int32_t k = 0; k < count; ++k)
        {
            // The item's command is the zero-based destination bank, while its caption counts from
            // 1: "Move to bank 3" carries command 2. The source bank's own item is disabled.
            auto* item = new KMenuItem(Tr("Move to bank ") + Number(k + 1), KMenuItem::NoIcon, k);
            item->SetEnabled(k != bank);
            menu->AddItem(item);
        }
        menu->OnClose().AddHandler(this, &Editor::OnProcessMenuClosed);
        processMenu_ = std::move(menu);
        KControl* at = anchor != nullptr ? anchor : this;
        const KPoint origin = at->GetScreenOrigin();
        // The menu's top left corner goes to the bottom left corner of the clicked button.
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
    // The menu was closed without a choice, so the banks stay as they are.
    if (command == KMenuCore::NoCommand)
        return;
    Guard([&] {
        multiParameter_->MoveToBank(processBank_, command);
        BanksChanged();
    });
}

// Takes an edit from a value button's own copy into the bank it stands for. The button already
// shows the new value, so the columns are not re-read; only the targets have to follow.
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
        // The target this button was made for no longer exists in the list, so the edit is dropped
        // and nothing is applied.
        if (tag.target >= multi.GetTargetCount())
            return;
        multi.targets[tag.target]->banks[tag.bank] = value->variable.Value();
    }
    ApplyValue();
}
