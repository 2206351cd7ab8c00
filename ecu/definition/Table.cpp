/*
 * Gives the one-axis and two-axis objects their behaviour on top of ComType, mostly by passing
 * each request on to the axes they hold by value. Definition changes, dependency queries and
 * renumbering have to reach the axes as well as the object itself. Two questions that are costly
 * or often asked, whether a table feeds some axis and whether a map's attributes mark it as fuel,
 * are remembered in mutable members where -1 means not yet asked.
 */
#include "ecu/definition/Table.h"

#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Visitor.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/FromString.h"

namespace vorncom {

namespace {

// Static objects whose constructors enter the display names before main code asks for them.
const TypeDisplayNameRegistrar<Table> tableDisplayName("Table");
const TypeDisplayNameRegistrar<Map> mapDisplayName("Map");

}  // namespace

// ---- Table ----

Table::Table(Vyn* definition) : ComType(definition), m_axis(definition) {}

Table::Table(Vyn* definition, const vorn::String& name, const EcuDataRef& ref)
    : ComType(definition, name, ref), m_axis(definition) {}

// A visitor that handles Table gets the object as a Table; one that does not falls back to the
// handling of the base class.
int Table::accept(vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<Table>*>(&visitor)) return target->visit(*this);
    return ComType::accept(visitor);
}

// The axis lives inside the table, so the pointer is valid only as long as the table is; the cast
// is needed because this method is const and its result is not.
MetaObject* Table::axis(int index, ICalibration*) const {
    return index == 0 ? const_cast<Axis*>(&m_axis) : nullptr;
}

MetaObject* Table::dependency(int index, ICalibration* cal) const {
    if (index < 3) return ComType::dependency(index, cal);
    // Index 3 is the axis's own dependency 0, which matches the 3 that dependencyCount adds.
    return m_axis.dependency(index - 3, cal);
}

// The axis was given its own definition pointer at construction, so it must be moved along with
// the table.
void Table::setVyn(Vyn* definition) {
    ComType::setVyn(definition);
    m_axis.setVyn(definition);
}

bool Table::isAxisSource() const {
    if (m_axisSourceCache >= 0) return m_axisSourceCache != 0;
    const Vyn* definition = vyn();
    if (!definition) {
        m_axisSourceCache = 0;
        return false;
    }
    // One walk answers for every table of the definition: asked table by
    // table, a definition of thousands of tables took quadratic time.
    const EcuItemCollection& tables = definition->tables();
    // Every undecided table starts as "no", so the walk below only has to mark the ones it finds.
    for (int i = 0; i < tables.count(); ++i)
        if (auto* table = dynamic_cast<const Table*>(tables.at(i)); table && table->m_axisSourceCache < 0)
            table->m_axisSourceCache = 0;
    // Set here as well, because this table need not be in the definition's own list.
    m_axisSourceCache = 0;
    const EcuItemCollection* lists[] = {&definition->channels(), &definition->tables(), &definition->maps(),
                                        &definition->channelTables(), &definition->logMaps()};
    for (const EcuItemCollection* list : lists) {
        for (int i = 0; i < list->count(); ++i) {
            const VynItem* object = list->at(i);
            for (int a = 0; a < object->axisCount(); ++a) {
                MetaObject* axisObject = object->axis(a);
                // An axis object may be missing, may not be an Axis, or may have no table behind
                // it; each case is passed over.
                const Axis* ax = axisObject ? axisObject->asAxis() : nullptr;
                if (auto* table = ax ? dynamic_cast<const Table*>(ax->axisTable()) : nullptr) table->m_axisSourceCache = 1;
            }
        }
    }
    return m_axisSourceCache != 0;
}

bool Table::isInvertLookup(ICalibration*) const {
    if (m_invertLookupCache >= 0) return m_invertLookupCache != 0;
    const vorn::String key(L"invert_lookup");
    bool answer;
    // The attribute wins over the walk: a table that feeds an axis is still not inverted when the
    // attribute reads as false.
    if (hasAttribute(key)) {
        bool ok = false;
        answer = vorn::toBool(getAttribute(key), &ok);
        if (!ok) answer = true;
    } else {
        answer = isAxisSource();
    }
    m_invertLookupCache = answer ? 1 : 0;
    return answer;
}

// An option can be referred to from the name source and from the axis, so both are updated.
void Table::renumberOption(int oldIndex, int newIndex) {
    replaceNameSource(oldIndex, newIndex);
    m_axis.renumberOption(oldIndex, newIndex);
}

// ---- Map ----

Map::Map(Vyn* definition) : ComType(definition), m_xAxis(definition), m_yAxis(definition) {}

Map::Map(Vyn* definition, const vorn::String& name, const EcuDataRef& ref)
    : ComType(definition, name, ref), m_xAxis(definition), m_yAxis(definition) {}

int Map::accept(vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<Map>*>(&visitor)) return target->visit(*this);
    return ComType::accept(visitor);
}

MetaObject* Map::axis(int index, ICalibration*) const {
    if (index == 0) return const_cast<Axis*>(&m_xAxis);
    if (index == 1) return const_cast<Axis*>(&m_yAxis);
    return nullptr;
}

MetaObject* Map::dependency(int index, ICalibration* cal) const {
    if (index < 3) return ComType::dependency(index, cal);
    index -= 3;
    const int xCount = m_xAxis.dependencyCount(cal);
    // The y axis follows the x axis: if the x axis has 2 dependencies, indices 3 and 4 are its 0
    // and 1, and index 5 is the y axis's 0.
    if (index < xCount) return m_xAxis.dependency(index, cal);
    return m_yAxis.dependency(index - xCount, cal);
}

void Map::setVyn(Vyn* definition) {
    ComType::setVyn(definition);
    m_xAxis.setVyn(definition);
    m_yAxis.setVyn(definition);
}

bool Map::setMapKind(int kind) {
    // The largest kind accepted is 127; a refused kind leaves the stored one as it was.
    if (kind < 0 || kind >= 128) return false;
    m_mapKind = static_cast<uint8_t>(kind);
    return true;
}

void Map::attributesChanged() {
    ComType::attributesChanged();
    m_fuelAttribute = -1;
}

bool Map::isFuelMap() const {
    static const vorn::String kFuel(L"fuel"), kFuelThrottle(L"fuel throttle");
    // Only the attribute's answer is remembered, and attributesChanged resets it. The name is
    // compared again at each call, so a new name needs no reset.
    if (m_fuelAttribute < 0) m_fuelAttribute = !attributes().empty() && hasAttribute(kFuel) ? 1 : 0;
    if (m_fuelAttribute) return true;
    // Asked for each channel a file writes: a name of another length cannot
    // match, and without a name source the shown name is the stored one.
    const auto isFuelName = [&](const vorn::String& shown) {
        const std::size_t n = shown.wxString::length();
        // Only texts of 4 or 13 characters go on to the comparison: "FUEL" passes and matches,
        // "Fuel A" with 6 is turned away here.
        if (n != kFuel.wxString::length() && n != kFuelThrottle.wxString::length()) return false;
        return shown.CmpNoCase(kFuel) == 0 || shown.CmpNoCase(kFuelThrottle) == 0;
    };
    if (nameSourceIndex() < 0) return isFuelName(plainName());
    return isFuelName(name());
}

void Map::renumberChannel(int oldIndex, int newIndex) {
    m_xAxis.renumberChannel(oldIndex, newIndex);
    m_yAxis.renumberChannel(oldIndex, newIndex);
}

void Map::renumberOption(int oldIndex, int newIndex) {
    replaceNameSource(oldIndex, newIndex);
    m_xAxis.renumberOption(oldIndex, newIndex);
    m_yAxis.renumberOption(oldIndex, newIndex);
}

// Both axes may take their breakpoints from the same table, so both are offered the new number.
void Map::renumberAxisSource(int oldIndex, int newIndex) {
    m_xAxis.renumberTable(oldIndex, newIndex);
    m_yAxis.renumberTable(oldIndex, newIndex);
}

}  // namespace vorncom
