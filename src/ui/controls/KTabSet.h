#pragma once
// KTabSet: a row of tabs of which one is selected. Each tab shows a content and may own a page, a
// control shown while its tab is selected and hidden otherwise. The row either divides its whole
// width among the tabs (fit mode) or keeps every tab at its natural width and scrolls, with two
// repeating arrow buttons at its ends and a context menu that lists every tab.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/KEvent.h"
#include "plugin/KContentData.h"
#include "ui/controls/KCaptionButton.h"  // KOnItemParams
#include "ui/controls/KControl.h"

class KMenu;
class KRepeaterButton;
struct KOnClickParams;

class KTabSet : public KControl
{
public:
    // Flags of the derived controls' bytes of the flag block.
    enum TabSetFlag : int32_t
    {
        FlagFitAllButtons = 82,
        FlagEqualWidths = 83,
    };

    // The style metrics of the geometry: space left and right of a tab's content, and how far
    // neighbouring tabs overlap.
    static constexpr int32_t MetricLeftSize = 12;
    static constexpr int32_t MetricRightSize = 13;
    static constexpr int32_t MetricOverlapSize = 14;
    // The indicator's opacity when on and when off.
    static constexpr int32_t IndicatorOnAlpha = 255;
    static constexpr int32_t IndicatorOffAlpha = 60;
    // What a description may ask for: more tabs are ignored, a larger size is held at this.
    static constexpr int32_t MaxDescribedTabs = 4096;
    static constexpr int32_t MaxTabSize = 1 << 16;

    struct Tab
    {
        // Shown while the tab is selected; not owned.
        KControl* page = nullptr;
        KContentDataRef content;
        // The content's width in pixels.
        int32_t size = 0;
        // An on/off byte of the owner drawn at the right end of the content, or none.
        uint8_t* indicator = nullptr;
        // Where the indicator was drawn last (control coordinates).
        KRect indicatorRect{0, 0, -1, -1};
    };

    // [user-interface] Control type "tabset"; the selection bound to the own index; the arrow
    // buttons "Down" (left) and "Up" (right), each in a side layout of its own.
    KTabSet(KControl* parent, const KString& id, bool fitAllButtons);
    ~KTabSet() override;

    // ------------------------------------------------------------ slots
    void LoadFromXml(KXMLItem* element) override;
    // width and height in: the height asked for; out: the least size of the row.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // 0 in fit mode, both axes otherwise.
    int32_t GetStretchFlags() override;
    void Layout() override;
    void Paint(KDrawer* drawer) override;
    // Shows the selected tab's page, hides the others, scrolls the selected tab into view.
    void Actualise() override;
    void GetHelpText(KXMLItem* element) override;
    bool HasHelp() override;
    // Keys are offered to the shortcuts of the selected tab's page.
    int32_t PreviewEvent(KControl* child, KSystemEvent& event) override;
    int32_t OnEvent(KSystemEvent& event) override;
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;
    bool SaveState(KXMLItem* element) override;
    void LoadState(KXMLItem* element) override;

    // Slot 40: the tab's content (and indicator) into its content rectangle in the draw state.
    virtual void PaintTab(KDrawer* drawer, int32_t index, const KRect& rect, uint8_t drawState);
    // Slot 41: a menu of every tab; its choice selects that tab.
    virtual void ShowContextMenu();

    // ------------------------------------------------------------ tabs and selection
    // [user-interface] Appends a tab (size 0: the content's width is measured). The record stays
    // the tab set's; the caller may set its indicator. Exclusive lock.
    Tab* AddTab(const KContentDataRef& content, KControl* page, int32_t size);
    // [user-interface] A new value of the selection (clamped to the tabs); with notify the notify
    // event is posted when it changed. Exclusive lock.
    void SetSelected(int32_t index, bool notify = false);
    // [user-interface] Binds the selection to an int of the owner, or (null) to the own index.
    void SetSelected(int32_t* bound, bool notify = false);
    // [any thread] The selected index as stored (the bound int when bound).
    int32_t GetSelected() const;
    int32_t GetTabCount() const { return static_cast<int32_t>(tabs_.size()); }
    Tab* GetTab(int32_t index) const;
    bool IsFitAllButtons() const { return GetFlag(FlagFitAllButtons); }
    // [user-interface] Switches fit mode; an open window is actualised and repainted.
    void SetFitAllButtons(bool fit);

    // ------------------------------------------------------------ geometry (control coordinates)
    // [any thread] The row's area: the control rectangle, which the shown arrows' layouts narrow.
    KRect GetTabArea() const;
    // [any thread] A tab's rectangle; the tab area without tabs, empty for another index. Shared lock.
    KRect GetTabRect(int32_t index) const;
    // [any thread] The first tab whose rectangle holds the point (edges included), or -1. Shared lock.
    int32_t TabAt(int32_t x, int32_t y) const;
    // The rectangle with the left size cut off on the left and the right size on the right.
    KRect GetTabContentRect(const KRect& tabRect) const;
    // [user-interface] Scrolls so that the tab lies inside the area. Exclusive lock.
    void EnsureTabVisible(int32_t index);
    // [user-interface] Shows, hides, enables and disables the arrow buttons.
    void UpdateScrollButtons();
    int32_t GetScrollOffset() const { return scrollOffset_; }
    int32_t GetHotTab() const { return hotTab_; }

    // The arrows' click handlers (each click of a held arrow scrolls by one tab).
    void OnScrollLeftClick(KOnClickParams* params);
    void OnScrollRightClick(KOnClickParams* params);
    // The context menu's close event: selects the chosen tab.
    void OnContextMenuChoice(KOnNotifyParams* params);

    KRepeaterButton* GetScrollLeftButton() const { return scrollLeft_; }
    KRepeaterButton* GetScrollRightButton() const { return scrollRight_; }
    KMenu* GetContextMenu() const { return contextMenu_; }
    // Posted with a tab's index when its indicator was toggled.
    KEvent<KOnItemParams<int>>& OnItem() { return itemEvent_; }

private:
    int32_t Metric(int32_t index) const;
    KRepeaterButton* MakeArrow(const char* id, int32_t icon);
    // The selection clamped into its int; true when the int changed.
    bool ClampSelected();
    void UpdateHotTab(int32_t x, int32_t y);
    void RunActualise();

    std::vector<std::unique_ptr<Tab>> tabs_;
    int32_t ownSelected_ = 0;
    int32_t* selected_ = &ownSelected_;
    int32_t hotTab_ = -1;
    int32_t scrollOffset_ = 0;
    int32_t actualiseDepth_ = 0;
    KRepeaterButton* scrollLeft_ = nullptr;
    KRepeaterButton* scrollRight_ = nullptr;
    KMenu* contextMenu_ = nullptr;
    bool ownsMenu_ = true;
    KEvent<KOnItemParams<int>> itemEvent_;
};
