/*
 * Keeps one process-wide handler for load and save in an atomic pointer, and does the parts of the
 * clipboard commands that do not depend on the object's type: fetching and parsing an element, and
 * adding a caption button.
 */
#include "ui/controls/KClipboardManager.h"

#include <atomic>

#include "plugin/KContentData.h"

namespace
{
std::atomic<KClipboardManagerFileHandler> fileHandler{nullptr};
}  // namespace

KClipboardManagerFileHandler KSetClipboardManagerFileHandler(KClipboardManagerFileHandler handler)
{
    return fileHandler.exchange(handler);
}

KClipboardManagerFileHandler KGetClipboardManagerFileHandler() { return fileHandler.load(); }

namespace KClipboardManagerDetail
{

// Data of exactly maxSize bytes still passes; above it the raise comes before Parse, so element is
// untouched.
void ReadElement(uint32_t format, KXMLItem& element, int64_t maxSize)
{
    KMemoryStream stream;
    KClipboardGetStream(format, stream);
    // Outside data: a document far beyond any object's element is refused before it is parsed.
    if (stream.GetSize() > maxSize)
        KRaise(KString("System memory error occured. "), KException::General);
    if (!element.Parse(stream))
        KRaise(KString("The XML does not contain any elements."));
}

KCaptionButton* MakeButton(KControl* owner, const char* name, int32_t icon)
{
    auto* button = new KCaptionButton(KString(name), KContentDataRef::FromIcon(icon), false);
    owner->AddCaptionButton(button);
    return button;
}

}  // namespace KClipboardManagerDetail
