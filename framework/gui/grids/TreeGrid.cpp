/*
 * Shows a hierarchy as grid rows by passing the source model through a tree proxy and, if one is
 * set, a second proxy on top. View indexes name grid rows and tree indexes name rows of the tree
 * proxy; toTree leads from the first to the second, and mapToSource on to the source model.
 * Presses and calls change the expansion in the tree proxy, then scroll and announce. Outside
 * handlers may destroy the grid during these steps, so a guarded pointer is tested before members
 * are used again. Painting, hit testing and editing share the same geometry helpers.
 */
#include "framework/gui/grids/TreeGrid.h"

#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/ListViewComboPopup.h"
#include "framework/gui/grids/ModelTraitsRenderer.h"

#include <wx/renderer.h>

#include <algorithm>

namespace vorn::gui::wx {

// ---- AbstractTreeGrid -------------------------------------------------------------

AbstractTreeGrid::AbstractTreeGrid(wxWindow* parent, long style) : AbstractModelGrid(parent, style) { init(); }

AbstractTreeGrid::AbstractTreeGrid(wxWindow* parent, GridAxis* columnAxis, long style)
    : AbstractModelGrid(parent, columnAxis, style) {
    init();
}

AbstractTreeGrid::~AbstractTreeGrid() {
    // The grid lets go of the proxies before they go.
    AbstractModelGrid::setModel(nullptr);
}

void AbstractTreeGrid::init() {
    // setModel and onExpandedChanged use the proxy and the signal without a null test, so both
    // exist before the rest is set up.
    m_tree = std::make_unique<ModelProxyTree>();
    expandedChanged = std::make_shared<Signal<const ModelIndex&, bool>>();
    applyRendererRowHeight();
    applyExplorerTheme(this);
    updateTreeMetrics(dpiScalePercent(this));
}

void AbstractTreeGrid::updateTreeMetrics(int scalePercent) {
    const int percent = scalePercent > 0 ? scalePercent : 100;
    // The native glyph can be measured only at the window's own scale. For another scale, or when
    // no size comes back, a square of 10 pixels is scaled in whole numbers: 10 at 100 percent, 12
    // at 125.
    wxSize glyph = percent == dpiScalePercent(this) ? treeExpanderSize(this) : wxSize();
    if (glyph.x <= 0 || glyph.y <= 0) glyph = wxSize(10 * percent / 100, 10 * percent / 100);
    m_glyphWidth = glyph.x;
    m_glyphHeight = glyph.y;
    // Scaling starts from the unscaled members each time, so repeated calls do not compound.
    m_indentStepPx = detail::scaleByPercent(percent, m_indentStep);
    m_glyphMarginPx = detail::scaleByPercent(percent, m_glyphMargin);
    m_textMarginPx = detail::scaleByPercent(percent, m_textMargin);
    m_hitMarginPx = detail::scaleByPercent(percent, 3);
    refresh();
}

Model* AbstractTreeGrid::viewModel() const {
    // A stacked proxy that has been deleted reads as null, and the tree proxy takes its place.
    if (Model* proxy = m_viewProxy.get()) return proxy;
    return m_tree.get();
}

void AbstractTreeGrid::setModel(Model* source) {
    // The grid shows the tree proxy whatever the source, so the model grid
    // sees no new model: a selection of the old rows would stay on the new
    // ones unannounced, and what follows the selection (a description)
    // would go on showing the old row.
    if (source != m_tree->sourceModel()) {
        // Clearing the selection can run handlers that delete the grid.
        GuardedPtr<AbstractGrid> self(this);
        clearSelection();
        if (!self.get()) return;
    }
    m_tree->setSourceModel(source);
    applyModels();
}

void AbstractTreeGrid::setViewModel(ModelProxy* proxy) {
    // The proxy gets its source before the grid is given the proxy, so the grid does not read it
    // while it is still unconnected.
    if (proxy) proxy->setSourceModel(m_tree.get());
    m_viewProxy = proxy;
    applyModels();
}

void AbstractTreeGrid::applyModels() {
    AbstractModelGrid::setModel(viewModel());
    // When only the source below the tree proxy changed, the grid was just handed the model it
    // already had; this notice makes it read the rows again.
    m_tree->notifyAllChanged();
}

ModelIndex AbstractTreeGrid::toTree(const ModelIndex& viewIndex) const {
    Model* view = viewModel();
    if (view == m_tree.get()) return viewIndex;
    // A stacked proxy may sort or leave out rows, so its row numbers cannot be used on the tree
    // proxy. Callers test the result for a negative row.
    return view->mapToModel(viewIndex, m_tree.get());
}

// ---- expansion ------------------------------------------------------------------

void AbstractTreeGrid::toggleExpanded(const ModelIndex& treeIndex) {
    if (treeIndex.row() < 0) return;
    // Expansion is kept on column 0, so an index from another column of the row is moved there
    // first.
    const ModelIndex item(treeIndex.row(), 0);
    GuardedPtr<AbstractGrid> self(this);
    // The state is compared before and after, so an item that cannot open causes no scrolling and
    // no announcement.
    const bool before = m_tree->probe(item);
    m_tree->toggleExpanded(item);
    if (!self.get()) return;
    const bool after = m_tree->probe(item);
    if (before == after) return;  // no children: nothing to toggle
    if (after) revealChildren(item);
    if (self.get()) onExpandedChanged(item, after);
}

void AbstractTreeGrid::setExpanded(const ModelIndex& viewIndex, bool expand) {
    const ModelIndex treeIndex = toTree(viewIndex);
    if (treeIndex.row() < 0) return;
    const ModelIndex item(treeIndex.row(), 0);
    GuardedPtr<AbstractGrid> self(this);
    const bool changed = expand ? m_tree->expand(item) : m_tree->collapse(item);
    if (!changed || !self.get()) return;
    if (expand) {
        // expand leaves announcing to its caller.
        m_tree->notifyAllChanged();
        if (!self.get()) return;
        revealChildren(item);
    }
    if (self.get()) onExpandedChanged(item, expand);
}

void AbstractTreeGrid::setExpandedRow(int row, bool expand) {
    Model* view = viewModel();
    setExpanded(view->index(row, 0, vorn::rootIndex()), expand);
}

bool AbstractTreeGrid::isExpandedRow(int row) { return isExpanded(viewModel()->index(row, 0, vorn::rootIndex())); }

bool AbstractTreeGrid::isExpanded(const ModelIndex& viewIndex) {
    const ModelIndex treeIndex = toTree(viewIndex);
    return treeIndex.row() >= 0 && m_tree->probe(ModelIndex(treeIndex.row(), 0));
}

void AbstractTreeGrid::setRootExpanded(const ModelIndex& rootIndex, bool expand) {
    // An item has a row in the tree proxy only while its ancestors are open, so they are opened
    // before it is looked up.
    m_tree->reveal(rootIndex);
    const ModelIndex treeIndex = m_tree->mapFromRoot(rootIndex);
    if (treeIndex.isInvalid()) return;
    Model* view = viewModel();
    // setExpanded expects a view index and maps it down again, hence the way up through a stacked
    // proxy.
    setExpanded(view == m_tree.get() ? treeIndex : view->mapFromModel(m_tree.get(), treeIndex), expand);
}

bool AbstractTreeGrid::isRootExpanded(const ModelIndex& rootIndex) {
    // Asking does not open ancestors, unlike setRootExpanded; an item without a row answers false.
    const ModelIndex treeIndex = m_tree->mapFromRoot(rootIndex);
    return treeIndex.row() >= 0 && m_tree->probe(ModelIndex(treeIndex.row(), 0));
}

int AbstractTreeGrid::depth(const ModelIndex& viewIndex) {
    if (viewIndex.column() != 0 && viewIndex.column() != -1) return 0;
    const ModelIndex treeIndex = toTree(viewIndex);
    if (treeIndex.row() < 0) return 0;
    return m_tree->indentLevel(ModelIndex(treeIndex.row(), 0));
}

void AbstractTreeGrid::setAllExpanded(bool expand) {
    GuardedPtr<AbstractGrid> self(this);
    m_bulk = true;
    m_tree->expandAll(expand);
    // If the grid is gone, m_bulk went with it and must not be written.
    if (!self.get()) return;
    m_bulk = false;
    // This one refresh stands in for the notices that onModelDataChanged dropped. Unlike a single
    // expansion, the bulk change scrolls nothing and does not raise expandedChanged.
    refreshCells(ModelSelection());
}

void AbstractTreeGrid::onModelDataChanged(const ModelSelection& changed) {
    if (!m_bulk) AbstractModelGrid::onModelDataChanged(changed);
}

void AbstractTreeGrid::revealChildren(const ModelIndex& treeIndex) {
    Model* source = m_tree->sourceModel();
    if (!source) return;
    const ModelIndex item = m_tree->mapToSource(treeIndex);
    const int children = source->rowCount(item);
    if (children <= 0) return;
    Model* view = viewModel();
    auto viewRow = [&](const ModelIndex& treeItem) {
        return view == m_tree.get() ? treeItem.row() : view->mapFromModel(m_tree.get(), treeItem).row();
    };
    // Both rows are looked up in the view, since a stacked proxy may have moved them or hidden the
    // last child; a negative row is skipped below.
    const int lastChild = viewRow(m_tree->mapFromSource(source->index(children - 1, 0, item)));
    const int self = viewRow(treeIndex);
    freeze(true);
    // The item comes second so that it wins when not everything fits. With ten rows in view, an
    // item at row 5 with 30 closed children first scrolls to row 35 and then back until row 5
    // shows. The freeze keeps the intermediate position off the screen.
    if (lastChild >= 0) ensureVisible(lastChild, 0);
    if (self >= 0) ensureVisible(self, 0);
    freeze(false);
}

void AbstractTreeGrid::onExpandedChanged(const ModelIndex& treeIndex, bool expanded) {
    if (!expandedChanged->hasLiveSlots()) return;
    (*expandedChanged)(m_tree->mapToSource(treeIndex), expanded);
}

// ---- geometry -------------------------------------------------------------------

wxRect AbstractTreeGrid::contentRect(const wxRect& rect, const ModelIndex& index) {
    if (index.column() != 0 && index.column() != -1) return rect;
    // At depth 2 with a step of 10, a cell at x 100 and 80 wide becomes x 120 and 60 wide. In a
    // narrow column the width can fall to zero or below, so callers test it before placing a
    // glyph.
    const int shift = m_indentStepPx * depth(index);
    return wxRect(rect.x + shift, rect.y, rect.width - shift, rect.height);
}

wxRect AbstractTreeGrid::glyphIn(const wxRect& content) const {
    // The glyph is centred, 5 pixels down for a height of 10 in a row of 20; one taller than the
    // row starts at its top.
    return wxRect(content.x + m_glyphMarginPx, content.y + std::max(0, (content.height - m_glyphHeight) / 2),
                  m_glyphWidth, m_glyphHeight);
}

wxRect AbstractTreeGrid::textIn(const wxRect& content, const wxRect& glyph) const {
    // The margin is counted from the glyph's last pixel, hence the 1 taken off. With content at x
    // 20, a margin of 3 on both sides and a glyph 10 wide, the glyph covers 23 to 32, the shift is
    // 15 and the text starts at 35.
    const int shift = glyph.x + glyph.width + m_textMarginPx - content.x - 1;
    return wxRect(content.x + shift, content.y, std::max(0, content.width - shift), content.height);
}

wxRect AbstractTreeGrid::expanderRect(int row) {
    return glyphIn(contentRect(cellRect(row, 0), index(row, 0)));
}

wxRect AbstractTreeGrid::textRect(int row, int column) {
    const wxRect cell = cellRect(row, column);
    if (column != 0 || !model()) return cell;
    const wxRect content = contentRect(cell, index(row, 0));
    // The indentation has used up the column: the text keeps its place and height but has no
    // width.
    if (content.width <= 0) return wxRect(content.x, content.y, 0, content.height);
    return textIn(content, glyphIn(content));
}

wxRect AbstractTreeGrid::editorRect(GridCellRenderInfo& info) {
    if (info.column == 0 && model()) {
        // The cell arrives in window coordinates; the text area keeps its
        // offset from the cell.
        const wxRect cell = cellRect(info.row, 0);
        const wxRect text = textRect(info.row, 0);
        GridCellRenderInfo inner = info;
        // With the cell at 0 and its text at 35, a cell that arrives at x 12 puts the editor at
        // 47, so it covers the text and leaves the glyph visible.
        inner.cellRect = wxRect(info.cellRect.x + text.x - cell.x, info.cellRect.y, text.width, info.cellRect.height);
        inner.contentRect = inner.cellRect;
        return AbstractModelGrid::editorRect(inner);
    }
    return AbstractModelGrid::editorRect(info);
}

// ---- painting -------------------------------------------------------------------

void AbstractTreeGrid::fillIndent(GridCellRenderInfo& info, const wxRect& rect) {
    wxDC& dc = *info.dc;
    dc.SetBrush(wxBrush(info.backgroundColour));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
}

void AbstractTreeGrid::drawExpander(GridCellRenderInfo& info, const wxRect& rect, bool expanded) {
    drawTreeExpander(this, *info.dc, rect, expanded ? int(wxCONTROL_EXPANDED) : 0);
}

void AbstractTreeGrid::drawCell(GridCellRenderInfo& info) {
    if (info.column != 0 || !model()) {
        AbstractModelGrid::drawCell(info);
        return;
    }
    // The cell is copied because info.cellRect is narrowed to the text further down, while the
    // strip left of the text is measured from the full cell.
    const wxRect cell = info.cellRect;
    const wxRect content = contentRect(cell, index(info.row, 0));
    wxRect text(content.x, content.y, 0, content.height);
    if (content.width > 0) {
        const wxRect glyph = glyphIn(content);
        text = textIn(content, glyph);
        // The colours are settled before the base class draws, so that the strip under the
        // indentation and glyph gets the same background as the text.
        cellColours(info, &info.backgroundColour, &info.textColour);
        const ModelIndex treeIndex = toTree(index(info.row, 0));
        const ModelIndex item(treeIndex.row(), 0);
        const bool hasExpander = treeIndex.row() >= 0 && m_tree->hasChildren(item);
        const bool expanded = hasExpander && m_tree->probe(item);
        if (expanded) info.flags |= kCellExpanded;
        const wxRect decoration(cell.x, cell.y, text.x - cell.x, cell.height);
        if (decoration.width > 0) {
            // The strip includes the glyph's place, so it has to be filled before the expander is
            // drawn.
            fillIndent(info, decoration);
            if (hasExpander) drawExpander(info, glyph, expanded);
        }
    }
    // The base class draws an ordinary cell, only in the smaller rectangle; the narrowed values
    // stay in info after the return.
    info.cellRect = text;
    info.contentRect = text;
    if (text.width > 0) AbstractModelGrid::drawCell(info);
}

// ---- input ----------------------------------------------------------------------

void AbstractTreeGrid::onCellMouseDown(GridCellEvent& event) {
    GuardedPtr<AbstractGrid> self(this);
    AbstractModelGrid::onCellMouseDown(event);
    // The base class goes first, and its handlers may delete the grid, drop the model or remove
    // rows, so the event's row is checked again before use.
    if (!self.get() || !model() || event.column != 0 || event.row < 0 || event.row >= rowCount()) return;
    // LeftDown is true for a plain press only; a double click goes through onCellDoubleClick.
    if (!event.event || !event.event->LeftDown()) return;
    const wxRect content = contentRect(cellRect(event.row, 0), index(event.row, 0));
    if (content.width <= 0) return;
    wxRect hit = glyphIn(content);
    // The margin around the glyph makes it easier to hit than its drawn size.
    hit.Inflate(m_hitMarginPx);
    if (hit.Contains(event.x, event.y)) toggleExpanded(toTree(index(event.row, 0)));
}

void AbstractTreeGrid::onCellDoubleClick(GridCellEvent& event) {
    GuardedPtr<AbstractGrid> self(this);
    // A double click handler may put another model in the grid. The row number would then name an
    // unrelated item, so the toggle is skipped.
    Model* before = model();
    AbstractModelGrid::onCellDoubleClick(event);
    if (!self.get() || !before || model() != before || !m_toggleOnDoubleClick) return;
    if (event.row < 0 || event.row >= rowCount()) return;
    toggleExpanded(toTree(index(event.row, 0)));
}

// ---- scrolling ------------------------------------------------------------------

void AbstractTreeGrid::scrollToRootIndex(const ModelIndex& index) {
    // A row inside a closed branch does not exist for the grid, so it is opened before the base
    // class looks for it.
    m_tree->reveal(index);
    AbstractModelGrid::scrollToRootIndex(index);
}

void AbstractTreeGrid::scrollToRootSelection(const ModelSelection& selection) {
    // Opening one branch shifts the rows below it, so every item is revealed before the base class
    // turns the selection into rows.
    for (const ModelIndex& index : selection) m_tree->reveal(index);
    AbstractModelGrid::scrollToRootSelection(selection);
}

// ---- ready-made forms -----------------------------------------------------------

TreeGridAuto::TreeGridAuto(wxWindow* parent)
    : AbstractTreeGrid(parent, new GridAxisAutoVariable(), wxVSCROLL | wxHSCROLL | wxBORDER_THEME) {
    setShowToolTips(true);
    setEllipsize(true);
}

StandardItemGrid::StandardItemGrid(wxWindow* parent)
    : AbstractModelGrid(parent, new GridAxisAutoVariable(), wxVSCROLL | wxHSCROLL | wxBORDER_THEME),
      m_items(std::make_unique<StandardItemModel>()),
      m_sort(std::make_unique<ModelProxySort>()) {
    applyRendererRowHeight();
    setEllipsize(true);
    m_sort->notifyAllChanged();
    // The chain is joined from the bottom up: items under the sort proxy, then the proxy under the
    // grid. The renderer is made from the item model, not from the proxy.
    m_sort->setSourceModel(m_items.get());
    setModel(m_sort.get());
    auto renderer = createTraitsRenderer(m_items.get());
    setDefaultRenderer(renderer.get(), true);
}

// Both models are members and are destroyed before the base class destructor runs, so the grid has
// to let go of them here.
StandardItemGrid::~StandardItemGrid() { setModel(nullptr); }

void StandardItemGrid::append(const StandardModelItemPtr& item) {
    // The count before the insertion is the new item's row: with three items it is 3. The item is
    // stored before it is announced, so listeners can already read it.
    const int row = m_items->count();
    m_items->items.push_back(item);
    m_items->rowsInserted(vorn::rootIndex(), row, row);
    m_items->notifyAllChanged();
}

StandardModelItemPtr StandardItemGrid::itemAtRow(int row) {
    // The row is mapped back through the sort proxy, because the grid's order may differ from the
    // order in which items were added.
    const ModelIndex root = toRoot(index(row, -1));
    if (root.row() < 0) return StandardModelItemPtr();
    return m_items->itemAt(root.row());
}

void StandardItemGrid::detachModel() {
    // The selection is cleared while its rows still exist.
    clearSelection();
    if (m_items->count() == 0) return;
    // The last row is taken before the list is emptied, since the notice needs the old range: five
    // items give 0 to 4. An empty list has no such range and returned above. The models stay
    // connected, so append works afterwards.
    const int last = m_items->count() - 1;
    m_items->items.clear();
    m_items->rowsRemoved(vorn::rootIndex(), 0, last);
    m_items->notifyAllChanged();
}

}  // namespace vorn::gui::wx
