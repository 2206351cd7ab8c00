/*
 * Implements the naming, unit, category, attribute and profile behaviour shared by the items of a
 * definition. An item refers to its categories, and to the option that may lend it a name, by
 * index, and resolves them through the owning definition at each call; without a definition those
 * lookups give null and the stored name is used. Changes to the name, aliases or name source also
 * mark the definition's name index stale. Borrowed names and unit texts are kept in a lazily made
 * cache that checks its own keys, while syncCalibration tells derived classes when to drop theirs.
 */
#include "ecu/definition/VynItem.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Visitor.h"
#include "ecu/definition/VynItemMatcher.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Archive.h"
#include "framework/core/FromString.h"

#include <algorithm>

namespace vorncom {

VynItem::VynItem(Vyn* definition) : m_vyn(definition) {}
VynItem::VynItem(Vyn* definition, const vorn::String& name) : m_name(name), m_vyn(definition) {}
VynItem::VynItem(const VynItem& other) = default;
VynItem::~VynItem() = default;

int VynItem::accept(vorn::Visitor& visitor) {
    // A visitor that does not handle VynItem is passed on to the base class, so it can still act
    // on the more general type.
    if (auto* target = dynamic_cast<vorn::VTarget<VynItem>*>(&visitor)) return target->visit(*this);
    return MetaObject::accept(visitor);
}

vorn::String VynItem::text(int kind, ICalibration* cal) const {
    switch (kind) {
    case 0: return name(cal);
    case 1: return m_description;
    case 2: return typeDisplayName(*this);
    case 4: return m_name;
    case 5: return codeName();
    default: return vorn::String();
    }
}

MetaObject* VynItem::dependency(int index, ICalibration*) const { return index == 0 ? nameSource() : nullptr; }

void VynItem::setName(const vorn::String& name) {
    m_name = name;
    if (m_vyn) m_vyn->markNameIndexStale(this);
}

vorn::String VynItem::units(ICalibration* cal) const {
    const vorn::units::UnitID spec = unit(cal);
    if (!m_vyn) return spec.unit;
    // Until the cache is made it holds the empty unit with the empty text.
    static const vorn::units::UnitID kNoUnit;
    // find only looks, while get makes the cache. An item whose unit is the empty one therefore
    // gets its answer without a cache being made. If name() made the cache first, the untouched
    // key and text still form a valid pair: empty unit, empty text.
    if (const Cache* cache = m_cache.find()) {
        if (spec == cache->unitsKey) return cache->unitsText;
    } else if (spec == kNoUnit) {
        return vorn::String();
    }
    Cache& cache = m_cache.get();
    cache.unitsKey = spec;
    cache.unitsText = m_vyn->unitsText(spec);
    return cache.unitsText;
}

bool VynItem::isInCategory(const MetaObject* category) const {
    if (!category) return false;
    const int index = category->vynIndex();
    // Only the index is compared, so the category has to come from the same definition as this
    // item. The test for a negative index keeps out a category that is in no list.
    return index >= 0 && std::find(m_categories.begin(), m_categories.end(), index) != m_categories.end();
}

Category* VynItem::category(int index) const {
    if (!m_vyn || index < 0 || index >= categoryCount()) return nullptr;
    return m_vyn->category(m_categories[std::size_t(index)]);
}

const vorn::String& VynItem::oldName(int index) const {
    // An index out of range yields a shared empty string, since the function returns a reference
    // and needs an object that outlives the call.
    if (index < 0 || index >= oldNameCount()) return vorn::sharedEmptyString();
    return m_aliases[std::size_t(index)];
}

const vorn::String& VynItem::identifier() const {
    return m_identifiers ? m_identifiers->identifier : vorn::sharedEmptyString();
}

const vorn::String& VynItem::longIdentifier() const {
    return m_identifiers ? m_identifiers->longIdentifier : vorn::sharedEmptyString();
}

const vorn::String& VynItem::displayIdentifier() const {
    return m_identifiers ? m_identifiers->displayIdentifier : vorn::sharedEmptyString();
}

bool VynItem::hasAttribute(const vorn::String& key) const { return m_attributes.count(key) != 0; }

const vorn::String& VynItem::getAttribute(const vorn::String& key) const {
    const auto it = m_attributes.find(key);
    return it == m_attributes.end() ? vorn::sharedEmptyString() : it->second;
}

vorn::String VynItem::name(ICalibration* cal) const {
    // The stored name is used unless there is a source option, a definition that shows borrowed
    // names and a calibration to read the option from.
    if (m_nameSource < 0 || !m_vyn || !m_vyn->dynamicNames()) return m_name;
    ICalibration* c = cal ? cal : m_vyn->calibration();
    if (!c) return m_name;
    const VynItem* option = m_vyn->options().at(m_nameSource);
    if (!option) return m_name;
    const Var value = option->getRaw(SiteIndex::empty(), nullptr, c);
    Cache& cache = m_cache.get();
    // The text is remade when the option's value changed, and also whenever the held text is
    // empty. Clearing dynamicName is thus enough to force a new lookup, which setNameSource relies
    // on.
    if (!(value == cache.dynamicNameValue && !cache.dynamicName.isEmpty())) {
        cache.dynamicNameValue = value;
        cache.dynamicName.clear();
        const EcuObject* ecuOption = const_cast<VynItem*>(option)->asEcuObject();
        if (const MetaObject* enumeration = ecuOption ? ecuOption->enumerationObject(c) : nullptr)
            enumeration->rawToText(cache.dynamicName, value, SiteIndex::empty(), -1, c);
    }
    // An option value with no text, or with the text "-", lends no name.
    if (cache.dynamicName.isEmpty() || cache.dynamicName == L"-") return m_name;
    return cache.dynamicName;
}

ICalibration* VynItem::calibration() const { return m_vyn ? m_vyn->calibration() : nullptr; }

bool VynItem::isInProfiles(const std::vector<int>& profiles) const {
    if (profiles.empty()) return true;
    // This class keeps no profile list of its own, so ordinary profile numbers never admit it: {3,
    // 5} gives false, {3, -1} gives true.
    return std::any_of(profiles.begin(), profiles.end(), [](int p) { return p == -1 || p == -2; });
}

void VynItem::setAliases(std::vector<vorn::String> aliases) {
    m_aliases = std::move(aliases);
    if (m_vyn) m_vyn->markNameIndexStale(this);
}

void VynItem::addAlias(const vorn::String& alias) {
    m_aliases.push_back(alias);
    if (m_vyn) m_vyn->markNameIndexStale(this);
}

MetaObject* VynItem::nameSource() const {
    if (m_nameSource < 0 || !m_vyn) return nullptr;
    return m_vyn->options().at(m_nameSource);
}

void VynItem::setNameSource(int optionIndex) {
    const bool changed = optionIndex != m_nameSource;
    m_nameSource = optionIndex;
    if (!changed) return;
    // The held name must go, because the key is only the option's value: if the old and the new
    // option both stand at 2, name() would go on showing the old option's text. find is used so
    // that an item without a cache does not get one here.
    if (Cache* cache = m_cache.find()) {
        cache->dynamicName.clear();
        cache->dynamicNameValue = Var();
    }
    if (m_vyn) m_vyn->markNameIndexStale(this);
}

void VynItem::replaceNameSource(int oldIndex, int newIndex) {
    if (m_nameSource == oldIndex) setNameSource(newIndex);
}

void VynItem::setAttribute(const vorn::String& key, const vorn::String& value) {
    m_attributes.set(AttributeKey::shared(key), value);
    // Runs after the value is stored, so an override already sees the new attribute.
    attributesChanged();
}

bool VynItem::sourceLocation(vorn::String& file, int& line) const {
    const std::vector<vorn::String>* files = m_vyn ? m_vyn->stringList(vorn::String(L"_srcfiles")) : nullptr;
    const vorn::String& location = getAttribute(vorn::String(L"_f"));
    if (!files || location.isEmpty()) return false;
    const int comma = location.indexOf(vorn::String(L","));
    if (comma < 0) return false;
    bool ok = false;
    const int fileIndex = vorn::fromString<int>(location.mid(0, comma).trimmed(), &ok, 10);
    if (!ok || fileIndex < 0 || fileIndex >= static_cast<int>(files->size())) return false;
    file = (*files)[std::size_t(fileIndex)];
    const vorn::String linePart = location.mid(comma + 1);
    const int lineNumber = vorn::fromString<int>(linePart.trimmed(), &ok, 10);
    line = ok && !linePart.trimmed().isEmpty() ? lineNumber : -1;
    return true;
}

void VynItem::addCategory(int index) {
    if (index < 0 || std::find(m_categories.begin(), m_categories.end(), index) != m_categories.end()) return;
    m_categories.push_back(index);
}

void VynItem::replaceCategory(int oldIndex, int newIndex) {
    std::replace(m_categories.begin(), m_categories.end(), oldIndex, newIndex);
}

void VynItem::syncCalibration(ICalibration* cal) const {
    ICalibration* c = cal ? cal : calibration();
    if (!c) {
        // With no calibration there is nothing to compare with, so each call invalidates, and the
        // remembered values stay as they were.
        invalidateCache();
        return;
    }
    const int32_t generation = c->generation();
    const int32_t stamp = m_vyn ? m_vyn->revision() : 0;
    if (c == m_cachedCalibration && generation == m_cachedGeneration && stamp == m_cachedDefinitionStamp) return;
    // All three are stored before invalidateCache runs, so an override that comes back here with
    // the same calibration returns at the test above.
    m_cachedCalibration = c;
    m_cachedGeneration = generation;
    m_cachedDefinitionStamp = stamp;
    invalidateCache();
}

// The first entry that admits the item decides. An item that is no EcuObject counts as having no
// profiles, so only -1 or -2 lets it in. A list of nothing but -3 admits no item, unlike an empty
// list.
bool VynNameAndProfileMatcher::inProfiles(const MetaObject* item, const std::vector<int32_t>& profiles) {
    if (profiles.empty()) return true;
    auto* object = dynamic_cast<const EcuObject*>(item);
    static const std::vector<int32_t> kNone;
    const std::vector<int32_t>& own = object ? object->profileList() : kNone;
    for (int32_t entry : profiles) {
        if (entry == -3) continue;
        if (entry == -2) return true;
        if (entry == -1) {
            if (own.empty()) return true;
            continue;
        }
        if (std::find(own.begin(), own.end(), entry) != own.end()) return true;
    }
    return false;
}

bool VynNameAndProfileMatcher::matches(const MetaObject* a, const MetaObject* b) const {
    if (!a || !b || !VynNameMatcher::namesMatch(a, b)) return false;
    // The pair may arrive in either order; the owning definitions decide which profile list
    // applies to which item. A pair that does not come from these two definitions never matches.
    if (a->vyn() == m_a && b->vyn() == m_b) return inProfiles(a, m_profilesA) && inProfiles(b, m_profilesB);
    if (a->vyn() == m_b && b->vyn() == m_a) return inProfiles(a, m_profilesB) && inProfiles(b, m_profilesA);
    return false;
}

}  // namespace vorncom
