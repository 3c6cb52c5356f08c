#pragma once
// KAxisRendererList: the labelled marks of an axis and their drawing. A renderer holds its marks
// in ascending value; Place decides which of them fit along an axis rectangle and where, and Paint
// draws the placed marks' ticks and labels. The variants (decibels, frequencies, percentages, ...)
// only fill the list differently.
#include <cstdint>
#include <vector>

#include "core/KGeometry.h"
#include "core/KList.h"
#include "plugin/KContentData.h"

class KDrawer;

// One labelled mark of an axis.
struct KAxisMark
{
    // The label: text, mark-up or icon.
    KContentDataRef content;
    // The mark's value in the axis's normalised units (0 the start, 1 the end of the default view).
    double value = 0.0;
    // Set by the placement: the normalised and the pixel position, the measured size along the
    // axis and the label's rectangle.
    double t = 0.0;
    double pixelPosition = 0.0;
    int32_t size = 0;
    KRect labelRect{0, 0, -1, -1};
    // Minor positions that belong to the mark.
    std::vector<double> subValues;
    // A shorter label (the number without its unit) shown instead of the full one when the full
    // labels are wider than a vertical axis; null when the mark has none.
    KContentDataRef compactContent;
    // Set by the placement: the compact label is the one shown.
    bool compact = false;

    // The label the placement chose.
    KContentDataRef& Shown() { return compact && !compactContent.IsNull() ? compactContent : content; }
};

// What a placement gives: the placed marks in ascending value (borrowed from the renderer), the
// renderer's grid flag and the grid lines (pixel position, value).
struct KAxisPlacement
{
    KList<KAxisMark*> marks;
    bool gridForHidden = false;
    std::vector<std::pair<double, double>> gridLines;
};

// How an axis is drawn.
struct KAxisSettings
{
    int32_t minimumGap = 10;
    bool drawTicks = true;
    bool ticksOnOtherSide = false;
    int32_t tickLength = 2;
};

class KAxisRendererList
{
public:
    // Orientations of Place and Paint.
    static constexpr int32_t Horizontal = 1;
    static constexpr int32_t Vertical = 2;
    // The label alignment of a vertical axis without ticks on the other side: "right,center".
    static constexpr uint8_t VerticalLabelAlignment = 2;

    KAxisRendererList() = default;
    virtual ~KAxisRendererList();
    KAxisRendererList(const KAxisRendererList&) = delete;
    KAxisRendererList& operator=(const KAxisRendererList&) = delete;

    // Appends a mark of the value with a new reference to the content (and to the compact form,
    // when one is given).
    KAxisMark* AddMark(double value, const KContentDataRef& content,
                       const KContentDataRef& compactContent = KContentDataRef());
    void ClearMarks();
    const KList<KAxisMark*>& GetMarks() const { return marks_; }
    bool GetGridForHidden() const { return gridForHidden_; }
    void SetGridForHidden(bool on) { gridForHidden_ = on; }

    // [user-interface] Decides which marks fit along the rectangle (orientation 1 or 2) with the
    // gap between labels in the view from..to, and fills the result. On a vertical axis narrower
    // than the widest full label every mark with a compact label shows that one. The end labels
    // are pinned (value 0 starts at its position, value 1 ends at it), the others are centred from
    // the highest down while they keep the gap to what is already placed. With grid for hidden
    // marks the hidden ones give grid lines (in a zoomed view only those inside it), else the
    // placed marks' minor positions do.
    virtual void Place(KDrawer* drawer, const KRect& rect, int32_t orientation, KAxisPlacement& result,
                       int32_t minimumGap, double viewFrom, double viewTo);
    // [user-interface] Places the marks, then draws them into the rectangle (L, T, R, B) with the
    // settings.
    void Paint(KDrawer* drawer, const KRect& rect, int32_t orientation, const KAxisSettings& settings,
               double viewFrom = 0.0, double viewTo = 1.0);
    // [user-interface] The drawing of placed marks: for each mark in order its tick (when ticks
    // are drawn), in the style's colour 1 at half its alpha, then its chosen label into its label
    // rectangle. On a vertical axis with ticks on the near side the labels are aligned right and
    // centred.
    static void PaintMarks(KDrawer* drawer, const KRect& rect, int32_t orientation, const KAxisSettings& settings,
                           const KList<KAxisMark*>& marks);
    // The tick of a mark at pixel p (inclusive rectangle); empty when the length is below 1.
    static KRect TickRect(const KRect& rect, int32_t orientation, bool otherSide, int32_t length, int32_t p);

private:
    KList<KAxisMark*> marks_;
    bool gridForHidden_ = false;
};
