// KConsoleStream: the process console as a stream. Reads come from the
// standard input and writes go to the standard output; the standard handles
// are never closed. Text goes out as UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>

#include "io/KStdFileStream.h"

class KConsoleStream : public KStdFileStream
{
public:
    // Over stdin and stdout; the path is empty.
    KConsoleStream();
    // Over other C run-time handles (tests, redirected consoles). Neither is
    // closed by the stream; either may be null.
    KConsoleStream(std::FILE* input, std::FILE* output);
    ~KConsoleStream() override;  // forgets the handles, closes nothing

    // Every byte to the output, one by one.
    void Write(const void* bytes, int32_t count) override;
    // Bytes from the input until count is reached or the input ends.
    int32_t Read(void* buffer, int32_t count) override;
    // One input line (at most bufferSize - 1 bytes), cut at its last carriage
    // return, then at its last line feed; 0, or 2 when the input has ended.
    int32_t ReadLine(char* buffer, int32_t bufferSize) override;
    void WriteString(const KString& text) override;
    void WriteLine(const KString& text) override;
    // The input has reached its end (a console has no size to compare with).
    bool IsEndOfStream() override;

    // Forgets the handles; the standard streams stay open.
    void Close() override;
};
