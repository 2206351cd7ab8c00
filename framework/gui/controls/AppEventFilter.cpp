#include "framework/gui/controls/AppEventFilter.h"

#include <wx/app.h>
#include <wx/eventfilter.h>

#include <memory>

namespace vorn::gui::wx {

// What the toolkit holds in its filter list. The toolkit walks that list by
// reading each filter's link after the filter has answered, so a filter
// whose owner goes away during its own call must stay in place (answering
// nothing) until the event has passed; only then is it unlinked and freed.
class AppEventFilter::Hook : public wxEventFilter {
public:
    explicit Hook(std::function<int(wxEvent&)> filter) : m_filter(std::move(filter)) {
        wxEvtHandler::AddFilter(this);
    }
    ~Hook() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override {
        if (m_retired || !m_filter) return Event_Skip;
        struct Depth {
            int& depth;
            explicit Depth(int& d) : depth(d) { ++depth; }
            ~Depth() { --depth; }
        } depth(m_depth);
        // The function stays alive while it runs, even if it ends its owner.
        return m_filter(event);
    }

    void release() {
        if (m_depth == 0) {
            delete this;
            return;
        }
        m_retired = true;
        // Without an application to queue on it simply stays in the list.
        if (wxTheApp) freeLater(std::shared_ptr<Hook>(this));
    }

private:
    // Freed when the application runs its queued calls (again later while a
    // nested loop still runs inside the function), or with the queue when
    // the application goes first.
    static void freeLater(std::shared_ptr<Hook> hook) {
        wxTheApp->CallAfter([hook] {
            if (hook->m_depth > 0 && wxTheApp) freeLater(hook);
        });
    }

    std::function<int(wxEvent&)> m_filter;
    int m_depth = 0;
    bool m_retired = false;
};

AppEventFilter::AppEventFilter(std::function<int(wxEvent&)> filter) : m_hook(new Hook(std::move(filter))) {}

AppEventFilter::~AppEventFilter() { m_hook->release(); }

}  // namespace vorn::gui::wx
