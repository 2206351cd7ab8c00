#include "app/base/browser/MetaObjectModel.h"

#include "app/base/browser/CorrectionSettings.h"
#include "app/base/browser/LogMapHandler.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Axis.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Utilities.h"

#include <algorithm>
#include <cstring>

using vorn::ModelIndex;
using vorncom::MetaObject;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

vorncom::CommsApi* commsOf(vorncom::Ecu* ecu) { return ecu ? dynamic_cast<vorncom::CommsApi*>(ecu->comms()) : nullptr; }

// The cells of one axis: 0 without sites, 1 past the object's axes.
int cellsOfAxis(const MetaObject* object, int i, vorncom::ICalibration* cal) {
    // A log map's cells are those of its base map; they live in the
    // calibration, not in the object.
    MetaObject* self = const_cast<MetaObject*>(object);
    if (vorncom::LogMap* map = self ? self->asLogMap() : nullptr; map && static_cast<MetaObject*>(map) == self) {
        if (i == 0) return int(map->columns());
        return map->columns() == 0 ? 0 : (i == 1 ? int(map->rows()) : 1);
    }
    if (!object || object->siteCount(cal) <= 0) return 0;
    if (i >= object->axisCount(cal)) return 1;
    const MetaObject* a = object->axis(i, cal);
    return a ? vorncom::intSites(a->siteCount(cal)) : 0;
}

bool overlapsAny(const vorncom::DataRefSet& set, const vorncom::ChangeDetail& change) {
    return set.overlaps(change.dataRef());
}

}  // namespace

MetaObjectModel::MetaObjectModel() = default;

MetaObjectModel::MetaObjectModel(MetaObject* object, ObjectModelSession* session) { setObject(object, session); }

MetaObjectModel::~MetaObjectModel() {
    m_connections.clear();
    unregisterLiveData();
    // Views still registered leave their pages: their model is going.
    const std::vector<MetaObjectView*> views = m_views;
    m_views.clear();
    m_activeViews.clear();
    for (MetaObjectView* view : views) view->removeFromPage();
}

// ---- binding --------------------------------------------------------------------------------------

void MetaObjectModel::setObject(MetaObject* object, ObjectModelSession* session) {
    m_limitsKnown = false;
    vorncom::Ecu* calibration = session ? session->ecu() : nullptr;
    if (session == m_session && calibration == m_calibration && object == m_object) return;
    disconnectCalibration();
    m_logMapHandler.reset();
    if (object != m_object) m_corrections.reset();
    m_session = session;
    m_calibration = calibration;
    m_object = object;
    m_ecuObject = object ? object->asEcuObject() : nullptr;
    m_variableSize = object && object->axisCount() > 0;
    rebuild();
    if (m_object && m_calibration) {
        vorncom::LogMap* logMap = m_object->asLogMap();
        if (logMap && static_cast<MetaObject*>(logMap) == m_object) {
            m_logMapHandler = makeLogMapHandler(*logMap, *m_calibration);
            if (m_logMapHandler) {
                m_connections.emplace_back(
                    m_logMapHandler->cellChanged.connect([this](int x, int y) { notifyCell(x, y); }, this));
                if (!m_activeViews.empty()) m_logMapHandler->setActive(true);
            } else {
                // Without a handler the logged cells still change in the
                // calibration.
                m_connections.emplace_back(m_calibration->logMapChanged.connect(this, &MetaObjectModel::onLogMapCell));
            }
        } else if (m_object->logMap()) {
            m_connections.emplace_back(m_calibration->logMapChanged.connect(this, &MetaObjectModel::onLogMapCell));
        }
    }
    connectCalibration();
    notifyAllChanged();
}

void MetaObjectModel::disconnectCalibration() {
    m_connections.clear();
    unregisterLiveData();
}

void MetaObjectModel::connectCalibration() {
    if (!m_calibration) return;
    m_connections.emplace_back(m_calibration->calibrationDataChanged.connect(this, &MetaObjectModel::onValuesChanged));
    m_connections.emplace_back(m_calibration->volatileDataChanged.connect(this, &MetaObjectModel::onVolatileChanged));
    // The reset may come from the comms thread: the work waits for the GUI
    // thread and finds out there whether the model still exists.
    m_connections.emplace_back(m_calibration->calibrationReset.connect([this] {
        vorn::postDelegate([model = vorn::GuardedPtr<MetaObjectModel>(this)] {
            if (MetaObjectModel* live = model.get()) live->reset();
        });
    }, this));
    if (vorncom::Vyn* definition = m_calibration->vyn())
        m_connections.emplace_back(definition->destroyed.connect([this](vorncom::Vyn*) { setObject(nullptr, nullptr); }, this));
}

void MetaObjectModel::notifyCell(int x, int y) {
    if (x < 0 || y < 0) {
        notifyAllChanged();
        return;
    }
    notifyChanged(vorn::ModelSelection(ModelIndex(y, x)));
}

void MetaObjectModel::onLogMapCell(vorncom::LogMap* map, int x, int y) {
    if (!m_object || !map) return;
    // A log map's own model hears its cells as well as the base map's does.
    if (map == m_object->logMap() || static_cast<MetaObject*>(map) == m_object) notifyCell(x, y);
}

void MetaObjectModel::rebuild() {
    m_realCache.clear();
    m_objectRanges.clear();
    m_axisScalarRanges.clear();
    unregisterLiveData();
    m_statusRows = m_statusColumns = -1;
    m_statusCache.clear();
    m_rows = m_columns = 0;
    m_overlay.clear();
    if (!m_object || !m_calibration) return;
    m_columns = cellsOfAxis(m_object, 0, m_calibration);
    m_rows = cellsOfAxis(m_object, 1, m_calibration);
    m_realCache.assign(std::size_t(m_rows) * std::size_t(m_columns), 0.0);
    m_objectRanges.addObject(m_object);
    m_ownRange = m_object->fullDataRef(m_calibration);
    m_axisRanges.clear();
    m_axisScalars.clear();
    for (int i = 0; i < m_object->axisCount(m_calibration); ++i) {
        MetaObject* axisObject = m_object->axis(i, m_calibration);
        auto* a = dynamic_cast<vorncom::Axis*>(axisObject);
        m_axisRanges.emplace_back();
        m_axisScalars.emplace_back();
        // The axis's own memory only: its input channel moves with every
        // reading and does not change what the cells stand for.
        if (axisObject) m_axisRanges.back().add(axisObject->fullDataRef(m_calibration));
        if (a && a->userScalar()) {
            m_axisScalarRanges.addObject(a->userScalar());
            m_axisScalars.back().addObject(a->userScalar());
        }
    }
    if (!m_views.empty()) {
        registerLiveData();
        refreshValues();
    }
    updateDisplayRange();
}

void MetaObjectModel::reset() {
    {
        vorn::ScopedFlag resetting(m_resetting, true);
        rebuild();
        layoutChanged();
        notifyAllChanged();
    }
    refreshValues();
    updateDisplayRange();
    notifyAllChanged();
}

// ---- the real cache --------------------------------------------------------------------------------

bool MetaObjectModel::editable() const {
    if (!m_calibration || !m_object || m_realCache.empty() || m_resetting) return false;
    if (m_variableSize && (cellsOfAxis(m_object, 0, m_calibration) != m_columns ||
                           cellsOfAxis(m_object, 1, m_calibration) != m_rows))
        return false;
    return true;
}

void MetaObjectModel::refreshValues() {
    m_valuesDirty = false;
    if (!editable()) return;
    for (int column = 0; column < m_columns; ++column)
        for (int row = 0; row < m_rows; ++row) {
            const ModelIndex index(row, column);
            const SiteIndex site = siteOf(index);
            const Var raw = m_object->getRaw(site, nullptr, m_calibration);
            m_realCache[std::size_t(positionOf(index))] = m_object->rawToReal(raw, site, m_calibration).toDouble();
        }
}

const double* MetaObjectModel::getRVal(const ModelIndex& index) {
    if (m_valuesDirty) refreshValues();
    if (!isValidIndex(index)) throw vorn::Exception(vorn::String(L"Invalid Axes in MetaObjectModel::getRVal"));
    return &m_realCache[std::size_t(positionOf(index))];
}

// ---- reading --------------------------------------------------------------------------------------------

void MetaObjectModel::getRaw(Var& out, const ModelIndex& index, uint8_t* status) const {
    uint8_t local = 7;
    uint8_t& s = status ? *status : local;
    s = 7;
    out = Var();
    if (!m_object) return;
    out = m_object->getRaw(siteOf(index), &s, m_calibration);
    if (s & 0x40) out = Var();
}

void MetaObjectModel::getReal(Var& out, const ModelIndex& index, uint8_t* status) const {
    getRaw(out, index, status);
    if (m_object && out.isDefined()) out = m_object->rawToReal(out, siteOf(index), m_calibration);
}

void MetaObjectModel::getCalibrationRaw(Var& out, const ModelIndex& index) const {
    out = m_object ? m_object->getCalibrationRaw(siteOf(index)) : Var();
}

void MetaObjectModel::getCalibrationReal(Var& out, const ModelIndex& index) const {
    getCalibrationRaw(out, index);
    if (m_object && out.isDefined()) out = m_object->rawToReal(out, siteOf(index));
}

void MetaObjectModel::resizeStatus() const {
    if (m_statusRows == m_rows && m_statusColumns == m_columns) return;
    m_statusCache.assign(std::size_t(m_rows) * std::size_t(m_columns), 31);
    m_statusRows = m_rows;
    m_statusColumns = m_columns;
}

uint8_t MetaObjectModel::cellStatus(const ModelIndex& index) const {
    if (!m_object) return 7;
    resizeStatus();
    const bool inside = isValidIndex(index);
    const std::size_t at = inside ? std::size_t(positionOf(index)) : 0;
    if (inside && m_statusCache[at] != 31) return m_statusCache[at];
    Var raw;
    uint8_t status = 7;
    getRaw(raw, index, &status);
    if (inside) m_statusCache[at] = status;
    return status;
}

void MetaObjectModel::valueText(vorn::String& out, const ModelIndex& index, int precision, uint8_t* status) const {
    out.clear();
    Var raw;
    getRaw(raw, index, status);
    if (m_object && raw.isDefined()) m_object->rawToText(out, raw, siteOf(index), precision, m_calibration);
}

void MetaObjectModel::cellText(vorn::String& out, const ModelIndex& index) const {
    out.clear();
    if (!m_object) return;
    // The listed regions are not read while the ECU is online: their values
    // in the calibration would be stale.
    if (m_calibration && m_calibration->comms() &&
        (m_calibration->comms()->statusWord() & vorncom::CommsStatus::kConnected) && m_object->isInRegion())
        return;
    valueText(out, index, -1, nullptr);
}

// ---- writing ----------------------------------------------------------------------------------------------

bool MetaObjectModel::setData(const ModelIndex& index, int, const vorn::Variant& value) {
    if (!m_object || !isWritable() || !isValidIndex(index)) return false;
    const SiteIndex site = siteOf(index);
    bool ok = false;
    const Var raw = m_object->textToRaw(value.toString(), site, &ok, m_calibration);
    if (!ok) return false;
    Var current;
    getRaw(current, index, nullptr);
    if (current.isDefined() && current == raw) return false;
    if (!setRaw(raw, index, 2)) return false;
    notifyChanged(vorn::ModelSelection(index));
    return true;
}

bool MetaObjectModel::setRaw(const Var& raw, const ModelIndex& index, int mode) {
    if (!isWritable() || !isValidIndex(index)) return false;
    const SiteIndex site = siteOf(index);
    if (!m_object->setRaw(raw, site, mode, m_calibration)) return false;
    if (m_realCache.empty()) return true;
    double& cached = m_realCache[std::size_t(positionOf(index))];
    if (m_object->realToRaw(Var(cached), site, m_calibration) != raw)
        cached = m_object->rawToReal(raw, site, m_calibration).toDouble();
    return true;
}

bool MetaObjectModel::limitsHint() const {
    const bool known = m_limitsKnown;
    m_limitsKnown = true;
    return known;
}

void MetaObjectModel::readLimits(const SiteIndex&, Var& lower, Var& upper) const {
    // The object's own limits where it has them, else its type's range;
    // they hold at every site.
    limitsHint();
    m_object->limits(&lower, &upper, m_calibration);
}

bool MetaObjectModel::setReal(const Var& real, const ModelIndex& index, int mode) {
    if (!isWritable() || !isValidIndex(index)) return false;
    const SiteIndex site = siteOf(index);
    Var lower, upper;
    readLimits(site, lower, upper);
    Var value = real;
    if (upper.isDefined() && value > upper) value = upper;
    if (lower.isDefined() && value < lower) value = lower;
    if (!m_object->setReal(value, site, mode, m_calibration)) return false;
    if (!m_realCache.empty()) m_realCache[std::size_t(positionOf(index))] = value.toDouble();
    return true;
}

// ---- the object ----------------------------------------------------------------------------------------------

vorn::String MetaObjectModel::title() const {
    if (!m_object) return vorn::String();
    return m_object->name() + L" " + m_object->text(2);
}

int MetaObjectModel::axisCount() const { return m_object ? m_object->axisCount(m_calibration) : 0; }

void MetaObjectModel::axisValueText(vorn::String& out, int axisIndex, int position, int precision) const {
    out.clear();
    if (!m_object || !m_calibration) return;
    MetaObject* a = m_object->axis(axisIndex, m_calibration);
    if (!a) return;
    const SiteIndex site{uint32_t(position)};
    const Var raw = a->getRaw(site, nullptr, m_calibration);
    a->rawToText(out, raw, site, precision < 0 ? a->decimalPlaces(m_calibration) : precision, m_calibration);
}

void MetaObjectModel::axisTitle(vorn::String& out, int axisIndex) const {
    out.clear();
    if (!m_object) return;
    MetaObject* a = m_object->axis(axisIndex, m_calibration);
    out = a ? a->text(6, m_calibration) : m_object->text(6, m_calibration);
}

vorn::units::UnitID MetaObjectModel::axisUnits(int axisIndex) const {
    if (!m_object) return vorn::units::UnitID();
    MetaObject* a = m_object->axis(axisIndex, m_calibration);
    return a ? a->unit(m_calibration) : m_object->unit(m_calibration);
}

bool MetaObjectModel::isWritable() const { return m_object && m_object->isWritable(m_calibration); }
int MetaObjectModel::decimalPlaces() const { return m_object ? m_object->decimalPlaces(m_calibration) : 0; }

void MetaObjectModel::widestValueText(vorn::String& out, int mode) const {
    if (!m_object) {
        out = vorn::String(L"888");
        return;
    }
    m_object->widestValueText(out, mode, m_calibration);
}

Var MetaObjectModel::minimum() const {
    if (!m_object) return Var();
    Var lower, upper;
    readLimits(SiteIndex::empty(), lower, upper);
    return lower;
}

Var MetaObjectModel::maximum() const {
    if (!m_object) return Var();
    Var lower, upper;
    readLimits(SiteIndex::empty(), lower, upper);
    return upper;
}

bool MetaObjectModel::axesMonotonic() const {
    if (!m_monotonicDirty) return m_monotonicResult;
    m_monotonicDirty = false;
    m_monotonicResult = true;
    if (!m_object) return true;
    for (int i = 0; i < m_object->axisCount(m_calibration) && m_monotonicResult; ++i) {
        const MetaObject* a = m_object->axis(i, m_calibration);
        if (!a) continue;
        int direction = 0;
        Var previous;
        for (int p = 0, n = vorncom::intSites(a->siteCount(m_calibration)); p < n; ++p) {
            Var value;
            a->getReal(value, SiteIndex{uint32_t(p)}, nullptr, m_calibration);
            if (p > 0) {
                if (direction == 0 && value != previous) direction = value > previous ? 1 : -1;
                if ((direction > 0 && value < previous) || (direction < 0 && value > previous)) {
                    m_monotonicResult = false;
                    break;
                }
            }
            previous = value;
        }
    }
    return m_monotonicResult;
}

// ---- views and live data ------------------------------------------------------------------------------------------

IMetaObjectModel* MetaObjectModel::logMapModel() const {
    if (!m_object || !m_session || !m_session->modelManager()) return nullptr;
    MetaObject* map = m_object->logMap();
    if (!map || map == m_object) return nullptr;
    IMetaObjectModel* model = m_session->modelManager()->model(map);
    return model == this ? nullptr : model;
}

LogMapHandler* MetaObjectModel::logMapHandler() const {
    if (m_logMapHandler) return m_logMapHandler.get();
    IMetaObjectModel* other = logMapModel();
    return other ? other->logMapHandler() : nullptr;
}

void MetaObjectModel::addView(MetaObjectView* view) {
    if (!view) return;
    m_views.push_back(view);
    if (IMetaObjectModel* other = logMapModel()) other->addView(view);
    view->setStateFlag(m_objectFlag);
}

void MetaObjectModel::removeView(MetaObjectView* view) {
    std::erase(m_views, view);
    std::erase(m_activeViews, view);
    if (m_activeViews.empty()) {
        unregisterLiveData();
        if (m_logMapHandler) m_logMapHandler->setActive(false);
    }
    if (IMetaObjectModel* other = logMapModel()) other->removeView(view);
}

void MetaObjectModel::setViewActive(MetaObjectView* view, bool active) {
    if (!view) return;
    if (IMetaObjectModel* other = logMapModel()) other->setViewActive(view, active);
    if (active) {
        if (std::find(m_activeViews.begin(), m_activeViews.end(), view) != m_activeViews.end()) return;
        if (m_logMapHandler) m_logMapHandler->setActive(true);
        if (m_activeViews.empty()) {
            registerLiveData();
            refreshValues();
        }
        m_activeViews.push_back(view);
        return;
    }
    if (std::erase(m_activeViews, view) == 0) return;
    if (m_activeViews.empty()) {
        unregisterLiveData();
        if (m_logMapHandler) m_logMapHandler->setActive(false);
    }
}

void MetaObjectModel::registerLiveData() {
    if (!m_liveData.empty() || !m_object) return;
    vorncom::CommsApi* comms = commsOf(m_calibration);
    if (!comms) return;
    if (!m_liveCallback) {
        m_liveCallback = std::make_shared<vorncom::DataListenerCallback>(
            [model = vorn::GuardedPtr<MetaObjectModel>(this)](const vorncom::DataNotification& n) {
                if (MetaObjectModel* live = model.get())
                    live->storeLiveData(n.range, reinterpret_cast<const uint8_t*>(n.u) + n.offset);
            });
    }
    registerLiveDataOf(m_object, 0);
    if (!m_liveData.empty()) comms->updateListeners();
}

void MetaObjectModel::registerLiveDataOf(MetaObject* object, int depth) {
    if (!object || depth > 32) return;
    vorncom::CommsApi* comms = commsOf(m_calibration);
    vorncom::Vyn* definition = m_calibration ? m_calibration->vyn() : nullptr;
    const vorncom::EcuDataRef ref = object->fullDataRef(m_calibration);
    if (comms && definition && ref.address != vorncom::kNoEcuAddress && ref.size > 0) {
        LiveRecord record;
        record.listener.callback = m_liveCallback;
        record.listener.range = ref;
        record.listener.tag = int32_t(m_liveData.size());
        vorncom::EcuObject* ecuObject = object->asEcuObject();
        record.kind = ecuObject && !(ecuObject->flags() & 1) ? 12 : 3;
        try {
            comms->listeners().add(record.listener);
            m_liveData.push_back(record);
        } catch (const vorncom::DuplicateDataListenerException&) {
            // The same range reached twice through the dependencies: one
            // record hears it.
        }
    }
    const int n = object->dependencyCount(m_calibration);
    for (int i = 0; i < n; ++i) registerLiveDataOf(object->dependency(i, m_calibration), depth + 1);
}

void MetaObjectModel::unregisterLiveData() {
    if (m_liveData.empty()) return;
    vorncom::CommsApi* comms = commsOf(m_calibration);
    if (comms) {
        for (const LiveRecord& record : m_liveData) comms->listeners().remove(record.listener);
        comms->updateListeners();
    }
    m_liveData.clear();
}

void MetaObjectModel::storeLiveData(const vorncom::EcuDataRef& range, const uint8_t* bytes) {
    // Read from the ECU: stored without an undo step and never sent back.
    if (m_calibration) m_calibration->storeReadBytes(range, bytes);
}

// ---- change handling --------------------------------------------------------------------------------------------

int MetaObjectModel::stride() const {
    const int size = m_ecuObject ? m_ecuObject->elementSize() : int(m_object->dataRef().size);
    const int gap = m_object->padding();
    return std::max(1, size + gap);
}

void MetaObjectModel::onValuesChanged(const std::vector<vorncom::ChangeDetail>& changes) {
    if (!m_object) return;
    if (!m_changedCells.isEmpty()) m_changedCells.clear();
    const vorncom::EcuDataRef& own = m_ownRange;
    // An object with no memory of its own and none through its dependencies
    // may change with anything; one whose ranges are known changes only
    // with them.
    const bool noMemory = (own.size == 0 || own.address == vorncom::kNoEcuAddress) && m_objectRanges.isEmpty();
    bool touched = noMemory || changes.empty();
    for (const vorncom::ChangeDetail& change : changes)
        if (touched || overlapsAny(m_objectRanges, change) || overlapsAny(m_axisScalarRanges, change)) {
            touched = true;
            break;
        }
    if (!touched) {
        forwardToState();
        return;
    }
    if (m_variableSize && (cellsOfAxis(m_object, 0, m_calibration) != m_columns ||
                           cellsOfAxis(m_object, 1, m_calibration) != m_rows)) {
        reset();
        return;
    }
    bool changed = false;
    bool full = changes.empty();
    changed = full;
    for (const vorncom::ChangeDetail& change : changes) {
        if (!overlapsAny(m_objectRanges, change)) {
            if (noMemory) changed = full = true;
            continue;
        }
        changed = true;
        // A cache never filled knows no earlier values: every cell under
        // the range counts as changed.
        const bool unknownBefore = m_valuesDirty;
        if (m_valuesDirty) refreshValues();
        if (!change.dataRef().overlaps(own) || m_realCache.empty()) {
            full = true;
            continue;
        }
        const int step = stride();
        const int64_t offset = int64_t(uint32_t(change.address)) - int64_t(own.address);
        const int first = int(std::max<int64_t>(0, offset / step));
        const int64_t reach = offset + int64_t(change.size);
        const int last = int(std::min<int64_t>(int64_t(m_realCache.size()), (reach + step - 1) / step));
        resizeStatus();
        for (int p = first; p < last; ++p) {
            const ModelIndex cell = cellOfPosition(p);
            const SiteIndex site = siteOf(cell);
            const Var raw = m_object->getRaw(site, nullptr, m_calibration);
            double& cached = m_realCache[std::size_t(p)];
            if (!unknownBefore && m_object->realToRaw(Var(cached), site, m_calibration) == raw) {
                // The value stayed, but its state or lock may have changed:
                // the cached status is read again, and a known one that
                // differs marks the cell.
                const uint8_t before = m_statusCache[std::size_t(p)];
                m_statusCache[std::size_t(p)] = 31;
                if (before != 31 && before != cellStatus(cell)) {
                    changed = true;
                    if (!full) m_changedCells.add(cell);
                }
                continue;
            }
            cached = m_object->rawToReal(raw, site, m_calibration).toDouble();
            m_statusCache[std::size_t(p)] = 31;
            if (!full) m_changedCells.add(cell);
        }
    }
    bool resetAfter = false;
    for (std::size_t i = 0; i < m_axisRanges.size(); ++i)
        for (const auto& change : changes) {
            if (m_axisScalars[i].overlaps(change.dataRef())) m_monotonicDirty = true;
            // A change of the breakpoints changes what every cell stands for.
            if (m_axisRanges[i].overlaps(change.dataRef())) {
                m_monotonicDirty = true;
                resetAfter = true;
            }
        }
    if (resetAfter) {
        reset();
        return;
    }
    if (changed) {
        m_limitsKnown = false;
        if (full) {
            m_statusRows = m_statusColumns = -1;
            m_changedCells.clear();
            notifyAllChanged();
        } else if (!m_changedCells.isEmpty()) {
            notifyChanged(m_changedCells);
        }
    }
    forwardToState();
}

void MetaObjectModel::forwardToState() {
    const uint8_t flag = m_ecuObject ? uint8_t(m_ecuObject->flags() & 0xFF) : 0;
    if (flag == m_objectFlag) return;
    m_objectFlag = flag;
    for (MetaObjectView* view : m_views) view->setStateFlag(flag);
}

void MetaObjectModel::onVolatileChanged(const std::vector<vorncom::ChangeDetail>& changes) {
    if (!m_object || !dataChanged->hasLiveSlots()) return;
    bool allScalar = true;
    bool relevant = false;
    for (const vorncom::ChangeDetail& change : changes) {
        if (!overlapsAny(m_axisScalarRanges, change)) allScalar = false;
        if (overlapsAny(m_objectRanges, change)) {
            m_monotonicDirty = true;
            relevant = true;
        }
    }
    if ((allScalar && !changes.empty()) || !relevant) return;
    m_limitsKnown = false;
    if (m_object->isInRegion()) {
        bool any = false;
        for (std::size_t p = 0; p < m_realCache.size(); ++p) {
            const SiteIndex site = siteOf(cellOfPosition(int(p)));
            const Var raw = m_object->getRaw(site, nullptr, m_calibration);
            if (m_object->realToRaw(Var(m_realCache[p]), site, m_calibration) == raw) continue;
            m_realCache[p] = m_object->rawToReal(raw, site, m_calibration).toDouble();
            any = true;
        }
        if (any) notifyAllChanged();
        return;
    }
    if (m_valuesDirty || !m_realCache.empty()) refreshValues();
    notifyAllChanged();
}

// ---- archive ---------------------------------------------------------------------------------------------------------

void MetaObjectModel::serializeData(vorn::Archive& archive) {
    if (m_logMapHandler) {
        vorn::ArchiveElement element(archive, L"log_map_handler");
        if (element) m_logMapHandler->serialize(archive);
    }
    // Saved only once made; read whenever present.
    if (archive.isLoading() ? !archive.hasChild(L"log_map_corrections") : !m_corrections) return;
    CorrectionSettings* settings = correctionSettings();
    if (!settings) return;
    vorn::ArchiveElement element(archive, L"log_map_corrections");
    if (element) settings->serialize(archive);
}

CorrectionSettings* MetaObjectModel::correctionSettings() {
    if (m_corrections) return m_corrections.get();
    if (!isLogMapModel()) return nullptr;
    m_corrections = std::make_unique<CorrectionSettings>();
    m_corrections->resetDefaults(m_object);
    return m_corrections.get();
}
