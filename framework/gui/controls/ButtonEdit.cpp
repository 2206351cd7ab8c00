/*
 * Lays out a text field with a button beside it, asks for files or folders through replaceable
 * choosers, and keeps one path in step with what is typed, picked, dropped or taken from the
 * history. A click runs browse(), whose request passes through FileDialogParams::run() and
 * showFileDialog() to the installed chooser or, without one, the toolkit's dialog. The pick is
 * stored and shown, then announced by firing the field's own committed signal, so it ends in the
 * same handler as typing. Drops and history items go through takePath() instead. setPath() checks
 * a required extension and leaves pathChanged to its callers.
 */
#include "framework/gui/controls/ButtonEdit.h"

#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/TextElision.h"

#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/dirdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

#include <algorithm>
#include <utility>

namespace vorn::gui::wx {

namespace {

String buttonEditTipText(wxToolTip* tip) { return tip ? String(tip->GetTip()) : String(); }

// The part of a typed path that names a folder: the text itself when it is
// an existing folder, else its parent (empty for a bare name).
String folderPartOfText(const String& text) {
    // With "/tmp/logs" typed, the result is "/tmp/logs" if that folder exists and "/tmp"
    // otherwise.
    if (!text.empty() && isDirectory(text)) return text;
    return parentPath(text);
}

}  // namespace

// ---- ButtonEdit --------------------------------------------------------------

ButtonEdit::ButtonEdit(wxWindow* parent, const String& value, const wxString& buttonLabel, long style)
    : Panel(parent, "panel", 0) {
    m_sizer = new wxBoxSizer(wxHORIZONTAL);
    m_text = new TextEdit(this, value, style);
    m_sizer->Add(m_text, 1, wxEXPAND, 0);
    m_text->SetMargins(2, 2);
    m_button = new Button(this, buttonLabel, wxBU_EXACTFIT, wxID_ANY);
    m_sizer->Add(m_button, 0, wxEXPAND, 0);

    // Both minimum sizes come from the GUI font, not from the controls. With a metric of 16 and a
    // label 9 pixels wide, the button gets at least 24 x 24 and the field a height of 24. Taking
    // the larger of the two keeps a short label's button from becoming narrower than it is high.
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const int h = cachedGuiFontMetric();
    const int w = dc.GetTextExtent(buttonLabel).x;
    m_button->SetMinSize(wxSize(std::max(h, w) + 8, h + 8));
    // The width of 2 is only a floor: the field has the sizer's one stretching share and takes
    // whatever width the button leaves.
    m_text->SetMinSize(wxSize(2, h + 8));

    // Best sizes are cached by the toolkit, so they are dropped before GetBestSize() and
    // SetSizeHints() measure the row again.
    m_text->InvalidateBestSize();
    m_button->InvalidateBestSize();
    InvalidateBestSize();
    m_button->SetSize(m_button->GetBestSize());
    m_sizer->SetSizeHints(this);
    SetSizer(m_sizer);
}

void ButtonEdit::DoSetToolTip(wxToolTip* tip) {
    // The text is copied before the panel takes ownership of the tip. The field covers most of the
    // panel and needs a tip of its own, since one tip object cannot belong to two windows. A null
    // tip gives the field an empty text.
    const String text = buttonEditTipText(tip);
    Panel::DoSetToolTip(tip);
    m_text->SetToolTip(text);
}

bool ButtonEdit::SetFont(const wxFont& font) {
    // The children get the font explicitly; the answer is the panel's alone.
    const bool changed = Panel::SetFont(font);
    m_text->SetFont(font);
    m_button->SetFont(font);
    return changed;
}

// ---- Drop target and dialog -------------------------------------------------

bool FileBrowseEditDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) {
    // Further files are ignored, and an empty list emits nothing though the drop still counts as
    // accepted.
    if (!files.empty()) dropped(String(files[0]));
    return true;
}

wxDragResult FileBrowseEditDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult) { return wxDragLink; }

FileDialog::FileDialog(wxWindow* parent, const String& message, const String& directory, const String& file,
                       const String& wildcard, long style, const wxString& name)
    : wxFileDialog(parent, message, directory, file, wildcard, style, wxDefaultPosition, wxDefaultSize, name) {
    // GTK's file dialog drops the name it is given.
    SetName(name);
}

// GTK's modal loop already disables every other window; a disabler that
// skipped only the parent would disable the chooser itself, a top-level
// window of its own here.
int FileDialog::ShowModal() { return wxFileDialog::ShowModal(); }

namespace {

int showToolkitFileDialog(FileDialog& dialog, FileDialogChoice& choice) {
    // Anything but wxID_OK leaves choice as the caller filled it.
    const int result = dialog.ShowModal();
    if (result != wxID_OK) return result;
    // With multiple selection the toolkit gives the files through GetPaths() only. Both branches
    // append, so the caller passes a choice whose paths are empty.
    if ((dialog.GetWindowStyle() & wxFD_MULTIPLE) != 0) {
        wxArrayString paths;
        dialog.GetPaths(paths);
        for (const wxString& path : paths) choice.paths.push_back(String(path));
    } else {
        choice.paths.push_back(String(dialog.GetPath()));
    }
    choice.directory = String(dialog.GetDirectory());
    choice.filterIndex = dialog.GetFilterIndex();
    return result;
}

int showToolkitFolderDialog(wxWindow* parent, const String& prompt, const String& start, long style,
                            String& chosen) {
    // A style of 0 stands for the toolkit's default folder dialog style.
    wxDirDialog dialog(parent, prompt, start, style == 0 ? long(wxDD_DEFAULT_STYLE) : style);
    const int result = dialog.ShowModal();
    if (result == wxID_OK) chosen = String(dialog.GetPath());
    return result;
}

FileDialogChooser& installedFileChooser() {
    // Created on first use and empty until a chooser is installed; emptiness is what selects the
    // toolkit's dialog.
    static FileDialogChooser chooser;
    return chooser;
}

FolderChooser& installedFolderChooser() {
    static FolderChooser chooser;
    return chooser;
}

}  // namespace

FileDialogChooser setFileDialogChooser(FileDialogChooser chooser) {
    // The previous chooser is handed back so that a caller can reinstall it afterwards.
    return std::exchange(installedFileChooser(), std::move(chooser));
}

int chooseInFileDialog(FileDialog& dialog, FileDialogChoice& choice) {
    const FileDialogChooser& chooser = installedFileChooser();
    return chooser ? chooser(dialog, choice) : showToolkitFileDialog(dialog, choice);
}

FolderChooser setFolderChooser(FolderChooser chooser) {
    return std::exchange(installedFolderChooser(), std::move(chooser));
}

int chooseFolder(wxWindow* parent, const String& prompt, const String& start, long style, String& chosen) {
    const FolderChooser& chooser = installedFolderChooser();
    return chooser ? chooser(parent, prompt, start, style, chosen)
                   : showToolkitFolderDialog(parent, prompt, start, style, chosen);
}

// Passing the function rather than the installed chooser means the lookup happens when the dialog
// is about to be shown.
bool FileDialogParams::run(wxWindow* parent) { return run(parent, &chooseInFileDialog); }

bool FileDialogParams::run(wxWindow* parent, const FileDialogChooser& chooser) {
    // GTK's chooser takes the folder and the file name apart: a path as the
    // default file name is refused there.
    const String folder = directory.empty() ? parentPath(path) : directory;
    FileDialog dialog(parent, message, folder, fileName(path), wildcard, style, "filedlg");
    dialog.SetFilterIndex(filterIndexOfPattern(wildcard, filterPattern));
    FileDialogChoice choice;
    // Seeded with the preselected filter, so a chooser that leaves the index alone keeps that
    // filter.
    choice.filterIndex = dialog.GetFilterIndex();
    // No member has been written up to here, which is what leaves the request unchanged on cancel.
    if (chooser(dialog, choice) != wxID_OK) return false;
    // A multiple selection is reported in paths alone and path is emptied. A single one fills
    // both, and paths then has exactly one entry, an empty string if the chooser accepted without
    // naming a file.
    if ((style & wxFD_MULTIPLE) != 0) {
        paths = choice.paths;
        path.clear();
    } else {
        path = choice.paths.empty() ? String() : choice.paths.front();
        paths.assign(1, path);
    }
    directory = choice.directory;
    filterPattern = filterPatternAt(wildcard, choice.filterIndex);
    return true;
}

int filterIndexOfPattern(const String& wildcard, const String& pattern) {
    const size_t at = wildcard.find(wxString("|") + pattern);
    if (at == wxString::npos) return 0;
    // Counts the bars before the one found. In "Text|*.txt|All|*.*" the pattern "*.*" follows the
    // third bar, two bars precede that one, and 2 / 2 gives index 1.
    const auto bars = std::count(wildcard.begin(), wildcard.begin() + static_cast<std::ptrdiff_t>(at), wxUniChar('|'));
    return static_cast<int>(bars / 2);
}

String filterPatternAt(const String& wildcard, int index) {
    if (index < 0) return String();
    // The pattern follows the (2 * index + 1)-th bar.
    size_t from = 0;
    // For index 1 of "Text|*.txt|All|*.*" three bars are passed and from ends at 15, the start of
    // "*.*". Running out of bars means there is no such filter.
    for (int bars = 0; bars < 2 * index + 1; ++bars) {
        const size_t at = wildcard.find('|', from);
        if (at == wxString::npos) return String();
        from = at + 1;
    }
    // The last pattern has no closing bar and runs to the end of the string.
    const size_t end = wildcard.find('|', from);
    return String(wildcard.substr(from, end == wxString::npos ? wxString::npos : end - from));
}

// ---- AbstractFileBrowseEdit --------------------------------------------------

AbstractFileBrowseEdit::AbstractFileBrowseEdit(wxWindow* parent, const wxString& buttonLabel)
    : ButtonEdit(parent, String(), buttonLabel, 0) {
    // The virtual call is made at click time, so a derived edit's browse() is the one that runs.
    m_button->clicked.connect([this] { browse(); });
    m_text->committed.connect([this](String) { onTextCommitted(); });
    m_dropTarget = new FileBrowseEditDropTarget;
    SetDropTarget(m_dropTarget);
    m_dropTarget->dropped.connect([this](String path) { onDropped(path); });
    // GTK gives drops over the text field to the field's own widget, which
    // would type the file's URI: the field takes files the same way.
    auto* fieldTarget = new FileBrowseEditDropTarget;
    // A window owns its drop target and deletes it, so the panel and the field each need a
    // separate object.
    m_text->SetDropTarget(fieldTarget);
    fieldTarget->dropped.connect([this](String path) { onDropped(path); });
}

void AbstractFileBrowseEdit::setPath(const String& path) {
    // An empty path skips the extension check, so clear() cannot be refused.
    if (!path.empty() && m_requireExtension) {
        String wanted = fileExtensionNoDot(m_filterPattern);
        if (wanted.empty()) wanted = m_filterPattern;
        // "*.*" and "*" stand for every file.
        if (wanted != "*" && fileExtensionNoDot(path).CmpNoCase(wanted) != 0) {
            // A refusal leaves both m_path and the field's text as they were. The comparison
            // ignores case, so "A.TXT" passes a "txt" filter.
            pathRejected(path);
            return;
        }
    }
    m_path = path;
    showPath();
}

void AbstractFileBrowseEdit::showPath() {
    // When only the name is shown, the tooltip still gives the full path.
    m_text->setText(m_nameOnly ? fileName(m_path) : m_path);
    m_text->SetToolTip(m_path);
}

void AbstractFileBrowseEdit::clear() {
    m_chosen = false;
    setPath(String());
    pathChanged(m_path);
}

void AbstractFileBrowseEdit::browse() {
    // On acceptance this has already stored the filter the user ended with, so setPath() below
    // checks a required extension against that one.
    if (!runFileDialog()) return;
    m_chosen = true;
    // Several chosen files are read from chosenPaths; the field then shows
    // none of them.
    setPath((m_dialogStyle & wxFD_MULTIPLE) != 0 || m_chosenPaths.empty() ? String() : m_chosenPaths.front());
    // Fired by hand to run onTextCommitted(), which emits pathChanged; emitting it here as well
    // would announce the pick twice.
    m_text->committed(m_text->text());
}

bool AbstractFileBrowseEdit::runFileDialog() {
    FileDialogParams params;
    params.path = m_path;
    params.message = m_message;
    params.directory = m_directory;
    params.filterPattern = m_filterPattern;
    params.wildcard = m_wildcard;
    params.style = m_dialogStyle;
    // The lambda routes the dialog through the virtual showFileDialog(), so a derived edit can
    // answer in its place.
    const bool accepted = params.run(
        GetParent(), [this](FileDialog& dialog, FileDialogChoice& choice) { return showFileDialog(dialog, choice); });
    if (!accepted) return false;
    m_chosenPaths = params.paths;
    m_directory = params.directory;
    m_filterPattern = params.filterPattern;
    return true;
}

int AbstractFileBrowseEdit::showFileDialog(FileDialog& dialog, DialogChoice& choice) {
    return chooseInFileDialog(dialog, choice);
}

void AbstractFileBrowseEdit::onTextCommitted() {
    const String text = m_text->text();
    const String folder = folderPartOfText(text);
    if (m_nameOnly) {
        String path;
        // A text with a folder part replaces the remembered folder. A bare name is joined to it:
        // "a.txt" with "/data" gives "/data/a.txt", and an empty text gives the folder itself.
        if (!folder.empty()) {
            m_directory = folder;
            path = text;
        } else {
            path = text.empty() ? m_directory : joinPath(m_directory, text);
        }
        m_chosen = false;
        setPath(path);
    } else {
        m_path = text;
        m_directory = folder;
    }
    pathChanged(m_path);
}

void AbstractFileBrowseEdit::takePath(const String& path) {
    // Cleared before the signal, so a slot that asks chosenInDialog() gets the answer for this
    // path. The signal carries m_path, which after a refusal is still the earlier path.
    m_chosen = false;
    setPath(path);
    pathChanged(m_path);
}

void AbstractFileBrowseEdit::onDropped(const String& path) { takePath(path); }

void AbstractFileBrowseEdit::setHistory(const std::list<String>& paths) {
    m_history = paths;
    // The button is made once. Later calls only replace the list, which is enough because the menu
    // is built anew at each click.
    if (m_historyButton) return;
    m_historyButton = new Button(this, makeColourizedIcon(makePathIcon("m 4,6 4,4 4,-4 z"), GetForegroundColour()),
                                 wxString(), 0, wxID_ANY);
    m_historyButton->clicked.connect([this] { onHistoryClicked(); });
    // Replace() takes m_button out of the sizer without destroying it, and only then can it be
    // added again at the end. The order becomes field, history button, browse button.
    m_sizer->Replace(m_button, m_historyButton, false);
    m_sizer->Add(m_button, 0, wxEXPAND, 0);
    Layout();
}

std::unique_ptr<MenuPopup> AbstractFileBrowseEdit::makeHistoryMenu() {
    auto menu = std::make_unique<MenuPopup>();
    if (m_history.empty()) {
        menu->append(tr("No file history"), [] {});
        return menu;
    }
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const int width = m_text->GetSize().x;
    // The menu is handed to the caller and may outlive this edit, so its items hold a guarded
    // pointer.
    GuardedPtr<AbstractFileBrowseEdit> self(this);
    for (const String& path : m_history) {
        // Only the label is shortened to the field's width; the item captures the full path.
        const String label = elidedPath(path, width, dc);
        menu->append(label, [self, path] {
            if (self) self->takePath(path);
        });
    }
    return menu;
}

std::shared_ptr<SettingsProperty> AbstractFileBrowseEdit::fileNameSetting(const String& key) {
    // The property is shared and can outlive the edit: reading then gives an empty Variant and
    // writing does nothing.
    GuardedPtr<AbstractFileBrowseEdit> self(this);
    return std::make_shared<SettingsPropertyLambda>(
        key, [self] { return self ? Variant(self->path()) : Variant(); },
        [self](const Variant& value) {
            // Loading can still emit pathRejected when a required extension does not match.
            if (self) self->setPath(value.toString());
        });
}

std::shared_ptr<SettingsProperty> AbstractFileBrowseEdit::directorySetting(const String& key) {
    GuardedPtr<AbstractFileBrowseEdit> self(this);
    return std::make_shared<SettingsPropertyLambda>(
        key, [self] { return self ? Variant(self->directory()) : Variant(); },
        [self](const Variant& value) {
            if (self) self->setDirectory(value.toString());
        });
}

void AbstractFileBrowseEdit::onHistoryClicked() {
    std::unique_ptr<MenuPopup> menu = makeHistoryMenu();
    // The field's rectangle is relative to this panel, as PopupMenu() expects. The menu starts on
    // the field's last pixel row: y 0 with height 24 gives 23.
    const wxRect field = m_text->GetRect();
    popupHistoryMenu(*menu, wxPoint(field.x, field.y + field.height - 1));
}

void AbstractFileBrowseEdit::popupHistoryMenu(MenuPopup& menu, const wxPoint& position) { PopupMenu(&menu, position); }

}  // namespace vorn::gui::wx
