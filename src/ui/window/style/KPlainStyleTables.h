#pragma once
// The plain style's look in numbers: the one source of its colours, metrics, sizes and fonts.
// The built-in style pack's definition is written from these tables at build time, and the plain
// style sets them in code before a definition is read, so both always agree.
#include <cstdint>

#include "ui/controls/KControlNames.h"
#include "ui/window/style/KStyleNames.h"

namespace KPlainStyleTables
{

using KColor = uint32_t;

constexpr KColor Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

// In KStdColor order: text, shape, highlight, light, dark, red, green, blue.
constexpr KColor Palette[KStdColorCount] = {Opaque(0x202020), Opaque(0xC8C8C8), Opaque(0x3875D7), Opaque(0xF0F0F0),
                                            Opaque(0x808080), Opaque(0xD03030), Opaque(0x30A030), Opaque(0x3050D0)};

// disabled, focused, highlighted, clicked
constexpr float StateFactors[4] = {0.5f, 1.0f, 1.0f, 1.0f};

constexpr int32_t MetricCount = 27;
// Metrics in table order, "deflayoutspace" .. "windowbordersizey".
constexpr int32_t Metrics[MetricCount] = {4, 2, 4, 2, 4,  2,  18, 14, 18, 14, 255, 128, 4, 4,
                                          2, 4, 4, 0, 16, 16, 16, 32, 32, 6,  6,   4,   4};

struct Size
{
    int32_t width;
    int32_t height;
};

struct TypeSizes
{
    int32_t type;
    Size minimal;
    Size preferred;
};

// Types 3 ("panel") to 21 ("menubar"); the types below have no size.
constexpr TypeSizes Sizes[] = {
    {KControlTypePanel, {12, 12}, {12, 12}},         {KControlTypeControl, {12, 12}, {12, 12}},
    {KControlTypeStatic, {12, 12}, {12, 16}},        {KControlTypeButton, {24, 20}, {80, 24}},
    {KControlTypeCaptionButton, {16, 16}, {16, 16}}, {KControlTypeCheckBox, {16, 16}, {80, 18}},
    {KControlTypeTracker, {32, 16}, {120, 20}},      {KControlTypeRotator, {24, 24}, {32, 32}},
    {KControlTypeKnob, {24, 24}, {40, 40}},          {KControlTypeHScrollBar, {32, 14}, {100, 14}},
    {KControlTypeVScrollBar, {14, 32}, {14, 100}},   {KControlTypeEdit, {24, 20}, {120, 22}},
    {KControlTypeSwitcher, {12, 12}, {12, 12}},      {KControlTypeProgressBar, {32, 12}, {120, 16}},
    {KControlTypeListBox, {40, 40}, {150, 120}},     {KControlTypeTreeControl, {40, 40}, {150, 120}},
    {KControlTypeTabSet, {40, 20}, {200, 24}},       {KControlTypeMenu, {40, 18}, {120, 18}},
    {KControlTypeMenuBar, {40, 20}, {200, 20}},
};

struct Font
{
    bool bold;
    bool italic;
    double height;
};

// normal, bold, italic, small, large1 .. large4
constexpr Font Fonts[KStdFontCount] = {{false, false, 12}, {true, false, 12},  {false, true, 12},  {false, false, 10},
                                       {false, false, 14}, {false, false, 16}, {false, false, 20}, {false, false, 24}};

// The family the fonts are loaded from.
constexpr const char* FontFamily = "DejaVu Sans";

// Flat and light: nothing inverts, no text shadows.
constexpr int8_t ContentInvert = -1;
constexpr uint8_t TextShadowAlpha = 0;

constexpr KColor MainColor0 = Palette[KStdColorHighlight];
constexpr KColor IconColor = Palette[KStdColorText];

}  // namespace KPlainStyleTables
