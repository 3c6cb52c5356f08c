#pragma once
// KViewer: a scroller showing one text (usually mark-up) in a multi-line static, which can choose
// a pleasant size for the text from the screen's work area. KViewerWindow: a top-level window with
// such a viewer and an OK button; help pages and information boxes use it.
#include <cstdint>

#include "core/KGeometry.h"
#include "plugin/KContentData.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/controls/KScroller.h"
#include "ui/controls/KWindow.h"

class KDrawer;
class KStaticMultiLine;

class KViewer : public KScroller
{
public:
    // The margin around the text on every side.
    static constexpr int32_t Border = 10;
    // The text's least width before autosize.
    static constexpr int32_t MinimalTextWidth = 200;

    // [user-interface] A panel-type scroller with the vertical bar only; the content in a
    // multi-line static "static" that fills the container. With autosize the text's size chosen
    // from the work area becomes the least client size of the static and of the viewer.
    KViewer(KControl* parent, const KString& id, const KContentDataRef& content, bool autosize);
    ~KViewer() override;

    KStaticMultiLine* GetStatic() const { return static_; }

    // The size the content gets in a work area of width x height: about the work area's aspect,
    // at least an eighth of its width wide; a text still too tall at half the width gets half the
    // work area both ways. An unknown (empty) work area gives the content's minimal size.
    static KPoint ComputeAutoSize(const KContentDataRef& content, KDrawer* drawer, int32_t areaWidth,
                                  int32_t areaHeight);

private:
    KStaticMultiLine* static_ = nullptr;
};

class KViewerWindow : public KWindow
{
public:
    // [user-interface] A window with the caption ("Information" when empty) whose client is an
    // autosized viewer "viewer" of the content; an OK button "okbutton" below.
    KViewerWindow(KControl* owner, const KString& id, const KContentDataRef& content, const KString& caption,
                  int32_t kind);
    ~KViewerWindow() override;

    KViewer* GetViewer() const { return viewer_; }
    const KDialogButtons& GetButtons() const { return buttons_; }

private:
    KViewer* viewer_ = nullptr;
    KDialogButtons buttons_;
};
