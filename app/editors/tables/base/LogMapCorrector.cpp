#include "app/editors/tables/base/LogMapCorrector.h"

#include "app/editors/browser/base/CorrectionSettings.h"
#include "app/editors/browser/base/IMetaObjectModel.h"
#include "app/editors/browser/base/ModelManager.h"
#include "app/editors/browser/base/ObjectModelSession.h"
#include "app/editors/tables/base/WeightedSelection.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"

using vorn::ModelIndex;
using vorncom::Var;

LogMapCorrector::LogMapCorrector(CorrectionSettings* settings, IMetaObjectModel* model)
    : m_settings(settings), m_model(model) {
    vorncom::MetaObject* object = model ? model->object() : nullptr;
    m_logMap = object ? object->asLogMap() : nullptr;
    if (!m_logMap && object) m_logMap = object->logMap();
    m_baseMap = m_logMap ? m_logMap->baseMap() : nullptr;
    ObjectModelSession* session = model ? model->session() : nullptr;
    ModelManager* manager = session ? session->modelManager() : nullptr;
    if (manager && m_baseMap) m_baseModel = vorn::GuardedPtr<IMetaObjectModel>(manager->model(m_baseMap));
}

vorncom::Ecu* LogMapCorrector::calibration() const {
    IMetaObjectModel* base = m_baseModel.get();
    return base ? base->calibration() : nullptr;
}

bool LogMapCorrector::isReady() const {
    return m_settings && m_model && m_logMap && m_baseMap && m_baseModel && calibration();
}

bool LogMapCorrector::cell(const ModelIndex& site, float& value, float& weight) const {
    vorncom::Ecu* cal = calibration();
    if (!cal || !m_logMap || site.row() < 0 || site.column() < 0) return false;
    int count = 0;
    if (!cal->getLogMapCell(m_logMap, site.column(), site.row(), &value, &count, nullptr)) return false;
    // The count is the weight cut to a whole number; the stored calibration
    // keeps the fraction.
    weight = float(count);
    if (vorncom::Calibration* stored = cal->storage())
        if (const vorncom::LogMapCells* cells = stored->logMapCells(m_logMap, false);
            cells && cells->contains(site.column(), site.row()))
            weight = cells->weight[cells->index(site.column(), site.row())];
    return true;
}

Var LogMapCorrector::reading(const ModelIndex& site) const {
    if (!isReady()) return Var();
    float value = 0.0f, weight = 0.0f;
    if (!cell(site, value, weight)) return Var();
    if (!(double(weight) > m_settings->weightLimit())) return Var();
    const Var real = m_logMap->realFromRaw(Var(double(value)), vorncom::SiteIndex::empty(), calibration());
    return real.isDefined() ? Var(real.toDouble()) : Var();
}

Var LogMapCorrector::target(const ModelIndex& site) const {
    vorncom::Ecu* cal = calibration();
    if (!isReady() || site.row() < 0 || site.column() < 0) return Var();
    Var value;
    if (!cal->getLogMapTarget(m_logMap, site.column(), site.row(), &value) || !value.isDefined()) return Var();
    return Var(value.toDouble());
}

Var LogMapCorrector::targetError(const ModelIndex& site) const {
    const Var l = reading(site);
    const Var t = target(site);
    if (!l.isDefined() || !t.isDefined()) return Var();
    const double T = t.toDouble();
    const double L = l.toDouble();
    if (!m_settings->errorAsPercent()) return Var(T - L);
    return Var(T == 0.0 ? 0.0 : (T - L) / T);
}

Var LogMapCorrector::correction(const ModelIndex& site, double factor) const {
    const Var e = targetError(site);
    if (!e.isDefined()) return Var();
    return Var(e.toDouble() * m_settings->multiplier() * factor);
}

Var LogMapCorrector::absoluteCorrection(const ModelIndex& site) const { return correction(site, 1.0); }

Var LogMapCorrector::newBaseValue(const ModelIndex& site, double factor) const {
    const Var f0 = correction(site, factor);
    if (!f0.isDefined()) return Var();
    Var b;
    m_baseModel->getReal(b, site, nullptr);
    if (!b.isDefined()) return Var();
    const double B = b.toDouble();
    double f = f0.toDouble();
    if (m_settings->adjustByPercent()) f *= B;
    return Var(B + f);
}

double LogMapCorrector::weightFactor(const ModelIndex& site, const WeightedSelection* selection) const {
    if (m_settings && m_settings->selectedOnly() && selection && selection->isInside(site))
        return selection->weightAt(site.row(), site.column());
    return 1.0;
}

int LogMapCorrector::apply(const WeightedSelection* selection) {
    if (!isReady()) return 0;
    vorncom::Ecu* cal = calibration();
    IMetaObjectModel* base = m_baseModel.get();
    const int rows = int(m_logMap->rows());
    const int columns = int(m_logMap->columns());
    const bool reset = m_settings->resetAppliedSites();
    int written = 0;
    vorn::BatchScope<vorncom::ICalibration> batch(cal);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const ModelIndex site(r, c);
            const double factor = weightFactor(site, selection);
            if (!(factor > 0.0)) continue;
            const Var value = newBaseValue(site, factor);
            if (!value.isDefined()) continue;
            if (!base->setReal(value, site, 2)) continue;
            ++written;
            if (reset) cal->setLogMapCell(m_logMap, c, r, 0.0f, 0, 4);
        }
    return written;
}
