// The framework's shared blocks: KSharedCount, the reference count that every block shared by
// handles carries, and KSharedHandle, the one-pointer handle to a heap block {count, value} that
// copies share and the last one deletes (KFormatterRef, KScannerRef). KString keeps its own
// block layout (the count sits just before its units) and uses only the count.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

// Starts at 1, for the handle that made the block. Handles to one block may be copied and
// dropped on several threads; the value itself is not guarded.
class KSharedCount
{
public:
    KSharedCount() noexcept = default;
    KSharedCount(const KSharedCount&) = delete;
    KSharedCount& operator=(const KSharedCount&) = delete;

    // [any thread] One more handle shares the block.
    void Acquire() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
    // [any thread] One handle lets go; true for the last one, which must free the block. The
    // release ordering makes every write through the other handles visible to the one that frees.
    bool Release() noexcept { return count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    // [any thread] The handles sharing the block.
    int32_t Get() const noexcept { return count_.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> count_{1};
};

static_assert(sizeof(KSharedCount) == 4 && std::atomic<int32_t>::is_always_lock_free);

template <class T>
class KSharedHandle
{
public:
    KSharedHandle() noexcept = default;  // null
    // A fresh block holding T(args...), shared by this one handle.
    template <class... Args>
    static KSharedHandle Make(Args&&... args)
    {
        return KSharedHandle(new Block(std::forward<Args>(args)...));
    }

    KSharedHandle(const KSharedHandle& other) noexcept : block_(other.block_)
    {
        if (block_)
            block_->count.Acquire();
    }
    KSharedHandle(KSharedHandle&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    ~KSharedHandle() { Reset(); }

    // Takes the new reference before dropping the old one; a handle of the same block (itself
    // included) changes nothing.
    KSharedHandle& operator=(const KSharedHandle& other) noexcept
    {
        if (block_ != other.block_)
        {
            if (other.block_)
                other.block_->count.Acquire();
            Reset();
            block_ = other.block_;
        }
        return *this;
    }
    KSharedHandle& operator=(KSharedHandle&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            block_ = std::exchange(other.block_, nullptr);
        }
        return *this;
    }

    // Drops this handle's reference (the last one deletes the value) and leaves the handle null.
    void Reset() noexcept
    {
        if (block_ && block_->count.Release())
            delete block_;
        block_ = nullptr;
    }

    bool IsNull() const noexcept { return block_ == nullptr; }
    int32_t RefCount() const noexcept { return block_ ? block_->count.Get() : 0; }
    T* Get() const noexcept { return block_ ? &block_->value : nullptr; }

private:
    struct Block
    {
        template <class... Args>
        explicit Block(Args&&... args) : value(std::forward<Args>(args)...)
        {
        }
        KSharedCount count;
        T value;
    };
    explicit KSharedHandle(Block* block) noexcept : block_(block) {}

    Block* block_ = nullptr;
};
