/*
 * Turns a value range and an axis length in pixels into numbered ticks with values, positions and
 * labels. setup stores the inputs and recompute works from them in a fixed order: the ticks are
 * placed on a linear or logarithmic scale, then the decimals are chosen, then the label stride,
 * which formats and measures labels and so needs both earlier results. Readers then walk the ticks
 * with next or ask for one by number. Screen text sizes are kept in one store shared by the
 * font-based metrics. computeScaleStep stands apart and shares no state with the generator.
 */
#include "framework/gui/chart/AxisTickGen.h"

#include "framework/core/Exception.h"
#include "framework/gui/chart/ChartRenderer.h"
#include "framework/services/text/TextConversions.h"

#include <wx/dcscreen.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vorn::gui::wx {

// Both ends must be above zero for the logarithms to be finite; logarithmicTicks checks this
// before it builds one. For 1 to 1000 logMin is 0 and logRange is 3.
LogScale::LogScale(double lo, double hi) : min(lo), max(hi) {
    logMin = std::log10(lo);
    logRange = std::log10(hi) - logMin;
}

// ---------------------------------------------------------------- metrics

void ChartAxisTickGenMetrics::begin() {
    if (!renderer) throw InternalException("ChartAxisTickGenMetrics: Invalid renderer pointer");
}

wxSize ChartAxisTickGenMetrics::textExtent(const String& text) {
    if (!renderer) throw InternalException("ChartAxisTickGenMetrics: Invalid renderer pointer");
    return renderer->textExtent(text);
}

namespace {

// Screen extents by font (its native description) and text. Bounded: past
// the limit it starts again, so that a view whose labels never repeat
// (a scrolled time axis) does not grow it.
class ScreenExtents {
public:
    static ScreenExtents& instance() {
        static ScreenExtents extents;
        return extents;
    }
    // Fonts that are not valid share one key, since measuring with them leaves the DC's own font
    // in place.
    static std::wstring fontKey(const wxFont& font) {
        return font.IsOk() ? font.GetNativeFontInfoDesc().ToStdWstring() : std::wstring();
    }
    // measure(text) runs only for a text not kept.
    template <class Measure>
    wxSize get(const std::wstring& font, const String& text, Measure&& measure) {
        // The null character marks where the font description ends, so that its tail cannot run
        // together with the start of the text and match another pair.
        std::wstring key = font;
        key.push_back(L'\0');
        key.append(text.wc_str(), text.length());
        {
            // The lock is held for the lookup and again for the insertion, but not while
            // measuring. Two threads may therefore measure the same text at once; emplace then
            // keeps the entry that came first.
            std::lock_guard<std::mutex> hold(m_lock);
            const auto at = m_extents.find(key);
            if (at != m_extents.end()) return at->second;
        }
        const wxSize extent = measure();
        std::lock_guard<std::mutex> hold(m_lock);
        // Counts measurements, not entries, so it keeps rising when the store is cleared.
        ++m_measured;
        if (m_extents.size() >= kLimit) m_extents.clear();
        m_extents.emplace(std::move(key), extent);
        return extent;
    }
    uint64_t measured() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_measured;
    }

private:
    static constexpr std::size_t kLimit = 4096;
    std::mutex m_lock;
    std::unordered_map<std::wstring, wxSize> m_extents;
    uint64_t m_measured = 0;
};

wxSize measureOnScreen(const wxFont& font, const String& text) {
    wxScreenDC dc;
    if (font.IsOk()) dc.SetFont(font);
    return dc.GetTextExtent(text);
}

}  // namespace

AxisTickGenMetricsWxFont::AxisTickGenMetricsWxFont(const wxFont& font)
    : m_font(font), m_fontKey(ScreenExtents::fontKey(font)) {}
AxisTickGenMetricsWxFont::~AxisTickGenMetricsWxFont() = default;

void AxisTickGenMetricsWxFont::begin() { m_batch = true; }

void AxisTickGenMetricsWxFont::end() {
    m_batch = false;
    m_dc.reset();
}

wxSize AxisTickGenMetricsWxFont::textExtent(const String& text) {
    return ScreenExtents::instance().get(m_fontKey, text, [&] {
        // Measuring outside begin/end still answers.
        if (!m_batch) return measureOnScreen(m_font, text);
        if (!m_dc) {
            m_dc = std::make_unique<wxScreenDC>();
            if (m_font.IsOk()) m_dc->SetFont(m_font);
        }
        return m_dc->GetTextExtent(text);
    });
}

wxSize AxisTickGenMetricsWxFont::screenExtent(const wxFont& font, const String& text) {
    return ScreenExtents::instance().get(ScreenExtents::fontKey(font), text,
                                         [&] { return measureOnScreen(font, text); });
}

uint64_t AxisTickGenMetricsWxFont::measuredCount() { return ScreenExtents::instance().measured(); }

namespace {

// Calls end() also when measuring throws.
class MetricsBatch {
public:
    // If begin throws, the object was never constructed and end is not called. Once begin has
    // returned, end runs however the scope is left.
    explicit MetricsBatch(AxisTickGenMetrics& metrics) : m_metrics(metrics) { m_metrics.begin(); }
    ~MetricsBatch() { m_metrics.end(); }
    MetricsBatch(const MetricsBatch&) = delete;
    MetricsBatch& operator=(const MetricsBatch&) = delete;

private:
    AxisTickGenMetrics& m_metrics;
};

double roundHalfAway(double v) { return std::round(v); }

// |x| as a * 10^p with 1 <= a <= 10 (1 when x is 0).
void decompose(double x, double& a, int& p) {
    // For 37 this gives a = 3.7 and p = 1, for 0.04 a = 4 and p = -2. x must be finite, because an
    // infinity stays above 10 however often it is divided.
    a = std::fabs(x);
    if (a == 0) a = 1;
    p = 0;
    while (a > 10) {
        a /= 10;
        ++p;
    }
    while (a < 1) {
        a *= 10;
        --p;
    }
}

}  // namespace

// -------------------------------------------------------------- generator

AxisTickGen::AxisTickGen() { recompute(); }

AxisTickGen::AxisTickGen(unsigned length, const wxFont& f, double lo, double hi)
    : min(lo), max(hi), pixelLength(length), horizontal(false), font(f),
      metrics(std::make_shared<AxisTickGenMetricsWxFont>(f)) {
    recompute();
}

void AxisTickGen::setup(unsigned length, std::shared_ptr<AxisTickGenMetrics> m, bool time, bool horiz, bool log,
                        double lo, double hi) {
    pixelLength = length;
    metrics = std::move(m);
    timeLabels = time;
    horizontal = horiz;
    logarithmic = log;
    min = lo;
    max = hi;
    // With no pixels the ticks are not placed again, and the tick state stays that of the last
    // recompute.
    if (pixelLength != 0) recompute();
}

void AxisTickGen::setup(unsigned length, const wxFont& f, bool time, bool horiz, bool log, double lo, double hi) {
    // The font is kept besides the metrics because minimumSpacing measures its sample text in it,
    // not through the metrics.
    font = f;
    setup(length, std::make_shared<AxisTickGenMetricsWxFont>(f), time, horiz, log, lo, hi);
}

void AxisTickGen::clearTicks() {
    // With index at 0 and lastIndex at -1, next returns false at once.
    lastIndex = -1;
    majorCount = 0;
    labelEvery = 1;
}

void AxisTickGen::recompute() {
    index = 0;
    labelEnd = 0;
    lastIndex = 0;
    range = max - min;
    // A NaN or infinite end would make the step search loop or the tick
    // count overflow: no ticks then, as for an empty range.
    if (!(range > 0) || !std::isfinite(range)) {
        clearTicks();
        return;
    }
    if (logarithmic) {
        if (!logarithmicTicks()) {
            clearTicks();
            return;
        }
    } else {
        linearTicks();
        if (lastIndex < 0) return;
    }
    chooseDecimals();
    chooseLabelStride();
}

int AxisTickGen::minimumSpacing() const {
    const int configured = timeLabels ? minSpacingTime : minSpacing;
    // A configured spacing other than 0 wins. Otherwise it follows the width of two digits: if
    // that is 14 pixels, plain labels get 56 and the longer time labels 84, and small fonts still
    // get 40.
    if (configured != 0) return configured;
    const int w = AxisTickGenMetricsWxFont::screenExtent(font, String("00")).x;
    return std::max(40, (timeLabels ? 6 : 4) * w);
}

double AxisTickGen::niceDecimalStep(double x, int& subdivisions) {
    double a;
    int p;
    decompose(x, a, p);
    double r;
    // The factor is rounded up, so the step is not smaller than x and the ticks are not closer
    // than asked. 37 is 3.7 * 10, which gives 50 split into 5 parts of 10. An x of 0 gives 1.
    if (a > 5) {
        r = 10;
        subdivisions = 10;
    } else if (a > 2) {
        r = 5;
        subdivisions = 5;
    } else if (a > 1) {
        r = 2;
        subdivisions = 2;
    } else {
        r = 1;
        subdivisions = 1;
    }
    const double s = r * std::pow(10.0, p);
    return x < 0 ? -s : s;
}

double AxisTickGen::niceTimeStep(double x, int& subdivisions) const {
    // From 600 seconds on, in range or start, the factors are ones that divide well into minutes:
    // 400 becomes 600 in 6 parts of 100, and 45 becomes 60. Shorter scales near zero use the
    // decimal steps.
    if (std::max(range, min) < 600) return niceDecimalStep(x, subdivisions);
    double a;
    int p;
    decompose(x, a, p);
    double r;
    if (a > 9) {
        r = 10;
        subdivisions = 10;
    } else if (a > 6) {
        r = 9;
        subdivisions = 3;
    } else if (a > 3) {
        r = 6;
        subdivisions = 6;
    } else if (a > 1.5) {
        r = 3;
        subdivisions = 3;
    } else {
        r = 1.5;
        subdivisions = 1;
    }
    const double s = r * std::pow(10.0, p);
    return x < 0 ? -s : s;
}

void AxisTickGen::linearTicks() {
    const int spacing = std::max(1, minimumSpacing());
    // At least one interval keeps the division below defined on a very short axis. For 0 to 100 on
    // 400 pixels with a spacing of 56, n is 7, the raw step 14.3 and the nice one 20, split in 2.
    const int n = std::clamp(int(pixelLength / unsigned(spacing)), 1, 100);
    majorStep = range / n;
    int count = 0;
    majorStep = timeLabels ? niceTimeStep(majorStep, count) : niceDecimalStep(majorStep, count);
    subdivisions = count == 0 ? 1 : count;
    if (!(majorStep > 0) || !std::isfinite(majorStep)) {
        clearTicks();
        return;
    }
    majorCount = int(range / majorStep);
    step = majorStep / subdivisions;
    // The last tick may lie beyond max: for 0 to 100 with a step of 10 lastIndex is 11, which is
    // the value 110. Loops over labels therefore stop at lastIndex - 1, and drawing code has to
    // drop positions past the end.
    lastIndex = int(std::ceil(range / step)) + 1;
    // r is how far min lies above the multiple of majorStep below it.
    double r = min - std::floor(min / majorStep) * majorStep;
    // Rounding may leave a hair's breadth below a multiple.
    if (r < majorStep * 1e-9 || r > majorStep * (1 - 1e-9)) r = 0;
    if (r == 0) {
        firstMajor = 0;
        first = min;
    } else {
        // t counts the minor steps that fit between min and the first major tick. With min 3,
        // majorStep 20 and step 10, r is 3 and t is 1: tick 0 is the minor one at 10 and tick 1
        // the major one at 20.
        const double t = std::floor((majorStep - r) / step);
        firstMajor = int(t);
        first = min - r + majorStep - t * step;
    }
}

bool AxisTickGen::logarithmicTicks() {
    // Logarithms of non-positive ends are not numbers.
    if (!(min > 0) || !(max > 0)) return false;
    subdivisions = 10;
    logScale = LogScale(std::min(min, max), std::max(min, max));
    logMin = std::log10(min);
    logMax = std::log10(max);
    first = std::ceil(logMin);
    step = 1;
    double decades = std::trunc(std::floor(logMax) - std::ceil(logMin));
    if (decades > 100 || decades < 0) decades = 100;
    majorCount = int(decades);
    firstMajor = 10;
    // Ticks start one decade below first and run past the last whole decade, so that the partial
    // decades at both ends are covered. For 5 to 5000 first is 1 and majorCount 2: tick 10 is the
    // value 10, tick 30 is 1000, and tick 0 lies before the axis with a negative position.
    lastIndex = 10 * (majorCount + 2) + 1;
    return true;
}

bool AxisTickGen::next(bool& minor, bool& labelled, int& position) {
    if (index > lastIndex) return false;
    const AxisTick t = tick(index);
    minor = t.minor;
    labelled = t.labelled;
    position = t.position;
    // Kept for currentLabelIfFits. As index moves on here, currentLabel looks at index - 1.
    lastPosition = position;
    ++index;
    return true;
}

AxisTick AxisTickGen::tick(int i) const {
    AxisTick t;
    t.index = i;
    t.minor = isMinor(i);
    t.labelled = isLabelled(i);
    t.position = positionOf(i);
    return t;
}

double AxisTickGen::valueOf(int i) const {
    if (logarithmic) {
        const int k = i - firstMajor;
        // Division that rounds down also for negative k, so that m stays within 0 to 9. For k = -3
        // the decade is -1 and m is 7.
        const int decadeStep = k >= 0 ? k / 10 : -((-k + 9) / 10);
        const int m = k - decadeStep * 10;
        // Decades start at the first whole power of ten in the range.
        const double c = std::pow(10.0, first + decadeStep);
        return m == 0 ? c : c + (10 * c - c) * m / 10;
    }
    const double v = i * step + first;
    // A sum that should be zero is shown as 0, not as 1e-17.
    return std::fabs(v) < std::fabs(step) * 1e-9 ? 0.0 : v;
}

int AxisTickGen::positionOf(int i) const {
    if (logarithmic) {
        if (logScale.logRange == 0) return 0;
        return int((std::log10(valueOf(i)) - logScale.logMin) / logScale.logRange * pixelLength);
    }
    if (range == 0) return 0;
    // Pixels from the low end of the axis, cut to a whole number; a vertical axis is turned over
    // by the caller. With min 3, first 10 and a range of 100 on 400 pixels, tick 0 is at 28.
    return int(((i * step) + (first - min)) / range * pixelLength);
}

bool AxisTickGen::isMinor(int i) const {
    // Needed before the remainder, which is also 0 for logarithmic tick 0, a full decade before
    // firstMajor.
    if (i < firstMajor) return true;
    if (subdivisions == 0) return false;
    return (i - firstMajor) % subdivisions != 0;
}

bool AxisTickGen::isLabelled(int i) const {
    if (isMinor(i)) return false;
    const int major = subdivisions == 0 ? i - firstMajor : (i - firstMajor) / subdivisions;
    return labelEvery <= 1 || major % labelEvery == 0;
}

bool AxisTickGen::isMidTick(int i) const {
    if ((subdivisions & 1) != 0 || subdivisions < 3) return false;
    if (!isMinor(i)) return false;
    // Adding subdivisions keeps the remainder from going negative for ticks before firstMajor.
    // With 10 subdivisions and firstMajor 7, tick 2 gives 5 and is a middle tick.
    return (subdivisions + i - firstMajor) % subdivisions == subdivisions / 2;
}

int AxisTickGen::zeroPosition() const {
    if (logarithmic) return -1;
    if (pixelLength == 0) return 0;
    // For -50 to 150 on 400 pixels this is 100. It is negative when min is above zero, so callers
    // must check that it lies on the axis.
    return int(-min / (range / pixelLength));
}

int AxisTickGen::decimalPlaces(double v) {
    if (v == 0) return 0;
    // Works on the distance to the nearest whole number: 2.25 leaves 0.25, then 2.5, then 25,
    // hence two places. Differences up to 1e-7 count as rounding noise.
    double f = std::fabs(v - roundHalfAway(v));
    if (f <= 1e-7) return 0;
    int count = 0;
    while (std::fabs(f - std::trunc(f)) > 1e-7 && count < 15) {
        f *= 10;
        ++count;
    }
    return count;
}

void AxisTickGen::chooseDecimals() {
    if (fixedDecimals && !timeLabels) {
        int best = 9999, second = 9999, count = 0;
        const int stride = std::max(1, subdivisions);
        for (int i = firstMajor; i <= lastIndex - 1; i += stride) {
            const double v = valueOf(i);
            // Zero can be written with any number of decimals, so it is given 9999 and has no say
            // in the choice.
            const int c = v == 0 ? 9999 : decimalPlaces(v);
            if (c < best) {
                best = c;
                count = 1;
            } else if (c == best) {
                second = c;
                ++count;
            } else if (c < second) {
                second = c;
            }
        }
        // When more than two ticks share the fewest decimals, that number is used and formatValue
        // leaves ticks that need more without a label. For 0, 0.5 and so on up to 3, the values 1,
        // 2 and 3 need none, so decimals is 0 and the halves stay blank.
        if (second == 9999)
            decimals = best == 9999 ? -1 : best;
        else
            decimals = count > 2 ? second : best + 1;
        return;
    }
    // Here the decimals follow the fraction of the major step: 0.2 gives 1 and 0.05 gives 2. A
    // logarithmic axis uses the power of ten at or below its minimum when that is under 1, so
    // 0.005 gives 3.
    double a;
    if (logarithmic)
        a = logMin >= 0 ? std::pow(10.0, std::ceil(logMin)) : std::pow(10.0, std::floor(logMin));
    else
        a = majorStep - std::trunc(majorStep);
    decimals = 0;
    if (a != 0 && std::fabs(a) < 1) {
        const double e = std::floor(std::log10(std::fabs(a)));
        decimals = e < 0 ? int(-e) : 1;
    }
}

void AxisTickGen::chooseLabelStride() {
    labelEvery = 1;
    if (!metrics) return;
    MetricsBatch batch(*metrics);
    const int stride = std::max(1, subdivisions);
    String text;
    // Whether labelling each n-th major tick leaves 5 pixels between one label's end and the next
    // one's start. With ticks 40 pixels apart and labels 60 long, n = 1 fails and n = 2 leaves 20.
    // The search ends because a large enough n leaves a single label.
    auto fits = [&](int n) {
        int i = firstMajor;
        if (i > lastIndex - 1) return true;
        label(i, text);
        int end = positionOf(i) + extentAlong(metrics->textExtent(text));
        for (;;) {
            i += n * stride;
            if (i > lastIndex - 1) return true;
            const int start = positionOf(i);
            if (start - end < 5) return false;
            label(i, text);
            end = start + extentAlong(metrics->textExtent(text));
        }
    };
    int n = 1;
    while (!fits(n)) ++n;
    labelEvery = n;
}

void AxisTickGen::formatValue(double v, String& text) const {
    // Values are seconds: 125 gives 2:05 and 3725 gives 1h02:05, where the minutes are padded
    // because hours stand before them.
    if (timeLabels) {
        text.clear();
        const int places = std::max(0, decimals);
        bool hours = false;
        if (v > 3600) {
            const double h = std::trunc(v / 3600);
            v -= 3600 * h;
            text << formatDouble(h, 'f', 0) << "h";
            hours = true;
        }
        const double m = std::trunc(v / 60);
        const double s = v - 60 * m;
        const String minutes = formatDouble(m, 'f', 0);
        if (hours && minutes.length() < 2) text << "0";
        text << minutes << (s < 10 ? ":0" : ":") << formatDouble(s, 'f', places);
        return;
    }
    if (fixedDecimals && decimals >= 0) {
        // Ten decimals without their trailing zeros show how many places v really needs. The
        // decimal point stops the stripping, so 100 keeps its own zeros. Either a point or a comma
        // may separate the decimals, depending on the locale.
        String full = formatDouble(v, 'f', 10);
        while (full.EndsWith("0")) full.RemoveLast();
        if (full.EndsWith(".") || full.EndsWith(",")) full.RemoveLast();
        int point = full.Find('.');
        if (point == wxNOT_FOUND) point = full.Find(',');
        if (point != wxNOT_FOUND && int(full.length()) - point - 1 > decimals) {
            text.clear();
            return;
        }
        text = formatDouble(v, 'f', decimals);
        return;
    }
    text = formatDouble(v, 'g', -1);
}

void AxisTickGen::longestLabel(String& text) const {
    text.clear();
    String candidate;
    // Looks at major ticks whether or not the stride labels them, and compares by characters, not
    // by pixels.
    for (int i = 0; i <= lastIndex - 1; ++i) {
        if (isMinor(i)) continue;
        label(i, candidate);
        if (candidate.length() > text.length()) text = candidate;
    }
}

void AxisTickGen::currentLabelIfFits(int& extent, String& text) {
    currentLabel(text);
    extent = 0;
    if (!metrics) return;
    MetricsBatch batch(*metrics);
    extent = extentAlong(metrics->textExtent(text));
    // The first tick has no label before it and is taken as it is. After that a label ending at 50
    // drops a tick at 54 and lets one at 55 through; a dropped label leaves labelEnd alone.
    if (index < 2) {
        labelEnd = extent + lastPosition;
    } else if (lastPosition - 5 < labelEnd) {
        text.clear();
        extent = 0;
    } else {
        labelEnd = extent + lastPosition;
    }
}

// ---------------------------------------------------------------- gauge scale

ScaleStep computeScaleStep(double minimum, double maximum, int count, double minimumTickSpacing, double firstPixel,
                           double lastPixel) {
    ScaleStep s;
    s.minimumTickSpacing = minimumTickSpacing;
    s.firstPixel = firstPixel;
    s.lastPixel = lastPixel;
    s.start = roundToSignificantDigits(minimum, 3);
    s.end = roundToSignificantDigits(maximum, 3);
    const double range = s.end - s.start;
    if (count > 1) {
        s.count = count;
        s.step = range / (count - 1);
        return s;
    }
    // The value distance that covers minimumTickSpacing pixels. For a range of 100 on 200 pixels
    // with a spacing of 30 it is 15, so the loop stops at 20 and the count becomes 6.
    const double needed = range * minimumTickSpacing / (lastPixel - firstPixel);
    double step = needed;
    for (int decade = 0; decade < 100; ++decade) {
        // Each power of ten from the library, not by repeated multiplication,
        // whose rounding would drift and cut a tick from the count.
        const double b = std::pow(10.0, decade - 6);
        if (b > needed) {
            step = b;
            break;
        }
        if (needed < 2 * b) {
            step = 2 * b;
            break;
        }
        if (needed < 5 * b) {
            step = 5 * b;
            break;
        }
    }
    s.step = step;
    // A degenerate scale (no range, no pixels) must not make a count from
    // a NaN or an infinity.
    const double ticks = range / step + 1;
    // The upper bound is tested before the cast, as converting a double outside the range of int
    // is undefined.
    s.count = std::isfinite(ticks) && ticks >= 0 && ticks < 2147483647.0 ? static_cast<int>(ticks) : 0;
    return s;
}

}  // namespace vorn::gui::wx
