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

#include "app/gui/graphs/TableGraphHostView.h"
#include "app/gui/workspace/ViewCreation.h"

#include <functional>
#include <vector>

namespace vorncom {
class MetaObject;
}

class TableGraphView : public TableGraphHostView, public vorn::ICreatedView {
public:
    explicit TableGraphView(wxWindow* parent);
    ~TableGraphView() override;

    // The live table graph views, oldest first.
    static const std::vector<TableGraphView*>& liveViews();
    // The table picker ("Pick Table") of the session; the chosen table or
    // null.
    using TablePicker = std::function<vorncom::MetaObject*(wxWindow* parent, Session* session, const vorn::String& title)>;
    static void setTablePicker(TablePicker picker);

    void setModel(IMetaObjectModel* model);
    void selectNewObject();
    void setInterpolationMode(int mode);
    // Brings the table's grid view on this page forward, else opens one.
    void openOrActivateGrid();

    // ---- MetaModelView ----
    WeightedSelection selection() const override;
    void setSelection(const WeightedSelection& selection) override;
    void setMetaObjectModel(IMetaObjectModel* model) override { setModel(model); }
    void chooseObject() override { selectNewObject(); }
    bool isTableView() const override { return true; }
    void setSoftSelectionRange(double range) override;
    vorn::String titleSuffix() const override;

    // ---- AppView ----
    void defineProperties(vorn::PropertyModel& model) override;
    void serialize(vorn::Archive& archive) override;
    void refresh() override;
    void paste() override;
    void setToolTip(const vorn::String& text) override;
    vorncom::MetaObject* currentObject() override;
    bool canOpenGridView() override { return true; }
    void openGridView() override { openOrActivateGrid(); }
    vorn::gui::wx::Icon icon() const override;
    void addContextMenuItems(vorn::gui::wx::MenuPopup& menu, vorn::MenuStyle style, wxContextMenuEvent* event) override;
    bool onContextAction(const std::string& actionId, bool checked, vorn::gui::wx::ActionEventArgs& args) override;
    bool Show(bool show = true) override;

    // ---- ICreatedView ----
    void setObjectModel(IMetaObjectModel* model) override { setModel(model); }
    IMetaObjectModel* objectModel() const override { return model(); }
};
