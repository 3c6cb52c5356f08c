// The clipboard managers' "load" and "save": the file dialog, reading and writing the element.
#include "ui/lists/KClipboardManagerFiles.h"

#include <algorithm>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "io/KFile.h"
#include "io/KFileEnumerator.h"
#include "io/KMemoryStream.h"
#include "io/KStdFileStream.h"
#include "io/KXMLItem.h"
#include "ui/lists/KFileDialog.h"
#include "ui/lists/KFileFilter.h"
#include "ui/lists/KFileSelector.h"
#include "ui/lists/KMessageDialogWindow.h"

namespace
{
KString Translated(const char* text) { return KTranslate(KString::FromLiteral(text)); }

KContentDataRef PlainText(const KString& text) { return KContentDataRef(text, KContentData::DefaultTextFormat); }

bool IsFullPath(const KString& path) { return path.Length() > 0 && path.CharAt(0) == '/'; }

// True when a segment of the path begins with "." (the dialog shows no such folder).
bool HasHiddenSegment(const KString& path)
{
    for (int slash = path.IndexOf('/'); slash >= 0; slash = path.IndexOf('/', slash + 1))
        if (slash + 1 < path.Length() && path.CharAt(slash + 1) == '.')
            return true;
    return false;
}

// Where the dialog starts before its remembered folder (if any) takes over: the user's documents,
// else the home folder; empty when neither is a folder the dialog can enter.
KString StartFolder()
{
    for (int kind : {KFile::UserDocuments, KFile::User})
    {
        try
        {
            const KString folder = KFile::GetSystemPath(kind);
            // The dialog refuses folders below a hidden one; asking would put up its error message.
            if (!HasHiddenSegment(folder) && KFile::DirectoryExists(folder))
                return folder;
        }
        catch (const KException&)
        {
        }
    }
    return KString();
}

void ReportFailure(const char* format, const KString& path, KControl* owner)
{
    const KString message = KFormatterRef(Translated(format)).Arg(KFileNameForDisplay(path)).GetText();
    KShowErrorDialog(PlainText(message), owner, KString());
}
}  // namespace

namespace KClipboardManagerFiles
{

void SaveElement(const KString& path, const KXMLItem& element)
{
    if (!IsFullPath(path))
        KRaise(KString("A file to save to needs a full path."), KException::StreamOpen);
    element.SaveToFile(path, false, KString::FromLiteral("utf-8"));
}

void LoadElement(const KString& path, KXMLItem& element, int64_t maxSize)
{
    if (!IsFullPath(path))
        KRaise(KString("A file to load needs a full path."), KException::StreamOpen);
    KStdFileStream file(path, KStdFileStream::FlagRead);
    // Read into memory with a bound, whatever size the file claims: a device or a growing file
    // must not keep the editor reading.
    KMemoryStream data;
    char buffer[16384];
    int64_t total = 0;
    for (;;)
    {
        const int32_t got = file.Read(buffer, int32_t(sizeof buffer));
        if (got <= 0)
            break;
        total += got;
        if (total > maxSize)
            KRaise(KString("The file is too large."), KException::StreamData);
        data.Write(buffer, got);
    }
    file.Close();
    data.Seek(0, KStream::FromStart);
    KXMLItem read;
    // The whole document: a file cut short is damaged, not a smaller object.
    if (!read.Parse(data, true))
        KRaise(KString("The XML does not contain any elements."));
    element.Assign(read);
}

}  // namespace KClipboardManagerFiles

bool KRunClipboardManagerFileDialog(KClipboardManagerFileRequest& request)
{
    if (request.element == nullptr)
        return false;
    KFileFilterList filters;
    filters.Add(new KFileFilter(request.fileTypeName,
                                KString::FromUTF8(request.extensions != nullptr ? request.extensions : "")));
    const KString title = !request.title.IsEmpty() ? request.title : Translated(request.save ? "Save" : "Load");
    KString path;
    {
        KFileDialog dialog(request.dialogName, request.save, PlainText(title), &filters, KString(),
                           KFileSelector::DefaultOptions);
        // Not fixed: the folder the dialog remembers from its last use replaces it.
        if (const KString start = StartFolder(); !start.IsEmpty())
            dialog.SetPath(start, false);
        if (dialog.ShowModal(request.owner) != 1)
            return false;
        path = dialog.GetSelectedPath();
    }
    try
    {
        if (request.save)
            KClipboardManagerFiles::SaveElement(path, *request.element);
        else
            KClipboardManagerFiles::LoadElement(path, *request.element);
        return true;
    }
    catch (const KException&)
    {
        ReportFailure(request.save ? "Error saving file \"{0}\"." : "Error loading file \"{0}\".", path, request.owner);
        return false;
    }
}

void KInstallClipboardManagerFiles() { KSetClipboardManagerFileHandler(&KRunClipboardManagerFileDialog); }
