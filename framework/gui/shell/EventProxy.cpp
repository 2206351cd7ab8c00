/*
 * Routes events from wx sources to stored functions: connect wraps the function in a user-data
 * object on the source's connection, with the one shared proxy as sink, and onEvent reads it back
 * from the event and calls it.
 */
#include "framework/gui/shell/EventProxy.h"

#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"

namespace vorn::gui::wx {

namespace {

class DelegateData : public wxObject {
public:
    explicit DelegateData(EventProxy::Delegate delegate) : delegate(std::move(delegate)) {}
    EventProxy::Delegate delegate;
};

}  // namespace

EventProxy& EventProxy::instance() {
    static EventProxy proxy;
    return proxy;
}

void EventProxy::connect(wxEvtHandler* source, wxEventType type, const Delegate& delegate, int id) {
    // The source owns the user data and frees it with its connections.
    source->Connect(id, type, wxEventHandler(EventProxy::onEvent), new DelegateData(delegate), &instance());
}

void EventProxy::onEvent(wxEvent& event) {
    // An empty delegate is passed over, since calling an empty std::function would throw.
    if (auto* data = dynamic_cast<DelegateData*>(event.m_callbackUserData); data && data->delegate)
        data->delegate(event);
}

DivBoxSizer::DivBoxSizer(wxWindow* parent, const wxString& caption) : wxBoxSizer(wxVERTICAL) {
    m_divider = new LabelDivider(parent, caption);
    Add(m_divider, 0, wxEXPAND);
    AddSpacer(defaultSpacing());
}

}  // namespace vorn::gui::wx
