/*
 * Runs the keyword parsers through one shared table that holds each parser with its keywords in
 * the order of the values they stand for. The first test walks the whole table with three
 * spellings of each keyword, the empty text and unknown texts. The thread test later parses from
 * the same table on eight threads. Special spellings, the reverse lookup of style metric names and
 * the colour-to-text helpers have checks of their own. A keyword moved within its list changes the
 * number the tests expect.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestExceptions.h"
#include "graphics/KKeywordParsers.h"
#include "io/KXMLItem.h"

namespace
{

// The cast to unsigned char matters: std::toupper is undefined for a negative char, which a byte
// above 127 can be where char is signed.
std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One row of the table: the parser under test and everything the general test has to know about
// it.
struct Parser
{
    const char* name;
    // std::function gives the plain functions and the KParseColorOp lambda one type; that lambda
    // is needed to turn the KColorOp result into an int32_t.
    std::function<int32_t(const KString&)> parse;
    // The position is the expected result, so order and gaps count: in the alignment list "yyy"
    // and "xxx" hold places 3 and 7, which keeps "center,top" at 4 and "center,bottom" at 8.
    std::vector<const char*> keywords;
    // What an empty text parses to. It is 1 for KParseColorOp, which is Alphablend, and 0 for the
    // others; even the strict parsers accept an empty text.
    int32_t empty;
    const char* invalid;  // the strict parsers' message; null: unknown texts give 0
};

const std::vector<Parser>& Parsers()
{
    // A function-local static is built once even when several threads arrive together, and it is
    // const afterwards, so the thread test can read it without a lock.
    static const std::vector<Parser> parsers = {
        {"KParseColorOp",
         [](const KString& t) { return int32_t(KParseColorOp(t)); },
         {"None", "Alphablend", "Modulate", "Copy", "Overlay", "Color", "Invert", "Add", "Subtract", "Lighten",
          "Darken", "Difference", "IncContrast", "DecContrast", "LightenByContrast", "DarkenByContrast",
          "AddAndOverflow"},
         1,
         "Invalid KColorOp identifier to parse ({0})."},
        {"KParseBitmapFill",
         KParseBitmapFill,
         {"Stretch", "HPattern", "VPattern", "Pattern"},
         0,
         "Invalid KBitmapFill identifier to parse ({0})."},
        {"KParseAlignment",
         KParseAlignment,
         {"center,center", "left,center", "right,center", "yyy", "center,top", "left,top", "right,top", "xxx",
          "center,bottom", "left,bottom", "right,bottom"},
         0,
         "Invalid KAlignment identifier to parse ({0})."},
        {"KParseHorizontalObjectLayout", KParseHorizontalObjectLayout, {"Left", "Center", "Right"}, 0, nullptr},
        {"KParseVerticalObjectLayout", KParseVerticalObjectLayout, {"Top", "Center", "Bottom"}, 0, nullptr},
        {"KParseControlType",
         KParseControlType,
         {"empty",       "nobackground", "window",      "panel",  "control",    "static",     "button", "captionbutton",
          "checkbox",    "tracker",      "rotator",     "knob",   "hscrollbar", "vscrollbar", "edit",   "switcher",
          "progressbar", "listbox",      "treecontrol", "tabset", "menu",       "menubar"},
         0,
         nullptr},
        {"KParseCaptionType", KParseCaptionType, {"none", "small", "normal", "large"}, 0, nullptr},
        {"KParseModalValue", KParseModalValue, {"none", "ok", "cancel", "yes", "no"}, 0, nullptr},
        {"KParseCheckBoxState", KParseCheckBoxState, {"off", "on", "grayed"}, 0, nullptr},
        {"KParseStyleMetric",
         KParseStyleMetric,
         {"deflayoutspace",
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
          "windowbordersizey"},
         0,
         nullptr},
        {"KParseSignalWindowType",
         KParseSignalWindowType,
         {"Rectangular", "Hamming", "Hann", "Blackman", "Cosine", "Lanczos", "Bartlett", "Gauss", "Kaiser"},
         0,
         nullptr},
        {"KParseFilterType",
         KParseFilterType,
         {"Peak", "LowShelf", "HighShelf", "LowPass", "HighPass", "LowPass6", "HighPass6", "BandPass", "Notch"},
         0,
         nullptr},
        {"KParseLowPassSlope",
         KParseLowPassSlope,
         {"LP 6", "LP 12", "LP 24", "LP 36", "LP 48", "LP 60", "LP 72", "LP 84", "LP 96", "LP 108", "LP 120"},
         0,
         nullptr},
        {"KParseHighPassSlope",
         KParseHighPassSlope,
         {"HP 6", "HP 12", "HP 24", "HP 36", "HP 48", "HP 60", "HP 72", "HP 84", "HP 96", "HP 108", "HP 120"},
         0,
         nullptr},
        {"KParseEditorMode", KParseEditorMode, {"Sliders", "Knobs", "Buttons"}, 0, nullptr},
        {"KParseEnvelopePointType",
         KParseEnvelopePointType,
         {"Mode 1", "Mode 2", "Mode 3", "Free 1", "Double 1", "Smooth 1", "Smooth 2", "Stairs", "Pulses", "Saw",
          "Triangles", "Sines"},
         0,
         nullptr},
        {"KParseSmoothingType", KParseSmoothingType, {"Mode 1", "Mode 2"}, 0, nullptr},
        {"KParseSignalGeneratorMode", KParseSignalGeneratorMode, {"Normal", "Harmonics"}, 0, nullptr},
        {"KParseChannelMode",
         KParseChannelMode,
         {"Left + Right", "Left", "Right", "Mono", "Stereo", "Mono + Stereo", "Left + Right (neg)", "Surround"},
         0,
         nullptr},
    };
    return parsers;
}

TEST(KKeywordParsers, EveryKeywordInThreeCasesEmptyAndUnknown)
{
    // Adding or dropping a row must change this figure too, so a parser cannot leave the table
    // unnoticed.
    ASSERT_EQ(Parsers().size(), 19u);
    for (const Parser& p : Parsers())
    {
        // The index is the expected value, so for KParseBitmapFill "VPattern", "VPATTERN" and
        // "vpattern" must all give 2.
        for (size_t i = 0; i < p.keywords.size(); ++i)
            for (const std::string& text : {std::string(p.keywords[i]), Upper(p.keywords[i]), Lower(p.keywords[i])})
                EXPECT_EQ(p.parse(KString::FromUTF8(text)), int32_t(i)) << p.name << " " << text;
        EXPECT_EQ(p.parse(KString()), p.empty) << p.name;
        const KString unknown("no such keyword");
        // A null message marks a lenient parser, where 0 answers an unknown text as well as the
        // first keyword; a caller cannot tell the two apart.
        if (p.invalid == nullptr)
        {
            EXPECT_EQ(p.parse(unknown), 0) << p.name;
            // A keyword with one character too many must not match. The second keyword is used
            // because a prefix match would then give 1; with the first one the wrong match would
            // give 0 as well and go unseen.
            EXPECT_EQ(p.parse(KString::FromUTF8(std::string(p.keywords[1]) + "x")), 0) << p.name;
        }
        else
        {
            std::string message = p.invalid;
            // Puts the rejected text where the parser's message has its placeholder. Each strict
            // row's message must contain {0}, or find returns npos and replace throws.
            message.replace(message.find("{0}"), 3, "no such keyword");
            KTestExceptions::ExpectException([&] { p.parse(unknown); }, message, 0);
        }
    }
}

// Cases the table walk does not reach: near misses of real keywords and the way back from a value
// to its name.
TEST(KKeywordParsers, TheCasesOfTheirOwn)
{
    EXPECT_EQ(KParseAlignment(KString("LEFT,TOP")), 5);
    EXPECT_EQ(KParseAlignment(KString("right,bottom")), 10);
    // The blank after the comma makes this an unknown text: the pair is compared as it stands, not
    // split and trimmed.
    KTestExceptions::ExpectException([] { KParseAlignment(KString("left, top")); },
                                     "Invalid KAlignment identifier to parse (left, top).", 0);
    EXPECT_EQ(KParseLowPassSlope(KString("lp 24")), 2);
    // 30 lies between the keywords "LP 24" and "LP 36"; it is not rounded to a neighbour but gives
    // 0, the value of "LP 6".
    EXPECT_EQ(KParseLowPassSlope(KString("LP 30")), 0);
    EXPECT_EQ(KParseCheckBoxState(KString("grayed")), 2);
    EXPECT_EQ(KParseCheckBoxState(KString("greyed")), 0);
    // 26 is the place of the last of the 27 style metrics; the first value past the end gives an
    // empty name instead of failing.
    EXPECT_EQ(KStyleMetricName(26), KString("windowbordersizey"));
    EXPECT_EQ(KStyleMetricName(27), KString());
}

// Eight threads make 200 passes over the 19 parsers, 30400 parses in all. Each asks for the last
// keyword of a list, so the expected value is the list's size less one.
TEST(KKeywordParsers, ParsersAnswerTheSameFromManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    // Atomic because all the threads may count a wrong answer at the same moment.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                for (const Parser& p : Parsers())
                    if (p.parse(KString::FromUTF8(Lower(p.keywords.back()))) != int32_t(p.keywords.size() - 1))
                        ++wrong;
        });
    // Every thread must be joined before wrong is read, and before the vector goes: destroying a
    // joinable std::thread ends the program.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The colour word holds alpha in its top byte, then red, green and blue, while the text puts alpha
// last: 0x80102030 becomes "10203080".
TEST(KKeywordParsers, ColourTexts)
{
    EXPECT_EQ(KColorToHexText(0xFFFF0000u), KString("FF0000FF"));  // opaque red
    EXPECT_EQ(KColorToHexText(0x80102030u), KString("10203080"));
    EXPECT_EQ(KColorToHexText(0u), KString("00000000"));
    KXMLItem element;
    // Blue, green, red and fully transparent black; the array index becomes the number in the
    // attribute name, so blue must land in value0 as "0000FFFF".
    const uint32_t colors[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x00000000u};
    EXPECT_TRUE(KColorToXmlValue(element, colors));
    EXPECT_EQ(element.GetRequiredAttribute(KString("value0")), KString("0000FFFF"));
    EXPECT_EQ(element.GetRequiredAttribute(KString("value1")), KString("00FF00FF"));
    EXPECT_EQ(element.GetRequiredAttribute(KString("value2")), KString("FF0000FF"));
    EXPECT_EQ(element.GetRequiredAttribute(KString("value3")), KString("00000000"));
}

}  // namespace
