#pragma once
// The log-map definition object (kind 17, "Log Map"): the map it corrects
// from logged readings, the logged parameter and two filter parameters, the
// timing, weighting and filter settings, and its uuid. Its cells live in the
// calibration (Calibration::logMapCells). Its target (kind 19, "Log Map
// Target") is the object of the cells' target values. Also the archive steps
// that calibrations and views use for log maps.

#include "ecu/definition/VynItem.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>

namespace vorn {
class Archive;
}

namespace vorncom {

class LogMapTarget;

class LogMap : public VynItem {
public:
    enum FilterType : int { kProportional = 0, kBellShaped = 1 };

    explicit LogMap(Vyn* definition = nullptr, const vorn::String& name = vorn::String());
    // Settings, references and uuid copied; the cache starts empty.
    LogMap(const LogMap& other);
    ~LogMap() override;

    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new LogMap(*this); }
    int objectId() const override { return 17; }
    LogMap* asLogMap() override { return this; }

    // Transfers the settings, name and uuid ("uuidstr").
    void serialize(vorn::Archive& archive);
    // Whether the settings (not name or uuid) equal the other's.
    bool settingsEqual(const LogMap& other) const;

    // The map the log map corrects; null when unset or missing.
    MetaObject* baseMap() const;
    // The logged channel; null when the index names none.
    MetaObject* logParameter() const;
    // Cells along x (the base map's first axis) and y (its second, 1 when it
    // has none); 0 without a base map.
    uint32_t columns() const;
    uint32_t rows() const;

    const vorn::String& uuid() const { return m_uuid; }
    void setUuid(const vorn::String& uuid) { m_uuid = uuid; }
    // Whether derived data is cached (dropped by copies).
    bool hasCache() const { return m_cache != nullptr; }
    // The log map's target, made on the first call and owned by the log map
    // (a copy makes its own).
    LogMapTarget* target();

    // Settings, in declaration order.
    int baseMapIndex = 0;
    int logParam = -1;
    int removeTimeMs = 200;
    int weightTimeMs = 400;
    bool secondaryInUse = false;
    int secondaryParam = -1;
    double secondaryMin = 0, secondaryMax = 0;
    bool tertiaryInUse = false;
    int tertiaryParam = -1;
    double tertiaryMin = 0, tertiaryMax = 0;
    uint16_t siteAccuracyPercent = 75;
    uint16_t weight100Percent = 25;
    int filterType = kProportional;
    uint16_t filterLimit = 10;
    bool useModMap = false;
    double maxAbsoluteChange = 10;
    double maxPercentChange = 50;
    double maxAbsoluteChangeNeg = 10;
    double maxPercentChangeNeg = 50;

private:
    struct Cache;
    std::unique_ptr<Cache> m_cache;
    vorn::String m_uuid;
    std::unique_ptr<LogMapTarget> m_target;
};

// The target values of a log map's cells. The definition keeps no list of
// targets: the n-th target is the n-th log map's, so a target has its log
// map's name and index and is found through them. Its sites are the log
// map's cells (x, y); their values are the calibration's targets, real and
// raw alike.
class LogMapTarget : public VynItem {
public:
    explicit LogMapTarget(LogMap& logMap);

    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new LogMapTarget(*m_logMap); }
    int objectId() const override { return 19; }
    LogMapTarget* asLogMapTarget() override { return this; }
    LogMap* logMap() override { return m_logMap; }

    vorn::String name(ICalibration* cal = nullptr) const override { return m_logMap->name(cal); }
    int vynIndex() const override { return m_logMap->vynIndex(); }
    int axisCount(ICalibration* cal = nullptr) const override { return 2; }
    int64_t siteCount(ICalibration* cal = nullptr) const override;
    bool isWritable(ICalibration* cal = nullptr) const override { return true; }
    // Undefined for a cell outside the log map or without a calibration
    // (status 7 then).
    Var getRaw(const SiteIndex& site, uint8_t* status, ICalibration* cal) const override;
    Var readRaw(const SiteIndex& site, ICalibration* cal) const override { return getRaw(site, nullptr, cal); }
    bool setRaw(const Var& raw, const SiteIndex& site, int mode, ICalibration* cal) const override;
    Var rawFromReal(const Var& real, const SiteIndex& site, ICalibration* cal) const override { return real; }

private:
    LogMap* m_logMap;
};

// A new log map of the definition (not yet in its list).
LogMap* newLogMap(Vyn* definition);
// Opens the child element of the name; when it is there (loading) or was
// made (saving) the log map transfers itself. True when the element was
// there.
bool archiveLogMap(vorn::Archive& archive, const vorn::String& elementName, LogMap* map);
// "filter_type": a 4-byte integer in binary archives; in text archives its
// name, "Proportional" (0) or "Bell Shaped" (1), any other name reading 0.
void archiveFilterType(vorn::Archive& archive, int& filterType);

}  // namespace vorncom
