/*
 * Keeps one process-wide question handler and one error handler, and passes each call to the
 * installed one or to a fallback.
 */
#include "ui/controls/KFrameworkDialogs.h"

#include <atomic>

#include "core/KException.h"

namespace
{
std::atomic<KQuestionHandler> questionHandler{nullptr};
std::atomic<KErrorDialogHandler> errorHandler{nullptr};
}  // namespace

bool KAskQuestion(const KString& text, KControl* owner, int32_t flags, const KString& caption)
{
    // The pointer is loaded once, so the null test and the call use the same handler even when
    // another thread swaps it in between.
    if (KQuestionHandler handler = questionHandler.load())
        return handler(text, owner, flags, caption);
    return false;
}

void KShowErrorDialog(const KString& message, int32_t textFormat, KControl* owner, const KString& caption)
{
    if (KErrorDialogHandler handler = errorHandler.load())
    {
        handler(message, textFormat, owner, caption);
        return;
    }
    KReportSystemException(message);
}

KQuestionHandler KSetQuestionHandler(KQuestionHandler handler) { return questionHandler.exchange(handler); }

KErrorDialogHandler KSetErrorDialogHandler(KErrorDialogHandler handler) { return errorHandler.exchange(handler); }
