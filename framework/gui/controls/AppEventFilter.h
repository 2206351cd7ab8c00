#pragma once
// A function that sees every event of the application before its handlers
// (the toolkit's event filter), for as long as the object lives. The
// function answers -1 (go on), 0 (ignore the event) or 1 (processed).
// The object may be destroyed from inside its own function (a popup that
// closes on an outside click): from then on the function sees no more
// events. GUI thread only.

#include <wx/event.h>

#include <functional>

namespace vorn::gui::wx {

class AppEventFilter {
public:
    explicit AppEventFilter(std::function<int(wxEvent&)> filter);
    ~AppEventFilter();
    AppEventFilter(const AppEventFilter&) = delete;
    AppEventFilter& operator=(const AppEventFilter&) = delete;

    class Hook;

private:
    Hook* m_hook;
};

}  // namespace vorn::gui::wx
