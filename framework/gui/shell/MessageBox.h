#pragma once
// The program's one family of message boxes and prompts: every box logs its
// text, follows the colour theme, closes the splash first and names the
// program in its title. Also the per-thread automation call depth and the
// automation checks that belong to the boxes.
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/TaskDialog.h"

#include <cstdint>
#include <vector>

class wxWindow;

namespace vorn::gui::wx {

// Non-zero while an automation call runs on the calling thread.
int& automationCallDepth();
// The options word the running automation call passed; 0 outside one.
// Bit 2 asks windows not to offer to fix the lists they check.
uint32_t& automationCallOptions();
// The text of the last error reported to automation clients.
String& automationLastError();

// The dark-theme form of a message-dialog style: its buttons, in table
// order, right-aligned, "default" where the style's default bit says so.
std::vector<CustomDialogButton> messageBoxButtons(long style);
// The picture name of the style's icon; empty for wxICON_NONE.
String messageBoxIconName(long style);

// Logs the text, then shows it: in the dark theme as a custom dialog, else
// as the toolkit's message dialog with every other window disabled. The
// title is the application's name unless one is given, which is then shown
// as it stands.
int AppMessageBox(const String& text, long style, wxWindow* parent = nullptr, const String& title = String());
int AppCustomMessageBox(const String& text, const Icon& icon, const std::vector<CustomDialogButton>& buttons,
                        wxWindow* parent = nullptr, const String& title = String());
// The toolkit's art for the icon kind (wxICON_ERROR, ...), the top window
// as parent, no title of its own.
int AppCustomMessageBox(const String& text, long iconKind, const std::vector<CustomDialogButton>& buttons);
// Titled as AppMessageBox is.
int AppDetailedMessageBox(const String& text, const String& details, const Icon& icon,
                          const std::vector<CustomDialogButton>& buttons, const String& title = String());
int AppDetailedMessageBox(const String& text, const String& details, long iconKind,
                          const std::vector<CustomDialogButton>& buttons, const String& title = String());

// The title a box shows for the given title.
String messageBoxTitle(const String& title);
// The icon of a kind in the message-box size.
Icon messageBoxArt(long iconKind);

// The program's simple modal questions. Each returns the id of the button
// that closed the prompt; callers act only on the id they expect. No parent
// means the application's top window.
//
// One line of text: the edit starts with text, all of it selected, and
// Enter in it presses the default button (OK when no button is the
// default). The edit's text comes back in text whichever button closed the
// prompt.
int textPrompt(wxWindow* parent, const String& message, String& text, const Icon& icon,
               const std::vector<CustomDialogButton>& buttons);
// A message with the icon of a message-box style flag (wxICON_QUESTION, ...)
// and the buttons, titled as AppCustomMessageBox is.
int messagePrompt(wxWindow* parent, const String& message, long iconStyle,
                  const std::vector<CustomDialogButton>& buttons, const String& title = String());

namespace msgbox {
// The entered text; empty when the user cancels.
String AppGetTextFromUser(const String& message, const String& title, const Icon& icon, wxWindow* parent,
                          const String& defaultValue);
String AppGetTextFromUser(const String& message, const String& title, long iconKind, wxWindow* parent,
                          const String& defaultValue);
}  // namespace msgbox

// The "file already exists" question.
class FileConflictChoice {
public:
    explicit FileConflictChoice(const String& path);

    // The id of the choice (wxID_REPLACE, wxID_COPY, wxID_IGNORE, wxID_CANCEL).
    int ask(wxWindow* parent);
    // The path to write for a choice; empty for skip and cancel.
    String chosenPath(int id) const;
    // The task dialog ask() shows.
    TaskDialogParams params() const;

    String path;
    String newPath;
    String title;
    String mainText;
    String fileName;
    bool skipAllowed = true;
    Icon mainIcon;
    Icon keepBothIcon;
    Icon replaceIcon;
    Icon skipIcon;
};

// File options of automation calls.
enum AutomationFileOptions : int { allowFileOverwrite = 1, silentFileOverwrite = 2 };
// May the file at path be written during an automation call?
bool checkAutomationOverwrite(const String& path, int fileOptions);

}  // namespace vorn::gui::wx
