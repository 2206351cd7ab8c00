#pragma once
// The program's tool bars: the toolkit's AUI tool bar with its own painting,
// and the art that paints tool buttons, drop-down buttons and the plain
// background in the theme's colours, with drop-down arrows drawn from a
// vector shape at the tool bar's scale. Owners fill a tool bar with
// Action::addTo and then call ActionHandler::update. GUI thread only.

#include "framework/gui/controls/Icon.h"

#include <wx/aui/auibar.h>

namespace vorn::gui::wx {

class AuiToolBar : public wxAuiToolBar {
public:
    AuiToolBar(wxWindow* parent, long style);

private:
    void onPaint(wxPaintEvent& event);

    wxDECLARE_EVENT_TABLE();
};

// Draws only through the DC it is given. GTK has no native tool bar art to
// derive from, so the base is the generic art.
class AuiToolbarArt : public wxAuiGenericToolBarArt {
public:
    AuiToolbarArt();

    wxAuiToolBarArt* Clone() override;
    void DrawPlainBackground(wxDC& dc, wxWindow* window, const wxRect& rect) override;
    void DrawButton(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect) override;
    void DrawDropDownButton(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect) override;
    void UpdateColoursFromSystem() override;

    // The fill of a tool in the item's state.
    wxColour buttonColour(const wxAuiToolBarItem& item) const;
    const wxColour& checkedColour() const { return m_checkedColour; }
    const wxColour& highlightColour() const { return m_highlightColour; }
    int arrowScale() const { return m_arrowScale; }
    // Times the arrow bitmaps were built (they are built per scale and
    // colour change, not per paint).
    int arrowBuilds() const { return m_arrowBuilds; }

private:
    void applyThemeColours();
    void buildArrows(int scalePercent);
    // The text extent the art uses: the height of "ABCDHgj", the label's width.
    wxSize textSize(wxDC& dc, const wxAuiToolBarItem& item) const;
    void drawText(wxDC& dc, const wxAuiToolBarItem& item, const wxPoint& at, const wxSize& text);

    int m_arrowScale = 0;
    wxColour m_checkedColour;
    // The arrows as rendered for the scale; the base's bundles hold them too.
    wxBitmap m_arrow;
    wxBitmap m_disabledArrow;
    int m_arrowBuilds = 0;
};

}  // namespace vorn::gui::wx
