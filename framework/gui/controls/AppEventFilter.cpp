#include "framework/gui/controls/AppEventFilter.h"

#include <wx/event.h>

namespace vorn::gui::wx {

AppEventFilter::AppEventFilter(std::function<int(wxEvent&)> filter) : m_filter(std::move(filter)) {
    wxEvtHandler::AddFilter(this);
}

AppEventFilter::~AppEventFilter() { wxEvtHandler::RemoveFilter(this); }

int AppEventFilter::FilterEvent(wxEvent& event) { return m_filter ? m_filter(event) : Event_Skip; }

}  // namespace vorn::gui::wx
