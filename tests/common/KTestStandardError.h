// What a program writes to standard error while a test runs, read back: messages of windows
// nobody sees go there, and some texts must never.
//
//     KTestStandardError::Capture captured;
//     ... the code under test ...
//     EXPECT_EQ(captured.Take(), "Information: Done.\n");
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "common/KTestFiles.h"

namespace KTestStandardError
{

// Whatever is written to standard error while it lives goes to a file of its own; Take() gives it
// back and restores the old stream.
class Capture
{
public:
    Capture()
    {
        std::fflush(stderr);
        saved_ = dup(2);
        const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(file, 0) << path_;
        if (saved_ >= 0 && file >= 0)
            dup2(file, 2);
        if (file >= 0)
            close(file);
    }
    ~Capture() { Restore(); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::string Take()
    {
        Restore();
        std::ifstream in(path_, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Shown again, where it was going.
        std::fwrite(text.data(), 1, text.size(), stderr);
        return text;
    }

private:
    void Restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }

    KTestFiles::TestFolder folder_;
    std::string path_ = folder_ / "stderr.txt";
    int saved_ = -1;
};

}  // namespace KTestStandardError
