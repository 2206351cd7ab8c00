#pragma once
// The program's user interface described as JSON for outside tools (help
// generation and test automation): the main frame's menus with the help
// texts of every help identifier, and the tree of windows with their
// rectangles. Each document comes as UTF-8 text or is written to a file.
// GUI thread only.

#include "framework/core/String.h"

#include <functional>
#include <string>
#include <vector>

class wxMenu;
class wxMenuBar;
class wxWindow;

namespace vorn {

// What the main frame gives the help description: its menu bar (null when
// it has none), the two item identifiers it reserves (such an item without a
// help identifier is written as an empty object, and no reserved item lists
// its submenu) and the one submenu whose items are left out.
struct HelpDescriptionSource {
    const wxMenuBar* menuBar = nullptr;
    std::vector<int> reservedItemIds;
    const wxMenu* skippedSubmenu = nullptr;
};

// {"menu": [...], "helpIds": [...]}: "menu" only with a menu bar.
std::string describeHelp(const HelpDescriptionSource& source);
// The same document into the file at path, created or replaced whole (the
// old file stays when writing fails); throws the stream's exception.
void describeHelp(const HelpDescriptionSource& source, const String& path);

// {"windows": [the main frame's window object]}; an empty list without a
// main frame.
std::string describeWindows(wxWindow* mainFrame);
void describeWindows(wxWindow* mainFrame, const String& path);

// The running program's documents, for automation: the main frame says what
// its menus are while it lives (null and an empty function when it goes).
void setMainFrameDescription(wxWindow* mainFrame, std::function<HelpDescriptionSource()> source);
wxWindow* describedMainFrame();
// The help document of the main frame (without one: the help table only).
std::string generateHelpInfoText();
// The same into the file at path: 0, or the stream's error code when the
// file cannot be written (-1 for a failure without a code).
int saveHelpInfo(const String& path);
// The window document of the main frame (an empty list without one).
std::string enumerateWindowsText();
int saveWindowEnumeration(const String& path);

}  // namespace vorn
