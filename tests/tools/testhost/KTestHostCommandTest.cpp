// The testhost program's commands, run in-process through RunTestHost.
#include <gtest/gtest.h>

#include <sstream>

#include "TestHostSupport.h"
#include "testhost/KTestHostCommand.h"

using namespace KTestHost;
using KTestHostTest::TestSignal;

namespace
{

struct RunResult
{
    int code;
    std::string out, err;
};

RunResult Host(std::vector<std::string> args)
{
    std::ostringstream out, err;
    int code = RunTestHost(args, out, err);
    return {code, out.str(), err.str()};
}

class Commands : public ::testing::TestWithParam<const char*>
{
protected:
    std::vector<std::string> with(std::vector<std::string> rest)
    {
        const bool vst2 = std::string(GetParam()) == "--vst2";
        std::vector<std::string> args{GetParam(), vst2 ? KTestHostTest::DummyLibrary() : KTestHostTest::DummyBundle()};
        args.insert(args.end(), rest.begin(), rest.end());
        return args;
    }
    KTestHostTest::ScratchFolder folder;
};

std::string KindName(const ::testing::TestParamInfo<const char*>& info)
{
    return std::string(info.param) == "--vst2" ? "Vst2" : "Vst3";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Dummy, Commands, ::testing::Values("--vst2", "--vst3"), KindName);

TEST_P(Commands, ListParamsPrintsOneTabbedLinePerParameter)
{
    const RunResult r = Host(with({"--set", "0=0.25", "list-params"}));
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "0\tGain\t-6.02\tdB\t0.25\n1\tInvert\tOff\t\t0\n");
}

TEST_P(Commands, ProcessWritesTheSameFileForEveryBlockSize)
{
    WriteWaveFile(folder / "in.wav", TestSignal(2, 9000, SampleFormat::Float32));
    std::vector<std::vector<uint8_t>> files;
    for (const char* block : {"1", "4096"})
    {
        const std::string out = folder / (std::string("out") + block + ".wav");
        const RunResult r = Host(with({"process", folder / "in.wav", out, "--block", block, "--set", "0=0.25"}));
        ASSERT_EQ(r.code, kExitOk) << r.err;
        EXPECT_EQ(r.out, "processed 9000 frames: 2 in, 2 out, latency 0\n");
        files.push_back(ReadFileBytes(out));
    }
    EXPECT_EQ(files[0], files[1]);
    const WaveData in = ReadWaveFile(folder / "in.wav");
    const WaveData out = DecodeWave(files[0]);
    ASSERT_EQ(out.frames(), 9000u);
    for (size_t i = 0; i < 9000; ++i)
        ASSERT_EQ(out.channels[1][i], 0.5f * in.channels[1][i]) << i;
}

TEST_P(Commands, ProcessWritesTheFormatAskedFor)
{
    WriteWaveFile(folder / "in.wav", TestSignal(2, 100, SampleFormat::Float32));
    const RunResult r =
        Host(with({"--format", "pcm16", "--compensate", "process", folder / "in.wav", folder / "o.wav"}));
    ASSERT_EQ(r.code, kExitOk) << r.err;
    const WaveData out = ReadWaveFile(folder / "o.wav");
    EXPECT_EQ(out.format, SampleFormat::Pcm16);
    EXPECT_EQ(out.frames(), 100u);
}

TEST_P(Commands, AStateSavedByOneRunIsRestoredByAnother)
{
    const std::string state = folder / "state.bin";
    RunResult r = Host(with({"--set", "0=0.25", "--set", "1=1", "save-state", state}));
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "saved 12 bytes\n");
    r = Host(with({"load-state", state, "list-params"}));
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "loaded 12 bytes\n0\tGain\t-6.02\tdB\t0.25\n1\tInvert\tOn\t\t1\n");
}

TEST_P(Commands, ARejectedStateFailsTheRun)
{
    WriteFileBytes(folder / "bad.bin", {'n', 'o', 'p', 'e'});
    const RunResult r = Host(with({"load-state", folder / "bad.bin", "list-params"}));
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_NE(r.err.find("rejected the state"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");  // the commands after it did not run
    EXPECT_EQ(Host(with({"load-state", folder / "none.bin"})).code, kExitFailed);
}

TEST_P(Commands, RoundTripStatePasses)
{
    const RunResult r = Host(with({"--set", "0=0.8", "roundtrip-state"}));
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "state round trip ok\n");
}

TEST_P(Commands, EditorPngWritesThePictureAndTheEditsCanBeListed)
{
    const std::string png = folder / "editor.png";
    const RunResult r = Host(with({"editor-png", png, "edits", "list-params"}));
    ASSERT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "editor 64 x 48 written to " + png +
                         "\nbegin 0\nperform 0 0.75\nend 0\n0\tGain\t3.52\tdB\t0.75\n1\tInvert\tOff\t\t0\n");
    const std::vector<uint8_t> bytes = ReadFileBytes(png);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
    EXPECT_EQ(bytes[19], 64);  // IHDR width, big-endian
    EXPECT_EQ(bytes[23], 48);  // IHDR height
}

TEST_P(Commands, AnEditorThatDrawsNothingFails)
{
    const RunResult r = Host(with({"--idle", "0", "editor-png", folder / "e.png"}));
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_NE(r.err.find("drew nothing"), std::string::npos) << r.err;
}

TEST(KTestHostCommands, BadArgumentsAreUsageErrors)
{
    const std::string so = KTestHostTest::DummyLibrary();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"list-params"},
        {"--vst2"},
        {"--vst2", so},
        {"--vst2", so, "--vst3", so, "list-params"},
        {"--vst2", so, "dance"},
        {"--vst2", so, "process", "in.wav"},
        {"--vst2", so, "save-state", "--block", "4"},
        {"--vst2", so, "--block", "0", "list-params"},
        {"--vst2", so, "--block", "12x", "list-params"},
        {"--vst2", so, "--set", "0", "list-params"},
        {"--vst2", so, "--set", "0=1.5", "list-params"},
        {"--vst2", so, "--set", "x=0.5", "list-params"},
        {"--vst2", so, "--format", "mp3", "list-params"},
        {"--vst2", so, "--loud", "list-params"},
    };
    for (const auto& args : cases)
    {
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        const RunResult r = Host(args);
        EXPECT_EQ(r.code, kExitUsage);
        EXPECT_NE(r.err.find("usage: testhost"), std::string::npos);
        EXPECT_EQ(r.out, "");
    }
}

TEST(KTestHostCommands, APluginThatCannotBeLoadedHasItsOwnExitCode)
{
    KTestHostTest::ScratchFolder folder;
    const RunResult r = Host({"--vst3", folder / "Nothing.vst3", "list-params"});
    EXPECT_EQ(r.code, kExitCannotLoad);
    EXPECT_NE(r.err.find("Nothing.vst3"), std::string::npos) << r.err;
    EXPECT_EQ(Host({"--vst2", folder / "nothing.so", "list-params"}).code, kExitCannotLoad);
}

TEST(KTestHostCommands, AnUnknownParameterFailsTheRun)
{
    const RunResult r = Host({"--vst2", KTestHostTest::DummyLibrary(), "--set", "7=0.5", "list-params"});
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_NE(r.err.find("no parameter 7"), std::string::npos) << r.err;
}

TEST(KTestHostCommands, HelpPrintsTheUsage)
{
    const RunResult r = Host({"--help"});
    EXPECT_EQ(r.code, kExitOk);
    EXPECT_EQ(r.out, UsageText());
}

TEST(KTestHostCommands, KeyNamesGiveTheVirtualKeyTheCharacterAndTheModifiers)
{
    struct Case
    {
        const char* name;
        char16_t character;
        int32_t virtualKey;
        int32_t modifiers;
    };
    const Case cases[] = {
        {"tab", 0, 2, 0},        {"shift+tab", 0, 2, 1}, {"ctrl+alt+delete", 0, 22, 8 | 2},
        {"return", 0, 4, 0},     {"escape", 0, 6, 0},    {"space", 0, 7, 0},
        {"f2", 0, 41, 0},        {"q", u'q', 0, 0},      {"Q", u'Q', 0, 0},
        {"shift+7", u'7', 0, 1}, {"+", u'+', 0, 0},      {"cmd+z", u'z', 0, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::optional<HostKey> key = ParseKeyName(c.name);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->character, c.character);
        EXPECT_EQ(key->virtualKey, c.virtualKey);
        EXPECT_EQ(key->modifiers, c.modifiers);
        EXPECT_TRUE(key->down);
    }
    for (const char* bad : {"", "shift+", "tabs", "qq", " ", "ctrl+", "\x7f", "f13"})
        EXPECT_FALSE(ParseKeyName(bad).has_value()) << "'" << bad << "'";
}

TEST(KTestHostCommands, AnUnknownKeyIsRefusedBeforeAnythingRuns)
{
    const RunResult r = Host({"--vst2", KTestHostTest::DummyLibrary(), "list-params", "key", "tabs"});
    EXPECT_EQ(r.code, kExitUsage);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("unknown key tabs"), std::string::npos) << r.err;
    EXPECT_EQ(Host({"--vst2", KTestHostTest::DummyLibrary(), "key"}).code, kExitUsage);
}

TEST_P(Commands, KeysTheDummyDoesNotUseAreReportedAsNotHandled)
{
    const RunResult r = Host(with({"key", "tab", "key", "shift+q"}));
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_EQ(r.out, "key tab (editor open): down not handled, up not handled\n"
                     "key shift+q (editor open): down not handled, up not handled\n");
}
