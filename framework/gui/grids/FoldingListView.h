#pragma once
// A list shown in a tree grid through two optional proxies: one that sorts
// the rows by their first column and one that folds them into sections. A
// tool bar of a derived view may switch both; every real change of a mode
// is announced once, and the selected items stay selected across changes.
#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelProxyFold.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Panel.h"

class wxToolBar;

namespace vorn {
class Model;
class ModelSelection;
}  // namespace vorn

namespace vorn::gui::wx {

class TreeGrid;

class FoldingListView : public Panel {
public:
    enum ToolId { ToolSort = 8083, ToolFold = 8084 };

    // The sort order enableSort applies; the object picker sets it for all
    // of its lists.
    static int defaultSortOrder;

    FoldingListView(wxWindow* parent, long style = 0);
    ~FoldingListView() override;

    // Shows model (not owned) in the current modes.
    void setSource(Model* model);
    // The modes from the tool bar's two check tools, or the stored ones
    // without a tool bar.
    void applyTools();
    void enableSort();
    void setFolded(bool fold);
    void setMode(int order, bool fold);

    int sortOrder() const { return m_sortOrder; }
    bool folded() const { return m_folded; }
    // False without a tool bar or a tool of that id.
    bool isToolOn(ToolId id) const;

    TreeGrid* grid() const { return m_grid; }
    wxToolBar* toolBar() const { return m_toolBar; }
    Model* source() const { return m_source.get(); }
    Model* shown() const { return m_shown.get(); }
    ModelProxySort& sortProxy() { return m_sortProxy; }
    ModelProxyFold& foldProxy() { return m_foldProxy; }

    // The grid's selection in terms of the source model.
    const ModelSelection& rootSelection() const;
    void setSelection(const ModelSelection& selection);
    void scrollToCurrent();
    // Selects the source's indexes, opening folds that hide them; with no
    // model shown the grid's selection is cleared.
    void restoreSelection(const ModelSelection& selection);

    Signal<ModelSelection&>& rootSelectionChanged();
    Signal<ModelIndex>& rootActivated();

    Signal<ToolId, bool> toolToggled;

protected:
    // Derived views make the tool bar (a child of the view) and hand it over;
    // the view lays itself out again with the bar above the grid.
    void setToolBar(wxToolBar* toolBar);

private:
    void layoutView();

    wxToolBar* m_toolBar = nullptr;
    TreeGrid* m_grid = nullptr;
    GuardedPtr<Model> m_source;
    GuardedPtr<Model> m_shown;
    ModelProxySort m_sortProxy;
    ModelProxyFold m_foldProxy;
    int m_sortOrder = 0;
    bool m_folded = false;
};

}  // namespace vorn::gui::wx
