// The byte sources of the MPEG audio decoder classes: binfile, the abstract source that the
// decoder and the program-stream splitter read from, and abinfile, a window of another binfile.
// A derived source answers raw reads and, when it can, raw seeks; binfile keeps the position,
// bounds everything by the length it was opened with and gives look-ahead (peek) to every source,
// also to those that cannot seek. None of these classes throws; what a derived source's raw
// operations throw passes through unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mp3dec
{

class binfile
{
public:
    // Open modes.
    static constexpr int modeclosed = 0;
    static constexpr int moderead = 1;      // sequential reading
    static constexpr int modereadseek = 2;  // reading and seeking

    // The most bytes peek looks ahead.
    static constexpr int maxpeek = 1 << 20;

    virtual ~binfile() = default;
    binfile(const binfile&) = delete;
    binfile& operator=(const binfile&) = delete;

    // [any thread] Up to len bytes; the number read, 0 at the end (or when closed or len <= 0).
    int read(void* buffer, int len);
    // [any thread] Up to len (at most maxpeek) bytes that the next reads will give, without
    // consuming them; the number given.
    int peek(void* buffer, int len);
    // [any thread] Reads exactly len bytes; false when fewer came (those are consumed).
    bool readall(void* buffer, int len);
    // [any thread] Skips n bytes forward, by seeking when possible; false when the source ended
    // first or n is negative.
    bool skip(int64_t n);
    // [any thread] Moves to an absolute position inside 0..size(); the new position, or -1 when
    // the source cannot seek or the position is outside (the position is then unchanged).
    int64_t seek(int64_t pos);
    // [any thread] The current position from the start of this source.
    int64_t tell() const { return pos_; }
    // [any thread] The length this source was opened with; -1 when unknown.
    int64_t size() const { return length_; }
    bool seekable() const { return mode_ == modereadseek; }
    bool isopen() const { return mode_ != modeclosed; }
    // [any thread] Whether no byte is left (reads at most one byte ahead to find out).
    bool eof();

protected:
    binfile() = default;

    // Opens this source: raw position offset is position 0; length < 0 is unknown.
    void openbinfile(int mode, int64_t offset, int64_t length);
    void closebinfile();

    // Up to len (> 0) bytes at the raw position; the number read, 0 at the end.
    virtual int rawread(void* buffer, int len) = 0;
    // Moves to a raw position; the new raw position, or a negative value when it cannot. Only
    // called in mode modereadseek.
    virtual int64_t rawseek(int64_t pos);

private:
    int mode_ = modeclosed;
    int64_t offset_ = 0;
    int64_t length_ = -1;
    int64_t pos_ = 0;
    std::vector<uint8_t> ahead_;  // bytes read ahead by peek, given first by read
    size_t aheadAt_ = 0;
};

// A window of another binfile: from the base's position at open for a length. The base must
// outlive the window and is not read otherwise while the window is in use.
class abinfile : public binfile
{
public:
    abinfile() = default;
    ~abinfile() override { close(); }

    // [any thread] Opens the window at the base's current position for length bytes (< 0: to the
    // base's end); a length past the base's known end is cut there. False when the base is closed.
    bool open(binfile& base, int64_t length);
    void close();

protected:
    int rawread(void* buffer, int len) override;
    int64_t rawseek(int64_t pos) override;

private:
    binfile* base_ = nullptr;
};

}  // namespace mp3dec
