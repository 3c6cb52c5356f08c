// The auto-listen graph: a left press on the equalizer's graph with the "Auto-listen" switch on, or
// with Shift held, sweeps a listening band-pass across the spectrum while the button stays down:
// left to right is 20 Hz to 20 kHz, bottom to top the narrowest to the widest band. The release
// puts the normal equalizer back. The graph draws nothing; while listening its paint sets the
// editor's hint to the frequency and its note.
#pragma once

#include <cstdint>

#include "ui/editors/KGraph.h"

class KEqualizerBase;

class KAutoListenGraph : public KGraph
{
public:
    // [user-interface] Works on the owner's auto-listen fields (not owned).
    explicit KAutoListenGraph(KEqualizerBase* owner);
    ~KAutoListenGraph() override;

    // [user-interface] While listening: the hint "<frequency>\n<note and cents>".
    void Paint(KGraphEditor* editor, KDrawer* drawer) override;
    // [user-interface] Left press inside the plot (switch on or Shift): listens; moves while
    // listening follow the pointer; the release ends listening and redesigns. Non-zero when used.
    int32_t OnEvent(KGraphEditor* editor, KSystemEvent& event) override;
    // [user-interface] Sets the listening frequency and width from the pointer (editor
    // coordinates), each held to its range, redesigns and repaints.
    void Listen(KGraphEditor* editor, int32_t x, int32_t y);

    // The listening frequency (Hz) and width of a pointer at x, y over the plot and view of the
    // editor: 20·1000^t with t the view fraction across, the width the view fraction upwards;
    // both fractions held to 0 .. 1.
    static double FrequencyAt(const KGraphEditor& editor, int32_t x);
    static double WidthAt(const KGraphEditor& editor, int32_t y);

private:
    KEqualizerBase* owner;
};
