#pragma once
// KBarMeter: the bar of a level meter. Over a fixed range (0 to 1 at first) it paints a faint
// background and then a list of coloured ranges as a row or column of cells, optionally with a text
// button beside it. Range bounds may be bound to levels that another thread writes; they are
// relaxed atomics, read once per paint.
#include <atomic>
#include <cstdint>

#include "core/KEvent.h"
#include "core/KList.h"
#include "graphics/KDrawer.h"
#include "ui/controls/KControl.h"

class KButton;

class KBarMeter : public KControl
{
public:
    // A span of the bar painted by the meter, in list order.
    class Range
    {
    public:
        virtual ~Range() = default;
        // [user-interface] Paints the cached bounds.
        virtual void Paint(KBarMeter* meter, KDrawer* drawer) = 0;
        // [user-interface] Reads the bounds from their sources.
        virtual void Update() = 0;
    };

    // Bounds read from sources: the range's own values unless bound to outside levels.
    class RangeBase : public Range
    {
    public:
        RangeBase() = default;
        RangeBase(const RangeBase&) = delete;
        RangeBase& operator=(const RangeBase&) = delete;

        void Update() override;

        // [any thread] The range's own bounds (used while no outside source is bound).
        void SetOwnBounds(double from, double to);
        // [user-interface] Binds the bounds to outside levels (null: the own value); the levels must
        // outlive the range or be unbound first.
        void BindLower(const std::atomic<double>* source) { lowerSource = source != nullptr ? source : &ownLower; }
        void BindUpper(const std::atomic<double>* source) { upperSource = source != nullptr ? source : &ownUpper; }

        bool enabled = true;
        // The bounds painted last.
        double from = 0.0;
        double to = 0.0;
        // The style colour used while no own colour is set.
        int32_t colorIndex = 1;

    protected:
        // An own colour with alpha 0 stands for the style colour of the index.
        static KColor Resolve(KDrawer* drawer, KColor own, int32_t index);

    private:
        std::atomic<double> ownLower{0.0};
        std::atomic<double> ownUpper{0.0};
        const std::atomic<double>* lowerSource = &ownLower;
        const std::atomic<double>* upperSource = &ownUpper;
    };

    // A span in one colour.
    class RangeColor : public RangeBase
    {
    public:
        void Paint(KBarMeter* meter, KDrawer* drawer) override;
        KColor color = 0;
    };

    // A span in the first colour below the split value and in the second above it.
    class Range2Colors : public RangeBase
    {
    public:
        void Paint(KBarMeter* meter, KDrawer* drawer) override;
        int32_t secondColorIndex = 5;
        KColor firstColor = 0;
        KColor secondColor = 0;
        double split = 0.5;
    };

    // [user-interface] Control type 1, no tab stop. With a button: a KButton "text" with empty
    // content in the font, docked at the right with its minimal client width, or at the bottom with
    // its minimal client height.
    KBarMeter(KControl* parent, const KString& id, bool withButton = false, bool buttonAtRight = false,
              int32_t buttonFont = 0, int32_t buttonMinimalWidth = 0, int32_t buttonMinimalHeight = 0);
    ~KBarMeter() override;

    // [user-interface] 10 x 10.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // [user-interface] 3: it stretches both ways.
    int32_t GetStretchFlags() override;
    // [user-interface] The background in style colour 1 at an eighth of its alpha, then every
    // enabled range: all updated first, then all painted.
    void Paint(KDrawer* drawer) override;

    // [user-interface] Paints the span f..t of the bar's range as cells of the colour inside the
    // client rectangle: a row of cells when it is wider than high, else a column from the bottom.
    void PaintRange(KDrawer* drawer, double f, double t, KColor colour);
    // The colour that edges a cell: its brightest channel moved by 64 towards the middle.
    static KColor EdgeColor(KColor colour);

    // [user-interface] Takes ownership of the range and appends it to the list.
    Range* AddRange(Range* range);
    // [user-interface] Deletes every range.
    void ClearRanges();
    const KList<Range*>& GetRanges() const { return ranges_; }

    double GetMinimum() const { return minimum_; }
    double GetMaximum() const { return maximum_; }
    void SetRange(double minimum, double maximum);
    // Pixels per cell (the cell one pixel shorter); at least 2.
    int32_t GetPitch() const { return pitch_; }
    void SetPitch(int32_t pitch);

    KButton* GetButton() const { return button_; }
    // Fired (or posted, when the click came through a processor) when the button is clicked.
    KEvent<KOnNotifyParams>& OnButton() { return buttonEvent_; }

private:
    void OnButtonClicked(KOnClickParams* params);

    double minimum_ = 0.0;
    double maximum_ = 1.0;
    int32_t pitch_ = 4;
    KList<Range*> ranges_;
    KButton* button_ = nullptr;
    KEvent<KOnNotifyParams> buttonEvent_;
};
