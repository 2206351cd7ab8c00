#pragma once
// Item-by-item and site-by-site comparison of two calibrations, the current
// one and a source, which may belong to different versions of a definition:
// items are paired by name, by name within profiles, or by index, and
// compared in the richest form both share (comm codes by their channels,
// enumerations by their texts, real values, else raw values). Then the
// regions' stored checksums. The processor's lists say what was compared,
// skipped or had no counterpart; notices go out on its messages.
//
// Holds no window: it also runs on the calibration scanner's worker.

#include "app/base/conversion/CalibrationProcessor.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vorn {
class Archive;
}

namespace vorncom {

class ICalibration;
class MetaObject;
class Region;
class SiteIndex;
class Vyn;

// What a comparison found: the differing item pairs (current, source) in
// the order found, and the regions whose checksums differ.
struct CompareResult {
    std::vector<std::pair<MetaObject*, MetaObject*>> differences;
    std::vector<std::pair<Region*, Region*>> checksumDifferences;
};

// The profiles of one side a comparison keeps to: indexes into the
// definition's profile list, -1 items of no profile, -2 every item, -3
// nothing.
struct ProfileSelection {
    Vyn* definition = nullptr;
    std::vector<int32_t> profiles;
};

// The selection in the element "profiles", its attribute "names" holding
// the profile names joined by ";" ("__GLOBAL_PROFILE__" for -1), looked up
// in the selection's definition. Writing leaves out numbers without a
// profile. Reading replaces the numbers; a name the definition lacks is
// dropped with the archive warning "Missing profile: "<name>"". Nothing
// changes when the element is absent.
void serializeProfileSelection(vorn::Archive& archive, ProfileSelection& selection);

class CalibrationComparer : public CalibrationProcessor {
public:
    ~CalibrationComparer() override;

    // By name and old names, then the checksums, whose answer it returns.
    bool compare(ICalibration* current, ICalibration* source, CompareResult* result, bool suspendUserScalars);
    // By name within the selected profiles; the unassigned and unused lists
    // keep only items of the selections. No checksums.
    void compareWithProfiles(ICalibration* current, ICalibration* source, CompareResult* result,
                             const ProfileSelection& currentProfiles, const ProfileSelection& sourceProfiles,
                             bool suspendUserScalars);
    // By position (the verification against a calibration of the same
    // definition), user scalars off, then the regions' bytes: false when the
    // calibrations are not binary compatible. Exceptions of the passes pass
    // on, with the definitions' switches and user scalars restored.
    bool compareByIndex(ICalibration* current, ICalibration* source, CompareResult* result);

    // Regions of definitions of the same name and version whose stored
    // checksums differ; false (nothing compared) for other definitions.
    static bool compareChecksums(ICalibration* current, ICalibration* source, CompareResult* result);
    // The regions of two binary-compatible calibrations whose bytes differ.
    static bool compareRegions(ICalibration* current, ICalibration* source, CompareResult* result);
    // Whether every region a calibration file holds has the same data in
    // both stored calibrations: definitions with as many regions, and per
    // such region images of one length and equal bytes. The calibration
    // scanner's test; memory outside the regions does not count.
    static bool compareRegionData(ICalibration* first, ICalibration* second);

    // Whether the pair holds equal values (the comparison chosen by the
    // current item); may emit a notice.
    bool itemsEqual(const ConversionContext& context);
    // Whether the pair's values at the site are equal, as the site lists of
    // the difference models compare them (no notices): an enumeration by
    // its texts, a real value when both sides have one (a source without
    // one differs), a comm code by its channels unless both definitions
    // are of one ECU, else the raw values.
    static bool siteEqual(const ConversionContext& context, const SiteIndex& site);

private:
    void comparePasses(ConversionContext& context, CompareResult* result, bool suspendUserScalars);
    void comparePass(ItemKind kind, ConversionContext& context, CompareResult* result);
};

}  // namespace vorncom
