// The FLAC sample file reader: libFLAC's stream decoder over a KStream, the decoded blocks
// collected per channel and converted to float once at the end.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/flac/KFlacDecoder.h"

class KAudioSample;
class KStream;

// The context of one FLAC load: the source and what the decoder delivered so far.
class KFlacReader : public KFlac::Client
{
public:
    explicit KFlacReader(KStream& source) : stream(&source) {}

    // [any thread] The decoder's requests, answered from the stream and collected per channel; a
    // stream information outside what the sample can hold stops the decoding.
    KFlac::ReadStatus Read(uint8_t* buffer, size_t& bytes) override;
    bool Seek(uint64_t offset) override;
    bool Tell(uint64_t& offset) override;
    bool Length(uint64_t& length) override;
    bool IsEndOfStream() override;
    bool OnStreamInfo(const KFlac::StreamInfo& info) override;
    bool OnBlock(const int32_t* const* samples, uint32_t blockChannels, uint32_t samplesPerChannel) override;

    // [any thread] Whether the stream information is one the sample can hold: 8 to 64 bits,
    // 11000 to 9999999 Hz, 1 to 8 channels and at least one sample.
    bool IsAcceptable() const;

    KStream* stream = nullptr;
    std::vector<int32_t> channelData[KFlac::kMaxChannels];  // decoded samples, scaled to 32 bits
    int32_t totalSamples = 0;                               // the low 32 bits of STREAMINFO's count
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t bits = 0;
    int32_t multiplier = 1;  // to the full 32-bit range: 2^24 for 8 bits, 2^16 for 16, 2^8 for 24
};

// Reads a whole FLAC stream into the sample.
void LoadFlacSample(KAudioSample& sample, KStream& stream);
