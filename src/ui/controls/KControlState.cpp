// The persisted state of a control tree: the base keys of slots 38 and 39, the placement of a
// restored window and the root's state file.
#include <algorithm>
#include <limits>

#include "core/KException.h"
#include "io/KFile.h"
#include "io/KModule.h"
#include "io/KStdFileStream.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KControlStateFile.h"

namespace
{

constexpr const char* RootElementName = "ControlState";
constexpr const char* StateExtension = ".winstate";
// Appended to a state file that could not be read before a fresh one replaces it.
constexpr const char* DamagedExtension = ".damaged";
// A state file is small; anything larger is not ours and is not read into memory.
constexpr int64_t MaxStateFileSize = int64_t(4) << 20;
// No stored position: the default that the reader gets back for a missing "windowposx".
constexpr int64_t NoPosition = 2147483647;

int32_t ToInt32(int64_t v)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The module's own data folder: the user's application data, the maker folder and the module's
// data-folder name.
KString StateFolder()
{
    KString folder = KFile::GetSystemPath(KFile::UserData);
    if (KModule* module = KGetModule())
        if (module->GetDataFolderName().Length() > 0)
            folder = KFile::JoinPath(folder, module->GetDataFolderName());
    return folder;
}

// Reads the state file into the element; false when there is none. Raises KException when the file
// cannot be read or is not a whole document with the root "ControlState".
bool ReadStateFile(const KString& path, KXMLItem& root)
{
    if (!KOS::FileExists(path.ToUTF8()))
        return false;
    KStdFileStream file(path, KStdFileStream::FlagRead);
    if (file.GetSize() > MaxStateFileSize)
        KRaise("The window state file is too large.");
    if (!root.Parse(file, true) || root.GetName() != KString(RootElementName))
        KRaise("The window state file is damaged.");
    return true;
}

// A damaged file is kept for inspection under "<name>.damaged" (an older one of that name goes)
// before a fresh one replaces it; only plain files are moved, never folders or links.
void SetAsideDamagedFile(const KString& path)
{
    KOS::DirEntry info;
    if (!KOS::GetFileInfo(path.ToUTF8(), info, false) || info.isDirectory || info.isSymlink)
        return;
    try
    {
        KXMLItem root;
        ReadStateFile(path, root);
    }
    catch (const KException&)
    {
        KFile::ReplaceFile(path, path + DamagedExtension);
    }
}

// An integer key; a missing or malformed one gives the default (a damaged file must not stop the
// rest of the tree from loading).
int64_t ReadInt(const KXMLItem* element, const char* key, int64_t defaultValue)
{
    try
    {
        return element->GetAttributeInt64OrDefault(key, defaultValue);
    }
    catch (const KException&)
    {
        return defaultValue;
    }
}

// An element is named by the child's id (counter ids such as "12" included); an id that the
// reader could not read back as one name is not stored, since it would make the whole file unreadable.
bool IsElementName(const KString& id)
{
    if (id.IsEmpty())
        return false;
    for (int i = 0; i < id.Length(); ++i)
    {
        const char16_t c = id[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.' || c == ':' || c >= 0x80;
        if (!ok)
            return false;
    }
    return true;
}

bool IsEmptyElement(const KXMLItem* element)
{
    return element->GetAttributeCount() == 0 && element->GetSubItemCount() == 0 && element->GetText().IsEmpty();
}

}  // namespace

KString KStateFileNameFromId(const KString& id)
{
    KString safe;
    const int length = std::min(id.Length(), int(KMaxStateIdLength));
    for (int i = 0; i < length; ++i)
    {
        char16_t c = id[i];
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F || (c == '.' && i > 0 && id[i - 1] == '.'))
            c = '_';
        safe.AppendChar(c);
    }
    if (safe.IsEmpty())
        safe = "_";
    return safe + StateExtension;
}

bool KPlaceStoredWindowRect(int64_t x, int64_t y, int64_t w, int64_t h, const KRect& workArea, KRect& placed)
{
    if (workArea.IsEmpty() || w < 1 || h < 1)
        return false;
    // Stored numbers are outside input: within 32 bits no sum below can overflow.
    x = ToInt32(x);
    y = ToInt32(y);
    w = ToInt32(w);
    h = ToInt32(h);
    const int64_t L = workArea.left, T = workArea.top, R = workArea.right, B = workArea.bottom;
    const int64_t WA = R - L + 1, HA = B - T + 1;
    int64_t right = x + w - 1, bottom = y + h - 1;
    // Measured from the work area's own corner, so every screen keeps the same margin of one screen
    // (on a screen at the origin these are x < -WA, right >= 2 WA and so on).
    if (x < L - WA || y < T - HA || right >= L + 2 * WA || bottom >= T + 2 * HA)
        return false;
    const auto shift = [](int64_t& low, int64_t& high, int64_t by) {
        low += by;
        high += by;
    };
    if (right > R)
        shift(x, right, R - right);
    if (x < L)
        shift(x, right, L - x);
    if (bottom > B)
        shift(y, bottom, B - bottom);
    if (y < T)
        shift(y, bottom, T - y);
    // Pulled to 0 only on a work area that begins at 0 or beyond: a screen left of or above the
    // primary one keeps the window on it.
    if (y < 0 && T >= 0)
        shift(y, bottom, -y);
    if (x < 0 && L >= 0)
        shift(x, right, -x);
    const int64_t width = std::min(right - x + 1, WA), height = std::min(bottom - y + 1, HA);
    placed = KRect{ToInt32(x), ToInt32(y), ToInt32(x + width - 1), ToInt32(y + height - 1)};
    return true;
}

bool KControl::SaveState(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    TreeLock guard(this, TreeLockShared);
    bool wrote = false;
    if (GetCollapsableFlag())
    {
        element->SetAttributeInt("collapsed", GetCollapsedFlag() ? 1 : 0);
        wrote = true;
    }
    // The switching caption buttons' keys (not counted as written).
    KCaptionButton::SaveStates(this, element);
    if (IsRoot() && (GetSaveWindowPositionFlag() || GetSaveWindowSizeFlag()))
    {
        KControlServices& services = KGetControlServices();
        KRect window;
        services.GetWindowRect(this, window);
        if (window.IsEmpty())
            window =
                KRect{windowPositionX_, windowPositionY_, windowPositionX_ + sizeX_ - 1, windowPositionY_ + sizeY_ - 1};
        if (GetSaveWindowPositionFlag())
        {
            element->SetAttributeInt("windowposx", window.left);
            element->SetAttributeInt("windowposy", window.top);
            wrote = true;
        }
        if (GetSaveWindowSizeFlag())
        {
            if (services.IsWindowMaximized(this))
                element->SetAttributeInt("maximized", 1);
            else
            {
                element->RemoveAttribute("maximized");
                element->SetAttributeInt("windowsizex", ToInt32(window.Width()));
                element->SetAttributeInt("windowsizey", ToInt32(window.Height()));
            }
        }
    }
    if (GetSaveSubControlStateFlag())
    {
        for (int32_t i = 0; i < children_.Count(); ++i)
        {
            KControl* child = children_[i];
            if (!child->GetSaveStateEnabledFlag() || !IsElementName(child->GetId()))
                continue;
            KXMLItem* sub = element->ObtainSubItem(child->GetId());
            child->SaveState(sub);
            if (IsEmptyElement(sub))
                element->DeleteSubItem(sub);
            else
                wrote = true;
        }
    }
    return wrote;
}

void KControl::LoadState(KXMLItem* element)
{
    if (element == nullptr)
        return;
    TreeLock guard(this, TreeLockExclusive);
    if (GetCollapsableFlag())
        SetCollapsed(ReadInt(element, "collapsed", 0) != 0);
    if (GetSaveSubControlStateFlag())
        KCaptionButton::LoadStates(this, element);
    if (IsRoot() && (GetSaveWindowPositionFlag() || GetSaveWindowSizeFlag()))
        RestoreWindowRect(element);
    if (GetSaveSubControlStateFlag())
    {
        for (int32_t i = 0; i < children_.Count(); ++i)
        {
            KControl* child = children_[i];
            if (!child->GetSaveStateEnabledFlag() || child->GetId().IsEmpty())
                continue;
            if (KXMLItem* sub = element->FindSubItem(child->GetId()))
                child->LoadState(sub);
        }
    }
}

void KControl::RestoreWindowRect(KXMLItem* element)
{
    KControlServices& services = KGetControlServices();
    if (ReadInt(element, "maximized", 0) != 0)
    {
        // Only a resizable window maximises. The first layout reads the file before it turns the
        // stretch flags into the resizable ones, so until then the stretch flags answer.
        const bool resizable = GetResizableXFlag() || GetResizableYFlag() ||
                               (GetDetectMinimalSizeFlag() && !GetMinimalSizesDetectedFlag() && GetStretchFlags() != 0);
        if (resizable)
            services.MaximizeWindow(this);
        SetStateRestoredFlag(true);
        return;
    }
    const int64_t x = ReadInt(element, "windowposx", NoPosition);
    if (x == NoPosition)
        return;  // a size without a position is never applied
    KRect current;
    services.GetWindowRect(this, current);
    if (current.IsEmpty())
        current =
            KRect{windowPositionX_, windowPositionY_, windowPositionX_ + sizeX_ - 1, windowPositionY_ + sizeY_ - 1};
    const int64_t y = ReadInt(element, "windowposy", current.top);
    const int64_t w = ReadInt(element, "windowsizex", current.Width());
    const int64_t h = ReadInt(element, "windowsizey", current.Height());
    KRect area;
    services.GetWorkAreaAt(KPoint{ToInt32(x), ToInt32(y)}, area);
    KRect placed;
    if (!KPlaceStoredWindowRect(x, y, w, h, area, placed))
        return;
    SetWindowPosition(placed.left, placed.top);
    // A state saved while the content was smaller never cuts off what the window holds now.
    SetSizeFields(std::max(ToInt32(placed.Width()), GetMinimalWidth()),
                  std::max(ToInt32(placed.Height()), GetMinimalHeight()));
    const KRect shown{placed.left, placed.top, placed.left + GetEffectiveWidth() - 1,
                      placed.top + GetEffectiveHeight() - 1};
    services.SetWindowRect(this, shown);
    SetStateRestoredFlag(true);
}

KString KControl::GetStateFileName() const
{
    return KFile::JoinPath(StateFolder(), KStateFileNameFromId(root_->GetId()));
}

bool KControl::SaveStateFile()
{
    try
    {
        TreeLock guard(this, TreeLockShared);
        KXMLItem state(RootElementName);
        root_->SaveState(&state);
        const KString path = GetStateFileName();
        KFile::CreatePath(StateFolder());
        SetAsideDamagedFile(path);
        // Written beside the old file and renamed over it: a failed write leaves the old one whole.
        state.SaveToFile(path, true, "utf-8");
        return false;
    }
    catch (const KException&)
    {
        return true;
    }
}

int32_t KControl::LoadStateFile()
{
    try
    {
        TreeLock guard(this, TreeLockExclusive);
        root_->SetStateLoadedFlag(true);
        KXMLItem state;
        if (!ReadStateFile(GetStateFileName(), state))
            return 1;
        root_->LoadState(&state);
        return 0;
    }
    catch (const KException&)
    {
        return 1;  // the file stays as it is; the window keeps its defaults
    }
}
