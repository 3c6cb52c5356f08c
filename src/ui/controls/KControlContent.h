#pragma once
// KControlContent: the control that shows one content description: static texts, buttons, check
// boxes, value controls, panels derive from it. The shared content reference has a lock of its
// own, so another thread may replace the content while the user-interface thread measures or
// paints it. The tree lock is always taken before the content lock.
#include <cstdint>

#include "core/KLock.h"
#include "plugin/KContentData.h"
#include "ui/controls/KControl.h"

class KControlContent : public KControl
{
public:
    // [user-interface] Takes a new reference to the content (an empty handle gets an empty block:
    // the reference is never empty).
    KControlContent(KControl* parent, const KString& id, const KContentDataRef& content);
    ~KControlContent() override;

    // Slot 1: the control's attributes, then the content's (a private copy of the block).
    void LoadFromXml(KXMLItem* element) override;
    // Slot 2: [any thread] content lock only. A plastic control answers the narrowest width and
    // the minimal height of its content.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // Slot 6: direction 1 the width for the height, 0 the height for the width.
    int32_t ComputePlasticSize(int32_t direction, int32_t size) override;
    // Slot 12: with the inverted-background flag the inverse of style colour 1 over the control.
    void PaintBackground(KDrawer* drawer) override;
    // Slot 13: the content into the content rectangle.
    void Paint(KDrawer* drawer) override;

    // Slot 40: told after the reference was replaced; nothing here.
    virtual void ContentChanged(const KContentDataRef& content);
    // Slot 41: [any thread] a new reference to the content.
    virtual KContentDataRef GetContent();
    // Slot 42: the reference itself, for code that holds the content lock.
    virtual KContentDataRef* GetContentRef();

    // [any thread] Replaces the content and repaints (tree lock exclusive, then the content lock).
    void SetContent(const KContentDataRef& content);
    // [any thread] Replaces the content under the content lock only, without repainting.
    void SetContentQuiet(const KContentDataRef& content);
    // [any thread] Whether the point (root-window coordinates) lies on the control as the style
    // draws it: buttons and check boxes react only there. Tree lock shared.
    bool HitTest(int32_t windowX, int32_t windowY);
    // Hover tracking of a content control that reacts to the pointer; hit may be null.
    void UpdateHover(int32_t x, int32_t y, KControl* hit);

    KLock& GetContentLock() { return contentLock_; }
    // The control rectangle as the style moves it for the content (a pressed button's shift).
    KRect GetContentRect();

private:
    KContentDataRef content_;
    KLock contentLock_;
};
