/*
 * Turns the laps of a log into two rows of labelled boxes, and answers where a box is drawn, which
 * one lies under a point and which label fits. buildStripRows maps laps and segments through a
 * RulerScale and stores the resulting columns in the items, so itemBox and stripItemAt need that
 * same scale, and a changed view or width needs the rows built again.
 */
#include "logdata/view/SegmentItems.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace yev {

vorn::String shortLabel(const vorn::String& label) {
    vorn::String text = label;
    text.Trim(true).Trim(false);
    if (text.empty()) return text;
    const std::wstring chars = text.ToStdWstring();
    const auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    // Starting past the first character keeps a leading digit from being copied twice: "12" gives
    // "1" and then "2".
    std::size_t i = 1;
    while (i < chars.size() && !digit(chars[i])) ++i;
    std::size_t end = i;
    while (end < chars.size() && digit(chars[end])) ++end;
    return vorn::String(chars.substr(0, 1) + chars.substr(std::min(i, chars.size()), end - std::min(i, chars.size())));
}

namespace {

bool overlaps(const RangeVariant& a, const RangeVariant& b) {
    if (a.isEmpty() || b.isEmpty() || a.kind() != b.kind()) return false;
    return !(b.end() < a.start()) && !(a.end() < b.start());
}

StripItem item(const RangeVariant& range, const vorn::String& label, int32_t lap, int32_t corner,
               const RulerScale& scale) {
    StripItem it;
    it.range = range;
    // Ends outside the visible range come back as -1 or the plot's right edge, not as their true
    // columns; itemBox clips the -1 to the left margin.
    it.x0 = scale.xOf(range.start());
    it.x1 = scale.xOf(range.end());
    it.label = label;
    it.shortLabel = shortLabel(label);
    it.lap = lap;
    it.cornerKind = corner;
    return it;
}

void segmentItem(StripRows& rows, const AxisValue& a, const AxisValue& b, const SegmentDefinition& seg,
                 const RulerScale& scale) {
    rows.segments.push_back(item(RangeVariant(a, b), seg.name, -1, seg.cornerKind, scale));
}

}  // namespace

StripRows buildStripRows(const StripSources& src, const RulerScale& scale) {
    StripRows rows;
    if (scale.plotWidth() < 1 || !src.laps || scale.visibleRange.isEmpty()) return rows;
    const bool timeView = scale.visibleRange.time() != nullptr;
    // An empty std::function throws when called, so a distance view without the mapping gets no
    // rows.
    if (!timeView && !src.distanceAt) return rows;
    const std::vector<SegmentDefinition>& segs = src.segments;

    for (std::size_t k = 0; k < src.laps->size(); ++k) {
        const LogDataLap& lap = (*src.laps)[k];
        const int32_t lapIndex = int32_t(k);
        const vorn::String name = src.lapName ? src.lapName(lapIndex) : vorn::String();
        if (timeView) {
            const RangeVariant range{AxisValue(lap.start), AxisValue(lap.end)};
            if (!overlaps(range, scale.visibleRange)) continue;
            rows.laps.push_back(item(range, name, lapIndex, 0, scale));
            // splits[i] is paired with segs[i], so differing counts leave the lap without segment
            // items; its lap item is already in.
            if (!src.withSegments || lap.splits.empty() || lap.splits.size() != segs.size()) continue;
            TimeValue prev = lap.splits[0];
            std::size_t current = 0;
            for (std::size_t i = 1; i < lap.splits.size(); ++i) {
                if (!(prev < lap.end)) continue;
                if (lap.end < lap.splits[i]) break;
                // Each split closes the segment before it: splits 10, 20 and 35 in a lap ending at
                // 30 give 10 to 20 here and, after the break, 20 to 30 below the loop.
                segmentItem(rows, AxisValue(prev), AxisValue(lap.splits[i]), segs[current], scale);
                prev = lap.splits[i];
                current = i;
            }
            segmentItem(rows, AxisValue(prev), AxisValue(lap.end), segs[current], scale);
        } else {
            const double startDistance = src.distanceAt(lap.start);
            const double endDistance = src.distanceAt(lap.end);
            const RangeVariant range{AxisValue(startDistance), AxisValue(endDistance)};
            if (!overlaps(range, scale.visibleRange)) continue;
            rows.laps.push_back(item(range, name, lapIndex, 0, scale));
            if (!src.withSegments || segs.empty()) continue;
            double prev = startDistance + segs[0].startDistance;
            std::size_t current = 0;
            for (std::size_t i = 1; i < segs.size(); ++i) {
                const double d = startDistance + segs[i].startDistance;
                // Stopping at the first start past the lap's end relies on the segments being in
                // ascending order; the one still open is closed at the lap's end.
                if (d > endDistance) break;
                segmentItem(rows, AxisValue(prev), AxisValue(d), segs[current], scale);
                prev = d;
                current = i;
            }
            segmentItem(rows, AxisValue(prev), AxisValue(endDistance), segs[current], scale);
        }
    }
    return rows;
}

StripRowGeometry stripRow(int32_t row, bool bothRows, int32_t h) {
    if (!bothRows) return {0, h};
    if (row == 0) return {0, h / 2 + 1};
    return {h / 2, h - h / 2};
}

StripBox itemBox(const StripItem& item, const StripRowGeometry& row, const RulerScale& scale) {
    const int32_t left = std::max(item.x0, scale.leftMargin);
    const int32_t right = std::min(item.x1, scale.clientWidth - scale.rightMargin);
    return StripBox{left, row.top + 1, right - left, row.height - 2};
}

int32_t stripRowAt(int32_t y, int32_t h, bool lapRow, bool segmentRow) {
    if (y < 0 || y > h) return -1;
    if (lapRow) {
        const int32_t split = segmentRow ? h / 2 : h;
        return y < split ? 0 : 1;
    }
    return segmentRow ? 1 : -1;
}

int32_t stripItemAt(const std::vector<StripItem>& items, int32_t x, const RulerScale& scale) {
    if (x < scale.leftMargin || x >= scale.clientWidth - scale.rightMargin) return -1;
    // Half-open boxes give a column where two items meet to the later one alone.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].x0 <= x && x < items[i].x1) return int32_t(i);
    return -1;
}

int32_t labelChoice(int32_t labelWidth, int32_t shortWidth, int32_t boxWidth) {
    // Both tests leave room around the text, but a label 30 wide needs a box of 35 here, a short
    // label of 30 only 34 below.
    if (labelWidth + 4 < boxWidth) return 0;
    if (boxWidth >= shortWidth + 4) return 1;
    return -1;
}

}  // namespace yev
