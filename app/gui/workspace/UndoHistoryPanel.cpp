#include "app/gui/workspace/UndoHistoryPanel.h"

#include "app/base/core/AppCommandHistory.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Command.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <wx/sizer.h>
#include <wx/wupdlock.h>

namespace vorn {

namespace {

UndoHistoryPanel* g_panel = nullptr;

// The ECU session's changes are announced together once the jump is over.
class SessionChangeBatch {
public:
    explicit SessionChangeBatch(Session* session) : m_ecu(session ? session->ecu() : nullptr) {
        if (m_ecu) m_ecu->beginChanges();
    }
    ~SessionChangeBatch() {
        if (m_ecu) m_ecu->endChanges();
    }
    SessionChangeBatch(const SessionChangeBatch&) = delete;
    SessionChangeBatch& operator=(const SessionChangeBatch&) = delete;

private:
    vorncom::Ecu* m_ecu;
};

}  // namespace

UndoHistoryPanel::UndoHistoryPanel(wxWindow* parent, CommandHistory* history)
    : AppViewPanel(parent, "UndoHistoryPanel"), m_history(history ? history : &commandHistory()) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_grid = new gui::wx::ModelGridAuto(this, wxVSCROLL | wxHSCROLL);
    m_grid->setSelectionUnit(1);
    sizer->Add(m_grid, 1, wxEXPAND);
    SetSizer(sizer);
    m_grid->setModel(m_history);
    m_grid->rootSelectionChanged.connect([this](ModelSelection& selection) { goToSelected(selection); }, this);
    m_history->currentChanged.connect([this](const ModelSelection& current) { markCurrent(current); }, this);
    // The present position is marked from the start.
    ModelSelection current;
    current.setCurrent(m_history->currentIndex());
    markCurrent(current);
}

UndoHistoryPanel::~UndoHistoryPanel() {
    if (g_panel == this) g_panel = nullptr;
    m_grid->setModel(nullptr);
}

UndoHistoryPanel* UndoHistoryPanel::instance() { return g_panel; }

void UndoHistoryPanel::goToSelected(const ModelSelection& selection) {
    if (m_marking || selection.isEmpty()) return;
    if (m_history->isMacroOpen() || m_history->isExecuting()) return;
    {
        wxWindowUpdateLocker frozen(this);
        SessionChangeBatch batch(session());
        m_history->onSelectionChanged(selection);
    }
    m_grid->Refresh();
}

void UndoHistoryPanel::markCurrent(const ModelSelection& current) {
    const int row = current.current().row();
    if (row < 0) return;
    m_marking = true;
    m_grid->setRootSelection(ModelSelection(m_history->index(row, 0, rootIndex())));
    m_marking = false;
    m_grid->Refresh();
}

}  // namespace vorn

CALVIX_REGISTER(vorn::registerView(typeid(vorn::UndoHistoryPanel), "UndoHistoryPanel",
                                   [](wxWindow* parent) -> wxWindow* {
                                       if (!vorn::g_panel) vorn::g_panel = new vorn::UndoHistoryPanel(parent);
                                       return vorn::adoptView(vorn::g_panel, parent);
                                   }))
