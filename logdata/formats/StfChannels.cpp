/*
 * Gives access to the channel data of STF documents through three kinds of channel. A Source reads
 * one block of raw bytes from a cache, a stored-value handle or document memory, within a byte
 * count it keeps. A TimeSource loads its raw ticks through a Source, turns them into nanosecond
 * times and searches them by time. An Output reaches its Source through the channel that feeds it.
 * Items are remembered as paths or bookmarks and looked up in the session again when needed, and a
 * source has to be loaded before it can be read.
 */
#include "logdata/formats/StfChannels.h"

#include "ecu/session/base/StfIds.h"
#include "framework/core/Exception.h"
#include "logdata/formats/StfRawField.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace yev::stf {

namespace ids = vorncom::stf;
using vorn::String;

// Walks down from the root one (tid, index) step at a time: {(10, 0), (20, 2)} is the third item
// 20 under the first item 10. An empty path gives a null item, not the root, and so does a missing
// step.
Corvane5::Item itemAtPath(const Corvane5::Session& session, const ItemPath& path) {
    if (path.empty()) return Corvane5::Item();
    Corvane5::Item item = session.root();
    for (const auto& [tid, index] : path) {
        if (!item) return Corvane5::Item();
        item = item.childAt(tid, index);
    }
    return item;
}

ItemPath pathOfItem(const Corvane5::Item& item) {
    ItemPath path;
    // The root has no parent and is left out. Steps are gathered from the item upwards, then
    // reversed into the order itemAtPath walks.
    for (Corvane5::Item at = item; at && at.parent(); at = at.parent())
        path.emplace_back(at.tid(), uint32_t(at.index()));
    std::reverse(path.begin(), path.end());
    return path;
}

// ---- Source ----

Source::Source() : Channel(LogChannelInfoPtr(new LogChannelInfo)) {
    info()->setFlag(LogChannelInfo::Raw | LogChannelInfo::ByteSwapped, true);
}

Source::Source(LogChannelInfoPtr description) : Channel(std::move(description)) {
    info()->setFlag(LogChannelInfo::Raw, true);
}

Corvane5::Item Source::item(const Corvane5::Session& session) const { return itemAtPath(session, m_path); }

uint64_t Source::elementCount() const {
    const int32_t size = info()->layout.rawSize;
    // Counts whole elements only: 10 bytes at a raw size of 4 give 2.
    return size > 0 ? m_byteCount / uint32_t(size) : 0;
}

TimeValue Source::startTime() const {
    if (m_start.denominator == 0) return TimeValue(0);
    // The product is formed in 128 bits because it can exceed 64: a start of 3/2 s becomes
    // 1,500,000,000 ns. A result that does not fit 64 bits is reported as 0.
    const __int128 ns = static_cast<__int128>(m_start.numerator) * 1'000'000'000 / m_start.denominator;
    if (ns > std::numeric_limits<int64_t>::max() || ns < std::numeric_limits<int64_t>::min()) return TimeValue(0);
    return TimeValue(static_cast<int64_t>(ns));
}

bool Source::loadData(Corvane5::Session& session, const Corvane5::Item& dataItem, const vorn::Rational& timeBase) {
    // Set even when loading fails below; pointAtMemory finds the item again through it.
    m_dataBookmark = session.createBookmark(dataItem);
    m_data = nullptr;
    m_handle = nullptr;
    m_buffer.clear();
    bool ok = false;
    bool sized = false;
    const uint32_t bytes = dataItem.getValue<uint32_t>(ids::VID_DATA_SIZE, 0u, &sized);
    if (sized) {
        const int64_t startTicks = dataItem.getValue<int64_t>(ids::VID_START_TICK, int64_t(0));
        m_start = vorn::Rational(startTicks, 1) * timeBase;
        const uint64_t stored = dataItem.valueSize(ids::VID_DATA);
        // A size value larger than the block would make reads run past it.
        m_byteCount = uint32_t(std::min<uint64_t>(bytes, stored));
        if (session.isStreamed()) {
            m_handle = dataItem.valueHandle(ids::VID_DATA);
            ok = m_handle != nullptr;
        } else {
            m_data = static_cast<const uint8_t*>(dataItem.valuePointer(ids::VID_DATA));
            ok = m_data != nullptr || m_byteCount == 0;
            // Has to follow the line that sets ok. Zeroed earlier, the count would make a missing
            // block pass as an empty one.
            if (!m_data) m_byteCount = 0;
        }
    }
    if (!ok) {
        if (!sized) m_byteCount = 0;
        info()->errorText = String("Data is missing in file");
    }
    info()->setSampleCount(elementCount());
    return ok;
}

void Source::dropData() {
    // With no bookmark, pointAtMemory does nothing until the next loadData.
    m_dataBookmark = -1;
    m_data = nullptr;
    m_handle = nullptr;
    m_byteCount = 0;
    m_buffer.clear();
    info()->setSampleCount(0);
}

void Source::capToRunTime(int64_t runTimeNs) {
    if (!hasData()) return;
    const SampleRate rate = info()->rate;
    if (rate.kind() != SampleRate::Fixed) return;
    const int64_t period = rate.period().count;
    if (period == 0) return;
    const int64_t n = runTimeNs / period;
    const int64_t bytes = n * int64_t(info()->layout.rawSize);
    // The block is only ever shortened. A run of 1,000,000,000 ns at a period of 10,000,000 ns
    // with 2-byte elements allows 100 elements, so 200 bytes.
    if (bytes >= 0 && bytes < int64_t(m_byteCount)) {
        m_byteCount = uint32_t(bytes);
        info()->setSampleCount(elementCount());
    }
}

bool Source::readBytes(const Corvane5::Session& session, QX5_Stream* stream, uint64_t offset, void* destination,
                       uint32_t length) const {
    if (length == 0) return true;
    // Compared by subtraction because offset + length could wrap. Failed reads here and below zero
    // the destination, so no stale bytes are left in it.
    if (offset > m_byteCount || length > m_byteCount - offset) {
        std::memset(destination, 0, length);
        return false;
    }
    // Tested before the handle, which cacheData leaves set; the other way round the cache would
    // never be used.
    if (!m_buffer.empty()) {
        std::memcpy(destination, m_buffer.data() + offset, length);
        return true;
    }
    if (m_handle) {
        const uint32_t got = stream ? Corvane5::Session::readStream(stream, m_handle, offset, destination, length)
                                    : session.readValue(m_handle, offset, destination, length);
        if (got != length) std::memset(destination, 0, length);
        return got == length;
    }
    if (m_data) {
        std::memcpy(destination, m_data + offset, length);
        return true;
    }
    std::memset(destination, 0, length);
    return false;
}

bool Source::readElements(const Corvane5::Session& session, uint64_t first, uint64_t count,
                          std::vector<uint8_t>& out) const {
    const uint64_t size = uint64_t(std::max(info()->layout.rawSize, 0));
    const uint64_t offset = first * size;
    const uint64_t length = count * size;
    if (offset > m_byteCount || length > m_byteCount - offset) return false;
    // Uncached streamed data replaces what out held, while cached or in-memory data is added
    // behind it. A range outside the block has already returned with out untouched.
    const size_t at = m_handle && m_buffer.empty() ? 0 : out.size();
    out.resize(at + length);
    return readBytes(session, nullptr, offset, out.data() + at, uint32_t(length));
}

bool Source::cacheData(const Corvane5::Session& session) {
    if (!m_handle) {
        releaseCache();
        return true;
    }
    // Read into a local vector so that a short read leaves the present cache and pointers as they
    // were.
    std::vector<uint8_t> bytes(m_byteCount);
    if (m_byteCount != 0 && session.readValue(m_handle, 0, bytes.data(), m_byteCount) != m_byteCount) return false;
    m_buffer.swap(bytes);
    m_data = m_buffer.empty() ? nullptr : m_buffer.data();
    return true;
}

void Source::releaseCache() {
    // Only a pointer into the buffer is dropped, before its memory goes; one into document memory
    // stays valid and is kept. The swap also gives back the capacity, which clear() need not do.
    if (m_data && !m_buffer.empty() && m_data == m_buffer.data()) m_data = nullptr;
    std::vector<uint8_t>().swap(m_buffer);
}

void Source::pointAtMemory(const Corvane5::Session& session) {
    if (m_dataBookmark < 0) return;
    const Corvane5::Item dataItem = session.bookmarkedItem(m_dataBookmark);
    if (!dataItem) return;
    // The cache and the handle both have to go, as readBytes would choose either of them before
    // the pointer set here.
    releaseCache();
    m_handle = nullptr;
    m_data = static_cast<const uint8_t*>(dataItem.valuePointer(ids::VID_DATA));
    if (!m_data) m_byteCount = 0;
}

// ---- TimeSource ----

TimeSource::TimeSource(Corvane5::Session* session)
    : Channel(LogChannelInfoPtr(new LogChannelInfo)), m_session(session) {}

Corvane5::Item TimeSource::item(const Corvane5::Session& session) const { return itemAtPath(session, m_path); }

void TimeSource::load(const Corvane5::Item& item, const vorn::Rational& timeBase) {
    m_path = pathOfItem(item);
    const Corvane5::Item index = item.firstChild(ids::TID_TIME_INDEX);
    if (index && !index.isDetached()) {
        const int64_t sn = index.getValue<int64_t>(ids::VID_TIME_SCALE_NUM, int64_t(1));
        const int64_t sd = index.getValue<int64_t>(ids::VID_TIME_SCALE_DEN, int64_t(1));
        const int64_t on = index.getValue<int64_t>(ids::VID_TIME_OFFSET_NUM, int64_t(0));
        const int64_t od = index.getValue<int64_t>(ids::VID_TIME_OFFSET_DEN, int64_t(1));
        // A zero denominator has no time; the defaults stand instead.
        if (sd != 0) m_scale = vorn::Rational(sn, sd);
        if (od != 0) m_offset = vorn::Rational(on, od);
    }
    // Done outside the branch so that a default scale or offset is converted to nanoseconds too.
    m_scaleNs = m_scale * vorn::Rational(1'000'000'000, 1);
    m_offsetNs = m_offset * vorn::Rational(1'000'000'000, 1);

    m_data = vorn::RCPtr<Source>(new Source);
    m_data->setPath(m_path);
    LogChannelInfo& d = *m_data->info();
    d.logger.loggerSourceKind = 255;
    d.name = item.getUtf16(ids::VID_NAME);
    setInfo(m_data->info());

    m_rawSize = item.getValue<uint8_t>(ids::VID_BYTE_LENGTH, uint8_t(0));
    // A new Source starts with ByteSwapped set, but ticks are read as unsigned little-endian
    // numbers.
    d.setFlag(LogChannelInfo::Signed | LogChannelInfo::ByteSwapped, false);
    // One bit per raw byte: 2 bytes give 0x3 and 4 give 0xF. The fixed 0xFF from 8 upwards also
    // avoids an undefined shift for sizes of 32 and more.
    const uint32_t mask = m_rawSize >= 8 ? 0xFFu : (1u << m_rawSize) - 1u;
    setByteMask(d.layout, mask, vorn::kSwizzleUnset);
    d.layout.rawSize = int32_t(m_rawSize);
    d.layout.rawType = 0x8000 + int32_t(m_rawSize);

    m_indexType = item.getValue<int32_t>(ids::VID_TIME_INDEX_TYPE, 0);
    // Name and layout are set by now, so a channel given up here still has them beside its error
    // text; it just gets no data.
    if (m_indexType != 0) {
        d.errorText = String("Unsupported time index type");
        return;
    }
    if (m_rawSize > 8) {
        d.errorText = String("Raw sample size cannot exceed 64bits for time channels");
        return;
    }
    const Corvane5::Item dataItem = item.firstChild(ids::TID_DATA);
    if (dataItem && !dataItem.isDetached() && m_session && m_rawSize != 0)
        m_data->loadData(*m_session, dataItem, timeBase);
}

void TimeSource::convert(TimeValue* out, uint64_t count, const uint8_t* raw) const {
    if (m_rawSize < 1 || m_rawSize > 8) throw vorn::Exception(String("TimeSource: Invalid sample size"));
    const __int128 sn = m_scaleNs.numerator, sd = m_scaleNs.denominator;
    const __int128 on = m_offsetNs.numerator, od = m_offsetNs.denominator;
    for (uint64_t k = 0; k < count; ++k) {
        uint64_t v = 0;
        // Little-endian, read before the 8-byte result may overwrite it.
        for (uint32_t b = 0; b < m_rawSize; ++b) v |= uint64_t(raw[k * m_rawSize + b]) << (8 * b);
        // This is v * sn/sd + on/od over one denominator, so only the final division rounds,
        // toward zero. With v = 5, scale 1/2 and offset 3/1 it is (5 + 6) / 2, which gives 5.
        const __int128 num = __int128(v) * sn * od + on * sd;
        const __int128 den = sd * od;
        const __int128 ns = den != 0 ? num / den : 0;
        const int64_t clamped = ns > std::numeric_limits<int64_t>::max()   ? std::numeric_limits<int64_t>::max()
                                : ns < std::numeric_limits<int64_t>::min() ? std::numeric_limits<int64_t>::min()
                                                                           : int64_t(ns);
        out[k] = TimeValue(clamped);
    }
}

bool TimeSource::readTimes(uint64_t first, TimeValue* out, uint32_t count, QX5_Stream* stream) const {
    if (count == 0) return true;
    if (!m_data || m_rawSize < 1 || m_rawSize > 8 || !m_session) return false;
    static_assert(sizeof(TimeValue) == 8, "times are 8 bytes");
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
    // The output array doubles as the read buffer, with the raw data packed at its end. For 3
    // times of 4 bytes tail is 12: raw data fills bytes 12 to 23, and result 1 in bytes 8 to 15
    // covers only raw 0, which is already used.
    const uint64_t tail = uint64_t(8 - m_rawSize) * count;
    const bool ok = m_data->readBytes(*m_session, stream, first * m_rawSize, bytes + tail, count * m_rawSize);
    // Converting from the front: result k ends at byte 8k + 8, raw k + 1
    // starts at tail + (k + 1) s, which is never before it.
    const uint32_t s = m_rawSize;
    for (uint64_t k = 0; k < count; ++k) {
        uint64_t v = 0;
        for (uint32_t b = 0; b < s; ++b) v |= uint64_t(bytes[tail + k * s + b]) << (8 * b);
        // A copy, because the raw bytes may overlap out + k. After a failed read they are zeros,
        // so each time comes out as the bare offset and only the return value tells.
        uint8_t one[8];
        std::memcpy(one, &v, 8);
        convert(out + k, 1, one);
    }
    return ok;
}

TimeValue TimeSource::timeAt(uint64_t index, QX5_Stream* stream) const {
    const uint64_t n = elementCount();
    if (n == 0) return TimeValue(0);
    TimeValue t;
    // An index past the end gives the last time.
    readTimes(std::min(index, n - 1), &t, 1, stream);
    return t;
}

bool TimeSource::indexAtTime(uint64_t& index, TimeValue time, QX5_Stream* stream) const {
    const uint64_t n = elementCount();
    if (n == 0) return false;
    // Finds the first time that is not before the wanted one, which needs times in rising order.
    // Each probe is a separate read of one time.
    uint64_t lo = 0, hi = n;
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (timeAt(mid, stream).count < time.count)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Steps back to the last entry at or before the wanted time. With times 10, 20, 30, a time of
    // 25 or 20 gives index 1, 40 gives 2, and 5 gives 0 because nothing comes earlier.
    if (lo == n)
        index = n - 1;
    else if (lo > 0 && timeAt(lo, stream).count > time.count)
        index = lo - 1;
    else
        index = lo;
    return true;
}

// ---- Output ----

Output::Output() : Channel(LogChannelInfoPtr(new LogChannelInfo)) {}

Output::Output(LogChannelInfoPtr description) : Channel(std::move(description)) {}

Source* Output::dataSource() {
    // Resolved on first use and then kept. A null answer is not kept, so the next call asks the
    // channel again.
    if (m_dataSource) return m_dataSource;
    if (!m_sourceChannel) return nullptr;
    m_dataSource = m_sourceChannel->dataSource();
    return m_dataSource;
}

Corvane5::Item Output::item(const Corvane5::Session& session) const {
    const int32_t bookmark = info()->logger.loggerBookmarks[1];
    return bookmark < 0 ? Corvane5::Item() : session.bookmarkedItem(bookmark);
}

void Output::setSourceChannel(Channel* channel) {
    m_sourceChannel = channel;
    // Cleared before prepare(), so a lookup from there on goes through the new channel and not to
    // the old Source.
    m_dataSource = nullptr;
    prepare();
    if (channel) info()->setSource(channel->info());
}

// Replaces $N by the name of the first input numbered N + 1: with 1 as Speed and 2 as Gain,
// "$0*$1" becomes "Speed*Gain". A reference without a match vanishes, and a $ with no digit after
// it is copied. Inserted names are not scanned again.
String expandFormulaTemplate(const String& formula, const std::vector<std::pair<int, String>>& inputs) {
    const std::wstring text = formula.ToStdWstring();
    std::wstring out;
    for (size_t k = 0; k < text.size();) {
        if (text[k] != L'$' || k + 1 >= text.size() || text[k + 1] < L'0' || text[k + 1] > L'9') {
            out += text[k++];
            continue;
        }
        size_t end = k + 1;
        uint64_t n = 0;
        bool huge = false;
        while (end < text.size() && text[end] >= L'0' && text[end] <= L'9') {
            n = n * 10 + uint64_t(text[end] - L'0');
            // A long run of digits could wrap n round to a valid number; the flag stays set and
            // prevents a match.
            if (n > 1'000'000) huge = true;
            ++end;
        }
        if (!huge)
            for (const auto& [ref, name] : inputs)
                if (uint64_t(ref) == n + 1) {
                    out += name.ToStdWstring();
                    break;
                }
        k = end;
    }
    return String(out);
}

}  // namespace yev::stf
