#pragma once
// The 2D graph view of a one-axis calibration table ("TableGraphView"): a
// map and table view bound to the table's shared model, hosting one
// scrolled table graph bound to the same model. Selection, follow mode and
// soft selection are the graph's; the view hands the base view's questions
// and commands to it. Its companion is the table's grid view ("View Grid"
// opens or raises one on the view's page).
//
// Persistence: the table's model reference ("object", "data"), then the
// view's properties, which include the graph's.
//
// GUI thread only.

#include "app/editors/tables/MetaModelView.h"
#include "app/workspace/views/ViewCreation.h"

#include <functional>
#include <vector>

class TableGraphPanel;
class TableGraphPanelScrolled;

namespace vorncom {
class MetaObject;
}

class TableGraphView : public MetaModelView, public vorn::ICreatedView {
public:
    explicit TableGraphView(wxWindow* parent);
    ~TableGraphView() override;

    // The live table graph views, oldest first.
    static const std::vector<TableGraphView*>& liveViews();
    // The table picker ("Pick Table") of the session; the chosen table or
    // null.
    using TablePicker = std::function<vorncom::MetaObject*(wxWindow* parent, Session* session, const vorn::String& title)>;
    static void setTablePicker(TablePicker picker);

    TableGraphPanelScrolled* scrolledGraph() const { return m_graph; }
    TableGraphPanel* panel() const;

    void setModel(IMetaObjectModel* model);
    void selectNewObject();
    void setInterpolationMode(int mode);
    // The print hook: redraws the graph (the screenshot and print code call
    // it before they copy the window).
    virtual void printClient();
    // Brings the table's grid view on this page forward, else opens one.
    void openOrActivateGrid();

    bool toggleFollowHard();
    bool toggleFollowSoft();
    bool selectSiteAtCursor();

    // ---- MetaModelView ----
    WeightedSelection selection() const override;
    void setSelection(const WeightedSelection& selection) override;
    bool moveSelection(int dx, int dy) override;
    bool extendSelection(int dx, int dy) override;
    void collapseSelection() override;
    bool moveSelectionToEdge(int dx, int dy) override;
    bool extendSelectionToEdge(int dx, int dy) override;
    void setMetaObjectModel(IMetaObjectModel* model) override { setModel(model); }
    void chooseObject() override { selectNewObject(); }
    AbstractMetaObjectModelProxy* valueModel() override;
    bool isTableView() const override { return true; }
    void setSoftSelectionRange(double range) override;
    double softSelectionRange() const override;
    void setFollowMode(int mode) override;
    int followMode() const override;
    void setTrailMode(int) override {}
    int trailMode() const override { return kTrailNo; }
    vorn::String titleSuffix() const override;

    // ---- AppView ----
    void defineProperties(vorn::PropertyModel& model) override;
    void serialize(vorn::Archive& archive) override;
    void refresh() override;
    void selectAll() override;
    void selectNone() override;
    void copy() override;
    void paste() override;
    void setToolTip(const vorn::String& text) override;
    vorncom::MetaObject* currentObject() override;
    bool canOpenGridView() override { return true; }
    void openGridView() override { openOrActivateGrid(); }
    void beforePrintClient() override { printClient(); }
    vorn::gui::wx::Icon icon() const override;
    void addContextMenuItems(vorn::gui::wx::MenuPopup& menu, vorn::MenuStyle style, wxContextMenuEvent* event) override;
    bool onContextAction(const std::string& actionId, bool checked, vorn::gui::wx::ActionEventArgs& args) override;
    bool Show(bool show = true) override;

    // ---- ICreatedView ----
    void setObjectModel(IMetaObjectModel* model) override { setModel(model); }
    IMetaObjectModel* objectModel() const override { return model(); }

private:
    void applyFollowMode(int mode);
    bool runAction(const std::string& name);

    TableGraphPanelScrolled* m_graph = nullptr;
};
