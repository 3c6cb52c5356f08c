// A private home: while it lives, HOME, XDG_CONFIG_HOME and XDG_DATA_HOME name home/, config/ and
// data/ in a temporary folder, so nothing of the user's is read or written; the variables are
// restored and the folder removed afterwards. As a member of a fixture it serves each test; Suite
// and Environment serve a whole suite or program where the plug-in is loaded once.
//
// The plug-in keeps the FFT plans it measures (about a second) as FFTW wisdom in the user's
// folder. A home with its configuration folder made gets the wisdom an earlier home of the same
// program left, so that only the first one measures; the plans are the same either way.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "common/KTestFiles.h"
#include "platform/os/KOSEnvironment.h"
#include "platform/os/KOSFiles.h"

namespace KTestHome
{

// Which of the three folders exist from the start; the others are left for the code under test to
// make.
enum Made : unsigned
{
    MadeHome = 1,
    MadeConfig = 2,
    MadeData = 4,
    MadeAll = MadeHome | MadeConfig | MadeData,
};

// The temporary folder holds the three; Path() and operator/ reach into it.
class PrivateHome : public KTestFiles::TestFolder
{
public:
    explicit PrivateHome(unsigned made = MadeHome)
        : home_("HOME", Home()), config_("XDG_CONFIG_HOME", Config()), data_("XDG_DATA_HOME", Data())
    {
        for (const auto& [flag, folder] : {std::pair{MadeHome, Home()}, {MadeConfig, Config()}, {MadeData, Data()}})
        {
            if (made & flag)
            {
                EXPECT_TRUE(KOS::CreateDirectory(folder)) << folder;
            }
        }
        if ((made & MadeConfig) && !Wisdom().empty() && KOS::CreateDirectory(Config() + "/Kelvane") &&
            KOS::CreateDirectory(Config() + "/Kelvane/KOrvanta"))
            std::ofstream(WisdomFile(), std::ios::binary) << Wisdom();
    }
    ~PrivateHome()
    {
        std::ifstream in(WisdomFile(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (in.good() && !text.str().empty())
            Wisdom() = text.str();
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    std::string Home() const { return *this / "home"; }
    std::string Config() const { return *this / "config"; }
    std::string Data() const { return *this / "data"; }

private:
    std::string WisdomFile() const { return Config() + "/Kelvane/KOrvanta/FFTWWisdom"; }
    static std::string& Wisdom()
    {
        static std::string wisdom;
        return wisdom;
    }

    // Restored before the folder (the base) is removed.
    KOS::ScopedEnvironmentVariable home_;
    KOS::ScopedEnvironmentVariable config_;
    KOS::ScopedEnvironmentVariable data_;
};

// A fixture whose suite shares one private home with all three folders made.
class Suite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Shared().emplace(MadeAll); }
    static void TearDownTestSuite() { Shared().reset(); }

private:
    static std::optional<PrivateHome>& Shared()
    {
        static std::optional<PrivateHome> home;
        return home;
    }
};

// The same for a whole test program: ::testing::AddGlobalTestEnvironment(new KTestHome::Environment).
class Environment : public ::testing::Environment
{
public:
    void SetUp() override { home_.emplace(MadeAll); }
    void TearDown() override { home_.reset(); }

private:
    std::optional<PrivateHome> home_;
};

}  // namespace KTestHome
