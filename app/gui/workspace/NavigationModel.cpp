/*
 * Builds the window navigator's two lists and serves them as flat item models. Both gather views
 * through dockedWindowsUnder and order them by activation rank. NavigationModel is filled either
 * from ready-made pages or from a document area, whose columns refreshColumn then rebuilds one by
 * one. itemAt refreshes its column first and may load a page, while the model queries read the
 * stored rows as they are. Columns differ in length but share one row count, so cells below a
 * short column's end are empty.
 */
#include "app/gui/workspace/NavigationModel.h"

#include "app/gui/docking/WorkspaceDockArea.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/WorkPage.h"

#include <wx/window.h>

namespace vorn {

// Equal titles or equal ranks give false both ways, which leaves such rows to the stable sort.
// With ranks 4 and 1, the row of rank 1 comes first.
bool navigationRowBefore(const NavigationEntry& a, const NavigationEntry& b) {
    const bool aHasInfo = bool(a.info), bHasInfo = bool(b.info);
    if (aHasInfo != bHasInfo) return !aHasInfo;
    if (!aHasInfo) return a.title < b.title;
    return a.info->mruRank() < b.info->mruRank();
}

// Both pointers are dereferenced unchecked, so lists sorted with this must hold no null entries;
// setWorkspace filters them out while collecting.
bool navigationToolBefore(const RCPtr<DockedWindowInfo>& a, const RCPtr<DockedWindowInfo>& b) {
    return a->mruRank() < b->mruRank();
}

// A null root gives an empty list, so callers may pass a page or workspace that has no area.
std::vector<DockedWindow*> dockedWindowsUnder(DockComponent* root) {
    std::vector<DockedWindow*> windows;
    if (!root) return windows;
    std::vector<DockComponent*> all;
    root->collectDescendants(all);
    for (DockComponent* c : all)
        if (DockedWindow* window = c ? c->asDockedWindow() : nullptr) windows.push_back(window);
    return windows;
}

// The page's own row is the only one without a view entry here, so the sort leaves it at row 0
// whatever the titles are.
std::vector<NavigationEntry> NavigationModel::rowsOfPage(const NavigationPage& page) {
    std::vector<NavigationEntry> rows;
    rows.push_back(NavigationEntry{nullptr, RCPtr<DockedWindowInfo>(), page.title});
    for (DockedWindow* window : dockedWindowsUnder(page.area))
        for (const RCPtr<DockedWindowInfo>& info : window->windows().infos())
            if (info) rows.push_back(NavigationEntry{window, info, info->title});
    stableMergeSort(rows, navigationRowBefore);
    return rows;
}

// Walks up the parent chain from the window; null on either side gives false.
bool windowIsOrIsIn(wxWindow* window, wxWindow* outer) {
    if (!outer) return false;
    for (wxWindow* w = window; w; w = w->GetParent())
        if (w == outer) return true;
    return false;
}

// The rows are complete at once, so each column is marked as built from a loaded page. The row
// count only grows: after pages of 3 and 5 rows it is at least 5, and a later set of shorter pages
// leaves it there.
void NavigationModel::setPages(const std::vector<NavigationPage>& pages) {
    m_pages.clear();
    for (const NavigationPage& page : pages) m_pages.push_back(rowsOfPage(page));
    m_builtLoaded.assign(m_pages.size(), true);
    for (const std::vector<NavigationEntry>& rows : m_pages) m_rowCount = std::max(m_rowCount, int(rows.size()));
    notifyReset();
}

// Sizes the columns to the tabs first, with no rows in them; a null area leaves no columns.
void NavigationModel::setDocumentArea(MainDocumentPanel* area) {
    m_documentArea = area;
    m_pages.assign(area ? std::size_t(std::max(area->tabCount(), 0)) : 0, {});
    m_builtLoaded.assign(m_pages.size(), false);
    // The reset goes out before the columns are filled, because refreshColumn sends its own row
    // and change notices, which refer to the new set of columns.
    notifyReset();
    for (int c = 0; c < int(m_pages.size()); ++c) refreshColumn(c, false);
}

void NavigationModel::refreshColumn(int column, bool keepOrder) {
    MainDocumentPanel* area = m_documentArea.get();
    if (!area || column < 0 || column >= int(m_pages.size())) return;
    const MainDocumentPanel::TabPage tab = area->tabAt(column);
    auto* page = dynamic_cast<WorkPage*>(tab.window());
    std::vector<NavigationEntry>& rows = m_pages[std::size_t(column)];
    // A column listed from an unloaded page's titles is built again once
    // the page has loaded (showing its tab loads it), or its rows would name
    // no window to jump to.
    if (page && keepOrder && !page->isUnloaded() && !rows.empty() && m_builtLoaded[std::size_t(column)]) return;

    // The old rows are kept aside because their titles decide the order of the new ones below.
    std::vector<NavigationEntry> previous = std::move(rows);
    rows.clear();
    rows.push_back(NavigationEntry{nullptr, RCPtr<DockedWindowInfo>(), area->tabTitle(tab)});
    if (page) {
        if (keepOrder) page->load();
        // Asked again after load(): a page that is still unloaded falls through to the list of its
        // titles.
        if (!page->isUnloaded()) {
            std::vector<NavigationEntry> views;
            for (DockedWindow* window : dockedWindowsUnder(&page->dockArea()))
                for (const RCPtr<DockedWindowInfo>& info : window->windows().infos())
                    if (info) views.push_back(NavigationEntry{window, info, info->title});
            if (keepOrder) {
                // The rows the user saw keep their places, matched by title.
                for (std::size_t p = 1; p < previous.size(); ++p) {
                    auto same = std::find_if(views.begin(), views.end(),
                                             [&](const NavigationEntry& e) { return e.title == previous[p].title; });
                    if (same == views.end()) continue;
                    rows.push_back(std::move(*same));
                    views.erase(same);
                }
                for (NavigationEntry& rest : views) rows.push_back(std::move(rest));
            } else {
                for (NavigationEntry& view : views) rows.push_back(std::move(view));
                stableMergeSort(rows, navigationRowBefore);
            }
        } else {
            for (const String& title : page->windowTitles())
                rows.push_back(NavigationEntry{nullptr, RCPtr<DockedWindowInfo>(), title});
        }
    }
    // A tab that holds no work page counts as built, yet the early return above needs a page, so
    // its single title row is read again on each call.
    m_builtLoaded[std::size_t(column)] = !page || !page->isUnloaded();
    const int count = int(rows.size());
    // The shared row count grows only when this column outgrows it: from 4 to 7 rows, rows 4 to 6
    // are announced. The count is raised before the notice, so a listener asking for it then gets
    // the new value.
    if (count > m_rowCount) {
        const int first = m_rowCount;
        m_rowCount = count;
        rowsInserted(rootIndex(), first, count - 1);
    }
    notifyAllChanged();
}

// The pointer goes into the column's vector, so it holds only until that column is next rebuilt or
// the pages are replaced.
const NavigationEntry* NavigationModel::itemAt(int row, int column) {
    if (column < 0 || column >= int(m_pages.size())) return nullptr;
    refreshColumn(column, true);
    const std::vector<NavigationEntry>& rows = m_pages[std::size_t(column)];
    return row >= 0 && row < int(rows.size()) ? &rows[std::size_t(row)] : nullptr;
}

int NavigationModel::itemCount(int column) const {
    return column >= 0 && column < int(m_pages.size()) ? int(m_pages[std::size_t(column)].size()) : 0;
}

// Reads the columns as they stand, without refreshing them. Rows listed from an unloaded page's
// titles have no view entry and cannot match, so such a column answers row 0.
std::pair<int, int> NavigationModel::indexOfWindow(wxWindow* window) const {
    MainDocumentPanel* area = m_documentArea.get();
    if (!area || m_pages.empty()) return {-1, -1};
    int column = -1;
    for (int c = 0; c < int(m_pages.size()) && column < 0; ++c)
        if (windowIsOrIsIn(window, area->tabAt(c).window())) column = c;
    // The clamp turns a current tab index of -1 into column 0 and keeps an index past the built
    // columns inside them.
    if (column < 0) column = std::clamp(area->currentTabIndex(), 0, int(m_pages.size()) - 1);
    const std::vector<NavigationEntry>& rows = m_pages[std::size_t(column)];
    for (int r = 0; r < int(rows.size()); ++r)
        if (rows[std::size_t(r)].info && windowIsOrIsIn(window, rows[std::size_t(r)].info->window())) return {column, r};
    return {column, 0};
}

int NavigationModel::rowCount(const ModelIndex& parent) const { return parent.isInvalid() ? m_rowCount : 0; }

int NavigationModel::columnCount(const ModelIndex& parent) const {
    return parent.isInvalid() ? int(m_pages.size()) : 0;
}

// Bounded by the shared row count, not by the column's own length, so an index below a short
// column's last row is valid and text() gives it an empty string.
ModelIndex NavigationModel::index(int row, int column, const ModelIndex& parent) const {
    if (!parent.isInvalid() || row < 0 || row >= m_rowCount || column < 0 || column >= int(m_pages.size()))
        return ModelIndex();
    return ModelIndex(row, column);
}

// Doesn't refresh the column, unlike itemAt, so drawing the grid loads no page.
String NavigationModel::text(const ModelIndex& index, int role) const {
    if (role != DisplayRole && role != ToolTipRole) return String();
    const int column = index.column(), row = index.row();
    if (column < 0 || column >= int(m_pages.size())) return String();
    const std::vector<NavigationEntry>& rows = m_pages[std::size_t(column)];
    return row >= 0 && row < int(rows.size()) ? rows[std::size_t(row)].title : String();
}

Variant NavigationModel::data(const ModelIndex& index, int role) const {
    return role == DisplayRole || role == ToolTipRole ? Variant(text(index, role)) : Variant();
}

// Takes a snapshot: views opened or activated later show up only after another call.
void NavigationToolModel::setWorkspace(DockComponent* root) {
    m_entries.clear();
    for (DockedWindow* window : dockedWindowsUnder(root))
        for (const RCPtr<DockedWindowInfo>& info : window->windows().infos())
            if (info) m_entries.push_back(info);
    stableMergeSort(m_entries, navigationToolBefore);
    notifyReset();
}

// A null area empties the list.
void NavigationToolModel::setDockArea(WorkspaceDockArea* area) {
    m_dockArea = area;
    setWorkspace(area);
}

// Entries are in activation order, so when several views contain the window the most recently used
// one is found.
int NavigationToolModel::indexOfWindow(wxWindow* window) const {
    for (int r = 0; r < int(m_entries.size()); ++r)
        if (windowIsOrIsIn(window, m_entries[std::size_t(r)]->window())) return r;
    return -1;
}

int NavigationToolModel::rowCount(const ModelIndex& parent) const {
    return parent.isInvalid() ? int(m_entries.size()) : 0;
}

ModelIndex NavigationToolModel::index(int row, int column, const ModelIndex& parent) const {
    if (!parent.isInvalid() || row < 0 || row >= int(m_entries.size()) || column != 0) return ModelIndex();
    return ModelIndex(row, column);
}

String NavigationToolModel::text(const ModelIndex& index, int role) const {
    if ((role != DisplayRole && role != ToolTipRole) || index.column() != 0) return String();
    const int row = index.row();
    return row >= 0 && row < int(m_entries.size()) ? m_entries[std::size_t(row)]->title : String();
}

Variant NavigationToolModel::data(const ModelIndex& index, int role) const {
    return role == DisplayRole || role == ToolTipRole ? Variant(text(index, role)) : Variant();
}

}  // namespace vorn
