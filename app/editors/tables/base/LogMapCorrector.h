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
// base map. Sites whose weight does not pass the limit have no reading:
// filling them in from their neighbours (the settings' "Interpolate
// Missing Sites") is not done here.
//
// Made from the settings and the log map's model; holds guarded
// references only. GUI thread only.

#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelIndex.h"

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

    // Empty Vars where the site has no value.
    vorncom::Var reading(const vorn::ModelIndex& site) const;
    vorncom::Var target(const vorn::ModelIndex& site) const;
    vorncom::Var targetError(const vorn::ModelIndex& site) const;
    // Error x multiplier x factor.
    vorncom::Var correction(const vorn::ModelIndex& site, double factor) const;
    // Error x multiplier.
    vorncom::Var absoluteCorrection(const vorn::ModelIndex& site) const;
    // The base value with the correction (as a fraction of the base value
    // when adjusting by percentage).
    vorncom::Var newBaseValue(const vorn::ModelIndex& site, double factor) const;

    // The site's weight in the selection with "Selected Sites Only" on and
    // the site inside the selection's grid; 1 otherwise.
    double weightFactor(const vorn::ModelIndex& site, const WeightedSelection* selection) const;

    // Writes every site whose factor is above 0 and that has a new value;
    // the number of sites written. Nothing when not ready.
    int apply(const WeightedSelection* selection);

private:
    bool cell(const vorn::ModelIndex& site, float& value, float& weight) const;
    vorncom::Ecu* calibration() const;

    vorn::GuardedPtr<CorrectionSettings> m_settings;
    vorn::GuardedPtr<IMetaObjectModel> m_model;
    vorn::GuardedPtr<IMetaObjectModel> m_baseModel;
    vorncom::LogMap* m_logMap = nullptr;
    vorncom::MetaObject* m_baseMap = nullptr;
};
