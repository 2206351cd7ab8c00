#pragma once
// A panel that collects file paths: added through the file dialog or dropped
// from the shell (only files that match its patterns and are not listed
// yet), removed by selection, and retyped or browsed again in place.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Signal.h"
#include "framework/core/StandardItemModel.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/GenericModelEditor.h"

#include <wx/dnd.h>

#include <vector>

namespace vorn::layouts {

class FileSelectionList;

class FileSelectionListDropTarget : public wxFileDropTarget {
public:
    explicit FileSelectionListDropTarget(FileSelectionList* list);
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult proposed) override;

    Signal<wxArrayString> dropped;

private:
    GuardedPtr<FileSelectionList> m_list;
};

class FileSelectionList : public gui::wx::Panel, public gui::wx::ModelEditorFactory {
public:
    FileSelectionList(wxWindow* parent, const String& defaultDirectory, const String& wildcard,
                      const std::vector<String>& patterns);
    ~FileSelectionList() override;

    std::vector<String> files() const;
    // Adds the paths that match a pattern and are not listed yet; tells the
    // folder of the first path first.
    void addFiles(const std::vector<String>& paths);
    // The add button: the file dialog, then addFiles.
    void browseFiles();

    void setDefaultDirectory(const String& directory) { m_defaultDirectory = directory; }
    const String& defaultDirectory() const { return m_defaultDirectory; }
    const String& wildcard() const { return m_wildcard; }
    StandardItemModel& model() { return m_model; }
    gui::wx::GenericModelEditor& editor() { return m_editor; }

    wxWindow* createEditor(wxWindow* parent, Model& model, const ModelIndex& index, const gui::wx::ModelEditorStyle& style,
                           ModelEditorHost* host) override;

    Signal<String> directoryChanged;
    Signal<> changed;

private:
    class Editor : public gui::wx::GenericModelEditor {
    public:
        explicit Editor(FileSelectionList& owner) : m_owner(owner) {}
        void onAdd() override { m_owner.browseFiles(); }

    private:
        FileSelectionList& m_owner;
    };

    Editor m_editor{*this};
    StandardItemModel m_model;
    String m_defaultDirectory;
    String m_wildcard;
    std::vector<String> m_patterns;
};

}  // namespace vorn::layouts
