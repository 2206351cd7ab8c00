#pragma once
// The record list of the comms monitor: the records of a capture drawn as a
// fixed-pitch table, one record per row, only the visible rows read from
// the capture. The monitor owns it, gives it the capture, its top row and
// horizontal offset, and keeps the header and the scroll bars. A tool tip
// shows the full decoding of the record under the mouse. GUI thread only.

#include "app/base/pclog/CommsMonitorModel.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/Canvas.h"
#include "framework/services/capture/CaptureFile.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/event.h>

#include <cstdint>
#include <memory>
#include <optional>

class wxDC;

namespace vorn::gui::wx {
class GridTextLayouts;
}

namespace vorn {

class CommsLogPanel : public gui::wx::Panel {
public:
    explicit CommsLogPanel(wxWindow* parent);
    ~CommsLogPanel() override;

    void setCapture(std::shared_ptr<vcap::File> capture);
    const std::shared_ptr<vcap::File>& capture() const { return m_capture; }
    // -1 follows the newest records.
    void setTopRow(int row);
    int topRow() const { return m_topRow; }
    void setHorizontalOffset(int pixels);
    int horizontalOffset() const { return m_horizontalOffset; }
    // Draws again at once.
    void refresh();

    int charWidth() const;
    int charHeight() const;
    int rowHeight() const;
    int rowsPerPage() const;
    int columnWidth(int column) const;
    // A record of the window loaded at the last draw, or none; valid until
    // the next draw or capture.
    std::optional<vcap::Record> recordAt(int64_t index) const;
    int64_t firstDrawn() const { return m_firstDrawn; }
    CommsMonitorColumnsModel& columnsModel() { return m_columns; }
    const gui::wx::Canvas& canvas() const { return m_canvas; }

    // The row colours: receive, transmit, information, error.
    wxColour receiveColour() const { return m_receive; }
    wxColour transmitColour() const { return m_transmit; }
    wxColour informationColour() const { return m_information; }
    wxColour errorColour() const { return m_error; }
    // The more-data marker's bitmap and where the last draw put one (the
    // marker's top left corner of the first row that has one; -1 when none).
    static const wxBitmap& moreDataMarker();
    wxPoint lastMarkerAt() const { return m_lastMarker; }
    // The rows' kept text layouts (off: the toolkit lays out every text).
    gui::wx::GridTextLayouts& textLayouts() { return *m_layouts; }

    // A colour moved 20 % of the way to white, as the dark theme shows it.
    static wxColour towardsWhite(const wxColour& colour);

    void onMouseMove(wxMouseEvent& event);

private:
    void draw(wxBitmap& bitmap);
    void drawRows(wxDC& dc, const wxSize& size);

    std::shared_ptr<vcap::File> m_capture;
    vcap::Span m_window;
    wxColour m_receive;
    wxColour m_transmit;
    wxColour m_information;
    wxColour m_error;
    int m_topRow = 0;
    int m_horizontalOffset = 0;
    int64_t m_toolTipIndex = -1;
    int64_t m_firstDrawn = -1;
    wxPoint m_lastMarker{-1, -1};
    gui::wx::Canvas m_canvas;
    // The rows' texts laid out: its own cache, so that a live capture's
    // stream of new texts does not push out the grids' ones.
    std::unique_ptr<gui::wx::GridTextLayouts> m_layouts;
    CommsMonitorColumnsModel m_columns;
};

}  // namespace vorn
