// What suites painting with the product's textured style share: the module (and with it the
// built-in "kstyle" pack) held for the suite when no module exists yet, and a window manager whose
// style is the textured style with the bitmap renderer. Put it over any widget fixture:
//
//     class TexturedThing : public KTestTextured::Fixture<ThingFixture> {};
//
// `textured` is the style of the running test (owned by the window manager).
#pragma once

#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "ui/window/KRenderer.h"
#include "ui/window/style/KTexturedStyle.h"

namespace KTestTextured
{

// The textured style drawing into bitmaps; with no pack of its own, reading the definition loads
// the built-in one.
inline KTexturedStyle* BitmapStyle()
{
    auto* style = new KTexturedStyle();
    style->SetRenderer(new KRenderer_KBitmap());
    return style;
}

template <class Base>
class Fixture : public Base
{
protected:
    // The module is made once for the suite unless the program already has one, and released only
    // when made here.
    static void SetUpTestSuite()
    {
        Base::SetUpTestSuite();
        ownModule = KGetModule() == nullptr;
        if (ownModule)
            KEnsureModule();
    }
    static void TearDownTestSuite()
    {
        if (ownModule)
            KReleaseModuleInstance();
        ownModule = false;
        Base::TearDownTestSuite();
    }
    KStyle* MakeStyle() override
    {
        textured = BitmapStyle();
        return textured;
    }

    KTexturedStyle* textured = nullptr;  // owned by the window manager
    static inline bool ownModule = false;
};

}  // namespace KTestTextured
