// One zlib (RFC 1950) deflating or inflating state, over Debian's zlib. The caller hands input and
// output room per call, as zlib's own stream record does; nothing is buffered here.
#pragma once

#include <cstdint>

namespace KZlib
{

enum class Status
{
    Ok,           // progress was made
    StreamEnd,    // the compressed data ended (inflating), or all of it was written (finishing)
    NoProgress,   // no input or no output room to make progress with
    DataError,    // corrupt or incomplete data, a dictionary is asked for, or memory ran out
    StreamError,  // the state is not usable
};

enum class Flush
{
    None,    // deflate as it suits zlib
    Sync,    // inflate: give what can be given now
    Finish,  // deflate: write the rest
};

class Codec
{
public:
    Codec() = default;
    ~Codec();
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;

    // Starts deflating at level 0..9, or inflating; stops a running state first. False when zlib
    // cannot start (its state is then freed).
    bool Start(bool deflating, int level);
    // Frees the state; nothing when none runs.
    void Stop() noexcept;
    bool IsStarted() const { return state_ != nullptr; }

    void SetInput(const uint8_t* bytes, uint32_t count);
    void SetOutput(uint8_t* bytes, uint32_t count);
    uint32_t InputLeft() const;
    uint32_t OutputLeft() const;

    // One deflate or inflate step over the input and output set.
    Status Run(Flush flush);

private:
    void* state_ = nullptr;  // zlib's stream record
    bool deflating_ = false;
};

}  // namespace KZlib
