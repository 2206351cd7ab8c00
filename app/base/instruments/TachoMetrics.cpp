/*
 * Computes the geometry, tick scale and texts of a gauge from its style and value source, without
 * drawing anything. computeTachoMetrics turns the style's relative sizes and degrees into pixels
 * and radians, builds the TickScale and has tachoLabelDecimals read its ticks; the angle and label
 * functions then place or word single values. Copying, resetting and key lookup of a style run
 * over the table from tachoStyleFields, so a field takes part in them only if it is listed there.
 */
#include "app/base/instruments/TachoMetrics.h"

#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "framework/services/text/TextConversions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace vorn {

namespace {

constexpr double kDegrees = 0.017453292519943295;

void bindPreferences(TachoStyle& s) {
    const auto colour = [](SmartColour& c, const char* name) {
        parseSmartColour(String("Preferences/") + String(name), c);
        c.makeDefault();
    };
    const auto gradient = [](SmartGradient& g, const char* name) {
        parseSmartGradient(String("Preferences/") + String(name), g);
        g.makeDefault();
    };
    colour(s.backgroundColour, "TachoBackground");
    colour(s.armatureColour, "TachoArmature");
    colour(s.armatureGlowColour, "TachoArmatureGlow");
    colour(s.labelColour, "TachoLabel");
    colour(s.innerLabelColour, "TachoInnerLabel");
    colour(s.tickColour, "TachoTick");
    colour(s.glossColour, "TachoGloss");
    colour(s.valueColour, "TachoValueText");
    gradient(s.faceGradient, "TachoFace");
    gradient(s.armBaseBevelGradient, "TachoArmatureBaseBevel");
    gradient(s.armBaseGradient, "TachoArmatureBase");
    gradient(s.bezelGradient, "TachoBezel");
    gradient(s.bezelInnerGradient, "TachoBezelInner");
}

// A member missing from tachoStyleFields would keep its constructed value in a copy, and would
// survive assignment and reset unchanged.
void copyValues(TachoStyle& to, const TachoStyle& from) {
    for (const TachoStyleField& field : tachoStyleFields())
        std::visit([&](auto member) { to.*member = from.*member; }, field.member);
}

double truncated(double x) { return x < 0 ? std::ceil(x) : std::floor(x); }

}  // namespace

TachoStyle::TachoStyle() { bindPreferences(*this); }

TachoStyle::TachoStyle(const TachoStyle& other) { copyValues(*this, other); }

TachoStyle& TachoStyle::operator=(const TachoStyle& other) {
    if (this != &other) copyValues(*this, other);
    return *this;
}

void TachoStyle::reset() {
    const TachoStyle defaults;
    copyValues(*this, defaults);
}

// Built once on the first call and constant from then on, so the pointers that findTachoStyleField
// returns into it stay valid. The member pointer in each entry carries the field's type, which
// lets copyValues assign fields of different types in one loop.
const std::vector<TachoStyleField>& tachoStyleFields() {
    using S = TachoStyle;
    static const std::vector<TachoStyleField> fields{
        {"center_x_view", "Center View X", "Center the gauge in the X axis of the view.", &S::centerXView},
        {"center_y_view", "Center View Y", "Center the gauge in the Y axis of the view.", &S::centerYView},
        {"center_x", "Center X", "X Position of tacho center in relative coordinates.", &S::centerX},
        {"center_y", "Center Y", "Y Position of tacho center in relative coordinates.", &S::centerY},
        {"arm_length", "Armature Length", "Length of the armature in relative coordinates.", &S::armLength},
        {"start_angle", "Start Angle", "", &S::startAngle},
        {"end_angle", "End Angle", "", &S::endAngle},
        {"tick_radius", "Outer Tick Radius", "Outer radius of all tick lines, in relative coordinates.",
         &S::tickRadius},
        {"tick_radius_minor", "Minor Tick Radius", "Inner radius of minor tick lines, in relative coordinates.",
         &S::tickRadiusMinor},
        {"tick_radius_major", "Major Tick Radius", "Inner radius of major tick lines, in relative coordinates.",
         &S::tickRadiusMajor},
        {"thold_radius_inner", "Thresholds Inner Radius", "Inner radius of the gauge threshold markers line.",
         &S::tholdRadiusInner},
        {"thold_radius_outer", "Thresholds Outer Radius", "Outer radius of the gauge threshold markers line.",
         &S::tholdRadiusOuter},
        {"bezel_width_outer", "Outer Bezel Width", "Outer radius of the tacho bezel, in relative coordinates.",
         &S::bezelWidthOuter},
        {"bezel_width_inner", "Inner Bezel Width", "Inner radius of the tacho bezel, in relative coordinates.",
         &S::bezelWidthInner},
        {"major_ticks", "Major Ticks", "Maximum number of major ticks.", &S::majorTicks},
        {"minor_ticks", "Minor Ticks", "Number of minor ticks per major tick.", &S::minorTicks},
        {"font_size", "Tick Font Size", "Size of the font used to draw the major tick values.", &S::fontSize},
        {"inner_font_size", "Label Font Size", "Size of the font used to draw the inner label.", &S::innerFontSize},
        {"value_font_size", "Value Font Size", "Size of the font used to draw the current value.", &S::valueFontSize},
        {"label_x", "Label X", "X Position of label in relative coordinates.", &S::labelX},
        {"label_y", "Label Y", "Y Position of label in relative coordinates.", &S::labelY},
        {"scale_x", "Scale X", "X Scaling Factor.", &S::scaleX},
        {"scale_y", "Scale Y", "Y Scaling Factor.", &S::scaleY},
        {"show_value", "Show Value", "Shows the value as text on the gauge.", &S::showValue},
        {"value_x", "Value X", "X Position of value text in relative coordinates.", &S::valueX},
        {"value_y", "Value Y", "Y Position of value text in relative coordinates.", &S::valueY},
        {"tick_decimal_places", "Tick Decimal Places", "Decimal places of tick values.", &S::tickDecimalPlaces},
        {"value_decimal_places", "Value Decimal Places", "Decimal places of the current value display.",
         &S::valueDecimalPlaces},
        {"label_opacity", "Label Opacity", "", &S::labelOpacity},
        {"inner_label_opacity", "Inner Label Opacity", "", &S::innerLabelOpacity},
        {"tick_opacity", "Tick Opacity", "", &S::tickOpacity},
        {"armature_opacity", "Armature Opacity", "", &S::armatureOpacity},
        {"armature_glow_opacity", "Armature Glow Opacity", "", &S::armatureGlowOpacity},
        {"gloss_opacity", "Gloss Opacity", "", &S::glossOpacity},
        {"value_opacity", "Value Opacity", "", &S::valueOpacity},
        {"background_colour", "Background Colour", "", &S::backgroundColour},
        {"armature_colour", "Armature Colour", "", &S::armatureColour},
        {"armature_glow_colour", "Armature Glow", "", &S::armatureGlowColour},
        {"label_colour", "Label Colour", "", &S::labelColour},
        {"inner_label_colour", "Inner Label Colour", "", &S::innerLabelColour},
        {"tick_colour", "Tick Colour", "", &S::tickColour},
        {"gloss_colour", "Gloss Colour", "", &S::glossColour},
        {"value_colour", "Value Colour", "", &S::valueColour},
        {"face_gradient", "Face Gradient", "", &S::faceGradient},
        {"arm_base_bevel_gradient", "Arm Base Bevel Gradient", "", &S::armBaseBevelGradient},
        {"arm_base_gradient", "Arm Base Gradient", "", &S::armBaseGradient},
        {"bezel_gradient", "Bezel Gradient", "", &S::bezelGradient},
        {"bezel_inner_gradient", "Inner Bezel Gradient", "", &S::bezelInnerGradient},
    };
    return fields;
}

const TachoStyleField* findTachoStyleField(const String& key) {
    for (const TachoStyleField& field : tachoStyleFields())
        if (String(field.key) == key) return &field;
    return nullptr;
}

double tachoVarToDouble(const vorncom::Var& value) {
    if (value.type() == vorncom::kTypeDouble) return value.doubleValue();
    if (value.type() == vorncom::kTypeFloat) return double(value.floatValue());
    // Bit 0x80 of the type code picks the signed reading, so that negative integers keep their
    // sign.
    if ((int(value.type()) & 0x80) != 0) return double(value.signedPayload());
    return double(value.payload());
}

// Overrides replace the source's ends one by one: a minimum of 500 over a source of 0 to 8000
// gives 500 to 8000. Without a source the overrides are returned as they are, even when undefined.
TachoRange effectiveTachoRange(const vorncom::Var& minimumOverride, const vorncom::Var& maximumOverride,
                               bool hasSource, const vorncom::Var& sourceMinimum, const vorncom::Var& sourceMaximum) {
    if ((minimumOverride.isDefined() && maximumOverride.isDefined()) || !hasSource) {
        // Two zero overrides count as not set when there is a source: 0 and 0 leave its range in
        // force, while 0 and 6000 are taken as given.
        if (hasSource && minimumOverride.payload() == 0 && maximumOverride.payload() == 0)
            return TachoRange{sourceMinimum, sourceMaximum};
        return TachoRange{minimumOverride, maximumOverride};
    }
    TachoRange range{sourceMinimum, sourceMaximum};
    if (minimumOverride.isDefined()) range.minimum = minimumOverride;
    if (maximumOverride.isDefined()) range.maximum = maximumOverride;
    return range;
}

// Spreads ticks evenly over a value range. Both ends are rounded before anything else, so span,
// step and count belong to the rounded ends. A request for two or more ticks fixes the count; a
// smaller one has the step chosen as 1, 2 or 5 times a power of ten.
TickScale::TickScale(double firstValue, double lastValue, int requestedCount, double unit, double startAt,
                     double endAt)
    : first(roundToSignificantDigits(firstValue, 3)),
      last(roundToSignificantDigits(lastValue, 3)),
      unitStep(unit),
      start(startAt),
      end(endAt) {
    const double span = last - first;
    if (requestedCount >= 2) {
        count = requestedCount;
        // Both ends carry a tick, hence one interval fewer than ticks: 0 to 8000 with 9 ticks
        // gives steps of 1000.
        step = span / (count - 1);
        return;
    }
    const double room = end - start;
    // The value range that one unit of the angle covers; the step has to exceed it. For 0 to 8000
    // and a unit of one eleventh of the room it is about 727, so the search passes 500 and stops
    // at 1000, which makes 9 ticks.
    const double a = room != 0 ? span * unitStep / room : 0;
    step = 1e-6;
    bool found = false;
    double power = 1e-6;
    for (int decade = 0; decade < 100 && !found; ++decade, power *= 10)
        for (double m : {1.0, 2.0, 5.0})
            if (m * power > a) {
                step = m * power;
                found = true;
                break;
            }
    if (!found) step = a;
    const double n = step != 0 ? span / step + 1 : 0;
    // A span that is no number, or absurdly many ticks, gives no ticks.
    count = std::isfinite(n) && n >= 0 && n < 100000 ? int(n) : 0;
}

// The order follows the dependencies: size before centre and radius, radius before the tick radii,
// and the scale before the label decimals, which are read off its ticks. minimum and maximum stay
// in the source's units; only the scale's ends are multiplied, so a multiplier of 0.001 turns 0 to
// 8000 into ticks from 0 to 8.
TachoMetrics computeTachoMetrics(const TachoStyle& style, const TachoSource& source, int bitmapWidth,
                                 int bitmapHeight) {
    TachoMetrics m;
    m.offsetX = 0.0;
    m.offsetY = 0.0;
    m.startAngle = (style.startAngle + 90) * kDegrees;
    m.endAngle = (style.endAngle + 90) * kDegrees;
    m.sweep = m.endAngle - m.startAngle;
    m.minimum = tachoVarToDouble(source.range.minimum);
    m.maximum = tachoVarToDouble(source.range.maximum);
    // The shorter side sets the size, and a negative one counts as 0. A 400 by 300 bitmap with
    // both scales 1 gives a 300 by 300 gauge of radius 150, shifted right by 50 when centred in X.
    const int side = std::max(0, std::min(bitmapWidth, bitmapHeight));
    m.width = int(truncated(side * style.scaleX));
    m.height = int(truncated(side * style.scaleY));
    if (style.centerXView) m.offsetX = (bitmapWidth - m.width) * 0.5;
    if (style.centerYView) m.offsetY = (bitmapHeight - m.height) * 0.5;
    m.centerX = m.width * style.centerX + m.offsetX;
    m.centerY = m.height * style.centerY + m.offsetY;
    m.radius = std::min(m.width, m.height) * 0.5;
    m.tickOuterRadius = style.tickRadius * m.radius;
    m.majorTickInnerRadius = style.tickRadiusMajor * m.radius;
    m.minorTickInnerRadius = style.tickRadiusMinor * m.radius;
    // With majorTicks 0 the 11 only sets the spacing aimed at; TickScale gets the 0 itself and
    // chooses its own count.
    m.majorTickCount = style.majorTicks == 0 ? 11 : style.majorTicks;
    m.labelRadius = (m.minorTickInnerRadius + m.majorTickInnerRadius) * 0.5;
    m.majorAngleStep = m.majorTickCount != 0 ? m.sweep / m.majorTickCount : 0;
    m.scale = TickScale(source.multiplier * m.minimum, source.multiplier * m.maximum, style.majorTicks,
                        m.majorAngleStep, m.startAngle, m.endAngle);
    m.labelDecimals = tachoLabelDecimals(style.tickDecimalPlaces, source.object, source.calibration, m.scale);
    return m;
}

// A setting of 0 or more wins, and without an object even a negative setting is passed through.
// Otherwise the result is the lesser of the object's own places and the most that a tick needs:
// ticks 0, 0.5 and 1 with 3 own places give 1.
int tachoLabelDecimals(int tickDecimalPlaces, const vorncom::MetaObject* object, vorncom::ICalibration* calibration,
                       const TickScale& scale) {
    if (tickDecimalPlaces >= 0 || !object) return tickDecimalPlaces;
    const int own = object->decimalPlaces(calibration);
    if (own <= 0) return own;
    int needed = 0;
    for (int i = 0; i < scale.count; ++i) {
        char buffer[64];
        // Six decimals are written, so finer digits do not count. Stripping the zeros stops at the
        // point, so 10.000000 keeps its integer part and needs no decimals.
        std::snprintf(buffer, sizeof buffer, "%f", scale.value(i));
        std::size_t length = std::strlen(buffer);
        while (length > 0 && buffer[length - 1] == '0') --length;
        buffer[length] = 0;
        const char* point = std::strchr(buffer, '.');
        const int digits = point ? int(std::strlen(point + 1)) : 0;
        needed = std::max(needed, digits);
    }
    return std::min(own, needed);
}

// Gives radians and holds the value within the range, so a pointer stays between the style's two
// angles. A falling range works too: 2000 on 8000 to 0 gives t = 0.75, which for style angles 45
// and 315 means 337.5 degrees before conversion. NaN and an empty or non-finite span give the
// start angle.
double tachoValueAngle(const TachoStyle& style, double value, double minimum, double maximum) {
    const double start = (style.startAngle + 90) * kDegrees;
    const double span = maximum - minimum;
    if (span == 0 || !std::isfinite(span) || std::isnan(value)) return start;
    const double lower = std::min(minimum, maximum);
    const double upper = std::max(minimum, maximum);
    const double clamped = std::clamp(value, lower, upper);
    const double t = std::clamp((clamped - minimum) / span, 0.0, 1.0);
    return ((style.endAngle - style.startAngle) * t + style.startAngle + 90) * kDegrees;
}

// Unlike tachoValueAngle this does not clamp: 10000 on a range of 0 to 8000 lies 1.25 sweeps from
// the start. The value has to be in the units of metrics.minimum, without the multiplier.
double tachoBandAngle(const TachoMetrics& metrics, double value) {
    const double span = metrics.maximum - metrics.minimum;
    if (span == 0 || !std::isfinite(span) || !std::isfinite(value)) return metrics.startAngle;
    return metrics.startAngle + (value - metrics.minimum) / span * metrics.sweep;
}

// Special cases come first: an object that is not floating point prints whole numbers whatever
// decimals says, then NaN and the infinities get their own texts, then negative decimals leave the
// format to the object. What remains is printed here, integers without decimals.
String formatValueText(const vorncom::Var& value, int decimals, const vorncom::MetaObject* object,
                       vorncom::ICalibration* calibration) {
    if (object && !object->isFloatingPoint(calibration)) {
        int64_t whole = 0;
        if (value.isFloating()) {
            const double d = value.toDouble();
            // Tested before the cast, since converting NaN to an integer is undefined. Finite
            // values lose their fraction: 12.9 gives 12.
            if (std::isnan(d)) return String("NaN");
            // Beyond the 64-bit range the nearest end stands in.
            whole = d >= 9.2e18 ? std::numeric_limits<int64_t>::max()
                    : d <= -9.2e18 ? std::numeric_limits<int64_t>::min()
                                   : int64_t(d);
        } else if (value.isDefined()) {
            whole = value.isSigned() ? value.signedPayload() : int64_t(value.payload());
        } else {
            return String("NaN");
        }
        return String(std::to_string(whole).c_str());
    }
    if (value.isUndefined()) return String("NaN");
    if (value.isFloating()) {
        const double d = value.toDouble();
        if (std::isnan(d)) return String("NaN");
        const double largest = value.type() == vorncom::kTypeFloat ? double(std::numeric_limits<float>::max())
                                                                   : std::numeric_limits<double>::max();
        if (std::fabs(d) > largest) return String(d < 0 ? L"-\u221E" : L"\u221E");
    }
    if (object && decimals < 0) {
        String out;
        object->realToText(out, value, vorncom::SiteIndex::empty(), -1, calibration);
        return out;
    }
    if (!value.isFloating()) {
        if (value.isSigned()) return String(std::to_string(value.signedPayload()).c_str());
        return String(std::to_string(value.payload()).c_str());
    }
    const double d = value.toDouble();
    char buffer[512];
    if (decimals >= 0) {
        // The limit of 100 decimals keeps the text inside the buffer: the greatest double has 309
        // digits before the point, which with sign, point and decimals makes 411 characters.
        std::snprintf(buffer, sizeof buffer, "%.*f", std::min(decimals, 100), d);
        return String(buffer);
    }
    std::snprintf(buffer, sizeof buffer, "%.10f", d);
    std::size_t length = std::strlen(buffer);
    // The zeros go first, then a point left bare: 2.5000000000 becomes 2.5 and 3.0000000000
    // becomes 3.
    if (std::strchr(buffer, '.')) {
        while (length > 0 && buffer[length - 1] == '0') --length;
        if (length > 0 && buffer[length - 1] == '.') --length;
    }
    buffer[length] = 0;
    return String(buffer);
}

// Gives an empty text for a tick that no whole number describes well: ticks at 0, 2.5 and 5 read
// 0, nothing and 5.
String tachoIntegerTickLabel(const TickScale& scale, int i) {
    const double v = scale.value(i);
    const double whole = truncated(v);
    // The tolerance lets a computed 3.000000001 still pass as 3.
    if (v - whole < 1e-8) return String(std::to_string(int64_t(whole)).c_str());
    // From a distance of 10 on, rounding is accepted: ticks at 0, 12.5 and 25 read 0, 13 and 25.
    // The first tick has no predecessor to measure the distance from.
    if (i > 0 && v - scale.value(i - 1) >= 10.0) {
        const double rounded = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
        return String(std::to_string(int64_t(rounded)).c_str());
    }
    return String();
}

// Finds where a ray from the middle of a bw by bh box in the direction (dx, dy) leaves the box,
// with its corners cut off, in coordinates from the box's own origin. Directions along an axis are
// answered first because the general path divides by dx and dy.
TachoPoint tachoLabelBoxPoint(double bw, double bh, double dx, double dy) {
    const double hx = truncated(bw / 2);
    const double hy = truncated(bh / 2);
    if (dx == 0) return TachoPoint{hx, dy > 0 ? bh : 0};
    if (dy == 0) return TachoPoint{dx > 0 ? bw : 0, hy};
    // Tries the edges above and below first, then the side edges if that point falls outside the
    // width. In a 40 by 20 box the direction (4, 1) first gives ex = 40, then ex = 20 and ey = 5,
    // so the point is (40, 15).
    double t = hy / std::fabs(dy);
    double ex = dx * t;
    double ey = dy * t;
    if (hx + ex < 0 || hx + ex > bw) {
        t = hx / std::fabs(dx);
        ex = dx * t;
        ey = dy * t;
    }
    const double ax = std::max(0.0, bw / 2 - 5);
    const double ay = std::max(0.0, bh / 2 - 5);
    if (std::fabs(ex) > ax && std::fabs(ey) > ay) {
        // Pulls the point onto a diagonal that cuts 5 units off the corner. For the direction (2,
        // 1) in a 40 by 20 box, (20, 10) exceeds ax = 15 and ay = 5 by 5 each, so s is 0.5 and the
        // offset becomes (17.5, 7.5). Both excesses are positive here, so the divisor is not zero.
        const double s = 5 / ((std::fabs(ex) - ax) + (std::fabs(ey) - ay));
        const double nx = ax + s * (std::fabs(ex) - ax);
        const double ny = ay + s * (std::fabs(ey) - ay);
        ex = std::copysign(nx, ex);
        ey = std::copysign(ny, ey);
    }
    return TachoPoint{hx + ex, hy + ey};
}

}  // namespace vorn
