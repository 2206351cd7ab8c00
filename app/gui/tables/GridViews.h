#pragma once
// The map and table views that edit an object in a cell grid: the value-mode
// tool bar over a MetaGrid2, inside the map and table view base. The view
// forwards the selection, movement, orientation and appearance operations
// of the base to its grid, shows the grid's settings as its properties and
// archives them with the tool bar's state and the colour overlay.
//
// TableGridPanel shows 1D tables unrotated; MapGridPanel shows 2D maps with
// X and Y swapped (the object's second axis along X). Each kind keeps a
// process-wide list of its open views, so that the functions that open
// views find the one that already shows an object.
//
// Registered in the view registry as "MapGridPanel" and "TableGridPanel".
// GUI thread only.

#include "app/base/graphs/DisplayModes.h"
#include "app/gui/tables/MetaModelView.h"
#include "app/gui/workspace/ViewCreation.h"
#include "framework/core/EnumPolicy.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <utility>
#include <vector>

class MetaGrid2;
class wxBoxSizer;

class CommonGridPanel : public MetaModelView, public vorn::ICreatedView {
public:
    ~CommonGridPanel() override;

    // The object the view creation functions hand a new view: the view
    // menus and the catalogue open grids through them.
    void setObjectModel(IMetaObjectModel* model) override { setMetaObjectModel(model); }
    void showTargets() override { setValueMode(ValueMode::Target); }
    IMetaObjectModel* objectModel() const override { return model(); }

    MetaGrid2* grid() const { return m_grid; }
    IMetaObjectModel* gridModel() const { return m_gridModel.get(); }

    // The tool bar above the grid; hidden at first.
    void setShowToolbar(bool show);
    bool showToolbar() const { return m_showToolbar; }

    // 0 No, 1 Yes, 2 the user preference.
    void setAutoFontSize(vorn::YesNoDefault value);
    vorn::YesNoDefault autoFontSizeSetting() const { return m_autoFontSize; }
    void setStretchAxes(vorn::YesNoDefault value);
    vorn::YesNoDefault stretchAxesSetting() const { return m_stretchAxes; }

    // Does nothing for the flags in force; else the grid takes them and
    // orientationChanged is raised.
    void setOrientation(uint32_t flags);

    // The grid's selection as the view's status text.
    void updateStatus();
    const vorn::String& statusText() const { return m_status; }

    // The trail settings are the grid's trail tracker's.
    void setTrailTime(double seconds);
    double trailTime() const;
    void setTrailsInfinite(bool on);
    bool trailsInfinite() const;
    void setColourMode(int mode);

    // ---- MetaModelView ----
    WeightedSelection selection() const override;
    void setSelection(const WeightedSelection& selection) override;
    bool moveSelection(int dx, int dy) override;
    bool extendSelection(int dx, int dy) override;
    void collapseSelection() override;
    bool moveSelectionToEdge(int dx, int dy) override;
    bool extendSelectionToEdge(int dx, int dy) override;
    void setMetaObjectModel(IMetaObjectModel* model) override;
    AbstractMetaObjectModelProxy* valueModel() override;
    void onModelDataChanged() override;
    void interpolate(int kind) override;
    uint32_t orientation() const override;
    void refreshAppearance() override;
    void setSoftSelectionRange(double range) override;
    double softSelectionRange() const override;
    void setFollowMode(int mode) override;
    int followMode() const override;
    void toggleTrails() override;
    void configureTrails() override;
    void resetTrails() override;
    bool trailsEnabled() const override;
    void setTrailMode(int mode) override;
    int trailMode() const override;
    vorn::String selectionText() const override;
    void setSelectionText(const vorn::String& text) override;
    vorn::String axisSelectionText(int axis) const override;
    void setAxisSelectionText(const vorn::String& text, int axis) override;
    bool isGridView() const override { return true; }

    // ---- AppView ----
    void defineProperties(vorn::PropertyModel& model) override;
    void serialize(vorn::Archive& archive) override;
    void refresh() override;
    void copy() override;
    void paste() override;
    void selectAll() override;
    void selectNone() override;
    void dockedWindowChanged(vorn::DockedWindow* dockedWindow, vorn::DockedWindowInfo* info) override;
    bool onContextAction(const std::string& actionId, bool checked, vorn::gui::wx::ActionEventArgs& args) override;
    void addContextMenuItems(vorn::gui::wx::MenuPopup& menu, vorn::MenuStyle style, wxContextMenuEvent* event) override;
    void addViewMenuItems(vorn::gui::wx::MenuPopup& menu) override;

    // The command ids the grid views handle besides the base's.
    static const std::vector<std::string>& gridActionIds();

    vorn::Signal<> orientationChanged;

protected:
    CommonGridPanel(wxWindow* parent, uint32_t initialOrientation);
    // The kinds give the model to the grid after the common part.
    void bindGridModel(IMetaObjectModel* model);
    void applyGridPreferences();
    void settingChanged(bool resetToolBar);

private:
    vorn::GuardedPtr<IMetaObjectModel> m_gridModel;
    MetaGrid2* m_grid = nullptr;
    wxBoxSizer* m_sizer = nullptr;
    vorn::YesNoDefault m_autoFontSize = vorn::YesNoDefaultDefault;
    vorn::YesNoDefault m_stretchAxes = vorn::YesNoDefaultDefault;
    bool m_showToolbar = false;
    uint32_t m_initialOrientation = 0;
    vorn::SignalConnection m_trailConnection;
    vorn::String m_status;
    vorn::RCPtr<vorn::DockButton> m_toolbarButton;
    vorn::SignalConnection m_selectionConnection;
    vorn::SignalConnection m_bestSizeConnection;
    // A selection handed to the grid is not passed on again as the user's.
    bool m_applyingSelection = false;
};

class TableGridPanel : public CommonGridPanel {
public:
    explicit TableGridPanel(wxWindow* parent);
    ~TableGridPanel() override;

    void setMetaObjectModel(IMetaObjectModel* model) override;
    bool isTableView() const override { return true; }
    vorn::String titleSuffix() const override;
    vorn::gui::wx::Icon icon() const override;

    // The open table grid views, oldest first.
    static const std::vector<TableGridPanel*>& openViews();

    // "View Graph": a table graph of the object already open on this
    // view's page is brought forward, else one is added there.
    void viewGraph();
    // The object's graph popup, brought forward or made as a floating view.
    void showGraphPopup();

    void dockedWindowChanged(vorn::DockedWindow* dockedWindow, vorn::DockedWindowInfo* info) override;

private:
    vorn::RCPtr<vorn::DockButton> m_graphButton;
};

class MapGridPanel : public CommonGridPanel {
public:
    explicit MapGridPanel(wxWindow* parent);
    ~MapGridPanel() override;

    void setMetaObjectModel(IMetaObjectModel* model) override;
    bool isTableView() const override { return false; }
    // " Graph", as the 3D graph of the object: layouts and scripts find the
    // views by their titles.
    vorn::String titleSuffix() const override;
    vorn::gui::wx::Icon icon() const override;

    // The open map grid views, oldest first.
    static const std::vector<MapGridPanel*>& openViews();

    // "View Graph", "View Slice" and "View Site Target": the object's view
    // of that kind, brought forward when open, else added to this view's
    // page. The slice is placed at the first selected axis entry (the
    // object's axis and index); with none selected it keeps its default.
    void viewGraph();
    void viewSlice();
    void viewSiteTarget();
    // Where the slice is placed: (object axis, index), (-1, 0) for none.
    std::pair<int, int> slicePosition() const;
    // The corner button: the object's 3D graph in this session is brought
    // forward, else made as a floating view; it then shows this grid's
    // overlay and this grid follows the graph's overlay choices.
    void openLinkedGraph();
    // The open 3D graph of the object in this view's session; null for none.
    MetaModelView* linkedGraph() const;

    void serialize(vorn::Archive& archive) override;
    void onOverlayModelChanged() override;
    // The open 3D graph of the object shows the same mode.
    void setValueMode(ValueMode mode) override;

private:
    void followGraphOverlay();
    void linkGraphOverlay();

    vorn::SignalConnection m_graphOverlayConnection;
};
