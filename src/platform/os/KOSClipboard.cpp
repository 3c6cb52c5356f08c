/*
 * Numbers clipboard format names and keeps one clipboard content in memory, used unless another
 * back end is installed. Registration and look-up share one registry under its mutex, which is
 * separate from the mutex guarding the content. Callers reach Put and Get through Clipboard(),
 * which reads an atomic pointer and falls back to the in-process store when it is null.
 */
#include "platform/os/KOSClipboard.h"

#include <atomic>
#include <cerrno>
#include <new>

namespace KOS
{

namespace
{
struct FormatRegistry
{
    std::mutex mutex;
    std::unordered_map<std::string, uint32_t> numbers;
    std::vector<std::string> names;  // names[i] is format kFirstRegisteredClipboardFormat + i
};

FormatRegistry& Registry()
{
    static FormatRegistry registry;
    return registry;
}

InProcessClipboard& Store()
{
    static InProcessClipboard store;
    return store;
}

std::atomic<ClipboardBackend*> installed{nullptr};
}  // namespace

uint32_t RegisterClipboardFormat(const std::string& name)
{
    if (name.empty())
        return 0;
    FormatRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.numbers.find(name);
    if (found != registry.numbers.end())
        return found->second;
    // The number comes from the count before the name is appended, so it matches the name's index:
    // the third name gets 0xC002. Entries are never removed, which keeps numbers stable.
    const uint32_t format = kFirstRegisteredClipboardFormat + static_cast<uint32_t>(registry.names.size());
    registry.names.push_back(name);
    registry.numbers.emplace(name, format);
    return format;
}

std::string ClipboardFormatName(uint32_t format)
{
    FormatRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (format < kFirstRegisteredClipboardFormat || format - kFirstRegisteredClipboardFormat >= registry.names.size())
        return std::string();
    return registry.names[format - kFirstRegisteredClipboardFormat];
}

// ---------------------------------------------------------------- the in-process store

ClipboardResult InProcessClipboard::Put(uint32_t format, const void* bytes, size_t size)
{
    // Null bytes with size 0 pass and store an empty entry, for which Get answers Ok with no
    // bytes, not NoData.
    if (format == 0 || (bytes == nullptr && size > 0))
        return {ClipboardStatus::AccessFailed, EINVAL};
    if (size > kMaxClipboardBytes)
        return {ClipboardStatus::MemoryFailed, ENOMEM};
    try
    {
        // Built before the lock is taken: a failed allocation leaves the old content in place.
        const auto* first = static_cast<const uint8_t*>(bytes);
        std::unordered_map<uint32_t, std::vector<uint8_t>> fresh;
        fresh.emplace(format, std::vector<uint8_t>(first, first + size));
        std::lock_guard<std::mutex> lock(mutex);
        // The old content moves into fresh, which is declared before the lock and so is freed
        // after the mutex is released.
        content.swap(fresh);
    }
    catch (const std::bad_alloc&)
    {
        return {ClipboardStatus::MemoryFailed, ENOMEM};
    }
    return {};
}

ClipboardResult InProcessClipboard::Get(uint32_t format, std::vector<uint8_t>& bytes)
{
    try
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = content.find(format);
        // On NoData the caller's vector keeps what it held.
        if (found == content.end())
            return {ClipboardStatus::NoData, 0};
        bytes = found->second;
    }
    catch (const std::bad_alloc&)
    {
        return {ClipboardStatus::MemoryFailed, ENOMEM};
    }
    return {};
}

// ---------------------------------------------------------------- the back end in use

ClipboardBackend& Clipboard()
{
    // Acquire pairs with the release in SetClipboardBackend, so a thread that sees the pointer
    // also sees the back end's earlier set-up.
    ClipboardBackend* backend = installed.load(std::memory_order_acquire);
    return backend != nullptr ? *backend : Store();
}

ClipboardBackend* SetClipboardBackend(ClipboardBackend* backend)
{
    return installed.exchange(backend, std::memory_order_acq_rel);
}

}  // namespace KOS
