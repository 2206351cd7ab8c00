#include "logdata/formats/ITLogFile.h"

#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/platform/ErrorText.h"
#include "framework/services/units/Units.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/formats/FormatChannels.h"
#include "logdata/formats/LogFileTypes.h"

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>

namespace yev {

namespace {

// The Windows code of a read at the end of a file.
constexpr uint32_t kErrorHandleEof = 38;

static_assert(std::endian::native == std::endian::little, "words are loaded as little-endian");

// A word of the file in its order: one load, swapped for a big-endian file.
// Inline always: the column loops read every word through it, and a call
// per word (which the compiler chose once this had a few more callers)
// doubled the time of a read.
template <bool Big>
[[gnu::always_inline]] inline uint32_t wordOf(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    if constexpr (Big) w = __builtin_bswap32(w);
    return w;
}

[[gnu::always_inline]] inline uint32_t decodeWord(const uint8_t* p, bool bigEndian) {
    return bigEndian ? wordOf<true>(p) : wordOf<false>(p);
}

// A column's float words, stride bytes apart, as doubles: one straight loop
// per byte order, no call and no test per word.
template <bool Big>
void floatColumn(const uint8_t* words, std::size_t stride, uint32_t n, double* out) {
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t word = wordOf<Big>(words + std::size_t(k) * stride);
        float value;
        std::memcpy(&value, &word, 4);
        out[k] = double(value);
    }
}

void floatColumn(const uint8_t* words, std::size_t stride, uint32_t n, double* out, bool big) {
    if (big)
        floatColumn<true>(words, stride, n, out);
    else
        floatColumn<false>(words, stride, n, out);
}

void encodeWord(uint8_t* p, uint32_t v, bool bigEndian) {
    for (int k = 0; k < 4; ++k)
        p[bigEndian ? 3 - k : k] = uint8_t(v >> (8 * k));
}

void encodeHalf(uint8_t* p, uint16_t v, bool bigEndian) {
    p[bigEndian ? 1 : 0] = uint8_t(v);
    p[bigEndian ? 0 : 1] = uint8_t(v >> 8);
}

// The raw time stamp, 100 ns units, scaled to nanoseconds and made relative
// to the first record's. A hostile stamp wraps instead of overflowing.
int64_t relativeTime(uint32_t high, uint32_t low, int64_t first) {
    const uint64_t stamp = (uint64_t(high) << 32 | low) * 100u;
    return static_cast<int64_t>(stamp - static_cast<uint64_t>(first));
}

vorn::String fromUtf8(const std::string& bytes) { return vorn::String(wxString::FromUTF8(bytes.data(), bytes.size())); }

std::string trimmedBytes(const std::string& s) {
    const char* const space = " \t\r\n\v\f";
    const std::size_t a = s.find_first_not_of(space);
    if (a == std::string::npos) return std::string();
    const std::size_t b = s.find_last_not_of(space);
    return s.substr(a, b - a + 1);
}

vorn::String trimmedText(const vorn::String& s) { return s.trimmed(); }

std::runtime_error corrupt(const vorn::String& path, const std::string& what) {
    return std::runtime_error("corrupt ITLog file '" + vorn::toUtf8(path) + "': " + what);
}

// Takes the source's lock shared unless this thread holds it already (a
// load that asks for its own channels' times).
class SharedHold {
public:
    explicit SharedHold(ReadWriteLock& lock) : m_lock(lock), m_taken(!lock.heldByCurrentThread()) {
        if (m_taken) m_lock.lockRead();
    }
    ~SharedHold() {
        if (m_taken) m_lock.unlockRead();
    }
    SharedHold(const SharedHold&) = delete;
    SharedHold& operator=(const SharedHold&) = delete;

private:
    ReadWriteLock& m_lock;
    bool m_taken;
};

bool sameFile(const vorn::String& a, const vorn::String& b) {
    std::error_code error;
    const bool same = std::filesystem::equivalent(vorn::toFsPath(a), vorn::toFsPath(b), error);
    return !error && same;
}

}  // namespace

// ---- reader ----

ITLogReader::ITLogReader() {
    const long page = ::sysconf(_SC_PAGESIZE);
    m_granularity = page > 0 ? uint64_t(page) : 4096u;
}

ITLogReader::~ITLogReader() { close(); }

bool ITLogReader::open(const vorn::String& path) {
    close();
    try {
        readHeader(path);
    } catch (...) {
        close();
        throw;
    }
    m_path = path;
    return true;
}

void ITLogReader::close() {
    {
        std::lock_guard<std::mutex> guard(m_readLock);
        if (m_readHandleOpen) vorn::platform::closeFile(m_readHandle);
        m_readHandleOpen = false;
        m_readHandle = vorn::platform::NativeFile{};
    }
    m_stream.close();
    m_path.clear();
    m_infos.clear();
    m_bigEndian = false;
    m_firstRecordTime = m_lastRecordTime = 0;
    m_firstRecordOffset = m_fileSize = m_recordCount = 0;
    m_recordSize = 0;
    m_timeHighIndex = m_timeLowIndex = kITLogNoColumn;
    m_timeHighOffset = m_timeLowOffset = 0;
    m_timeIndex.clear();
    m_timeIndexStep = 0;
    m_header = ITLogHeader();
}

uint32_t ITLogReader::readWord() {
    uint8_t b[4];
    m_stream.read(b, 4);
    return decodeWord(b, m_header.bigEndian);
}

uint16_t ITLogReader::readHalf() {
    uint8_t b[2];
    m_stream.read(b, 2);
    return m_header.bigEndian ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]);
}

void ITLogReader::readHeader(const vorn::String& path) {
    m_infos.clear();
    m_stream.open(vorn::toStdWString(path), vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share);
    m_header = ITLogHeader();
    const uint64_t size = m_stream.size();

    char magic[4];
    m_stream.read(magic, 4);
    if (std::memcmp(magic, "EL-L", 4) == 0)
        m_header.bigEndian = true;
    else if (std::memcmp(magic, "L-LE", 4) == 0)
        m_header.bigEndian = false;
    else
        throw std::runtime_error("unrecognised file type");

    m_header.version = readWord();
    const uint16_t count = readHalf();
    m_header.headerWord = readHalf();
    if (m_header.version != kITLogVersion) throw std::runtime_error("Unrecognised ITLOG version");

    // Each entry takes at least its length byte, and the trailer's length
    // byte follows them: a count the file cannot hold is refused before
    // anything is sized by it.
    if (uint64_t(count) + 1 > size - m_stream.position())
        throw corrupt(path, "the label count " + std::to_string(count) + " is larger than the file");
    m_header.entries.resize(count);
    for (uint16_t j = 0; j < count; ++j) {
        ITLogChannelEntry& entry = m_header.entries[j];
        uint8_t length = 0;
        m_stream.read(&length, 1);
        entry.label.resize(length);
        if (length) m_stream.read(entry.label.data(), length);
        const std::size_t open = entry.label.find('[');
        if (open != std::string::npos) {
            const std::string name = trimmedBytes(entry.label.substr(0, open));
            std::string unit = entry.label.substr(open + 1);
            const std::size_t close = unit.find(']');
            if (close != std::string::npos) unit.resize(close);
            entry.name = fromUtf8(name);
            entry.unit = fromUtf8(trimmedBytes(unit));
        }
        if (entry.name == "TimeHigh" || entry.name == "TimeLow") {
            const bool high = entry.name == "TimeHigh";
            entry.timeRole = high ? 1 : 2;
            entry.rawType = 4;
            (high ? m_header.timeHighIndex : m_header.timeLowIndex) = j;
        }
    }
    uint8_t trailerLength = 0;
    m_stream.read(&trailerLength, 1);
    m_header.trailer.resize(trailerLength);
    if (trailerLength) m_stream.read(m_header.trailer.data(), trailerLength);

    m_firstRecordOffset = m_stream.position();
    m_fileSize = size;
    m_bigEndian = m_header.bigEndian;
    m_timeHighIndex = m_header.timeHighIndex;
    m_timeLowIndex = m_header.timeLowIndex;

    for (uint16_t j = 0; j < count; ++j) {
        const ITLogChannelEntry& entry = m_header.entries[j];
        LogChannelInfoPtr info(new LogChannelInfo());
        const vorn::String label = fromUtf8(entry.label);
        const int open = label.indexOf(vorn::String("["));
        info->name = trimmedText(open < 0 ? label : label.mid(0, open));
        if (open >= 0) {
            vorn::String unit = label.mid(open + 1);
            const int close = unit.indexOf(vorn::String("]"));
            if (close >= 0) unit = unit.mid(0, close);
            vorn::units::UnitID id(trimmedText(unit));
            if (unit.indexOf(vorn::String(":")) < 0 && m_units) m_units->resolveUnitId(id);
            info->setFileUnits(id);
        }
        info->rate = SampleRate(SampleRate::Variable);
        info->layout.rawType = entry.rawType;
        info->layout.rawSize = entry.size;
        info->setFlag(LogChannelInfo::ByteSwapped, m_bigEndian);
        info->streamIndex = j;
        info->setFlag(LogChannelInfo::Raw, true);
        info->setFlag(LogChannelInfo::FieldDecode, entry.rawType != 0x44);
        m_infos.push_back(info);
    }

    if (m_timeHighIndex == kITLogNoColumn || m_timeLowIndex == kITLogNoColumn)
        throw std::runtime_error("Failed to find time channels");

    m_recordSize = uint32_t(count) * 4;
    m_timeHighOffset = uint32_t(m_timeHighIndex) * 4;
    m_timeLowOffset = uint32_t(m_timeLowIndex) * 4;
    m_recordCount = (m_fileSize - m_firstRecordOffset) / m_recordSize;
    if (m_recordCount == 0) throw std::runtime_error("file has no data");

    m_firstRecordTime = 0;
    m_firstRecordTime = recordTime(0);
    m_lastRecordTime = recordTime(m_recordCount - 1);
    for (const LogChannelInfoPtr& info : m_infos)
        info->setSampleCount(m_recordCount);
    buildTimeIndex();
}

int64_t ITLogReader::recordTime(uint64_t index) {
    const uint64_t at = m_firstRecordOffset + index * m_recordSize;
    const uint32_t first = std::min(m_timeHighOffset, m_timeLowOffset);
    const uint32_t last = std::max(m_timeHighOffset, m_timeLowOffset);
    // Both words in one read where they lie close together (the time index
    // reads thousands of records at open): a seek and a read each, not two.
    uint8_t span[64];
    if (last - first + 4 <= sizeof span) {
        m_stream.seek(int64_t(at + first), 0);
        m_stream.read(span, last - first + 4);
        return relativeTime(decodeWord(span + (m_timeHighOffset - first), m_bigEndian),
                            decodeWord(span + (m_timeLowOffset - first), m_bigEndian), m_firstRecordTime);
    }
    m_stream.seek(int64_t(at + m_timeHighOffset), 0);
    const uint32_t high = readWord();
    m_stream.seek(int64_t(at + m_timeLowOffset), 0);
    const uint32_t low = readWord();
    return relativeTime(high, low, m_firstRecordTime);
}

int64_t ITLogReader::recordTimeOf(const uint8_t* record) const {
    return relativeTime(decodeWord(record + m_timeHighOffset, m_bigEndian),
                        decodeWord(record + m_timeLowOffset, m_bigEndian), m_firstRecordTime);
}

void ITLogReader::recordTimes(const uint8_t* first, uint32_t count, TimeValue* out) const {
    const uint8_t* high = first + m_timeHighOffset;
    const uint8_t* low = first + m_timeLowOffset;
    for (std::size_t k = 0; k < count; ++k)
        out[k] = TimeValue(relativeTime(decodeWord(high + k * m_recordSize, m_bigEndian),
                                        decodeWord(low + k * m_recordSize, m_bigEndian), m_firstRecordTime));
}

void ITLogReader::buildTimeIndex() {
    m_timeIndex.clear();
    m_timeIndexStep = 0;
    const uint64_t count = m_recordCount;
    if (count == 0) return;
    uint64_t step = count / kITLogTimeIndexEntries;
    uint64_t entries = kITLogTimeIndexEntries;
    if (step == 0) {
        step = 1;
        entries = count;
    }
    m_timeIndexStep = step;
    m_timeIndex.reserve(entries);
    int64_t previous = 0;
    for (uint64_t k = 0; k < entries; ++k) {
        const int64_t t = recordTime(k * step);
        // Times that go back cannot be searched; the index is not used.
        if (t < previous) {
            m_timeIndex.clear();
            return;
        }
        m_timeIndex.push_back(t);
        previous = t;
    }
}

void ITLogReader::readAt(uint64_t offset, void* buffer, std::size_t count) {
    vorn::platform::NativeFile handle;
    {
        std::lock_guard<std::mutex> guard(m_readLock);
        if (!m_readHandleOpen) {
            m_readHandle = vorn::openFileHandle(vorn::toStdWString(m_path), vorn::StreamOpenMode::Read |
                                                                                vorn::StreamOpenMode::Share);
            m_readHandleOpen = true;
        }
        handle = m_readHandle;
    }
    const int64_t got = vorn::platform::fileReadAt(handle, offset, buffer, count);
    if (got < 0)
        throw vorn::WinApiException(vorn::tr("Failed to read from the log file '%1'.").arg(m_path), vorn::platform::lastError());
    if (uint64_t(got) < count)
        throw vorn::WinApiException(
            vorn::tr("The log file '%1' is shorter than when it was opened.").arg(m_path), kErrorHandleEof);
}

bool ITLogReader::stillHolds(uint64_t end) {
    vorn::platform::NativeFile handle;
    {
        std::lock_guard<std::mutex> guard(m_readLock);
        if (!m_readHandleOpen) return false;
        handle = m_readHandle;
    }
    uint64_t size = 0;
    return vorn::platform::fileSize(handle, size) && size >= m_firstRecordOffset + end * m_recordSize;
}

int64_t ITLogReader::recordTimeOfWords(uint32_t high, uint32_t low) const {
    return relativeTime(high, low, m_firstRecordTime);
}

bool ITLogReader::trim(const ITLogTrimOptions& options, const std::function<void(double)>& progress,
                       const uint8_t* keepRunning) {
    if (!m_stream.isOpen() || m_header.entries.empty()) return false;
    std::lock_guard<std::mutex> trimming(m_trimLock);
    // Writing over the file being read would destroy it.
    if (sameFile(options.outputPath, m_path)) return false;
    vorn::TFileStream out;
    out.open(vorn::toStdWString(options.outputPath), vorn::StreamOpenMode::Create);

    struct Column {
        uint32_t offset = 0;
        uint32_t size = 0;
        uint16_t entry = 0;
    };
    std::map<vorn::String, uint16_t> byName;
    std::vector<Column> columns(m_header.entries.size());
    uint32_t offset = 0;
    for (std::size_t j = 0; j < m_header.entries.size(); ++j) {
        columns[j] = Column{offset, m_header.entries[j].size, uint16_t(j)};
        offset += m_header.entries[j].size;
    }
    for (const LogChannelInfoPtr& info : m_infos)
        if (info->streamIndex >= 0 && std::size_t(info->streamIndex) < m_header.entries.size())
            byName.emplace(info->name, uint16_t(info->streamIndex));
    std::vector<uint16_t> selected;
    auto select = [&selected](uint16_t j) {
        if (std::find(selected.begin(), selected.end(), j) == selected.end()) selected.push_back(j);
    };
    for (const vorn::String& name : options.channelNames) {
        const auto found = byName.find(name);
        if (found != byName.end()) select(found->second);
    }
    select(m_timeHighIndex);
    select(m_timeLowIndex);

    std::vector<uint8_t> head;
    const bool big = m_bigEndian;
    head.insert(head.end(), big ? "EL-L" : "L-LE", (big ? "EL-L" : "L-LE") + 4);
    uint8_t number[4];
    encodeWord(number, m_header.version, big);
    head.insert(head.end(), number, number + 4);
    encodeHalf(number, uint16_t(selected.size()), big);
    head.insert(head.end(), number, number + 2);
    encodeHalf(number, m_header.headerWord, big);
    head.insert(head.end(), number, number + 2);
    for (uint16_t j : selected) {
        const std::string& label = m_header.entries[j].label;
        head.push_back(uint8_t(label.size()));
        head.insert(head.end(), label.begin(), label.end());
    }
    head.push_back(uint8_t(m_header.trailer.size()));
    head.insert(head.end(), m_header.trailer.begin(), m_header.trailer.end());
    out.write(head.data(), uint32_t(head.size()));

    // Records are read and written a window at a time.
    const uint64_t perChunk = std::max<uint64_t>(1, kITLogWindowBytes / m_recordSize);
    std::vector<uint8_t> in;
    std::vector<uint8_t> written;
    m_stream.seek(int64_t(m_firstRecordOffset), 0);
    uint64_t told = 0;
    for (uint64_t first = 0; first < m_recordCount; first += perChunk) {
        const uint64_t n = std::min(perChunk, m_recordCount - first);
        in.resize(std::size_t(n * m_recordSize));
        m_stream.read(in.data(), uint32_t(in.size()));
        written.clear();
        for (uint64_t r = 0; r < n; ++r) {
            const uint8_t* record = in.data() + r * m_recordSize;
            const int64_t t = recordTimeOf(record);
            if (t >= options.start.count && t <= options.end.count)
                for (uint16_t j : selected)
                    written.insert(written.end(), record + columns[j].offset,
                                   record + columns[j].offset + columns[j].size);
            const uint64_t index = first + r;
            if (keepRunning && !*keepRunning) {
                if (!written.empty()) out.write(written.data(), uint32_t(written.size()));
                return false;
            }
            // Each percent is told once, not once per record.
            const uint64_t q = index * 100 / m_recordCount;
            if (q != 0 && q != told && progress) progress(double(q) / 100.0);
            told = q;
        }
        if (!written.empty()) out.write(written.data(), uint32_t(written.size()));
    }
    out.flush();
    if (progress) progress(1.0);
    return true;
}

// ---- stretches read ahead ----

namespace {

// A few microseconds' wait without giving up the processor.
inline void pauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// How long a reader looks again at a stretch the worker is reading before
// it sleeps: a stretch takes about a hundred microseconds, and a sleep and
// a wake as long again.
constexpr auto kSpin = std::chrono::microseconds(200);

}  // namespace

bool ITLogColumnWorker::request(const std::shared_ptr<ITLogStretch>& stretch) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_stopping || m_queue.size() >= kMostQueued) return false;
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    m_queue.push_back(stretch);
    m_queued.store(m_queue.size(), std::memory_order_relaxed);
    if (m_sleeping) m_wake.notify_one();
    return true;
}

void ITLogColumnWorker::wait(ITLogStretch& stretch, std::vector<uint8_t>& bytes) {
    const auto pending = [&stretch] { return stretch.state.load(std::memory_order_acquire) == ITLogStretch::Pending; };
    if (!pending()) return;
    std::shared_ptr<ITLogStretch> taken;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto queued = std::find_if(m_queue.begin(), m_queue.end(),
                                         [&stretch](const std::shared_ptr<ITLogStretch>& s) { return s.get() == &stretch; });
        if (queued != m_queue.end()) {
            taken = std::move(*queued);
            m_queue.erase(queued);
            m_queued.store(m_queue.size(), std::memory_order_relaxed);
        }
    }
    if (taken) {
        fill(stretch, bytes, false);
        return;
    }
    // The worker is reading it.
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (unsigned k = 1; pending(); ++k) {
        pauseBriefly();
        if (k % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    if (!pending()) return;
    std::unique_lock<std::mutex> guard(m_lock);
    m_done.wait(guard, [&pending] { return !pending(); });
}

void ITLogColumnWorker::stop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        for (const std::shared_ptr<ITLogStretch>& stretch : m_queue)
            stretch->state.store(ITLogStretch::Failed, std::memory_order_release);
        m_queue.clear();
        m_queued.store(0, std::memory_order_relaxed);
    }
    m_wake.notify_all();
    m_done.notify_all();
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopping = false;
    std::vector<uint8_t>().swap(m_bytes);
}

void ITLogColumnWorker::run() {
    for (;;) {
        // A walk asks for its next stretch about as often as one is read: a
        // short look before sleeping spares the reader the wake (a call into
        // the kernel that reaches this thread's processor). The look gives
        // the processor up each time round, so that a reader sharing it is
        // not held up.
        const auto until = std::chrono::steady_clock::now() + kSpin;
        while (m_queued.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        std::shared_ptr<ITLogStretch> stretch;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_sleeping = true;
            m_wake.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
            m_sleeping = false;
            if (m_stopping) return;
            stretch = std::move(m_queue.front());
            m_queue.pop_front();
            m_queued.store(m_queue.size(), std::memory_order_relaxed);
        }
        fill(*stretch, m_bytes, true);
    }
}

namespace {

// Sixteen records at a time, every column of them in turn: the records'
// lines stay at hand while each column's sixteen words (a line of their
// own, columns lying a multiple of sixteen words apart) are written. The
// worker writes them past the caches (streamed): the reader that takes them
// runs on another processor, which would otherwise fetch each line from
// this one's cache, a slow way between processors that share no cache.
template <bool Big>
void recordsToColumns(const uint8_t* records, uint32_t n, uint32_t recordSize, std::size_t stride, uint32_t* words,
                      bool streamed) {
    const uint32_t columns = recordSize / 4;
    constexpr uint32_t kRun = 16;
    alignas(64) uint32_t run[kRun];
    for (uint32_t k0 = 0; k0 < n; k0 += kRun) {
        const uint32_t m = std::min(kRun, n - k0);
        const uint8_t* base = records + std::size_t(k0) * recordSize;
        for (uint32_t c = 0; c < columns; ++c) {
            uint32_t* to = words + std::size_t(c) * stride + k0;
            const uint8_t* from = base + std::size_t(c) * 4;
            if (m < kRun || !streamed) {
                for (uint32_t k = 0; k < m; ++k)
                    to[k] = wordOf<Big>(from + std::size_t(k) * recordSize);
                continue;
            }
            for (uint32_t k = 0; k < kRun; ++k)
                run[k] = wordOf<Big>(from + std::size_t(k) * recordSize);
#if defined(__SSE2__)
            for (uint32_t q = 0; q < kRun; q += 4)
                _mm_stream_si128(reinterpret_cast<__m128i*>(to + q),
                                 _mm_load_si128(reinterpret_cast<const __m128i*>(run + q)));
#else
            std::memcpy(to, run, sizeof run);
#endif
        }
    }
#if defined(__SSE2__)
    // The streamed stores are seen by other processors before the stretch
    // is said ready.
    if (streamed) _mm_sfence();
#endif
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CALVIX_ITLOG_WIDE_COLUMNS 1
// The same for a little-endian file in 512-bit vectors: sixteen records'
// words of sixteen columns loaded a record at a time and turned round in
// the registers, each column's sixteen words then one store of a whole
// line. The loop above loads a word at a time, and the worker spent most of
// its time there. The last columns of a record load under a mask, which
// reads nothing past them.
__attribute__((target("avx512f"))) void recordsToColumnsWide(const uint8_t* records, uint32_t n, uint32_t recordSize,
                                                             std::size_t stride, uint32_t* words, bool streamed) {
    const uint32_t columns = recordSize / 4;
    const uint32_t whole = n / 16 * 16;
    for (uint32_t k0 = 0; k0 < whole; k0 += 16) {
        const uint8_t* base = records + std::size_t(k0) * recordSize;
        for (uint32_t c0 = 0; c0 < columns; c0 += 16) {
            const uint32_t m = std::min(16u, columns - c0);
            const __mmask16 mask = __mmask16((1u << m) - 1);
            // Masked forms throughout: GCC 12 takes the plain ones' undefined
            // first operand for an uninitialised value (-Wmaybe-uninitialized).
            const __mmask16 all = 0xFFFF;
            const __mmask8 all8 = 0xFF;
            __m512i r[16], t[16];
            for (uint32_t k = 0; k < 16; ++k)
                r[k] = _mm512_maskz_loadu_epi32(mask, base + std::size_t(k) * recordSize + std::size_t(c0) * 4);
            for (uint32_t k = 0; k < 16; k += 2) {
                t[k] = _mm512_maskz_unpacklo_epi32(all, r[k], r[k + 1]);
                t[k + 1] = _mm512_maskz_unpackhi_epi32(all, r[k], r[k + 1]);
            }
            for (uint32_t k = 0; k < 16; k += 4) {
                r[k] = _mm512_maskz_unpacklo_epi64(all8, t[k], t[k + 2]);
                r[k + 1] = _mm512_maskz_unpackhi_epi64(all8, t[k], t[k + 2]);
                r[k + 2] = _mm512_maskz_unpacklo_epi64(all8, t[k + 1], t[k + 3]);
                r[k + 3] = _mm512_maskz_unpackhi_epi64(all8, t[k + 1], t[k + 3]);
            }
            for (uint32_t h = 0; h < 16; h += 8)
                for (uint32_t k = 0; k < 4; ++k) {
                    t[h + k] = _mm512_maskz_shuffle_i32x4(all, r[h + k], r[h + k + 4], 0x88);
                    t[h + k + 4] = _mm512_maskz_shuffle_i32x4(all, r[h + k], r[h + k + 4], 0xDD);
                }
            for (uint32_t k = 0; k < 8; ++k) {
                r[k] = _mm512_maskz_shuffle_i32x4(all, t[k], t[k + 8], 0x88);
                r[k + 8] = _mm512_maskz_shuffle_i32x4(all, t[k], t[k + 8], 0xDD);
            }
            uint32_t* to = words + std::size_t(c0) * stride + k0;
            for (uint32_t c = 0; c < m; ++c) {
                void* line = to + std::size_t(c) * stride;
                if (streamed)
                    _mm512_stream_si512(static_cast<__m512i*>(line), r[c]);
                else
                    _mm512_store_si512(line, r[c]);
            }
        }
    }
    if (whole < n)
        recordsToColumns<false>(records + std::size_t(whole) * recordSize, n - whole, recordSize, stride,
                                words + whole, false);
    if (streamed) _mm_sfence();
}
#endif

}  // namespace

void ITLogColumnWorker::fill(ITLogStretch& stretch, std::vector<uint8_t>& bytes, bool streamed) {
    bool ok = false;
    try {
        const uint32_t r = m_reader.recordSize();
        const std::size_t length = std::size_t(stretch.records) * r;
        bytes.resize(length);
        m_reader.readAt(m_reader.firstRecordOffset() + stretch.first * r, bytes.data(), length);
        // Each column from a multiple of sixteen words, the memory from one
        // of 64 bytes.
        stretch.stride = (std::size_t(stretch.records) + 15) / 16 * 16;
        const std::size_t words = std::size_t(r / 4) * stretch.stride + 16;
        if (stretch.words.size() < words) stretch.words.resize(words);
        const std::size_t skip = (64 - reinterpret_cast<std::uintptr_t>(stretch.words.data()) % 64) % 64 / 4;
        stretch.column0 = stretch.words.data() + skip;
#if defined(CALVIX_ITLOG_WIDE_COLUMNS)
        static const bool wide = __builtin_cpu_supports("avx512f");
#else
        constexpr bool wide = false;
#endif
        if (m_reader.bigEndian())
            recordsToColumns<true>(bytes.data(), stretch.records, r, stretch.stride, stretch.column0, streamed);
#if defined(CALVIX_ITLOG_WIDE_COLUMNS)
        else if (wide)
            recordsToColumnsWide(bytes.data(), stretch.records, r, stretch.stride, stretch.column0, streamed);
#endif
        else
            recordsToColumns<false>(bytes.data(), stretch.records, r, stretch.stride, stretch.column0, streamed);
        ok = true;
    } catch (...) {
        // The walk reads these records as without the stretch, and meets the
        // fault itself, with its own message.
    }
    std::lock_guard<std::mutex> guard(m_lock);
    stretch.state.store(ok ? ITLogStretch::Ready : ITLogStretch::Failed, std::memory_order_release);
    m_done.notify_all();
}

// ---- views ----

void ITLogView::attach(ITLogReader* reader) {
    if (m_reader == reader) return;
    m_reader = reader;
    m_loaded = false;
    m_times.clear();
    m_bufferOffset = 0;
    m_current = 0;
    const uint32_t r = reader->recordSize();
    m_dataLength = reader->fileSize() - reader->firstRecordOffset();
    if (m_dataLength < r) {
        m_windowLength = r;
    } else {
        const uint64_t length = std::min<uint64_t>(m_dataLength, kITLogWindowBytes);
        m_windowLength = uint32_t(std::max<uint64_t>(r, length / r * r));
    }
    m_windowOffset = 0;
    m_currentIndex = reader->recordCount();
    m_currentTime = TimeValue(reader->lastRecordTime());
}

uint32_t ITLogView::readAhead(uint32_t column, uint64_t start, uint32_t count, double* out,
                              ITLogColumnWorker& worker, LentFloats* lend) {
    ITLogReader& reader = *m_reader;
    const uint64_t total = reader.recordCount();
    const uint32_t r = reader.recordSize();
    if (start >= total || count == 0 || column * 4u + 4u > r) return 0;
    count = uint32_t(std::min<uint64_t>(count, total - start));
    const uint32_t per = std::max<uint32_t>(1, kITLogStretchBytes / r);
    const auto covers = [](const std::shared_ptr<ITLogStretch>& s, uint64_t i) {
        return i >= s->first && i - s->first < s->records;
    };
    // The stretches' memory goes round: a new one each time would be fresh
    // pages for the worker to fault in and clear. A stretch is filled again
    // once the worker is done with it and no block holds its columns.
    const auto retireFront = [this] {
        std::shared_ptr<ITLogStretch> s = std::move(m_stretches.front());
        m_stretches.pop_front();
        if (m_spareStretches.size() < kSpareStretches) m_spareStretches.push_back(std::move(s));
    };
    const auto make = [&](uint64_t first) {
        std::shared_ptr<ITLogStretch> s;
        for (auto spare = m_spareStretches.begin(); spare != m_spareStretches.end(); ++spare)
            if (spare->use_count() == 1 && (*spare)->state.load(std::memory_order_acquire) != ITLogStretch::Pending &&
                (*spare)->holders.load(std::memory_order_acquire) == 0) {
                s = std::move(*spare);
                m_spareStretches.erase(spare);
                break;
            }
        if (!s) s = std::make_shared<ITLogStretch>();
        s->state.store(ITLogStretch::Pending, std::memory_order_relaxed);
        s->checked = false;
        s->first = first;
        s->records = uint32_t(std::min<uint64_t>(per, total - first));
        if (!worker.request(s)) {
            if (m_spareStretches.size() < kSpareStretches) m_spareStretches.push_back(std::move(s));
            return false;
        }
        m_stretches.push_back(std::move(s));
        return true;
    };
    std::size_t held = 0;
    while (held < m_stretches.size() && !covers(m_stretches[held], start))
        ++held;
    if (held == m_stretches.size()) {
        // A walk starting here (or one that went past its stretches or back
        // before them): this block is read as it always was, its stretch
        // comes for the blocks after it. A walk behind another that the
        // stretches follow leaves them to it, unless the other has stopped.
        if (!m_stretches.empty() && start < m_stretches.front()->first &&
            m_stretches.front()->state.load() != ITLogStretch::Failed && ++m_behind < kBehindBeforeRestart)
            return 0;
        m_behind = 0;
        while (!m_stretches.empty())
            retireFront();
        make(start);
        return 0;
    }
    m_behind = 0;
    for (std::size_t k = 0; k < held; ++k)
        retireFront();
    // The worker keeps this many stretches ahead of the one in use.
    while (m_stretches.size() < kStretchesAhead + 1) {
        const ITLogStretch& last = *m_stretches.back();
        if (last.state.load() == ITLogStretch::Failed || last.first + last.records >= total ||
            !make(last.first + last.records))
            break;
    }
    const auto usable = [&](ITLogStretch& s) {
        worker.wait(s, m_stretchBytes);
        if (s.state.load(std::memory_order_acquire) != ITLogStretch::Ready) return false;
        // The file may have been cut since the stretch was read: its
        // records are then read, and fail, as without it.
        if (!s.checked) {
            if (!reader.stillHolds(s.first + s.records)) return false;
            s.checked = true;
        }
        return true;
    };
    uint32_t n = 0;
    for (std::size_t k = 0; k < m_stretches.size() && n < count; ++k) {
        ITLogStretch& s = *m_stretches[k];
        if (!usable(s)) {
            if (k == 0) {
                while (!m_stretches.empty())
                    retireFront();
                return 0;
            }
            break;
        }
        const uint64_t at = start + n - s.first;
        const uint32_t run = uint32_t(std::min<uint64_t>(count - n, s.records - at));
        // Channels walked side by side ask for the next column's words of the
        // same records next: they are fetched while this run is decoded.
        if (column * 4u + 8u <= r) {
            const uint32_t* next = s.column0 + std::size_t(column + 1) * s.stride + at;
            for (uint32_t w = 0; w < run; w += 16)
                __builtin_prefetch(next + w);
        }
        const uint32_t* words = s.column0 + std::size_t(column) * s.stride + at;
        if (lend) {
            *lend = LentFloats(std::shared_ptr<std::atomic<uint32_t>>(m_stretches[k], &s.holders), words);
            n = run;
            break;
        }
        floatWordsToDoubles(words, run, out + n);
        n += run;
    }
    // Where readColumn leaves the view: on the record after the last one.
    const uint64_t after = start + n;
    if (after >= total) {
        m_currentIndex = total;
        m_currentTime = TimeValue(reader.lastRecordTime());
        return n;
    }
    for (const std::shared_ptr<ITLogStretch>& s : m_stretches)
        if (covers(s, after) && s->checked) {
            const std::size_t at = std::size_t(after - s->first);
            const uint32_t high = s->column0[std::size_t(reader.header().timeHighIndex) * s->stride + at];
            const uint32_t low = s->column0[std::size_t(reader.header().timeLowIndex) * s->stride + at];
            m_currentIndex = after;
            m_currentTime = TimeValue(reader.recordTimeOfWords(high, low));
            return n;
        }
    seekRecord(after);
    return n;
}

void ITLogView::release() {
    m_stretches.clear();
    m_spareStretches.clear();
    std::vector<uint8_t>().swap(m_stretchBytes);
    m_behind = 0;
    std::vector<uint8_t>().swap(m_buffer);
    std::vector<uint8_t>().swap(m_chunks);
    m_heldFrom = m_heldTo = 0;
    std::vector<TimeValue>().swap(m_times);
    m_loaded = false;
    m_reader = nullptr;
}

bool ITLogView::seekRecord(uint64_t n) {
    ITLogReader& reader = *m_reader;
    const uint64_t count = reader.recordCount();
    if (n >= count) {
        m_currentIndex = count;
        m_currentTime = TimeValue(reader.lastRecordTime());
        return false;
    }
    const uint32_t r = reader.recordSize();
    const uint64_t p = reader.firstRecordOffset() + n * r;
    if (!m_loaded || p < m_bufferOffset || p + r > m_bufferOffset + m_buffer.size()) {
        uint64_t start = p;
        if (start + m_windowLength > reader.fileSize()) start = reader.fileSize() - m_windowLength;
        const uint64_t rounded = start - start % reader.allocationGranularity();
        // Counted from the window's start, so a window moved back from the
        // end of the file never reaches past it.
        const std::size_t length = std::size_t(m_windowLength + (start - rounded));
        m_buffer.resize(length);
        m_chunks.assign((length + kChunkBytes - 1) / kChunkBytes, 0);
        m_heldFrom = m_heldTo = 0;
        m_loaded = true;
        m_bufferOffset = rounded;
        m_windowOffset = start;
    }
    m_current = std::size_t(p - m_bufferOffset);
    ensureLoaded(m_current, m_current + r);
    m_currentTime = TimeValue(reader.recordTimeOf(m_buffer.data() + m_current));
    m_currentIndex = n;
    return true;
}

void ITLogView::ensureLoaded(std::size_t from, std::size_t to) {
    if (from >= m_heldFrom && to <= m_heldTo) return;
    std::size_t chunk = from / kChunkBytes;
    const std::size_t last = (to - 1) / kChunkBytes;
    while (chunk <= last) {
        if (m_chunks[chunk]) {
            ++chunk;
            continue;
        }
        // One read for the run of chunks still missing.
        std::size_t end = chunk;
        while (end <= last && !m_chunks[end])
            ++end;
        const std::size_t at = chunk * kChunkBytes;
        const std::size_t length = std::min(end * kChunkBytes, m_buffer.size()) - at;
        m_reader->readAt(m_bufferOffset + at, m_buffer.data() + at, length);
        std::fill(m_chunks.begin() + std::ptrdiff_t(chunk), m_chunks.begin() + std::ptrdiff_t(end), uint8_t(1));
        chunk = end;
    }
    // Every chunk from the first to the last is loaded now: joined to the
    // run known so far when they touch, else in its place.
    if (to <= from) return;
    const std::size_t low = from / kChunkBytes * kChunkBytes;
    const std::size_t high = std::min(((to - 1) / kChunkBytes + 1) * kChunkBytes, m_buffer.size());
    if (low <= m_heldTo && high >= m_heldFrom && m_heldFrom < m_heldTo) {
        m_heldFrom = std::min(m_heldFrom, low);
        m_heldTo = std::max(m_heldTo, high);
    } else {
        m_heldFrom = low;
        m_heldTo = high;
    }
}

bool ITLogView::isLoaded(std::size_t from, std::size_t to) const {
    if (to > m_buffer.size()) return false;
    for (std::size_t chunk = from / kChunkBytes; chunk <= (to - 1) / kChunkBytes; ++chunk)
        if (!m_chunks[chunk]) return false;
    return true;
}

uint32_t ITLogView::recordsAtHand(uint32_t most) const {
    const uint64_t count = m_reader->recordCount();
    if (!m_loaded || m_currentIndex >= count || most == 0) return 0;
    const uint32_t r = m_reader->recordSize();
    const uint64_t left = std::min<uint64_t>(count - m_currentIndex, most);
    // The records held in a row, and whether the one after the last of them
    // is held too: moving past a record loads the next one.
    uint64_t held = 0;
    std::size_t at = m_current;
    while (held <= left && isLoaded(at, at + r)) {
        ++held;
        at += r;
    }
    if (held > left || m_currentIndex + held >= count) return uint32_t(std::min(held, left));
    return uint32_t(std::max<uint64_t>(1, held > 0 ? held - 1 : 0));
}

uint32_t ITLogView::readColumn(uint32_t column, SampleBlock& request, uint32_t most) {
    const uint64_t count = m_reader->recordCount();
    const uint32_t r = m_reader->recordSize();
    if (m_currentIndex >= count || column * 4u + 4u > r) return 0;
    const bool timesOnly = request.timesOnly;
    const uint32_t wanted = uint32_t(std::min<std::size_t>(
        {request.count, timesOnly ? request.times.size() : request.samples.size(), most}));
    const bool raw = request.descriptor.rawType != 0;
    const std::size_t rawSlots = raw && request.elementSize == 4 ? request.raw.size() / 4 : 0;
    // The times are a strided pass of their own over the same records: a
    // reader that can wait for them asks for them apart, when it needs them,
    // and a read of values alone never makes them. A seek's block keeps
    // them, as the seek looks at them straight away.
    const bool deferred = request.defersTimes && !request.answersSeek && !timesOnly && !request.times.empty();
    if (deferred) request.timesPending = true;
    const std::size_t timeSlots = deferred ? 0 : request.times.size();
    // Plain doubles where the reader takes them: the float columns' values
    // need no sample type.
    const bool asValues = !timesOnly && !raw && request.acceptsValues && request.values.size() >= wanted;
    const bool big = m_reader->bigEndian();
    const std::size_t wordAt = std::size_t(column) * 4;
    uint32_t n = 0;
    while (n < wanted) {
        // The records of the window from the current one on, in one pass
        // per column taken (values, raw words, times), each a plain strided
        // loop; the view then moves to the record after them.
        const uint64_t inWindow = (m_buffer.size() - m_current) / r;
        const uint32_t run = uint32_t(std::min<uint64_t>({uint64_t(wanted - n), inWindow, count - m_currentIndex}));
        ensureLoaded(m_current, m_current + std::size_t(run) * r);
        const uint8_t* words = m_buffer.data() + m_current + wordAt;
        PackedSample* out = request.samples.data() + n;
        if (timesOnly) {
            // The values of the block are left as they are.
        } else if (raw) {
            for (uint32_t k = 0; k < run; ++k)
                out[k] = PackedSample{0x08, uint64_t(decodeWord(words + std::size_t(k) * r, big))};
            const std::size_t rawRun = rawSlots > n ? std::min<std::size_t>(run, rawSlots - n) : 0;
            uint8_t* rawOut = request.raw.data() + std::size_t(n) * 4;
            for (std::size_t k = 0; k < rawRun; ++k)
                encodeWord(rawOut + k * 4, decodeWord(words + k * r, big), false);
        } else if (asValues) {
            floatColumn(words, r, run, request.values.data() + n, big);
        } else {
            for (uint32_t k = 0; k < run; ++k) {
                const uint32_t word = decodeWord(words + std::size_t(k) * r, big);
                float value;
                std::memcpy(&value, &word, 4);
                out[k] = doubleSample(double(value));
            }
        }
        if (timeSlots > n) {
            const uint32_t timed = uint32_t(std::min<std::size_t>(run, timeSlots - n));
            TimeValue* times = request.times.data() + n;
            if (m_currentIndex >= m_timesFirst && m_currentIndex - m_timesFirst + timed <= m_times.size()) {
                std::copy_n(m_times.begin() + std::ptrdiff_t(m_currentIndex - m_timesFirst), timed, times);
            } else {
                m_reader->recordTimes(m_buffer.data() + m_current, timed, times);
                if (timed <= kTimesKept) {
                    m_times.assign(times, times + timed);
                    m_timesFirst = m_currentIndex;
                }
            }
        }
        n += run;
        if (asValues) request.valuesHeld = true;
        if (!seekRecord(m_currentIndex + run)) break;
    }
    return n;
}

void ITLogView::findTime(int64_t t) {
    ITLogReader& reader = *m_reader;
    const uint64_t count = reader.recordCount();
    // No shortcut for a view standing on a record stamped t: it may stand
    // inside a run of equal stamps, and the search finds the run's first.
    if (count <= 1) {
        seekRecord(0);
        return;
    }
    uint64_t lo = 0;
    uint64_t hi = count;
    // Where the records' times probably reach t, from the index entries
    // around it; the search looks there first.
    bool guessed = false;
    uint64_t guess = 0;
    const std::vector<int64_t>& index = reader.timeIndex();
    if (!index.empty()) {
        const uint64_t d = index.size();
        const uint64_t s = reader.timeIndexStep();
        // The entry before the first one not before t: the range from it
        // holds the answer (up to the next entry, or the end after the last).
        // The whole index is searched, wherever the view stands: a range cut
        // at the view's record missed a time just before it, and the first of
        // a run of equal stamps.
        uint64_t k = uint64_t(std::lower_bound(index.begin(), index.end(), t) - index.begin());
        if (k > 0) --k;
        lo = k * s;
        hi = k + 1 >= d ? count : std::min(lo + 2 * s, count);
        const int64_t t0 = index[k];
        const uint64_t r1 = k + 1 < d ? (k + 1) * s : count - 1;
        const int64_t t1 = k + 1 < d ? index[k + 1] : reader.lastRecordTime();
        guessed = true;
        if (t <= t0 || t1 <= t0)
            guess = lo;
        else if (t >= t1)
            guess = r1;
        else
            guess = lo + uint64_t(double(t - t0) / double(t1 - t0) * double(r1 - lo));
    } else if (t < m_currentTime.count) {
        hi = std::min(m_currentIndex, count);
    } else {
        lo = m_currentIndex;
    }
    // A range that holds no record (searching on from the end) keeps the
    // last record before it.
    if (lo >= hi) lo = hi > 0 ? hi - 1 : 0;
    // The first record of [lo, hi) not before t lies in [a, b].
    uint64_t a = lo;
    uint64_t b = hi;
    if (guessed) {
        // Times at an even rate put the answer at the guess or beside it: two
        // probes in one page, where halving the range reads a page a probe.
        const uint64_t g = std::clamp(guess, lo, hi - 1);
        seekRecord(g);
        if (m_currentTime.count < t) {
            a = g + 1;
            if (a < b) {
                seekRecord(a);
                if (m_currentTime.count >= t)
                    b = a;
                else
                    ++a;
            }
        } else {
            b = g;
            if (g > a) {
                seekRecord(g - 1);
                if (m_currentTime.count < t)
                    a = g;
                else
                    b = g - 1;
            }
        }
    }
    while (a < b) {
        const uint64_t m = a + (b - a) / 2;
        seekRecord(m);
        if (m_currentTime.count < t)
            a = m + 1;
        else
            b = m;
    }
    // Every record of the range is before t: the last of them is the one at
    // or before it.
    if (a >= hi) a = hi - 1;
    seekRecord(a);
    if (m_currentTime.count > t && a > lo) seekRecord(a - 1);
}

// ---- data source ----

LogDataSourceITLog::LogDataSourceITLog(LogDataSourceHost* host, LogDataSourceServices services)
    : LogDataSource(host, services) {
    m_idle.push_back(std::make_unique<ITLogView>());
    m_views = 1;
}

LogDataSourceITLog::~LogDataSourceITLog() {
    // A limits job still running on a channel reads through this format.
    close();
    freeViews();
}

std::unique_ptr<ITLogView> LogDataSourceITLog::takeView() {
    // A reader on its own takes and gives back the same view once a block:
    // that one waits in a slot of its own, without the pool's mutex.
    if (ITLogView* spare = m_spare.exchange(nullptr, std::memory_order_acquire)) return std::unique_ptr<ITLogView>(spare);
    {
        std::lock_guard<std::mutex> guard(m_poolLock);
        if (!m_idle.empty()) {
            std::unique_ptr<ITLogView> view = std::move(m_idle.back());
            m_idle.pop_back();
            return view;
        }
        ++m_views;
    }
    return std::make_unique<ITLogView>();
}

void LogDataSourceITLog::giveBack(std::unique_ptr<ITLogView> view) {
    ITLogView* empty = nullptr;
    if (m_spare.compare_exchange_strong(empty, view.get(), std::memory_order_release, std::memory_order_relaxed)) {
        view.release();
        return;
    }
    std::lock_guard<std::mutex> guard(m_poolLock);
    m_idle.push_back(std::move(view));
}

class LogDataSourceITLog::PooledView {
public:
    explicit PooledView(LogDataSourceITLog& source) : m_source(source), m_view(source.takeView()) {
        m_view->attach(&source.m_reader);
    }
    ~PooledView() { m_source.giveBack(std::move(m_view)); }
    PooledView(const PooledView&) = delete;
    PooledView& operator=(const PooledView&) = delete;
    ITLogView* operator->() { return m_view.get(); }

private:
    LogDataSourceITLog& m_source;
    std::unique_ptr<ITLogView> m_view;
};

void LogDataSourceITLog::freeViews() {
    std::lock_guard<std::mutex> guard(m_poolLock);
    const std::unique_ptr<ITLogView> spare(m_spare.exchange(nullptr, std::memory_order_acquire));
    m_views -= m_idle.size() + (spare ? 1 : 0);
    m_idle.clear();
}

std::size_t LogDataSourceITLog::idleViews() const {
    std::lock_guard<std::mutex> guard(m_poolLock);
    return m_idle.size() + (m_spare.load(std::memory_order_acquire) ? 1 : 0);
}

std::size_t LogDataSourceITLog::busyViews() const {
    std::lock_guard<std::mutex> guard(m_poolLock);
    return m_views - m_idle.size() - (m_spare.load(std::memory_order_acquire) ? 1 : 0);
}

void LogDataSourceITLog::noteError(const vorn::String& message) {
    std::lock_guard<std::mutex> guard(m_poolLock);
    m_lastError = message;
}

vorn::String LogDataSourceITLog::lastError() const {
    std::lock_guard<std::mutex> guard(m_poolLock);
    return m_lastError;
}

bool LogDataSourceITLog::save(vorn::String* error, const vorn::String&) {
    if (error) *error = vorn::tr("Cannot save ITLog files.");
    return false;
}

uint32_t LogDataSourceITLog::readSamples(uint32_t channelIndex, SampleBlock& request, uint64_t& nextIndex) {
    SharedHold hold(sourceLock());
    nextIndex = request.start;
    if (!isOpen() || !m_reader.isOpen() || channelIndex >= m_reader.infos().size()) return 0;
    // A read that fails (the file cut under the reader) delivers nothing and
    // leaves its message; the channel's reader sees an empty block.
    try {
        PooledView view(*this);
        // The block after a bulk read of a float column into doubles: a walk
        // on, most often of many channels side by side, read from stretches
        // read ahead as columns.
        if (request.followsWalk && !request.answersSeek && !request.timesOnly && request.descriptor.rawType == 0 &&
            request.acceptsValues && (request.times.empty() || request.defersTimes)) {
            const uint32_t wanted = uint32_t(std::min<std::size_t>(request.count, request.samples.size()));
            // A reader that takes the stretch's floats as they lie gets them
            // lent, up to the stretch's end, without a copy.
            if (request.acceptsLentFloats) {
                LentFloats lent;
                const uint32_t n = view->readAhead(channelIndex, request.start, wanted, nullptr, m_worker, &lent);
                if (n != 0) {
                    if (!request.times.empty()) request.timesPending = true;
                    request.valuesHeld = false;
                    request.lent = std::move(lent);
                    nextIndex = request.start + n;
                    return n;
                }
            } else if (request.values.size() >= wanted) {
                const uint32_t n = view->readAhead(channelIndex, request.start, wanted, request.values.data(), m_worker);
                if (n != 0) {
                    if (!request.times.empty()) request.timesPending = true;
                    request.valuesHeld = true;
                    nextIndex = request.start + n;
                    return n;
                }
            }
        }
        view->seekRecord(request.start);
        // After a search, the records it read answer the seek: a block
        // reaching on would read a column of 4-byte words from records a
        // whole record apart, a hundred times the bytes of the answer.
        const uint32_t most = request.answersSeek ? view->recordsAtHand(request.count) : request.count;
        const uint32_t n = view->readColumn(channelIndex, request, most);
        nextIndex = view->currentIndex();
        return n;
    } catch (const vorn::Exception& e) {
        noteError(e.message());
    }
    return 0;
}

bool LogDataSourceITLog::indexAtTime(uint32_t, TimeValue time, uint64_t& index) {
    SharedHold hold(sourceLock());
    index = 0;
    if (!isOpen() || !m_reader.isOpen()) return false;
    try {
        PooledView view(*this);
        view->findTime(std::max<int64_t>(time.count, 0));
        index = view->currentIndex();
        return true;
    } catch (const vorn::Exception& e) {
        noteError(e.message());
    }
    return false;
}

void LogDataSourceITLog::timeAtIndex(TimeValue& time, uint32_t, uint64_t sampleIndex) {
    SharedHold hold(sourceLock());
    time = TimeValue(0);
    if (!isOpen() || !m_reader.isOpen()) return;
    try {
        PooledView view(*this);
        view->seekRecord(sampleIndex);
        time = view->currentTime();
    } catch (const vorn::Exception& e) {
        noteError(e.message());
    }
}

uint32_t LogDataSourceITLog::longReadBytes(uint32_t channelIndex) {
    SharedHold hold(sourceLock());
    if (!isOpen() || !m_reader.isOpen() || channelIndex >= m_reader.infos().size()) return 0;
    // The float columns read ahead as columns: a block's doubles of a
    // column lie in a row there, however long the block, where a stretch
    // holds the records of a long block (records of a few hundred columns
    // at most). A block then takes a whole stretch of its column, or an
    // even share of one: a block cut short at a stretch's end leaves the
    // next one to grow the reader's arrays again, which clears what it adds.
    const uint32_t per = kITLogStretchBytes / m_reader.recordSize();
    const bool roomy = per >= kITLogLongReadBytes / sizeof(double);
    const uint32_t most = kITLogLongestReadBytes / sizeof(double);
    const uint32_t shares = (per + most - 1) / most;
    const uint32_t longest = (per + shares - 1) / shares * uint32_t(sizeof(double));
    return roomy && m_reader.infos()[channelIndex]->layout.rawType == 0x44 ? longest : 0;
}

void LogDataSourceITLog::channelDuration(TimeValue& time, LogChannel&) {
    SharedHold hold(sourceLock());
    time = TimeValue(isOpen() ? m_reader.lastRecordTime() : 0);
}

void LogDataSourceITLog::createLoggerSetup(vorn::RCPtr<LoggerSetup>&) {
    throw vorn::Exception(vorn::tr("Not supported for this log file type."));
}

bool LogDataSourceITLog::trim(const TRange&, const std::function<void(double)>&, const uint8_t*) { return false; }

bool LogDataSourceITLog::trim(const ITLogTrimOptions& options, const std::function<void(double)>& progress,
                              const uint8_t* keepRunning) {
    SharedHold hold(sourceLock());
    try {
        return m_reader.trim(options, progress, keepRunning);
    } catch (const vorn::Exception& e) {
        noteError(e.message());
    }
    return false;
}

void LogDataSourceITLog::displayName(vorn::String& out) {
    SharedHold hold(sourceLock());
    out = m_reader.path().empty() ? vorn::String(".itlog") : vorn::fileStem(m_reader.path());
}

bool LogDataSourceITLog::load(const vorn::String& path, vorn::String* error, ChannelsStateImpl& set) {
    clearActiveIfManaged();
    m_worker.stop();
    freeViews();
    m_reader.setUnitsModel(unitsModel());
    try {
        if (m_reader.open(path)) {
            // ITLog files keep no markers.
            loadMarkers({});
            buildChannels(set);
            indexChannels(set);
            rebuildLaps();
            setLoadedLapMarkerKind(32);
            return true;
        }
        if (error) *error = vorn::tr("Failed to open file");
    } catch (const vorn::Exception& e) {
        if (error) *error = e.message();
    } catch (const std::exception& e) {
        if (error) *error = vorn::String(wxString::FromUTF8(e.what()));
    }
    return false;
}

void LogDataSourceITLog::unload() {
    // The base closes without the lock; readers still inside a read finish
    // before the file goes.
    const bool take = !sourceLock().heldByCurrentThread();
    if (take) sourceLock().lockWrite();
    m_worker.stop();
    freeViews();
    m_reader.close();
    if (take) sourceLock().unlockWrite();
}

void LogDataSourceITLog::info(LogDataSourceInfo& out) {
    out.channelCount = uint32_t(m_reader.infos().size());
    out.duration = TimeValue(m_reader.lastRecordTime());
    out.lapMarkerKind = lapMarkerKind();
}

LogChannelInfoPtr LogDataSourceITLog::channelInfo(uint32_t index) {
    const std::vector<LogChannelInfoPtr>& infos = m_reader.infos();
    if (index >= infos.size()) return LogChannelInfoPtr();
    return LogChannelInfo::cloneWithSensor(*infos[index]);
}

void registerITLogSource() {
    registerLogDataSource(LogTypeCode::ItLog, [](LogDataSourceHost* host) -> LogDataSourcePtr {
        return LogDataSourcePtr(new LogDataSourceITLog(host, formatSourceServices()));
    });
}

}  // namespace yev
