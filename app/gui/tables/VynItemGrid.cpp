/*
 * Shows a list of definition objects in a tree grid and handles its sorting, locks, in-place
 * editing, column widths, font and saved layout. Two row numberings run through the code, grid
 * rows and item-model rows; they can differ once sorting or folding puts another model between, so
 * selection and editing convert with mapToModel() and mapFromModel(). Changes of a lock or the
 * sort mode go through updateInsertable(), which decides whether rows may be added. List changes
 * and resizes recompute the widths from the stretch factors first and then fit the automatic font.
 * Closing an editor from its own callback is deferred with CallAfter.
 */
#include "app/gui/tables/VynItemGrid.h"

#include "app/base/browser/MetaObjectListModel.h"
#include "app/base/graphs/DisplayModes.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/tables/ItemGridEdits.h"
#include "app/base/tables/ItemGridFontFit.h"
#include "app/base/tables/ParameterGridModel.h"
#include "app/gui/tables/ComTypeEditor.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/gui/grids/HeaderView.h"

#include <wx/settings.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <utility>

using vorn::ModelIndex;
using vorn::ModelSelection;
using vorn::String;

AbstractVynItemGrid::AbstractVynItemGrid(wxWindow* parent) : vorn::gui::wx::TreeGrid(parent, wxWANTS_CHARS) {
    setStretchColumn(-1);
    createHeaderView();
    Bind(wxEVT_SIZE, &AbstractVynItemGrid::onSize, this);
}

// The list signal is cut first so its handler cannot run while the grid is being torn down. The
// editor then closes while the model is still set, and the model goes last.
AbstractVynItemGrid::~AbstractVynItemGrid() {
    m_listConnection.disconnect();
    closeEditor(false);
    setModel(nullptr);
}

// The old connection is dropped before the model changes, so only the current model's list signal
// reaches this grid. A null model is allowed and leaves the grid unconnected.
void AbstractVynItemGrid::setItemModel(VynItemGridModel* model) {
    m_listConnection.disconnect();
    m_model = model;
    VynItemGridModel* m = model;
    // The name lookup reads m_model when it is called, not the pointer passed in here, so it
    // answers an empty string once the model is gone.
    m_sorting.attach(this, model, [this](int row) {
        VynItemGridModel* current = m_model.get();
        return current ? current->rememberedName(row) : String();
    });
    if (m) m_listConnection = m->listChanged.connect([this] {
        // A list change during serialize() belongs to the layout being transferred and is not
        // reported as a modification; widths and font still follow it.
        if (!m_serializing) layoutModified();
        applyColumnWidths();
        applyAutoFontSize();
    });
    updateInsertable();
    applyColumnWidths();
}

// ---- ItemGridChainHost --------------------------------------------------------------------------------------------

ModelSelection AbstractVynItemGrid::itemGridSelection() const {
    // The selection is held in the item model's own indexes, so restoreItemGridSelection() can map
    // it back even when a different sorting or folding model is shown by then.
    ModelSelection out;
    vorn::Model* shown = const_cast<AbstractVynItemGrid*>(this)->model();
    VynItemGridModel* m = m_model.get();
    if (!shown || !m) return out;
    for (const ModelIndex& index : selection()) out.add(shown->mapToModel(index, m));
    return out;
}

void AbstractVynItemGrid::setItemGridModel(vorn::Model* model) { setModel(model); }

void AbstractVynItemGrid::restoreItemGridSelection(const ModelSelection& items) {
    vorn::Model* shown = model();
    VynItemGridModel* m = m_model.get();
    // An empty list leaves the present selection alone. Items that have no place in the shown
    // model map to a negative row and are dropped one by one below.
    if (!shown || !m || items.isEmpty()) return;
    ModelSelection mapped;
    for (const ModelIndex& index : items) {
        const ModelIndex to = shown->mapFromModel(m, index);
        if (to.row() >= 0) mapped.add(to);
    }
    setSelection(mapped);
}

// ---- sorting ------------------------------------------------------------------------------------------------------

void AbstractVynItemGrid::setSortMode(vorn::ModelSortMode mode) {
    // The editor closes before the order changes, since its cell may move to another row.
    // Insertion depends on the sort mode, so it is decided again afterwards.
    if (mode == m_sorting.sortMode()) return;
    closeEditor(false);
    m_sorting.setSortMode(mode);
    updateInsertable();
}

void AbstractVynItemGrid::sortListOnce(vorn::ModelSortMode direction) {
    VynItemGridModel* m = m_model.get();
    if (!m || isLocked() || direction == vorn::SortNone) return;
    std::vector<vorncom::MetaObject*> objects = m->objectList();
    vorncom::Ecu* ecu = m->ecu();
    std::sort(objects.begin(), objects.end(), [&](vorncom::MetaObject* a, vorncom::MetaObject* b) {
        // Null entries go last in both directions, and two nulls count as equal, which keeps the
        // strict ordering std::sort requires. Names that differ only in case also count as equal
        // and may end up in either order, as std::sort is not stable.
        if (!a || !b) return a != nullptr && b == nullptr;
        const int c = a->name(ecu).CmpNoCase(b->name(ecu));
        return direction == vorn::SortAscending ? c < 0 : c > 0;
    });
    m->setObjectList(objects);
    refresh();
}

void AbstractVynItemGrid::setCondensed(bool on) { m_sorting.setCondensed(on); }

// ---- locks --------------------------------------------------------------------------------------------------------

void AbstractVynItemGrid::updateInsertable() {
    // Rows may be added only while neither lock is on and the list is unsorted, because a sorted
    // view chooses the places itself. Whatever changes one of these conditions must call this
    // afterwards.
    if (VynItemGridModel* m = m_model.get()) m->setInsertable(!isLocked() && sortMode() == vorn::SortNone);
}

// A grid that may not be unlocked stores true whatever is asked, so setLocked(false) locks it.
// lockChanged reports the combined lock: while the external lock is on, a change of the user lock
// modifies the layout but sends no lockChanged.
void AbstractVynItemGrid::setLocked(bool requested) {
    const bool wasLocked = isLocked();
    const bool stored = m_unlockable ? requested : true;
    if (stored != m_userLock) {
        m_userLock = stored;
        layoutModified();
    }
    closeEditor(false);
    updateInsertable();
    if (wasLocked != isLocked()) lockChanged(isLocked());
}

// Unlike the user's lock, this one is not written by serialize(), so changing it does not mark the
// layout as modified.
void AbstractVynItemGrid::setExternalLock(bool on) {
    const bool wasLocked = isLocked();
    m_externalLock = on;
    updateInsertable();
    if (wasLocked != isLocked()) lockChanged(isLocked());
}

// ---- rows ---------------------------------------------------------------------------------------------------------

int AbstractVynItemGrid::itemRowOfGridRow(int gridRow) const {
    auto* self = const_cast<AbstractVynItemGrid*>(this);
    vorn::Model* shown = self->model();
    VynItemGridModel* m = m_model.get();
    if (!shown || !m || gridRow < 0) return -1;
    const ModelIndex mapped = shown->mapToModel(shown->index(gridRow, 0, vorn::rootIndex()), m);
    if (mapped.row() < 0) return -1;
    // A child row's own row() counts only within its entry, so the parent's row is taken whenever
    // there is one.
    const int parentRow = ParameterGridModel::parentRowOf(mapped);
    const int row = parentRow >= 0 ? parentRow : mapped.row();
    // The insertion row passes this test although it holds no object; callers that need an object
    // must still compare with objectRowCount(), as selectedItemRows() does.
    return row < m->objectRowCount() || m->isInsertionRow(row) ? row : -1;
}

// Callers must expect a negative answer for a row the shown model has no place for, and test it
// before building an index.
int AbstractVynItemGrid::gridRowOfItemRow(int itemRow) const {
    auto* self = const_cast<AbstractVynItemGrid*>(this);
    vorn::Model* shown = self->model();
    VynItemGridModel* m = m_model.get();
    if (!shown || !m) return -1;
    return shown->mapFromModel(m, ModelIndex(itemRow, 0)).row();
}

std::vector<int> AbstractVynItemGrid::selectedItemRows() const {
    std::vector<int> rows;
    VynItemGridModel* m = m_model.get();
    if (!m) return rows;
    // A selected row can contribute one index per column, so the same item row comes up repeatedly
    // and only its first appearance is kept. Cells in item rows 4, 4 and 2 give {4, 2}.
    for (const ModelIndex& index : selection()) {
        const int row = itemRowOfGridRow(index.row());
        if (row < 0 || row >= m->objectRowCount()) continue;
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
    }
    return rows;
}

std::vector<vorncom::MetaObject*> AbstractVynItemGrid::selectedObjects() const {
    std::vector<vorncom::MetaObject*> out;
    VynItemGridModel* m = m_model.get();
    if (!m) return out;
    for (int row : selectedItemRows())
        if (vorncom::MetaObject* object = m->objectAt(row)) out.push_back(object);
    return out;
}

// First in selection order, which need not be the topmost row.
vorncom::MetaObject* AbstractVynItemGrid::firstSelectedObject() const {
    const std::vector<vorncom::MetaObject*> objects = selectedObjects();
    return objects.empty() ? nullptr : objects.front();
}

// Selects each row across its full width and skips rows the grid does not show. The selection is
// replaced in any case, so an empty list sets an empty one.
void AbstractVynItemGrid::selectItemRows(const std::vector<int>& rows) {
    ModelSelection chosen;
    const int columns = std::max(1, columnCount());
    for (int row : rows) {
        const int gridRow = gridRowOfItemRow(row);
        if (gridRow >= 0) chosen.addAll(ModelSelection(index(gridRow, 0), index(gridRow, columns - 1)));
    }
    setSelection(chosen);
    if (!rows.empty()) ensureVisible(gridRowOfItemRow(rows.front()), 0);
}

// ---- columns ------------------------------------------------------------------------------------------------------

void AbstractVynItemGrid::captureColumnWidths() {
    VynItemGridModel* m = m_model.get();
    if (!m) return;
    const std::vector<int>& ids = m->columnIds();
    double total = 0.0;
    for (std::size_t c = 0; c < ids.size(); ++c) total += columnAxis()->size(int(c));
    // Without any width yet there is nothing to measure; returning here keeps the earlier factors
    // and avoids a division by zero.
    if (total <= 0.0) return;
    // Kept on the default factors' scale, so an untouched grid captures
    // what it had.
    double defaults = 0.0;
    // columnStretch() reads m_stretch, so this sums the factors in force before the capture. With
    // factors 3, 2 and 1 (sum 6) and columns dragged to 200, 300 and 100 pixels, the captured
    // factors are 2, 3 and 1.
    for (int id : ids) defaults += columnStretch(id);
    std::vector<std::pair<int, float>> captured;
    for (std::size_t c = 0; c < ids.size(); ++c)
        captured.emplace_back(ids[c], float(columnAxis()->size(int(c)) / total * defaults));
    m_stretch = captured;
}

// Does nothing while the grid's column count differs from the model's ids, since the widths are
// matched to columns by position alone.
void AbstractVynItemGrid::applyColumnWidths() {
    VynItemGridModel* m = m_model.get();
    if (!m || columnCount() != int(m->columnIds().size())) return;
    std::vector<double> factors;
    for (int id : m->columnIds()) factors.push_back(columnStretch(id));
    const int usable = std::max(1, viewport()->GetClientSize().x);
    const std::vector<int> widths = stretchedWidths(factors, usable);
    for (std::size_t c = 0; c < widths.size(); ++c) setColWidth(int(c), float(widths[c]));
}

// The capture runs first to give m_stretch one entry per current column; on an untouched grid it
// may be empty, and the loop would then have nothing to reset. The captured factors themselves are
// overwritten at once.
void AbstractVynItemGrid::resetToDefaultWidths() {
    captureColumnWidths();
    for (auto& [id, factor] : m_stretch) factor = float(defaultColumnStretch(id));
    applyColumnWidths();
}

void AbstractVynItemGrid::resetColumnWidths() {
    if (VynItemGridModel* m = m_model.get()) m_stretch = resetStretchFactors(m->columnIds());
    applyColumnWidths();
}

// Skip() lets the base class handle the event, and the widths wait until after it. The guarded
// pointer covers a grid destroyed before the deferred call arrives. Widths come before the font,
// which is fitted to the same factors.
void AbstractVynItemGrid::onSize(wxSizeEvent& event) {
    event.Skip();
    CallAfter([self = vorn::GuardedPtr<AbstractVynItemGrid>(this)] {
        if (!self) return;
        self->applyColumnWidths();
        self->applyAutoFontSize();
    });
}

// ---- font ---------------------------------------------------------------------------------------------------------

namespace {

double defaultGuiPoints() { return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize(); }

}  // namespace

double AbstractVynItemGrid::fontSize() const { return m_fontSize > 0.0 ? m_fontSize : defaultGuiPoints(); }

double AbstractVynItemGrid::shownFontSize() const { return GetFont().GetFractionalPointSize(); }

void AbstractVynItemGrid::showFontSize(double points) {
    points = appSettings().user.applyMinFontSize(points > 0.0 ? points : defaultGuiPoints());
    // Resizes and list changes reach this point through the automatic size, so an unchanged size
    // stops here and spares the row heights, the widths and a repaint.
    if (points == shownFontSize()) return;
    wxFont font = GetFont();
    font.SetFractionalPointSize(points);
    SetFont(font);
    if (wxWindow* open = editor()) open->SetFont(font);
    // Rows as tall as the text with a little air.
    int height = 0;
    // Measured with the new font passed in explicitly; the height then becomes the default for all
    // rows.
    GetTextExtent(wxT("Ag"), nullptr, &height, nullptr, nullptr, &font);
    setDefaultRowHeight(float(height + FromDIP(4)));
    applyColumnWidths();
    Refresh();
}

// The size is remembered even while the automatic size is on, so that setAutoFontSize() can return
// to it when switched off. Zero stands for no size asked for.
void AbstractVynItemGrid::setFontSize(double points) {
    m_fontSize = points > 0.0 ? points : 0.0;
    if (!isAutoFontSizeActive()) showFontSize(m_fontSize);
}

// The two limits affect the automatic size only; with it off, applyAutoFontSize() returns at once
// and the shown font stays.
void AbstractVynItemGrid::setMinFontSize(double points) {
    m_minFontSize = points;
    applyAutoFontSize();
}

void AbstractVynItemGrid::setMaxFontSize(double points) {
    m_maxFontSize = points;
    applyAutoFontSize();
}

bool AbstractVynItemGrid::isAutoFontSizeActive() const { return autoSizeGridsOn(int(m_autoFontSize)); }

void AbstractVynItemGrid::setAutoFontSize(vorn::YesNoDefault value) {
    m_autoFontSize = value;
    if (isAutoFontSizeActive())
        applyAutoFontSize();
    else
        showFontSize(m_fontSize);
}

void AbstractVynItemGrid::applyAutoFontSize() {
    VynItemGridModel* m = m_model.get();
    vorn::Model* shown = model();
    // Not under an open editor: the cells it stands on keep their places.
    if (!isAutoFontSizeActive() || !m || !shown || isEditorOpen()) return;
    ItemGridFontFit fit;
    fit.minimum = m_minFontSize;
    fit.maximum = m_maxFontSize;
    fit.floorSize = appSettings().user.applyMinFontSize(0.0);
    const std::vector<int>& ids = m->columnIds();
    for (std::size_t c = 0; c < ids.size(); ++c) {
        fit.factors.push_back(columnStretch(ids[c]));
        if (ids[c] == kItemColumnValue) fit.valueColumn = int(c);
    }
    int usable = viewport()->GetClientSize().x;
    if (HasScrollbar(wxVERTICAL)) usable -= wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    fit.usableWidth = std::max(1, usable);
    fit.texts.resize(ids.size());
    const int rows = shown->rowCount(ModelIndex());
    // The text of each top-level cell is collected, so a fit costs rows times columns and runs
    // again after every resize or list change.
    for (int r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < ids.size(); ++c)
            fit.texts[c].push_back(shown->data(shown->index(r, int(c), ModelIndex()), vorn::DisplayRole).toString());
    // Sizes are tried on a copy of the grid's font, so nothing is redrawn until showFontSize()
    // receives the final one.
    wxFont probe = GetFont();
    const double size = fitItemGridFont(fit, [this, &probe](const String& text, double points) {
        probe.SetFractionalPointSize(points);
        int width = 0;
        GetTextExtent(text, &width, nullptr, nullptr, nullptr, &probe);
        return width;
    });
    showFontSize(size);
}

// ---- editing ------------------------------------------------------------------------------------------------------

void AbstractVynItemGrid::setSourceList(AbstractMetaObjectListModel* list) {
    // An open name picker was built over the old list and must close before the list changes. A
    // value editor does not use the list and stays open.
    if (m_namePicker && editor() == m_namePicker.get()) closeEditor(false);
    m_sourceList = list;
}

void AbstractVynItemGrid::setSourceListFinder(std::function<AbstractMetaObjectListModel*()> finder) {
    m_sourceListFinder = std::move(finder);
}

AbstractMetaObjectListModel* AbstractVynItemGrid::sourceList() const {
    // The finder's answer is kept, so it is asked again only while the list is null; m_sourceList
    // is mutable to allow that from a const method.
    if (!m_sourceList.get() && m_sourceListFinder) m_sourceList = m_sourceListFinder();
    return m_sourceList.get();
}

wxWindow* AbstractVynItemGrid::createNamePicker(int row, vorncom::MetaObject* object) {
    AbstractMetaObjectListModel* list = sourceList();
    if (!list) return nullptr;
    ObjectSelectorControl* picker = makeObjectSelector(viewport(), wxBORDER_NONE);
    if (!picker) return nullptr;
    picker->setLists({vorn::GuardedPtr<AbstractMetaObjectListModel>(list)});
    picker->setObject(object);
    picker->setMultipleSelection(true);
    picker->window()->SetFont(GetFont());
    // The handlers keep a guarded pointer, as the picker may signal when the grid is gone. The row
    // they capture is an item-model row fixed at opening. They place the objects first and then
    // call editFinished(), which defers the close so that the picker is not destroyed inside its
    // own signal.
    vorn::GuardedPtr<AbstractVynItemGrid> self(this);
    picker->objectChosen.connect([self, row](vorncom::MetaObject* chosen) {
        if (!self || !chosen) return;
        self->placeObjects(row, {chosen});
        self->editFinished(false);
    });
    picker->objectsPicked.connect([self, row](const std::vector<vorncom::MetaObject*>& chosen) {
        if (!self || chosen.empty()) return;
        self->placeObjects(row, chosen);
        self->editFinished(false);
    });
    // The weak reference clears when the picker's window is destroyed. namePicker() tests it
    // before handing out m_namePickerControl, a plain pointer that would otherwise dangle.
    m_namePicker = picker->window();
    m_namePickerControl = picker;
    return picker->window();
}

void AbstractVynItemGrid::placeObjects(int row, const std::vector<vorncom::MetaObject*>& objects) {
    VynItemGridModel* m = m_model.get();
    if (!m || row < 0 || objects.empty()) return;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Rows past the end are pulled back to the end, where the object is appended. With 5
        // objects in the list and three placed at row 4, the first replaces row 4, and the others
        // go to rows 5 and 6 as the count grows.
        const int at = std::min(row + int(i), m->objectRowCount());
        vorncom::MetaObject* object = objects[i];
        // A null entry is skipped but still uses up its index, so a row it would have fallen on
        // keeps its object.
        if (!object) continue;
        if (i == 0 && at < m->objectRowCount() && m->objectAt(at) == object) continue;
        m->setObjectAt(at, object);
    }
}

// An object that is no ComType gets no value editor. The grid passes itself along as the party to
// notify when editing ends.
wxWindow* AbstractVynItemGrid::createValueEditor(vorncom::MetaObject* object, const String& initialText) {
    vorncom::ComType* type = object ? object->asComType() : nullptr;
    if (!type) return nullptr;
    wxWindow* editor = CreateComTypeEditor(type, viewport(), vorncom::SiteIndex::empty(), this, 0, initialText,
                                           wxBORDER_NONE);
    if (editor) editor->SetFont(GetFont());
    return editor;
}

wxWindow* AbstractVynItemGrid::createEditorAt(int row, int column) {
    VynItemGridModel* m = m_model.get();
    if (!m || selectionCount() > 1) return nullptr;
    vorn::Model* shown = model();
    if (!shown) return nullptr;
    const ModelIndex mapped = shown->mapToModel(index(row, column), m);
    if (mapped.row() < 0 || mapped.privateNode()) return nullptr;
    const int id = m->columnIdAt(mapped.column());
    vorncom::MetaObject* object = m->objectAt(mapped.row());
    // A value may be edited whenever its object is writable, even in a locked grid; the locks
    // guard the list, not the values in it.
    if (id == kItemColumnValue && object && object->isWritable(m->ecu())) return createValueEditor(object, String());
    // Names are the list's own: only while rows may be added.
    if (id == kItemColumnName && m->isInsertable() && !isLocked()) return createNamePicker(mapped.row(), object);
    return nullptr;
}

void AbstractVynItemGrid::commitEditor(wxWindow*, int, int) {
    // The value editors write their object themselves when they end.
}

// This can be called from the editor's own handlers, where destroying the window would pull it
// from under running code, so the close waits for the event loop. The editor is tested again
// because another path may have closed it meanwhile.
void AbstractVynItemGrid::editFinished(bool) {
    CallAfter([self = vorn::GuardedPtr<AbstractVynItemGrid>(this)] {
        if (self && self->editor()) self->closeEditor(false);
    });
}

void AbstractVynItemGrid::onCharHook(wxKeyEvent& event) {
    if (keyHook && keyHook(event)) return;
    const int key = event.GetKeyCode();
    if (editor() && (key == WXK_TAB || key == WXK_PAGEUP || key == WXK_PAGEDOWN)) {
        int toRow = 0, toColumn = 0;
        // The target is worked out before closing, because editRow() and editColumn() describe the
        // open editor. When there is no target, the key goes on to the base class.
        if (editorMoveTarget(key, event.ShiftDown(), editRow(), editColumn(), rowCount(), columnCount(), toRow,
                             toColumn)) {
            closeEditor(true);
            setSelection(ModelSelection(index(toRow, toColumn)));
            ensureVisible(toRow, toColumn);
            // Only the page keys open the editor again on the new cell.
            if (key != WXK_TAB) beginEdit(toRow, toColumn, 0);
            return;
        }
    }
    TreeGrid::onCharHook(event);
}

bool AbstractVynItemGrid::increment(int steps, int size, bool real) {
    if (wxWindow* open = editor()) {
        // The text field inside a knob editor is found by its window name, so that name must match
        // the control's; otherwise the editor itself is tried as a text control. With neither
        // found, the key steps the objects.
        auto* text = dynamic_cast<wxTextCtrl*>(open->FindWindow(wxT("AbstractKnobEdit::edit_")));
        if (!text) text = dynamic_cast<wxTextCtrl*>(open);
        long from = 0, to = 0;
        if (text) text->GetSelection(&from, &to);
        // A caret without a selection, such as from = to = 3, leaves the key to the text. With
        // some text selected, the step goes to the objects.
        if (text && from == to) return false;
    }
    VynItemGridModel* m = m_model.get();
    if (!m) return true;
    stepObjects(selectedObjects(), steps, size, real, m->ecu());
    refresh();
    return true;
}

// ---- layout -------------------------------------------------------------------------------------------------------

void AbstractVynItemGrid::serialize(vorn::Archive& archive) {
    VynItemGridModel* m = m_model.get();
    // The flag keeps the list handler from reporting a modification, and the editor closes before
    // a load can replace the objects under it.
    m_serializing = true;
    closeEditor(false);
    // Falls back to the first selected index when there is no current one. On loading, the archive
    // overwrites this value, but it is applied only at the end, once objects and columns are in
    // place.
    ModelIndex current = selection().current();
    if (current.row() < 0 && !selection().isEmpty()) current = selection().front();
    if (vorn::ArchiveElement element{archive, L"selection"}) archiveModelIndex(archive, current);
    if (m) {
        if (vorn::ArchiveElement element{archive, L"objects"}) m->serializeObjects(archive);
    }
    // Saving measures the columns first, so widths the user dragged are stored, not the last
    // applied factors.
    if (!archive.isLoading()) captureColumnWidths();
    if (vorn::ArchiveElement element{archive, L"column_stretch"}) {
        if (archive.isLoading()) {
            m_stretch.clear();
            vorn::ArchiveElementIterator it(archive, String(L"col"));
            while (it.next()) {
                int id = -1;
                float factor = 0.0f;
                vorn::archiveIntAttribute(archive, L"id", id);
                archiveFloatByName(archive, String(L"v"), factor);
                // An entry whose id was not read keeps -1 and is dropped.
                if (id >= 0) m_stretch.emplace_back(id, factor);
            }
        } else {
            vorn::ArchiveElementIterator it(archive, String(L"col"));
            for (auto& [id, factor] : m_stretch) {
                if (!it.next()) break;
                int savedId = id;
                vorn::archiveIntAttribute(archive, L"id", savedId);
                archiveFloatByName(archive, String(L"v"), factor);
            }
        }
    }
    // Starts from the present lock, so a layout without this element leaves it unchanged.
    bool locked = m_userLock;
    if (vorn::ArchiveElement element{archive, L"locked"}) vorn::Archive::transferValue(archive, locked);
    m_serializing = false;
    if (archive.isLoading()) {
        // Goes through setLocked() so that a grid that may not be unlocked stays locked and
        // listeners hear of a change.
        setLocked(locked);
        applyColumnWidths();
        // The saved position may lie outside the rows or columns there are now; it is then
        // ignored.
        if (current.row() >= 0 && current.row() < rowCount() && current.column() >= 0 &&
            current.column() < columnCount())
            setSelection(ModelSelection(index(current.row(), current.column())));
    }
}
