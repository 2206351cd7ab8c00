/*
 * Puts a grid view chosen by the object's type into a dialog, binds it to the session's model and
 * sizes the window to it. The button makes that dialog on demand and holds it by weak reference.
 */
#include "app/gui/tables/MapOrTableEditor.h"

#include "app/base/session/Session.h"
#include "app/gui/tables/GridViews.h"
#include "ecu/definition/MetaObject.h"
#include "framework/core/Exception.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"

#include <wx/sizer.h>

MapOrTableEditorDialog::MapOrTableEditorDialog(wxWindow* button, vorncom::MetaObject* object, Session* session)
    : wxDialog(button, wxID_ANY, object ? wxString(object->text(0)) : wxString(), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    // A null object falls through to the last branch and throws as well, so past this point m_view
    // is set.
    if (object && object->asTable()) m_view = new TableGridPanel(this);
    else if (object && object->asMap()) m_view = new MapGridPanel(this);
    else throw vorn::Exception(vorn::String(L"Invalid Object Type"));
    // The window and layout commands belong to views on pages.
    m_view->setWindowCommandsEnabled(false);
    m_view->setSession(session);
    m_view->setMetaObjectModel(session ? session->metaObjectModel(object) : nullptr);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_view, 1, wxEXPAND);
    SetSizer(sizer);
    const wxSize margin = vorn::gui::wx::scaleSize(this, 30, 30);
    // The view's best size depends on the rows and columns it shows, so the model has to be set
    // before this.
    SetClientSize(m_view->GetBestSize() + margin);
    CentreOnParent();
}

MapOrTableEditorButton::MapOrTableEditorButton(wxWindow* parent, vorncom::MetaObject* object, Session* session)
    : vorn::gui::wx::Button(parent, vorn::gui::wx::findThemedPng("pencil"), wxT("Edit")), m_object(object),
      m_session(session) {
    clicked.connect([this] { showEditor(); });
}

MapOrTableEditorButton::~MapOrTableEditorButton() {
    // The weak reference reads null once the dialog is destroyed, so it is not destroyed a second
    // time.
    if (MapOrTableEditorDialog* open = m_dialog.get()) open->Destroy();
}

void MapOrTableEditorButton::showEditor() {
    // The guarded object may be null by now; the dialog's constructor then throws.
    if (!m_dialog) m_dialog = new MapOrTableEditorDialog(this, m_object.get(), m_session.get());
    m_dialog->Show();
    m_dialog->Raise();
}
