#pragma once
// Finds where a live input value falls on one axis of an object: the
// nearest breakpoint and the signed distance from it in units of the
// neighbouring interval (at most 0.5 either way). The follow-ECU cursor of
// the grids and the position marks of the graphs call it on every live
// update, so the last answer of each form (raw input, real input) is kept
// and a repeated input costs nothing until the calibration or the
// definition changes.
//
// Three searches: the axis's own breakpoints (or its origin and step when
// the axis is computed), the object's own values along the axis, and the
// values of the object's function table. The last two are the inverse
// lookups of objects whose axis stands for their values rather than the
// other way round.
//
// Holds only guarded references: once the definition is gone every lookup
// answers false. GUI thread only.

#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"

#include <cstdint>
#include <vector>

class IMetaObjectModel;

namespace vorncom {
class ICalibration;
class MetaObject;
class Vyn;
}  // namespace vorncom

enum AxisLookupMode : int {
    // As the object decides (the inverse flag worked out at construction).
    kAxisLookupAuto = 0,
    kAxisLookupPlain = 1,
    kAxisLookupInverse = 2,
};

class AxisLookup {
public:
    // axisIndex 0 is the X axis (columns), 1 the Y axis (rows).
    AxisLookup(IMetaObjectModel* model, int axisIndex);
    // On the object's own axis, read through the calibration (no model).
    AxisLookup(vorncom::MetaObject* object, vorncom::ICalibration* calibration, int axisIndex);
    virtual ~AxisLookup();
    AxisLookup(const AxisLookup&) = delete;
    AxisLookup& operator=(const AxisLookup&) = delete;

    // Fetches the axis again, from the model or, when the model is gone,
    // from the object (after the object's axes changed).
    virtual void refreshAxis();

    // The input is a raw value as the ECU reports it; it is converted to the
    // axis's real unit first. Either out pointer may be null.
    bool lookup(const vorncom::Var& raw, int* index, double* fraction);
    // The input is already a real value.
    bool lookupReal(const vorncom::Var& real, int* index, double* fraction);
    void clearCache();

    int axisIndex() const { return m_axisIndex; }
    // The object's own choice, made at construction.
    bool inverseFlag() const { return m_inverse; }
    AxisLookupMode mode() const { return m_mode; }
    // The caller clears the cache when the mode changes (the answers of the
    // old mode stay cached otherwise).
    void setMode(AxisLookupMode mode) { m_mode = mode; }
    bool isInverse() const;

    // The two searches on plain numbers, shared with callers that hold the
    // numbers themselves. Breakpoints are taken in order: the first one not
    // below the input closes the interval.
    static bool searchBreakpoints(const std::vector<double>& points, double input, int& index, double& fraction);
    // Sites at origin + i * step, count of them.
    static bool searchComputed(double origin, double step, int count, double input, int& index, double& fraction);

protected:
    enum class Search { Axis, ObjectValues, FunctionTable };
    // One search; the caches above it decide whether it runs.
    virtual bool search(Search kind, double input, int& index, double& fraction);

private:
    struct Cache {
        bool filled = false;
        vorncom::Var input;
        int index = -1;
        double fraction = 0.0;
        bool result = false;
    };
    bool run(bool rawForm, const vorncom::Var& input, int* index, double* fraction);
    bool checkKey();
    void decideInverse();
    // The raw input in the axis's unit; false without a scaling.
    bool rawToAxisReal(const vorncom::Var& raw, double& out) const;
    bool searchAxis(double input, int& index, double& fraction) const;
    bool searchObjectValues(double input, int& index, double& fraction) const;
    bool searchFunctionTable(double input, int& index, double& fraction) const;

    int m_axisIndex;
    bool m_inverse = false;
    AxisLookupMode m_mode = kAxisLookupAuto;
    vorn::GuardedPtr<IMetaObjectModel> m_model;
    vorncom::MetaObject* m_axis = nullptr;
    vorncom::MetaObject* m_object = nullptr;
    vorncom::ICalibration* m_calibration = nullptr;
    vorn::GuardedPtr<vorncom::Vyn> m_definition;
    vorn::GuardedPtr<vorncom::ICalibration> m_calibrationAlive;
    bool m_hadDefinition = false;
    bool m_keyValid = false;
    int64_t m_keyCalibration = 0;
    int64_t m_keyDefinition = 0;
    Cache m_rawCache;
    Cache m_realCache;
};
