/*
 * Carries the log map's settings through an archive and passes its target values to and from a
 * calibration. One routine, serialize, runs for saving and loading alike, so the order of its
 * steps is the archive's element order. Maps and channels are held as indexes but archived as
 * names, so the definition's lists must be filled before a log map is loaded. A target holds no
 * values itself: it turns a site into a cell and asks the calibration passed in, or its own when
 * none is passed. Static objects here register the display names and the log map's kind during
 * program start.
 */
#include "ecu/session/LogMap.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/KindRegistry.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Visitor.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/Archive.h"
#include "framework/services/system/Uuid.h"

#include <algorithm>

namespace vorncom {

// Defined ahead of the constructors, the destructor and the reset in serialize, because unique_ptr
// can only delete a complete type. This is also why the destructor is defaulted in this file and
// not in the header.
struct LogMap::Cache {};

namespace {

const TypeDisplayNameRegistrar<LogMap> logMapDisplayName("Log Map");
const TypeDisplayNameRegistrar<LogMapTarget> logMapTargetDisplayName("Log Map Target");

// A target's cell: the site's first two coordinates, 0 for those it lacks.
void cellOf(const SiteIndex& site, int& x, int& y) {
    x = site.count() > 0 ? int(site[0]) : 0;
    y = site.count() > 1 ? int(site[1]) : 0;
}

vorn::String newUuidText() {
    vorn::Uuid id;
    id.create();
    return id.toString();
}

// An element that is absent on loading leaves the value as it was, so a setting the archive lacks
// keeps the default from the header.
template <class T>
void transfer(vorn::Archive& archive, const wchar_t* name, T& value) {
    vorn::ArchiveElement element(archive, name);
    if (element) vorn::Archive::transferValue(archive, value);
}

// A reference to an object of a list, stored as the object's name.
void transferReference(vorn::Archive& archive, const wchar_t* name, const EcuItemCollection* list, int& index) {
    vorn::ArchiveElement element(archive, name);
    if (!element) return;
    vorn::String text;
    if (!archive.isLoading()) {
        // An index outside the list, such as the -1 of an unset channel, is saved as an empty
        // name, so the element is written in either case.
        const VynItem* item = list && index >= 0 && index < list->count() ? list->at(index) : nullptr;
        if (item) text = item->plainName();
        vorn::Archive::transferValue(archive, text);
        return;
    }
    vorn::Archive::transferValue(archive, text);
    // Cleared before the search so that a name the list lacks gives -1 and not the index held
    // before. With duplicate names the first wins: in a list of A, B, B the text B gives 1.
    index = -1;
    if (!list) return;
    for (int i = 0; i < list->count(); ++i)
        if (list->at(i)->plainName() == text) {
            index = i;
            return;
        }
}

}  // namespace

// Each newly built log map gets a fresh uuid; loading replaces it when the archive has one.
LogMap::LogMap(Vyn* definition, const vorn::String& name) : VynItem(definition, name), m_uuid(newUuidText()) {}

// Written out by hand because the cache and the target sit in unique_ptrs, which cannot be copied.
// A new setting must be added here, in settingsEqual and in serialize, or clones silently fall
// back to its default. The uuid is copied too, so a clone that is to count as a separate log map
// needs setUuid.
LogMap::LogMap(const LogMap& other)
    : VynItem(other),
      baseMapIndex(other.baseMapIndex),
      logParam(other.logParam),
      removeTimeMs(other.removeTimeMs),
      weightTimeMs(other.weightTimeMs),
      secondaryInUse(other.secondaryInUse),
      secondaryParam(other.secondaryParam),
      secondaryMin(other.secondaryMin),
      secondaryMax(other.secondaryMax),
      tertiaryInUse(other.tertiaryInUse),
      tertiaryParam(other.tertiaryParam),
      tertiaryMin(other.tertiaryMin),
      tertiaryMax(other.tertiaryMax),
      siteAccuracyPercent(other.siteAccuracyPercent),
      weight100Percent(other.weight100Percent),
      filterType(other.filterType),
      filterLimit(other.filterLimit),
      useModMap(other.useModMap),
      maxAbsoluteChange(other.maxAbsoluteChange),
      maxPercentChange(other.maxPercentChange),
      maxAbsoluteChangeNeg(other.maxAbsoluteChangeNeg),
      maxPercentChangeNeg(other.maxPercentChangeNeg),
      m_uuid(other.m_uuid) {}

LogMap::~LogMap() = default;

// The target keeps a plain pointer back to this log map, so it must not be used after the log map
// is gone.
LogMapTarget* LogMap::target() {
    if (!m_target) m_target = std::make_unique<LogMapTarget>(*this);
    return m_target.get();
}

LogMapTarget::LogMapTarget(LogMap& logMap) : VynItem(logMap.vyn(), logMap.plainName()), m_logMap(&logMap) {}

// A visitor with no interest in targets is passed on to the general VynItem handling.
int LogMapTarget::accept(vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<LogMapTarget>*>(&visitor)) return target->visit(*this);
    return VynItem::accept(visitor);
}

// Both factors are widened first, so that the product is taken in 64 bits and cannot wrap. Without
// a base map it is 0.
int64_t LogMapTarget::siteCount(ICalibration*) const { return int64_t(m_logMap->columns()) * int64_t(m_logMap->rows()); }

// The status is written only when there is no calibration; in the other cases it stays as the
// caller set it.
Var LogMapTarget::getRaw(const SiteIndex& site, uint8_t* status, ICalibration* cal) const {
    ICalibration* target = cal ? cal : calibration();
    if (!target) {
        if (status) *status = kStateNoCalibration;
        return Var();
    }
    int x = 0, y = 0;
    cellOf(site, x, y);
    Var value;
    // Only negative coordinates are turned away here; the upper bounds are left to the
    // calibration.
    if (x < 0 || y < 0 || !target->getLogMapTarget(m_logMap, x, y, &value)) return Var();
    return value;
}

bool LogMapTarget::setRaw(const Var& raw, const SiteIndex& site, int, ICalibration* cal) const {
    ICalibration* target = cal ? cal : calibration();
    int x = 0, y = 0;
    cellOf(site, x, y);
    // An undefined value is refused with false, so a target cannot be cleared by writing one.
    return target && x >= 0 && y >= 0 && raw.isDefined() && target->setLogMapTarget(m_logMap, x, y, raw);
}

int LogMap::accept(vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<LogMap>*>(&visitor)) return target->visit(*this);
    return VynItem::accept(visitor);
}

// Looked up afresh on each call, so no pointer to a map is kept that a change of the definition
// could leave stale.
MetaObject* LogMap::baseMap() const {
    return vyn() ? static_cast<MetaObject*>(vyn()->map(baseMapIndex)) : nullptr;
}

MetaObject* LogMap::logParameter() const {
    return vyn() ? static_cast<MetaObject*>(vyn()->channel(logParam)) : nullptr;
}

uint32_t LogMap::columns() const {
    const MetaObject* map = baseMap();
    const MetaObject* axis = map ? map->axis(0) : nullptr;
    return axis ? uint32_t(vorncom::intSites(axis->siteCount())) : 0;
}

// A map without a second axis still has one row: a curve of 16 sites gives 16 columns by 1 row, 16
// cells. This matches cellOf, which reads the site (5) as x 5, y 0.
uint32_t LogMap::rows() const {
    const MetaObject* map = baseMap();
    if (!map) return 0;
    const MetaObject* axis = map->axis(1);
    return axis ? uint32_t(vorncom::intSites(axis->siteCount())) : 1;
}

// References are compared as indexes, so the answer is meaningful for log maps of the same
// definition. The limits must match exactly, with no tolerance.
bool LogMap::settingsEqual(const LogMap& o) const {
    return baseMapIndex == o.baseMapIndex && logParam == o.logParam && removeTimeMs == o.removeTimeMs &&
           weightTimeMs == o.weightTimeMs && secondaryInUse == o.secondaryInUse &&
           secondaryParam == o.secondaryParam && secondaryMin == o.secondaryMin && secondaryMax == o.secondaryMax &&
           tertiaryInUse == o.tertiaryInUse && tertiaryParam == o.tertiaryParam && tertiaryMin == o.tertiaryMin &&
           tertiaryMax == o.tertiaryMax && siteAccuracyPercent == o.siteAccuracyPercent &&
           weight100Percent == o.weight100Percent && filterType == o.filterType && filterLimit == o.filterLimit &&
           useModMap == o.useModMap && maxAbsoluteChange == o.maxAbsoluteChange &&
           maxPercentChange == o.maxPercentChange && maxAbsoluteChangeNeg == o.maxAbsoluteChangeNeg &&
           maxPercentChangeNeg == o.maxPercentChangeNeg;
}

void LogMap::serialize(vorn::Archive& archive) {
    vorn::String name = plainName();
    transfer(archive, L"name", name);
    // The name went through a local copy, so a loaded one has to be handed back through setName.
    if (archive.isLoading() && name != plainName()) setName(name);
    transfer(archive, L"uuidstr", m_uuid);
    Vyn* definition = vyn();
    transferReference(archive, L"map_base", definition ? &definition->maps() : nullptr, baseMapIndex);
    // A base map whose name is not found falls back to the first map of the list, whereas the
    // channel references below stay at -1.
    if (baseMapIndex < 0) baseMapIndex = 0;
    transferReference(archive, L"log_param", definition ? &definition->channels() : nullptr, logParam);
    transfer(archive, L"remove_time_ms", removeTimeMs);
    transfer(archive, L"weight_time_ms", weightTimeMs);
    transferReference(archive, L"secondary_param", definition ? &definition->channels() : nullptr, secondaryParam);
    // The flag has no element of its own: it follows from whether the channel's name was found.
    secondaryInUse = secondaryParam >= 0;
    transfer(archive, L"secondary_param_min", secondaryMin);
    transfer(archive, L"secondary_param_max", secondaryMax);
    transferReference(archive, L"tertiary_param", definition ? &definition->channels() : nullptr, tertiaryParam);
    tertiaryInUse = tertiaryParam >= 0;
    transfer(archive, L"tertiary_param_min", tertiaryMin);
    transfer(archive, L"tertiary_param_max", tertiaryMax);
    transfer(archive, L"site_accuracy_percent", siteAccuracyPercent);
    transfer(archive, L"weight_100_percent", weight100Percent);
    {
        // The block closes this element before the next one is opened. The plain transfer is not
        // used because the filter type is a number in binary archives and a name in text ones.
        vorn::ArchiveElement element(archive, L"filter_type");
        if (element) archiveFilterType(archive, filterType);
    }
    transfer(archive, L"filter_limit", filterLimit);
    transfer(archive, L"use_mod_map", useModMap);
    transfer(archive, L"max_absolute_change", maxAbsoluteChange);
    transfer(archive, L"max_percent_change", maxPercentChange);
    transfer(archive, L"max_absolute_change_neg", maxAbsoluteChangeNeg);
    transfer(archive, L"max_percent_change_neg", maxPercentChangeNeg);
    m_cache.reset();
}

LogMap* newLogMap(Vyn* definition) { return new LogMap(definition); }

namespace {
// Definition readers make log maps by kind like every other object; the
// definition library cannot, since log maps live above it.
const bool logMapKindRegistered =
    (registerDefinitionObjectKind(kObjLogMap, [](Vyn* definition) -> VynItem* { return newLogMap(definition); }),
     true);
}  // namespace

// With a null map the element is still opened and reported, but its content is left alone.
bool archiveLogMap(vorn::Archive& archive, const vorn::String& elementName, LogMap* map) {
    vorn::ArchiveElement element(archive, elementName);
    if (!element) return false;
    if (map) map->serialize(archive);
    return true;
}

// Works on the element that is already open, so the caller must open it first.
void archiveFilterType(vorn::Archive& archive, int& filterType) {
    if (archive.isBinary()) {
        // The local of fixed width keeps the stored size at four bytes whatever the size of int.
        int32_t value = filterType;
        vorn::Archive::transferValue(archive, value);
        filterType = value;
        return;
    }
    vorn::String text;
    if (!archive.isLoading()) {
        // Any value but kBellShaped is written as Proportional, so a 5 read from a binary archive
        // comes back as 0 after a trip through a text one.
        text = filterType == LogMap::kBellShaped ? vorn::String(L"Bell Shaped") : vorn::String(L"Proportional");
        vorn::Archive::transferValue(archive, text);
        return;
    }
    vorn::Archive::transferValue(archive, text);
    filterType = text == vorn::String(L"Bell Shaped") ? LogMap::kBellShaped : LogMap::kProportional;
}

}  // namespace vorncom
