#pragma once
// The texture records of the textured style: a texture (KTextureSet) has one state image record
// (KTextureState) per draw state, and each state offers image alternatives (KTextureImage) cut
// into fixed corners and stretched or tiled edges, plus colour fills drawn over them.
// KTextureAttributes carries the attributes handed down from a texture element to its states and
// images while a definition is read (KTextureSet.cpp); drawing is KTextureSetDrawing.cpp.
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/KBitmap.h"
#include "graphics/KColorOp.h"
#include "ui/window/style/KStyle.h"

class KDrawer;
class KTexturedStyle;
class KXMLItem;

// A width and a height.
struct KSize
{
    int32_t width = 0;
    int32_t height = 0;

    // Scaled uniformly, up or down, until one side meets the box; unchanged when a box side is not
    // above 0 or a side of the size is 0.
    KSize FitInto(int32_t boxWidth, int32_t boxHeight) const;

    constexpr bool operator==(const KSize&) const = default;
};

// The attributes of an image alternative, written on an image element or handed down to it.
struct KTextureImageAttributes
{
    int32_t minw = 0;
    int32_t minh = 0;
    int32_t hcorner = 0;
    int32_t vcorner = 0;
    uint8_t hfill = 0;
    uint8_t vfill = 0;
    uint8_t fill = 0;
    uint8_t changecolortomain[4] = {0, 0, 0, 0};
    uint8_t colorizewithsaturation = 1;
};

// The attributes of a state, written on a state element or handed down to it.
struct KTextureStateAttributes
{
    int32_t width = 0;
    int32_t height = 0;
    uint8_t minimalsizebycorners = 0;
    int32_t cornersize = 0;
    int32_t op = int32_t(KColorOp::Alphablend);
    uint8_t alpha = 255;
    KColor color = 0;
    KColor rectanglecolor = 0;
    int32_t rectangleborderx = 0;
    int32_t rectanglebordery = 0;
    int32_t Gradient = 16;
};

// What a texture element hands down to its states and images: the image attributes, then the
// state attributes.
struct KTextureAttributes : KTextureImageAttributes, KTextureStateAttributes
{
    // Each attribute present on the element replaces the value; an absent one takes the value of
    // defaults ("Gradient" always defaults to 16). Raises KException for an unknown fill or colour
    // operation name.
    void ReadImageAttributes(KXMLItem& element, const KTextureAttributes& defaults);
    void ReadStateAttributes(KXMLItem& element, const KTextureAttributes& defaults);
};

// One image alternative of a state, used for rectangles of at least minw x minh.
class KTextureImage : public KTextureImageAttributes
{
public:
    KTextureImage() = default;

    KBitmap bitmap;

    // Reads the attributes (over the inherited ones), loads the bitmap "id" from the style's pack
    // and applies the contrast, brightness, saturation and main-colour adjustments.
    void Read(KXMLItem& element, KTexturedStyle& style, const KTextureAttributes& inherited);
    // Raises minw and minh so that a rectangle always has room for both corners and one pixel.
    void ApplyCornerMinimum();
};

// One draw state of a texture: image alternatives and colour layers.
class KTextureState : public KTextureStateAttributes
{
public:
    KTextureState() = default;
    ~KTextureState();
    // Deep copies (the images and their bitmaps are copied).
    KTextureState(const KTextureState& other);
    KTextureState& operator=(const KTextureState& other);

    int32_t defined = 0;
    // Owned, in the order of the element's "image" children.
    std::vector<std::unique_ptr<KTextureImage>> images;

    // Reads the state's attributes over the inherited ones, then its images; tints the colours
    // toward the style's main colours. inherited receives the element's image attributes.
    void Read(KXMLItem& element, KTexturedStyle& style, KTextureAttributes& inherited);
    // Drops the images and marks the state absent.
    void Undefine();

    // ---- drawing (KTextureSetDrawing.cpp); rectangles inclusive
    void Draw(KDrawer* drawer, int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t alpha);
    // Only the top natural-height band, clipped to the rectangle.
    void DrawTop(KDrawer* drawer, int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t alpha);
    // The image shrunk into the rectangle keeping its aspect ratio, placed by the KDrawer Fit flags.
    void DrawFitted(KDrawer* drawer, int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t alignment,
                    uint8_t alpha);
};

// One texture: a state per draw state with its alpha, and the frame values of its control type.
class KTextureSet
{
public:
    enum : int32_t
    {
        StateNormal = 0,
        StateFocused = 1,
        StateHL = 2,
        StateFocusedHL = 3,
        StateClicked = 4,
        StateClickedHL = 5,
        StateDisabled = 6,
        StateCount = 7,
    };

    KTextureSet() = default;

    // normal, focused, hl, focusedhl, clicked, clickedhl, disabled
    KTextureState states[StateCount];
    uint8_t alphas[StateCount] = {255, 255, 255, 255, 255, 255, 255};
    int32_t borderx = 0;
    int32_t bordery = 0;
    int32_t contentoffsetx = 0;
    int32_t contentoffsety = 0;

    KTextureState& Normal() { return states[StateNormal]; }
    const KTextureState& Normal() const { return states[StateNormal]; }

    // Reads the texture element: "normal" required, the other states optional.
    void Read(KXMLItem& element, KTexturedStyle& style);
    // The natural size (see KTexturedStyle::ApplyTextureSize).
    void GetSize(int32_t& width, int32_t& height) const;

    // ---- state choice and drawing (KTextureSetDrawing.cpp); draw state bits of KDrawer
    KTextureState& SelectState(uint8_t drawState);
    uint8_t SelectAlpha(uint8_t drawState) const;
    void Draw(KDrawer* drawer, int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t drawState);
    void DrawFitted(KDrawer* drawer, const KRect& rect, uint8_t alignment, uint8_t drawState);
    // The bitmap size of the normal state's first image; 0 x 0 without one.
    KSize GetImageSize() const;
};

// The three check-mark icons, constructed empty in the order on, off, grayed.
struct KStyleBitmapTriple
{
    KBitmap on;
    KBitmap off;
    KBitmap grayed;
};
