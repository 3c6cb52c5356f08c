// The queues of the event system: a ring of fixed capacity, oldest first, that only Reserve
// allocates. Posting from the audio thread pushes into a ring reserved beforehand, so it never
// allocates; the owner decides what happens when the ring is full.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

template <class T>
class KEventRing
{
public:
    KEventRing() = default;
    KEventRing(const KEventRing&) = delete;
    KEventRing& operator=(const KEventRing&) = delete;

    size_t Size() const { return count_; }
    size_t Capacity() const { return slots_.size(); }
    bool Empty() const { return count_ == 0; }
    bool Full() const { return count_ == slots_.size(); }

    // Room for at least `capacity` entries, the queued ones kept in order. The only operation
    // that allocates; a smaller capacity than now does nothing.
    void Reserve(size_t capacity)
    {
        if (capacity <= slots_.size())
            return;
        std::vector<T> grown(capacity);
        for (size_t i = 0; i < count_; ++i)
            grown[i] = std::move(At(i));
        slots_.swap(grown);
        head_ = 0;
    }

    // False, and nothing changed, when the ring is full.
    bool TryPush(const T& value)
    {
        if (Full())
            return false;
        slots_[Index(count_)] = value;
        ++count_;
        return true;
    }

    // The oldest and the newest entries; the ring is not empty.
    T& Front() { return slots_[head_]; }
    T& Back() { return At(count_ - 1); }
    void PopFront()
    {
        slots_[head_] = T();
        head_ = Index(1);
        --count_;
    }
    void PopBack()
    {
        Back() = T();
        --count_;
    }

    // The i-th oldest entry.
    T& At(size_t i) { return slots_[Index(i)]; }
    const T& At(size_t i) const { return slots_[Index(i)]; }

    // Removes the entries that match, keeping the others in order; answers how many went.
    template <class Predicate>
    size_t EraseIf(Predicate matches)
    {
        size_t kept = 0;
        for (size_t i = 0; i < count_; ++i)
        {
            if (matches(At(i)))
                continue;
            if (kept != i)
                At(kept) = std::move(At(i));
            ++kept;
        }
        const size_t removed = count_ - kept;
        for (size_t i = kept; i < count_; ++i)
            At(i) = T();
        count_ = kept;
        return removed;
    }

    // Removes the oldest entry that matches; false when none does.
    template <class Predicate>
    bool EraseFirst(Predicate matches)
    {
        for (size_t i = 0; i < count_; ++i)
        {
            if (!matches(At(i)))
                continue;
            for (size_t j = i; j + 1 < count_; ++j)
                At(j) = std::move(At(j + 1));
            PopBack();
            return true;
        }
        return false;
    }

    // Empties the ring; its capacity stays.
    void Clear()
    {
        for (size_t i = 0; i < count_; ++i)
            At(i) = T();
        head_ = 0;
        count_ = 0;
    }

private:
    size_t Index(size_t offset) const
    {
        const size_t at = head_ + offset;
        return at < slots_.size() ? at : at - slots_.size();
    }

    std::vector<T> slots_;
    size_t head_ = 0;
    size_t count_ = 0;
};
