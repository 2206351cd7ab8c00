#include "framework/gui/controls/LogTextView.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/Panel.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/menu.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vorn::gui::wx {

namespace {

// Text as UTF-8, appended to out. Code points that are no characters
// (surrogates, beyond U+10FFFF) become U+FFFD, so the text held is always
// valid UTF-8.
void appendAsUtf8(std::string& out, const wchar_t* text, std::size_t count) {
    const std::size_t old = out.size();
    out.resize(old + count);
    char* ascii = out.data() + old;
    std::size_t i = 0;
    // Runs of ASCII, the usual output of a program, sixteen at a time.
    while (i + 16 <= count) {
        uint32_t any = 0;
        for (std::size_t k = 0; k < 16; ++k) any |= static_cast<uint32_t>(text[i + k]);
        if (any >= 0x80) break;
        for (std::size_t k = 0; k < 16; ++k) ascii[i + k] = static_cast<char>(text[i + k]);
        i += 16;
    }
    while (i < count && static_cast<uint32_t>(text[i]) < 0x80) {
        ascii[i] = static_cast<char>(text[i]);
        ++i;
    }
    if (i == count) return;
    out.resize(old + i);
    for (; i < count; ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool isWordChar(wxUniChar c) { return wxIsalnum(c) || c == '_'; }

}  // namespace

LogTextView::LogTextView(wxWindow* parent, long style, const wxString& name)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       adjustBorderForThemeDefault(style) | wxHSCROLL | wxVSCROLL, name) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // GTK's overlay bars fade out while the pointer is elsewhere, and a row
    // cut at the edge then looks like the whole line; a bar of its own stays
    // in sight whenever a row is wider than the view.
    if (GtkWidget* widget = GetHandle(); widget && GTK_IS_SCROLLED_WINDOW(widget))
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
    measureFont();
    applyColours();
    Bind(wxEVT_PAINT, &LogTextView::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &LogTextView::onMouse, this);
    Bind(wxEVT_LEFT_UP, &LogTextView::onMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &LogTextView::onMouse, this);
    Bind(wxEVT_MOTION, &LogTextView::onMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &LogTextView::onCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &LogTextView::onKey, this);
    Bind(wxEVT_CHAR_HOOK, &LogTextView::onCharHook, this);
    Bind(wxEVT_CONTEXT_MENU, &LogTextView::onContextMenu, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &LogTextView::onSysColourChanged, this);
    updateExtent();
}

bool LogTextView::SetFont(const wxFont& font) {
    if (!wxScrolledCanvas::SetFont(font)) return false;
    measureFont();
    m_widestSeen = 0;
    updateExtent();
    Refresh();
    return true;
}

void LogTextView::measureFont() {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    m_rowHeight = std::max(1, dc.GetCharHeight());
    m_charWidth = std::max(1, dc.GetCharWidth());
    SetScrollRate(m_charWidth, m_rowHeight);
    // Six rows, as the rich-text field asks for.
    SetMinSize(wxSize(-1, 6 * m_rowHeight));
}

void LogTextView::applyColours() {
    SetBackgroundColour(themeColour(5));
    SetForegroundColour(themeColour(8));
}

void LogTextView::onSysColourChanged(wxSysColourChangedEvent& event) {
    event.Skip();
    applyColours();
    Refresh();
}

// ---- the text ----------------------------------------------------------------------------------

void LogTextView::appendText(const wxString& text) { appendText(text, 0, text.length()); }

void LogTextView::appendText(const wxString& text, std::size_t from, std::size_t count) {
    if (from >= text.length()) return;
    count = std::min(count, text.length() - from);
    if (count == 0) return;
    const std::size_t start = m_text.size();
    appendAsUtf8(m_text, text.wc_str() + from, count);
    addRows(start);
    trim();
    updateExtent();
    Refresh(false);
}

bool LogTextView::replaceLastLine(const wxString& line, const wxString& replacement) {
    std::string old;
    appendAsUtf8(old, line.wc_str(), line.length());
    old.push_back('\n');
    if (old.find('\n') + 1 != old.size() || m_text.size() < old.size()) return false;
    const std::size_t start = m_text.size() - old.size();
    if (start < m_noteBytes || (start > 0 && m_text[start - 1] != '\n')) return false;
    if (m_text.compare(start, old.size(), old) != 0) return false;
    m_text.resize(start);
    while (m_rowStarts.size() > 1 && m_rowStarts.back() > start) m_rowStarts.pop_back();
    const int last = rowCount() - 1;
    for (Position* p : {&m_anchor, &m_caret})
        if (p->row > last) *p = Position{last, 0};
    appendText(replacement + '\n');
    return true;
}

void LogTextView::addRows(std::size_t from) {
    const char* base = m_text.data();
    const std::size_t end = m_text.size();
    std::size_t rowStart = m_rowStarts.back();
    std::size_t at = from;
    for (;;) {
        const void* found = at < end ? std::memchr(base + at, '\n', end - at) : nullptr;
        const std::size_t lineEnd = found ? std::size_t(static_cast<const char*>(found) - base) : end;
        // A long line goes on as many rows as it needs, each cut before a
        // character, never inside one.
        while (lineEnd - rowStart > kLineBytes) {
            std::size_t cut = rowStart + kLineBytes;
            while (cut > rowStart + 1 && isContinuation(base[cut])) --cut;
            m_longestRow = std::max(m_longestRow, cut - rowStart);
            m_rowStarts.push_back(cut);
            rowStart = cut;
        }
        m_longestRow = std::max(m_longestRow, lineEnd - rowStart);
        if (!found) break;
        rowStart = lineEnd + 1;
        m_rowStarts.push_back(rowStart);
        at = rowStart;
    }
}

void LogTextView::setBound(std::size_t maxBytes, std::size_t maxRows) {
    m_maxBytes = maxBytes;
    m_maxRows = maxRows;
    if (trim()) {
        updateExtent();
        Refresh(false);
    }
}

bool LogTextView::trim() {
    const std::size_t rows = m_rowStarts.size();
    const bool overBytes = m_maxBytes > 0 && m_text.size() > m_maxBytes;
    const bool overRows = m_maxRows > 0 && rows > m_maxRows;
    if (!overBytes && !overRows) return false;
    // Down to three quarters of the bound, so that the front moves once per
    // quarter of the bound appended, not once per append.
    std::size_t first = 0;
    if (m_maxRows > 0 && rows > m_maxRows - m_maxRows / 4) first = rows - (m_maxRows - m_maxRows / 4);
    if (m_maxBytes > 0) {
        const std::size_t keep = m_maxBytes - m_maxBytes / 4;
        if (m_text.size() > keep) {
            const auto at = std::lower_bound(m_rowStarts.begin(), m_rowStarts.end(), m_text.size() - keep);
            first = std::max(first, std::size_t(at - m_rowStarts.begin()));
        }
    }
    first = std::min(first, rows - 1);
    if (first == 0) return false;
    // Whole lines go: the first row kept starts a line where one does (a
    // single line longer than the bound is cut at a row).
    std::size_t line = first;
    while (line + 1 < rows && m_text[m_rowStarts[line] - 1] != '\n') ++line;
    if (m_text[m_rowStarts[line] - 1] == '\n') first = line;
    const std::size_t drop = m_rowStarts[first];
    const int firstShown = firstVisibleRow();
    if (drop > m_noteBytes)
        m_droppedCharacters += std::size_t(std::count_if(m_text.begin() + std::ptrdiff_t(m_noteBytes),
                                                         m_text.begin() + std::ptrdiff_t(drop),
                                                         [](char byte) { return !isContinuation(byte); }));
    std::string note;
    if (m_note) {
        const wxString line = m_note(m_droppedCharacters);
        appendAsUtf8(note, line.wc_str(), line.length());
        note.push_back('\n');
    }
    m_text.replace(0, drop, note);
    m_rowStarts.erase(m_rowStarts.begin(), m_rowStarts.begin() + std::ptrdiff_t(first));
    for (std::size_t& start : m_rowStarts) start = start - drop + note.size();
    const int noteRows = note.empty() ? 0 : 1;
    if (noteRows) m_rowStarts.insert(m_rowStarts.begin(), 0);
    m_noteBytes = note.size();
    m_longestRow = 0;
    for (std::size_t row = 0; row < m_rowStarts.size(); ++row) m_longestRow = std::max(m_longestRow, rowBytes(int(row)).size());
    const int gone = int(first) - noteRows;
    const auto shift = [&](Position& p) {
        if (p.row < int(first))
            p = Position();
        else
            p.row -= gone;
    };
    shift(m_anchor);
    shift(m_caret);
    // The rows in sight stay in sight.
    Scroll(-1, std::max(0, firstShown - gone));
    return true;
}

void LogTextView::clear() {
    m_text.clear();
    m_rowStarts.assign(1, 0);
    m_droppedCharacters = 0;
    m_noteBytes = 0;
    m_longestRow = 0;
    m_widestSeen = 0;
    m_anchor = m_caret = Position();
    Scroll(0, 0);
    updateExtent();
    Refresh(false);
}

wxString LogTextView::GetValue() const { return wxString::FromUTF8(m_text.data(), m_text.size()); }

std::string_view LogTextView::rowBytes(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    const std::size_t start = m_rowStarts[std::size_t(row)];
    std::size_t end = std::size_t(row) + 1 < m_rowStarts.size() ? m_rowStarts[std::size_t(row) + 1] : m_text.size();
    if (end > start && m_text[end - 1] == '\n') --end;
    return std::string_view(m_text.data() + start, end - start);
}

wxString LogTextView::rowText(int row) const {
    const std::string_view bytes = rowBytes(row);
    return wxString::FromUTF8(bytes.data(), bytes.size());
}

void LogTextView::updateExtent() {
    // Only the rows drawn are measured; the longest row in bytes at the
    // font's mean width stands for the rest.
    const int width = std::max(m_widestSeen, int(std::min<std::size_t>(m_longestRow, 1u << 20)) * m_charWidth) +
                      2 * m_charWidth;
    SetVirtualSize(width, rowCount() * m_rowHeight);
}

// ---- scrolling ---------------------------------------------------------------------------------

int LogTextView::firstVisibleRow() const { return GetViewStart().y; }

int LogTextView::rowsInSight() const { return std::max(1, GetClientSize().y / m_rowHeight); }

bool LogTextView::isEndVisible() const { return firstVisibleRow() + rowsInSight() >= rowCount(); }

void LogTextView::showEnd() { Scroll(-1, std::max(0, rowCount() - rowsInSight())); }

void LogTextView::scrollRows(int delta) {
    const int last = std::max(0, rowCount() - rowsInSight());
    Scroll(-1, std::clamp(firstVisibleRow() + delta, 0, last));
}

// ---- painting ----------------------------------------------------------------------------------

void LogTextView::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Drawn in client coordinates: the view's origin would pass the range
    // the drawing library takes once a long log is scrolled far enough.
    int unitX = 1, unitY = 1;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    const int x0 = -GetViewStart().x * unitX;
    const wxRect update = GetUpdateRegion().GetBox();
    const int first = firstVisibleRow();
    const int from = first + std::max(0, update.y) / m_rowHeight;
    const int to = std::min(rowCount(), first + (update.GetBottom() + m_rowHeight) / m_rowHeight + 1);
    const int widest = m_widestSeen;
    for (int row = from; row < to; ++row) drawRow(dc, row, (row - first) * m_rowHeight, x0);
    if (m_widestSeen > widest) {
        // Not while painting: the bars' change repaints.
        GuardedPtr<LogTextView> self(this);
        CallAfter([self] {
            if (LogTextView* view = self.get()) view->updateExtent();
        });
    }
}

void LogTextView::drawRow(wxDC& dc, int row, int y, int x0) {
    const wxString text = rowText(row);
    if (!text.empty()) {
        dc.SetTextForeground(GetForegroundColour());
        dc.DrawText(text, x0, y);
        m_widestSeen = std::max(m_widestSeen, dc.GetTextExtent(text).x);
    }
    if (!hasSelection()) return;
    const Position first = ordered(true);
    const Position last = ordered(false);
    if (row < first.row || row > last.row) return;
    const int begin = row == first.row ? std::min(first.column, int(text.length())) : 0;
    const int end = row == last.row ? std::min(last.column, int(text.length())) : int(text.length());
    wxArrayInt widths;
    if (!text.empty()) dc.GetPartialTextExtents(text, widths);
    const auto xOf = [&](int column) { return column <= 0 || widths.empty() ? 0 : widths[std::size_t(column) - 1]; };
    int left = xOf(begin);
    int right = xOf(end);
    // A selected line end shows as a little room after the text.
    if (row < last.row && row + 1 < rowCount() && m_text[m_rowStarts[std::size_t(row) + 1] - 1] == '\n')
        right += m_charWidth / 2 + 1;
    if (right <= left) return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(themeColour(13)));
    dc.DrawRectangle(x0 + left, y, right - left, m_rowHeight);
    if (end > begin) {
        dc.SetTextForeground(themeColour(14));
        dc.DrawText(text.Mid(std::size_t(begin), std::size_t(end - begin)), x0 + left, y);
    }
}

// ---- selection ---------------------------------------------------------------------------------

LogTextView::Position LogTextView::ordered(bool first) const {
    const bool anchorFirst = m_anchor < m_caret;
    return (anchorFirst == first) ? m_anchor : m_caret;
}

void LogTextView::select(Position from, Position to) {
    const auto clampTo = [&](Position p) {
        p.row = std::clamp(p.row, 0, rowCount() - 1);
        p.column = std::clamp(p.column, 0, int(rowText(p.row).length()));
        return p;
    };
    m_anchor = clampTo(from);
    m_caret = clampTo(to);
    Refresh(false);
}

void LogTextView::selectAll() {
    const int last = rowCount() - 1;
    select(Position(), Position{last, int(rowText(last).length())});
}

wxString LogTextView::selectedText() const {
    if (!hasSelection()) return wxString();
    const Position first = ordered(true);
    const Position last = ordered(false);
    std::string bytes;
    for (int row = first.row; row <= last.row; ++row) {
        const wxString text = rowText(row);
        const std::size_t begin = row == first.row ? std::size_t(first.column) : 0;
        const std::size_t end = row == last.row ? std::size_t(last.column) : text.length();
        if (end > begin) {
            const wxString part = text.Mid(begin, end - begin);
            appendAsUtf8(bytes, part.wc_str(), part.length());
        }
        // A row that a long line went on to ends without a line end.
        if (row < last.row && m_text[m_rowStarts[std::size_t(row) + 1] - 1] == '\n') bytes.push_back('\n');
    }
    return wxString::FromUTF8(bytes.data(), bytes.size());
}

bool LogTextView::copy() {
    if (!hasSelection()) return false;
    wxClipboardLocker locker;
    if (!locker) return false;
    return wxTheClipboard->SetData(new wxTextDataObject(selectedText()));
}

LogTextView::Position LogTextView::hitTest(const wxPoint& point) const {
    int unitX = 1, unitY = 1;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    Position at;
    const int offset = point.y >= 0 ? point.y / m_rowHeight : -1 - (-point.y - 1) / m_rowHeight;
    at.row = std::clamp(firstVisibleRow() + offset, 0, rowCount() - 1);
    const wxString text = rowText(at.row);
    const int x = point.x + GetViewStart().x * unitX;
    if (text.empty() || x <= 0) return at;
    wxClientDC dc(const_cast<LogTextView*>(this));
    dc.SetFont(GetFont());
    wxArrayInt widths;
    dc.GetPartialTextExtents(text, widths);
    // The column whose character's middle lies past the point.
    int column = 0;
    while (column < int(widths.size())) {
        const int left = column == 0 ? 0 : widths[std::size_t(column) - 1];
        if (x < (left + widths[std::size_t(column)] + 1) / 2) break;
        ++column;
    }
    at.column = column;
    return at;
}

wxPoint LogTextView::pointOf(Position position) const {
    int unitX = 1, unitY = 1;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    const wxString text = rowText(position.row);
    int x = 0;
    if (position.column > 0 && !text.empty()) {
        wxClientDC dc(const_cast<LogTextView*>(this));
        dc.SetFont(GetFont());
        x = dc.GetTextExtent(text.Left(std::size_t(position.column))).x;
    }
    return wxPoint(x - GetViewStart().x * unitX, (position.row - firstVisibleRow()) * m_rowHeight);
}

void LogTextView::selectWordAt(Position position) {
    const wxString text = rowText(position.row);
    int begin = std::min(position.column, int(text.length()));
    int end = begin;
    if (end < int(text.length())) {
        const bool word = isWordChar(text[std::size_t(end)]);
        while (begin > 0 && isWordChar(text[std::size_t(begin) - 1]) == word) --begin;
        while (end < int(text.length()) && isWordChar(text[std::size_t(end)]) == word) ++end;
    }
    select(Position{position.row, begin}, Position{position.row, end});
}

// ---- input -------------------------------------------------------------------------------------

void LogTextView::onMouse(wxMouseEvent& event) {
    event.Skip();
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
        SetFocus();
        const Position at = hitTest(event.GetPosition());
        if (!event.ShiftDown()) m_anchor = at;
        m_caret = at;
        m_selecting = true;
        if (!HasCapture()) CaptureMouse();
        Refresh(false);
    } else if (type == wxEVT_LEFT_DCLICK) {
        selectWordAt(hitTest(event.GetPosition()));
    } else if (type == wxEVT_MOTION && m_selecting && event.LeftIsDown()) {
        // Dragged past the top or bottom, the text follows the pointer.
        const int y = event.GetPosition().y;
        if (y < 0)
            scrollRows(-1);
        else if (y >= GetClientSize().y)
            scrollRows(1);
        m_caret = hitTest(event.GetPosition());
        Refresh(false);
    } else if (type == wxEVT_LEFT_UP) {
        m_selecting = false;
        if (HasCapture()) ReleaseMouse();
    }
    if (type == wxEVT_MOTION && !m_selecting) {
        // A row cut at the view's edge can be read whole from its tip.
        const wxString cut = cutRowTextAt(event.GetPosition());
        if (cut.empty())
            UnsetToolTip();
        else if (GetToolTipText() != cut)
            SetToolTip(cut);
    }
}

wxString LogTextView::cutRowTextAt(const wxPoint& point) const {
    if (point.y < 0 || point.y >= GetClientSize().y) return wxString();
    const int row = firstVisibleRow() + point.y / m_rowHeight;
    if (row >= rowCount()) return wxString();
    const wxString text = rowText(row);
    if (text.empty()) return wxString();
    int unitX = 1, unitY = 1;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    const int left = -GetViewStart().x * unitX;
    wxClientDC dc(const_cast<LogTextView*>(this));
    dc.SetFont(GetFont());
    const int right = left + dc.GetTextExtent(text).x;
    return left < 0 || right > GetClientSize().x ? text : wxString();
}

void LogTextView::onCaptureLost(wxMouseCaptureLostEvent&) { m_selecting = false; }

bool LogTextView::handleCommandKey(const wxKeyEvent& event) {
    if (event.GetModifiers() != wxMOD_CONTROL) return false;
    switch (event.GetKeyCode()) {
    case 'C':
    case WXK_INSERT: copy(); return true;
    case 'A': selectAll(); return true;
    default: return false;
    }
}

void LogTextView::onCharHook(wxKeyEvent& event) {
    // Ctrl+C and Ctrl+A are the text's here, not the menus'.
    if (!handleCommandKey(event)) event.Skip();
}

void LogTextView::onKey(wxKeyEvent& event) {
    if (handleCommandKey(event)) return;
    const bool control = event.GetModifiers() == wxMOD_CONTROL;
    int unitX = 1, unitY = 1;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    switch (event.GetKeyCode()) {
    case WXK_UP: scrollRows(-1); break;
    case WXK_DOWN: scrollRows(1); break;
    case WXK_PAGEUP: scrollRows(-rowsInSight()); break;
    case WXK_PAGEDOWN: scrollRows(rowsInSight()); break;
    case WXK_HOME:
        if (control) scrollRows(-rowCount());
        Scroll(0, -1);
        break;
    case WXK_END:
        if (control) showEnd();
        break;
    case WXK_LEFT: Scroll(std::max(0, GetViewStart().x - 4), -1); break;
    case WXK_RIGHT: Scroll(GetViewStart().x + 4, -1); break;
    default: event.Skip(); break;
    }
}

std::unique_ptr<MenuPopup> LogTextView::makeContextMenu() {
    auto menu = std::make_unique<MenuPopup>();
    // The entries may outlive the view while the menu is open.
    wxWeakRef<LogTextView> weak(this);
    MenuItem* copyItem = menu->append(wxID_COPY, tr("Copy\tCtrl-C"), tr("Copy selected text"), [weak] {
        if (weak) weak->copy();
    });
    copyItem->Enable(hasSelection());
    menu->append(wxID_SELECTALL, tr("Select All\tCtrl-A"), tr("Select all text"), [weak] {
        if (weak) weak->selectAll();
    });
    return menu;
}

void LogTextView::onContextMenu(wxContextMenuEvent&) {
    std::unique_ptr<MenuPopup> menu = makeContextMenu();
    PopupMenu(menu.get());
}

}  // namespace vorn::gui::wx
