#pragma once
// The view that owns one definition-item grid (the channel and option
// grids): the lock question, the list edits (insert, delete, cut, copy and
// paste of name lists), the sort commands, the value commands over the
// selected rows (percent change, keyboard steps), the context menu and its
// part of the layout. The derived panels choose the grid and the model.
//
// Rows are dragged as their objects' names under the panel's view kind:
// onto a list that takes them (the derived panels decide), within the same
// list to move them, or onto free space of the work page, where a new list
// view of the panel's kind holds them.
//
// GUI thread only.

#include "app/gui/docking/DockEvents.h"
#include "app/gui/tables/VynItemGrid.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/gui/shell/DragDrop.h"

#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <vector>

namespace vorn {
class ComponentDragData;
class DockButton;
class PropertyCategory;
class PropertyModel;
class WorkPage;
}  // namespace vorn

class VynItemGridPanel : public vorn::AppViewPanel,
                         public vorn::gui::wx::IDragHandler,
                         public vorn::IDragDockSource,
                         public vorn::ICreatedView {
public:
    VynItemGridPanel(wxWindow* parent, const wxString& name);
    ~VynItemGridPanel() override;

    // ---- what the derived panels answer ----
    virtual vorn::String viewKindId() const = 0;
    virtual bool supportsSortMode() const { return false; }
    virtual bool canApplyValueCommands() const;

    AbstractVynItemGrid* grid() const { return m_grid.get(); }
    // Whether the properties panel shows this panel's properties; the panel
    // refreshes itself whenever the answer changes.
    bool shownInProperties() const { return m_shownInProperties; }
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

    // ---- dragging rows ----
    // Starts dragging the selected rows with the mouse button from the
    // screen point; nothing (false) while the list is locked, without
    // selected rows or outside a work page.
    bool startRowDrag(int button, const wxPoint& screenPoint);
    bool isDraggingRows() const { return !m_dragNames.empty(); }
    // Whether rows that source drags with the data may drop here.
    virtual bool acceptsDrop(const vorn::ComponentDragData& data, const VynItemGridPanel* source) const;
    // Drops the dragged names: from this list's own drag the dragged rows
    // move before the item row (-1: the end); from another list the names
    // are appended. Whether the list changed.
    virtual bool dropNames(const std::vector<vorn::String>& names, int beforeRow, VynItemGridPanel* source);
    // The list view that rows dropped on free space of the page make, or
    // null when this kind makes none.
    virtual vorn::DockedViewPtr createDroppedView(wxWindow* parent) { return {}; }
    // The item row a drop at the screen point goes before (-1: the end).
    int dropRowAt(const wxPoint& screenPoint) const;
    // The list under the screen point, null when none.
    static VynItemGridPanel* panelAt(const wxPoint& screenPoint);
    // Whether a view (any kind) is under the screen point.
    static bool isOverView(const wxPoint& screenPoint);

    // Appends the objects as rows (the view creation functions hand the
    // objects of a list one by one).
    virtual void appendObjects(const std::vector<vorncom::MetaObject*>& objects);
    void setChannel(vorncom::MetaObject* object) override;

    // ---- IDragHandler ----
    void onDragStart(const wxPoint& point) override;
    void onDragMove(const wxPoint& point) override;
    bool onDrop(bool cancelled, const wxPoint& point) override;
    void onDragEnd(bool notDropped, const wxPoint& point) override;
    // ---- IDragDockSource ----
    void dragEnded(bool notDropped) override;
    int32_t dragData() override { return 0; }
    void takeComponents(vorn::DockArea* area, bool peek,
                        std::vector<vorn::RefCountedGuardedPtr<vorn::DockComponent>>& out) override;
    wxWindow* createDragFrame(vorn::DockArea* area) override;
    void dragLayout(vorn::DockLayoutRecord&) override {}
    wxDataObject* dataObject() override;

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
    void followPropertiesPanel();
    void onGridDrag(vorn::gui::wx::GridCellEvent& event);
    // Shows where a drop over the list under the point goes.
    void showDropTarget(VynItemGridPanel* target, const wxPoint& point);
    vorn::WorkPage* dragPage() const;

    vorn::GuardedPtr<AbstractVynItemGrid> m_grid;
    vorn::RefCountedGuardedPtr<VynItemGridModel> m_model;
    std::vector<vorn::SignalConnection> m_connections;
    vorn::SignalConnection m_propertiesConnection;
    bool m_shownInProperties = false;
    vorn::String m_lastExpression{L"v"};
    vorn::RCPtr<vorn::DockButton> m_lockButton;
    // While rows are dragged: their names and rows, the data, the page whose
    // free space takes them and the list the pointer is over.
    std::vector<vorn::String> m_dragNames;
    std::vector<int> m_dragRows;
    std::unique_ptr<vorn::ComponentDragData> m_dragData;
    wxWeakRef<wxWindow> m_dragPage;
    wxWeakRef<VynItemGridPanel> m_dropTarget;
    bool m_pageTakesDrag = false;
};
