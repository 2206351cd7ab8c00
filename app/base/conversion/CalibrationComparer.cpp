/*
 * Compares two calibrations item by item, region by region, or by stored region data alone. The
 * item comparisons share one path: an entry method chooses a matcher, comparePasses copies the
 * options and runs a pass for each item kind, and each pass pairs items, picks a way to compare
 * them and walks their sites. Differences go to the optional result, while unmatched items stay in
 * the comparer's own lists. The results of compare and compareByIndex say whether the closing
 * region step could be made, not whether the contents agree; compareRegionData does answer
 * equality. The profile selection used to narrow a comparison is also saved and loaded here.
 */
#include "app/base/conversion/CalibrationComparer.h"

#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/ProfileSpace.h"
#include "framework/core/Archive.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <string>

namespace vorncom {

namespace {

// The form in which two values meet: as stored, as converted real numbers, as enumeration texts,
// or as the channels that comm codes point at.
enum class Way { Raw, Real, Enumeration, CommCode };

std::vector<uint32_t> extents(const MetaObject* item, ICalibration* calibration) {
    std::vector<uint32_t> out;
    // Three axes at most are described here, so itemsEqual compares the full axis counts first. An
    // item without axes gives an empty list, and a missing axis counts as length 0.
    const int axes = std::min(3, item->axisCount(calibration));
    for (int i = 0; i < axes; ++i) {
        const MetaObject* axis = item->axis(i, calibration);
        out.push_back(axis ? uint32_t(vorncom::intSites(axis->siteCount(calibration))) : 0u);
    }
    return out;
}

// The channel a comm-code value points at in the item's own definition;
// null for none (an item of one byte never points at a channel).
MetaObject* channelOf(const MetaObject& item, const Var& raw, ICalibration* calibration) {
    const int size = dataTypeSize(item.dataType(calibration));
    if (size <= 1 || !item.vyn()) return nullptr;
    // The item's size in bytes decides how the payload is decoded. A literal code carries no
    // address to look up; otherwise the first channel at the decoded address is taken.
    const EcuComCode code = EcuComCode::fromForm(uint32_t(raw.payload()), size);
    if (code.size() == 0 || code.isLiteral()) return nullptr;
    const EcuItemCollection& channels = item.vyn()->channels();
    for (int i = 0; i < channels.count(); ++i) {
        MetaObject* channel = channels.at(i);
        if (channel && channel->dataRef().address == code.address()) return channel;
    }
    return nullptr;
}

// Value a belongs to the destination and b to the source, each read and converted with its own
// item and calibration. Both items must have the given site, as nothing is checked here.
bool siteEqual(Way way, const ConversionContext& c, const SiteIndex& site) {
    const MetaObject& current = *c.destItem;
    const MetaObject& source = *c.sourceItem;
    // The calibrations' current values (read() answers what was last
    // exchanged with the ECU).
    const Var a = current.getRaw(site, nullptr, c.destCalibration);
    const Var b = source.getRaw(site, nullptr, c.sourceCalibration);
    switch (way) {
    case Way::Raw: return a == b;
    case Way::Real: {
        const Var realA = current.realFromRaw(a, site, c.destCalibration);
        Var realB = source.realFromRaw(b, site, c.sourceCalibration);
        // With this option the source value takes a trip through the destination's raw form, so a
        // difference the destination cannot represent does not count. If the destination stores
        // steps of 0.5 and rounds to the nearest, a source value of 1.3 becomes 1.5 and equals a
        // destination value of 1.5.
        if (c.contextOptionA)
            realB = current.realFromRaw(current.rawFromReal(realB, site, c.destCalibration), site, c.destCalibration);
        return realA == realB;
    }
    case Way::Enumeration: {
        // Without an enumeration on both sides there are no two texts to compare, so the raw
        // values decide.
        if (!current.enumeration(c.destCalibration) || !source.enumeration(c.sourceCalibration)) return a == b;
        vorn::String textA, textB;
        current.rawToText(textA, a, site, 0, c.destCalibration);
        source.rawToText(textB, b, site, 0, c.sourceCalibration);
        // Texts are compared because the numbering may differ: raw 1 and raw 2 are equal here if
        // both read "On".
        return textA == textB;
    }
    case Way::CommCode: {
        // Two zero codes are equal whatever their sizes. This must come before the channel lookup
        // and the size test below.
        if (a.isDefined() && b.isDefined() && a.payload() == 0 && b.payload() == 0) return true;
        const MetaObject* channelA = channelOf(current, a, c.destCalibration);
        const MetaObject* channelB = channelOf(source, b, c.sourceCalibration);
        // Two channels are equal when the matcher pairs them, even at different addresses. Without
        // a matcher they count as different.
        if (channelA && channelB) return c.matcher && c.matcher->matches(channelA, channelB);
        if (channelA || channelB) return false;
        // Neither value leads to a channel, so both the value and its size have to agree.
        return a == b && a.size() == b.size();
    }
    }
    return false;
}

// Every site in order, the last axis fastest; false at the first
// difference.
bool allSitesEqual(Way way, const ConversionContext& c) {
    const std::vector<uint32_t> shape = extents(c.destItem, c.destCalibration);
    if (shape != extents(c.sourceItem, c.sourceCalibration)) return false;
    // An axis of length 0 means there are no sites, and so no difference. The walk below relies on
    // this, since it compares a site before it checks any limit.
    if (std::find(shape.begin(), shape.end(), 0u) != shape.end()) return true;
    std::vector<uint32_t> position(shape.size(), 0);
    for (;;) {
        const SiteIndex site = position.empty() ? SiteIndex::empty() : SiteIndex(position.data(), int(position.size()));
        if (!siteEqual(way, c, site)) return false;
        // Counts up like an odometer. For the shape 2 by 3 the sites are (0,0), (0,1), (0,2),
        // (1,0), (1,1), (1,2); after the last one both positions wrap to 0, i reaches -1 and the
        // walk ends. An empty shape starts with i at -1, so its single site is compared once.
        int i = int(position.size()) - 1;
        for (; i >= 0; --i) {
            if (++position[std::size_t(i)] < shape[std::size_t(i)]) break;
            position[std::size_t(i)] = 0;
        }
        if (i < 0) return true;
    }
}

vorn::String kindOf(const MetaObject& item) { return typeDisplayName(item); }

bool regionComparable(const Region* region) {
    return region->kind() != 2 && region->kind() != 3 && region->length() != 0 &&
           region->start().address != kNoEcuAddress;
}

std::vector<uint8_t> regionBytes(ICalibration* calibration, const Region& region) {
    // The current bytes: read() of a stored calibration answers with the
    // bytes last exchanged with the ECU, which a fresh read does not fill.
    const EcuDataRef whole = region.fullRef();
    std::vector<uint8_t> out(whole.size);
    if (!calibration->peek(whole, out.data(), nullptr)) out.clear();
    return out;
}

// The definition's name followed by its identity text.
std::string compatibilityText(const Vyn* definition) {
    return vorn::toUtf8(definition->name()) + definitionIdentity(definition).toJson();
}

void keepProfiles(CalibrationProcessor::ItemList& list, const std::vector<int32_t>& profiles) {
    // remove_if moves the items to keep to the front in their old order, and erase then cuts off
    // the rest.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const MetaObject* item) {
                                  return !VynNameAndProfileMatcher::inProfiles(item, profiles);
                              }),
               list.end());
}

}  // namespace

void serializeProfileSelection(vorn::Archive& archive, ProfileSelection& selection) {
    vorn::ArchiveElement element(archive, L"profiles");
    // Without the element the selection stays as it was. Once the element is there, loading
    // replaces the whole list of profiles.
    if (!element) return;
    if (!archive.isLoading()) {
        const EcuItemCollection* profiles = selection.definition ? &selection.definition->profiles() : nullptr;
        vorn::String names;
        bool first = true;
        // Profiles are written by name, not by number. With five profiles in the definition, the
        // selection -1, 2, 9 is written as the global name and the name of profile 2, joined by a
        // semicolon; 9 is out of range and left out. The global name can be written even without a
        // definition.
        for (int32_t number : selection.profiles) {
            vorn::String name;
            if (number == -1)
                name = ProfileSpace::kGlobalProfileName;
            else if (number >= 0 && profiles && number < profiles->count())
                name = profiles->at(number)->name();
            else
                continue;
            if (!first) names += vorn::String(L";");
            names += name;
            first = false;
        }
        vorn::archiveStringAttribute(archive, L"names", names);
        return;
    }
    vorn::String names;
    vorn::archiveStringAttribute(archive, L"names", names);
    selection.profiles.clear();
    // An empty part names nothing: a selection of no profiles writes an
    // empty text, which must not read back as a missing profile.
    vorn::StringList parts;
    vorn::String::split(parts, names, L';', false);
    for (const vorn::String& name : parts) {
        const int index = ProfileSpace::profileIndexOf(selection.definition, name);
        // -3 is the answer for an unknown name, which is reported and dropped while the remaining
        // names are still read. Any other answer is stored, negative ones included.
        if (index == -3)
            archive.reportWarning(vorn::tr("Missing profile: \"%1\"").arg(name));
        else
            selection.profiles.push_back(index);
    }
}

CalibrationComparer::~CalibrationComparer() = default;

// Makes the choice of itemsEqual for a single site, without remarks and without comparing axes, so
// the caller must pass a site that exists in both items. A source without a real value counts as
// different here, whereas itemsEqual treats such a pair as equal.
bool CalibrationComparer::siteEqual(const ConversionContext& c, const SiteIndex& site) {
    const MetaObject& current = *c.destItem;
    const MetaObject& source = *c.sourceItem;
    if (current.isCommCode(c.destCalibration)) return vorncom::siteEqual(c.sameEcu ? Way::Raw : Way::CommCode, c, site);
    if (current.enumeration(c.destCalibration)) return vorncom::siteEqual(Way::Enumeration, c, site);
    if (current.isConvertibleToReal(c.destCalibration)) {
        if (!source.isConvertibleToReal(c.sourceCalibration)) return false;
        return vorncom::siteEqual(Way::Real, c, site);
    }
    return vorncom::siteEqual(Way::Raw, c, site);
}

// The destination item decides the way, tested in the order comm code, enumeration, real value,
// raw. A source of another nature is still compared in the first two cases, with a remark about
// the assumption made. Keep the order in step with siteEqual, or the two will judge the same item
// by different rules.
bool CalibrationComparer::itemsEqual(const ConversionContext& c) {
    const MetaObject& current = *c.destItem;
    const MetaObject& source = *c.sourceItem;
    Way way = Way::Raw;
    if (current.isCommCode(c.destCalibration)) {
        // Within the same ECU the way stays Raw and no remark is made, as the codes can be
        // compared directly.
        if (!c.sameEcu) {
            if (!source.isCommCode(c.sourceCalibration))
                c.remark(vorn::tr("Comparing non-commcode %1, \"%2\" with a commcode %3 \"%4\", assuming the original "
                                  "is a channel address")
                             .arg(kindOf(source))
                             .arg(source.name())
                             .arg(kindOf(current))
                             .arg(current.name()));
            way = Way::CommCode;
        }
    } else if (current.enumeration(c.destCalibration)) {
        if (!source.enumeration(c.sourceCalibration))
            c.remark(vorn::tr("Comparing non-enumeration %1, \"%2\" with an enumeration %3 \"%4\", assuming the "
                              "original has the same raw value as the enumeration")
                         .arg(kindOf(source))
                         .arg(source.name())
                         .arg(kindOf(current))
                         .arg(current.name()));
        way = Way::Enumeration;
    } else if (current.isConvertibleToReal(c.destCalibration)) {
        // Nothing to compare against a source that has no real value.
        if (!source.isConvertibleToReal(c.sourceCalibration)) return true;
        way = Way::Real;
    } else {
        c.remark(vorn::tr("Using raw value comparison from %1, \"%2\" to %3 \"%4\"")
                     .arg(kindOf(source))
                     .arg(source.name())
                     .arg(kindOf(current))
                     .arg(current.name()));
    }
    // Checked before the walk because extents stops at three axes: items with four and five axes
    // could otherwise yield the same shape.
    if (current.axisCount(c.destCalibration) != source.axisCount(c.sourceCalibration)) return false;
    return allSitesEqual(way, c);
}

void CalibrationComparer::comparePass(ItemKind kind, ConversionContext& c, CompareResult* result) {
    // Counts the destination's data changes while the pass runs; changeCount is compared around
    // each pair below. Changes of the source calibration are not counted here.
    vorn::SignalConnection counting(c.destCalibration->dataChanged.connect([this](const ICalibration::Changes&) { count(); }));
    syncMembership();
    // The matcher is dereferenced without a test, so the context must carry one.
    const MatchIndex partners(kind, c.sourceDefinition, *c.matcher);
    OverlapIndex overlaps;
    const int n = itemCount(kind, c.destDefinition);
    for (int i = 0; i < n; ++i) {
        MetaObject* item = itemAt(kind, c.destDefinition, i);
        if (!item || isConverted(item) || has(skippedDest, item)) continue;
        MetaObject* partner = partners.find(item);
        if (!partner) {
            // An item without a partner is recorded as unassigned and not as a difference.
            markUnassigned(item);
            continue;
        }
        // The pair has to be in the context before isSkipped and itemsEqual are called, since both
        // get it from there.
        c.destItem = item;
        c.sourceItem = partner;
        if (isSkipped(c)) {
            skipPair(item, partner);
            continue;
        }
        const uint32_t before = changeCount;
        // itemsEqual stands first so that it runs, and makes its remarks, even when no result is
        // wanted. The pair is then marked as done whether or not it was equal.
        if (!itemsEqual(c) && result) result->differences.emplace_back(item, partner);
        donePair(item, partner);
        // A comparison changes nothing; a calibration that changed while it
        // was read may have mixed aliased items' values.
        if (c.aliasCheck && changeCount != before) aliasRemarks(kind, item, c, overlaps);
    }
    // Has to follow the loop: until the pairs are settled, a source item may still find its
    // partner.
    collectUnused(kind, c.sourceDefinition);
}

void CalibrationComparer::comparePasses(ConversionContext& c, CompareResult* result, bool suspendUserScalars) {
    // Without both definitions there is nothing to pair, and the method returns with the result
    // untouched.
    if (!c.destDefinition || !c.sourceDefinition) return;
    // siteEqual reads the first option to decide on the trip through the destination's raw form;
    // comparePass reads the second to decide on alias remarks.
    c.contextOptionA = optionA;
    c.aliasCheck = optionB;
    // Stays in scope until the last pass is over, so that all kinds are compared under the same
    // switches.
    DefinitionSwitches switches(c.destDefinition, c.sourceDefinition, suspendUserScalars);
    for (ItemKind kind : kPassKinds) comparePass(kind, c, result);
}

bool CalibrationComparer::compare(ICalibration* current, ICalibration* source, CompareResult* result,
                                  bool suspendUserScalars) {
    if (!current || !source) return false;
    const VynNameMatcher byName;
    // The context refers to the matcher by pointer, so the matcher must live as long as the
    // context is in use.
    ConversionContext c = makeContext(current, source, &byName);
    comparePasses(c, result, suspendUserScalars);
    // False means that a definition is missing or that the two differ in name, version or region
    // count. Item differences may be in the result even then.
    return compareChecksums(current, source, result);
}

void CalibrationComparer::compareWithProfiles(ICalibration* current, ICalibration* source, CompareResult* result,
                                              const ProfileSelection& currentProfiles,
                                              const ProfileSelection& sourceProfiles, bool suspendUserScalars) {
    if (!current || !source) return;
    const VynNameAndProfileMatcher matcher(currentProfiles.definition, currentProfiles.profiles,
                                           sourceProfiles.definition, sourceProfiles.profiles);
    ConversionContext c = makeContext(current, source, &matcher);
    comparePasses(c, result, suspendUserScalars);
    // The passes also record items outside the chosen profiles as unmatched, so both lists are
    // narrowed afterwards. No region step follows, because regions are not selected by profile.
    keepProfiles(unassignedDest, currentProfiles.profiles);
    keepProfiles(unusedSource, sourceProfiles.profiles);
}

bool CalibrationComparer::compareByIndex(ICalibration* current, ICalibration* source, CompareResult* result) {
    if (!current || !source) return false;
    const VynIndexMatcher byIndex;
    ConversionContext c = makeContext(current, source, &byIndex);
    // User scalars are always suspended here, while the other two entries leave that to the
    // caller.
    comparePasses(c, result, true);
    return compareRegions(current, source, result);
}

bool CalibrationComparer::compareChecksums(ICalibration* current, ICalibration* source, CompareResult* result) {
    const Vyn* a = current ? current->vyn() : nullptr;
    const Vyn* b = source ? source->vyn() : nullptr;
    if (!a || !b) return false;
    // Regions are paired by position, which makes sense only for the same definition with the same
    // number of regions.
    if (a->name() + a->version() != b->name() + b->version() || a->regions().count() != b->regions().count()) return false;
    for (int i = 0; i < a->regions().count(); ++i) {
        auto* ra = static_cast<Region*>(a->regions().at(i));
        auto* rb = static_cast<Region*>(b->regions().at(i));
        // A pair is passed over unless both regions have a checksum, and that does not turn the
        // result false.
        if (!ra || !rb || !ra->hasChecksum() || !rb->hasChecksum()) continue;
        if (ra->readValue(current) != rb->readValue(source) && result) result->checksumDifferences.emplace_back(ra, rb);
    }
    return true;
}

bool CalibrationComparer::compareRegions(ICalibration* current, ICalibration* source, CompareResult* result) {
    const Vyn* a = current ? current->vyn() : nullptr;
    const Vyn* b = source ? source->vyn() : nullptr;
    if (!a || !b) return false;
    // Stricter than compareChecksums: the whole identity text has to agree, not just name and
    // version. Regions with differing bytes still go into checksumDifferences, so a reader of the
    // result handles both steps alike.
    if (compatibilityText(a) != compatibilityText(b) || a->regions().count() != b->regions().count()) return false;
    for (int i = 0; i < a->regions().count(); ++i) {
        auto* ra = static_cast<Region*>(a->regions().at(i));
        auto* rb = static_cast<Region*>(b->regions().at(i));
        if (!regionComparable(ra) || !regionComparable(rb)) continue;
        // The bytes themselves, read as the items' values are: equal
        // checksums over different data would hide a difference.
        if (regionBytes(current, *ra) != regionBytes(source, *rb) && result)
            result->checksumDifferences.emplace_back(ra, rb);
    }
    return true;
}

// Takes no account of names, versions or items, just region count and stored data, and stops at
// the first difference. A caller such as CalScanner has to make sure the two definitions belong
// together; it does so by loading each file into the snapshot's definition.
bool CalibrationComparer::compareRegionData(ICalibration* first, ICalibration* second) {
    Calibration* a = first ? first->storage() : nullptr;
    Calibration* b = second ? second->storage() : nullptr;
    if (!a || !b || !a->vyn() || !b->vyn()) return false;
    const int count = a->vyn()->regions().count();
    if (count != b->vyn()->regions().count()) return false;
    for (int i = 0; i < count; ++i) {
        auto* ra = static_cast<Region*>(a->vyn()->regions().at(i));
        // The first calibration's regions decide which positions count; one not stored in the
        // calibration has no data of its own to compare.
        if (!ra || !ra->isStoredInCalibration()) continue;
        if (a->data(i) != b->data(i)) return false;
    }
    return true;
}

}  // namespace vorncom
