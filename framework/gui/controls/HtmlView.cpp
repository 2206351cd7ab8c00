#include "framework/gui/controls/HtmlView.h"

#include <algorithm>

namespace vorn::gui::wx {

HtmlView::HtmlView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                   const wxString& name)
    : wxHtmlWindow(parent, id, position, size, style, name) {}

void HtmlView::setPage(const String& html) { SetPage(html); }

bool HtmlView::measure(int width, int& contentWidth, int& contentHeight) {
    wxHtmlContainerCell* root = GetInternalRepresentation();
    if (!root) return false;
    root->Layout(width);
    contentWidth = std::min(root->GetWidth(), root->GetMaxTotalWidth());
    contentHeight = root->GetHeight();
    return true;
}

void HtmlView::OnLinkClicked(const wxHtmlLinkInfo& link) { linkClicked(String(link.GetHref())); }

}  // namespace vorn::gui::wx
