// KTexturedStyle::ReadDefinition: the base definition, then one element per control family into
// the texture records, then the control-type table.
#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "core/KNumeric.h"
#include "core/KStringUtils.h"
#include "io/KResourcePack.h"
#include "io/KXMLItem.h"
#include "ui/window/KRenderer.h"
#include "ui/window/style/KTexturedStyle.h"

namespace
{
// Passes the default in 64 bits as well; callers that need a narrower type cast or clamp the
// result themselves.
int64_t ReadInt(const KXMLItem& element, const char* name, int64_t defaultValue)
{
    return element.GetAttributeInt64OrDefault(KString(name), defaultValue);
}

// Geometry values of the records stay within the largest style image.
int32_t ReadExtent(const KXMLItem& element, const char* name, int64_t defaultValue)
{
    // The clamp works on 64 bits before the cast, so an attribute too large for int32_t ends at
    // the limit instead of wrapping. Negative values down to -limit pass, because offsets may
    // point left or up.
    constexpr int64_t limit = KBaseStyle::MaxStyleImageSide;
    return int32_t(std::clamp<int64_t>(ReadInt(element, name, defaultValue), -limit, limit));
}

// Same range as ReadExtent, but for attributes that have no sensible default, such as the caption
// height and the scroll bar arrow size.
int32_t RequiredExtent(const KXMLItem& element, const char* name)
{
    constexpr int64_t limit = KBaseStyle::MaxStyleImageSide;
    return int32_t(std::clamp<int64_t>(element.GetRequiredAttributeInt64(KString(name)), -limit, limit));
}

double ReadReal(const KXMLItem& element, const char* name, double defaultValue)
{
    // A NaN or an infinity would spread through the angle arithmetic in PaintRotator, so both are
    // replaced by the default. Finite values pass with no range check.
    const double value = element.GetAttributeDoubleOrDefault(KString(name), defaultValue);
    return std::isfinite(value) ? value : defaultValue;
}

KColor ReadColor(const KXMLItem& element, const char* name, const char* defaultText)
{
    // The default goes through the same parser as the attribute, so it must be written in the same
    // hex form.
    return KColorFromHexText(element.GetAttributeOrDefault(KString(name), KString(defaultText)));
}

// A size times a resize factor, truncated and held to the largest style image.
int32_t Scaled(int32_t value, double factor)
{
    // The limit is a double so that the clamp happens before the cast; casting a double outside
    // the int32_t range is undefined. Truncation goes towards zero: 25 at factor 1.5 is 37.5 and
    // gives 37, and -25 gives -37.
    const double limit = KBaseStyle::MaxStyleImageSide;
    return int32_t(std::clamp(std::trunc(value * factor), -limit, limit));
}

// The result points into the element tree and is not a copy, so it may be used only while that
// tree lives.
KXMLItem& Required(KXMLItem& element, const char* name) { return *element.GetRequiredSubItem(KString(name)); }

void ReadSet(KTextureSet& set, KXMLItem& element, const char* name, KTexturedStyle& style)
{
    set.Read(Required(element, name), style);
}

// A group record read from its element, then its control type sized from its image texture.
template <class Record>
void ReadSized(KTexturedStyle& style, KXMLItem& root, const char* name, Record& record, int32_t controlType)
{
    // The read must come first: ApplyTextureSize works on record.image, which this call fills.
    record.Read(Required(root, name), style);
    style.ApplyTextureSize(record.image, controlType);
}

// Matches the name without regard to case. An empty or unknown name gives the normal font and
// raises no error, so a missing captionfont attribute is harmless.
int32_t ParseStdFont(const KString& text)
{
    // The index of the match is the return value, so the order here must follow the font
    // constants: "small" returns 3.
    static const char* const names[KStdFontCount] = {"normal", "bold",   "italic", "small",
                                                     "large1", "large2", "large3", "large4"};
    for (int32_t i = 0; i < KStdFontCount; ++i)
    {
        if (KStringUtils::CompareNoCase(text, KString(names[i])) == 0)
            return i;
    }
    return KStdFontNormal;
}
}  // namespace

// ---------------------------------------------------------------- group readers

void KTexturedStyle::CaptionTexture::Read(KXMLItem& element, KTexturedStyle& style)
{
    // The image is read from the caption element itself, not from a child named "image" as in the
    // other groups.
    image.Read(element, style);
    captiontextcolor = ReadColor(element, "captiontextcolor", "FFFFFFFF");
    captiontextop = int32_t(KParseColorOp(element.GetAttributeOrDefault(KString("captiontextop"), KString())));
    captionfont = ParseStdFont(element.GetAttributeOrDefault(KString("captionfont"), KString()));
    // Kept unscaled because it is also the default for captionimageheight, which is scaled on its
    // own. With 20 written and a vertical factor of 1.5 both heights become 30; starting from the
    // scaled 30 would give 45.
    const int32_t written = RequiredExtent(element, "captionheight");
    captionheight = Scaled(written, style.GetResizeY());
    // From here on the borders and the text offset are taken as written; only the two heights
    // above follow the vertical resize factor.
    topborder = ReadExtent(element, "topborder", 0);
    captionimageheight = Scaled(ReadExtent(element, "captionimageheight", written), style.GetResizeY());
    contenttopborder = ReadExtent(element, "contenttopborder", 0);
    contentbottomborder = ReadExtent(element, "contentbottomborder", 0);
    contentleftborder = ReadExtent(element, "contentleftborder", 0);
    contentrightborder = ReadExtent(element, "contentrightborder", 0);
    captiontextoffset = ReadExtent(element, "captiontextoffset", 0);
    backgroundundercaption = int32_t(ReadInt(element, "backgroundundercaption", 0));
    centertext = int32_t(ReadInt(element, "centertext", 1));
}

void KTexturedStyle::WindowTexture::Read(KXMLItem& element, KTexturedStyle& style)
{
    ReadSet(image, element, "image", style);
    // All three captions are required, so whichever type a control asks for in DrawFrame has a
    // record that was read.
    captions[KCaptionTypeSmall].Read(Required(element, "smallcaption"), style);
    captions[KCaptionTypeNormal].Read(Required(element, "normalcaption"), style);
    captions[KCaptionTypeLarge].Read(Required(element, "largecaption"), style);
}

void KTexturedStyle::ButtonTexture::Read(KXMLItem& element, KTexturedStyle& style)
{
    ReadSet(image, element, "image", style);
    contentmovex = ReadExtent(element, "contentmovex", 0);
    contentmovey = ReadExtent(element, "contentmovey", 0);
}

void KTexturedStyle::CheckTexture::Read(KXMLItem& element, KTexturedStyle& style)
{
    ReadSet(image, element, "image", style);
    // The marks are separate from the background in "image": PaintCheckBox draws the background
    // first and then one of these three over it.
    ReadSet(on, element, "on", style);
    ReadSet(off, element, "off", style);
    ReadSet(grayed, element, "grayed", style);
}

void KTexturedStyle::SliderTexture::Read(KXMLItem& element, KTexturedStyle& style)
{
    ReadSet(image, element, "image", style);
    ReadSet(selector, element, "selector", style);
    selectoroverlay = int32_t(ReadInt(element, "selectoroverlay", 0));
    bordersize = ReadExtent(element, "bordersize", 0);
    enablevaluebutton = int32_t(ReadInt(element, "enablevaluebutton", 0));
    // The value button is required only when the flag is set. Drawing, hit position and value
    // rectangle all test the same flag before they use this set, so a style without one may leave
    // the element out.
    if (enablevaluebutton != 0)
        ReadSet(valuebutton, element, "valuebutton", style);
}

void KTexturedStyle::RotatorTexture::Read(KXMLItem& element, KTexturedStyle& style)
{
    // Each child is optional here, and one that is absent leaves its set as it was. The two angles
    // below always get a value.
    if (KXMLItem* child = element.FindSubItem(KString("image")))
        image.Read(*child, style);
    if (KXMLItem* child = element.FindSubItem(KString("selector")))
        selector.Read(*child, style);
    if (KXMLItem* child = element.FindSubItem(KString("valuebutton")))
        valuebutton.Read(*child, style);
    // In radians, about a quarter of pi. It is the angle left free on each side of the lowest
    // point, so this default gives a sweep of 270 degrees.
    baseangle = ReadReal(element, "baseangle", 0.785398);
    selectorratio = ReadReal(element, "selectorratio", 0.5);
}

void KTexturedStyle::ScrollBarTexture::Read(KXMLItem& element, KTexturedStyle& style)
{
    ReadSet(image, element, "image", style);
    ReadSet(locator, element, "locator", style);
    arrowsize = RequiredExtent(element, "arrowsize");
    // Derived from the locator's normal picture, so it must follow the locator's read.
    // ComputeThumb receives it together with arrowsize.
    locatorlength = locator.Normal().height;
}

void KTexturedStyle::BarTexture::Read(KXMLItem& element, KTexturedStyle& style)
{
    ReadSet(image, element, "image", style);
    ReadSet(item, element, "item", style);
    ReadSet(selecteditem, element, "selecteditem", style);
}

// ---------------------------------------------------------------- the definition

void KTexturedStyle::ReadDefinition(KWindows* windowManager)
{
    // With the fallback switched off there is nothing to retry, and with the built-in pack already
    // in use a retry would read the same data. In both cases an exception goes straight to the
    // caller.
    if (!builtInFallback || usingBuiltInPack)
    {
        ReadTexturedDefinition(windowManager);
        return;
    }
    try
    {
        ReadTexturedDefinition(windowManager);
    }
    catch (const KException& e)
    {
        // A damaged style file must not keep the editor from opening.
        FallBackToBuiltInPack(e);
        // The whole definition is read again from the start, so records filled before the failure
        // are read anew. This call is outside the try block: a second failure leaves the method.
        ReadTexturedDefinition(windowManager);
    }
}

void KTexturedStyle::ReadTexturedDefinition(KWindows* windowManager)
{
    KBaseStyle::ReadDefinition(windowManager);
    // Created only when there is none, so a repeated read keeps a renderer that is already set.
    // SetRenderer has to come before SetOwner, which is called through the member.
    if (GetRenderer(nullptr) == nullptr)
    {
        SetRenderer(new KRenderer_KBitmap());
        renderer->SetOwner(this);
    }
    // Fetched on each call and not kept, so the retry after a fallback reads the table of the pack
    // that is then in use.
    KXMLItem& root = GetResources()->GetTable();
    KTexturedStyle& self = *this;

    window.Read(Required(root, "window"), self);
    ReadSized(self, root, "panel", panel, KControlTypePanel);
    ReadSized(self, root, "control", control, KControlTypeControl);
    ReadSized(self, root, "edit", edit, KControlTypeEdit);
    ReadSized(self, root, "menu", menu, KControlTypeMenu);
    ReadSized(self, root, "button", button, KControlTypeButton);
    ReadSized(self, root, "captionbutton", captionbutton, KControlTypeCaptionButton);
    // Must stay after the read of captionbutton, whose record is copied when the style has no
    // alternative. CaptionButtonTexture can then return either record without a check.
    if (KXMLItem* alternative = root.FindSubItem(KString("alternativecaptionbutton")))
        alternativecaptionbutton.Read(*alternative, self);
    else
        alternativecaptionbutton = captionbutton;
    checkbox.Read(Required(root, "checkbox"), self);
    // The same pattern: without its own element the radio button looks like the check box, which
    // therefore has to be read first.
    if (KXMLItem* radio = root.FindSubItem(KString("radiobutton")))
        radiobutton.Read(*radio, self);
    else
        radiobutton = checkbox;
    ReadSized(self, root, "tracker", tracker, KControlTypeTracker);
    ReadSized(self, root, "progressbar", progressbar, KControlTypeProgressBar);

    // A broken rotator or knob must not keep the editor from opening: what was read stays.
    KGuarded(KGuardLabel("Load rotator"), false, [&] {
        // Required is called inside the guard, so a missing element is treated like a damaged one.
        // The knob has a guard of its own and is still read when the rotator fails.
        rotator.Read(Required(root, "rotator"), self);
        return true;
    });
    const bool knobRead = KGuarded(KGuardLabel("Load knob"), false, [&] {
        knob.Read(Required(root, "knob"), self);
        return true;
    });
    // The sizes are set only after a complete read, since a partly read knob could give a wrong
    // one.
    if (knobRead)
    {
        Size size;
        const KTextureState& valueNormal = knob.valuebutton.Normal();
        // front() on an empty list is undefined, hence the test. Without a picture the size keeps
        // its initial value and is still set below.
        if (!valueNormal.images.empty())
        {
            const KBitmap& first = valueNormal.images.front()->bitmap;
            size = {first.GetWidth(), Scaled(first.GetHeight(), GetResizeY())};
        }
        SetDefaultSize(KControlTypeKnob, size);
        SetMinimalSize(KControlTypeKnob, size);
    }

    ReadSized(self, root, "hscrollbar", hscrollbar, KControlTypeHScrollBar);
    ReadSized(self, root, "vscrollbar", vscrollbar, KControlTypeVScrollBar);
    ReadSized(self, root, "tabset", tabset, KControlTypeTabSet);
    // The type is sized from its items as well as from its background, the items last; the menu
    // bar below is handled the same way.
    ApplyTextureSize(tabset.item, KControlTypeTabSet);
    ReadSized(self, root, "menubar", menubar, KControlTypeMenuBar);
    ApplyTextureSize(menubar.item, KControlTypeMenuBar);

    {
        KXMLItem& icons = Required(root, "controlcheckbox");
        // All three names are fetched before the first bitmap is loaded, so a missing attribute
        // does not leave a mix of old and new icons.
        const KString on = icons.GetRequiredAttribute(KString("iconon"));
        const KString off = icons.GetRequiredAttribute(KString("iconoff"));
        const KString grayed = icons.GetRequiredAttribute(KString("icongrayed"));
        LoadStyleBitmap(checkMarkIcons.on, on, false);
        LoadStyleBitmap(checkMarkIcons.off, off, false);
        LoadStyleBitmap(checkMarkIcons.grayed, grayed, false);
        // Only the low eight bits count: 255 stays 255, while 256 becomes 0.
        checkMarkIconAlpha = uint8_t(ReadInt(icons, "alpha", 255) & 0xFF);
    }
    {
        KXMLItem& list = Required(root, "listcontrol");
        ReadSet(listSelector, list, "selector", self);
        ReadSet(listSelectedItem, list, "selecteditem", self);
    }
    {
        // The same element has already supplied the menu's frame through ReadSized; this takes the
        // sets for its items.
        KXMLItem& menuItems = Required(root, "menu");
        ReadSet(menuSelector, menuItems, "selector", self);
        ReadSet(menuSelectedItem, menuItems, "selecteditem", self);
    }
    {
        KXMLItem& tree = Required(root, "treecontrol");
        treeLineColor = ReadColor(tree, "linecolor", "000000A0");
        treeFillColor = ReadColor(tree, "fillcolor", "C0C0C0C0");
        // How far the strokes of the expander sign stay inside its rectangle; DrawTreeExpander
        // applies it at both ends.
        treeParentCrossOffset = ReadExtent(tree, "parentcrossoffset", 3);
    }
    {
        KXMLItem& splitter = Required(root, "splitter");
        ReadSet(splitterVImage, splitter, "vimage", self);
        ReadSet(splitterHImage, splitter, "himage", self);
    }
    // Has to be last, because it copies numbers out of sets that the steps above fill.
    FillControlTypeTable();
}

void KTexturedStyle::FillControlTypeTable()
{
    // The position in this list is the control type number, so a new type must be inserted at its
    // own place, or all later types take the wrong borders. Types that share a picture, such as
    // edit and switcher, also share its borders and offsets.
    const KTextureSet* sources[ControlTypeCount] = {
        nullptr,         // empty
        nullptr,         // nobackground
        &window.image,   // window
        &panel.image,    // panel
        &control.image,  // control
        nullptr,         // static
        &button.image,   // button
        &captionbutton.image,
        &checkbox.image,
        &tracker.image,
        &rotator.image,
        &knob.image,
        &hscrollbar.image,
        &vscrollbar.image,
        &edit.image,  // edit
        &edit.image,  // switcher
        &progressbar.image,
        &control.image,  // listbox
        &control.image,  // treecontrol
        &tabset.image,
        &menu.image,
        &menubar.image,
    };
    for (int32_t i = 0; i < ControlTypeCount; ++i)
    {
        const KTextureSet* source = sources[i];
        // The numbers are copied, so a set that changes later has no effect until this method runs
        // again. Types without a texture get a default row.
        controlTypes[i] = source == nullptr ? ControlTypeRow{}
                                            : ControlTypeRow{source->borderx, source->bordery, source->contentoffsetx,
                                                             source->contentoffsety};
    }
}
