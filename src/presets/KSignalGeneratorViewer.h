#pragma once
// KSignalGeneratorViewer: draws one cycle of a signal generator's output table as a filled curve
// and, once an owner binds a phase to it, moves that phase: a drag shifts it by the pointer's
// travel over the width (the pointer is put back to the anchor so the drag never runs out of
// room), the wheel by 0.01 a notch, a double click resets it to 0.
#include <cstdint>

#include "core/KEvent.h"
#include "core/KString.h"
#include "dsp/KSignalGenerator.h"
#include "ui/controls/KControl.h"

class KSignalGeneratorViewer : public KControl
{
public:
    static constexpr int32_t MinimalHeight = 92;
    static constexpr double WheelStep = 0.01;

    // [user-interface] Shows the source's edit target when that is another generator, else its own
    // generator (a copy of the source when the source asks for copies). No phase is bound.
    KSignalGeneratorViewer(KControl* parent, const KString& name, KSignalGenerator* source);
    ~KSignalGeneratorViewer() override;

    // [user-interface] The shown generator's table as a curve over a centre line, under its lock.
    void Paint(KDrawer* drawer) override;
    // [user-interface] 1 wide, 92 high scaled by the style.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // [user-interface] Hollow while dragging, left-right arrows while a phase is bound.
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;
    // [user-interface] The phase gestures while a phase is bound; everything else to the control.
    int32_t OnEvent(KSystemEvent& event) override;

    KSignalGenerator* GetShown() const { return shown_; }
    // [user-interface] Shows the generator (null: the own one) from now on.
    void SetShown(KSignalGenerator* generator)
    {
        shown_ = generator != nullptr ? generator : &ownGenerator_;
        Invalidate();
    }
    KSignalGenerator& GetOwnGenerator() { return ownGenerator_; }
    // [user-interface] The phase the gestures move (kept within -1..1); null for none.
    void SetPhasePointer(double* phase) { phase_ = phase; }
    double* GetPhasePointer() const { return phase_; }
    bool IsDragging() const { return dragging_; }
    int32_t GetAnchorX() const { return anchorX_; }
    int32_t GetAnchorY() const { return anchorY_; }

    // Fired (not posted) after every phase change, with the viewer as the sender.
    KEvent<KOnNotifyParams> changeEvent;

private:
    void SetPhase(double value);

    KSignalGenerator ownGenerator_;
    KSignalGenerator* shown_ = nullptr;
    uint8_t copyOnEdit_ = 0;
    double* phase_ = nullptr;
    int32_t anchorX_ = 0;
    int32_t anchorY_ = 0;
    bool dragging_ = false;
};
