#pragma once
// The process-wide sink of delegate-based event connections: a window's
// event calls a function without any receiver window whose lifetime the
// connection would depend on. Also the box sizer topped by a captioned
// divider.
#include <wx/event.h>
#include <wx/sizer.h>

#include <functional>

namespace vorn::gui::wx {

class LabelDivider;

class EventProxy : public wxEvtHandler {
public:
    using Delegate = std::function<void(wxEvent&)>;

    // Made on first use, thread-safe, destroyed at exit.
    static EventProxy& instance();

    // Calls delegate for events of type (and id, or any id with wxID_ANY)
    // that reach source. The connection lasts as long as source.
    static void connect(wxEvtHandler* source, wxEventType type, const Delegate& delegate, int id = wxID_ANY);

private:
    void onEvent(wxEvent& event);
};

// A vertical box: the caption with its divider line, a gap of
// defaultSpacing, then the items added later.
class DivBoxSizer : public wxBoxSizer {
public:
    DivBoxSizer(wxWindow* parent, const wxString& caption);
    LabelDivider* divider() const { return m_divider; }

private:
    LabelDivider* m_divider;
};

}  // namespace vorn::gui::wx
