#pragma once
// The system clipboard: formats registered by name and one back end that holds the content. The
// default back end is an in-process store, so copy and paste work inside the process without a
// display; a window-system back end (the X11 CLIPBOARD selection) replaces it when it starts.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace KOS
{

// The standard formats, numbered as the framework knows them.
constexpr uint32_t kClipboardText = 1;          // 8-bit text, zero-terminated
constexpr uint32_t kClipboardUnicodeText = 13;  // UTF-16 little-endian text, zero-terminated

// Registered formats are numbered from here on; 0 is never a format.
constexpr uint32_t kFirstRegisteredClipboardFormat = 0xC000;

// A back end hands over no more than this many bytes of one format.
constexpr size_t kMaxClipboardBytes = size_t(64) << 20;

// [any thread] The number of a format name (exact spelling); the same name always gives the same
// number in this process. An empty name gives 0.
uint32_t RegisterClipboardFormat(const std::string& name);
// [any thread] The name a number was registered under; empty for the standard formats and for
// numbers never registered.
std::string ClipboardFormatName(uint32_t format);

// How a clipboard call ended.
enum class ClipboardStatus
{
    Ok,
    OpenFailed,    // the clipboard could not be opened
    AccessFailed,  // the data could not be handed to or taken from the clipboard
    NoData,        // the clipboard holds nothing of the format
    MemoryFailed,  // no memory for the data, or more than kMaxClipboardBytes
};

struct ClipboardResult
{
    ClipboardStatus status = ClipboardStatus::Ok;
    int errorCode = 0;  // the system's error code behind a failure (errno); 0 when none

    bool Ok() const { return status == ClipboardStatus::Ok; }
};

class ClipboardBackend
{
public:
    virtual ~ClipboardBackend() = default;
    // [any thread] Replaces the whole content by the bytes of one format.
    virtual ClipboardResult Put(uint32_t format, const void* bytes, size_t size) = 0;
    // [any thread] The bytes of a format. They may end in bytes beyond what the writer put there.
    virtual ClipboardResult Get(uint32_t format, std::vector<uint8_t>& bytes) = 0;
};

// The content kept in this process's memory.
class InProcessClipboard final : public ClipboardBackend
{
public:
    ClipboardResult Put(uint32_t format, const void* bytes, size_t size) override;
    ClipboardResult Get(uint32_t format, std::vector<uint8_t>& bytes) override;

private:
    std::mutex mutex;
    std::unordered_map<uint32_t, std::vector<uint8_t>> content;
};

// [any thread] The back end in use: the one last set, else the process's in-process store.
ClipboardBackend& Clipboard();
// [any thread] Installs a back end (not owned; it must stay alive until it is replaced); null puts
// the in-process store back. Returns the back end set before, null when it was the store.
ClipboardBackend* SetClipboardBackend(ClipboardBackend* backend);

}  // namespace KOS
