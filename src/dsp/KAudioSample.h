// KAudioSample: a piece of audio in memory, one float array per channel with a silent guard sample
// on either side; the conversion of interleaved PCM into it; the small conversions the sample
// file readers share (byte swaps, de-interleaving, the 80-bit extended float of AIFF headers); and
// the amplitude transforms used when a waveform is drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "core/KHashSlotTable.h"
#include "core/KString.h"

class KStream;

class KAudioSample
{
public:
    enum : int32_t
    {
        MaxChannels = 8
    };

    KAudioSample();
    ~KAudioSample();
    KAudioSample(const KAudioSample&) = delete;
    KAudioSample& operator=(const KAudioSample&) = delete;

    // Frees every channel; frames and allocated frames become 0. Rate, bits and the float flag stay.
    void Release();
    // Allocates channels x (frames + 2) floats, the outer two of each channel 0.0 guards; the
    // samples are not cleared. Nothing when the format is unchanged and allocated. Channels outside
    // 1..8 or negative frames raise "Invalid audio sample size." (code 2).
    void SetSize(int32_t channels, int32_t frames);
    // Reallocates when channels, frames or rate differ; with clear, every sample becomes 0.0.
    void Resize(int32_t channels, double sampleRate, int32_t frames, bool clear);
    // A copy of the other sample: its rate, channels, frames, bits, float flag and scale, and the
    // samples of every channel. The name and the attachments stay this sample's own.
    void Assign(const KAudioSample& other);
    // Interleaved little-endian PCM of 8 (unsigned), 16, 24 or 32 bits (integer, or IEEE float
    // when floatData) into a sample of byteCount / (channels x bytes per sample) frames. Other bits
    // raise "Invalid source bitrate." (code 0) before anything is allocated.
    void DecodePCM(const void* data, int32_t byteCount, int32_t bits, int32_t channels, bool floatData);

    // ---- file loading; each reader starts by releasing the sample and raises a KException
    // when the file is not of its format

    // [user-interface] The reader by the file's extension (mp3, flac, wav, aif*, kaf), otherwise
    // every reader in turn; "Unknown audio format {0}." when none reads it, "Empty audio file."
    // when the result holds no frame (both code 0).
    void LoadFile(const KString& path);
    // [user-interface]
    void LoadWaveFile(const KString& path);
    // [user-interface] The same as LoadWaveFile.
    void LoadWavFile(const KString& path) { LoadWaveFile(path); }
    // [user-interface]
    void LoadAiffFile(const KString& path);
    // [user-interface]
    void LoadKAFFile(const KString& path);
    // [user-interface] MPEG-1/2 audio: plain (ID3 tags passed over), inside a RIFF WAVE file or
    // inside an MPEG program stream; 16-bit, one or two channels.
    void LoadMpegFile(const KString& path);
    // [user-interface] FLAC of 1 to 8 channels at 11000 Hz or more.
    void LoadFlacFile(const KString& path);

    // ---- access
    float* GetChannelData(int32_t channel) const
    {
        return channel >= 0 && channel < MaxChannels ? channelData[channel] : nullptr;
    }
    int32_t GetFrames() const { return frames; }
    int32_t GetChannels() const { return channels; }
    int32_t GetAllocatedFrames() const { return allocatedFrames; }
    double GetSampleRate() const { return sampleRate; }
    void SetSampleRate(double rate) { sampleRate = rate; }
    int32_t GetBits() const { return bits; }
    void SetBits(int32_t value) { bits = value; }
    bool IsFloatData() const { return floatData; }
    void SetFloatData(bool value) { floatData = value; }
    float GetScale() const { return scale; }
    void SetScale(float value) { scale = value; }
    const KString& GetName() const { return name; }
    void SetName(const KString& text) { name = text; }
    // Objects attached under four-character tags.
    KHashSlotTable8& GetAttachments() { return attachments; }

private:
    float* channelData[MaxChannels] = {};
    float* channelBlocks[MaxChannels] = {};
    int32_t frames = 0;
    double sampleRate = 44100.0;
    int32_t channels = 1;
    float scale = 0.0f;
    int32_t allocatedFrames = 0;
    int32_t bits = 16;
    bool floatData = true;
    KString name;
    KHashSlotTable8 attachments;
};

// ---- conversions shared by the readers

// destination[i] := source[i] x scale (in single precision).
void KPCMToFloat(float* destination, const int32_t* source, int32_t count, float scale);
// The same for 16-bit values.
void KPCM16ToFloat(float* destination, const int16_t* source, int32_t count, float scale);
// Splits valueCount 32-bit words of (first, second) pairs into the two arrays; words are copied.
void KFloatInterleave(float* first, float* second, const float* source, int32_t valueCount);
// Reverse the byte order of each value in place.
void KSwap16(uint16_t* values, int32_t count);
void KSwap32(uint32_t* values, int32_t count);
// Reverses the byte order of every sample of 2, 3 or 4 bytes in place; other widths change nothing.
void KSwapSampleBytes(void* data, int32_t byteLength, int32_t bytesPerSample);
// The big-endian IEEE 754 80-bit extended value of an AIFF header.
double KExtended80ToDouble(const uint8_t bytes[10]);

// ---- amplitude transforms for waveform drawing, by index 0..4
double KAmplitudeLinear(double x);
double KAmplitudeAbs(double x);
double KAmplitudeSquare(double x);
double KAmplitudeDecibel90(double x);
double KAmplitudeDecibel120(double x);
using KAmplitudeTransform = double (*)(double);
// The transform of an index 0..4; any other index gives KAmplitudeLinear.
KAmplitudeTransform KGetAmplitudeTransform(int32_t index);

// ---- helpers of the sample file readers

// Raises "Invalid file contents. " followed by the detail, both translated (code 256).
[[noreturn]] void KRaiseInvalidSampleFile(const char* detail);
// The bytes between the stream's position and its end; -1 when the stream cannot tell.
int64_t KStreamBytesLeft(KStream& stream);
// Moves forward by count bytes, never past a known end (a short read then follows).
void KStreamSkip(KStream& stream, int64_t count);
// Reads exactly count bytes into data, growing it only with what really arrives; false on a short
// read (or when the stream's known end is nearer than count, before reading anything).
bool KStreamReadBounded(KStream& stream, int64_t count, std::vector<uint8_t>& data);
// Reads up to count bytes, as many calls as the stream needs; the number read (fewer only at the
// stream's end).
int32_t KStreamReadUpTo(KStream& stream, void* buffer, int32_t count);
