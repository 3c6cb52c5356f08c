#pragma once
// KEditorCommandTarget: the handlers of the editor's own commands that act on the editor as a whole.
// OnEditStyle (the main menu's "Style") runs the style's configuration window over the editor's
// root window, stores the style's settings in "Style.cfg" and asks the host to give the editor the
// size the style now needs.
#include "core/KEvent.h"
#include "core/KString.h"
#include "plugin/KAudioPlugin.h"

class KControl;
class KStyle;

class KEditorCommandTarget : public KEventTarget
{
public:
    // [user-interface] The handlers act on the plug-in's editor (not owned; may be null, then only
    // the style and its file are served).
    explicit KEditorCommandTarget(KAudioPlugin* plugin);
    ~KEditorCommandTarget() override;

    // [user-interface] Configure of the window layer's current style over the editor's root
    // window, whatever its answer; then the style's settings written to "Style.cfg" (through a
    // temporary file renamed over the old one: a failed write keeps the old file and skips the
    // resize); then the root window's size asked of the host, and when the host refuses, given to
    // the editor's own window only. Guarded: a KException ends it silently.
    void OnEditStyle();

    // The settings file; empty (the default) is KStyleSettingsFile::GetDefaultPath().
    void SetStyleSettingsPath(const KString& path) { settingsPath = path; }
    KString GetStyleSettingsPath() const;

    // [user-interface] The size the editor should get from its root window: each side the collapsed
    // one while collapsed and not 0, else the laid-out one, raised to the minimal size the root's
    // content now needs.
    static KEditorSize GetRootWindowSize(KControl* root);

protected:
    // [user-interface] The editor's root window (null without an editor window).
    virtual KControl* GetEditorRoot();
    // [user-interface] The host's resize of the editor; true when granted.
    virtual bool RequestEditorSize(const KEditorSize& size);
    // [user-interface] The editor's own window alone takes the size (a refused request).
    virtual void ResizeOwnWindow(const KEditorSize& size);

private:
    KAudioPlugin* plugin = nullptr;
    KString settingsPath;
};
