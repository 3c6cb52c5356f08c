/*
 * Keeps position, length limit and look-ahead for byte sources, and builds a window over another
 * source from the same parts. read() empties ahead_ before it asks rawread(), and peek() fills
 * ahead_ without moving pos_, so the raw source stands ahead of pos_ by the bytes still held
 * there. seek() therefore drops the look-ahead once the raw seek has worked. abinfile only
 * forwards the raw calls to its base, with its start as offset_.
 */
#include "platform/mpeg/binfile.h"

#include <algorithm>
#include <cstring>

namespace mp3dec
{

void binfile::openbinfile(int mode, int64_t offset, int64_t length)
{
    // An unknown mode leaves the source closed, so reads give 0 bytes.
    mode_ = mode == moderead || mode == modereadseek ? mode : modeclosed;
    offset_ = offset;
    length_ = length < 0 ? -1 : length;
    pos_ = 0;
    ahead_.clear();
    aheadAt_ = 0;
}

void binfile::closebinfile()
{
    mode_ = modeclosed;
    length_ = -1;
    pos_ = 0;
    ahead_.clear();
    aheadAt_ = 0;
}

int64_t binfile::rawseek(int64_t) { return -1; }

int binfile::read(void* buffer, int len)
{
    if (mode_ == modeclosed || len <= 0 || buffer == nullptr)
        return 0;
    // At the end length_ - pos_ is 0, so neither the look-ahead nor the raw source is touched.
    if (length_ >= 0)
        len = static_cast<int>(std::min<int64_t>(len, length_ - pos_));
    auto* out = static_cast<uint8_t*>(buffer);
    int done = 0;
    if (aheadAt_ < ahead_.size())
    {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(len), ahead_.size() - aheadAt_));
        std::memcpy(out, ahead_.data() + aheadAt_, static_cast<size_t>(n));
        aheadAt_ += static_cast<size_t>(n);
        if (aheadAt_ == ahead_.size())
        {
            ahead_.clear();
            aheadAt_ = 0;
        }
        done = n;
    }
    // A raw read may give less than asked; only 0 or a negative result stops the loop.
    while (done < len)
    {
        const int n = rawread(out + done, len - done);
        if (n <= 0)
            break;
        done += std::min(n, len - done);
    }
    pos_ += done;
    return done;
}

int binfile::peek(void* buffer, int len)
{
    if (mode_ == modeclosed || len <= 0 || buffer == nullptr)
        return 0;
    len = std::min(len, maxpeek);
    if (length_ >= 0)
        len = static_cast<int>(std::min<int64_t>(len, length_ - pos_));
    // Keep what is ahead at the front, then top it up from the raw source.
    if (aheadAt_ > 0)
    {
        ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(aheadAt_));
        aheadAt_ = 0;
    }
    // The buffer grows to the wanted size for each raw read and is cut back to what came, so a
    // short read leaves no filler bytes in it.
    while (ahead_.size() < static_cast<size_t>(len))
    {
        const size_t have = ahead_.size();
        ahead_.resize(static_cast<size_t>(len));
        const int n = rawread(ahead_.data() + have, len - static_cast<int>(have));
        ahead_.resize(have + static_cast<size_t>(std::clamp(n, 0, len - static_cast<int>(have))));
        if (n <= 0)
            break;
    }
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(len), ahead_.size()));
    if (n > 0)
        std::memcpy(buffer, ahead_.data(), static_cast<size_t>(n));
    return n;
}

bool binfile::readall(void* buffer, int len) { return len >= 0 && read(buffer, len) == len; }

bool binfile::skip(int64_t n)
{
    if (n < 0 || mode_ == modeclosed)
        return false;
    if (n == 0)
        return true;
    if (seekable())
    {
        const int64_t target = pos_ + n;
        // A skip past the known end still moves to the end before it reports false, as skipping by
        // reads would.
        if (length_ >= 0 && target > length_)
        {
            seek(length_);
            return false;
        }
        if (seek(target) == target)
            return true;
    }
    // Reached when the source cannot seek or refused to: the bytes are read and dropped.
    uint8_t scratch[4096];
    while (n > 0)
    {
        const int want = static_cast<int>(std::min<int64_t>(n, sizeof scratch));
        const int got = read(scratch, want);
        if (got <= 0)
            return false;
        n -= got;
    }
    return true;
}

int64_t binfile::seek(int64_t pos)
{
    if (mode_ != modereadseek || pos < 0 || (length_ >= 0 && pos > length_))
        return -1;
    const int64_t raw = rawseek(offset_ + pos);
    if (raw < 0)
        return -1;
    // Raw positions count from offset_: with offset_ 200, seek(50) asks for 250 and ends at 50.
    pos_ = raw - offset_;
    ahead_.clear();
    aheadAt_ = 0;
    return pos_;
}

bool binfile::eof()
{
    uint8_t byte = 0;
    return peek(&byte, 1) == 0;
}

// A base of 1000 bytes standing at 200 has 800 left, so a length of 900 becomes 800. With an
// unknown base size the length is taken as given.
bool abinfile::open(binfile& base, int64_t length)
{
    close();
    if (!base.isopen() || &base == this)
        return false;
    const int64_t start = base.tell();
    if (base.size() >= 0)
    {
        const int64_t left = std::max<int64_t>(0, base.size() - start);
        length = length < 0 ? left : std::min(length, left);
    }
    base_ = &base;
    openbinfile(base.seekable() ? modereadseek : moderead, start, length);
    return true;
}

void abinfile::close()
{
    base_ = nullptr;
    closebinfile();
}

// This moves the base's own position, also when the window is only peeked at.
int abinfile::rawread(void* buffer, int len) { return base_ != nullptr ? base_->read(buffer, len) : 0; }

int64_t abinfile::rawseek(int64_t pos) { return base_ != nullptr ? base_->seek(pos) : -1; }

}  // namespace mp3dec
