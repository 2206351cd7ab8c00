/*
 * Holds one log channel's description, its value index and its peak data, computes the channel's
 * statistics and keeps them in a cache file beside those of the same source. The description is
 * replaced, not edited: a change copies the current info under the channel lock, alters the copy
 * and swaps it in, so a reader's pointer stays a steady snapshot. Notifications and limits
 * requests go to the source hooks and are dropped when there is no source. The channel lock must
 * not be taken by a thread that holds the source's write lock.
 */
#include "logdata/files/LogChannel.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/RunInParts.h"
#include "framework/core/TextConversion.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogStatistics.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unordered_set>

namespace fs = std::filesystem;

namespace yev {

namespace {

// Seconds between 1601-01-01 and 1970-01-01, in 100 ns units.
constexpr int64_t kFileTimeOfUnixEpoch = 116444736000000000LL;

// The argument's type sets the width in the file, so the loader must read each value back with a
// type of the same size.
template <class T>
void putLittle(std::string& out, T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // the build's targets are little-endian
    out.append(reinterpret_cast<const char*>(bytes), sizeof(T));
}

// Reads from a byte range that knows its end: every read checks first.
class ByteReader {
public:
    // Keeps a reference to the string, which must outlive the reader.
    ByteReader(const std::string& bytes) : m_bytes(bytes) {}
    template <class T>
    bool get(T& value) {
        // A failed read leaves both the value and the position as they were.
        if (remaining() < sizeof(T)) return false;
        std::memcpy(&value, m_bytes.data() + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return true;
    }
    bool getText(size_t n, std::string& text) {
        if (remaining() < n) return false;
        text.assign(m_bytes.data() + m_pos, n);
        m_pos += n;
        return true;
    }
    // Cannot wrap below zero, since m_pos moves only after a read was found to fit.
    size_t remaining() const { return m_bytes.size() - m_pos; }

private:
    const std::string& m_bytes;
    size_t m_pos = 0;
};

fs::path nativePath(const vorn::String& path) { return vorn::toFsPath(path); }

// In setStatistics this means that a NaN mean or deviation counts as a change on each call, so the
// values are stored and announced again.
bool sameDouble(double a, double b) { return a == b; }  // NaN differs from everything

}  // namespace

// Turns a channel or file name into a single path component by replacing control characters and
// the characters that paths or wildcards use. For example "Speed/RPM: 1" becomes "Speed_RPM_ 1";
// spaces and non-ASCII letters stay.
vorn::String cacheFileName(const vorn::String& channelName) {
    if (channelName.empty() || channelName == "." || channelName == "..") {
        // These would name the folder itself or its parent.
        return vorn::String(channelName.empty() ? "_" : (channelName == "." ? "_" : "__"));
    }
    vorn::String out;
    for (wxUniChar c : channelName) {
        const wxUniChar::value_type v = c.GetValue();
        const bool unsafe = v < 0x20 || v == 0x7F || v == '"' || v == '*' || v == '/' || v == ':' || v == '<' ||
                            v == '>' || v == '?' || v == '\\' || v == '|';
        out.append(1, unsafe ? wxUniChar('_') : c);
    }
    return out;
}

// Members are initialised in the order the class declares them, not the order written here:
// m_identifier has to be declared before m_info, because it reads the pointer that m_info's
// initialiser moves from.
LogChannel::LogChannel(LogChannelInfoPtr info, LogChannelSourceHooks* source)
    : m_lockSource(source), m_identifier(info->channelId), m_info(std::move(info)), m_source(source) {}

// Enforces the lock order: a thread that holds the source's write lock gets an exception here
// instead of a possible deadlock. The mutex is recursive, so a method that already holds it may
// call others that take it again.
std::unique_lock<std::recursive_mutex> LogChannel::lockChannel() {
    if (m_lockSource && m_lockSource->sourceLock().writeHeldByCurrentThread())
        throw vorn::Exception(vorn::String("Lock ordering violation"));
    return std::unique_lock<std::recursive_mutex>(m_lock);
}

// Takes only the small info lock, so the description can be read while another thread holds the
// channel lock for long work.
LogChannelInfoPtr LogChannel::info() const {
    std::lock_guard<std::mutex> guard(m_infoLock);
    return m_info;
}

void LogChannel::publishInfo(const LogChannelInfoPtr& info) {
    {
        std::lock_guard<std::mutex> guard(m_infoLock);
        m_info = info;
    }
    // Raised after the new pointer is in place, so whoever sees the new count with an acquiring
    // read also finds the new info.
    m_changes.fetch_add(1, std::memory_order_acq_rel);
}

// The common path of the setters. The callback compares the current info with its wish, edits the
// copy and returns whether to keep it; on false the copy is dropped and nothing is published. The
// channel lock spans the read, the copy and the swap, otherwise two setters could start from the
// same info and one change would be lost.
template <class Change>
bool LogChannel::changeInfo(Change change, bool count) {
    auto lock = lockChannel();
    const LogChannelInfoPtr current = info();
    const LogChannelInfoPtr copy = LogChannelInfo::cloneWithSensor(*current);
    if (!change(*current, *copy)) return false;
    if (count) {
        publishInfo(copy);
    } else {
        // Stores the copy without raising m_changes, so code that watches the count sees no
        // change.
        std::lock_guard<std::mutex> guard(m_infoLock);
        m_info = copy;
    }
    return true;
}

// Gives 32 upper-case hex digits without separators, high half of each byte first: the byte 0x3F
// becomes "3F". A null identifier gives an empty text, not 32 zeros.
vorn::String LogChannel::identifierText(const vorn::Uuid& identifier) {
    if (identifier.isNull()) return vorn::String();
    // The packed form (Uuid::toPacked), written wide at once: every channel
    // of a set is indexed under it.
    static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    wchar_t text[32];
    const uint8_t* bytes = identifier.bytes();
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = kHex[bytes[i] >> 4];
        text[2 * i + 1] = kHex[bytes[i] & 15];
    }
    return vorn::String(text, 32);
}

bool LogChannel::isSingleValued() const {
    const LogChannelInfoPtr i = info();
    const uint8_t kind = i->sampleRate().kind();
    if (kind == SampleRate::Constant) return true;
    if (kind == SampleRate::Variable) return false;
    // For the remaining kinds the sample count decides; a channel without samples counts as
    // single-valued too.
    return i->sampleCount <= 1;
}

// The channel's own error wins; the error of its current source is used only when it has none.
// Both texts receive the same string, and ok is 1 only when neither info has an error.
void LogChannel::errorState(vorn::String& text, vorn::String& second, CompileStatus& status) {
    const LogChannelInfoPtr i = info();
    vorn::String error = i->errorText;
    if (error.empty())
        if (const LogChannelInfoPtr source = i->currentSource()) error = source->errorText;
    text = error;
    second = error;
    status.ok = error.empty() ? 1 : 0;
}

// Finds where to start looking for a value: the position of the last indexed running maximum not
// above it. With entries 1.0 at 0 and 5.0 at 400, the value 3.0 gives 0, while 5.0 and 9.0 give
// 400. A value below the first entry gives that entry's position, and an empty index gives 0.
uint64_t LogChannel::indexAtValue(const vorncom::Var& value) {
    auto lock = lockChannel();
    if (m_valueIndex.empty()) return 0;
    // The binary search needs ascending values, which rebuildValueIndex guarantees by adding only
    // new maxima.
    const auto found = std::lower_bound(m_valueIndex.begin(), m_valueIndex.end(), value,
                                        [](const ValueIndexEntry& e, const vorncom::Var& v) { return e.value < v; });
    if (found == m_valueIndex.end()) return m_valueIndex.back().sampleIndex;
    if (found->value == value) return found->sampleIndex;
    return found == m_valueIndex.begin() ? found->sampleIndex : std::prev(found)->sampleIndex;
}

bool LogChannel::bindSourceChannel(const LogChannelPtr& source) {
    auto lock = lockChannel();
    const LogChannelInfoPtr current = info();
    // Binding the same channel again changes nothing. A null source skips this test, so unbinding
    // publishes a new info each time.
    if (source && current->boundSourceChannel().get() == source.get()) return false;
    const LogChannelInfoPtr copy = LogChannelInfo::cloneWithSensor(*current);
    copy->bindSourceChannel(vorn::RCPtr<ChannelInfoSource>(source.get()));
    publishInfo(copy);
    return true;
}

namespace {

bool isUsableValue(const vorncom::Var& v) { return v.isDefined() && !v.isNaN(); }

}  // namespace

// Walks the samples and records places where the running maximum rises, at least kValueIndexStride
// samples apart. With a stride of 100, say, maxima 1, 2 and 3 at positions 0, 50 and 120 leave
// entries for 1 and 3. A lookup of 2 then gives 0, which is before the sample that first reaches
// it.
void LogChannel::rebuildValueIndex() {
    std::vector<ValueIndexEntry> index;
    ChannelSampleReader reader(LogChannelPtr(this), kStatisticsBlock);
    reader.rewind();
    vorncom::Var highest;
    bool seen = false;
    uint64_t visited = 0;
    while (!reader.atEnd()) {
        // Cancellation is polled once per block of samples; leaving here keeps the previous index,
        // as the new one is installed only at the end.
        if (++visited % kStatisticsBlock == 0 && isCancelled()) return;
        const vorncom::Var v = reader.currentValue();
        if (isUsableValue(v) && (!seen || v > highest)) {
            // The maximum advances even when the stride keeps the sample out of the index;
            // otherwise a later, lower value could be indexed as if it were a new maximum.
            highest = v;
            seen = true;
            const uint64_t at = reader.position();
            if (index.empty() || at >= index.back().sampleIndex + kValueIndexStride) index.push_back({v, at});
        }
        reader.next();
    }
    setValueIndex(index);
}

// Computes range, mean, deviation and decimal places in one pass over the stored values. Returns
// false without storing anything when the channel has no automatic range, already has a valid data
// range, or the work is cancelled. True means the pass finished, even if the results equal those
// already held.
bool LogChannel::computeStatistics() {
    // No limits worker may compute the same channel meanwhile.
    if (m_source) m_source->cancelLimits(*this);
    {
        const LogChannelInfoPtr i = info();
        if (!i->flag(LogChannelInfo::AutoRange) || i->dataRange.isValid()) return false;
    }
    ChannelSampleReader reader(LogChannelPtr(this), kStatisticsBlock);
    reader.setTransform(1.0, 0.0);  // values as stored
    reader.rewind();
    RunningStatistics moments;
    DecimalPlacesDetector places;
    vorncom::Var lowest, highest;
    bool seen = false;
    // Doubles, by far the most common samples, are compared as doubles while
    // every usable value so far was one; the Var comparison takes over from
    // the first of another type, so mixed kinds still compare as Vars do.
    bool doublesOnly = true;
    double low = 0.0, high = 0.0;
    uint32_t visited = 0;
    while (!reader.atEnd()) {
        uint32_t count = 0;
        const PackedSample* samples = reader.blockSamples(count);
        visited += count;
        // Counts samples, not blocks, so short blocks do not lead to a cancellation check each.
        if (visited >= kStatisticsBlock) {
            visited = 0;
            if (!reader.channel() || isCancelled()) return false;
        }
        const PackedSample* s = samples;
        const PackedSample* const end = samples + count;
        if (doublesOnly) {
            // The accumulators as locals of the loop, so that they stay in
            // registers through the chain of divisions.
            RunningStatistics m = moments;
            DecimalPlacesDetector p = places;
            double lo = low, hi = high;
            bool any = seen;
            // Stops at the first sample of another type; the general loop below then takes the
            // rest of this block from the same position.
            for (; s != end && s->type == vorncom::kTypeDouble; ++s) {
                double d;
                std::memcpy(&d, &s->payload, sizeof d);
                // NaN must be skipped before the accumulators: a single one would turn the mean
                // and deviation into NaN.
                if (std::isnan(d)) continue;
                m.add(d);
                p.add(d);
                if (!any) {
                    lo = hi = d;
                    any = true;
                } else if (d < lo) {
                    lo = d;
                } else if (d > hi) {
                    hi = d;
                }
            }
            moments = m;
            places = p;
            low = lo;
            high = hi;
            seen = any;
        }
        for (; s != end; ++s) {
            const vorncom::Var v = vorncom::Var::fromPayload(s->type, s->payload);
            if (!isUsableValue(v)) continue;
            // Moves the range found so far into Vars before the first comparison between Vars. An
            // unusable sample of another type does not trigger this by itself, but a double after
            // it in the same block does; the result is the same, only the faster loop is no longer
            // used.
            if (doublesOnly) {
                doublesOnly = false;
                if (seen) lowest = vorncom::Var(low), highest = vorncom::Var(high);
            }
            const double d = v.toDouble();
            moments.add(d);
            places.add(d);
            if (!seen) {
                lowest = highest = v;
                seen = true;
            } else if (v < lowest) {
                lowest = v;
            } else if (v > highest) {
                highest = v;
            }
        }
        reader.advance(count);
    }
    // If no sample forced the switch to Vars, the range is still in the plain doubles and is
    // carried over here.
    if (seen && doublesOnly) lowest = vorncom::Var(low), highest = vorncom::Var(high);
    if (isCancelled()) return false;
    const double a = seen ? lowest.toDouble() : 0.0;
    const double b = seen ? highest.toDouble() : 0.0;
    // The limits are ordered again as numbers, because Vars of mixed types need not sort in the
    // order of their double values. Without a usable sample the range is 0 to 0 with 0 decimals.
    setStatistics(std::min(a, b), std::max(a, b), seen ? places.places() : 0, true, moments.mean(),
                  moments.deviation());
    return true;
}

// ---- notifications ----

void LogChannel::notifyPropertiesChanged() {
    if (m_source) m_source->notifyPropertiesChanged(*this);
}

// The source is told before this method takes the channel lock. The value index is then cleared
// because its positions belong to the old samples; until it is rebuilt, indexAtValue returns 0.
void LogChannel::notifyDataChanged() {
    if (m_source) m_source->notifyDataChanged(*this);
    auto lock = lockChannel();
    m_valueIndex.clear();
}

void LogChannel::notifyLimitsChanged() {
    if (m_source) m_source->notifyLimitsChanged(*this);
}

void LogChannel::notifyPeakDataChanged() {
    if (m_source) m_source->notifyPeakDataChanged(*this);
}

// ---- setters ----

bool LogChannel::setZeroFlags(bool first, bool second) {
    return changeInfo([&](const LogChannelInfo& now, LogChannelInfo& next) {
        if (now.flag(LogChannelInfo::ZeroFlag0) == first && now.flag(LogChannelInfo::ZeroFlag1) == second) return false;
        next.setFlag(LogChannelInfo::ZeroFlag0, first);
        next.setFlag(LogChannelInfo::ZeroFlag1, second);
        return true;
    });
}

// The overloads with Notify announce the change after the plain setter has returned and released
// its hold on the lock, and only if something changed. Flags and interpolation count as a data
// change, which also clears the value index; units count as a property change.
bool LogChannel::setZeroFlags(bool first, bool second, Notify) {
    const bool changed = setZeroFlags(first, second);
    if (changed) notifyDataChanged();
    return changed;
}

bool LogChannel::resetInterpolation() {
    return changeInfo([](const LogChannelInfo& now, LogChannelInfo& next) {
        if (now.interpolation == now.fileInterpolation) return false;
        next.interpolation = now.fileInterpolation;
        return true;
    });
}

bool LogChannel::resetInterpolation(Notify) {
    const bool changed = resetInterpolation();
    if (changed) notifyDataChanged();
    return changed;
}

bool LogChannel::setInterpolation(int32_t mode) {
    return changeInfo([mode](const LogChannelInfo& now, LogChannelInfo& next) {
        if (now.interpolation == mode) return false;
        next.interpolation = mode;
        return true;
    });
}

bool LogChannel::setInterpolation(int32_t mode, Notify) {
    const bool changed = setInterpolation(mode);
    if (changed) notifyDataChanged();
    return changed;
}

bool LogChannel::setUserUnits(const vorn::units::UnitID& units) {
    return changeInfo([&](const LogChannelInfo& now, LogChannelInfo& next) {
        // A refusal by the info's own setter also returns false, so the edited copy is dropped and
        // no change is counted.
        return now.userUnits != units && next.setUserUnits(units);
    });
}

bool LogChannel::setUserUnits(const vorn::units::UnitID& units, Notify) {
    const bool changed = setUserUnits(units);
    if (changed) notifyPropertiesChanged();
    return changed;
}

bool LogChannel::setFileUnits(const vorn::units::UnitID& units) {
    return changeInfo([&](const LogChannelInfo& now, LogChannelInfo& next) {
        return now.fileUnits != units && next.setFileUnits(units);
    });
}

bool LogChannel::setFileUnits(const vorn::units::UnitID& units, Notify) {
    const bool changed = setFileUnits(units);
    if (changed) notifyPropertiesChanged();
    return changed;
}

// Sets the units only when neither the user nor the file supplies any. A quantity without a unit
// already counts as set.
bool LogChannel::setUserUnitsIfUnset(const vorn::units::UnitID& units) {
    return changeInfo([&](const LogChannelInfo& now, LogChannelInfo& next) {
        // The units shown are the user's, else the file's.
        const vorn::units::UnitID& shown =
            (now.userUnits.unit.empty() && now.userUnits.quantity.empty()) ? now.fileUnits : now.userUnits;
        if (!shown.unit.empty() || !shown.quantity.empty()) return false;
        return next.setUserUnits(units);
    });
}

bool LogChannel::setUserUnitsIfUnset(const vorn::units::UnitID& units, Notify) {
    const bool changed = setUserUnitsIfUnset(units);
    if (changed) notifyPropertiesChanged();
    return changed;
}

// Makes no comparison here: the result of setConversion alone decides whether the copy is
// published.
bool LogChannel::setUnitConversion(const vorn::units::UnitID& units, double gain, double offset) {
    return changeInfo([&](const LogChannelInfo&, LogChannelInfo& next) { return next.setConversion(units, gain, offset); });
}

// Sets the mark without raising the change count.
void LogChannel::markSourceFlag() {
    changeInfo(
        [](const LogChannelInfo&, LogChannelInfo& next) {
            next.setFlag(LogChannelInfo::SourceMark, true);
            return true;
        },
        false);
}

// The flag is set before the queue is asked, since the queue sorts by it. The request goes out
// even when the flag was already set.
void LogChannel::requestLimitsPriority() {
    changeInfo([](const LogChannelInfo& now, LogChannelInfo& next) {
        if (now.flag(LogChannelInfo::LimitsRequested)) return false;
        next.setFlag(LogChannelInfo::LimitsRequested, true);
        return true;
    });
    if (m_source) m_source->prioritiseLimits(*this);
}

void LogChannel::requestLimits() {
    if (m_source) m_source->requestLimits(*this);
}

void LogChannel::cancelLimits() {
    if (m_source) m_source->cancelLimits(*this);
}

// Stores the range in secondaryRange and, with setDataRange, in dataRange as well; without it
// dataRange is reset to its default. Listeners hear of it only when a value differs.
bool LogChannel::setStatistics(double minimum, double maximum, int32_t decimals, bool setDataRange, double mean,
                               double deviation) {
    const bool changed = changeInfo([&](const LogChannelInfo& now, LogChannelInfo& next) {
        const bool limitsSame = sameDouble(now.secondaryRange.low, minimum) && sameDouble(now.secondaryRange.high, maximum);
        const bool dataSame = sameDouble(now.dataRange.low, minimum) && sameDouble(now.dataRange.high, maximum);
        const bool restSame = sameDouble(now.mean, mean) && sameDouble(now.resolution, deviation) && now.decimals == decimals;
        // Any difference is stored: all four go together, so a partial
        // change is never lost.
        if (limitsSame && restSame && (!setDataRange || dataSame)) return false;
        next.secondaryRange.low = minimum;
        next.secondaryRange.high = maximum;
        if (setDataRange) {
            next.dataRange.low = minimum;
            next.dataRange.high = maximum;
        } else {
            next.dataRange = TRange();
        }
        next.mean = mean;
        next.resolution = deviation;
        next.decimals = decimals;
        return true;
    });
    if (changed) notifyLimitsChanged();
    return changed;
}

// ---- statistics cache ----

vorn::String LogChannel::statisticsCacheFolder() const {
    if (!m_source) return vorn::String();
    const vorn::String file = m_source->sourceFilePath();
    if (file.empty()) return vorn::String();
    const vorn::String cache = vorn::appFolder(9, false);
    if (cache.empty()) return vorn::String();
    // Every channel of a file asks in turn, on the file's thread: the folder's
    // digest of the path is made once per file, not once per channel.
    thread_local vorn::String lastFile, lastFolder;
    if (file != lastFile || lastFolder.empty()) {
        lastFolder = utf16Digest(file) + "-" + cacheFileName(vorn::fileName(file));
        lastFile = file;
    }
    return vorn::joinPath(cache, lastFolder);
}

vorn::String LogChannel::statisticsCachePath() const {
    const vorn::String folder = statisticsCacheFolder();
    if (folder.empty()) return vorn::String();
    return vorn::joinPath(folder, cacheFileName(name()));
}

// Loads the cached statistics of many channels and returns how many succeeded. Each source folder
// is listed once, so channels without a cache file cost a set lookup instead of a file access.
// Channels should come grouped by source: a return to an earlier source lists its folder again.
std::size_t LogChannel::loadCachedStatistics(const std::vector<LogChannelPtr>& channels) {
    // Plain pointers suffice, as the caller's vector keeps the channels alive during the call.
    std::vector<LogChannel*> withFiles;
    // The regular files of the folder of the last source seen; the channels
    // of one source come together.
    const LogChannelSourceHooks* listed = nullptr;
    bool anyListed = false;
    // A folder that could not be listed whole: each channel looks for itself.
    bool unlisted = false;
    std::unordered_set<std::string> files;
    for (const LogChannelPtr& channel : channels) {
        if (!channel || !channel->m_source) continue;
        if (!anyListed || channel->m_source != listed) {
            listed = channel->m_source;
            anyListed = true;
            unlisted = false;
            files.clear();
            const vorn::String folder = channel->statisticsCacheFolder();
            std::error_code error;
            if (!folder.empty()) {
                const fs::path path = nativePath(folder);
                fs::directory_iterator it(path, error);
                for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
                    std::error_code kind;
                    if (it->is_regular_file(kind)) files.insert(it->path().filename().string());
                }
                // No folder yet is no file; any other failure is no answer.
                if (error && error != std::errc::no_such_file_or_directory) unlisted = true;
            }
        }
        // A channel with no file of its name would find none to load.
        if (!unlisted && (files.empty() || !files.count(vorn::toUtf8(cacheFileName(channel->name()))))) continue;
        withFiles.push_back(channel.get());
    }
    // Each file is read by its own channel under the channel's lock; a log
    // opened again reads tens of thousands of them, so a few threads share
    // the reads, a run of channels each.
    std::atomic<std::size_t> loaded{0};
    vorn::runInParts(withFiles.size(), 256, 8, [&](std::size_t from, std::size_t to) {
        // Counted locally and added once per part, so the threads do not contend for the atomic on
        // each file.
        std::size_t here = 0;
        for (std::size_t k = from; k < to; ++k)
            if (withFiles[k]->loadStatistics()) ++here;
        loaded += here;
    });
    return loaded;
}

// The source file's last write time in 100 ns units since 1601, or 0 when it cannot be had. A file
// written one second into 1970 gives 10,000,000 + 116444736000000000 = 116444736010000000.
uint64_t LogChannel::sourceFileTime() const {
    if (!m_source) return 0;
    const vorn::String file = m_source->sourceFilePath();
    if (file.empty()) return 0;
    std::error_code error;
    const auto written = fs::last_write_time(nativePath(file), error);
    if (error) return 0;
    const auto system = std::chrono::file_clock::to_sys(written);
    const int64_t units =
        std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count() / 100 + kFileTimeOfUnixEpoch;
    return units > 0 ? static_cast<uint64_t>(units) : 0;
}

// Writes the cache file that loadStatistics reads, so the two must change together, with a new
// kStatisticsVersion whenever the layout does. The order is time stamp, version, key length, key,
// range, mean, deviation, decimals, entry count, samples per entry and then the entries.
bool LogChannel::saveStatistics() {
    auto lock = lockChannel();
    const LogChannelInfoPtr i = info();
    if (i->flag(LogChannelInfo::OwnData) || !m_source) return false;
    const uint64_t time = sourceFileTime();
    // Without a time stamp the loader could not tell whether the file still fits its source, so
    // nothing is written.
    if (time == 0) return false;
    const vorn::String path = statisticsCachePath();
    if (path.empty()) return false;

    std::string bytes;
    const std::string key = vorn::toUtf8(i->keyText());
    putLittle(bytes, time);
    putLittle(bytes, kStatisticsVersion);
    putLittle(bytes, static_cast<uint32_t>(key.size()));
    bytes += key;
    putLittle(bytes, i->dataRange.low);
    putLittle(bytes, i->dataRange.high);
    putLittle(bytes, i->mean);
    putLittle(bytes, i->resolution);
    putLittle(bytes, i->decimals);
    // Capped at the same limit the loader enforces; a file with a larger count would be rejected
    // as a whole.
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(m_peakData.entries.size(), kMaxPeakEntries));
    putLittle(bytes, count);
    putLittle(bytes, m_peakData.samplesPerEntry);

    std::error_code error;
    const fs::path target = nativePath(path);
    // A failure is not examined here, since opening the file below then fails and reports it.
    fs::create_directories(target.parent_path(), error);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Entries go out in chunks of at most 1,024.
    for (uint32_t first = 0; first < count; first += 1024) {
        const uint32_t n = std::min<uint32_t>(1024, count - first);
        std::string chunk;
        chunk.reserve(size_t(n) * 8);
        for (uint32_t k = 0; k < n; ++k) {
            putLittle(chunk, m_peakData.entries[first + k].centre);
            putLittle(chunk, m_peakData.entries[first + k].halfRange);
        }
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    // Closed before the state is tested, so that an error in the final flush also makes the result
    // false.
    out.close();
    return bool(out);
}

// Restores range, mean, deviation, decimals and peak data if the cache file matches the source's
// write time, the version and the key. Outdated files are deleted, while a file with another key
// is left alone. Until everything has been read, the channel itself is not changed.
bool LogChannel::loadStatistics() {
    std::unique_lock<std::recursive_mutex> lock = lockChannel();
    const vorn::String path = statisticsCachePath();
    if (path.empty()) return false;
    const fs::path file = nativePath(path);
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return false;
    const LogChannelInfoPtr i = info();
    if (i->flag(LogChannelInfo::OwnData) || !m_source) return false;
    const uint64_t time = sourceFileTime();
    // With no readable source time the cache can never be matched, so it is removed.
    if (time == 0) {
        fs::remove(file, error);
        return false;
    }
    // The file's length bounds every size read from it before anything is
    // allocated: the header, the key and the entries.
    const uintmax_t length = fs::file_size(file, error);
    if (error) return false;
    // The bytes besides key and entries: 16 for stamp, version and key length, 32 for four doubles
    // and 12 for decimals, count and samples per entry. A key of 20 bytes with 3 entries therefore
    // needs 60 + 20 + 24 = 104 bytes.
    constexpr uintmax_t kFixedPart = 60;
    const std::string key = vorn::toUtf8(i->keyText());
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string head(static_cast<size_t>(std::min<uintmax_t>(length, 16)), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    uint64_t stamp = 0;
    uint32_t version = 0, keyLength = 0;
    {
        ByteReader r(head);
        if (!r.get(stamp) || !r.get(version) || !r.get(keyLength)) {
            // Stamp and version take the first 12 bytes. If both match, the short file is not
            // deleted, but it is not loaded either.
            if (head.size() >= 12) {
                // A whole time stamp and version can still be judged.
                ByteReader v(head);
                v.get(stamp);
                v.get(version);
                if (version != kStatisticsVersion || stamp != time) {
                    // Windows refuses to delete a file that this stream still holds open.
                    in.close();
                    fs::remove(file, error);
                }
            }
            return false;
        }
    }
    if (version != kStatisticsVersion || stamp != time) {
        in.close();
        fs::remove(file, error);
        return false;
    }
    // A different key is a cache of other settings; it stays for them.
    if (keyLength != key.size() || length < kFixedPart + keyLength) return false;
    std::string rest(static_cast<size_t>(length - 16), '\0');
    in.read(rest.data(), static_cast<std::streamsize>(rest.size()));
    if (!in) return false;
    ByteReader r(rest);
    std::string storedKey;
    double low = 0, high = 0, mean = 0, deviation = 0;
    int32_t decimals = 0;
    uint32_t count = 0, perEntry = 0;
    if (!r.getText(keyLength, storedKey) || storedKey != key) return false;
    if (!r.get(low) || !r.get(high) || !r.get(mean) || !r.get(deviation) || !r.get(decimals) || !r.get(count) ||
        !r.get(perEntry))
        return false;
    // Checked before the entries are allocated, so a bad count cannot request a huge buffer; the
    // 64-bit product cannot overflow.
    if (count > kMaxPeakEntries || r.remaining() < uint64_t(count) * 8) return false;
    PeakData peaks;
    // With no entries stored, the present samples-per-entry value is kept. The generation is
    // carried over as well, so loading does not count as a replacement.
    peaks.samplesPerEntry = count == 0 ? m_peakData.samplesPerEntry : perEntry;
    peaks.generation = m_peakData.generation;
    peaks.entries.assign(count, PeakEntry{std::numeric_limits<float>::quiet_NaN(), 0.0f});
    for (uint32_t k = 0; k < count; ++k)
        if (!r.get(peaks.entries[k].centre) || !r.get(peaks.entries[k].halfRange)) return false;
    std::swap(m_peakData, peaks);
    // Released first, so that the limits notification sent by setStatistics does not run under the
    // lock taken here.
    lock.unlock();
    // The cached range was saved from dataRange but returns as secondaryRange only, because
    // setDataRange is false.
    setStatistics(std::min(low, high), std::max(low, high), decimals, false, mean, deviation);
    return true;
}

// ---- value index and peak data ----

void LogChannel::setValueIndex(std::vector<ValueIndexEntry>& index) {
    auto lock = lockChannel();
    // The caller's vector receives the old index in exchange.
    m_valueIndex.swap(index);
}

// Copies up to maximum entries and returns how many: with 10 entries, first 8 and maximum 5 give
// 2, and a start past the end gives 0. A caller that reads in several calls can compare
// peakDataGeneration to notice a replacement in between.
uint32_t LogChannel::readPeakData(uint32_t first, PeakEntry* out, uint32_t maximum) {
    auto lock = lockChannel();
    if (first >= m_peakData.entries.size()) return 0;
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(maximum, m_peakData.entries.size() - first));
    std::copy_n(m_peakData.entries.begin() + first, n, out);
    return n;
}

uint32_t LogChannel::peakDataGeneration() {
    auto lock = lockChannel();
    return m_peakData.generation;
}

// Returns 0 while there are no entries, whatever value is stored, so 0 tells a caller that there
// is no peak data.
uint32_t LogChannel::peakDataSamplesPerEntry() {
    auto lock = lockChannel();
    return m_peakData.entries.empty() ? 0 : m_peakData.samplesPerEntry;
}

// Swaps the new data in and hands the old data back through the argument. The generation continues
// from the channel's own count, whatever the argument carried, and the notification follows once
// the lock taken here is released.
void LogChannel::replacePeakData(PeakData& data) {
    {
        auto lock = lockChannel();
        const uint32_t generation = m_peakData.generation;
        std::swap(m_peakData, data);
        m_peakData.generation = generation + 1;
    }
    notifyPeakDataChanged();
}

}  // namespace yev
