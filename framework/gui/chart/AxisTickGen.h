#pragma once
// Tick marks of one axis: round steps for a value range on an axis of a
// given pixel length, major and minor ticks, labels far enough apart to be
// read, the number of decimals, time labels (h, m:ss) and logarithmic
// decades. Text is measured through AxisTickGenMetrics, so a chart can
// measure in the font its renderer holds.
#include "framework/core/String.h"

#include <wx/font.h>
#include <wx/gdicmn.h>

#include <cstdint>
#include <memory>
#include <string>

class wxDC;

namespace vorn::gui::wx {

class ChartRenderer;

struct LogScale {
    LogScale() : LogScale(1, 10) {}
    LogScale(double lo, double hi);
    double logMin = 0;
    double logRange = 1;
    double min = 1;
    double max = 10;
};

struct AxisRange {
    bool useCustomRange = false;
    bool logarithmic = false;
    double min = 0;
    double max = 0;
    double customMin = 0;
    double customMax = 0;
    int32_t rangeKind = 1;
    LogScale logScale;

    double activeMin() const { return useCustomRange ? customMin : min; }
    double activeMax() const { return useCustomRange ? customMax : max; }
};

class AxisTickGenMetrics {
public:
    virtual ~AxisTickGenMetrics() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual wxSize textExtent(const String& text) = 0;
};

// Measures through a chart renderer that the chart binds for each call.
class ChartAxisTickGenMetrics : public AxisTickGenMetrics {
public:
    void begin() override;
    void end() override {}
    wxSize textExtent(const String& text) override;

    ChartRenderer* renderer = nullptr;
};

// Measures on a screen DC in a font. What a text measures there in a
// font is kept (for all such metrics, up to a few thousand texts), so that
// an axis drawn again, whose labels are mostly the last paint's, lays out
// only the new ones; the screen DC is made at the first text not kept.
class AxisTickGenMetricsWxFont : public AxisTickGenMetrics {
public:
    explicit AxisTickGenMetricsWxFont(const wxFont& font);
    ~AxisTickGenMetricsWxFont() override;
    void begin() override;
    void end() override;
    wxSize textExtent(const String& text) override;

    // The extent of text on the screen in font, measured once.
    static wxSize screenExtent(const wxFont& font, const String& text);
    // How many texts were measured on a screen DC so far (every font).
    static uint64_t measuredCount();

private:
    wxFont m_font;
    std::wstring m_fontKey;
    bool m_batch = false;
    std::unique_ptr<wxDC> m_dc;
};

struct AxisTick {
    int index = 0;
    bool minor = false;
    bool labelled = false;
    int position = 0;
};

class AxisTickGen {
public:
    AxisTickGen();
    AxisTickGen(unsigned pixelLength, const wxFont& font, double min, double max);

    void setup(unsigned pixelLength, std::shared_ptr<AxisTickGenMetrics> metrics, bool timeLabels, bool horizontal,
               bool logarithmic, double min, double max);
    void setup(unsigned pixelLength, const wxFont& font, bool timeLabels, bool horizontal, bool logarithmic,
               double min, double max);
    void recompute();

    void restart() {
        index = 0;
        labelEnd = 0;
    }
    bool next(bool& minor, bool& labelled, int& position);
    AxisTick tick(int i) const;
    double valueOf(int i) const;
    int positionOf(int i) const;
    bool isMinor(int i) const;
    bool isLabelled(int i) const;
    bool isMidTick(int i) const;
    int zeroPosition() const;
    // Whether the generator has any tick to report.
    bool hasTicks() const { return lastIndex >= 0; }

    void formatValue(double value, String& text) const;
    void label(int i, String& text) const { formatValue(valueOf(i), text); }
    void currentLabel(String& text) const { label(index - 1, text); }
    void longestLabel(String& text) const;
    // Rulers: the label of the tick last returned, or empty when it would
    // touch the previous label; extent is its length along the axis.
    void currentLabelIfFits(int& extent, String& text);

    // The nice step for x: r * 10^p with r in 1, 2, 5, 10, and the number of
    // intervals it splits into.
    static double niceDecimalStep(double x, int& subdivisions);
    double niceTimeStep(double x, int& subdivisions) const;
    // The steps of recompute after the ticks are placed: the number of
    // decimals, then the label stride.
    void chooseDecimals();
    void chooseLabelStride();
    // Digits after the point that v needs (up to 15).
    static int decimalPlaces(double v);

    double min = 0;
    double max = 1;
    double step = 1;
    double first = 0;
    double range = 1;
    double majorStep = 0;
    int labelEvery = 1;
    unsigned pixelLength = 1;
    int index = 0;
    // Ticks are numbered 0 to lastIndex; -1 when there are none.
    int lastIndex = 0;
    int lastPosition = 0;
    int labelEnd = 0;
    int subdivisions = 0;
    int majorCount = 0;
    int firstMajor = 0;
    double logMin = 0;
    double logMax = 0;
    int decimals = 0;
    bool timeLabels = false;
    bool horizontal = true;
    bool rotatedLabels = false;
    bool fixedDecimals = false;
    wxFont font;
    std::shared_ptr<AxisTickGenMetrics> metrics;
    int minSpacing = 0;
    int minSpacingTime = 0;
    bool logarithmic = false;
    LogScale logScale;
    String scratch;

private:
    int minimumSpacing() const;
    void linearTicks();
    bool logarithmicTicks();
    int extentAlong(const wxSize& size) const { return (horizontal != rotatedLabels) ? size.x : size.y; }
    void clearTicks();
};

// The evenly spaced ticks of a gauge scale. The ends are rounded to three
// significant digits; a count above 1 fixes the number of ticks, otherwise
// the step is the smallest of 1, 2 or 5 times a power of ten (from 1e-6,
// over at most 100 decades) that keeps the ticks at least
// minimumTickSpacing pixels apart between firstPixel and lastPixel.
struct ScaleStep {
    double step = 1;
    double start = 0;
    double end = 0;
    double minimumTickSpacing = 0;
    double firstPixel = 0;
    double lastPixel = 0;
    int count = 0;
};

ScaleStep computeScaleStep(double minimum, double maximum, int count, double minimumTickSpacing, double firstPixel,
                           double lastPixel);

}  // namespace vorn::gui::wx
