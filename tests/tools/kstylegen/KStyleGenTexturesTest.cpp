// The textured part of the built-in style pack: every element the textured style's reader needs is
// there with its images, the images fit the cuts and sizes the definition gives them, and the
// style file that the build installs is the very pack the module embeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "KBuiltInStylePack.h"
#include "common/KTestExceptions.h"
#include "common/KTestHome.h"
#include "common/KTestTools.h"
#include "core/KException.h"
#include "core/KNumeric.h"
#include "graphics/KBitmap.h"
#include "graphics/KColorOp.h"
#include "graphics/KKeywordParsers.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "io/KXMLItem.h"
#include "ui/window/style/KPlainStyleTables.h"
#include "ui/window/style/KTexturedStyle.h"

// A build without the generator packs an empty style (KStyleGenTest.cpp says so).
#if defined(KORVANTA_KSTYLEGEN)

namespace
{

KString K(const std::string& text) { return KString::FromUTF8(text); }

std::string Attribute(const KXMLItem& element, const char* name)
{
    return element.GetAttributeOrDefault(KString(name), KString()).ToUTF8();
}

bool IsStateName(const std::string& name)
{
    for (const char* state : {"normal", "focused", "hl", "focusedhl", "clicked", "clickedhl", "disabled"})
        if (name == state)
            return true;
    return false;
}

// A texture set is an element with a "normal" child; its states are its children of the state names.
bool IsTextureSet(const KXMLItem& element) { return element.FindSubItem("normal") != nullptr; }

class KStyleGenTexturesTest : public KBuiltInStylePackTest
{
protected:
    // Calls f for every texture set below the root with the cut (hcorner, vcorner) that its states
    // inherit, as the reader hands the attributes down.
    void ForEachTextureSet(const std::function<void(const std::string& path, const KXMLItem& set)>& f) const
    {
        std::function<void(const KXMLItem&, const std::string&)> walk = [&](const KXMLItem& element,
                                                                            const std::string& path) {
            for (int32_t i = 0; i < element.GetSubItemCount(); ++i)
            {
                const KXMLItem& child = *element.GetSubItemAt(i);
                const std::string name = child.GetName().ToUTF8();
                if (name == "resources" || IsStateName(name))
                    continue;
                if (IsTextureSet(child))
                    f(path + "/" + name, child);
                walk(child, path + "/" + name);
            }
        };
        walk(Root(), "");
    }
};

}  // namespace

TEST_F(KStyleGenTexturesTest, EveryElementTheReaderRequiresIsThere)
{
    struct Row
    {
        const char* element;
        std::vector<const char*> children;
        std::vector<const char*> attributes;
    };
    const std::vector<const char*> windowLike = {"image", "smallcaption", "normalcaption", "largecaption"};
    const Row rows[] = {
        {"window", windowLike, {}},
        {"panel", windowLike, {}},
        {"control", windowLike, {}},
        {"edit", windowLike, {}},
        {"menu", {"image", "smallcaption", "normalcaption", "largecaption", "selector", "selecteditem"}, {}},
        {"button", {"image"}, {}},
        {"captionbutton", {"image"}, {}},
        {"checkbox", {"image", "on", "off", "grayed"}, {}},
        {"radiobutton", {"image", "on", "off", "grayed"}, {}},
        {"tracker", {"image", "selector"}, {}},
        {"progressbar", {"image", "selector"}, {}},
        {"rotator", {"image", "selector"}, {}},
        // The knob's size is taken from its value button.
        {"knob", {"image", "selector", "valuebutton"}, {}},
        {"hscrollbar", {"image", "locator"}, {"arrowsize"}},
        {"vscrollbar", {"image", "locator"}, {"arrowsize"}},
        {"tabset", {"image", "item", "selecteditem"}, {}},
        {"menubar", {"image", "item", "selecteditem"}, {}},
        {"controlcheckbox", {}, {"iconon", "iconoff", "icongrayed"}},
        {"listcontrol", {"selector", "selecteditem"}, {}},
        {"treecontrol", {}, {}},
        {"splitter", {"vimage", "himage"}, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.element);
        const KXMLItem* element = Root().FindSubItem(row.element);
        ASSERT_NE(element, nullptr);
        for (const char* child : row.children)
        {
            const KXMLItem* set = element->FindSubItem(child);
            ASSERT_NE(set, nullptr) << child;
            EXPECT_TRUE(IsTextureSet(*set)) << child << " has no normal state";
        }
        for (const char* attribute : row.attributes)
            EXPECT_FALSE(Attribute(*element, attribute).empty()) << attribute;
    }
    // Every caption bar says its height, which the reader requires.
    for (const char* family : {"window", "panel", "control", "edit", "menu"})
        for (const char* caption : {"smallcaption", "normalcaption", "largecaption"})
            EXPECT_FALSE(Attribute(*Root().FindSubItem(family)->FindSubItem(caption), "captionheight").empty())
                << family << "/" << caption;
    // A slider that enables its value button must carry one.
    for (const char* slider : {"tracker", "progressbar"})
    {
        const KXMLItem* element = Root().FindSubItem(slider);
        if (Attribute(*element, "enablevaluebutton") != "0" && !Attribute(*element, "enablevaluebutton").empty())
        {
            EXPECT_NE(element->FindSubItem("valuebutton"), nullptr) << slider;
        }
    }
}

// Each image decodes at the size its state gives, and the fixed corners of its cut leave a middle
// to stretch or tile, so that no layout ever has to overlap two corners.
TEST_F(KStyleGenTexturesTest, ImagesDecodeAtTheSizesTheStatesGive)
{
    int32_t images = 0;
    ForEachTextureSet([&](const std::string& path, const KXMLItem& set) {
        for (int32_t s = 0; s < set.GetSubItemCount(); ++s)
        {
            const KXMLItem& state = *set.GetSubItemAt(s);
            if (!IsStateName(state.GetName().ToUTF8()))
                continue;
            const std::string where = path + "/" + state.GetName().ToUTF8();
            SCOPED_TRACE(where);
            const KXMLItem* image = state.FindSubItem("image");
            if (image == nullptr)
            {
                // A bare colour layer says no size of its own.
                EXPECT_TRUE(Attribute(state, "width").empty());
                continue;
            }
            KResource* resource = pack.FindResource(image->GetRequiredAttribute("id"));
            ASSERT_NE(resource, nullptr) << Attribute(*image, "id");
            KBitmap bitmap;
            bitmap.LoadFromResource(*resource, false);
            EXPECT_EQ(std::to_string(bitmap.GetWidth()), Attribute(state, "width"));
            EXPECT_EQ(std::to_string(bitmap.GetHeight()), Attribute(state, "height"));
            const int32_t hcorner = std::stoi(Attribute(set, "hcorner"));
            const int32_t vcorner = std::stoi(Attribute(set, "vcorner"));
            EXPECT_LT(2 * hcorner, bitmap.GetWidth());
            EXPECT_LT(2 * vcorner, bitmap.GetHeight());
            ++images;
        }
    });
    EXPECT_GT(images, 40);
}

TEST_F(KStyleGenTexturesTest, CaptionImagesAreAsHighAsTheirBars)
{
    for (const char* family : {"window", "panel", "control", "edit", "menu"})
        for (const char* name : {"smallcaption", "normalcaption", "largecaption"})
        {
            SCOPED_TRACE(std::string(family) + "/" + name);
            const KXMLItem* caption = Root().FindSubItem(family)->FindSubItem(name);
            EXPECT_EQ(Attribute(*caption, "captionimageheight"), Attribute(*caption, "captionheight"));
            EXPECT_EQ(Attribute(*caption->FindSubItem("normal"), "height"), Attribute(*caption, "captionheight"));
        }
}

// A typo in a keyword would stop the reader with a parse error, a bad colour text tint wrongly.
TEST_F(KStyleGenTexturesTest, KeywordsAndColoursParse)
{
    std::function<void(const KXMLItem&)> check = [&](const KXMLItem& element) {
        for (int32_t i = 0; i < element.GetAttributeCount(); ++i)
        {
            const std::string name = element.GetAttributeAt(i).name.ToUTF8();
            const KString value = element.GetAttributeAt(i).value;
            SCOPED_TRACE(element.GetName().ToUTF8() + " " + name + "=" + value.ToUTF8());
            if (name == "fill" || name == "hfill" || name == "vfill")
                EXPECT_NO_THROW(KParseBitmapFill(value));
            else if (name == "op" || name == "captiontextop")
                EXPECT_NO_THROW(KParseColorOp(value));
            else if (name == "color" || name == "rectanglecolor" || name == "captiontextcolor" || name == "linecolor" ||
                     name == "fillcolor")
            {
                EXPECT_EQ(value.Length(), 8);
                EXPECT_EQ(KColorToHexText(KColorFromHexText(value)), value);
            }
        }
        for (int32_t i = 0; i < element.GetSubItemCount(); ++i)
            check(*element.GetSubItemAt(i));
    };
    check(Root());
}

// Every texture image in the pack is used, and every one used is in the pack.
TEST_F(KStyleGenTexturesTest, EveryTextureImageIsNamedOnce)
{
    std::set<std::string> named;
    // The pictures are the "image" children of states (a family's texture set is named "image" too).
    ForEachTextureSet([&](const std::string&, const KXMLItem& set) {
        for (int32_t s = 0; s < set.GetSubItemCount(); ++s)
        {
            const KXMLItem& state = *set.GetSubItemAt(s);
            if (!IsStateName(state.GetName().ToUTF8()))
                continue;
            for (int32_t i = 0; i < state.GetSubItemCount(); ++i)
                if (state.GetSubItemAt(i)->GetName() == KString("image"))
                    named.insert(Attribute(*state.GetSubItemAt(i), "id"));
        }
    });
    const KXMLItem* marks = Root().FindSubItem("controlcheckbox");
    ASSERT_NE(marks, nullptr);
    for (const char* icon : {"iconon", "iconoff", "icongrayed"})
        named.insert(Attribute(*marks, icon));

    std::set<std::string> textures;
    for (int32_t i = 0; i < pack.GetResourceCount(); ++i)
    {
        const std::string id = pack.GetResourceAt(i)->GetName().ToUTF8();
        if (id.rfind("tx", 0) == 0)
            textures.insert(id);
    }
    EXPECT_EQ(named, textures);
    for (const std::string& id : named)
    {
        SCOPED_TRACE(id);
        KResource* resource = pack.FindResource(K(id));
        ASSERT_NE(resource, nullptr);
        KBitmap bitmap;
        bitmap.LoadFromResource(*resource, false);
        // Something is drawn in each, but for the one image that is clear on purpose (the knob's
        // value button lies under the knob's label).
        if (id == "txknobvalue")
            continue;
        int32_t opaque = 0;
        for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
            for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
                opaque += (bitmap.At(x, y) >> 24) >= 128 ? 1 : 0;
        EXPECT_GT(opaque, 0);
    }
}

// The style file that scripts/build.sh installs in "KTexturedStyles" is the embedded pack itself.
TEST(KStyleGenStyleFileTest, StyleFileIsTheEmbeddedPack)
{
    const std::string generated = std::string(KORVANTA_BINARY_DIR) + "/generated/";
    const std::vector<uint8_t> file = KTestTools::ReadFileBytes(generated + "Default (light).krf");
    ASSERT_GT(file.size(), 1000u);

    KResourcePack outer;
    outer.LoadFile(K(generated + "KEmbeddedResources.krf"));
    KResource* inner = outer.FindResource("kstyle");
    ASSERT_NE(inner, nullptr);
    const KByteBufferRef bytes = inner->ReadAll();
    EXPECT_EQ(file, std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Size()));

    // And it loads as a style pack on its own.
    KResourcePack pack;
    pack.LoadFile(K(generated + "Default (light).krf"));
    EXPECT_NE(pack.GetTable().FindSubItem("knob"), nullptr);
}

namespace
{

// The textured style over a pack the test hands it.
class BuiltInTexturedStyle : public KTexturedStyle
{
public:
    void Use(KResourcePack* pack) { SetResources(pack); }
};

std::string StyleFilePath() { return std::string(KORVANTA_BINARY_DIR) + "/generated/Default (light).krf"; }

}  // namespace

// The textured style's own reader takes the built-in pack whole, and the records it fills are the
// ones the generator meant: sizes of the knob and the thumbs, the tree's values, radio buttons of
// their own.
TEST_F(KStyleGenTexturesTest, TexturedStyleReadsThePack)
{
    BuiltInTexturedStyle style;
    auto own = std::make_unique<KResourcePack>();
    ASSERT_TRUE(KGetModule()->LoadBuiltInPack("kstyle", *own));
    style.Use(own.release());
    ASSERT_EQ(KTestExceptions::MessageOf([&] { style.ReadDefinition(nullptr); }), "");

    // The knob's size is its scale's; guarded rows swallow failures, so this shows the row was read.
    EXPECT_EQ(style.GetDefaultSize(KControlTypeKnob).width, 32);
    EXPECT_EQ(style.GetDefaultSize(KControlTypeKnob).height, 32);
    EXPECT_EQ(style.GetMinimalSize(KControlTypeKnob).width, 32);
    ASSERT_FALSE(style.rotator.selector.Normal().images.empty());
    EXPECT_EQ(style.hscrollbar.locatorlength, 14);
    EXPECT_EQ(style.vscrollbar.locatorlength, 16);
    EXPECT_EQ(style.window.Caption(KCaptionTypeNormal).captionheight, 22);
    EXPECT_EQ(style.window.Caption(KCaptionTypeNormal).captionimageheight, 22);
    EXPECT_EQ(style.treeParentCrossOffset, 3);
    EXPECT_EQ(style.checkMarkIconAlpha, 255);
    EXPECT_EQ(style.checkMarkIcons.on.GetWidth(), 12);
    EXPECT_EQ(style.GetControlTypeRow(KControlTypeButton).borderx, 3);

    // Radio buttons are round: the middle of the top row is drawn, its corner is not.
    const KBitmap& radio = style.radiobutton.on.Normal().images.front()->bitmap;
    const KBitmap& check = style.checkbox.on.Normal().images.front()->bitmap;
    EXPECT_EQ(radio.At(0, 0) >> 24, 0u);
    EXPECT_GT(check.At(1, 1) >> 24, 128u);

    // The textures never force a control above the sizes of the base tables (the knob aside, whose
    // size its scale gives, and a button's width, which is an icon's); a button's default width is
    // its minimal one, so that its content decides how wide it is.
    for (const KPlainStyleTables::TypeSizes& sizes : KPlainStyleTables::Sizes)
    {
        if (sizes.type == KControlTypeKnob)
            continue;
        SCOPED_TRACE(sizes.type);
        const int32_t least = sizes.type == KControlTypeButton ? KPackButtonMinimalWidth : sizes.minimal.width;
        const int32_t defaultWidth = sizes.type == KControlTypeButton ? least : sizes.preferred.width;
        EXPECT_EQ(style.GetMinimalSize(sizes.type).width, least);
        EXPECT_EQ(style.GetMinimalSize(sizes.type).height, sizes.minimal.height);
        EXPECT_EQ(style.GetDefaultSize(sizes.type).width, defaultWidth);
        EXPECT_EQ(style.GetDefaultSize(sizes.type).height, sizes.preferred.height);
    }
    // The natural size of a frame texture is what its nine-slice corners need, not its picture's.
    struct Natural
    {
        const char* what;
        const KTextureSet* set;
        int32_t corner;
    };
    for (const Natural& n :
         {Natural{"button", &style.button.image, 5}, Natural{"captionbutton", &style.captionbutton.image, 4},
          Natural{"alternativecaptionbutton", &style.alternativecaptionbutton.image, 4},
          Natural{"control", &style.control.image, 3}, Natural{"edit", &style.edit.image, 3},
          Natural{"tracker", &style.tracker.image, 4}})
    {
        SCOPED_TRACE(n.what);
        int32_t w = 0, h = 0;
        n.set->GetSize(w, h);
        EXPECT_EQ(w, 2 * n.corner + 1);
        EXPECT_LE(h, 2 * 6 + 1);
        ASSERT_FALSE(n.set->Normal().images.empty());
        EXPECT_GT(n.set->Normal().images.back()->bitmap.GetWidth(), w) << "the picture is larger than its corners";
    }
}

// As the product finds it: the style file installed in the shared "KTexturedStyles" folder is
// chosen by its name, and the product's default main colours come over the pack's own.
TEST(KStyleGenStyleFileTest, ProductChoosesTheInstalledStyleFile)
{
    KTestHome::PrivateHome home;
    // Where scripts/build.sh installs it.
    const std::string folder = home.Data() + "/Kelvane/KTexturedStyles";
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> bytes = KTestTools::ReadFileBytes(StyleFilePath());
    ASSERT_FALSE(bytes.empty());
    KTestFiles::WriteText(folder + "/Default (light).krf", std::string(bytes.begin(), bytes.end()));

    KEnsureModule();
    BuiltInTexturedStyle style;
    EXPECT_EQ(style.GetStyleFolder().ToUTF8(), folder);
    KXMLItem settings("StyleConfiguration");
    settings.SetAttribute("Style", "Default (light)");
    const char* const colours[4] = {"F9A002B6", "F9A002FF", "E7DE81DC", "2CE312FF"};
    for (int32_t i = 0; i < 4; ++i)
        settings.SetAttribute(K("maincolor" + std::to_string(i)), colours[i]);
    EXPECT_EQ(KTestExceptions::MessageOf([&] {
                  style.LoadSettings(settings);
                  style.ReadDefinition(nullptr);
              }),
              "");
    EXPECT_EQ(style.GetCurrentStyleName().ToUTF8(), "Default (light)");
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(style.GetMainColor(i), KColorFromHexText(colours[i])) << i;
    EXPECT_FALSE(style.knob.valuebutton.Normal().images.empty());
    KReleaseModuleInstance();
}

#endif
