#pragma once
// The help page of a control: its help description (slot 15, and its parents' while it defers to
// them with "useparenthelp") shown as mark-up in a plain help window owned by the control's root.
#include <cstdint>
#include <initializer_list>

#include "core/KString.h"

class KControl;
class KXMLItem;

// The page of a control that has no help at all.
constexpr const char* KNoControlHelpText = "Sorry, no help is defined for this control.";
// The id of the help window a root owns (one per root, reused).
constexpr const char* KControlHelpWindowId = "ControlHelp";

// Fills the description with the control's help (slot 15), then, while the control has
// "useparenthelp", with its parent's, up to the root. A later (outer) control's attribute of the
// same key replaces the earlier one; the "controlitem" lines add up.
void KCollectControlHelp(KControl* control, KXMLItem& description);
// Writes a control class's part of the help description: its name ("controlname"), its description
// ("control") and one "controlitem" line per usage text, each through the translation dictionary.
void KAddControlClassHelp(KXMLItem* element, const char* name, const char* description,
                          std::initializer_list<const char*> items);
// The page as mark-up: the class title, its description, the usage lines and the control's own
// help text; KNoControlHelpText (translated) when the description holds none of them.
KString KMakeControlHelpPage(const KXMLItem& description);
// [user-interface] Shows the help page of the control in the help window of its root. Mode 0
// comes from F1, mode 1 from the caption's Help button; both show the same page.
void KShowControlHelp(int32_t mode, KControl* control);

// How a root shows help (mode 0 from F1, 1 from a caption's Help button). The editors install the
// context help viewer at window set-up; until then, and when null is installed, KShowControlHelp.
using KHelpRequestHandler = void (*)(int32_t mode, KControl* control);
// [user-interface] Answers the handler installed before.
KHelpRequestHandler KSetHelpRequestHandler(KHelpRequestHandler handler);
// What a styled caption's Help button runs for its window. The editors install the documentation
// generator's entry (Ctrl+Alt+Shift writes the window's page, else the help shows); without one
// the button shows the help (mode 1).
using KCaptionHelpHandler = void (*)(KControl* window);
// [user-interface] Answers the handler installed before.
KCaptionHelpHandler KSetCaptionHelpHandler(KCaptionHelpHandler handler);
// [user-interface] The caption Help button of the window was clicked.
void KRunCaptionHelp(KControl* window);

// The standard caption buttons (KControl::HelpFlags bits) that the style shows for the control: its
// help-flags byte less what the window does not allow. Close, Maximize and Minimize only on a root;
// Maximize only when it stretches on both axes, is not collapsed and has no background bitmap;
// Minimize only when no window of its owner chain is hosted; Help only without "useparenthelp".
uint8_t KShownCaptionButtons(const KControl* control);
