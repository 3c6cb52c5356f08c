/*
 * Works out the user's folders from environment variables, the password database and the
 * user-dirs.dirs file. HomeFolder is the base: UnderHome builds the defaults on it, and UserDir
 * uses it to expand entries found by ParseUserDirsEntry. An empty text means unknown and is passed
 * upwards at each step, so callers test for it before appending anything. Results are looked up
 * afresh on each call, so a changed environment takes effect at once.
 */
#include "platform/os/KOSFolders.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/os/KOSFiles.h"

namespace KOS
{

namespace
{

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// An environment variable that holds an absolute path; relative values are invalid by the XDG rules.
std::string AbsoluteFromEnvironment(const char* name)
{
    const char* v = getenv(name);
    if (v == nullptr || v[0] != '/')
        return std::string();
    return WithoutTrailingSlash(v);
}

std::string UnderHome(const char* relative)
{
    std::string home = HomeFolder();
    if (home.empty())
        return std::string();
    // A home of "/" already ends in the separator; joining as below would give "//.config".
    if (home == "/")
        return std::string("/") + relative;
    return home + "/" + relative;
}

// The configured entry comes first. A missing file, or one without a usable entry for key, leads
// to the fallback under the home folder.
std::string UserDir(const char* key, const char* fallback)
{
    std::string home = HomeFolder();
    std::string config = UserConfigFolder();
    if (!config.empty())
    {
        std::ifstream in(config + "/user-dirs.dirs", std::ios::binary);
        if (in)
        {
            std::ostringstream text;
            text << in.rdbuf();
            std::string dir = ParseUserDirsEntry(text.str(), key, home);
            if (!dir.empty())
                return dir;
        }
    }
    return UnderHome(fallback);
}

// The value after "=" as the shell would read it: double-quoted with backslash escapes, or bare.
std::string ReadValue(const std::string& line, size_t pos)
{
    std::string value;
    if (pos < line.size() && line[pos] == '"')
    {
        for (size_t i = pos + 1; i < line.size(); ++i)
        {
            char c = line[i];
            if (c == '"')
                return value;
            if (c == '\\' && i + 1 < line.size())
                c = line[++i];
            value += c;
        }
        return std::string();  // no closing quote: not a valid line
    }
    for (size_t i = pos; i < line.size(); ++i)
    {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '#')
            break;
        value += c;
    }
    return value;
}

}  // namespace

std::string HomeFolder()
{
    std::string home = AbsoluteFromEnvironment("HOME");
    if (!home.empty())
        return home;
    // sysconf returns -1 when it has no size to suggest; 16384 bytes are used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, and only found being null shows it.
    // pw_dir points into buffer, so it is copied before returning.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
    {
        return WithoutTrailingSlash(found->pw_dir);
    }
    return std::string();
}

std::string UserConfigFolder()
{
    std::string dir = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
    return dir.empty() ? UnderHome(".config") : dir;
}

std::string UserDataFolder()
{
    std::string dir = AbsoluteFromEnvironment("XDG_DATA_HOME");
    return dir.empty() ? UnderHome(".local/share") : dir;
}

std::string DocumentsFolder() { return UserDir("DOCUMENTS", "Documents"); }

std::string DesktopFolder() { return UserDir("DESKTOP", "Desktop"); }

std::string FontsFolder()
{
    std::string data = UserDataFolder();
    // Without the test an unknown data folder would turn into "/fonts".
    return data.empty() ? data : data + "/fonts";
}

std::string ApplicationsFolder()
{
    std::string data = UserDataFolder();
    return data.empty() ? data : data + "/applications";
}

std::string TempFolder() { return TempDirectory(); }

std::string ParseUserDirsEntry(const std::string& text, const std::string& key, const std::string& home)
{
    // Including the "=" makes the match exact: DOCUMENTS looks for "XDG_DOCUMENTS_DIR=" at the
    // first non-blank character, so lines commented out with "#" do not match.
    const std::string name = "XDG_" + key + "_DIR=";
    std::string result;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, name.size(), name) != 0)
            continue;
        std::string value = ReadValue(line, start + name.size());
        std::string dir;
        // With home "/home/u", "$HOME/Docs" matches 5 characters, and the rest from the slash
        // gives "/home/u/Docs". "$HOMEX/Docs" matches too, but the next character is not a slash,
        // so dir stays empty. When home is empty nothing is expanded, and only absolute values
        // count.
        for (const char* h : {"$HOME", "${HOME}"})
        {
            size_t n = std::char_traits<char>::length(h);
            if (home.empty() || value.compare(0, n, h) != 0)
                continue;
            if (value.size() == n)
            {
                dir = home;
            }
            else if (value[n] == '/')
            {
                // A home of "/" is dropped here, so the result is "/Docs" and not "//Docs".
                dir = (home == "/" ? std::string() : home) + value.substr(n);
            }
            break;
        }
        if (dir.empty() && !value.empty() && value[0] == '/')
            dir = value;
        if (!dir.empty())
            result = WithoutTrailingSlash(dir);  // a later line wins, as in the shell
    }
    return result;
}

}  // namespace KOS
