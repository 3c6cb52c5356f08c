// The memory-function table shared between framework libraries, and the
// reference-counted byte buffer that carries stream contents, chunks and
// clipboard data between subsystems.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- memory functions

// Five entries in a fixed order; a framework host may overwrite all of them at
// library initialisation, so the layout is part of the contract.
struct KMemoryFunctions
{
    void* (*Allocate)(size_t size);  // raises "Out of memory." (code 0) on failure
    void (*Free)(void* pointer);     // raises "NULL cannot be released." for null
    void* (*Reallocate)(void* pointer, size_t size);
    void (*FirstHook)();   // unused slot, kept so the table has five entries
    void (*SecondHook)();  // unused slot
};

// [any thread] The library's one table. Written only at set-up (KLibraryDLLInitialize), before
// other threads run, so it takes no lock.
KMemoryFunctions& KGetMemoryFunctions();

// Puts the default entries back (for tests and module shut-down).
void KResetMemoryFunctions();

// The default entries (C run-time based).
void* KDefaultAllocate(size_t size);
void KDefaultFree(void* pointer);
void* KDefaultReallocate(void* pointer, size_t size);  // uses entries 1 and 2 of the current table
void KDefaultMemoryHook();

// Shorthands that call through the current table.
void* KAllocate(size_t size);
void KFree(void* pointer);
void* KReallocate(void* pointer, size_t size);

// ---------------------------------------------------------------- byte buffer

// An owned (or borrowed) byte block. Storage is always C run-time memory
// (malloc/realloc/free) unless flagged as not owned.
struct KByteBuffer
{
    enum : uint8_t
    {
        NotOwned = 1
    };  // flags bit 0: storage belongs to someone else

    uint8_t* data = nullptr;
    int32_t size = 0;
    uint8_t flags = 0;

    bool IsOwned() const { return (flags & NotOwned) == 0; }
    // Releases the data unless not owned or null; leaves the buffer empty and owned.
    void Free();
};

// [any thread] Handles to one block may be copied and released on several threads; the bytes are
// not guarded. A one-pointer handle to a shared {count, KByteBuffer} block. Copying adds a
// reference (atomically); the last release frees the block and the owned bytes.
// A default-constructed handle is null; Create() gives a fresh empty block.
class KByteBufferRef
{
public:
    KByteBufferRef() noexcept = default;                   // null handle
    KByteBufferRef(const KByteBufferRef& other) noexcept;  // adds a reference
    KByteBufferRef(KByteBufferRef&& other) noexcept;
    ~KByteBufferRef();  // Release()

    KByteBufferRef& operator=(const KByteBufferRef& other) noexcept;  // Assign()
    KByteBufferRef& operator=(KByteBufferRef&& other) noexcept;

    // A new block with count 1 and an empty owned buffer.
    static KByteBufferRef Create();
    // A new block owning `size` zero-filled bytes. Throws KException "Out of memory.".
    static KByteBufferRef Allocate(int32_t size);
    // A new block owning a copy of `size` bytes at `data`.
    static KByteBufferRef Copy(const void* data, int32_t size);
    // A new block that refers to storage it does not own (never freed by the buffer).
    static KByteBufferRef Wrap(const void* data, int32_t size);
    // Wrap() of 1024 bytes (palette colour tables).
    static KByteBufferRef WrapStatic1024(const void* data) { return Wrap(data, 1024); }
    // Takes ownership of C run-time storage (malloc'd) of `size` bytes.
    static KByteBufferRef Adopt(void* mallocData, int32_t size);

    KByteBufferRef AddRef() const noexcept;             // a new handle to the same block (count + 1)
    void Assign(const KByteBufferRef& other) noexcept;  // take other's block, then drop ours
    void Release() noexcept;                            // count - 1; frees at 0; leaves this handle null

    bool IsNull() const { return block_ == nullptr; }
    explicit operator bool() const { return block_ != nullptr; }

    KByteBuffer* Buffer() const;  // null for a null handle
    uint8_t* Data() const;        // null for a null handle or empty buffer
    int32_t Size() const;         // 0 for a null handle
    bool IsOwned() const;         // false when the storage is flagged as not owned
    int32_t RefCount() const;     // 0 for a null handle
    bool IsShared() const { return RefCount() >= 2; }
    bool SameBlock(const KByteBufferRef& other) const { return block_ == other.block_; }

    // Makes this handle the only owner of owned storage: a shared or borrowed
    // buffer is copied into a fresh block first. A null handle gets a fresh block.
    void MakeUnique();
    // MakeUnique(), then resizes the owned storage to exactly `size` bytes
    // (new bytes zeroed; size 0 frees the storage). Throws "Out of memory.".
    void Resize(int32_t size);

private:
    struct Block
    {
        std::atomic<int32_t> count;
        KByteBuffer buffer;
    };
    explicit KByteBufferRef(Block* block) noexcept : block_(block) {}
    static Block* NewBlock();

    Block* block_ = nullptr;
};
