#pragma once
// The geometry of the 2D graph of a table (or of one slice of a map): in
// normalised coordinates from 0 to 1, where each breakpoint lies along X,
// where each value lies along Y inside the visible window of the value
// range, which point is nearest to a pixel column, which value belongs to a
// pixel row, and where an axis value (the ECU's operating point) falls.
//
// The breakpoint positions are cached; a change of the calibration that
// touches the axis marks the cache stale, a change of the values alone
// keeps it. The value window is the model's display range with the zoom of
// the graph's scroll bar applied: zoom is the visible fraction, scroll 0
// shows the top of the range and 1 its bottom.
//
// A table of one point sits in the middle (position 0.5) and every pixel's
// nearest point is 0.
//
// GUI thread only.

#include "app/base/browser/DisplayRange.h"
#include "app/base/graphs/DisplayModes.h"
#include "app/base/tables/AxisLookup.h"
#include "ecu/definition/ICalibration.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class IMetaObjectModel;
class WeightedSelection;

namespace vorncom {
class Ecu;
class MetaObject;
}  // namespace vorncom

// The lookup on axis 0 of a table that listens to the changes of the ECU
// session object behind the table's model.
class TableInfoBase : public AxisLookup, public vorn::GuardedObject {
public:
    explicit TableInfoBase(IMetaObjectModel* model);
    ~TableInfoBase() override;

    vorncom::Ecu* watchedObject() const { return m_watched.get(); }
    IMetaObjectModel* model() const { return m_model.get(); }

protected:
    virtual void onObjectChanged(const vorncom::ICalibration::Changes& changes) = 0;
    virtual bool checkChanges(const vorncom::ICalibration::Changes& changes) = 0;

private:
    vorn::GuardedPtr<IMetaObjectModel> m_model;
    vorn::GuardedPtr<vorncom::Ecu> m_watched;
    vorn::SignalConnection m_connection;
};

class TableInfo : public TableInfoBase {
public:
    struct Window {
        double lower = 0.0;
        double upper = 0.0;
        double width = 0.0;
    };

    explicit TableInfo(IMetaObjectModel* model);
    ~TableInfo() override;

    int pointCount() const;
    ScaleMode xScaleMode() const { return m_xScaleMode; }
    void setXScaleMode(ScaleMode mode);
    double zoom() const { return m_zoom; }
    double scroll() const { return m_scroll; }
    void setZoom(double fraction, double position);

    // Re-resolves the axis; the positions are worked out again.
    void refreshAxis() override;
    // The model recomputes its display range; the positions go stale.
    void invalidate();
    bool positionsStale() const { return m_positionsStale; }

    // The axis object of the table, null without one.
    vorncom::MetaObject* axisObject() const;
    // The ECU channel that feeds the axis, null without one.
    vorncom::MetaObject* axisParameter() const;

    double xFraction(int i);
    double xFractionAt(double f, int i);
    double yFraction(int i) const;
    double yFractionAt(double f, int i) const;
    int nearestPoint(double x, double width);
    Window valueWindow() const;
    // The value of a pixel row counted from the plot's top, clamped to the
    // window; a double.
    vorncom::Var valueAtPixel(double y, double height) const;
    // X pixel of an axis value (in the axis's real unit) within width.
    double xPixelOfAxisValue(double value, double width);
    // Height in pixels of a value above the plot's bottom.
    double yPixelOfValue(double value, double height) const;
    // The normalised point of an axis value (real), or nothing when the
    // lookup fails.
    std::optional<std::pair<double, double>> followPoint(const vorncom::Var& axisValue);
    // Applies the follow mode at the axis value's nearest breakpoint; true
    // when the selection changed (its weights are then rebuilt).
    bool selectAxisValue(int followMode, WeightedSelection& selection, const vorncom::Var& axisValue);
    // Writes a real value into point i through the model.
    bool setPointValue(int i, const vorncom::Var& value);

    double xPixel(int i, double left, double width) { return left + xFraction(i) * width; }
    double yPixel(int i, double top, double height) const { return top + height - yFraction(i) * height; }

    // The model's display-range record (an empty one without a model).
    const DisplayRange& range() const;
    const std::vector<double>& positions();

protected:
    void onObjectChanged(const vorncom::ICalibration::Changes& changes) override;
    bool checkChanges(const vorncom::ICalibration::Changes& changes) override;

private:
    bool valuePlaced() const { return m_xScaleMode == kScaleDefault || m_xScaleMode == kScaleNonLinear; }
    void recompute();
    double pointValue(int i) const;

    ScaleMode m_xScaleMode = kScaleDefault;
    double m_zoom = 1.0;
    double m_scroll = 0.0;
    std::vector<double> m_positions;
    bool m_positionsStale = true;
};
