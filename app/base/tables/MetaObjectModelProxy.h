#pragma once
// How one map or table view (a grid, a graph) sees the shared model of its
// object. The proxy adds what one view needs and the other views of the
// same object must not see: an orientation (rows and columns exchanged,
// either axis mirrored), a value mode (the value itself, or a quantity
// derived from the object's log map), raw values instead of real ones, each
// site's change since the session's reference values, and a per-site cache
// of display texts. Everything else (values, axes, units, preview values,
// edits of selections) goes to the source with each index translated
// between the view's orientation and the source's.
//
// Orientation flags: bit 0 transposed (proxy rows are source columns), bit
// 1 columns mirrored, bit 2 rows mirrored.
//
// A proxy without a source answers as an empty model: empty values and
// texts, status 7, no rows or columns, and writes that fail.
//
// GUI thread only; the source's signals reach the proxy synchronously.

#include "app/base/browser/DisplayRange.h"
#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/tables/LogMapCorrector.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class WeightedSelection;

namespace vorncom {
class LogMap;
}

enum class ValueMode : int {
    Value = 0,
    Weight = 1,
    Target = 2,
    TargetError = 3,
    CorrectionPercent = 4,
    CorrectionAbsolute = 5,
    BaseMap = 6,
};
// "Value", "Weight", "Target", "TargetError", "CorrectionPercent",
// "CorrectionAbsolute", "BaseMap"; empty for other values.
vorn::String valueModeText(ValueMode mode);

enum ModelOrientation : uint32_t {
    kOrientTransposed = 0x1,
    kOrientMirrorColumns = 0x2,
    kOrientMirrorRows = 0x4,
};

class AbstractMetaObjectModelProxy : public IMetaObjectModel {
public:
    ~AbstractMetaObjectModelProxy() override;

    // Binds the source (null unbinds) with the view's orientation.
    void setSource(IMetaObjectModel* source, uint32_t orientation);
    IMetaObjectModel* sourceMetaModel() const { return m_source.get(); }
    uint32_t orientation() const { return m_orientation; }

    void setValueMode(ValueMode mode);
    ValueMode valueMode() const { return m_valueMode; }
    // The model that receives reads and edits in Target and BaseMap; null
    // in every other mode.
    IMetaObjectModel* modeModel() const { return m_modeModel.get(); }
    void setShowRaw(bool on);
    bool showRaw() const { return m_showRaw; }
    void setShowSessionChanges(bool on);
    bool showSessionChanges() const { return m_showSessionChanges; }
    // Whether the object's memory lies in one of its definition's regions,
    // where the session keeps reference values.
    bool canShowSessionChanges() const;
    // Decimal places of real values; -1 takes the source's.
    void setPrecision(int places);

    // Index translation. The base is the innermost model.
    vorn::ModelIndex mapToBase(const vorn::ModelIndex& index) const { return mapToRoot(index); }
    vorn::ModelIndex mapFromBase(const vorn::ModelIndex& index) const { return mapFromRoot(index); }
    vorn::ModelSelection mapSelectionToBase(const vorn::ModelSelection& selection) const;
    // The axis position of the source seen along the proxy's axes; axis -1
    // passes unchanged.
    int mapAxisPositionFromSource(int& axis, int position) const;

    // Keyboard steps of a selection: the step is turned into the source's
    // orientation and passed to the selection's operation of that name.
    bool moveSelection(WeightedSelection& selection, int dx, int dy) const;
    bool extendSelection(WeightedSelection& selection, int dx, int dy) const;
    bool moveSelectionToEdge(WeightedSelection& selection, int dx, int dy) const;
    bool extendSelectionToEdge(WeightedSelection& selection, int dx, int dy) const;
    // The source's copy of a view's selection: the source's grid, the same
    // soft range, and the follow point or the sites in source coordinates.
    void makeSourceSelection(WeightedSelection& out, const WeightedSelection& view) const;

    // The selection edits of a view, by its weighted selection; each is one
    // change batch of the calibration.
    void addToSelection(const WeightedSelection& view, float amount);
    void percentChangeSelection(const WeightedSelection& view, double percent, bool absolute);
    void stepSelectionBy(const WeightedSelection& view, int steps);
    void setSelectionValue(const WeightedSelection& view, const vorncom::Var& value);

    // The text a cell grid draws where a table tool shows an unapplied
    // value (status 3); never cached. index is the base model's.
    void previewDisplayText(vorn::String& out, const vorn::ModelIndex& index, int precision, uint8_t* status) const;
    // Empties the cached texts of the sites (source indexes).
    void invalidateSites(const vorn::ModelSelection& sites);
    // The scale reported in the derived modes.
    const DisplayRange& modeScale() const { return m_modeScale; }
    // The value the view shows at a cell (its index in the proxy): raw or
    // real as the proxy shows them, derived in the log-map value modes.
    vorncom::Var cellValue(const vorn::ModelIndex& index) const;

    // ---- vorn::Model ----
    vorn::String text(const vorn::ModelIndex& index, int role) const override;
    vorn::Variant data(const vorn::ModelIndex& index, int role) const override;
    bool setData(const vorn::ModelIndex& index, int role, const vorn::Variant& value) override;
    int rowCount(const vorn::ModelIndex& parent) const override;
    int columnCount(const vorn::ModelIndex& parent) const override;
    vorn::String rowHeaderText(int row, const vorn::ModelIndex& parent) const override;
    vorn::String columnHeaderText(int column, const vorn::ModelIndex& parent) const override;
    vorn::Model* sourceModel() const override;
    vorn::ModelIndex mapToSource(const vorn::ModelIndex& index) const override;
    vorn::ModelIndex mapFromSource(const vorn::ModelIndex& index) const override;
    vorn::ModelSelection mapSelectionFromSource(const vorn::ModelSelection& selection) const override;
    vorn::ModelSelection mapSelectionToSource(const vorn::ModelSelection& selection) const override;

    // ---- IMetaObjectModel ----
    void serializeData(vorn::Archive& archive) override;
    void valueText(vorn::String& out, const vorn::ModelIndex& index, int precision, uint8_t* status) const override;
    void cellText(vorn::String& out, const vorn::ModelIndex& index) const override;
    bool isValidIndex(const vorn::ModelIndex& index) const override;
    void addWeighted(const CellWeights& weights, float delta) override;
    void scaleWeighted(const CellWeights& weights, double percent, bool toPercent) override;
    void stepWeighted(const CellWeights& weights, int steps) override;
    void stepSelection(const vorn::ModelSelection& selection, int steps) override;
    void setWeighted(const CellWeights& weights, const vorncom::Var& target) override;
    uint8_t cellFlags(const vorn::ModelIndex& index) const override;
    uint8_t cellStatus(const vorn::ModelIndex& index) const override;
    void getRaw(vorncom::Var& out, const vorn::ModelIndex& index, uint8_t* status) const override;
    void getReal(vorncom::Var& out, const vorn::ModelIndex& index, uint8_t* status) const override;
    void getCalibrationRaw(vorncom::Var& out, const vorn::ModelIndex& index) const override;
    void getCalibrationReal(vorncom::Var& out, const vorn::ModelIndex& index) const override;
    bool setRaw(const vorncom::Var& raw, const vorn::ModelIndex& index, int mode) override;
    bool setReal(const vorncom::Var& real, const vorn::ModelIndex& index, int mode) override;
    vorncom::MetaObject* object() const override;
    vorncom::MetaObject* axis(int i) const override;
    vorn::String title() const override;
    int axisCount() const override;
    void axisValueText(vorn::String& out, int axis, int position, int precision) const override;
    void axisTitle(vorn::String& out, int axis) const override;
    vorn::units::UnitID axisUnits(int axis) const override;
    vorncom::Ecu* calibration() const override;
    ObjectModelSession* session() const override;
    void refreshValues() override;
    void setScalingMode(int mode) override;
    int scalingMode() const override;
    const std::vector<MetaObjectView*>& views() const override;
    void addView(MetaObjectView* view) override;
    void removeView(MetaObjectView* view) override;
    void setViewActive(MetaObjectView* view, bool active) override;
    LogMapHandler* logMapHandler() const override;
    CorrectionSettings* correctionSettings() override;
    void updateDisplayRange() override;
    const DisplayRange& displayRange() const override;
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
    bool isOverlayActive() const override;
    void realToText(vorn::String& out, const vorncom::Var& real) const override;
    void textToReal(vorncom::Var& out, const vorn::String& text) const override;
    bool axesMonotonic() const override;
    MetaObjectDescription getModelID() const override;
    bool serializeRange(vorn::Archive& archive) override;

protected:
    AbstractMetaObjectModelProxy();

private:
    bool isDerived() const { return m_valueMode != ValueMode::Value; }
    // Target and BaseMap read the mode model when there is one.
    bool usesModeModel() const { return m_modeModel.get() != nullptr; }
    vorncom::LogMap* logMap() const;
    void connectSource();
    void markDirty();
    LogMapCorrector* corrector() const;
    // The derived value of a base site; status 7 without a source.
    vorncom::Var derivedValue(const vorn::ModelIndex& base) const;
    // The log map's accumulated value at a site (real units); empty where
    // nothing was logged or the object is no log map.
    vorncom::Var loggedValue(const vorn::ModelIndex& base) const;
    // The read of a value that is not derived here: from the source in
    // Value mode, else from the mode's own model. False when the proxy
    // derives the value itself.
    using ValueRead = void (IMetaObjectModel::*)(vorncom::Var&, const vorn::ModelIndex&, uint8_t*) const;
    bool readPassedOn(ValueRead read, vorncom::Var& out, const vorn::ModelIndex& index, uint8_t* status) const;
    void computeText(vorn::String& out, const vorn::ModelIndex& sourceIndex, uint8_t* status) const;
    void changeText(vorn::String& out, const vorncom::Var& current, const vorncom::Var& reference, bool raw,
                    int places) const;
    CellWeights weightsToSource(const CellWeights& view) const;
    // Runs an edit on the mode model (when there is one) and the source,
    // as one change batch.
    template <class Edit>
    void editBoth(Edit edit);
    void selectionSteps(int& dx, int& dy) const;

    vorn::GuardedPtr<IMetaObjectModel> m_source;
    vorn::GuardedPtr<IMetaObjectModel> m_modeModel;
    uint32_t m_orientation = 0;
    bool m_showRaw = false;
    bool m_showSessionChanges = false;
    ValueMode m_valueMode = ValueMode::Value;
    int m_precision = -1;
    mutable std::unique_ptr<LogMapCorrector> m_corrector;
    mutable bool m_correctorStale = true;
    mutable std::vector<vorn::String> m_textCache;
    mutable int m_cacheRows = 0;
    mutable int m_cacheColumns = 0;
    mutable bool m_cacheDirty = true;
    DisplayRange m_modeScale;
    DisplayRange m_emptyScale;
    std::vector<MetaObjectView*> m_noViews;
    std::vector<vorn::SignalConnection> m_sourceConnections;
    mutable vorn::SignalConnection m_settingsConnection;
};

class MetaObjectModelProxy : public AbstractMetaObjectModelProxy {
public:
    MetaObjectModelProxy();
    ~MetaObjectModelProxy() override;
};
