#pragma once
// A read-only view of a text that grows at its end, such as a run's trace or
// a child's output. The text is kept as UTF-8 bytes with the start of each
// line, and only the lines in sight are measured and drawn: appending costs
// what is appended however long the text already is, where a rich-text
// control lays every line out again and took seconds over a few megabytes.
// Lines are not wrapped to the width (a horizontal bar shows long ones);
// a line longer than kLineBytes is shown on as many rows as it needs.
// The user selects with the mouse (a double click takes a word), copies
// with Ctrl+C, Ctrl+Insert or the context menu and selects all with Ctrl+A.
#include "framework/core/GuardedPtr.h"

#include <wx/scrolwin.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class wxDC;

namespace vorn::gui::wx {

class MenuPopup;

class LogTextView : public wxScrolledCanvas, public GuardedObject {
public:
    LogTextView(wxWindow* parent, long style = 0, const wxString& name = "text");

    // '\n' ends a line; text after the last one starts the line the next
    // append continues.
    void appendText(const wxString& text);
    // The characters [from, from + count) of text.
    void appendText(const wxString& text, std::size_t from, std::size_t count);
    // When the text ends with the whole line `line` and its '\n', that line
    // becomes `replacement` (also ended by a '\n'), as a count kept up to
    // date is rewritten in place; false, and nothing changed, otherwise.
    bool replaceLastLine(const wxString& line, const wxString& replacement);
    void clear();

    // The whole text as appended (what the bound left in).
    wxString GetValue() const;
    // UTF-8 bytes held.
    std::size_t byteLength() const { return m_text.size(); }
    // Rows shown: lines, with a long line on several; the last row is the
    // open line, empty after a '\n'.
    int rowCount() const { return int(m_rowStarts.size()); }
    wxString rowText(int row) const;

    // At most this many bytes or rows are kept (0: no bound); past either
    // the oldest lines go, a quarter of the bound at a time, so that a
    // child that never stops writing cannot take the memory.
    void setBound(std::size_t maxBytes, std::size_t maxRows);
    // The line that stands first in place of the lines that went, given
    // how many characters went since the last clear; none without it.
    void setDroppedNote(std::function<wxString(std::size_t characters)> note) { m_note = std::move(note); }
    // Characters that went since the last clear.
    std::size_t droppedCharacters() const { return m_droppedCharacters; }

    // Scrolls so that the last row is in sight.
    void showEnd();
    bool isEndVisible() const;
    int firstVisibleRow() const;
    int rowsInSight() const;

    // ---- selection ----
    struct Position {
        int row = 0;
        int column = 0;  // characters from the row's start
        bool operator==(const Position&) const = default;
        bool operator<(const Position& other) const {
            return row != other.row ? row < other.row : column < other.column;
        }
    };
    bool hasSelection() const { return !(m_anchor == m_caret); }
    void selectAll();
    void select(Position from, Position to);
    wxString selectedText() const;
    // The selection to the clipboard; false when none or the clipboard
    // could not be opened.
    bool copy();
    // The position under a point of the client area.
    Position hitTest(const wxPoint& point) const;
    // The client point where the character at a position starts.
    wxPoint pointOf(Position position) const;
    // The whole text of the row under a client point when the view cuts
    // it at either side (its tool tip while the pointer rests there);
    // empty when the row shows whole.
    wxString cutRowTextAt(const wxPoint& point) const;

    int rowHeight() const { return m_rowHeight; }
    // Copy (while there is a selection) and Select All.
    std::unique_ptr<MenuPopup> makeContextMenu();

    bool SetFont(const wxFont& font) override;
    bool AcceptsFocus() const override { return true; }

    // The most bytes one row holds.
    static constexpr std::size_t kLineBytes = 4096;

private:
    void measureFont();
    void addRows(std::size_t from);
    // True when lines went.
    bool trim();
    void updateExtent();
    std::string_view rowBytes(int row) const;
    Position ordered(bool first) const;
    void onPaint(wxPaintEvent& event);
    void drawRow(wxDC& dc, int row, int y, int x0);
    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onKey(wxKeyEvent& event);
    void onCharHook(wxKeyEvent& event);
    bool handleCommandKey(const wxKeyEvent& event);
    void onContextMenu(wxContextMenuEvent& event);
    void onSysColourChanged(wxSysColourChangedEvent& event);
    void applyColours();
    void scrollRows(int delta);
    void selectWordAt(Position position);

    std::string m_text;
    std::vector<std::size_t> m_rowStarts{0};
    std::size_t m_maxBytes = 0;
    std::size_t m_maxRows = 0;
    std::size_t m_droppedCharacters = 0;
    // The note's bytes at the start of the text.
    std::size_t m_noteBytes = 0;
    std::function<wxString(std::size_t)> m_note;
    std::size_t m_longestRow = 0;  // bytes
    int m_widestSeen = 0;          // pixels, of the rows drawn so far
    int m_rowHeight = 1;
    int m_charWidth = 1;
    Position m_anchor;
    Position m_caret;
    bool m_selecting = false;
};

}  // namespace vorn::gui::wx
