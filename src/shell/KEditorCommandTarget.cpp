/*
 * Lets the user configure the style, saves the result and fits the editor to it. OnEditStyle
 * drives the rest: GetEditorRoot supplies the window, GetRootWindowSize measures it once the style
 * has changed, and ResizeOwnWindow runs only after RequestEditorSize returns false.
 */
#include "shell/KEditorCommandTarget.h"

#include <algorithm>

#include "core/KException.h"
#include "io/KXMLItem.h"
#include "ui/controls/KControl.h"
#include "ui/window/KWindows.h"
#include "ui/window/style/KStyle.h"
#include "ui/window/style/KStyleSettingsFile.h"

KEditorCommandTarget::KEditorCommandTarget(KAudioPlugin* owner) : plugin(owner) {}

KEditorCommandTarget::~KEditorCommandTarget() = default;

KString KEditorCommandTarget::GetStyleSettingsPath() const
{
    return settingsPath.IsEmpty() ? KStyleSettingsFile::GetDefaultPath() : settingsPath;
}

KControl* KEditorCommandTarget::GetEditorRoot()
{
    // HasWindow is asked before GetWindow, so an editor that has no window gives null just as a
    // missing editor does.
    if (plugin == nullptr || plugin->editor == nullptr || !plugin->editor->HasWindow())
        return nullptr;
    return static_cast<KControl*>(plugin->editor->GetWindow());
}

bool KEditorCommandTarget::RequestEditorSize(const KEditorSize& size)
{
    return plugin != nullptr && plugin->ResizeEditor(size);
}

void KEditorCommandTarget::ResizeOwnWindow(const KEditorSize& size)
{
    // Never the host's windows: only the editor's own child window follows.
    if (plugin != nullptr && plugin->editor != nullptr)
        plugin->editor->SetSize(size.width, size.height);
}

KEditorSize KEditorCommandTarget::GetRootWindowSize(KControl* root)
{
    KEditorSize size;
    if (root == nullptr)
        return size;
    {
        KControl::TreeLock tree(root, KControl::TreeLockExclusive);
        // The style's sizes changed: the content's needs are measured again.
        root->SetMinimalSizesDetectedFlag(false);
        root->ComputeMinimalSizeTree();
    }
    const bool collapsed = root->GetCollapsedFlag();
    // Each side is chosen on its own: a collapsed width of 0 with a collapsed height of 30 gives
    // the laid-out width by 30.
    size.width = collapsed && root->GetCollapsedWidth() != 0 ? root->GetCollapsedWidth() : root->GetSizeX();
    size.height = collapsed && root->GetCollapsedHeight() != 0 ? root->GetCollapsedHeight() : root->GetSizeY();
    if (!collapsed)
    {
        // Laid out at 600 x 400 with a minimum of 640 x 380, the result is 640 x 400. A collapsed
        // root skips this, since its minimum could undo the collapse.
        size.width = std::max(size.width, root->GetMinimalWidth());
        size.height = std::max(size.height, root->GetMinimalHeight());
    }
    return size;
}

void KEditorCommandTarget::OnEditStyle()
{
    KGuarded("KEditorCommandTarget::OnEditStyle", [&] {
        KControl* root = GetEditorRoot();
        KStyle* style = root != nullptr ? root->GetStyle() : nullptr;
        if (style == nullptr)
        {
            // Without a root, or with a root that has no style, the window layer's default style
            // is configured and saved instead.
            KWindows* windows = KGetWindows();
            style = windows != nullptr ? windows->GetDefaultStyle() : nullptr;
        }
        if (style == nullptr)
            return;
        // However the window was closed, the settings are stored and the size asked for.
        style->Configure(root);

        KXMLItem settings(KString(KStyleSettingsFile::RootName));
        style->SaveSettings(settings);
        KStyleSettingsFile::Save(GetStyleSettingsPath(), settings);

        if (root == nullptr)
            return;
        const KEditorSize size = GetRootWindowSize(root);
        if (size.width <= 0 || size.height <= 0)
            return;
        if (!RequestEditorSize(size))
            ResizeOwnWindow(size);
    });
}
