#include "ui/window/style/KStyleSettingsFile.h"

#include <cmath>

#include "core/KException.h"
#include "io/KFile.h"
#include "io/KModule.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"

namespace
{

enum class ReadResult
{
    Missing,
    Loaded,
    Unreadable,
};

// A file of no bytes holds nothing to lose: it reads as missing.
ReadResult Read(const KString& path, KXMLItem& parsed, KString& reason)
{
    const std::string os = path.ToUTF8();
    if (!KOS::FileExists(os))
        return ReadResult::Missing;
    if (KOS::IsDirectory(os))
    {
        reason = "It is a folder.";
        return ReadResult::Unreadable;
    }
    if (KOS::FileSize(os) == 0)
        return ReadResult::Missing;
    try
    {
        if (!parsed.LoadFromFile(path))
        {
            reason = "It holds no XML element.";
            return ReadResult::Unreadable;
        }
    }
    catch (const KException& e)
    {
        reason = e.GetMessage();
        return ReadResult::Unreadable;
    }
    return ReadResult::Loaded;
}

KString Quoted(const char* before, const KString& path, const char* after)
{
    KString text(before);
    text.Append(path);
    text.Append(after);
    return text;
}

}  // namespace

KString KStyleSettingsFile::GetDefaultPath()
{
    KString folder = KFile::GetSystemPath(KFile::UserData);
    if (KModule* module = KGetModule())
        if (module->GetDataFolderName().Length() > 0)
            folder = KFile::JoinPath(folder, module->GetDataFolderName());
    return KFile::JoinPath(folder, KString(FileName));
}

void KStyleSettingsFile::SetDefaults(KXMLItem& settings)
{
    settings.Clear();
    settings.SetName(KString(RootName));
    settings.SetAttribute(KString("Style"), KString("Default (light)"));
    settings.SetAttribute(KString("maincolor0"), KString("F9A002B6"));
    settings.SetAttribute(KString("maincolor1"), KString("F9A002FF"));
    settings.SetAttribute(KString("maincolor2"), KString("E7DE81DC"));
    settings.SetAttribute(KString("maincolor3"), KString("2CE312FF"));
}

bool KStyleSettingsFile::Load(const KString& path, KXMLItem& settings, KString* reason)
{
    KXMLItem parsed;
    KString why;
    const ReadResult result = Read(path, parsed, why);
    if (result == ReadResult::Loaded)
    {
        settings.Assign(parsed);
        return true;
    }
    SetDefaults(settings);
    if (result == ReadResult::Unreadable)
    {
        KString text = Quoted("Style settings file \"", path, "\" could not be used; it is kept as it is. ");
        text.Append(why);
        KReportSystemException(text);
        if (reason)
            *reason = why;
    }
    return false;
}

void KStyleSettingsFile::Save(const KString& path, KXMLItem& settings)
{
    KXMLItem existing;
    KString why;
    if (Read(path, existing, why) == ReadResult::Unreadable)
    {
        KString text = Quoted("Style settings file \"", path, "\" could not be read and is kept unchanged. ");
        text.Append(why);
        KRaiseUntranslated(text, KException::StreamOpen);
    }
    const KString folder = KExtractFilePath(path);
    if (!folder.IsEmpty() && !KFile::DirectoryExists(folder))
        KFile::CreatePath(folder);
    settings.SetName(KString(RootName));
    settings.SaveToFile(path, false, KString("utf-8"));
}

void KStyleSettingsFile::DropUnusableFactors(KXMLItem& settings)
{
    for (const char* name : {"ResizeX", "ResizeY"})
    {
        const KString key(name);
        if (!settings.HasAttribute(key))
            continue;
        const double factor = settings.GetAttributeDoubleOrDefault(key, 0.0);
        if (std::isfinite(factor) && factor > 0.0)
            continue;
        KString text("Style settings: the factor ");
        text.Append(key);
        text.Append(KString(" cannot be used; 1 stands for it."));
        KReportSystemException(text);
        settings.RemoveAttribute(key);
    }
}
