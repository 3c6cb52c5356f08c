// Vertical frequency lines of the equalizer's graph: a full-height line at a bound value that the
// user drags sideways. KLineGraphBase holds what every line graph shares (the bound double, the
// change event, the view mapping over the ranges 0 .. 1 computed when the editor attaches it) and
// places its value as it is; KLineGraphVerticalLogFrequency binds log10 of a frequency and places
// it on the equalizer's 20 Hz .. 20 kHz axis.
#pragma once

#include <cstdint>

#include "core/KEvent.h"
#include "equalizer/KLineGraphMapping.h"
#include "ui/editors/KGraph.h"

class KLineGraphBase : public KGraph
{
public:
    // Flag bits of the line's own state.
    static constexpr uint32_t FlagDragging = 0x10;
    static constexpr uint32_t FlagHighlighted = 0x20;
    // The pixels either side of the line that take a press (|x - line| below this).
    static constexpr int32_t GrabDistance = 4;
    static constexpr int32_t CursorArrowLR = 12;

    // [user-interface] No value bound; takes events, visible, palette colour 1.
    KLineGraphBase();
    ~KLineGraphBase() override;

    // [user-interface] The bound double (not owned); null draws nothing and takes no input.
    void SetValue(double* bound) { value = bound; }
    double* GetValue() const { return value; }
    void SetHighlighted(bool on) { flags = on ? (flags | FlagHighlighted) : (flags & ~FlagHighlighted); }
    bool IsDragging() const { return HasFlags(FlagDragging); }

    // The value's normalised position 0 .. 1 on the x axis, and back: both as they are here.
    virtual double ValueToPosition(double v) const;
    virtual double PositionToValue(double p) const;

    // [user-interface] Both ranges 0 .. 1, mapped onto the editor's plot and visible part.
    void Attach(KGraphEditor* editor) override;
    // [user-interface] An antialiased line from the top to the bottom of the plot in the draw
    // colour at about half its alpha; highlighted, two more at half that beside it; while
    // dragging, the value's text as the editor's hint.
    void Paint(KGraphEditor* editor, KDrawer* drawer) override;
    // [user-interface] A left press within GrabDistance of the line starts a drag; moves store
    // the value under the pointer (held to the range), repaint and post the change event.
    int32_t OnEvent(KGraphEditor* editor, KSystemEvent& event) override;
    // [user-interface] 12 (left-right arrows) while dragging or near the line, else -1.
    int32_t GetCursor(KGraphEditor* editor, int32_t x, int32_t y, uint8_t modifiers) override;

    // The line's pixel column (truncated, as the hit test takes it) and the nearest one (drawn).
    double LinePixel() const;
    bool Hits(int32_t x) const;

    // Posted after every drag step, with the editor as sender.
    KEvent<KOnNotifyParams> changeEvent;
    KLineGraphMapping mapping;

protected:
    double* value = nullptr;
};

class KLineGraphVerticalLogFrequency : public KLineGraphBase
{
public:
    // (v - log10 20) / 3 held to 0 .. 1, and p·3 + log10 20 held to log10 20 .. log10 20000.
    double ValueToPosition(double v) const override;
    double PositionToValue(double p) const override;
};
