/*
 * Hosts a grid of ECU objects inside a dockable view and turns menu, clipboard, property and drag
 * input into changes on the grid and its model. installGrid() joins the two; until then most
 * methods find a null grid or model and do nothing. Edits that change the rows respect the grid's
 * lock, while value edits run inside an UndoGroup on the ECU. Rows travel as object names, both on
 * the clipboard and in a drag, and insertNames() turns them back into objects through the grid's
 * source list. A row drag ends in a list or in the dock area of its work page, never in both at
 * once.
 */
#include "app/gui/tables/VynItemGridPanel.h"

#include "app/base/browser/MetaObjectListModel.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/session/Session.h"
#include "app/base/tables/ItemGridEdits.h"
#include "app/base/tables/UndoGroup.h"
#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockDrop.h"
#include "app/gui/tables/FunctionDialog.h"
#include "app/gui/tables/PercentChangeDialog.h"
#include "app/gui/tables/ValueEntryDialog.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/ViewsPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/SettingEnums.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/NameListClipboardData.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/clipbrd.h>
#include <wx/settings.h>
#include <wx/textentry.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include <algorithm>

using vorn::String;

// The providerChanged() signal belongs to the PropertiesPanel class rather than to this panel, so
// it can fire after the panel is gone. That is why its connection sits in its own member and is
// cut by hand in the destructor.
VynItemGridPanel::VynItemGridPanel(wxWindow* parent, const wxString& name) : vorn::AppViewPanel(parent, name) {
    Bind(wxEVT_CHAR_HOOK, &VynItemGridPanel::onKey, this);
    m_propertiesConnection = vorn::PropertiesPanel::providerChanged().connect([this] { followPropertiesPanel(); });
}

// Signals are cut before the model is detached, because the connected lambdas hold a raw this and
// detaching could otherwise call back into a half-destroyed panel. The grid is a child window that
// may outlive this destructor body, so it must let go of the model first.
VynItemGridPanel::~VynItemGridPanel() {
    m_propertiesConnection.disconnect();
    m_connections.clear();
    if (AbstractVynItemGrid* g = m_grid.get()) g->setItemModel(nullptr);
}

// Expects to run once per panel: a second call would add to m_connections without dropping the
// earlier handlers, and would set a new sizer. The model is attached before the handlers are
// connected, so signals raised by attaching it don't reach this panel.
void VynItemGridPanel::installGrid(AbstractVynItemGrid* grid, VynItemGridModel* model) {
    m_grid = grid;
    m_model = model;
    grid->setItemModel(model);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND);
    SetSizer(sizer);
    m_connections.emplace_back(grid->layoutModified.connect([this] { markLayoutModified(); }));
    m_connections.emplace_back(grid->dragStarted.connect([this](vorn::gui::wx::GridCellEvent& e) { onGridDrag(e); }));
    m_connections.emplace_back(grid->selectionChanged.connect([this](vorn::ModelSelection&) { onSelectionChanged(); }));
    // The lock can change from the caption button, the context menu or the unlock question, so the
    // button follows the grid's signal instead of assuming that its own click was the cause.
    // Before the button exists there is nothing to update.
    m_connections.emplace_back(grid->lockChanged.connect([this](bool locked) {
        if (vorn::DockButton* button = m_lockButton.get()) {
            button->setChecked(locked);
            renotifyDockedWindow();
        }
    }));
}

// Adds the lock button to the caption, creating it on first use and keeping it in m_lockButton for
// later calls. Without window info, an unlockable grid or an unlocked page layout, no button is
// added.
void VynItemGridPanel::dockedWindowChanged(vorn::DockedWindow* dockedWindow, vorn::DockedWindowInfo* info) {
    vorn::AppViewPanel::dockedWindowChanged(dockedWindow, info);
    AbstractVynItemGrid* g = m_grid.get();
    if (!info || !g || !g->isUnlockable()) return;
    vorn::WorkPage* page = vorn::WorkPage::pageOfWindow(this);
    if (page && page->isLayoutLocked()) return;
    if (!m_lockButton) {
        // The button is reference counted and is shared with the caption, so it can outlive the
        // panel. Its callback therefore goes through a guarded pointer and checks both panel and
        // grid.
        vorn::GuardedPtr<VynItemGridPanel> self(this);
        m_lockButton = vorn::RCPtr<vorn::DockButton>(
            new vorn::DockButton(vorn::gui::wx::findThemedPng("dock_unlocked"), vorn::gui::wx::findThemedPng("dock_locked"),
                                 g->isLocked(), [self](bool locked) {
                                     if (self && self->grid()) self->grid()->setLocked(locked);
                                 }));
        m_lockButton->setToolTip(vorn::tr("Lock / Unlock the list"));
    }
    // A reused button may have missed a lock change made while it was not in use, so its state is
    // read from the grid again.
    m_lockButton->setChecked(g->isLocked());
    // This method can be called repeatedly with the same info. Searching first keeps the button
    // from showing up twice in the caption.
    for (const vorn::RCPtr<vorn::DockButton>& button : info->captionButtons)
        if (button.get() == m_lockButton.get()) return;
    info->captionButtons.push_back(m_lockButton);
}

// Returns true only if at least one selected object had defaults to write. The return value tells
// the caller whether anything was done, not whether each write succeeded.
bool VynItemGridPanel::resetToDefaultsCommand() {
    AbstractVynItemGrid* g = m_grid.get();
    VynItemGridModel* m = m_model.get();
    if (!g || !m || !m->ecu()) return false;
    std::vector<vorncom::EcuObject*> items;
    // Keeps only rows whose object is an EcuObject with defaults. The find() drops repeats, so an
    // object that is selected in two rows is written once.
    for (vorncom::MetaObject* object : g->selectedObjects())
        if (vorncom::EcuObject* item = object ? object->asEcuObject() : nullptr)
            if (!item->defaults().empty() && std::find(items.begin(), items.end(), item) == items.end())
                items.push_back(item);
    if (items.empty()) return false;
    {
        // The inner block makes all writes one undo step and ends the group before the grid is
        // redrawn.
        UndoGroup group(m->ecu(), vorn::tr("Reset to Defaults"));
        for (vorncom::EcuObject* item : items) item->writeDefaults(m->ecu(), 1, 4);
    }
    g->refresh();
    return true;
}

bool VynItemGridPanel::onContextAction(const std::string& actionId, bool checked, vorn::gui::wx::ActionEventArgs& args) {
    if (actionId == "actions/context/defaultsReset") {
        // Handled whether or not a selected row had defaults.
        resetToDefaultsCommand();
        return true;
    }
    return vorn::AppViewPanel::onContextAction(actionId, checked, args);
}

// One value shared by all panels of this class for the life of the process, starting at 0. It is
// returned by reference so that absoluteChangeCommand() can store the new value through the same
// call.
double& VynItemGridPanel::rememberedAbsoluteChange() {
    static double remembered = 0.0;
    return remembered;
}

void VynItemGridPanel::absoluteChangeCommand() {
    AbstractVynItemGrid* g = m_grid.get();
    VynItemGridModel* m = m_model.get();
    if (!g || !m) return;
    // Objects that can't be written are dropped before the dialog opens, so the range below
    // depends only on those that will change. If none is left, the user isn't asked at all.
    const std::vector<vorncom::MetaObject*> objects = writableObjects(g->selectedObjects(), m->ecu());
    if (objects.empty()) return;
    ValueEntryRequest request;
    request.title = vorn::tr("Absolute Change");
    request.prompt = vorn::tr("Enter a value to change the selected value(s) by:");
    // The limit is symmetric, since the entry is a signed change and not a target value: a range
    // of 50 admits entries from -50 to 50.
    const double range = absoluteChangeRange(objects, m->ecu());
    request.minimum = -range;
    request.maximum = range;
    request.value = rememberedAbsoluteChange();
    double entered = request.value;
    // Cancelling leaves both the objects and the remembered value as they were, because the value
    // is stored only after this check.
    if (!askValue(this, request, entered)) return;
    rememberedAbsoluteChange() = entered;
    UndoGroup group(m->ecu(), vorn::tr("Absolute Change"));
    absoluteChange(objects, entered, m->ecu());
    g->refresh();
}

// Writes the selection as JSON with the help of the model, and gives an empty string while grid or
// model is absent. setSelectionText() is the reverse, and the "selected" property uses the pair.
String VynItemGridPanel::selectionText() const {
    AbstractVynItemGrid* g = m_grid.get();
    VynItemGridModel* m = m_model.get();
    return g && m ? g->itemGridSelection().toJson(m) : String();
}

void VynItemGridPanel::setSelectionText(const String& text) {
    AbstractVynItemGrid* g = m_grid.get();
    VynItemGridModel* m = m_model.get();
    if (!g || !m) return;
    vorn::ModelSelection parsed;
    // Text that doesn't parse against the current model leaves the present selection alone, as the
    // result goes into a local object first.
    if (!parsed.fromJson(text.ToStdString(wxConvUTF8), m).ok) return;
    g->restoreItemGridSelection(parsed);
}

bool VynItemGridPanel::canApplyValueCommands() const {
    AbstractVynItemGrid* g = m_grid.get();
    return g && g->selectionCount() > 0;
}

// Makes the first selected object the session's current one. An empty selection, or a first row
// without an object, leaves the session's current object unchanged instead of clearing it.
void VynItemGridPanel::onSelectionChanged() {
    Session* bound = session();
    AbstractVynItemGrid* g = m_grid.get();
    if (!bound || !g) return;
    if (vorncom::MetaObject* object = g->firstSelectedObject()) bound->setCurrentObject(object);
}

vorncom::MetaObject* VynItemGridPanel::currentObject() {
    AbstractVynItemGrid* g = m_grid.get();
    return g ? g->firstSelectedObject() : nullptr;
}

void VynItemGridPanel::onKey(wxKeyEvent& event) {
    event.Skip();
}

// Returns true when the edit must NOT go on, so callers write "if (confirmUnlock()) return". No
// grid, or a grid that can't be unlocked, counts as blocked; an unlocked grid passes without a
// question.
bool VynItemGridPanel::confirmUnlock() {
    AbstractVynItemGrid* g = m_grid.get();
    if (!g) return true;
    if (!g->isUnlockable()) return true;
    if (!g->isLocked()) return false;
    const int answer =
        vorn::gui::wx::AppCustomMessageBox(vorn::tr("View is locked.  Unlock the view?"),
                                           vorn::gui::wx::messageBoxArt(wxICON_QUESTION),
                                           vorn::gui::wx::messageBoxButtons(wxYES_NO | wxICON_QUESTION), this);
    if (answer == wxID_YES) g->setLocked(false);
    // The state is read back from the grid rather than derived from the answer. After "No" it is
    // still locked and the caller stops; after "Yes" the caller goes on only if the grid really
    // unlocked.
    return g->isLocked();
}

// Grids with a sort mode keep the direction as a setting, while others are put in order once. For
// the latter SortNone has no meaning and reorders nothing. A locked grid ignores the request, also
// when it comes through the "sort_mode" property.
void VynItemGridPanel::sortCommand(vorn::ModelSortMode direction) {
    AbstractVynItemGrid* g = m_grid.get();
    if (!g || g->isLocked()) return;
    if (supportsSortMode())
        g->setSortMode(direction);
    else if (direction != vorn::SortNone)
        g->sortListOnce(direction);
    refresh();
}

void VynItemGridPanel::insertCommand() {
    AbstractVynItemGrid* g = m_grid.get();
    VynItemGridModel* m = m_model.get();
    if (!g || !m || g->isLocked() || !m->isInsertable()) return;
    // An open cell editor refers to a row that the insertion may shift, so it is closed before the
    // rows change.
    g->closeEditor(false);
    const std::vector<int> rows = g->selectedItemRows();
    // Without a selection the new item goes to the end: with 4 object rows and nothing selected,
    // the position is 4.
    m->insertItemBefore(rows.empty() ? m->objectRowCount() : rows.front());
}

void VynItemGridPanel::percentChangeCommand() {
    AbstractVynItemGrid* g = m_grid.get();
    VynItemGridModel* m = m_model.get();
    if (!g || !m) return;
    const std::vector<vorncom::MetaObject*> objects = g->selectedObjects();
    if (objects.empty()) return;
    PercentChangeDialog dialog(this);
    if (dialog.ShowModal() != wxID_OK) return;
    UndoGroup group(m->ecu(), vorn::tr("Percent Change"));
    percentChange(objects, dialog.percentage(), dialog.isAbsolute(), m->ecu());
    g->refresh();
}

// The dialog is modeless and destroys itself on close, so this method returns while it is still
// open. Each Apply works on the selection of that moment, not on the one present when the dialog
// was opened.
void VynItemGridPanel::functionCommand() {
    auto* dialog = new FunctionDialog(this, title() + vorn::tr(": Apply Function"));
    dialog->setDestroyOnClose(true);
    vorn::GuardedPtr<VynItemGridPanel> self(this);
    // The panel, its grid or its session can disappear while the dialog is open, so all of them
    // are looked up again on each Apply. The expression is stored before the session is checked,
    // and is thus kept for the next dialog even if nothing could be run.
    dialog->applyRequested.connect([self](const String& text, bool) {
        VynItemGridPanel* panel = self.get();
        if (!panel || !panel->grid() || !panel->itemModel()) return;
        panel->m_lastExpression = text;
        Session* bound = panel->session();
        ModelManager* manager = bound ? bound->modelManager() : nullptr;
        vorncom::Ecu* ecu = panel->itemModel()->ecu();
        if (!manager) return;
        std::vector<IMetaObjectModel*> models;
        // Scripts run on models rather than on the objects themselves, so objects for which the
        // manager has no model are left out.
        for (vorncom::MetaObject* object : writableObjects(panel->grid()->selectedObjects(), ecu))
            if (IMetaObjectModel* model = manager->model(object)) models.push_back(model);
        UndoGroup group(ecu, vorn::tr("Function"));
        runFunctionScriptOnModels(models, text);
        panel->grid()->refresh();
    });
    dialog->Show();
    dialog->setScript(m_lastExpression);
    dialog->focusEditor();
}

// Gives one name per selected row, in the order of selectedItemRows(). A row whose object can't be
// found, for example because the current ECU lacks it, still yields the name remembered by the
// model, so copying or dragging doesn't lose the row.
std::vector<String> VynItemGridPanel::selectedNames() const {
    std::vector<String> names;
    AbstractVynItemGrid* g = m_grid.get();
    VynItemGridModel* m = m_model.get();
    if (!g || !m) return names;
    for (int row : g->selectedItemRows()) {
        vorncom::MetaObject* object = m->objectAt(row);
        names.push_back(object ? object->name(m->ecu()) : m->rememberedName(row));
    }
    return names;
}

// Returns the number of rows added. Names unknown to the source list are skipped, and so are
// repeats within the request: for {A, B, A, X} with X unknown, two rows are added and the result
// is 2.
int VynItemGridPanel::insertNames(const std::vector<String>& names, int beforeRow) {
    AbstractVynItemGrid* g = m_grid.get();
    VynItemGridModel* m = m_model.get();
    AbstractMetaObjectListModel* list = g ? g->sourceList() : nullptr;
    if (!m || !list) return 0;
    std::vector<vorncom::MetaObject*> found;
    std::vector<String> seen;
    for (const String& name : names) {
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
        if (vorncom::MetaObject* object = list->objectByName(name)) found.push_back(object);
    }
    if (found.empty()) return 0;
    std::vector<vorncom::MetaObject*> all = m->objectList();
    // A negative or too large position means the end. With 5 rows, -1 and 9 both become 5, while 5
    // itself is already the end and stays.
    const int at = beforeRow < 0 || beforeRow > int(all.size()) ? int(all.size()) : beforeRow;
    // Space for the whole block is made first and then filled, so the objects keep the order of
    // the names: two objects inserted at 3 land in rows 3 and 4.
    m->insertObjectRows(at, int(found.size()));
    for (std::size_t i = 0; i < found.size(); ++i) m->setObjectAt(at + int(i), found[i]);
    return int(found.size());
}

void VynItemGridPanel::copy() {
    AbstractVynItemGrid* g = m_grid.get();
    if (!g) return;
    // While a cell is being edited with a text control, the clipboard commands act on the text in
    // that control and not on the rows. cut() and paste() follow the same rule, and there it also
    // comes before the lock question.
    if (auto* text = dynamic_cast<wxTextEntry*>(g->editor())) {
        text->Copy();
        return;
    }
    const std::vector<String> names = selectedNames();
    if (names.empty() || !wxTheClipboard->Open()) return;
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new vorn::gui::wx::NameListClipboardData(names));
    wxTheClipboard->Close();
}

void VynItemGridPanel::cut() {
    AbstractVynItemGrid* g = m_grid.get();
    if (!g) return;
    if (auto* text = dynamic_cast<wxTextEntry*>(g->editor())) {
        text->Cut();
        return;
    }
    // The question comes before anything is copied, so a refused unlock leaves both the clipboard
    // and the rows untouched. The names must then be copied before removal, since they are read
    // from the selected rows.
    if (confirmUnlock()) return;
    copy();
    if (VynItemGridModel* m = m_model.get()) m->removeObjectRows(g->selectedItemRows());
}

void VynItemGridPanel::paste() {
    AbstractVynItemGrid* g = m_grid.get();
    if (!g) return;
    if (auto* text = dynamic_cast<wxTextEntry*>(g->editor())) {
        text->Paste();
        return;
    }
    // Without a source list insertNames() can't resolve any name, so the user isn't asked to
    // unlock for nothing.
    if (!g->sourceList() || confirmUnlock()) return;
    vorn::gui::wx::NameListClipboardData data;
    if (!wxTheClipboard->Open()) return;
    const bool got = wxTheClipboard->GetData(data);
    // Closed before the result is looked at, so that the failure path doesn't keep the clipboard
    // open and block other programs.
    wxTheClipboard->Close();
    if (!got) return;
    const std::vector<int> rows = g->selectedItemRows();
    insertNames(data.names(), rows.empty() ? -1 : rows.front());
}

// Returns false if nothing was removed, be it for a refused unlock, a missing grid or model, or an
// empty selection.
bool VynItemGridPanel::deleteSelection() {
    AbstractVynItemGrid* g = m_grid.get();
    VynItemGridModel* m = m_model.get();
    if (!g || !m || confirmUnlock()) return false;
    const std::vector<int> rows = g->selectedItemRows();
    if (rows.empty()) return false;
    // Read before the removal, as the grid's current row may move once rows disappear.
    const int current = g->currentRow();
    {
        wxBusyCursor busy;
        wxWindowUpdateLocker frozen(g);
        m->removeObjectRows(rows);
    }
    // Selects whatever now stands at the old index, so repeated deletes walk down the list. In a
    // list with one grid row per item, deleting row 2 of 5 selects the former row 3; deleting the
    // last row, 4, selects nothing here because only rows 0 to 3 remain.
    if (current >= 0 && current < g->rowCount()) g->setSelection(vorn::ModelSelection(g->index(current, 0)));
    return true;
}

void VynItemGridPanel::selectAll() {
    AbstractVynItemGrid* g = m_grid.get();
    if (!g || g->rowCount() == 0 || g->columnCount() == 0) return;
    g->setSelection(vorn::ModelSelection(g->index(0, 0), g->index(g->rowCount() - 1, g->columnCount() - 1)));
}

void VynItemGridPanel::selectNone() {
    if (AbstractVynItemGrid* g = m_grid.get()) g->clearSelection();
}

// Runs on each provider change of the properties panel, for any view. Comparing with the stored
// flag limits the refresh to the moments when this panel starts or stops being the one shown
// there.
void VynItemGridPanel::followPropertiesPanel() {
    vorn::PropertiesPanel* panel = vorn::PropertiesPanel::existing();
    const bool shown = panel && vorn::isNearestPropertyProvider(panel->currentProvider(), this);
    if (shown == m_shownInProperties) return;
    m_shownInProperties = shown;
    refresh();
}

// The dirty mark is cleared before the grid is redrawn, so a change that marks the model again
// during the redraw isn't lost.
void VynItemGridPanel::refresh() {
    if (AbstractVynItemGrid* g = m_grid.get()) {
        if (VynItemGridModel* m = m_model.get()) m->setDirty(false);
        g->refresh();
    }
    vorn::AppViewPanel::refresh();
}

// The property model can hold its properties longer than the panel lives. Both accessors are
// therefore wrapped in a guard: once the panel is gone, reading gives the default and writing does
// nothing. Callers may for that reason pass lambdas that capture a raw this.
void VynItemGridPanel::addYesNoProperty(vorn::PropertyModel& model, vorn::PropertyCategory* category, const char* key,
                                        const String& label, const String& help, bool defaultValue,
                                        std::function<bool()> getter, std::function<void(bool)> setter) {
    using Accessor = vorn::PropertyAccessor<std::function<bool()>, std::function<void(const bool&)>>;
    using Policy = vorn::PropertyPolicyWithDefault<bool, vorn::YesNoPolicy>;
    vorn::GuardedPtr<VynItemGridPanel> alive(this);
    std::function<bool()> get = [alive, getter, defaultValue] { return alive ? getter() : defaultValue; };
    std::function<void(const bool&)> set = [alive, setter](const bool& v) {
        if (alive) setter(v);
    };
    model.addProperty(vorn::RCPtr<vorn::Property>(new vorn::Property2<Accessor, Policy>(
                          vorn::makePropertyDescription(String(key), label, help),
                          Policy(defaultValue, vorn::PropertyPolicy::SaveIfChanged), Accessor{get, set})),
                      category);
}

void VynItemGridPanel::defineProperties(vorn::PropertyModel& model) {
    vorn::AppViewPanel::defineProperties(model);
    vorn::GuardedPtr<VynItemGridPanel> self(this);
    // Shared by the three font size properties. The limits appear twice: 7 plus a range of 17
    // gives the policy its upper end of 24, and the setter clamps to the same 7 to 24 for values
    // that arrive by other ways. An entry of 30 is stored as 24, one of 3 as 7. Change both places
    // together.
    auto real = [&](vorn::PropertyCategory* category, const char* key, const String& label, const String& help,
                    double defaultValue, std::function<double()> get, std::function<void(double)> set) {
        vorn::RealPropertyPolicy policy(defaultValue, vorn::PropertyPolicy::SaveIfChanged);
        policy.minimum = 7.0;
        policy.range = 17.0;
        policy.maxDecimals = 2;
        using Accessor = vorn::PropertyAccessor<std::function<double()>, std::function<void(const double&)>>;
        model.addProperty(vorn::RCPtr<vorn::Property>(new vorn::Property2<Accessor, vorn::RealPropertyPolicy>(
                              vorn::makePropertyDescription(String(key), label, help), policy,
                              Accessor{std::move(get), [set](const double& v) { set(std::clamp(v, 7.0, 24.0)); }})),
                          category);
    };
    vorn::PropertyCategory* appearance = model.findOrAddCategory(String("appearance"), vorn::tr("Appearance"));
    // The system font size serves as the default and as the value reported when there is no grid.
    // It is captured once, so both agree even if the system setting changes later.
    const double guiPoints = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize();
    real(
        appearance, "font_size2", vorn::tr("Font Size"), vorn::tr("Size of the text used in the list."), guiPoints,
        [self, guiPoints] { return self && self->grid() ? self->grid()->fontSize() : guiPoints; },
        [self](double v) {
            if (self && self->grid()) self->grid()->setFontSize(v);
        });
    real(
        appearance, "min_font_size", vorn::tr("Minimum Font Size"),
        vorn::tr("Minimum size of the text used in the grid with auto font size."), 7.0,
        [self] { return self && self->grid() ? self->grid()->minFontSize() : 7.0; },
        [self](double v) {
            if (self && self->grid()) self->grid()->setMinFontSize(v);
        });
    real(
        appearance, "max_font_size", vorn::tr("Maximum Font Size"),
        vorn::tr("Maximum size of the text used in the grid with auto font size."), 24.0,
        [self] { return self && self->grid() ? self->grid()->maxFontSize() : 24.0; },
        [self](double v) {
            if (self && self->grid()) self->grid()->setMaxFontSize(v);
        });
    {
        using Accessor = vorn::PropertyAccessor<std::function<vorn::YesNoDefault()>,
                                                std::function<void(const vorn::YesNoDefault&)>>;
        using Policy = vorn::PropertyPolicyWithDefault<vorn::YesNoDefault, vorn::EnumPolicy<vorn::YesNoDefault>>;
        model.addProperty(
            vorn::RCPtr<vorn::Property>(new vorn::Property2<Accessor, Policy>(
                vorn::makePropertyDescription(String("auto_font_size"), vorn::tr("Auto Font Size"),
                                              vorn::tr("Automatically determine the font size based on the size of "
                                                       "the grid.")),
                Policy(vorn::YesNoDefaultDefault, vorn::PropertyPolicy::SaveIfChanged),
                Accessor{[self] {
                             return self && self->grid() ? self->grid()->autoFontSize() : vorn::YesNoDefaultDefault;
                         },
                         [self](const vorn::YesNoDefault& v) {
                             if (self && self->grid()) self->grid()->setAutoFontSize(v);
                         }})),
            appearance);
    }
    vorn::PropertyCategory* arrangement = model.findOrAddCategory(String("arrangement"), vorn::tr("Arrangement"));
    addYesNoProperty(model, arrangement, "condensed", vorn::tr("Condensed"),
                     vorn::tr("Condenses items into groups based upon the first word in the name."), false,
                     [this] { return grid() && grid()->isCondensed(); },
                     [this](bool on) {
                         if (grid()) grid()->setCondensed(on);
                     });
    if (supportsSortMode()) {
        using Accessor =
            vorn::PropertyAccessor<std::function<vorn::ModelSortMode()>, std::function<void(const vorn::ModelSortMode&)>>;
        using Policy = vorn::PropertyPolicyWithDefault<vorn::ModelSortMode, vorn::EnumPolicy<vorn::ModelSortMode>>;
        model.addProperty(vorn::RCPtr<vorn::Property>(new vorn::Property2<Accessor, Policy>(
                              vorn::makePropertyDescription(String("sort_mode"), vorn::tr("Alpha Sort"),
                                                            vorn::tr("Sort items in the grid alphabetically.")),
                              Policy(vorn::SortNone, vorn::PropertyPolicy::SaveIfChanged),
                              Accessor{[self] { return self && self->grid() ? self->grid()->sortMode() : vorn::SortNone; },
                                       [self](const vorn::ModelSortMode& mode) {
                                           // Goes through sortCommand() and not straight to the
                                           // grid, so the lock check and the refresh apply here
                                           // too.
                                           if (self) self->sortCommand(mode);
                                       }})),
                          arrangement);
    }
    vorn::PropertyCategory* selection = model.findOrAddCategory(String("selection"), vorn::tr("Selection"));
    using TextAccessor = vorn::PropertyAccessor<std::function<String()>, std::function<void(const String&)>>;
    model.addProperty(vorn::RCPtr<vorn::Property>(new vorn::Property2<TextAccessor, vorn::StringPropertyPolicy>(
                          vorn::makePropertyDescription(String("selected"), vorn::tr("Selected"),
                                                        vorn::tr("Selected sites.")),
                          vorn::StringPropertyPolicy(vorn::PropertyPolicy::SaveAlways),
                          TextAccessor{[self] { return self ? self->selectionText() : String(); },
                                       [self](const String& text) {
                                           if (self) self->setSelectionText(text);
                                       }})),
                      selection);
}

// The base class takes the session first, so that sessionChanged() already sees the new one
// through session().
void VynItemGridPanel::setSession(Session* session) {
    vorn::AppViewPanel::setSession(session);
    sessionChanged(session);
}

void VynItemGridPanel::serialize(vorn::Archive& archive) {
    // On loading the session must be set before the grid reads its state, because resolving stored
    // objects needs it. The grid's state in turn comes before the base class part; the order is
    // the same for saving, and changing it would break existing archives.
    if (archive.isLoading()) setSession(vorn::findContext<Session>(archive));
    if (AbstractVynItemGrid* g = m_grid.get()) g->serialize(archive);
    vorn::AppViewPanel::serialize(archive);
}

// Enabled states are worked out once, while the menu is built. The commands check lock and
// selection again when they run, and their callbacks hold a guarded pointer because the panel may
// close while the menu is open.
void VynItemGridPanel::addContextMenuItems(vorn::gui::wx::MenuPopup& menu, vorn::MenuStyle style,
                                           wxContextMenuEvent* event) {
    vorn::AppViewPanel::addContextMenuItems(menu, style, event);
    AbstractVynItemGrid* g = m_grid.get();
    VynItemGridModel* m = m_model.get();
    if (!g || !m) return;
    vorn::GuardedPtr<VynItemGridPanel> self(this);
    const auto icon = [](const char* name) { return vorn::gui::wx::findThemedPng(String(name)); };
    menu.appendSeparator();
    menu.append(g->isLocked() ? vorn::tr("Unlock") : vorn::tr("Lock"),
                vorn::tr("Prevent items from being added / removed / changed."), icon("key.png"), [self] {
                    if (self) self->toggleLock();
                });
    vorn::addSelectAllMenu(menu, *this);
    vorn::addSelectNoneMenu(menu, *this);
    vorn::addCutMenu(menu, *this);
    vorn::addCopyMenu(menu, *this);
    vorn::addPasteMenu(menu, *this);
    vorn::addDeleteMenu(menu, *this);
    if (m->isInsertable()) {
        vorn::gui::wx::MenuItem* insert = menu.append(
            vorn::tr("Insert"), vorn::tr("Insert an item before the currently selected item."), icon("insert-row.png"),
            [self] {
                if (self) self->insertCommand();
            });
        if (insert && g->isLocked()) insert->Enable(false);
    }
    vorn::gui::wx::MenuPopup* sort = menu.appendSubMenu(vorn::tr("Sort List"), icon("sort-asc.png"));
    const bool locked = g->isLocked();
    const auto addSort = [&](const char* label, vorn::ModelSortMode mode) {
        vorn::gui::wx::MenuItem* item = sort->append(vorn::tr(label), [self, mode] {
            if (self) self->sortCommand(mode);
        });
        if (item && locked) item->Enable(false);
    };
    addSort("Sort Ascending", vorn::SortAscending);
    addSort("Sort Descending", vorn::SortDescending);
    // Offered only where the sort mode is a lasting setting that can be switched off; a list
    // sorted once has nothing to return to.
    if (supportsSortMode()) addSort("Sort None", vorn::SortNone);
    vorn::gui::wx::MenuItem* percent = menu.append(vorn::tr("Percent Change..."), [self] {
        if (self) self->percentChangeCommand();
    });
    if (percent && !canApplyValueCommands()) percent->Enable(false);
    vorn::gui::wx::MenuItem* absolute = menu.append(vorn::tr("Absolute Change..."), [self] {
        if (self) self->absoluteChangeCommand();
    });
    if (absolute && !canApplyValueCommands()) absolute->Enable(false);
    vorn::gui::wx::MenuItem* function = menu.append(vorn::tr("Function..."), [self] {
        if (self) self->functionCommand();
    });
    if (function && !canApplyValueCommands()) function->Enable(false);
    addOwnMenuItems(menu);
    vorn::gui::wx::MenuItem* reset = menu.append(vorn::tr("Reset Column Widths"), vorn::tr("Set column widths to defaults."),
                                                 vorn::gui::wx::Icon(), [self] {
                                                     if (self && self->grid()) self->grid()->resetToDefaultWidths();
                                                 });
    if (reset && g->selectionCount() == 0) reset->Enable(false);
}

// ---- dragging rows --------------------------------------------------------------------------------------------

void VynItemGridPanel::setChannel(vorncom::MetaObject* object) {
    if (object) appendObjects({object});
}

void VynItemGridPanel::appendObjects(const std::vector<vorncom::MetaObject*>& objects) {
    VynItemGridModel* m = m_model.get();
    if (!m) return;
    // Null entries are skipped. The row -1 names no existing row and so leaves the placing to the
    // model.
    for (vorncom::MetaObject* object : objects)
        if (object) m->setObjectAt(-1, object);
}

vorn::WorkPage* VynItemGridPanel::dragPage() const { return dynamic_cast<vorn::WorkPage*>(m_dragPage.get()); }

void VynItemGridPanel::onGridDrag(vorn::gui::wx::GridCellEvent& event) {
    if (!event.event) return;
    startRowDrag(vorn::gui::wx::mouseButtonOf(*event.event), wxGetMousePosition());
}

// Starts a drag of the selected rows and returns false if there is none to start: no work page, a
// locked list, a drag already running or an empty selection.
bool VynItemGridPanel::startRowDrag(int button, const wxPoint& screenPoint) {
    AbstractVynItemGrid* g = m_grid.get();
    vorn::WorkPage* page = vorn::WorkPage::pageOfWindow(this);
    if (!g || !page || g->isLocked() || isDraggingRows()) return false;
    // Rows and names are both recorded now, since the selection may change during the drag. A move
    // within this list uses the rows, every other target uses the names.
    m_dragRows = g->selectedItemRows();
    m_dragNames = selectedNames();
    if (m_dragNames.empty()) {
        m_dragRows.clear();
        return false;
    }
    // The drag state must be complete before startDrag(), which receives this panel and may call
    // back into it at once.
    m_dragPage = page;
    m_pageTakesDrag = false;
    vorn::gui::wx::startDrag(this, button, screenPoint, this);
    return true;
}

bool VynItemGridPanel::isOverView(const wxPoint& screenPoint) {
    for (wxWindow* w = vorn::dockWindowAtPoint(screenPoint); w; w = w->GetParent())
        if (dynamic_cast<vorn::AppView*>(w)) return true;
    return false;
}

// Walks up from the window under the pointer, so a hit on a cell editor or viewport finds the list
// that contains it. With nested panels the innermost wins.
VynItemGridPanel* VynItemGridPanel::panelAt(const wxPoint& screenPoint) {
    for (wxWindow* w = vorn::dockWindowAtPoint(screenPoint); w; w = w->GetParent())
        if (auto* panel = dynamic_cast<VynItemGridPanel*>(w)) return panel;
    return nullptr;
}

// Returns the item row before which a drop would insert, or -1 for the end of the list. Anything
// that isn't over an item row also gives -1.
int VynItemGridPanel::dropRowAt(const wxPoint& screenPoint) const {
    AbstractVynItemGrid* g = m_grid.get();
    VynItemGridModel* m = m_model.get();
    if (!g || !m || !g->viewport()) return -1;
    const wxPoint client = g->viewport()->ScreenToClient(screenPoint);
    int sx = 0, sy = 0;
    g->scrollPosition(sx, sy);
    int row = -1, column = -1;
    // hitTest() wants coordinates in the scrolled content, hence the added offsets, whereas
    // clientCellRect() below answers in viewport coordinates and is compared with the plain client
    // position.
    g->hitTest(client.x + sx, client.y + sy, &row, &column);
    if (row < 0 || row >= g->rowCount()) return -1;
    int item = g->itemRowOfGridRow(row);
    if (item < 0 || item >= m->objectRowCount()) return -1;
    // The lower half of a row drops after it.
    const wxRect cell = g->clientCellRect(row, 0);
    // For a row at y 40 with height 20 the border is at 50: a pointer at 45 over item 2 gives 2,
    // one at 50 gives 3. If the list has just 3 items, 3 lies past the end and becomes -1.
    if (client.y >= cell.y + cell.height / 2) ++item;
    return item >= m->objectRowCount() ? -1 : item;
}

bool VynItemGridPanel::acceptsDrop(const vorn::ComponentDragData& data, const VynItemGridPanel* source) const {
    std::vector<String> names;
    // Data is stored under the view kind of the source list in dataObject() and asked for here
    // under that of the target. A list of another kind finds no names and so refuses the drop.
    data.formatData(viewKindId(), names);
    return !names.empty();
}

bool VynItemGridPanel::dropNames(const std::vector<String>& names, int beforeRow, VynItemGridPanel* source) {
    VynItemGridModel* m = m_model.get();
    AbstractVynItemGrid* g = m_grid.get();
    if (!m || !g || g->isLocked()) return false;
    // Rows from another list are added at the end as new entries, and the source keeps its own.
    if (source != this) return insertNames(names, -1) > 0;
    // A move inside the list keeps each row's entry (its settings) and only
    // orders the rows anew; a sorted list has no order of its own.
    if (g->sortMode() != vorn::ModelSortMode(0) || m_dragRows.empty()) return false;
    std::vector<vorncom::MetaObject*> all = m->objectList();
    const int count = int(all.size());
    std::vector<int> rows;
    // The rows were recorded at the start of the drag and the list may have changed since, so
    // indices out of range and repeats are dropped. The sort is required by binary_search() below.
    for (int row : m_dragRows)
        if (row >= 0 && row < count && std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    if (rows.empty()) return false;
    const int before = beforeRow < 0 || beforeRow > count ? count : beforeRow;
    std::vector<vorncom::MetaObject*> moved, rest;
    // Counts the unmoved rows ahead of the drop position, which is the place in the shortened
    // list. For A B C D E with rows 1 and 3 dropped before row 4, rest is A C E and insertAt is 2,
    // which gives A C B D E and selects rows 2 and 3.
    int insertAt = 0;
    for (int i = 0; i < count; ++i) {
        if (std::binary_search(rows.begin(), rows.end(), i)) {
            moved.push_back(all[std::size_t(i)]);
        } else {
            if (i < before) ++insertAt;
            rest.push_back(all[std::size_t(i)]);
        }
    }
    std::vector<vorncom::MetaObject*> ordered = rest;
    ordered.insert(ordered.begin() + insertAt, moved.begin(), moved.end());
    // A drop that changes nothing, such as row 1 before row 2, leaves the layout unmodified.
    if (ordered == all) return false;
    m->setObjectList(ordered);
    std::vector<int> now;
    for (int i = 0; i < int(moved.size()); ++i) now.push_back(insertAt + i);
    g->selectItemRows(now);
    refresh();
    markLayoutModified();
    return true;
}

// Moves the drop mark to the given list, or removes it for null, and remembers the list in
// m_dropTarget, which onDrop() uses later. Marks of the previous list are cleared only when the
// list changes.
void VynItemGridPanel::showDropTarget(VynItemGridPanel* target, const wxPoint& point) {
    VynItemGridPanel* previous = m_dropTarget.get();
    if (previous && previous != target && previous->grid()) previous->grid()->clearDropIndicators();
    m_dropTarget = target;
    AbstractVynItemGrid* g = target ? target->grid() : nullptr;
    VynItemGridModel* m = target ? target->itemModel() : nullptr;
    if (!g || !m || m->objectRowCount() == 0) return;
    // Other lists append; this one moves the rows where the pointer is.
    const int before = target == this ? target->dropRowAt(point) : -1;
    const int last = m->objectRowCount() - 1;
    // With no row to insert before, the mark goes after the last item, which is what the false in
    // the final argument's place stands for: with 4 items and -1, item 3 is marked on its far
    // side.
    const int item = before < 0 ? last : before;
    const int row = g->gridRowOfItemRow(item);
    if (row >= 0) g->setDropIndicator(g->index(row, 0), before >= 0);
}

void VynItemGridPanel::onDragStart(const wxPoint& point) {
    if (vorn::WorkPage* page = dragPage()) {
        page->dockArea().onDragStart(point);
        m_pageTakesDrag = true;
    }
}

// Decides on each move who gets the drag: a list that accepts the rows, the page's dock area, or
// nobody when another view is under the pointer. m_pageTakesDrag records whether the dock area has
// an open drag, so that each start is matched by one end.
void VynItemGridPanel::onDragMove(const wxPoint& point) {
    VynItemGridPanel* under = panelAt(point);
    vorn::ComponentDragData* data = static_cast<vorn::ComponentDragData*>(dataObject());
    const bool listTakes = under && data && under->acceptsDrop(*data, this);
    showDropTarget(listTakes ? under : nullptr, point);
    // Only free space of the page makes a new list: not a list that takes
    // the rows, nor any other view.
    vorn::WorkPage* page = dragPage();
    if (listTakes || isOverView(point)) {
        if (page && m_pageTakesDrag) {
            // Entering a list or view closes the dock area's drag as cancelled, so it doesn't keep
            // offering a place for a new view. Back over free space, the code below starts it
            // afresh.
            page->dockArea().onDrop(true, point);
            page->dockArea().onDragEnd(true, point);
            m_pageTakesDrag = false;
        }
        return;
    }
    if (!page) return;
    if (!m_pageTakesDrag) {
        page->dockArea().onDragStart(point);
        m_pageTakesDrag = true;
    }
    page->dockArea().onDragMove(point);
}

bool VynItemGridPanel::onDrop(bool cancelled, const wxPoint& point) {
    // Must be read first, because the next line sets m_dropTarget to null while removing the mark.
    VynItemGridPanel* target = m_dropTarget.get();
    showDropTarget(nullptr, point);
    if (target) {
        if (cancelled) return false;
        std::vector<String> names = m_dragNames;
        return target->dropNames(names, target == this ? target->dropRowAt(point) : -1, this);
    }
    vorn::WorkPage* page = dragPage();
    if (!page || !m_pageTakesDrag) return false;
    // A release outside the page is passed on as a cancelled drop, so the dock area can tidy up
    // without creating a view.
    const bool inside = page->GetScreenRect().Contains(point);
    return page->dockArea().onDrop(cancelled || !inside, point);
}

// The flag is tested so that the dock area isn't told of an end when its drag was already closed
// in onDragMove(). The names and rows stay until dragEnded().
void VynItemGridPanel::onDragEnd(bool notDropped, const wxPoint& point) {
    showDropTarget(nullptr, point);
    if (vorn::WorkPage* page = dragPage(); page && m_pageTakesDrag) page->dockArea().onDragEnd(notDropped, point);
    m_pageTakesDrag = false;
}

// Drops everything tied to one drag. Clearing m_dragData matters most: dataObject() would
// otherwise hand out the old names in the next drag.
void VynItemGridPanel::dragEnded(bool) {
    m_dragNames.clear();
    m_dragRows.clear();
    m_dragData.reset();
    m_dragPage = nullptr;
    m_dropTarget = nullptr;
}

// Built on first request and reused for the rest of the drag. The panel keeps ownership, and the
// result is null when no names are being dragged. onDragMove() casts the result to
// ComponentDragData, so another type must not be returned here.
wxDataObject* VynItemGridPanel::dataObject() {
    if (!m_dragData && !m_dragNames.empty()) {
        m_dragData = std::make_unique<vorn::ComponentDragData>();
        m_dragData->setFormatData(viewKindId(), m_dragNames);
    }
    return m_dragData.get();
}

// A single row is shown under its own name, several under a common label with an icon. The early
// return protects the front() call on an empty list.
wxWindow* VynItemGridPanel::createDragFrame(vorn::DockArea* area) {
    if (m_dragNames.empty()) return nullptr;
    const bool several = m_dragNames.size() > 1;
    return vorn::createDragFrame(area, several ? String(vorn::tr("Multiple Items")) : m_dragNames.front(),
                                 several ? vorn::gui::wx::findThemedPng("options.png") : vorn::gui::wx::Icon());
}

// Creates a new list view for rows dropped on free page space. A peek adds nothing to out, so no
// view is made merely to look.
void VynItemGridPanel::takeComponents(vorn::DockArea* area, bool peek,
                                      std::vector<vorn::RefCountedGuardedPtr<vorn::DockComponent>>& out) {
    if (peek || !area || m_dragNames.empty()) return;
    vorn::DockedViewPtr docked = createDroppedView(area->hostWindow());
    vorn::AppView* view = vorn::AppView::viewOfComponent(docked.get());
    // The new view is used only if its window is a panel of this type, since the names are
    // inserted through it.
    auto* list = view ? dynamic_cast<VynItemGridPanel*>(view->viewWindow()) : nullptr;
    if (!list) return;
    // Filled and refreshed before the size is stored and the component handed over, so the dock
    // area receives a finished list.
    list->insertNames(m_dragNames, -1);
    list->refresh();
    vorn::AppView::storeDockedSize(docked.get(), view);
    out.emplace_back(docked.get());
}
