#pragma once
// The 3D map graph view ("Graph3D"): one map of the calibration drawn as a
// shaded surface by a MapCanvasAgg under the value-mode tool bar. The view
// owns the graph's settings block (camera, ranges, colours, flags, the
// site selection in the source map's coordinates), the motion trails and
// the follower of the ECU's operating point; the canvas, its renderer and
// mesh read the settings block on every frame.
//
// The canvas exists only while a map is bound and the view and all its
// ancestors are shown: a hidden graph keeps no canvas, no renderer and no
// ECU subscriptions. A page hidden by its container does not call the
// view's Show, so the animation timer's tick also compares the canvas
// with the effective visibility.
//
// Persistence: "orient", "model", "overlay_model", the view's properties,
// "rotation" (m00 .. m22, column order), "translation" (x, y, z),
// "show_toolbar" and "rotate_mode".
//
// GUI thread only.

#include "app/base/graphs/FollowEcuHandler.h"
#include "app/base/graphs/MapGraphSettings.h"
#include "app/base/graphs/TrailHandler.h"
#include "app/gui/tables/MetaModelView.h"
#include "app/gui/tables/MetaModelViewToolBar.h"
#include "app/gui/tables/MetaQuickKeys.h"
#include "app/gui/workspace/ViewCreation.h"
#include "framework/core/SmartColour.h"
#include "framework/core/SmartGradient.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class MapCanvasAgg;
namespace vorn::gui::wx {
class AnimTimer;
}
class MetaObjectModelProxy;
class wxBoxSizer;

namespace vorncom {
class MetaObject;
}

// One lighting or material parameter; its normalised value is
// (value - offset) / scale.
struct MapParameter {
    vorn::String key;
    vorn::String label;
    vorn::String description;
    double offset = 0.0;
    double scale = 1.0;
    double value = 0.0;
    double defaultValue = 0.0;
};

class MapGraphWin : public MetaModelView,
                    public IFollowEcuDelegate,
                    public vorn::IGradientObserver,
                    public IMapGraphMouseModes,
                    public vorn::ICreatedView,
                    public ISurfaceFillView {
public:
    static constexpr int kParameterCount = 15;

    explicit MapGraphWin(wxWindow* parent);
    ~MapGraphWin() override;

    // The live 3D map views, oldest first (GUI thread only).
    static const std::vector<MapGraphWin*>& liveViews();
    // Brings forward a live view of the model, else opens one on the page
    // of the requesting view; the view that shows it (null when none).
    static MapGraphWin* openGraphOf(Session* session, IMetaObjectModel* model, vorn::AppView* requester);

    // The map picker ("Pick Map") of the session; the chosen map or null.
    using MapPicker = std::function<vorncom::MetaObject*(wxWindow* parent, Session* session, const vorn::String& title)>;
    static void setMapPicker(MapPicker picker);

    // ---- binding and the canvas ----
    void setModel(IMetaObjectModel* map);
    void selectNewObject();
    void updateCanvas(bool show);
    MapCanvasAgg* canvas() const { return m_canvas; }
    MetaObjectModelProxy& modelProxy() { return *m_proxy; }
    void setShowToolbar(bool show);
    bool showToolbar() const { return m_showToolbar; }

    // ---- state ----
    bool renderOption(int index) const;
    bool setRenderOption(int index, bool value);
    static bool defaultRenderOption(int index);
    const MapParameter& parameter(int index) const { return m_parameters[std::size_t(index)]; }
    bool setParameter(int index, double value);
    void setOrientation(uint32_t flags);
    uint32_t orientation() const override { return m_orientation; }
    MapGraphSettings& settings() { return m_settings; }
    TrailHandler& trails() { return m_trails; }
    FollowEcuHandler& follower() { return m_follower; }
    double trailValue(int column, int row) const;

    // ---- the commands ----
    void selectRow();
    void selectColumn();
    void selectSiteAtCursor();
    void resetRotation();
    void toggleFill();
    // The option quick key "Toggle Fill".
    void toggleSurfaceFill() override { toggleFill(); }
    // A command by name or help id ("object_zoom_in_fine_"); true when it is
    // one of the graph's commands (handled, even when nothing could be done).
    bool runObjectAction(const std::string& nameOrHelpId);
    void updateFollow();

    // ---- the frame requests ----
    void requestRepaint();
    void requestRebuild();
    void requestTrailUpdate();
    // Repaints the view's window, then the canvas.
    void refreshCanvas();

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
    bool isTableView() const override { return false; }
    void refreshView() override;
    void onModelDataChanged() override;
    void setSoftSelectionRange(double range) override;
    double softSelectionRange() const override;
    void setFollowMode(int mode) override;
    int followMode() const override { return m_follower.followMode(); }
    vorn::String titleSuffix() const override { return vorn::String(L" Graph"); }
    void toggleTrails() override;
    void configureTrails() override;
    void resetTrails() override;
    bool trailsEnabled() const override { return m_trails.enabled(); }
    void setTrailMode(int mode) override;
    int trailMode() const override { return m_trails.mode(); }
    vorn::String selectionText() const override;
    void setSelectionText(const vorn::String& text) override;
    // The graph's command shortcuts come first, as the application's
    // accelerators would; every other key as in every map and table view.
    void onKey(wxKeyEvent& event) override;
    void addTrailMenuItems(wxMenu& menu) override;

    // ---- AppView ----
    void defineProperties(vorn::PropertyModel& model) override;
    void setSession(Session* session) override;
    void serialize(vorn::Archive& archive) override;
    void refresh() override;
    void selectAll() override;
    void selectNone() override;
    bool canOpenGridView() override { return true; }
    void openGridView() override;
    vorn::gui::wx::Icon icon() const override;
    void addContextMenuItems(vorn::gui::wx::MenuPopup& menu, vorn::MenuStyle style, wxContextMenuEvent* event) override;
    void dockedWindowChanged(vorn::DockedWindow* dockedWindow, vorn::DockedWindowInfo* info) override;
    bool onContextAction(const std::string& actionId, bool checked, vorn::gui::wx::ActionEventArgs& args) override;
    bool Show(bool show = true) override;
    // Refreshes the properties panel when it shows this view, repaints the
    // canvas and marks the layout modified.
    void modified();

    // ---- ICreatedView ----
    void setObjectModel(IMetaObjectModel* model) override { setModel(model); }
    void showTargets() override { setValueMode(ValueMode::Target); }
    IMetaObjectModel* objectModel() const override { return model(); }

    // ---- IMapGraphMouseModes ----
    bool rotationMode() const override { return m_settings.rotateMode; }
    void setRotationMode(bool rotate) override;

    // ---- IFollowEcuDelegate ----
    void followValue(const FollowUpdate& update) override;

    // ---- colour and gradient observers ----
    void colourChanged(vorn::IColourSource* source) override;
    void sourceReplaced(vorn::IColourSource* old, vorn::IColourSource* replacement) override;
    void gradientChanged(vorn::IGradientSource* source) override;
    void sourceReplaced(vorn::IGradientSource* old, vorn::IGradientSource* replacement) override;

    // How often a frame was asked for (tests count the repaints of ECU
    // updates with it).
    int repaintRequests() const { return m_repaintRequests; }

private:
    void onEcuAxisValue(const FollowUpdate& update);
    // The canvas made or dropped for the effective visibility.
    void catchUpVisibility();
    bool applyFollow(int mode);
    void addActionItem(vorn::gui::wx::MenuPopup& menu, const char* name, bool checkable, bool checked);
    void refreshPropertiesIfShown();
    void defineGraphProperties(vorn::PropertyModel& model);

    uint32_t m_orientation = kModelOrientInvertY;
    vorn::RefCountedGuardedPtr<MetaObjectModelProxy> m_proxy;
    std::array<MapParameter, kParameterCount> m_parameters;
    MapGraphSettings m_settings;
    TrailHandler m_trails;
    FollowEcuHandler m_follower;
    vorn::SignalConnection m_trailConnection;
    vorn::SignalConnection m_managerConnection;
    bool m_showToolbar = true;
    wxBoxSizer* m_outer = nullptr;
    wxBoxSizer* m_canvasSizer = nullptr;
    MapCanvasAgg* m_canvas = nullptr;
    MetaModelViewToolBar* m_toolbar = nullptr;
    vorn::RCPtr<vorn::DockButton> m_toolbarButton;
    int m_repaintRequests = 0;
    bool m_constructed = false;
};
