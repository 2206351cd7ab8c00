/*
 * Translates between the values stored on an STF document's items and the types the log code works
 * with: sample rates, CAN identifiers, run records and identifiers. Most encodings come as a read
 * and a write function that must stay in step, because several values can be stored in more than
 * one form and the reader tries them in a fixed order. The writers therefore delete the forms they
 * do not use, so that a stale one cannot win on the next read. The functions keep no state; they
 * work on the item passed in, and the rate functions also need the file's time base.
 */
#include "logdata/formats/StfLayout.h"

#include "ecu/session/base/StfIds.h"
#include "framework/core/Exception.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

namespace yev::stf {

namespace ids = vorncom::stf;
using vorn::String;

namespace {

// The position in this table is what VID_RATE_INDEX stores, so moving or inserting entries would
// change the rates of existing files. Index 3 is 10 ms and index 16 is 300000 ms.
constexpr std::array<int32_t, 17> kRateTableMs = {1,    2,    5,     10,    20,    50,     100,    200,   500,
                                                  1000, 2000, 5000, 10000, 30000, 60000, 120000, 300000};

// The period times the reciprocal of the base, truncated toward zero.
int64_t ticksOfPeriod(const vorn::Rational& period, const vorn::Rational& base) {
    // Widened before multiplying so that the products do not overflow. A period of 1/100 s on a
    // base of 1/1000 s gives 1000 / 100 = 10 ticks.
    const __int128 num = static_cast<__int128>(period.numerator) * base.denominator;
    const __int128 den = static_cast<__int128>(period.denominator) * base.numerator;
    if (den == 0) return 0;
    const __int128 q = num / den;
    // Checked while still 128 bits wide, since the cast below would otherwise silently yield a
    // different tick count.
    if (q > std::numeric_limits<int64_t>::max() || q < std::numeric_limits<int64_t>::min())
        throw vorn::Exception(String("stf::File::writeRate: Log rate out of range."));
    return static_cast<int64_t>(q);
}

}  // namespace

Corvane5::Item findLoggerItem(const Corvane5::Item& root) {
    if (!root) return Corvane5::Item();
    for (uint16_t tid = ids::TID_LOGGER_FIRST; tid <= ids::TID_LOGGER_LAST; ++tid) {
        // This id lies within the range of logger ids but is not accepted as a logger.
        if (tid == ids::TID_DISPLAY_GROUP) continue;
        const Corvane5::Item item = root.firstChild(tid);
        if (item && !item.isDetached()) return item;
    }
    return Corvane5::Item();
}

// The forms are tried in order: ticks, then microseconds, then the table index. A tick value that
// is present decides even when it is 0. For example, 20 ticks on a base of 1/1000 s are a period
// of 0.02 s, whatever the other two values say.
SampleRate readRate(const Corvane5::Item& item, const vorn::Rational& timeBase) {
    bool found = false;
    const int64_t ticks = item.getValue<int64_t>(ids::VID_TICKS, int64_t(0), &found);
    if (found) return SampleRate::fromPeriod(vorn::Rational(ticks, 1) * timeBase);
    const int32_t us = item.getValue<int32_t>(ids::VID_RATE_US, 0);
    if (us < 0) {
        // These codes mirror the ones writeRate stores; change both together.
        switch (us) {
        case -3: return SampleRate(SampleRate::Constant);
        case -2: return SampleRate(SampleRate::Undefined);
        case -1: return SampleRate(SampleRate::Variable);
        default: throw vorn::Exception(String("Unknown log rate %0").arg(std::to_string(us)));
        }
    }
    if (us > 0) return SampleRate::fromMicroseconds(us);
    // The fallback 255 lies beyond the table, so a missing index ends up as Off, just as a stored
    // index of 17 or more does.
    const uint8_t index = item.getValue<uint8_t>(ids::VID_RATE_INDEX, uint8_t(255));
    if (index < kRateTableMs.size()) return SampleRate::fromMilliseconds(kRateTableMs[index]);
    return SampleRate(SampleRate::Off);
}

int rateIndexOfPeriod(const SampleRate& rate) {
    if (rate.kind() != SampleRate::Fixed) return -1;
    const int64_t ns = rate.period().count;
    // Only whole milliseconds can be in the table: 20,000,000 ns is 20 ms and gives index 4, while
    // 25 ms divides evenly but has no entry and gives -1.
    if (ns <= 0 || ns % 1'000'000 != 0) return -1;
    const auto it = std::find(kRateTableMs.begin(), kRateTableMs.end(), ns / 1'000'000);
    return it == kRateTableMs.end() ? -1 : int(it - kRateTableMs.begin());
}

void writeRate(Corvane5::Item& item, const SampleRate& rate, const vorn::Rational& timeBase) {
    const bool fixed = rate.kind() == SampleRate::Fixed;
    // True for a known base other than exactly 1/1000.
    const bool otherBase = timeBase.denominator != 0 && !(timeBase.numerator == 1 && timeBase.denominator == 1000);
    // Ticks are written when the item already has them or the base is not the default one. In the
    // other cases they must be deleted, because readRate prefers them and would return the old
    // rate instead of the one written below.
    if (fixed && timeBase.denominator != 0 && timeBase.numerator != 0 &&
        (item.hasValue(ids::VID_TICKS) || otherBase))
        item.setValue<int64_t>(ids::VID_TICKS, ticksOfPeriod(rate.periodSeconds(), timeBase));
    else
        item.deleteValue(ids::VID_TICKS);
    switch (rate.kind()) {
    case SampleRate::Constant:
    case SampleRate::Undefined:
    case SampleRate::Variable:
        item.deleteValue(ids::VID_RATE_INDEX);
        item.setValue<int32_t>(ids::VID_RATE_US, rate.kind() == SampleRate::Constant    ? -3
                                                 : rate.kind() == SampleRate::Undefined ? -2
                                                                                        : -1);
        return;
    // Off has no code of its own: it is the absence of all three values, the ticks having been
    // deleted above.
    case SampleRate::Off:
        item.deleteValue(ids::VID_RATE_INDEX);
        item.deleteValue(ids::VID_RATE_US);
        return;
    case SampleRate::Fixed: {
        const int index = rateIndexOfPeriod(rate);
        if (index >= 0)
            item.setValue<uint8_t>(ids::VID_RATE_INDEX, uint8_t(index));
        else
            item.deleteValue(ids::VID_RATE_INDEX);
        // A period whose microseconds the 32 bits cannot hold would be
        // stored wrapped, as another rate: refused instead.
        const int64_t us = rate.period().count / 1000;
        // The 32 bits reach to about 35.8 minutes; the longest table entry, 300000 ms, is
        // 300,000,000 microseconds and fits.
        if (us > std::numeric_limits<int32_t>::max() || us < 0)
            throw vorn::Exception(String("stf::File::writeRate: Log rate out of range."));
        item.setValue<int32_t>(ids::VID_RATE_US, int32_t(us));
        return;
    }
    default: throw vorn::Exception(String("stf::File::writeRate: Log rate type not handled."));
    }
}

// The long form wins when both are stored, which is why writeCanId must delete it when it writes a
// short one.
std::optional<vorn::CanId> readCanId(const Corvane5::Item& item, int shortVid, int longVid) {
    bool found = false;
    const uint32_t longForm = item.getValue<uint32_t>(longVid, 0u, &found);
    if (found) return vorn::CanId::fromLongForm(longForm);
    const uint16_t shortForm = item.getValue<uint16_t>(shortVid, uint16_t(0), &found);
    if (found) return vorn::CanId::fromShortForm(shortForm);
    return std::nullopt;
}

void writeCanId(Corvane5::Item& item, vorn::CanId id, int shortVid, int longVid) {
    if (id.isNone()) {
        item.deleteValue(shortVid);
        item.deleteValue(longVid);
    } else if (id.isExtended()) {
        item.setValue<uint32_t>(longVid, id.longForm());
        item.deleteValue(shortVid);
    } else {
        item.setValue<uint16_t>(shortVid, id.shortForm());
        item.deleteValue(longVid);
    }
}

// Folds neighbouring kinds onto one representative. The result lies in its own range, so
// normalising twice changes nothing and a kind survives being written and read again. Kinds 0 to
// 4, 36 to 39 and those in the gaps between the ranges pass through unchanged.
uint8_t normaliseMarkerKind(uint8_t kind) {
    if (kind >= 5 && kind <= 35) return 32;
    static constexpr uint8_t bases[] = {40,  47,  54,  62,  69,  76,  84,  92,  99,  106, 114, 121, 128, 136,
                                        143, 150, 158, 165, 172, 180, 187, 195, 202, 210, 217, 224, 231};
    // Each base covers six kinds and maps them to its third: 40 to 45 become 42, 47 to 52 become
    // 49, and 46 stays 46. The ranges do not overlap, so the order of the search does not matter.
    for (const uint8_t b : bases)
        if (kind >= b && kind <= b + 5) return uint8_t(b + 2);
    return kind;
}

RunRecord readRunRecord(const Corvane5::Item& item) {
    RunRecord r;
    r.timeMs = item.getValue<uint32_t>(ids::VID_TIME_MS, 0u);
    const uint8_t stored = item.getValue<uint8_t>(ids::VID_MARKER_KIND, uint8_t(0));
    // 255 stands for no override, whether the value is missing or stored as 255.
    const uint8_t override = item.getValue<uint8_t>(ids::VID_MARKER_KIND_OVERRIDE, uint8_t(255));
    r.overridden = override != 255;
    r.kind = r.overridden ? override : normaliseMarkerKind(stored);
    // Without a stored flag the default follows the raw stored kind, not the override or the
    // normalised kind: 0 to 2 are disabled, higher kinds enabled.
    r.enabled = item.getValue<uint8_t>(ids::VID_MARKER_ENABLED, uint8_t(stored <= 2 ? 0 : 1)) != 0;
    r.active = item.getValue<uint8_t>(ids::VID_ACTIVE, uint8_t(1));
    r.split = item.getValue<uint8_t>(ids::VID_MARKER_SPLIT, uint8_t(0)) != 0;
    r.name = item.getUtf16(ids::VID_NAME);
    r.note = item.getUtf16(ids::VID_TEXT);
    r.year = item.getValue<uint16_t>(ids::VID_YEAR, uint16_t(0));
    r.month = item.getValue<uint8_t>(ids::VID_MONTH, uint8_t(0));
    r.day = item.getValue<uint8_t>(ids::VID_DAY, uint8_t(0));
    r.hour = item.getValue<uint8_t>(ids::VID_HOUR, uint8_t(0));
    r.minute = item.getValue<uint8_t>(ids::VID_MINUTE, uint8_t(0));
    r.second = item.getValue<uint8_t>(ids::VID_SECOND, uint8_t(0));
    r.millisecond = item.getValue<uint16_t>(ids::VID_MILLISECOND, uint16_t(0));
    return r;
}

void writeRunRecord(Corvane5::Item& item, const RunRecord& r) {
    item.setValue<uint32_t>(ids::VID_TIME_MS, r.timeMs);
    item.setValue<uint8_t>(ids::VID_MARKER_KIND, r.kind);
    if (r.overridden)
        item.setValue<uint8_t>(ids::VID_MARKER_KIND_OVERRIDE, r.kind);
    else
        item.deleteValue(ids::VID_MARKER_KIND_OVERRIDE);
    item.setValue<uint8_t>(ids::VID_MARKER_ENABLED, r.enabled ? 1 : 0);
    item.setValue<uint8_t>(ids::VID_ACTIVE, r.active);
    item.setValue<uint8_t>(ids::VID_MARKER_SPLIT, r.split ? 1 : 0);
    item.setUtf16OrDelete(ids::VID_NAME, r.name);
    item.setUtf16OrDelete(ids::VID_TEXT, r.note);
    // Only the date is replaced; the time of day is written as it is. Read back, such a record has
    // the year 2000 and so counts as dated from then on.
    const bool dated = r.year != 0;
    item.setValue<uint16_t>(ids::VID_YEAR, dated ? r.year : uint16_t(2000));
    item.setValue<uint8_t>(ids::VID_MONTH, dated ? r.month : uint8_t(1));
    item.setValue<uint8_t>(ids::VID_DAY, dated ? r.day : uint8_t(1));
    item.setValue<uint8_t>(ids::VID_HOUR, r.hour);
    item.setValue<uint8_t>(ids::VID_MINUTE, r.minute);
    item.setValue<uint8_t>(ids::VID_SECOND, r.second);
    item.setValue<uint16_t>(ids::VID_MILLISECOND, r.millisecond);
}

std::vector<RunRecord> readRunRecords(const Corvane5::Item& logger) {
    std::vector<RunRecord> records;
    for (const Corvane5::Item& child : logger.children(ids::TID_RUN_RECORD)) records.push_back(readRunRecord(child));
    // Stable, so records with equal times keep their order in the document.
    std::stable_sort(records.begin(), records.end(),
                     [](const RunRecord& a, const RunRecord& b) { return a.timeMs < b.timeMs; });
    return records;
}

// A stored 0 counts as not set. The records must already be in time order, as readRunRecords
// returns them: with kinds 1, 42 (overridden) and 49 the result is 49.
uint8_t lapMarkerKind(const Corvane5::Item& logger, const std::vector<RunRecord>& records) {
    const uint8_t stored = logger.getValue<uint8_t>(ids::VID_LAP_MARKER_KIND, uint8_t(0));
    if (stored != 0) return stored;
    for (const RunRecord& r : records)
        if (r.kind > 2 && !r.overridden) return r.kind;
    return 32;
}

void writeUuid(Corvane5::Item& item, const vorn::Uuid& id) { item.setUtf8(ids::VID_UUID, id.toPacked()); }

vorn::Uuid readUuid(const Corvane5::Item& item) {
    // Trailing NULs go before the length is judged; 32 digits and one NUL would otherwise count as
    // 33 characters and be parsed as the dashed form.
    std::string text = item.getUtf8(ids::VID_UUID);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    vorn::Uuid id;
    if (text.size() > 32) {
        if (!id.fromString(text)) id.clear();
        return id;
    }
    // The digits are checked here because the result of fromPacked is not looked at.
    if (text.size() != 32 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return id;
    id.fromPacked(text);
    return id;
}

}  // namespace yev::stf
