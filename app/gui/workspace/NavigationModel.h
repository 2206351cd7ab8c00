#pragma once
// What the window navigator lists: per tab page, the page itself and then
// one row per view of each docked window on it; and the tool windows of the
// main workspace. Pages list their own row first, other rows without a
// window by title, rows with one by how recently their view was brought to
// the front; the tool windows by that alone. Every sort is stable, so rows
// that compare equal keep the order they were collected in. Both are item
// models for the navigator's grids: the pages one column per tab, the tools
// one column. GUI thread only.

#include "app/gui/docking/DockedWindow.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Model.h"
#include "framework/core/String.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace vorn {

// Sorts runs of up to 32 elements by insertion and merges them through one
// temporary buffer; elements that compare equal keep their order.
template <class T, class Less>
void stableMergeSort(std::vector<T>& items, Less less) {
    constexpr std::size_t kRun = 32;
    const std::size_t n = items.size();
    for (std::size_t start = 0; start < n; start += kRun) {
        const std::size_t end = std::min(start + kRun, n);
        for (std::size_t i = start + 1; i < end; ++i) {
            T moving = std::move(items[i]);
            std::size_t j = i;
            for (; j > start && less(moving, items[j - 1]); --j) items[j] = std::move(items[j - 1]);
            items[j] = std::move(moving);
        }
    }
    if (n <= kRun) return;
    std::vector<T> buffer;
    buffer.reserve(n);
    for (std::size_t width = kRun; width < n; width *= 2) {
        buffer.clear();
        for (std::size_t left = 0; left < n; left += 2 * width) {
            const std::size_t mid = std::min(left + width, n);
            const std::size_t right = std::min(left + 2 * width, n);
            std::size_t a = left, b = mid;
            // The left run wins ties: that is what keeps the sort stable.
            while (a < mid && b < right) buffer.push_back(less(items[b], items[a]) ? std::move(items[b++]) : std::move(items[a++]));
            while (a < mid) buffer.push_back(std::move(items[a++]));
            while (b < right) buffer.push_back(std::move(items[b++]));
        }
        std::move(buffer.begin(), buffer.end(), items.begin());
    }
}

// One row of a page's list.
struct NavigationEntry {
    // The docked window that holds the view; null for the page's own row.
    DockedWindow* window = nullptr;
    // The view's entry; null for the page's own row.
    RCPtr<DockedWindowInfo> info;
    String title;
};

// The rows' order: rows without a view entry first, among them by title;
// rows with one by activation rank, lower (more recent) first.
bool navigationRowBefore(const NavigationEntry& a, const NavigationEntry& b);
// The tool windows' order: activation rank, lower first.
bool navigationToolBefore(const RCPtr<DockedWindowInfo>& a, const RCPtr<DockedWindowInfo>& b);

// Every docked window among the component's descendants, in the order the
// tree lists them (its children, then each child's descendants in turn).
std::vector<DockedWindow*> dockedWindowsUnder(DockComponent* root);

// A tab page as the main tabs view shows it.
struct NavigationPage {
    String title;
    DockComponent* area = nullptr;
};

class MainDocumentPanel;

// Whether the window is the other one or lies inside it.
bool windowIsOrIsIn(wxWindow* window, wxWindow* outer);

class NavigationModel : public Model {
public:
    // Rebuilds every page's rows, in the pages' order.
    void setPages(const std::vector<NavigationPage>& pages);
    const std::vector<std::vector<NavigationEntry>>& pages() const { return m_pages; }

    // The sorted rows of one page: its own row, then one per view of every
    // docked window on it (windows in sizers and splitters included).
    static std::vector<NavigationEntry> rowsOfPage(const NavigationPage& page);

    // One column per tab of the document area, each built afresh.
    void setDocumentArea(MainDocumentPanel* area);
    MainDocumentPanel* documentArea() const { return m_documentArea.get(); }
    // Rebuilds the tab's column. With keepOrder a work page loads its layout
    // first, and a column already built for a loaded page stays as it is;
    // a rebuilt column keeps the order its rows had by title, so a view
    // picked among the titles of a page not yet loaded is the same view
    // once it is. Without, the rows are sorted.
    void refreshColumn(int column, bool keepOrder);
    // The row after bringing its column up to date (which may load the
    // page's layout); null outside the column.
    const NavigationEntry* itemAt(int row, int column);
    int itemCount(int column) const;
    // The first tab whose page holds the window (the current tab when none
    // does) and there the first row whose view is or holds it (0 when none
    // is); column -1 without tabs.
    std::pair<int, int> indexOfWindow(wxWindow* window) const;

    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override;
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex parent(const ModelIndex&) const override { return ModelIndex(); }
    String text(const ModelIndex& index, int role) const override;
    Variant data(const ModelIndex& index, int role) const override;
    uint32_t flags(const ModelIndex&) const override { return ItemSelectable | ItemEnabled; }

private:
    GuardedPtr<MainDocumentPanel> m_documentArea;
    // The longest column seen; it never shrinks, so the grid keeps its rows.
    int m_rowCount = 0;
    std::vector<std::vector<NavigationEntry>> m_pages;
    // Per column: built from a loaded page (or from no work page).
    std::vector<bool> m_builtLoaded;
};

class WorkspaceDockArea;

class NavigationToolModel : public Model {
public:
    // Every view of every docked window in the workspace tree, sorted.
    void setWorkspace(DockComponent* root);
    const std::vector<RCPtr<DockedWindowInfo>>& entries() const { return m_entries; }
    // The tools of the main frame's dock area.
    void setDockArea(WorkspaceDockArea* area);
    WorkspaceDockArea* dockArea() const { return m_dockArea.get(); }
    // The first row whose view is or holds the window, or -1.
    int indexOfWindow(wxWindow* window) const;

    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override { return parent.isInvalid() ? 1 : 0; }
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex parent(const ModelIndex&) const override { return ModelIndex(); }
    String text(const ModelIndex& index, int role) const override;
    Variant data(const ModelIndex& index, int role) const override;
    uint32_t flags(const ModelIndex&) const override { return ItemSelectable | ItemEnabled; }

private:
    GuardedPtr<WorkspaceDockArea> m_dockArea;
    std::vector<RCPtr<DockedWindowInfo>> m_entries;
};

}  // namespace vorn
