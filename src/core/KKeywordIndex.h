// KKeywordIndex<N>: the value of a name in a static table of N names, found
// through a small hash index (coalesced chains inside two N-entry arrays,
// hashing a prefix whose length is chosen when the index is built). An
// unlisted or empty name gives 0.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/KString.h"
#include "core/KStringUtils.h"

// The name of value `index` in a table of `count` names, as a literal (no
// copy). A null entry or an index outside 0..count-1 gives the empty text.
inline KString KNameOfValue(const char* const* table, int count, int index)
{
    if (!table || index < 0 || index >= count || !table[index])
        return KString();
    return KString::FromLiteral(table[index]);
}

template <int N>
class KKeywordIndex
{
    static_assert(N > 0, "a keyword index needs at least one name");

public:
    // table: N name pointers, entry i the name of value i. The table must
    // outlive the index; its names are read when the index is first built.
    constexpr explicit KKeywordIndex(const char* const* table) : table_(table) {}
    KKeywordIndex(const KKeywordIndex&) = delete;
    KKeywordIndex& operator=(const KKeywordIndex&) = delete;

    // The keyword hash over the first min(k, length) characters.
    static uint32_t Hash(const KString& text, int k);
    uint32_t Hash(const KString& text) const { return Hash(text, k_); }

    // Chooses the hash length and places the names. Not synchronised: Lookup
    // builds once under std::call_once; call Build directly only before any
    // other thread can look up.
    void Build() { BuildIndex(); }

    // [any thread] The value of a name, compared case-insensitively over the whole text;
    // 0 for the empty text and for a name that is not in the table.
    int Lookup(const KString& text) const;

    // The table entry of a value (empty text for null or out of range).
    KString Name(int index) const { return KNameOfValue(table_, N, index); }

    static constexpr int Size() { return N; }
    const char* const* Table() const { return table_; }
    // Inspection of the built index (builds it when needed).
    int HashLength() const
    {
        EnsureBuilt();
        return k_;
    }
    int SlotName(int slot) const
    {
        EnsureBuilt();
        return slot_[slot];
    }
    int NextSlot(int slot) const
    {
        EnsureBuilt();
        return next_[slot];
    }

private:
    void EnsureBuilt() const
    {
        std::call_once(once_, [this] { BuildIndex(); });
    }
    void BuildIndex() const;
    KString Entry(int i) const { return table_[i] ? KString::FromLiteral(table_[i]) : KString(); }

    const char* const* table_;
    // Filled once by BuildIndex; only read after that.
    mutable int slot_[N] = {};
    mutable int next_[N] = {};
    mutable int k_ = 1;
    mutable std::once_flag once_;
};

template <int N>
uint32_t KKeywordIndex<N>::Hash(const KString& text, int k)
{
    int m = text.Length() < k ? text.Length() : k;
    if (m <= 0)
        return 1;
    int32_t h = 1;
    for (int i = 0; i < m; ++i)
    {
        char16_t ch = text.CharAt(i);
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char16_t>(ch + 32);
        int32_t c = static_cast<int8_t>(static_cast<uint8_t>(ch & 0xFF));
        h ^= (i + 5) * c;
    }
    return static_cast<uint32_t>(h);
}

template <int N>
void KKeywordIndex<N>::BuildIndex() const
{
    int longest = 0;
    for (int i = 0; i < N; ++i)
    {
        int length = Entry(i).Length();
        if (length > longest)
            longest = length;
    }

    int home[N];
    auto computeHomes = [&](int k) {
        for (int i = 0; i < N; ++i)
            home[i] = static_cast<int>(Hash(Entry(i), k) % static_cast<uint32_t>(N));
    };

    int k = 1;
    if (longest > 0)
    {
        int64_t best = INT32_MAX;
        int bestK = 1;
        bool stopped = false;
        for (int candidate = 1; candidate <= longest; ++candidate)
        {
            computeHomes(candidate);
            int occupancy[N] = {};
            for (int i = 0; i < N; ++i)
                ++occupancy[home[i]];
            int64_t maxCount = 0;
            int64_t collisions = 0;
            for (int s = 0; s < N; ++s)
            {
                if (occupancy[s] > maxCount)
                    maxCount = occupancy[s];
                if (occupancy[s] > 1)
                    collisions += occupancy[s] - 1;
            }
            if (candidate + maxCount * collisions < best)
            {
                bestK = candidate;
                if (maxCount <= 2)
                {
                    stopped = true;
                    break;
                }
                // A quarter of k only: shorter hash lengths found so far are favoured.
                best = candidate / 4 + maxCount * collisions;
            }
        }
        k = bestK;
        if (!stopped)
            computeHomes(k);
    }
    else
        computeHomes(k);
    k_ = k;

    // Coalesced chaining: names on their home slot first, then the others in
    // the lowest free slots, each linked right behind its home slot.
    bool taken[N] = {};
    bool placed[N] = {};
    for (int s = 0; s < N; ++s)
        next_[s] = N;
    for (int i = 0; i < N; ++i)
        if (!taken[home[i]])
        {
            taken[home[i]] = true;
            slot_[home[i]] = i;
            placed[i] = true;
        }
    int free = 0;
    for (int i = 0; i < N; ++i)
    {
        if (placed[i])
            continue;
        while (free < N && taken[free])
            ++free;
        if (free >= N)
            break;  // cannot happen: there are as many slots as names
        int h = home[i];
        taken[free] = true;
        slot_[free] = i;
        next_[free] = next_[h];
        next_[h] = free;
    }
}

template <int N>
int KKeywordIndex<N>::Lookup(const KString& text) const
{
    if (text.IsEmpty())
        return 0;
    EnsureBuilt();
    int s = static_cast<int>(Hash(text) % static_cast<uint32_t>(N));
    // Chains are lists without cycles over N slots; the step bound is a guard only.
    for (int steps = 0; s < N && steps < N; ++steps)
    {
        int index = slot_[s];
        if (KStringUtils::CompareNoCase(text, Entry(index)) == 0)
            return index;
        s = next_[s];
    }
    return 0;
}

// The sizes of the system's name tables, compiled once in KKeywordIndex.cpp.
extern template class KKeywordIndex<2>;
extern template class KKeywordIndex<3>;
extern template class KKeywordIndex<4>;
extern template class KKeywordIndex<5>;
extern template class KKeywordIndex<6>;
extern template class KKeywordIndex<7>;
extern template class KKeywordIndex<8>;
extern template class KKeywordIndex<9>;
extern template class KKeywordIndex<11>;
extern template class KKeywordIndex<12>;
extern template class KKeywordIndex<14>;
extern template class KKeywordIndex<16>;
extern template class KKeywordIndex<17>;
extern template class KKeywordIndex<22>;
extern template class KKeywordIndex<27>;
extern template class KKeywordIndex<53>;
extern template class KKeywordIndex<142>;
extern template class KKeywordIndex<241>;
