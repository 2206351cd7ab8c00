#pragma once
// One slice of a two-axis map (a row or a column of its cells) as an
// editable 2D graph ("MapSliceView"), with the strip of slice controls
// under it. The slice axis and number are chosen by the user, or the number
// follows the ECU: with "Follow Slice" on, the slice nearest to the live
// value of the input of the axis across the slices is shown, while the view
// is shown.
//
// The view keeps the selection in map coordinates and hands the graph its
// slice of it.
//
// Persistence: the map's model reference ("object"), then the properties
// ("slice_number" always, "slice_axis" unless "Slice X", "slice_follow"
// always).
//
// GUI thread only.

#include "app/base/graphs/SliceAxis.h"
#include "app/base/tables/AxisLookup.h"
#include "app/base/tables/ParameterHandler.h"
#include "app/base/tables/WeightedSelection.h"
#include "app/gui/graphs/TableGraphHostView.h"
#include "app/gui/workspace/ViewCreation.h"

#include <functional>
#include <memory>
#include <vector>

class MapSliceControls;
class SliceModelProxy;

namespace vorncom {
class MetaObject;
}

class MapSliceView : public TableGraphHostView, public vorn::ICreatedView {
public:
    explicit MapSliceView(wxWindow* parent);
    ~MapSliceView() override;

    static const std::vector<MapSliceView*>& liveViews();
    // The map picker ("Pick Map") of the session; the chosen map or null.
    using MapPicker = std::function<vorncom::MetaObject*(wxWindow* parent, Session* session, const vorn::String& title)>;
    static void setMapPicker(MapPicker picker);

    MapSliceControls* controls() const { return m_controls; }
    SliceModelProxy& sliceProxy() const { return *m_slice; }
    ParameterHandler& sliceWatcher() { return m_sliceWatcher; }

    void setModel(IMetaObjectModel* model);
    void selectNewObject();

    int sliceAxis() const;
    void setSliceAxis(int axis);
    int sliceIndex() const;
    void setSliceIndex(int index);
    bool followSlice() const { return m_followSlice; }
    void setFollowSlice(bool on);
    // Moves to the slice nearest to the followed input's last value.
    void followSliceNow();
    // Runs the watcher's pending notification now.
    void pollWatcher() { m_sliceWatcher.onIdle(); }


    // ---- MetaModelView ----
    WeightedSelection selection() const override;
    void setSelection(const WeightedSelection& selection) override;
    void setMetaObjectModel(IMetaObjectModel* model) override { setModel(model); }
    void chooseObject() override { selectNewObject(); }
    bool isTableView() const override { return false; }
    void setSoftSelectionRange(double range) override;
    void setObjectByName(const vorn::String& name) override;
    vorn::String titleSuffix() const override;

    // ---- AppView ----
    void defineProperties(vorn::PropertyModel& model) override;
    void serialize(vorn::Archive& archive) override;
    void refresh() override;
    void paste() override;
    void setToolTip(const vorn::String& text) override;
    vorn::gui::wx::Icon icon() const override;
    void addContextMenuItems(vorn::gui::wx::MenuPopup& menu, vorn::MenuStyle style, wxContextMenuEvent* event) override;
    bool onContextAction(const std::string& actionId, bool checked, vorn::gui::wx::ActionEventArgs& args) override;
    bool Show(bool show = true) override;

    // ---- ICreatedView ----
    void setObjectModel(IMetaObjectModel* model) override { setModel(model); }
    void showTargets() override { setValueMode(ValueMode::Target); }
    IMetaObjectModel* objectModel() const override { return model(); }
    void setSlice(int axis, int index) override;

private:
    void rebindSliceParameter();
    void updateSliceTexts();
    void updateValueText();
    void followEcuOrSyncSelection();
    void syncMapSelection();
    void selectionChangedHere();
    bool onSliceValueChanged();

    WeightedSelection m_mapSelection;
    vorn::RefCountedGuardedPtr<SliceModelProxy> m_slice;
    MapSliceControls* m_controls = nullptr;
    bool m_followSlice = false;
    ParameterHandler m_sliceWatcher;
    std::unique_ptr<AxisLookup> m_sliceLookup;
};
