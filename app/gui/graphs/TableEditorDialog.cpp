/*
 * Binds a graph and a grid to one model of a table and keeps them bound only as long as the
 * table's definition lives. The constructor binds and lays out both editors, restores the window
 * and then the sash, and last listens for the definition's end. That signal clears the table and
 * both editors; the destructor stops listening and saves the sash.
 */
#include "app/gui/graphs/TableEditorDialog.h"

#include "app/base/session/Session.h"
#include "app/gui/graphs/TableGraphPanel.h"
#include "app/gui/tables/GridViews.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/Splitter.h"

#include <wx/sizer.h>

using vorn::String;

namespace gw = vorn::gui::wx;

namespace {

String titleOf(vorncom::Table* table) {
    String title = vorn::tr("%0 Table");
    // A null table leaves the name part of the title empty.
    title.Replace(wxT("%0"), table ? table->text(0) : String());
    return title;
}

}  // namespace

TableEditorDialog::TableEditorDialog(wxWindow* parent, vorncom::Table* table, Session* session)
    : gw::Dialog(parent, titleOf(table), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER), m_table(table) {
    setDestroyOnClose(true);
    m_splitter = new gw::SplitterLayout(this);
    m_graph = new TableGraphPanelScrolled(this);
    m_grid = new TableGridPanel(this);
    if (session) m_grid->setSession(session);

    // Without both a session and a table the model is null and the editors open unbound.
    IMetaObjectModel* model = session && table ? session->metaObjectModel(table) : nullptr;
    m_graph->graph()->setModel(model);
    m_grid->setMetaObjectModel(model);

    m_splitter->split(m_graph, m_grid, 0);
    m_splitter->setSashPosition(-1, -1);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_splitter, 1, wxEXPAND);
    SetSizer(sizer);
    SetSize(FromDIP(wxSize(800, 600)));
    CentreOnScreen(wxBOTH);

    // The splitter's state needs the restored size.
    setGeometryKey(String(kGeometryKey));
    restoreGeometry();
    if (vorn::Settings* settings = gw::appSettingsObject()) {
        m_splitter->stateSetting(String(kSplitterKey))->load(*settings);
    }
    Layout();

    if (vorncom::Vyn* definition = table ? table->vyn() : nullptr)
        m_definitionConnection = definition->destroyed.connect([this](vorncom::Vyn*) { definitionGone(); }, this);
}

TableEditorDialog::~TableEditorDialog() {
    // Disconnected first, so the signal cannot call into a dialog that is being torn down.
    m_definitionConnection.disconnect();
    saveSettings();
}

void TableEditorDialog::saveSettings() {
    // The flag makes a second call do nothing, so the sash is written once at most.
    if (m_saved) return;
    m_saved = true;
    if (vorn::Settings* settings = gw::appSettingsObject()) {
        m_splitter->stateSetting(String(kSplitterKey))->save(*settings);
    }
}

void TableEditorDialog::definitionGone() {
    // Cleared so that table() returns null rather than a dangling pointer.
    m_table = nullptr;
    m_graph->graph()->setModel(nullptr);
    m_grid->setMetaObjectModel(nullptr);
}
