#pragma once
// The view that owns one definition-item grid (the channel and option
// grids): the lock question, the list edits (insert, delete, cut, copy and
// paste of name lists), the sort commands, the value commands over the
// selected rows (percent change, keyboard steps), the context menu and its
// part of the layout. The derived panels choose the grid and the model.
//
// GUI thread only.

#include "app/editors/tables/VynItemGrid.h"
#include "app/workspace/views/AppViewPanel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <functional>
#include <vector>

namespace vorn {
class DockButton;
class PropertyCategory;
class PropertyModel;
}  // namespace vorn

class VynItemGridPanel : public vorn::AppViewPanel {
public:
    VynItemGridPanel(wxWindow* parent, const wxString& name);
    ~VynItemGridPanel() override;

    // ---- what the derived panels answer ----
    virtual vorn::String viewKindId() const = 0;
    virtual bool supportsSortMode() const { return false; }
    virtual bool canApplyValueCommands() const;

    AbstractVynItemGrid* grid() const { return m_grid.get(); }
    VynItemGridModel* itemModel() const { return m_model.get(); }

    // Before Cut, Paste and Delete of rows: asks "View is locked.  Unlock
    // the view?" while locked; whether the grid is still locked.
    bool confirmUnlock();
    void sortCommand(vorn::ModelSortMode direction);
    void insertCommand();
    void percentChangeCommand();
    // Asks "Enter a value to change the selected value(s) by:" over plus and
    // minus the largest range of the selected writable objects, starting at
    // the last value accepted, and adds it to each of them in one undo step.
    void absoluteChangeCommand();
    // The selected rows' objects that carry default values get them back
    // (one undo step); whether any did.
    bool resetToDefaultsCommand();
    // The last accepted amount, for the whole run of the program.
    static double& rememberedAbsoluteChange();
    // The grid selection as text and back (unreadable text changes nothing).
    vorn::String selectionText() const;
    void setSelectionText(const vorn::String& text);
    // The caption's lock button, while there is one.
    vorn::DockButton* lockButton() const { return m_lockButton.get(); }
    // Opens the function dialog (modeless) for the selected writable rows.
    void functionCommand();
    const vorn::String& lastExpression() const { return m_lastExpression; }
    void toggleLock() { if (m_grid) m_grid->setLocked(!m_grid->isUserLocked()); }
    // Names of the selected rows' objects, in selection order.
    std::vector<vorn::String> selectedNames() const;
    // Resolves names through the grid's source list (unknown ones and
    // repeats dropped) and inserts the objects before the row (-1: the end).
    int insertNames(const std::vector<vorn::String>& names, int beforeRow);

    // ---- AppView ----
    void defineProperties(vorn::PropertyModel& model) override;
    void setSession(Session* session) override;
    void serialize(vorn::Archive& archive) override;
    void selectAll() override;
    void selectNone() override;
    void cut() override;
    void copy() override;
    void paste() override;
    bool deleteSelection() override;
    void refresh() override;
    vorncom::MetaObject* currentObject() override;
    void dockedWindowChanged(vorn::DockedWindow* dockedWindow, vorn::DockedWindowInfo* info) override;
    bool onContextAction(const std::string& actionId, bool checked, vorn::gui::wx::ActionEventArgs& args) override;
    void addContextMenuItems(vorn::gui::wx::MenuPopup& menu, vorn::MenuStyle style, wxContextMenuEvent* event) override;

    // A yes/no property of the view (saved when it differs from the default).
    void addYesNoProperty(vorn::PropertyModel& model, vorn::PropertyCategory* category, const char* key,
                          const vorn::String& label, const vorn::String& help, bool defaultValue,
                          std::function<bool()> getter, std::function<void(bool)> setter);

protected:
    // Takes the grid (a child of this panel) and the model (a reference is
    // held here and by the grid's chain).
    void installGrid(AbstractVynItemGrid* grid, VynItemGridModel* model);
    // The derived panel's session work (models, source list).
    virtual void sessionChanged(Session* session) {}
    virtual void addOwnMenuItems(vorn::gui::wx::MenuPopup& menu) {}

private:
    void onKey(wxKeyEvent& event);
    void onSelectionChanged();

    vorn::GuardedPtr<AbstractVynItemGrid> m_grid;
    vorn::RefCountedGuardedPtr<VynItemGridModel> m_model;
    std::vector<vorn::SignalConnection> m_connections;
    vorn::String m_lastExpression{L"v"};
    vorn::RCPtr<vorn::DockButton> m_lockButton;
};
