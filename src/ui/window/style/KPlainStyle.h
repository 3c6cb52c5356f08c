#pragma once
// KPlainStyle: the style the window system falls back on until a textured style pack is loaded,
// and the one tests draw with: flat backgrounds in the style colours, no frames, no caption bar,
// its tables set in code and DejaVu fonts from the system.
#include "ui/window/style/KBaseStyle.h"

class KPlainStyle : public KBaseStyle
{
public:
    // Fills every table but the fonts, which ReadDefinition loads.
    KPlainStyle();
    ~KPlainStyle() override;

    void GetDescription(KStyleDescription& description) override;
    // Reads the style pack's definition (the built-in one when none was loaded). When that fails,
    // the tables set in code stay and the fonts are loaded by name; a font that cannot be loaded
    // stays closed.
    void ReadDefinition(KWindows* windows) override;
    void PaintBackground(KControl* control, KDrawer* drawer) override;
    void AdjustPressedContent(KControl* control, KRect& rect) override;
    double GetTrackerPosition(KControl* control, int32_t x) override;
    KRect GetTrackerValueRect(KControl* control) override;
    int32_t HandleScrollBarMouse(KScrollBar* scrollBar, const KSystemEvent& event) override;
    int32_t GetScrollBarCursor(KScrollBar* scrollBar, int32_t x, int32_t y) override;
    void DrawCheckMark(KDrawer* drawer, const KRect& rect, int32_t checkState) override;
    void DrawItemBackground(KControl* control, KDrawer* drawer, const KRect& rect, uint32_t itemFlags,
                            bool selector) override;
    void DrawTreeExpander(KControl* control, KDrawer* drawer, const KRect& rect, bool expanded) override;
    void DrawTreeLine(KControl* control, KDrawer* drawer, int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void DrawTabItem(KControl* control, KDrawer* drawer, const KRect& rect, bool selected) override;
    void DrawMenuBarItem(KControl* control, KDrawer* drawer, const KRect& rect, bool selected, bool enabled) override;
    void DrawSplitter(KControl* control, KDrawer* drawer, const KRect& rect, int32_t orientation,
                      bool pressed) override;

    // No caption bar and no frames.
    int32_t GetCaptionHeight(int32_t controlType, int32_t captionType, bool windowBorder) override;
    void GetControlBorders(int32_t controlType, int32_t borderMode, int32_t& x, int32_t& y) override;

    // Scroll bars (KPlainStyleBars.cpp): square arrow zones at both ends and a thumb of at least
    // ten pixels, both scaled along the bar.
    static constexpr int32_t ScrollBarEndZone = 14;
    static constexpr int32_t ScrollBarMinimalThumb = 10;
    int32_t GetScrollBarEndZone(KScrollBar* scrollBar);
    int32_t GetScrollBarMinimalThumb(KScrollBar* scrollBar);

private:
    // Every table but the fonts and the resize factors, from KPlainStyleTables.
    void SetTablesInCode();
    // The bar with its end zones, track and thumb; the check box's mark (KPlainStyleBars.cpp).
    void PaintScrollBar(KScrollBar* scrollBar, KDrawer* drawer);
    void PaintCheckMarkOf(KControl* checkBox, KDrawer* drawer);
    // A button's hover tint and the default button's frame (KPlainStyleButtons.cpp).
    void PaintButtonMarks(KControl* control, KDrawer* drawer);
    // The switcher's field, frame and (without icon images) arrows (KPlainStyleSwitcher.cpp).
    void PaintSwitcher(KControl* control, KDrawer* drawer);
};
