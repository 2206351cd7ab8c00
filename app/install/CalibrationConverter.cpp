/*
 * Carries the contents of one calibration over to another by pairing the items of their two
 * definitions. convertObjects runs one pass per kind of item; a pass finds the first matching
 * source for each target, applies the filters and ignore flags, reports differing axes and writes
 * the sites both items have, either raw or as real values. The outcome goes into lists that stay
 * filled between passes, so a later pass skips targets already converted or ignored and tries the
 * unassigned ones again. A separate function at the end loads a calibration file just to get its
 * definition.
 */
#include "app/install/CalibrationConverter.h"

#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/VynItem.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/CalibrationAspect.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vorncom {

namespace {

// Has to know the same kinds as objectOfKind, since the passes loop up to this count and fetch by
// index. A missing definition or an unknown kind gives 0, so those loops don't run.
int countOfKind(int kind, const Vyn* definition) {
    if (!definition) return 0;
    switch (kind) {
    case 7: return definition->options().count();
    case 9: return definition->tables().count();
    case 10: return definition->maps().count();
    case 12: return definition->dataStream() ? 1 : 0;
    default: return 0;
    }
}

// Doesn't check the definition for null; callers must take the index from below countOfKind's
// result. The data stream is a single object, so its index is not used.
MetaObject* objectOfKind(int kind, const Vyn* definition, int index) {
    switch (kind) {
    case 7: return definition->options().at(index);
    case 9: return definition->tables().at(index);
    case 10: return definition->maps().at(index);
    case 12: return definition->dataStream();
    default: return nullptr;
    }
}

// Gives one extent per axis. An item without axes gives an empty list, which forCommonSites treats
// as exactly one site.
std::vector<uint32_t> extentsOf(const MetaObject& object, ICalibration* calibration) {
    std::vector<uint32_t> out;
    const int axes = object.axisCount(calibration);
    for (int i = 0; i < axes; ++i) {
        const MetaObject* axis = object.axis(i, calibration);
        // Negative counts are raised to 0 before the cast; otherwise -1 would turn into 4294967295
        // sites.
        out.push_back(axis ? uint32_t(std::max(0, axis->siteCount(calibration))) : 0u);
    }
    return out;
}

// Calls visit for every site both objects have (their common extents).
template <class Visit>
bool forCommonSites(const MetaObject& source, ICalibration& sourceCalibration, const MetaObject& target,
                    ICalibration& targetCalibration, Visit visit) {
    const std::vector<uint32_t> a = extentsOf(source, &sourceCalibration);
    const std::vector<uint32_t> b = extentsOf(target, &targetCalibration);
    // Items with different numbers of axes share no site numbering, so nothing is visited and the
    // conversion counts as failed.
    if (a.size() != b.size()) return false;
    std::vector<uint32_t> common(a.size());
    // Extents of 16 by 8 and 12 by 10 give 12 by 8, so 96 sites are visited and the rest of the
    // target keeps its values.
    for (std::size_t i = 0; i < a.size(); ++i) common[i] = std::min(a[i], b[i]);
    // No common site is a success with nothing to do. The loop below visits before it tests, so
    // without this return it would touch a site that doesn't exist.
    if (std::find(common.begin(), common.end(), 0u) != common.end()) return true;
    bool ok = true;
    std::vector<uint32_t> position(common.size(), 0);
    for (;;) {
        const SiteIndex site = position.empty() ? SiteIndex::empty() : SiteIndex(position.data(), int(position.size()));
        // A failing site doesn't stop the walk; the remaining sites are still visited and the
        // result is false at the end.
        if (!visit(site)) ok = false;
        int i = int(position.size()) - 1;
        // Counts up like an odometer, last axis fastest: with extents 2 and 3 the order is (0,0),
        // (0,1), (0,2), (1,0) and so on. When the first axis wraps too, or there are no axes, i
        // drops to -1 and the walk is over.
        for (; i >= 0; --i) {
            if (++position[std::size_t(i)] < common[std::size_t(i)]) break;
            position[std::size_t(i)] = 0;
        }
        if (i < 0) return ok;
    }
}

// No filter means that every item is let through.
bool inFilter(const CalibrationAspect* filter, const MetaObject* object) { return !filter || filter->contains(object); }

}  // namespace

CalibrationConverter::CalibrationConverter()
    : convertedSources(matchedSources),
      unconvertedSources(unmatchedSources),
      ignoredSources(skippedSources),
      convertedTargets(matchedTargets),
      unassignedTargets(unmatchedTargets),
      ignoredTargets(skippedTargets),
      honourIgnore(honourIgnoreFlags),
      message(messageSignal) {}

CalibrationConverter::~CalibrationConverter() = default;

void CalibrationConverter::convertObjects(const ConversionPassArguments& arguments) {
    for (int kind : kPassKinds) convertPass(kind, arguments);
}

void CalibrationConverter::convertPass(int kind, ConversionPassArguments a) {
    // Without a matcher, calibrations and definitions the pass does nothing and reports nothing;
    // the lists stay as they were.
    if (!a.matcher || !a.target || !a.source || !a.targetDefinition || !a.sourceDefinition) return;
    // Listens to the target calibration during the pass, so that comparing changeCount before and
    // after a write shows whether the write changed any data.
    vorn::SignalConnection counting(a.target->dataChanged.connect([this](const ICalibration::Changes&) { count(); }));
    const int targets = countOfKind(kind, a.targetDefinition);
    const int sources = countOfKind(kind, a.sourceDefinition);
    for (int t = 0; t < targets; ++t) {
        MetaObject* target = objectOfKind(kind, a.targetDefinition, t);
        if (!target || holds(convertedTargets, target) || holds(ignoredTargets, target)) continue;
        MetaObject* source = nullptr;
        // The first match in the source definition's order wins. Sources already converted are not
        // left out, so one source can supply several targets.
        for (int s = 0; s < sources && !source; ++s) {
            MetaObject* candidate = objectOfKind(kind, a.sourceDefinition, s);
            if (candidate && a.matcher->matches(target, candidate)) source = candidate;
        }
        if (!source) {
            if (!holds(convertedTargets, target)) append(unassignedTargets, target);
            continue;
        }
        // One side being filtered out or flagged is enough to skip the pair. The filters apply
        // even when honourIgnore is off.
        const bool ignored = !inFilter(a.sourceFilter, source) || !inFilter(a.targetFilter, target) ||
                             (honourIgnore && (source->isIgnoredInCompareAndConvert() ||
                                               target->isIgnoredInCompareAndConvert()));
        if (ignored) {
            append(ignoredSources, source);
            // An earlier pass may have filed the item as unconverted, so it is taken out of that
            // list when it moves to another.
            remove(unconvertedSources, source);
            append(ignoredTargets, target);
            remove(unassignedTargets, target);
            continue;
        }
        const uint32_t before = changeCount;
        // The result isn't used: this call is here for its messages, and items of different size
        // still get their common sites converted.
        checkAxes(*source, *target, a.source, a.target);
        const bool converted = a.rawCopy ? convertRaw(*source, *a.source, *target, *a.target)
                                         : convertValues(*source, *a.source, *target, *a.target);
        // A failed pair isn't listed as converted. The loop at the end files its source as
        // unconverted, unless another target used or ignored it.
        if (!converted) continue;
        append(convertedSources, source);
        remove(unconvertedSources, source);
        append(convertedTargets, target);
        remove(unassignedTargets, target);
        // A write that changed nothing cannot have disturbed an item sharing the same data, so the
        // search for aliases is skipped.
        if (!a.aliasCheck || changeCount == before) continue;
        for (int v = 0; v < targets; ++v) {
            MetaObject* other = objectOfKind(kind, a.targetDefinition, v);
            if (other && honourIgnore && !other->isIgnoredInCompareAndConvert() &&
                CalibrationComparer::isAliasedWith(other, target, a.target) && holds(convertedTargets, other) &&
                other != target)
                message(vorn::tr("Alias conflict: %1 \"%2\" is aliased with %3 \"%4\", which had different "
                                 "conversion results.")
                            .arg(typeDisplayName(*target))
                            .arg(target->name())
                            .arg(typeDisplayName(*other))
                            .arg(other->name()));
        }
    }
    // Has to wait until all targets are done, because a source that fits none of the first targets
    // may still fit a later one.
    for (int s = 0; s < sources; ++s) {
        MetaObject* source = objectOfKind(kind, a.sourceDefinition, s);
        if (source && !holds(convertedSources, source) && !holds(ignoredSources, source))
            append(unconvertedSources, source);
    }
}

// Sends at most one message per pair: a different number of axes ends the check before any sizes
// are compared.
bool CalibrationConverter::checkAxes(const MetaObject& source, const MetaObject& target,
                                     ICalibration* sourceCalibration, ICalibration* targetCalibration) {
    const std::vector<uint32_t> a = extentsOf(source, sourceCalibration);
    const std::vector<uint32_t> b = extentsOf(target, targetCalibration);
    if (a.size() != b.size()) {
        message(vorn::tr("Axis count changed when converting %1 to %2").arg(source.name()).arg(target.name()));
        return false;
    }
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) {
            message(vorn::tr("Dimensions changed when converting %1 to %2").arg(source.name()).arg(target.name()));
            return false;
        }
    }
    return true;
}

// Hands the stored numbers over as read, without a step through real values. False means differing
// axis counts or at least one refused write.
bool CalibrationConverter::convertRaw(const MetaObject& source, ICalibration& sourceCalibration,
                                      const MetaObject& target, ICalibration& targetCalibration) {
    return forCommonSites(source, sourceCalibration, target, targetCalibration, [&](const SiteIndex& site) {
        return target.setRaw(source.getRaw(site, nullptr, &sourceCalibration), site, MetaObject::kSetterMode,
                             &targetCalibration);
    });
}

bool CalibrationConverter::convertValues(const MetaObject& source, ICalibration& sourceCalibration,
                                         const MetaObject& target, ICalibration& targetCalibration) {
    // A conversion set here replaces the whole loop below, including its choice of sites and its
    // test of the axis counts.
    if (m_valueConversion)
        return m_valueConversion->convertValues(source, sourceCalibration, target, targetCalibration);
    return forCommonSites(source, sourceCalibration, target, targetCalibration, [&](const SiteIndex& site) {
        Var real;
        source.getReal(real, site, nullptr, &sourceCalibration);
        return target.setReal(real, site, MetaObject::kSetterMode, &targetCalibration);
    });
}

// Returns the first channel the matcher accepts, or null if there is no definition or no match.
MetaObject* CalibrationConverter::findChannel(const MetaObject* object, const Vyn* definition,
                                              const VynItemMatcher& matcher) {
    if (!definition) return nullptr;
    const EcuItemCollection& channels = definition->channels();
    for (int i = 0; i < channels.count(); ++i)
        if (MetaObject* channel = channels.at(i); channel && matcher.matches(object, channel)) return channel;
    return nullptr;
}

}  // namespace vorncom

#include "app/core/base/AutomationBoxes.h"
#include "ecu/session/Calibration.h"

#include <wx/defs.h>

namespace vorncom {

// Returns null both when no calibration results and when loading throws; only the second case
// shows the user an error box.
vorn::RefCountedGuardedPtr<Vyn> loadDefinitionOfCalibrationFile(const vorn::String& path, wxWindow* parent) {
    try {
        CalibrationMessages messages;
        vorn::RefCountedGuardedPtr<Calibration> calibration = Calibration::loadFile(path, messages);
        // The counted pointer is made while the calibration is still held, so the definition stays
        // alive after the calibration is released on return.
        if (calibration) return vorn::RefCountedGuardedPtr<Vyn>(calibration->vyn());
        return {};
    } catch (...) {
        vorn::appErrorBox(vorn::exceptionText(std::current_exception()), wxOK, parent);
    }
    return {};
}

}  // namespace vorncom
