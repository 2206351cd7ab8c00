/*
 * Fills the folder field from the chooser or from a drop. Both paths end in takeText, which sets
 * the text and then emits the commit, so listeners can't tell them apart; paths and path read the
 * folders back from the text.
 */
#include "framework/gui/controls/DirBrowseEdit.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/arrstr.h>

namespace vorn::gui::wx {

DirBrowseEditDropTarget::DirBrowseEditDropTarget(DirBrowseEdit* edit) : m_edit(edit) {}

bool DirBrowseEditDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) {
    // The window system may outlive the edit's use of this target, so the guarded pointer is
    // tested before the drop is passed on.
    if (m_edit && !files.empty()) {
        std::vector<String> paths;
        for (const wxString& file : files) paths.push_back(String(file));
        m_edit->addPaths(paths);
    }
    return true;
}

wxDragResult DirBrowseEditDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult) { return wxDragLink; }

DirBrowseEdit::DirBrowseEdit(wxWindow* parent, const wxString& buttonLabel)
    : ButtonEdit(parent, String(), buttonLabel, 0) {
    m_button->clicked.connect([this] { browse(); });
    m_dropTarget = new DirBrowseEditDropTarget(this);
    // The window takes ownership of its drop target, so m_dropTarget is a borrowed pointer, and
    // the text field needs an object of its own.
    SetDropTarget(m_dropTarget);
    // GTK gives drops over the text field to the field's own widget, which
    // would type the folder's URI: the field takes folders the same way.
    m_text->SetDropTarget(new DirBrowseEditDropTarget(this));
}

void DirBrowseEdit::browse() {
    const String text = m_text->text();
    String chosen;
    if (chooseFolder(this, m_prompt, text.empty() ? m_defaultPath : text, m_dialogStyle, chosen) != wxID_OK)
        return;
    takeText(chosen);
}

void DirBrowseEdit::addPaths(const std::vector<String>& paths) {
    if (!paths.empty()) takeText(paths.front());
}

void DirBrowseEdit::takeText(const String& text) {
    m_text->setText(text);
    m_text->committed(text);
}

std::vector<String> DirBrowseEdit::paths() const {
    std::vector<String> result;
    // The '\0' escape character turns off wxSplit's backslash escaping, so backslashes stay in the
    // names. "/a;;/b" gives "/a" and "/b".
    for (const wxString& piece : wxSplit(m_text->text(), ';', '\0'))
        if (!piece.empty()) result.push_back(String(piece));
    return result;
}

String DirBrowseEdit::path() const {
    const std::vector<String> all = paths();
    return all.empty() ? String() : all.front();
}

}  // namespace vorn::gui::wx
