/*
 * Builds the menu of a value control's steps and hands the chosen step back to the control.
 * KShowValueMenu gathers each step's content and first word, and those words decide the form.
 * Grouped steps go to a modal window of button columns, which reports the choice as its modal
 * result. Other steps go to a plain menu, which reports it from its close handler. Both forms
 * carry the step's index through the menu and end in ChooseStep.
 */
#include "ui/lists/KValueMenu.h"

#include <algorithm>
#include <string>

#include "core/KStringUtils.h"
#include "plugin/KValue.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlValue.h"
#include "ui/lists/KMenu.h"
#include "ui/lists/KMenuItem.h"
#include "ui/lists/KWindowMenu.h"
#include "ui/window/KWindowSystem.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{
// Two empty words do not match, so steps without a first word cannot form a run.
bool SameWord(const KString& a, const KString& b) { return !a.IsEmpty() && KStringUtils::CompareNoCase(a, b) == 0; }

// The plain menu of a value control: the chosen step reaches the control when the menu closes.
class StepMenu : public KMenu
{
public:
    explicit StepMenu(KControlValue& control) : KMenu(nullptr, KString()), control(control)
    {
        OnClose().AddHandler(this, &StepMenu::OnClosed);
    }
    void OnClosed(KOnNotifyParams*)
    {
        const int32_t command = GetChosenCommand();
        // A negative command means the menu closed without a choice, and the value stays as it is.
        if (command >= 0)
            control.ChooseStep(command);
    }

private:
    // Held by reference, so the control has to outlive the menu.
    KControlValue& control;
};

void ShowGrouped(KControlValue& control, const std::vector<KContentDataRef>& contents,
                 const std::vector<KString>& words)
{
    KString title = control.GetId();
    title += KString("Menu");
    KWindowMenu window(title);
    const std::vector<int32_t> columns = KValueMenuColumns(words);
    KLayoutLeft* column = nullptr;
    // No column has the number -1, so the first step opens the first column.
    int32_t current = -1;
    for (size_t k = 0; k < contents.size(); ++k)
    {
        if (columns[k] != current)
        {
            current = columns[k];
            column = new KLayoutLeft(&window);
        }
        auto* button = new KButton(&window, KString::FromUTF8(std::to_string(k)), contents[k]);
        // The offset sets the choices apart from the window's other modal results; it is taken off
        // again before ChooseStep.
        button->SetModalValue(int32_t(k) + KWindowMenu::FirstChoice);
        column->AttachControl(button);
    }
    {
        // The lock covers the size computation alone and is released at the end of this block,
        // before the modal loop starts.
        KControl::TreeLock guard(&window, KControl::TreeLockExclusive);
        window.ComputeMinimalSizeTree();
    }
    window.SetSize(window.GetMinimalWidth(), window.GetMinimalHeight());
    // Stays at the origin when there is no window system to ask.
    KPoint pointer{0, 0};
    if (KWindowSystem* system = KGetControlServices().GetWindowSystem())
        system->GetCursorPos(pointer);
    window.ShareStyleWith(&control);
    window.MoveToScreenPosition(pointer);
    const int32_t result = window.ShowModal(&control);
    if (KWindowMenu::IsChoice(result))
        control.ChooseStep(result - KWindowMenu::FirstChoice);
}
}  // namespace

KString KValueMenuFirstWord(const KString& text)
{
    if (text.IsEmpty())
        return KString();
    const char16_t first = text[0];
    if (!((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z')))
        return KString();
    const int space = text.IndexOf(u' ');
    // "Saw 1" gives "Saw", a lone "Sine" gives itself, and "1 Saw" has already given the empty
    // word above.
    return space < 0 ? text : text.Mid(0, space);
}

bool KValueMenuIsGrouped(const std::vector<KString>& words)
{
    if (words.size() < 20)
        return false;
    // Four neighbouring pairs in a row with equal first words: five steps share one.
    int32_t run = 0;
    for (size_t k = 1; k < words.size(); ++k)
    {
        // One different neighbour sets the count back to 0, so the equal pairs must be adjacent.
        run = SameWord(words[k], words[k - 1]) ? run + 1 : 0;
        if (run >= 4)
            return true;
    }
    return false;
}

std::vector<int32_t> KValueMenuColumns(const std::vector<KString>& words)
{
    std::vector<int32_t> columns(words.size(), 0);
    int32_t column = 0;
    int32_t members = 0;  // group members counted since the current column started
    const size_t n = words.size();
    for (size_t k = 1; k < n; ++k)
    {
        // Saw, Saw, Sine, Sine, Noise, Off gives the columns 0, 0, 1, 1, 2, 2. Sine and Noise each
        // end a group and move on. Off follows a single step and starts no group, so it shares
        // Noise's column.
        if (SameWord(words[k], words[k - 1]))
            ++members;
        else if (members > 0 || (k + 1 < n && SameWord(words[k], words[k + 1])))
        {
            ++column;
            members = 0;
        }
        columns[k] = column;
    }
    return columns;
}

void KShowValueMenu(KControlValue& control)
{
    KValue* value = control.GetValue();
    if (value == nullptr)
        return;
    const int n = value->GetStepCount();
    std::vector<KContentDataRef> contents;
    std::vector<KString> words;
    // A negative step count reserves nothing, and the loops below do not run.
    contents.reserve(size_t(std::max(n, 0)));
    for (int k = 0; k < n; ++k)
    {
        contents.push_back(value->GetStepContent(k));
        words.push_back(KValueMenuFirstWord(contents.back().GetText()));
    }
    if (KValueMenuIsGrouped(words))
    {
        ShowGrouped(control, contents, words);
        return;
    }
    auto* menu = new StepMenu(control);
    // The command is the step's index, which OnClosed passes to ChooseStep unchanged.
    for (int k = 0; k < n; ++k)
        menu->AddItem(new KMenuItem(contents[size_t(k)], k));
    control.SetValueMenu(menu, true);
    menu->Show(&control);
}

void KInstallValueMenus() { KControlValue::SetValueMenuBuilder(&KShowValueMenu); }
