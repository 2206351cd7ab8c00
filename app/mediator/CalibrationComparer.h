#pragma once
// Object-by-object comparison of two calibrations: which options, tables,
// maps and data streams hold different values, matched by their index in
// their definitions, and which memory regions of two binary-compatible
// calibrations differ. The mediator's verification against the ECU runs on
// it; the calibration converter shares the processor base and its six
// object lists.

#include "ecu/definition/VynItemMatcher.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vorncom {

class ICalibration;
class MetaObject;
class Region;
class Vyn;

// What a comparison found: the differing object pairs (first calibration's
// object, second's) in the order found, and the differing regions.
struct CalibrationComparison {
    std::vector<std::pair<MetaObject*, MetaObject*>> objects;
    std::vector<std::pair<Region*, Region*>> regions;
};

// The base of the comparer and the converter: six object lists, the
// ignore-flag switch, a change counter and a message signal.
class CalibrationProcessor : public vorn::GuardedObject {
public:
    using ObjectList = std::vector<MetaObject*>;

    CalibrationProcessor() = default;
    CalibrationProcessor(const CalibrationProcessor&) = delete;
    CalibrationProcessor& operator=(const CalibrationProcessor&) = delete;
    ~CalibrationProcessor() override;

    ObjectList matchedTargets;
    ObjectList unmatchedTargets;
    ObjectList skippedTargets;
    ObjectList matchedSources;
    ObjectList unmatchedSources;
    ObjectList skippedSources;
    bool honourIgnoreFlags = true;
    uint32_t changeCount = 0;
    vorn::Signal<const vorn::String&> messageSignal;

    // Whether the object is in matchedSources.
    bool contains(const MetaObject* object) const;
    // Appends to unmatchedSources unless the object is matched or there.
    void add(MetaObject* object);
    static void remove(ObjectList& list, const MetaObject* object);
    // Appends unless the list holds the object.
    static void append(ObjectList& list, MetaObject* object);
    static bool holds(const ObjectList& list, const MetaObject* object);
    void count() { ++changeCount; }
};

class CalibrationComparer : public CalibrationProcessor {
public:
    // Read by nobody yet; kept with the comparison's options.
    bool firstOption = false;
    // Report aliased objects whose comparison changed the first calibration.
    bool aliasCheck = true;

    // The object passes, then the region check, whose answer it returns:
    // false when the calibrations are not binary compatible (their regions
    // are then not compared). Exceptions of the passes pass on, with the
    // definitions' switches and user scalars restored.
    bool compareByIndex(ICalibration* first, ICalibration* second, CalibrationComparison* result);

    // The regions of two binary-compatible calibrations whose bytes differ.
    static bool compareRegions(ICalibration* first, ICalibration* second, CalibrationComparison* result);

    // Whether o and s are aliases in the calibration: different objects
    // whose memory overlaps, unless both name profiles and share none.
    static bool isAliasedWith(const MetaObject* o, const MetaObject* s, ICalibration* calibration);
};

}  // namespace vorncom
