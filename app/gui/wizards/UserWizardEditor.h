#pragma once
// The editor frame around a wizard's page in edit mode: the tool bar (save,
// export, undo, redo, configure, edit script, add views, delete, page size
// with drag handles on its labels, run, the step chooser, the page menu),
// the layout tree of the wizard, the canvas that shows the page at its run
// size, and the property grid of the selected views (else of the view that
// last had the focus). Escape and Tab clear the page's selection. Every burst of
// changes becomes one undo command holding whole-wizard snapshots; while a
// mouse button is held the capture waits, so a drag is one command. The
// controller owns it. GUI thread.

#include "app/gui/wizards/model/UserWizardUndo.h"
#include "framework/core/Command.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <memory>
#include <string>
#include <vector>

class wxNavigationKeyEvent;
class wxSizer;
class wxTimer;
class wxWindow;

namespace vorn::gui::wx {
class Button;
class ComboBox;
class DoubleEdit;
class Label;
class Panel;
class PropertyGrid;
class ScrolledWindow;
}  // namespace vorn::gui::wx

namespace vorn {

class DockComponent;
class LayoutHierarchyPanel;
class UserWizardPanel;
class UserWizardUI;

class UserWizardEditor : public GuardedObject {
public:
    UserWizardEditor(UserWizardUI& ui, wxWindow* host);
    ~UserWizardEditor() override;

    // The parent of the page area and the wizard's buttons.
    wxWindow* pageParent() const;
    // The runner's box goes into the page panel; the host gets the frame.
    void setPageSizer(wxSizer* runnerBox);
    // Once the page exists: its signals, and the first snapshot.
    void attach(UserWizardPanel* panel);
    // Before the page goes: nothing refers to it afterwards.
    void detach();
    // After the stored layout was read: the step chooser, the title and
    // the first snapshot.
    void start();
    // The "wizard_layout" content in edit mode: the page size, then the page.
    void serializeLayout(Archive& archive);

    void save();
    void exportWizard();
    void runWizard();
    void configure();
    void editScript();
    // The selected windows, else the focused view's.
    void deleteSelected();
    void undo();
    void redo();
    void addViewMenu();
    void pageMenu();
    void setPageSize(double widthDp, double heightDp);
    void relayoutCanvas();
    void layoutModified();
    void addUndoCommandLater();
    void addUndoCommand();
    UserWizardUndoStatePtr takeSnapshot();
    void restoreState(const UserWizardUndoStatePtr& state);
    void updateTools();
    void fillStepChooser();
    void followStep();
    void updateTitle();
    // False when the user cancels closing at the save question.
    bool confirmClose();

    bool modified() const { return m_modified; }
    void setModified(bool on);
    bool restoring() const { return m_restoring; }
    CommandHistory& history() { return m_history; }
    const UserWizardUndoStatePtr& current() const { return m_current; }
    bool undoPending() const { return m_undoPending; }
    // The docked window whose view last took the keyboard focus; null once gone.
    DockComponent* focusedView() const;
    void onFocusChanged(wxWindow* old, wxWindow* now);
    // The window's Escape: clears the page's selection and answers true,
    // unless the focus lies in the property grid.
    bool escapePressed();
    bool retryPending() const { return bool(m_retryTimer); }

    gui::wx::Panel* toolBar() const { return m_toolBar; }
    gui::wx::Button* saveTool = nullptr;
    gui::wx::Button* exportTool = nullptr;
    gui::wx::Button* undoTool = nullptr;
    gui::wx::Button* redoTool = nullptr;
    gui::wx::Button* configureTool = nullptr;
    gui::wx::Button* editScriptTool = nullptr;
    gui::wx::Button* deleteTool = nullptr;
    gui::wx::Button* runTool = nullptr;
    gui::wx::Button* menuTool = nullptr;
    gui::wx::Button* addViewTool = nullptr;
    gui::wx::Label* widthLabel = nullptr;
    gui::wx::DoubleEdit* widthEdit = nullptr;
    gui::wx::Label* heightLabel = nullptr;
    gui::wx::DoubleEdit* heightEdit = nullptr;
    gui::wx::Label* stepLabel = nullptr;
    gui::wx::ComboBox* stepChooser = nullptr;
    gui::wx::ScrolledWindow* canvas() const { return m_canvas; }
    gui::wx::Panel* pagePanel() const { return m_pagePanel; }
    gui::wx::PropertyGrid* propertyGrid() const { return m_propertyGrid; }
    LayoutHierarchyPanel* hierarchyPanel() const { return m_hierarchyPanel; }

private:
    gui::wx::Button* tool(const char* icon, const char* label, void (UserWizardEditor::*action)());
    void buildToolBar();
    void onStepChosen(int index);
    void onNavigationKey(wxNavigationKeyEvent& event);
    void pageSelectionChanged();

    UserWizardUI& m_ui;
    wxWindow* m_host;
    UserWizardPanel* m_panel = nullptr;
    gui::wx::Panel* m_toolBar = nullptr;
    gui::wx::ScrolledWindow* m_canvas = nullptr;
    gui::wx::Panel* m_pagePanel = nullptr;
    gui::wx::Panel* m_separator = nullptr;
    gui::wx::PropertyGrid* m_propertyGrid = nullptr;
    LayoutHierarchyPanel* m_hierarchyPanel = nullptr;
    GuardedPtr<DockComponent> m_focusedView;
    bool m_frameBuilt = false;
    CommandHistory m_history;
    UserWizardUndoStatePtr m_current;
    std::unique_ptr<wxTimer> m_retryTimer;
    bool m_modified = false;
    bool m_serializing = false;
    bool m_restoring = false;
    bool m_undoPending = false;
    bool m_updating = false;
    std::vector<SignalConnection> m_connections;
};

}  // namespace vorn
