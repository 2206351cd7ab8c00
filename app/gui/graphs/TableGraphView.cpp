/*
 * Binds one table model to both the view base and the hosted graph panel. Picking a table, loading
 * a layout and the base view's own calls go through setModel(), which also decides whether the
 * graph or a "not available" notice is seen. Selection, pasting, soft selection range and
 * interpolation are passed on to the panel, which holds that state. The list of live views and the
 * table picker are shared by the whole program, so a view enters the list when built and leaves it
 * when destroyed.
 */
#include "app/gui/graphs/TableGraphView.h"
#include "framework/core/HookSlots.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/graphs/MapGraphActions.h"
#include "app/base/graphs/ModelReference.h"
#include "app/base/session/Session.h"
#include "app/gui/graphs/TableGraphPanel.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/MetaObject.h"
#include "framework/core/Archive.h"
#include "framework/core/ClassRegistry.h"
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

// Built on first use, so a picker can be installed during static initialisation whatever order the
// source files are initialised in. Until one is installed the function is empty and
// selectNewObject() does nothing.
TableGraphView::TablePicker& tablePicker() {
    static TableGraphView::TablePicker picker;
    return picker;
}

}  // namespace

TableGraphView::TableGraphView(wxWindow* parent) : TableGraphHostView(parent) {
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

// The child windows are deleted later, by the wxWindow base destructor, so the panel still exists
// here and can be given a null model first.
TableGraphView::~TableGraphView() {
    auto& views = liveList();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    vorn::removeLiveView(String(L"TableGraphView"), this);
    if (TableGraphPanel* p = panel()) p->setModel(nullptr);
}

// The reference is to the live list itself: building or destroying a view while looping over it
// invalidates the iterators, so copy it first.
const std::vector<TableGraphView*>& TableGraphView::liveViews() { return liveList(); }

void TableGraphView::setTablePicker(TablePicker picker) { tablePicker() = std::move(picker); }

namespace {
const vorn::HookSlot kHookSlotTableGraphTablePicker("TableGraphTablePicker", [] { return bool(tablePicker()); });
}  // namespace

String TableGraphView::titleSuffix() const { return tr(" Graph"); }

// ---- binding ----

void TableGraphView::setModel(IMetaObjectModel* table) {
    // Decided before attachModel() changes the binding, while title and model still belong
    // together. A title that is empty, stored or built counts as automatic and is renewed below;
    // one set otherwise is kept.
    const bool titleFollows = title().IsEmpty() || title() == storedTitle() || title() == buildTitle();
    attachModel(table);
    panel()->setModel(table);
    if (table && GetSizer()) {
        const bool missing = table->object() == nullptr;
        showNotAvailable(missing, m_graph, GetSizer(), table);
        // The graph returns only if the panel itself is not hidden, so binding a table to a view
        // hidden through Show(false) does not bring the graph up.
        m_graph->Show(!missing && panel()->IsShown());
        Layout();
    }
    if (titleFollows) updateTitle();
}

void TableGraphView::selectNewObject() {
    Session* s = session();
    if (!s || !tablePicker()) return;
    vorncom::MetaObject* chosen = tablePicker()(this, s, tr("Pick Table"));
    if (!chosen) return;
    IMetaObjectModel* next = s->metaObjectModel(chosen);
    if (!next) return;
    setModel(next);
    // Set after setModel(), whose own title update would otherwise have the last word.
    if (IMetaObjectModel* bound = model()) setTitle(bound->title().IsEmpty() ? chosen->name() : chosen->text(0));
    markLayoutModified();
}

void TableGraphView::setInterpolationMode(int mode) {
    // Two modes exist here: a value other than kTableInterpolationNone, even an unknown one,
    // becomes linear.
    panel()->setInterpolationMode(mode == kTableInterpolationNone ? kTableInterpolationNone : kTableInterpolationLinear);
}

bool TableGraphView::Show(bool show) {
    // While the notice stands in for the graph, only the view itself is shown or hidden; showing
    // the graph too would put both in the same space.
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
    // With several objects collected the first one counts; with none the result is null.
    return objects.empty() ? nullptr : objects.front();
}

vorn::gui::wx::Icon TableGraphView::icon() const { return vorn::gui::wx::findThemedPng(String("table-graph.png")); }

// ---- selection ----

WeightedSelection TableGraphView::selection() const { return panel()->selection(); }

void TableGraphView::setSelection(const WeightedSelection& selection) { panel()->setSelection(selection); }

void TableGraphView::paste() {
    wxTextDataObject data;
    {
        wxClipboardLocker lock;
        // Leaves silently if the clipboard can't be opened or holds no Unicode text. The lock ends
        // with this block, so the clipboard is closed again before the panel handles the text.
        if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(data)) return;
    }
    panel()->pasteText(String(data.GetText()));
}

void TableGraphView::setSoftSelectionRange(double range) { panel()->setSoftSelectionRange(range); }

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
        // A grid without a dock area can't be raised, so it is passed over even when it shows this
        // table.
        if (grid->model() != bound || !grid->dockArea()) continue;
        grid->activate();
        grid->SetFocus();
        return;
    }
    // A copy, not a reference: comparing it with the list after the call is how the new grid is
    // told from those already open.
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
    // The menu action may run after the view is gone. The guarded pointer is tested before the
    // captured this is used.
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    using vorn::gui::wx::findThemedPng;
    menu.append(tr("View Grid"), tr("Display the grid for this table."), findThemedPng(String("table-grid.png")),
                [this, alive] {
                    if (alive) openOrActivateGrid();
                });
    MetaModelView::addContextMenuItems(menu, style, event);

    appendFollowItems(menu);
}

// ---- properties and persistence ----

void TableGraphView::defineProperties(vorn::PropertyModel& model) {
    MetaModelView::defineProperties(model);
    panel()->defineProperties(model);
}

void TableGraphView::serialize(vorn::Archive& archive) {
    IMetaObjectModel* bound = model();
    if (archive.isLoading()) {
        IMetaObjectModel* read = nullptr;
        // A reference to an object that can't be found must not end the load: the view keeps its
        // present model and the properties that follow are still read.
        try {
            serializeModelReference(archive, read);
        } catch (const ArchiveMissingObjectException&) {
            read = nullptr;
        }
        if (read) setModel(read);
    } else {
        serializeModelReference(archive, bound);
    }
    // Runs for loading and saving alike, after the reference, so both directions keep one order
    // and loaded properties meet a table that is already bound.
    MetaModelView::serialize(archive);
}
