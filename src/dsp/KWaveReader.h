// The RIFF WAVE sample file reader: integer PCM (format tag 1) and IEEE float (format tag 3).
#pragma once

#include <cstdint>
#include <vector>

class KAudioSample;
class KStream;

// The state of one WAVE load: the format chunk's fields and the data chunk found.
class KWaveReader
{
public:
    KWaveReader() = default;
    // Frees the read buffer; the stream belongs to the caller and is left alone.
    ~KWaveReader();
    KWaveReader(const KWaveReader&) = delete;
    KWaveReader& operator=(const KWaveReader&) = delete;

    // Parses up to the data chunk and leaves the stream at its first byte.
    void ReadHeader(KStream& source);

    int32_t format = 0;  // 0 integer PCM, 1 IEEE float
    KStream* stream = nullptr;
    int32_t channels = 0;
    int32_t bits = 0;
    int32_t dataLength = 0;
    int32_t remaining = 0;
    int32_t sampleRate = 0;
    std::vector<uint8_t> buffer;  // kept between reads, freed with the load
    bool floatData = false;
    bool hasFormat = false;  // a format chunk was read
};

// The record under its other name.
using KWaveReaderState = KWaveReader;

// Reads a whole WAVE file from the stream into the sample.
void LoadWaveSample(KAudioSample& sample, KStream& stream);
// Reads the data chunk that ReadHeader found into the sample.
void LoadWaveSamples(KWaveReader& reader, KAudioSample& sample);
