/*
 * Builds the application's modal boxes: messages, messages with details, text prompts and the
 * choice on a file conflict. Most entry points end in a CustomDialog that is filled with icon,
 * content and buttons, run with ShowModal and then destroyed, and they return the id of the chosen
 * button. AppMessageBox takes toolkit style bits and, outside the dark theme, passes them to
 * wxMessageDialog instead. checkAutomationOverwrite uses the per-thread call depth to decide
 * whether a file may be replaced, and leaves its reason in the last error text.
 */
#include "framework/gui/shell/MessageBox.h"

#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/App.h"

#include <wx/artprov.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stockitem.h>
#include <wx/utils.h>

namespace vorn::gui::wx {

// Returned by reference so that callers can change it. Each thread has its own depth starting at
// 0, so a call under way on one thread does not affect checkAutomationOverwrite on another.
int& automationCallDepth() {
    thread_local int depth = 0;
    return depth;
}

uint32_t& automationCallOptions() {
    thread_local uint32_t options = 0;
    return options;
}

// One text for the whole process, while the depth and the options are kept per thread.
String& automationLastError() {
    static String text;
    return text;
}

namespace {

String appName() { return wxTheApp ? String(wxTheApp->GetAppDisplayName()) : String(); }

wxWindow* topWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

void closeSplash() {
    if (App* app = App::instancePointer()) app->closeSplash();
}

// Links a style bit to the button it asks for, and to the bit that makes that button the default;
// 0 means no style bit can do so.
struct StyleButtonRow {
    long bit;
    int id;
    long defaultBit;
};

// The row order is the order of the buttons: wxYES | wxNO | wxCANCEL gives Yes, No, Cancel,
// however the caller wrote the bits.
constexpr StyleButtonRow kStyleButtons[] = {
    {wxYES, wxID_YES, 0},
    {wxOK, wxID_OK, 0},
    {wxNO, wxID_NO, wxNO_DEFAULT},
    {wxCANCEL, wxID_CANCEL, long(wxCANCEL_DEFAULT)},
    {wxAPPLY, wxID_APPLY, 0},
    {wxCLOSE, wxID_CLOSE, 0},
    {wxHELP, wxID_HELP, 0},
    {wxFORWARD, wxID_FORWARD, 0},
    {wxBACKWARD, wxID_BACKWARD, 0},
    {wxRESET, wxID_RESET, 0},
    {wxMORE, wxID_MORE, 0},
    {wxSETUP, wxID_SETUP, 0},
};

// The toolkit has no stock items for Reset, More and Setup.
String stockLabel(int id) {
    if (id == wxID_RESET) return tr("&Reset");
    if (id == wxID_MORE) return tr("&More");
    if (id == wxID_SETUP) return tr("&Setup");
    return wxGetStockLabel(id, wxSTOCK_WITH_MNEMONIC);
}

// wxCANCEL_DEFAULT is the style word's top bit.
constexpr unsigned long kCancelDefault = 0x80000000UL;

// The test is done on unsigned values because the style word uses its top bit, which is the sign
// bit where long has 32 bits.
bool hasBit(long style, long bit) { return bit != 0 && (static_cast<unsigned long>(style) & static_cast<unsigned long>(bit)) != 0; }

}  // namespace

std::vector<CustomDialogButton> messageBoxButtons(long style) {
    std::vector<CustomDialogButton> buttons;
    for (const StyleButtonRow& row : kStyleButtons) {
        // A default bit without its button has no effect, because the row is skipped here.
        if (!hasBit(style, row.bit)) continue;
        CustomDialogButton button;
        button.id = row.id;
        button.label = stockLabel(row.id);
        const unsigned long defaultBit = row.id == wxID_CANCEL ? kCancelDefault : static_cast<unsigned long>(row.defaultBit);
        // wxYES | wxNO | wxNO_DEFAULT flags No; with plain wxYES | wxNO no button is flagged.
        button.flags = defaultBit != 0 && (static_cast<unsigned long>(style) & defaultBit) ? CustomDialogButton::Default : 0;
        button.alignment = wxALIGN_RIGHT;
        buttons.push_back(button);
    }
    return buttons;
}

// The first matching bit wins, so the order of the tests ranks the icons. Without an icon bit the
// buttons decide: wxYES | wxNO gives the question icon, wxOK alone the info icon.
String messageBoxIconName(long style) {
    if (hasBit(style, wxICON_EXCLAMATION)) return String("warning.48x48.png");
    if (hasBit(style, wxICON_ERROR)) return String("error.48x48.png");
    if (hasBit(style, wxICON_QUESTION)) return String("question.48x48.png");
    if (hasBit(style, wxICON_INFORMATION)) return String("info.48x48.png");
    if (hasBit(style, wxICON_AUTH_NEEDED)) return String("lock.48x48.png");
    // An explicit request for no icon has to be caught before the fallback below, which would
    // choose one.
    if (hasBit(style, wxICON_NONE)) return String();
    return String(hasBit(style, wxYES) ? "question.48x48.png" : "info.48x48.png");
}

// With the application named Editor, "Options" becomes "Options - Editor", while "Editor Options"
// already holds the name and stays. An empty title becomes the name itself.
String messageBoxTitle(const String& title) {
    const String name = appName();
    if (title.empty()) return name;
    if (!name.empty() && title.Find(name) == wxNOT_FOUND) return title + " - " + name;
    return title;
}

// A kind without a known bit gives the information art. Error is tested before warning, the
// reverse of messageBoxIconName, so a kind with both bits shows the error art.
Icon messageBoxArt(long iconKind) {
    wxArtID art = wxART_INFORMATION;
    if (hasBit(iconKind, wxICON_ERROR))
        art = wxART_ERROR;
    else if (hasBit(iconKind, wxICON_EXCLAMATION))
        art = wxART_WARNING;
    else if (hasBit(iconKind, wxICON_QUESTION))
        art = wxART_QUESTION;
    else if (hasBit(iconKind, wxICON_NONE))
        return Icon();
    const wxBitmap bitmap = wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX);
    // Art the toolkit cannot supply becomes an icon without a source, and the boxes then leave the
    // image out.
    return bitmap.IsOk() ? Icon(bitmap) : Icon();
}

namespace {

// Takes the title as it will be shown; adding the application name and logging are left to the
// callers.
int showCustomBox(const String& text, const Icon& icon, const std::vector<CustomDialogButton>& buttons,
                  wxWindow* parent, const String& shownTitle) {
    closeSplash();
    if (!parent) parent = topWindow();
    auto* dialog = new CustomDialog(parent, shownTitle, text);
    if (icon.hasSource()) dialog->addImage(icon);
    dialog->addButtons(buttons);
    dialog->CentreOnParent(wxBOTH);
    const int result = dialog->ShowModal();
    // The dialog is on the heap and is released through Destroy, the toolkit's way for windows,
    // after the result has been taken.
    dialog->Destroy();
    return result;
}

}  // namespace

// Both branches return a button id such as wxID_YES, not a style bit such as wxYES, and callers
// must compare against the ids.
int AppMessageBox(const String& text, long style, wxWindow* parent, const String& title) {
    if (hasBit(style, wxICON_ERROR))
        logging::error(String("AppMessageBox: Error: ") + text);
    else if (hasBit(style, wxICON_EXCLAMATION))
        logging::warning(String("AppMessageBox: Warning: ") + text);
    else
        logging::info(String("AppMessageBox: Message: ") + text);

    // The dark theme translates the style into buttons and an icon for CustomDialog; otherwise the
    // toolkit reads the same style itself.
    if (App::isDarkTheme()) {
        const String iconName = messageBoxIconName(style);
        const Icon icon = iconName.empty() ? Icon() : findThemedPng(iconName);
        // With no title the box is called after the application, and messageBoxTitle leaves that
        // name as it is. A given title goes straight to showCustomBox, so it appears without the
        // name added, as it does in the toolkit's box below.
        if (title.empty()) return AppCustomMessageBox(text, icon, messageBoxButtons(style), parent, appName());
        logging::info(String("AppCustomMessageBox: ") + title + ": " + text);
        return showCustomBox(text, icon, messageBoxButtons(style), parent, title);
    }
    closeSplash();
    if (!parent) parent = topWindow();
    wxMessageDialog dialog(parent, text, title.empty() ? appName() : title, style);
    // Disabling every other window keeps clicks away from them while the
    // box waits, as a modal box does on every platform; the parent stays
    // enabled so the box can be owned by it.
    wxWindowDisabler others(parent);
    return dialog.ShowModal();
}

int AppCustomMessageBox(const String& text, const Icon& icon, const std::vector<CustomDialogButton>& buttons,
                        wxWindow* parent, const String& title) {
    logging::info(String("AppCustomMessageBox: ") + title + ": " + text);
    return showCustomBox(text, icon, buttons, parent, messageBoxTitle(title));
}

// The null parent becomes the top window in showCustomBox, and the empty title becomes the
// application name.
int AppCustomMessageBox(const String& text, long iconKind, const std::vector<CustomDialogButton>& buttons) {
    return AppCustomMessageBox(text, messageBoxArt(iconKind), buttons, nullptr, String());
}

int AppDetailedMessageBox(const String& text, const String& details, const Icon& icon,
                          const std::vector<CustomDialogButton>& buttons, const String& title) {
    logging::info(String("AppDetailedMessageBox: ") + text);
    closeSplash();
    wxWindow* parent = topWindow();
    auto* dialog = new CustomDialog(parent, title.empty() ? appName() : title, text);
    if (icon.hasSource()) dialog->addImage(icon);
    // Without details no edit is made and the box holds just message and buttons.
    if (!details.empty()) {
        dialog->addContentSizer(1, wxEXPAND | wxALL);
        auto* edit = new RichTextEdit(dialog, details, wxTE_READONLY | wxTE_MULTILINE);
        dialog->addWindow(edit, 1, wxEXPAND | wxALL, 5);
    }
    dialog->addButtons(buttons);
    const int scale = dpiScalePercent(dialog);
    // The size is given for 100 percent: at 150 percent 540x320 becomes 810x480.
    dialog->SetMinSize(wxSize(540 * scale / 100, 320 * scale / 100));
    // Without a top window, as early in start-up, there is nothing to centre on but the screen.
    if (parent)
        dialog->CentreOnParent(wxBOTH);
    else
        dialog->CentreOnScreen(wxBOTH);
    const int result = dialog->ShowModal();
    dialog->Destroy();
    return result;
}

int AppDetailedMessageBox(const String& text, const String& details, long iconKind,
                          const std::vector<CustomDialogButton>& buttons, const String& title) {
    return AppDetailedMessageBox(text, details, messageBoxArt(iconKind), buttons, title);
}

// text is both the initial value and the result. It is written back whichever button closed the
// box, Cancel included, so the caller must check the returned id before using it.
int textPrompt(wxWindow* parent, const String& message, String& text, const Icon& icon,
               const std::vector<CustomDialogButton>& buttons) {
    closeSplash();
    if (!parent) parent = topWindow();
    auto* dialog = new CustomDialog(parent, appName(), message);
    if (icon.hasSource()) dialog->addImage(icon);
    dialog->addContentSizer(1, wxEXPAND | wxALL);
    auto* edit = new TextEdit(dialog, text);
    // Wide enough for a title or a file name without scrolling.
    edit->SetMinSize(wxSize(320 * dpiScalePercent(dialog) / 100, -1));
    dialog->addWindow(edit, 1, wxEXPAND | wxALL, 5);
    dialog->addButtons(buttons);

    // Return ends the box with the first button flagged as default, or with wxID_OK when none is,
    // even if the list holds no such button.
    int enterId = wxID_OK;
    for (const CustomDialogButton& b : buttons)
        if (b.flags & CustomDialogButton::Default) {
            enterId = b.id;
            break;
        }
    GuardedPtr<Dialog> alive(dialog);
    // The hook sees Return before the edit does, and not skipping it keeps the key from being
    // handled a second time. EndModal is valid only during a modal run, hence the IsModal test.
    edit->Bind(wxEVT_CHAR_HOOK, [alive, enterId](wxKeyEvent& event) {
        if ((event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) && alive && alive->IsModal()) {
            alive->EndModal(enterId);
            return;
        }
        // Other keys must be skipped, or typing would never reach the edit.
        event.Skip();
    });
    // A default button takes the focus when it is added; the edit has it
    // once the dialog is up.
    GuardedPtr<TextEdit> field(edit);
    postDelegate([field] {
        // The delegate may run after the box has closed, so the guarded pointer is tested first.
        if (!field) return;
        field->SetFocus();
        field->SelectAll();
    });
    edit->SetFocus();
    edit->SelectAll();

    const int result = dialog->ShowModal();
    // The value has to be read while the edit still exists, before Destroy.
    text = String(edit->GetValue());
    dialog->Destroy();
    return result;
}

// Goes through AppCustomMessageBox, so the message is logged and the title gets the application
// name.
int messagePrompt(wxWindow* parent, const String& message, long iconStyle,
                  const std::vector<CustomDialogButton>& buttons, const String& title) {
    return AppCustomMessageBox(message, messageBoxArt(iconStyle), buttons, parent, title);
}

namespace msgbox {

// Cancelling and confirming an empty field both return an empty string, so a caller that must tell
// them apart needs textPrompt and its returned id.
String AppGetTextFromUser(const String& message, const String& title, const Icon& icon, wxWindow* parent,
                          const String& defaultValue) {
    closeSplash();
    if (!parent) parent = topWindow();
    const String name = appName();
    auto* dialog = new CustomDialog(parent, title.empty() ? name : title + " - " + name, message);
    if (icon.hasSource()) dialog->addImage(icon);
    dialog->addContentSizer(1, wxEXPAND | wxALL);
    auto* edit = new TextEdit(dialog, defaultValue);
    dialog->addWindow(edit, 1, wxALL, 5);
    dialog->addContentSizer(0, wxEXPAND | wxALL);
    dialog->addStretchSpacer();
    dialog->addContentSizer(0, wxEXPAND | wxALL);
    dialog->addWindow(new LabelDivider(dialog, wxString()), 1, wxALL, 0);
    CustomDialogButton ok;
    ok.id = wxID_OK;
    ok.flags = CustomDialogButton::Default;
    ok.alignment = wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL;
    // Cancel starts as a copy of OK to share its alignment; the default flag is then cleared so
    // that OK alone carries it.
    CustomDialogButton cancel = ok;
    cancel.id = wxID_CANCEL;
    cancel.flags = 0;
    dialog->addButtons({ok, cancel});

    GuardedPtr<TextEdit> field(edit);
    postDelegate([field] {
        if (!field) return;
        field->SetFocus();
        field->SelectAll();
    });
    GuardedPtr<Dialog> alive(dialog);
    // Return accepts the box from within the edit; every other key is passed on.
    edit->Bind(wxEVT_CHAR_HOOK, [alive](wxKeyEvent& event) {
        if ((event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) && alive) {
            alive->accept();
            return;
        }
        event.Skip();
    });

    const int result = dialog->ShowModal();
    const String text = result == wxID_OK ? String(edit->GetValue()) : String();
    dialog->Destroy();
    return text;
}

String AppGetTextFromUser(const String& message, const String& title, long iconKind, wxWindow* parent,
                          const String& defaultValue) {
    return AppGetTextFromUser(message, title, messageBoxArt(iconKind), parent, defaultValue);
}

}  // namespace msgbox

// The name for the second copy is worked out once here, so the note in the dialog and the path
// from chosenPath agree. The function fileName needs its namespace because the member of that name
// hides it.
FileConflictChoice::FileConflictChoice(const String& filePath)
    : path(filePath),
      newPath(uniqueCopyName(filePath)),
      title(appName()),
      mainText(tr("The destination file already exists")),
      fileName(vorn::fileName(filePath)) {}

// Reads the members at the time of the call, so titles, icons and skipAllowed have to be set
// before ask.
TaskDialogParams FileConflictChoice::params() const {
    TaskDialogParams p;
    p.title = title;
    p.mainInstruction = mainText;
    p.content = fileName;
    p.icon = mainIcon;
    TaskDialogButton replace;
    replace.id = wxID_REPLACE;
    replace.label = tr("Replace the file in the destination");
    replace.note = tr("The existing file will be overwritten.");
    replace.flags = TaskDialogButton::Default;
    replace.icon = replaceIcon;
    p.commandButtons.push_back(replace);
    TaskDialogButton keep;
    keep.id = wxID_COPY;
    keep.label = tr("Keep both files");
    // The note shows just the file name of newPath, without its folder.
    keep.note = tr("The copied file will be called \"%0\".").arg(vorn::fileName(newPath));
    keep.icon = keepBothIcon;
    p.commandButtons.push_back(keep);
    if (skipAllowed) {
        TaskDialogButton skip;
        skip.id = wxID_IGNORE;
        skip.label = tr("Skip this file");
        skip.flags = TaskDialogButton::Default;
        skip.icon = skipIcon;
        p.commandButtons.push_back(skip);
    }
    TaskDialogButton cancel;
    cancel.id = wxID_CANCEL;
    cancel.label = tr("Cancel");
    p.footerButtons.push_back(cancel);
    return p;
}

// Returns the button id, which chosenPath turns into the path to write.
int FileConflictChoice::ask(wxWindow* parent) {
    auto* dialog = new TaskDialog(parent, params());
    const int result = dialog->ShowModal();
    dialog->Destroy();
    return result;
}

// Skipping and cancelling both give an empty path; the id itself tells whether to go on with the
// next file or stop.
String FileConflictChoice::chosenPath(int id) const {
    if (id == wxID_COPY) return newPath;
    if (id == wxID_REPLACE) return path;
    return String();
}

// True means the file may be written. Outside an automation call, or when no such file exists,
// that is the answer without a question or an error text.
bool checkAutomationOverwrite(const String& filePath, int fileOptions) {
    if (automationCallDepth() == 0 || !fileExists(filePath)) return true;
    if (!(fileOptions & allowFileOverwrite)) {
        automationLastError() =
            tr("File already exists and overwrites are not allowed by the file options (OverwriteAllow == false).\n") +
            filePath;
        return false;
    }
    // Silence counts only together with allowFileOverwrite, because the test above has already
    // turned away calls without it.
    if (fileOptions & silentFileOverwrite) return true;
    // Any result other than Yes, such as closing the box, counts as a refusal.
    if (AppMessageBox(String("Save Project: Overwrite file?\n%0").arg(filePath), wxYES | wxNO | wxICON_QUESTION,
                      nullptr) == wxID_YES)
        return true;
    // An error text already present is kept here, while the refusal by options above replaces it.
    if (automationLastError().empty()) automationLastError() = String("User did not allow file overwrite.");
    return false;
}

}  // namespace vorn::gui::wx
