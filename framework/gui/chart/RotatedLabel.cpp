/*
 * A text control that paints its label at a quarter-turn angle and sizes itself to the turned
 * text. Changes to text, font or angle all run through refit, which drops the cached best size,
 * resizes and repaints. The colour takes another path: the control observes its SmartColour and
 * copies it into the window's foreground colour, which painting then reads.
 */
#include "framework/gui/chart/RotatedLabel.h"

#include "framework/gui/controls/Colours.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include <utility>

namespace vorn::gui::wx {

RotatedLabel::RotatedLabel(wxWindow* parent, const String& text)
    : wxControl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "control"),
      m_text(text), m_colour(toRgba(*wxBLACK)) {
    // wxAutoBufferedPaintDC requires this style. The system then erases nothing, so drawInto has
    // to clear the whole client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetForegroundColour(toWxColour(m_colour));
    m_colour.addObserver(this);
    Bind(wxEVT_PAINT, &RotatedLabel::onPaint, this);
    // With wxSIZE_AUTO the -1 width and height become the best size, while the -1 position leaves
    // the control where it is.
    SetSize(-1, -1, -1, -1, wxSIZE_AUTO);
}

RotatedLabel::~RotatedLabel() { m_colour.removeObserver(this); }

void RotatedLabel::SetLabel(const wxString& text) {
    if (!m_text.IsSameAs(text)) m_text = String(text);
    refit();
}

bool RotatedLabel::SetFont(const wxFont& font) {
    const bool result = wxControl::SetFont(font);
    refit();
    return result;
}

void RotatedLabel::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
    wxControl::DoSetSize(x, y, width, height, sizeFlags);
    // At 90, 180 and 270 degrees the text starts from the right or bottom edge, so a new size
    // moves all of it and a partial repaint would leave old pixels.
    Refresh(true);
}

void RotatedLabel::setVertical() {
    m_angle = 90;
    refit();
}

void RotatedLabel::setColour(const SmartColour& colour) {
    m_colour = colour;
    Refresh(true);
}

void RotatedLabel::colourChanged(IColourSource*) { SetForegroundColour(toWxColour(m_colour)); }
void RotatedLabel::sourceReplaced(IColourSource*, IColourSource*) { SetForegroundColour(toWxColour(m_colour)); }

void RotatedLabel::refit() {
    // Has to come before SetSize, which would otherwise get the size cached by DoGetBestSize for
    // the old text, font or angle.
    InvalidateBestSize();
    SetSize(-1, -1, -1, -1, wxSIZE_AUTO);
    Refresh(true);
}

wxSize RotatedLabel::DoGetBestSize() const {
    wxClientDC dc(const_cast<RotatedLabel*>(this));
    dc.SetFont(GetFont().IsOk() ? GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    wxSize size = dc.GetTextExtent(m_text);
    // A quarter turn swaps the sides: text of 40 by 12 needs 12 by 40, and with a simple border 14
    // by 42.
    if (m_angle == 90 || m_angle == 270) std::swap(size.x, size.y);
    int b = 0;
    switch (GetBorder(GetWindowStyleFlag())) {
        case wxBORDER_NONE: b = 0; break;
        case wxBORDER_STATIC:
        case wxBORDER_SIMPLE: b = 2; break;
        case wxBORDER_SUNKEN: b = 4; break;
        case wxBORDER_RAISED:
        case wxBORDER_THEME: b = 6; break;
        default: wxFAIL_MSG("unknown border style"); break;
    }
    const wxSize best(size.x + b, size.y + b);
    CacheBestSize(best);
    return best;
}

// Gives the point where the text's own top left corner lands after turning. In a 12 by 40 client
// area, 90 degrees starts at (0, 39) and reads upwards, and 270 starts at (11, 0) and reads
// downwards.
wxPoint RotatedLabel::textOrigin(const wxSize& client) const {
    switch (m_angle) {
        case 90: return wxPoint(0, client.y - 1);
        case 180: return wxPoint(client.x - 1, client.y - 1);
        case 270: return wxPoint(client.x - 1, 0);
        default: return wxPoint(0, 0);
    }
}

void RotatedLabel::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    drawInto(dc, GetClientSize());
}

void RotatedLabel::drawInto(wxDC& dc, const wxSize& client) {
    dc.SetTextForeground(IsEnabled() ? GetForegroundColour() : themeColour(17));
    // Uses the parent's background so that the label blends into it.
    const wxColour background = GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour();
    dc.SetBackground(wxBrush(background, wxBRUSHSTYLE_SOLID));
    dc.Clear();
    dc.SetFont(GetFont());
    const wxPoint origin = textOrigin(client);
    // wxDC takes this angle in degrees, unlike the radians of a graphics context.
    dc.DrawRotatedText(m_text, origin.x, origin.y, m_angle);
}

}  // namespace vorn::gui::wx
