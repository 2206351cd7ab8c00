/*
 * Wraps a scrolled graph panel as a dockable view of one table. The view binds the table through
 * setModel, which hands the model to both the view base and the panel, and passes selection,
 * follow mode, printing and properties on to the panel, which holds that state. Menu items,
 * context actions and toggles meet in runAction and applyFollowMode, so they have the same
 * effects. Live views are kept in a list used on the GUI thread only. Changes to the table or
 * follow mode mark the layout as modified, and serialize stores the table as a reference.
 */
#include "app/editors/graphs/TableGraphView.h"

#include "app/core/base/ClassRegistries.h"
#include "app/core/base/ClassRegistry.h"
#include "app/editors/graphs/TableGraphPanel.h"
#include "app/editors/graphs/base/MapGraphActions.h"
#include "app/editors/graphs/base/ModelReference.h"
#include "app/editors/tables/GridViews.h"
#include "app/mediator/Session.h"
#include "app/workspace/views/PropertiesPanel.h"
#include "app/workspace/views/WorkPage.h"
#include "ecu/definition/MetaObject.h"
#include "framework/core/Archive.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/thread.h>

#include <algorithm>

using vorn::String;
using vorn::tr;

// The factory passes only a parent: a view starts without a table and gets one later from setModel
// or serialize.
CALVIX_REGISTER(vorn::registerView(typeid(TableGraphView), "TableGraphView", [](wxWindow* parent) -> wxWindow* {
    return new TableGraphView(parent);
}))

namespace {

std::vector<TableGraphView*>& liveList() {
    // Only the GUI thread builds, lists and destroys graph views.
    wxASSERT(wxThread::IsMain());
    static std::vector<TableGraphView*> views;
    return views;
}

// Empty until setTablePicker is called; selectNewObject does nothing while it is.
TableGraphView::TablePicker& tablePicker() {
    static TableGraphView::TablePicker picker;
    return picker;
}

// A toolkit check item: GTK fixes an item's kind when it is appended.
void appendCheck(wxMenu& menu, const String& label, bool checked, std::function<void()> choose) {
    wxMenuItem* item = menu.AppendCheckItem(wxID_ANY, label);
    item->Check(checked);
    // Bound on the menu for this item's id only, with its own copy of the callback, so the handler
    // stays valid after this function returns.
    menu.Bind(wxEVT_MENU, [choose](wxCommandEvent&) { choose(); }, item->GetId());
}

}  // namespace

TableGraphView::TableGraphView(wxWindow* parent) : MetaModelView(parent, wxT("MetaModelView")) {
    SetWindowStyleFlag(GetWindowStyleFlag() | wxTAB_TRAVERSAL | wxWANTS_CHARS);
    setBestSize(FromDIP(wxSize(300, 300)));
    m_graph = new TableGraphPanelScrolled(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_graph, 1, wxEXPAND);
    SetSizer(sizer);
    TableGraphPanel* graph = m_graph->graph();
    graph->selectionChanged.connect([this] { propagateSelection(); }, this);
    graph->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) { onKey(event); });
    liveList().push_back(this);
    vorn::addLiveView(String(L"TableGraphView"), this);
}

TableGraphView::~TableGraphView() {
    auto& views = liveList();
    // The view leaves both lists before anything else is torn down, so nobody who walks them meets
    // a half-destroyed view.
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    vorn::removeLiveView(String(L"TableGraphView"), this);
    // The panel is a child window and is destroyed only later, by the window base class; until
    // then it must not hold the model.
    if (TableGraphPanel* p = panel()) p->setModel(nullptr);
}

const std::vector<TableGraphView*>& TableGraphView::liveViews() { return liveList(); }

void TableGraphView::setTablePicker(TablePicker picker) { tablePicker() = std::move(picker); }

TableGraphPanel* TableGraphView::panel() const { return m_graph ? m_graph->graph() : nullptr; }

String TableGraphView::titleSuffix() const { return tr(" Graph"); }

// ---- binding ----

void TableGraphView::setModel(IMetaObjectModel* table) {
    // Decided before the new table is attached: a title that is empty, stored or equal to the
    // built one is rebuilt at the end, any other is kept.
    const bool titleFollows = title().IsEmpty() || title() == storedTitle() || title() == buildTitle();
    attachModel(table);
    panel()->setModel(table);
    if (table && GetSizer()) {
        // A model can be bound whose object does not exist; a notice then takes the place of the
        // graph.
        const bool missing = table->object() == nullptr;
        showNotAvailable(missing, m_graph, GetSizer(), table);
        m_graph->Show(!missing && panel()->IsShown());
        Layout();
    }
    if (titleFollows) updateTitle();
}

void TableGraphView::selectNewObject() {
    Session* s = session();
    // Each early return, a cancelled pick included, leaves the current table, the title and the
    // layout mark as they were.
    if (!s || !tablePicker()) return;
    vorncom::MetaObject* chosen = tablePicker()(this, s, tr("Pick Table"));
    if (!chosen) return;
    IMetaObjectModel* next = s->metaObjectModel(chosen);
    if (!next) return;
    setModel(next);
    // Set after setModel, which may have rebuilt the title itself; the explicit one for the picked
    // object has to win.
    if (IMetaObjectModel* bound = model()) setTitle(bound->title().IsEmpty() ? chosen->name() : chosen->text(0));
    markLayoutModified();
}

void TableGraphView::setInterpolationMode(int mode) {
    // Two modes exist here: any value other than "none" becomes linear.
    panel()->setInterpolationMode(mode == kTableInterpolationNone ? kTableInterpolationNone : kTableInterpolationLinear);
}

void TableGraphView::printClient() { panel()->redrawAll(); }

bool TableGraphView::Show(bool show) {
    // While the notice is up the graph's visibility is left alone, so that showing the view does
    // not bring the graph up beside the notice.
    if (!noticePanel()) {
        m_graph->Show(show);
        panel()->Show(show);
    }
    return MetaModelView::Show(show);
}

void TableGraphView::refresh() {
    MetaModelView::refresh();
    panel()->updateRange();
}

void TableGraphView::setToolTip(const String& text) {
    MetaModelView::setToolTip(text);
    panel()->SetToolTip(text);
}

vorncom::MetaObject* TableGraphView::currentObject() {
    std::vector<vorncom::MetaObject*> objects;
    panel()->collectObjects(objects);
    // The first object the panel collects stands for the whole selection; null when it collects
    // none.
    return objects.empty() ? nullptr : objects.front();
}

vorn::gui::wx::Icon TableGraphView::icon() const { return vorn::gui::wx::findThemedPng(String("table-graph.png")); }

// ---- selection ----

WeightedSelection TableGraphView::selection() const { return panel()->selection(); }

void TableGraphView::setSelection(const WeightedSelection& selection) { panel()->setSelection(selection); }

bool TableGraphView::moveSelection(int dx, int dy) {
    panel()->moveSelection(dx, dy);
    return true;
}

bool TableGraphView::extendSelection(int dx, int dy) {
    panel()->extendSelection(dx, dy);
    return true;
}

bool TableGraphView::moveSelectionToEdge(int dx, int dy) {
    panel()->jumpSelection(dx, dy);
    return true;
}

bool TableGraphView::extendSelectionToEdge(int dx, int dy) {
    panel()->extendSelectionToEdge(dx, dy);
    return true;
}

void TableGraphView::collapseSelection() { panel()->syncSelection(); }

void TableGraphView::selectAll() { panel()->selectAll(); }

void TableGraphView::selectNone() { panel()->clearSelection(); }

void TableGraphView::copy() {
    const String text = panel()->copyText();
    // Without text the clipboard keeps what it had.
    if (text.IsEmpty()) return;
    wxClipboardLocker lock;
    if (!lock) return;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    // The text outlives the program with the desktop's clipboard manager.
    wxTheClipboard->Flush();
}

void TableGraphView::paste() {
    wxTextDataObject data;
    {
        // The inner block closes the clipboard before the text is pasted, so it is not held while
        // the panel changes values.
        wxClipboardLocker lock;
        if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(data)) return;
    }
    panel()->pasteText(String(data.GetText()));
}

AbstractMetaObjectModelProxy* TableGraphView::valueModel() { return &panel()->proxy(); }

void TableGraphView::setSoftSelectionRange(double range) { panel()->setSoftSelectionRange(range); }

double TableGraphView::softSelectionRange() const { return panel()->softSelectionRange(); }

int TableGraphView::followMode() const { return panel()->followMode(); }

void TableGraphView::setFollowMode(int mode) {
    const int before = panel()->followMode();
    panel()->setFollowMode(mode);
    // Compares what the panel reports before and after, not the argument, so setting the mode it
    // already has does not mark the layout.
    if (panel()->followMode() != before) markLayoutModified();
}

// The path for changes made by the user: unlike setFollowMode it also refreshes the properties
// panel, and it marks the layout even when the mode stays the same.
void TableGraphView::applyFollowMode(int mode) {
    setFollowMode(mode);
    vorn::refreshPropertiesPanelFor(*this);
    markLayoutModified();
}

bool TableGraphView::toggleFollowHard() {
    // Only hard mode switches off. From soft mode this goes straight to hard, without passing
    // through disabled; toggleFollowSoft mirrors it.
    applyFollowMode(followMode() != kFollowHardSelection ? kFollowHardSelection : kFollowDisabled);
    return true;
}

bool TableGraphView::toggleFollowSoft() {
    applyFollowMode(followMode() != kFollowSoftSelection ? kFollowSoftSelection : kFollowDisabled);
    return true;
}

bool TableGraphView::selectSiteAtCursor() {
    panel()->selectEcuSite();
    return true;
}

bool TableGraphView::runAction(const std::string& key) {
    // The name in the record found, not the key, selects the handler. False means that nothing was
    // done here, which lets onContextAction pass the action on.
    const ObjectActionRecord* record = findMapGraphAction(key);
    if (!record) return false;
    const std::string name = record->name;
    if (name == "object_toggle_follow_hard_") return toggleFollowHard();
    if (name == "object_toggle_follow_soft_") return toggleFollowSoft();
    if (name == "object_select_site_at_cursor_") return selectSiteAtCursor();
    return false;
}

bool TableGraphView::onContextAction(const std::string& actionId, bool checked, vorn::gui::wx::ActionEventArgs& args) {
    if (runAction(actionId)) return true;
    // A table has one row: rows and columns are not selected as such.
    if (actionId == "actions/selectRow" || actionId == "actions/selectColumn") return false;
    return MetaModelView::onContextAction(actionId, checked, args);
}

// ---- the grid companion ----

void TableGraphView::openOrActivateGrid() {
    IMetaObjectModel* bound = model();
    if (!bound) return;
    for (TableGridPanel* grid : TableGridPanel::openViews()) {
        // A grid is reused only if it shows this same model and sits in a dock area; others are
        // passed over.
        if (grid->model() != bound || !grid->dockArea()) continue;
        grid->activate();
        grid->SetFocus();
        return;
    }
    // A copy taken before the grid is added, to tell the new one apart: with A and B before and A,
    // B and C after, only C is bound below, and only if it does not have the model yet.
    const std::vector<TableGridPanel*> before = TableGridPanel::openViews();
    if (!vorn::addGridViewToPage(session(), bound, vorn::WorkPage::pageOfWindow(this))) return;
    // The grid views take their object through the view base, not at
    // creation: the one just made is bound here.
    for (TableGridPanel* grid : TableGridPanel::openViews())
        if (std::find(before.begin(), before.end(), grid) == before.end() && grid->model() != bound)
            grid->setMetaObjectModel(bound);
}

// ---- menu ----

void TableGraphView::addContextMenuItems(vorn::gui::wx::MenuPopup& menu, vorn::MenuStyle style,
                                         wxContextMenuEvent* event) {
    // The handlers below run later, when the view may already be gone. They capture this for the
    // call but test the guard first.
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    using vorn::gui::wx::findThemedPng;
    menu.append(tr("View Grid"), tr("Display the grid for this table."), findThemedPng(String("table-grid.png")),
                [this, alive] {
                    if (alive) openOrActivateGrid();
                });
    // The base's entries come between "View Grid" and the follow modes; the order of the calls is
    // the order in the menu.
    MetaModelView::addContextMenuItems(menu, style, event);

    vorn::gui::wx::MenuPopup* follow = menu.appendSubMenu(tr("Follow ECU Mode"), vorn::gui::wx::Icon());
    const struct {
        const char* label;
        int mode;
    } modes[] = {{"Off", kFollowDisabled}, {"Hard Selection", kFollowHardSelection}, {"Soft Selection", kFollowSoftSelection}};
    for (const auto& m : modes) {
        // Captured by value, because the handler runs after the loop and its array have ended.
        const int mode = m.mode;
        appendCheck(*follow, tr(m.label), followMode() == mode, [this, alive, mode] {
            if (alive) applyFollowMode(mode);
        });
    }
    menu.appendSeparator();
    IObjectActionTable* table = objectActionTable();
    for (const char* name : {"object_toggle_follow_hard_", "object_toggle_follow_soft_", "object_select_site_at_cursor_"}) {
        // With an action table at hand only its records count: an action it lacks is left out and
        // not looked up among the map graph actions.
        const ObjectActionRecord* record = table ? table->findObjectAction(name) : findMapGraphAction(name);
        if (!record) continue;
        String label = tr(record->label);
        // A tab in a menu label separates the text from the shortcut shown beside it.
        if (record->shortcut && *record->shortcut) label += String(L"\t") + String(record->shortcut);
        // A copy of the name, so the handler does not depend on the record when it runs.
        const std::string id = record->name;
        vorn::gui::wx::MenuItem* item = menu.append(label, String(), vorn::gui::wx::Icon(), [this, alive, id] {
            if (alive) runAction(id);
        });
        item->setHelpId(record->helpId);
        if (record->icon && *record->icon) item->setIcon(findThemedPng(String(record->icon)));
    }
}

// ---- properties and persistence ----

void TableGraphView::defineProperties(vorn::PropertyModel& model) {
    MetaModelView::defineProperties(model);
    panel()->defineProperties(model);
}

// The table reference comes first and the base's state second, for loading and saving alike;
// changing the order on one side would make saved layouts unreadable.
void TableGraphView::serialize(vorn::Archive& archive) {
    IMetaObjectModel* bound = model();
    if (archive.isLoading()) {
        // Read into a local, so a failed load does not touch the current binding.
        IMetaObjectModel* read = nullptr;
        try {
            serializeModelReference(archive, read);
        } catch (const ArchiveMissingObjectException&) {
            // An object that cannot be found is no error for the layout: the view keeps the table
            // it has, if any, and the base's state is still read below.
            read = nullptr;
        }
        if (read) setModel(read);
    } else {
        serializeModelReference(archive, bound);
    }
    MetaModelView::serialize(archive);
}
