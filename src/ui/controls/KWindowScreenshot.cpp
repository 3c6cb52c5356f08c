// The screenshot of a window: its back buffer as a PNG file numbered 00 to 99 in the "Screenshots"
// folder of the product's data folder. The picture is written to a private temporary file first
// and then renamed to the first free number without ever replacing a file: a name that exists (a
// file, a folder or a symbolic link, even a dangling one) is passed over, so nothing outside the
// folder is written through a link and no earlier screenshot is lost.
#include <cerrno>
#include <cstdio>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "graphics/KBitmap.h"
#include "io/KFile.h"
#include "io/KMemoryStream.h"
#include "io/KModule.h"
#include "platform/os/KOSFiles.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KWindowScreenshot.h"
#include "ui/window/KWindowSystem.h"
#include "ui/window/KWindows.h"

namespace
{
constexpr int kScreenshotNumbers = 100;
constexpr int32_t kPlainTextFormat = 24;
constexpr int32_t kWaitCursor = 1;

[[noreturn]] void RaiseNotCreated(const KString& path)
{
    // The file stream's own message for a file it cannot create.
    KRaiseUntranslated(KFormatterRef(KTranslate("File \"{0}\" could not be created. Make sure there is no "
                                                "write-protected file already existing."))
                           .Arg(path)
                           .GetText(),
                       KException::StreamOpen);
}

void SetForcedCursor(KControl& window, int32_t cursor)
{
    if (KWindows* windows = KGetWindows())
        windows->SetForcedCursor(cursor);
    window.RefreshCursor();
}

// Writes the bytes to a new file "<base><nn>.png" in the folder and answers its path.
KString WriteNumberedFile(const KString& folder, const KString& base, const uint8_t* bytes, size_t count)
{
    const std::string folder8 = folder.ToUTF8();
    std::string temporary;
    std::FILE* file = KOS::CreateTemporaryFile(folder8, "." + base.ToUTF8() + ".", temporary);
    if (file == nullptr)
        RaiseNotCreated(KFile::JoinPath(folder, base + "00.png"));
    const bool written = (count == 0 || std::fwrite(bytes, 1, count, file) == count) && std::fflush(file) == 0;
    const bool closed = std::fclose(file) == 0;
    KString last;
    if (written && closed)
    {
        for (int n = 0; n < kScreenshotNumbers; ++n)
        {
            char number[4];
            std::snprintf(number, sizeof number, "%02d", n);
            const KString candidate = KFile::JoinPath(folder, base + KString(number) + ".png");
            last = candidate;
            if (KOS::RenameNoReplace(temporary, candidate.ToUTF8()))
                return candidate;
            if (KOS::LastErrorCode() != EEXIST)
                break;
        }
    }
    KOS::DeleteFile(temporary);
    RaiseNotCreated(last.Length() > 0 ? last : KFile::JoinPath(folder, base + "00.png"));
}
}  // namespace

KString KScreenshotBaseName()
{
    KModule* module = KGetModule();
    KString name = module != nullptr ? module->GetName() : KString();
    // A module named by its library's path gives the file's title.
    if (name.IndexOf(u'/') >= 0 || name.IndexOf(u'\\') >= 0)
        name = KFile::GetFileTitle(KFile::GetFileName(name));
    name.ReplaceNoCase("Kelvane ", "");
    // Never a name that leaves the folder or hides the file.
    name.ReplaceChar(u'/', "_");
    name.ReplaceChar(u'\\', "_");
    while (name.Length() > 0 && name[0] == u'.')
        name = name.Mid(1);
    return name.Length() > 0 ? name : KString("Screenshot");
}

KString KScreenshotFolder()
{
    KString folder = KFile::GetSystemPath(KFile::UserData);
    if (KModule* module = KGetModule())
        if (module->GetDataFolderName().Length() > 0)
            folder = KFile::JoinPath(folder, module->GetDataFolderName());
    return KFile::JoinPath(folder, "Screenshots");
}

void KControl::SaveScreenshot()
{
    SetForcedCursor(*this, kWaitCursor);
    try
    {
        KBitmap bitmap;
        KWindowSystem* system = KGetControlServices().GetWindowSystem();
        if (system == nullptr || !system->CopyWindowBitmap(GetRoot(), bitmap))
            KRaise("The window has no picture to save.");
        KMemoryStream png;
        bitmap.SavePNG(png);
        const KString folder = KScreenshotFolder();
        KFile::CreatePath(folder);
        const auto size = static_cast<size_t>(png.GetSize());
        png.Seek(0, KStream::FromStart);
        WriteNumberedFile(folder, KScreenshotBaseName(), png.GetCurrentData(), size);
    }
    catch (const KException& e)
    {
        KShowErrorDialog(e.GetMessage(), kPlainTextFormat, this, KString());
    }
    SetForcedCursor(*this, -1);
}
