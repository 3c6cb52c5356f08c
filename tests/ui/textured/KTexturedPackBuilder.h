// Hand-made textured style packs: the base definition of the style-pack tests plus every texture
// element the textured reader asks for, each with one image of its own, which a test then bends
// to the case it shows.
#pragma once

#include <string>

#include "io/KResourcePack.h"
#include "io/KXMLItem.h"
#include "ui/stylepack/KStylePackBuilder.h"
#include "ui/window/style/KTexturedStyle.h"

namespace KTexturedPackBuilder
{
using KStylePackBuilder::Text;

// The colour word of each texture image: its own so a test can tell which image was read.
constexpr uint32_t ImageColor = 0xFF604020u;

class TexturedDefinition : public KStylePackBuilder::Definition
{
public:
    TexturedDefinition()
    {
        Set({{"maincolor0", "FF0000"}, {"maincolor1", "00FF00"}, {"maincolor2", "0000FF"}, {"maincolor3", "808080"}});
        Image("tex", 8, 6);
        for (const char* name : {"window", "panel", "control", "edit", "menu"})
        {
            KXMLItem& element = Child(name);
            Texture(element, "image");
            for (const char* caption : {"smallcaption", "normalcaption", "largecaption"})
                Texture(element, caption).SetAttribute(Text("captionheight"), Text("20"));
        }
        Texture(Child("menu"), "selector");
        Texture(Child("menu"), "selecteditem");
        for (const char* name : {"button", "captionbutton"})
            Texture(Child(name), "image");
        for (const char* part : {"image", "on", "off", "grayed"})
            Texture(Child("checkbox"), part);
        for (const char* name : {"tracker", "progressbar"})
        {
            Texture(Child(name), "image");
            Texture(Child(name), "selector");
        }
        for (const char* name : {"rotator", "knob"})
            for (const char* part : {"image", "selector", "valuebutton"})
                Texture(Child(name), part);
        for (const char* name : {"hscrollbar", "vscrollbar"})
        {
            Texture(Child(name), "image");
            Texture(Child(name), "locator");
            Child(name).SetAttribute(Text("arrowsize"), Text("14"));
        }
        for (const char* name : {"tabset", "menubar"})
            for (const char* part : {"image", "item", "selecteditem"})
                Texture(Child(name), part);
        Image("iconon", 3, 3);
        Image("iconoff", 4, 4);
        Image("icongrayed", 5, 5);
        Child("controlcheckbox").SetAttribute(Text("iconon"), Text("iconon"));
        Child("controlcheckbox").SetAttribute(Text("iconoff"), Text("iconoff"));
        Child("controlcheckbox").SetAttribute(Text("icongrayed"), Text("icongrayed"));
        Texture(Child("listcontrol"), "selector");
        Texture(Child("listcontrol"), "selecteditem");
        Child("treecontrol");
        Texture(Child("splitter"), "vimage");
        Texture(Child("splitter"), "himage");
    }

    // A PNG resource of one colour.
    void Image(const std::string& id, int width, int height, uint32_t color = ImageColor)
    {
        AddResource(id, KStylePackBuilder::Png(width, height, color));
    }

    // A texture element below parent (replacing one of that name) whose "normal" state holds one
    // image of the resource "tex".
    static KXMLItem& Texture(KXMLItem& parent, const std::string& name)
    {
        parent.RemoveSubItems(Text(name));
        KXMLItem* element = parent.AddSubItem(Text(name));
        element->AddSubItem(Text("normal"))->AddSubItem(Text("image"))->SetAttribute(Text("id"), Text("tex"));
        return *element;
    }

    // The element at a path of child names ("checkbox/on"), made where missing.
    KXMLItem& At(const std::string& path)
    {
        KXMLItem* item = &Root();
        size_t start = 0;
        while (start <= path.size())
        {
            const size_t end = path.find('/', start);
            const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
            item = item->ObtainSubItem(Text(part));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return *item;
    }

    // Removes the last child named by a path, or the attribute after "@" ("hscrollbar@arrowsize").
    void Remove(const std::string& path)
    {
        const size_t at = path.find('@');
        if (at != std::string::npos)
        {
            KXMLItem& item = at == 0 ? Root() : At(path.substr(0, at));
            item.RemoveAttribute(Text(path.substr(at + 1)));
            return;
        }
        const size_t slash = path.rfind('/');
        KXMLItem& parent = slash == std::string::npos ? Root() : At(path.substr(0, slash));
        parent.RemoveSubItems(Text(slash == std::string::npos ? path : path.substr(slash + 1)));
    }
};

// The textured style reading a hand-made pack without a window manager.
class ReaderStyle : public KTexturedStyle
{
public:
    void Use(const KStylePackBuilder::Definition& definition) { SetResources(definition.Pack()); }
    void Read(const KStylePackBuilder::Definition& definition)
    {
        Use(definition);
        ReadDefinition(nullptr);
    }
    KXMLItem& Table() { return GetResources()->GetTable(); }
};

}  // namespace KTexturedPackBuilder
