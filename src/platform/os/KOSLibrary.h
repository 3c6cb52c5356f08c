#pragma once
// Dynamic libraries: the path of the library this code is linked into, and loading others.
#include <string>

namespace KOS
{

// The real path (links resolved) of the file this code lives in: the plug-in library, or the
// program when it is linked into a program. Empty when the system cannot tell.
std::string OwnLibraryPath();

// The file mapped at an address of this process as the kernel names it (absolute, links resolved);
// empty for memory that no file backs.
std::string FileMappedAt(const void* address);

// Loads a library by its absolute path, resolving every symbol now and keeping them local.
// Relative names are refused (nothing is searched for); null on failure (see LastLibraryError).
void* LoadLibrary(const std::string& absolutePath);
// The address of an exported symbol, or null when the library has none.
void* FindSymbol(void* library, const std::string& name);
// Drops one load of the library; false on failure.
bool FreeLibrary(void* library);
// The loader's text for the last failure of these three on this thread; empty when none.
std::string LastLibraryError();

}  // namespace KOS
