/*
 * Implements live channels and rows of channels. A Parameter keeps its observed extremes as raw
 * values and converts them on demand into cached real values. A ParameterTable holds no values of
 * its own: it keeps 16-bit channel indices, resolves them into pointers through its definition,
 * and hands a site's request to the channel found there. The pointers are only as fresh as the
 * last resolve, so a change of indices or of the definition has to end with one.
 */
#include "ecu/definition/Parameter.h"

#include "ecu/definition/Option.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Visitor.h"
#include "ecu/definition/Vyn.h"

namespace vorncom {

namespace {

const TypeDisplayNameRegistrar<Parameter> channelDisplayName("Channel");
const TypeDisplayNameRegistrar<ParameterTable> channelTableDisplayName("Channel Table");

}  // namespace

// ---- Parameter ----

int Parameter::accept(vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<Parameter>*>(&visitor)) return target->visit(*this);
    return ComType::accept(visitor);
}

MetaObject* Parameter::dependency(int index, ICalibration* cal) const {
    if (index < 3) return scaledObjectDependency(*this, index, cal, "Channel::getDependency");
    if (index == 3) {
        // The stored index is one-based with 0 for none, so 5 reads element 4. at() throws
        // out_of_range for an index past the last map.
        if (m_modifierMapIndex == 0 || !vyn()) return nullptr;
        return vyn()->maps().at(m_modifierMapIndex - 1);
    }
    throw std::out_of_range("Channel::getDependency");
}

// The observed raw extremes stay; dropping both real copies makes the next read convert them
// afresh.
void Parameter::invalidateCache() const {
    m_cachedA = Var();
    m_cachedB = Var();
    ComType::invalidateCache();
}

Map* Parameter::modifierMap() const {
    if (!vyn()) return nullptr;
    // With new modifiers the stored one-based index decides, so 5 gives map 4. Otherwise the
    // channel pairs with the map at its own index and the stored one is ignored.
    if (vyn()->usesNewModifiers()) return vyn()->map(static_cast<int>(m_modifierMapIndex) - 1);
    return vyn()->map(vynIndex());
}

int Parameter::modifierKind() const {
    if ((vyn() && vyn()->usesNewModifiers())) return m_modifierKind;
    const Map* map = modifierMap();
    if (!map) return m_modifierKind;
    return map->isFuelMap() ? 1 : 2;
}

int Parameter::renumberModifierMap(int oldIndex, int newIndex) {
    // Compared zero-based, stored one-based: with 5 stored, a move from 4 to 9 stores 10 and
    // answers 9. A newIndex of -1 stores 0, no map.
    if (int(m_modifierMapIndex) - 1 == oldIndex) m_modifierMapIndex = static_cast<uint16_t>(newIndex + 1);
    return int(m_modifierMapIndex) - 1;
}

void Parameter::observe(const Var& real) {
    syncCalibration(nullptr);
    // The flag is tested first, so the first sample after a reset is taken whatever its value.
    // Comparison is in real units, storage in raw ones; emptying the cached copy keeps the getter
    // from answering with the former extreme.
    if (!m_observedMinSet || real < observedRealMin()) {
        m_observedMin = rawFromReal(real, SiteIndex::empty(), nullptr);
        m_observedMinSet = true;
        m_cachedA = Var();
    }
    if (!m_observedMaxSet || real > observedRealMax()) {
        m_observedMax = rawFromReal(real, SiteIndex::empty(), nullptr);
        m_observedMaxSet = true;
        m_cachedB = Var();
    }
}

Var Parameter::observedRealMin() const {
    syncCalibration(nullptr);
    if (m_cachedA.isUndefined()) m_cachedA = realFromRaw(m_observedMin, SiteIndex::empty(), nullptr);
    return m_cachedA;
}

Var Parameter::observedRealMax() const {
    syncCalibration(nullptr);
    if (m_cachedB.isUndefined()) m_cachedB = realFromRaw(m_observedMax, SiteIndex::empty(), nullptr);
    return m_cachedB;
}

void Parameter::resetObservedMin() {
    Var lower, upper;
    rawLimits(&lower, &upper, SiteIndex::empty(), nullptr);
    // Parks the minimum at the top of the raw range, so until the next sample the getter answers
    // with the upper limit in real units.
    m_observedMin = upper;
    m_observedMinSet = false;
    m_cachedA = m_cachedB = Var();
}

void Parameter::resetObservedMax() {
    Var lower, upper;
    rawLimits(&lower, &upper, SiteIndex::empty(), nullptr);
    m_observedMax = lower;
    m_observedMaxSet = false;
    m_cachedA = m_cachedB = Var();
}

// ---- ParameterTable ----

ParameterTable::ParameterTable(Vyn* definition) : VynItem(definition), m_axis(definition) {}

int ParameterTable::accept(vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<ParameterTable>*>(&visitor)) return target->visit(*this);
    return VynItem::accept(visitor);
}

void ParameterTable::setChannels(int count, const int16_t* indices) {
    if (count > 0)
        m_indices.assign(indices, indices + count);
    else
        m_indices.clear();
    resolve();
}

// Changes indices only; m_channels keeps its pointers until resolve runs. A channel listed twice
// is renumbered in both places.
void ParameterTable::renumberChannel(int oldIndex, int newIndex) {
    m_axis.renumberChannel(oldIndex, newIndex);
    for (int16_t& index : m_indices)
        if (index == oldIndex) index = static_cast<int16_t>(newIndex);
}

void ParameterTable::resolve() {
    // Sized like the indices and filled with null, so an unresolved channel keeps its place and
    // later sites do not shift. The axis gets its count even without a definition.
    m_channels.assign(m_indices.size(), nullptr);
    m_axis.setCount(static_cast<int32_t>(m_indices.size()));
    if (!vyn()) return;
    for (std::size_t i = 0; i < m_indices.size(); ++i)
        if (m_indices[i] >= 0) m_channels[i] = vyn()->channel(m_indices[i]);
}

Parameter* ParameterTable::channelAt(int index) const {
    // The index is cut to 16 bits before the range test: 65535 becomes -1 and gives null.
    const int16_t i = static_cast<int16_t>(index);
    if (i < 0 || i >= static_cast<int>(m_channels.size())) return nullptr;
    return m_channels[std::size_t(i)];
}

void ParameterTable::renumberOption(int oldIndex, int newIndex) {
    replaceNameSource(oldIndex, newIndex);
    m_axis.renumberOption(oldIndex, newIndex);
}

void ParameterTable::setVyn(Vyn* definition) {
    // The pointers came from the former definition, so they go first; resolve runs last because it
    // looks channels up through the newly set one.
    m_channels.clear();
    VynItem::setVyn(definition);
    m_axis.setVyn(definition);
    resolve();
}

// The site is spent on choosing the channel, which is then asked with an empty site, as in the
// methods below. Without a channel the answer is an undefined Var.
Var ParameterTable::getRaw(const SiteIndex& site, uint8_t* status, ICalibration* cal) const {
    const Parameter* c = siteChannel(site);
    return c ? c->getRaw(SiteIndex::empty(), status, cal) : Var();
}

Var ParameterTable::readRaw(const SiteIndex& site, ICalibration* cal) const {
    const Parameter* c = siteChannel(site);
    return c ? c->readRaw(SiteIndex::empty(), cal) : Var();
}

bool ParameterTable::setRaw(const Var& raw, const SiteIndex& site, int mode, ICalibration* cal) const {
    const Parameter* c = siteChannel(site);
    return c ? c->setRaw(raw, SiteIndex::empty(), mode, cal) : false;
}

Var ParameterTable::stepRaw(const Var& raw, int n, const SiteIndex& site, ICalibration* cal) const {
    const Parameter* c = siteChannel(site);
    return c ? c->stepRaw(raw, n, SiteIndex::empty(), cal) : raw.step(n);
}

Var ParameterTable::realFromRaw(const Var& raw, const SiteIndex& site, ICalibration* cal) const {
    const Parameter* c = siteChannel(site);
    return c ? c->realFromRaw(raw, SiteIndex::empty(), cal) : raw;
}

Var ParameterTable::rawFromReal(const Var& real, const SiteIndex& site, ICalibration* cal) const {
    const Parameter* c = siteChannel(site);
    return c ? c->rawFromReal(real, SiteIndex::empty(), cal) : real;
}

void ParameterTable::rawToText(vorn::String& out, const Var& raw, const SiteIndex& site, int mode,
                               ICalibration* cal) const {
    if (const Parameter* c = siteChannel(site))
        c->rawToText(out, raw, SiteIndex::empty(), mode, cal);
    else
        out.clear();
}

Var ParameterTable::textToRaw(const vorn::String& text, const SiteIndex& site, bool* ok, ICalibration* cal) const {
    if (const Parameter* c = siteChannel(site)) return c->textToRaw(text, SiteIndex::empty(), ok, cal);
    if (ok) *ok = false;
    return Var();
}

void ParameterTable::rawLimits(Var* lower, Var* upper, const SiteIndex& site, ICalibration* cal) const {
    if (const Parameter* c = siteChannel(site)) return c->rawLimits(lower, upper, SiteIndex::empty(), cal);
    if (lower) *lower = Var(int32_t(0));
    if (upper) *upper = Var(int32_t(1));
}

void ParameterTable::realLimits(Var* lower, Var* upper, const SiteIndex& site, int mode, ICalibration* cal) const {
    if (const Parameter* c = siteChannel(site)) return c->realLimits(lower, upper, SiteIndex::empty(), mode, cal);
    if (lower) *lower = Var(0.0);
    if (upper) *upper = Var(1.0);
}

MetaObject* ParameterTable::dependency(int index, ICalibration* cal) const {
    if (index < 1) return VynItem::dependency(index, cal);
    if (index == 1) return m_axis.axisChannel(cal);
    // Entries 0 and 1 are the base dependency and the axis channel, so index 4 means m_indices[2].
    // The lookup bypasses m_channels and so follows a renumbering before resolve has run.
    const std::size_t entry = std::size_t(index - 2);
    if (entry >= m_indices.size() || !vyn()) return nullptr;
    return vyn()->channel(m_indices[entry]);
}

DataType ParameterTable::dataType(ICalibration* cal) const {
    const Parameter* c = channelAt(0);
    return c ? c->dataType(cal) : kTypeDouble;
}

}  // namespace vorncom
