/*
 * Routes general allocations through a replaceable table of function pointers and implements the
 * counted byte blocks behind KByteBufferRef. KAllocate, KFree and KReallocate call whatever the
 * table holds at that moment, while the byte blocks use new, calloc, realloc and free directly, so
 * replacing table entries does not affect them. A handle's factories build on Create, and its
 * references end in Release, which frees the bytes and the block with the last one. MakeUnique is
 * the step that separates a handle from shared or borrowed bytes before Resize changes them.
 */
#include "core/KMemory.h"

#include <cstdlib>
#include <cstring>

#include "core/KException.h"

// ---------------------------------------------------------------- memory functions

namespace
{
constexpr KMemoryFunctions kDefaultMemoryFunctions = {&KDefaultAllocate, &KDefaultFree, &KDefaultReallocate,
                                                      &KDefaultMemoryHook, &KDefaultMemoryHook};

// Initialised from a constant, so the table is already filled when static constructors elsewhere
// allocate.
KMemoryFunctions gMemoryFunctions = kDefaultMemoryFunctions;

[[noreturn]] void RaiseOutOfMemory() { KRaise("Out of memory.", KException::General); }
}  // namespace

KMemoryFunctions& KGetMemoryFunctions() { return gMemoryFunctions; }

void KResetMemoryFunctions() { gMemoryFunctions = kDefaultMemoryFunctions; }

void* KDefaultAllocate(size_t size)
{
    // malloc(0) may answer null; that is not a failure.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        RaiseOutOfMemory();
    return p;
}

void KDefaultFree(void* pointer)
{
    if (!pointer)
        KRaiseUntranslated("NULL cannot be released.", KException::General);
    std::free(pointer);
}

void* KDefaultReallocate(void* pointer, size_t size)
{
    // Size 0 acts as a free and answers null, so null here is no sign of failure.
    if (size == 0)
    {
        if (pointer)
            gMemoryFunctions.Free(pointer);
        return nullptr;
    }
    if (!pointer)
        return gMemoryFunctions.Allocate(size);
    void* p = std::realloc(pointer, size);
    if (!p)
        RaiseOutOfMemory();
    return p;
}

void KDefaultMemoryHook() {}

void* KAllocate(size_t size) { return gMemoryFunctions.Allocate(size); }

void KFree(void* pointer) { gMemoryFunctions.Free(pointer); }

void* KReallocate(void* pointer, size_t size) { return gMemoryFunctions.Reallocate(pointer, size); }

// ---------------------------------------------------------------- byte buffer

void KByteBuffer::Free()
{
    // Borrowed bytes are only forgotten. Clearing the flags afterwards makes the empty buffer
    // owned, so storage attached later will be freed.
    if (data && IsOwned())
        std::free(data);
    data = nullptr;
    size = 0;
    flags = 0;
}

KByteBufferRef::Block* KByteBufferRef::NewBlock()
{
    Block* b = new Block;
    // Relaxed is enough because no other thread can know the block yet.
    b->count.store(1, std::memory_order_relaxed);
    return b;
}

KByteBufferRef::KByteBufferRef(const KByteBufferRef& other) noexcept : block_(other.block_)
{
    if (block_)
        block_->count.fetch_add(1, std::memory_order_relaxed);
}

KByteBufferRef::KByteBufferRef(KByteBufferRef&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }

KByteBufferRef::~KByteBufferRef() { Release(); }

KByteBufferRef& KByteBufferRef::operator=(const KByteBufferRef& other) noexcept
{
    Assign(other);
    return *this;
}

KByteBufferRef& KByteBufferRef::operator=(KByteBufferRef&& other) noexcept
{
    // Without this test, moving a handle onto itself would release its own block and end up null.
    if (this != &other)
    {
        Release();
        block_ = other.block_;
        other.block_ = nullptr;
    }
    return *this;
}

KByteBufferRef KByteBufferRef::Create() { return KByteBufferRef(NewBlock()); }

KByteBufferRef KByteBufferRef::Allocate(int32_t size)
{
    KByteBufferRef r = Create();
    // A size of 0 or less gives a block with null data and size 0, not a failure.
    if (size > 0)
    {
        void* p = std::calloc(static_cast<size_t>(size), 1);
        if (!p)
            RaiseOutOfMemory();
        r.block_->buffer.data = static_cast<uint8_t*>(p);
        r.block_->buffer.size = size;
    }
    return r;
}

KByteBufferRef KByteBufferRef::Copy(const void* data, int32_t size)
{
    KByteBufferRef r = Allocate(size);
    // Null data with a positive size leaves the zero-filled bytes from Allocate.
    if (size > 0 && data)
        std::memcpy(r.block_->buffer.data, data, static_cast<size_t>(size));
    return r;
}

KByteBufferRef KByteBufferRef::Wrap(const void* data, int32_t size)
{
    KByteBufferRef r = Create();
    r.block_->buffer.data = static_cast<uint8_t*>(const_cast<void*>(data));
    r.block_->buffer.size = data && size > 0 ? size : 0;
    r.block_->buffer.flags = KByteBuffer::NotOwned;
    return r;
}

KByteBufferRef KByteBufferRef::Adopt(void* mallocData, int32_t size)
{
    KByteBufferRef r;
    try
    {
        r = Create();
    }
    catch (...)
    {
        // Ownership passes with the call itself, so the bytes must be freed even when no block
        // could be made for them.
        std::free(mallocData);
        throw;
    }
    r.block_->buffer.data = static_cast<uint8_t*>(mallocData);
    r.block_->buffer.size = mallocData && size > 0 ? size : 0;
    return r;
}

KByteBufferRef KByteBufferRef::AddRef() const noexcept { return KByteBufferRef(*this); }

void KByteBufferRef::Assign(const KByteBufferRef& other) noexcept
{
    // Take the new reference first, so assigning a handle to itself (or to
    // another handle of the same block) never frees the block on the way.
    Block* b = other.block_;
    if (b)
        b->count.fetch_add(1, std::memory_order_relaxed);
    Release();
    block_ = b;
}

void KByteBufferRef::Release() noexcept
{
    Block* b = block_;
    block_ = nullptr;
    // fetch_sub answers the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes other threads' earlier use of the block happen before it is
    // freed.
    if (b && b->count.fetch_sub(1, std::memory_order_acq_rel) <= 1)
    {
        // KByteBuffer has no destructor, so deleting the block alone would leak the bytes.
        b->buffer.Free();
        delete b;
    }
}

KByteBuffer* KByteBufferRef::Buffer() const { return block_ ? &block_->buffer : nullptr; }

uint8_t* KByteBufferRef::Data() const { return block_ ? block_->buffer.data : nullptr; }

int32_t KByteBufferRef::Size() const { return block_ ? block_->buffer.size : 0; }

bool KByteBufferRef::IsOwned() const { return block_ ? block_->buffer.IsOwned() : true; }

int32_t KByteBufferRef::RefCount() const { return block_ ? block_->count.load(std::memory_order_acquire) : 0; }

void KByteBufferRef::MakeUnique()
{
    if (!block_)
    {
        block_ = NewBlock();
        return;
    }
    // Being the sole handle is not enough: borrowed bytes must be copied too, since realloc and
    // free may not touch them.
    if (RefCount() < 2 && block_->buffer.IsOwned())
        return;
    *this = Copy(block_->buffer.data, block_->buffer.size);
}

void KByteBufferRef::Resize(int32_t size)
{
    MakeUnique();
    // Taken only after MakeUnique, which may have put a different block behind this handle.
    KByteBuffer& buf = block_->buffer;
    if (size <= 0)
    {
        buf.Free();
        return;
    }
    if (size == buf.size)
        return;
    // The result stays in a local until it is checked, because a failed realloc leaves the old
    // storage valid and the buffer must keep pointing at it.
    void* p = std::realloc(buf.data, static_cast<size_t>(size));
    if (!p)
        RaiseOutOfMemory();
    // Growing from 4 to 10 bytes clears 6 bytes starting at offset 4; shrinking clears nothing.
    if (size > buf.size)
        std::memset(static_cast<uint8_t*>(p) + buf.size, 0, static_cast<size_t>(size - buf.size));
    buf.data = static_cast<uint8_t*>(p);
    buf.size = size;
}
