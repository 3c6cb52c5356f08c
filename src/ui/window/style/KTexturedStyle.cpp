// KTexturedStyle: construction, description, the style folder and the choice of the style file.
#include "ui/window/style/KTexturedStyle.h"

#include <algorithm>

#include "core/KException.h"
#include "core/KStringList.h"
#include "core/KStringUtils.h"
#include "io/KFile.h"
#include "io/KFileEnumerator.h"
#include "io/KStdFileStream.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "ui/window/style/KStyleConfigurator.h"
#include "ui/window/style/KStyleSettingsFile.h"

namespace
{
bool IsFile(const KString& path)
{
    const std::string os = path.ToUTF8();
    return KOS::FileExists(os) && !KOS::IsDirectory(os);
}

// A style name is a plain file title: anything that could leave the style folder is refused.
bool IsPlainStyleName(const KString& name)
{
    if (name.IsEmpty() || name.IndexOf(u'.') == 0)
        return false;
    // Two dots are refused anywhere, so a title such as "a..b" fails too. A refused name raises
    // nothing; LoadStyleFile goes on with the default style.
    return name.IndexOf(u'/') < 0 && name.IndexOf(u'\\') < 0 && name.FindNoCase(KString("..")) < 0;
}
}  // namespace

KTexturedStyle::KTexturedStyle() = default;

KTexturedStyle::~KTexturedStyle() = default;

void KTexturedStyle::GetDescription(KStyleDescription& description)
{
    description.first = 0;
    description.second = 1;
    description.className = KString("KTexturedStyle");
    description.description = KString("Universal textured style using XML definition");
    description.authorship = KString("KOrvanta window system");
}

// Tries the folder set on the style, then the user's folder if it exists, then the shared one. The
// last is returned without an existence check, so LoadStyleFile has to cope with a missing folder.
KString KTexturedStyle::GetStyleFolder()
{
    const KString own = KStyle::GetStyleFolder();
    if (!own.IsEmpty())
        return own;
    try
    {
        const KString user = KFile::JoinPath(KFile::GetSystemPath(KFile::UserData), KString(StyleFolderName));
        if (KFile::DirectoryExists(user))
            return user;
    }
    catch (const KException&)
    {
        // No user folder can be known (no home): the shared one is the only choice.
    }
    return KFile::JoinPath(KFile::GetSystemPath(KFile::Data), KString(StyleFolderName));
}

// Looks for the named style, then the default one, then the first usable file in the folder, and
// raises KException if there is none. The name follows the path at each step, because it is what
// SaveSettings later writes.
void KTexturedStyle::LoadStyleFile(KXMLItem& settings)
{
    KString name = settings.GetAttributeOrDefault(KString("Style"), KString());
    if (name.IsEmpty())
        name = defaultStyleName;
    const KString folder = GetStyleFolder();
    const KString extension = KFile::MakeExtension(KString(StyleFileExtension));
    KString path;
    if (IsPlainStyleName(name))
        path = KFile::JoinPath(folder, name + extension);
    // An empty path means that the name was refused above.
    if (path.IsEmpty() || !IsFile(path))
    {
        name = defaultStyleName;
        path = KFile::JoinPath(folder, name + extension);
    }
    if (!IsFile(path))
    {
        KStringList files;
        if (KFile::DirectoryExists(folder) && !folder.IsEmpty())
        {
            KFileExtensionFilter filter;
            filter.AddGroup(KString(StyleFileExtension));
            KFile::FindFilesRecursive(false, true, folder, KString(), false, files, &filter);
            // Sorting keeps the choice independent of the order in which the file system lists the
            // files.
            files.Sort();
        }
        // Only regular files: a folder or a dangling link named like a style cannot be loaded.
        KString chosen;
        for (int i = 0; i < files.Count() && chosen.IsEmpty(); ++i)
        {
            if (IsFile(KFile::JoinPath(folder, files[i])))
                chosen = files[i];
        }
        if (chosen.IsEmpty())
            throw KException(KTranslate(KString("No styles are available. Please reinstall the software.")));
        name = KFile::GetFileTitle(chosen);
        path = KFile::JoinPath(folder, chosen);
    }

    KStdFileStream stream(path, KStdFileStream::ReadOnly);
    LoadResource(stream);
    // Set only once the pack has loaded, so a failing file leaves the previous name in place. The
    // base settings come last, when the pack's resources are there.
    currentStyleName = name;
    KBaseStyle::LoadSettings(settings);
}

void KTexturedStyle::LoadSettings(KXMLItem& settings)
{
    // Kept before anything can fail, because FallBackToBuiltInPack reads this copy. The argument
    // must not be the old lastSettings object, which is destroyed here before the copy is made.
    lastSettings = std::make_unique<KXMLItem>();
    lastSettings->Assign(settings);
    if (!builtInFallback)
    {
        // Without the fallback, a failure goes straight to the caller and usingBuiltInPack keeps
        // its value.
        LoadStyleFile(settings);
        usingBuiltInPack = false;
        return;
    }
    try
    {
        LoadStyleFile(settings);
        usingBuiltInPack = false;
    }
    catch (const KException& e)
    {
        FallBackToBuiltInPack(e);
    }
}

void KTexturedStyle::FallBackToBuiltInPack(const KException& failure)
{
    KShowSystemWarning(failure.GetMessage());
    // The failed file's pack goes; the base settings then load the built-in one.
    SetResources(nullptr);
    currentStyleName = KString();
    usingBuiltInPack = true;
    KXMLItem settings;
    if (lastSettings != nullptr)
        settings.Assign(*lastSettings);
    // The base version is called by name, since this class's LoadSettings would try the style file
    // again. An exception raised here is not caught.
    KBaseStyle::LoadSettings(settings);
}

void KTexturedStyle::SaveSettings(KXMLItem& settings)
{
    // Comes first so that the Style attribute set or removed below has the last word.
    KBaseStyle::SaveSettings(settings);
    // The built-in pack has no file to name: the next start chooses again.
    if (usingBuiltInPack)
        settings.RemoveAttribute(KString("Style"));
    else
        settings.SetAttribute(KString("Style"), currentStyleName);
}

// The caller owns the returned style. Until release the unique_ptr holds it, so an exception while
// loading frees it.
KTexturedStyle* KTexturedStyle::CreateFromSettingsFile(const KString& settingsPath)
{
    // The definition reader gives the style its bitmap renderer.
    auto style = std::make_unique<KTexturedStyle>();
    // Must precede LoadSettings, which checks the flag to decide whether a bad style file raises
    // or falls back.
    style->SetBuiltInFallback(true);
    KXMLItem settings;
    KStyleSettingsFile::Load(settingsPath, settings);
    KStyleSettingsFile::DropUnusableFactors(settings);
    style->LoadSettings(settings);
    return style.release();
}

bool KTexturedStyle::Configure(KControl* owner)
{
    // The window lives in the presets layer, which installs it; without it nothing was changed.
    if (KTexturedStyleConfigurator configurator = KGetTexturedStyleConfigurator())
        return configurator(*this, owner);
    return false;
}

// Ends in the same state as the fallback, but shows no warning and takes the caller's settings,
// which also replace lastSettings.
void KTexturedStyle::LoadBuiltInPack(KXMLItem& settings)
{
    SetResources(nullptr);
    currentStyleName = KString();
    usingBuiltInPack = true;
    lastSettings = std::make_unique<KXMLItem>();
    lastSettings->Assign(settings);
    KBaseStyle::LoadSettings(settings);
}

// Sizes only grow: a 30 x 20 texture on a 40 x 10 default gives 40 x 20. Calls for several
// textures of one control type therefore add up to the largest on each side.
void KTexturedStyle::ApplyTextureSize(const KTextureSet& texture, int32_t controlType)
{
    int32_t w = 0, h = 0;
    texture.GetSize(w, h);
    Size size = GetDefaultSize(controlType);
    SetDefaultSize(controlType, {std::max(size.width, w), std::max(size.height, h)});
    size = GetMinimalSize(controlType);
    SetMinimalSize(controlType, {std::max(size.width, w), std::max(size.height, h)});
}

// Factors multiply when several bits are set: with 0.5 for disabled and 0.8 for focused, a
// drawState of 2 gives 0.4. Disabled applies when bit 1 is clear, the others when their bit is
// set. The product is not limited to 1.
float KTexturedStyle::StateAlphaFactor(uint8_t drawState) const
{
    float f = 1.0f;
    if ((drawState & 1) == 0)
        f = stateFactors[FactorDisabled];
    if ((drawState & 2) != 0)
        f *= stateFactors[FactorFocused];
    if ((drawState & 4) != 0)
        f *= stateFactors[FactorHighlighted];
    if ((drawState & 8) != 0)
        f *= stateFactors[FactorClicked];
    return f;
}

const KTexturedStyle::ControlTypeRow& KTexturedStyle::GetControlTypeRow(int32_t controlType) const
{
    return controlTypes[Clamped(controlType, ControlTypeCount)];
}
