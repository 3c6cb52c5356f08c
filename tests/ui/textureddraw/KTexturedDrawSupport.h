// What the textured-style drawing tests share: a bitmap to draw into through a drawer that keeps
// its draw state, and flat-colour textures whose pixels tell which texture was drawn.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "ui/controls/KControl.h"
#include "ui/window/style/KTextureSet.h"

namespace KTexturedDraw
{

constexpr KColor Black = 0xFF000000u;

// A bitmap drawer that keeps the draw state it is given (a bare one always answers enabled).
struct StateDrawer : KDrawerToKBitmap
{
    explicit StateDrawer(KBitmap* target) : KDrawerToKBitmap(target) {}
    uint8_t GetDrawState() override { return state; }
    void SetDrawState(uint8_t newState) override { state = newState; }
    uint8_t state = DrawStateEnabled;
};

// A bitmap of one colour with its drawer.
struct Canvas
{
    Canvas(int w, int h, KColor background = Black) : bitmap(w, h, true), drawer(&bitmap) { Fill(bitmap, background); }
    static void Fill(KBitmap& b, KColor color)
    {
        for (int y = 0; y < b.GetHeight(); ++y)
            for (int x = 0; x < b.GetWidth(); ++x)
                b.At(x, y) = color;
    }
    KBitmap bitmap;
    StateDrawer drawer;
};

// An opaque flat texture, copied as it is and drawn the same in every draw state.
inline void Flat(KTextureSet& set, KColor color)
{
    for (KTextureState& state : set.states)
    {
        state.color = color;
        state.Gradient = 0;
        state.op = int32_t(KColorOp::Copy);
    }
    set.Normal().defined = 1;
}

// The same, with a transparent image of the size in the normal state (for the image-size queries).
inline void FlatWithSize(KTextureSet& set, KColor color, int w, int h)
{
    Flat(set, color);
    auto image = std::make_unique<KTextureImage>();
    image->bitmap.Create(w, h);
    Canvas::Fill(image->bitmap, 0);
    set.Normal().images.push_back(std::move(image));
}

// A control of the type and caption type at the size, as the style paints it.
inline void Shape(KControl& control, int32_t controlType, int32_t captionType, int32_t width, int32_t height)
{
    control.SetControlType(controlType);
    control.SetCaptionType(captionType);
    control.SetSizeFields(width, height);
}

// The ids of the control's shown children, from the right (caption buttons as they stack).
inline std::vector<std::string> ShownFromTheRight(KControl* parent)
{
    std::vector<KControl*> shown;
    for (KControl* child : parent->GetChildren())
        if (child->GetVisibleFlag())
            shown.push_back(child);
    std::sort(shown.begin(), shown.end(),
              [](KControl* a, KControl* b) { return a->GetPositionX() > b->GetPositionX(); });
    std::vector<std::string> names;
    for (KControl* c : shown)
        names.push_back(c->GetId().ToUTF8());
    return names;
}

}  // namespace KTexturedDraw
