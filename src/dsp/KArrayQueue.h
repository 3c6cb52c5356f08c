// KArrayQueue: a growable first-in first-out queue of samples. The queued samples are
// always Data()[0 .. Length() - 1], oldest first: a read moves the rest to the front.
// The storage only grows (to the list's power-of-two capacities), so a queue whose
// storage was reserved for its largest length allocates nothing on the audio thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/KList.h"
#include "core/KObjectList.h"

// "Not enough data in the queue." (code 0, translated).
[[noreturn]] void KRaiseQueueUnderflow();

template <class T>
class KArrayQueue : public KObject
{
    static_assert(std::is_trivially_copyable_v<T>, "a sample queue holds plain values");

public:
    KArrayQueue() = default;
    ~KArrayQueue() override = default;
    KArrayQueue(const KArrayQueue&) = default;
    KArrayQueue& operator=(const KArrayQueue&) = default;

    // Samples queued.
    int32_t Length() const { return length; }
    bool IsEmpty() const { return length == 0; }
    // Samples the storage holds without growing.
    int32_t Capacity() const { return storage.Count(); }
    T* Data() { return storage.Items(); }
    const T* Data() const { return storage.Items(); }
    // The storage list (its count is the room, not the queued length).
    const KList<T>& Storage() const { return storage; }

    // Grows the storage to hold length + n samples (never shrinks).
    void Reserve(int32_t n)
    {
        if (n > 0)
            Grow(static_cast<int64_t>(length) + n);
    }
    // Samples are always at the front already; kept for owners that compact before
    // they append.
    void Compact() {}

    // Appends n samples (n <= 0: nothing); src must not lie in the queue's storage.
    void Write(const T* src, int32_t n)
    {
        if (n <= 0)
            return;
        Grow(static_cast<int64_t>(length) + n);
        std::memcpy(storage.Items() + length, src, sizeof(T) * static_cast<size_t>(n));
        length += n;
    }
    // Appends n copies of value.
    void WriteRepeated(T value, int32_t n)
    {
        if (n <= 0)
            return;
        Grow(static_cast<int64_t>(length) + n);
        T* p = storage.Items() + length;
        for (int32_t i = 0; i < n; ++i)
            p[i] = value;
        length += n;
    }
    // Moves the n oldest samples to dst. Raises "Not enough data in the queue." with
    // the queue unchanged when fewer are queued. n <= 0 does nothing.
    void Read(T* dst, int32_t n)
    {
        if (n <= 0)
            return;
        if (n > length)
            KRaiseQueueUnderflow();
        std::memcpy(dst, storage.Items(), sizeof(T) * static_cast<size_t>(n));
        Discard(n);
    }
    // Drops the n oldest samples (at most the queued ones).
    void Discard(int32_t n)
    {
        if (n <= 0)
            return;
        if (n >= length)
        {
            length = 0;
            return;
        }
        std::memmove(storage.Items(), storage.Items() + n, sizeof(T) * static_cast<size_t>(length - n));
        length -= n;
    }
    // Empties the queue; the storage stays.
    void Reset() { length = 0; }
    // Sets the queued samples to zero, keeping the length.
    void ZeroContents()
    {
        if (length > 0)
            std::memset(static_cast<void*>(storage.Items()), 0, sizeof(T) * static_cast<size_t>(length));
    }
    // Frees the storage; the queue is empty.
    void Release()
    {
        storage.Clear();
        length = 0;
    }

private:
    void Grow(int64_t needed)
    {
        if (needed <= storage.Count())
            return;
        if (needed > (int64_t(1) << 30))
            KRaiseListOutOfMemory();
        // The list's count is kept equal to its capacity: all of it is room.
        const int32_t target = KList<T>::TargetCapacity(static_cast<int32_t>(needed));
        storage.AddRepeated(target - storage.Count(), T());
    }

    KList<T> storage;
    int32_t length = 0;
};

extern template class KArrayQueue<float>;
