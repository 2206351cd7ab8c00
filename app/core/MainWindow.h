#pragma once
// What the application object reaches of the main window once it is made:
// the session, the ECU session mediator, the command table, the files of
// the start, the tab templates of calibration aspects, the calibration
// chooser, the connect and the close of the connection at exit. The
// application makes the main frame and wires it at start-up; everywhere
// else it goes through this, so that the frame's own parts stay its own.
// GUI thread only.

#include "framework/core/String.h"

#include <vector>

class wxFrame;
class AppActions;
class EcuMediator;
class Session;
namespace vorncom {
class Vyn;
}

class MainWindow {
public:
    virtual ~MainWindow() = default;

    // The main window, or null.
    static MainWindow* instance();

    // The window itself: the parent of the boxes that stand over it.
    virtual wxFrame* frameWindow() = 0;
    virtual Session* session() const = 0;
    virtual EcuMediator* ecuMediator() const = 0;
    virtual AppActions* actions() const = 0;
    // The program's own run: working layouts and the workspace files.
    virtual void useWorkspaceAndWorkingLayouts() = 0;
    // The command-line arguments, opened by the deferred start-up.
    virtual void setArguments(std::vector<vorn::String> arguments) = 0;
    // The current page only, as a layout file at path.
    virtual bool saveCurrentTab(const vorn::String& path) = 0;
    // The pages of a tab template held as text, appended to the documents.
    virtual bool openTabTemplate(const vorn::String& text, const vorn::String& documentPath) = 0;
    virtual vorn::String chooseCalibrationFile(int mode, const vorn::String& title, const vorn::String& defaultPath,
                                               vorncom::Vyn* filter, vorn::String* text) = 0;
    // The log file into the log transport panel.
    virtual void playLog(const vorn::String& path) = 0;
    // The ECU commands' connect; a failure is shown as an error box.
    virtual void connectToEcu() = 0;
    virtual void closeConnectionAndWait() = 0;
};
