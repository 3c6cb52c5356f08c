#pragma once
// The user's folders after the XDG base-directory and user-directory rules. Every result is an
// absolute path without a trailing "/", or an empty text when it cannot be known (no home folder):
// nothing here ever falls back to the current folder. Folders are not created.
#include <string>

namespace KOS
{

// $HOME when it is absolute, else the password database's entry for the user.
std::string HomeFolder();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
std::string UserConfigFolder();
// $XDG_DATA_HOME when absolute, else ~/.local/share.
std::string UserDataFolder();
// XDG_DOCUMENTS_DIR / XDG_DESKTOP_DIR of ${XDG_CONFIG_HOME:-~/.config}/user-dirs.dirs, else
// ~/Documents and ~/Desktop.
std::string DocumentsFolder();
std::string DesktopFolder();
// Where the user's own fonts go: UserDataFolder() + "/fonts" (~/.local/share/fonts).
std::string FontsFolder();
// The user's application menu entries: UserDataFolder() + "/applications".
std::string ApplicationsFolder();
// TempDirectory().
std::string TempFolder();

// One entry of a user-dirs.dirs text (for example "DOCUMENTS"), with "$HOME" replaced by home;
// empty when the text does not set it or sets it to a relative path.
std::string ParseUserDirsEntry(const std::string& text, const std::string& key, const std::string& home);

}  // namespace KOS
