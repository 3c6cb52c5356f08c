#pragma once
// KTracker: the slider. A left click or drag sets the value from the pointer's horizontal place;
// the middle button, or Ctrl with the left button, drags relatively for precision. With a maximum
// value it is an interval tracker: the left button edits the lower end, the right button (or Alt
// with the keys and the wheel) the upper end.
#include <cstdint>

#include "ui/controls/KControlValue.h"

class KTracker : public KControlValue
{
public:
    // [user-interface] Control type "tracker", value text shown, repainted on presses, the style's
    // size for the type.
    KTracker(KControl* parent, const KString& id, KValue* value, bool ownsValue, KValue* maxValue, bool ownsMaxValue);
    ~KTracker() override;

    // Slot 4: horizontal only.
    int32_t GetStretchFlags() override;
    void GetHelpText(KXMLItem* element) override;
    bool HasHelp() override;
    int32_t OnEvent(KSystemEvent& event) override;
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;

    double GetSavedPosition() const { return savedPosition_; }

protected:
    // A relative drag or an absolute one.
    bool IsDragRunning() const override;
    void StopDrags() override;

private:
    // The style's position for the pointer's x (control coordinates), not clamped.
    double PositionAt(int32_t x);
    // Whether the point lies in the style's value-text rectangle.
    bool InText(int32_t x, int32_t y);
    void StartRelativeDrag(int32_t x, int32_t y);

    int32_t referenceX_ = 0;
    int32_t referenceY_ = 0;
    double savedPosition_ = 0.0;
};
