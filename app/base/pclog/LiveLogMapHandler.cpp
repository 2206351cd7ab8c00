/*
 * Averages live samples of a logged parameter into the log map cell the engine is currently in
 * and, when enabled, corrects the base map from the result. The listener callback only copies raw
 * bytes into a locked queue; processPending later decodes them in arrival order and hands each to
 * the slot of its role. Axis samples set the current site and the distance from its centre, window
 * samples open or close the two gates, and a log value is averaged using that state, so it counts
 * only after the axes are known. A rebind raises the binding number, which makes samples queued
 * for earlier objects invalid. Corrections are limited against a baseline of the map taken at
 * construction.
 */
#include "app/base/pclog/LiveLogMapHandler.h"

#include "app/base/pclog/LogPlaybackHandler.h"
#include "app/base/pclog/PcLoggingHandler.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Archive.h"
#include "framework/gui/grids/AnimTimer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorn {

using vorncom::MetaObject;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

// A stored weight as a usable number: files may hold anything there.
float usableWeight(float weight) { return std::isfinite(weight) && weight > 0.0f ? weight : 0.0f; }

// Infinities and NaN pass through unchanged.
double truncated(double v) { return std::isfinite(v) ? std::trunc(v) : v; }

// A setting read from a layout: the text must be a whole finite number that
// the check accepts, otherwise the setting keeps what it had.
void archiveSetting(Archive& archive, const wchar_t* name, double& value, bool (*accept)(double)) {
    ArchiveElement element(archive, name);
    // A layout without this element leaves the setting alone.
    if (!element) return;
    if (!archive.isLoading()) {
        archive.writeValue(value);
        return;
    }
    double read = 0.0;
    // A binary archive holds the number itself. The text form is parsed with ToCDouble, which
    // expects a decimal point whatever the user's locale.
    if (archive.isBinary()) {
        archive.readValue(read);
    } else {
        String text;
        archive.readValue(text);
        text.Trim(true).Trim(false);
        if (!text.ToCDouble(&read)) return;
    }
    // The number goes through a local first, so a rejected one never reaches the setting.
    if (std::isfinite(read) && accept(read)) value = read;
}

// The secondary (0) or tertiary (1) channel, when the log map uses it.
MetaObject* gatingParameter(const vorncom::LogMap& map, int which) {
    // A null result means there is no such gate, and rebind then treats it as permanently open.
    const bool inUse = which == 0 ? map.secondaryInUse : map.tertiaryInUse;
    vorncom::Vyn* definition = map.vyn();
    if (!inUse || !definition) return nullptr;
    return definition->channel(which == 0 ? map.secondaryParam : map.tertiaryParam);
}

bool anyNumber(double) { return true; }
bool notNegative(double v) { return v >= 0.0; }
// Guards the averaging cap, which onLogValue divides by.
bool positive(double v) { return v > 0.0; }

}  // namespace

LiveLogMapHandler::LiveLogMapHandler(vorncom::LogMap* logMap, vorncom::Ecu* ecu, std::shared_ptr<PCLoggingSource> source)
    : m_logMap(logMap), m_ecu(ecu), m_source(std::move(source)) {
    // A source passed in takes precedence; without one the handler listens to the session itself.
    if (!m_source && ecu) m_source = std::make_shared<PCLoggingSourceEcu>(ecu);
    if (m_logMap) {
        m_removeTimeMs = m_logMap->removeTimeMs;
        m_weightTimeMs = m_logMap->weightTimeMs;
        // The span over which a sample's time weight climbs from 0 to 1: with a remove time of 200
        // and a weight time of 500 it is 300 ms.
        m_weightRampMs = m_weightTimeMs - m_removeTimeMs;
        m_siteAccuracyPercent = double(m_logMap->siteAccuracyPercent);
        m_weight100Percent = double(m_logMap->weight100Percent);
        maxValueChangePositive = m_logMap->maxAbsoluteChange;
        maxPercentChangePositive = m_logMap->maxPercentChange;
        maxValueChangeNegative = m_logMap->maxAbsoluteChangeNeg;
        maxPercentChangeNegative = m_logMap->maxPercentChangeNeg;
    }
    rebind();
    if (ecu) {
        m_connections.emplace_back(ecu->logMapChanged.connect(this, &LiveLogMapHandler::onLogMapSiteChanged));
        // The session tells of changed definition objects by replacing its
        // definition; the log map's own settings are read at every sample.
        m_connections.emplace_back(ecu->definitionReset.connect([this] { rebind(); }, this));
    }
    // Must come after rebind, which finds the map and sizes the table that is filled here.
    captureBaseline();
}

LiveLogMapHandler::~LiveLogMapHandler() {
    // The tick goes first so that no samples are processed during teardown. The listeners must be
    // removed while m_listeners and m_source still exist.
    m_tickConnection.disconnect();
    if (m_capturing) unregisterListeners();
    m_connections.clear();
}

void LiveLogMapHandler::captureBaseline() {
    // computeCorrection measures its limits from these raw values and not from the current ones,
    // so repeated corrections cannot creep: with a 10 % limit, a cell that started at raw 100
    // stays within 110 however often it is corrected.
    if (!m_map) return;
    vorncom::Ecu* ecu = m_ecu.get();
    for (std::size_t x = 0; x < m_baseline.size(); ++x)
        for (std::size_t y = 0; y < m_baseline[x].size(); ++y)
            m_baseline[x][y] = m_map->getRaw(siteIndex(int(x), int(y)), nullptr, ecu);
}

SiteIndex LiveLogMapHandler::siteIndex(int x, int y) const {
    // A map with one axis is addressed by a single index, so y is dropped.
    if (m_map && m_map->axisCount(m_ecu.get()) > 1) return SiteIndex{uint32_t(x), uint32_t(y)};
    return SiteIndex{uint32_t(x)};
}

// ---- binding ---------------------------------------------------------------------------------

void LiveLogMapHandler::rebind() {
    // Looks up the object of each role, returns early when none has changed, and otherwise resets
    // the sampling state and builds new listeners. The lookups and the baseline's shape are
    // brought up to date in either case.
    vorncom::Ecu* ecu = m_ecu.get();
    std::array<MetaObject*, kRoleCount> objects{};
    MetaObject* map = logMap() ? logMap()->baseMap() : nullptr;
    if (logMap()) {
        objects[kLogParam] = logMap()->logParameter();
        objects[kSecondary] = gatingParameter(*logMap(), 0);
        objects[kTertiary] = gatingParameter(*logMap(), 1);
    }
    if (map) {
        for (int axis = 0; axis < 2; ++axis)
            m_lookups[std::size_t(axis)] = axis < map->axisCount(ecu) ? std::make_unique<AxisLookup>(map, ecu, axis)
                                                                      : nullptr;
        // A map without a first axis gets no columns, which makes every site fail the range check
        // in computeCorrection.
        const std::size_t columns = std::size_t(vorncom::intSites(map->axis(0, ecu) ? map->axis(0, ecu)->siteCount(ecu) : 0));
        const MetaObject* yAxis = map->axisCount(ecu) > 1 ? map->axis(1, ecu) : nullptr;
        const std::size_t rows = yAxis ? std::size_t(vorncom::intSites(yAxis->siteCount(ecu))) : 1;
        // The table is replaced only when its shape differs, so the captured values survive a
        // rebind to a map of the same size.
        if (m_baseline.size() != columns || (columns > 0 && m_baseline[0].size() != rows))
            m_baseline.assign(columns, std::vector<Var>(rows));
        objects[kXSource] = map->axisChannel(0, ecu);
        objects[kYSource] = map->axisCount(ecu) > 1 ? map->axisChannel(1, ecu) : nullptr;
    } else {
        m_lookups = {};
    }
    // An unchanged binding keeps the current site, gates and queued samples. The m_callback test
    // lets the very first call through even when every object is null.
    if (map == m_map && objects == m_objects && m_callback) return;
    // Removal goes by the old objects and listeners, so it has to happen before both are
    // overwritten below.
    if (m_capturing) unregisterListeners();
    m_map = map;
    m_objects = objects;
    // A map without a second axis has one row, always the current one.
    const bool oneRow = map && map->axisCount(ecu) < 2;
    // The site is unknown until an axis sample arrives, and log values are ignored until then.
    m_site = {kNoSite, oneRow ? 0 : kNoSite};
    m_offsetPercent = {0.0, 0.0};
    // A gate without a parameter starts open; one with a parameter stays closed until its first
    // sample falls inside the window.
    m_inRange = {objects[kSecondary] == nullptr, objects[kTertiary] == nullptr};
    // Samples queued under the old binding belong to other objects.
    ++m_binding;
    {
        std::lock_guard<std::mutex> lock(m_queue->lock);
        m_queue->items.clear();
    }
    // The callback captures the queue pointer and the binding number, not the handler. Each item
    // thus carries the number of the binding it was recorded under, which processPending compares
    // with the current one.
    m_callback = std::make_shared<vorncom::DataListenerCallback>(
        [queue = m_queue, binding = m_binding](const vorncom::DataNotification& n) {
            // Only what the comms thread must hand over: no decoding, no
            // calibration, no signals.
            if (!n.bytes || n.range.size == 0 || n.range.size > uint32_t(vorncom::EcuRaw::kMaxSize)) return;
            Pending item;
            item.role = n.tag;
            item.binding = binding;
            item.timeUs = n.timeUs;
            item.bytes = vorncom::EcuRaw::fromBytes(n.bytes, int(n.range.size));
            // The item is complete before the lock is taken, so the comms thread holds it only for
            // the append.
            std::lock_guard<std::mutex> lock(queue->lock);
            queue->items.push_back(item);
        });
    for (int role = 0; role < kRoleCount; ++role) {
        vorncom::DataListener& listener = m_listeners[std::size_t(role)];
        listener = vorncom::DataListener{};
        if (!objects[std::size_t(role)]) continue;
        listener.callback = m_callback;
        listener.range = objects[std::size_t(role)]->dataRef(SiteIndex::empty(), ecu);
        // The tag returns with each notification and tells processPending which role the bytes
        // belong to.
        listener.tag = role;
    }
    // Balances the removal above, so capturing goes on with the new objects.
    if (m_capturing) registerListeners();
}

void LiveLogMapHandler::registerListeners() {
    if (!m_source) return;
    // Roles without an object have an empty listener and are skipped. Adding and removing use the
    // same test, so the calls stay paired as long as m_objects does not change between them.
    for (int role = 0; role < kRoleCount; ++role)
        if (m_objects[std::size_t(role)]) m_source->addListener(m_listeners[std::size_t(role)]);
}

void LiveLogMapHandler::unregisterListeners() {
    if (!m_source) return;
    for (int role = 0; role < kRoleCount; ++role)
        if (m_objects[std::size_t(role)]) m_source->removeListener(m_listeners[std::size_t(role)]);
}

void LiveLogMapHandler::setCapturing(bool on) {
    // Ignoring a repeated request keeps the listeners from being added twice.
    if (on == m_capturing) return;
    m_capturing = on;
    if (on)
        registerListeners();
    else
        unregisterListeners();
}

void LiveLogMapHandler::followAnimationTimer() {
    // A second call must not connect another tick.
    if (m_timer) return;
    m_timer = gui::wx::AnimTimer::instance();
    if (gui::wx::AnimTimer* timer = m_timer.get())
        m_tickConnection = timer->tick.connect([this] { processPending(); }, this);
}

bool LiveLogMapHandler::playbackActive() const {
    // A query set on the handler overrides the playback handler's own answer.
    if (m_playbackQuery) return m_playbackQuery();
    return LogPlaybackHandler::isPlayingInto(m_ecu.get());
}

bool LiveLogMapHandler::setAutomapping(bool on) {
    // The result tells whether the handler is in the requested state. Without a map nothing can be
    // switched, so only "off" while already off succeeds.
    if (!m_map) return !on && !enabled;
    // Playback blocks switching on only; switching off works at any time.
    if (on && playbackActive()) return false;
    enabled = on;
    return true;
}

// ---- samples ---------------------------------------------------------------------------------

std::size_t LiveLogMapHandler::processPending() {
    std::vector<Pending> items;
    {
        // The lock covers just the swap, so the comms thread can queue new samples while this
        // batch is decoded. Those wait for the next call.
        std::lock_guard<std::mutex> lock(m_queue->lock);
        items.swap(m_queue->items);
    }
    std::size_t handled = 0;
    for (const Pending& item : items) {
        // A sample queued before a rebind, or a handler rebound by a
        // slot of the one before.
        if (item.binding != m_binding || item.role < 0 || item.role >= kRoleCount) continue;
        MetaObject* object = m_objects[std::size_t(item.role)];
        if (!object) continue;
        const Var raw = object->fromEcuRaw(item.bytes);
        const int64_t timeMs = int64_t(item.timeUs / 1000u);
        switch (item.role) {
            case kLogParam: onLogValue(raw, timeMs); break;
            case kXSource: onAxisValue(0, raw, timeMs); break;
            case kYSource: onAxisValue(1, raw, timeMs); break;
            case kSecondary: onWindowValue(0, raw); break;
            case kTertiary: onWindowValue(1, raw); break;
            default: break;
        }
        // Samples of an older binding or of a role without an object are not counted.
        ++handled;
    }
    return handled;
}

void LiveLogMapHandler::onAxisValue(int axis, const Var& raw, int64_t timeMs) {
    AxisLookup* lookup = m_lookups[std::size_t(axis)].get();
    if (!m_map || !lookup || !m_objects[axis == 0 ? kXSource : kYSource]) return;
    int index = 0;
    double fraction = 0.0;
    // A failed lookup leaves the previous site and offset in force.
    if (!lookup->lookup(raw, &index, &fraction)) return;
    // The offset is kept without its sign, in percent: fractions of 0.2 and -0.2 both give 20.
    m_offsetPercent[std::size_t(axis)] = std::fabs(fraction) * 100.0;
    // The clock restarts only when the index changes. Moving within a cell keeps the dwell time
    // running, while a change on either axis begins it anew.
    if (index != m_site[std::size_t(axis)]) {
        m_siteEnteredTime = timeMs;
        m_site[std::size_t(axis)] = index;
    }
}

void LiveLogMapHandler::onWindowValue(int which, const Var& raw) {
    MetaObject* parameter = m_objects[which == 0 ? kSecondary : kTertiary];
    if (!parameter || !logMap()) return;
    vorncom::Ecu* ecu = m_ecu.get();
    const double lo = which == 0 ? logMap()->secondaryMin : logMap()->tertiaryMin;
    const double hi = which == 0 ? logMap()->secondaryMax : logMap()->tertiaryMax;
    // The limits are converted to raw units and compared with the raw sample, both ends included.
    // They are read at each sample, so edited limits apply from the next one.
    const Var rawLo = parameter->rawFromReal(Var(lo), SiteIndex::empty(), ecu);
    const Var rawHi = parameter->rawFromReal(Var(hi), SiteIndex::empty(), ecu);
    m_inRange[std::size_t(which)] = raw >= rawLo && raw <= rawHi;
}

double LiveLogMapHandler::cellValueOf(const Var& raw) const {
    vorncom::Ecu* ecu = m_ecu.get();
    MetaObject* parameter = m_objects[kLogParam];
    // NaN stands for "no value"; onLogValue drops samples that are not finite.
    if (!parameter || !logMap()) return std::nan("");
    const Var real = parameter->realFromRaw(raw, SiteIndex::empty(), ecu);
    if (!real.isDefined()) return std::nan("");
    const Var stored = logMap()->rawFromReal(real, SiteIndex::empty(), ecu);
    // If the log map cannot convert the value, the parameter's real value is used as it is.
    return stored.isDefined() ? stored.toDouble() : real.toDouble();
}

double LiveLogMapHandler::axisWeight(double p) const {
    // The weight is 1 near the centre and falls in a straight line to 0 at half the site accuracy.
    // With an accuracy of 50 and a full-weight range of 20, p = 5 gives 1, p = 15 gives (50 - 30)
    // / 30 = 0.67 and p = 25 gives 0.
    if (p < m_weight100Percent / 2.0) return 1.0;
    const double span = m_siteAccuracyPercent - m_weight100Percent;
    // Without a slope between the two settings the division below has no meaning, so anything
    // outside the full-weight range counts nothing.
    if (span <= 0.0) return 0.0;
    return (m_siteAccuracyPercent - 2.0 * p) / span;
}

vorncom::LogMapCells* LiveLogMapHandler::cells() const {
    vorncom::Ecu* ecu = m_ecu.get();
    vorncom::Calibration* stored = ecu ? ecu->storage() : nullptr;
    // A calibration makes a log map's cells on their first write; the first
    // sample of a fresh one must find them.
    return stored && logMap() ? stored->logMapCells(logMap(), true) : nullptr;
}

bool LiveLogMapHandler::readSite(int x, int y, float& value, float& weight, uint8_t* state) const {
    const vorncom::LogMapCells* store = cells();
    // On failure the output arguments are left untouched, so callers must test the result or set
    // them beforehand.
    if (!store || !store->contains(x, y)) return false;
    const std::size_t k = store->index(x, y);
    value = store->value[k];
    // A stored weight that is negative, infinite or NaN is read as 0 and cannot spoil the average.
    weight = usableWeight(store->weight[k]);
    if (state) *state = store->state[k];
    return true;
}

bool LiveLogMapHandler::writeSite(int x, int y, float value, float weight, uint8_t state) {
    vorncom::Ecu* ecu = m_ecu.get();
    vorncom::LogMapCells* store = cells();
    if (!ecu || !store || !store->contains(x, y)) return false;
    // The session's cell write keeps its rules (locked sites, the change
    // signal) but holds the weight as a whole count: the fraction is put
    // back after it.
    if (!ecu->setLogMapCell(logMap(), x, y, value, int(std::min(weight, 2.0e9f)), state)) return false;
    // A weight of 2.75 is passed to the session as 2 and restored to 2.75 here. If the session
    // refuses the write, the function has already returned and the cell keeps its old weight.
    store->weight[store->index(x, y)] = weight;
    return true;
}

void LiveLogMapHandler::storeSite(double value, double weight, float previousValue) {
    vorncom::Ecu* ecu = m_ecu.get();
    if (!ecu) return;
    const int x = m_site[0], y = m_site[1];
    // State 1 goes with a captured value; restartCapturing sets it back to 0.
    writeSite(x, y, float(value), float(weight), 1);
    // Announces the cell only when the whole part of its value moves: 14.2 to 14.6 is silent, 14.9
    // to 15.1 is not. The new value is narrowed to float first because that is what the cell
    // holds.
    if (truncated(double(float(value))) != truncated(double(previousValue))) cellChanged(x, y);
}

void LiveLogMapHandler::onLogValue(const Var& raw, int64_t timeMs) {
    m_lastSampleWeight = 0.0;
    if (!m_map) return;
    // Both indexes are needed to name a cell; on a map with one axis the row is 0 from the start.
    if (m_site[0] == kNoSite || m_site[1] == kNoSite) {
        captureWeight = 0.0;
        changed();
        return;
    }
    float storedValue = 0.0f, storedWeight = 0.0f;
    if (!readSite(m_site[0], m_site[1], storedValue, storedWeight)) {
        changed();
        return;
    }
    captureWeight = storedWeight;
    // The accuracy setting spans both sides of the centre, so half of it is the largest offset
    // allowed on each axis. Samples at or beyond it are not averaged, nor are those with a closed
    // gate.
    const double half = m_siteAccuracyPercent / 2.0;
    if (m_offsetPercent[0] >= half || m_offsetPercent[1] >= half || !m_inRange[0] || !m_inRange[1]) {
        changed();
        return;
    }
    // Set for samples that passed the gates only; applyCorrection uses it as the new start of the
    // dwell time.
    m_lastSampleTime = timeMs;
    const int64_t elapsed = m_lastSampleTime - m_siteEnteredTime;
    // Readings taken up to the remove time after entering a cell are discarded, and so are those
    // whose time lies before the entry.
    if (elapsed < 0 || elapsed <= m_removeTimeMs) return;

    // With a remove time of 200, a weight time of 500 and 350 ms in the cell, the factor is 150 /
    // 300 = 0.5. From 500 ms on it stays 1.
    double timeWeight = 1.0;
    if (elapsed < m_weightTimeMs)
        timeWeight = m_weightRampMs == 0 ? double(elapsed - m_removeTimeMs)
                                         : double(elapsed - m_removeTimeMs) / double(m_weightRampMs);
    // The factors multiply, so a weak one reduces the whole sample: 0.5 for time and 0.67 for one
    // axis leave about 0.33.
    const double w = timeWeight * axisWeight(m_offsetPercent[0]) * axisWeight(m_offsetPercent[1]);
    double total = double(storedWeight) + w;
    // Guards the division by the total further down.
    if (total == 0.0) return;

    // A log map's cells hold the logged value as the log map converts it,
    // as the Log Map Builder writes them and the grid and Apply Corrections
    // read them: the parameter's real value, never its raw count, which
    // averaged into a built site gave that site a reading many times its
    // own (Lambda's raw 1000 for 1.0).
    const double s = cellValueOf(raw);
    if (!std::isfinite(s)) {
        changed();
        return;
    }
    const double cap = weightBeforeChange;
    double newValue = 0.0;
    if (!(cap > 0.0)) {
        // No weight to average over: the sample stands alone.
        newValue = s;
        total = 0.0;
    } else if (total > cap) {
        // Above the cap the older average gives up as much weight as the total exceeds it. A
        // stored 10 with weight 100, a cap of 100 and a sample of 20 with weight 1 give (10 * 99 +
        // 20) / 100 = 10.1, so the cell keeps following new readings.
        const double excess = total - cap;
        const float kept = storedValue * std::max(storedWeight - float(excess), 0.0f);
        newValue = (double(kept) + s * w) / cap;
        total = cap;
    } else {
        const float old = storedValue * storedWeight;
        // Below the cap this is a plain weighted mean: 10 with weight 3 and a sample of 14 with
        // weight 1 give (30 + 14) / 4 = 11.
        newValue = (double(old) + s * w) / total;
    }
    m_lastSampleWeight = w;
    captureWeight = total;

    vorncom::Ecu* ecu = m_ecu.get();
    // The cell holds the log map's raw units, so the average is converted back before it is
    // compared with the target.
    const Var loggedReal = logMap()->realFromRaw(Var(newValue), SiteIndex::empty(), ecu);
    Var target;
    const bool hasTarget = ecu && ecu->getLogMapTarget(logMap(), m_site[0], m_site[1], &target) && target.isDefined();
    targetError = (hasTarget ? target.toDouble() : 0.0) - loggedReal.toDouble();
    // Must be set before computeCorrection, which reads it. An error of 0.5 with multiplier 10 and
    // offset 1 gives a correction of 6.
    m_correction = targetError * modMultiplier + modOffset;
    // Worked out for every averaged sample, even with automapping off, so that the public
    // adjustment values stay current.
    const LogMapCorrection proposal = computeCorrection();
    adjustment = proposal.absoluteChange;
    adjustmentRawPercent = proposal.percentChange;

    // The map is touched only once the cell has gathered its full weight, the error exceeds the
    // tolerance and no playback is running.
    if (enabled && total >= cap && std::fabs(targetError) > targetAccuracy && !playbackActive()) {
        // The new average must be stored before the adjustment, because applyCorrection reads the
        // cell back and stores what it finds. Weight 0 makes averaging start afresh after the
        // change.
        storeSite(newValue, 0.0, storedValue);
        applyOneAdjustment();
    } else {
        storeSite(newValue, total, storedValue);
    }
    changed();
}

// ---- corrections ----------------------------------------------------------------------------

LogMapCorrection LiveLogMapHandler::computeCorrection() const {
    LogMapCorrection c;
    const int x = m_site[0], y = m_site[1];
    // An unknown site or one outside the baseline returns the empty correction.
    if (!m_map || x == kNoSite || y == kNoSite || x < 0 || y < 0 || std::size_t(x) >= m_baseline.size() ||
        std::size_t(y) >= m_baseline[std::size_t(x)].size())
        return c;
    vorncom::Ecu* ecu = m_ecu.get();
    const SiteIndex site = siteIndex(x, y);
    // The proposal starts from the map's present value, whereas the limits below are measured from
    // the baseline.
    c.currentRaw = m_map->getRaw(site, nullptr, ecu);
    c.currentReal = m_map->realFromRaw(c.currentRaw, site, ecu);
    // For a current value of 50 and a correction of 10, the percentage method proposes 55 and the
    // additive one 60.
    switch (modMethod) {
        case LogMapModMethod::Percentage:
            c.proposedReal = c.currentReal + c.currentReal * Var(m_correction / 100.0);
            break;
        case LogMapModMethod::Additive: c.proposedReal = c.currentReal + Var(m_correction); break;
        default: break;
    }
    // An unknown method proposes nothing, and nothing may be written.
    if (c.proposedReal.isDefined()) c.proposedRaw = m_map->rawFromReal(c.proposedReal, site, ecu);
    c.baselineRaw = m_baseline[std::size_t(x)][std::size_t(y)];
    c.baselineReal = m_map->realFromRaw(c.baselineRaw, site, ecu);

    if (c.proposedReal.isDefined()) {
        // First limit, in real units: with a baseline of 50 and a maximum rise of 5, a proposal of
        // 60 becomes 55. The raw value is converted again each time so that the two stay in step.
        if (c.proposedReal > c.baselineReal + Var(maxValueChangePositive)) {
            c.proposedReal = c.baselineReal + Var(maxValueChangePositive);
            c.proposedRaw = m_map->rawFromReal(c.proposedReal, site, ecu);
        } else if (c.proposedReal < c.baselineReal - Var(maxValueChangeNegative)) {
            c.proposedReal = c.baselineReal - Var(maxValueChangeNegative);
            c.proposedRaw = m_map->rawFromReal(c.proposedReal, site, ecu);
        }
    }
    const double b = c.baselineRaw.toDouble();
    const vorncom::DataType rawType = m_map->dataType(ecu);
    if (c.proposedRaw.isDefined()) {
        // Second limit, in raw units and applied to the result of the first, so the tighter one
        // wins. A baseline of raw 200 with 10 % allowed upwards gives an upper bound of 220.
        const double upper = (maxPercentChangePositive + 100.0) * b / 100.0;
        const double lower = (100.0 - maxPercentChangeNegative) * b / 100.0;
        if (c.proposedRaw > c.baselineRaw && c.proposedRaw.toDouble() > upper)
            c.proposedRaw = Var(upper).convertedTo(rawType);
        else if (c.proposedRaw < c.baselineRaw && c.proposedRaw.toDouble() < lower)
            c.proposedRaw = Var(lower).convertedTo(rawType);
    }
    c.baselineRealValue = c.baselineReal.toDouble();
    // Taken from the final raw value, so it includes the rounding and the percentage limit, which
    // proposedReal does not.
    if (c.proposedRaw.isDefined()) c.newRealValue = m_map->realFromRaw(c.proposedRaw, site, ecu).toDouble();
    if (c.proposedRaw.isDefined()) c.absoluteChange = c.newRealValue - c.baselineRealValue;
    c.baselineRawValue = b;
    // The percentage is of raw counts, 200 to 220 being 10. A baseline of 0 has no percentage and
    // is skipped to avoid dividing by it.
    if (b != 0.0 && c.proposedRaw.isDefined()) c.percentChange = (c.proposedRaw.toDouble() - b) / b * 100.0;
    return c;
}

void LiveLogMapHandler::applyCorrection(const LogMapCorrection& c) {
    const int x = m_site[0], y = m_site[1];
    if (!m_map || x == kNoSite || y == kNoSite) return;
    vorncom::Ecu* ecu = m_ecu.get();
    // Writes nothing when there is no proposal or when it rounds to the raw value already in the
    // map.
    if (c.proposedRaw.isDefined() && c.proposedRaw != c.currentRaw) m_map->setRaw(c.proposedRaw, siteIndex(x, y), 2, ecu);
    float value = 0.0f, weight = 0.0f;
    // Clears the weight but keeps the averaged value. Passing that value as the previous one too
    // keeps storeSite from announcing a change.
    if (readSite(x, y, value, weight)) storeSite(value, 0.0, value);
    // The dwell time begins again at the last accepted sample, so readings within the remove time
    // after a correction are discarded as if the cell had just been entered.
    m_siteEnteredTime = m_lastSampleTime;
}

// Uses the correction left by the latest averaged sample.
void LiveLogMapHandler::applyOneAdjustment() { applyCorrection(computeCorrection()); }

int LiveLogMapHandler::restartCapturing() {
    vorncom::Ecu* ecu = m_ecu.get();
    if (!logMap()) return 0;
    const int columns = int(logMap()->columns());
    const int rows = int(logMap()->rows());
    // The row count is returned even without a session, when no cell can be cleared.
    if (!ecu) return rows;
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y) {
            float value = 0.0f, weight = 0.0f;
            uint8_t state = 0;
            // Cells without usable weight are skipped, so they are neither written nor announced.
            if (!readSite(x, y, value, weight, &state) || weight == 0.0f) continue;
            // The value stays in the cell; only its weight and state are cleared, so the next
            // sample there replaces it instead of being averaged with it.
            writeSite(x, y, value, 0.0f, 0);
            cellChanged(x, y);
        }
    return rows;
}

void LiveLogMapHandler::onLogMapSiteChanged(vorncom::LogMap* map, int x, int y) {
    // The session's signal carries the log map it concerns, and changes to other maps are ignored.
    if (map == logMap()) cellChanged(x, y);
}

// ---- objects and settings -----------------------------------------------------------------

void LiveLogMapHandler::collectObjects(std::vector<MetaObject*>& out) const {
    if (logMap()) out.push_back(logMap());
}

void LiveLogMapHandler::collectReferencedObjects(std::vector<MetaObject*>& out) const {
    if (!logMap()) return;
    // Null objects and those already in the list are left out, so a channel used for both gates
    // appears once.
    for (MetaObject* object : {logMap()->baseMap(), logMap()->logParameter(), gatingParameter(*logMap(), 0),
                               gatingParameter(*logMap(), 1)})
        if (object && std::find(out.begin(), out.end(), object) == out.end()) out.push_back(object);
}

void LiveLogMapHandler::serialize(Archive& archive) {
    archiveSetting(archive, L"target_accuracy", targetAccuracy, notNegative);
    archiveSetting(archive, L"err_weight", weightBeforeChange, positive);
    {
        ArchiveElement element(archive, L"mod_method");
        if (element) {
            if (!archive.isLoading()) {
                archive.writeValue(int(modMethod));
            } else {
                // Starts at a number that is not a method, so a failed parse leaves modMethod
                // unchanged.
                double read = -1.0;
                if (archive.isBinary()) {
                    int value = -1;
                    archive.readValue(value);
                    read = value;
                } else {
                    String text;
                    archive.readValue(text);
                    text.Trim(true).Trim(false);
                    long value = -1;
                    // ToLong accepts only a complete integer, so "1.5" is rejected.
                    if (text.ToLong(&value)) read = double(value);
                }
                // Only 0 and 1 are taken over, which keeps the method from a file among those
                // computeCorrection knows.
                if (read == 0.0 || read == 1.0) modMethod = LogMapModMethod(int(read));
            }
        }
    }
    archiveSetting(archive, L"err_m", modOffset, anyNumber);
    archiveSetting(archive, L"err_c", modMultiplier, anyNumber);
    // The change limits must not be negative: a negative one would put the bound on the wrong side
    // of the baseline.
    archiveSetting(archive, L"max_abs_change", maxValueChangePositive, notNegative);
    archiveSetting(archive, L"max_abs_change_neg", maxValueChangeNegative, notNegative);
    archiveSetting(archive, L"max_percent_change", maxPercentChangePositive, notNegative);
    archiveSetting(archive, L"max_percent_change_neg", maxPercentChangeNegative, notNegative);
}

std::unique_ptr<LogMapHandler> makeLiveLogMapHandler(vorncom::LogMap& logMap, vorncom::ICalibration& calibration) {
    auto handler = std::make_unique<LiveLogMapHandler>(&logMap, calibration.asEcu());
    // Connects the queue to the timer. A handler built without this step processes samples only
    // when processPending is called directly.
    handler->followAnimationTimer();
    return handler;
}

}  // namespace vorn
