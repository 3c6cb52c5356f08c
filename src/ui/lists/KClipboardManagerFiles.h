#pragma once
// The "load" and "save" of the clipboard managers: a modal file dialog with the manager's one file
// type, then the object's element read from or written to the chosen file. A file that cannot be
// read or written is reported to the user ("Error loading file ...", "Error saving file ...") and
// changes nothing: a failed load leaves the object as it was, a failed save leaves the old file
// and no temporary file beside it.
#include <cstdint>

#include "core/KString.h"
#include "ui/controls/KClipboardManager.h"

class KXMLItem;

namespace KClipboardManagerFiles
{
// The largest file a load reads: far beyond any one object's element, so that a huge or endless
// file (a device, say) is refused before the parser builds a tree of it.
constexpr int64_t MaxFileSize = int64_t(1) << 20;

// [user-interface] The element as an indented "utf-8" document with its declaration, written to a
// temporary file in the path's folder that then replaces the file. Raises KException on failure;
// the old file is then unchanged and the temporary file is gone.
void SaveElement(const KString& path, const KXMLItem& element);

// [user-interface] The file's root element into element. Raises KException when the file cannot be
// opened, is larger than maxSize, or is no complete XML document.
void LoadElement(const KString& path, KXMLItem& element, int64_t maxSize = MaxFileSize);
}  // namespace KClipboardManagerFiles

// [user-interface] The file handler of the managers: the dialog named by the request over its
// owner, with the one filter (the file type name and the extensions), captioned with the request's
// title or "Load" / "Save". True when the element was written (save) or read into the request's
// element (load); false when the user cancelled or the file failed, which was then reported.
bool KRunClipboardManagerFileDialog(KClipboardManagerFileRequest& request);

// [host set-up] Installs KRunClipboardManagerFileDialog as the managers' file handler. The product
// calls it before its first editor opens.
void KInstallClipboardManagerFiles();
