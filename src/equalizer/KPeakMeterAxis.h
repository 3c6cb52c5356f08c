#pragma once
// The dB scales beside the meter items. An axis is a container with a label on top and one at the
// bottom, as tall as an item's caption and its maximum button, so that the scale between them
// lines up with the bars. KPeakMeterAxisdB labels the square-root amplitude scale of the peak
// meters (0 dB at the top, "silence" at the bottom); KPeakMeterAxisdBLog labels a dB scale from a
// negative range up to 0 dB, the scale of the logarithmic gain-reduction meter. The group
// (KPeakMeter) names them AxisBase, AxisdB and AxisdBLogarithmic.
#include <cstdint>
#include <memory>

#include "ui/controls/KPanel.h"

class KAxisRendererList;
class KStaticAxis;

class KPeakMeterAxisBase : public KContainer
{
public:
    static constexpr const char* TopLabelId = "name";
    static constexpr const char* BottomLabelId = "Content";
    // The top label's preferred width, and the narrow variant's.
    static constexpr int32_t LabelWidth = 32;
    static constexpr int32_t NarrowLabelWidth = 21;
    static constexpr int32_t BottomLabelHeight = 16;
    // The maximum buttons' font: the blank label then has their height.
    static constexpr int32_t BottomLabelFont = 0;

    // [user-interface] The two labels; the scale comes with the subclasses.
    KPeakMeterAxisBase(KControl* parent, const KString& id, bool narrow);
    ~KPeakMeterAxisBase() override;

    KControl* GetTopLabel() const { return top_; }
    KControl* GetBottomLabel() const { return bottom_; }
    KStaticAxis* GetScale() const { return scale_; }
    KAxisRendererList* GetRenderer() const { return renderer_.get(); }

protected:
    // [user-interface] The scale between the labels, drawing the renderer (owned from now on).
    void SetScale(KAxisRendererList* renderer);

private:
    KControl* top_ = nullptr;
    KControl* bottom_ = nullptr;
    KStaticAxis* scale_ = nullptr;
    std::unique_ptr<KAxisRendererList> renderer_;
};

class KPeakMeterAxisdB : public KPeakMeterAxisBase
{
public:
    // [user-interface]
    explicit KPeakMeterAxisdB(KControl* parent, bool narrow = false);
};

class KPeakMeterAxisdBLog : public KPeakMeterAxisBase
{
public:
    // [user-interface] rangeDb is the bottom of the scale (negative); labels every step dB.
    KPeakMeterAxisdBLog(KControl* parent, double rangeDb, bool narrow = false);

    // The label step for a range: about five labels.
    static int32_t StepFor(double rangeDb);
    double GetRange() const { return range_; }

private:
    double range_;
};
