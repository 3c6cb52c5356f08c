// Whether a path names an ordinary file: devices, FIFOs, sockets and folders are not, so a path
// that comes from outside data can be told apart before anything tries to open and read it.
#pragma once

#include <cstdint>
#include <string>

namespace KOS
{

// [any thread] The path names a regular file (following symbolic links); its size goes to size.
// False for anything else or when the path cannot be examined (size is then -1).
bool IsRegularFile(const std::string& path, int64_t& size);

}  // namespace KOS
