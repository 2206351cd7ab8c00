#pragma once
// The context menus of the file views and what their commands do. The menus
// are the program's own: the items menu (Open, Rename, Move to Trash, Copy
// Path) for selected entries, and the folder-background menu (Paste, Paste
// Shortcut, New Folder, Properties). Opening goes to the desktop's opener
// from an argument vector; deleting goes to the freedesktop trash, never
// deletes for good; pasting never replaces an existing file.
//
// Entries are given by their exact bytes, so names that are no UTF-8 are
// still renamed, trashed and opened correctly.
//
// The steps that need a person (popping the menu up, asking for a folder
// name, showing a message box) and the opener are reached through
// replaceable hooks, so that tests drive the same command flow.

#include "framework/core/String.h"
#include "framework/services/shell/ShellPath.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class wxMenu;
class wxWindow;

namespace vorn {

// Starts editing the name of the entry at a row of a file view.
class IRename {
public:
    virtual ~IRename() = default;
    virtual void rename(int row) = 0;
};

}  // namespace vorn

namespace vorn::gui::wx {

enum ShellMenuCommand : int {
    kShellCmdOpen = 1,
    kShellCmdRename = 2,
    kShellCmdTrash = 3,
    kShellCmdCopyPath = 4,
    kShellCmdNewFolder = 30001,
    kShellCmdProperties = 30002,
    kShellCmdPaste = 30003,
    kShellCmdPasteShortcut = 30004,
};

// Runs programs for the menus; the default starts them detached.
class ShellLauncher {
public:
    virtual ~ShellLauncher() = default;
    virtual bool launch(const std::vector<std::string>& arguments);
    static ShellLauncher& current();
    // Installs launcher (null restores the default); returns the previous one.
    static ShellLauncher* install(ShellLauncher* launcher);
};

// The hooks; each setter returns the one it replaced (an empty function
// restores the default).
// Pops the menu up and returns the chosen command, 0 for none.
using ShellMenuChooser = std::function<int(wxWindow* window, wxMenu& menu, const wxPoint& point)>;
ShellMenuChooser setShellMenuChooser(ShellMenuChooser chooser);
// Shows a message box with a caption.
using ShellMessageShower = std::function<void(wxWindow* window, const String& text, const String& caption)>;
ShellMessageShower setShellMessageShower(ShellMessageShower shower);
// Asks for a new folder's name; empty for cancel.
using FolderNamePrompt = std::function<String(wxWindow* parent)>;
FolderNamePrompt setFolderNamePrompt(FolderNamePrompt prompt);
String askNewFolderName(wxWindow* parent);

// "%1" of the failure messages: an HRESULT made from a Windows error code,
// eight upper-case hexadecimal digits.
String hresultText(uint32_t hresult);
uint32_t hresultFromError(uint32_t windowsError);

// The file names on the clipboard (a copied file list); empty when none.
std::vector<String> clipboardFileNames();

// Creates a folder below parent; its path, or empty when the name is not
// one plain name or the folder exists or cannot be made.
std::string createChildFolder(const std::string& parent, const String& name);

// The items menu for entries (exact paths) of one folder; true when a
// command ran (the caller re-lists). Rename goes to the renamer instead and
// answers false.
bool showItemMenu(wxWindow* window, const std::vector<std::string>& items, const wxPoint& point, IRename* renamer,
                  int row);
// The folder-background menu; always true.
bool showFolderMenu(wxWindow* window, const ShellPath& folder, const wxPoint& point);
// Runs one verb ("open", "trash", "copypath", "properties", "paste",
// "pastelink", "newfolder") on a folder or entries; true when it succeeded.
bool invokeVerb(wxWindow* window, const std::vector<std::string>& items, const String& verb);

// The menus as built (for the views' tests): commands and enabled states.
void buildItemMenu(wxMenu& menu, std::size_t count, bool canRename);
void buildFolderMenu(wxMenu& menu, const ShellPath& folder);

}  // namespace vorn::gui::wx
