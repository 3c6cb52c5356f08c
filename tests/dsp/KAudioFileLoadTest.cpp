// Loading sample files by name: the reader picked by the extension, the search through every
// reader, and files made by sox decoded to sox's own samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "common/KTestFiles.h"
#include "common/KTestRandom.h"
#include "common/KTestSampleFiles.h"
#include "common/KTestText.h"
#include "dsp/KAudioSample.h"

namespace
{

using namespace KTestSampleFiles;
using KTestExceptions::ExpectException;
using KTestText::K;

// The ASSERT inside needs a void function, and when it fails it leaves only this helper: the
// calling test goes on to its next line.
void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// The stream-buffer iterators copy raw bytes without skipping whitespace. A file that can't be
// opened gives an empty result instead of an error, so the caller has to check the size.
Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The cast wraps negative values to their two's complement bit pattern, so -1 becomes FF FF.
Bytes Le16(std::initializer_list<int> values)
{
    Bytes b;
    for (int v : values)
        PutLE(b, static_cast<uint16_t>(v), 2);
    return b;
}

// AIFF sample data is big-endian, so the AIFF files are filled from here and the WAV files from
// Le16.
Bytes Be16(std::initializer_list<int> values)
{
    Bytes b;
    for (int v : values)
        PutBE(b, static_cast<uint16_t>(v), 2);
    return b;
}

// The bytes stay the same while the name varies, so the frame count and rate show which reader
// decoded the file. "wave.dat", "aiff.dat" and the bare "kaf" have no extension that names a
// reader, and they must load all the same.
TEST(KAudioFileLoadTest, TheExtensionPicksTheReaderInAnyCase)
{
    KTestFiles::TestFolder folder;
    const Bytes aiff = Aiff(1, Extended80(22050), 16, Be16({100, 200, 300}));
    // Four 16-bit values over two channels make the 2 frames expected below.
    const Bytes wave = Wave(1, 2, 32000, 16, Le16({1, 2, 3, 4}));
    const Bytes kaf = Kaf(16000, 1, 4, 1.0f, {0, 1, 2, 3});
    struct Case
    {
        const char* name;
        const Bytes* bytes;
        int frames;
        double rate;
    };
    const Case cases[] = {
        {"a.AIFC", &aiff, 3, 22050.0},   {"b.aif", &aiff, 3, 22050.0}, {"c.Aiff", &aiff, 3, 22050.0},
        {"d.WAV", &wave, 2, 32000.0},    {"e.kaf", &kaf, 4, 16000.0},  {"wave.dat", &wave, 2, 32000.0},
        {"aiff.dat", &aiff, 3, 22050.0}, {"kaf", &kaf, 4, 16000.0},    {"f.KAF", &kaf, 4, 16000.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteBytes(folder / c.name, *c.bytes);
        KAudioSample s;
        s.LoadFile(K(folder / c.name));
        EXPECT_EQ(s.GetFrames(), c.frames);
        EXPECT_EQ(s.GetSampleRate(), c.rate);
    }
}

// A known extension commits the load to its reader. "aiff.wav" holds a valid AIFF file, yet the
// RIFF reader's complaint must come out: there is no fallback to the search that would have found
// the right reader.
TEST(KAudioFileLoadTest, AReaderChosenByTheExtensionReportsItsOwnError)
{
    KTestFiles::TestFolder folder;
    const Bytes aiff = Aiff(1, Extended80(22050), 16, Be16({100}));
    const Bytes wave = Wave(1, 1, 32000, 16, Le16({1}));
    struct Case
    {
        const char* name;
        const Bytes* bytes;
        std::string message;
    };
    const Case cases[] = {
        {"aiff.wav", &aiff, "Invalid file contents. The stream is not a RIFF standard file."},
        {"wave.aiff", &wave, "Invalid file contents. The stream is not an AIFF standard file."},
        {"wave.kaf", &wave, "Invalid file contents. No KAF header found."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteBytes(folder / c.name, *c.bytes);
        KAudioSample s;
        ExpectException([&] { s.LoadFile(K(folder / c.name)); }, c.message, KException::StreamData);
    }
    // A missing file fails with StreamOpen instead of StreamData, and the message quotes the full
    // path.
    KAudioSample s;
    const std::string missing = folder / "missing.wav";
    ExpectException([&] { s.LoadFile(K(missing)); }, "File \"" + missing + "\" could not be open. Make sure it exists.",
                    KException::StreamOpen);
}

// The message carries the whole path as passed in, and the code is 0, unlike the StreamData of a
// reader chosen by the extension.
TEST(KAudioFileLoadTest, AFileNoReaderKnowsIsAnUnknownFormat)
{
    KTestFiles::TestFolder folder;
    for (const char* name : {"noise.bin", "noise", "empty.txt"})
    {
        SCOPED_TRACE(name);
        const std::string path = folder / name;
        // The file of zero bytes must end in the same unknown format error as the 300 bytes of
        // noise, not in "Empty audio file."
        WriteBytes(path, std::string(name) == "empty.txt" ? Bytes{} : Bytes(300, 0x5A));
        KAudioSample s;
        ExpectException([&] { s.LoadFile(K(path)); }, "Unknown audio format " + path + ".", 0);
    }
}

// Both headers are valid, and only the sample data falls short: 3 bytes against a stereo 16-bit
// frame of 4, or none at all. Each file is loaded once by its extension and once through the
// search, and both ways must give the same error.
TEST(KAudioFileLoadTest, AFileWithoutFramesIsEmptyWhicheverReaderReadsIt)
{
    KTestFiles::TestFolder folder;
    const Bytes shortWave = Wave(1, 2, 44100, 16, Bytes{1, 2, 3});  // less than one frame
    const Bytes emptyAiff = Aiff(1, Extended80(44100), 16, Bytes{});
    for (const auto& [name, bytes] : {std::pair{"a.wav", &shortWave}, std::pair{"b.dat", &shortWave},
                                      std::pair{"c.aif", &emptyAiff}, std::pair{"d", &emptyAiff}})
    {
        SCOPED_TRACE(name);
        WriteBytes(folder / name, *bytes);
        KAudioSample s;
        ExpectException([&] { s.LoadFile(K(folder / name)); }, "Empty audio file.", 0);
    }
}

// ---------------------------------------------------------------- files made by sox

bool HaveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

// Returns the status from std::system, where 0 means the command succeeded.
int RunQuietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// One row serves twice: it describes the raw input to sox, and its channels, rate and bits are
// then expected back from the loaded sample.
struct SoxCase
{
    const char* type;      // sox's output file type
    const char* encoding;  // sox's encoding of the raw input
    int bits;
    int channels;
    int rate;
    double tolerance;  // ours against sox's decoding: the format's step and the scales' difference
};

TEST(KAudioFileLoadTest, FilesMadeBySoxDecodeToSoxsOwnSamples)
{
    if (!HaveSox())
        GTEST_SKIP() << "the sox program is not installed (Debian package sox), so no file is made by a real tool";
    // Integer rows up to 24 bits allow two steps of the format, for 16 bits 2/32768 or about
    // 6.1e-5. A 32-bit step, about 4.7e-10, is far finer than a float near 1 can hold, so those
    // rows allow for float rounding instead.
    const SoxCase cases[] = {
        {"wavpcm", "unsigned-integer", 8, 1, 8000, 2.0 / 128 + 1e-6},
        {"wavpcm", "signed-integer", 16, 2, 44100, 2.0 / 32768},
        {"wavpcm", "signed-integer", 16, 1, 22050, 2.0 / 32768},
        {"wavpcm", "signed-integer", 16, 3, 16000, 2.0 / 32768},
        {"wav", "floating-point", 32, 4, 44100, 1e-7},
        {"wavpcm", "signed-integer", 24, 2, 48000, 2.0 / 8388608},
        {"wavpcm", "signed-integer", 32, 1, 96000, 2e-7},
        {"wavpcm", "signed-integer", 32, 2, 44100, 2e-7},
        {"wav", "floating-point", 32, 1, 44100, 1e-7},
        {"wav", "floating-point", 32, 2, 88200, 1e-7},
        {"aiff", "signed-integer", 8, 1, 11025, 2.0 / 128 + 1e-6},
        {"aiff", "signed-integer", 16, 1, 44100, 2.0 / 32768},
        {"aiff", "signed-integer", 16, 2, 48000, 2.0 / 32768},
        {"aiff", "signed-integer", 24, 2, 44100, 2.0 / 8388608},
        {"aiff", "signed-integer", 32, 1, 32000, 2e-7},
        {"aiff", "signed-integer", 24, 6, 44100, 2.0 / 8388608},
    };
    KTestFiles::TestFolder folder;
    const int frames = 1500;  // several of the float reader's blocks
    int index = 0;
    for (const SoxCase& c : cases)
    {
        const std::string label = std::string(c.type) + " " + std::to_string(c.bits) + "-bit " + c.encoding + " x" +
                                  std::to_string(c.channels) + " at " + std::to_string(c.rate);
        SCOPED_TRACE(label);
        const int width = c.bits / 8;
        // The noise is interleaved: channel ch of frame f sits at f * channels + ch, the order
        // that raw input to sox needs and that the comparison below relies on.
        const std::vector<float> signal =
            KTestRandom::Noise(static_cast<size_t>(frames * c.channels), static_cast<uint32_t>(100 + index), 0.95f);
        Bytes raw;
        for (float x : signal)
        {
            if (std::string(c.encoding) == "floating-point")
            {
                // Copying the bits keeps the exact float value, with no scaling or rounding.
                uint32_t w;
                std::memcpy(&w, &x, 4);
                PutLE(raw, w, 4);
            }
            else
            {
                // Full scale is the largest positive integer, 32767 for 16 bits, so x = 0.5 gives
                // 16383.5, which llround takes to 16384.
                const double full = std::ldexp(1.0, c.bits - 1) - 1;
                int64_t v = std::llround(x * full);
                // Unsigned 8-bit audio has its silence at 128: x = 0.5 gives 64, stored as 192.
                if (std::string(c.encoding) == "unsigned-integer")
                    v += 128;
                PutLE(raw, static_cast<uint64_t>(v), width);
            }
        }
        const std::string rawPath = folder / ("in" + std::to_string(index) + ".raw");
        const std::string filePath =
            folder / ("made" + std::to_string(index) + (std::string(c.type) == "aiff" ? ".aiff" : ".wav"));
        const std::string decodedPath = folder / ("out" + std::to_string(index) + ".f32");
        // The noise and all three file names use the index, so it may only advance after the last
        // of them is built.
        ++index;
        WriteBytes(rawPath, raw);
        // Raw data has no header, so sox must be told the rate, channels, width and encoding. The
        // second command needs none of this for its input, because the made file's header supplies
        // it.
        const std::string format = " -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -b " +
                                   std::to_string(c.bits) + " -e " + c.encoding;
        ASSERT_EQ(RunQuietly("sox -t raw -L" + format + " '" + rawPath + "' -t " + c.type + " '" + filePath + "'"), 0);
        ASSERT_EQ(RunQuietly("sox '" + filePath + "' -t raw -L -e floating-point -b 32 '" + decodedPath + "'"), 0);
        const Bytes decodedBytes = ReadBytes(decodedPath);
        // A stereo case must give 1500 * 2 * 4 = 12000 bytes. This also catches an output file
        // that could not be read, before its samples are indexed.
        ASSERT_EQ(decodedBytes.size(), static_cast<size_t>(frames * c.channels * 4));
        std::vector<float> decoded(decodedBytes.size() / 4);
        std::memcpy(decoded.data(), decodedBytes.data(), decodedBytes.size());

        KAudioSample s;
        s.LoadFile(K(filePath));
        // Channels and frames are asserted because the loops below index by them; a wrong rate or
        // bit depth can be reported without stopping.
        ASSERT_EQ(s.GetChannels(), c.channels);
        ASSERT_EQ(s.GetFrames(), frames);
        EXPECT_EQ(s.GetSampleRate(), c.rate);
        EXPECT_EQ(s.GetBits(), c.bits);
        // The largest gap to sox's decoding is judged once after the loops. The check against the
        // written signal stops at the first bad sample and allows one more step, 2^-15 for 16
        // bits, because that signal was never rounded to the format.
        double worst = 0;
        for (int f = 0; f < frames; ++f)
            for (int ch = 0; ch < c.channels; ++ch)
            {
                const size_t i = static_cast<size_t>(f * c.channels + ch);
                worst = std::max(worst, std::fabs(double(s.GetChannelData(ch)[f]) - decoded[i]));
                // And against the samples the test wrote, within one step of the format.
                ASSERT_NEAR(s.GetChannelData(ch)[f], signal[i], c.tolerance + std::ldexp(1.0, 1 - c.bits))
                    << "frame " << f << ", channel " << ch;
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

}  // namespace
