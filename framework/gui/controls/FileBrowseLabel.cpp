/*
 * Shows one path as a file name beside a browse button and lets the user replace it by dialog or
 * by drop. Both ways end in setPathAndNotify, which first stores and displays the path through
 * setPath and then emits pathChanged, so a listener finds path() and the label already updated.
 * Calling setPath alone changes the display without a report.
 */
#include "framework/gui/controls/FileBrowseLabel.h"

#include "framework/core/Paths.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Label.h"

#include <wx/sizer.h>

namespace vorn::gui::wx {

FileBrowseLabel::FileBrowseLabel(wxWindow* parent, const wxString& buttonText, const Icon& icon)
    : Panel(parent, "panel", 0) {
    m_label = new Label(this, wxString());
    m_button = icon.hasSource() ? new Button(this, icon, buttonText) : new Button(this, buttonText);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_button, 0);
    sizer->AddSpacer(5);
    sizer->Add(m_label, 1, wxALIGN_CENTER_VERTICAL);
    SetSizerAndFit(sizer);
    m_dropTarget = new FileBrowseEditDropTarget;
    SetDropTarget(m_dropTarget);
    m_dropTarget->dropped.connect([this](String path) { setPathAndNotify(path); });
    m_button->clicked.connect([this] { browse(); });
}

void FileBrowseLabel::setPath(const String& path) {
    m_settings.path = path;
    SetToolTip(path);
    m_label->SetToolTip(path);
    m_label->SetLabel(fileName(path));
}

void FileBrowseLabel::setPathAndNotify(const String& path) {
    setPath(path);
    pathChanged(m_settings.path);
}

// The lambda fills choice only on wxID_OK. The accepted path is then read back from m_settings,
// not from the dialog.
void FileBrowseLabel::browse() {
    const bool accepted = m_settings.run(this, [this](FileDialog& dialog, FileDialogChoice& choice) {
        String path;
        const int result = showFileDialog(dialog, path);
        if (result == wxID_OK) {
            choice.paths.assign(1, path);
            // An OK without a path still yields a directory, the one the dialog stands in.
            choice.directory = path.empty() ? String(dialog.GetDirectory()) : parentPath(path);
            choice.filterIndex = dialog.GetFilterIndex();
        }
        return result;
    });
    if (accepted) setPathAndNotify(m_settings.path);
}

// path stays as the caller passed it unless the result is OK and a file was chosen.
int FileBrowseLabel::showFileDialog(FileDialog& dialog, String& path) {
    FileDialogChoice choice;
    const int result = chooseInFileDialog(dialog, choice);
    if (result == wxID_OK && !choice.paths.empty()) path = choice.paths.front();
    return result;
}

}  // namespace vorn::gui::wx
