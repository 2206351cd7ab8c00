#pragma once
// The framework's HTML view: the toolkit's HTML window with a page setter,
// a signal for clicked links and the measuring that sizes popups to their
// content. GUI thread only.

#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <wx/html/htmlwin.h>

namespace vorn::gui::wx {

class HtmlView : public wxHtmlWindow {
public:
    HtmlView(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = wxHW_SCROLLBAR_NEVER,
             const wxString& name = wxS("htmlWindow"));

    void setPage(const String& html);

    // The page laid out at that width: false without a page; else the
    // content's width (never more than its widest possible width) and height.
    bool measure(int width, int& contentWidth, int& contentHeight);

    // The target of a clicked link.
    Signal<const String&> linkClicked;

protected:
    void OnLinkClicked(const wxHtmlLinkInfo& link) override;
};

}  // namespace vorn::gui::wx
