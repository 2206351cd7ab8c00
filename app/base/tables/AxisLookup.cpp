/*
 * Turns a raw or real input into a site index and a signed fraction on one axis of an object.
 * Construction records the object, its calibration and a guard on the definition, then fetches the
 * axis and settles whether the lookup is inverse. Both lookup forms go through run(), which drops
 * stale answers with checkKey(), tries the cache of that form, picks a search and stores the
 * outcome, failures included. The searches end in searchBreakpoints() or searchComputed().
 * m_object and m_axis are plain pointers, so run() tests the definition guard before it uses
 * either.
 */
#include "app/base/tables/AxisLookup.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "ecu/definition/Axis.h"
#include "ecu/definition/FunctionTable.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"

#include <cmath>

using vorncom::MetaObject;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

// A function table counts as invertible when its values run strictly one
// way: then every value has one key.
bool isInvertible(const vorncom::FunctionTable* table) {
    // One entry shows no direction, so at least two are needed.
    if (!table || table->entries.size() < 2) return false;
    int direction = 0;
    for (std::size_t i = 1; i < table->entries.size(); ++i) {
        const double a = table->entries[i - 1].value.toDouble();
        const double b = table->entries[i].value.toDouble();
        const int step = b > a ? 1 : (b < a ? -1 : 0);
        // Equal neighbours end it as surely as a change of direction: 1, 3, 7 passes, while 1, 3,
        // 3 and 1, 3, 2 fail. A NaN compares as neither above nor below, gives step 0 and fails
        // too.
        if (step == 0 || (direction != 0 && step != direction)) return false;
        direction = step;
    }
    return true;
}

// Whether the axis's sites come from a list or an object of their own
// rather than from an origin and a step.
bool hasOwnBreakpoints(MetaObject* axis, vorncom::ICalibration* cal) {
    vorncom::Axis* a = axis ? axis->asAxis() : nullptr;
    // An object that is not an Axis has no origin and step to compute from, so it counts as having
    // its own sites. Only a null axis answers false here.
    if (!a) return axis != nullptr;
    return a->axisTable(cal) != nullptr || !a->breakpoints().empty();
}

// The calibration whose change count moves with every edit: the stored
// calibration behind an ECU session object, else the object itself.
vorncom::ICalibration* countingCalibration(vorncom::ICalibration* cal) {
    if (!cal) return nullptr;
    if (vorncom::Calibration* stored = cal->storage()) return stored;
    return cal;
}

}  // namespace

AxisLookup::AxisLookup(IMetaObjectModel* model, int axisIndex) : m_axisIndex(axisIndex), m_model(model) {
    if (model) {
        m_object = model->object();
        m_calibration = model->calibration();
    }
    vorncom::Vyn* definition = m_object ? m_object->vyn() : nullptr;
    // An object without a definition borrows the calibration's; with neither, each lookup answers
    // false.
    if (!definition && m_calibration) definition = m_calibration->vyn();
    m_definition = vorn::GuardedPtr<vorncom::Vyn>(definition);
    m_hadDefinition = definition != nullptr;
    m_calibrationAlive = vorn::GuardedPtr<vorncom::ICalibration>(m_calibration);
    // The order matters: refreshAxis() does nothing without m_definition, and decideInverse()
    // reads the m_axis it fetches. Called from a constructor, refreshAxis() runs this class's
    // version even when a derived class overrides it.
    refreshAxis();
    decideInverse();
}

AxisLookup::AxisLookup(MetaObject* object, vorncom::ICalibration* calibration, int axisIndex)
    : m_axisIndex(axisIndex), m_object(object), m_calibration(calibration) {
    vorncom::Vyn* definition = m_object ? m_object->vyn() : nullptr;
    if (!definition && m_calibration) definition = m_calibration->vyn();
    m_definition = vorn::GuardedPtr<vorncom::Vyn>(definition);
    m_hadDefinition = definition != nullptr;
    m_calibrationAlive = vorn::GuardedPtr<vorncom::ICalibration>(m_calibration);
    refreshAxis();
    decideInverse();
}

AxisLookup::~AxisLookup() = default;

// Leaves the inverse flag as construction set it, even if the new axis has breakpoints where the
// old one had none.
void AxisLookup::refreshAxis() {
    m_axis = nullptr;
    if (!m_definition) return;
    if (IMetaObjectModel* model = m_model.get())
        m_axis = model->axis(m_axisIndex);
    else if (m_object)
        m_axis = m_object->axis(m_axisIndex, m_calibrationAlive.get());
    // Cached answers are indexes into the old axis, and checkKey() watches only the calibration
    // and the definition, so it would not notice a replaced axis.
    clearCache();
}

void AxisLookup::decideInverse() {
    m_inverse = false;
    if (m_axisIndex != 0 && m_axisIndex != 1) return;
    if (!m_object) return;
    vorncom::ICalibration* cal = m_calibrationAlive.get();
    // An axis with its own breakpoints can be searched directly, so neither the function table nor
    // the attribute can make it inverse.
    if (m_axis && hasOwnBreakpoints(m_axis, cal)) return;
    // An invertible table decides by itself; the attribute is asked only when there is no such
    // table.
    if (isInvertible(m_object->functionTable(cal))) {
        m_inverse = true;
        return;
    }
    const vorn::String key(m_axisIndex == 0 ? L"invert_lookup" : L"invert_lookup_y");
    m_inverse = m_object->hasAttribute(key);
}

bool AxisLookup::isInverse() const {
    switch (m_mode) {
        case kAxisLookupPlain:
            return false;
        case kAxisLookupInverse:
            return true;
        default:
            return m_inverse;
    }
}

void AxisLookup::clearCache() {
    m_rawCache = Cache();
    m_realCache = Cache();
}

bool AxisLookup::checkKey() {
    vorncom::ICalibration* cal = m_calibrationAlive.get();
    if (!cal) {
        // With the calibration gone there is no change count to compare, so nothing cached is
        // reused, and the cleared flag forces a fresh key if a later call finds one.
        clearCache();
        m_keyValid = false;
        return true;
    }
    vorncom::ICalibration* counting = countingCalibration(cal);
    // The word fills the upper half and the generation the lower: word 2 and generation 5 give
    // 0x0000000200000005. The cast to unsigned keeps a negative generation from spreading its sign
    // into the upper half.
    const int64_t calibrationKey = (int64_t(counting->word()) << 32) ^ int64_t(uint32_t(counting->generation()));
    const int64_t definitionKey = m_definition ? int64_t(m_definition->changeStamp()) : 0;
    if (!m_keyValid || calibrationKey != m_keyCalibration || definitionKey != m_keyDefinition) {
        clearCache();
        m_keyCalibration = calibrationKey;
        m_keyDefinition = definitionKey;
        m_keyValid = true;
    }
    return true;
}

bool AxisLookup::lookup(const Var& raw, int* index, double* fraction) { return run(true, raw, index, fraction); }

bool AxisLookup::lookupReal(const Var& real, int* index, double* fraction) {
    return run(false, real, index, fraction);
}

bool AxisLookup::run(bool rawForm, const Var& input, int* indexOut, double* fractionOut) {
    auto give = [&](int index, double fraction, bool result) {
        if (indexOut) *indexOut = index;
        if (fractionOut) *fractionOut = fraction;
        return result;
    };
    if (!m_hadDefinition || !m_definition) return give(-1, 0.0, false);
    checkKey();
    Cache& cache = rawForm ? m_rawCache : m_realCache;
    // The type has to match as well as the value, and raw and real inputs have separate caches
    // because the same number means different places in each form. A cached failure is returned
    // like any other answer.
    if (cache.filled && cache.input.type() == input.type() && cache.input == input)
        return give(cache.index, cache.fraction, cache.result);

    int index = -1;
    double fraction = 0.0;
    bool result = false;
    const bool inverse = isInverse();
    vorncom::ICalibration* cal = m_calibrationAlive.get();
    const bool hasTable = m_object && m_object->functionTable(cal) != nullptr;
    Search kind = Search::Axis;
    // The table serves real inputs on either axis but raw inputs on axis 0 only; a raw inverse
    // lookup on axis 1 searches the object's values. A mode forced to inverse gets here without
    // the isInvertible() test.
    if (inverse && hasTable && (!rawForm || m_axisIndex == 0))
        kind = Search::FunctionTable;
    else if (inverse)
        kind = Search::ObjectValues;
    double value = 0.0;
    bool converted = false;
    if (rawForm) {
        converted = rawToAxisReal(input, value);
    } else if (input.isDefined()) {
        value = input.toDouble();
        converted = true;
    }
    // An undefined or unscalable input skips the search and is cached as index -1, fraction 0 and
    // false.
    if (converted) result = search(kind, value, index, fraction);

    cache.filled = true;
    cache.input = input;
    cache.index = index;
    cache.fraction = fraction;
    cache.result = result;
    return give(index, fraction, result);
}

bool AxisLookup::rawToAxisReal(const Var& raw, double& out) const {
    if (!raw.isDefined()) return false;
    vorncom::ICalibration* cal = m_calibrationAlive.get();
    // The live input comes from the axis's channel: its scaling gives the
    // axis's unit. An axis with breakpoints of its own scales by itself.
    const MetaObject* scaling = nullptr;
    if (m_axis) {
        scaling = m_axis->axisChannel(m_axisIndex, cal);
        if (!scaling && hasOwnBreakpoints(m_axis, cal)) scaling = m_axis;
    }
    // An inverse lookup compares the input with the object's own values, so the object's scaling
    // is the last resort. Without any scaling the lookup fails rather than treating the raw number
    // as a real one.
    if (!scaling && m_object && isInverse()) scaling = m_object;
    if (!scaling) return false;
    const Var real = scaling->realFromRaw(raw, SiteIndex::empty(), cal);
    if (!real.isDefined()) return false;
    out = real.toDouble();
    return true;
}

bool AxisLookup::search(Search kind, double input, int& index, double& fraction) {
    switch (kind) {
        case Search::FunctionTable:
            return searchFunctionTable(input, index, fraction);
        case Search::ObjectValues:
            return searchObjectValues(input, index, fraction);
        case Search::Axis:
            break;
    }
    return searchAxis(input, index, fraction);
}

bool AxisLookup::searchAxis(double input, int& index, double& fraction) const {
    if (!m_axis) return false;
    vorncom::ICalibration* cal = m_calibrationAlive.get();
    const int count = vorncom::intSites(m_axis->siteCount(cal));
    if (count <= 0) return false;
    vorncom::Axis* a = m_axis->asAxis();
    // A computed axis needs only its first site and its step, so its sites are not read one by
    // one. Inputs off its ends are held at 0.25 of a step, not the 0.5 that searchBreakpoints()
    // gives.
    if (a && !hasOwnBreakpoints(m_axis, cal)) {
        const Var origin = a->breakpointValue(0, cal);
        const Var step = a->breakpointStep(cal);
        return searchComputed(origin.toDouble(), step.toDouble(), count, input, index, fraction);
    }
    std::vector<double> points(std::size_t(count), 0.0);
    for (int i = 0; i < count; ++i) {
        Var v;
        m_axis->getReal(v, SiteIndex{uint32_t(i)}, nullptr, cal);
        points[std::size_t(i)] = v.toDouble();
    }
    return searchBreakpoints(points, input, index, fraction);
}

bool AxisLookup::searchObjectValues(double input, int& index, double& fraction) const {
    if (!m_object) return false;
    vorncom::ICalibration* cal = m_calibrationAlive.get();
    const int axes = m_object->axisCount(cal);
    // An object without axes still accepts axis 0; its own site count then sets the length of the
    // search.
    if (m_axisIndex < 0 || m_axisIndex >= std::max(axes, 1)) return false;
    const MetaObject* along = m_object->axis(m_axisIndex, cal);
    const int count = vorncom::intSites(along ? along->siteCount(cal) : m_object->siteCount(cal));
    if (count <= 0) return false;
    // Along the axis at the first site of the other axis.
    std::vector<double> points(std::size_t(count), 0.0);
    for (int i = 0; i < count; ++i) {
        SiteIndex site;
        if (axes >= 2)
            site = m_axisIndex == 0 ? SiteIndex{uint32_t(i), 0u} : SiteIndex{0u, uint32_t(i)};
        else
            site = SiteIndex{uint32_t(i)};
        Var v;
        m_object->getReal(v, site, nullptr, cal);
        points[std::size_t(i)] = v.toDouble();
    }
    return searchBreakpoints(points, input, index, fraction);
}

// The index given back is the entry's position in the table; the entry's key is not looked at.
bool AxisLookup::searchFunctionTable(double input, int& index, double& fraction) const {
    const vorncom::FunctionTable* table = m_object ? m_object->functionTable(m_calibrationAlive.get()) : nullptr;
    if (!table || table->entries.empty()) return false;
    std::vector<double> points;
    points.reserve(table->entries.size());
    for (const vorncom::FunctionTable::Entry& entry : table->entries) points.push_back(entry.value.toDouble());
    return searchBreakpoints(points, input, index, fraction);
}

// With points 10, 20, 40 an input of 25 lies a quarter of the way from 20 to 40 and gives index 1,
// fraction 0.25; 35 gives index 2, fraction -0.25. Beyond the ends, 5 gives index 0 with -0.5 and
// 50 gives index 2 with 0.5.
bool AxisLookup::searchBreakpoints(const std::vector<double>& points, double input, int& index, double& fraction) {
    index = -1;
    fraction = 0.0;
    if (points.empty() || std::isnan(input)) return false;
    const int n = int(points.size());
    int upper = 0;
    while (upper < n && points[std::size_t(upper)] < input) ++upper;
    if (upper == n) {
        index = n - 1;
        fraction = 0.5;
        return true;
    }
    if (upper == 0) {
        index = 0;
        fraction = input < points[0] ? -0.5 : 0.0;
        return true;
    }
    const double lo = points[std::size_t(upper - 1)];
    const double hi = points[std::size_t(upper)];
    const double offset = input - lo;
    if (hi == lo) {
        index = upper - 1;
        fraction = std::fabs(offset) < 1e-6 ? 0.0 : (offset < 0 ? -0.5 : 0.5);
        return true;
    }
    const double w = offset / (hi - lo);
    // Exactly halfway belongs to the upper point: 30 between 20 and 40 gives the index of 40 and
    // fraction -0.5.
    if (w < 0.5) {
        index = upper - 1;
        fraction = w;
    } else {
        index = upper;
        fraction = w - 1.0;
    }
    return true;
}

// Origin 100, step 10 and 5 sites put 127 at x = 2.7, which gives index 3, fraction -0.3. A
// negative step works as well, since the division turns the direction round.
bool AxisLookup::searchComputed(double origin, double step, int count, double input, int& index, double& fraction) {
    index = -1;
    fraction = 0.0;
    if (step == 0.0 || count <= 0 || std::isnan(input)) return false;
    const double x = (input - origin) / step;
    // Both limits are tested before rounding, so the rounded index stays within 0 and count - 1
    // and a huge x never reaches the conversion to int.
    if (x < -0.25) {
        index = 0;
        fraction = -0.25;
    } else if (x > double(count) - 0.75) {
        index = count - 1;
        fraction = 0.25;
    } else {
        index = int(std::lround(x));
        fraction = x - double(index);
    }
    return true;
}
