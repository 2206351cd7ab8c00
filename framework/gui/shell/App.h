#pragma once
// The application object's base: the GUI toolkit's application with the
// call-after queue, the hand-off of parameterless signals from any thread to
// the GUI thread, independent of the message delegate server; and the colour
// theme the application runs with.

#include "framework/core/Signal.h"

#include <wx/app.h>

#include <mutex>
#include <vector>

namespace vorn::gui::wx {

class App : public wxApp {
public:
    App();

    // Queues the signal to be raised on the GUI thread, if it still exists
    // then; queued signals are raised in queue order. Any thread. A burst
    // of calls costs one toolkit event.
    void callAfter(const Signal<>& signal);

    // The colour theme, decided once at start-up from the user's settings.
    enum ColourThemeMode : int { NoColourTheme = 0, DarkColourTheme = 1, LightColourTheme = 2 };
    void setColourThemeMode(int mode) { m_colourThemeMode = mode; }
    int colourThemeMode() const { return m_colourThemeMode; }
    // A light or dark colour theme is active (false without an application).
    static bool hasColourTheme();
    static bool isDarkTheme();

    int FilterEvent(wxEvent& event) override;

protected:
    // Raises systemColoursChanged (framework/core/ColourGroups.h) when the
    // platform tells the top window that the system colours changed.
    void onTopWindowEvent(wxEvent& event);

private:
    void runCallAfterQueue();

    std::mutex m_queueLock;
    std::vector<SignalProxy<>> m_queue;
    bool m_queuePending = false;
    int m_colourThemeMode = NoColourTheme;
};

}  // namespace vorn::gui::wx
