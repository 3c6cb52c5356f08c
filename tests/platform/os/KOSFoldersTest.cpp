/*
 * Checks how the user's folders are derived from HOME, the XDG variables and the user-dirs.dirs
 * file. Each test points HOME or the config folder at a temporary place, so the real user's
 * settings do not decide the result. The overrides are scoped objects that nest: they are
 * destroyed in reverse order, so the variables regain their old values when a test ends. The
 * parser is also tested alone, on plain text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/KTestFiles.h"
#include "platform/os/KOSEnvironment.h"
#include "platform/os/KOSFolders.h"

using KOS::ScopedEnvironmentVariable;
using KTestFiles::TestFolder;
using KTestFiles::WriteText;

namespace
{
// The variables these folders read, cleared for one test and restored afterwards.
struct CleanXdg
{
    // An empty optional removes the variable instead of setting it to an empty string.
    ScopedEnvironmentVariable config{"XDG_CONFIG_HOME", std::nullopt};
    ScopedEnvironmentVariable data{"XDG_DATA_HOME", std::nullopt};
    ScopedEnvironmentVariable tmp{"TMPDIR", std::nullopt};
};
}  // namespace

TEST(KOSFolders, DefaultsFollowHome)
{
    TestFolder dir;
    CleanXdg clean;
    // The added slash must not survive into the results, or every path below would contain "//".
    ScopedEnvironmentVariable home("HOME", dir.Path() + "/");
    EXPECT_EQ(KOS::HomeFolder(), dir.Path());
    EXPECT_EQ(KOS::UserConfigFolder(), dir / ".config");
    EXPECT_EQ(KOS::UserDataFolder(), dir / ".local/share");
    // The fresh folder holds no user-dirs.dirs, so the fixed names under HOME apply.
    EXPECT_EQ(KOS::DocumentsFolder(), dir / "Documents");
    EXPECT_EQ(KOS::DesktopFolder(), dir / "Desktop");
    EXPECT_EQ(KOS::FontsFolder(), dir / ".local/share/fonts");
    EXPECT_EQ(KOS::ApplicationsFolder(), dir / ".local/share/applications");
    EXPECT_EQ(KOS::TempFolder(), "/tmp");
}

TEST(KOSFolders, XdgVariablesWinWhenAbsolute)
{
    TestFolder dir;
    CleanXdg clean;
    ScopedEnvironmentVariable home("HOME", dir.Path());
    {
        ScopedEnvironmentVariable config("XDG_CONFIG_HOME", dir / "cfg/");
        ScopedEnvironmentVariable data("XDG_DATA_HOME", dir / "data");
        EXPECT_EQ(KOS::UserConfigFolder(), dir / "cfg");
        EXPECT_EQ(KOS::UserDataFolder(), dir / "data");
        // The fonts folder follows XDG_DATA_HOME and not HOME directly.
        EXPECT_EQ(KOS::FontsFolder(), dir / "data/fonts");
    }
    {
        // Relative values are invalid: they would name something below the current folder.
        ScopedEnvironmentVariable config("XDG_CONFIG_HOME", std::string("cfg"));
        // An empty value counts as unset.
        ScopedEnvironmentVariable data("XDG_DATA_HOME", std::string(""));
        EXPECT_EQ(KOS::UserConfigFolder(), dir / ".config");
        EXPECT_EQ(KOS::UserDataFolder(), dir / ".local/share");
    }
}

TEST(KOSFolders, UserDirsFileNamesDocumentsAndDesktop)
{
    TestFolder dir;
    CleanXdg clean;
    ScopedEnvironmentVariable home("HOME", dir.Path());
    // Created after clean and so destroyed before it, which lets clean restore the original value
    // last.
    ScopedEnvironmentVariable config("XDG_CONFIG_HOME", dir / "cfg");
    ASSERT_TRUE(KOS::CreateDirectory(dir / "cfg"));
    // The file is looked up in the config folder. Once the C++ escapes are resolved, the documents
    // line reads "$HOME/My \"Docs\"", and the parser must still remove the inner backslashes.
    WriteText(dir / "cfg/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                          "XDG_DESKTOP_DIR=\"/srv/desk/\"\n"
                                          "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n"
                                          "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    EXPECT_EQ(KOS::DocumentsFolder(), dir / "My \"Docs\"");
    EXPECT_EQ(KOS::DesktopFolder(), "/srv/desk");
}

TEST(KOSFolders, UserDirsEntries)
{
    struct Case
    {
        const char* text;
        // Empty when the text holds no usable entry for the requested folder.
        const char* expected;
    };
    // A value must be absolute once $HOME or ${HOME} at its start is replaced, and the key must
    // match in full. The last usable line wins: "/first" then "/second" gives "/second", but
    // "/good" then "bad" keeps "/good".
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", "/h/Docs"},
        {"  XDG_DOCUMENTS_DIR=\"${HOME}/D\"", "/h/D"},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"", "/h"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"", "/h"},
        {"XDG_DOCUMENTS_DIR=\"/abs/path\"", "/abs/path"},
        {"XDG_DOCUMENTS_DIR=/bare/path # comment", "/bare/path"},
        {"XDG_DOCUMENTS_DIR=\"relative/path\"", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOMEX/y\"", ""},
        {"XDG_DOCUMENTS_DIR=\"/unterminated", ""},
        {"#XDG_DOCUMENTS_DIR=\"/commented\"", ""},
        {"XDG_DOCUMENTS_DIRX=\"/other\"", ""},
        {"XDG_DESKTOP_DIR=\"/desk\"", ""},
        {"XDG_DOCUMENTS_DIR=\"/first\"\nXDG_DOCUMENTS_DIR=\"/second\"", "/second"},
        {"XDG_DOCUMENTS_DIR=\"/good\"\nXDG_DOCUMENTS_DIR=\"bad\"", "/good"},
        {"XDG_DOCUMENTS_DIR=\"/with\\\\backslash\"", "/with\\backslash"},
        {"XDG_DOCUMENTS_DIR=\"/crlf\"\r\n", "/crlf"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(KOS::ParseUserDirsEntry(c.text, "DOCUMENTS", "/h"), c.expected) << c.text;
    }
    // Without a home folder, $HOME/D cannot become absolute and is dropped. With "/" as home the
    // result is "/D", not "//D".
    EXPECT_EQ(KOS::ParseUserDirsEntry("XDG_DOCUMENTS_DIR=\"$HOME/D\"", "DOCUMENTS", ""), "");
    EXPECT_EQ(KOS::ParseUserDirsEntry("XDG_DOCUMENTS_DIR=\"$HOME/D\"", "DOCUMENTS", "/"), "/D");
}

TEST(KOSFolders, WithoutUsableHomeNothingIsRelative)
{
    TestFolder dir;
    CleanXdg clean;
    ScopedEnvironmentVariable config("XDG_CONFIG_HOME", dir.Path());  // keeps the real user-dirs.dirs unread
    // Three unusable homes: unset, relative and empty.
    for (std::optional<std::string> value :
         {std::optional<std::string>(), std::optional<std::string>("relative"), std::optional<std::string>("")})
    {
        ScopedEnvironmentVariable home("HOME", value);
        // The password database answers, or the result is empty: never a path below the current folder.
        for (const std::string& folder : {KOS::HomeFolder(), KOS::UserConfigFolder(), KOS::UserDataFolder(),
                                          KOS::DocumentsFolder(), KOS::DesktopFolder(), KOS::FontsFolder()})
        {
            // Empty is an allowed answer, and the check also keeps folder[0] from being read on an
            // empty string.
            if (!folder.empty())
            {
                EXPECT_EQ(folder[0], '/') << folder;
            }
        }
    }
}
