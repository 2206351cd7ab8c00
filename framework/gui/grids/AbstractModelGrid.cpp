// The model grid's binding, selection, cells, check boxes and drop indicators.
#include "framework/gui/grids/AbstractModelGrid.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/shell/App.h"

#include <wx/dc.h>

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <vector>

namespace vorn::gui::wx {

namespace {

// Half and half, as disabled grids show a model's own colours.
wxColour halfMix(const wxColour& a, const wxColour& b) {
    return wxColour((a.Red() + b.Red()) / 2, (a.Green() + b.Green()) / 2, (a.Blue() + b.Blue()) / 2);
}

}  // namespace

AbstractModelGrid::AbstractModelGrid(wxWindow* parent, long style) : AbstractGrid(parent, nullptr, nullptr, style) {
    init();
}

AbstractModelGrid::AbstractModelGrid(wxWindow* parent, GridAxis* columnAxis, long style)
    : AbstractGrid(parent, columnAxis, nullptr, style) {
    init();
}

AbstractModelGrid::~AbstractModelGrid() {
    if (Model* m = m_model.get()) disconnectModel(m);
}

void AbstractModelGrid::init() { deferredRefresh.connect(this, &AbstractModelGrid::onDeferredRefresh); }

// ---- binding ----------------------------------------------------------------------

void AbstractModelGrid::connectModel(Model* m) {
    m->dataChanged->connect([this](const ModelSelection& changed, const Model*) { onModelDataChanged(changed); },
                            this);
    m->rowsInserted->connect(
        [this](const ModelIndex& parent, int first, int last) { onRowsInserted(parent, first, last); }, this);
    m->rowsRemoved->connect(
        [this](const ModelIndex& parent, int first, int last) { onRowsRemoved(parent, first, last); }, this);
    m->sourceModelChanged->connect([this](Model* a, Model* b) { onSourceModelChanged(a, b); }, this);
    m->layoutChanged->connect([this] { onModelReset(); }, this);
}

void AbstractModelGrid::disconnectModel(Model* m) {
    m->dataChanged->disconnect(this);
    m->rowsInserted->disconnect(this);
    m->rowsRemoved->disconnect(this);
    m->sourceModelChanged->disconnect(this);
    m->layoutChanged->disconnect(this);
}

void AbstractModelGrid::setModel(Model* newModel) {
    // A destroyed model reads null but still counts as bound until replaced.
    if (newModel == m_model.get() && (newModel || !m_model.target())) return;
    GuardedPtr<AbstractGrid> self(this);
    if (Model* old = m_model.get()) disconnectModel(old);
    clearSelection();
    if (!self.get()) return;
    m_model = nullptr;
    setRowCountQuiet(0);
    m_model = newModel;
    onModelSet();
    if (GridHeader* header = columnHeader()) header->setModel(newModel);
    if (GridHeader* header = rowHeader()) header->setModel(newModel);
    if (newModel) connectModel(newModel);
    relayout();
    resetFromModel();
    modelChanged(newModel);
}

void AbstractModelGrid::detachModel() {
    GuardedPtr<AbstractGrid> self(this);
    clearSelection();
    if (!self.get()) return;
    if (GridHeader* header = columnHeader()) header->setModel(nullptr);
    if (GridHeader* header = rowHeader()) header->setModel(nullptr);
    if (Model* old = m_model.get()) disconnectModel(old);
    m_model = nullptr;
    setRowCount(0);
    refresh();
    modelChanged(nullptr);
}

void AbstractModelGrid::syncAxes() {
    Model* m = m_model.get();
    if (!m) return;
    setColumnCountQuiet(m->columnCount(vorn::rootIndex()));
    setRowCountQuiet(m->rowCount(vorn::rootIndex()));
}

void AbstractModelGrid::relayout() {
    syncAxes();
    AbstractGrid::relayout();
}

void AbstractModelGrid::resetFromModel() {
    Model* m = m_model.get();
    if (!m) return;
    setColumnCountQuiet(m->columnCount(vorn::rootIndex()));
    if (GridHeader* header = columnHeader()) header->setModel(m);
    fitAxes();
    relayout();
    onModelSet();
}

// ---- model signals ---------------------------------------------------------------

void AbstractModelGrid::scheduleDeferredRefresh() {
    if (m_refreshPending) return;
    m_refreshPending = true;
    if (App* app = App::instancePointer()) app->callAfter(deferredRefresh);
}

void AbstractModelGrid::onDeferredRefresh() {
    m_refreshPending = false;
    resetFromModel();
    revalidateSelection();
}

void AbstractModelGrid::repaintRowsFrom(const ModelIndex&, int first) {
    int firstVisible = 0, lastVisible = -1;
    visibleRows(firstVisible, lastVisible);
    if (first > lastVisible) return;
    ModelSelection rows;
    for (int r = std::max(first, firstVisible); r <= lastVisible; ++r) rows.add(ModelIndex(r, kWholeRow));
    if (!rows.isEmpty()) AbstractGrid::refreshCells(rows);
}

void AbstractModelGrid::onRowsInserted(const ModelIndex& parent, int first, int) {
    if (m_deferUpdates) {
        scheduleDeferredRefresh();
        return;
    }
    syncAxes();
    updateVirtualSize();
    repaintRowsFrom(parent, first);
    updateRootSelection();
}

void AbstractModelGrid::onRowsRemoved(const ModelIndex& parent, int first, int) {
    if (m_deferUpdates) {
        scheduleDeferredRefresh();
        return;
    }
    syncAxes();
    updateVirtualSize();
    // Rows that moved up into the view need painting as well as the ones gone.
    repaintRowsFrom(parent, first);
    updateRootSelection();
}

void AbstractModelGrid::onModelDataChanged(const ModelSelection& changed) {
    if (m_deferUpdates) {
        scheduleDeferredRefresh();
        return;
    }
    refreshCells(changed);
}

void AbstractModelGrid::onModelReset() {
    if (m_deferUpdates) {
        scheduleDeferredRefresh();
        return;
    }
    resetFromModel();
    revalidateSelection();
}

void AbstractModelGrid::refreshCells(const ModelSelection& changed) {
    GuardedPtr<AbstractGrid> self(this);
    AbstractGrid::refreshCells(changed);
    if (!self.get()) return;
    Model* m = m_model.get();
    if (!m_revalidateOnDataChange || !m) {
        updateRootSelection();
        return;
    }
    bool selectedVisible = false;
    for (const ModelIndex& index : m_selection)
        if (index.row() >= 0 && isCellVisible(index.row(), std::max(0, index.column()))) {
            selectedVisible = true;
            break;
        }
    const ModelSelection copy = withoutForeign(m_rootSelection, m->rootModel(), false);
    if (copy != m_rootSelection) {
        closeEditor(false);
        if (!self.get()) return;
        m_rootSelection = copy;
    }
    setSelection(m->mapSelectionFromRoot(copy));
    if (!self.get()) return;
    if (selectedVisible) scrollToCurrent();
}

void AbstractModelGrid::revalidateSelection() {
    Model* m = m_model.get();
    if (!m) {
        clearSelection();
        return;
    }
    const ModelSelection kept = withoutForeign(m_selection, m, false);
    if (kept.count() != m_selection.count())
        setSelection(kept);
    else
        updateRootSelection();
}

void AbstractModelGrid::updateRootSelection() {
    ModelSelection old = m_rootSelection;
    ModelSelection fresh;
    if (Model* m = m_model.get()) fresh = withoutForeign(m->mapSelectionToRoot(m_selection), m->rootModel(), false);
    m_rootSelection = fresh;
    if (fresh != old) rootSelectionChanged(fresh);
}

// ---- selection ----------------------------------------------------------------------

bool AbstractModelGrid::belongsTo(const Model* m, const ModelIndex& index) {
    if (!m) return false;
    const ModelIndex parent = index.row() >= 0 ? m->parent(index) : vorn::rootIndex();
    const int rows = m->rowCount(parent), columns = m->columnCount(parent);
    if (index.row() < -1 || index.row() >= rows) return false;
    if (index.column() < -1 || index.column() >= columns) return false;
    return index.row() >= 0 || index.column() >= 0;
}

namespace {

struct IndexKey {
    int row;
    int column;
    const void* node;
    bool operator==(const IndexKey&) const = default;
};

struct IndexKeyHash {
    std::size_t operator()(const IndexKey& k) const {
        return std::hash<long long>()((static_cast<long long>(k.row) << 32) ^ static_cast<unsigned>(k.column)) ^
               std::hash<const void*>()(k.node);
    }
};

IndexKey keyOf(const ModelIndex& index) { return {index.row(), index.column(), index.privateNode()}; }

}  // namespace

// Selections of many rows are common (select all): ModelSelection's own add
// searches the list, so the list is filtered in place instead of rebuilt.
ModelSelection AbstractModelGrid::withoutForeign(ModelSelection selection, const Model* m, bool dedupe) {
    std::vector<ModelIndex> stale;
    std::unordered_set<IndexKey, IndexKeyHash> seen;
    std::vector<ModelIndex> duplicates;
    for (const ModelIndex& index : selection) {
        if (!belongsTo(m, index))
            stale.push_back(index);
        else if (dedupe && !seen.insert(keyOf(index)).second)
            duplicates.push_back(index);
    }
    for (const ModelIndex& index : stale) selection.removeAll(index);
    for (const ModelIndex& index : duplicates) {
        if (selection.removeAll(index)) selection.add(index);
    }
    return selection;
}

ModelSelection AbstractModelGrid::normalised(const ModelSelection& selection, const Model* m) const {
    ModelSelection s = selection;
    const int unit = selectionUnit();
    const bool rows = unit == 1 || (unit == 3 && s.count() > 1);
    if (rows) s.toRowSelection();
    if (unit == 2) s.toColumnSelection();
    const ModelIndex anchor = s.anchor(), current = s.current();
    s = withoutForeign(std::move(s), m, rows || unit == 2);
    s.setRange(belongsTo(m, anchor) ? anchor : ModelIndex(), belongsTo(m, current) ? current : ModelIndex());
    return s;
}

void AbstractModelGrid::storeSelection(const ModelSelection& selection) {
    m_selection = selection;
    m_selectedRows.clear();
    m_selectedColumns.clear();
    m_selectedCells.clear();
    for (const ModelIndex& index : m_selection) {
        if (index.column() == -1)
            m_selectedRows.insert(index.row());
        else if (index.row() == -1)
            m_selectedColumns.insert(index.column());
        else
            m_selectedCells.insert((static_cast<long long>(index.row()) << 32) | static_cast<unsigned>(index.column()));
    }
}

ModelIndex AbstractModelGrid::unitIndex(const ModelIndex& index) const {
    ModelIndex adjusted = index;
    if (selectionUnit() == 1) adjusted.setColumn(-1);
    if (selectionUnit() == 2) adjusted = ModelIndex(-1, index.column());
    return adjusted;
}

void AbstractModelGrid::setSelection(const ModelSelection& requested) {
    Model* m = m_model.get();
    if (!m) return;
    ModelSelection sel = normalised(requested, m);
    if (sel == m_selection && sel.anchor() == m_selection.anchor() && sel.current() == m_selection.current()) return;
    GuardedPtr<AbstractGrid> self(this);
    const bool listChanged = sel != m_selection;
    storeSelection(sel);

    const ModelSelection root = withoutForeign(m->mapSelectionToRoot(m_selection), m->rootModel(), false);
    const bool rootChanged = root != m_rootSelection;
    if (rootChanged) {
        m_rootSelection = root;
        closeEditor(true);
        if (!self.get()) return;
    }
    if (wxWindow* open = editor()) {
        const ModelIndex follow = m->mapFromRoot(m_rootSelection.front());
        if (follow.isInvalid() || follow.row() < 0) {
            closeEditor(true);
            if (!self.get()) return;
        } else if (follow.row() != editRow() || (follow.column() != -1 && follow.column() != editColumn())) {
            const wxRect before = open->GetRect();
            setEditor(open, follow.row(), follow.column() != -1 ? follow.column() : editColumn(), false);
            if (!self.get()) return;
            if (editor() == open) {
                const wxRect after = open->GetRect();
                if (after.GetPosition() != before.GetPosition()) {
                    int x = 0, y = 0;
                    scrollPosition(x, y);
                    scrollTo(x + after.x - before.x, y + after.y - before.y);
                }
            }
        }
    }
    if (listChanged) {
        ModelSelection copy = m_selection;
        selectionChanged(copy);
        if (!self.get()) return;
    }
    if (rootChanged) {
        ModelSelection copy = m_rootSelection;
        rootSelectionChanged(copy);
        if (!self.get()) return;
    }
    refresh();
    if (!m_selection.contains(m_anchorIndex)) m_anchorIndex = m_selection.isEmpty() ? ModelIndex() : m_selection.anchor();
    if (m_selection.isEmpty())
        m_lastClickedIndex = ModelIndex();
    else if (!m_selection.contains(m_lastClickedIndex))
        m_lastClickedIndex = m_selection.anchor();
}

void AbstractModelGrid::setRootSelection(const ModelSelection& requested) {
    GuardedPtr<AbstractGrid> self(this);
    closeEditor(true);
    if (!self.get()) return;
    Model* m = m_model.get();
    m_rootSelection = normalised(requested, m ? m->rootModel() : nullptr);
    refreshRegion(m_selection);
    storeSelection(m ? normalised(m->mapSelectionFromRoot(m_rootSelection), m) : ModelSelection());
    refreshRegion(m_selection);
    ModelSelection copy = m_selection;
    selectionChanged(copy);
    if (!self.get()) return;
    ModelSelection rootCopy = m_rootSelection;
    rootSelectionChanged(rootCopy);
    if (!self.get()) return;
    refresh();
}

void AbstractModelGrid::setSelectionFrom(const ModelSelection& selection, Model* from) {
    Model* m = m_model.get();
    if (!m) return;
    setSelection(m->mapSelectionFromModel(from, selection));
}

ModelSelection AbstractModelGrid::selectionIn(Model* other) {
    Model* m = m_model.get();
    if (!m) return ModelSelection();
    return m->mapSelectionToModel(m_selection, other);
}

void AbstractModelGrid::clearSelection() {
    GuardedPtr<AbstractGrid> self(this);
    closeEditor(true);
    if (!self.get()) return;
    if (!m_selection.isEmpty()) {
        if (m_model.get()) {
            setSelection(ModelSelection());
            if (!self.get()) return;
        } else {
            // The model is gone: nothing maps any more, the lists just empty.
            storeSelection(ModelSelection());
            m_rootSelection.clear();
            refresh();
        }
    }
    m_anchorIndex = ModelIndex();
    m_lastClickedIndex = ModelIndex();
    m_clickSelectPending = false;
}

void AbstractModelGrid::setSelectionUnit(int unit) {
    clearSelection();
    AbstractGrid::setSelectionUnit(unit);
}

bool AbstractModelGrid::isSelected(int row, int column) {
    if (m_selection.isEmpty()) return false;
    return m_selectedRows.count(row) || m_selectedColumns.count(column) ||
           m_selectedCells.count((static_cast<long long>(row) << 32) | static_cast<unsigned>(column));
}

int AbstractModelGrid::currentRow() {
    const ModelIndex first = m_selection.front();
    return first.row();
}

bool AbstractModelGrid::moveCurrent(int dx, int dy) {
    Model* m = m_model.get();
    if (!m) return false;
    if (!m_selection.isEmpty()) {
        ModelSelection moved = m_selection;
        if (m_collapseSelectionOnMove) {
            ModelSelection single;
            single.setCurrent(moved.current().isInvalid() ? moved.front() : moved.current());
            moved = single;
        }
        if (!moved.offset(m, dx, dy)) return false;
        GuardedPtr<AbstractGrid> self(this);
        setSelection(moved);
        if (!self.get()) return true;
        scrollToIndex(m_selection.front());
        return true;
    }
    const int rows = m->rowCount(vorn::rootIndex());
    if (rows <= 0) return false;
    ModelSelection single;
    single.setCurrent(m->index(dy > 0 ? 0 : rows - 1, 0, vorn::rootIndex()));
    GuardedPtr<AbstractGrid> self(this);
    setSelection(single);
    if (self.get()) scrollToCurrent();
    return true;
}

void AbstractModelGrid::extendSelection(int dx, int dy) {
    Model* m = m_model.get();
    if (!m || m_selection.isEmpty()) return;
    ModelIndex anchor = m_selection.anchor().isInvalid() ? m_selection.front() : m_selection.anchor();
    ModelIndex current = m_selection.current().isInvalid() ? anchor : m_selection.current();
    if (!offsetIndex(m, current, dx, dy)) return;
    ModelSelection range;
    range.selectRange(anchor, current, m);
    GuardedPtr<AbstractGrid> self(this);
    setSelection(range);
    if (self.get()) scrollToIndex(current);
}

bool AbstractModelGrid::anySelectedCellVisible() {
    for (const ModelIndex& index : m_selection) {
        const wxRect rect = visibleCellRect(std::max(index.row(), 0), std::max(index.column(), 0));
        if (rect.width > 0 && rect.height > 0) return true;
    }
    return false;
}

void AbstractModelGrid::scrollToCurrent() {
    if (!m_selection.isEmpty()) scrollToIndex(m_selection.front());
}

void AbstractModelGrid::scrollToIndex(const ModelIndex& index) {
    if (index.row() < 0 && index.column() < 0) return;
    ensureVisible(std::max(0, index.row()), std::max(0, index.column()));
}

void AbstractModelGrid::scrollToRootIndex(const ModelIndex& index) { scrollToIndex(fromRoot(index)); }

void AbstractModelGrid::scrollToRootSelection(const ModelSelection& selection) {
    if (!selection.isEmpty()) scrollToRootIndex(selection.front());
}

bool AbstractModelGrid::deleteSelection() {
    Model* m = m_model.get();
    return m && !m_selection.isEmpty() && m->removeRows(m_selection);
}

// ---- cells ----------------------------------------------------------------------------

ModelIndex AbstractModelGrid::index(int row, int column) {
    Model* m = m_model.get();
    return m ? m->index(row, column, vorn::rootIndex()) : ModelIndex();
}

ModelIndex AbstractModelGrid::rootIndex(int row, int column) { return toRoot(index(row, column)); }

ModelIndex AbstractModelGrid::fromRoot(const ModelIndex& i) {
    Model* m = m_model.get();
    return m ? m->mapFromRoot(i) : ModelIndex();
}

ModelIndex AbstractModelGrid::toRoot(const ModelIndex& i) {
    Model* m = m_model.get();
    return m ? m->mapToRoot(i) : ModelIndex();
}

ModelIndex AbstractModelGrid::indexAtPoint(int x, int y) {
    int row = -1, column = -1;
    hitTest(x, y, &row, &column);
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return ModelIndex();
    return index(row, column);
}

ModelIndex AbstractModelGrid::indexAtClientPoint(int x, int y) {
    int sx = 0, sy = 0;
    scrollPosition(sx, sy);
    return indexAtPoint(x + sx, y + sy);
}

String AbstractModelGrid::cellText(int row, int column) {
    Model* m = m_model.get();
    return m ? m->text(index(row, column), DisplayRole) : String();
}

String AbstractModelGrid::cellToolTip(int row, int column) {
    Model* m = m_model.get();
    return m ? m->text(index(row, column), ToolTipRole) : String();
}

int AbstractModelGrid::columnSpan(int row, int column) {
    Model* m = m_model.get();
    return m ? m->columnSpan(index(row, column)) : 0;
}

int AbstractModelGrid::rowSpan(int row, int column) {
    Model* m = m_model.get();
    return m ? m->rowSpan(index(row, column)) : 0;
}

int AbstractModelGrid::cellState(int row, int column) {
    int state = AbstractGrid::cellState(row, column);
    Model* m = m_model.get();
    if (!m) return state;
    const ModelIndex i = index(row, column);
    const uint32_t flags = m->flags(i);
    if (flags & ItemCheckable) {
        state |= kCellCheckable;
        const Variant check = m->data(i, CheckStateRole);
        const int64_t value = check.type() == Variant::Bool ? (check.toBool() ? 1 : 0) : check.toInt64();
        if (value == 1)
            state |= kCellChecked;
        else if (value == 2)
            state |= kCellPartlyChecked;
    }
    if (flags & ItemDisabled) state |= kCellDisabled;
    if (isSelected(row, column)) state |= kCellSelected;
    return state;
}

void AbstractModelGrid::cellColours(GridCellRenderInfo& info, wxColour* background, wxColour* text) {
    AbstractGrid::cellColours(info, background, text);
    Model* m = m_model.get();
    if (!m || (info.flags & kCellSelected)) return;
    const ModelIndex i = index(info.row, info.column);
    const bool mixDisabled = !IsThisEnabled() && greyingApplies();
    uint32_t packed = 0;
    if (background && m->colour(i, BackgroundColourRole, packed)) {
        const wxColour c = toWxColour(unpackRgba(packed));
        *background = mixDisabled ? halfMix(c, toWxColour(m_greyedColour)) : wxColour(c.Red(), c.Green(), c.Blue());
    }
    if (text && m->colour(i, TextColourRole, packed)) {
        const wxColour c = toWxColour(unpackRgba(packed));
        *text = mixDisabled ? halfMix(c, toWxColour(m_greyedTextColour)) : wxColour(c.Red(), c.Green(), c.Blue());
    }
}

bool AbstractModelGrid::isCurrentToggleable() {
    Model* m = m_model.get();
    if (!m || m_selection.count() != 1) return false;
    ModelIndex i = m_selection.front();
    if (i.column() == -1) i = m->index(i.row(), 0, vorn::rootIndex());
    const uint32_t flags = m->flags(i);
    return (flags & ItemCheckable) && (flags & ItemEditable);
}

// ---- check boxes, drags and drops ----------------------------------------------------------

void AbstractModelGrid::toggleCheck(const ModelIndex& requested) {
    Model* m = m_model.get();
    if (!m) return;
    ModelIndex i = requested;
    if (i.column() == -1 && i.row() >= 0) i = m->index(i.row(), 0, vorn::rootIndex());
    const uint32_t flags = m->flags(i);
    if (!(flags & ItemCheckable) || (flags & ItemCheckFixed)) return;
    const Variant current = m->data(i, CheckStateRole);
    const bool now = current.type() == Variant::Bool ? current.toBool() : current.toInt64() != 0;
    GuardedPtr<AbstractGrid> self(this);
    if (m->setData(i, CheckStateRole, Variant(!now)) && self.get()) checkToggled(i, !now);
}

void AbstractModelGrid::beginDrag(GridCellEvent& event) {
    m_pressedIndex = ModelIndex();
    dragStarted(event);
}

void AbstractModelGrid::setDropIndicator(const ModelIndex& i, bool above) {
    m_dropBetweenIndex = i;
    m_dropAbove = above;
    refresh();
}

void AbstractModelGrid::setDropTarget(const ModelIndex& i) {
    m_dropOntoIndex = i;
    refresh();
}

void AbstractModelGrid::clearDropIndicators() {
    m_dropBetweenIndex = ModelIndex();
    m_dropOntoIndex = ModelIndex();
    refresh();
}

void AbstractModelGrid::paintOverlay(wxDC& dc, const wxRect&) {
    const bool between = !m_dropBetweenIndex.isInvalid();
    if (!between && m_dropOntoIndex.isInvalid()) return;
    const ModelIndex& target = between ? m_dropBetweenIndex : m_dropOntoIndex;
    if (target.row() < 0 || target.row() >= rowCount() || columnCount() <= 0) return;
    wxRect rect;
    if (target.column() == -1) {
        rect = cellRect(target.row(), 0).Union(cellRect(target.row(), columnCount() - 1));
    } else {
        rect = cellRect(target.row(), target.column());
    }
    if (target.column() <= 0) {
        const int right = rect.GetRight();
        const wxRect content = contentRect(cellRect(target.row(), 0), index(target.row(), 0));
        rect.x = content.x;
        rect.SetRight(right);
    }
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(themeColour(13), 3, wxPENSTYLE_SOLID));
    if (!between) {
        dc.DrawRectangle(rect.x, rect.y, rect.width, rect.height + 1);
        return;
    }
    const int y = m_dropAbove ? rect.y : rect.GetBottom();
    dc.DrawLine(rect.x, y, rect.GetRight(), y);
}

// ---- editing -----------------------------------------------------------------------------

void AbstractModelGrid::beginEditCurrent(int how) {
    if (m_selection.isEmpty()) return;
    const ModelIndex first = m_selection.front();
    if (first.row() < 0) return;
    beginEdit(first.row(), std::max(0, first.column()), how);
}

// ---- ModelGridAuto -------------------------------------------------------------------------

ModelGridAuto::ModelGridAuto(wxWindow* parent, long style)
    : AbstractModelGrid(parent, new GridAxisAutoVariable(), style) {
    applyRendererRowHeight();
    setShowToolTips(true);
    setEllipsize(true);
}

}  // namespace vorn::gui::wx
