#pragma once
// The per-site rules that turn a log map's readings into changes of its
// base map, by the log map's correction settings: the reading of a site
// (when its logged weight passes the limit), its target, the error between
// them (absolute or as a fraction of the target), the correction the
// views' value modes show, and the new base value a weight factor gives.
// Apply writes the new values into the base map as one change batch and,
// when the settings say so, clears the applied sites' readings.
//
// Sites are (row, column) of the log map's cells, which are those of the
// base map. Sites whose weight does not pass the limit have no reading of
// their own; with the settings' "Interpolate Missing Sites" they take one
// from a grid interpolated over the sites that have readings (Delaunay
// triangles over three or more, the line between exactly two, nothing
// from one). The grid is built on first use and again after every change
// of the settings.
//
// Made from the settings and the log map's model; holds guarded
// references only. GUI thread only.

#include "app/base/tables/DelaunayTriangulation.h"
#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/String.h"

#include <cstdint>
#include <vector>

class CorrectionSettings;
class IMetaObjectModel;
class WeightedSelection;

namespace vorncom {
class Ecu;
class LogMap;
class MetaObject;
}  // namespace vorncom

class LogMapCorrector {
public:
    // model: the model of the log map (or of an object whose log map it
    // is).
    LogMapCorrector(CorrectionSettings* settings, IMetaObjectModel* model);

    // Settings, log map, base map, the base map's model and its
    // calibration all exist.
    bool isReady() const;

    vorncom::LogMap* logMap() const { return m_logMap; }
    vorncom::MetaObject* baseMap() const { return m_baseMap; }
    IMetaObjectModel* baseMapModel() const { return m_baseModel.get(); }

    // The figures of a site under a weight (its selection weight, or 1.0
    // for the value modes): empty Vars where the site has no usable
    // reading, the weight is not above 0 or the corrector is not ready.
    // The target error: target - reading, divided by the target when the
    // error is a percentage (0 for a target of 0).
    vorncom::Var targetError(double weight, const vorn::ModelIndex& site) const;
    // Error x multiplier x weight.
    vorncom::Var correctionFraction(double weight, const vorn::ModelIndex& site) const;
    // Error x multiplier; the weight only decides whether there is one.
    vorncom::Var correctionAbsolute(double weight, const vorn::ModelIndex& site) const;
    // The new base value: base + error x multiplier x weight (x base when
    // adjusting by percentage).
    vorncom::Var correctedValue(double weight, const vorn::ModelIndex& site) const;

    // Hands every site's corrected value (its current base value where it
    // has none) to the base map's model as its preview value.
    void preview(const WeightedSelection& selection);
    int apply(const WeightedSelection& selection) { return apply(&selection); }

    // The interpolated readings (real units, row-major over the log map's
    // columns; NaN where none), rebuilt when the settings changed. Empty
    // while interpolation is off.
    const std::vector<double>& readingGrid() const;

    // Empty Vars where the site has no value.
    vorncom::Var reading(const vorn::ModelIndex& site) const;
    vorncom::Var target(const vorn::ModelIndex& site) const;
    // The figures above under weight 1.0 (factor for the weight).
    vorncom::Var targetError(const vorn::ModelIndex& site) const;
    vorncom::Var correction(const vorn::ModelIndex& site, double factor) const;
    vorncom::Var absoluteCorrection(const vorn::ModelIndex& site) const;
    vorncom::Var newBaseValue(const vorn::ModelIndex& site, double factor) const;

    // The site's weight in the selection with "Selected Sites Only" on and
    // the site inside the selection's grid; 1 otherwise.
    double weightFactor(const vorn::ModelIndex& site, const WeightedSelection* selection) const;

    // Writes every site whose factor is above 0 and that has a new value;
    // the number of sites written. Nothing when not ready.
    int apply(const WeightedSelection* selection);
    // Why apply over the selection would write no site: the first of no
    // base map, no logged reading, no target where there are readings, no
    // such site in the selection, no site that would change. Empty when
    // some site would be written.
    vorn::String whyNothingApplies(const WeightedSelection* selection) const;

private:
    bool cell(const vorn::ModelIndex& site, float& value, float& weight) const;
    // The reading of a site under a weight, own or interpolated.
    bool loggedValue(double weight, const vorn::ModelIndex& site, float& out) const;
    vorncom::Var readingToReal(float raw) const;
    void refreshInterpolation() const;
    void rebuildInterpolation() const;
    void fillLine(const FillPoint& a, const FillPoint& b) const;
    vorncom::Ecu* calibration() const;

    vorn::GuardedPtr<CorrectionSettings> m_settings;
    vorn::GuardedPtr<IMetaObjectModel> m_model;
    vorn::GuardedPtr<IMetaObjectModel> m_baseModel;
    vorncom::LogMap* m_logMap = nullptr;
    vorncom::MetaObject* m_baseMap = nullptr;
    int m_rows = 0;
    int m_columns = 0;
    mutable DelaunayTriangulation m_triangulation;
    mutable std::vector<double> m_grid;
    mutable int m_revision = 0;
    mutable bool m_dirty = true;
};
