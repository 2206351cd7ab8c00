/*
 * Puts up to two proxies between a list model and the tree grid. Tool events, enableSort,
 * setFolded and setSource end in setMode, the one place that links source, sort proxy, fold proxy
 * and grid. The selection is carried across in terms of the source model, because proxy indexes
 * change with the chain. Without a source, a mode is just stored.
 */
#include "framework/gui/grids/FoldingListView.h"

#include "framework/core/Model.h"
#include "framework/core/ModelSelection.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/gui/shell/App.h"

#include <wx/sizer.h>
#include <wx/toolbar.h>

namespace vorn::gui::wx {

int FoldingListView::defaultSortOrder = 1;

FoldingListView::FoldingListView(wxWindow* parent, long style) : Panel(parent, "vornpanel", style) {
    m_grid = new TreeGrid(this, wxVSCROLL | wxHSCROLL | wxBORDER_NONE | wxTAB_TRAVERSAL);
    m_grid->setStretchColumn(-2);
    m_grid->setAutoRowHeight(true);
    // Ready to sort ascending by the first column once it has a source.
    m_sortProxy.setSort(0, SortAscending);
    m_sortProxy.notifyAllChanged();
    layoutView();
    // The tool bar's check tools (and any menu command of the view) switch
    // the modes.
    Bind(wxEVT_TOOL, [this](wxCommandEvent& event) {
        // Skipping lets the event travel on, so a parent's handler for the same command still
        // runs.
        event.Skip();
        applyTools();
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_grid->SetFocus(); });
}

FoldingListView::~FoldingListView() {
    // The grid goes with the window tree; it must not show the proxies once
    // they are gone.
    m_grid->setModel(nullptr);
}

void FoldingListView::layoutView() {
    // The old sizer lets go of its windows before the new one takes them.
    SetSizer(nullptr);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (m_toolBar) {
        sizer->Add(m_toolBar, 0, wxEXPAND | wxBOTTOM, 5);
        if (App::hasColourTheme()) {
            m_toolBar->SetBackgroundColour(themeColour(15));
            m_toolBar->SetForegroundColour(themeColour(18));
        }
    }
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, 0);
    SetSizer(sizer);
    sizer->SetSizeHints(this);
    Layout();
}

void FoldingListView::setToolBar(wxToolBar* toolBar) {
    m_toolBar = toolBar;
    layoutView();
}

void FoldingListView::setSource(Model* model) {
    m_source = model;
    m_shown = model;
    applyTools();
}

bool FoldingListView::isToolOn(ToolId id) const {
    if (!m_toolBar || !m_toolBar->FindById(id)) return false;
    return m_toolBar->GetToolState(id);
}

// With a tool bar its tools win over the stored modes, and a missing tool counts as off: a bar
// with just the sort tool turns folding off here, even after setFolded(true).
void FoldingListView::applyTools() {
    if (m_toolBar)
        setMode(isToolOn(ToolSort) ? 1 : 0, isToolOn(ToolFold));
    else
        setMode(m_sortOrder, m_folded);
}

void FoldingListView::enableSort() { setMode(defaultSortOrder, m_folded); }

void FoldingListView::setFolded(bool fold) { setMode(m_sortOrder, fold); }

void FoldingListView::setMode(int order, bool fold) {
    if (!m_source) {
        // Remembered for the next source.
        m_sortOrder = order;
        m_folded = fold;
        return;
    }
    // Copied, as rootSelection returns a reference and setModel below may change what it refers
    // to.
    const ModelSelection kept = m_grid->rootSelection();
    Model* source = m_source.get();
    // Order 1 with fold shows m_foldProxy over m_sortProxy over the source; order 0 without fold
    // detaches both proxies and shows the source itself.
    if (order != 0) {
        m_sortProxy.setSourceModel(source);
        m_sortProxy.setSort(0, static_cast<ModelSortMode>(order));
        if (fold) {
            m_foldProxy.setSourceModel(&m_sortProxy);
            m_shown = &m_foldProxy;
        } else {
            m_foldProxy.setSourceModel(nullptr);
            m_shown = &m_sortProxy;
        }
    } else {
        m_sortProxy.setSourceModel(nullptr);
        if (fold) {
            m_foldProxy.setSourceModel(source);
            m_shown = &m_foldProxy;
        } else {
            m_foldProxy.setSourceModel(nullptr);
            m_shown = source;
        }
    }
    m_grid->setModel(m_shown.get());
    // The grid has its model by now even if the modes are unchanged, which is how a new source
    // gets shown.
    if (order == m_sortOrder && fold == m_folded) return;
    restoreSelection(kept);
    // Each member is updated before its signal, so a listener reads the new value. When both modes
    // change, folded() still gives the old one during the ToolSort signal.
    if (order != m_sortOrder) {
        m_sortOrder = order;
        toolToggled(ToolSort, order != 0);
    }
    if (fold != m_folded) {
        m_folded = fold;
        toolToggled(ToolFold, fold);
    }
}

const ModelSelection& FoldingListView::rootSelection() const { return m_grid->rootSelection(); }

void FoldingListView::setSelection(const ModelSelection& selection) { m_grid->setSelection(selection); }

void FoldingListView::scrollToCurrent() { m_grid->scrollToCurrent(); }

void FoldingListView::restoreSelection(const ModelSelection& selection) {
    if (!m_shown) {
        m_grid->setSelection(ModelSelection());
        return;
    }
    m_grid->scrollToRootSelection(selection);
    m_grid->setRootSelection(selection);
}

Signal<ModelSelection&>& FoldingListView::rootSelectionChanged() { return m_grid->rootSelectionChanged; }

Signal<ModelIndex>& FoldingListView::rootActivated() { return m_grid->rootActivated; }

}  // namespace vorn::gui::wx
