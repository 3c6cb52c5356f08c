#pragma once
// KLayout: places some children of one control, its owner, inside the owner's client rectangle and
// tells the owner how much room they need. An owner's layouts run in creation order: each takes a
// strip or a region of the rectangle that is left and hands the rest on; what remains goes to the
// owner's client control. The same chain run as a size pass gives the owner's minimal size.
// Layouts run on the user-interface thread inside the control operations that hold the root
// window's lock; they take no locks of their own.
#include <cstdint>

#include "core/KGeometry.h"
#include "core/KList.h"
#include "core/KObject.h"
#include "core/KString.h"

class KControl;
class KStyle;
class KXMLItem;

// The eight running values of a size pass, all 0 at its start.
struct KLayoutSizes
{
    // Room taken by strips along the edges, spacing included.
    int32_t usedWidth = 0;
    int32_t usedHeight = 0;
    // The least size the area inside all strips must have so far.
    int32_t innerWidth = 0;
    int32_t innerHeight = 0;
    // Spacing counted in the used size that is only needed when something lies beyond the strip.
    int32_t trailingLeft = 0;
    int32_t trailingTop = 0;
    int32_t trailingRight = 0;
    int32_t trailingBottom = 0;

    // Layouts that leave no strip along an edge need no spacing kept after one.
    void ClearTrailing()
    {
        trailingLeft = 0;
        trailingTop = 0;
        trailingRight = 0;
        trailingBottom = 0;
    }
};

class KLayout : public KObject
{
public:
    // How large a control counts in a size pass, its layout borders on both sides included.
    class SizeComputer
    {
    public:
        virtual ~SizeComputer() = default;
        virtual int32_t GetWidth(const KControl* control) const = 0;
        virtual int32_t GetHeight(const KControl* control) const = 0;
    };
    // The control as it is now: a plastic control with its minimal size, a collapsed one with its
    // collapsed size (when not 0), else its current size.
    class CurrentSizeComputer : public SizeComputer
    {
    public:
        int32_t GetWidth(const KControl* control) const override;
        int32_t GetHeight(const KControl* control) const override;
    };
    // The least the control may have: its minimal size, raised to its current size on an axis
    // without ratio (unless plastic); a collapsed control counts with height 0.
    class MinimalSizeComputer : public SizeComputer
    {
    public:
        int32_t GetWidth(const KControl* control) const override;
        int32_t GetHeight(const KControl* control) const override;
    };

    // The empty rectangle that a layout returns when it leaves nothing.
    static constexpr KRect EmptyRect{0, 0, -1, -1};

    // [user-interface] With an owner the layout joins the end of the owner's layout list, which
    // owns it; layouts embedded in other layouts are made without one.
    explicit KLayout(KControl* owner);
    // Removes every control (base removal) and frees the list.
    ~KLayout() override;
    KLayout(const KLayout&) = delete;
    KLayout& operator=(const KLayout&) = delete;

    // ------------------------------------------------------------ the virtual operations, in order
    // "layoutspace", "deflayoutborderx", "deflayoutbordery", each only when present.
    virtual void LoadFromXml(KXMLItem* element);
    // The layout's attributes of a child element that was just created and attached; nothing here.
    virtual void LoadChildAttributes(KControl* control, KXMLItem* element);
    // Marks the control as placed by this layout, applies the default borders and appends it.
    virtual void AddControl(KControl* control);
    // Takes the control out of the list; one the layout does not hold raises "Index out of range."
    // and nothing changes.
    virtual void RemoveControl(KControl* control);
    // AddControl, then the control's layout space becomes 0.
    virtual void AttachControl(KControl* control);
    virtual void DetachControl(KControl* control);
    // Arranges the controls inside the rectangle and returns what is left for what follows.
    virtual KRect GetClientArea(KControl* owner, const KRect& rect);
    // The size pass of the layout with the given size computer; nothing here.
    virtual void Arrange(KControl* owner, KLayoutSizes& sizes, const SizeComputer& computer);
    // Arrange with the minimal-size computer.
    virtual void ComputeMinimalSize(KControl* owner, KLayoutSizes& sizes);
    // Arrange with the current-size computer.
    virtual void ArrangeCurrent(KControl* owner, KLayoutSizes& sizes);
    // Bit 0: the layout can use more width; bit 1: more height. 0 here.
    virtual int32_t GetStretchFlags();

    // ------------------------------------------------------------ fields
    const KList<KControl*>& GetControls() const { return controls; }
    int32_t GetControlCount() const { return controls.Count(); }
    int32_t GetSpace() const { return space; }
    void SetSpace(int32_t value) { space = value; }
    int32_t GetDefaultBorderX() const { return defaultBorderX; }
    int32_t GetDefaultBorderY() const { return defaultBorderY; }
    // -1 leaves the controls' own borders alone.
    void SetDefaultBorders(int32_t x, int32_t y)
    {
        defaultBorderX = x;
        defaultBorderY = y;
    }
    // The spacing between the layout's controls: the "deflayoutspace" metric of the first
    // control's style (the root's, else the window system's default) plus the layout's space;
    // 0 for a layout without controls.
    int32_t GetSpacing() const;

    // ------------------------------------------------------------ what the control's own sizes use
    // A negative layout ratio counts as 0 (fixed): ratios come from descriptions as signed numbers.
    static int32_t RatioX(const KControl* control);
    static int32_t RatioY(const KControl* control);
    // One axis of the placement in a cell from start to end (inclusive) with the control's border:
    // a control with a ratio or a plastic one fills the cell less the borders (extent changes);
    // else it keeps its extent and sits at the start, at the end or in the middle. Answers the
    // position.
    static int32_t AlignInCell(int32_t ratio, int32_t border, int32_t start, int32_t end, bool alignStart,
                               bool alignEnd, bool plastic, int32_t& extent);
    // Places the control in the inclusive cell, horizontally then vertically (a collapsed control
    // keeps its stored height), and brings its window position up to date.
    static void PlaceInRect(KControl* control, const KRect& cell);
    // The window position: the parent's window position plus the position relative to the parent.
    static void UpdateWindowPosition(KControl* control);
    // The extent of a plastic control across the axis when it is given the extent along it (axis
    // 0: a width gives the height; axis 1: a height gives the width), its frame taken off and put
    // back by its style.
    static int32_t ComputePlasticExtent(KControl* control, int32_t axis, int32_t extent);
    // The arrangement chain: every layout of the owner, in creation order, takes its part of the
    // rectangle; answers what is left for the client control.
    static KRect ArrangeLayouts(KControl* owner, const KRect& rect);
    // The size pass over the owner's layouts, with the minimal-size or the current-size computer.
    static void ComputeLayoutSizes(KControl* owner, KLayoutSizes& sizes, bool minimal);
    // The owner's stretch bits: a visible client control's, and when they are not both, the OR of
    // every layout's.
    static int32_t GetOwnerStretchFlags(KControl* owner);
    // The style a layout of the control reads its spacing from (may be null).
    static KStyle* StyleOf(const KControl* control);
    // A decimal attribute when present, else the default, kept within +-MaxNumber so that hostile
    // descriptions cannot drive the sums and products of the arithmetic out of range.
    static int32_t ReadNumber(KXMLItem* element, const char* name, int32_t defaultValue);
    static constexpr int32_t MaxNumber = 1 << 24;
    // An int64 result of the arithmetic brought back into the int32 fields.
    static int32_t Clamp32(int64_t value);

protected:
    // a * b / c truncated towards zero without overflow (c not 0), kept within int64.
    static int64_t MulDiv(int64_t a, int64_t b, int64_t c);
    // Adds the control's layout borders to both sides of an extent.
    static int64_t WithBordersX(const KControl* control, int64_t extent);
    static int64_t WithBordersY(const KControl* control, int64_t extent);
    // The base removal, also for derived layouts that keep more records of their own.
    void RemoveFromList(KControl* control);

    KList<KControl*> controls;
    int32_t space = 0;
    int32_t defaultBorderX = -1;
    int32_t defaultBorderY = -1;
};
