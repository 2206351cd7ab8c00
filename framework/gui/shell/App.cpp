#include "framework/gui/shell/App.h"

#include "framework/core/ColourGroups.h"
#include "framework/gui/controls/Colours.h"

#include <wx/window.h>

#include <utility>

namespace vorn::gui::wx {

App::App() { installColourServices(); }

void App::callAfter(const Signal<>& signal) {
    std::lock_guard lock(m_queueLock);
    m_queue.emplace_back(signal);
    if (m_queuePending) return;
    m_queuePending = true;
    CallAfter(&App::runCallAfterQueue);
}

void App::runCallAfterQueue() {
    std::vector<SignalProxy<>> queue;
    {
        std::lock_guard lock(m_queueLock);
        queue.swap(m_queue);
        m_queuePending = false;
    }
    // A signal that queues again from here is raised on a later pass.
    for (const SignalProxy<>& raise : queue) raise();
}

bool App::hasColourTheme() {
    const App* app = dynamic_cast<const App*>(wxTheApp);
    return app && app->m_colourThemeMode != NoColourTheme;
}

bool App::isDarkTheme() {
    const App* app = dynamic_cast<const App*>(wxTheApp);
    return app && app->m_colourThemeMode == DarkColourTheme;
}

int App::FilterEvent(wxEvent& event) {
    onTopWindowEvent(event);
    return wxApp::FilterEvent(event);
}

void App::onTopWindowEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_SYS_COLOUR_CHANGED) return;
    wxWindow* top = GetTopWindow();
    if (!top || event.GetEventObject() != top) return;
    // Slots repaint, and a repaint may make the toolkit send the notice again.
    static bool raising = false;
    if (raising) return;
    raising = true;
    struct Clear {
        ~Clear() { raising = false; }
    } clear;
    systemColoursChanged()();
}

}  // namespace vorn::gui::wx
