/*
 * Shows the wizard library as a tree in a grid, with buttons to add, import, configure, edit, run
 * and remove entries and with dragging to rearrange them. Actions map the grid's selection to
 * model nodes, change the model and then reset it, which renumbers the indexes; nodes, not
 * indexes, are therefore carried across a change, and selectNodes finds the new rows. The model
 * and the dialog itself can vanish while a modal box is open, so handlers check both again
 * afterwards. For dragging, the dialog is source and handler at once and accepts only its own
 * rows.
 */
#include "app/gui/wizards/UserWizardManagerDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/GuardedCall.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/wizards/UserWizardConfigDialog.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/TaskDialog.h"

#include <wx/cursor.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <unordered_set>

namespace vorn {

namespace gw = gui::wx;

namespace {

constexpr const char* kManagerGeometryKey = "UserWizardManagerDialog/geometry";

gw::Button* toolButton(wxWindow* parent, const char* icon, const char* label, const char* tip) {
    auto* button = new gw::Button(parent, gw::findThemedPng(icon), tr(label));
    button->SetToolTip(tr(tip));
    return button;
}

}  // namespace

UserWizardManagerDialog::UserWizardManagerDialog(wxWindow* parent, UserWizardModel* model)
    : gw::Dialog(parent, tr("Wizard Manager"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER), m_model(model) {
    const int gap = gw::defaultSpacing();
    m_grid = new gw::TreeGridAuto(this);
    m_grid->setSelectionMode(4);
    m_grid->setModel(model);
    addWizardButton = toolButton(this, "plus.png", "Add Wizard", "Create a new wizard");
    addFolderButton = toolButton(this, "folder-add.png", "Add Folder", "Create a new folder");
    importButton = toolButton(this, "folder-open.png", "Import", "Import wizards from files");
    configureButton = toolButton(this, "settings.png", "Configure", "Edit the selected item's properties");
    editButton = toolButton(this, "layout-edit.png", "Edit", "Open the selected wizard in its editor");
    runButton = toolButton(this, "go.png", "Run", "Run the selected wizard");
    removeButton = toolButton(this, "delete.png", "Remove", "Remove the selected items");

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    for (gw::Button* b : {addWizardButton, addFolderButton, importButton, configureButton, editButton, runButton,
                          removeButton}) {
        buttons->Add(b, 0, wxEXPAND | wxBOTTOM, gap);
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_grid, 1, wxEXPAND | wxALL, gap);
    row->Add(buttons, 0, wxTOP | wxRIGHT | wxBOTTOM, gap);
    SetSizer(row);

    addWizardButton->clicked.connect([this] { onAddWizard(); }, this);
    addFolderButton->clicked.connect([this] { onAddFolder(); }, this);
    importButton->clicked.connect([this] { onImport(); }, this);
    configureButton->clicked.connect([this] { onConfigure(); }, this);
    editButton->clicked.connect([this] { onEdit(); }, this);
    runButton->clicked.connect([this] { onRun(); }, this);
    removeButton->clicked.connect([this] { onRemove(); }, this);
    // Activating a row also reaches folders, for which the Edit button is disabled; onEdit then
    // offers the folder's name for editing.
    m_grid->rootActivated.connect([this](ModelIndex) { onEdit(); }, this);
    m_grid->rootSelectionChanged.connect([this](ModelSelection&) { updateButtons(); }, this);
    m_grid->dragStarted.connect(
        [this](gw::GridCellEvent& event) {
            if (!event.event) return;
            // Codes the button as 1 for left, 2 for middle and 3 for right. If none is reported as
            // held, the button named by the event itself is used, and without either no drag
            // starts.
            int held = event.event->LeftIsDown() ? 1 : event.event->MiddleIsDown() ? 2 : event.event->RightIsDown() ? 3 : 0;
            if (held == 0) held = gw::mouseButtonOf(*event.event);
            if (held != 0) startDragFromGrid(held);
        },
        this);

    SetSize(gw::scaleSize(this, 400, 500));
    CentreOnParent(wxBOTH);
    setGeometryKey(String(kManagerGeometryKey));
    // No selection signal has come yet, so the buttons get their first state here: with nothing
    // selected, only the two Add buttons and Import are usable.
    updateButtons();
}

UserWizardManagerDialog::~UserWizardManagerDialog() {
    // A running drag would go on calling this dialog as its handler, so it is ended as cancelled
    // first.
    if (gw::DragEventHandler::instance().handler() == this) gw::DragEventHandler::instance().finishDrag(true);
    // The grid is a child window and lives on until the base class destroys it; by then it must no
    // longer refer to the model.
    if (m_grid) m_grid->setModel(nullptr);
}

// Takes an index of the model itself, not of the rows as shown in the grid; convert those with
// toRoot first. Returns null for an invalid index or when the model is gone.
UserWizardNode* UserWizardManagerDialog::nodeOf(const ModelIndex& rootIndex) const {
    UserWizardModel* model = m_model.get();
    return model && !rootIndex.isInvalid() ? model->itemNode(rootIndex) : nullptr;
}

UserWizardNode* UserWizardManagerDialog::selectedNode() const {
    const ModelSelection& selection = m_grid->rootSelection();
    // With several rows selected, only the first in the selection counts.
    return selection.isEmpty() ? nullptr : nodeOf(selection.front());
}

UserWizardPtr UserWizardManagerDialog::selectedWizard() const {
    UserWizardNode* node = selectedNode();
    return node ? node->value.wizard : UserWizardPtr();
}

UserWizardNode* UserWizardManagerDialog::targetFolder() const {
    UserWizardNode* node = selectedNode();
    if (!node) return nullptr;
    // New entries go into the selected folder, or beside the selected wizard. With wizard W in
    // folder F selected, the result is F; with nothing selected it is null.
    return node->value.isFolder() ? node : node->parent;
}

void UserWizardManagerDialog::sortFolder(UserWizardNode* folder) {
    UserWizardModel* model = m_model.get();
    if (!folder || !model) return;
    // Moves folders ahead of wizards and keeps the order within both groups, since the sort is
    // stable: W1, F1, W2, F2 becomes F1, F2, W1, W2. Names play no part, so an order arranged by
    // dragging survives. The children are moved behind the model's back, hence the reset.
    std::stable_sort(folder->children.begin(), folder->children.end(),
                     [](const RCPtr<UserWizardNode>& a, const RCPtr<UserWizardNode>& b) {
                         return a->value.isFolder() && !b->value.isFolder();
                     });
    model->reset();
}

void UserWizardManagerDialog::expandNode(UserWizardNode* node) {
    UserWizardModel* model = m_model.get();
    // The root has no row of its own that could be expanded.
    if (!node || !model || node == model->root.get()) return;
    m_grid->setRootExpanded(model->indexOfNode(node), true);
}

// Replaces the selection with these nodes, which must not be null. Call it after the last change
// to the model, since the indexes are looked up here and a later reset would make them stale.
void UserWizardManagerDialog::selectNodes(const std::vector<UserWizardNode*>& nodes) {
    UserWizardModel* model = m_model.get();
    if (!model) return;
    ModelSelection selection;
    for (UserWizardNode* node : nodes) {
        // A row inside a closed folder cannot be shown selected.
        for (UserWizardNode* p = node->parent; p && p != model->root.get(); p = p->parent) expandNode(p);
        selection.add(model->indexOfNode(node));
    }
    m_grid->setRootSelection(selection);
    updateButtons();
}

void UserWizardManagerDialog::addWizard(const UserWizardPtr& wizard) { addWizardTo(wizard, targetFolder()); }

void UserWizardManagerDialog::addWizardTo(const UserWizardPtr& wizard, UserWizardNode* folder) {
    UserWizardModel* model = m_model.get();
    if (!model || !wizard) return;
    UserWizardItem item;
    item.wizard = wizard;
    // The node pointer stays valid through the sorting, while its row number may change. So the
    // folder is sorted first, then opened, and the index for the selection is worked out last.
    UserWizardNode* node = model->append(item, folder);
    sortFolder(folder);
    expandNode(folder);
    selectNodes({node});
}

void UserWizardManagerDialog::onAddWizard() {
    if (!m_model) return;
    GuardedPtr<UserWizardManagerDialog> alive(this);
    UserWizardConfigDialog dialog(this, tr("New Wizard"));
    if (dialog.ShowModal() != wxID_OK || !alive) return;
    addWizard(dialog.createWizard());
    // addWizardTo has selected the new wizard, so this opens that one.
    onEdit();
}

void UserWizardManagerDialog::onAddFolder() {
    UserWizardModel* model = m_model.get();
    if (!model) return;
    GuardedPtr<UserWizardManagerDialog> alive(this);
    const String name = gw::msgbox::AppGetTextFromUser(String(), tr("Add New Folder"),
                                                       gw::findThemedPng("folder-open.png"), this, tr("New Folder"));
    if (!alive || !m_model || name.empty()) return;
    // Asked for after the prompt, so that the folder fits the selection as it is now and no node
    // pointer is held while the box is open.
    UserWizardNode* parent = targetFolder();
    UserWizardItem item;
    item.name = name;
    UserWizardNode* node = model->append(item, parent);
    sortFolder(parent);
    expandNode(parent);
    expandNode(node);
}

void UserWizardManagerDialog::onImport() {
    if (!m_model) return;
    try {
        UserSettings& user = ::appSettings().user;
        gw::FileDialog dialog(this, tr("Import Wizard"), user.getLastFolder(String("wizards")), String(),
                              UserWizard::fileWildcard(), wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE,
                              wxString("filedlg"));
        gw::FileDialogChoice choice;
        if (gw::chooseInFileDialog(dialog, choice) != wxID_OK) return;
        user.setLastFolder(String("wizards"), choice.directory);
        GuardedPtr<UserWizardManagerDialog> alive(this);
        // Shared by all files of one import. It starts as NoAnswer and keeps a choice the user
        // wants applied to the rest.
        int answer = NoAnswer;
        for (const String& path : choice.paths) {
            guardedCall(this, [&] { importWizardFile(path, answer); });
            // Cancel stops the remaining files; those already imported stay in the library.
            if (!alive || answer == Cancel) return;
        }
    } catch (const std::exception& error) {
        appBox(tr("An error occurred: ") + exceptionText(error), wxOK | wxICON_INFORMATION, this);
    }
}

// Loads one file and adds it, asking first if its id is already in the library. The answer is read
// and written: for files A (new), B and C (both known), choosing Skip for B with the box checked
// adds A and passes over B and C with one question.
void UserWizardManagerDialog::importWizardFile(const String& path, int& answer) {
    UserWizardModel* model = m_model.get();
    if (!model) return;
    auto wizard = std::make_shared<UserWizard>();
    wizard->loadFile(path);
    UserWizardPtr existing = model->findWizard(wizard->scriptId);
    if (!existing) {
        // The added wizard becomes the selection and targetFolder takes a wizard's parent, so the
        // next file lands in the same folder.
        addWizard(wizard);
        return;
    }
    int chosen = answer;
    if (chosen == NoAnswer) {
        gw::TaskDialogParams params;
        params.title = gw::messageBoxTitle(String());
        params.mainInstruction = tr("A wizard with the same ID already exists.");
        params.content = tr("Do you want to replace %0 (%1)?")
                             .arg(existing->title)
                             .arg(String(wxString::FromUTF8(existing->scriptId.c_str())));
        auto command = [](int id, const char* label, const char* icon) {
            gw::TaskDialogButton button;
            button.id = id;
            button.label = tr(label);
            button.icon = gw::findThemedPng(icon);
            return button;
        };
        params.commandButtons = {command(Replace, "Replace", "delete.png"), command(Skip, "Skip", "skip.png"),
                                 command(Continue, "Continue", "plus.png")};
        gw::TaskDialogButton cancel;
        cancel.id = wxID_CANCEL;
        params.footerButtons = {cancel};
        params.checkBoxText = tr("Apply to all similar items");
        GuardedPtr<UserWizardManagerDialog> alive(this);
        if (skipDialogInAutomationCall(params.mainInstruction + L"\n" + params.content)) {
            // No choice can be made without the dialog, so the whole import stops instead of
            // replacing anything unasked.
            answer = Cancel;
            return;
        }
        gw::TaskDialog dialog(this, params);
        chosen = dialog.ShowModal();
        if (!alive) return;
        // Without the check mark the choice holds for this file alone, and the next clash asks
        // again.
        if (dialog.isChecked()) answer = chosen;
    }
    // Fetched again because the model may have gone while the question was open.
    model = m_model.get();
    if (!model) return;
    switch (chosen) {
        case Replace: {
            // The folder is the selection's before the removal moves rows.
            RCPtr<UserWizardNode> folder(targetFolder());
            const ModelIndex old = model->indexOfWizard(existing);
            if (UserWizardNode* node = model->itemNode(old)) model->removeNode(node);
            addWizardTo(wizard, folder.get());
            break;
        }
        case Continue: addWizard(wizard); break;
        case Skip: break;
        // Closing or cancelling the question ends up here, and the import stops whether or not the
        // box was checked.
        default: answer = Cancel; break;
    }
}

void UserWizardManagerDialog::onConfigure() {
    UserWizardModel* model = m_model.get();
    UserWizardNode* node = selectedNode();
    if (!model || !node) return;
    GuardedPtr<UserWizardManagerDialog> alive(this);
    if (node->value.isFolder()) {
        // Keeps the folder node alive while the prompt is open, even if the model drops it; the
        // name can then be written without a dangling pointer.
        RCPtr<UserWizardNode> keep(node);
        const String name = gw::msgbox::AppGetTextFromUser(
            String(), tr("Edit Folder Name"), gw::findThemedPng("folder-open.png"), this, node->value.name);
        if (!alive || !m_model || name.empty()) return;
        node->value.name = name;
        // The name was changed directly in the node, so the model has to be reset for the grid to
        // show it.
        m_model->reset();
        return;
    }
    // A shared pointer of its own keeps the wizard alive through the dialog, whatever happens to
    // its node.
    UserWizardPtr wizard = node->value.wizard;
    UserWizardConfigDialog dialog(this, tr("New Wizard"));
    dialog.loadFromWizard(*wizard);
    if (dialog.ShowModal() != wxID_OK || !alive || !m_model) return;
    dialog.applyToWizard(*wizard);
    m_model->reset();
}

void UserWizardManagerDialog::onEdit() {
    if (!m_model) return;
    UserWizardNode* node = selectedNode();
    if (!node) return;
    // A folder has no wizard and gets the name prompt of onConfigure instead.
    if (UserWizardPtr wizard = node->value.wizard)
        wizard->edit();
    else
        onConfigure();
}

void UserWizardManagerDialog::onRun() {
    if (!m_model) return;
    if (UserWizardPtr wizard = selectedWizard()) wizard->run();
}

void UserWizardManagerDialog::onRemove() {
    if (!m_model || m_grid->rootSelection().isEmpty()) return;
    GuardedPtr<UserWizardManagerDialog> alive(this);
    // The framework's own box in every theme (the dark theme's), which the
    // program's modal handling answers like its other dialogs.
    const String question = tr("Are you sure you want to remove the selected item(s)?\nThis cannot be undone.");
    if (skipDialogInAutomationCall(question)) return;
    const int answer =
        gw::messagePrompt(this, question, wxICON_QUESTION, gw::messageBoxButtons(wxYES_NO | wxNO_DEFAULT));
    UserWizardModel* model = m_model.get();
    if (!alive || !model || answer != wxID_YES) return;
    // Read after the answer, so that rows are removed according to the selection as it is now. It
    // is a copy, as toRowSelection changes it and the grid's own selection should stay untouched.
    ModelSelection rows = m_grid->rootSelection();
    rows.toRowSelection();
    model->removeRows(rows);
    model->reset();
    updateButtons();
}

void UserWizardManagerDialog::updateButtons() {
    const ModelSelection& selection = m_grid->rootSelection();
    std::unordered_set<const UserWizardNode*> rows;
    // Several indexes can lead to the same node, and the set counts it once: three indexes in one
    // row still give a size of 1. Configure needs exactly one row, Edit and Run one row that is a
    // wizard, and Remove at least one.
    for (const ModelIndex& index : selection)
        if (const UserWizardNode* node = nodeOf(index)) rows.insert(node);
    const bool one = rows.size() == 1;
    // The test for one row comes first because an empty set has no first element to read.
    const bool wizard = one && (*rows.begin())->value.wizard;
    configureButton->Enable(one);
    editButton->Enable(wizard);
    runButton->Enable(wizard);
    removeButton->Enable(!rows.empty());
}

// ---- dragging ----

UserWizardManagerDialog::DropPlace UserWizardManagerDialog::dropPlaceAt(int y, const wxRect& row, bool folder) {
    // For a folder the middle band means dropping into it. A row at y 0 with height 21 has its
    // upper band up to 7 and its lower band from 13, which leaves 8 to 12 for Into.
    const bool upper = y <= row.y + row.height / 3;
    const bool lower = y >= row.y + row.height - row.height / 3 - 1;
    if (folder && !upper && !lower) return DropPlace::Into;
    // Everything else splits at the middle of the row. In the same row of height 21, a wizard
    // gives Above for y 0 to 9 and Below from 10 on.
    return y < row.y + row.height / 2 ? DropPlace::Above : DropPlace::Below;
}

void UserWizardManagerDialog::startDragFromGrid(int button) {
    if (!m_model) return;
    // The dialog is passed twice, as the source of the drag and as its handler. dropAcceptable
    // compares the source and the destructor the handler.
    gw::startDrag(this, button, wxGetMousePosition(), this);
}

bool UserWizardManagerDialog::dropAcceptable(const wxPoint& screen) const {
    // Rows from any other source are refused, because onDrop moves m_dragSelection, which refers
    // to this dialog's model.
    if (gw::DragEventHandler::instance().info().source != static_cast<const gw::IDragSource*>(this)) return false;
    // Whatever child lies under the pointer, the walk up through the parents finds the dialog if
    // the point is over it.
    for (wxWindow* w = wxFindWindowAtPoint(screen); w; w = w->GetParent())
        if (w == this) return true;
    return false;
}

UserWizardManagerDialog::DropSpot UserWizardManagerDialog::updateIndication(const wxPoint& screen) {
    // Draws the drop mark and returns the same spot, so a drop lands exactly where the mark was
    // shown. Away from any row the spot has no node, and the old mark is gone.
    m_grid->clearDropIndicators();
    DropSpot spot;
    const wxPoint client = m_grid->viewport()->ScreenToClient(screen);
    const ModelIndex shown = m_grid->indexAtClientPoint(client.x, client.y);
    if (shown.isInvalid()) return spot;
    // The hit test gives an index of the shown rows. The model's node needs the converted index,
    // while the cell rectangle and the marks go on using the shown one.
    UserWizardNode* node = nodeOf(m_grid->toRoot(shown));
    if (!node) return spot;
    const wxRect row = m_grid->clientCellRect(shown.row(), 0);
    spot.node = node;
    spot.place = dropPlaceAt(client.y, row, node->value.isFolder());
    if (spot.place == DropPlace::Into)
        m_grid->setDropTarget(shown);
    else
        m_grid->setDropIndicator(shown, spot.place == DropPlace::Above);
    return spot;
}

void UserWizardManagerDialog::onDragStart(const wxPoint& point) {
    // A copy, so that a change of the grid's selection during the drag does not alter what is
    // moved.
    m_dragSelection = m_grid->rootSelection();
    onDragMove(point);
}

void UserWizardManagerDialog::onDragMove(const wxPoint& point) {
    const bool acceptable = dropAcceptable(point);
    if (acceptable)
        updateIndication(point);
    else
        m_grid->clearDropIndicators();
    wxSetCursor(wxCursor(acceptable ? wxCURSOR_POINT_RIGHT : wxCURSOR_NO_ENTRY));
}

bool UserWizardManagerDialog::onDrop(bool cancelled, const wxPoint& point) {
    const bool acceptable = !cancelled && dropAcceptable(point);
    // Worked out anew for the final point. A cancelled drag or a point outside the dialog gives an
    // empty spot, and the function returns false below without moving anything.
    const DropSpot spot = acceptable ? updateIndication(point) : DropSpot();
    m_grid->clearDropIndicators();
    UserWizardModel* model = m_model.get();
    if (!spot.node || !model || m_dragSelection.isEmpty()) return false;
    MoveRequest request;
    request.position = spot.place == DropPlace::Into    ? MoveRequest::Into
                       : spot.place == DropPlace::Above ? MoveRequest::Before
                                                        : MoveRequest::After;
    request.target = model->indexOfNode(spot.node);
    request.items = m_dragSelection;
    ModelSelection moved;
    // moveItems reports here where the rows have gone; these indexes hold only until the reset.
    request.result = &moved;
    // Nodes, since the reset below renumbers the indexes.
    if (!model->moveItems(request)) return false;
    std::vector<UserWizardNode*> nodes;
    for (const ModelIndex& index : moved)
        if (UserWizardNode* node = model->itemNode(index)) nodes.push_back(node);
    model->reset();
    if (spot.place == DropPlace::Into) expandNode(spot.node);
    selectNodes(nodes);
    return true;
}

// Runs the same clean-up however the drag ended, and gives back the arrow cursor that onDragMove
// had replaced.
void UserWizardManagerDialog::onDragEnd(bool, const wxPoint&) {
    m_grid->clearDropIndicators();
    m_dragSelection.clear();
    wxSetCursor(wxCursor(wxCURSOR_ARROW));
}

}  // namespace vorn
