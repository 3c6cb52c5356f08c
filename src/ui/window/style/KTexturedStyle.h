#pragma once
// KTexturedStyle: the style that draws every control from bitmap textures kept in its resource
// pack (the built-in "kstyle" or a ".krf" style file chosen from the "KTexturedStyles" folder).
// The pack's definition carries, beside the base part, one element per control family naming
// the images of each draw state, how they are cut and stretched and how they are tinted.
// Files: KTexturedStyle.cpp (class, settings, style-file choice), KTexturedStyleDefinition.cpp
// (the definition reader), KTexturedStyleDrawing.cpp (drawing and geometry),
// KTexturedStyleCaption.cpp (caption bars and caption buttons).
#include <cstdint>
#include <memory>

#include "core/KObject.h"
#include "core/KString.h"
#include "ui/controls/KControlNames.h"
#include "ui/window/style/KBaseStyle.h"
#include "ui/window/style/KTextureSet.h"

class KButton;
class KException;
class KXMLItem;
class KContentDataRef;
class KPanel;
struct KOnClickParams;

class KTexturedStyle : public KBaseStyle
{
public:
    // ---- group records
    struct CaptionTexture
    {
        KTextureSet image;
        KColor captiontextcolor = 0xFFFFFFFFu;
        int32_t captiontextop = int32_t(KColorOp::Alphablend);
        int32_t captionfont = 0;
        int32_t captionheight = 0;
        int32_t topborder = 0;
        int32_t captionimageheight = 0;
        int32_t contenttopborder = 0;
        int32_t contentbottomborder = 0;
        int32_t contentleftborder = 0;
        int32_t contentrightborder = 0;
        int32_t captiontextoffset = 0;
        int32_t backgroundundercaption = 0;
        int32_t centertext = 1;

        void Read(KXMLItem& element, KTexturedStyle& style);
    };

    struct WindowTexture
    {
        KTextureSet image;
        // Indexed by caption type 1 .. 3; entry 0 is unused.
        CaptionTexture captions[4];

        CaptionTexture& Caption(int32_t captionType) { return captions[captionType]; }
        void Read(KXMLItem& element, KTexturedStyle& style);
        // The frame with its caption texture and caption text (KTexturedStyleDrawing.cpp).
        void DrawFrame(KTexturedStyle& style, KControl* control, KDrawer* drawer, const KRect& rect, uint8_t drawState);
    };

    struct ButtonTexture
    {
        KTextureSet image;
        int32_t contentmovex = 0;
        int32_t contentmovey = 0;

        void Read(KXMLItem& element, KTexturedStyle& style);
    };

    struct CheckTexture
    {
        KTextureSet image;
        KTextureSet on;
        KTextureSet off;
        KTextureSet grayed;

        // Reads the four required children.
        void Read(KXMLItem& element, KTexturedStyle& style);
        // Copies the four textures (radio buttons without textures of their own).
        CheckTexture& operator=(const CheckTexture& other) = default;
    };

    struct SliderTexture
    {
        KTextureSet image;
        KTextureSet selector;
        KTextureSet valuebutton;
        int32_t selectoroverlay = 0;
        int32_t bordersize = 0;
        int32_t enablevaluebutton = 0;

        void Read(KXMLItem& element, KTexturedStyle& style);
        // Track, selector between the positions p1 <= p2 (0 .. 1) and the value button
        // (KTexturedStyleDrawing.cpp).
        void Draw(KControl* control, KDrawer* drawer, const KRect& rect, double p1, double p2, uint8_t drawState);
    };

    struct RotatorTexture
    {
        KTextureSet image;
        KTextureSet selector;
        KTextureSet valuebutton;
        double baseangle = 0.785398;
        double selectorratio = 0.5;

        // The optional children and the two reals.
        void Read(KXMLItem& element, KTexturedStyle& style);
    };

    struct ScrollBarTexture
    {
        KTextureSet image;
        KTextureSet locator;
        int32_t arrowsize = 0;
        int32_t locatorlength = 0;

        void Read(KXMLItem& element, KTexturedStyle& style);
    };

    struct BarTexture
    {
        KTextureSet image;
        KTextureSet item;
        KTextureSet selecteditem;

        void Read(KXMLItem& element, KTexturedStyle& style);
    };

    // One row per control type: the frame and content offset of the type's image texture.
    struct ControlTypeRow
    {
        int32_t borderx = 0;
        int32_t bordery = 0;
        int32_t contentoffsetx = 0;
        int32_t contentoffsety = 0;
    };

    // What a caption button does when clicked (KTexturedStyleCaption.cpp binds it).
    enum class CaptionAction : int32_t
    {
        Close = 0,
        Maximize = 1,
        Minimize = 2,
        Help = 3,
        Collapse = 4,
        Own = 5,
    };

    // The caption bar of one window, attached to it under "CCDE".
    class ControlCaptionInstance : public KObject
    {
    public:
        enum : int32_t
        {
            SlotClose = 0,
            SlotMinimize = 1,
            SlotMaximize = 2,
            SlotHelp = 3,
            SlotCollapse = 4,
            SlotCount = 5,
        };

        ControlCaptionInstance(KControl* window, KTexturedStyle* style);
        ~ControlCaptionInstance() override;

        void Update(KTexturedStyle* style, KControl* window);
        void SetButton(KButton*& slot, bool wanted, KTexturedStyle* style, const KString& name,
                       const KContentDataRef* content, CaptionAction action, bool gap, int32_t width, int32_t height);

        // Owned by the window's control tree.
        KPanel* panel = nullptr;
        // Owned by the panel.
        KButton* buttons[SlotCount] = {};
        int32_t buttonCount = 0;
        KControl* window = nullptr;
    };

    // Attached to a KCaptionButton under "CSBC": the button control that shows it.
    class SpecialCaptionButtonTag : public KObject
    {
    public:
        SpecialCaptionButtonTag() = default;
        // Deletes the button control.
        ~SpecialCaptionButtonTag() override;

        KButton* button = nullptr;
    };

    KTexturedStyle();
    ~KTexturedStyle() override;

    // ---- the slot table (KTexturedStyle.cpp unless marked)
    void GetDescription(KStyleDescription& description) override;
    KString GetStyleFolder() override;
    // Chooses the style file from the "Style" attribute and loads it (see KTexturedStyle.cpp).
    void LoadSettings(KXMLItem& settings) override;
    void SaveSettings(KXMLItem& settings) override;
    // KTexturedStyleDefinition.cpp.
    void ReadDefinition(KWindows* windows) override;
    bool Configure(KControl* owner) override;
    // KTexturedStyleDrawing.cpp
    void GetClientRect(KControl* control, KRect& client, KRect& content) override;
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
    void GetControlBorders(int32_t controlType, int32_t borderMode, int32_t& x, int32_t& y) override;
    // KTexturedStyleCaption.cpp
    void GetCaptionExtent(KControl* control, int32_t& width, int32_t& height) override;
    KControl* GetCaptionButtonControl(KControl* unused, KCaptionButton* button) override;
    void UpdateInversion(KControl* control) override;
    void ReleaseControl(KControl* control) override;
    int32_t GetCaptionHeight(int32_t controlType, int32_t captionType, bool windowBorder) override;

    // ---- caption bars (KTexturedStyleCaption.cpp)
    // The caption texture of a window-like type and caption type 1 .. 3; null otherwise.
    CaptionTexture* GetControlTexture(int32_t controlType, int32_t captionType);
    void DrawCaption(KControl* window, KDrawer* drawer);
    void OnCaptionDoubleClick(KControl* window);

    // The control type's default and minimal size raised to the texture's natural size.
    void ApplyTextureSize(const KTextureSet& texture, int32_t controlType);
    // The state alpha factor of a draw state (disabled, focused, highlighted, pressed multiplied).
    float StateAlphaFactor(uint8_t drawState) const;
    const ControlTypeRow& GetControlTypeRow(int32_t controlType) const;

    const KString& GetCurrentStyleName() const { return currentStyleName; }
    const KString& GetDefaultStyleName() const { return defaultStyleName; }

    // [user-interface] With the fallback on, a style file that cannot be chosen, loaded or read
    // (none installed, a damaged pack) is reported to the user (KShowSystemWarning) and the
    // built-in pack serves with the settings' main colours, so the editor still opens. Off by
    // default: the failure passes on as a KException.
    void SetBuiltInFallback(bool on) { builtInFallback = on; }
    // True while the built-in pack stands in for a style file that failed.
    bool IsUsingBuiltInPack() const { return usingBuiltInPack; }
    // [user-interface] The built-in pack in place of any style file, with the settings' main
    // colours and factors (read the definition afterwards): what a configuration window's Cancel
    // goes back to when the style named no file when the window opened.
    void LoadBuiltInPack(KXMLItem& settings);
    // [user-interface] The product's style: a textured style with the fallback on, its renderer
    // set, given the settings of the file at settingsPath ("Style.cfg": a missing or damaged file
    // gives the defaults, and a damaged one is kept). Raises KException only when not even the
    // built-in pack can be loaded.
    static KTexturedStyle* CreateFromSettingsFile(const KString& settingsPath);

    // The folder below the application-data folders holding the style files.
    static constexpr const char* StyleFolderName = "KTexturedStyles";
    static constexpr const char* StyleFileExtension = "krf";

    // ---- the records, in the order of the definition's elements
    WindowTexture window;
    WindowTexture panel;
    WindowTexture control;
    WindowTexture menu;
    WindowTexture edit;
    ButtonTexture button;
    ButtonTexture captionbutton;
    // The look of the caption buttons that ask for the alternative one (optional element
    // "alternativecaptionbutton"; without it, the caption-button look). It leaves the type's
    // sizes to "captionbutton".
    ButtonTexture alternativecaptionbutton;
    CheckTexture checkbox;
    CheckTexture radiobutton;
    SliderTexture tracker;
    SliderTexture progressbar;
    RotatorTexture rotator;
    RotatorTexture knob;
    ScrollBarTexture hscrollbar;
    ScrollBarTexture vscrollbar;
    BarTexture tabset;
    BarTexture menubar;
    KStyleBitmapTriple checkMarkIcons;
    uint8_t checkMarkIconAlpha = 255;
    KTextureSet listSelector;
    KTextureSet listSelectedItem;
    KTextureSet menuSelector;
    KTextureSet menuSelectedItem;
    KColor treeLineColor = 0;
    KColor treeFillColor = 0;
    int32_t treeParentCrossOffset = 0;
    KTextureSet splitterVImage;
    KTextureSet splitterHImage;
    ControlTypeRow controlTypes[ControlTypeCount];

private:
    // The look of a caption-button control: the alternative one when the caption button it shows
    // asks for it.
    ButtonTexture& CaptionButtonTexture(const KControl* control);
    // Fills the control-type table from the records' image textures.
    void FillControlTypeTable();
    // The records of the pack's definition (ReadDefinition without the fallback).
    void ReadTexturedDefinition(KWindows* windows);
    // The style file chosen by the settings, loaded (see KTexturedStyle.cpp).
    void LoadStyleFile(KXMLItem& settings);
    // Reports the failure of the style file and loads the built-in pack with the last settings.
    void FallBackToBuiltInPack(const KException& failure);

    bool builtInFallback = false;
    bool usingBuiltInPack = false;
    // The settings last loaded, for the built-in pack that may have to stand in later.
    std::unique_ptr<KXMLItem> lastSettings;
    KString currentStyleName;
    KString defaultStyleName{"Default"};
};
