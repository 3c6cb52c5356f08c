#pragma once
// Shared by the test host's tests: the dummy plug-in's paths, a scratch folder, test signals.
#include <filesystem>
#include <string>

#include "common/KTestFiles.h"
#include "testhost/KTestHostWave.h"

namespace KTestHostTest
{

inline std::string DummyLibrary() { return KORVANTA_TESTHOST_DUMMY; }
inline std::string DummyBundle() { return KORVANTA_TESTHOST_DUMMY_BUNDLE; }
// The same plug-in whose VST3 controller is a class of its own.
inline std::string DummySplitLibrary() { return KORVANTA_TESTHOST_DUMMY_SPLIT; }

// Where scratch folders lie: inside the build tree.
inline std::string ScratchParent()
{
    const std::filesystem::path parent = std::filesystem::path(KORVANTA_BINARY_DIR) / "testhost-scratch";
    std::filesystem::create_directories(parent);
    return parent.string();
}

// A fresh folder inside the build tree, removed with everything in it.
class ScratchFolder : public KTestFiles::TestFolder
{
public:
    ScratchFolder() : TestFolder(ScratchParent()) {}
};

// Values that every format holds exactly: multiples of 2^-15 inside full scale, different per channel.
inline KTestHost::WaveData TestSignal(size_t channels, size_t frames, KTestHost::SampleFormat format,
                                      int32_t rate = 48000)
{
    KTestHost::WaveData wave;
    wave.sampleRate = rate;
    wave.format = format;
    wave.channels.assign(channels, std::vector<float>(frames));
    for (size_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < frames; ++i)
        {
            const int step = static_cast<int>((i * 977 + c * 4099) % 60001) - 30000;
            wave.channels[c][i] = static_cast<float>(step) / 32768.0f;
        }
    return wave;
}

}  // namespace KTestHostTest
