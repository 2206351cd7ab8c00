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

#include <list>
#include <memory>
#include <vector>

class wxBoxSizer;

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

    Signal<String> pathChanged;
    Signal<String> pathRejected;

protected:
    // What the user chose in the dialog.
    struct DialogChoice {
        std::vector<String> paths;
        String directory;
        int filterIndex = 0;
    };
    // Runs the dialog and stores what was chosen; false when cancelled.
    bool runFileDialog();
    // Shows the dialog modally and reads the choice from it; tests answer
    // for the user here.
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
