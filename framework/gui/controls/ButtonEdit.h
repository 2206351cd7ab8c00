#pragma once
// A text field with a small button at its right end, for values that can be
// typed or picked (paths, icons, scripts), and the path fields built on it:
// the file dialog behind the button, a file dropped on the field, an
// optional history of recent paths and the signals of a changed or refused
// path.
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"

#include <wx/dnd.h>
#include <wx/filedlg.h>

#include <functional>
#include <list>
#include <memory>
#include <vector>

class wxBoxSizer;

namespace vorn {
class SettingsProperty;
}

namespace vorn::gui::wx {

class Button;
class MenuPopup;
class TextEdit;

class ButtonEdit : public Panel {
public:
    ButtonEdit(wxWindow* parent, const String& value, const wxString& buttonLabel, long style = 0);

    TextEdit* textField() const { return m_text; }
    Button* button() const { return m_button; }

    bool SetFont(const wxFont& font) override;

protected:
    void DoSetToolTip(wxToolTip* tip) override;

    wxBoxSizer* m_sizer = nullptr;
    TextEdit* m_text = nullptr;
    Button* m_button = nullptr;
};

// Takes the first of the files dropped on its window.
class FileBrowseEditDropTarget : public wxFileDropTarget {
public:
    Signal<String> dropped;

    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult proposed) override;
};

// The framework's file dialog: its modal loop runs inside the framework's
// modal scope of its parent.
class FileDialog : public wxFileDialog {
public:
    FileDialog(wxWindow* parent, const String& message, const String& directory, const String& file,
               const String& wildcard, long style, const wxString& name);
    int ShowModal() override;
};

// What the user chose in a file dialog.
struct FileDialogChoice {
    std::vector<String> paths;
    String directory;
    int filterIndex = 0;
};

// Shows a file dialog modally and reads the choice from it. The process has
// one; the toolkit's by default. Tests put their own in place, since GTK's
// chooser cannot be driven under a virtual display.
using FileDialogChooser = std::function<int(FileDialog& dialog, FileDialogChoice& choice)>;
// Installs chooser (an empty one restores the toolkit's); returns the
// previous one.
FileDialogChooser setFileDialogChooser(FileDialogChooser chooser);
// Runs the installed chooser.
int chooseInFileDialog(FileDialog& dialog, FileDialogChoice& choice);

// Shows a folder chooser starting at start; the chosen folder goes to
// chosen. Replaceable the same way.
using FolderChooser =
    std::function<int(wxWindow* parent, const String& prompt, const String& start, long style, String& chosen)>;
FolderChooser setFolderChooser(FolderChooser chooser);
int chooseFolder(wxWindow* parent, const String& prompt, const String& start, long style, String& chosen);

// One file-dialog request and what the user chose in it.
struct FileDialogParams {
    String path;         // the chosen file; also the file offered
    String message;      // the dialog's title
    String directory;    // where the dialog opens; after a run, where the user ended
    String filterPattern;  // the filter to preselect; after a run, the one the user ended with
    String wildcard{"*.*"};
    long style = 0;
    std::vector<String> paths;  // every file of the last accepted run

    // Shows the dialog through the installed chooser; true when accepted.
    // A cancelled dialog changes nothing.
    bool run(wxWindow* parent);
    // The same with a chooser of the caller's.
    bool run(wxWindow* parent, const FileDialogChooser& chooser);
};

// The filter index of a wildcard ("desc|pattern|desc|pattern") whose
// pattern is the given one; 0 when no filter has it.
int filterIndexOfPattern(const String& wildcard, const String& pattern);
// The pattern of a filter index; empty when the wildcard has no such filter.
String filterPatternAt(const String& wildcard, int index);

class AbstractFileBrowseEdit : public ButtonEdit {
public:
    AbstractFileBrowseEdit(wxWindow* parent, const wxString& buttonLabel);

    virtual String path() const { return m_path; }
    void setPath(const String& path);
    void clear();

    void setMessage(const String& message) { m_message = message; }
    void setDirectory(const String& directory) { m_directory = directory; }
    void setFilterPattern(const String& pattern) { m_filterPattern = pattern; }
    void setWildcard(const String& wildcard) { m_wildcard = wildcard; }
    void setDialogStyle(int style) { m_dialogStyle = style; }
    void setNameOnly(bool on) { m_nameOnly = on; }
    void setRequireFilterExtension(bool on) { m_requireExtension = on; }

    const String& directory() const { return m_directory; }
    const String& filterPattern() const { return m_filterPattern; }
    const String& wildcard() const { return m_wildcard; }
    const std::vector<String>& chosenPaths() const { return m_chosenPaths; }
    bool chosenInDialog() const { return m_chosen; }
    bool nameOnly() const { return m_nameOnly; }

    // Opens the file dialog; replaced by derived edits with pickers of their
    // own (and by tests, since GTK's chooser cannot be driven here).
    virtual void browse();

    void setHistory(const std::list<String>& paths);
    const std::list<String>& history() const { return m_history; }
    Button* historyButton() const { return m_historyButton; }
    // The menu the history button shows: one item per path, or the single
    // item "No file history".
    std::unique_ptr<MenuPopup> makeHistoryMenu();

    FileBrowseEditDropTarget* dropTarget() const { return m_dropTarget; }

    // Settings properties of the path (loaded without a change signal) and
    // of the dialog's directory.
    std::shared_ptr<SettingsProperty> fileNameSetting(const String& key);
    std::shared_ptr<SettingsProperty> directorySetting(const String& key);

    Signal<String> pathChanged;
    // The same signal under the name the file fields' callers use.
    Signal<String>& fileChanged = pathChanged;
    Signal<String> pathRejected;

protected:
    using DialogChoice = FileDialogChoice;
    // Runs the dialog and stores what was chosen; false when cancelled.
    bool runFileDialog();
    // Shows the dialog through the installed chooser; derived edits may
    // answer for the user here.
    virtual int showFileDialog(FileDialog& dialog, DialogChoice& choice);
    // Pops the history menu up at the field's lower left corner.
    virtual void popupHistoryMenu(MenuPopup& menu, const wxPoint& position);

    void onTextCommitted();
    void onDropped(const String& path);
    void onHistoryClicked();
    void takePath(const String& path);
    void showPath();

    String m_path;
    String m_message;
    String m_directory;
    String m_filterPattern;
    String m_wildcard{"*.*"};
    int m_dialogStyle = 0;
    std::vector<String> m_chosenPaths;
    bool m_nameOnly = false;
    bool m_requireExtension = false;
    bool m_chosen = false;
    FileBrowseEditDropTarget* m_dropTarget = nullptr;
    Button* m_historyButton = nullptr;
    std::list<String> m_history;
};

class FileBrowseEdit : public AbstractFileBrowseEdit {
public:
    explicit FileBrowseEdit(wxWindow* parent, const wxString& buttonLabel = "...")
        : AbstractFileBrowseEdit(parent, buttonLabel) {}
};

}  // namespace vorn::gui::wx
