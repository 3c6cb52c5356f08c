// KList: the growable array behind nearly every collection of the framework.
// Capacity follows one rule both ways: exact up to ExactUpTo elements (2 in
// every list of the system), else the next power of two, refitted after every
// removal so memory follows the count.
//
// Two kinds: value lists (KList<T>) hold their elements; owned-pointer lists
// (KOwnedList<T>, i.e. KList<T*, 2, true>) hold pointers to objects they delete
// on removal and clearing unless the caller passes keep = true.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/KException.h"
#include "core/KSort.h"
#include "core/KString.h"
#include "core/KStringUtils.h"

// ---------------------------------------------------------------- element names
// InsertSorted orders by a name: a KString element is its own name; records
// (or pointers to records) are named by their `name` member.
template <class E>
concept KNamedRecord = requires(const E& e)
{
    {
        e.name
        } -> std::convertible_to<const KString&>;
};

struct KElementName
{
    const KString& operator()(const KString& s) const { return s; }
    const KString& operator()(const KString* s) const { return *s; }
    template <KNamedRecord E>
    const KString& operator()(const E& e) const
    {
        return e.name;
    }
    template <KNamedRecord E>
    const KString& operator()(const E* e) const
    {
        return e->name;
    }
};

// "Index out of range." (code 0).
[[noreturn]] void KRaiseIndexOutOfRange();
// "Out of memory." (code 0), for element arrays that cannot be allocated.
[[noreturn]] void KRaiseListOutOfMemory();

template <class T, int ExactUpTo = 2, bool Owns = false>
class KList
{
    static_assert(!Owns || std::is_pointer_v<T>, "an owning list holds pointers");
    static constexpr bool Trivial = std::is_trivially_copyable_v<T>;

public:
    using Element = T;
    static constexpr bool OwnsElements = Owns;

    KList() noexcept = default;
    KList(const KList& other) { CopyFrom(other); }
    KList(KList&& other) noexcept : capacity_(other.capacity_), items_(other.items_), count_(other.count_)
    {
        other.capacity_ = 0;
        other.items_ = nullptr;
        other.count_ = 0;
    }
    KList& operator=(const KList& other)
    {
        CopyFrom(other);
        return *this;
    }
    KList& operator=(KList&& other) noexcept
    {
        if (this != &other)
        {
            Clear();
            std::swap(capacity_, other.capacity_);
            std::swap(items_, other.items_);
            std::swap(count_, other.count_);
        }
        return *this;
    }
    ~KList() { Clear(false); }

    // The capacity rule: count up to ExactUpTo, else the smallest power of two >= count.
    static constexpr int32_t TargetCapacity(int32_t count)
    {
        if (count <= ExactUpTo)
            return count < 0 ? 0 : count;
        return static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(count)));
    }

    // ------------------------------------------------------------ access
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    bool IsEmpty() const { return count_ == 0; }
    T* Items() { return items_; }
    const T* Items() const { return items_; }
    // Unchecked, as every access but RemoveAt: callers keep 0 <= index < count.
    T& operator[](int index) { return items_[index]; }
    const T& operator[](int index) const { return items_[index]; }
    T& First() { return items_[0]; }
    const T& First() const { return items_[0]; }
    T& Last() { return items_[count_ - 1]; }
    const T& Last() const { return items_[count_ - 1]; }
    T* begin() { return items_; }
    T* end() { return items_ + count_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + count_; }

    // Index of the first element equal to value, or -1.
    template <class V>
    int IndexOf(const V& value) const
    {
        for (int i = 0; i < count_; ++i)
            if (items_[i] == value)
                return i;
        return -1;
    }

    // ------------------------------------------------------------ capacity
    // Grows to TargetCapacity(count) when the capacity is smaller; never shrinks.
    void Reserve()
    {
        if (capacity_ < TargetCapacity(count_))
            Reallocate(TargetCapacity(count_));
    }
    // Sets the capacity to TargetCapacity(count) when it differs (grows or shrinks).
    void FitCapacity()
    {
        if (capacity_ != TargetCapacity(count_))
            Reallocate(TargetCapacity(count_));
    }
    void FitToCount() { FitCapacity(); }

    // ------------------------------------------------------------ adding
    // Appends; returns the new count. An owning list takes the object (and
    // deletes it when the array cannot grow).
    int Add(const T& element)
    {
        T copy(element);
        return AddMoved(std::move(copy));
    }
    int Add(T&& element)
    {
        T moved(std::move(element));
        return AddMoved(std::move(moved));
    }
    // Appends n copies of element (n <= 0 adds nothing).
    void AddRepeated(int n, const T& element) requires(!Owns)
    {
        if (n <= 0)
            return;
        T copy(element);
        Grow(count_ + n);
        for (int i = 0; i < n; ++i)
            new (items_ + count_ + i) T(copy);
        count_ += n;
    }
    // Inserts at index clamped to 0..count; returns the index used.
    int Insert(int index, const T& element)
    {
        T copy(element);
        return InsertMoved(index, std::move(copy));
    }
    int Insert(int index, T&& element)
    {
        T moved(std::move(element));
        return InsertMoved(index, std::move(moved));
    }
    // For lists kept in case-insensitive name order: inserts before the first
    // element whose name compares >= the new one's (equal names: before them),
    // or appends; returns the index.
    template <class NameOf = KElementName>
    int InsertSorted(const T& element, NameOf nameOf = NameOf())
    {
        const KString& name = nameOf(element);
        int index = 0;
        while (index < count_ && KStringUtils::CompareNoCase(nameOf(items_[index]), name) < 0)
            ++index;
        return Insert(index, element);
    }

    // ------------------------------------------------------------ removing
    // Raises "Index out of range." (list unchanged) outside 0..count - 1.
    // An owning list deletes the object unless keep; a value list always
    // destroys its element (a caller that wants it copies it first, or Takes it).
    void RemoveAt(int index, bool keep = false)
    {
        if (index < 0 || index >= count_)
            KRaiseIndexOutOfRange();
        DestroyAt(index, keep);
        Relocate(items_ + index, items_ + index + 1, count_ - index - 1);
        --count_;
        FitCapacity();
    }
    // Removes the element and hands it (an owning list: the object) to the caller.
    T Take(int index)
    {
        if (index < 0 || index >= count_)
            KRaiseIndexOutOfRange();
        T element(std::move(items_[index]));
        DestroyAt(index, true);
        Relocate(items_ + index, items_ + index + 1, count_ - index - 1);
        --count_;
        FitCapacity();
        return element;
    }
    // Lowers the count to n (negative counts as 0; n > count does nothing).
    void Truncate(int n, bool keep = false)
    {
        if (n > count_)
            return;
        if (n < 0)
            n = 0;
        for (int i = n; i < count_; ++i)
            DestroyAt(i, keep);
        count_ = n;
        FitCapacity();
    }
    void ShrinkToCount(int n, bool keep = false) { Truncate(n, keep); }
    // Empties the list and frees the array (capacity 0).
    void Clear(bool keep = false) noexcept
    {
        for (int i = 0; i < count_; ++i)
            DestroyAt(i, keep);
        std::free(items_);
        items_ = nullptr;
        capacity_ = 0;
        count_ = 0;
    }

    // ------------------------------------------------------------ copying and moving
    // Replaces the contents by a copy of other: values are copied, an owning
    // list copies each object (Clone() when the class has one).
    void CopyFrom(const KList& other)
    {
        if (this == &other)
            return;
        Clear();
        Reallocate(TargetCapacity(other.count_));
        for (int i = 0; i < other.count_; ++i)
        {
            new (items_ + i) T(CopyElement(other.items_[i]));
            ++count_;
        }
    }
    // Hands every element to target: an empty target takes the array itself,
    // otherwise the elements are appended one by one. This list ends empty.
    void MoveTo(KList& target)
    {
        if (&target == this)
            return;
        if (target.count_ == 0)
        {
            target.Clear();
            target.capacity_ = capacity_;
            target.items_ = items_;
            target.count_ = count_;
        }
        else
        {
            target.Grow(target.count_ + count_);
            Relocate(target.items_ + target.count_, items_, count_);
            target.count_ += count_;
            std::free(items_);
        }
        items_ = nullptr;
        capacity_ = 0;
        count_ = 0;
    }

    // ------------------------------------------------------------ order
    void Swap(int i, int j)
    {
        using std::swap;
        swap(items_[i], items_[j]);
    }
    // Takes the element at from out and puts it at to (both clamped to
    // 0..count - 1); the elements between shift by one place.
    void Move(int from, int to)
    {
        if (count_ == 0)
            return;
        from = Clamp(from);
        to = Clamp(to);
        if (from == to)
            return;
        T element(std::move(items_[from]));
        items_[from].~T();
        if (from < to)
            Relocate(items_ + from, items_ + from + 1, to - from);
        else
            Relocate(items_ + to + 1, items_ + to, from - to);
        new (items_ + to) T(std::move(element));
    }
    void Reverse()
    {
        using std::swap;
        for (int i = 0, j = count_ - 1; i < j; ++i, --j)
            swap(items_[i], items_[j]);
    }
    // The quicksort of KQuickSort with a three-way comparison (not stable).
    template <class Cmp>
    void Sort(Cmp&& cmp)
    {
        if (count_ > 1)
            KQuickSort(items_, 0, count_ - 1, cmp);
    }
    void Sort() { Sort(KDefaultCompare()); }
    // Cocktail sort (stable).
    template <class Cmp>
    void BubbleSort(Cmp&& cmp)
    {
        KCocktailSort(items_, count_, cmp);
    }
    // For lists sorted ascending by an integer key of the elements: see KBinarySearchNearest.
    template <class Key, class KeyOf>
    int BinarySearch(Key key, bool takeUpper, KeyOf&& keyOf) const
    {
        return KBinarySearchNearest(items_, count_ - 1, key, takeUpper, keyOf);
    }

private:
    int Clamp(int index) const { return index < 0 ? 0 : (index >= count_ ? count_ - 1 : index); }

    static T CopyElement(const T& element)
    {
        if constexpr (Owns)
        {
            using U = std::remove_pointer_t<T>;
            if (element == nullptr)
                return nullptr;
            if constexpr (requires {
                              {
                                  element->Clone()
                                  } -> std::convertible_to<T>;
                          })
                return element->Clone();
            else
            {
                // A copy through the base would slice the object.
                static_assert(!std::is_polymorphic_v<U>, "copying a list of polymorphic objects needs U::Clone()");
                return new U(*element);
            }
        }
        else
            return element;
    }

    void DestroyAt(int index, bool keep) noexcept
    {
        if constexpr (Owns)
        {
            if (!keep)
                delete items_[index];
        }
        else
        {
            (void)keep;
            items_[index].~T();
        }
    }

    // Moves n elements from src to the raw slots at dst (ranges may overlap);
    // the source slots are left raw.
    static void Relocate(T* dst, T* src, int n) noexcept
    {
        if (n <= 0 || dst == src)
            return;
        if constexpr (Trivial)
            std::memmove(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T) * n);
        else if (dst < src)
            for (int i = 0; i < n; ++i)
            {
                new (dst + i) T(std::move(src[i]));
                src[i].~T();
            }
        else
            for (int i = n - 1; i >= 0; --i)
            {
                new (dst + i) T(std::move(src[i]));
                src[i].~T();
            }
    }

    void Reallocate(int32_t capacity)
    {
        if (capacity <= 0)
        {
            std::free(items_);
            items_ = nullptr;
            capacity_ = 0;
            return;
        }
        if (static_cast<uint64_t>(capacity) * sizeof(T) > static_cast<uint64_t>(INT32_MAX))
            KRaiseListOutOfMemory();
        T* block;
        if constexpr (Trivial)
        {
            block = static_cast<T*>(std::realloc(static_cast<void*>(items_), sizeof(T) * capacity));
            if (block == nullptr)
                KRaiseListOutOfMemory();
        }
        else
        {
            block = static_cast<T*>(std::malloc(sizeof(T) * capacity));
            if (block == nullptr)
                KRaiseListOutOfMemory();
            Relocate(block, items_, count_);
            std::free(items_);
        }
        items_ = block;
        capacity_ = capacity;
    }

    // Capacity for newCount elements by the rule (grows only).
    void Grow(int64_t newCount)
    {
        if (newCount > (int64_t(1) << 30))
            KRaiseListOutOfMemory();
        const int32_t target = TargetCapacity(static_cast<int32_t>(newCount));
        if (capacity_ < target)
            Reallocate(target);
    }

    int AddMoved(T&& element)
    {
        GrowOrDrop(element, count_ + 1);
        new (items_ + count_) T(std::move(element));
        return ++count_;
    }

    int InsertMoved(int index, T&& element)
    {
        if (index < 0)
            index = 0;
        if (index > count_)
            index = count_;
        GrowOrDrop(element, count_ + 1);
        Relocate(items_ + index + 1, items_ + index, count_ - index);
        new (items_ + index) T(std::move(element));
        ++count_;
        return index;
    }

    // An owning list took the object: when it cannot be stored it is deleted.
    void GrowOrDrop(T& element, int64_t newCount)
    {
        if constexpr (Owns)
        {
            try
            {
                Grow(newCount);
            }
            catch (...)
            {
                delete element;
                throw;
            }
        }
        else
            Grow(newCount);
    }

    int32_t capacity_ = 0;
    T* items_ = nullptr;
    int32_t count_ = 0;
};

// A list that owns the objects its pointers point at.
template <class T, int ExactUpTo = 2>
using KOwnedList = KList<T*, ExactUpTo, true>;
