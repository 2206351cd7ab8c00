/*
 * Shows a dialog that sorts a calibration's options, tables and maps into "not included" and
 * "included", and saves the included ones with their values to an aspect file. The creator knows
 * which side each item is on; the two grids show it for one kind at a time, through sorting
 * proxies whose source models showKind replaces. Buttons, activated rows and drags all end in
 * moveSelected or moveEverything, which change the creator. File choosing, the tab template and
 * help come from replaceable callbacks, each tested before it is called.
 */
#include "app/gui/conversion/CalAspectDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/CalibrationAspect.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/Splitter.h"
#include "framework/gui/shell/TabBar.h"
#include "framework/gui/shell/TabPage.h"

#include <wx/accel.h>
#include <wx/cursor.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>

namespace gw = vorn::gui::wx;
using vorn::String;
using vorn::tr;

namespace vorncom {

namespace {
// The user settings' folder for aspect files, shared with the open command.
const String kAspectFolder(L"aspect");

// The control's help topic; a topic without a tip of its own keeps the
// control's tip.
void setHelp(wxWindow* window, const char* topic) {
    const wxString tip = window->GetToolTipText();
    // The help id joins the dialog's name and the topic, for example "CalAspectDialog/saveButton".
    // The tip is read before this call because assigning the id can leave it empty.
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure(std::string("CalAspectDialog/") + topic), window);
    if (window->GetToolTipText().empty() && !tip.empty()) window->SetToolTip(tip);
}

}  // namespace

// One shared set for the whole program, made on first use and returned by reference, so a
// replacement is seen by dialogs that are already open.
CalAspectFileChoosers& calAspectFileChoosers() {
    static CalAspectFileChoosers choosers;
    return choosers;
}

// Replaces the whole set. A callback left unset in the argument is unset afterwards, and the
// action that depends on it then does nothing.
void setCalAspectFileChoosers(CalAspectFileChoosers choosers) { calAspectFileChoosers() = std::move(choosers); }

// Returns null when there is no mediator, no session or no suitable calibration, so the caller
// must test the result before showing it.
CalAspectDialog* CalAspectDialog::create(wxWindow* parent, EcuMediator* mediator) {
    Ecu* session = mediator ? mediator->calibration() : nullptr;
    if (!session) return nullptr;
    const vorn::RefCountedGuardedPtr<ICalibration> calibration = session->calibration();
    // Only a calibration kept in a file has items an aspect file can name.
    if (!calibration || !calibration->asCalibration() || !calibration->vyn()) return nullptr;
    return new CalAspectDialog(parent, calibration.get());
}

// Builds the controls, then connects the signals, and calls showKind last, because that call needs
// the tabs, grids and proxies. The tabs are added before their signal is connected, so adding them
// triggers no handler.
CalAspectDialog::CalAspectDialog(wxWindow* parent, ICalibration* calibration)
    : gw::Dialog(parent, wxString(tr("Create Calibration Aspect")),
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, wxID_ANY, wxT("CalAspectDialog")),
      m_calibration(calibration),
      m_creator(std::make_unique<CalAspectCreator>(calibration ? calibration->vyn() : nullptr, &m_history)),
      m_leftSort(new vorn::ModelProxySort()),
      m_rightSort(new vorn::ModelProxySort()) {
    const wxSize size = gw::scaleSize(this, 400, 400);
    auto* intro = new gw::IconLabel(this, gw::findThemedPng(String("info.png")),
                                    tr("Select items to store in the aspect file."));
    if (intro->label()) intro->label()->Wrap(gw::scaleInt(this, 350));

    m_tabs = new gw::TabBar(this);
    m_tabs->SetName(wxT("tabBar"));
    const char* icons[3] = {"option.png", "table-graph.png", "map-grid.png"};
    const String labels[3] = {tr("Options"), tr("Tables"), tr("Maps")};
    // Tab i stands for kKinds[i]. showKind and the tab handler both rely on this, so icons, labels
    // and kKinds must stay in the same order.
    for (int i = 0; i < 3; ++i) {
        gw::TabBarPage page;
        page.label = labels[i];
        page.icon = gw::findThemedPng(icons[i]);
        page.tag = kKinds[i];
        m_tabs->addPage(nullptr, page);
    }

    auto* splitter = new gw::Splitter(this);
    splitter->setMinimumPaneSize(40);
    auto* left = new wxPanel(splitter, wxID_ANY);
    left->SetName(wxT("leftPanel"));
    auto* right = new wxPanel(splitter, wxID_ANY);
    right->SetName(wxT("rightPanel"));
    m_leftGrid = new gw::ModelGrid(left);
    m_leftGrid->SetName(wxT("removeList"));
    // Each grid is tied to its proxy once. Later changes of kind swap the proxy's source and leave
    // the grid's model alone.
    m_leftGrid->setModel(m_leftSort.get());
    m_rightGrid = new gw::ModelGrid(right);
    m_rightGrid->SetName(wxT("keepList"));
    m_rightGrid->setModel(m_rightSort.get());

    // The name is both the window name and the help topic, and the help loop further down finds
    // the button by it. The include flag gives the direction: true moves rows to the included
    // side.
    struct MoveButton {
        const char* text;
        String tip;
        const char* name;
        bool include;
        bool all;
    };
    const MoveButton moves[4] = {{">>", tr("Move All Right"), "moveAllRight", true, true},
                                 {">", tr("Move Selected Right"), "moveSelecedRight", true, false},
                                 {"<", tr("Move Selected Left"), "moveSelectedLeft", false, false},
                                 {"<<", tr("Move All Left"), "moveAllLeft", false, true}};
    auto* buttonColumn = new wxBoxSizer(wxVERTICAL);
    buttonColumn->AddStretchSpacer();
    for (const MoveButton& move : moves) {
        auto* button = new gw::Button(left, String(move.text));
        button->SetName(move.name);
        button->SetToolTip(move.tip);
        // Copied so that the handlers hold their own value; the moves array is gone once the
        // constructor returns.
        const bool include = move.include;
        if (move.all)
            button->Bind(wxEVT_BUTTON, [this, include](wxCommandEvent&) { moveEverything(include); });
        else
            button->Bind(wxEVT_BUTTON, [this, include](wxCommandEvent&) { moveSelected(include); });
        buttonColumn->Add(button, 0, wxALL, 2);
    }
    buttonColumn->AddStretchSpacer();

    auto* leftList = new wxBoxSizer(wxVERTICAL);
    leftList->Add(new wxStaticText(left, wxID_ANY, tr("Not Included")), 0, wxBOTTOM, 3);
    leftList->Add(m_leftGrid, 1, wxEXPAND);
    auto* leftRow = new wxBoxSizer(wxHORIZONTAL);
    leftRow->Add(leftList, 1, wxEXPAND);
    leftRow->Add(buttonColumn, 0, wxEXPAND | wxLEFT, 3);
    left->SetSizer(leftRow);
    auto* rightList = new wxBoxSizer(wxVERTICAL);
    rightList->Add(new wxStaticText(right, wxID_ANY, tr("Included In Aspect")), 0, wxBOTTOM, 3);
    rightList->Add(m_rightGrid, 1, wxEXPAND);
    right->SetSizer(rightList);
    splitter->split(left, right, wxHORIZONTAL);

    auto* cancel = new gw::Button(this, tr("&Cancel"), 0, wxID_CANCEL);
    cancel->SetName(wxT("cancelButton"));
    cancel->SetToolTip(tr("Close without saving an aspect"));
    // Escape acts like Cancel, so it closes the dialog without saving.
    SetEscapeId(wxID_CANCEL);
    m_loadTemplate = new gw::Button(this, tr("&Load Aspect As Template..."));
    m_loadTemplate->SetName(wxT("loadAspectAsTemplateButton"));
    m_loadTemplate->SetToolTip(tr("Include the items an aspect file names"));
    m_legacy = new gw::CheckBox(this, tr("Save legacy format"));
    m_legacy->SetName(wxT("exportLegacyFormat"));
    m_legacy->SetToolTip(tr("Save to a legacy aspect file"));
    m_save = new gw::Button(this, tr("&Save"));
    m_save->SetName(wxT("saveButton"));
    m_save->SetToolTip(tr("Save the included items with their values to an aspect file"));
    auto* options = new wxBoxSizer(wxHORIZONTAL);
    options->Add(m_loadTemplate, 0, wxALL, 5);
    options->AddStretchSpacer();
    options->Add(m_legacy, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_save, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    m_addTabItems = new gw::Button(this, tr("Add items in current tab"));
    m_addTabItems->SetName(wxT("addItemsFromCurrentTabButton"));
    m_addTabItems->SetToolTip(tr("Include the items the current tab shows, with what they depend on"));
    m_includeTabFile = new gw::CheckBox(this, tr("Include current tab file in aspect"));
    m_includeTabFile->SetName(wxT("includeTabFileButton"));
    m_includeTabFile->SetToolTip(tr("Store the current tab with the aspect"));
    m_help = new gw::Button(this, tr("&Help"), 0, wxID_HELP);
    m_help->SetName(wxT("helpButton"));
    m_help->SetToolTip(tr("Show the help on calibration aspects"));
    auto* tabRow = new wxBoxSizer(wxHORIZONTAL);
    tabRow->Add(m_addTabItems, 0, wxALL, 5);
    tabRow->AddStretchSpacer();
    tabRow->Add(m_includeTabFile, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // Inserted ahead of the stretch spacer, which puts Help at the left edge while Save and Cancel
    // stay at the right.
    buttons->Insert(0, m_help, 0, wxALL, 5);
    m_addTabItems->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { addItemsInCurrentTab(); });
    // The callback is looked up at each click, so one set after the dialog was built still works.
    m_help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (calAspectFileChoosers().showHelp) calAspectFileChoosers().showHelp(this);
    });
    m_save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { save(); });
    m_loadTemplate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { chooseTemplate(); });

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(intro, 0, wxEXPAND | wxALL, 5);
    column->Add(m_tabs, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    column->Add(splitter, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    column->Add(tabRow, 0, wxEXPAND);
    column->Add(options, 0, wxEXPAND);
    column->Add(buttons, 0, wxEXPAND);
    SetSizer(column);
    // The button rows may need more than the default size at a large font.
    SetSize(std::max(size.x, column->GetMinSize().x), std::max(size.y, column->GetMinSize().y));
    CentreOnScreen();

    // Accelerators arrive as menu events with these ids, which is why undo and redo are bound to
    // wxEVT_MENU although the dialog has no menu.
    wxAcceleratorEntry keys[2];
    keys[0].Set(wxACCEL_CTRL, 'Z', kUndoId);
    keys[1].Set(wxACCEL_CTRL, 'Y', kRedoId);
    SetAcceleratorTable(wxAcceleratorTable(2, keys));
    Bind(wxEVT_MENU, &CalAspectDialog::onUndo, this, kUndoId);
    Bind(wxEVT_MENU, &CalAspectDialog::onRedo, this, kRedoId);

    // Rows activated (double click, Enter) move to the other side.
    m_connections.push_back(m_leftGrid->activated.connect([this](vorn::ModelIndex) { moveSelected(true); }));
    m_connections.push_back(m_rightGrid->activated.connect([this](vorn::ModelIndex) { moveSelected(false); }));
    // Turns the tab's position back into a kind. An index outside 0 to 2, such as when no tab is
    // current, is ignored.
    m_connections.push_back(m_tabs->currentPageChanged.connect([this](gw::TabPage) {
        const int index = m_tabs->currentIndex();
        if (index >= 0 && index < 3) showKind(kKinds[index]);
    }));
    // The creator can ask for another kind itself; showKind then brings the matching tab forward
    // as well.
    m_connections.push_back(m_creator->kindChanged.connect([this](int kind) { showKind(kind); }));
    // A drag reported without a mouse event is started as if by button 1.
    m_connections.push_back(m_leftGrid->dragStarted.connect([this](gw::GridCellEvent& event) {
        startRowDrag(CalAspectCreator::kNotIncluded, event.event ? gw::mouseButtonOf(*event.event) : 1, wxGetMousePosition());
    }));
    m_connections.push_back(m_rightGrid->dragStarted.connect([this](gw::GridCellEvent& event) {
        startRowDrag(CalAspectCreator::kIncluded, event.event ? gw::mouseButtonOf(*event.event) : 1, wxGetMousePosition());
    }));

    setHelp(m_help, "helpButton");
    setHelp(m_tabs, "tabBar");
    setHelp(left, "leftPanel");
    setHelp(right, "rightPanel");
    setHelp(m_leftGrid, "removeList");
    setHelp(m_rightGrid, "keepList");
    // The buttons were kept in no member, so they are found again by name below the left panel.
    for (const MoveButton& move : moves)
        if (wxWindow* button = wxWindow::FindWindowByName(move.name, left)) setHelp(button, move.name);
    setHelp(m_addTabItems, "addItemsFromCurrentTabButton");
    setHelp(m_includeTabFile, "includeTabFileButton");
    setHelp(m_loadTemplate, "loadAspectAsTemplateButton");
    setHelp(m_legacy, "exportLegacyFormat");
    setHelp(m_save, "saveButton");
    setHelp(cancel, "cancelButton");
    showKind(kKinds[0]);
}

CalAspectDialog::~CalAspectDialog() {
    // Child windows are destroyed by the base class, after this object's own members. A signal
    // arriving that late would run a handler on a dialog that is partly gone, so the connections
    // are cut first.
    for (auto& connection : m_connections) connection.disconnect();
    // The grids go with the window; the views let go of the models first.
    m_leftSort->setSourceModel(nullptr);
    m_rightSort->setSourceModel(nullptr);
}

// Switches both lists to another kind. It returns early for the kind already shown, so a caller
// that needs the same kind rebuilt must go through reshowKind.
void CalAspectDialog::showKind(int kind) {
    if (kind == m_kind || !CalAspectCreator::isListKind(kind)) return;
    // The position in kKinds is the tab index: the second kind gives 1. The tab is selected only
    // if it is not current, so a change that began in the tab bar is not sent back to it.
    const int tab = int(std::find(std::begin(kKinds), std::end(kKinds), kind) - std::begin(kKinds));
    if (m_tabs->currentIndex() != tab) m_tabs->select(tab);
    // Both grids stay frozen until the new models are in place, which avoids painting the empty
    // state in between.
    m_leftGrid->Freeze();
    m_rightGrid->Freeze();
    // The proxies let go first, because the assignments below release the dialog's hold on the old
    // models and a proxy must not be left pointing at one.
    m_leftSort->setSourceModel(nullptr);
    m_rightSort->setSourceModel(nullptr);
    m_kind = kind;
    m_leftModel = new CalAspectModel(*m_creator, kind, CalAspectCreator::kNotIncluded);
    m_rightModel = new CalAspectModel(*m_creator, kind, CalAspectCreator::kIncluded);
    m_leftSort->setSourceModel(m_leftModel.get());
    m_leftSort->setSort(0, vorn::SortAscending);
    m_rightSort->setSourceModel(m_rightModel.get());
    m_rightSort->setSort(0, vorn::SortAscending);
    m_leftGrid->Thaw();
    m_rightGrid->Thaw();
}

void CalAspectDialog::addObject(MetaObject* object) {
    if (object) m_creator->addObject(object);
}

void CalAspectDialog::addItemsInCurrentTab() {
    vorn::MainDocumentPanel* documents = vorn::MainDocumentPanel::instance();
    // Without a document panel or an open work page there is nothing to collect, and the call ends
    // without a message.
    vorn::WorkPage* page = documents ? documents->currentWorkPage() : nullptr;
    if (!page) return;
    std::vector<MetaObject*> objects;
    page->collectBoundItems(objects);
    addPageObjects(objects);
}

void CalAspectDialog::addPageObjects(const std::vector<MetaObject*>& objects) {
    // The callback gets the dependencies by reference, so it can change the list as well as accept
    // or refuse it. With no callback set the answer is false.
    const auto ask = [this](std::vector<MetaObject*>& dependencies) {
        const CalAspectFileChoosers& choosers = calAspectFileChoosers();
        return choosers.chooseUserScalarDependencies && choosers.chooseUserScalarDependencies(this, dependencies);
    };
    addAspectObjects(*m_creator, gatherAspectObjects(objects, ask));
}

// ---- dragging -------------------------------------------------------------------------------

bool CalAspectDialog::startRowDrag(int side, int button, const wxPoint& screen) {
    // Refuses a second drag while one is running, and a drag with no selected rows.
    if (isDragging() || selectedIndexes(side).empty()) return false;
    // Must be set before the drag starts, since onDragMove and onDrop compare the list under the
    // pointer with it.
    m_dragFrom = side;
    gw::startDrag(this, button, screen, &m_dragSources[side == CalAspectCreator::kIncluded ? 0 : 1]);
    return true;
}

int CalAspectDialog::sideAt(const wxPoint& screen) const {
    // The window under the pointer may be a child of a grid, so the search climbs through the
    // parents until it meets a grid or this dialog. Anywhere else gives -1, which the callers
    // treat as no target.
    for (wxWindow* w = wxFindWindowAtPoint(screen); w && w != this; w = w->GetParent()) {
        if (w == m_leftGrid) return CalAspectCreator::kNotIncluded;
        if (w == m_rightGrid) return CalAspectCreator::kIncluded;
    }
    return -1;
}

void CalAspectDialog::onDragMove(const wxPoint& point) {
    // The pointing cursor appears over the opposite list alone; the own list and everything
    // outside the grids show "no entry", matching what onDrop accepts.
    const int over = sideAt(point);
    wxSetCursor(wxCursor(over >= 0 && over != m_dragFrom ? wxCURSOR_POINT_RIGHT : wxCURSOR_NO_ENTRY));
}

bool CalAspectDialog::onDrop(bool cancelled, const wxPoint& point) {
    const int over = sideAt(point);
    // Rows dropped on their own list stay where they are.
    if (cancelled || m_dragFrom < 0 || over < 0 || over == m_dragFrom) return false;
    // Moves the rows selected at the moment of the drop, as no copy was made when the drag began.
    // A drag from the "not included" list passes true and so includes them.
    moveSelected(m_dragFrom == CalAspectCreator::kNotIncluded);
    return true;
}

void CalAspectDialog::onDragEnd(bool, const wxPoint&) {
    // Back to "no drag", so onDrop would refuse anything until startRowDrag sets a side again. The
    // null cursor below restores the normal pointer.
    m_dragFrom = -1;
    wxSetCursor(wxNullCursor);
}

// Turns a grid selection into the creator's object indexes. The grid shows sorted rows, so its
// first row may be the fifth of the model; selectionIn translates the selection to the source
// model before the indexes are read. Without a model the result is empty.
std::vector<int32_t> CalAspectDialog::selectedIndexes(int side) const {
    std::vector<int32_t> out;
    CalAspectModel* model = side == CalAspectCreator::kIncluded ? m_rightModel.get() : m_leftModel.get();
    gw::ModelGrid* grid = side == CalAspectCreator::kIncluded ? m_rightGrid : m_leftGrid;
    if (model) model->selectedObjectIndexes(grid->selectionIn(model), out);
    return out;
}

void CalAspectDialog::moveSelected(bool include) {
    // Rows to include come from the "not included" list, and the other way round. That same list
    // loses its selection afterwards, so a repeated click finds no selected rows.
    const int from = include ? CalAspectCreator::kNotIncluded : CalAspectCreator::kIncluded;
    moveSelection(*m_creator, m_kind, selectedIndexes(from), include);
    (include ? m_leftGrid : m_rightGrid)->clearSelection();
}

void CalAspectDialog::moveEverything(bool include) {
    // Passes the shown kind alone, so "Move All" on the Tables tab is not a request to move
    // options or maps.
    moveAll(*m_creator, m_kind, include);
    (include ? m_leftGrid : m_rightGrid)->clearSelection();
}

// Reads through the proxy, so the texts come in the sorted order of the grid rather than in the
// creator's order.
std::vector<String> CalAspectDialog::rows(int side) const {
    vorn::ModelProxySort* sorted = side == CalAspectCreator::kIncluded ? m_rightSort.get() : m_leftSort.get();
    std::vector<String> out;
    for (int row = 0; row < sorted->rowCount(vorn::rootIndex()); ++row)
        out.push_back(sorted->text(sorted->index(row, 0, vorn::rootIndex()), vorn::DisplayRole));
    return out;
}

void CalAspectDialog::showError(const String& text) {
    vorn::appMessageBox(tr("An error occurred:\n%1").arg(text), wxOK, this);
}

void CalAspectDialog::reshowKind() {
    const int kind = m_kind;
    // Clearing the current kind gets past showKind's early return, so the models are built afresh.
    // If no kind was shown yet, showKind still returns at once.
    m_kind = kNoKind;
    showKind(kind);
}

void CalAspectDialog::save() {
    const CalAspectFileChoosers& choosers = calAspectFileChoosers();
    if (!choosers.chooseSaveFile) return;
    // This aspect serves just to test for emptiness, before the user is asked for a file; saveTo
    // creates its own.
    if (m_creator->createAspect()->aspect.empty()) {
        vorn::appMessageBox(tr("Include at least one item in the aspect before saving it."), wxOK, this);
        return;
    }
    UserSettings& user = ::appSettings().user;
    String description;
    // The description is filled in by the chooser along with the path. The legacy box is read here
    // alone, and saveTo receives no more than path and description. An empty path means the user
    // gave up.
    const String path = choosers.chooseSaveFile(this, tr("Choose a file to save calibration aspect as."),
                                                m_legacy->GetValue(), user.getLastFolder(kAspectFolder), description);
    if (path.empty()) return;
    // Remembered before writing, so the folder is kept even if the save fails.
    user.setLastFolder(kAspectFolder, vorn::parentPath(path));
    try {
        saveTo(path, description);
    } catch (const vorn::Exception& error) {
        // After an error the dialog stays open with its lists unchanged, so the user can try
        // another file. EndModal is reached after a successful save alone.
        showError(error.message());
        return;
    }
    EndModal(wxID_OK);
}

// Writes the aspect without asking anything and lets exceptions pass to the caller; save() turns
// them into a message.
void CalAspectDialog::saveTo(const String& path, const String& description) {
    std::unique_ptr<CreatedCalibrationAspect> created = m_creator->createAspect();
    CalibrationAspect& aspect = created->aspect;
    aspect.setIdentity(created->identity);
    aspect.setDescription(description);
    // The tab is stored when the box is ticked and a template callback is set; otherwise the
    // aspect is saved without it.
    if (m_includeTabFile->GetValue() && calAspectFileChoosers().currentTabTemplate)
        aspect.setTabFile(calAspectFileChoosers().currentTabTemplate());
    ICalibration* calibration = m_calibration.get();
    // The calibration is held by a guarded pointer and can close while the dialog is open, so it
    // is tested before its values are read.
    if (!calibration) throw vorn::Exception(tr("The calibration is no longer open."));
    std::vector<String> warnings;
    aspect.readValues(m_creator->definition(), calibration, warnings);
    aspect.save(path);
    // Reached after save returns without throwing, so a failed write leaves the earlier path in
    // place.
    m_savedPath = path;
}

// Errors are shown and the dialog carries on, as a template is just a starting point for the
// selection.
void CalAspectDialog::chooseTemplate() {
    const CalAspectFileChoosers& choosers = calAspectFileChoosers();
    if (!choosers.chooseTemplate) return;
    UserSettings& user = ::appSettings().user;
    const String path = choosers.chooseTemplate(this, tr("Choose a template to open"), user.getLastFolder(kAspectFolder));
    if (path.empty()) return;
    user.setLastFolder(kAspectFolder, vorn::parentPath(path));
    try {
        loadTemplate(path);
    } catch (const vorn::Exception& error) {
        showError(error.message());
    }
}

bool CalAspectDialog::loadTemplate(const String& path) {
    // The creator receives file reading and warning display as functions, so it needs no windows
    // of its own to load a template.
    const CalAspectLoader loader = [](const String& file, CalibrationAspect& out, std::vector<String>& warnings) {
        return out.load(file, warnings);
    };
    const auto showWarnings = [](const String& text, const String& detail) {
        vorn::appErrorBox(text, detail, {gw::TaskDialogButton()});
    };
    const bool loaded = m_creator->loadTemplate(path, loader, showWarnings);
    // The shown models were made before the load, so they are rebuilt on success. On false the
    // lists are left as they were.
    if (loaded) reshowKind();
    return loaded;
}

// This is the same history that the constructor handed to the creator, so undo and redo act on the
// creator's changes rather than on the grids.
void CalAspectDialog::onUndo(wxCommandEvent&) { m_history.undo(); }
void CalAspectDialog::onRedo(wxCommandEvent&) { m_history.redo(); }

}  // namespace vorncom
