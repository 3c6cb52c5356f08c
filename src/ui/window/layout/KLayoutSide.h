#pragma once
// The side layouts dock a strip of controls to one edge of the rectangle that is left: left and
// right stack their controls top to bottom in a column, top and bottom line them up left to right
// in a row; the rest of the rectangle goes on to the next layout. KLayoutSideBase holds the
// measuring and placing steps that the side and the client layouts share.
#include "ui/window/layout/KLayout.h"

class KLayoutSideBase : public KLayout
{
public:
    using KLayout::KLayout;

protected:
    // What measuring a column or a row sums up; the spacing and every control's layout space are
    // in the fixed sum.
    struct Measure
    {
        bool anyVisible = false;
        int64_t ratioSum = 0;
        int64_t fixedSum = 0;
        int64_t plasticWithRatio = 0;
        int64_t plasticWithoutRatio = 0;
    };

    // "space" of a child element becomes the control's layout space (extra pixels after it).
    static void ReadSpace(KControl* control, KXMLItem* element);
    // The largest width or height of the size computer over the visible controls; false when no
    // control is visible.
    bool Widest(const SizeComputer& computer, int32_t& width) const;
    bool Tallest(const SizeComputer& computer, int32_t& height) const;
    // Controls stacked vertically in a column of the width; plastic controls get their height.
    Measure MeasureColumn(int32_t width, int32_t spacing, const SizeComputer& computer);
    // Controls side by side in a row of the height; plastic controls get their width.
    Measure MeasureRow(int32_t height, int32_t spacing, const SizeComputer& computer);
    // Places the column or the row in the rectangle: fixed controls keep their extent, the spare
    // room is shared by ratio and the last control with a ratio takes what division leaves.
    void PlaceColumn(const KRect& rect, int64_t fixedSum, int64_t ratioSum, int32_t spacing);
    void PlaceRow(const KRect& rect, int64_t fixedSum, int64_t ratioSum, int32_t spacing);
    // The column height and the row width of the size pass for a base and a ratio sum: the ratio
    // controls keep their proportions and each gets at least what it needs.
    int32_t ColumnHeight(int64_t base, int64_t ratioSum, int32_t spacing, const SizeComputer& computer) const;
    int32_t RowWidth(int64_t base, int64_t ratioSum, int32_t spacing, const SizeComputer& computer) const;

    // The steps above for either axis: a column (true) stacks along y, a row along x.
    bool Largest(bool heights, const SizeComputer& computer, int32_t& extent) const;
    Measure MeasureLine(bool column, int32_t across, int32_t spacing, const SizeComputer& computer);
    void PlaceLine(bool column, const KRect& rect, int64_t fixedSum, int64_t ratioSum, int32_t spacing);
    int32_t LineLength(bool column, int64_t base, int64_t ratioSum, int32_t spacing,
                       const SizeComputer& computer) const;
};

class KLayoutSide : public KLayoutSideBase
{
public:
    enum Side : int32_t
    {
        SideLeft = 0,
        SideTop = 1,
        SideRight = 2,
        SideBottom = 3
    };

    // [user-interface]
    KLayoutSide(KControl* owner, int32_t side);

    // "space" of the child element becomes the control's layout space.
    void LoadChildAttributes(KControl* control, KXMLItem* element) override;
    KRect GetClientArea(KControl* owner, const KRect& rect) override;
    void Arrange(KControl* owner, KLayoutSizes& sizes, const SizeComputer& computer) override;
    // The single plastic control is sized for the owner's minimum client size first.
    void ComputeMinimalSize(KControl* owner, KLayoutSizes& sizes) override;
    int32_t GetStretchFlags() override;

    int32_t GetSide() const { return side; }

protected:
    // A side outside 0 to 3 raises "Invalid side-layout direction.".
    void CheckSide() const;
    // The layout's one control when it is plastic and visible, else null.
    KControl* SinglePlasticControl() const;

    int32_t side;
};

class KLayoutLeft : public KLayoutSide
{
public:
    explicit KLayoutLeft(KControl* owner) : KLayoutSide(owner, SideLeft) {}
};

class KLayoutTop : public KLayoutSide
{
public:
    explicit KLayoutTop(KControl* owner) : KLayoutSide(owner, SideTop) {}
};

class KLayoutRight : public KLayoutSide
{
public:
    explicit KLayoutRight(KControl* owner) : KLayoutSide(owner, SideRight) {}
};

class KLayoutBottom : public KLayoutSide
{
public:
    explicit KLayoutBottom(KControl* owner) : KLayoutSide(owner, SideBottom) {}
};
