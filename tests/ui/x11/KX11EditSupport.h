// A real edit over a virtual X server: the editor's root window with one focused KEdit in it,
// the process in a UTF-8 locale as a host would set it (the library never sets one), the keyboard
// layout of the test's choosing, and the error dialog caught.
#pragma once

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "KX11TestSupport.h"
#include "core/KString.h"
#include "platform/window/x11/KX11Clipboard.h"
#include "ui/controls/KEdit.h"
#include "ui/controls/KFrameworkDialogs.h"

namespace KX11Test
{

class X11Edit : public X11Controls
{
protected:
    // The layout the server has when the editor opens ("us", "de", ...).
    std::string layout = "us";

    void SetUp() override
    {
        const char* before = std::setlocale(LC_ALL, nullptr);
        previousLocale = before != nullptr ? before : "C";
        localeSet = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
        ASSERT_TRUE(localeSet) << "the C.UTF-8 locale is missing";
        Errors().clear();
        previousHandler = KSetErrorDialogHandler(&CatchError);
        X11Controls::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetLayout(layout);
        // The layout's notices on our connection come before any key typed from here on.
        XSync(x11->GetDisplay(), False);
        Pump(20);
        root = MakeRoot("editor", 100, 100, 320, 60);
        root->passOn = true;
        root->SetTabStopFlag(false);
        edit = new KEdit(root, KString("edit"), KString(), false);
        edit->SetVisibleFlag(true);
        edit->SetPosition(10, 10);
        edit->SetWindowPosition(10, 10);
        edit->SetSizeFields(300, 24);
        edit->GetControlRect() = KRect{0, 0, 299, 23};
        root->BuildTabOrder();
        edit->SetFocus();
        ASSERT_EQ(root->GetFocusedControl(), edit);
    }

    void TearDown() override
    {
        edit = nullptr;
        root = nullptr;
        X11Controls::TearDown();
        // Each test has a server of its own: the clipboard of this one goes with it.
        KWin::X11Clipboard::StopProcessClipboard();
        KSetErrorDialogHandler(previousHandler);
        std::setlocale(LC_ALL, previousLocale.c_str());
    }

    // The server's layout, as a user switches it.
    void SetLayout(const std::string& name)
    {
        Run("setxkbmap -display " + server.Name() + " " + name);
        XSync(host, False);
    }

    // The edit's text as UTF-8.
    std::string Text() const { return edit->GetText().ToUTF8(); }
    std::u16string Units() const { return edit->GetText().ToU16String(); }

    // Runs xdotool while the editor's loop runs, as a user types into a running editor, and pumps
    // until it ended and the edit holds the text (or the time is up).
    bool Types(const std::string& gesture, const std::string& expected)
    {
        std::atomic<bool> ended{false};
        int status = -1;
        std::thread typing([&] {
            status = std::system(("LC_ALL=C.UTF-8 xdotool " + gesture).c_str());
            ended.store(true);
        });
        const bool reached = PumpUntil([&] { return ended.load() && Text() == expected; }, 5000);
        typing.join();
        EXPECT_EQ(status, 0) << gesture;
        Pump(30);  // nothing more may follow
        return reached && Text() == expected;
    }

    static std::vector<std::string>& Errors()
    {
        static std::vector<std::string> errors;
        return errors;
    }
    static void CatchError(const KString& message, int32_t, KControl*, const KString&)
    {
        Errors().push_back(message.ToUTF8());
    }

    RecordingControl* root = nullptr;
    KEdit* edit = nullptr;

private:
    std::string previousLocale;
    bool localeSet = false;
    KErrorDialogHandler previousHandler = nullptr;
};

}  // namespace KX11Test
