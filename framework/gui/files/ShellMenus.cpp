/*
 * Builds the context menus for files and folders and carries out what is chosen in them. A menu
 * gives a command id, the show functions turn it into a verb, and runVerb() does the work for
 * both. Failures travel as a false result plus the platform's last error, which the show functions
 * turn into a message with an HRESULT code. The launcher, menu choice, message box and name prompt
 * can each be replaced through process-wide hooks, which are read at the time of use.
 */
#include "framework/gui/files/ShellMenus.h"

#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/gui/files/FileListThread.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/platform/DesktopLaunch.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/FileSystem.h"
#include "framework/services/shell/ShellOperations.h"
#include "framework/services/system/Process.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/window.h>

#include <utility>

namespace vorn::gui::wx {

namespace {

ShellLauncher g_defaultLauncher;
// Borrowed, not owned: an installed launcher must outlive its use here. Null selects the default
// one.
ShellLauncher* g_launcher = nullptr;
ShellMenuChooser g_chooser;
ShellMessageShower g_shower;
FolderNamePrompt g_prompt;

// The point is in screen coordinates; a replacement chooser gets it unchanged, while wxWidgets
// wants it relative to the window. A dismissed menu and a missing window both give 0, so callers
// need one test for "nothing chosen".
int chooseCommand(wxWindow* window, wxMenu& menu, const wxPoint& point) {
    if (g_chooser) return g_chooser(window, menu, point);
    if (!window) return 0;
    const int id = window->GetPopupMenuSelectionFromUser(menu, window->ScreenToClient(point));
    return id == wxID_NONE ? 0 : id;
}

void showMessage(wxWindow* window, const String& text, const String& caption) {
    if (g_shower) return g_shower(window, text, caption);
    wxMessageBox(text, caption, wxOK | wxCENTRE, window);
}

void showFailure(wxWindow* window, const char* what, uint32_t error) {
    showMessage(window, String(what).arg(hresultText(hresultFromError(error))), String("Message"));
}

bool exists(const std::string& path) { return platform::entryExists(path); }

// "/a/b" gives "/a", "/a" gives "/" and a name without a slash gives an empty string.
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The root "/" gives an empty name, which is why propertiesText() falls back to the path.
std::string nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The slash is added only where needed: "/" and "x" give "/x", "/a" and "x" give "/a/x".
std::string joinPath(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The Windows error of the last failed call, 31 (general failure) when none
// was recorded.
uint32_t failure() {
    const uint32_t error = platform::lastError();
    return error ? error : 31;
}

bool copyPaths(const std::vector<std::string>& items) {
    String text;
    for (const std::string& item : items) {
        if (!text.isEmpty()) text += L"\n";
        text += displayText(item);
    }
    wxClipboardLocker locker;
    if (!locker) return false;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    return wxTheClipboard->SetData(new wxTextDataObject(text));
}

String propertiesText(const std::string& path) {
    platform::FileStatus status;
    String text = String(tr("Name: %1")).arg(displayText(nameOf(path).empty() ? path : nameOf(path)));
    text += L"\n" + String(tr("Location: %1")).arg(displayText(parentOf(path)));
    // Without a readable status the text still shows name and location and leaves out type and
    // size.
    if (platform::fileStatus(path, status)) {
        text += L"\n" + String(tr("Type: %1")).arg(status.directory ? String(tr("Folder")) : String(tr("File")));
        if (!status.directory) text += L"\n" + String(tr("Size: %1 bytes")).arg(static_cast<unsigned long long>(status.size));
    }
    return text;
}

// Pastes the clipboard's files into folder, as copies or as link files.
// Existing names are never replaced.
bool paste(const std::string& folder, bool asLinks) {
    // The names are copied out and the clipboard is closed again before any file is touched.
    const std::vector<String> names = clipboardFileNames();
    if (names.empty()) {
        platform::setLastError(2);
        return false;
    }
    if (!asLinks) {
        ShellFileList sources(names.begin(), names.end());
        return shellCopy(sources, ShellFileList{displayText(folder)});
    }
    // Links are written one by one and the first failure ends the loop; those already saved stay.
    // Pasting "/data/a.txt" into "/tmp" writes "/tmp/a.txt.desktop".
    for (const String& name : names) {
        ShellLink link;
        link.target = ShellPath(name);
        if (!link.target.isValid()) {
            platform::setLastError(2);
            return false;
        }
        link.description = link.target.inFolderName();
        const std::string file = joinPath(folder, nameOf(nativeBytes(name)) + ".desktop");
        if (exists(file)) {
            platform::setLastError(183);
            return false;
        }
        if (!link.save(displayText(file))) return false;
    }
    return true;
}

bool runVerb(wxWindow* window, const std::vector<std::string>& items, const String& verb) {
    // Clears what an earlier call left behind, so failure() reports this verb's error. A launcher
    // that fails without setting one is then reported as 31, shown as 8007001F.
    platform::setLastError(0);
    if (verb == L"open") {
        for (const std::string& item : items)
            if (!ShellLauncher::current().launch(platform::desktopOpenCommand(item))) return false;
        return true;
    }
    if (verb == L"trash") {
        // Stops at the first item that fails; items already moved stay in the trash.
        for (const std::string& item : items)
            if (!platform::moveToTrash(item)) return false;
        return true;
    }
    if (verb == L"copypath") return copyPaths(items);
    // The verbs above take any number of items, those below exactly one; an empty list fails here
    // too.
    if (items.size() != 1) {
        platform::setLastError(87);
        return false;
    }
    const std::string& target = items.front();
    // Folder verbs need a file-system folder (the desktop has none).
    if (target.empty() || target[0] != '/') {
        platform::setLastError(3);
        return false;
    }
    if (verb == L"properties") {
        showMessage(window, propertiesText(target), String(tr("Properties")));
        return true;
    }
    if (verb == L"paste") return paste(target, false);
    if (verb == L"pastelink") return paste(target, true);
    if (verb == L"newfolder") {
        const String name = askNewFolderName(window);
        // No name means there is nothing to create. It counts as success, so no failure message
        // follows.
        if (name.isEmpty()) return true;
        return !createChildFolder(target, name).empty();
    }
    platform::setLastError(1);
    return false;
}

}  // namespace

// A program given with a slash is started without a PATH lookup; a bare name must be found there
// first. True means only that the start did not throw, not that the program did its work.
bool ShellLauncher::launch(const std::vector<std::string>& arguments) {
    // A desktop without the helper (xdg-open comes with xdg-utils) is told in
    // the log in its own words; the caller tells the user.
    const bool missing = arguments.empty() || (arguments.front().find('/') == std::string::npos &&
                                               platform::findProgramOnPath(arguments.front()).empty());
    if (missing) {
        logging::warning(String("Cannot start \"") + displayText(arguments.empty() ? std::string() : arguments.front()) +
                         String("\": it is not installed (not found on PATH)"));
        return false;
    }
    std::vector<String> texts;
    for (const std::string& a : arguments) texts.push_back(displayText(a));
    try {
        startDetachedProcess(texts);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

ShellLauncher& ShellLauncher::current() { return g_launcher ? *g_launcher : g_defaultLauncher; }

// Returns the previous launcher, so that a caller can put it back later; null returns to the
// default.
ShellLauncher* ShellLauncher::install(ShellLauncher* launcher) { return std::exchange(g_launcher, launcher); }

// As with the launcher, the old hook comes back to the caller, and an empty function restores the
// built-in behaviour. The two setters below work the same way.
ShellMenuChooser setShellMenuChooser(ShellMenuChooser chooser) { return std::exchange(g_chooser, std::move(chooser)); }

ShellMessageShower setShellMessageShower(ShellMessageShower shower) {
    return std::exchange(g_shower, std::move(shower));
}

FolderNamePrompt setFolderNamePrompt(FolderNamePrompt prompt) { return std::exchange(g_prompt, std::move(prompt)); }

String askNewFolderName(wxWindow* parent) {
    if (g_prompt) return g_prompt(parent);
    const String title = String(tr("New Folder - %0")).arg(String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString()));
    return msgbox::AppGetTextFromUser(String(tr("Name for New Folder")), title, FindPng(L"folder-open.48x48.png"),
                                      parent, String());
}

// Zero stays zero, as success must not become a failure code. Otherwise the low 16 bits go into
// the Win32 failure range: 183 is 0xB7 and gives 0x800700B7.
uint32_t hresultFromError(uint32_t windowsError) {
    if (windowsError == 0) return 0;
    return 0x80070000u | (windowsError & 0xFFFFu);
}

String hresultText(uint32_t hresult) { return String(wxString::Format("%08X", hresult)); }

// An empty list stands alike for a clipboard that cannot be opened, one without files and one
// whose data cannot be read.
std::vector<String> clipboardFileNames() {
    std::vector<String> names;
    wxClipboardLocker locker;
    if (!locker || !wxTheClipboard->IsSupported(wxDF_FILENAME)) return names;
    wxFileDataObject data;
    if (!wxTheClipboard->GetData(data)) return names;
    for (const wxString& name : data.GetFilenames()) names.push_back(String(name));
    return names;
}

std::string createChildFolder(const std::string& parent, const String& name) {
    if (parent.empty() || parent[0] != '/') {
        platform::setLastError(3);
        return std::string();
    }
    // The checks run on the converted bytes, since those are what is joined to the parent. Other
    // names that start with a dot pass, but the folder tree and the file list leave such folders
    // out.
    const std::string bytes = nativeBytes(name);
    // One plain name: a separator or a step up would leave the folder.
    if (bytes.empty() || bytes == "." || bytes == ".." || bytes.find('/') != std::string::npos ||
        bytes.find('\0') != std::string::npos) {
        platform::setLastError(123);
        return std::string();
    }
    const std::string path = joinPath(parent, bytes);
    if (!platform::createFolder(path, 0777)) {
        // Only 183 is kept, so that a name already taken can be told apart; any other cause is
        // reported as 3.
        platform::setLastError(platform::lastError() == 183 ? 183 : 3);
        return std::string();
    }
    return path;
}

void buildItemMenu(wxMenu& menu, std::size_t count, bool canRename) {
    menu.Append(kShellCmdOpen, tr("Open"));
    menu.AppendSeparator();
    menu.Append(kShellCmdCopyPath, tr("Copy Path"));
    // Renaming works on one row, so it is offered only for a single item and a view that can
    // rename.
    if (count == 1 && canRename) menu.Append(kShellCmdRename, tr("Rename"));
    menu.AppendSeparator();
    menu.Append(kShellCmdTrash, tr("Move to Trash"));
}

void buildFolderMenu(wxMenu& menu, const ShellPath& folder) {
    const std::string path = nativeBytes(folder.path());
    const bool hasFiles = !clipboardFileNames().empty();
    const bool writable = !path.empty() && platform::canWriteFolder(path);
    menu.Append(kShellCmdPaste, tr("Paste"));
    menu.Append(kShellCmdPasteShortcut, tr("Paste Shortcut"));
    // Entries that cannot be used are greyed and stay in place. The state is that of the moment
    // the menu is built; a later change shows up as a failure of the verb.
    menu.Enable(kShellCmdPaste, hasFiles && writable);
    menu.Enable(kShellCmdPasteShortcut, hasFiles && writable);
    menu.AppendSeparator();
    menu.Append(kShellCmdNewFolder, tr("New Folder"));
    menu.Enable(kShellCmdNewFolder, writable);
    if (!folder.isDesktop() && !path.empty()) {
        menu.AppendSeparator();
        menu.Append(kShellCmdProperties, tr("Properties"));
    }
}

// True means that a verb was run, even if it failed. An empty list, a missing item, a dismissed
// menu and a rename all return false.
bool showItemMenu(wxWindow* window, const std::vector<std::string>& items, const wxPoint& point, IRename* renamer,
                  int row) {
    if (items.empty()) return false;
    // All items are tested before the menu opens; one missing entry ends the call with a message
    // showing 80070002.
    for (const std::string& item : items) {
        if (!exists(item)) {
            showFailure(window, "GetUIObjectOf failed. hr = %1", 2);
            return false;
        }
    }
    wxMenu menu;
    buildItemMenu(menu, items.size(), renamer != nullptr);
    const int command = chooseCommand(window, menu, point);
    if (command <= 0) return false;
    if (command == kShellCmdRename) {
        // Renaming is handed to the view, which gets the row and not the path.
        if (renamer && items.size() == 1) renamer->rename(row);
        return false;
    }
    const wchar_t* verb = command == kShellCmdOpen      ? L"open"
                          : command == kShellCmdTrash    ? L"trash"
                          : command == kShellCmdCopyPath ? L"copypath"
                                                         : nullptr;
    // A replacement chooser can return an id that is not in this menu; it is ignored.
    if (!verb) return false;
    if (!runVerb(window, items, String(verb))) showFailure(window, "InvokeCommand failed. hr = %1", failure());
    return true;
}

bool showFolderMenu(wxWindow* window, const ShellPath& folder, const wxPoint& point) {
    wxMenu menu;
    buildFolderMenu(menu, folder);
    const int command = chooseCommand(window, menu, point);
    const wchar_t* verb = command == kShellCmdProperties        ? L"properties"
                          : command == kShellCmdPaste           ? L"paste"
                          : command == kShellCmdPasteShortcut   ? L"pastelink"
                          : command == kShellCmdNewFolder       ? L"newfolder"
                                                                : nullptr;
    // A dismissed menu leaves the verb null and nothing runs. The folder goes in as a one-item
    // list, as the folder verbs demand; an empty path makes runVerb() fail with error 3.
    if (verb && !runVerb(window, {nativeBytes(folder.path())}, String(verb)))
        showFailure(window, "InvokeCommand failed. hr = %1", failure());
    return true;
}

// Runs a verb without a menu. Unlike the show functions it neither tests first that the items
// exist nor reports a failure, so the caller has to act on false.
bool invokeVerb(wxWindow* window, const std::vector<std::string>& items, const String& verb) {
    return runVerb(window, items, verb);
}

}  // namespace vorn::gui::wx
