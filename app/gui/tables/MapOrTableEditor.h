#pragma once
// A button that opens a whole map or table in a grid, for places that show
// one value of an object per row (property grids, parameter lists): the
// dialog holds the object's table or map grid view over the session's model
// of the object. The button keeps its one dialog and destroys it with
// itself. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/gui/controls/Button.h"

#include <wx/dialog.h>
#include <wx/weakref.h>

class CommonGridPanel;
class Session;

namespace vorncom {
class MetaObject;
}

class MapOrTableEditorDialog : public wxDialog {
public:
    // Throws vorn::Exception "Invalid Object Type" for an object that is
    // neither a table nor a map.
    MapOrTableEditorDialog(wxWindow* button, vorncom::MetaObject* object, Session* session);

    CommonGridPanel* view() const { return m_view; }

private:
    CommonGridPanel* m_view = nullptr;
};

class MapOrTableEditorButton : public vorn::gui::wx::Button {
public:
    MapOrTableEditorButton(wxWindow* parent, vorncom::MetaObject* object, Session* session);
    ~MapOrTableEditorButton() override;

    // Shows the dialog, making it first when there is none.
    void showEditor();
    MapOrTableEditorDialog* dialog() const { return m_dialog.get(); }

private:
    vorn::GuardedPtr<vorncom::MetaObject> m_object;
    vorn::GuardedPtr<Session> m_session;
    wxWeakRef<MapOrTableEditorDialog> m_dialog;
};
