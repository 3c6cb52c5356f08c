/*
 * Draws the square morph field and turns mouse presses and drags on it into a position from 0 to 1
 * on each axis. The nested control handles painting, events and cursor queries by reading its
 * client rectangle under a shared tree lock, then handing the work to the window. The window
 * builds a throwaway Geometry from that rectangle, which converts between pixels and positions.
 * The position itself lives only in morph_: MoveTo writes it, and painting and hit testing read it
 * back through GetX and GetY.
 */
#include "shell/KKelvaneAudioEffectPluginABCDEditor.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "graphics/KDrawer.h"
#include "graphics/KFont.h"
#include "graphics/KTextLineLayout.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KSystemEvent.h"

namespace
{

// The integer part of a share of a span: the position is kept within 0..1, so the part lies
// within the span.
int32_t Part(int64_t span, double position)
{
    // Truncates, so a span of 285 at 0.5 gives 142. Position 1 yields the whole span, not span -
    // 1.
    return static_cast<int32_t>(double(span) * std::clamp(position, 0.0, 1.0));
}

// Replaces the top byte and keeps the lower 24 bits; an alpha above 255 would wrap through the
// mask.
KColor WithAlpha(KColor colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24); }

}  // namespace

// ---------------------------------------------------------------- the field

class KKelvaneAudioEffectPlugin::ABCDEditor::Field : public KControl
{
public:
    Field(ABCDEditor* owner) : KControl(owner, KString("field")), owner_(owner)
    {
        SetControlTypeField(KControlTypeControl);
        SetLayoutRatio(100, 100);
    }
    void GetMinimalSize(int32_t& width, int32_t& height) override
    {
        KControlServices& services = KGetControlServices();
        width = services.ScaleX(this, 100);
        height = services.ScaleY(this, 100);
    }
    void Paint(KDrawer* drawer) override
    {
        if (drawer == nullptr)
            return;
        KRect client;
        {
            // The lock covers only the reading of the rectangle and is released before the window
            // paints.
            TreeLock tree(this, TreeLockShared);
            client = GetClientRect();
        }
        owner_->PaintField(drawer, client);
    }
    int32_t OnEvent(KSystemEvent& event) override
    {
        KRect client;
        int32_t px = 0, py = 0;
        {
            TreeLock tree(this, TreeLockShared);
            client = GetClientRect();
            // The pointer is made relative to the control's window position, the coordinates
            // FieldEvent compares with the client rectangle.
            px = event.x - GetWindowPositionX();
            py = event.y - GetWindowPositionY();
        }
        // Zero means the window left the event alone, so the base control still gets it.
        if (const int32_t taken = owner_->FieldEvent(event, client, px, py))
            return taken;
        return KControl::OnEvent(event);
    }
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override
    {
        KRect client;
        {
            TreeLock tree(this, TreeLockShared);
            client = GetClientRect();
        }
        const int32_t kind = owner_->FieldCursor(client, x, y);
        if (kind >= 0)
        {
            if (handle != nullptr)
                *handle = nullptr;
            return kind;
        }
        return KControl::GetCursor(x, y, handle);
    }

private:
    // Used without a null check, so the window must exist whenever the field paints or handles
    // input.
    ABCDEditor* owner_;
};

// ---------------------------------------------------------------- geometry

KKelvaneAudioEffectPlugin::ABCDEditor::Geometry::Geometry(const KRect& c)
    : client(c), left(c.left + Inset), top(c.top + Inset), right(c.right - Inset), bottom(c.bottom - Inset)
{
}

KRect KKelvaneAudioEffectPlugin::ABCDEditor::Geometry::HandleRect(double x, double y) const
{
    // For a client starting at 0 with width 300, x = 0.5 gives 0 + trunc(142.5) = 142, so the
    // square covers 142 to 157.
    const int32_t l = client.left + Part(client.Width() - 15, x);
    const int32_t t = client.top + Part(client.Height() - 15, y);
    return KRect{l, t, l + HandleSize - 1, t + HandleSize - 1};
}

KPoint KKelvaneAudioEffectPlugin::ABCDEditor::Geometry::HandleCentre(double x, double y) const
{
    // With an inner area of 8 to 291 the span is 284, and x = 0.5 puts the centre at 8 + 142 =
    // 150. The 64-bit subtraction keeps extreme rectangles from overflowing.
    return KPoint{left + Part(int64_t(right) - left + 1, x), top + Part(int64_t(bottom) - top + 1, y)};
}

double KKelvaneAudioEffectPlugin::ABCDEditor::Geometry::XAt(int32_t px) const
{
    const double span = double(int64_t(right) - left + 1);
    // Reverses HandleCentre: pixel 150 in an inner area of 8 to 291 gives 142 / 284 = 0.5. When
    // the insets use up the client the span is zero or negative, and the middle is returned
    // instead of dividing by it.
    return span > 0.0 ? std::clamp(double(int64_t(px) - left) / span, 0.0, 1.0) : 0.5;
}

double KKelvaneAudioEffectPlugin::ABCDEditor::Geometry::YAt(int32_t py) const
{
    const double span = double(int64_t(bottom) - top + 1);
    return span > 0.0 ? std::clamp(double(int64_t(py) - top) / span, 0.0, 1.0) : 0.5;
}

KColor KKelvaneAudioEffectPlugin::ABCDEditor::LineColor(KColor colour)
{
    // Full opacity 255 becomes 1280 / 16 = 80, and 0 stays 0 because 5 / 16 truncates.
    return WithAlpha(colour, ((colour >> 24) * 5 + 5) / 16);
}

KColor KKelvaneAudioEffectPlugin::ABCDEditor::HandleColor(KColor colour)
{
    return WithAlpha(colour, ((colour >> 24) * 60 + 60) / 256);
}

// ---------------------------------------------------------------- the window

KKelvaneAudioEffectPlugin::ABCDEditor::ABCDEditor(KControl* parent, KKelvaneAudioEffectPlugin* host)
    : KWindow(parent, KString("ABCDEditor"), KTranslate(KString("ABCD morphing")), 1),
      host_(host),
      morph_(host->settingsSlots, *host, *host)
{
    InitWindow();
    dialogButtons_.CreateOkCancel(this, true);
    field_ = new Field(this);
    // Kept as a KControl pointer because the header's inline GetField sees Field only as a
    // declaration and could not convert it.
    fieldControl_ = field_;
    {
        TreeLock tree(this, TreeLockExclusive);
        SetClientControl(field_);
    }
    // The window opens at its own size, not at what its few controls would need.
    SetMinimalSizeFields(Width, Height);
    SetKeepMinimalSizeFlag(true);
    SetSize(Width, Height);
    // The corners and the backup; the position follows the current slot.
    morph_.Open();
}

// Restore is not called here; OnPresetMorph calls it for any result but 1 before the window goes.
KKelvaneAudioEffectPlugin::ABCDEditor::~ABCDEditor() = default;

void KKelvaneAudioEffectPlugin::ABCDEditor::MoveTo(double x, double y)
{
    // The morph takes the new position first, so the repaint requested next reads the updated one.
    morph_.MoveTo(x, y);
    if (field_ != nullptr)
        field_->Invalidate();
}

void KKelvaneAudioEffectPlugin::ABCDEditor::PaintField(KDrawer* drawer, const KRect& c)
{
    // Edges are inclusive: equal edges still make one pixel, and only crossed ones mean there is
    // nothing to paint.
    if (c.right < c.left || c.bottom < c.top)
        return;
    const Geometry g(c);
    const KColor line = LineColor(drawer->GetControlColor(7));
    const int32_t cx = static_cast<int32_t>((int64_t(c.left) + c.right) / 2);
    const int32_t cy = static_cast<int32_t>((int64_t(c.top) + c.bottom) / 2);
    const auto segment = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        drawer->MoveTo(KPoint{x1, y1});
        drawer->LineTo(KPoint{x2, y2}, line, KColorOp::Alphablend);
    };
    segment(c.left, c.top, c.right, c.bottom);
    segment(c.right, c.top, c.left, c.bottom);
    segment(cx, c.top, cx, c.bottom);
    segment(c.left, cy, c.right, cy);
    drawer->Circle(cx, cy, CentreRadius, line, KColorOp::Alphablend);

    // The corner squares with their slot letters.
    const KColor text = drawer->GetControlColor(7);
    KFont* font = drawer->GetStdFont(-1);
    const struct
    {
        const char* letter;
        bool right, bottom;
    } corners[] = {{"A", false, false}, {"B", true, false}, {"C", false, true}, {"D", true, true}};
    for (const auto& corner : corners)
    {
        // Inclusive edges need the + 1: with right = 299 the square runs from 284 to 299.
        const int32_t l = corner.right ? c.right - CornerSize + 1 : c.left;
        const int32_t t = corner.bottom ? c.bottom - CornerSize + 1 : c.top;
        const KRect square{l, t, l + CornerSize - 1, t + CornerSize - 1};
        drawer->Rectangle(square, line, KColorOp::Alphablend);
        if (font != nullptr)
            drawer->AlignedTextOut(font, square, KString(corner.letter),
                                   KTextLineLayout::SingleLine | KTextLineLayout::BlockCenter |
                                       KTextLineLayout::AlignCenter,
                                   text, KColorOp::Alphablend);
    }

    // The handle: a filled, outlined circle with a dot in its centre.
    const KColor handle = HandleColor(drawer->GetControlColor(1));
    const KPoint at = g.HandleCentre(GetX(), GetY());
    drawer->Circle(at.x, at.y, HandleRadius, handle, KColorOp::Alphablend);
    // The same translucent colour is blended again over the outline, then over the middle, so the
    // dot stands out by accumulated opacity.
    drawer->FillCircle(at.x, at.y, HandleRadius, handle, KColorOp::Alphablend);
    drawer->FillCircle(at.x, at.y, HandleDotRadius, handle, KColorOp::Alphablend);
}

int32_t KKelvaneAudioEffectPlugin::ABCDEditor::FieldEvent(KSystemEvent& event, const KRect& c, int32_t px, int32_t py)
{
    const Geometry g(c);
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
    {
        if (!c.Contains(px, py))
            return 0;
        // A press outside the hit square first brings the handle to the pointer; one inside it
        // leaves the position untouched. The offset must be measured after this, from wherever the
        // handle now is.
        if (!g.HandleRect(GetX(), GetY()).Contains(px, py))
            MoveTo(g.XAt(px), g.YAt(py));
        // Measured to the painted centre, so a press that does not move leaves the handle where it is.
        const KPoint at = g.HandleCentre(GetX(), GetY());
        grabX_ = at.x - px;
        grabY_ = at.y - py;
        dragging_ = true;
        return 1;
    }
    case KSystemEvent::MouseMove:
        if (!dragging_)
            return 0;
        // The client is not tested here, so a drag goes on beyond the edge with the position
        // clamped. Pressing at 145 with the centre at 150 stores 5, and moving to 155 then asks
        // for the position of pixel 160.
        MoveTo(g.XAt(grabX_ + px), g.YAt(grabY_ + py));
        return 1;
    case KSystemEvent::LeftButtonUp:
        if (!dragging_)
            return 0;
        dragging_ = false;
        return 1;
    default: return 0;
    }
}

int32_t KKelvaneAudioEffectPlugin::ABCDEditor::FieldCursor(const KRect& c, int32_t px, int32_t py)
{
    // Tested before the hit square, because during a drag the pointer can run past a handle held
    // at the edge.
    if (dragging_)
        return CursorDragging;
    if (Geometry(c).HandleRect(GetX(), GetY()).Contains(px, py))
        return CursorOverHandle;
    // Negative tells the field to use the base control's cursor.
    return -1;
}
