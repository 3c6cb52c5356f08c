#pragma once
// KBaseStyle: everything of a style that comes from the tables of its definition: the standard
// objects, the colours with their state factors, the 27 metrics, the per-type sizes and content
// rendering, and the frame, client and caption geometry worked out from the two per-type queries
// a concrete style supplies (caption height and frame borders). Concrete styles fill the tables
// (from a definition, or in code) and draw.
#include <memory>

#include "graphics/KBitmap.h"
#include "graphics/KFont.h"
#include "ui/window/style/KStyle.h"

class KResourcePack;

class KBaseStyle : public KStyle
{
public:
    static constexpr int32_t ControlTypeCount = 22;
    static constexpr int32_t MetricCount = 27;
    // Indices of the metrics the base geometry and the drawers read.
    enum : int32_t
    {
        MetricAlphaEnabled = 10,
        MetricAlphaDisabled = 11,
        MetricCheckBoxIconSize = 18,
        MetricWindowBorderSizeX = 25,
        MetricWindowBorderSizeY = 26,
    };
    // The state factors, in table order.
    enum : int32_t
    {
        FactorDisabled = 0,
        FactorFocused = 1,
        FactorHighlighted = 2,
        FactorClicked = 3,
        FactorCount = 4,
    };
    struct Size
    {
        int32_t width = 0;
        int32_t height = 0;
    };
    // invert: -1 as the parent control, 0 normal, 1 inverted.
    struct ContentRendering
    {
        int8_t invert = -1;
        uint8_t textShadowAlpha = 100;
    };

    KBaseStyle();
    // Deletes the resources, then the bitmaps, icons, fonts and cursors, then the KStyle part.
    ~KBaseStyle() override;

    // The new pack replaces the old one only once it has been read whole; a failed read keeps
    // the old pack and passes the KException on.
    void LoadResource(KStream& stream) override;
    // Raises "Style resources have not been loaded." without a pack.
    void SaveResource(KStream& stream) override;
    // The folder text when set, else "KStyles" below the shared maker folder.
    KString GetStyleFolder() override;
    // Main colours and resize factors of the settings into the definition (read it afterwards);
    // the built-in pack is loaded first when the style has none yet.
    void LoadSettings(KXMLItem& settings) override;
    void SaveSettings(KXMLItem& settings) override;
    // The installed configuration window (KStyleConfigurator.h), modal; false without one.
    bool Configure(KControl* owner) override;
    // Reads the whole definition of the pack (the built-in one when there is none yet); raises
    // KException and keeps what was read before the failing step (KBaseStyleDefinition.cpp).
    void ReadDefinition(KWindows* windows) override;
    // The pack's image of that id (PNG or TGA) into the bitmap, a 1 x 1 transparent one when the
    // pack has no such resource; rescaled by the resize factors when asked and they differ enough.
    void LoadStyleBitmap(KBitmap& bitmap, const KString& id, bool rescale);
    // A font refusing every size is retried this many times at most.
    static constexpr int32_t MaxFontSizeAttempts = 64;
    // The largest side and pixel count a rescaled style image may get.
    static constexpr int32_t MaxStyleImageSide = 8192;
    static constexpr int64_t MaxStyleImagePixels = int64_t(1) << 24;
    // Out-of-range indices (which callers never pass) answer null, 0 or the fallbacks below
    // rather than reading past the tables.
    KBitmap* GetStdIcon(int32_t index, KControl* control, uint8_t drawState) override;
    KBitmap* GetStdBitmap(int32_t index, KControl* control, uint8_t drawState) override;
    KFont* GetStdFont(int32_t index, KControl* control, uint8_t drawState) override;
    KCursor* GetStdCursor(int32_t index, KControl* control, uint8_t drawState) override;
    KColor GetControlColor(KColor& color, int32_t index, KControl* control, uint8_t drawState) override;
    int32_t GetMetric(int32_t index) override;
    uint8_t GetTextShadowAlpha(KControl* control) override;
    void AdjustClientRectForCaption(KControl* control, KRect& rect) override;
    int32_t ClientToControl1D(KControl* control, bool vertical, int32_t extent) override;
    int32_t ControlToClient1D(KControl* control, bool vertical, int32_t extent) override;
    void GetClientRect(KControl* control, KRect& client, KRect& content) override;
    bool HitTest(KControl* control, int32_t x, int32_t y) override;
    bool HitTestCaption(KControl* control, int32_t x, int32_t y) override;
    void GetMinimalClientSize(KControl* control, int32_t& width, int32_t& height) override;
    void GetDefaultControlSize(KControl* control, int32_t& width, int32_t& height) override;
    void GetCaptionExtent(KControl* control, int32_t& width, int32_t& height) override;
    KControl* GetCaptionButtonControl(KControl* unused, KCaptionButton* button) override;
    int32_t ScaleX(int32_t x) override;
    int32_t ScaleY(int32_t y) override;
    void ClientToControlSize(KControl* control, int32_t clientWidth, int32_t clientHeight, int32_t& width,
                             int32_t& height, int32_t borderMode) override;
    void UpdateInversion(KControl* control) override;
    // Claims no event.
    int32_t PreviewEvent(KControl* control, const KSystemEvent& event) override;
    void ReleaseControl(KControl* control) override;

    // ---- supplied by the concrete style
    // The y at which the client area starts below the caption of a control of this type.
    virtual int32_t GetCaptionHeight(int32_t controlType, int32_t captionType, bool windowBorder) = 0;
    // The frame border widths of the type: mode 0 around the client, 1 around the content.
    virtual void GetControlBorders(int32_t controlType, int32_t borderMode, int32_t& x, int32_t& y) = 0;

    // The loaded definition; raises KException "Style resources have not been loaded." without one.
    KResourcePack* GetResources();
    bool HasResources() const { return resources != nullptr; }
    // Takes ownership; the previous pack is cleared and deleted.
    void SetResources(KResourcePack* pack);

    // The frame borders of a control: the window border metrics for a control with the
    // window-border flag, else the type's borders of the mode.
    void GetFrameBorders(KControl* control, int32_t borderMode, int32_t& x, int32_t& y);

    // ---- the tables (filled by the concrete style or its definition reader)
    KColor GetColor(int32_t index) const;
    void SetColor(int32_t index, KColor color);
    float GetStateFactor(int32_t index) const;
    void SetStateFactor(int32_t index, float factor);
    void SetMetric(int32_t index, int32_t value);
    KColor GetMainColor(int32_t index) const;
    void SetMainColor(int32_t index, KColor color);
    // The storage of a main colour (index held to 0..3), for a control that edits it in place; it
    // stays valid for the style's lifetime, and ReadDefinition fills it from the definition again.
    KColor* MainColorSlot(int32_t index) { return &mainColors[Clamped(index, 4)]; }
    KColor GetIconColor() const { return iconColor; }
    void SetIconColor(KColor color) { iconColor = color; }
    double GetResizeX() const { return resizeX; }
    double GetResizeY() const { return resizeY; }
    void SetResize(double x, double y);
    Size GetDefaultSize(int32_t controlType) const;
    Size GetMinimalSize(int32_t controlType) const;
    void SetDefaultSize(int32_t controlType, Size size);
    void SetMinimalSize(int32_t controlType, Size size);
    ContentRendering GetContentRendering(int32_t controlType) const;
    void SetContentRendering(int32_t controlType, ContentRendering rendering);
    // The standard objects, for the code that fills them.
    KBitmap& Icon(int32_t index) { return icons[Clamped(index, KStdIconCount)]; }
    KBitmap& Bitmap(int32_t index) { return bitmaps[Clamped(index, KStdBitmapCount)]; }
    KFont& Font(int32_t index) { return fonts[Clamped(index, KStdFontCount)]; }
    // Replaces the cursor (its previous image and system cursor go with it).
    void SetCursor(int32_t index, std::unique_ptr<KCursor> cursor);

protected:
    static int32_t Clamped(int32_t index, int32_t count)
    {
        return index < 0 ? 0 : (index >= count ? count - 1 : index);
    }
    static bool HasCaption(KControl* control);

    std::unique_ptr<KCursor> cursors[KStdCursorCount];
    KFont fonts[KStdFontCount];
    KBitmap icons[KStdIconCount];
    KBitmap bitmaps[KStdBitmapCount];
    KColor colors[KStdColorCount] = {};
    int32_t metrics[MetricCount] = {};
    float stateFactors[FactorCount] = {1.0f, 1.0f, 1.0f, 1.0f};
    KResourcePack* resources = nullptr;
    KColor mainColors[4] = {};
    KColor iconColor = 0;
    double resizeX = 1.0;
    double resizeY = 1.0;
    Size defaultSizes[ControlTypeCount];
    Size minimalSizes[ControlTypeCount];
    ContentRendering contentRendering[ControlTypeCount];
};
