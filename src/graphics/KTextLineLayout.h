#pragma once
// KTextLineLayout: breaks a text into lines inside a rectangle and places them. Begin measures
// every line (block height, widest line, line count), places the block vertically and the first
// line horizontally; the glyph runs then draw line by line and measure and place each further
// line by the same rules (MeasureLine, PlaceLine). Measuring callers read only the totals.
#include <cstdint>

#include "core/KString.h"

class KFont;

// What the layout reads: the text, the font, and the index of the next character to read.
struct KTextSource
{
    KString text;
    KFont* font = nullptr;
    int32_t nextIndex = 0;
};

struct KTextLineLayout
{
    // Layout flags.
    enum : uint8_t
    {
        AlignLeft = 0x00,
        AlignCenter = 0x01,
        AlignRight = 0x02,
        AlignJustify = 0x03,
        AlignMask = 0x03,
        BlockBottom = 0x04,
        BlockCenter = 0x08,
        SingleLine = 0x10,
    };

    // Measures the text in the rectangle (inclusive) and places the first line; the source's next
    // index is left at the first line's start. The source must outlive the record.
    static KTextLineLayout Begin(int32_t left, int32_t top, int32_t right, int32_t bottom, KTextSource* source,
                                 int flags);

    // Measures the line that starts at the source's next index (wrap mode) into the line fields;
    // the next index is left past the last character read.
    void MeasureLine();
    // The single line of the text from index 0: up to its first line feed, never cut.
    void MeasureSingleLine();
    // Places the measured line: pen x and y, justification, next line top and line start; the
    // source's next index goes back to the line's first character. Nothing for a line length 0.
    void PlaceLine();

    // The current line.
    int32_t penX = 0;
    int32_t penY = 0;  // the top of the line
    int32_t lineAscent = 0;
    int32_t lineWidth = 0;
    int32_t lineHeight = 0;
    int32_t charactersLeft = 0;  // characters still to draw
    int32_t lineLength = 0;      // characters consumed: the drawn ones and a break character
    bool endOfLineByBreak = false;
    bool endOfText = false;
    KTextSource* source = nullptr;
    // Justified lines: the extra after every character, and the remainder shared over the spaces.
    int32_t spacesLeft = 0;
    int32_t justificationRemainder = 0;
    int32_t justificationExtra = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t rectWidth = 0;
    int32_t rectHeight = 0;
    int32_t nextLineTop = 0;
    int32_t lineStart = 0;  // first character of the line after the current one
    // The whole block.
    int32_t textHeight = 0;
    int32_t widestLine = 0;
    int32_t lineCount = 0;
    int32_t lineIndex = 0;
    uint8_t flags = 0;
};
