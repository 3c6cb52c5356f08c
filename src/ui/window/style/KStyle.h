#pragma once
// KStyle: how every control looks and how large it is. A control asks the style of its root window
// (or the window manager's default style) for its standard icons, bitmaps, cursors, fonts and
// colours, for the metrics and sizes of its control type and for the geometry of its frame and
// caption; the styled drawer forwards its own queries here. The operations below keep their
// table order: controls and drawers are written against that order. Styles run on the
// user-interface thread only, inside the control operations that hold the root window's lock.
#include <cstdint>

#include "core/KEvent.h"
#include "core/KGeometry.h"
#include "core/KString.h"
#include "ui/window/style/KStyleNames.h"

class KBitmap;
class KCaptionButton;
class KControl;
class KCursor;
class KDrawer;
class KFont;
class KRenderer;
class KScrollBar;
class KStream;
class KWindows;
class KXMLItem;
struct KSystemEvent;

// A colour word: bytes blue, green, red, alpha in memory order.
using KColor = uint32_t;

// What GetDescription fills: two integers whose meaning is the concrete style's, its class name,
// a description and an authorship text.
struct KStyleDescription
{
    int32_t first = 0;
    int32_t second = 0;
    KString className;
    KString description;
    KString authorship;
};

class KStyle : public KEventTarget
{
public:
    KStyle();
    ~KStyle() override;
    KStyle(const KStyle&) = delete;
    KStyle& operator=(const KStyle&) = delete;

    // ---- the virtual operations, in table order (after the destructor)
    virtual void GetDescription(KStyleDescription& description) = 0;
    virtual void LoadResource(KStream& stream) = 0;
    virtual void SaveResource(KStream& stream) = 0;
    // The folder of the style's definition files; the empty text means the default folder.
    virtual KString GetStyleFolder();
    virtual void LoadSettings(KXMLItem& settings);
    virtual void SaveSettings(KXMLItem& settings);
    // Stores the window manager the style serves; styles with tables fill them here.
    virtual void ReadDefinition(KWindows* windows);
    // Lets the user configure the style; false when nothing changed.
    virtual bool Configure(KControl* owner);
    // The standard objects stay owned by the style; keep no pointer across a new ReadDefinition.
    virtual KBitmap* GetStdIcon(int32_t index, KControl* control, uint8_t drawState) = 0;
    virtual KBitmap* GetStdBitmap(int32_t index, KControl* control, uint8_t drawState) = 0;
    virtual KFont* GetStdFont(int32_t index, KControl* control, uint8_t drawState) = 0;
    virtual KCursor* GetStdCursor(int32_t index, KControl* control, uint8_t drawState) = 0;
    // The colour of a standard colour index for the control in the draw state, written to color
    // and returned.
    virtual KColor GetControlColor(KColor& color, int32_t index, KControl* control, uint8_t drawState) = 0;
    virtual int32_t GetMetric(int32_t index) = 0;
    virtual uint8_t GetTextShadowAlpha(KControl* control);
    virtual void AdjustClientRectForCaption(KControl* control, KRect& rect) = 0;
    virtual int32_t ClientToControl1D(KControl* control, bool vertical, int32_t extent) = 0;
    virtual int32_t ControlToClient1D(KControl* control, bool vertical, int32_t extent) = 0;
    virtual void GetClientRect(KControl* control, KRect& client, KRect& content) = 0;
    // x and y in the control's coordinates.
    virtual bool HitTest(KControl* control, int32_t x, int32_t y) = 0;
    virtual bool HitTestCaption(KControl* control, int32_t x, int32_t y) = 0;
    virtual void GetMinimalClientSize(KControl* control, int32_t& width, int32_t& height) = 0;
    virtual void GetDefaultControlSize(KControl* control, int32_t& width, int32_t& height) = 0;
    virtual void GetCaptionExtent(KControl* control, int32_t& width, int32_t& height) = 0;
    // The control that shows a caption button; the first argument is not read.
    virtual KControl* GetCaptionButtonControl(KControl* unused, KCaptionButton* button) = 0;
    // A size times the horizontal or vertical resize factor, truncated toward zero.
    virtual int32_t ScaleX(int32_t x);
    virtual int32_t ScaleY(int32_t y);
    virtual void ClientToControlSize(KControl* control, int32_t clientWidth, int32_t clientHeight, int32_t& width,
                                     int32_t& height, int32_t borderMode) = 0;
    virtual void UpdateInversion(KControl* control) = 0;
    // A first look at an input event before the control tree routes it; not 0 claims it.
    virtual int32_t PreviewEvent(KControl* control, const KSystemEvent& event) = 0;
    // The style's renderer (owned by the style); the control is not consulted.
    virtual KRenderer* GetRenderer(KControl* control);
    virtual void PaintBackground(KControl* control, KDrawer* drawer) = 0;
    // Drops what the style attached to a control.
    virtual void ReleaseControl(KControl* control) = 0;
    // An entry without a use in this system, kept in its place of the order.
    virtual void ReservedNotification(KControl* control, intptr_t argument);
    virtual void AdjustPressedContent(KControl* control, KRect& rect) = 0;
    // The normalised position of a tracker for a pointer x; not clamped.
    virtual double GetTrackerPosition(KControl* control, int32_t x) = 0;
    virtual KRect GetTrackerValueRect(KControl* control) = 0;
    virtual int32_t HandleScrollBarMouse(KScrollBar* scrollBar, const KSystemEvent& event) = 0;
    virtual int32_t GetScrollBarCursor(KScrollBar* scrollBar, int32_t x, int32_t y) = 0;
    // Check state in bits 0x03: 0 off, 1 and 3 on, 2 grayed.
    virtual void DrawCheckMark(KDrawer* drawer, const KRect& rect, int32_t checkState) = 0;
    virtual void DrawItemBackground(KControl* control, KDrawer* drawer, const KRect& rect, uint32_t itemFlags,
                                    bool selector) = 0;
    virtual void DrawTreeExpander(KControl* control, KDrawer* drawer, const KRect& rect, bool expanded) = 0;
    virtual void DrawTreeLine(KControl* control, KDrawer* drawer, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    virtual void DrawTabItem(KControl* control, KDrawer* drawer, const KRect& rect, bool selected) = 0;
    virtual void DrawMenuBarItem(KControl* control, KDrawer* drawer, const KRect& rect, bool selected,
                                 bool enabled) = 0;
    // Orientation 2 vertical, else horizontal.
    virtual void DrawSplitter(KControl* control, KDrawer* drawer, const KRect& rect, int32_t orientation,
                              bool pressed) = 0;

    // What controls ask of the sizes: the width and height raised to the default size of the
    // control's type (its initial size), and that size alone (0 x 0 for a type the style does not
    // know).
    void ApplyDefaultSize(KControl* control, int32_t& width, int32_t& height);
    void GetMinimalSize(KControl* control, int32_t& width, int32_t& height)
    {
        GetDefaultControlSize(control, width, height);
    }

    KWindows* GetWindows() const { return windows; }
    // Takes ownership; the previous renderer is deleted.
    void SetRenderer(KRenderer* newRenderer);
    void SetStyleFolder(const KString& newFolder) { folder = newFolder; }

protected:
    KRenderer* renderer = nullptr;
    KWindows* windows = nullptr;
    KString folder;
};
