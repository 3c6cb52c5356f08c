#pragma once
// The menu of all steps of a stepped value control: a plain menu at the pointer, or, for twenty
// steps or more where five neighbours share a first word, a window of buttons in columns, one
// column per run of steps sharing their first word.
#include <cstdint>
#include <vector>

#include "core/KString.h"

class KControlValue;

// The step text's first word: the text up to the first space when it starts with a letter a-z or
// A-Z, else empty (steps starting with a digit never group).
KString KValueMenuFirstWord(const KString& text);
// Whether the steps are laid out in columns: at least 20 of them, and five consecutive steps with
// the same non-empty first word (compared without regard to case).
bool KValueMenuIsGrouped(const std::vector<KString>& firstWords);
// The column of each step in the grouped layout.
std::vector<int32_t> KValueMenuColumns(const std::vector<KString>& firstWords);

// [user-interface] Opens the control's value menu (ShowValueMenu's body).
void KShowValueMenu(KControlValue& control);
// [host set-up] Makes ShowValueMenu of every value control open these menus.
void KInstallValueMenus();
