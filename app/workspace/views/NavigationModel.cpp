#include "app/workspace/views/NavigationModel.h"

namespace vorn {

bool navigationRowBefore(const NavigationEntry& a, const NavigationEntry& b) {
    const bool aHasInfo = bool(a.info), bHasInfo = bool(b.info);
    if (aHasInfo != bHasInfo) return !aHasInfo;
    if (!aHasInfo) return a.title < b.title;
    return a.info->mruRank() < b.info->mruRank();
}

bool navigationToolBefore(const RCPtr<DockedWindowInfo>& a, const RCPtr<DockedWindowInfo>& b) {
    return a->mruRank() < b->mruRank();
}

std::vector<DockedWindow*> dockedWindowsUnder(DockComponent* root) {
    std::vector<DockedWindow*> windows;
    if (!root) return windows;
    std::vector<DockComponent*> all;
    root->collectDescendants(all);
    for (DockComponent* c : all)
        if (DockedWindow* window = c ? c->asDockedWindow() : nullptr) windows.push_back(window);
    return windows;
}

std::vector<NavigationEntry> NavigationModel::rowsOfPage(const NavigationPage& page) {
    std::vector<NavigationEntry> rows;
    rows.push_back(NavigationEntry{nullptr, RCPtr<DockedWindowInfo>(), page.title});
    for (DockedWindow* window : dockedWindowsUnder(page.area))
        for (const RCPtr<DockedWindowInfo>& info : window->windows().infos())
            if (info) rows.push_back(NavigationEntry{window, info, info->title});
    stableMergeSort(rows, navigationRowBefore);
    return rows;
}

void NavigationModel::setPages(const std::vector<NavigationPage>& pages) {
    m_pages.clear();
    for (const NavigationPage& page : pages) m_pages.push_back(rowsOfPage(page));
}

void NavigationToolModel::setWorkspace(DockComponent* root) {
    m_entries.clear();
    for (DockedWindow* window : dockedWindowsUnder(root))
        for (const RCPtr<DockedWindowInfo>& info : window->windows().infos())
            if (info) m_entries.push_back(info);
    stableMergeSort(m_entries, navigationToolBefore);
}

}  // namespace vorn
