#pragma once
// A function that sees every event of the application before its handlers
// (the toolkit's event filter), for as long as the object lives. The
// function answers -1 (go on), 0 (ignore the event) or 1 (processed).
// GUI thread only.

#include <wx/eventfilter.h>

#include <functional>

namespace vorn::gui::wx {

class AppEventFilter : public wxEventFilter {
public:
    explicit AppEventFilter(std::function<int(wxEvent&)> filter);
    ~AppEventFilter() override;
    AppEventFilter(const AppEventFilter&) = delete;
    AppEventFilter& operator=(const AppEventFilter&) = delete;

    int FilterEvent(wxEvent& event) override;

private:
    std::function<int(wxEvent&)> m_filter;
};

}  // namespace vorn::gui::wx
