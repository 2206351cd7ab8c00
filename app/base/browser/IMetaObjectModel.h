#pragma once
// The item model over one ECU object (a scalar, a table, a map, a log map)
// that every grid, graph, gauge and tool of the object shares: the object's
// sites as a grid of cells (axis 0 along the columns, axis 1 along the
// rows), its raw, real and text values, its change notifications, and the
// view state the views share (display range, scaling mode, overlay values).
// MetaObjectModel is the one implementation over an object; the placeholder
// stands in for an object that cannot be found. Every operation here has
// the answer of a model without object, so stand-ins override only what
// they keep.
//
// GUI thread only.

#include "app/base/browser/DisplayRange.h"
#include "app/base/browser/ObjectKinds.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Model.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/services/units/UnitId.h"

#include <cstdint>
#include <vector>

class CorrectionSettings;
class LogMapHandler;
class ObjectModelSession;

namespace vorn {
class Archive;
}
namespace vorncom {
class Ecu;
class MetaObject;
}  // namespace vorncom

// The weight of every cell of a soft selection, weight[row * stride +
// column], each in [0, 1].
struct CellWeights {
    std::vector<float> weights;
    int stride = 0;

    CellWeights() = default;
    CellWeights(int rows, int columns) : weights(std::size_t(rows) * std::size_t(columns), 0.0f), stride(columns) {}
    // 0 outside the grid.
    float at(int row, int column) const;
    void set(int row, int column, float weight);
};

// A view of a model as the model sees it: it takes the object's state byte
// and can be asked to leave its page when the model goes.
class MetaObjectView {
public:
    virtual void setStateFlag(uint8_t state) = 0;
    virtual void removeFromPage() = 0;

protected:
    ~MetaObjectView() = default;
};

// Scaling modes of the fuel maps; 0 is no mode and is ignored.
enum ScalingMode : int {
    kScalingNormal = 1,
    kScalingPulseWidth = 2,
    kScalingDutyHalf = 3,
    kScalingDutyOne = 4,
    kScalingDutyTwo = 5,
};
// "Normal", "Pulse Width", "Duty Cycle 1/2", "Duty Cycle 1", "Duty Cycle 2";
// empty for other values.
vorn::String scalingModeText(int mode);

class IMetaObjectModel : public vorn::Model {
public:
    ~IMetaObjectModel() override;

    // The element content of "data": the log-map handler's settings.
    virtual void serializeData(vorn::Archive& archive);
    virtual void valueText(vorn::String& out, const vorn::ModelIndex& index, int precision, uint8_t* status) const;
    virtual void cellText(vorn::String& out, const vorn::ModelIndex& index) const;
    virtual bool isValidIndex(const vorn::ModelIndex& index) const;
    virtual void addWeighted(const CellWeights& weights, float delta);
    virtual void scaleWeighted(const CellWeights& weights, double percent, bool toPercent);
    virtual void stepWeighted(const CellWeights& weights, int steps);
    virtual void stepSelection(const vorn::ModelSelection& selection, int steps);
    virtual void setWeighted(const CellWeights& weights, const vorncom::Var& target);
    virtual uint8_t cellFlags(const vorn::ModelIndex& index) const { return cellStatus(index); }
    // 7 without an object.
    virtual uint8_t cellStatus(const vorn::ModelIndex& index) const { return 7; }
    virtual void getRaw(vorncom::Var& out, const vorn::ModelIndex& index, uint8_t* status) const;
    virtual void getReal(vorncom::Var& out, const vorn::ModelIndex& index, uint8_t* status) const;
    virtual void getCalibrationRaw(vorncom::Var& out, const vorn::ModelIndex& index) const;
    virtual void getCalibrationReal(vorncom::Var& out, const vorn::ModelIndex& index) const;
    virtual bool setRaw(const vorncom::Var& raw, const vorn::ModelIndex& index, int mode) { return false; }
    virtual bool setReal(const vorncom::Var& real, const vorn::ModelIndex& index, int mode) { return false; }
    virtual vorncom::MetaObject* object() const { return nullptr; }
    virtual vorncom::MetaObject* axis(int i) const;
    virtual vorn::String title() const { return vorn::String(); }
    virtual int axisCount() const { return 0; }
    virtual void axisValueText(vorn::String& out, int axis, int position, int precision) const { out.clear(); }
    virtual void axisTitle(vorn::String& out, int axis) const { out.clear(); }
    virtual vorn::units::UnitID axisUnits(int axis) const { return vorn::units::UnitID(); }
    virtual void setWindow(vorn::GuardedObject* window);
    virtual vorn::GuardedObject* window() const { return m_window.get(); }
    virtual vorncom::Ecu* calibration() const;
    virtual ObjectModelSession* session() const { return m_session; }
    virtual void refreshValues() {}
    virtual vorn::Signal<>& auxiliarySignal() { return m_auxiliary; }
    virtual vorn::Signal<const vorn::ModelIndex&>& overlaySignal() { return m_overlay; }
    virtual void setScalingMode(int mode) {}
    virtual int scalingMode() const { return kScalingNormal; }
    virtual const std::vector<MetaObjectView*>& views() const { return m_views; }
    virtual void addView(MetaObjectView* view);
    virtual void removeView(MetaObjectView* view);
    virtual void setViewActive(MetaObjectView* view, bool active) {}
    virtual LogMapHandler* logMapHandler() const { return nullptr; }
    // The correction settings of a log map's model, made on first use with
    // the object's defaults; null for every other model.
    virtual CorrectionSettings* correctionSettings() { return nullptr; }
    virtual void updateDisplayRange() {}
    virtual const DisplayRange& displayRange() const { return m_range; }
    virtual void setDisplayRangeMode(int mode);
    virtual void setDisplayMinimum(const vorncom::Var& value);
    virtual void setDisplayMaximum(const vorncom::Var& value);
    virtual bool isWritable() const { return false; }
    virtual int decimalPlaces() const { return 0; }
    virtual void widestValueText(vorn::String& out, int mode) const { out = vorn::String(L"888"); }
    virtual vorncom::Var minimum() const;
    virtual vorncom::Var maximum() const;
    virtual void setOverlayValue(const vorncom::Var& value, const vorn::ModelIndex& index) {}
    virtual vorncom::Var overlayValue(const vorn::ModelIndex& index) const { return vorncom::Var(); }
    virtual void setOverlayActive(bool active) {}
    virtual bool isOverlayActive() const { return false; }
    virtual void appendObject(std::vector<vorncom::MetaObject*>& out) const;
    virtual void realToText(vorn::String& out, const vorncom::Var& real) const;
    virtual void textToReal(vorncom::Var& out, const vorn::String& text) const;
    virtual bool axesMonotonic() const { return true; }
    virtual vorn::ModelIndex cellIndex(int row, int column) const { return vorn::ModelIndex(row, column); }
    // Throws vorn::Exception "IMetaObjectModel::getModelID() - no object"
    // without an object.
    virtual MetaObjectDescription getModelID() const;
    // The display range's archive form, element "range"; false when saving
    // had nothing to write.
    virtual bool serializeRange(vorn::Archive& archive);

    // ---- helpers over the operations above ----
    vorncom::MetaObject* axisObjectOf(int i) const { return object() ? axis(i) : nullptr; }
    bool isLogMapModel() const;
    // Depth first: the object when it is a parameter, then for each
    // dependency the dependency when it is one followed by its own walk.
    void collectParameters(std::vector<vorncom::MetaObject*>& out) const;
    // Bit 7 of the status byte of the cell's read.
    bool isCellMarked(const vorn::ModelIndex& index) const;
    void setCellMarked(const vorn::ModelIndex& index, bool marked);
    void rewriteCell(const vorn::ModelIndex& index, int mode);
    // The axis title with " [unit]" when the axis has a unit symbol.
    vorn::String axisLabel(int axis) const;

    // The site of a cell: [] without axes, [column] for one, [column, row,
    // 0 ...] for more.
    vorncom::SiteIndex siteOf(const vorn::ModelIndex& index) const;

    // ---- vorn::Model ----
    vorn::String text(const vorn::ModelIndex& index, int role) const override;
    vorn::Variant data(const vorn::ModelIndex& index, int role) const override;
    vorn::String rowHeaderText(int row, const vorn::ModelIndex& parent) const override { return vorn::String(); }
    vorn::String columnHeaderText(int column, const vorn::ModelIndex& parent) const override {
        return vorn::String();
    }
    uint32_t flags(const vorn::ModelIndex& index) const override { return 7; }
    bool probe(const vorn::ModelIndex& index) const override { return false; }
    vorn::ModelIndex parent(const vorn::ModelIndex& index) const override { return vorn::ModelIndex(); }
    vorn::ModelIndex index(int row, int column, const vorn::ModelIndex& parent) const override {
        return vorn::ModelIndex(row, column);
    }

protected:
    explicit IMetaObjectModel(ObjectModelSession* session = nullptr) : m_session(session) {}

    ObjectModelSession* m_session;
    vorn::GuardedPtr<vorn::GuardedObject> m_window;
    std::vector<MetaObjectView*> m_views;
    DisplayRange m_range;
    vorn::Signal<> m_auxiliary;
    vorn::Signal<const vorn::ModelIndex&> m_overlay;
};
