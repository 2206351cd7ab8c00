/*
 * Copies one calibration item's values into another, site by site, each value fitted to what the
 * destination can hold. convertItem chooses a converter for the item pair, and run() records the
 * source's extents, pairs the axes and visits the destination's sites. A converter turns the
 * source value for a site into a raw or real one and hands it to write or writeReal, which fit it,
 * remark on a value that had to change and store it. Indices, extents and cached source values
 * live in the converter's members and are overwritten as the walk goes, so one converter object
 * serves one run at a time. convertOneSite skips run() and calls convertSite directly, which is
 * why the convertSite methods use none of that walk state.
 */
#include "app/base/conversion/SiteConverters.h"

#include "app/base/conversion/ConversionTemplates.h"
#include "ecu/definition/Axis.h"
#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/LimitsValidator.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorncom {

namespace {

// Attributes that steer how two items with real values are converted. convertItem tests them in
// this order, so convert_lerp wins when several are set.
const vorn::String kLerp(L"convert_lerp");
const vorn::String kStatic(L"convert_static");
const vorn::String kRaw(L"convert_raw");

// One side carrying the attribute is enough; the other item need not agree.
bool hasEither(const ConversionContext& c, const vorn::String& key) {
    return c.sourceItem->hasAttribute(key) || c.destItem->hasAttribute(key);
}

// The definition object an axis takes its breakpoints from; null for an
// axis of fixed numbers or one whose object is missing.
const MetaObject* breakpointObject(const MetaObject* axis, ICalibration* calibration, bool& missing) {
    // Separates the two null results: missing stays false for an axis that takes its breakpoints
    // from no table, and turns true only when it should have a table and none was found.
    missing = false;
    const Axis* a = axis ? const_cast<MetaObject*>(axis)->asAxis() : nullptr;
    if (!a || !a->isTableAxis()) return nullptr;
    const MetaObject* object = a->axisTable(calibration);
    missing = object == nullptr;
    return object;
}

// The first channel of the definition at the code's memory.
MetaObject* channelAt(const Vyn* definition, const EcuComCode& code) {
    // Address and size must both agree. A 1-byte code at the address of a 2-byte channel finds
    // nothing, and the caller then falls back to the raw value.
    if (!definition) return nullptr;
    const EcuItemCollection& channels = definition->channels();
    for (int i = 0; i < channels.count(); ++i) {
        MetaObject* channel = channels.at(i);
        if (!channel) continue;
        const EcuDataRef ref = channel->dataRef();
        if (ref.address == code.address() && int(ref.size) == code.size()) return channel;
    }
    return nullptr;
}

// The counterpart of a source channel is found by name, since its address may differ between the
// two definitions. The first match in collection order wins; no definition or no match gives null.
MetaObject* matchingChannel(const MetaObject* channel, const Vyn* definition) {
    if (!definition) return nullptr;
    const VynNameMatcher byName;
    const EcuItemCollection& channels = definition->channels();
    for (int i = 0; i < channels.count(); ++i)
        if (MetaObject* candidate = channels.at(i); candidate && byName.matches(channel, candidate)) return candidate;
    return nullptr;
}

}  // namespace

namespace {

vorn::String numberText(double value) {
    if (std::isnan(value)) return vorn::String(L"NaN");
    return vorn::String::FromDouble(value);
}

// The remark on a value that changed: kind and name, site, the value asked
// for and the value written, both raw or both real.
vorn::String fitRemark(const MetaObject& item, const SiteIndex& site, bool limited, const vorn::String& asked,
                       const vorn::String& written) {
    // Limits take precedence in the wording: a value first cut to its type and then moved by its
    // limits is reported as outside its limits.
    const vorn::String text =
        limited ? vorn::tr("%1 at %2: %3 is outside its limits; %4 was written instead")
                : vorn::tr("%1 at %2: %3 cannot be held; %4 was written instead");
    return vorn::String(text).arg(itemText(item)).arg(siteText(site)).arg(asked).arg(written);
}

// The raw value within the item's limits; limited when it had to move.
Var withinLimits(const MetaObject& item, const Var& raw, ICalibration* calibration, bool& limited) {
    // Items that are not an EcuObject, and undefined values, pass through unchanged with limited
    // false.
    limited = false;
    const auto* object = dynamic_cast<const EcuObject*>(&item);
    if (!object || raw.isUndefined()) return raw;
    const LimitsValidatorResult result = applyLimits(raw, *object, objectLimits(*object), false, calibration);
    limited = result.limited;
    return result.limited ? result.value : raw;
}

}  // namespace

// Fits in two stages, first to the range of the item's type, then, if keepLimits is set, to its
// limits. Raw 300 for an unsigned 8-bit item becomes 255, and the remark names raw 300 as asked
// and raw 255 as written. With keepLimits off the type's range still applies. The calibration is
// not written here; the caller stores the result.
FittedValue fitRaw(const MetaObject& item, const Var& raw, const SiteIndex& site, ICalibration* calibration,
                   bool keepLimits) {
    FittedValue out{raw, {}};
    const DataType type = item.dataType(calibration);
    bool changed = false;
    // Comm codes and floating values are carried as they are.
    if (raw.isDefined() && isIntegerType(type) && !isCommCodeType(type) && !isCommCodeType(raw.type())) {
        const Var lo = Var::minOf(type), hi = Var::maxOf(type);
        if (raw > hi) {
            out.raw = hi;
            changed = true;
        } else if (raw < lo) {
            out.raw = lo;
            changed = true;
        }
    }
    bool limited = false;
    // Works on the value already cut to the type, so limits are checked against something the item
    // can hold.
    if (keepLimits) out.raw = withinLimits(item, out.raw, calibration, limited);
    if (changed || limited)
        out.remark = fitRemark(item, site, limited, vorn::tr("raw %1").arg(raw.toString()),
                               vorn::tr("raw %1").arg(out.raw.toString()));
    return out;
}

// The two sites have different uses: scalingSite goes into the conversions between real and raw,
// while site is only named in the remark. Limits are checked on each call, unlike in fitRaw, where
// the caller decides.
FittedValue fitReal(const MetaObject& item, const Var& real, const SiteIndex& scalingSite, const SiteIndex& site,
                    ICalibration* calibration) {
    FittedValue out{item.rawFromReal(real, scalingSite, calibration), {}};
    const double asked = real.toDouble();
    // Converts back with the same scalingSite as the forward conversion; another site could have
    // another scaling and make a good value look changed.
    const auto realOf = [&](const Var& raw) { return item.realFromRaw(raw, scalingSite, calibration).toDouble(); };
    // The conversion rounds to the item's resolution and stops at the ends
    // of its type: a value further than half a step from the one asked for
    // did not fit.
    bool changed = false;
    if (out.raw.isDefined()) {
        const double got = realOf(out.raw);
        const DataType rawType = out.raw.type();
        // Allows for floating-point noise: a millionth of the value asked for, and at least 1e-6
        // so that values near zero are not held to an impossible precision.
        double tolerance = 1e-6 * std::max(1.0, std::fabs(asked));
        if (isIntegerType(rawType) && !isCommCodeType(rawType)) {
            // The step is measured to the next raw value, or to the one below at the top of the
            // type, where adding 1 would leave its range. With 0.5 per raw step, 10.2 is stored as
            // raw 20, which reads 10.0; the error of 0.2 is within half a step, 0.25, so no remark
            // is made. In an unsigned 8-bit item 200 stops at raw 255, which reads 127.5 and is
            // reported.
            const bool atTop = !(out.raw < Var::maxOf(rawType));
            const Var neighbour = Var(out.raw.toDouble() + (atTop ? -1.0 : 1.0)).convertedTo(rawType);
            const double step = std::fabs(realOf(neighbour) - got);
            // A neighbour without a finite real value, as a reciprocal scaling can give, adds
            // nothing; otherwise the tolerance would become infinite or NaN.
            if (std::isfinite(step)) tolerance += step / 2;
        }
        // Written as a negated comparison so that NaN on either side counts as changed; a plain
        // "greater than" would be false for NaN and hide it.
        changed = !(std::fabs(got - asked) <= tolerance);
    } else {
        // No raw value came back: that is a loss only if there was a real value to convert.
        changed = real.isDefined();
    }
    bool limited = false;
    out.raw = withinLimits(item, out.raw, calibration, limited);
    if (changed || limited) {
        // Computed again from the raw value after the limits, so the remark shows what the item
        // will read rather than the value before it was moved.
        const Var written = item.realFromRaw(out.raw, scalingSite, calibration);
        out.remark = fitRemark(item, site, limited, numberText(asked),
                               written.isDefined() ? numberText(written.toDouble()) : vorn::tr("nothing"));
    }
    return out;
}

// Gives "[2, 5]" for a site on two axes and "[]" for an item without axes.
vorn::String siteText(const SiteIndex& site) {
    vorn::String out(L"[");
    for (int i = 0; i < site.count(); ++i) {
        if (i) out += vorn::String(L", ");
        out += vorn::String::number(unsigned(site[i]));
    }
    return out + vorn::String(L"]");
}

// ---- the walk ------------------------------------------------------------------

BasicSiteConverter::BasicSiteConverter(ConversionContext* context)
    : m_context(context), m_destAxisCount(context->destItem->axisCount(context->destCalibration)) {}

BasicSiteConverter::~BasicSiteConverter() = default;

// A missing axis counts as zero sites, so a walk that reaches it visits nothing and the item is
// left unwritten.
int BasicSiteConverter::destSites(int axis) const {
    const MetaObject* a = m_context->destItem->axis(axis, m_context->destCalibration);
    return a ? vorncom::intSites(a->siteCount(m_context->destCalibration)) : 0;
}

// Needs m_sourceAxisCount and m_sourceLast, which run() fills. A source without axes gives the
// empty site, so each destination site reads its single value. With 8 source sites the last index
// is 7, and destination index 9 reads element 7. m_scratch is reused by each call.
SiteIndex BasicSiteConverter::sourceSite(const AxisMap& map, const std::vector<uint32_t>& indices) const {
    if (m_sourceAxisCount <= 0) return SiteIndex::empty();
    map.sourceIndices(indices, m_scratch);
    // A destination index past the source's extent reads its last element.
    for (std::size_t j = 0; j < m_scratch.size() && j < m_sourceLast.size(); ++j)
        m_scratch[j] = std::min(m_scratch[j], m_sourceLast[j]);
    return SiteIndex(m_scratch.data(), int(m_scratch.size()));
}

// Limits are enforced only between different ECUs; within the same ECU a raw value is held to the
// range of its type alone.
void BasicSiteConverter::write(const Var& raw, const SiteIndex& dest) const {
    const FittedValue fitted = fitRaw(*m_context->destItem, raw, dest, m_context->destCalibration, !m_context->sameEcu);
    if (!fitted.remark.empty()) m_context->remark(fitted.remark);
    m_context->destItem->setRaw(fitted.raw, dest, m_context->writeFlags, m_context->destCalibration);
}

// Takes a real value and so applies the destination's scaling and limits, whether or not the two
// ECUs are the same.
void BasicSiteConverter::writeReal(const Var& real, const SiteIndex& scalingSite, const SiteIndex& dest) const {
    const FittedValue fitted = fitReal(*m_context->destItem, real, scalingSite, dest, m_context->destCalibration);
    if (!fitted.remark.empty()) m_context->remark(fitted.remark);
    m_context->destItem->setRaw(fitted.raw, dest, m_context->writeFlags, m_context->destCalibration);
}

Var BasicSiteConverter::readSource(const SiteIndex& source) const {
    return m_context->sourceItem->getRaw(source, nullptr, m_context->sourceCalibration);
}

// The scaling is evaluated at the empty site, whichever site the raw value is read from.
Var BasicSiteConverter::sourceReal(const SiteIndex& source) const {
    return m_context->sourceItem->realFromRaw(readSource(source), SiteIndex::empty(), m_context->sourceCalibration);
}

// The source's extents must be known before any site is converted, because sourceSite and the
// resampling cache rely on them; the axes must be paired before the walk, which looks up its
// source sites through the map.
void BasicSiteConverter::run() {
    ConversionContext& c = *m_context;
    m_sourceAxisCount = std::max(0, c.sourceItem->axisCount());
    m_sourceLast.assign(std::size_t(m_sourceAxisCount), 0);
    for (int j = 0; j < m_sourceAxisCount; ++j) {
        const MetaObject* axis = c.sourceItem->axis(j, c.sourceCalibration);
        const int sites = axis ? vorncom::intSites(axis->siteCount(c.sourceCalibration)) : 0;
        // Holds the last valid index rather than the count, ready for clamping; a missing or empty
        // axis gives 0.
        m_sourceLast[std::size_t(j)] = sites > 0 ? uint32_t(sites - 1) : 0u;
    }
    // A destination without axes is one value. The empty site is passed as the source too, not
    // null, so the converter reads it instead of taking its "no matching site" path.
    if (m_destAxisCount <= 0) {
        const SiteIndex none = SiteIndex::empty();
        convertSite(none, &none);
        return;
    }
    AxisMap map;
    map.init(*c.destItem, m_sourceAxisCount);
    // Axes whose breakpoints come from definition objects follow the object
    // the run's matcher pairs, so exchanged axes keep their values.
    const int sourceAxes = c.sourceItem->axisCount(c.sourceCalibration);
    for (int i = 0; i < m_destAxisCount; ++i) {
        bool missing = false;
        const MetaObject* destObject = breakpointObject(c.destItem->axis(i, c.destCalibration), c.destCalibration, missing);
        // A destination table that cannot be found ends the pairing: pairs already made stay, and
        // the remaining axes keep what init gave them. A missing source table, below, ends only
        // the search for the current destination axis.
        if (missing) break;
        if (!destObject) continue;
        for (int j = 0; j < sourceAxes; ++j) {
            const MetaObject* sourceObject =
                breakpointObject(c.sourceItem->axis(j, c.sourceCalibration), c.sourceCalibration, missing);
            if (missing) break;
            if (sourceObject && c.matcher && c.matcher->matches(destObject, sourceObject)) map.pair(i, j);
        }
    }
    // Both index vectors must have an entry per destination axis before convertAll, as the walks
    // assign to them by position.
    destIndices.assign(std::size_t(m_destAxisCount), 0);
    workIndices.assign(std::size_t(m_destAxisCount), 0);
    convertAll(map);
}

void NonInterpolatedSiteConverter::convertAll(AxisMap& map) { walk(map, 0); }

// Recurses one level per destination axis, the last axis changing fastest: a 2 by 3 item is
// visited as [0, 0], [0, 1], [0, 2], [1, 0] and so on. All levels share destIndices; the outer
// ones have set their entries by the time the innermost converts.
void NonInterpolatedSiteConverter::walk(AxisMap& map, int axis) {
    const int n = destSites(axis);
    const bool last = axis + 1 >= m_destAxisCount;
    for (int i = 0; i < n; ++i) {
        destIndices[std::size_t(axis)] = uint32_t(i);
        if (!last) {
            walk(map, axis + 1);
            continue;
        }
        const SiteIndex dest(destIndices.data(), int(destIndices.size()));
        const SiteIndex source = sourceSite(map, destIndices);
        convertSite(dest, &source);
    }
}

// ---- the converters ----------------------------------------------------------------

void RawSiteConverter::convertSite(const SiteIndex& dest, const SiteIndex* source) {
    // Neither run() nor the walk passes null, so this serves direct callers such as
    // convertOneSite.
    if (!source) {
        m_context->remark(vorn::tr("No matching site in %1 at offset %2 when converting to %3 at offset %4. Setting "
                                   "value to 0")
                              .arg(itemText(*m_context->sourceItem))
                              .arg(vorn::String(L"[]"))
                              .arg(itemText(*m_context->destItem))
                              .arg(siteText(dest)));
        write(Var(0), dest);
        return;
    }
    write(readSource(*source), dest);
}

// True means value is ready to write, with or without a function. On false the caller must skip
// its write, which is how the destination keeps its old value.
bool RealFunction::apply(Var& value, const ConversionContext& context) {
    if (m_text.empty()) return true;
    bool ok = false;
    const double result = qvcore::evaluateTemplateFormula(m_text, value.toDouble(), ok);
    if (!ok) {
        // The input value must not land in the destination as if converted.
        if (!m_told)
            context.remark(vorn::tr("The function \"%1\" cannot be evaluated; %2 keeps its value.")
                               .arg(m_text)
                               .arg(itemText(*context.destItem)));
        // Limits the remark to one per function object; a bad formula would otherwise repeat it
        // for each site of a large map.
        m_told = true;
        return false;
    }
    value = Var(result);
    return true;
}

// Carries the physical value across two scalings: raw 100 at 0.1 per step is 10.0, which a
// destination at 0.5 per step stores as raw 20. Sites are taken one to one, with no interpolation
// between them.
void StaticRealSiteConverter::convertSite(const SiteIndex& dest, const SiteIndex* source) {
    ConversionContext& c = *m_context;
    if (!source) {
        c.remark(vorn::tr("No matching site in %1 at offset %2 when converting to %3 at offset %4. Setting value to "
                          "0 (raw)")
                     .arg(itemText(*c.sourceItem))
                     .arg(vorn::String(L"[]"))
                     .arg(itemText(*c.destItem))
                     .arg(siteText(dest)));
        // This zero is raw, not physical, and still goes through fitRaw, so between different ECUs
        // the destination's limits can move it.
        write(Var(uint8_t(0)), dest);
        return;
    }
    Var real = sourceReal(*source);
    if (!m_function.apply(real, c)) return;
    writeReal(real, SiteIndex::empty(), dest);
}

// Matches by entry name when both items are enumerations and by real value when only the
// destination is. What cannot be matched becomes the destination's first entry, with a remark, so
// that no number without an entry is written.
void EnumerationSiteConverter::convertSite(const SiteIndex& dest, const SiteIndex* source) {
    ConversionContext& c = *m_context;
    const Enumeration* enumeration = c.destItem->enumeration(c.destCalibration);
    // Falls back to 0 when there is no enumeration or its first entry has no defined value.
    const auto firstEntry = [&] {
        const Var first = enumeration ? enumeration->valueAt(0) : Var();
        return first.isDefined() ? first : Var(0);
    };
    if (!source) {
        c.remark(vorn::tr("No matching site in source %1  when converting to %2 at offset %3. Setting value to "
                          "default enumeration item")
                     .arg(itemText(*c.sourceItem))
                     .arg(itemText(*c.destItem))
                     .arg(siteText(dest)));
        write(firstEntry(), dest);
        return;
    }
    const Var raw = readSource(*source);
    const Var real = c.sourceItem->realFromRaw(raw, SiteIndex::empty(), c.sourceCalibration);
    if (!enumeration) {
        write(raw, dest);
        return;
    }
    if (!c.sourceItem->enumeration(c.sourceCalibration)) {
        // The source has no entry names, so its number has to be one of the destination's values;
        // otherwise the default is written below.
        if (enumeration->indexOf(real) >= 0) {
            writeReal(real, dest, dest);
            return;
        }
        c.remark(vorn::tr("No matching enumeration value \"%1\" when converting non-Enumeration %2 to %3 at offset "
                          "%4. Setting value to default enumeration item")
                     .arg(real.toString())
                     .arg(itemText(*c.sourceItem))
                     .arg(itemText(*c.destItem))
                     .arg(siteText(dest)));
        write(firstEntry(), dest);
        return;
    }
    // Names are compared because the numbers behind them may differ: "On" stored as 1 in the
    // source and 2 in the destination is written as 2. Copying the raw value could select another
    // entry.
    vorn::String text;
    c.sourceItem->getText(text, *source, nullptr, c.sourceCalibration);
    if (enumeration->indexOfText(text) >= 0) {
        bool ok = false;
        const Var value = c.destItem->textToRaw(text, dest, &ok, c.destCalibration);
        // A name that is listed but cannot be turned into a raw value falls through to the remark
        // and the default entry.
        if (ok) {
            write(value, dest);
            return;
        }
    }
    c.remark(vorn::tr("No matching enumeration name \"%1\" when converting %2 to %3 at offset %4. Setting value to "
                      "default enumeration item")
                 .arg(text)
                 .arg(itemText(*c.sourceItem))
                 .arg(itemText(*c.destItem))
                 .arg(siteText(dest)));
    write(firstEntry(), dest);
}

// A comm code refers to a channel by its memory, which may lie elsewhere in the other ECU. The
// code is resolved to a source channel, that channel to the destination's channel of the same
// name, and the new code is built from the latter. If either lookup fails, the old raw value is
// written with a remark.
void CommCodeSiteConverter::convertSite(const SiteIndex& dest, const SiteIndex* source) {
    ConversionContext& c = *m_context;
    const Var raw = source ? readSource(*source) : Var(0);
    const EcuComCode code = raw.toEcuComCode();
    // An undefined, zero-size or default code names no channel; it is copied as it is, without a
    // remark.
    if (!raw.isDefined() || code.size() == 0 || code == EcuComCode()) {
        write(raw, dest);
        return;
    }
    MetaObject* channel = channelAt(c.sourceDefinition, code);
    if (!channel) {
        // Two digits per byte of the source's type and at least two, so address 0x1234 in a 4-byte
        // item is shown as 00001234.
        const int digits = 2 * std::max(1, dataTypeSize(c.sourceItem->dataType(c.sourceCalibration)));
        wchar_t hex[24];
        std::swprintf(hex, 24, L"%0*X", digits, unsigned(code.address()));
        c.remark(vorn::tr("Cannot find channel with address 0x%1 from %2 to convert to %3. Setting to raw value")
                     .arg(vorn::String(hex))
                     .arg(itemText(*c.sourceItem))
                     .arg(itemText(*c.destItem)));
        write(raw, dest);
        return;
    }
    MetaObject* target = matchingChannel(channel, c.destDefinition);
    if (!target) {
        c.remark(vorn::tr("Cannot find match for channel \"%1\" in destination when converting comcode %2 to %3. "
                          "Setting to raw value")
                     .arg(channel->name())
                     .arg(itemText(*c.sourceItem))
                     .arg(itemText(*c.destItem)));
        write(raw, dest);
        return;
    }
    // The width comes from the destination's type, since the two items may store their codes in
    // different sizes.
    const int width = dataTypeSize(c.destItem->dataType(c.destCalibration));
    write(Var::fromComCode(EcuComCode::fromDataRef(target->dataRef()), width), dest);
}

// ---- resampling --------------------------------------------------------------------

void InterpolatedSiteConverter::convertSite(const SiteIndex& dest, const SiteIndex* source) {
    // Converts one pair of sites without resampling, for a destination without axes and for
    // convertOneSite. A null source reads the empty site and makes no remark.
    ConversionContext& c = *m_context;
    Var real = sourceReal(source ? *source : SiteIndex::empty());
    if (!m_function.apply(real, c)) return;
    writeReal(real, SiteIndex::empty(), dest);
}

// Resampling goes by index, not by breakpoint value: each axis is stretched so that its first and
// last sites fall on those of the source. From 5 source sites to 9 the step is 4 / 8 = 0.5, so
// destination index 3 reads position 1.5. An axis with a single destination site has step 0 and
// reads source position 0.
void InterpolatedSiteConverter::convertAll(AxisMap& map) {
    const std::size_t n = std::size_t(m_destAxisCount);
    m_positions.assign(n, 0.0);
    m_fractions.assign(n, 0.0);
    m_lower.assign(n, 0);
    m_upper.assign(n, 0);
    m_sourceExtents.assign(n, 0);
    m_steps.assign(n, 0.0);
    ConversionContext& c = *m_context;
    for (std::size_t d = 0; d < n; ++d) {
        const int j = map.sourceOf(int(d));
        const MetaObject* axis = j >= 0 ? c.sourceItem->axis(j, c.sourceCalibration) : nullptr;
        const uint32_t m = axis ? uint32_t(vorncom::intSites(axis->siteCount(c.sourceCalibration))) : 0u;
        m_sourceExtents[d] = m;
        const int sites = destSites(int(d));
        m_steps[d] = sites > 1 ? double(uint32_t(m - 1u)) / double(sites - 1) : 0.0;
    }
    // Must come before the walk, whose lookups use the cached values when there are any.
    readSourceValues();
    walk(map, 0);
}

// Reads and scales each source value once, because neighbouring destination sites share corners.
// The early returns leave the cache empty, and sourceValue then reads the item directly.
void InterpolatedSiteConverter::readSourceValues() {
    m_sourceValues.clear();
    m_sourceStrides.clear();
    ConversionContext& c = *m_context;
    // Writes into the source itself would change what later sites read.
    if (m_sourceAxisCount <= 0 || c.sourceCalibration == c.destCalibration) return;
    uint64_t total = 1;
    for (int j = 0; j < m_sourceAxisCount; ++j) {
        const MetaObject* axis = c.sourceItem->axis(j, c.sourceCalibration);
        if (!axis || axis->siteCount(c.sourceCalibration) <= 0) return;
        total *= uint64_t(m_sourceLast[std::size_t(j)]) + 1;
    }
    // Bounds the memory used; a larger source is read corner by corner instead.
    if (total > 65536) return;
    m_sourceStrides.assign(m_sourceLast.size(), 1);
    // The last axis has stride 1 and each earlier one the product of the extents after it. A 3 by
    // 4 source has strides 4 and 1, so site [2, 1] is at 2 * 4 + 1 = 9.
    for (std::size_t j = m_sourceLast.size(); j-- > 1;)
        m_sourceStrides[j - 1] = m_sourceStrides[j] * (m_sourceLast[j] + 1);
    m_sourceValues.reserve(std::size_t(total));
    std::vector<uint32_t> position(m_sourceLast.size(), 0);
    for (uint64_t n = 0; n < total; ++n) {
        m_sourceValues.push_back(sourceReal(SiteIndex(position.data(), int(position.size()))));
        // Counts up like an odometer, last axis first: with 4 columns, [0, 3] is followed by [1,
        // 0]. The order must agree with the strides, or lookups would return values of other
        // sites.
        for (std::size_t j = position.size(); j-- > 0;) {
            if (++position[j] <= m_sourceLast[j]) break;
            position[j] = 0;
        }
    }
}

Var InterpolatedSiteConverter::sourceValue(const AxisMap& map) {
    const SiteIndex site = sourceSite(map, workIndices);
    // An empty cache means readSourceValues declined to fill it, not that the source has no value.
    if (m_sourceValues.empty()) return sourceReal(site);
    std::size_t at = 0;
    for (int j = 0; j < site.count(); ++j) at += std::size_t(site[j]) * m_sourceStrides[std::size_t(j)];
    return m_sourceValues[at];
}

// Same visiting order as the plain walk, but each level also stores where its index falls on the
// source axis. interpolate needs these entries for all axes, so it runs only at the innermost
// level.
void InterpolatedSiteConverter::walk(AxisMap& map, int axis) {
    const std::size_t d = std::size_t(axis);
    const int n = destSites(axis);
    const bool last = axis + 1 >= m_destAxisCount;
    for (int i = 0; i < n; ++i) {
        destIndices[d] = uint32_t(i);
        m_positions[d] = double(i) * m_steps[d];
        const double whole = std::floor(m_positions[d]);
        m_lower[d] = uint32_t(whole);
        // Position 1.5 lies between sites 1 and 2 with fraction 0.5. On the last source site the
        // upper index stays equal to the lower one, so nothing past the end is blended in. The sum
        // is made in 64 bits so that it cannot wrap.
        m_upper[d] = uint64_t(m_lower[d]) + 1 < m_sourceExtents[d] ? m_lower[d] + 1 : m_lower[d];
        m_fractions[d] = m_positions[d] - whole;
        if (!last) {
            walk(map, axis + 1);
            continue;
        }
        ConversionContext& c = *m_context;
        Var real = interpolate(map, 0);
        // A failed function skips this site only; the walk goes on with the next one.
        if (!m_function.apply(real, c)) continue;
        const SiteIndex dest(destIndices.data(), int(destIndices.size()));
        writeReal(real, dest, dest);
    }
}

// Blends one axis per level and reads a source value once all axes have an index. Two axes with
// fractional positions take four corners: two blends along the second axis, then one along the
// first. workIndices is shared by all levels, so each index must be set before the call that
// depends on it.
Var InterpolatedSiteConverter::interpolate(const AxisMap& map, int axis) {
    if (axis >= m_destAxisCount) return sourceValue(map);
    const std::size_t d = std::size_t(axis);
    workIndices[d] = m_lower[d];
    const Var low = interpolate(map, axis + 1);
    // A whole position needs no second corner: the result is the same.
    if (m_fractions[d] == 0.0 || m_upper[d] == m_lower[d]) return low;
    workIndices[d] = m_upper[d];
    const Var high = interpolate(map, axis + 1);
    return Var::interpolate(low, high, m_fractions[d]);
}

// ---- the choice ------------------------------------------------------------------

void checkDimensions(const ConversionContext& c) {
    const int destAxes = c.destItem->axisCount(c.destCalibration);
    const int sourceAxes = c.sourceItem->axisCount(c.sourceCalibration);
    if (destAxes != sourceAxes) {
        c.remark(vorn::tr("Axis count changed when converting %1 to %2")
                     .arg(itemText(*c.sourceItem))
                     .arg(itemText(*c.destItem)));
        return;
    }
    for (int i = destAxes; i-- > 0;) {
        const MetaObject* a = c.destItem->axis(i, c.destCalibration);
        const MetaObject* b = c.sourceItem->axis(i, c.sourceCalibration);
        const int na = a ? vorncom::intSites(a->siteCount(c.destCalibration)) : 0;
        const int nb = b ? vorncom::intSites(b->siteCount(c.sourceCalibration)) : 0;
        if (na != nb) {
            c.remark(vorn::tr("Dimensions changed when converting %1 to %2")
                         .arg(itemText(*c.sourceItem))
                         .arg(itemText(*c.destItem)));
            return;
        }
    }
}

bool convertItemRaw(ConversionContext& context) {
    RawSiteConverter(&context).run();
    return true;
}

// The order of the tests matters: comm codes and enumerations are handled before the real-value
// case, because blending two addresses or two entries gives a number that stands for neither.
// Items that fit no case are copied raw with a remark.
bool convertItem(const ConversionRule& rule, ConversionContext& c) {
    MetaObject& dest = *c.destItem;
    MetaObject& source = *c.sourceItem;
    if (dest.isCommCode(c.destCalibration)) {
        // Within one ECU the addresses in the codes remain valid, so no channel lookup is needed.
        if (c.sameEcu) return convertItemRaw(c);
        if (!source.isCommCode(c.sourceCalibration))
            c.remark(vorn::tr("Converting non-commcode %1 to a commcode in %2, assuming the original is a channel "
                              "address")
                         .arg(itemText(source))
                         .arg(itemText(dest)));
        CommCodeSiteConverter(&c).run();
        return true;
    }
    if (dest.enumeration(c.destCalibration)) {
        if (!source.enumeration(c.sourceCalibration))
            c.remark(vorn::tr("Converting non-enumeration item %1 to enumeration item %2")
                         .arg(itemText(source))
                         .arg(itemText(dest)));
        EnumerationSiteConverter(&c).run();
        return true;
    }
    // Resampling is the default. "tooth control", in upper or lower case, is instead taken site by
    // site unless an attribute says otherwise. The rule's function is applied in the resampling
    // and static cases but not in the raw one.
    if (dest.isConvertibleToReal(c.destCalibration) && source.isConvertibleToReal(c.sourceCalibration)) {
        if (hasEither(c, kLerp))
            InterpolatedSiteConverter(&c, rule.function).run();
        else if (hasEither(c, kStatic))
            StaticRealSiteConverter(&c, rule.function).run();
        else if (hasEither(c, kRaw))
            RawSiteConverter(&c).run();
        else if (dest.name(c.destCalibration).CmpNoCase(vorn::String(L"tooth control")) != 0)
            InterpolatedSiteConverter(&c, rule.function).run();
        else
            StaticRealSiteConverter(&c, rule.function).run();
        return true;
    }
    c.remark(vorn::tr("Using raw value conversion from %1 to %2").arg(itemText(source)).arg(itemText(dest)));
    return convertItemRaw(c);
}

// Converts a single pair of sites picked by the caller: no axes are paired and no positions
// computed. It takes no rule and ignores the convert_ attributes that convertItem honours. Comm
// codes within the same ECU, and items without real values, fall through to the raw copy, here
// without the remark convertItem makes.
bool convertOneSite(ConversionContext& c, const SiteIndex& dest, const SiteIndex* source, bool rawOnly) {
    if (!rawOnly) {
        if (!c.destItem->isCommCode(c.destCalibration)) {
            if (c.destItem->enumeration(c.destCalibration)) {
                EnumerationSiteConverter(&c).convertSite(dest, source);
                return true;
            }
            if (c.destItem->isConvertibleToReal(c.destCalibration) &&
                c.sourceItem->isConvertibleToReal(c.sourceCalibration)) {
                InterpolatedSiteConverter(&c, vorn::String()).convertSite(dest, source);
                return true;
            }
        } else if (!c.sameEcu) {
            CommCodeSiteConverter(&c).convertSite(dest, source);
            return true;
        }
    }
    RawSiteConverter(&c).convertSite(dest, source);
    return true;
}

}  // namespace vorncom
