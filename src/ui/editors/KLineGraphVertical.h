#pragma once
// KLineGraphVertical: a vertical line inside a graph editor over the graph range 0..1, placed at a
// double of its owner. A left press anywhere on the plot puts it under the pointer and a drag moves
// it; each move stores the new position, held to 0..1, and fires the change event.
#include <cstdint>

#include "core/KEvent.h"
#include "ui/editors/KGraph.h"

class KLineGraphVertical : public KGraph
{
public:
    KLineGraphVertical();
    ~KLineGraphVertical() override;

    // [user-interface] The owner's double (not owned; null draws nothing and takes no input).
    void SetValue(double* position) { value = position; }
    double* GetValue() const { return value; }

    // [user-interface] A line of the draw colour from the top to the bottom of the plot.
    void Paint(KGraphEditor* editor, KDrawer* drawer) override;
    // [user-interface] Left press on the plot and drags while it is held move the line.
    int32_t OnEvent(KGraphEditor* editor, KSystemEvent& event) override;
    // [user-interface] The horizontal resize cursor near the line.
    int32_t GetCursor(KGraphEditor* editor, int32_t x, int32_t y, uint8_t modifiers) override;

    // The plot x (editor coordinates) of a position, and back (held to 0..1).
    static double PositionFromX(KGraphEditor* editor, int32_t x);
    static int32_t XFromPosition(KGraphEditor* editor, double position);

    // Fired at once after every move, with the graph's editor as sender.
    KEvent<KOnNotifyParams> changeEvent;

private:
    double* value = nullptr;
    bool dragging = false;
};
