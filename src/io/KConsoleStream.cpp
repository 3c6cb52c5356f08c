/*
 * Moves bytes between the program and two borrowed C handles, one for input and one for output, in
 * place of the file access of its base class. The reading and writing methods call CheckOpen first
 * and then take a null handle as nothing to read or write. Closing or destroying the stream only
 * drops the handles.
 */
#include "io/KConsoleStream.h"

#include <cstring>
#include <string>

KConsoleStream::KConsoleStream() : KConsoleStream(stdin, stdout) {}

KConsoleStream::KConsoleStream(std::FILE* input, std::FILE* output)
{
    readHandle = input;
    writeHandle = output;
}

KConsoleStream::~KConsoleStream()
{
    // The file stream part would close them.
    readHandle = nullptr;
    writeHandle = nullptr;
}

void KConsoleStream::Close()
{
    readHandle = nullptr;
    writeHandle = nullptr;
}

void KConsoleStream::Write(const void* bytes, int32_t count)
{
    CheckOpen();
    if (writeHandle == nullptr || bytes == nullptr)
        return;
    const auto* data = static_cast<const uint8_t*>(bytes);
    for (int32_t i = 0; i < count; ++i)
        std::fputc(data[i], writeHandle);
}

int32_t KConsoleStream::Read(void* buffer, int32_t count)
{
    CheckOpen();
    if (readHandle == nullptr || buffer == nullptr)
        return 0;
    auto* data = static_cast<uint8_t*>(buffer);
    int32_t got = 0;
    while (got < count)
    {
        // Kept as an int until it is compared: as a char, the byte 0xFF could pass for EOF.
        int c = std::fgetc(readHandle);
        if (c == EOF)
            break;
        data[got++] = static_cast<uint8_t>(c);
    }
    return got;
}

int32_t KConsoleStream::ReadLine(char* buffer, int32_t bufferSize)
{
    CheckOpen();
    if (buffer == nullptr || bufferSize < 1)
        return NoMoreData;
    buffer[0] = 0;
    // A line longer than the buffer comes in pieces: with bufferSize 4, "abcdef" and its line feed
    // give "abc", "def" and then an empty text.
    if (readHandle == nullptr || bufferSize < 2 || std::fgets(buffer, bufferSize, readHandle) == nullptr)
    {
        // After a read error the buffer's content is undefined, so it is emptied again.
        buffer[0] = 0;
        return NoMoreData;
    }
    if (char* cr = std::strrchr(buffer, '\r'))
        *cr = 0;
    if (char* lf = std::strrchr(buffer, '\n'))
        *lf = 0;
    return LineComplete;
}

void KConsoleStream::WriteString(const KString& text)
{
    CheckOpen();
    if (writeHandle == nullptr)
        return;
    // A byte stream: wide output would fix the handle's orientation for good.
    const std::string bytes = text.ToUTF8();
    std::fwrite(bytes.data(), 1, bytes.size(), writeHandle);
}

void KConsoleStream::WriteLine(const KString& text)
{
    WriteString(text);
    if (writeHandle != nullptr)
        std::fputs("\n", writeHandle);
}

bool KConsoleStream::IsEndOfStream()
{
    CheckOpen();
    // feof turns true only after a read has met the end, not when the last byte was taken.
    return readHandle == nullptr || std::feof(readHandle) != 0;
}
