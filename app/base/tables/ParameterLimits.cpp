/*
 * Tests, stores and edits the limits of channel rows and computes the geometry of their value
 * bars. LimitsForm::load() folds many rows into one set of fields and marks where they differ;
 * after editing, apply() writes the fields back and leaves undetermined settings as each row has
 * them. For drawing, barScaleOf() collects an object's limits for barScale(), whose result feeds
 * barFraction() and barLayout(). An undefined Var stands for a missing bound throughout.
 */
#include "app/base/tables/ParameterLimits.h"

#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "framework/core/Archive.h"

#include <algorithm>
#include <cmath>

using vorncom::Var;

bool ParamLimits::isInAlarm(const Var& value) const {
    // Without a value there is no alarm. The comparisons below are strict, so with bounds of 10
    // and 90 a value of 90 is still quiet and 90.5 is in alarm.
    if (value.isUndefined()) return false;
    if (alarmMinimum.enabled && alarmMinimum.value.isDefined() && value < alarmMinimum.value) return true;
    if (alarmMaximum.enabled && alarmMaximum.value.isDefined() && value > alarmMaximum.value) return true;
    return false;
}

namespace {

void serializeBound(vorn::Archive& archive, const wchar_t* name, LimitValue& bound) {
    vorn::ArchiveElement element(archive, name);
    // Without the element the bound keeps its present value and flag.
    if (!element) return;
    // A missing bound is written as an empty text, which loading turns back into an undefined
    // value.
    vorn::String text = bound.value.isDefined() ? bound.value.toString() : vorn::String();
    vorn::archiveStringAttribute(archive, L"value", text);
    vorn::archiveBoolAttribute(archive, L"enabled", bound.enabled);
    if (archive.isLoading()) bound.value = text.isEmpty() ? Var() : Var::parse(text);
}

vorn::String textOf(const Var& value) { return value.isDefined() ? value.toString() : vorn::String(); }

// What a row shows in a field: its own bound when it has one, else the
// object's limit.
vorn::String fieldText(const LimitValue& bound, const Var& objectLimit) {
    return textOf(bound.value.isDefined() ? bound.value : objectLimit);
}

void loadField(LimitField& field, const LimitValue& bound, const Var& objectLimit, bool first) {
    const vorn::String text = fieldText(bound, objectLimit);
    const int enabled = bound.enabled ? 1 : 0;
    // The first row overwrites the whole field, which also resets the marks of earlier edits.
    if (first) {
        field = LimitField();
        field.text = text;
        field.enabled = enabled;
        return;
    }
    // Rows showing 10 and 20 leave an empty text, and a third row with 10 does not bring it back.
    // In the same way, a flag that has become 2 matches neither 0 nor 1 and stays 2.
    if (field.text != text) field.text.clear();
    if (field.enabled != enabled) field.enabled = 2;
}

void applyField(const LimitField& field, LimitValue& bound) {
    if (field.textChanged || field.setOnAll) {
        if (field.enabled != 2) bound.enabled = field.enabled == 1;
        const Var parsed = field.text.trimmed().isEmpty() ? Var() : Var::parseWhole(field.text.trimmed());
        // An empty or unreadable text leaves the row's own value in place, so applying a field
        // that was blank because the rows differ does not wipe their bounds.
        if (parsed.isDefined()) bound.value = parsed;
    } else if (field.enabledChanged && field.enabled != 2) {
        bound.enabled = field.enabled == 1;
    }
}

}  // namespace

void ParamLimits::serializeRange(vorn::Archive& archive, LimitValue& minimum, LimitValue& maximum) {
    serializeBound(archive, L"min", minimum);
    serializeBound(archive, L"max", maximum);
}

void LimitsForm::load(const std::vector<LimitsRow>& rows) {
    bool first = true;
    m_several = false;
    for (const LimitsRow& row : rows) {
        // A skipped row does not use up first, so the first row with both limits and object fills
        // the fields. If no row qualifies, the fields keep their previous contents.
        if (!row.limits || !row.object) continue;
        Var lo, hi;
        row.object->realLimits(&lo, &hi, vorncom::SiteIndex::empty(), 0, row.calibration);
        const ParamLimits& l = *row.limits;
        if (!first) m_several = true;
        loadField(viewMinimum, l.viewMinimum, lo, first);
        loadField(viewMaximum, l.viewMaximum, hi, first);
        loadField(alarmMinimum, l.alarmMinimum, lo, first);
        loadField(alarmMaximum, l.alarmMaximum, hi, first);
        const int zero = l.zeroAtCenter ? 1 : 0;
        if (first)
            zeroAtCenter = zero;
        else if (zeroAtCenter != zero)
            zeroAtCenter = 2;
        zeroAtCenterChanged = false;
        first = false;
    }
}

void LimitsForm::apply(const std::vector<LimitsRow>& rows) const {
    for (const LimitsRow& row : rows) {
        // Unlike load(), this needs no object: a row with limits alone is written too.
        if (!row.limits) continue;
        ParamLimits& l = *row.limits;
        if (m_sections & kLimitsViewRange) {
            LimitField minimum = viewMinimum, maximum = viewMaximum;
            // Marking the flags undetermined makes applyField() write the values only. This is
            // done on copies, because the form itself must not change here.
            if (m_sections & kLimitsViewEnableFixed) minimum.enabled = maximum.enabled = 2;
            applyField(minimum, l.viewMinimum);
            applyField(maximum, l.viewMaximum);
        }
        if (m_sections & kLimitsAlarmRange) {
            applyField(alarmMinimum, l.alarmMinimum);
            applyField(alarmMaximum, l.alarmMaximum);
        }
        if ((m_sections & kLimitsZeroAtCenter) && zeroAtCenter != 2) l.zeroAtCenter = zeroAtCenter == 1;
    }
}

BarScale barScale(const Var& objectMinimum, const Var& objectMaximum, const Var& defaultMinimum,
                  const Var& defaultMaximum, const ParamLimits& limits) {
    BarScale s{objectMinimum, objectMaximum};
    if (limits.viewMinimum.enabled && limits.viewMinimum.value.isDefined()) s.minimum = limits.viewMinimum.value;
    if (limits.viewMaximum.enabled && limits.viewMaximum.value.isDefined()) s.maximum = limits.viewMaximum.value;
    if (s.minimum.isUndefined()) s.minimum = defaultMinimum;
    if (s.maximum.isUndefined()) s.maximum = defaultMaximum;
    // Ordering and centring need both ends, so a scale with one end still missing is returned as
    // it is.
    if (s.minimum.isUndefined() || s.maximum.isUndefined()) return s;
    if (s.minimum > s.maximum) std::swap(s.minimum, s.maximum);
    const double lo = s.minimum.toDouble(), hi = s.maximum.toDouble();
    // A scale of -20 to 50 becomes -50 to 50, which puts 0 in the middle of the bar. A scale of 10
    // to 50 or 0 to 50 does not straddle 0 and stays.
    if (limits.zeroAtCenter && lo < 0.0 && hi > 0.0) {
        const double m = std::max(std::fabs(lo), std::fabs(hi));
        s.minimum = Var(-m);
        s.maximum = Var(m);
    }
    return s;
}

BarScale barScaleOf(const vorncom::MetaObject& object, vorncom::ICalibration* calibration, const ParamLimits& limits) {
    Var lo, hi;
    object.realLimits(&lo, &hi, vorncom::SiteIndex::empty(), 0, calibration);
    return barScale(lo, hi, object.minimum(calibration), object.maximum(calibration), limits);
}

double barFraction(const Var& value, const BarScale& scale) {
    if (value.isUndefined() || scale.minimum.isUndefined() || scale.maximum.isUndefined()) return 0.0;
    const double lo = scale.minimum.toDouble(), hi = scale.maximum.toDouble();
    // Avoids a division by zero; the bar of an empty range is drawn full.
    if (hi == lo) return 1.0;
    return (value.toDouble() - lo) / (hi - lo);
}

BarLayout barLayout(int cellLeft, int cellWidth, const Var& value, const BarScale& scale, const ParamLimits& limits) {
    BarLayout out;
    out.barLeft = cellLeft;
    // barFraction() may leave the range 0 to 1, so it is clamped to keep the bar inside its cell.
    // In a cell at 10 with width 200 and a scale of 0 to 100, the value 25 gives a width of 50.
    const double f = std::clamp(barFraction(value, scale), 0.0, 1.0);
    out.barWidth = int(std::lround(cellWidth * f));
    const auto mark = [&](const LimitValue& bound) {
        if (!bound.enabled || bound.value.isUndefined()) return -1;
        // Not clamped, unlike the bar. In that same cell an alarm bound of 75 lands at 10 + 150 -
        // 1 = 159, and one of 150 at 309, beyond the cell's right edge.
        return cellLeft + int(std::lround(barFraction(bound.value, scale) * cellWidth)) - 1;
    };
    out.alarmMinimumX = mark(limits.alarmMinimum);
    out.alarmMaximumX = mark(limits.alarmMaximum);
    return out;
}
