// Windows that belong to another under a real X server, read back from a second connection: a
// dialog is transient for its owner's top-level X window (ours, the host's, or the client window a
// window manager marked inside its frame) and typed as a dialog; losing the owner takes both away;
// menus stay override-redirect and untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KX11TestSupport.h"
#include "ui/window/KWindowSystem.h"

namespace
{

using namespace KX11Test;

class X11DialogOwner : public X11ProcessControls
{
protected:
    // A root control with a top-level window of the kind: an application window, a tool window
    // (dialogs) or an unmanaged one (menus); not shown.
    enum Kind
    {
        Application,
        Tool,
        Menu
    };
    KControl* MakeWindow(const char* id, Kind kind)
    {
        auto* root = new RecordingControl(nullptr, KString(id));
        roots.emplace_back(root);
        root->CreateTreeLock();
        root->SetSizeFields(120, 80);
        root->SetSystemWindowFlag(true);
        system->CreateWindow(root, KString(id), kind != Tool, KPoint{200, 150}, 120, 80,
                             kind == Menu ? KWindowSystem::PopupWindowExtra : 0);
        EXPECT_NE(system->GetHandle(root), 0u) << id;
        return root;
    }
    ::Window Xid(KControl* control) { return ::Window(system->GetHandle(control)); }

    // Everything the back end asked for has reached the server.
    void Sync() { XSync(x11->GetDisplay(), False); }

    // WM_TRANSIENT_FOR as the host's connection reads it; 0 when the window has none.
    ::Window TransientFor(::Window window)
    {
        Sync();
        ::Window owner = 0;
        if (XGetTransientForHint(host, window, &owner) == 0)
            return 0;
        return owner;
    }
    // The atom names of _NET_WM_WINDOW_TYPE; empty when the window has none.
    std::vector<std::string> WindowType(::Window window)
    {
        Sync();
        std::vector<std::string> names;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(host, window, XInternAtom(host, "_NET_WM_WINDOW_TYPE", False), 0, 16, False, XA_ATOM,
                               &type, &format, &count, &after, &data) == Success &&
            type == XA_ATOM && format == 32)
        {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i)
            {
                char* name = XGetAtomName(host, atoms[i]);
                names.emplace_back(name != nullptr ? name : "");
                if (name != nullptr)
                    XFree(name);
            }
        }
        if (data != nullptr)
            XFree(data);
        return names;
    }
    bool OverrideRedirect(::Window window)
    {
        Sync();
        XWindowAttributes attributes{};
        EXPECT_NE(XGetWindowAttributes(host, window, &attributes), 0);
        return attributes.override_redirect != 0;
    }

    const std::vector<std::string> dialogType{"_NET_WM_WINDOW_TYPE_DIALOG"};
    const std::vector<std::string> utilityType{"_NET_WM_WINDOW_TYPE_UTILITY"};
};

}  // namespace

TEST_F(X11DialogOwner, ADialogOfATopLevelWindowIsTransientForItAndShownAsADialog)
{
    KControl* main = MakeWindow("main", Application);
    KControl* dialog = MakeWindow("dialog", Tool);
    EXPECT_EQ(TransientFor(Xid(dialog)), 0u);
    EXPECT_EQ(WindowType(Xid(dialog)), utilityType) << "a tool window without owner";

    dialog->SetOwner(main);
    EXPECT_EQ(TransientFor(Xid(dialog)), Xid(main));
    EXPECT_EQ(WindowType(Xid(dialog)), dialogType);
    EXPECT_FALSE(OverrideRedirect(Xid(dialog)));

    // Shown, and after a change of style (which writes the window's properties again), it stays so.
    system->ShowFromAnyThread(dialog);
    EXPECT_TRUE(PumpUntil([&] { return x11->IsWindowVisible(Xid(dialog)); }));
    x11->SetStyle(Xid(dialog), x11->GetStyle(Xid(dialog)));
    EXPECT_EQ(TransientFor(Xid(dialog)), Xid(main));
    EXPECT_EQ(WindowType(Xid(dialog)), dialogType);
    // The owner's own window gets nothing of it.
    EXPECT_EQ(TransientFor(Xid(main)), 0u);
    EXPECT_TRUE(WindowType(Xid(main)).empty());

    // Without an owner it is a plain tool window again.
    dialog->SetOwner(nullptr);
    EXPECT_EQ(TransientFor(Xid(dialog)), 0u);
    EXPECT_EQ(WindowType(Xid(dialog)), utilityType);
    EXPECT_EQ(x11->GetErrorCount(), 0);
}

TEST_F(X11DialogOwner, ADialogOfTheEmbeddedEditorIsTransientForTheHostsTopLevelWindow)
{
    KControl* editor = MakeWindow("editor", Application);
    system->SetHostParent(editor, hostWindow);
    KControl* dialog = MakeWindow("dialog", Tool);
    dialog->SetOwner(editor);
    EXPECT_EQ(TransientFor(Xid(dialog)), hostWindow);
    EXPECT_EQ(WindowType(Xid(dialog)), dialogType);

    // Under a reparenting window manager the host's client window sits in a frame and carries
    // WM_STATE; the editor is embedded in a window inside the client.
    const ::Window frame = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 400, 300, 0, 0, 0);
    const ::Window client = XCreateSimpleWindow(host, frame, 0, 20, 400, 280, 0, 0, 0);
    const ::Window inner = XCreateSimpleWindow(host, client, 10, 10, 300, 200, 0, 0, 0);
    const long state[2] = {1, 0};  // NormalState, no icon
    const Atom wmState = XInternAtom(host, "WM_STATE", False);
    XChangeProperty(host, client, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(state),
                    2);
    XMapWindow(host, inner);
    XMapWindow(host, client);
    XMapWindow(host, frame);
    XSync(host, False);
    KControl* second = MakeWindow("second", Application);
    system->SetHostParent(second, inner);
    KControl* other = MakeWindow("other", Tool);
    other->SetOwner(second);
    EXPECT_EQ(TransientFor(Xid(other)), client);
    EXPECT_EQ(WindowType(Xid(other)), dialogType);

    // A dialog owned by a dialog is transient for that dialog, not for the editor below it.
    KControl* nested = MakeWindow("nested", Tool);
    nested->SetOwner(dialog);
    EXPECT_EQ(TransientFor(Xid(nested)), Xid(dialog));
    EXPECT_EQ(x11->GetErrorCount(), 0);
}

TEST_F(X11DialogOwner, MenusStayOverrideRedirectAndUntouched)
{
    KControl* main = MakeWindow("main", Application);
    for (Kind kind : {Menu, Application})
    {
        SCOPED_TRACE(kind == Menu ? "menu" : "application window");
        KControl* menu = MakeWindow(kind == Menu ? "menu" : "plain", kind);
        const std::vector<std::string> before = WindowType(Xid(menu));
        const bool overrideBefore = OverrideRedirect(Xid(menu));
        EXPECT_EQ(overrideBefore, kind == Menu);
        menu->SetOwner(main);
        if (kind == Menu)
        {
            EXPECT_EQ(TransientFor(Xid(menu)), 0u);
            EXPECT_EQ(WindowType(Xid(menu)), before);
        }
        else
        {
            // A managed application window that belongs to another is a dialog too.
            EXPECT_EQ(TransientFor(Xid(menu)), Xid(main));
            EXPECT_EQ(WindowType(Xid(menu)), dialogType);
        }
        EXPECT_EQ(OverrideRedirect(Xid(menu)), overrideBefore);
        system->ShowFromAnyThread(menu);
        EXPECT_TRUE(PumpUntil([&] { return x11->IsWindowVisible(Xid(menu)); }));
        EXPECT_EQ(OverrideRedirect(Xid(menu)), overrideBefore);
        if (kind == Menu)
        {
            EXPECT_EQ(TransientFor(Xid(menu)), 0u);
        }
    }
    EXPECT_EQ(x11->GetErrorCount(), 0);
}
