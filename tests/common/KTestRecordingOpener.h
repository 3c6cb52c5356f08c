// A stand-in for the desktop's opener ("xdg-open"): while it exists, KORVANTA_OPEN_COMMAND names a
// small script that writes how many arguments it got and each argument in brackets, one per line,
// to a record file. The opener runs detached, so Wait polls for the record.
//
//     KTestOpener::RecordingOpener opener;
//     KFile::ExecuteWWW(KString("https://example.org/a b"));
//     EXPECT_EQ(opener.Wait(), (std::vector<std::string>{"1", "[https://example.org/a%20b]"}));
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "platform/os/KOSEnvironment.h"
#include "platform/os/KOSFiles.h"
#include "platform/os/KOSTime.h"

namespace KTestOpener
{

class RecordingOpener
{
public:
    RecordingOpener()
        : script_(folder_ / "opener"), record_(folder_ / "opened.txt"), command_("KORVANTA_OPEN_COMMAND", Write())
    {
    }
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    // The lines of the record once it is there (10 s at most); empty when the opener never ran.
    std::vector<std::string> Wait() const
    {
        for (int i = 0; i < 1000 && !KOS::FileExists(record_); ++i)
            KOS::SleepMilliseconds(10);
        return Lines();
    }
    // The record's lines as they are now (empty: not run yet, or never).
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(record_);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::string Write() const
    {
        KTestFiles::WriteText(script_,
                              "#!/bin/sh\n"
                              "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" +
                                  record_ + ".part'\n/bin/mv '" + record_ + ".part' '" + record_ + "'\n");
        EXPECT_TRUE(KOS::SetFileMode(script_, 0755));
        return script_;
    }

    KTestFiles::TestFolder folder_;
    std::string script_;
    std::string record_;
    KOS::ScopedEnvironmentVariable command_;
};

}  // namespace KTestOpener
