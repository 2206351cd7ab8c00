#include "framework/gui/shell/ScrolledWindow.h"

namespace vorn::gui::wx {

ScrolledWindow::ScrolledWindow(wxWindow* parent, long style, const wxString& name)
    : wxScrolled<wxPanel>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style, name) {}

ScrolledWindow::~ScrolledWindow() = default;

void ScrolledWindow::setScrollTarget(wxWindow* target) { SetTargetWindow(target); }

void ScrolledWindow::setHideAllScrollBars(bool hide) {
    m_hideAll = hide;
    applyScrollBarPolicy();
}

void ScrolledWindow::setHideHorizontalScrollBar(bool hide) {
    m_hideHorizontal = hide;
    applyScrollBarPolicy();
}

void ScrolledWindow::applyScrollBarPolicy() {
    const wxScrollbarVisibility horizontal = m_hideAll || m_hideHorizontal ? wxSHOW_SB_NEVER : wxSHOW_SB_DEFAULT;
    const wxScrollbarVisibility vertical = m_hideAll ? wxSHOW_SB_NEVER : wxSHOW_SB_DEFAULT;
    ShowScrollbars(horizontal, vertical);
}

}  // namespace vorn::gui::wx
