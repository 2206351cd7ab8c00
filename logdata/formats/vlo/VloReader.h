#pragma once
// Reading PC logs: the index of one channel (its format stream parsed), the
// base of the per-channel sample streams, and the reader that opens a log,
// its channels, markers, notes and ECU texts. The typed sample streams, one
// body per pair of offset size and value width, derive from VloReaderStream
// and are made by the factory the reader is given.

#include "framework/core/CompoundFile.h"
#include "framework/core/RationalU64.h"
#include "framework/core/String.h"
#include "logdata/formats/vlo/VloChannelDescription.h"
#include "logdata/formats/vlo/VloFormat.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn {

class VloChannelIndex {
public:
    uint32_t width = 0;          // value size in bytes
    uint64_t recordCount = 0;    // data length / record size, set when the data is opened
    uint32_t typeCode = 0;       // low four bits equal width
    uint64_t tickNumerator = 1;  // seconds per tick: numerator / denominator
    uint64_t tickDenominator = 1000;
    uint8_t offsetSize = kVloAutomaticOffsetSize;
    uint32_t version = 0;
    // The description's text until the reader has parsed it into source
    // (a wide log would hold every channel's twice).
    String description;
    VloSourceChannel source;
    std::vector<VloPositionRecord> records;
    uint32_t step = 0;  // equal spacing of a fixed-rate channel's blocks; 0: none
    uint64_t firstTick = 0;
    bool sorted = true;
    std::size_t index = 0;  // in the reader

    // Parses the format stream: false for a stream that is missing, too short
    // or foreign; vorn::Exception for an unsupported version, structure size
    // or position-record version and a value size that does not match the
    // type. Records cut short at the end (a run that stopped mid-write) end
    // the list. Without describe the description stays text and source
    // empty (the reader parses many of them at once).
    bool read(CompoundFile& file, const char* streamName, bool describe = true);

    // The block that holds a tick (see the stream's seek by tick).
    const VloPositionRecord* findBlock(uint64_t tick) const;
    const VloPositionRecord* nextBlock(const VloPositionRecord* record) const;
    bool variableRate() const { return offsetSize != 0; }
};

using VloChannelFormat = VloChannelIndex;

class VloReaderStream {
public:
    // Takes the index over; std::domain_error when the time scale cannot be
    // formed (the index goes with the half-built stream).
    explicit VloReaderStream(std::unique_ptr<VloChannelIndex> index);
    VloReaderStream(const VloReaderStream&) = delete;
    VloReaderStream& operator=(const VloReaderStream&) = delete;
    virtual ~VloReaderStream();

    // ---- per pair of offset size and width ----
    virtual void seekTick(uint64_t tick) = 0;
    // The time in microseconds of the sample at the cursor, stepping past it.
    virtual bool readTime(uint64_t& time) = 0;
    // The last tick (a fixed-rate stream: the record count); moves the cursor.
    virtual uint64_t endTick() = 0;
    // Up to count samples into D-byte elements (zero-filled above the stored
    // value, or its low bytes), times in microseconds when times is given.
    virtual uint32_t readWidth8(void* values, uint64_t* times, uint32_t count) = 0;
    virtual uint32_t readWidth7(void* values, uint64_t* times, uint32_t count) = 0;
    virtual uint32_t readWidth6(void* values, uint64_t* times, uint32_t count) = 0;
    virtual uint32_t readWidth5(void* values, uint64_t* times, uint32_t count) = 0;
    virtual uint32_t readWidth4(void* values, uint64_t* times, uint32_t count) = 0;
    virtual uint32_t readWidth3(void* values, uint64_t* times, uint32_t count) = 0;
    virtual uint32_t readWidth2(void* values, uint64_t* times, uint32_t count) = 0;
    virtual uint32_t readWidth1(void* values, uint64_t* times, uint32_t count) = 0;
    // readWidthD for D from 1 to 8; 0 for any other width.
    uint32_t readWidth(uint32_t d, void* values, uint64_t* times, uint32_t count);

    // ---- block bookkeeping ----
    bool openData(CompoundFile& file, const char* streamName);
    // The same for the stream at that place of the file's directory.
    bool openData(CompoundFile& file, std::size_t entry);
    void closeData();
    void setCurrentBlock(const VloPositionRecord& record);
    uint64_t dataLength() const { return m_data ? m_data->size() : 0; }
    bool seekToByte(uint64_t position);
    // No block current: the next read starts at the first sample.
    void forgetPosition() { m_block = nullptr; }
    void seekTime(uint64_t microseconds);
    uint64_t endTime();

    const VloChannelIndex& index() const { return *m_index; }
    VloChannelIndex& index() { return *m_index; }
    uint32_t offsetSize() const { return m_o; }
    uint32_t width() const { return m_w; }
    uint32_t recordSize() const { return m_r; }
    bool fixedRate() const { return m_fixedRate; }
    uint64_t periodMicroseconds() const { return m_periodUs; }
    const RationalU64& scale() const { return m_scale; }
    uint64_t cursorPosition() const { return m_data ? m_data->pagedPosition() : 0; }

protected:
    // The cursor's primitives for the typed bodies.
    bool cursorRead(void* out, uint32_t n) { return m_data && m_data->readPaged(out, n); }
    // Up to n bytes at the cursor where its page holds them (n cut to
    // those), without copying; null where they must be read with
    // cursorRead. cursorPass moves past bytes so taken.
    const uint8_t* cursorPeek(uint32_t& n) {
        if (!m_data) {
            n = 0;
            return nullptr;
        }
        return m_data->peekPaged(n);
    }
    void cursorPass(uint32_t n) { m_data->skipPaged(n); }
    bool cursorSeek(uint64_t position) { return m_data && m_data->seekPaged(position); }
    // Moves n bytes on; false (the cursor at the end) when fewer are left.
    bool cursorSkip(uint32_t n);
    // Makes a block current when none is or the current one is used up.
    bool ensurePositioned();
    uint64_t ticksToMicroseconds(uint64_t tick) const {
        // A whole number of microseconds per tick spares the division per
        // sample; the product is the same as long as it does not wrap.
        if (tick <= m_wholeScaleLimit) return tick * m_wholeScale;
        return tick * m_scale.numerator / m_scale.denominator;
    }

    std::unique_ptr<VloChannelIndex> m_index;
    CompoundFile* m_file = nullptr;
    CompoundFile::Reader* m_data = nullptr;
    const VloPositionRecord* m_block = nullptr;
    uint64_t m_blockPosition = 0;
    uint64_t m_blockLength = 0;
    uint64_t m_nextBlockTick = 0;
    uint32_t m_o = 0, m_w = 0, m_r = 0;
    RationalU64 m_scale;
    RationalU64 m_inverse;
    bool m_fixedRate = false;
    uint64_t m_periodUs = 0;
    uint64_t m_cachedEndTick = 0;
    uint64_t m_wholeScale = 0;       // scale numerator / denominator when that divides exactly
    uint64_t m_wholeScaleLimit = 0;  // the largest tick whose product with the numerator fits
    bool m_positionsAscending = true;  // block byte positions never go back: blocks found by bisection
};

// Makes the typed stream for an offset size and the index's type code; null
// for a type code it does not know (the index then stays with the caller).
using VloStreamFactory = std::unique_ptr<VloReaderStream> (*)(uint8_t offsetSize,
                                                                std::unique_ptr<VloChannelIndex>& index);

struct VloMarkerRecord {
    uint64_t timeMs = 0;
    uint8_t kind = 0;  // 0: a lap marker, else the marker kind + 1
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    String text;
};

class VloChannelReader {
public:
    explicit VloChannelReader(VloStreamFactory factory);
    VloChannelReader(const VloChannelReader&) = delete;
    VloChannelReader& operator=(const VloChannelReader&) = delete;
    ~VloChannelReader();

    // false, with errorText() saying why and the reader left empty, when the
    // log cannot be opened or one of its channels cannot be read.
    bool open(const String& path);
    void clear();
    bool isOpen() const { return m_file != nullptr; }

    std::size_t streamCount() const { return m_streams.size(); }
    VloReaderStream& stream(std::size_t i) { return *m_streams.at(i); }
    const std::deque<VloMarkerRecord>& markers() const { return m_markers; }
    String notes;
    String notesXml;
    String ecuType;
    String ecuVersion;
    String loggerVersion;
    String loggerSerial;
    uint64_t endTimeUs() const { return m_endTimeUs; }
    const String& errorText() const { return m_error; }
    const String& path() const { return m_path; }

private:
    // Parses the descriptions of the channel indexes handed to it: other
    // threads take them in batches as they come, and finish parses what is
    // left on the caller's thread and waits for the others.
    class Describer {
    public:
        // expected: about how many indexes will come (the threads to start).
        explicit Describer(std::size_t expected);
        Describer(const Describer&) = delete;
        Describer& operator=(const Describer&) = delete;
        ~Describer();
        // The index stays alive until finish or stop, and its description
        // and source unread by the caller. Called from any thread.
        void add(VloChannelIndex* index);
        void finish();
        // Stops the threads, leaving the rest undescribed.
        void stop();

    private:
        static constexpr std::size_t kBatch = 64;
        void work();

        std::mutex m_mutex;
        std::condition_variable m_ready;
        std::vector<VloChannelIndex*> m_queue;
        std::size_t m_next = 0;  // the first index no thread has taken
        bool m_closed = false;   // no more indexes come
        bool m_abort = false;
        std::vector<std::thread> m_workers;
    };

    void createStreams(Describer& describer);
    // The channel of a format stream read through file, with its stream's
    // end kept and its data closed, and the data stream's place in the
    // directory; null for a channel without samples. Throws for a damaged
    // one.
    std::unique_ptr<VloReaderStream> readChannel(CompoundFile& file, const std::string& formatName,
                                                 std::size_t& dataEntry) const;
    static std::string dataStreamName(const std::string& formatName);
    void readMarkers();
    bool readFirstText(const char* stream, String& out);

    VloStreamFactory m_factory;
    std::unique_ptr<CompoundFile> m_file;
    std::vector<std::unique_ptr<VloReaderStream>> m_streams;
    std::deque<VloMarkerRecord> m_markers;
    uint64_t m_endTimeUs = 0;
    String m_error;
    String m_path;
};

using VloFileReader = VloChannelReader;

}  // namespace vorn
