/*
 * Shows the settings of one log map in a property grid, either an existing map edited in place or
 * a new one the dialog owns until OK. setSession binds the dialog and connects it to the session's
 * signals, and rebuildProperties then picks the map and fills the grid. onOk commits the open
 * edit, validates and hands a new map to the model manager. The properties refer to the map, so
 * they are cleared before a map is replaced or freed. Edit dialogs are also entered in a static
 * registry, from which the destructor removes them.
 */
#include "app/gui/browser/UserLogMapDialog.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/base/browser/UserLogMap.h"
#include "app/base/browser/UserLogMapEditing.h"
#include "app/base/core/AutomationBoxes.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <map>

namespace {

// Each edited map's open dialog. GUI thread only.
std::map<const vorncom::LogMap*, UserLogMapDialog*>& editDialogs() {
    static std::map<const vorncom::LogMap*, UserLogMapDialog*> dialogs;
    return dialogs;
}

void assignHelp(const char* topic, wxWindow* window) {
    // The Cancel button is null in an edit dialog, so null windows are accepted; a topic without a
    // help record is passed over.
    if (!window) return;
    if (const vorn::HelpIdData* record = vorn::HelpIds::instance().find(topic)) vorn::AssignHelpId(*record, window);
}

}  // namespace

UserLogMapDialog::UserLogMapDialog(wxWindow* parent, vorncom::LogMap* logMap)
    : vorn::gui::wx::Dialog(parent, logMap ? vorn::tr("Edit Log Map") : vorn::tr("Create Log Map"),
                            wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_creating(logMap == nullptr),
      m_properties(std::make_unique<vorn::PropertyModel>()),
      m_edited(logMap) {
    SetName(wxT("UserLogMapDialog"));
    m_grid = new vorn::gui::wx::PropertyGrid(this, 0);
    m_grid->SetName(wxT("propertyGrid"));
    m_grid->SetMinSize(wxSize(200, 200));
    m_grid->setModel(m_properties.get());
    m_ok = new vorn::gui::wx::Button(this, vorn::tr("&Ok"), 0, wxID_OK);
    m_ok->SetName(wxT("okButton"));
    // An edit dialog gets no Cancel button, since its changes go straight into the map and there
    // is no copy to return to.
    if (m_creating) {
        m_cancel = new vorn::gui::wx::Button(this, vorn::tr("&Cancel"), 0, wxID_CANCEL);
        m_cancel->SetName(wxT("cancelButton"));
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxALL, 5);
    if (m_cancel) buttons->Add(m_cancel, 0, wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_grid, 1, wxEXPAND | wxALL, 5);
    column->Add(buttons, 0, wxEXPAND);
    SetSizer(column);
    attachHelp();
    setDestroyOnClose(true);
    SetSize(FromDIP(wxSize(300, 500)));
    CentreOnParent();
    if (!m_creating) editDialogs()[logMap] = this;
}

UserLogMapDialog::~UserLogMapDialog() {
    disconnectSession();
    // Members die in reverse order, so m_newLogMap would go before m_properties; clearing here
    // drops the properties while their map still exists.
    m_properties->clear();
    // Matches by dialog rather than by map: if a later dialog has taken over the map's entry, this
    // one must not remove it.
    for (auto it = editDialogs().begin(); it != editDialogs().end();)
        it = it->second == this ? editDialogs().erase(it) : std::next(it);
}

UserLogMapDialog* UserLogMapDialog::findEditDialog(const vorncom::LogMap* logMap) {
    const auto found = editDialogs().find(logMap);
    return found == editDialogs().end() ? nullptr : found->second;
}

void UserLogMapDialog::attachHelp() {
    assignHelp("UserLogMapDialog/propertyGrid", m_grid);
    assignHelp("UserLogMapDialog/okButton", m_ok);
    assignHelp("UserLogMapDialog/cancelButton", m_cancel);
}

void UserLogMapDialog::disconnectSession() { m_connections.clear(); }

void UserLogMapDialog::setSession(ObjectModelSession* session, const vorn::Signal<>* sessionChanged) {
    if (m_session) {
        disconnectSession();
        // An edit dialog belongs to its map's session, so any other session, null included, closes
        // it. A create dialog carries on and starts a new map in the new session.
        if (session != m_session && !m_creating) {
            closeDialog();
            return;
        }
    }
    m_session = session;
    if (session) {
        if (sessionChanged) m_connections.emplace_back(sessionChanged->connect([this] { rebuildProperties(); }, this));
        if (ModelManager* manager = session->modelManager())
            m_connections.emplace_back(
                manager->userObjectRemoved.connect([this](vorncom::MetaObject* object) { objectRemoved(object); }, this));
    }
    rebuildProperties();
}

// Also runs whenever sessionChanged is raised. In create mode each run with a definition makes a
// fresh UserLogMap, so settings entered so far are dropped. Without an ECU or a definition there
// is no map and the grid stays empty.
void UserLogMapDialog::rebuildProperties() {
    m_properties->clear();
    if (m_session) {
        vorncom::Ecu* ecu = m_session->ecu();
        if (ecu && ecu->vyn()) {
            if (m_creating) {
                m_newLogMap = std::make_unique<UserLogMap>(m_session);
                m_current = m_newLogMap.get();
            } else {
                m_current = m_edited;
            }
            if (m_current) addLogMapProperties(*m_properties, *m_current, m_session);
        } else {
            m_newLogMap.reset();
            m_current = nullptr;
        }
    }
    // One reset after the refill tells the grid about the whole change.
    m_properties->notifyReset();
    m_grid->Refresh();
}

void UserLogMapDialog::objectRemoved(vorncom::MetaObject* object) {
    // Compares pointers without reading the object; a map still being created is not yet a user
    // object and cannot match.
    if (!m_creating && object == m_edited) closeDialog();
}

// wx deletes a destroyed top-level window later, so the dialog lives on for a while. It therefore
// gives up properties, map, connections and session first, and no session signal reaches it in
// between.
void UserLogMapDialog::closeDialog() {
    m_properties->clear();
    m_newLogMap.reset();
    m_current = nullptr;
    disconnectSession();
    m_session = nullptr;
    Destroy();
}

bool UserLogMapDialog::validate() {
    // Null when session, ECU or definition is missing; logMapProblem receives that null, and
    // perhaps a null map, and an empty answer means the map is accepted.
    vorncom::Vyn* definition = m_session && m_session->ecu() ? m_session->ecu()->vyn() : nullptr;
    const vorn::String problem = logMapProblem(m_current, definition);
    if (problem.isEmpty()) return true;
    vorn::appMessageBox(problem, wxOK, this);
    return false;
}

void UserLogMapDialog::onOk() {
    // Must precede validate: a value still being typed in a cell is not in the map until it is
    // committed.
    if (m_grid) m_grid->commitEditAndFocus();
    if (!validate()) return;
    if (m_creating && m_newLogMap) {
        ModelManager* manager = m_session ? m_session->modelManager() : nullptr;
        // release() passes ownership to the manager, and the emptied pointer keeps the dialog from
        // deleting the map or adding it twice. Without a manager the map stays here and dies with
        // the dialog.
        if (manager) manager->addUserObject(m_newLogMap.release());
    }
    // Modal: ends with OK; modeless: closes, and so goes.
    endDialog(wxID_OK);
}
