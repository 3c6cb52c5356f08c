#pragma once
// A region as rows of inclusive horizontal spans, the window layer's form of a shaped window's
// outline (built from an alpha mask). Spans are kept in the order added: row by row, left to right.
#include <cstdint>
#include <vector>

struct KRegionSpan
{
    int32_t y = 0;
    int32_t left = 0;
    int32_t right = 0;

    bool operator==(const KRegionSpan&) const = default;
};

class KSpanRegion
{
public:
    void Clear() { spans.clear(); }
    void Add(int32_t y, int32_t left, int32_t right) { spans.push_back({y, left, right}); }
    const std::vector<KRegionSpan>& GetSpans() const { return spans; }
    bool IsEmpty() const { return spans.empty(); }

    bool Contains(int32_t x, int32_t y) const
    {
        for (const KRegionSpan& s : spans)
            if (s.y == y && s.left <= x && x <= s.right)
                return true;
        return false;
    }
    // The number of pixels covered.
    int64_t Area() const
    {
        int64_t n = 0;
        for (const KRegionSpan& s : spans)
            n += int64_t(s.right) - s.left + 1;
        return n;
    }

private:
    std::vector<KRegionSpan> spans;
};
