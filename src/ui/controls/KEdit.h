#pragma once
// KEdit: the text entry control. One line of text, or with the multi-line flag a scrolled block of
// lines wrapped at words or at the width, with a cursor, a selection, a character filter, a maximum
// length and an optional mask character for passwords; it paints the selection inverted and a
// blinking caret, edits on keys, characters and the mouse, copies and pastes through the clipboard
// and reports Enter through OnEnter. Positions are UTF-16 indices; a surrogate pair is always kept
// whole (the cursor never stands inside one, and no line is broken inside one). The multi-line
// mode (line layout, scroll bars, vertical keys) lives in KEditLines.cpp.
#include <cstdint>
#include <vector>

#include "core/KCharFilter.h"
#include "core/KEvent.h"
#include "core/KString.h"
#include "ui/controls/KControl.h"

class KDrawer;
class KFont;
class KScrollBar;
class KSystemEvent;

class KEdit : public KControl
{
public:
    // The edit's own flag bits.
    enum : uint8_t
    {
        EditWrapLines = 0x01,
        EditReadOnly = 0x02,
        EditMultiLine = 0x04,
        EditCenterText = 0x08,
        EditClipboard = 0x10,
    };
    static constexpr int32_t NoLimit = 2147483647;
    static constexpr int32_t BlinkPeriodMs = 200;

    // One line record of a multi-line edit: the line's first index and the number of units shown
    // on it (a line feed or the blank where a wrapped line was broken is not counted).
    struct Line
    {
        int32_t start;
        int32_t length;
        bool operator==(const Line&) const = default;
    };

    // [user-interface] keyboardButton asks for the "Key" button at the right; it is made only
    // while a keyboard button factory is installed.
    KEdit(KControl* parent, const KString& id, const KString& text, bool keyboardButton);
    ~KEdit() override;

    // ------------------------------------------------------------ slots
    // "wraplines", "readonly", "multiline", "centertext", "maxlength", "text", "cursorpos",
    // "showchar", "selectionstart", "selectionend", "filter".
    void LoadFromXml(KXMLItem* element) override;
    // Only the height: the rows times the font's line height.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // Horizontal for one line, both axes for a multi-line edit.
    int32_t GetStretchFlags() override;
    // [user-interface] The base layout, then the lines are laid out again for the new text
    // rectangle.
    void Layout() override;
    void Paint(KDrawer* drawer) override;
    void GetHelpText(KXMLItem* element) override;
    bool HasHelp() override;
    int32_t OnEvent(KSystemEvent& event) override;
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;
    void OnTimer() override;
    // "text", except for a masked edit, which keeps its text out of the state.
    bool SaveState(KXMLItem* element) override;
    void LoadState(KXMLItem* element) override;
    // The rectangle text is drawn and measured in, from the client rectangle.
    virtual KRect GetTextRect(const KRect& clientRect);

    // ------------------------------------------------------------ operations, [user-interface],
    // under the tree lock; none of them posts the change notification unless it says so.
    KString GetText() const;
    // An identical text changes nothing; otherwise stores a clean copy (NULs and lone surrogates
    // dropped, cut to the maximum length), clamps the cursor and clears the selection.
    void SetText(const KString& text);
    int32_t GetMaxLength() const { return maxLength_; }
    // Negative counts as 0; a longer text is cut (never inside a surrogate pair).
    void SetMaxLength(int32_t length);
    int32_t GetCursorPos() const { return cursor_; }
    void SetCursorPos(int32_t index);
    int32_t GetSelectionAnchor() const { return anchor_; }
    int32_t GetSelectionEnd() const { return selectionEnd_; }
    bool HasSelection() const { return selectionEnd_ >= 0; }
    // Stores both as given; GetSelectionRange clamps on reading.
    void SetSelection(int32_t anchor, int32_t end);
    void ClearSelection();
    void ExtendSelection();
    // first .. last inclusive, each clamped to at most length - 1; false without a selection.
    bool GetSelectionRange(int32_t& first, int32_t& last) const;
    const KCharFilter::Interface* GetFilter() const { return filter_; }
    void SetFilter(const KCharFilter::Interface* filter);
    char16_t GetMaskChar() const { return mask_; }
    void SetMaskChar(char16_t mask);
    const KString& GetHintText() const { return hint_; }
    void SetHintText(const KString& hint);
    bool IsReadOnly() const { return (editFlags_ & EditReadOnly) != 0; }
    void SetReadOnly(bool on);
    bool IsMultiLine() const { return (editFlags_ & EditMultiLine) != 0; }
    bool IsWrapLines() const { return (editFlags_ & EditWrapLines) != 0; }
    bool IsCenterText() const { return (editFlags_ & EditCenterText) != 0; }
    void SetCenterText(bool on);
    bool IsClipboardEnabled() const { return (editFlags_ & EditClipboard) != 0; }
    void SetClipboardEnabled(bool on);
    int32_t GetFirstVisible() const { return firstVisible_; }
    bool GetCaretPhase() const { return caretPhase_; }
    int32_t GetMinimumRows() const { return minimumRows_; }
    // The rows the minimal height leaves room for (at least 1).
    void SetMinimumRows(int32_t rows);

    void DeleteSelection();
    // Deletes the selection, inserts the character (a pair when the second unit is not 0) at the
    // cursor and posts the change notification. No check of the filter or the maximum length.
    void InsertChar(char16_t character, char16_t low = 0);
    // The selected real characters; a masked edit copies nothing. Clipboard errors go to the
    // error dialog and change nothing. True when the clipboard took the text.
    bool CopyToClipboard();
    void PasteFromClipboard();
    // The index under the point (control coordinates).
    int32_t PositionFromPoint(int32_t x, int32_t y);

    // ------------------------------------------------------------ the multi-line mode, [user-interface]
    // Switches the mode; a change rewraps and repaints, then the scroll bars follow (both hidden
    // for one line).
    void SetMultiLine(bool on);
    // Switches wrapping; a change rewraps and repaints a multi-line edit.
    void SetWrapLines(bool on);
    // The line records for the text rectangle: wrapped at the last blank that fits (or inside a
    // word wider than the width, never inside a surrogate pair), or split at line feeds only.
    // Nothing happens for one line; before the first layout the text is split at line feeds.
    void WrapLines();
    // Vertical bar over the lines (page = visible lines), horizontal bar over the widest line in
    // pixels while wrapping is off; the offsets take the bars' clamped positions.
    void UpdateScrollBars();
    // Scrolls the cursor's line (and without wrapping its column) into view.
    void EnsureCursorVisible();
    const std::vector<Line>& GetLines() const { return lines_; }
    // The line the index is shown on: the first whose end is at or after it.
    int32_t LineOfIndex(int32_t index) const;
    int32_t GetFirstVisibleLine() const { return firstVisibleLine_; }
    int32_t GetVisibleLines() const { return visibleLines_; }
    int32_t GetWidestLine() const { return widestLine_; }
    // Pixels scrolled off at the left of an unwrapped multi-line edit.
    int32_t GetHorizontalOffset() const { return horizontalOffset_; }
    KScrollBar* GetVerticalScrollBar() const { return verticalBar_; }
    KScrollBar* GetHorizontalScrollBar() const { return horizontalBar_; }

    // ------------------------------------------------------------ the keyboard button
    // Makes the "Key" button as a child of the edit (the on-screen keyboard's layer installs it);
    // the edit places it at its right and hides it while read-only.
    using KeyboardButtonFactory = KControl* (*)(KEdit& edit);
    // [host set-up] Installs the factory (null: no keyboard buttons); the previous one is returned.
    static KeyboardButtonFactory SetKeyboardButtonFactory(KeyboardButtonFactory factory);
    KControl* GetKeyboardButton() const { return keyButton_; }

    // The context menu's commands.
    enum ContextCommand : int32_t
    {
        CommandCopy = 0,
        CommandPaste = 1,
        CommandCut = 2,
        CommandClear = 3,
    };
    struct ContextItem
    {
        const char* text;
        int32_t command;
        bool enabled;
    };
    // The rows the context menu offers now ("Copy", "Paste", "Cut", "Clear").
    std::vector<ContextItem> GetContextItems() const;
    // A chosen row: copy, paste, cut (deleted, not copied) or clear; the last two notify.
    void OnContextMenuCommand(int32_t command);
    // What the right button's release hands the edit to (the menus live in a layer above the
    // controls); the builder shows a menu of the rows and reports the choice back.
    using ContextMenuBuilder = void (*)(KEdit& edit, const std::vector<ContextItem>& items);
    // [host set-up] Installs the builder (null: no context menu); the previous one is returned.
    static ContextMenuBuilder SetContextMenuBuilder(ContextMenuBuilder builder);
    // [user-interface] The new last context menu (owned); the previous one is deleted.
    void SetContextMenu(KControl* menu);
    KControl* GetContextMenu() const { return contextMenu_; }

    // Posted when Enter is pressed in a single-line edit.
    KEvent<KOnNotifyParams>& OnEnter() { return onEnter_; }

private:
    // ---- the multi-line mode (KEditLines.cpp)
    void SplitAtLineFeeds(KFont* font);
    void WrapToWidth(KFont* font, int32_t width);
    // Pixels of the units from..to of the text as the drawer advances them (control characters
    // other than the tab have none).
    int32_t Advance(KFont* font, int32_t from, int32_t to) const;
    // The units of the line from its start whose advances fit the width.
    int32_t FitOnLine(KFont* font, const Line& line, int32_t width) const;
    int32_t LinePositionFromPoint(KFont* font, const KRect& area, int32_t x, int32_t y) const;
    void PaintLines(KDrawer* drawer, KFont* font, const KRect& area, KColor colour);
    // Up, Down, Page Up, Page Down, Home, End and Enter of a multi-line edit; -1 for other keys.
    int32_t OnLineKeyDown(uint32_t key, bool shift);
    // To the same pixel column on the line lines away (negative: up).
    void MoveByLines(int32_t lines, bool shift);
    void OnScrollBarMoved(KOnNotifyParams* params);
    // A text change: rewraps a multi-line edit.
    void TextChanged();
    // The installed factory's button, or null.
    KControl* MakeKeyboardButton();
    void SetKeyButtonShown();

    KString DisplayText() const;
    KFont* Font(KDrawer* drawer);
    int32_t TextWidth(KFont* font, const KString& text, int32_t from, int32_t to);
    // The index moved out of a surrogate pair towards the start.
    int32_t Snap(int32_t index) const;
    int32_t PreviousIndex(int32_t index) const;
    int32_t NextIndex(int32_t index) const;
    int32_t WordLeft(int32_t index) const;
    int32_t WordRight(int32_t index) const;
    // A gesture's move: Shift extends the selection, otherwise it is cleared.
    void MoveCursor(int32_t index, bool extend);
    // The first visible index chosen so that the cursor shows in a width.
    void ScrollToCursor(KFont* font, int32_t width);
    void AfterUserEdit();
    // Typed text enters only where the filter, the maximum length and read-only allow.
    void TypeCharacter(char16_t character);
    bool FitsLength(int32_t units) const;
    int32_t OnKeyDown(const KSystemEvent& event);
    bool KeyUpConsumed(const KSystemEvent& event) const;
    void SelectWordAt(int32_t index);
    static bool IsWordChar(char16_t c);

    KString text_;
    KString hint_;
    int32_t cursor_ = 0;
    int32_t firstVisible_ = 0;
    int32_t anchor_ = 0;
    int32_t selectionEnd_ = -1;
    int32_t maxLength_ = NoLimit;
    int32_t minimumRows_ = 1;
    std::vector<Line> lines_;
    int32_t firstVisibleLine_ = 0;
    int32_t visibleLines_ = 1;
    int32_t widestLine_ = 0;
    int32_t horizontalOffset_ = 0;
    KScrollBar* verticalBar_ = nullptr;
    KScrollBar* horizontalBar_ = nullptr;
    KControl* keyButton_ = nullptr;
    const KCharFilter::Interface* filter_ = KCharFilter::AllFilter;
    char16_t mask_ = 0;
    // A high surrogate typed and waiting for its low half.
    char16_t pendingHigh_ = 0;
    uint8_t editFlags_ = EditWrapLines | EditClipboard;
    bool caretPhase_ = false;
    KEvent<KOnNotifyParams> onEnter_;
    KControl* contextMenu_ = nullptr;
};
