/*
 * Defines the name table and the keyword index of twenty types, and instantiates KValueEnum for
 * each of them. A name's position in its table is its index, and the keyword index built over the
 * same table serves the opposite way, from a name to that position. Both are constant data, with
 * no state that changes between calls shown here. A type therefore appears three times, as table,
 * index and instantiation, and its number of names is written in the first two, so a new name or
 * type means changing these places together.
 */
#include "plugin/KEnumValues.h"

// The name tables, in index order, and their keyword indexes.

const char* const KEnumNames<KStdIcon>::Names[53] = {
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

// The compiler checks a written-out bound one way only: a sixth string here would not compile, but
// with four strings Names[4] would silently be a null pointer. Count the strings whenever a bound
// in these tables changes.
const char* const KEnumNames<KStdBitmap>::Names[5] = {
    "yes", "no", "notice", "question", "exclamation",
};

// Names repeat between tables, so neither a name nor an index means anything without its type:
// "no" is 5 here, 1 among the bitmaps and 4 among the modal values, while "arrow" is 0 here and 35
// among the icons. Within one table a name must stay unique, or it would stand for two indexes.
const char* const KEnumNames<KStdCursor>::Names[14] = {
    "arrow",  "wait",      "cross", "ibeam", "link",    "no",      "pen",
    "eraser", "selection", "move",  "size",  "arrowud", "arrowlr", "hollow",
};

// The large fonts are consecutive, from "large1" at 4 to "large4" at 7; a name put in before them
// would move all four.
const char* const KEnumNames<KStdFont>::Names[8] = {
    "normal", "bold", "italic", "small", "large1", "large2", "large3", "large4",
};

// The three hues close the table at 5, 6 and 7. A further name belongs after them, so that the
// existing indexes keep their meaning.
const char* const KEnumNames<KStdColor>::Names[8] = {
    "text", "shape", "highlight", "light", "dark", "red", "green", "blue",
};

// "Center" is 1 here and in the vertical table, but 0 and 2 read "Left" and "Right" here, "Top"
// and "Bottom" there. An index taken from the wrong one of the two still finds a name, just not
// the intended one.
const char* const KEnumNames<KHorizontalObjectLayout>::Names[3] = {
    "Left",
    "Center",
    "Right",
};

const char* const KEnumNames<KVerticalObjectLayout>::Names[3] = {
    "Top",
    "Center",
    "Bottom",
};

// Index 0 is "Default" and index 1 is "C"; the languages proper start at 2 with "Abkhazian", and
// "English" is 31. The list is alphabetical only up to "Zulu" at 140: "Nynorsk" follows at 141. Do
// not sort it in, since everything from its new place onwards would move up by one.
const char* const KEnumNames<KEnumTag::LocaleLanguage>::Names[142] = {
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

// "Default" is 0 here too, and the countries run from "Afghanistan" at 1 to "Zimbabwe" at 240. The
// order is not that of the spellings: the two Congo entries stand at 49 and 50, before
// "CookIslands" at 51, and "IvoryCoast" is 53, between "CostaRica" and "Croatia". Sorting the
// strings would therefore give many countries another index. "Fiji", "Nauru" and "Tonga" are also
// languages, with other indexes there.
const char* const KEnumNames<KEnumTag::LocaleCountry>::Names[241] = {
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

// Ordered from least to most urgent, with "Normal" in the middle at index 3. These are positions
// in the table, not priority numbers of the operating system.
const char* const KEnumNames<KThread::Priority>::Names[7] = {
    "Idle", "Lowest", "Low", "Normal", "High", "Highest", "Critical",
};

// The position counts across the rows: the first row holds 0 to 7, so "checkbox" is 8, "edit" is
// 14 and "menubar" is 21.
const char* const KEnumNames<KControlType>::Names[22] = {
    "empty",       "nobackground", "window",      "panel",  "control",    "static",     "button", "captionbutton",
    "checkbox",    "tracker",      "rotator",     "knob",   "hscrollbar", "vscrollbar", "edit",   "switcher",
    "progressbar", "listbox",      "treecontrol", "tabset", "menu",       "menubar",
};

// "none" takes index 0, so "normal" is 2 here although it is 0 in the font table.
const char* const KEnumNames<KCaptionType>::Names[4] = {
    "none",
    "small",
    "normal",
    "large",
};

// "none" at 0 leaves the answers 1 to 4. They are not in the order of the bitmap table: "yes" and
// "no" are 3 and 4 here, but 0 and 1 there.
const char* const KEnumNames<KModalValue>::Names[5] = {
    "none", "ok", "cancel", "yes", "no",
};

// Three states, not a boolean: "grayed" is 2. The icons "checkboxoff", "checkboxon" and
// "checkboxgrayed" follow the same order from 47, so the icon for a state has the index 47 +
// state, for example 49 for "grayed".
const char* const KEnumNames<KCheckBoxState>::Names[3] = {
    "off",
    "on",
    "grayed",
};

// From here on several tables hold phrases with spaces and capitals. The whole phrase is the
// keyword the index is built on, so rewording one also changes the name that has to be looked up.
const char* const KEnumNames<KEnumTag::RangeMode>::Names[5] = {
    "Up and down", "Full range", "Up only", "Down only", "Interval",
};

// Each "(all octaves)" entry directly follows its plain form: "On/Off" is 2 and 3, "Switch" is 4
// and 5. The plain names are beginnings of the longer ones, so only a full comparison tells them
// apart.
const char* const KEnumNames<KEnumTag::NoteControllerMode>::Names[6] = {
    "Linear", "Logarithmic", "On/Off", "On/Off (all octaves)", "Switch", "Switch (all octaves)",
};

// "Switch" is 1 here but 4 among the note controller modes.
const char* const KEnumNames<KEnumTag::MultiParameterMode>::Names[4] = {
    "Normal",
    "Switch",
    "Trigger",
    "Banks",
};

// Index 0 is "Percents" and index 1 "By first parameter"; swapping the two strings would exchange
// the meaning of an index.
const char* const KEnumNames<KEnumTag::MultiParameterValueMode>::Names[2] = {
    "Percents",
    "By first parameter",
};

// "Mix" at 2 and "Left and right" at 3 are separate choices, and "Left" at 0 is the beginning of
// the latter.
const char* const KEnumNames<KSpectralAnalyzerChannelMode>::Names[4] = {
    "Left",
    "Right",
    "Mix",
    "Left and right",
};

// "Hamming" at 1 and "Hann" at 2 are different windows with similar names; keep both the spelling
// and the order.
const char* const KEnumNames<KSignalWindowType>::Names[9] = {
    "Rectangular", "Hamming", "Hann", "Blackman", "Cosine", "Lanczos", "Bartlett", "Gauss", "Kaiser",
};

// With constinit the compiler rejects an index that would need code to run at start-up. The
// indexes thus have their initial value before constructors of static objects in other source
// files run, whatever the order of those. The number in the type repeats the bound of the table
// and has to change with it.
constinit const KKeywordIndex<53> KEnumNames<KStdIcon>::Index(KEnumNames<KStdIcon>::Names);
constinit const KKeywordIndex<5> KEnumNames<KStdBitmap>::Index(KEnumNames<KStdBitmap>::Names);
constinit const KKeywordIndex<14> KEnumNames<KStdCursor>::Index(KEnumNames<KStdCursor>::Names);
constinit const KKeywordIndex<8> KEnumNames<KStdFont>::Index(KEnumNames<KStdFont>::Names);
constinit const KKeywordIndex<8> KEnumNames<KStdColor>::Index(KEnumNames<KStdColor>::Names);
constinit const KKeywordIndex<3> KEnumNames<KHorizontalObjectLayout>::Index(KEnumNames<KHorizontalObjectLayout>::Names);
constinit const KKeywordIndex<3> KEnumNames<KVerticalObjectLayout>::Index(KEnumNames<KVerticalObjectLayout>::Names);
// The type and both KEnumNames arguments must name the same key. The lengths help to catch a
// mix-up only where they differ, as 142 and 241 do; the two layout tables both have 3.
constinit const KKeywordIndex<142>
    KEnumNames<KEnumTag::LocaleLanguage>::Index(KEnumNames<KEnumTag::LocaleLanguage>::Names);
constinit const KKeywordIndex<241>
    KEnumNames<KEnumTag::LocaleCountry>::Index(KEnumNames<KEnumTag::LocaleCountry>::Names);
constinit const KKeywordIndex<7> KEnumNames<KThread::Priority>::Index(KEnumNames<KThread::Priority>::Names);
constinit const KKeywordIndex<22> KEnumNames<KControlType>::Index(KEnumNames<KControlType>::Names);
constinit const KKeywordIndex<4> KEnumNames<KCaptionType>::Index(KEnumNames<KCaptionType>::Names);
constinit const KKeywordIndex<5> KEnumNames<KModalValue>::Index(KEnumNames<KModalValue>::Names);
constinit const KKeywordIndex<3> KEnumNames<KCheckBoxState>::Index(KEnumNames<KCheckBoxState>::Names);
constinit const KKeywordIndex<5> KEnumNames<KEnumTag::RangeMode>::Index(KEnumNames<KEnumTag::RangeMode>::Names);
constinit const KKeywordIndex<6>
    KEnumNames<KEnumTag::NoteControllerMode>::Index(KEnumNames<KEnumTag::NoteControllerMode>::Names);
constinit const KKeywordIndex<4>
    KEnumNames<KEnumTag::MultiParameterMode>::Index(KEnumNames<KEnumTag::MultiParameterMode>::Names);
constinit const KKeywordIndex<2>
    KEnumNames<KEnumTag::MultiParameterValueMode>::Index(KEnumNames<KEnumTag::MultiParameterValueMode>::Names);
constinit const KKeywordIndex<4>
    KEnumNames<KSpectralAnalyzerChannelMode>::Index(KEnumNames<KSpectralAnalyzerChannelMode>::Names);
constinit const KKeywordIndex<9> KEnumNames<KSignalWindowType>::Index(KEnumNames<KSignalWindowType>::Names);

// An explicit instantiation generates the members of the class template here, used or not, so a
// member that does not compile for one of these types shows up in this file. A program may hold
// only one such definition per type: do not repeat a line in another source file.
template class KValueEnum<KStdIcon>;
template class KValueEnum<KStdBitmap>;
template class KValueEnum<KStdCursor>;
template class KValueEnum<KStdFont>;
template class KValueEnum<KStdColor>;
template class KValueEnum<KHorizontalObjectLayout>;
template class KValueEnum<KVerticalObjectLayout>;
// The KEnumTag arguments are types that serve as keys: the tag selects the KEnumNames
// specialisation, and with it the table and the index.
template class KValueEnum<KEnumTag::LocaleLanguage>;
template class KValueEnum<KEnumTag::LocaleCountry>;
template class KValueEnum<KThread::Priority>;
template class KValueEnum<KControlType>;
template class KValueEnum<KCaptionType>;
template class KValueEnum<KModalValue>;
template class KValueEnum<KCheckBoxState>;
template class KValueEnum<KEnumTag::RangeMode>;
template class KValueEnum<KEnumTag::NoteControllerMode>;
template class KValueEnum<KEnumTag::MultiParameterMode>;
template class KValueEnum<KEnumTag::MultiParameterValueMode>;
template class KValueEnum<KSpectralAnalyzerChannelMode>;
template class KValueEnum<KSignalWindowType>;
