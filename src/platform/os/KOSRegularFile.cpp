#include "platform/os/KOSRegularFile.h"

#include <sys/stat.h>

namespace KOS
{

bool IsRegularFile(const std::string& path, int64_t& size)
{
    size = -1;
    struct stat info
    {
    };
    // stat never opens the file, so a FIFO or a device cannot block or act here.
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = static_cast<int64_t>(info.st_size);
    return true;
}

}  // namespace KOS
