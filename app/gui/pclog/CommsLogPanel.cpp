#include "app/gui/pclog/CommsLogPanel.h"

#include "app/base/pclog/CommsRecordTexts.h"
#include "framework/core/Exception.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/grids/GridTextLayouts.h"
#include "framework/gui/shell/App.h"

#include <wx/dcmemory.h>

#include <algorithm>
#include <utility>

namespace vorn {

namespace {

constexpr char kMarkerPath[] = "m 12,5 3,3 -3,3 z";

}  // namespace

wxColour CommsLogPanel::towardsWhite(const wxColour& c) {
    auto up = [](unsigned char v) { return static_cast<unsigned char>(v + (255 - v) * 0.2); };
    return wxColour(up(c.Red()), up(c.Green()), up(c.Blue()), c.Alpha());
}

const wxBitmap& CommsLogPanel::moreDataMarker() {
    static const wxBitmap marker = gui::wx::makePathIcon(kMarkerPath).bitmap(nullptr);
    return marker;
}

CommsLogPanel::CommsLogPanel(wxWindow* parent)
    : gui::wx::Panel(parent, wxString("CommsLogPanel"), wxWANTS_CHARS),
      m_layouts(std::make_unique<gui::wx::GridTextLayouts>(1024)) {
    m_receive = gui::wx::namedColour(String("seagreen"));
    m_transmit = gui::wx::namedColour(String("dodgerblue"));
    m_error = gui::wx::namedColour(String("crimson"));
    m_information = gui::wx::themeColour(8);
    if (gui::wx::App::isDarkTheme()) {
        m_receive = towardsWhite(m_receive);
        m_transmit = towardsWhite(m_transmit);
        m_error = towardsWhite(m_error);
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_MOTION, &CommsLogPanel::onMouseMove, this);
    m_canvas.attach(this, this, &CommsLogPanel::draw);
}

CommsLogPanel::~CommsLogPanel() = default;

void CommsLogPanel::setCapture(std::shared_ptr<vcap::File> capture) {
    m_capture = std::move(capture);
    m_window.clear();
    m_firstDrawn = -1;
    m_toolTipIndex = -1;
    refresh();
}

void CommsLogPanel::setTopRow(int row) {
    m_topRow = row;
    refresh();
}

void CommsLogPanel::setHorizontalOffset(int pixels) {
    m_horizontalOffset = pixels;
    refresh();
}

void CommsLogPanel::refresh() { m_canvas.redraw(true); }

int CommsLogPanel::charWidth() const { return std::max(1, GetCharWidth()); }
int CommsLogPanel::charHeight() const { return std::max(1, GetCharHeight()); }
int CommsLogPanel::rowHeight() const { return CommsListRows::of(charHeight(), 0).rowHeight; }
int CommsLogPanel::rowsPerPage() const { return CommsListRows::of(charHeight(), GetClientSize().y).fullRows; }

int CommsLogPanel::columnWidth(int column) const {
    const auto& entries = m_columns.entries();
    if (column < 0 || size_t(column) >= entries.size()) return 0;
    return int(charWidth() * entries[size_t(column)].width);
}

std::optional<vcap::Record> CommsLogPanel::recordAt(int64_t index) const {
    const int64_t first = int64_t(m_window.first());
    if (m_firstDrawn < 0 || index < first || index - first >= int64_t(m_window.count())) return std::nullopt;
    return m_window.record(size_t(index - first));
}

void CommsLogPanel::draw(wxBitmap& bitmap) {
    wxMemoryDC dc(bitmap);
    const wxSize size = m_canvas.drawSize();
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, std::max(size.x, bitmap.GetWidth()), std::max(size.y, bitmap.GetHeight()));
    dc.SetFont(GetFont());
    m_lastMarker = wxPoint(-1, -1);
    try {
        drawRows(dc, size);
    } catch (const Exception& e) {
        dc.DestroyClippingRegion();
        dc.SetTextForeground(m_error);
        dc.DrawText(e.message(), 0, 0);
    }
}

void CommsLogPanel::drawRows(wxDC& dc, const wxSize& size) {
    if (!m_capture) return;
    const int cw = charWidth();
    const CommsListRows rows = CommsListRows::of(charHeight(), size.y);
    const int64_t count = m_capture->recordCount();
    const int64_t first = rows.firstRow(m_topRow, count);
    m_capture->readSpan(m_window, uint32_t(first), uint32_t(std::min<int64_t>(rows.windowEnd(first), UINT32_MAX)));
    m_firstDrawn = int64_t(m_window.first());

    const auto& columns = m_columns.entries();
    const wxBitmap& marker = moreDataMarker();
    // Most of a refresh is laying out its texts: the repeated ones (the
    // direction, the protocol, the command) are kept laid out, and a plain
    // one-line text is shaped in one call.
    gui::wx::GridTextLayouts& layouts = *m_layouts;
    auto drawText = [&](const String& text, int at, int top) {
        if (!layouts.draw(dc, text, at, top)) dc.DrawText(text, at, top);
    };
    auto textWidth = [&](const String& text) {
        wxSize extent;
        if (!layouts.extent(dc, text, extent)) extent = dc.GetTextExtent(text);
        return extent.x;
    };
    int y = 0;
    for (size_t i = 0; i < m_window.count(); ++i, y += rows.rowHeight) {
        const vcap::Record record = m_window.record(i);
        const uint8_t kind = record.type();
        dc.SetTextForeground(kind == 1 ? m_transmit : kind == 2 ? m_receive : kind == 3 ? m_information : m_error);
        const String data = commsDataText(record);
        const String time = commsTimeText(record);
        int x = cw - m_horizontalOffset;
        if (record.format() == vcap::kFormatText) {
            if (!time.empty()) {
                drawText(time, x, y);
                x += textWidth(time) + cw;
            }
            drawText(data, x, y);
            continue;
        }
        for (const CommsMonitorColumnsModel::Entry& column : columns) {
            const int width = int(cw * column.width);
            dc.SetClippingRegion(x, y, width, rows.rowHeight);
            switch (column.id) {
            case CommsMonitorColumnsModel::Time: drawText(time, x, y); break;
            case CommsMonitorColumnsModel::Direction: drawText(commsDirectionText(record), x, y); break;
            case CommsMonitorColumnsModel::Protocol: drawText(commsProtocolName(record), x, y); break;
            case CommsMonitorColumnsModel::Data:
                drawText(data, x, y);
                if (textWidth(data) > width && marker.IsOk()) {
                    const wxPoint at(x + width - marker.GetWidth(), y + (rows.rowHeight - marker.GetHeight()) / 2 - 1);
                    dc.DrawBitmap(marker, at, true);
                    if (m_lastMarker.x < 0) m_lastMarker = at;
                }
                break;
            case CommsMonitorColumnsModel::Command: drawText(commsCommandText(record), x, y); break;
            case CommsMonitorColumnsModel::Details: {
                const String details = commsDetailsText(record);
                if (!details.empty()) drawText(details, x, y);
                break;
            }
            case CommsMonitorColumnsModel::Id: drawText(commsIdText(record), x, y); break;
            default: break;
            }
            dc.DestroyClippingRegion();
            x += width;
        }
    }
}

void CommsLogPanel::onMouseMove(wxMouseEvent& event) {
    event.Skip();
    const int64_t index = event.GetY() / rowHeight() + m_firstDrawn;
    if (index == m_toolTipIndex) return;
    m_toolTipIndex = index;
    String text;
    try {
        if (const std::optional<vcap::Record> record = recordAt(index)) text = commsToolTipText(*record);
    } catch (const Exception& e) {
        text = e.message();
    }
    SetToolTip(text);
}

}  // namespace vorn
