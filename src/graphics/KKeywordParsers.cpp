/*
 * Turns keywords into numbers and writes some values back as text. A text goes either to one of
 * the local indexes, built over the tables below, or to KEnumLookup for the wanted type. Bitmap
 * fills alone pass through Strict, which raises for an unknown word; the other parsers return the
 * bare lookup result. Colours go only outwards, as hexadecimal text in XML attributes.
 */
#include "graphics/KKeywordParsers.h"

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KKeywordIndex.h"
#include "dsp/KSignalWindow.h"
#include "io/KXMLItem.h"
#include "plugin/KEnumValues.h"

namespace
{

// A keyword's position is its value, "VPattern" being 2, so reordering the entries changes what
// the parsers return.
const char* const BitmapFillNames[4] = {"Stretch", "HPattern", "VPattern", "Pattern"};
const char* const StyleMetricNames[27] = {"deflayoutspace",
                                          "scrollerlayoutspace",
                                          "xspaceinkcontent",
                                          "yspaceinkcontent",
                                          "xborderinkcontent",
                                          "yborderinkcontent",
                                          "defaultlistboxitemheight",
                                          "listboxitemcheckboxsize",
                                          "defaulttreeitemheight",
                                          "treeitemcheckboxsize",
                                          "alphaenabled",
                                          "alphadisabled",
                                          "tabsetleftsize",
                                          "tabsetrightsize",
                                          "tabsetoverlapsize",
                                          "menubarleftsize",
                                          "menubarrightsize",
                                          "menubaroverlapsize",
                                          "checkboxiconsize",
                                          "maxstdiconsizex",
                                          "maxstdiconsizey",
                                          "maxstdbitmapsizex",
                                          "maxstdbitmapsizey",
                                          "hsplittersize",
                                          "vsplittersize",
                                          "windowbordersizex",
                                          "windowbordersizey"};
const char* const EditorModeNames[3] = {"Sliders", "Knobs", "Buttons"};
const char* const SignalGeneratorModeNames[2] = {"Normal", "Harmonics"};

// With constinit the indexes are ready before any dynamic initialiser runs, so static constructors
// elsewhere can already parse.
constinit const KKeywordIndex<4> BitmapFillIndex(BitmapFillNames);
constinit const KKeywordIndex<27> StyleMetricIndex(StyleMetricNames);
constinit const KKeywordIndex<3> EditorModeIndex(EditorModeNames);
constinit const KKeywordIndex<2> SignalGeneratorModeIndex(SignalGeneratorModeNames);

// The index's value, or the raise for a text that is no keyword (0 is also the first keyword).
template <int N>
int32_t Strict(const KKeywordIndex<N>& index, const KString& text, const char* message)
{
    // Zero needs the second look: "stretch" gives 0 and equals the first entry without regard to
    // case, so it passes, while "Foo" also gives 0, differs and raises.
    const int value = index.Lookup(text);
    if (value == 0 && KStringUtils::CompareNoCase(text, KString::FromLiteral(index.Table()[0])) != 0)
        KRaiseUntranslated(KFormatterRef(KTranslate(message)).Arg(text).GetText());
    return value;
}

}  // namespace

int32_t KParseBitmapFill(const KString& text)
{
    // Tested first because Strict would raise for an empty text; the result is the same as for
    // "Stretch".
    if (text.IsEmpty())
        return 0;
    return Strict(BitmapFillIndex, text, "Invalid KBitmapFill identifier to parse ({0}).");
}

int32_t KParseHorizontalObjectLayout(const KString& text) { return KEnumLookup<KHorizontalObjectLayout>(text); }
int32_t KParseVerticalObjectLayout(const KString& text) { return KEnumLookup<KVerticalObjectLayout>(text); }
int32_t KParseControlType(const KString& text) { return KEnumLookup<KControlType>(text); }
int32_t KParseCaptionType(const KString& text) { return KEnumLookup<KCaptionType>(text); }
int32_t KParseModalValue(const KString& text) { return KEnumLookup<KModalValue>(text); }
int32_t KParseCheckBoxState(const KString& text) { return KEnumLookup<KCheckBoxState>(text); }
// A text that is no keyword gives 0, just as "deflayoutspace" does; a caller that must tell them
// apart has to compare the text itself.
int32_t KParseStyleMetric(const KString& text) { return StyleMetricIndex.Lookup(text); }
int32_t KParseSignalWindowType(const KString& text) { return KEnumLookup<KSignalWindowType>(text); }
int32_t KParseEditorMode(const KString& text) { return EditorModeIndex.Lookup(text); }
int32_t KParseSignalGeneratorMode(const KString& text) { return SignalGeneratorModeIndex.Lookup(text); }

// The 27 has to follow the length of the table.
KString KStyleMetricName(int32_t metric) { return KNameOfValue(StyleMetricNames, 27, metric); }

// Moves the top byte to the end: 0x80123456 becomes "12345680". A reader of the text has to move
// it back to the front to get the same colour word.
KString KColorToHexText(uint32_t color)
{
    return KFormatterRef(KString("{0x;02}{1x;02}{2x;02}{3x;02}"))
        .ArgUnsigned((color >> 16) & 0xFF)
        .ArgUnsigned((color >> 8) & 0xFF)
        .ArgUnsigned(color & 0xFF)
        .ArgUnsigned(color >> 24)
        .GetText();
}

// The array parameter is really a pointer, so the compiler does not check that four colours are
// there. The result is true in every case.
bool KColorToXmlValue(KXMLItem& element, const uint32_t colors[4])
{
    static const char* const names[4] = {"value0", "value1", "value2", "value3"};
    for (int i = 0; i < 4; ++i)
        element.SetAttribute(KString::FromLiteral(names[i]), KColorToHexText(colors[i]));
    return true;
}
