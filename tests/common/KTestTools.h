#pragma once
// The outside programs some tests use to make reference files (sox, flac, lame, openssl).
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace KTestTools
{

// Whether the program is on the search path.
inline bool HaveTool(const std::string& name)
{
    const std::string command = "command -v " + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The whole file; empty when it cannot be read.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace KTestTools
