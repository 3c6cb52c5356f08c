#include "KStyleTextures.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "core/KException.h"
#include "io/KXMLItem.h"

namespace KStyleGen
{

namespace
{

constexpr double Pi = 3.14159265358979323846;

KString K(const std::string& text) { return KString::FromUTF8(text); }

// A colour written as 0xRRGGBBAA, the order of colour texts in definitions.
constexpr Rgba Hex(uint32_t rgba)
{
    return Rgba{uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
}

Rgba Mix(Rgba a, Rgba b, double t)
{
    auto channel = [t](uint8_t x, uint8_t y) { return uint8_t(std::lround(x + (y - x) * t)); };
    return Rgba{channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue), channel(a.alpha, b.alpha)};
}

// A rectangle with quarter-circle corners of the radius.
Shape RoundedBox(double left, double top, double right, double bottom, double radius)
{
    return [=](double x, double y) {
        if (x < left || x > right || y < top || y > bottom)
            return false;
        const double cx = std::clamp(x, left + radius, right - radius);
        const double cy = std::clamp(y, top + radius, bottom - radius);
        return std::hypot(x - cx, y - cy) <= radius;
    };
}

Shape RoundedFrame(double left, double top, double right, double bottom, double radius, double width)
{
    return Minus(RoundedBox(left, top, right, bottom, radius),
                 RoundedBox(left + width, top + width, right - width, bottom - width, std::max(0.0, radius - width)));
}

// Paints the shape with a vertical gradient from `from` at `top` to `to` at `bottom`, one row at
// a time.
void PaintGradient(Canvas& canvas, const Shape& shape, double top, double bottom, Rgba from, Rgba to)
{
    for (int32_t row = 0; row < canvas.Height(); ++row)
    {
        const double t = bottom > top ? std::clamp((row + 0.5 - top) / (bottom - top), 0.0, 1.0) : 0.0;
        canvas.Paint([&shape, row](double x, double y) { return y >= row && y < row + 1 && shape(x, y); },
                     Mix(from, to, t));
    }
}

// A framed, rounded face with a vertical gradient: the common look of buttons, frames and bars.
Canvas Face(int32_t width, int32_t height, double radius, Rgba top, Rgba bottom, Rgba border, double inset = 0)
{
    Canvas canvas(width, height);
    const double r = width - inset;
    const double b = height - inset;
    PaintGradient(canvas, RoundedBox(inset, inset, r, b, radius), inset, b, top, bottom);
    if (border.alpha != 0)
        canvas.Paint(RoundedFrame(inset, inset, r, b, radius, 1), border);
    return canvas;
}

// The named images, each painted once however many states use it.
class Images
{
public:
    const std::string& Add(const std::string& id, Canvas canvas)
    {
        for (const TextureImage& image : list)
            if (image.id == id)
                KRaise(K("Two texture images named " + id));
        list.push_back(TextureImage{id, std::move(canvas)});
        return list.back().id;
    }
    const Canvas& Find(const std::string& id) const
    {
        for (const TextureImage& image : list)
            if (image.id == id)
                return image.image;
        KRaise(K("No texture image named " + id));
    }
    std::vector<TextureImage> Take() { return std::move(list); }

private:
    std::vector<TextureImage> list;
};

// One state of a texture: its image (none for a bare colour layer), how strongly the image is
// tinted toward main colour 0, and an optional outline tinted the same way (a focus ring).
struct State
{
    const char* name;
    std::string image;
    int32_t tint = 0;
    const char* outline = nullptr;  // RRGGBBAA
    int32_t outlineInset = 0;
    int32_t outlineRadius = 0;
};

struct Cut
{
    int32_t hcorner;
    int32_t vcorner;
    const char* fill = "Stretch";
    const char* edges = "Stretch";
};

class Writer
{
public:
    explicit Writer(Images& images) : images(images) {}

    // A texture set element: the cut is written on the set so that every state and image
    // inherits it; natural sizes come from the corners (minimalsizebycorners), so the textures
    // never raise a control's sizes beyond what its frame needs.
    KXMLItem* Texture(KXMLItem* parent, const char* name, Cut cut, std::initializer_list<State> states)
    {
        KXMLItem* set = parent->AddSubItem(name);
        set->SetAttributeInt("hcorner", cut.hcorner);
        set->SetAttributeInt("vcorner", cut.vcorner);
        set->SetAttribute("fill", cut.fill);
        set->SetAttribute("hfill", cut.edges);
        set->SetAttribute("vfill", cut.edges);
        set->SetAttributeInt("minimalsizebycorners", 1);
        set->SetAttributeInt("Disabledalpha", DisabledAlpha);
        for (const State& state : states)
        {
            KXMLItem* element = set->AddSubItem(state.name);
            if (state.outline != nullptr)
            {
                element->SetAttribute("rectanglecolor", state.outline);
                element->SetAttributeInt("rectangleborderx", state.outlineInset);
                element->SetAttributeInt("rectanglebordery", state.outlineInset);
                element->SetAttributeInt("cornersize", state.outlineRadius);
                element->SetAttributeInt("changecolortomain0", 255);
            }
            if (state.image.empty())
                continue;
            const Canvas& canvas = images.Find(state.image);
            element->SetAttributeInt("width", canvas.Width());
            element->SetAttributeInt("height", canvas.Height());
            KXMLItem* image = element->AddSubItem("image");
            image->SetAttribute("id", K(state.image));
            // Written on the image even when 0: an outline's tint must not reach the picture.
            image->SetAttributeInt("changecolortomain0", state.tint);
        }
        return set;
    }

    static void Borders(KXMLItem* set, int32_t x, int32_t y)
    {
        set->SetAttributeInt("borderx", x);
        set->SetAttributeInt("bordery", y);
    }

private:
    // Disabled controls show their normal images, faded.
    static constexpr int32_t DisabledAlpha = 120;
    Images& images;
};

constexpr Rgba White = Hex(0xFFFFFFFF);
constexpr Rgba FrameColor = Hex(0xA9AFB7FF);
constexpr Rgba SoftFrame = Hex(0xC9CED4FF);
constexpr Rgba Ink = Hex(0x3A3F46FF);
// Accent pictures are painted in this blue-grey and tinted toward main colour 0 when read.
constexpr Rgba Accent = Hex(0x7D9CC2FF);
constexpr Rgba AccentDark = Hex(0x5E7EA6FF);
// Selected items take the accent at about half strength, so that their text stays easy to read.
constexpr int32_t SelectionTint = 140;
// The focus ring, tinted like the accents.
constexpr const char* FocusRing = "6F8FB8FF";

constexpr const char* CaptionTextColor = "2A2E34FF";

void PaintImages(Images& images)
{
    images.Add("txwindow", Face(16, 16, 0, Hex(0xF4F5F7FF), Hex(0xF4F5F7FF), FrameColor));
    // Caption bars: a light gradient over a hairline, one picture per caption height.
    for (const auto& [id, height] : std::initializer_list<std::pair<const char*, int32_t>>{
             {"txcaptionsmall", 16}, {"txcaptionnormal", 22}, {"txcaptionlarge", 28}})
    {
        Canvas caption(16, height);
        PaintGradient(caption, Box(0, 0, 16, height), 0, height, Hex(0xFCFCFDFF), Hex(0xE2E5E9FF));
        caption.Paint(Box(0, height - 1, 16, height), Hex(0xC3C8CFFF));
        caption.Paint(Box(0, 0, 16, 1), White);
        images.Add(id, std::move(caption));
    }
    images.Add("txpanel", Face(16, 16, 3, Hex(0xEEF0F3FF), Hex(0xEEF0F3FF), Hex(0xD6DADFFF)));
    images.Add("txcontrol", Face(16, 16, 2, White, White, Hex(0xB3B9C1FF)));
    images.Add("txedit", Face(16, 16, 2, Hex(0xFAFBFCFF), White, Hex(0xA4ABB4FF)));
    images.Add("txmenu", Face(16, 16, 0, White, White, FrameColor));

    images.Add("txbutton", Face(24, 24, 4, White, Hex(0xE5E8ECFF), Hex(0x9EA5AEFF)));
    images.Add("txbuttonhl", Face(24, 24, 4, White, Hex(0xEEF1F5FF), Hex(0x87909BFF)));
    images.Add("txbuttonpressed", Face(24, 24, 4, Hex(0xD7DCE2FF), Hex(0xE8EBEEFF), Hex(0x7B848FFF)));
    images.Add("txcaptionbutton", Face(16, 16, 3, Hex(0xFBFBFCFF), Hex(0xE6E9EDFF), Hex(0xB0B7C0FF), 1));
    images.Add("txcaptionbuttonhl", Face(16, 16, 3, White, Hex(0xF0F2F5FF), Hex(0x8E97A2FF), 1));
    images.Add("txcaptionbuttonpressed", Face(16, 16, 3, Hex(0xD5DAE0FF), Hex(0xE6E9EDFF), Hex(0x7B848FFF), 1));
    // The alternative caption button: the same face in a light accent blue, for the one button of
    // a caption that leads to more (a settings menu).
    images.Add("txcaptionbuttonalt", Face(16, 16, 3, Hex(0xEEF3FAFF), Hex(0xD3DFEEFF), Hex(0x7D9CC2FF), 1));
    images.Add("txcaptionbuttonalthl", Face(16, 16, 3, Hex(0xF5F8FCFF), Hex(0xDDE7F3FF), Hex(0x6A8AB3FF), 1));
    images.Add("txcaptionbuttonaltpressed", Face(16, 16, 3, Hex(0xC6D5E8FF), Hex(0xD8E3F0FF), Hex(0x5F7EA6FF), 1));

    // Check boxes and radio buttons: a white box, the mark in ink.
    const Shape tick = PolyLine({{3.5, 7.5}, {6.0, 10.0}, {10.5, 4.0}}, 2.0);
    const Shape dash = Box(3.5, 6.0, 10.5, 8.0);
    for (const auto& [id, mark] : std::initializer_list<std::pair<const char*, Shape>>{
             {"txcheckon", tick}, {"txcheckoff", nullptr}, {"txcheckgrayed", dash}})
    {
        Canvas box = Face(14, 14, 2, White, Hex(0xF1F3F5FF), Hex(0x8A929CFF));
        if (mark)
            box.Paint(mark, Ink);
        images.Add(id, std::move(box));
    }
    for (const auto& [id, dot] : std::initializer_list<std::pair<const char*, double>>{
             {"txradioon", 2.5}, {"txradiooff", 0}, {"txradiograyed", -1}})
    {
        Canvas circle(14, 14);
        PaintGradient(circle, Disc({7, 7}, 6.5), 0, 14, White, Hex(0xF1F3F5FF));
        circle.Paint(Ring({7, 7}, 6.0, 1.0), Hex(0x8A929CFF));
        if (dot > 0)
            circle.Paint(Disc({7, 7}, dot), Ink);
        else if (dot < 0)
            circle.Paint(Box(4, 6.25, 10, 7.75), Ink);
        images.Add(id, std::move(circle));
    }

    // Slider tracks: a rounded groove across the middle, its filled part in the accent.
    Canvas groove(16, 16);
    groove.Paint(RoundedBox(0, 5, 16, 11, 3), Hex(0xDDE1E6FF));
    groove.Paint(RoundedFrame(0, 5, 16, 11, 3, 1), Hex(0xB0B7C0FF));
    images.Add("txtrack", std::move(groove));
    Canvas filled(16, 16);
    PaintGradient(filled, RoundedBox(0, 5, 16, 11, 3), 5, 11, Accent, AccentDark);
    images.Add("txtrackfill", std::move(filled));
    images.Add("txprogress", Face(16, 16, 3, Hex(0xE3E6EAFF), Hex(0xEDEFF2FF), Hex(0xB0B7C0FF)));
    images.Add("txprogressfill", Face(16, 16, 3, Hex(0xA7BEDAFF), Accent, AccentDark));

    // Rotator and knob faces: a lit disc with a soft rim; the knob's face also carries its scale
    // of eleven ticks, from the lower left over the top to the lower right, as the value does.
    for (const char* id : {"txrotator", "txknob"})
    {
        Canvas face(32, 32);
        const bool knob = std::string(id) == "txknob";
        const double radius = knob ? 11.5 : 15.0;
        face.Paint(Disc({16, 17}, radius), Hex(0x00000028));
        PaintGradient(face, Disc({16, 16}, radius), 16 - radius, 16 + radius, White, Hex(0xDADEE3FF));
        face.Paint(Ring({16, 16}, radius - 0.5, 1.0), Hex(0x8E97A2FF));
        face.Paint(Ring({16, 16}, radius - 2.5, 1.0), Hex(0xFFFFFFB0));
        for (int32_t i = 0; knob && i <= 10; ++i)
        {
            const double angle = (135.0 + 27.0 * i) * Pi / 180.0;
            const Point inner{16 + 13.5 * std::cos(angle), 16 + 13.5 * std::sin(angle)};
            const Point outer{16 + 15.5 * std::cos(angle), 16 + 15.5 * std::sin(angle)};
            face.Paint(Segment(inner, outer, 1.2), Hex(0x6B737DFF));
        }
        images.Add(id, std::move(face));
    }
    // The knob's value button lies under the whole control, its label included: it stays clear
    // and only gives the knob its height.
    images.Add("txknobvalue", Canvas(32, 32));
    Canvas rotatorDot(6, 6);
    rotatorDot.Paint(Disc({3, 3}, 2.5), Ink);
    images.Add("txrotatordot", std::move(rotatorDot));
    Canvas knobDot(6, 6);
    knobDot.Paint(Disc({3, 3}, 2.6), AccentDark);
    images.Add("txknobdot", std::move(knobDot));

    // Scroll bars: a flat trough and a rounded thumb that darkens under the pointer and while held.
    Canvas htrough(16, 14);
    htrough.Paint(Box(0, 0, 16, 14), Hex(0xEEF0F2FF));
    htrough.Paint(Box(0, 0, 16, 1), Hex(0xDADDE2FF));
    images.Add("txhscroll", std::move(htrough));
    Canvas vtrough(14, 16);
    vtrough.Paint(Box(0, 0, 14, 16), Hex(0xEEF0F2FF));
    vtrough.Paint(Box(0, 0, 1, 16), Hex(0xDADDE2FF));
    images.Add("txvscroll", std::move(vtrough));
    for (const auto& [suffix, colour] : std::initializer_list<std::pair<const char*, uint32_t>>{
             {"", 0xC3C8CFFF}, {"hl", 0xAEB4BCFF}, {"pressed", 0x98A0AAFF}})
    {
        Canvas h(16, 14);
        h.Paint(RoundedBox(1, 3, 15, 11, 4), Hex(colour));
        images.Add(std::string("txhthumb") + suffix, std::move(h));
        Canvas v(14, 16);
        v.Paint(RoundedBox(3, 1, 11, 15, 4), Hex(colour));
        images.Add(std::string("txvthumb") + suffix, std::move(v));
    }

    // Tabs: rounded at the top, open at the bottom where they meet the bar's hairline.
    Canvas bar(16, 16);
    bar.Paint(Box(0, 15, 16, 16), Hex(0xB3B9C1FF));
    images.Add("txtabset", std::move(bar));
    for (const auto& [id, top, bottom] :
         std::initializer_list<std::tuple<const char*, uint32_t, uint32_t>>{{"txtab", 0xEEF0F3FF, 0xE1E4E8FF},
                                                                            {"txtabhl", 0xF7F8FAFF, 0xEAEDF0FF},
                                                                            {"txtabselected", 0xFFFFFFFF, 0xFBFBFCFF}})
    {
        Canvas tab(16, 20);
        const Shape shape = RoundedBox(0, 0, 16, 23, 3);
        PaintGradient(tab, shape, 0, 20, Hex(top), Hex(bottom));
        tab.Paint(RoundedFrame(0, 0, 16, 23, 3, 1), Hex(0xB3B9C1FF));
        images.Add(id, std::move(tab));
    }
    Canvas menubar(16, 16);
    PaintGradient(menubar, Box(0, 0, 16, 16), 0, 16, Hex(0xFAFBFCFF), Hex(0xECEEF1FF));
    menubar.Paint(Box(0, 15, 16, 16), Hex(0xC8CDD3FF));
    images.Add("txmenubar", std::move(menubar));
    // Selected items of lists, menus and the menu bar: a soft band in grey, which the tint turns into
    // a pale shade of the accent.
    images.Add("txselected", Face(16, 16, 2, Hex(0xE2E2E2FF), Hex(0xD6D6D6FF), Hex(0xC2C2C2FF)));

    // The check marks of list and menu items.
    Canvas markOn(12, 12);
    markOn.Paint(PolyLine({{2.5, 6.5}, {5.0, 9.0}, {9.5, 3.0}}, 1.8), Ink);
    images.Add("txmarkon", std::move(markOn));
    Canvas markOff(12, 12);
    markOff.Paint(Frame(2, 2, 10, 10, 1), Hex(0x8A929CFF));
    images.Add("txmarkoff", std::move(markOff));
    Canvas markGrayed(12, 12);
    markGrayed.Paint(Box(2.5, 5.25, 9.5, 6.75), Hex(0x8A929CFF));
    images.Add("txmarkgrayed", std::move(markGrayed));

    // Splitters: a flat bar between two hairlines along its length.
    Canvas vsplit(6, 6);
    vsplit.Paint(Box(0, 0, 6, 6), Hex(0xE9ECEFFF));
    vsplit.Paint(Union({Box(0, 0, 1, 6), Box(5, 0, 6, 6)}), SoftFrame);
    images.Add("txvsplitter", std::move(vsplit));
    Canvas hsplit(6, 6);
    hsplit.Paint(Box(0, 0, 6, 6), Hex(0xE9ECEFFF));
    hsplit.Paint(Union({Box(0, 0, 6, 1), Box(0, 5, 6, 6)}), SoftFrame);
    images.Add("txhsplitter", std::move(hsplit));
}

// A window-like family: its frame and its three caption bars.
KXMLItem* WindowLike(Writer& w, KXMLItem& root, const char* name, const std::string& frame, Cut cut, int32_t border,
                     bool focusRing)
{
    KXMLItem* element = root.AddSubItem(name);
    KXMLItem* image =
        focusRing
            ? w.Texture(
                  element, "image", cut,
                  {{"normal", frame}, {"focused", frame, 0, FocusRing, 0, 2}, {"focusedhl", frame, 0, FocusRing, 0, 2}})
            : w.Texture(element, "image", cut, {{"normal", frame}});
    Writer::Borders(image, border, border);
    struct Caption
    {
        const char* element;
        const char* image;
        int32_t height;
        const char* font;
    };
    for (const Caption& c : {Caption{"smallcaption", "txcaptionsmall", 16, "small"},
                             Caption{"normalcaption", "txcaptionnormal", 22, "bold"},
                             Caption{"largecaption", "txcaptionlarge", 28, "large1"}})
    {
        // The focused window's bar takes a faint tint of the accent.
        KXMLItem* caption = w.Texture(element, c.element, Cut{2, 2}, {{"normal", c.image}, {"focused", c.image, 40}});
        caption->SetAttribute("captiontextcolor", CaptionTextColor);
        caption->SetAttribute("captiontextop", "Alphablend");
        caption->SetAttribute("captionfont", c.font);
        caption->SetAttributeInt("captionheight", c.height);
        caption->SetAttributeInt("captionimageheight", c.height);
        caption->SetAttributeInt("topborder", 0);
        caption->SetAttributeInt("contentleftborder", 2);
        caption->SetAttributeInt("contentrightborder", 2);
        caption->SetAttributeInt("contenttopborder", 0);
        caption->SetAttributeInt("contentbottomborder", 0);
        caption->SetAttributeInt("captiontextoffset", 0);
        caption->SetAttributeInt("backgroundundercaption", 0);
        caption->SetAttributeInt("centertext", 1);
    }
    return element;
}

// A button family: resting, under the pointer, pressed, with the focus ring.
KXMLItem* ButtonLike(Writer& w, KXMLItem& root, const char* name, const std::string& image, Cut cut, int32_t border,
                     int32_t move)
{
    KXMLItem* element = root.AddSubItem(name);
    const std::string hl = image + "hl";
    const std::string pressed = image + "pressed";
    Writer::Borders(w.Texture(element, "image", cut,
                              {{"normal", image},
                               {"hl", hl},
                               {"focused", image, 0, FocusRing, 2, 3},
                               {"focusedhl", hl, 0, FocusRing, 2, 3},
                               {"clicked", pressed},
                               {"clickedhl", pressed}}),
                    border, border);
    element->SetAttributeInt("contentmovex", move);
    element->SetAttributeInt("contentmovey", move);
    return element;
}

void CheckLike(Writer& w, KXMLItem& root, const char* name, const std::string& prefix)
{
    KXMLItem* element = root.AddSubItem(name);
    // The box is drawn by the on, off and grayed textures; the control's own ground stays clear.
    w.Texture(element, "image", Cut{0, 0}, {{"normal", ""}});
    w.Texture(element, "on", Cut{3, 3}, {{"normal", prefix + "on"}});
    w.Texture(element, "off", Cut{3, 3}, {{"normal", prefix + "off"}});
    w.Texture(element, "grayed", Cut{3, 3}, {{"normal", prefix + "grayed"}});
}

void SliderLike(Writer& w, KXMLItem& root, const char* name, const std::string& track, const std::string& fill, Cut cut,
                int32_t bordersize)
{
    KXMLItem* element = root.AddSubItem(name);
    w.Texture(element, "image", cut, {{"normal", track}});
    w.Texture(element, "selector", cut, {{"normal", fill, 255}});
    element->SetAttributeInt("selectoroverlay", 1);
    element->SetAttributeInt("bordersize", bordersize);
    element->SetAttributeInt("enablevaluebutton", 0);
}

void ScrollBar(Writer& w, KXMLItem& root, const char* name, const std::string& trough, const std::string& thumb)
{
    KXMLItem* element = root.AddSubItem(name);
    w.Texture(element, "image", Cut{2, 2}, {{"normal", trough}});
    w.Texture(
        element, "locator", Cut{5, 5},
        {{"normal", thumb}, {"hl", thumb + "hl"}, {"clicked", thumb + "pressed"}, {"clickedhl", thumb + "pressed"}});
    // The arrows are left out: the thumb runs over the whole trough.
    element->SetAttributeInt("arrowsize", 0);
}

void Bar(Writer& w, KXMLItem& root, const char* name, const std::string& image, std::initializer_list<State> item,
         std::initializer_list<State> selected, Cut itemCut)
{
    KXMLItem* element = root.AddSubItem(name);
    w.Texture(element, "image", Cut{1, 1, "HPattern", "HPattern"}, {{"normal", image}});
    w.Texture(element, "item", itemCut, item);
    w.Texture(element, "selecteditem", itemCut, selected);
}

}  // namespace

std::vector<TextureImage> WriteTextures(KXMLItem& root)
{
    Images images;
    PaintImages(images);
    Writer w(images);

    WindowLike(w, root, "window", "txwindow", Cut{3, 3}, 2, false);
    WindowLike(w, root, "panel", "txpanel", Cut{4, 4}, 1, false);
    WindowLike(w, root, "control", "txcontrol", Cut{3, 3}, 2, true);
    WindowLike(w, root, "edit", "txedit", Cut{3, 3}, 3, true);
    KXMLItem* menu = WindowLike(w, root, "menu", "txmenu", Cut{2, 2}, 2, false);
    ButtonLike(w, root, "button", "txbutton", Cut{5, 5}, 3, 1);
    ButtonLike(w, root, "captionbutton", "txcaptionbutton", Cut{4, 4}, 1, 0);
    ButtonLike(w, root, "alternativecaptionbutton", "txcaptionbuttonalt", Cut{4, 4}, 1, 0);
    CheckLike(w, root, "checkbox", "txcheck");
    CheckLike(w, root, "radiobutton", "txradio");
    SliderLike(w, root, "tracker", "txtrack", "txtrackfill", Cut{4, 6}, 4);
    SliderLike(w, root, "progressbar", "txprogress", "txprogressfill", Cut{4, 4}, 0);

    KXMLItem* rotator = root.AddSubItem("rotator");
    w.Texture(rotator, "image", Cut{0, 0}, {{"normal", "txrotator"}});
    w.Texture(rotator, "selector", Cut{0, 0}, {{"normal", "txrotatordot"}});
    rotator->SetAttribute("baseangle", "0.785398");
    rotator->SetAttribute("selectorratio", "0.700000");
    KXMLItem* knob = root.AddSubItem("knob");
    w.Texture(knob, "image", Cut{0, 0}, {{"normal", "txknob"}});
    w.Texture(knob, "selector", Cut{0, 0}, {{"normal", "txknobdot", 255}});
    w.Texture(knob, "valuebutton", Cut{0, 0}, {{"normal", "txknobvalue"}});
    knob->SetAttribute("baseangle", "0.785398");
    knob->SetAttribute("selectorratio", "0.550000");

    ScrollBar(w, root, "hscrollbar", "txhscroll", "txhthumb");
    ScrollBar(w, root, "vscrollbar", "txvscroll", "txvthumb");
    Bar(w, root, "tabset", "txtabset", {{"normal", "txtab"}, {"hl", "txtabhl"}}, {{"normal", "txtabselected"}},
        Cut{4, 4});
    Bar(w, root, "menubar", "txmenubar", {{"normal", ""}, {"hl", "txselected", SelectionTint}},
        {{"normal", "txselected", SelectionTint}}, Cut{3, 3});

    KXMLItem* marks = root.AddSubItem("controlcheckbox");
    marks->SetAttribute("iconon", "txmarkon");
    marks->SetAttribute("iconoff", "txmarkoff");
    marks->SetAttribute("icongrayed", "txmarkgrayed");
    marks->SetAttributeInt("alpha", 255);

    KXMLItem* list = root.AddSubItem("listcontrol");
    // The item with the focus gets a thin ring, the selected items the accent band.
    w.Texture(list, "selector", Cut{0, 0}, {{"normal", "", 0, "7A8696A0", 0, 0}});
    w.Texture(list, "selecteditem", Cut{3, 3}, {{"normal", "txselected", SelectionTint}});
    w.Texture(menu, "selector", Cut{3, 3}, {{"normal", "txselected", SelectionTint}});
    KXMLItem* menuSelected = w.Texture(menu, "selecteditem", Cut{3, 3}, {{"normal", "txselected", SelectionTint}});
    menuSelected->SetAttributeInt("normalalpha", 128);

    KXMLItem* tree = root.AddSubItem("treecontrol");
    tree->SetAttribute("linecolor", "8A929CC0");
    tree->SetAttribute("fillcolor", "FFFFFFE0");
    tree->SetAttributeInt("parentcrossoffset", 3);

    KXMLItem* splitter = root.AddSubItem("splitter");
    w.Texture(splitter, "vimage", Cut{1, 0}, {{"normal", "txvsplitter"}, {"clicked", "txvsplitter", 160}});
    w.Texture(splitter, "himage", Cut{0, 1}, {{"normal", "txhsplitter"}, {"clicked", "txhsplitter", 160}});
    return images.Take();
}

}  // namespace KStyleGen
