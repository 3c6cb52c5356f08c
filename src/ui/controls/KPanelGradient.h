#pragma once
// KPanelGradient: a label on a vertical two-colour gradient with optional one-pixel border lines,
// all from style colours made brighter or darker by factors (or own colours for the gradient). A
// left press reports itself through the change notification and still reaches the parent.
// KPanelGradientRed and KPanelGradientBlack are the fixed-colour headers with white text.
#include <cstdint>

#include "ui/controls/KStatic.h"

class KPanelGradient : public KStatic
{
public:
    // The sides of the border lines.
    enum Side : int32_t
    {
        SideLeft = 0,
        SideRight = 1,
        SideTop = 2,
        SideBottom = 3,
    };

    // [user-interface] A static without stretch, control type "no background", layout ratios 100
    // x 100; gradient from style colour 3 to 4, no lines, every factor 1.
    KPanelGradient(KControl* parent, const KString& id, const KContentDataRef& content);
    ~KPanelGradient() override;

    // Slot 13: the lines (left, top, right, bottom, each taking its pixel off the rectangle),
    // the gradient inside them, then the content.
    void Paint(KDrawer* drawer) override;
    // Slot 22: a left press runs Clicked and is not claimed; the rest as a control.
    int32_t OnEvent(KSystemEvent& event) override;
    // Slot 28: the base cursor while passive, else "link".
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;
    // Slot 43: [user-interface] posts the change notification.
    virtual void Clicked();

    // Each of red, green and blue times the factor, truncated, at most 255 (and at least 0);
    // alpha unchanged.
    static KColor ScaleColor(KColor colour, float factor);
    // Row i of a gradient over n + 1 rows: each channel, alpha included, is
    // (top x (255 - w) + bottom x w) / 256 with w = (255 x i) / n (n at least 1).
    static KColor GradientRow(KColor top, KColor bottom, int32_t i, int32_t n);

    // [any thread] The setters repaint the panel.
    // Style colour indexes of the gradient's first and last rows and their factors.
    void SetGradient(int32_t topIndex, int32_t bottomIndex, float topFactor = 1.0f, float bottomFactor = 1.0f);
    // Own colours of the first and last rows (alpha 0: the style colour again).
    void SetOwnColors(KColor top, KColor bottom);
    // The line of a side: its style colour index (-1: no line) and factor.
    void SetLine(Side side, int32_t index, float factor = 1.0f);

    int32_t GetTopIndex() const { return topIndex_; }
    int32_t GetBottomIndex() const { return bottomIndex_; }
    KColor GetOwnTopColor() const { return ownTop_; }
    KColor GetOwnBottomColor() const { return ownBottom_; }
    int32_t GetLineIndex(Side side) const { return lineIndex_[side]; }
    float GetLineFactor(Side side) const { return lineFactor_[side]; }
    float GetTopFactor() const { return topFactor_; }
    float GetBottomFactor() const { return bottomFactor_; }

protected:
    // The own colours without a repaint (constructors).
    void SetOwnColorFields(KColor top, KColor bottom)
    {
        ownTop_ = top;
        ownBottom_ = bottom;
    }

private:
    int32_t topIndex_ = 3;
    int32_t bottomIndex_ = 4;
    KColor ownTop_ = 0;
    KColor ownBottom_ = 0;
    int32_t lineIndex_[4] = {-1, -1, -1, -1};
    float topFactor_ = 1.0f;
    float bottomFactor_ = 1.0f;
    float lineFactor_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class KPanelGradientRed : public KPanelGradient
{
public:
    // [user-interface] Dark red to darker red, white text, own spacing 5 x 5.
    KPanelGradientRed(KControl* parent, const KString& id, const KContentDataRef& content);
    ~KPanelGradientRed() override;
};

class KPanelGradientBlack : public KPanelGradient
{
public:
    // [user-interface] Dark grey to black, white text; spaced gives own spacing 8 x 8.
    KPanelGradientBlack(KControl* parent, const KString& id, const KContentDataRef& content, bool spaced);
    ~KPanelGradientBlack() override;
};
