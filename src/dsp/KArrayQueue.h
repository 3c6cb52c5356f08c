// KArrayQueue: a growable first-in first-out queue of samples. The queued samples are
// always Data()[0 .. Length() - 1], oldest first. A read only moves the queue's read
// offset: the samples left stay where they are until an append finds no room behind
// them, and only then are they moved to the front of the storage, once. A delay line
// of L samples in storage of 2L therefore moves its samples once per L samples
// appended, not once per block.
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
    // Samples the storage holds without growing (reads free their room for later appends).
    int32_t Capacity() const { return storage.Count(); }
    // The oldest queued sample; Data()[0 .. Length() - 1] are the queued ones.
    T* Data() { return storage.Items() + head; }
    const T* Data() const { return storage.Items() + head; }
    // Index in the storage of the oldest queued sample.
    int32_t ReadOffset() const { return head; }
    // The storage list (its count is the room, not the queued length).
    const KList<T>& Storage() const { return storage; }

    // Grows the storage to hold length + n samples (never shrinks).
    void Reserve(int32_t n)
    {
        if (n > 0)
            Grow(static_cast<int64_t>(length) + n);
    }
    // Moves the queued samples to the front of the storage (read offset 0).
    void Compact()
    {
        if (head == 0)
            return;
        if (length > 0)
            std::memmove(storage.Items(), storage.Items() + head, sizeof(T) * static_cast<size_t>(length));
        head = 0;
    }

    // Appends n samples (n <= 0: nothing); src must not lie in the queue's storage.
    void Write(const T* src, int32_t n)
    {
        if (n <= 0)
            return;
        T* p = Room(n);
        std::memcpy(p, src, sizeof(T) * static_cast<size_t>(n));
        length += n;
    }
    // Appends n copies of value.
    void WriteRepeated(T value, int32_t n)
    {
        if (n <= 0)
            return;
        T* p = Room(n);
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
        std::memcpy(dst, Data(), sizeof(T) * static_cast<size_t>(n));
        Discard(n);
    }
    // Drops the n oldest samples (at most the queued ones).
    void Discard(int32_t n)
    {
        if (n <= 0)
            return;
        if (n >= length)
        {
            Reset();
            return;
        }
        head += n;
        length -= n;
    }
    // Empties the queue; the storage stays.
    void Reset()
    {
        length = 0;
        head = 0;
    }
    // Sets the queued samples to zero, keeping the length.
    void ZeroContents()
    {
        if (length > 0)
            std::memset(static_cast<void*>(Data()), 0, sizeof(T) * static_cast<size_t>(length));
    }
    // Frees the storage; the queue is empty.
    void Release()
    {
        storage.Clear();
        Reset();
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

    // Where n more samples go: behind the queued ones, after moving them to the front
    // when the storage's tail lacks the room, after growing when the storage does.
    T* Room(int32_t n)
    {
        const int64_t needed = static_cast<int64_t>(length) + n;
        if (head + needed > storage.Count())
        {
            Compact();
            Grow(needed);
        }
        return storage.Items() + head + length;
    }

    KList<T> storage;
    int32_t length = 0;
    int32_t head = 0;  // read offset: storage index of the oldest queued sample
};

extern template class KArrayQueue<float>;
