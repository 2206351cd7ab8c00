#pragma once
// The program's single top-level window. This first layer has the title,
// the File menu with its last entry (Exit), the status bar, the window
// geometry kept in the user settings, and the close and destruction paths.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/shell/Frame.h"

#include <wx/frame.h>

#include <cstdint>

namespace vorn::gui::wx {
class MenuBar;
class MenuPopup;
}  // namespace vorn::gui::wx

class AppMainFrame : public vorn::gui::wx::Frame {
public:
    AppMainFrame();
    ~AppMainFrame() override;

    // The main frame, or null.
    static AppMainFrame* instance();
    // Sets the text of status pane 0 when there is a status bar.
    static void setMainStatusText(const vorn::String& text);

    // The title: the calibration's part (none yet), then the program's name
    // and version.
    void updateTitle();
    // Geometry into the user settings, which are then saved; and back.
    void saveWindowState();
    void restoreWindowState();
    void shutDown();

    vorn::gui::wx::MenuPopup* fileMenu() const { return m_fileMenu; }
    vorn::gui::wx::Action& exitAction() { return m_exit; }
    bool closing() const { return m_closing; }

private:
    void buildMenuBar();
    void onClose(wxCloseEvent& event);
    void reportSettingsFailure(const char* logPattern, const char* message, const vorn::String& detail);

    // The command table's one action so far: File, Exit.
    vorn::gui::wx::Action m_exit;
    vorn::gui::wx::MenuBar* m_menuBar = nullptr;
    vorn::gui::wx::MenuPopup* m_fileMenu = nullptr;
    bool m_helpGenRun = false;
    bool m_closing = false;
    // Bit 0 keeps the status bar, 1 the menu bar, 2 the tool bar, 3 the
    // docked windows in full-screen mode.
    uint8_t m_fullScreenOptions = 0x0B;
};
