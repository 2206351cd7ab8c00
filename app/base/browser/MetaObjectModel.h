#pragma once
// The shared item model of one ECU object of the open calibration. It keeps
// the real value of every cell (column-major: cell (row, column) at column x
// rowCount + row) and a status byte per cell (31: not read yet), follows
// the calibration's change signals and notifies only the cells under a
// changed memory range, and keeps the object's ranges on the live-data list
// of the ECU's comms while at least one view is active. The session's model
// manager makes one per object and hands it to every view.
//
// GUI thread only: the calibration's signals and the live data arrive there.

#include "app/base/browser/IMetaObjectModel.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/definition/DataRefSet.h"
#include "ecu/session/base/ChangeDetail.h"

#include <memory>
#include <vector>

class CorrectionSettings;
class LogMapHandler;

namespace vorncom {
class DataListenerCallback;
class EcuObject;
class LogMap;
class MetaObject;
class Vyn;
}  // namespace vorncom

class MetaObjectModel : public IMetaObjectModel {
    struct LiveRecord {
        vorncom::DataListener listener;
        int kind = 3;
    };

public:
    // Detached: no object, a 0 x 0 grid, no signals.
    MetaObjectModel();
    MetaObjectModel(vorncom::MetaObject* object, ObjectModelSession* session);
    ~MetaObjectModel() override;
    MetaObjectModel(const MetaObjectModel&) = delete;
    MetaObjectModel& operator=(const MetaObjectModel&) = delete;

    // Binds the model to an object of the session (null, null detaches).
    void setObject(vorncom::MetaObject* object, ObjectModelSession* session);
    // The cell's entry of the real cache, refreshed first when dirty; throws
    // vorn::Exception "Invalid Axes in MetaObjectModel::getRVal" for a cell
    // outside the grid.
    const double* getRVal(const vorn::ModelIndex& index);
    // Rebuilds the grid from the object and notifies everything.
    void reset();
    // The cell (x = column, y = row); a negative coordinate means all.
    void notifyCell(int x, int y);
    int isConcrete() const { return 1; }

    // Fill and interpolation over a selection (grid views).
    void interpolateSelection(const vorn::ModelSelection& selection, int mode);
    void fillSelection(const vorn::ModelSelection& selection, int direction);

    // Live-data records currently on the comms' list.
    int liveDataRecordCount() const { return int(m_liveData.size()); }
    const std::vector<MetaObjectView*>& activeViews() const { return m_activeViews; }

    // ---- vorn::Model ----
    int rowCount(const vorn::ModelIndex& parent) const override { return m_rows; }
    int columnCount(const vorn::ModelIndex& parent) const override { return m_columns; }
    bool setData(const vorn::ModelIndex& index, int role, const vorn::Variant& value) override;

    // ---- IMetaObjectModel ----
    void serializeData(vorn::Archive& archive) override;
    void valueText(vorn::String& out, const vorn::ModelIndex& index, int precision, uint8_t* status) const override;
    void cellText(vorn::String& out, const vorn::ModelIndex& index) const override;
    void addWeighted(const CellWeights& weights, float delta) override;
    void scaleWeighted(const CellWeights& weights, double percent, bool toPercent) override;
    void stepWeighted(const CellWeights& weights, int steps) override;
    void stepSelection(const vorn::ModelSelection& selection, int steps) override;
    void setWeighted(const CellWeights& weights, const vorncom::Var& target) override;
    uint8_t cellStatus(const vorn::ModelIndex& index) const override;
    void getRaw(vorncom::Var& out, const vorn::ModelIndex& index, uint8_t* status) const override;
    void getReal(vorncom::Var& out, const vorn::ModelIndex& index, uint8_t* status) const override;
    void getCalibrationRaw(vorncom::Var& out, const vorn::ModelIndex& index) const override;
    void getCalibrationReal(vorncom::Var& out, const vorn::ModelIndex& index) const override;
    bool setRaw(const vorncom::Var& raw, const vorn::ModelIndex& index, int mode) override;
    bool setReal(const vorncom::Var& real, const vorn::ModelIndex& index, int mode) override;
    vorncom::MetaObject* object() const override { return m_object; }
    vorn::String title() const override;
    int axisCount() const override;
    void axisValueText(vorn::String& out, int axis, int position, int precision) const override;
    void axisTitle(vorn::String& out, int axis) const override;
    vorn::units::UnitID axisUnits(int axis) const override;
    vorncom::Ecu* calibration() const override { return m_calibration; }
    void refreshValues() override;
    void setScalingMode(int mode) override;
    int scalingMode() const override { return m_scalingMode; }
    void addView(MetaObjectView* view) override;
    void removeView(MetaObjectView* view) override;
    void setViewActive(MetaObjectView* view, bool active) override;
    LogMapHandler* logMapHandler() const override;
    CorrectionSettings* correctionSettings() override;
    void updateDisplayRange() override;
    void setDisplayRangeMode(int mode) override;
    void setDisplayMinimum(const vorncom::Var& value) override;
    void setDisplayMaximum(const vorncom::Var& value) override;
    bool isWritable() const override;
    int decimalPlaces() const override;
    void widestValueText(vorn::String& out, int mode) const override;
    vorncom::Var minimum() const override;
    vorncom::Var maximum() const override;
    void setOverlayValue(const vorncom::Var& value, const vorn::ModelIndex& index) override;
    vorncom::Var overlayValue(const vorn::ModelIndex& index) const override;
    void setOverlayActive(bool active) override;
    bool isOverlayActive() const override { return m_overlayUsers > 0; }
    bool axesMonotonic() const override;

private:
    void rebuild();
    void disconnectCalibration();
    void connectCalibration();
    void onValuesChanged(const std::vector<vorncom::ChangeDetail>& changes);
    void onVolatileChanged(const std::vector<vorncom::ChangeDetail>& changes);
    void onLogMapCell(vorncom::LogMap* map, int x, int y);
    void registerLiveData();
    void registerLiveDataOf(vorncom::MetaObject* object, int depth);
    void unregisterLiveData();
    void storeLiveData(const vorncom::EcuDataRef& range, const uint8_t* bytes);
    void forwardToState();
    // Tells the views of cells an edit of this model wrote.
    void notifyOwnWrites(const vorn::ModelSelection& written);
    // The model of the object's log map when it is another model; null.
    IMetaObjectModel* logMapModel() const;
    bool limitsHint() const;
    void readLimits(const vorncom::SiteIndex& site, vorncom::Var& lower, vorncom::Var& upper) const;
    // Cell (row, column) of a cache position.
    vorn::ModelIndex cellOfPosition(int position) const { return vorn::ModelIndex(position % m_rows, position / m_rows); }
    int positionOf(const vorn::ModelIndex& index) const { return index.column() * m_rows + index.row(); }
    // Whether an edit may run: object, calibration, cells, no reset, size
    // unchanged.
    bool editable() const;
    void resizeStatus() const;
    int stride() const;


    vorncom::Ecu* m_calibration = nullptr;
    vorncom::MetaObject* m_object = nullptr;
    vorncom::EcuObject* m_ecuObject = nullptr;
    std::vector<LiveRecord> m_liveData;
    std::shared_ptr<vorncom::DataListenerCallback> m_liveCallback;
    bool m_resetting = false;
    bool m_valuesDirty = true;
    std::vector<double> m_realCache;
    mutable bool m_limitsKnown = false;
    uint8_t m_objectFlag = 0;
    std::vector<MetaObjectView*> m_activeViews;
    vorncom::DataRefSet m_objectRanges;
    // The object's own memory (all its elements), as of the last rebuild.
    vorncom::EcuDataRef m_ownRange{vorncom::kNoEcuAddress, 0, 0};
    vorncom::DataRefSet m_axisScalarRanges;
    // Per axis: the memory of its breakpoints and of its user scalar.
    std::vector<vorncom::DataRefSet> m_axisRanges;
    std::vector<vorncom::DataRefSet> m_axisScalars;
    int m_scalingMode = kScalingNormal;
    std::unique_ptr<vorncom::MetaObject> m_scalar;
    std::unique_ptr<LogMapHandler> m_logMapHandler;
    std::unique_ptr<CorrectionSettings> m_corrections;
    mutable bool m_monotonicDirty = true;
    mutable bool m_monotonicResult = true;
    mutable std::vector<uint8_t> m_statusCache;
    mutable int m_statusRows = -1;
    mutable int m_statusColumns = -1;
    vorn::ModelSelection m_changedCells;
    std::vector<vorncom::Var> m_overlay;
    int m_overlayUsers = 0;
    bool m_variableSize = false;
    int m_rows = 0;
    int m_columns = 0;
    std::vector<vorn::SignalConnection> m_connections;
};
