/*
 * Compares two calibrations, first object by object and then by the bytes of their memory regions.
 * compareByIndex fills a Context and runs compareFamily for options, tables, maps and the data
 * stream, while a PassGuard keeps dynamic names and user scalars off. Source and target objects
 * are sorted into the processor's matched, unmatched and skipped lists, and pairs with different
 * values go to the result. compareRegions runs last, and its answer tells whether the definitions
 * fit together, not whether the contents are equal. The lists outlive a call, so a second run on
 * the same processor passes over sources already matched or skipped.
 */
#include "app/mediator/CalibrationComparer.h"

#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/CalibrationAspect.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <array>
#include <string>

namespace vorncom {

// ---- processor ---------------------------------------------------------------

CalibrationProcessor::~CalibrationProcessor() {
    // The lists hold plain pointers, so clearing them deletes no meta object.
    for (ObjectList* list : {&skippedSources, &unmatchedSources, &matchedSources, &skippedTargets,
                             &unmatchedTargets, &matchedTargets})
        list->clear();
}

bool CalibrationProcessor::holds(const ObjectList& list, const MetaObject* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
}

void CalibrationProcessor::append(ObjectList& list, MetaObject* object) {
    if (!holds(list, object)) list.push_back(object);
}

void CalibrationProcessor::remove(ObjectList& list, const MetaObject* object) {
    // Takes out every occurrence; an object that is not in the list leaves it unchanged, so
    // callers need not test first.
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
}

// Looks at the matched sources alone: an unmatched or skipped source answers false, as does a
// target.
bool CalibrationProcessor::contains(const MetaObject* object) const { return holds(matchedSources, object); }

void CalibrationProcessor::add(MetaObject* object) {
    if (!contains(object)) append(unmatchedSources, object);
}

// ---- the passes --------------------------------------------------------------

namespace {

enum class Family { Options, Tables, Maps, DataStream };

// What one run hands down to its passes. compareByIndex sets the calibrations, definitions,
// matcher and aspects once, while compareFamily overwrites source and target for each pair. The
// pointers are borrowed, so what they point to must outlive the run.
struct Context {
    CalibrationComparer* processor = nullptr;
    ICalibration* first = nullptr;
    ICalibration* second = nullptr;
    Vyn* firstDefinition = nullptr;
    Vyn* secondDefinition = nullptr;
    MetaObject* source = nullptr;
    MetaObject* target = nullptr;
    const VynItemMatcher* matcher = nullptr;
    std::array<uint8_t, 4> options{0x1F, 0, 0, 1};
    bool sameIdentity = false;
    CalibrationAspectSet* firstAspect = nullptr;
    CalibrationAspectSet* secondAspect = nullptr;
};

// A calibration's aspects when they select anything.
CalibrationAspectSet* aspectOf(ICalibration* calibration) {
    // Null stands for "no restriction" here: a set whose aspects are all empty gives the same
    // answer as no set, and inAspect then lets every object through.
    CalibrationAspectSet* set = calibration ? calibration->aspects() : nullptr;
    if (!set) return nullptr;
    for (const CalibrationAspect& aspect : set->aspects())
        if (!aspect.empty()) return set;
    return nullptr;
}

// A missing definition counts as zero objects, which keeps the loops from calling familyAt with a
// null definition. The data stream is treated as a collection of one or none.
int familyCount(Family family, const Vyn* definition) {
    if (!definition) return 0;
    switch (family) {
    case Family::Options: return definition->options().count();
    case Family::Tables: return definition->tables().count();
    case Family::Maps: return definition->maps().count();
    case Family::DataStream: return definition->dataStream() ? 1 : 0;
    }
    return 0;
}

// Needs a definition and an index below familyCount. The index plays no part for the data stream,
// of which there is at most one.
MetaObject* familyAt(Family family, const Vyn* definition, int index) {
    switch (family) {
    case Family::Options: return definition->options().at(index);
    case Family::Tables: return definition->tables().at(index);
    case Family::Maps: return definition->maps().at(index);
    case Family::DataStream: return definition->dataStream();
    }
    return nullptr;
}

// Walks the second definition in its order and takes the first candidate the matcher accepts. Null
// means that the source has no counterpart.
MetaObject* findMatch(Family family, const MetaObject* source, const Vyn* second, const VynItemMatcher& matcher) {
    const int n = familyCount(family, second);
    for (int k = 0; k < n; ++k)
        if (MetaObject* candidate = familyAt(family, second, k); matcher.matches(source, candidate)) return candidate;
    return nullptr;
}

// The number of sites along each axis, in axis order: an object with axes of 3 and 4 sites gives
// {3, 4}, one without axes an empty vector. A missing axis or a negative count becomes 0, which
// compareElements takes as "nothing to compare".
std::vector<uint32_t> extents(const MetaObject* object, ICalibration* calibration) {
    std::vector<uint32_t> out;
    const int axes = object->axisCount(calibration);
    for (int i = 0; i < axes; ++i) {
        const MetaObject* axis = object->axis(i, calibration);
        out.push_back(axis ? uint32_t(std::max(0, axis->siteCount(calibration))) : 0u);
    }
    return out;
}

// Equal raw values at the same position of both objects.
bool valueCheck(const Context& c, const SiteIndex& site) {
    return c.source->readRaw(site, c.first) == c.target->readRaw(site, c.second);
}

// Visits every position like an odometer and stops at the first difference. With extents {2, 3}
// the order is (0,0), (0,1), (0,2), (1,0), (1,1), (1,2).
bool compareElements(const Context& c) {
    const std::vector<uint32_t> a = extents(c.source, c.first);
    // Both objects must have the same shape before one position can serve as the index into both.
    if (a != extents(c.target, c.second)) return false;
    // An axis without sites leaves nothing to compare.
    if (std::find(a.begin(), a.end(), 0u) != a.end()) return true;
    std::vector<uint32_t> position(a.size(), 0);
    for (;;) {
        if (!valueCheck(c, SiteIndex(position.data(), int(position.size())))) return false;
        // The last axis runs fastest: one that reaches its extent goes back to 0 and carries into
        // the axis before it.
        int i = int(position.size()) - 1;
        for (; i >= 0; --i) {
            if (++position[std::size_t(i)] < a[std::size_t(i)]) break;
            position[std::size_t(i)] = 0;
        }
        // The carry has run past the first axis, so all positions are done. An object without axes
        // gets here after one comparison, because its position is empty and i starts at -1.
        if (i < 0) return true;
    }
}

// Objects with different axis counts are unequal without a value being read. A null result is
// allowed and leaves just the returned answer.
bool comparePair(const Context& c, CalibrationComparison* result) {
    const bool equal =
        c.source->axisCount(c.first) == c.target->axisCount(c.second) && compareElements(c);
    if (!equal && result) result->objects.emplace_back(c.source, c.target);
    return equal;
}

bool inAspect(const CalibrationAspectSet* aspect, const MetaObject* object) {
    return !aspect || aspect->contains(object);
}

// Pairs one family's objects and files each one in the processor's lists. "Matched" means that a
// counterpart was found and compared; the two values may still differ.
void compareFamily(Family family, Context& c, CalibrationComparison* result) {
    CalibrationComparer& p = *c.processor;
    // Counts the change reports of the first calibration, so that the alias check below can tell
    // whether comparing a pair changed its data.
    vorn::SignalConnection counting(c.first->dataChanged.connect([&p](const ICalibration::Changes&) { p.count(); }));
    const int c1 = familyCount(family, c.firstDefinition);
    const int c2 = familyCount(family, c.secondDefinition);
    for (int j = 0; j < c1; ++j) {
        MetaObject* s = familyAt(family, c.firstDefinition, j);
        c.source = s;
        // Sources settled by an earlier run keep their place and are not compared again, so their
        // differences do not enter this run's result.
        if (CalibrationProcessor::holds(p.matchedSources, s) || CalibrationProcessor::holds(p.skippedSources, s))
            continue;
        MetaObject* t = findMatch(family, s, c.secondDefinition, *c.matcher);
        c.target = t;
        if (!t) {
            p.add(s);
            continue;
        }
        // The counter runs on across pairs and families, so each pair needs its own starting
        // value.
        const uint32_t changesBefore = p.changeCount;
        // One side is enough to skip the pair: either object outside its calibration's aspect or,
        // while the flags are honoured, either one marked as ignored.
        const bool skipped = !inAspect(c.secondAspect, t) || !inAspect(c.firstAspect, s) ||
                             (p.honourIgnoreFlags && (t->isIgnoredInCompareAndConvert() ||
                                                      s->isIgnoredInCompareAndConvert()));
        if (skipped) {
            // Both objects also leave the unmatched lists, where an earlier run may have put them;
            // otherwise one object could stand in two lists.
            CalibrationProcessor::append(p.skippedTargets, t);
            CalibrationProcessor::remove(p.unmatchedTargets, t);
            CalibrationProcessor::append(p.skippedSources, s);
            CalibrationProcessor::remove(p.unmatchedSources, s);
            continue;
        }
        // The answer is not needed here: a difference is already in the result, and the pair
        // counts as matched either way.
        comparePair(c, result);
        CalibrationProcessor::append(p.matchedTargets, t);
        CalibrationProcessor::remove(p.unmatchedTargets, t);
        CalibrationProcessor::append(p.matchedSources, s);
        CalibrationProcessor::remove(p.unmatchedSources, s);
        // Comparing this pair changed the first calibration. Matched objects of the same family
        // that share memory with s may have been compared against the data as it was before, so
        // each of them is reported.
        if (c.options[3] && p.changeCount != changesBefore) {
            for (int i = 0; i < c1; ++i) {
                MetaObject* o = familyAt(family, c.firstDefinition, i);
                if (p.honourIgnoreFlags && !o->isIgnoredInCompareAndConvert() &&
                    CalibrationComparer::isAliasedWith(o, s, c.first) && p.contains(o))
                    p.messageSignal(vorn::tr("Alias conflict: %1 \"%2\" is aliased with %3 \"%4\", which had "
                                             "different conversion results.")
                                        .arg(typeDisplayName(*s))
                                        .arg(s->name())
                                        .arg(typeDisplayName(*o))
                                        .arg(o->name()));
            }
        }
    }
    // What is left of the second definition has no source. This must follow the source loop,
    // because the matched and skipped targets are known only then.
    for (int k = 0; k < c2; ++k) {
        MetaObject* t = familyAt(family, c.secondDefinition, k);
        if (!CalibrationProcessor::holds(p.matchedTargets, t) && !CalibrationProcessor::holds(p.skippedTargets, t))
            CalibrationProcessor::append(p.unmatchedTargets, t);
    }
}

void setUserScalarsActive(Vyn* definition, bool active) {
    if (!definition) return;
    EcuItemCollection& scalars = definition->userScalars();
    for (int i = 0; i < scalars.count(); ++i) scalars.at(i)->setEnabled(active);
}

// Names plain and user scalars off while the passes run; put back in the
// reverse order, also when a pass throws.
class PassGuard {
public:
    // Remembers for each definition whether dynamic names were on, so that one that came with them
    // off does not leave with them on.
    PassGuard(Vyn* first, Vyn* second) : m_first(first), m_second(second) {
        setUserScalarsActive(m_first, false);
        setUserScalarsActive(m_second, false);
        m_firstNames = switchOff(m_first);
        m_secondNames = switchOff(m_second);
    }
    ~PassGuard() {
        if (m_secondNames) m_second->setDynamicNames(true);
        if (m_firstNames) m_first->setDynamicNames(true);
        setUserScalarsActive(m_second, true);
        setUserScalarsActive(m_first, true);
    }
    // A copy would restore the definitions a second time, and too early if it died before the
    // passes ended.
    PassGuard(const PassGuard&) = delete;
    PassGuard& operator=(const PassGuard&) = delete;

private:
    static bool switchOff(Vyn* definition) {
        if (!definition || !definition->dynamicNames()) return false;
        definition->setDynamicNames(false);
        return true;
    }
    Vyn* m_first;
    Vyn* m_second;
    bool m_firstNames = false;
    bool m_secondNames = false;
};

void compareObjects(Context& c, CalibrationComparison* result) {
    // Lives across all four passes, so the definitions are restored once, after the last family or
    // when an exception leaves the function.
    PassGuard guard(c.firstDefinition, c.secondDefinition);
    for (Family family : {Family::Options, Family::Tables, Family::Maps, Family::DataStream})
        compareFamily(family, c, result);
}

// If either region of a pair fails this test, compareRegions passes over the pair without
// reporting a difference.
bool regionComparable(const Region* region) {
    return region->kind() != 2 && region->kind() != 3 && region->length() != 0 &&
           region->start().address != kNoEcuAddress;
}

std::vector<uint8_t> regionBytes(ICalibration* calibration, const Region& region) {
    // The current bytes: read() of a stored calibration answers with the
    // bytes last exchanged with the ECU, which a fresh read does not fill.
    const EcuDataRef whole = region.fullRef();
    std::vector<uint8_t> out(whole.size);
    // An empty result marks a failed read. As comparable regions have a length, a region read on
    // one side but not on the other counts as different.
    if (!calibration->peek(whole, out.data(), nullptr)) out.clear();
    return out;
}

// The definition's name followed by its identity text.
std::string compatibilityText(const Vyn* definition) {
    return vorn::toUtf8(definition->name()) + definitionIdentity(definition).toJson();
}

}  // namespace

// ---- the comparer ------------------------------------------------------------

bool CalibrationComparer::compareByIndex(ICalibration* first, ICalibration* second, CalibrationComparison* result) {
    // Without two calibrations there is nothing to compare, and the lists and the result stay
    // untouched.
    if (!first || !second) return false;
    VynIndexMatcher matcher;
    Context c;
    c.processor = this;
    c.first = first;
    c.second = second;
    c.firstDefinition = first->vyn();
    c.secondDefinition = second->vyn();
    // The context borrows the matcher, which lives on this stack frame until the passes are over.
    c.matcher = &matcher;
    c.options[2] = firstOption;
    c.options[3] = aliasCheck;
    c.sameIdentity = c.firstDefinition && c.secondDefinition &&
                     definitionIdentity(c.firstDefinition).matches(definitionIdentity(c.secondDefinition));
    c.firstAspect = aspectOf(first);
    c.secondAspect = aspectOf(second);
    // If a definition is missing the object passes are left out, and compareRegions then answers
    // false as well.
    if (c.firstDefinition && c.secondDefinition) compareObjects(c, result);
    return compareRegions(first, second, result);
}

bool CalibrationComparer::compareRegions(ICalibration* first, ICalibration* second, CalibrationComparison* result) {
    const Vyn* a = first ? first->vyn() : nullptr;
    const Vyn* b = second ? second->vyn() : nullptr;
    if (!a || !b) return false;
    // The equal region count lets one index address both collections in the loop below.
    if (compatibilityText(a) != compatibilityText(b) || a->regions().count() != b->regions().count()) return false;
    for (int i = 0; i < a->regions().count(); ++i) {
        auto* ra = static_cast<Region*>(a->regions().at(i));
        auto* rb = static_cast<Region*>(b->regions().at(i));
        // The pair is left out but the answer stays true, since the definitions still fit
        // together.
        if (!regionComparable(ra) || !regionComparable(rb)) continue;
        // The bytes themselves, read as the objects' values are: equal
        // checksums over different data would hide a difference.
        if (regionBytes(first, *ra) != regionBytes(second, *rb) && result) result->regions.emplace_back(ra, rb);
    }
    return true;
}

bool CalibrationComparer::isAliasedWith(const MetaObject* o, const MetaObject* s, ICalibration* calibration) {
    // An object is not its own alias; compareFamily relies on this, as its search for conflicts
    // also comes across s itself.
    if (!o || !s || o == s) return false;
    if (!o->fullDataRef(calibration).overlaps(s->fullDataRef(calibration))) return false;
    auto* eo = dynamic_cast<const EcuObject*>(o);
    auto* es = dynamic_cast<const EcuObject*>(s);
    // An object without profiles, or one that is no EcuObject, cannot be ruled out by profile, so
    // the overlap alone decides. With profiles on both sides one in common is enough: {1, 2} and
    // {2, 3} are aliases, {1} and {3} are not.
    if (!eo || !es || eo->profileList().empty() || es->profileList().empty()) return true;
    for (int32_t profile : eo->profileList())
        if (std::find(es->profileList().begin(), es->profileList().end(), profile) != es->profileList().end())
            return true;
    return false;
}

}  // namespace vorncom
