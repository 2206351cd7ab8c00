/*
 * Serves the channels of an STF document to the log layer above it. load() opens the document,
 * turns its run records into markers and has the base build the channel set; readSamples() then
 * delivers blocks from memory or through a stream kept by a pooled reader. The two hold classes
 * guard the document through sourceLock(), shared for sample reads and exclusive for edits.
 * setActive() brings sources into memory as far as the process-wide StfCacheBudget allows, and
 * deactivating, reloading or closing gives those bytes back.
 */
#include "logdata/formats/LogDataSourceStf.h"

#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/Translator.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/files/TemporaryFileNamer.h"

#include <boost/date_time/gregorian/gregorian.hpp>

#include <algorithm>
#include <cstring>
#include <wx/filename.h>

namespace yev {

namespace {

// The shared hold of a read; a thread that already holds the lock (the
// base's load) goes on under its own hold. A read that must make a stream
// turns its hold into an exclusive one.
class StfReadHold {
public:
    // m_taken is decided before locking, and the destructor releases only what this object took.
    // Without it a nested hold would drop the lock its caller still relies on.
    explicit StfReadHold(ReadWriteLock& lock) : m_lock(lock), m_taken(!lock.heldByCurrentThread()) {
        if (m_taken) m_lock.lockRead();
    }
    // After upgradeToWrite() the lock is exclusive, so the unlock has to be the matching one.
    ~StfReadHold() {
        if (!m_taken) return;
        if (m_upgraded)
            m_lock.unlockWrite();
        else
            m_lock.unlockRead();
    }
    // False when the thread held the lock before (it cannot be upgraded
    // from here).
    bool upgrade() {
        // A second call after an upgrade reports true without touching the lock again. A hold that
        // took nothing reports false, because its m_upgraded never changes.
        if (!m_taken || m_upgraded) return m_upgraded;
        m_lock.upgradeToWrite();
        m_upgraded = true;
        return true;
    }
    // A copy would release the same lock a second time.
    StfReadHold(const StfReadHold&) = delete;
    StfReadHold& operator=(const StfReadHold&) = delete;

private:
    ReadWriteLock& m_lock;
    bool m_taken;
    bool m_upgraded = false;
};

// The exclusive counterpart: nested inside another hold of the same thread it neither locks nor
// unlocks.
class StfWriteHold {
public:
    explicit StfWriteHold(ReadWriteLock& lock) : m_lock(lock), m_taken(!lock.heldByCurrentThread()) {
        if (m_taken) m_lock.lockWrite();
    }
    ~StfWriteHold() {
        if (m_taken) m_lock.unlockWrite();
    }
    StfWriteHold(const StfWriteHold&) = delete;
    StfWriteHold& operator=(const StfWriteHold&) = delete;

private:
    ReadWriteLock& m_lock;
    bool m_taken;
};

// Reverses the bytes within each element and keeps the order of the elements: with Size 2 the
// bytes 12 34 56 78 become 34 12 78 56. The buffers must be separate, as an in-place run would
// overwrite bytes before they are read.
template <uint32_t Size>
void copyReversed(uint8_t* out, const uint8_t* in, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k)
        for (uint32_t b = 0; b < Size; ++b) out[k * Size + b] = in[k * Size + Size - 1 - b];
}

// Turns the run-time size into a copy of fixed element size. One-byte elements have nothing to
// reverse, so count is also their byte count. A size outside 1 to 8 throws before anything is
// written.
void copySwapped(uint8_t* out, const uint8_t* in, uint32_t count, uint32_t size) {
    switch (size) {
    case 1: std::memcpy(out, in, count); break;
    case 2: copyReversed<2>(out, in, count); break;
    case 3: copyReversed<3>(out, in, count); break;
    case 4: copyReversed<4>(out, in, count); break;
    case 5: copyReversed<5>(out, in, count); break;
    case 6: copyReversed<6>(out, in, count); break;
    case 7: copyReversed<7>(out, in, count); break;
    case 8: copyReversed<8>(out, in, count); break;
    default: throw vorn::Exception(vorn::String("Invalid sample size"));
    }
}

}  // namespace

// ---- the budget ----

StfCacheBudget& StfCacheBudget::instance() {
    // One budget for the whole process, built on first use; the language lets only one thread
    // construct it.
    static StfCacheBudget budget;
    return budget;
}

bool StfCacheBudget::reserve(uint64_t bytes) {
    std::lock_guard<std::mutex> hold(m_mutex);
    // The sum m_used + bytes is never formed, so it cannot overflow, and the first test keeps the
    // subtraction from wrapping below zero. With a limit of 256 and 200 in use, 56 fits (200 > 200
    // is false) and 57 does not (200 > 199).
    if (bytes > m_limit || m_used > m_limit - bytes) return false;
    m_used += bytes;
    return true;
}

void StfCacheBudget::release(uint64_t bytes) {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Clamped at zero, since an unsigned wrap would leave a huge total and make later reservations
    // fail.
    m_used = bytes > m_used ? 0 : m_used - bytes;
}

uint64_t StfCacheBudget::used() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_used;
}

uint64_t StfCacheBudget::limit() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_limit;
}

void StfCacheBudget::setLimit(uint64_t bytes) {
    std::lock_guard<std::mutex> hold(m_mutex);
    // Lowering the limit below what is in use evicts nothing; reserve() refuses until enough has
    // been released.
    m_limit = bytes;
}

// ---- markers ----

LogDataMarker markerOfRunRecord(const stf::RunRecord& r) {
    // An overridden record keeps its kind as the marker class whatever the value. Otherwise kinds
    // up to 3 stand for themselves and higher ones become 255, so kind 7 gives 7 when overridden
    // and 255 when not.
    const int32_t markerClass = r.overridden ? int32_t(r.kind) : r.kind <= 3 ? int32_t(r.kind) : 255;
    LogDataMarker m = newMarker(markerClass, TimeValue(int64_t(r.timeMs) * 1'000'000));
    m.id = r.id;
    m.kind = r.kind;
    m.enabled = r.enabled ? 1 : 0;
    m.active = r.active != 0 ? 1 : 0;
    m.split = r.split ? 1 : 0;
    m.name = r.name;
    m.note = r.note;
    // Time of day in nanoseconds: 01:02:03.004 is 3723 s plus 4 ms, or 3,723,004,000,000. The
    // casts come first so that the large products are formed in 64 bits.
    const int64_t tod = ((int64_t(r.hour) * 60 + r.minute) * 60 + r.second) * 1'000'000'000 +
                        int64_t(r.millisecond) * 1'000'000;
    // Stored first with day 0, so a month out of range or a date that cannot be built leaves this
    // value standing.
    m.date = vorn::DateTime(0, tod);
    if (r.month >= 1 && r.month <= 12) {
        // A year of 24 becomes 2024 and 95 becomes 1995, while 100 or more is taken as the full
        // year.
        const int year = r.year < 80 ? 2000 + r.year : r.year < 100 ? 1900 + r.year : r.year;
        try {
            // Boost throws for a year outside its range or a day the month lacks, such as 30
            // February.
            const boost::gregorian::date day(boost::gregorian::greg_year(uint16_t(year)),
                                             boost::gregorian::greg_month(r.month), boost::gregorian::greg_day(r.day));
            m.date = vorn::DateTime(uint32_t(day.day_number()), tod);
        } catch (const std::exception&) {
            // An impossible date keeps only its time of day.
        }
    }
    return m;
}

// ---- the source ----

LogDataSourceStf::LogDataSourceStf(LogDataSourceHost* host, LogDataSourceServices services)
    : LogDataSource(host, services) {
    // The log file asks the GUI thread; without one, the installed
    // definitions are asked directly.
    m_file.setDefinitionFinder([host](const vorncom::EcuIdentity& identity) {
        // The lambda keeps the bare host pointer, so the host must still exist whenever m_file
        // asks for a definition. With no opener installed the answer is an empty pointer.
        if (auto* file = dynamic_cast<LogFile*>(host)) return file->threadOpenVyn(identity);
        const LogDefinitionOpener opener = logDefinitionOpener();
        return opener ? opener(identity) : vorn::RefCountedGuardedPtr<vorncom::Vyn>();
    });
}

// close() has to run in this body: once the base destructor is reached, virtual calls no longer
// arrive at this class.
LogDataSourceStf::~LogDataSourceStf() {
    // A limits job still running on a channel reads through this format.
    close();
    // A Reader holds a raw stream pointer that its own destructor does not free, so the streams
    // are destroyed through m_file while it still exists.
    releaseIdleReaders();
    releaseCachedData();
}

bool LogDataSourceStf::isStreamed() { return m_file.isStreamed(); }

void LogDataSourceStf::headerText(vorn::String& out) {
    StfReadHold hold(sourceLock());
    out = m_file.processingText();
}

void LogDataSourceStf::setHeaderText(const vorn::String& text) {
    StfWriteHold hold(sourceLock());
    m_file.setProcessingText(text);
}

void LogDataSourceStf::notesXml(vorn::String& out) {
    StfReadHold hold(sourceLock());
    m_file.notesXml(out);
}

void LogDataSourceStf::setNotesXml(const vorn::String& text) {
    StfWriteHold hold(sourceLock());
    m_file.setNotesXml(text);
}

void LogDataSourceStf::setLoggerVersion(const vorn::String& text) {
    StfWriteHold hold(sourceLock());
    m_file.notes().setValue(vorn::String("notes/main/logger/version"), text);
}

void LogDataSourceStf::setLoggerSerial(const vorn::String& text) {
    StfWriteHold hold(sourceLock());
    m_file.notes().setValue(vorn::String("notes/main/logger/serial"), text);
}

bool LogDataSourceStf::isEcuLog() {
    StfReadHold hold(sourceLock());
    return m_file.isEcuLog();
}

void LogDataSourceStf::displayName(vorn::String& out) {
    // The name without folder and extension: /logs/run7.stf shows as run7.
    const wxFileName name(m_file.filePath());
    out = vorn::String(name.GetName());
    if (out.empty()) out = vorn::String(".stf");
}

void LogDataSourceStf::ecuIdentity(std::vector<vorn::String>& out) {
    StfReadHold hold(sourceLock());
    out.clear();
    // The list gets at most one entry, the identity as JSON text, and stays empty when the
    // document has no identity.
    const std::string json = m_file.identity().toJson();
    if (!m_file.identity().empty()) out.push_back(vorn::String(wxString::FromUTF8(json.data(), json.size())));
}

bool LogDataSourceStf::writeToStf(stf::File& target) {
    StfWriteHold hold(sourceLock());
    return m_file.extractSetup(target);
}

bool LogDataSourceStf::trim(const TRange&, const std::function<void(double)>&, const uint8_t*) {
    StfWriteHold hold(sourceLock());
    return false;
}

bool LogDataSourceStf::trim(const stf::File::TrimRequest& request, const std::function<void(double)>& progress,
                            const uint8_t* keepRunning) {
    StfWriteHold hold(sourceLock());
    try {
        return m_file.trim(request, progress, keepRunning);
    } catch (const std::exception&) {
        // A rate the layout cannot write: nothing was saved.
        return false;
    }
}

namespace {

// Guards the maker below. Both are function statics, so a maker can be installed even during
// static initialisation.
std::mutex& loggerSetupMakerLock() {
    static std::mutex lock;
    return lock;
}

StfLoggerSetupMaker& loggerSetupMaker() {
    static StfLoggerSetupMaker maker;
    return maker;
}

}  // namespace

void setStfLoggerSetupMaker(StfLoggerSetupMaker maker) {
    std::lock_guard<std::mutex> hold(loggerSetupMakerLock());
    loggerSetupMaker() = std::move(maker);
}

void LogDataSourceStf::createLoggerSetup(vorn::RCPtr<LoggerSetup>& out) {
    out.reset();
    StfLoggerSetupMaker maker;
    {
        // The maker is copied under its own lock and called after that lock is released. A slow
        // build therefore does not block setStfLoggerSetupMaker(), and the two locks are not held
        // together.
        std::lock_guard<std::mutex> hold(loggerSetupMakerLock());
        maker = loggerSetupMaker();
    }
    if (!maker) return;
    StfReadHold hold(sourceLock());
    if (m_file.session()) out = maker(m_file);
}

void LogDataSourceStf::storeChannelInfo(LogChannelInfoPtr info) {
    if (!info) return;
    StfWriteHold hold(sourceLock());
    m_file.storeMathsChannel(LogChannelInfo::cloneDeep(*info));
}

bool LogDataSourceStf::loadCalibration(uint32_t reserved, vorn::String* error) {
    StfWriteHold hold(sourceLock());
    return m_file.loadCalibration(reserved, error);
}

bool LogDataSourceStf::saveChanges(uint32_t, vorn::String* error) {
    StfReadHold hold(sourceLock());
    return m_file.saveChanges(m_file.filePath(), error);
}

bool LogDataSourceStf::save(vorn::String* error, const vorn::String& fileName) {
    StfWriteHold hold(sourceLock());
    // Only the folder of the probe is wanted: it becomes the library's temporary folder, and the
    // probe itself is deleted at once. A failure here does not stop the save.
    try {
        // Saving onto the open file goes through a temporary file of ours.
        const vorn::String probe = newTemporaryFile(vorn::String("stf-save"));
        Corvane5::setGlobalTempFolder(vorn::String(wxFileName(probe).GetPath()));
        vorn::deleteFile(probe);
    } catch (const std::exception&) {
        Corvane5::setGlobalTempFolder(vorn::String());
    }
    const vorn::String target = fileName.empty() ? m_file.filePath() : fileName;
    if (target.empty()) {
        if (error) *error = vorn::tr("Invalid filename");
        return false;
    }
    bool saved = false;
    try {
        // The current markers live in the base, so they are handed to m_file before it writes;
        // otherwise the file would be saved with the ones m_file had before. Missing marker info
        // counts as an empty list.
        const vorn::RCPtr<LogDataMarkerInfo> markers = markerInfo();
        m_file.setMarkers(markers ? markers->markers : std::deque<LogDataMarker>(), lapMarkerKind());
        saved = m_file.save(target);
    } catch (const std::exception&) {
        saved = false;
    }
    // A false result and an exception are reported alike, and the read-only reason takes
    // precedence over the general text.
    if (!saved && error) {
        if (vorn::fileExists(target) && vorn::isReadOnlyFile(target)) *error = vorn::tr("'%0' is read only.").arg(target);
        if (error->empty()) *error = vorn::tr("Failed to save '%0'").arg(target);
    }
    return saved;
}

// ---- readers ----

std::unique_ptr<LogDataSourceStf::Reader> LogDataSourceStf::takeReader() {
    // The reader given back last is taken first, with the buffer and stream it already has, so a
    // stream need not be made for each read. An empty pool yields a new reader without a stream,
    // and the pool grows to the highest number of reads that ran at once.
    std::lock_guard<std::mutex> hold(m_poolLock);
    std::unique_ptr<Reader> reader;
    if (!m_idle.empty()) {
        reader = std::move(m_idle.back());
        m_idle.pop_back();
    } else {
        reader = std::make_unique<Reader>();
    }
    ++m_inUse;
    return reader;
}

void LogDataSourceStf::giveBack(std::unique_ptr<Reader> reader) {
    std::lock_guard<std::mutex> hold(m_poolLock);
    --m_inUse;
    m_idle.push_back(std::move(reader));
}

void LogDataSourceStf::releaseIdleReaders() {
    std::vector<std::unique_ptr<Reader>> taken;
    {
        // The list is swapped out under the pool lock and the streams are destroyed after it, so
        // other threads do not wait on that work. Readers lent out at this moment are not reached;
        // unload() waits for those by taking the source lock.
        std::lock_guard<std::mutex> hold(m_poolLock);
        taken.swap(m_idle);
    }
    for (const std::unique_ptr<Reader>& reader : taken) m_file.destroyStream(reader->stream);
}

size_t LogDataSourceStf::idleReaderCount() const {
    std::lock_guard<std::mutex> hold(m_poolLock);
    return m_idle.size();
}

// Null stands alike for an index past the outputs, an output without a source and a source without
// data, so callers need a single test.
stf::Source* LogDataSourceStf::dataOf(uint32_t channelIndex) const {
    if (channelIndex >= m_file.outputCount()) return nullptr;
    stf::Source* source = m_file.outputs()[channelIndex]->dataSource();
    return source && source->hasData() ? source : nullptr;
}

// nextIndex is set to request.start and moves on only after bytes were read, so a result of 0 from
// an open document leaves it on the same sample. A closed document leaves it untouched.
uint32_t LogDataSourceStf::readSamples(uint32_t channelIndex, SampleBlock& request, uint64_t& nextIndex) {
    StfReadHold hold(sourceLock());
    if (!isOpen()) return 0;
    nextIndex = request.start;
    stf::Source* source = dataOf(channelIndex);
    if (!source) return 0;
    const LogChannelInfo& d = *source->info();
    const int32_t size = d.layout.rawSize;
    if (size < 1 || size > 8) throw vorn::Exception(vorn::String("Invalid sample size"));
    const bool typed = d.layout.rawType == 0x48;
    // Typed samples go to the block's sample records or doubles, so only raw requests have to
    // agree on the element size.
    if (!typed && request.elementSize != uint32_t(size))
        throw vorn::Exception(vorn::String("BufferCpy: raw size mismatch"));
    // The no-block mark is not a position, so it is turned away before it could be multiplied into
    // an offset.
    if (request.start == SampleBlock::kNoBlock) return 0;
    const uint64_t offset = request.start * uint64_t(size);
    if (offset >= source->byteCount()) return 0;
    // The count is cut to what the source still holds and then to what the request can take. With
    // 4-byte elements, 1000 bytes of data and start 200, offset 800 leaves 50 elements; a raw
    // buffer of 120 bytes lowers that to 30.
    uint64_t count = std::min<uint64_t>(request.count, (source->byteCount() - offset) / uint64_t(size));
    if (typed)
        count = std::min<uint64_t>(count, request.samples.size());
    else
        count = std::min<uint64_t>(count, request.raw.size() / uint64_t(size));
    if (count == 0) return 0;
    const uint32_t length = uint32_t(count * uint64_t(size));

    std::unique_ptr<Reader> reader = takeReader();
    // Gives the reader back on every way out, exceptions included. Declared after hold, it is
    // destroyed first, so the reader is in the pool again before the lock opens and unload() finds
    // its stream there.
    struct Return {
        LogDataSourceStf& self;
        std::unique_ptr<Reader>& reader;
        ~Return() { self.giveBack(std::move(reader)); }
    } giveBackOnExit{*this, reader};

    if (!source->isInMemory() && !source->isCached()) {
        // Data that is neither in memory nor cached can only be read from a streamed document.
        if (!m_file.isStreamed()) return 0;
        // The stream is made under the exclusive hold, which then lasts to the end of this read.
        // When the thread held the lock before, upgrade() refuses and the read goes on with a null
        // stream.
        if (!reader->stream && m_streamsAllowed && hold.upgrade()) {
            // Others may have changed the file while the hold was upgraded.
            source = dataOf(channelIndex);
            if (!source || source->byteCount() < offset + length) return 0;
            reader->stream = m_file.createStream();
            // One failure keeps later reads from upgrading the lock and trying again until the
            // next load().
            if (!reader->stream) m_streamsAllowed = false;
        }
    }
    // Bytes that need no turning are read where they go: the doubles a
    // reader takes as they are stored, raw elements in the file's order.
    const bool asValues = typed && request.acceptsValues && request.values.size() >= count;
    // One-byte elements are the same in either byte order.
    const bool asRaw = !typed && (size == 1 || !d.flag(LogChannelInfo::ByteSwapped));
    // Null means the bytes need work first and go through the reader's buffer. The direct targets
    // are large enough: values was checked against count, and count was cut to fit raw.
    uint8_t* target = asValues ? reinterpret_cast<uint8_t*>(request.values.data()) : asRaw ? request.raw.data() : nullptr;
    if (!target) {
        reader->buffer.resize(length);
        target = reader->buffer.data();
    }
    const Corvane5::Session& session = *m_file.session();
    if (!source->readBytes(session, reader->stream, offset, target, length)) return 0;

    const uint8_t* in = target;
    if (asValues) {
        // Tells the caller that the doubles are in values and that samples was not filled.
        request.valuesHeld = true;
    } else if (typed) {
        for (uint64_t k = 0; k < count; ++k) {
            request.samples[k].type = 0x48;
            std::memcpy(&request.samples[k].payload, in + k * 8, 8);
        }
    } else if (!asRaw) {
        // The bytes are in the reader's buffer here, which keeps input and output separate as
        // copySwapped() needs.
        copySwapped(request.raw.data(), in, uint32_t(count), uint32_t(size));
    }
    // Times are filled only for a source that has its own time source; for evenly spaced data the
    // array is left as it was.
    if (!request.times.empty())
        if (const stf::TimeSource* times = source->timeSource())
            times->readTimes(request.start, request.times.data(),
                             uint32_t(std::min<uint64_t>(count, request.times.size())), reader->stream);
    nextIndex += count;
    return uint32_t(count);
}

uint32_t LogDataSourceStf::longReadBytes(uint32_t channelIndex) {
    StfReadHold hold(sourceLock());
    if (!isOpen()) return 0;
    const stf::Source* source = dataOf(channelIndex);
    // Typed samples are filled one by one into the block's samples.
    if (!source || source->info()->layout.rawType == 0x48) return 0;
    return kLongReadBytes;
}

bool LogDataSourceStf::indexAtTime(uint32_t channelIndex, TimeValue time, uint64_t& index) {
    StfReadHold hold(sourceLock());
    if (!isOpen()) return false;
    const stf::Source* source = dataOf(channelIndex);
    if (!source) return false;
    if (const stf::TimeSource* times = source->timeSource()) return times->indexAtTime(index, time, nullptr);
    // Evenly spaced data divides the distance from the start by the period and rounds down: start
    // 1,000, period 10 and time 1,037 give 37 / 10 = 3. A time before the start or a period that
    // is not positive gives false. The index is not compared with the sample count.
    const int64_t d = time.count - source->startTime().count;
    const int64_t period = m_file.outputs()[channelIndex]->info()->sampleRate().period().count;
    if (d < 0 || period <= 0) return false;
    index = uint64_t(d / period);
    return true;
}

void LogDataSourceStf::timeAtIndex(TimeValue& time, uint32_t channelIndex, uint64_t sampleIndex) {
    StfReadHold hold(sourceLock());
    time = TimeValue(0);
    if (!isOpen()) return;
    const stf::Source* source = dataOf(channelIndex);
    if (!source) return;
    if (const stf::TimeSource* times = source->timeSource()) {
        time = times->timeAt(sampleIndex, nullptr);
        return;
    }
    // The inverse of the division in indexAtTime(): index 3 with start 1,000 and period 10 is
    // 1,030.
    const int64_t period = m_file.outputs()[channelIndex]->info()->sampleRate().period().count;
    time = TimeValue(source->startTime().count + int64_t(sampleIndex) * period);
}

void LogDataSourceStf::channelDuration(TimeValue& time, LogChannel& channel) {
    StfReadHold hold(sourceLock());
    time = TimeValue(0);
    if (!isOpen()) return;
    // The run time, turned from milliseconds to nanoseconds, stands for a channel without info or
    // without a fixed rate. A fixed rate is measured by its samples, but never beyond the run
    // time: 500 samples at 10 ms last 5 s in a run of 60 s.
    const int64_t runTime = int64_t(m_file.runTimeMs()) * 1'000'000;
    time = TimeValue(runTime);
    const LogChannelInfoPtr info = channel.info();
    if (!info) return;
    const SampleRate rate = info->sampleRate();
    if (rate.kind() == SampleRate::Fixed)
        time = TimeValue(std::min<int64_t>(runTime, int64_t(info->sampleCount) * rate.period().count));
}

// ---- loading and activation ----

bool LogDataSourceStf::load(const vorn::String& path, vorn::String* error, ChannelsStateImpl& set) {
    // What the previous document left goes first, since the pooled streams and cached blocks
    // belong to it and must be dropped before open() replaces it. Streams are allowed again, so an
    // earlier failure does not carry over.
    m_slots.clear();
    m_streamsAllowed = true;
    clearActiveIfManaged();
    releaseIdleReaders();
    releaseCachedData();
    // Set before open() so that it is in place while the document is read.
    m_file.setHostMathInfo(hostMathInfo());
    if (!m_file.open(path, streamingRequested())) {
        if (error) *error = m_file.errorText();
        return false;
    }
    m_slots.assign(m_file.outputCount(), nullptr);
    setLoadedLapMarkerKind(m_file.lapMarkerKind());
    std::deque<LogDataMarker> markers;
    // Each run record becomes one marker, in the document's order. The laps are rebuilt last, once
    // markers and channels are there.
    for (const stf::RunRecord& record : m_file.runRecords()) markers.push_back(markerOfRunRecord(record));
    loadMarkers(markers);
    buildChannels(set);
    indexChannels(set);
    rebuildLaps();
    return true;
}

void LogDataSourceStf::unload() {
    // The base closes without the lock; readers still inside a read finish
    // before the file and its streams go.
    const bool take = !sourceLock().heldByCurrentThread();
    if (take) sourceLock().lockWrite();
    // Streams and cached blocks are given up before close(), because releasing them still calls
    // into the document and its sources.
    releaseIdleReaders();
    releaseCachedData();
    m_file.close();
    if (take) sourceLock().unlockWrite();
}

void LogDataSourceStf::info(LogDataSourceInfo& out) {
    out.channelCount = uint32_t(m_file.outputCount());
    out.mathsChannelCount = uint32_t(m_file.mathsChannelCount());
    out.duration = TimeValue(int64_t(m_file.runTimeMs()) * 1'000'000);
    out.lapMarkerKind = lapMarkerKind();
    out.stfByte = 1;
}

// More than a getter: it refreshes the output's info from its source, the rate only for an output
// flagged OwnData and the sample count whenever there is data. Without data the info is returned
// as it stands.
LogChannelInfoPtr LogDataSourceStf::channelInfo(uint32_t index) {
    if (index >= m_file.outputCount()) return LogChannelInfoPtr();
    const LogChannelInfoPtr& info = m_file.outputs()[index]->info();
    if (const stf::Source* source = dataOf(index)) {
        if (info->flag(LogChannelInfo::OwnData)) info->rate = source->info()->rate;
        info->setSampleCount(source->elementCount());
    }
    return info;
}

LogChannelInfoPtr LogDataSourceStf::mathsChannelInfo(uint32_t index) { return m_file.mathsChannelInfo(index); }

void LogDataSourceStf::releaseCachedData() {
    StfCacheBudget& budget = StfCacheBudget::instance();
    // m_cached holds bare pointers, so this has to run before the sources are destroyed. The
    // budget gets back the same byteCount() that setActive() reserved.
    for (stf::Source* source : m_cached) {
        budget.release(source->byteCount());
        source->releaseCache();
    }
    m_cached.clear();
}

void LogDataSourceStf::setActive(bool active) {
    StfWriteHold hold(sourceLock());
    if (!active) {
        releaseCachedData();
        return;
    }
    if (!m_file.session()) return;
    StfCacheBudget& budget = StfCacheBudget::instance();
    for (const vorn::RCPtr<stf::Source>& source : m_file.sources()) {
        // Sources cached by an earlier activation are skipped too, so activating twice reserves
        // nothing twice.
        if (!source->hasData() || source->isInMemory() || source->isCached() || source->byteCount() == 0) continue;
        // A channel that does not fit stays on disk and is read by streams.
        if (!budget.reserve(source->byteCount())) continue;
        // The bytes are reserved before they are loaded, so logs activated at the same time cannot
        // pass the limit together, and a failed load returns its share. A source that does not fit
        // does not keep later, smaller ones out.
        if (source->cacheData(*m_file.session()))
            m_cached.push_back(source.get());
        else
            budget.release(source->byteCount());
    }
}

void LogDataSourceStf::streamingChanged(bool streaming) {
    // Only the change away from streaming needs work here.
    if (streaming) return;
    StfWriteHold hold(sourceLock());
    releaseIdleReaders();
    // Released before moveToMemory(), so that these bytes do not stay counted in the shared
    // budget.
    releaseCachedData();
    m_file.moveToMemory();
}

// Each code gets a maker with its own copy of the services, and each call of a maker creates a
// separate source.
void registerStfLogFormat(LogDataSourceServices services) {
    for (const int code : kStfTypeCodes)
        registerLogDataSource(code, [services](LogDataSourceHost* host) -> LogDataSourcePtr {
            return LogDataSourcePtr(new LogDataSourceStf(host, services));
        });
}

}  // namespace yev
