#pragma once
// The round gauge's arithmetic, without windows: its 48 style settings with
// their keys, labels and defaults, the effective value range, the tick scale,
// the measures of the dial in a bitmap of a given size, the angle of a value,
// the decimals of the tick labels, the text of a value and the placing of a
// tick label beside its tick. The drawing itself is TachoRenderer's.

#include "ecu/definition/Var.h"
#include "framework/core/SmartColour.h"
#include "framework/core/SmartGradient.h"
#include "framework/core/String.h"

#include <variant>
#include <vector>

namespace vorncom {
class MetaObject;
class ICalibration;
}  // namespace vorncom

namespace vorn {

// Lengths are fractions of the gauge box or of its radius, angles degrees
// from straight down, clockwise on screen.
struct TachoStyle {
    bool centerXView = true;
    bool centerYView = true;
    double centerX = 0.5;
    double centerY = 0.5;
    double armLength = 0.9;
    double startAngle = 45.0;
    double endAngle = 315.0;
    double tickRadius = 0.95;
    double tickRadiusMinor = 0.9;
    double tickRadiusMajor = 0.85;
    double tholdRadiusInner = 0.85;
    double tholdRadiusOuter = 0.95;
    double bezelWidthOuter = 0.0;
    double bezelWidthInner = 0.0;
    int majorTicks = 11;
    int minorTicks = 10;
    double fontSize = 18.0;
    // -1 follows fontSize.
    double innerFontSize = -1.0;
    double valueFontSize = -1.0;
    double labelX = 0.5;
    double labelY = 0.35;
    double scaleX = 1.0;
    double scaleY = 1.0;
    bool showValue = true;
    double valueX = 0.5;
    double valueY = 0.8;
    // -1 chooses the decimals.
    int tickDecimalPlaces = -1;
    int valueDecimalPlaces = -1;
    double labelOpacity = 0.8;
    double innerLabelOpacity = 0.7;
    double tickOpacity = 0.8;
    double armatureOpacity = 1.0;
    double armatureGlowOpacity = 0.4;
    double glossOpacity = 0.0;
    double valueOpacity = 0.8;
    SmartColour backgroundColour;
    SmartColour armatureColour;
    SmartColour armatureGlowColour;
    SmartColour labelColour;
    SmartColour innerLabelColour;
    SmartColour tickColour;
    SmartColour glossColour;
    SmartColour valueColour;
    SmartGradient faceGradient;
    SmartGradient armBaseBevelGradient;
    SmartGradient armBaseGradient;
    SmartGradient bezelGradient;
    SmartGradient bezelInnerGradient;

    // The colours and gradients follow the tacho entries of the user
    // settings ("Preferences/TachoBackground" and the others).
    TachoStyle();
    TachoStyle(const TachoStyle& other);
    TachoStyle& operator=(const TachoStyle& other);
    // Every setting back to its default, the colours to their preferences.
    void reset();
};

using TachoStyleMember = std::variant<bool TachoStyle::*, int TachoStyle::*, double TachoStyle::*,
                                      SmartColour TachoStyle::*, SmartGradient TachoStyle::*>;

struct TachoStyleField {
    const char* key;
    const char* label;
    const char* help;
    TachoStyleMember member;
};

// The 48 settings in slot order.
const std::vector<TachoStyleField>& tachoStyleFields();
const TachoStyleField* findTachoStyleField(const String& key);

// The value as a double: a double as it is, a float widened, other types as
// 64-bit integers, signed when the type is.
double tachoVarToDouble(const vorncom::Var& value);

struct TachoRange {
    vorncom::Var minimum;
    vorncom::Var maximum;
};

// Both overrides set, or no data source: the overrides, unless both are
// zero and a source exists (then the source's range); otherwise the
// source's range with each set override replacing its end.
TachoRange effectiveTachoRange(const vorncom::Var& minimumOverride, const vorncom::Var& maximumOverride,
                               bool hasSource, const vorncom::Var& sourceMinimum, const vorncom::Var& sourceMaximum);

// A scale of ticks between two values, rounded to 3 significant digits. A
// requested count of 2 or more spaces that many evenly; else the step is the
// first 1, 2 or 5 times a power of ten (from 1e-6) above the span's share of
// one unit step of the start..end room.
struct TickScale {
    double step = 0;
    double first = 0;
    double last = 0;
    double unitStep = 0;
    double start = 0;
    double end = 0;
    int count = 0;

    TickScale() = default;
    TickScale(double first, double last, int requestedCount, double unitStep, double start, double end);
    double value(int i) const { return first + i * step; }
};

// The dial's measures in a bitmap, in pixels and radians (y down).
struct TachoMetrics {
    double startAngle = 0;
    double endAngle = 0;
    double sweep = 0;
    double minimum = 0;
    double maximum = 0;
    int width = 0;
    int height = 0;
    double offsetX = 0;
    double offsetY = 0;
    double centerX = 0;
    double centerY = 0;
    double radius = 0;
    double tickOuterRadius = 0;
    double majorTickInnerRadius = 0;
    double minorTickInnerRadius = 0;
    int majorTickCount = 0;
    double labelRadius = 0;
    double majorAngleStep = 0;
    TickScale scale;
    int labelDecimals = 0;
};

// What the measures read besides the style: the effective range, the display
// multiplier and the bound object (may be null).
struct TachoSource {
    TachoRange range;
    double multiplier = 1.0;
    const vorncom::MetaObject* object = nullptr;
    vorncom::ICalibration* calibration = nullptr;
};

TachoMetrics computeTachoMetrics(const TachoStyle& style, const TachoSource& source, int bitmapWidth,
                                 int bitmapHeight);

// "tick_decimal_places" when 0 or more, or when there is no object; else the
// object's decimals, limited to what the scale's values need.
int tachoLabelDecimals(int tickDecimalPlaces, const vorncom::MetaObject* object, vorncom::ICalibration* calibration,
                       const TickScale& scale);

// The angle of a value in radians, clamped into the range. A range whose
// span is 0 or not finite puts every value at the start angle.
double tachoValueAngle(const TachoStyle& style, double value, double minimum, double maximum);
// The angle of a band end: not clamped; the start angle for an unusable span.
double tachoBandAngle(const TachoMetrics& metrics, double value);

// An object that is not real-valued shows whole numbers; values that are no
// finite number show "NaN", "-∞" or "∞"; with an object and decimals below
// 0 the object's own text; else integers in decimal, floating values with the
// decimals, or below 0 with up to 10 and no trailing zeros.
String formatValueText(const vorncom::Var& value, int decimals, const vorncom::MetaObject* object = nullptr,
                       vorncom::ICalibration* calibration = nullptr);

// The label of a whole-number tick scale's value i: the integer text when the
// value is whole, else nothing unless it lies 10 or more above the previous
// value (then its rounded integer text).
String tachoIntegerTickLabel(const TickScale& scale, int i);

struct TachoPoint {
    double x = 0;
    double y = 0;
};

// The point of a box's edge, seen from its centre in direction (dx, dy),
// corners cut at 45 degrees by 5 pixels; relative to the box's top left.
TachoPoint tachoLabelBoxPoint(double boxWidth, double boxHeight, double dx, double dy);

}  // namespace vorn
