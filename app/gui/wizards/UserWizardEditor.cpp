/*
 * Builds the editing frame around a wizard's page and turns changes to that page into undo steps.
 * The constructor makes the fixed controls, attach ties in a page and its layout tree, and
 * setPageSizer lays out the frame. A change reaches layoutModified, which marks the wizard and
 * posts a capture; addUndoCommand then pairs the snapshot in m_current with a fresh one, and
 * restoreState plays a snapshot back. The flags m_serializing, m_restoring and m_updating keep the
 * editor's own writes from being taken for user changes. Posted work holds a guarded pointer and
 * does nothing once the editor is gone.
 */
#include "app/gui/wizards/UserWizardEditor.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/scripting/Scriptable.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/layouts/LayoutHierarchyPanel.h"
#include "app/gui/wizards/UserWizardConfigDialog.h"
#include "app/gui/wizards/UserWizardUI.h"
#include "app/gui/wizards/model/UserWizardModel.h"
#include "app/gui/workspace/AddViewCommands.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/LayoutModel.h"
#include "framework/core/Exception.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/DragValueController.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/ScrolledWindow.h"

#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/wupdlock.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <utility>

namespace vorn {

namespace gw = gui::wx;

namespace {

String editorText(const std::string& text) { return String(wxString::FromUTF8(text.c_str())); }

// Sets a flag for the life of the scope.
struct FlagScope {
    bool& flag;
    // The earlier value comes back, not plain false, so scopes nest: fillStepChooser sets
    // m_updating and calls followStep, which sets it again, and the flag is still true when
    // followStep returns.
    bool saved;
    explicit FlagScope(bool& f) : flag(f), saved(f) { flag = true; }
    ~FlagScope() { flag = saved; }
};

struct AddTool {
    const char* icon;
    const char* label;
    PageViewKind kind;
};
// Order here is the order on the tool bar. The labels are translation keys that tool() passes
// through tr when it sets the tooltip, so the table itself can stay constant.
constexpr AddTool kAddTools[] = {
    {"button.png", "Add Button", PageViewKind::Button},
    {"checkbox.png", "Add Checkbox", PageViewKind::CheckBox},
    {"potbox.png", "Add Dial", PageViewKind::Dial},
    {"gauge-text.png", "Add Label", PageViewKind::Label},
    {"numberedit.png", "Add Number Edit", PageViewKind::NumberEdit},
    {"gauge-value.png", "Add Number Gauge", PageViewKind::NumberGauge},
    {"option.png", "Add Option Editor", PageViewKind::OptionEditor},
    {"radio-checked.png", "Add Radio", PageViewKind::RadioButton},
    {"toggle-button.png", "Add Toggle Button", PageViewKind::ToggleButton},
};

}  // namespace

// The tool bar comes first because the connections below need widthEdit and heightEdit. No page
// exists yet: m_panel stays null until attach, and the handlers test it before they touch a page.
UserWizardEditor::UserWizardEditor(UserWizardUI& ui, wxWindow* host) : m_ui(ui), m_host(host) {
    buildToolBar();
    m_separator = new gw::Panel(m_host);
    // A vertical line one pixel wide between the canvas and the property grid; -1 leaves its
    // height to the sizer.
    m_separator->SetMinSize(wxSize(1, -1));
    m_separator->SetMaxSize(wxSize(1, -1));
    m_separator->SetBackgroundColour(
        gw::blendColours(m_host->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT), 0.2));
    m_propertyGrid = new gw::PropertyGrid(m_host, 0);
    m_propertyGrid->SetMinSize(wxSize(gw::scaleInt(m_host, 250), -1));
    m_canvas = new gw::ScrolledWindow(m_host, wxHSCROLL | wxVSCROLL | wxBORDER_NONE);
    m_canvas->SetScrollRate(10, 10);
    m_canvas->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
    // A child of the canvas, so the page scrolls with it. pageParent hands this panel out as the
    // parent for the page's windows.
    m_pagePanel = new gw::Panel(m_canvas);
    m_pagePanel->SetBackgroundColour(m_host->GetBackgroundColour());
    // The page is laid out at the new size before the change is announced, so whoever hears of it
    // finds the new geometry. While serializeLayout runs, layoutModified returns at once and a
    // loaded size does not count as an edit.
    widthEdit->numberChanged.connect(
        [this](double) {
            relayoutCanvas();
            layoutModified();
        },
        this);
    heightEdit->numberChanged.connect(
        [this](double) {
            relayoutCanvas();
            layoutModified();
        },
        this);
    // This connection is not kept in m_connections, so it outlasts detach; onFocusChanged
    // therefore checks m_panel itself.
    if (gw::App* app = gw::App::instancePointer())
        app->focusChanged.connect([this](wxWindow* old, wxWindow* now) { onFocusChanged(old, now); }, this);
}

UserWizardEditor::~UserWizardEditor() {
    // Signals go first, so that nothing below can call back into a half-destroyed editor. Dropping
    // the timer ends a capture that was waiting for a mouse button.
    m_connections.clear();
    m_retryTimer.reset();
    if (m_propertyGrid) m_propertyGrid->setModel(nullptr);
}

// Makes a square button with an icon and a tooltip but no text. m_toolBar must exist already, as
// it is the parent. A null action leaves the click unconnected for the caller to fill in, which
// the add-view tools do.
gw::Button* UserWizardEditor::tool(const char* icon, const char* label, void (UserWizardEditor::*action)()) {
    auto* button = new gw::Button(m_toolBar, gw::findThemedPng(icon), wxString());
    button->SetToolTip(tr(label));
    const wxSize size = gw::scaleSize(m_host, 24, 24);
    button->SetMinSize(size);
    button->SetSize(size);
    if (action)
        button->clicked.connect(
            [this, action] {
                // Clicks before attach or after detach find no page and are ignored.
                if (m_panel) (this->*action)();
            },
            this);
    return button;
}

void UserWizardEditor::buildToolBar() {
    m_toolBar = new gw::Panel(m_host);
    const int gap = gw::defaultSpacing();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto add = [&](wxWindow* window) { row->Add(window, 0, wxEXPAND); };
    saveTool = tool("save.png", "Save", &UserWizardEditor::save);
    exportTool = tool("saveas.png", "Export", &UserWizardEditor::exportWizard);
    undoTool = tool("undo.png", "Undo", &UserWizardEditor::undo);
    redoTool = tool("redo.png", "Redo", &UserWizardEditor::redo);
    configureTool = tool("settings.png", "Configure", &UserWizardEditor::configure);
    editScriptTool = tool("script.png", "Edit Script", &UserWizardEditor::editScript);
    addViewTool = tool("plus.png", "Add View", &UserWizardEditor::addViewMenu);
    for (gw::Button* b : {saveTool, exportTool, undoTool, redoTool, configureTool, editScriptTool, addViewTool}) add(b);
    for (const AddTool& entry : kAddTools) {
        gw::Button* button = tool(entry.icon, entry.label, nullptr);
        // Copied out of the table row so that the click handler holds its own kind.
        const PageViewKind kind = entry.kind;
        button->clicked.connect(
            [this, kind] {
                if (!m_panel) return;
                const WorkPageHooks& hooks = workPageHooks();
                // The session hook may be unset; the view is then added with a null session.
                addViewOfKind(*m_panel, hooks.currentSession ? hooks.currentSession() : nullptr, kind);
            },
            this);
        add(button);
    }
    row->AddSpacer(gap);
    deleteTool = tool("delete.png", "Delete Selected", &UserWizardEditor::deleteSelected);
    add(deleteTool);
    row->AddSpacer(gap);
    widthLabel = new gw::Label(m_toolBar, tr("Width"));
    widthEdit = new gw::DoubleEdit(m_toolBar, 0, 500.0);
    widthEdit->SetToolTip(tr("The page width in device-independent pixels"));
    row->Add(widthLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    add(widthEdit);
    row->AddSpacer(gap);
    heightLabel = new gw::Label(m_toolBar, tr("Height"));
    heightEdit = new gw::DoubleEdit(m_toolBar, 0, 500.0);
    heightEdit->SetToolTip(tr("The page height in device-independent pixels"));
    row->Add(heightLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    add(heightEdit);
    row->AddSpacer(gap);
    // Dragging up or down on a label changes its size field.
    for (auto [label, edit] : {std::pair{widthLabel, widthEdit}, std::pair{heightLabel, heightEdit}}) {
        // A page size cannot go below zero, whether typed or dragged on the label.
        edit->setMinimum(0);
        label->SetToolTip(tr("Drag up or down to change the value"));
        gw::attachDragValueController(label, edit);
    }
    runTool = tool("play.png", "Run", &UserWizardEditor::runWizard);
    add(runTool);
    // Takes up the spare width, which pushes the step chooser and the menu tool to the right end.
    row->AddStretchSpacer(1);
    stepLabel = new gw::Label(m_toolBar, tr("Step"));
    stepChooser = new gw::ComboBox(m_toolBar, wxCB_READONLY);
    stepChooser->SetToolTip(tr("The step to edit"));
    stepChooser->indexChanged.connect([this](int index) { onStepChosen(index); }, this);
    row->Add(stepLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    row->Add(stepChooser, 0, wxEXPAND);
    menuTool = tool("more-vertical.png", "Menu", &UserWizardEditor::pageMenu);
    add(menuTool);
    m_toolBar->SetSizer(row);
}

wxWindow* UserWizardEditor::pageParent() const { return m_pagePanel; }

void UserWizardEditor::setPageSizer(wxSizer* runnerBox) {
    // The page panel takes the given sizer on each call, while the frame below is built on the
    // first call only.
    m_pagePanel->SetSizer(runnerBox);
    if (!m_frameBuilt) {
        m_frameBuilt = true;
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        // The tree exists only after attach. Since this row is built once, attach has to come
        // before the first setPageSizer for the tree to get its place at the left.
        if (m_hierarchyPanel) row->Add(m_hierarchyPanel, 0, wxEXPAND);
        row->Add(m_canvas, 1, wxEXPAND);
        row->Add(m_separator, 0, wxEXPAND);
        row->AddSpacer(gw::defaultSpacing());
        row->Add(m_propertyGrid, 0, wxEXPAND);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(m_toolBar, 0, wxEXPAND);
        column->Add(row, 1, wxEXPAND);
        m_host->SetSizer(column);
        m_canvas->SetMinSize(gw::scaleSize(m_host, 100, 100));
        // Room for the tools and a page, but never beyond the display.
        const wxSize area = gw::displayClientArea(m_host).GetSize();
        // The part of the window taken by borders and title. The limits apply to the client size,
        // so this is taken off the display area: with 900 pixels of display width and 16 of frame,
        // at most 884 are asked for.
        const wxSize frame = m_host->GetSize() - m_host->GetClientSize();
        wxSize wanted = gw::scaleSize(m_host, 1000, 700);
        wanted.x = std::min(wanted.x, area.x - frame.x);
        wanted.y = std::min(wanted.y, area.y - frame.y);
        const wxSize client = m_host->GetClientSize();
        if (client.x < wanted.x || client.y < wanted.y) {
            // Grows the window and never shrinks it. With a wanted size of 1000 by 700, a client
            // area of 1100 by 500 becomes 1100 by 700; one that is already large enough keeps its
            // size and place.
            m_host->SetClientSize(std::max(client.x, wanted.x), std::max(client.y, wanted.y));
            if (m_host->IsTopLevel()) gw::centreOn(m_host, m_host->GetParent());
        }
    }
    relayoutCanvas();
}

// Connects the page's signals and creates the tree. Connections that end with the page are kept in
// m_connections, so detach can drop them together. The first snapshot is not taken here but in
// start or at the end of a loading serializeLayout.
void UserWizardEditor::attach(UserWizardPanel* panel) {
    m_panel = panel;
    m_connections.emplace_back(panel->layoutChanged.connect([this] { layoutModified(); }, this));
    // The wizard's own layout tree, at the left of the canvas.
    m_hierarchyPanel = new LayoutHierarchyPanel(m_host, LayoutTarget::wizard(&m_ui.layoutEntry()));
    m_hierarchyPanel->SetMinSize(wxSize(gw::scaleInt(m_host, 250), -1));
    m_connections.emplace_back(m_hierarchyPanel->selectionChanged.connect(
        [this] {
            // The tree has handed its selection to the page already.
            if (!m_updating) updateTools();
        },
        this));
    m_connections.emplace_back(
        panel->dockArea().selectionUpdated.connect([this] { pageSelectionChanged(); }, this));
    panel->Bind(wxEVT_NAVIGATION_KEY, &UserWizardEditor::onNavigationKey, this);
    m_propertyGrid->setModel(panel->propertyModel().get());
}

// Carries a selection made on the page to the property grid at once and to the tree a moment
// later. The model is fetched anew each time, as the page may hold a different one for the new
// selection.
void UserWizardEditor::pageSelectionChanged() {
    if (!m_panel) return;
    m_propertyGrid->setModel(m_panel->propertyModel().get());
    if (!m_updating && m_hierarchyPanel) {
        // Once the change is complete: selecting also raises the windows.
        postDelegate([self = GuardedPtr<UserWizardEditor>(this)] {
            UserWizardEditor* editor = self.get();
            if (!editor || !editor->m_hierarchyPanel) return;
            // The tree announces the selection it is given here; the flag lets its handler tell
            // this from a click by the user.
            FlagScope updating(editor->m_updating);
            editor->m_hierarchyPanel->refreshTree();
            editor->m_hierarchyPanel->syncSelectionFromLayout();

        });
    }
    updateTools();
}

DockComponent* UserWizardEditor::focusedView() const { return m_focusedView.get(); }

// Remembers the page view that holds the focus, as the target for Delete and the property grid
// when nothing is selected. Focus that goes elsewhere, such as into the property grid, leaves
// m_focusedView as it was, so the grid keeps its subject while the user types.
void UserWizardEditor::onFocusChanged(wxWindow*, wxWindow* now) {
    if (!m_panel) return;
    // The outermost view the focus went into, when it lies on this page.
    AppView* view = nullptr;
    wxWindow* w = now;
    // Walks up from the focused window, and each AppView met replaces the one before, so the
    // outermost wins. For an edit field in view A inside view B on the page, the result is B.
    // Ending at m_panel proves the view lies on this page; otherwise the walk ends at null or a
    // top-level window.
    for (; w && w != m_panel && !w->IsTopLevel(); w = w->GetParent())
        if (auto* found = dynamic_cast<AppView*>(w)) view = found;
    if (view && w == m_panel) {
        if (DockComponent* docked = m_panel->dockArea().findComponentOfWindow(view->viewWindow())) {
            // Working in an unselected view ends the selection of others, so that a later Delete
            // acts on the view in use.
            if (!docked->isSelected() && !m_panel->dockArea().selection().empty()) {
                m_panel->clearSelection();
                updateTools();
            }
            if (docked != m_focusedView.get()) {
                m_focusedView = docked;
                m_panel->updatePropertyModelLater();
            }
        }
    }
    // Posted so that the tools are updated after the focus change has finished.
    postDelegate([self = GuardedPtr<UserWizardEditor>(this)] {
        if (UserWizardEditor* editor = self.get()) editor->updateTools();
    });
}

bool UserWizardEditor::escapePressed() {
    if (!m_panel) return false;
    // Typing in the property grid keeps its own Escape.
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
        if (w == m_propertyGrid) return false;
    m_panel->clearSelection();
    updateTools();
    return true;
}

void UserWizardEditor::onNavigationKey(wxNavigationKeyEvent& event) {
    // Lets the normal Tab handling go on; clearing the selection is only an addition to it.
    event.Skip();
    if (m_panel && !m_panel->dockArea().selection().empty()) {
        m_panel->clearSelection();
        updateTools();
    }
}

void UserWizardEditor::editScript() {
    if (m_panel) openScriptEditor(*m_panel);
}

void UserWizardEditor::start() {
    fillStepChooser();
    // Empty only when no stored layout was loaded, because serializeLayout has otherwise taken the
    // first snapshot already. The first undo command needs it as its earlier state.
    if (!m_current) m_current = takeSnapshot();
    updateTitle();
    updateTools();
}

// Signals are dropped before the tree and the page references go, so none of these steps triggers
// a handler. m_panel is cleared last; from then on the methods that need a page return early.
void UserWizardEditor::detach() {
    m_connections.clear();
    if (m_panel) m_panel->Unbind(wxEVT_NAVIGATION_KEY, &UserWizardEditor::onNavigationKey, this);
    // Its tree refers to the page that goes next.
    if (m_hierarchyPanel) {
        // Leaves the frame's row before it is destroyed, so that the sizer keeps no item for it.
        if (wxSizer* sizer = m_hierarchyPanel->GetContainingSizer()) sizer->Detach(m_hierarchyPanel);
        m_hierarchyPanel->Destroy();
        m_hierarchyPanel = nullptr;
    }
    m_focusedView = nullptr;
    m_retryTimer.reset();
    if (m_propertyGrid) m_propertyGrid->setModel(nullptr);
    m_panel = nullptr;
}

void UserWizardEditor::serializeLayout(Archive& archive) {
    bool baseline = false;
    {
        FlagScope serializing(m_serializing);
        double width = widthEdit->value();
        double height = heightEdit->value();
        // The fields' present values are written when storing and serve as defaults when loading.
        // The size stands before the page content, and that order is part of the stored form.
        archiveDoubleAttribute(archive, L"width_dp", width);
        archiveDoubleAttribute(archive, L"height_dp", height);
        if (m_panel) m_panel->serializeContent(archive);
        if (archive.isLoading()) {
            widthEdit->setDoubleValue(width);
            heightEdit->setDoubleValue(height);
            relayoutCanvas();
            // A load that comes from restoreState or takeSnapshot runs with m_restoring set and
            // must not replace m_current or clear the modified mark. Only a load from outside sets
            // a new baseline.
            baseline = !m_restoring;
        }
    }
    // The snapshot below is taken outside the scope above, when m_serializing has its earlier
    // value again.
    if (!baseline) return;
    // A loaded layout is the new starting point, not a change.
    m_modified = false;
    m_current = takeSnapshot();
    updateTitle();
}

void UserWizardEditor::setPageSize(double widthDp, double heightDp) {
    widthEdit->setValue(widthDp);
    heightEdit->setValue(heightDp);
}

void UserWizardEditor::relayoutCanvas() {
    if (!m_canvas || !m_pagePanel) return;
    // Fractions of the page size are cut off before scaling. A page of 400 by 300 at 144 DPI gives
    // 600 by 450; with a margin of 15 on each side the scroll area becomes 630 by 480.
    const wxSize size = gw::scaleSize(m_host, int(widthEdit->value()), int(heightEdit->value()));
    // A tenth of the DPI percentage: 10 px at 96 DPI, 15 at 144.
    const int margin = gw::scaleInt(m_host, 10);
    m_pagePanel->SetMinSize(size);
    m_pagePanel->SetSize(margin, margin, size.x, size.y);
    m_pagePanel->Layout();
    if (m_panel) m_panel->Layout();
    m_canvas->SetVirtualSize(size.x + 2 * margin, size.y + 2 * margin);
}

void UserWizardEditor::setModified(bool on) {
    m_modified = on;
    updateTitle();
}

// The single entry for user changes to the wizard. Changes made while a layout is read or written
// are ignored; those made while a snapshot is restored still mark the wizard and notify listeners,
// but add no undo command.
void UserWizardEditor::layoutModified() {
    if (m_serializing || !m_panel) return;
    m_modified = true;
    wizardLayoutChanged()();
    updateTitle();
    if (!m_restoring) addUndoCommandLater();
}

void UserWizardEditor::updateTitle() {
    const UserWizard& wizard = *m_ui.wizard();
    String title = tr("Editing Wizard: %0 (%1)").arg(wizard.title).arg(editorText(wizard.scriptId));
    // With title Setup and id setup, a changed wizard reads "Editing Wizard: Setup (setup) *".
    // Only a top-level host has a caption to set.
    if (m_modified) title += L" *";
    if (m_host->IsTopLevel()) m_host->SetLabel(title);
}

void UserWizardEditor::addUndoCommandLater() {
    // One capture covers all changes up to the moment it runs: five changes in one event lead to a
    // single command. The flag also stays set while the capture waits for a mouse button, so a
    // drag posts nothing more.
    if (!m_panel || m_undoPending) return;
    m_undoPending = true;
    postDelegate([self = GuardedPtr<UserWizardEditor>(this)] {
        if (UserWizardEditor* editor = self.get()) editor->addUndoCommand();
    });
}

void UserWizardEditor::addUndoCommand() {
    if (!m_panel) return;
    m_retryTimer.reset();
    const wxMouseState mouse = wxGetMouseState();
    // Checks again every 100 ms until no button is down. m_undoPending stays true meanwhile.
    if (mouse.LeftIsDown() || mouse.MiddleIsDown() || mouse.RightIsDown()) {
        // A drag or resize goes on: one command once the button is up.
        m_retryTimer = std::make_unique<wxTimer>();
        // Posted: the capture destroys the timer that calls it.
        m_retryTimer->Bind(wxEVT_TIMER, [self = GuardedPtr<UserWizardEditor>(this)](wxTimerEvent&) {
            postDelegate([self] {
                if (UserWizardEditor* editor = self.get()) editor->addUndoCommand();
            });
        });
        m_retryTimer->StartOnce(100);
        return;
    }
    m_undoPending = false;
    // The new state is paired with m_current, the state after the previous command, so each
    // command starts where the last one ended. m_current may move on only after the command has
    // taken the old value.
    UserWizardUndoStatePtr after = takeSnapshot();
    GuardedPtr<UserWizardEditor> self(this);
    std::unique_ptr<Command> command = std::make_unique<UserWizardUndoCommand>(
        [self](const UserWizardUndoStatePtr& state) {
            if (UserWizardEditor* editor = self.get()) editor->restoreState(state);
        },
        m_current, after);
    m_current = after;
    m_history.addCommand(command);
    updateTools();
}

UserWizardUndoStatePtr UserWizardEditor::takeSnapshot() {
    if (!m_panel) return UserWizardUndoStatePtr();
    // Anything the capture sets off in the editor is not taken for a user change, nor for a fresh
    // baseline.
    FlagScope restoring(m_restoring);
    return takeWizardSnapshot(*m_ui.wizard(), m_ui, m_ui.currentStepId());
}

// Called by undo and redo with a whole-wizard snapshot. The wizard's data is read first, then its
// layout goes into the page, and only then can the stored step be shown, since the step must exist
// in the wizard by then.
void UserWizardEditor::restoreState(const UserWizardUndoStatePtr& state) {
    if (!m_panel || !state) return;
    FlagScope restoring(m_restoring);
    wxWindowUpdateLocker frozen(m_host);
    UserWizard& wizard = *m_ui.wizard();
    readWizardSnapshot(*state, wizard);
    wizard.restoreLayout(m_ui);
    m_ui.gotoStep(state->stepId);
    // The next command starts from the restored state, not from the one just left.
    m_current = state;
    m_ui.rebuild();
    if (UserWizardModel* model = UserWizardModel::instance()) model->reset();
    // An undo or redo counts as a change in itself, whichever state it leads to, so closing will
    // ask about saving.
    m_modified = true;
    updateTitle();
    updateTools();
}

void UserWizardEditor::undo() {
    m_history.undo();
    updateTools();
}

void UserWizardEditor::redo() {
    m_history.redo();
    updateTools();
}

void UserWizardEditor::updateTools() {
    if (undoTool) undoTool->Enable(m_history.canUndo());
    if (redoTool) redoTool->Enable(m_history.canRedo());
    // Delete needs a target: a selection, or else the view that last had the focus, in the same
    // order of preference as deleteSelected.
    if (deleteTool) deleteTool->Enable(m_panel && (!m_panel->dockArea().selection().empty() || focusedView()));
}

void UserWizardEditor::save() {
    if (!m_panel) return;
    // The page is written into the wizard before the model is told to store, or the library would
    // keep the older layout. The undo history is left alone, so undo still works after a save.
    m_ui.wizard()->captureLayout(m_ui);
    setModified(false);
    if (UserWizardModel* model = UserWizardModel::instance()) {
        model->reset();
        // The library lives in the main frame's working layout.
        model->storeRequested();
    }
}

void UserWizardEditor::exportWizard() {
    if (!m_panel) return;
    UserWizard& wizard = *m_ui.wizard();
    try {
        UserSettings& user = ::appSettings().user;
        String folder = user.getLastFolder(String("wizards"));
        String proposed;
        // A wizard exported before proposes its last path again, split in two. One with only an id
        // proposes the id plus the extension, and one with neither proposes an empty name.
        if (!wizard.exportPath.empty()) {
            // The dialog takes a folder and a bare name.
            const wxFileName last(wizard.exportPath);
            folder = last.GetPath();
            proposed = last.GetFullName();
        } else if (!wizard.scriptId.empty())
            proposed = editorText(wizard.scriptId) + L"." + String(UserWizard::kFileExtension);
        gw::FileDialog dialog(m_host, tr("Export Wizard"), folder, proposed, UserWizard::fileWildcard(),
                              wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxString("filedlg"));
        gw::FileDialogChoice choice;
        if (gw::chooseInFileDialog(dialog, choice) != wxID_OK || choice.paths.empty()) return;
        user.setLastFolder(String("wizards"), choice.directory);
        wizard.exportPath = choice.paths.front();
        // If writing fails with an Exception, save is skipped and the wizard keeps its modified
        // mark.
        wizard.saveFile(wizard.exportPath, &m_ui);
        save();
    } catch (const Exception& error) {
        appBox(tr("An error occurred: ") + exceptionText(error), wxOK | wxICON_INFORMATION, m_host);
    }
}

void UserWizardEditor::runWizard() {
    if (!m_panel) return;
    // Unsaved edits have to reach the wizard object before it runs.
    save();
    m_ui.wizard()->run();
}

void UserWizardEditor::configure() {
    if (!m_panel) return;
    GuardedPtr<UserWizardEditor> alive(this);
    UserWizardConfigDialog dialog(m_host, tr("New Wizard"));
    dialog.loadFromWizard(*m_ui.wizard());
    // The editor or its page may be gone by the time the modal dialog returns, so both are checked
    // before the wizard is touched.
    if (dialog.ShowModal() != wxID_OK || !alive || !m_panel) return;
    dialog.applyToWizard(*m_ui.wizard());
    m_ui.rebuild();
    if (UserWizardModel* model = UserWizardModel::instance()) model->reset();
    // Settings are part of the whole-wizard snapshot, so this makes a configuration change
    // undoable like a layout change.
    layoutModified();
}

void UserWizardEditor::deleteSelected() {
    if (!m_panel) return;
    PlacedDockArea& area = m_panel->dockArea();
    if (!area.selection().empty()) {
        area.closeSelection();
        area.clearSelection();
    } else if (DockComponent* focused = focusedView()) {
        // With no selection, the focused view is closed through a counted reference that keeps the
        // object alive during the call.
        area.closeComponent(RefCountedGuardedPtr<DockComponent>(focused));
    }
    updateTools();
}

void UserWizardEditor::addViewMenu() {
    if (!m_panel) return;
    gw::MenuPopup menu;
    addAddViewMenuItems(*m_panel, menu);
    if (menu.GetMenuItemCount() == 0) return;
    const wxRect r = addViewTool->GetRect();
    // The button's rectangle is relative to the tool bar, its parent, so the menu opens just under
    // the button.
    m_toolBar->PopupMenu(&menu, wxPoint(r.x, r.GetBottom()));
}

void UserWizardEditor::pageMenu() {
    if (!m_panel) return;
    gw::MenuPopup menu;
    m_panel->addStretchMenuItems(menu);
    m_panel->addTitleBorderMenuItems(menu);
    m_panel->addScriptMenuItems(menu);
    menu.AppendSeparator();
    m_panel->addPasteMenuItems(menu);
    addAddViewMenuItems(*m_panel, menu);
    const wxRect r = menuTool->GetRect();
    m_toolBar->PopupMenu(&menu, wxPoint(r.x, r.GetBottom()));
}

void UserWizardEditor::fillStepChooser() {
    FlagScope updating(m_updating);
    stepChooser->Clear();
    // Entry 0 is blank and stands for no step, so step i of the list sits at entry i + 1: the
    // second step is entry 2. followStep and onStepChosen rely on this shift.
    stepChooser->Append(String());
    const UserWizard& wizard = *m_ui.wizard();
    for (const UserWizardStep& step : wizard.steps.items)
        stepChooser->Append(tr("%0 (%1)").arg(step.title).arg(editorText(step.scriptId)));
    // As wide as its longest entry, so that each step's name shows whole.
    stepChooser->fitMinSizeToItems();
    const bool shown = wizard.steps.count() > 0;
    stepChooser->Show(shown);
    stepLabel->Show(shown);
    m_toolBar->Layout();
    followStep();
}

void UserWizardEditor::followStep() {
    // Set so that onStepChosen ignores a selection made here and does not call gotoStep for a step
    // that is already shown.
    FlagScope updating(m_updating);
    const std::string id = m_ui.currentStepId();
    if (id.empty()) {
        stepChooser->SetSelection(0);
        return;
    }
    const auto& steps = m_ui.wizard()->steps.items;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].scriptId != id) continue;
        stepChooser->SetSelection(int(i) + 1);
        return;
    }
}

void UserWizardEditor::onStepChosen(int index) {
    // Negative means no entry is chosen. The upper bound is tested below because the wizard's
    // steps may have changed since the chooser was filled.
    if (m_updating || index < 0) return;
    const auto& steps = m_ui.wizard()->steps.items;
    if (index == 0)
        m_ui.gotoStep(std::string());
    else if (size_t(index) <= steps.size())
        m_ui.gotoStep(steps[size_t(index) - 1].scriptId);
}

// Answers whether the window may close. Yes saves first, No drops the modified mark so that a
// second call does not ask again, and Cancel leaves everything as it is.
bool UserWizardEditor::confirmClose() {
    if (!m_modified) return true;
    GuardedPtr<UserWizardEditor> alive(this);
    const String question = tr("Save changes?\n\nThe layout has been modified.");
    // When the question is not shown because of automation, nobody has agreed to lose the changes,
    // so the window stays open.
    if (skipDialogInAutomationCall(question)) return false;
    const int answer =
        gw::messagePrompt(m_host, question, wxICON_QUESTION, gw::messageBoxButtons(wxYES_NO | wxCANCEL));
    // The editor went away during the question, so there is nothing left to save or to hold open.
    if (!alive) return true;
    if (answer == wxID_YES) {
        save();
        return true;
    }
    if (answer == wxID_NO) {
        setModified(false);
        return true;
    }
    return false;
}

}  // namespace vorn
