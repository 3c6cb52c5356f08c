// Files and folders a test writes: a private temporary folder, removed with everything in it
// afterwards, and whole files read and written as text.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/os/KOSFiles.h"

namespace KTestFiles
{

class TestFolder
{
public:
    // A new folder in parent (which must exist), by default in the system's temporary folder.
    explicit TestFolder(const std::string& parent = KOS::TempDirectory())
    {
        path_ = KOS::CreateTemporaryDirectory(parent, "korvanta-test-");
        EXPECT_FALSE(path_.empty()) << parent << ": " << KOS::ErrorText(KOS::LastErrorCode());
    }
    ~TestFolder()
    {
        if (!path_.empty())
            KOS::RemoveTree(path_);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace KTestFiles
