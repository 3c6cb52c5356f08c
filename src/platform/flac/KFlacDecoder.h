// libFLAC's stream decoder driven through callbacks, over Debian's libFLAC. The caller answers the
// byte source and receives the stream information and the decoded blocks through a Client; no C
// type of libFLAC shows here. One decoder object decodes one stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>

namespace KFlac
{

// The most channels a FLAC stream can have.
constexpr uint32_t kMaxChannels = 8;

enum class ReadStatus
{
    Continue,     // bytes were given
    EndOfStream,  // no more bytes
    Abort,        // stop decoding
};

// The STREAMINFO block of a stream.
struct StreamInfo
{
    uint64_t totalSamples = 0;  // samples per channel; 0 when the encoder did not know
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    uint32_t bitsPerSample = 0;
};

// What the decoder asks of its user. Exceptions thrown from these are caught before they reach
// libFLAC, stop the decoding and are thrown again from Decoder::ProcessUntilEndOfStream.
class Client
{
public:
    virtual ~Client() = default;
    // [any thread] Up to bytes bytes into buffer; bytes becomes the number given.
    virtual ReadStatus Read(uint8_t* buffer, size_t& bytes) = 0;
    // [any thread] Seeks to an absolute offset; false when it cannot.
    virtual bool Seek(uint64_t offset) = 0;
    // [any thread] The current offset; false when unknown.
    virtual bool Tell(uint64_t& offset) = 0;
    // [any thread] The byte size of the stream; false when unknown.
    virtual bool Length(uint64_t& length) = 0;
    // [any thread] Whether the source is at its end.
    virtual bool IsEndOfStream() = 0;
    // [any thread] The stream information, before any block. False stops the decoding.
    virtual bool OnStreamInfo(const StreamInfo& info) = 0;
    // [any thread] One decoded block: channels arrays of samples each, right-aligned integers of
    // the stream's depth. Every block has the channel count and depth of the stream information
    // (a block that differs stops the decoding as a failure). False stops the decoding.
    virtual bool OnBlock(const int32_t* const* samples, uint32_t channels, uint32_t samplesPerChannel) = 0;
    // [any thread] A decoding error libFLAC recovered from (lost sync, bad header, CRC mismatch).
    virtual void OnError(int) {}
};

enum class InitStatus
{
    Ok,
    NoDecoder,  // Create was not called or failed
    Refused,    // libFLAC refused to start (memory, an unsupported set-up, already started)
};

class Decoder
{
public:
    Decoder() = default;
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // [any thread] Makes libFLAC's decoder; false when it cannot (no memory).
    bool Create();
    // [any thread] Frees the decoder; nothing when none exists.
    void Delete() noexcept;
    bool IsCreated() const { return decoder_ != nullptr; }

    // [any thread] Before Init: whether the MD5 signature of the decoded audio is checked.
    bool SetMd5Checking(bool check);
    // [any thread] Starts decoding a native FLAC stream from the client. The client must outlive
    // the decoding.
    InitStatus Init(Client& client);
    // [any thread] Decodes everything. False when decoding failed, a client callback stopped it,
    // the stream information was missing or out of range (no channels, more than kMaxChannels, a
    // depth outside 4..32) or a block did not match it. Throws what a client callback threw.
    bool ProcessUntilEndOfStream();
    // [any thread] Whether the MD5 signature matched (true when it was not checked or absent);
    // valid after ProcessUntilEndOfStream.
    bool Md5Matched() const { return md5Matched_; }

private:
    struct Callbacks;
    friend struct Callbacks;

    void* decoder_ = nullptr;  // libFLAC's FLAC__StreamDecoder
    Client* client_ = nullptr;
    StreamInfo info_;
    bool haveInfo_ = false;
    bool failed_ = false;
    bool md5Matched_ = true;
    std::exception_ptr thrown_;
};

}  // namespace KFlac
