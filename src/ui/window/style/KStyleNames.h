#pragma once
// The style's standard objects by number: icons, bitmaps, cursors, fonts and colours. Style
// definitions and descriptions name them by the texts of plugin/KEnumValues (KEnumName and
// KEnumLookup); the font numbers also have the names that value editors show.
#include <cstdint>

#include "core/KString.h"
#include "plugin/KEnumValues.h"

enum KStdIcon : int32_t
{
    KStdIconLeft = 0,
    KStdIconRight = 1,
    KStdIconUp = 2,
    KStdIconDown = 3,
    KStdIconAdd = 4,
    KStdIconDelete = 5,
    KStdIconMoveUp = 6,
    KStdIconMoveDown = 7,
    KStdIconDuplicate = 8,
    KStdIconReport = 9,
    KStdIconList = 10,
    KStdIconEye = 11,
    KStdIconPlus = 12,
    KStdIconMinus = 13,
    KStdIconMul = 14,
    KStdIconDiv = 15,
    KStdIconClose = 16,
    KStdIconMaximize = 17,
    KStdIconUnmaximize = 18,
    KStdIconMinimize = 19,
    KStdIconHelp = 20,
    KStdIconCollapse = 21,
    KStdIconLoad = 22,
    KStdIconSave = 23,
    KStdIconSaveAs = 24,
    KStdIconDeleteFile = 25,
    KStdIconDirectory = 26,
    KStdIconDirectoryUp = 27,
    KStdIconCancel = 28,
    KStdIconOk = 29,
    KStdIconDefault = 30,
    KStdIconEnable = 31,
    KStdIconPencil = 32,
    KStdIconSelector = 33,
    KStdIconEraser = 34,
    KStdIconArrow = 35,
    KStdIconClipboardCopy = 36,
    KStdIconClipboardPaste = 37,
    KStdIconProcess = 38,
    KStdIconPlay = 39,
    KStdIconPause = 40,
    KStdIconZoomIn = 41,
    KStdIconZoomOut = 42,
    KStdIconZoomDefault = 43,
    KStdIconBullet1 = 44,
    KStdIconBullet2 = 45,
    KStdIconBullet3 = 46,
    KStdIconCheckBoxOff = 47,
    KStdIconCheckBoxOn = 48,
    KStdIconCheckBoxGrayed = 49,
    KStdIconWww = 50,
    KStdIconMail = 51,
    KStdIconPhone = 52,
    KStdIconCount = 53
};

enum KStdBitmap : int32_t
{
    KStdBitmapYes = 0,
    KStdBitmapNo = 1,
    KStdBitmapNotice = 2,
    KStdBitmapQuestion = 3,
    KStdBitmapExclamation = 4,
    KStdBitmapCount = 5
};

enum KStdCursor : int32_t
{
    KStdCursorArrow = 0,
    KStdCursorWait = 1,
    KStdCursorCross = 2,
    KStdCursorIBeam = 3,
    KStdCursorLink = 4,
    KStdCursorNo = 5,
    KStdCursorPen = 6,
    KStdCursorEraser = 7,
    KStdCursorSelection = 8,
    KStdCursorMove = 9,
    KStdCursorSize = 10,
    KStdCursorArrowUpDown = 11,
    KStdCursorArrowLeftRight = 12,
    KStdCursorHollow = 13,
    KStdCursorCount = 14
};

enum KStdFont : int32_t
{
    KStdFontNormal = 0,
    KStdFontBold = 1,
    KStdFontItalic = 2,
    KStdFontSmall = 3,
    KStdFontLarge1 = 4,
    KStdFontLarge2 = 5,
    KStdFontLarge3 = 6,
    KStdFontLarge4 = 7,
    KStdFontCount = 8
};

enum KStdColor : int32_t
{
    KStdColorText = 0,
    KStdColorShape = 1,
    KStdColorHighlight = 2,
    KStdColorLight = 3,
    KStdColorDark = 4,
    KStdColorRed = 5,
    KStdColorGreen = 6,
    KStdColorBlue = 7,
    KStdColorCount = 8
};

// "Normal", "Bold", "Italic", "Small", "Large 1" .. "Large 4"; the empty text outside 0..7.
KString KStdFontDisplayName(int32_t font);
