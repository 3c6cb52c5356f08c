#include "ui/window/style/KStyleSources.h"

#include "core/KException.h"
#include "core/KLock.h"
#include "core/KNumeric.h"
#include "graphics/KKeywordParsers.h"
#include "io/KFile.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "io/KStdFileStream.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "platform/os/KOSLibrary.h"
#include "ui/controls/KControl.h"
#include "ui/window/KWindows.h"
#include "ui/window/style/KBaseStyle.h"
#include "ui/window/style/KStyleConfigurator.h"

namespace
{

KString MainColorName(int32_t index)
{
    const char name[] = {'m', 'a', 'i', 'n', 'c', 'o', 'l', 'o', 'r', char('0' + index), 0};
    return KString::FromUTF8(name);
}

// The window manager's module is the library's one module; asking for it directly also serves a
// style read before (or without) a window manager.
KModule* ModuleOf(KStyle&) { return KGetModule(); }

bool IsPlainFile(const KString& path)
{
    const std::string os = path.ToUTF8();
    return KOS::FileExists(os) && !KOS::IsDirectory(os);
}

}  // namespace

// ---------------------------------------------------------------- where the pack comes from

void KLoadStyleResource(KStyle& style)
{
    try
    {
        KModule* module = ModuleOf(style);
        if (module == nullptr)
            KRaiseUntranslated(KString("Cannot find requested resource (kstyle)."));
        // The entry's streams are shared by every style that reads the built-in pack.
        static KLock readLock;
        KScopedLock hold(readLock);
        KResource* resource = module->GetResources().GetResource(KString("kstyle"));
        KStream& stream = resource->OpenStream(100);
        try
        {
            style.LoadResource(stream);
        }
        catch (...)
        {
            if (resource->IsCompressed())
                resource->GetZlibStream().End();
            throw;
        }
        if (resource->IsCompressed())
            resource->GetZlibStream().End();
    }
    catch (const KException&)
    {
        KFindStyleFile(style);
    }
}

KString KStyleModuleFile(KStyle& style)
{
    if (KModule* module = ModuleOf(style))
        if (!module->GetName().IsEmpty())
            return module->GetName();
    return KFile::NormalizePath(KString::FromUTF8(KOS::OwnLibraryPath().c_str()));
}

void KFindStyleFile(KStyle& style) { KFindStyleFileIn(style, KExtractFilePath(KStyleModuleFile(style))); }

void KFindStyleFileIn(KStyle& style, const KString& folder)
{
    // An empty folder would make the name relative, and so a file of the current folder.
    if (!folder.IsEmpty())
    {
        const KString path = KFile::JoinPath(folder, KString(KStyleFileName));
        if (IsPlainFile(path))
        {
            KStdFileStream stream(path, KStdFileStream::ReadOnly);
            style.LoadResource(stream);
            return;
        }
    }
    KRaise(KString("No style definition has been found."));
}

// ---------------------------------------------------------------- the base style's settings

KString KBaseStyle::GetStyleFolder()
{
    const KString own = KStyle::GetStyleFolder();
    if (!own.IsEmpty())
        return own;
    return KFile::JoinPath(KFile::GetSystemPath(KFile::Data), KString("KStyles"));
}

void KBaseStyle::LoadSettings(KXMLItem& settings)
{
    // The settings come before the first definition is read, so there may be no pack yet.
    if (!HasResources())
        KLoadStyleResource(*this);
    KXMLItem& root = GetResources()->GetTable();
    for (int32_t i = 0; i < 4; ++i)
    {
        const KString name = MainColorName(i);
        if (settings.HasAttribute(name))
            root.SetAttribute(name, settings.GetAttribute());
    }
    // An absent factor resets the definition's to 1.
    root.SetAttributeDouble(KString("ResizeX"), settings.GetAttributeDoubleOrDefault(KString("ResizeX"), 1.0));
    root.SetAttributeDouble(KString("ResizeY"), settings.GetAttributeDoubleOrDefault(KString("ResizeY"), 1.0));
}

void KBaseStyle::SaveSettings(KXMLItem& settings)
{
    KXMLItem& root = GetResources()->GetTable();
    for (int32_t i = 0; i < 4; ++i)
    {
        const KString name = MainColorName(i);
        settings.SetAttribute(name, root.GetRequiredAttribute(name));
    }
    settings.SetAttributeDouble(KString("ResizeX"), resizeX);
    settings.SetAttributeDouble(KString("ResizeY"), resizeY);
}

bool KBaseStyle::Configure(KControl* owner)
{
    // The window lives in the presets layer, which installs it; without it nothing was changed.
    if (KBaseStyleConfigurator configurator = KGetBaseStyleConfigurator())
        return configurator(*this, owner);
    return false;
}

// ---------------------------------------------------------------- apply actions

void KRepaintControlsOfStyle(const std::vector<KControl*>& roots, KStyle* defaultStyle, KStyle* style)
{
    if (style == nullptr)
        style = defaultStyle;
    if (style == nullptr)
        return;
    for (KControl* root : roots)
    {
        if (root == nullptr)
            continue;
        KStyle* own = root->GetOwnStyle();
        if ((own != nullptr ? own : defaultStyle) == style)
            root->Refresh();
    }
}

void KRepaintControlsOfStyle(KWindows* windows, KStyle* style)
{
    if (windows == nullptr)
        return;
    KRepaintControlsOfStyle(windows->GetRootWindows(), windows->GetDefaultStyle(), style);
}

void KApplyBaseStyleSettings(KWindows* windows, KBaseStyle& style, KXMLItem& settings, bool& accepted)
{
    style.LoadSettings(settings);
    style.ReadDefinition(windows);
    accepted = true;
    KRepaintControlsOfStyle(windows, &style);
}

void KApplyStyleMainColors(KWindows* windows, KBaseStyle& style, bool& accepted)
{
    KXMLItem& root = style.GetResources()->GetTable();
    for (int32_t i = 0; i < 4; ++i)
        root.SetAttribute(MainColorName(i), KColorToHexText(style.GetMainColor(i)));
    style.ReadDefinition(windows);
    accepted = true;
    KRepaintControlsOfStyle(windows, &style);
}
