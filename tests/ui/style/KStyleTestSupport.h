#pragma once
// What the style tests share: a style with frames and captions worked out from the control type
// (so the base geometry has something to add up), and plain controls to ask about.
#include <gtest/gtest.h>

#include "ui/controls/KControl.h"
#include "ui/window/style/KPlainStyle.h"

namespace KStyleTest
{

// Borders and caption heights the tests can recompute: border mode 0 is (t + 1, t + 2) for
// control type t, mode 1 twice that; a caption is 10 t + caption type high, 100 more without the
// window-border flag.
class FramedStyle : public KPlainStyle
{
public:
    static int32_t BorderX(int32_t type, int32_t mode) { return (type + 1) * (mode + 1); }
    static int32_t BorderY(int32_t type, int32_t mode) { return (type + 2) * (mode + 1); }
    static int32_t Caption(int32_t type, int32_t captionType, bool windowBorder)
    {
        return 10 * type + captionType + (windowBorder ? 0 : 100);
    }

    int32_t GetCaptionHeight(int32_t type, int32_t captionType, bool windowBorder) override
    {
        return Caption(type, captionType, windowBorder);
    }
    void GetControlBorders(int32_t type, int32_t mode, int32_t& x, int32_t& y) override
    {
        x = BorderX(type, mode);
        y = BorderY(type, mode);
    }
};

// A parentless control of a type, caption type and size.
inline std::unique_ptr<KControl> MakeControl(int32_t type, int32_t captionType = KCaptionTypeNone, int32_t width = 100,
                                             int32_t height = 60, KControl* parent = nullptr)
{
    auto control = std::make_unique<KControl>(parent, KString());
    control->SetControlType(type);
    control->SetCaptionType(captionType);
    control->SetSizeFields(width, height);
    return control;
}

}  // namespace KStyleTest
