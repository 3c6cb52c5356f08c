/*
 * Moves data between the system clipboard and the framework's strings, streams and XML elements.
 * The XML functions work through the stream functions, and these and the text functions work
 * through KClipboardPutData and KClipboardGetData, where the bytes pass to and from
 * KOS::Clipboard(). A failed result from either becomes an exception there, so the layers above
 * check no status.
 */
#include "io/KClipboard.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/KException.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSClipboard.h"
#include "platform/os/KOSFiles.h"

// The text functions hand the public constants straight to the platform layer, so a differing
// value would request another format.
static_assert(KClipboardFormatText == KOS::kClipboardText);
static_assert(KClipboardFormatUnicodeText == KOS::kClipboardUnicodeText);

namespace
{
// The translated message, then the system's text for the error behind it (the
// message ends with a blank already); nothing is added when no system call failed.
[[noreturn]] void RaiseClipboardError(const char* message, int errorCode)
{
    // Only the fixed message is looked up for translation; the system's text joins it afterwards,
    // and the whole is raised without a second lookup.
    KString text = KTranslate(message);
    if (errorCode != 0)
        text += KString::FromUTF8(KOS::ErrorText(errorCode));
    KRaiseUntranslated(text, KException::General);
}

const char* PutMessage(KOS::ClipboardStatus status)
{
    switch (status)
    {
    case KOS::ClipboardStatus::MemoryFailed: return "System memory error occured. ";
    case KOS::ClipboardStatus::OpenFailed: return "Error opening system clipboard. ";
    default: return "Error accessing clipboard. ";
    }
}

const char* GetFailureMessage(KOS::ClipboardStatus status)
{
    // Unlike in PutMessage, a failure to open falls under the default here.
    switch (status)
    {
    case KOS::ClipboardStatus::NoData: return "No data present in clipboard. ";
    case KOS::ClipboardStatus::MemoryFailed: return "System memory error occured. ";
    default: return "Error accessing clipboard. ";
    }
}
}  // namespace

uint32_t KRegisterClipboardFormat(const KString& name) { return KOS::RegisterClipboardFormat(name.ToUTF8()); }

void KClipboardPutData(uint32_t format, KByteBufferRef bytes)
{
    const int32_t size = bytes.Size();
    if (size <= 0)
        return;
    const KOS::ClipboardResult result = KOS::Clipboard().Put(format, bytes.Data(), static_cast<size_t>(size));
    bytes.Release();
    if (!result.Ok())
        RaiseClipboardError(PutMessage(result.status), result.errorCode);
}

void KClipboardPutText(const KString& text)
{
    const std::u16string units = text.ToU16String();
    // Keeps the byte count within int32_t: the longest text let through has 1073741822 units, and
    // 2 * 1073741822 + 2 = 2147483646.
    if (units.size() >= static_cast<size_t>(INT32_MAX / 2))
        RaiseClipboardError("System memory error occured. ", 0);
    // Little-endian units and the terminating zero.
    KByteBufferRef bytes = KByteBufferRef::Allocate(static_cast<int32_t>(2 * units.size() + 2));
    uint8_t* out = bytes.Data();
    // Shifting fixes the byte order whatever the host's: U+20AC is stored as AC 20.
    for (char16_t unit : units)
    {
        *out++ = static_cast<uint8_t>(unit);
        *out++ = static_cast<uint8_t>(unit >> 8);
    }
    KClipboardPutData(KClipboardFormatUnicodeText, std::move(bytes));
}

void KClipboardPutStream(uint32_t format, KMemoryStream& stream)
{
    // KClipboardPutData takes the length from the buffer, not from the stream, so the buffer must
    // be compacted before it is handed over.
    stream.Compact();
    KClipboardPutData(format, stream.GetBuffer());
}

void KClipboardPutXML(uint32_t format, const KXMLItem& element)
{
    KMemoryStream stream;
    element.Write(stream, false, "utf-8");
    KClipboardPutStream(format, stream);
}

void KClipboardGetData(uint32_t format, KByteBufferRef& bytes)
{
    // The read goes into a local block first, so a failed read raises with the caller's buffer
    // still unchanged.
    std::vector<uint8_t> data;
    const KOS::ClipboardResult result = KOS::Clipboard().Get(format, data);
    if (!result.Ok())
        RaiseClipboardError(GetFailureMessage(result.status), result.errorCode);
    // The data comes from outside: a block the buffer cannot hold is a memory failure.
    if (data.size() > KOS::kMaxClipboardBytes || data.size() > static_cast<size_t>(INT32_MAX))
        RaiseClipboardError("System memory error occured. ", 0);
    // A shared or borrowed buffer is left to its other holders.
    if (bytes.IsNull() || bytes.IsShared() || !bytes.IsOwned())
        bytes = KByteBufferRef::Create();
    bytes.Resize(static_cast<int32_t>(data.size()));
    if (!data.empty())
        std::memcpy(bytes.Data(), data.data(), data.size());
}

KString KClipboardGetText()
{
    KByteBufferRef bytes = KByteBufferRef::Create();
    // An empty UTF-16 text counts as success and returns from here; only an exception leads on to
    // the 8-bit format.
    try
    {
        KClipboardGetData(KClipboardFormatUnicodeText, bytes);
        const uint8_t* data = bytes.Data();
        // An odd last byte is dropped: 5 bytes give 2 units.
        const int32_t count = bytes.Size() / 2;
        std::u16string units;
        for (int32_t i = 0; i < count; ++i)
        {
            const auto unit = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
            if (unit == 0)
                break;
            units.push_back(unit);
        }
        if (units.empty())
            return KString();
        return KString::FromUTF16(units.data(), static_cast<int>(units.size()));
    }
    catch (const KException&)
    {
        // Text that another program offers only in the 8-bit format.
    }
    // Outside the try block, so when this format fails too, its error is the one the caller sees.
    KClipboardGetData(KClipboardFormatText, bytes);
    const auto* data = reinterpret_cast<const char*>(bytes.Data());
    const int32_t size = bytes.Size();
    // The search is bounded by the block's size, as the terminator may be missing; then the whole
    // block is the text. The bytes 61 62 00 63 give length 2.
    const auto end =
        data != nullptr ? static_cast<const char*>(std::memchr(data, 0, static_cast<size_t>(size))) : nullptr;
    const int32_t length = end != nullptr ? static_cast<int32_t>(end - data) : size;
    if (length == 0)
        return KString();
    return KString::FromAscii(data, length);
}

void KClipboardGetStream(uint32_t format, KMemoryStream& stream)
{
    // A fresh buffer, so the stream shares it with no other holder, and a failed read leaves the
    // stream as it was.
    KByteBufferRef bytes = KByteBufferRef::Create();
    KClipboardGetData(format, bytes);
    stream.ShareBuffer(bytes);
}

bool KClipboardGetXML(uint32_t format, KXMLItem& element)
{
    KMemoryStream stream;
    // Raises before the element is touched when the format cannot be read; false can come only
    // from the parser.
    KClipboardGetStream(format, stream);
    return element.Parse(stream);
}
