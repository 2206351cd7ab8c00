#pragma once
// ITLog files: logs of fixed-size records, one 32-bit word per column, two of
// the columns (TimeHigh and TimeLow) together holding the record's time in
// 100 ns units. The reader takes the header apart and builds a sparse time
// index; views read windows of at most 1 MiB of records so that several
// threads read one file at once, each through its own view; the data source
// hands the columns to the log's channels and writes a time range of chosen
// columns into a new file.
//
// Windows are read with pread into a buffer of the view's own rather than
// mapped: a file cut short under a mapping kills the reader, where a read
// only fails.

#include "framework/core/FileStream.h"
#include "framework/core/Mutex.h"
#include "framework/core/String.h"
#include "framework/platform/File.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/files/TimeValue.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn::units {
class UnitsModel;
}

namespace yev {

// The largest window a view reads at once.
inline constexpr uint32_t kITLogWindowBytes = 0x100000;
// The most entries of the time index.
inline constexpr uint64_t kITLogTimeIndexEntries = 8192;
inline constexpr uint32_t kITLogVersion = 516;
inline constexpr uint16_t kITLogNoColumn = 0xFFFF;
// The most bytes of records a stretch read ahead as columns holds.
inline constexpr uint32_t kITLogStretchBytes = 0x100000;
// The doubles of a float column a walk's block takes at least where a
// stretch holds that many records, and the most it takes.
inline constexpr uint32_t kITLogLongReadBytes = 1024 * 8;
inline constexpr uint32_t kITLogLongestReadBytes = 4096 * 8;

struct ITLogChannelEntry {
    // The label as stored (UTF-8 bytes).
    std::string label;
    vorn::String name;
    vorn::String unit;
    // 0x44 a 32-bit float; the time columns 4, unsigned 32-bit.
    int32_t rawType = 0x44;
    // 0 none, 1 TimeHigh, 2 TimeLow.
    int32_t timeRole = 0;
    uint8_t size = 4;
};

struct ITLogHeader {
    bool bigEndian = false;
    uint32_t version = 0;
    // Kept and copied unchanged.
    uint16_t headerWord = 0;
    std::vector<ITLogChannelEntry> entries;
    // Kept and copied unchanged.
    std::vector<uint8_t> trailer;
    uint16_t timeHighIndex = kITLogNoColumn;
    uint16_t timeLowIndex = kITLogNoColumn;
};

// What a trim writes: the named columns (the time columns always), the
// records whose time lies in [start, end], into outputPath.
struct ITLogTrimOptions {
    std::vector<vorn::String> channelNames;
    TimeValue start;
    TimeValue end;
    vorn::String outputPath;
};

class ITLogReader {
public:
    ITLogReader();
    ~ITLogReader();
    ITLogReader(const ITLogReader&) = delete;
    ITLogReader& operator=(const ITLogReader&) = delete;

    // Closes, then reads the header; the path is kept on success. Header
    // faults throw std::runtime_error, stream faults the stream's exception.
    bool open(const vorn::String& path);
    void close();
    bool isOpen() const { return m_stream.isOpen(); }

    // A record's time from the file, relative to the first record's.
    int64_t recordTime(uint64_t index);
    // The time of a record held in memory.
    int64_t recordTimeOf(const uint8_t* record) const;
    // The times of count consecutive records held in memory from first on.
    void recordTimes(const uint8_t* first, uint32_t count, TimeValue* out) const;
    void setUnitsModel(std::shared_ptr<const vorn::units::UnitsModel> model) { m_units = std::move(model); }
    // False without an open file, for the file itself as output, and when
    // cancelled; a file that cannot be written or read throws its stream's
    // exception.
    bool trim(const ITLogTrimOptions& options, const std::function<void(double)>& progress,
              const uint8_t* keepRunning);

    // Reads count bytes at offset through the shared read handle, which is
    // opened on the first call; throws vorn::WinApiException when the file
    // cannot be read or ends early (cut under the reader).
    void readAt(uint64_t offset, void* buffer, std::size_t count);
    // Whether the file still reaches the end of record `end` (exclusive)
    // now; false when it cannot be asked.
    bool stillHolds(uint64_t end);
    // The time of a record from its two time words, in the machine's order.
    int64_t recordTimeOfWords(uint32_t high, uint32_t low) const;

    const vorn::String& path() const { return m_path; }
    const ITLogHeader& header() const { return m_header; }
    const std::vector<LogChannelInfoPtr>& infos() const { return m_infos; }
    bool bigEndian() const { return m_bigEndian; }
    int64_t firstRecordTime() const { return m_firstRecordTime; }
    int64_t lastRecordTime() const { return m_lastRecordTime; }
    uint64_t firstRecordOffset() const { return m_firstRecordOffset; }
    uint64_t fileSize() const { return m_fileSize; }
    uint64_t recordCount() const { return m_recordCount; }
    uint32_t recordSize() const { return m_recordSize; }
    const std::vector<int64_t>& timeIndex() const { return m_timeIndex; }
    uint64_t timeIndexStep() const { return m_timeIndexStep; }
    uint64_t allocationGranularity() const { return m_granularity; }

private:
    void readHeader(const vorn::String& path);
    void buildTimeIndex();
    uint32_t readWord();
    uint16_t readHalf();

    vorn::TFileStream m_stream;
    vorn::String m_path;
    std::vector<LogChannelInfoPtr> m_infos;
    bool m_bigEndian = false;
    int64_t m_firstRecordTime = 0;
    int64_t m_lastRecordTime = 0;
    uint64_t m_firstRecordOffset = 0;
    uint64_t m_fileSize = 0;
    uint64_t m_recordCount = 0;
    uint32_t m_recordSize = 0;
    uint16_t m_timeHighIndex = kITLogNoColumn;
    uint16_t m_timeLowIndex = kITLogNoColumn;
    uint32_t m_timeHighOffset = 0;
    uint32_t m_timeLowOffset = 0;
    std::vector<int64_t> m_timeIndex;
    uint64_t m_timeIndexStep = 0;
    // Guards the shared read handle.
    std::mutex m_readLock;
    // Trims share the stream's position: one at a time.
    std::mutex m_trimLock;
    vorn::platform::NativeFile m_readHandle{};
    bool m_readHandleOpen = false;
    ITLogHeader m_header;
    uint64_t m_granularity;
    std::shared_ptr<const vorn::units::UnitsModel> m_units;
};

// A stretch of records read ahead, column by column, each word in the
// machine's order: channels walked side by side each read their column's
// words in a row, where in the records they lie a record apart (a pass per
// channel over the same lines). The stretch belongs to the worker until
// its state leaves Pending.
struct ITLogStretch {
    enum State : int { Pending, Ready, Failed };
    uint64_t first = 0;
    uint32_t records = 0;
    // Column c's words from column0 + c * stride on, in words' memory
    // (which is used again, and may be longer).
    std::vector<uint32_t> words;
    uint32_t* column0 = nullptr;
    std::size_t stride = 0;
    std::atomic<int> state{Pending};
    // Set once a reader has checked that the file still holds the stretch.
    bool checked = false;
    // The blocks its columns are lent to (LentFloats): it is filled again
    // only once there are none.
    std::atomic<uint32_t> holders{0};
};

// Reads stretches of records and turns them into columns on a thread of its
// own, ahead of the readers walking them, so that the reading and the
// turning of the next stretches run beside the decoding of the current one.
// A reader that needs a stretch the worker has not begun takes it back and
// reads it itself: a worker that gets no processor never holds a walk up.
// The queue is bounded; a stretch that cannot be read ends Failed, and its
// records are then read as without it, with that read's own error.
class ITLogColumnWorker {
public:
    explicit ITLogColumnWorker(ITLogReader& reader) : m_reader(reader) {}
    ~ITLogColumnWorker() { stop(); }
    ITLogColumnWorker(const ITLogColumnWorker&) = delete;
    ITLogColumnWorker& operator=(const ITLogColumnWorker&) = delete;

    // Queues the stretch, the thread started on first use; false (the
    // stretch untouched) when the queue is full or the worker stopping.
    bool request(const std::shared_ptr<ITLogStretch>& stretch);
    // Until the stretch is no longer Pending: read on the calling thread,
    // into bytes, when the worker has not begun it.
    void wait(ITLogStretch& stretch, std::vector<uint8_t>& bytes);
    // Fails the queued stretches and ends the thread once the one being read
    // is done; a later request starts it again.
    void stop();

private:
    static constexpr std::size_t kMostQueued = 8;
    void run();
    // Reads and turns the stretch, Ready or Failed after it.
    void fill(ITLogStretch& stretch, std::vector<uint8_t>& bytes, bool streamed);

    ITLogReader& m_reader;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<ITLogStretch>> m_queue;
    // The queue's length, written under the lock, for the worker to look
    // at without it before it sleeps.
    std::atomic<std::size_t> m_queued{0};
    std::vector<uint8_t> m_bytes;
    std::thread m_thread;
    bool m_stopping = false;
    bool m_sleeping = false;
};

// One window of records of a file, read into a buffer of its own.
class ITLogView {
public:
    void attach(ITLogReader* reader);
    // Moves to record n; false (at the end) when n is past the last record.
    bool seekRecord(uint64_t n);
    // Reads column j from the current record on into the request, at most
    // `most` records: the samples produced.
    uint32_t readColumn(uint32_t column, SampleBlock& request, uint32_t most = UINT32_MAX);
    // How many records from the current one on (at most `most`, at least one
    // while any remain) can be read and moved past with the bytes the view
    // holds already: those a search left behind.
    uint32_t recordsAtHand(uint32_t most) const;
    // Moves to the first record stamped t, else the last one before t (the
    // first record when t precedes them all). Files whose times go back
    // keep no index: there it ends on a record of the range searched.
    void findTime(int64_t t);
    // Up to count values of float column j from record start on into out,
    // as readColumn gives them, from the stretches read ahead for a walk;
    // 0 where they do not hold the records (read them the normal way). A
    // walk that starts here asks the worker for its stretch, and each
    // stretch in use for the one after it. The view then stands on the
    // record after the last one, as after readColumn. With lend, the
    // floats are lent from the first stretch that holds them instead (out
    // unused): up to the end of that stretch.
    uint32_t readAhead(uint32_t column, uint64_t start, uint32_t count, double* out, ITLogColumnWorker& worker,
                       LentFloats* lend = nullptr);
    // Drops the window's buffer.
    void release();

    ITLogReader* reader() const { return m_reader; }
    TimeValue currentTime() const { return m_currentTime; }
    uint64_t currentIndex() const { return m_currentIndex; }
    uint64_t windowOffset() const { return m_windowOffset; }
    uint32_t windowLength() const { return m_windowLength; }

private:
    // The window's bytes come in as they are first touched, a page at a
    // time, as the pages of a mapped window would: a seek reads the few
    // pages it looks at, a sequential read each run of pages in one read.
    static constexpr std::size_t kChunkBytes = 4096;
    void ensureLoaded(std::size_t from, std::size_t to);
    bool isLoaded(std::size_t from, std::size_t to) const;

    ITLogReader* m_reader = nullptr;
    std::vector<uint8_t> m_buffer;
    // Per chunk of the buffer: whether it holds the file's bytes.
    std::vector<uint8_t> m_chunks;
    // One run of the buffer's bytes known to be loaded, so that a read
    // inside the run it just loaded need not look at each of its chunks.
    std::size_t m_heldFrom = 0;
    std::size_t m_heldTo = 0;
    // Where the buffer starts in the file, how much it holds and where the
    // current record sits in it.
    uint64_t m_bufferOffset = 0;
    bool m_loaded = false;
    std::size_t m_current = 0;
    uint64_t m_windowOffset = 0;
    uint32_t m_windowLength = 0;
    uint64_t m_dataLength = 0;
    TimeValue m_currentTime;
    uint64_t m_currentIndex = 0;
    // The times of the last run of records read with times, from record
    // m_timesFirst on: the channels of a log read side by side ask for the
    // same records' times one after another. At most kTimesKept.
    static constexpr std::size_t kTimesKept = 4096;
    std::vector<TimeValue> m_times;
    uint64_t m_timesFirst = 0;
    // The stretch a walk reads from first, then those read ahead of it.
    static constexpr std::size_t kStretchesAhead = 2;
    std::deque<std::shared_ptr<ITLogStretch>> m_stretches;
    // Stretches done with, their memory kept for the next ones: each is
    // filled again once neither the worker nor a block holds it.
    static constexpr std::size_t kSpareStretches = kStretchesAhead + 2;
    std::vector<std::shared_ptr<ITLogStretch>> m_spareStretches;
    // The records of a stretch this view reads itself.
    std::vector<uint8_t> m_stretchBytes;
    // Blocks asked for in a row from before the stretches held.
    static constexpr uint32_t kBehindBeforeRestart = 16;
    uint32_t m_behind = 0;
};

class LogDataSourceITLog : public LogDataSource {
public:
    LogDataSourceITLog(LogDataSourceHost* host, LogDataSourceServices services);
    ~LogDataSourceITLog() override;

    bool isStreamed() override { return true; }
    bool save(vorn::String* error, const vorn::String& fileName) override;
    uint32_t readSamples(uint32_t channelIndex, SampleBlock& request, uint64_t& nextIndex) override;
    bool indexAtTime(uint32_t channelIndex, TimeValue time, uint64_t& index) override;
    void timeAtIndex(TimeValue& time, uint32_t channelIndex, uint64_t sampleIndex) override;
    void channelDuration(TimeValue& time, LogChannel& channel) override;
    uint32_t longReadBytes(uint32_t channelIndex) override;
    bool writeToStf(stf::File&) override { return false; }
    void createLoggerSetup(vorn::RCPtr<LoggerSetup>& out) override;
    // The common interface names no output file, so it writes nothing: the
    // ITLog trim below takes its options.
    bool trim(const TRange& range, const std::function<void(double)>& progress, const uint8_t* keepRunning) override;
    bool trim(const ITLogTrimOptions& options, const std::function<void(double)>& progress,
              const uint8_t* keepRunning);
    void displayName(vorn::String& out) override;

    const ITLogReader& reader() const { return m_reader; }
    // Views in the pool: idle and in use.
    std::size_t idleViews() const;
    std::size_t busyViews() const;
    // The message of the last read or trim that failed (a file cut under a
    // reader, an output that cannot be written); empty when none failed.
    vorn::String lastError() const;

protected:
    bool load(const vorn::String& path, vorn::String* error, ChannelsStateImpl& set) override;
    void unload() override;
    void info(LogDataSourceInfo& out) override;
    LogChannelInfoPtr channelInfo(uint32_t index) override;

private:
    // A view from the pool, given back when it goes.
    class PooledView;
    std::unique_ptr<ITLogView> takeView();
    void giveBack(std::unique_ptr<ITLogView> view);
    void freeViews();
    void noteError(const vorn::String& message);

    ITLogReader m_reader;
    // Declared after the reader, which it reads through: it stops first.
    ITLogColumnWorker m_worker{m_reader};
    mutable std::mutex m_poolLock;
    std::vector<std::unique_ptr<ITLogView>> m_idle;
    // One idle view outside the mutex; owned by the pool while it is here.
    std::atomic<ITLogView*> m_spare{nullptr};
    // The views there are, idle and in use.
    std::size_t m_views = 0;
    vorn::String m_lastError;
};

// Registers the ITLog source for its type code with the log files' loader.
void registerITLogSource();

}  // namespace yev
