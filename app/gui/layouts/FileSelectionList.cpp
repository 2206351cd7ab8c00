#include "app/gui/layouts/FileSelectionList.h"

#include "framework/core/FolderScan.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <wx/filedlg.h>
#include <wx/sizer.h>

#include <algorithm>

namespace vorn::layouts {

namespace gw = gui::wx;

FileSelectionListDropTarget::FileSelectionListDropTarget(FileSelectionList* list) : m_list(list) {
    dropped.connect([list](wxArrayString files) {
        std::vector<String> paths;
        for (const wxString& file : files) paths.push_back(String(file));
        list->addFiles(paths);
    });
}

bool FileSelectionListDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) {
    // Handled once the drop has completed, and only while the list lives.
    GuardedPtr<FileSelectionList> list = m_list;
    Signal<wxArrayString>* signal = &dropped;
    postDelegate([list, signal, files] {
        if (list) (*signal)(files);
    });
    return true;
}

wxDragResult FileSelectionListDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult proposed) {
    return m_list ? wxDragLink : proposed;
}

FileSelectionList::FileSelectionList(wxWindow* parent, const String& defaultDirectory, const String& wildcard,
                                     const std::vector<String>& patterns)
    : Panel(parent), m_defaultDirectory(defaultDirectory), m_wildcard(wildcard), m_patterns(patterns) {
    SetName("FileSelectionList");
    m_editor.setAddRemoveIcons(gw::findThemedPng("plus"), gw::findThemedPng("delete"));
    wxSizer* sizer = m_editor.createGrid(this, gw::GenericModelEditor::ShowAdd | gw::GenericModelEditor::ShowRemove |
                                                   gw::GenericModelEditor::RemoveDeletes |
                                                   gw::GenericModelEditor::StretchLastColumn);
    m_editor.setModel(&m_model);
    m_editor.setEditorFactory(this);
    const auto notify = [this] { changed(); };
    m_model.dataChanged->connect([notify](const ModelSelection&, const Model*) { notify(); }, this);
    m_model.rowsInserted->connect([notify](const ModelIndex&, int, int) { notify(); }, this);
    m_model.rowsRemoved->connect([notify](const ModelIndex&, int, int) { notify(); }, this);
    m_model.layoutChanged->connect(notify, this);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(sizer, 1, wxEXPAND);
    SetSizer(box);
    SetDropTarget(new FileSelectionListDropTarget(this));
}

FileSelectionList::~FileSelectionList() {
    // The grid goes with the window; it must not reach the model meanwhile.
    if (m_editor.grid()) m_editor.grid()->detachModel();
}

std::vector<String> FileSelectionList::files() const {
    std::vector<String> out;
    for (const StandardModelItemPtr& item : m_model.items) out.push_back(item->text());
    return out;
}

void FileSelectionList::addFiles(const std::vector<String>& paths) {
    if (paths.empty()) return;
    directoryChanged(parentPath(paths.front()));
    const std::vector<String> existing = files();
    for (const String& path : paths) {
        const bool matches = std::any_of(m_patterns.begin(), m_patterns.end(),
                                         [&](const String& pattern) { return wildcardMatch(path, pattern); });
        if (!matches || std::find(existing.begin(), existing.end(), path) != existing.end()) continue;
        m_model.insert(m_model.count(), StandardModelItemPtr(new StandardModelItem(path, 7)));
    }
}

void FileSelectionList::browseFiles() {
    wxFileDialog dialog(this, tr("Select File"), m_defaultDirectory, wxString(), m_wildcard,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK) return;
    wxArrayString chosen;
    dialog.GetPaths(chosen);
    std::vector<String> paths;
    for (const wxString& path : chosen) paths.push_back(String(path));
    addFiles(paths);
}

wxWindow* FileSelectionList::createEditor(wxWindow* parent, Model& model, const ModelIndex& index,
                                          const gw::ModelEditorStyle&, ModelEditorHost*) {
    auto* edit = new gw::FileBrowseEdit(parent, "...");
    edit->setWildcard(m_wildcard);
    edit->setPath(model.text(index, DisplayRole));
    const int row = index.row();
    GuardedPtr<FileSelectionList> self(this);
    edit->pathChanged.connect(
        [self, row](const String& path) {
            if (!self || row >= self->m_model.count()) return;
            self->m_model.setData(self->m_model.index(row, 0, rootIndex()), DisplayRole, Variant(path));
        },
        this);
    return edit;
}

}  // namespace vorn::layouts
