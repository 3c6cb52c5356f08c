#include "platform/os/KOSLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace KOS
{

namespace
{

// A plain buffer: a thread_local with a destructor would keep this library loaded
// for as long as any thread that touched it lives.
thread_local char tLastError[512];

void KeepError(const std::string& text)
{
    const size_t n = std::min(text.size(), sizeof(tLastError) - 1);
    std::memcpy(tLastError, text.data(), n);
    tLastError[n] = '\0';
}

void KeepLoaderError()
{
    const char* e = dlerror();
    KeepError(e != nullptr ? e : "");
}

std::string RealPath(const char* path)
{
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string result = resolved;
    free(resolved);
    return result;
}

// An address inside this library's code.
void Anchor() {}

}  // namespace

std::string FileMappedAt(const void* address)
{
    std::ifstream maps("/proc/self/maps");
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    std::string line;
    while (std::getline(maps, line))
    {
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, path;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, path);
        size_t dash = range.find('-');
        if (dash == std::string::npos)
            continue;
        uintptr_t start = 0, end = 0;
        const char* text = range.c_str();
        if (std::from_chars(text, text + dash, start, 16).ec != std::errc() ||
            std::from_chars(text + dash + 1, text + range.size(), end, 16).ec != std::errc())
        {
            continue;
        }
        if (a >= start && a < end)
            return (!path.empty() && path[0] == '/') ? path : std::string();
    }
    return std::string();
}

std::string OwnLibraryPath()
{
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&Anchor), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
    {
        return std::string();
    }
    // The program itself has no name in the loader's list; its file is reached through /proc.
    if (map != nullptr && (map->l_name == nullptr || map->l_name[0] == '\0'))
        return RealPath("/proc/self/exe");
    // The loader keeps the name the library was opened with; a relative one would now be read
    // against whatever the current folder has become.
    if (info.dli_fname != nullptr && info.dli_fname[0] == '/')
        return RealPath(info.dli_fname);
    return RealPath(FileMappedAt(reinterpret_cast<void*>(&Anchor)).c_str());
}

void* LoadLibrary(const std::string& absolutePath)
{
    if (absolutePath.empty() || absolutePath[0] != '/')
    {
        KeepError("Only libraries given by an absolute path are loaded: " + absolutePath);
        return nullptr;
    }
    void* handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        KeepLoaderError();
    return handle;
}

void* FindSymbol(void* library, const std::string& name)
{
    if (library == nullptr)
    {
        KeepError("No library");
        return nullptr;
    }
    dlerror();
    void* address = dlsym(library, name.c_str());
    if (address == nullptr)
        KeepLoaderError();
    return address;
}

bool FreeLibrary(void* library)
{
    if (library == nullptr)
        return false;
    if (dlclose(library) != 0)
    {
        KeepLoaderError();
        return false;
    }
    return true;
}

std::string LastLibraryError() { return std::string(tLastError); }

}  // namespace KOS
