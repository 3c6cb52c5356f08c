/*
 * Checks a case-insensitive index from a fixed table of names to their positions, and the parse
 * and name functions built on such tables. A text is hashed over its first k characters, the hash
 * modulo the table size gives a home slot, and slots that share a home are linked into a chain
 * which Lookup follows. Lookup returns 0 both for the first name and for an unknown text, so the
 * tests also look at the slots and chains directly. The index is built on the first lookup, which
 * the last test does from several threads at once.
 */
#include "core/KKeywordIndex.h"
#include "core/KNameTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace
{

// The position of a name is the value Lookup returns, so the order is part of what the tests
// expect: "Normal" must stay at 3 and "Critical" at 6.
const char* const ThreadPriorities[7] = {"Idle", "Lowest", "Low", "Normal", "High", "Highest", "Critical"};

// The bound must match the number of names: too small does not compile, too large leaves null
// pointers at the end. The bound is repeated in the tests below that build an index over this
// table. Positions matter as well, since "Germany" is expected at 82 and "Zimbabwe" at 240.
const char* const Countries[241] = {
    "Default",
    "Afghanistan",
    "Albania",
    "Algeria",
    "AmericanSamoa",
    "Andorra",
    "Angola",
    "Anguilla",
    "Antarctica",
    "AntiguaAndBarbuda",
    "Argentina",
    "Armenia",
    "Aruba",
    "Australia",
    "Austria",
    "Azerbaijan",
    "Bahamas",
    "Bahrain",
    "Bangladesh",
    "Barbados",
    "Belarus",
    "Belgium",
    "Belize",
    "Benin",
    "Bermuda",
    "Bhutan",
    "Bolivia",
    "BosniaAndHerzegowina",
    "Botswana",
    "BouvetIsland",
    "Brazil",
    "BritishIndianOceanTerritory",
    "BruneiDarussalam",
    "Bulgaria",
    "BurkinaFaso",
    "Burundi",
    "Cambodia",
    "Cameroon",
    "Canada",
    "CapeVerde",
    "CaymanIslands",
    "CentralAfricanRepublic",
    "Chad",
    "Chile",
    "China",
    "ChristmasIsland",
    "CocosIslands",
    "Colombia",
    "Comoros",
    "DemocraticRepublicOfCongo",
    "PeoplesRepublicOfCongo",
    "CookIslands",
    "CostaRica",
    "IvoryCoast",
    "Croatia",
    "Cuba",
    "Cyprus",
    "CzechRepublic",
    "Denmark",
    "Djibouti",
    "Dominica",
    "DominicanRepublic",
    "EastTimor",
    "Ecuador",
    "Egypt",
    "ElSalvador",
    "EquatorialGuinea",
    "Eritrea",
    "Estonia",
    "Ethiopia",
    "FalklandIslands",
    "FaroeIslands",
    "Fiji",
    "Finland",
    "France",
    "MetropolitanFrance",
    "FrenchGuiana",
    "FrenchPolynesia",
    "FrenchSouthernTerritories",
    "Gabon",
    "Gambia",
    "Georgia",
    "Germany",
    "Ghana",
    "Gibraltar",
    "Greece",
    "Greenland",
    "Grenada",
    "Guadeloupe",
    "Guam",
    "Guatemala",
    "Guinea",
    "GuineaBissau",
    "Guyana",
    "Haiti",
    "HeardAndMcDonaldIslands",
    "Honduras",
    "HongKong",
    "Hungary",
    "Iceland",
    "India",
    "Indonesia",
    "Iran",
    "Iraq",
    "Ireland",
    "Israel",
    "Italy",
    "Jamaica",
    "Japan",
    "Jordan",
    "Kazakhstan",
    "Kenya",
    "Kiribati",
    "DemocraticRepublicOfKorea",
    "RepublicOfKorea",
    "Kuwait",
    "Kyrgyzstan",
    "Lao",
    "Latvia",
    "Lebanon",
    "Lesotho",
    "Liberia",
    "LibyanArabJamahiriya",
    "Liechtenstein",
    "Lithuania",
    "Luxembourg",
    "Macau",
    "Macedonia",
    "Madagascar",
    "Malawi",
    "Malaysia",
    "Maldives",
    "Mali",
    "Malta",
    "MarshallIslands",
    "Martinique",
    "Mauritania",
    "Mauritius",
    "Mayotte",
    "Mexico",
    "Micronesia",
    "Moldova",
    "Monaco",
    "Mongolia",
    "Montserrat",
    "Morocco",
    "Mozambique",
    "Myanmar",
    "Namibia",
    "Nauru",
    "Nepal",
    "Netherlands",
    "NetherlandsAntilles",
    "NewCaledonia",
    "NewZealand",
    "Nicaragua",
    "Niger",
    "Nigeria",
    "Niue",
    "NorfolkIsland",
    "NorthernMarianaIslands",
    "Norway",
    "Oman",
    "Pakistan",
    "Palau",
    "PalestinianTerritory",
    "Panama",
    "PapuaNewGuinea",
    "Paraguay",
    "Peru",
    "Philippines",
    "Pitcairn",
    "Poland",
    "Portugal",
    "PuertoRico",
    "Qatar",
    "Reunion",
    "Romania",
    "RussianFederation",
    "Rwanda",
    "SaintKittsAndNevis",
    "StLucia",
    "StVincentAndTheGrenadines",
    "Samoa",
    "SanMarino",
    "SaoTomeAndPrincipe",
    "SaudiArabia",
    "Senegal",
    "Seychelles",
    "SierraLeone",
    "Singapore",
    "Slovakia",
    "Slovenia",
    "SolomonIslands",
    "Somalia",
    "SouthAfrica",
    "SouthGeorgiaAndTheSouthSandwichIslands",
    "Spain",
    "SriLanka",
    "StHelena",
    "StPierreAndMiquelon",
    "Sudan",
    "Suriname",
    "SvalbardAndJanMayenIslands",
    "Swaziland",
    "Sweden",
    "Switzerland",
    "SyrianArabRepublic",
    "Taiwan",
    "Tajikistan",
    "Tanzania",
    "Thailand",
    "Togo",
    "Tokelau",
    "Tonga",
    "TrinidadAndTobago",
    "Tunisia",
    "Turkey",
    "Turkmenistan",
    "TurksAndCaicosIslands",
    "Tuvalu",
    "Uganda",
    "Ukraine",
    "UnitedArabEmirates",
    "UnitedKingdom",
    "UnitedStates",
    "UnitedStatesMinorOutlyingIslands",
    "Uruguay",
    "Uzbekistan",
    "Vanuatu",
    "VaticanCityState",
    "Venezuela",
    "VietNam",
    "BritishVirginIslands",
    "USVirginIslands",
    "WallisAndFutunaIslands",
    "WesternSahara",
    "Yemen",
    "Yugoslavia",
    "Zambia",
    "Zimbabwe",
};

// "C" is a single character, so a hash over more characters must stop at the end of the text.
const char* const Languages[142] = {
    "Default",     "C",          "Abkhazian",   "Afan",      "Afar",          "Afrikaans",
    "Albanian",    "Amharic",    "Arabic",      "Armenian",  "Assamese",      "Aymara",
    "Azerbaijani", "Bashkir",    "Basque",      "Bengali",   "Bhutani",       "Bihari",
    "Bislama",     "Breton",     "Bulgarian",   "Burmese",   "Byelorussian",  "Cambodian",
    "Catalan",     "Chinese",    "Corsican",    "Croatian",  "Czech",         "Danish",
    "Dutch",       "English",    "Esperanto",   "Estonian",  "Faroese",       "Fiji",
    "Finnish",     "French",     "Frisian",     "Gaelic",    "Galician",      "Georgian",
    "German",      "Greek",      "Greenlandic", "Guarani",   "Gujarati",      "Hausa",
    "Hebrew",      "Hindi",      "Hungarian",   "Icelandic", "Indonesian",    "Interlingua",
    "Interlingue", "Inuktitut",  "Inupiak",     "Irish",     "Italian",       "Japanese",
    "Javanese",    "Kannada",    "Kashmiri",    "Kazakh",    "Kinyarwanda",   "Kirghiz",
    "Korean",      "Kurdish",    "Kurundi",     "Laothian",  "Latin",         "Latvian",
    "Lingala",     "Lithuanian", "Macedonian",  "Malagasy",  "Malay",         "Malayalam",
    "Maltese",     "Maori",      "Marathi",     "Moldavian", "Mongolian",     "Nauru",
    "Nepali",      "Norwegian",  "Occitan",     "Oriya",     "Pashto",        "Persian",
    "Polish",      "Portuguese", "Punjabi",     "Quechua",   "RhaetoRomance", "Romanian",
    "Russian",     "Samoan",     "Sangho",      "Sanskrit",  "Serbian",       "SerboCroatian",
    "Sesotho",     "Setswana",   "Shona",       "Sindhi",    "Singhalese",    "Siswati",
    "Slovak",      "Slovenian",  "Somali",      "Spanish",   "Sundanese",     "Swahili",
    "Swedish",     "Tagalog",    "Tajik",       "Tamil",     "Tatar",         "Telugu",
    "Thai",        "Tibetan",    "Tigrinya",    "Tonga",     "Tsonga",        "Turkish",
    "Turkmen",     "Twi",        "Uigur",       "Ukrainian", "Urdu",          "Uzbek",
    "Vietnamese",  "Volapuk",    "Welsh",       "Wolof",     "Xhosa",         "Yiddish",
    "Yoruba",      "Zhuang",     "Zulu",        "Nynorsk",
};

// Some names here are the start of others, such as "directory" and "directoryup", and "bullet1" to
// "bullet3" differ in the last character alone. Finding the right one takes a comparison of the
// whole text, not just of the hash.
const char* const StdIcons[53] = {
    "left",          "right",          "up",        "down",        "add",     "delete",
    "moveup",        "movedown",       "duplicate", "report",      "list",    "eye",
    "plus",          "minus",          "mul",       "div",         "close",   "maximize",
    "unmaximize",    "minimize",       "help",      "collapse",    "load",    "save",
    "saveas",        "deletefile",     "directory", "directoryup", "cancel",  "ok",
    "default",       "enable",         "pencil",    "selector",    "eraser",  "arrow",
    "clipboardcopy", "clipboardpaste", "process",   "play",        "pause",   "zoomin",
    "zoomout",       "zoomdefault",    "bullet1",   "bullet2",     "bullet3", "checkboxoff",
    "checkboxon",    "checkboxgrayed", "www",       "mail",        "phone",
};

// "arrow" is also the start of "arrowud" and "arrowlr", so a match must check the length too.
const char* const StdCursors[14] = {"arrow",  "wait",      "cross", "ibeam", "link",    "no",      "pen",
                                    "eraser", "selection", "move",  "size",  "arrowud", "arrowlr", "hollow"};

const char* const ControlTypes[22] = {
    "empty",       "nobackground", "window",      "panel",  "control",    "static",     "button", "captionbutton",
    "checkbox",    "tracker",      "rotator",     "knob",   "hscrollbar", "vscrollbar", "edit",   "switcher",
    "progressbar", "listbox",      "treecontrol", "tabset", "menu",       "menubar",
};

// Long names with late differences: "maxstdiconsizex" and "maxstdiconsizey" agree in their first
// 14 characters, so a short hash puts them in the same home slot and the chain has to separate
// them.
const char* const StyleMetrics[27] = {
    "deflayoutspace",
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
    "windowbordersizey",
};

// With three names the home slot is the hash modulo 3, which makes this the smallest table in the
// round trip.
const char* const CheckBoxStates[3] = {"off", "on", "grayed"};

// Turns every character of an ASCII text to upper or lower case.
KString Recase(const char* text, bool upper)
{
    std::string s(text);
    for (char& c : s)
    {
        // Upper and lower case letters lie 32 apart in ASCII: 'a' is 97 and 'A' is 65. Digits,
        // spaces and signs stay as they are.
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    // The std::string dies on return, so the result needs its own copy of the text. This also
    // makes the recased lookups run on heap strings, while the names as written are looked up as
    // literals.
    return KString::FromAscii(s.c_str());
}

// Every name, as written, in capitals and in lower case, gives its own index;
// the slots hold a permutation of the names and every name is on the chain
// of its home slot.
template <int N>
void ExpectIndexRoundTrip(const char* const (&table)[N])
{
    KKeywordIndex<N> index(table);
    // Names in a table must differ in more than case, because of two equal names Lookup can find
    // just one. For i = 0 these lookups prove little, since a miss gives 0 too; the chain walk
    // further down covers that name.
    for (int i = 0; i < N; ++i)
    {
        EXPECT_EQ(index.Lookup(KString(table[i])), i) << table[i];
        EXPECT_EQ(index.Lookup(Recase(table[i], true)), i) << table[i];
        EXPECT_EQ(index.Lookup(Recase(table[i], false)), i) << table[i];
        // Both sides are character pointers, so this compares addresses: the index must hand out
        // the table's own text and not a copy.
        EXPECT_EQ(index.Name(i).LiteralText(), table[i]);
    }
    // Counts how often each name is held by a slot. There are as many slots as names, so one name
    // held twice would mean that another is missing.
    std::vector<int> seen(N, 0);
    for (int s = 0; s < N; ++s)
    {
        // Fatal checks, because the slot's name is used as a subscript into seen right after.
        ASSERT_GE(index.SlotName(s), 0);
        ASSERT_LT(index.SlotName(s), N);
        ++seen[index.SlotName(s)];
        ASSERT_GE(index.NextSlot(s), 0);
        // N itself is allowed here: it is no slot but the mark for the end of a chain.
        ASSERT_LE(index.NextSlot(s), N);
    }
    for (int i = 0; i < N; ++i)
        EXPECT_EQ(seen[i], 1) << "name " << i << " is not held by exactly one slot";
    for (int i = 0; i < N; ++i)
    {
        // Repeats by hand the walk a lookup has to make: start at the hash modulo N and follow
        // NextSlot until the name or the end mark is reached.
        int s = static_cast<int>(index.Hash(KString(table[i])) % N);
        // Bounds the walk, so that links forming a ring make the test fail instead of hang.
        int steps = 0;
        while (s != N && index.SlotName(s) != i && steps++ < N)
            s = index.NextSlot(s);
        // The end mark has to be ruled out first, since SlotName(N) would read past the slots.
        EXPECT_TRUE(s != N && index.SlotName(s) == i) << table[i] << " is not on its home chain";
    }
}

}  // namespace

TEST(KKeywordIndex, ThreadPriorityLookupsIgnoreCaseAndGiveZeroForUnknownNames)
{
    KKeywordIndex<7> index(ThreadPriorities);
    EXPECT_EQ(index.Lookup(KString("normal")), 3);
    EXPECT_EQ(index.Lookup(KString("NORMAL")), 3);
    EXPECT_EQ(index.Lookup(KString("Normal")), 3);
    EXPECT_EQ(index.Lookup(KString::FromAscii("nOrMaL")), 3);  // heap form
    // A shorter or longer text must not match. The hash covers just the first k characters, so
    // "Normalx" can have the same hash as "Normal", and only the comparison of the whole text
    // tells them apart.
    EXPECT_EQ(index.Lookup(KString("Norm")), 0);
    EXPECT_EQ(index.Lookup(KString("Normalx")), 0);
    EXPECT_EQ(index.Lookup(KString("Normal ")), 0);
    EXPECT_EQ(index.Lookup(KString("")), 0);
    // Here 0 is the real position of "Idle". A caller cannot tell this from an unknown name by the
    // result alone.
    EXPECT_EQ(index.Lookup(KString("Idle")), 0);
    EXPECT_EQ(index.Lookup(KString("CRITICAL")), 6);
    EXPECT_EQ(index.Lookup(KString("highest")), 5);
}

TEST(KKeywordIndex, NameTablesParseTheirOwnNames)
{
    EXPECT_EQ(KParseFilterType(KString("lowpass")), 3);
    EXPECT_EQ(KParseFilterType(KString("NOTCH")), 8);
    EXPECT_EQ(KParseFilterType(KString("LowPass6")), 5);
    // Case is ignored but spaces are not: "LowPass6" is a name and "LowPass 6" is not.
    EXPECT_EQ(KParseFilterType(KString("LowPass 6")), 0);
    EXPECT_EQ(KParseFilterType(KString()), 0);
    EXPECT_EQ(KParseLowPassSlope(KString("LP 120")), 10);
    EXPECT_EQ(KParseLowPassSlope(KString("lp 24")), 2);
    // Each parse function searches its own table, so a high-pass name is unknown among the
    // low-pass slopes and gives 0.
    EXPECT_EQ(KParseLowPassSlope(KString("HP 24")), 0);
    EXPECT_EQ(KParseHighPassSlope(KString("hp 108")), 9);
    EXPECT_EQ(KParseEnvelopePointType(KString("SINES")), 11);
    EXPECT_EQ(KParseEnvelopePointType(KString("smooth 2")), 6);
    EXPECT_EQ(KParseSmoothingType(KString("mode 2")), 1);
    EXPECT_EQ(KParseSmoothingType(KString("Mode 3")), 0);
    // Names that share a long prefix must still be told apart.
    EXPECT_EQ(KParseChannelMode(KString("left")), 1);
    EXPECT_EQ(KParseChannelMode(KString("LEFT + RIGHT (NEG)")), 6);
    EXPECT_EQ(KParseChannelMode(KString("Mono + Stereo")), 5);
    EXPECT_EQ(KParseChannelMode(KString("Mid")), 0);
}

TEST(KKeywordIndex, NamesOfValues)
{
    EXPECT_EQ(KFilterTypeName(8), KString("Notch"));
    EXPECT_EQ(KFilterTypeName(0), KString("Peak"));
    EXPECT_EQ(KChannelModeName(6), KString("Left + Right (neg)"));
    EXPECT_EQ(KChannelModeName(7), KString("Surround"));
    EXPECT_EQ(KLowPassSlopeName(10), KString("LP 120"));
    EXPECT_EQ(KHighPassSlopeName(0), KString("HP 6"));
    EXPECT_EQ(KEnvelopeShapeName(4), KString("Double 1"));
    EXPECT_EQ(KEnvelopeModeName(1), KString("Mode 2"));
    // The table entry itself, not a copy.
    EXPECT_TRUE(KFilterTypeName(3).IsLiteral());
    EXPECT_EQ(KFilterTypeName(3).LiteralText(), KFilterTypeNames[3]);
    // Values outside a table (the all-pass types 9 and 10, corrupt state) read
    // as the empty text, never past the table.
    for (int bad : {-1, 9, 10, 11, 1 << 30})
        EXPECT_TRUE(KFilterTypeName(bad).IsEmpty()) << bad;
    // 8 is one past "Surround", the last channel mode at 7.
    EXPECT_TRUE(KChannelModeName(8).IsEmpty());
    EXPECT_TRUE(KEnvelopeModeName(2).IsEmpty());
    // A null entry inside the range reads as the empty text, and the entries after it keep their
    // positions.
    const char* const withNull[3] = {"a", nullptr, "c"};
    EXPECT_TRUE(KNameOfValue(withNull, 3, 1).IsEmpty());
    EXPECT_EQ(KNameOfValue(withNull, 3, 2), KString("c"));
}

TEST(KKeywordIndex, EveryNameOfEveryTableMapsBackToItsOwnIndex)
{
    // The template takes N from the array type, so each table gets an index of exactly its own
    // size.
    ExpectIndexRoundTrip(Countries);
    ExpectIndexRoundTrip(Languages);
    ExpectIndexRoundTrip(StdIcons);
    ExpectIndexRoundTrip(StdCursors);
    ExpectIndexRoundTrip(ControlTypes);
    ExpectIndexRoundTrip(StyleMetrics);
    ExpectIndexRoundTrip(ThreadPriorities);
    ExpectIndexRoundTrip(CheckBoxStates);
    ExpectIndexRoundTrip(KFilterTypeNames);
    ExpectIndexRoundTrip(KLowPassSlopeNames);
    ExpectIndexRoundTrip(KHighPassSlopeNames);
    ExpectIndexRoundTrip(KEnvelopeShapeNames);
    ExpectIndexRoundTrip(KEnvelopeModeNames);
    ExpectIndexRoundTrip(KChannelModeNames);
}

TEST(KKeywordIndex, CountryTableRejectsTextsThatAreNotNames)
{
    KKeywordIndex<241> index(Countries);
    EXPECT_EQ(index.Lookup(KString("Germany")), 82);
    EXPECT_EQ(index.Lookup(KString("zimbabwe")), 240);
    // The start of a name and a name with something added are both refused, although either may
    // share its hash with "Germany".
    EXPECT_EQ(index.Lookup(KString("Germ")), 0);
    EXPECT_EQ(index.Lookup(KString("Germany!")), 0);
    EXPECT_EQ(index.Lookup(KString("Atlantis")), 0);
}

TEST(KKeywordIndex, HashFollowsTheKeywordRule)
{
    // h = 1, then h ^= (i + 5) * c over the folded low bytes as signed bytes.
    EXPECT_EQ(KKeywordIndex<7>::Hash(KString(""), 4), 1u);
    EXPECT_EQ(KKeywordIndex<7>::Hash(KString("abc"), 0), 1u);
    EXPECT_EQ(KKeywordIndex<7>::Hash(KString("a"), 1), 1u ^ (5u * 97u));
    EXPECT_EQ(KKeywordIndex<7>::Hash(KString("A"), 1), KKeywordIndex<7>::Hash(KString("a"), 1));
    // Worked out: 5 * 97 = 485 and 1 ^ 485 = 484; then 6 * 98 = 588 and 484 ^ 588 = 936. "AbCd"
    // gives the same value because case is folded and k = 2 stops before the 'C'.
    uint32_t ab = static_cast<uint32_t>(1 ^ (5 * 'a') ^ (6 * 'b'));
    EXPECT_EQ(KKeywordIndex<7>::Hash(KString("AbCd"), 2), ab);
    EXPECT_EQ(KKeywordIndex<7>::Hash(KString("ab"), 9), ab);  // k beyond the length
    // A literal byte 0xE9 is sign-extended; its low byte read signed is -23.
    EXPECT_EQ(KKeywordIndex<7>::Hash(KString("\xE9"), 1), static_cast<uint32_t>(1 ^ (5 * -23)));
    // The same character in a string that is not a literal must hash alike, or a name would be
    // missed depending on how its text is stored. Here 5 * -23 = -115, and 1 ^ -115 gives
    // 0xFFFFFF8C.
    EXPECT_EQ(KKeywordIndex<7>::Hash(KString::FromChar(0x00E9), 1), static_cast<uint32_t>(1 ^ (5 * -23)));
    // Folding looks at the whole character: U+0141 keeps its low byte 'A' unfolded.
    EXPECT_EQ(KKeywordIndex<7>::Hash(KString::FromChar(0x0141), 1), 1u ^ (5u * 65u));
}

TEST(KKeywordIndex, HashLengthOneIsKeptWhenNoHomeSlotHoldsMoreThanTwoNames)
{
    // With k = 1 two of these names share a home slot and none holds three;
    // k = 2 would spread them perfectly, but the search stops at the first
    // length that keeps every slot at two names or fewer.
    const char* const colours[6] = {"red", "green", "blue", "cyan", "white", "navy"};
    // Counts the names per home slot for both lengths. With k = 1 the slots are red 1, green 4,
    // blue 5, cyan 2, white 0 and navy 5, so blue and navy collide. With k = 2 they are 5, 0, 3,
    // 2, 4 and 1, one name each.
    int occupancy1[6] = {};
    int occupancy2[6] = {};
    for (const char* n : colours)
    {
        ++occupancy1[KKeywordIndex<6>::Hash(KString(n), 1) % 6];
        ++occupancy2[KKeywordIndex<6>::Hash(KString(n), 2) % 6];
    }
    EXPECT_EQ(*std::max_element(occupancy1, occupancy1 + 6), 2);
    EXPECT_EQ(*std::max_element(occupancy2, occupancy2 + 6), 1);
    KKeywordIndex<6> index(colours);
    EXPECT_EQ(index.HashLength(), 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(index.Lookup(KString(colours[i])), i);

    // Names sharing their first five characters cannot be spread by
    // k = 1; a longer hash is chosen, and every name is still found.
    const char* const shared[4] = {"Mode 1", "Mode 2", "Mode 3", "Mode 4"};
    // For k = 1 to 5 the four names have the same hash and fill one slot. At k = 6 the last digit
    // adds 10 * 49 = 490, 500, 510 or 520, which leave 2, 0, 2 and 0 modulo 4. XOR with the common
    // part keeps these pairs, so two slots hold two names each and the length is accepted.
    KKeywordIndex<4> modes(shared);
    EXPECT_EQ(modes.HashLength(), 6);  // the first length that reaches the differing character
    EXPECT_EQ(KEnvelopeShapeIndex.HashLength(), 2);
    EXPECT_EQ(KLowPassSlopeIndex.HashLength(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(modes.Lookup(KString(shared[i])), i);
}

TEST(KKeywordIndex, DegenerateTables)
{
    // Empty names hash to 1 for any length, so the three always share slot 1 and no length can
    // spread them. The search must still end, and it settles on length 1.
    const char* const empties[3] = {"", "", ""};
    KKeywordIndex<3> index(empties);
    EXPECT_EQ(index.HashLength(), 1);
    EXPECT_EQ(index.Lookup(KString("x")), 0);
    const char* const one[1] = {"Only"};
    // Modulo 1 every text starts at slot 0. A hit and a miss both give 0 here, so these lines
    // mainly show that building and searching such a small table works.
    KKeywordIndex<1> single(one);
    EXPECT_EQ(single.Lookup(KString("only")), 0);
    EXPECT_EQ(single.Lookup(KString("other")), 0);
    // Duplicate names: one of them is found, and lookups still end.
    const char* const twice[3] = {"x", "y", "y"};
    // Equal names have equal hashes and sit on the same chain. Which one comes first is left open,
    // so the check accepts both positions.
    KKeywordIndex<3> dup(twice);
    int found = dup.Lookup(KString("Y"));
    EXPECT_TRUE(found == 1 || found == 2) << found;
    EXPECT_EQ(dup.Lookup(KString("z")), 0);
}

TEST(KKeywordIndex, FirstLookupsFromManyThreadsBuildOnce)
{
    // A fresh index is built by whichever thread comes first; every thread
    // must see the finished index (run under the thread sanitizer as well).
    for (int round = 0; round < 20; ++round)
    {
        // A new index in each round, because an index is built just once and later lookups would
        // no longer test the building.
        KKeywordIndex<241> index(Countries);
        // Holds the threads back until all six exist, so that their first lookups fall together;
        // without it the first thread could finish the index before the others start.
        std::atomic<bool> go{false};
        // The threads only count their errors here, and the main thread checks the sum after
        // joining them.
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        // t is captured by value because the loop goes on changing it while the threads run; the
        // index, the flag and the counter are shared by reference.
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([&, t] {
                while (!go.load())
                    std::this_thread::yield();
                // Steps of six divide the table without overlap: thread 0 takes 0, 6, ... 240,
                // which is 41 names, and the other five take 40 each, 241 in all.
                for (int i = t; i < 241; i += 6)
                    if (index.Lookup(KString(Countries[i])) != i)
                        ++wrong;
            });
        go = true;
        // Joining comes before the counter is read and before the index, the flag and the counter
        // go out of scope, since the threads hold references to them.
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(wrong.load(), 0);
    }
}
