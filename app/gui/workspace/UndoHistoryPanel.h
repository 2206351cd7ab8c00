#pragma once
// The side panel that lists the application's undo history. Selecting an
// entry undoes or redoes every step between the present state and it; the
// grid marks the present position. One panel per process: creating it again
// moves the existing one under the new parent.

#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/ModelSelection.h"

namespace vorn {

class CommandHistory;

namespace gui::wx {
class ModelGridAuto;
}

class UndoHistoryPanel : public AppViewPanel {
public:
    // Over the given history; the application's own when none is given.
    explicit UndoHistoryPanel(wxWindow* parent, CommandHistory* history = nullptr);
    ~UndoHistoryPanel() override;

    // The panel the view registry made, or null.
    static UndoHistoryPanel* instance();

    gui::wx::ModelGridAuto* grid() const { return m_grid; }
    CommandHistory& history() const { return *m_history; }

private:
    void goToSelected(const ModelSelection& selection);
    void markCurrent(const ModelSelection& current);

    CommandHistory* m_history;
    gui::wx::ModelGridAuto* m_grid = nullptr;
    bool m_marking = false;
};

}  // namespace vorn
