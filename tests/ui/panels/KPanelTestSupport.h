// What the panel tests share: a drawer over its own bitmap with a palette of style colours and a
// state opacity the test sets, which records the fills that painting makes (in order), and plain
// reference arithmetic for the colours, written apart from the code under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"

namespace KPanelTest
{

class RecordingDrawer : public KDrawerToKBitmap
{
public:
    enum Kind
    {
        Fill,
        RoundFill,
        Gradient,
        Text,
    };
    struct Call
    {
        Kind kind;
        KRect rect;
        uint32_t colour = 0;
        uint32_t colour2 = 0;  // the gradient's last row
        int direction = 0;     // the gradient's, or the round fill's radius
        KColorOp op = KColorOp::Copy;
        bool insideGradient = false;  // a row line of a gradient fill
    };

    RecordingDrawer(int width = 64, int height = 64) : KDrawerToKBitmap(&target)
    {
        target.Create(width, height);
        target.Fill(0);
        for (int i = 0; i < 32; ++i)
            palette[i] = 0xFF000000u | uint32_t(i * 0x010203);
    }

    KColor GetControlColor(int index) override { return index >= 0 && index < 32 ? palette[index] : 0; }
    KColor GetStateColor() override { return stateOpacity; }
    void FillRectangle(KRect rect, KColor colour, KColorOp op) override
    {
        calls.push_back(Call{Fill, rect, colour, 0, 0, op, inGradient});
        KDrawerToKBitmap::FillRectangle(rect, colour, op);
    }
    void FillRoundRectangle(KRect rect, int radius, KColor colour, KColorOp op) override
    {
        calls.push_back(Call{RoundFill, rect, colour, 0, radius, op, false});
        KDrawerToKBitmap::FillRoundRectangle(rect, radius, colour, op);
    }
    void FillRectangleGradient(KRect rect, KColor from, KColor to, int direction, KColorOp op) override
    {
        calls.push_back(Call{Gradient, rect, from, to, direction, op, false});
        inGradient = true;
        KDrawerToKBitmap::FillRectangleGradient(rect, from, to, direction, op);
        inGradient = false;
    }
    void AlignedTextOut(KFont* font, KRect rect, const KString& text, int flags, KColor colour, KColorOp op) override
    {
        calls.push_back(Call{Text, rect, colour, 0, flags, op, false});
        KDrawerToKBitmap::AlignedTextOut(font, rect, text, flags, colour, op);
    }

    // The calls that are not gradient rows, in order.
    std::vector<Call> Shapes() const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (!c.insideGradient)
                out.push_back(c);
        return out;
    }
    // The row lines of the gradient fills, in order.
    std::vector<Call> Rows() const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.insideGradient)
                out.push_back(c);
        return out;
    }

    KBitmap target;
    uint32_t palette[32];
    uint32_t stateOpacity = 255;
    std::vector<Call> calls;
    bool inGradient = false;
};

inline bool SameRect(const KRect& a, const KRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::string RectText(const KRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + ".." + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// ---- reference arithmetic, as the rules state it

// Red, green and blue times the factor, truncated, 255 at 255 or more; alpha kept.
inline uint32_t ReferenceScale(uint32_t colour, float factor)
{
    uint32_t out = colour & 0xFF000000u;
    for (int shift : {0, 8, 16})
    {
        const float product = float((colour >> shift) & 255u) * factor;
        const uint32_t channel = product >= 255.0f ? 255u : uint32_t(product);
        out |= channel << shift;
    }
    return out;
}

// Row i of n + 1: w = (255 i / n) & 255, channel = (top (255 - w) + bottom w) / 256, alpha too.
inline uint32_t ReferenceRow(uint32_t top, uint32_t bottom, int i, int n)
{
    if (n < 1)
        n = 1;
    const uint32_t w = uint32_t(255 * i / n) & 255u;
    uint32_t out = 0;
    for (int shift : {0, 8, 16, 24})
    {
        const uint32_t a = (top >> shift) & 255u, b = (bottom >> shift) & 255u;
        out |= ((a * (255 - w) + b * w) / 256) << shift;
    }
    return out;
}

}  // namespace KPanelTest
