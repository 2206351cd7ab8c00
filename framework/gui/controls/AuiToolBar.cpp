#include "framework/gui/controls/AuiToolBar.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconEffects.h"

#include <wx/aui/framemanager.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace vorn::gui::wx {

namespace {

// The kinds the toolkit adds after its own (its source defines them).
constexpr int kItemControl = wxITEM_MAX;
constexpr int kItemLabel = wxITEM_MAX + 1;

constexpr const char* kArrowPath = "m 5,7 3,3 3,-3 z";

bool isActive(const wxAuiToolBarItem& item) {
    const int state = item.GetState();
    return (state & (wxAUI_BUTTON_STATE_PRESSED | wxAUI_BUTTON_STATE_HOVER | wxAUI_BUTTON_STATE_CHECKED)) != 0 ||
           item.IsSticky();
}

}  // namespace

// ---------------------------------------------------------------- AuiToolBar

wxBEGIN_EVENT_TABLE(AuiToolBar, wxAuiToolBar)
    EVT_PAINT(AuiToolBar::onPaint)
wxEND_EVENT_TABLE()

AuiToolBar::AuiToolBar(wxWindow* parent, long style)
    : wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style) {}

void AuiToolBar::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxRect client(wxPoint(0, 0), GetClientSize());
    const bool horizontal = m_orientation == wxHORIZONTAL;

    if (HasFlag(wxAUI_TB_PLAIN_BACKGROUND))
        m_art->DrawPlainBackground(dc, this, client);
    else
        m_art->DrawBackground(dc, this, client);

    const int gripperSize = m_art->GetElementSize(wxAUI_TBART_GRIPPER_SIZE);
    const int overflowSize = m_art->GetElementSize(wxAUI_TBART_OVERFLOW_SIZE);
    if (gripperSize > 0 && m_gripperSizerItem) {
        wxRect rect = m_gripperSizerItem->GetRect();
        if (horizontal)
            rect.width = gripperSize;
        else
            rect.height = gripperSize;
        m_art->DrawGripper(dc, this, rect);
    }

    int lastExtent = horizontal ? client.width : client.height;
    if (m_overflowVisible && m_overflowSizerItem) lastExtent -= overflowSize;

    for (size_t i = 0; i < m_items.GetCount(); ++i) {
        wxAuiToolBarItem& item = m_items.Item(i);
        wxSizerItem* sizerItem = item.GetSizerItem();
        if (!sizerItem) continue;
        const wxRect rect = sizerItem->GetRect();
        if ((horizontal && rect.x + rect.width >= lastExtent) || (!horizontal && rect.y + rect.height >= lastExtent))
            break;
        switch (item.GetKind()) {
            case wxITEM_NORMAL:
                if (item.HasDropDown())
                    m_art->DrawDropDownButton(dc, this, item, rect);
                else
                    m_art->DrawButton(dc, this, item, rect);
                break;
            case wxITEM_CHECK:
            case wxITEM_RADIO:
                m_art->DrawButton(dc, this, item, rect);
                break;
            case kItemControl:
                m_art->DrawControlLabel(dc, this, item, rect);
                break;
            case kItemLabel:
                m_art->DrawLabel(dc, this, item, rect);
                break;
            case wxITEM_SEPARATOR:
                m_art->DrawSeparator(dc, this, rect);
                break;
            default:
                break;
        }
        OnCustomRender(dc, item, rect);
    }

    if (overflowSize > 0 && m_overflowSizerItem && m_overflowVisible)
        m_art->DrawOverflowButton(dc, this, GetOverflowRect(), m_overflowState);
}

// ------------------------------------------------------------- AuiToolbarArt

AuiToolbarArt::AuiToolbarArt() { applyThemeColours(); }

void AuiToolbarArt::applyThemeColours() {
    m_checkedColour = blendThemeColours(15, 13, 0.6);
    m_highlightColour = blendThemeColours(15, 18, 0.2);
}

wxAuiToolBarArt* AuiToolbarArt::Clone() { return new AuiToolbarArt(*this); }

void AuiToolbarArt::UpdateColoursFromSystem() {
    wxAuiGenericToolBarArt::UpdateColoursFromSystem();
    applyThemeColours();
    m_arrowScale = 0;
}

void AuiToolbarArt::DrawPlainBackground(wxDC& dc, wxWindow*, const wxRect& rect) {
    dc.SetBrush(wxBrush(themeColour(15)));
    dc.DrawRectangle(rect.x - 1, rect.y - 1, rect.width + 2, rect.height + 2);
}

wxColour AuiToolbarArt::buttonColour(const wxAuiToolBarItem& item) const {
    const int state = item.GetState();
    if (state & (wxAUI_BUTTON_STATE_PRESSED | wxAUI_BUTTON_STATE_DISABLED)) return m_highlightColour;
    const bool checked = (state & wxAUI_BUTTON_STATE_CHECKED) != 0;
    if ((state & wxAUI_BUTTON_STATE_HOVER) || item.IsSticky()) {
        if (checked) return blendColours(blendColours(m_highlightColour, m_checkedColour, 0.7), themeColour(15), 0.2);
        return m_highlightColour;
    }
    return checked ? m_checkedColour : m_highlightColour;
}

wxSize AuiToolbarArt::textSize(wxDC& dc, const wxAuiToolBarItem& item) const {
    if (!(m_flags & wxAUI_TB_TEXT)) return wxSize(0, 0);
    dc.SetFont(m_font);
    wxCoord unused = 0, height = 0, width = 0;
    dc.GetTextExtent(wxS("ABCDHgj"), &unused, &height);
    dc.GetTextExtent(item.GetLabel(), &width, &unused);
    return wxSize(width, height);
}

void AuiToolbarArt::drawText(wxDC& dc, const wxAuiToolBarItem& item, const wxPoint& at, const wxSize&) {
    const bool disabled = (item.GetState() & wxAUI_BUTTON_STATE_DISABLED) != 0;
    dc.SetTextForeground(wxSystemSettings::GetColour(disabled ? wxSYS_COLOUR_GRAYTEXT : wxSYS_COLOUR_BTNTEXT));
    if ((m_flags & wxAUI_TB_TEXT) && !item.GetLabel().empty()) dc.DrawText(item.GetLabel(), at);
}

void AuiToolbarArt::DrawButton(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect) {
    const wxColour saved = m_highlightColour;
    m_highlightColour = buttonColour(item);

    const wxSize text = textSize(dc, item);
    const wxBitmap bitmap = item.GetCurrentBitmapFor(window);
    const wxSize bmp = bitmap.IsOk() ? bitmap.GetLogicalSize() : wxSize(0, 0);

    wxPoint bitmapAt, textAt;
    if (m_textOrientation == wxAUI_TBTOOL_TEXT_BOTTOM) {
        bitmapAt.x = rect.x + rect.width / 2 - bmp.x / 2;
        bitmapAt.y = rect.y + (rect.height - text.y) / 2 - bmp.y / 2;
        textAt.x = rect.x + rect.width / 2 - text.x / 2 + 1;
        textAt.y = rect.y + rect.height - text.y - 1;
    } else {
        const int gap = window ? window->FromDIP(3) : 3;
        bitmapAt.x = rect.x + gap;
        bitmapAt.y = rect.y + rect.height / 2 - bmp.y / 2;
        textAt.x = bitmapAt.x + gap + bmp.x;
        textAt.y = rect.y + rect.height / 2 - text.y / 2;
    }

    dc.SetPen(wxPen(themeColour(15), 1));
    if (!(item.GetState() & wxAUI_BUTTON_STATE_DISABLED) && isActive(item)) {
        dc.SetBrush(wxBrush(m_highlightColour));
        dc.DrawRectangle(rect);
    }
    if (bitmap.IsOk()) dc.DrawBitmap(bitmap, bitmapAt, true);
    drawText(dc, item, textAt, text);
    m_highlightColour = saved;
}

void AuiToolbarArt::buildArrows(int scalePercent) {
    m_arrowScale = scalePercent;
    const Icon shape = makePathIcon(kArrowPath);
    m_arrow = makeColourizedIcon(shape, themeColour(18)).bitmap(scalePercent);
    m_disabledArrow = makeColourizedIcon(shape, themeColour(17)).bitmap(scalePercent);
    m_buttonDropDownBmp = wxBitmapBundle(m_arrow);
    m_disabledButtonDropDownBmp = wxBitmapBundle(m_disabledArrow);
    ++m_arrowBuilds;
}

void AuiToolbarArt::DrawDropDownButton(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect) {
    const int scale = window ? dpiScalePercent(window) : dcScalePercent(dc);
    if (scale != m_arrowScale) buildArrows(scale);

    const wxColour saved = m_highlightColour;
    m_highlightColour = buttonColour(item);

    const int d = window ? window->FromDIP(m_dropdownSize) : m_dropdownSize;
    const wxRect buttonPart(rect.x, rect.y, rect.width - d, rect.height);
    const wxRect arrowPart(rect.x + rect.width - d - 1, rect.y, d + 1, rect.height);

    const wxSize text = textSize(dc, item);
    const bool disabled = (item.GetState() & wxAUI_BUTTON_STATE_DISABLED) != 0;
    const wxBitmap& arrow = disabled ? m_disabledArrow : m_arrow;
    const wxSize arrowSize = arrow.IsOk() ? arrow.GetLogicalSize() : wxSize(0, 0);
    const wxPoint arrowAt(arrowPart.x + arrowPart.width / 2 - arrowSize.x / 2,
                          arrowPart.y + arrowPart.height / 2 - arrowSize.y / 2);

    const wxBitmap bitmap = item.GetCurrentBitmapFor(window);
    const wxSize bmp = bitmap.IsOk() ? bitmap.GetLogicalSize() : wxSize(0, 0);
    const int halfWidth = int(bmp.x / 2.0);
    const int halfHeight = int(bmp.y / 2.0);
    wxPoint bitmapAt, textAt;
    if (m_textOrientation == wxAUI_TBTOOL_TEXT_BOTTOM) {
        bitmapAt.x = buttonPart.x + buttonPart.width / 2 - halfWidth;
        bitmapAt.y = buttonPart.y + (buttonPart.height - text.y) / 2 - halfHeight;
        textAt.x = buttonPart.x + buttonPart.width / 2 - text.x / 2 + 1;
        textAt.y = buttonPart.y + buttonPart.height - text.y - 1;
    } else {
        const int gap = window ? window->FromDIP(3) : 3;
        bitmapAt.x = buttonPart.x + gap;
        bitmapAt.y = buttonPart.y + buttonPart.height / 2 - halfHeight;
        textAt.x = bitmapAt.x + gap + bmp.x;
        textAt.y = buttonPart.y + buttonPart.height / 2 - text.y / 2;
    }

    dc.SetPen(wxPen(themeColour(15), 1));
    if (isActive(item)) {
        dc.SetBrush(wxBrush(m_highlightColour));
        dc.DrawRectangle(buttonPart);
        dc.DrawRectangle(arrowPart);
    }
    if (bitmap.IsOk()) {
        dc.DrawBitmap(bitmap, bitmapAt, true);
        if (arrow.IsOk()) dc.DrawBitmap(arrow, arrowAt, true);
    }
    drawText(dc, item, textAt, text);
    m_highlightColour = saved;
}

}  // namespace vorn::gui::wx
