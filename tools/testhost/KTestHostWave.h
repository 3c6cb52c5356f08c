#pragma once
// WAV files for the test host: RIFF/WAVE with 16-bit or 24-bit PCM or 32-bit float samples
// (plain or extensible format chunk). Samples are held as floats per channel; PCM reads as
// s / 2^(bits-1) and writes back exactly, values beyond full scale are clipped.
#include <cstdint>
#include <string>
#include <vector>

namespace KTestHost
{

enum class SampleFormat
{
    Pcm16,
    Pcm24,
    Float32
};

struct WaveData
{
    int32_t sampleRate = 44100;
    SampleFormat format = SampleFormat::Float32;
    std::vector<std::vector<float>> channels;  // every channel holds frames() samples

    size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Both throw HostError with a text naming what is wrong with the bytes.
WaveData DecodeWave(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> EncodeWave(const WaveData& wave);

WaveData ReadWaveFile(const std::string& path);
void WriteWaveFile(const std::string& path, const WaveData& wave);

// Whole files; throw HostError naming the path. Reads refuse files above maxBytes.
std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t maxBytes = size_t{1} << 31);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace KTestHost
