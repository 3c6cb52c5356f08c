// The framework's question and error windows as the top-level windows call them. Until the
// dialog classes exist, each call goes to a handler that the host (or a test) installs; without
// one the question answers no and the error is only reported.
#pragma once

#include <cstdint>

#include "core/KString.h"

class KControl;

// The question as mark-up, with the owner, the dialog flags and the caption (empty: "Question").
using KQuestionHandler = bool (*)(const KString& text, KControl* owner, int32_t flags, const KString& caption);
// The message in the text format, with the owner and the caption.
using KErrorDialogHandler = void (*)(const KString& message, int32_t textFormat, KControl* owner,
                                     const KString& caption);

// [user-interface] True when the user answered yes.
bool KAskQuestion(const KString& text, KControl* owner, int32_t flags, const KString& caption);
// [user-interface] Shows the message modally over the owner.
void KShowErrorDialog(const KString& message, int32_t textFormat, KControl* owner, const KString& caption);

// [host set-up] Install handlers (null: the defaults above); the previous one is returned.
KQuestionHandler KSetQuestionHandler(KQuestionHandler handler);
KErrorDialogHandler KSetErrorDialogHandler(KErrorDialogHandler handler);
