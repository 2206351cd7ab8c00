#pragma once
// A small live view of one two-axis map ("MapSiteTargetView"): a square
// target with a crosshair showing where the ECU's operating point lies
// around the nearest site of the map. The centre is the site; the edges
// are half a breakpoint spacing away on each axis. A segment of the target
// is filled in the on-site colour while the point is within a quarter
// spacing of the site on both axes, else in the off-site colour.
//
// The orientation is the view's own, or, while "Track Grid Orientation" is
// on, that of the first grid view of the same map. A map the calibration
// does not have shows the "not available" notice instead.
//
// Persistence: the view's properties, "orient" as flag names, then the
// element "model" with the map's reference.
//
// GUI thread only.

#include "app/base/tables/AxisLookup.h"
#include "app/base/tables/ParameterHandler.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/SmartColour.h"
#include "framework/gui/grids/Canvas.h"

#include <memory>
#include <vector>

class IMetaObjectModel;
class MapGridPanel;

class MapSiteTargetView : public vorn::AppViewPanel, public vorn::ICreatedView {
public:
    explicit MapSiteTargetView(wxWindow* parent);
    ~MapSiteTargetView() override;

    // The live site-target views, oldest first.
    static const std::vector<MapSiteTargetView*>& liveViews();

    void setModel(IMetaObjectModel* model);
    IMetaObjectModel* model() const { return m_model.get(); }
    // Looks the axes and their inputs up again and redraws.
    virtual void rebind();

    bool trackGridOrientation() const { return m_trackGridOrientation; }
    void setTrackGridOrientation(bool on);
    // Bit 0 swap X and Y, bit 1 invert X, bit 2 invert Y (the default 4
    // draws a positive Y offset upwards).
    uint32_t orientation() const { return m_orientation; }
    void setOrientation(uint32_t flags);
    // The flags the next paint uses (a tracked grid's, else the view's own).
    uint32_t orientationInEffect();
    MapGridPanel* trackedGrid() const { return m_trackedGrid.get(); }

    // The notice shown while the map is not available, its text ("%0 is not
    // available for %1"), or null and empty.
    wxWindow* unavailableNotice() const { return m_unavailableNotice; }
    vorn::String unavailableText() const;
    // The companions of the "View" submenu, for the session and map.
    void openGridView() override;
    void openGraphView();
    void openSliceView();

    // The two axis inputs being followed (either may be null); with the
    // map's own object when asked.
    void collectEcuObjects(std::vector<vorncom::MetaObject*>& out, bool withMap) const;
    // The offsets last drawn, X and Y, in breakpoint spacings.
    double xOffset() const { return m_xOffset; }
    double yOffset() const { return m_yOffset; }
    const vorn::gui::wx::Canvas& canvas() const { return m_canvas; }
    // The target drawn now at the window's client size, as a paint would
    // show it (for screenshots and tests).
    wxBitmap snapshot();
    // The print hook: redraws (the screenshot and print code call it before
    // they copy the window).
    virtual void printClient();
    // Runs both watchers' pending notifications now.
    void pollWatchers();

    // ---- AppView ----
    void setSession(Session* session) override;
    void defineProperties(vorn::PropertyModel& model) override;
    void serialize(vorn::Archive& archive) override;
    void refresh() override;
    void addContextMenuItems(vorn::gui::wx::MenuPopup& menu, vorn::MenuStyle style, wxContextMenuEvent* event) override;
    void beforePrintClient() override { printClient(); }
    vorncom::MetaObject* currentObject() override;
    vorn::gui::wx::Icon icon() const override;
    bool Show(bool show = true) override;

    // ---- ICreatedView ----
    void setObjectModel(IMetaObjectModel* model) override { setModel(model); }
    IMetaObjectModel* objectModel() const override { return model(); }

private:
    void paint(wxBitmap& bitmap);
    bool onAxisValueChanged();
    void updateAvailability();
    void findTrackedGrid();
    double offsetOf(ParameterHandler& watcher, AxisLookup* lookup) const;

    vorn::gui::wx::Canvas m_canvas;
    ParameterHandler m_xWatcher;
    ParameterHandler m_yWatcher;
    std::unique_ptr<AxisLookup> m_xLookup;
    std::unique_ptr<AxisLookup> m_yLookup;
    vorn::SmartColour m_backgroundColour;
    vorn::SmartColour m_lineColour;
    vorn::SmartColour m_onSiteColour;
    vorn::SmartColour m_offSiteColour;
    bool m_trackGridOrientation = true;
    uint32_t m_orientation = 4;
    vorn::GuardedPtr<MapGridPanel> m_trackedGrid;
    std::vector<vorn::SignalConnection> m_gridConnections;
    wxWindow* m_unavailableNotice = nullptr;
    vorn::String m_unavailableText;
    vorn::GuardedPtr<IMetaObjectModel> m_model;
    vorn::RefCountedGuardedPtr<IMetaObjectModel> m_modelRef;
    double m_xOffset = -0.5;
    double m_yOffset = -0.5;
};
