#include "logdata/formats/vlo/VloReader.h"

#include "framework/core/Exception.h"
#include "framework/core/RunInParts.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <mutex>
#include <thread>

namespace vorn {

namespace {

uint64_t getLe(const uint8_t* in, int width) {
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) value |= uint64_t(in[i]) << (8 * i);
    return value;
}

bool readU32(CompoundFile::Reader& r, uint32_t& out) {
    uint8_t b[4];
    if (!r.readPaged(b, 4)) return false;
    out = static_cast<uint32_t>(getLe(b, 4));
    return true;
}

bool readU64(CompoundFile::Reader& r, uint64_t& out) {
    uint8_t b[8];
    if (!r.readPaged(b, 8)) return false;
    out = getLe(b, 8);
    return true;
}

bool endsWith(const std::string& name, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return name.size() >= n && name.compare(name.size() - n, n, suffix) == 0;
}

// A damaged channel's error, naming its format stream.
[[noreturn]] void failChannel(const std::string& formatName, const String& why) {
    String text = tr("channel stream %1: %2");
    text.Replace("%1", String(formatName.c_str()));
    text.Replace("%2", why);
    throw Exception(text);
}

}  // namespace

// ---- channel index ----

bool VloChannelIndex::read(CompoundFile& file, const char* streamName, bool describe) {
    const bool throwing = file.throwOnError();
    file.setThrowOnError(false);
    CompoundFile::Reader* r = file.openStream(streamName);
    file.setThrowOnError(throwing);
    if (!r) return false;
    struct Closer {
        CompoundFile& file;
        CompoundFile::Reader* reader;
        ~Closer() { file.closeStream(reader); }
    } closer{file, r};

    char signature[kVloChannelSignatureSize];
    if (!r->readPaged(signature, kVloChannelSignatureSize) ||
        std::memcmp(signature, kVloChannelSignature, kVloChannelSignatureSize) != 0)
        return false;
    if (!readU32(*r, version)) return false;
    if (version > 2) {
        String text = tr("VLO version not supported by this application (version=%1).");
        text.Replace("%1", String::number(version));
        throw Exception(text);
    }
    if (!readUtf16String(*r, description)) return false;
    source = VloSourceChannel();
    if (describe) VloSourceChannel::fromXml(description, source);
    uint32_t structureSize = 0, rate = 0, offset = 0, valueSize = 0;
    if (!readU32(*r, typeCode) || !readU32(*r, structureSize) || !readU32(*r, rate) || !readU32(*r, offset) ||
        !readU32(*r, valueSize))
        return false;
    uint64_t numerator = 0, denominator = 0;
    if (structureSize > kVloStructureSizeV2) throw Exception(tr("Unsupported record format structure size"));
    if (structureSize > kVloStructureSizeV1 && (!readU64(*r, numerator) || !readU64(*r, denominator))) return false;
    if (denominator != 0) {
        tickNumerator = numerator;
        tickDenominator = denominator;
    } else {
        tickNumerator = 1;
        tickDenominator = rate != 0 ? rate : 1000;
    }
    // A zero tick length would make every time conversion divide by zero.
    if (tickNumerator == 0) throw Exception(tr("Invalid tick period"));
    if (typeCode == 0) typeCode = valueSize;
    if (valueSize != (typeCode & 0xF)) throw Exception(tr("Data field size mismatch with value type size"));
    width = valueSize;
    // Sizes outside a byte are refused by the reader as invalid offset sizes.
    offsetSize = offset > 255 ? 254 : static_cast<uint8_t>(offset);
    uint32_t recordVersion = 0;
    if (!readU32(*r, recordVersion)) return false;
    if (recordVersion != 0) {
        String text = tr("Unsupported 'Position Record' version: %1");
        text.Replace("%1", String::number(recordVersion));
        throw Exception(text);
    }
    records.clear();
    while (r->pagedPosition() < r->size() && r->size() - r->pagedPosition() >= kVloPositionRecordSize) {
        uint8_t b[kVloPositionRecordSize];
        if (!r->readPaged(b, kVloPositionRecordSize)) break;
        VloPositionRecord rec;
        rec.firstTick = getLe(b, 8);
        rec.dataPosition = getLe(b + 8, 8);
        for (int i = 0; i < 4; ++i) rec.range[i] = static_cast<uint16_t>(getLe(b + 16 + 2 * i, 2));
        records.push_back(rec);
    }
    sorted = true;
    for (std::size_t i = 1; i < records.size(); ++i)
        if (records[i].firstTick < records[i - 1].firstTick) sorted = false;
    firstTick = records.empty() ? 0 : records.front().firstTick;
    step = 0;
    if (offsetSize == 0 && records.size() >= 2) {
        const uint64_t d = records[1].firstTick - records[0].firstTick;
        bool equal = records[1].firstTick >= records[0].firstTick && d <= 0xFFFFFFFFu;
        for (std::size_t i = 2; equal && i < records.size(); ++i)
            equal = records[i].firstTick >= records[i - 1].firstTick && records[i].firstTick - records[i - 1].firstTick == d;
        if (equal) step = static_cast<uint32_t>(d);
    }
    return true;
}

const VloPositionRecord* VloChannelIndex::findBlock(uint64_t tick) const {
    if (records.empty()) return nullptr;
    if (step != 0) {
        if (tick < firstTick) return &records.front();
        const uint64_t i = (tick - firstTick) / step;
        return i >= records.size() ? &records.back() : &records[static_cast<std::size_t>(i)];
    }
    if (records.size() == 1) return &records.front();
    if (sorted) {
        // The last record starting at or before the tick.
        auto it = std::upper_bound(records.begin(), records.end(), tick,
                                   [](uint64_t t, const VloPositionRecord& r) { return t < r.firstTick; });
        return it == records.begin() ? &records.front() : &*(it - 1);
    }
    const VloPositionRecord* found = &records.front();
    for (const VloPositionRecord& r : records) {
        if (r.firstTick > tick) break;
        found = &r;
    }
    return found;
}

const VloPositionRecord* VloChannelIndex::nextBlock(const VloPositionRecord* record) const {
    if (!record || records.empty()) return nullptr;
    const std::size_t i = static_cast<std::size_t>(record - records.data());
    return i + 1 < records.size() ? &records[i + 1] : nullptr;
}

// ---- reader stream ----

VloReaderStream::VloReaderStream(std::unique_ptr<VloChannelIndex> index) : m_index(std::move(index)) {
    m_o = m_index->offsetSize;
    m_w = m_index->width;
    m_r = m_o + m_w;
    m_scale = RationalU64(m_index->tickNumerator, m_index->tickDenominator) * RationalU64(1000000, 1);
    m_inverse = m_scale.inverse();
    m_fixedRate = m_o == 0;
    m_periodUs = m_index->tickNumerator * 1000000u / m_index->tickDenominator;
    if (m_scale.denominator != 0 && m_scale.numerator % m_scale.denominator == 0) {
        m_wholeScale = m_scale.numerator / m_scale.denominator;
        m_wholeScaleLimit = m_scale.numerator == 0 ? ~uint64_t(0) : ~uint64_t(0) / m_scale.numerator;
    }
    const std::vector<VloPositionRecord>& records = m_index->records;
    for (std::size_t i = 1; i < records.size() && m_positionsAscending; ++i)
        m_positionsAscending = records[i].dataPosition >= records[i - 1].dataPosition;
}

VloReaderStream::~VloReaderStream() { closeData(); }

uint32_t VloReaderStream::readWidth(uint32_t d, void* values, uint64_t* times, uint32_t count) {
    switch (d) {
    case 8: return readWidth8(values, times, count);
    case 7: return readWidth7(values, times, count);
    case 6: return readWidth6(values, times, count);
    case 5: return readWidth5(values, times, count);
    case 4: return readWidth4(values, times, count);
    case 3: return readWidth3(values, times, count);
    case 2: return readWidth2(values, times, count);
    case 1: return readWidth1(values, times, count);
    default: return 0;
    }
}

bool VloReaderStream::openData(CompoundFile& file, const char* streamName) {
    return openData(file, file.entryOf(streamName));
}

bool VloReaderStream::openData(CompoundFile& file, std::size_t entry) {
    closeData();
    const bool throwing = file.throwOnError();
    file.setThrowOnError(false);
    m_data = file.openStreamAt(entry);
    file.setThrowOnError(throwing);
    if (!m_data) return false;
    m_file = &file;
    if (m_r != 0) m_index->recordCount = m_data->size() / m_r;
    return true;
}

void VloReaderStream::closeData() {
    if (m_file && m_data) m_file->closeStream(m_data);
    m_data = nullptr;
    m_file = nullptr;
    m_block = nullptr;
}

void VloReaderStream::setCurrentBlock(const VloPositionRecord& record) {
    m_block = &record;
    m_blockPosition = record.dataPosition;
    const VloPositionRecord* next = m_index->nextBlock(&record);
    const uint64_t end = next ? next->dataPosition : dataLength();
    // A damaged index may point backwards or past the data: such a block is empty.
    m_blockLength = end > record.dataPosition ? end - record.dataPosition : 0;
    m_nextBlockTick = next ? next->firstTick : 0;
    if (!cursorSeek(record.dataPosition)) m_blockLength = 0;
}

bool VloReaderStream::seekToByte(uint64_t position) {
    const std::vector<VloPositionRecord>& records = m_index->records;
    if (records.empty() || !m_data) return false;
    if (m_positionsAscending) {
        // The last block starting at or before the position holds it, unless
        // the position lies past the data.
        auto it = std::upper_bound(records.begin(), records.end(), position,
                                   [](uint64_t p, const VloPositionRecord& r) { return p < r.dataPosition; });
        if (it == records.begin()) return false;
        const VloPositionRecord* r = &*(it - 1);
        const VloPositionRecord* next = m_index->nextBlock(r);
        if (position >= (next ? next->dataPosition : dataLength())) return false;
        // Selecting the current block again would drop the page the cursor holds.
        if (r != m_block) setCurrentBlock(*r);
        return cursorSeek(position);
    }
    // A damaged index whose blocks go back: walked in order.
    const VloPositionRecord* start =
        (m_block && position >= m_blockPosition) ? m_block : &records.front();
    if (position < start->dataPosition) return false;
    for (const VloPositionRecord* r = start; r; r = m_index->nextBlock(r)) {
        const VloPositionRecord* next = m_index->nextBlock(r);
        const uint64_t end = next ? next->dataPosition : dataLength();
        if (position >= r->dataPosition && position < end) {
            // Selecting the current block again would drop the page the cursor holds.
            if (r != m_block) setCurrentBlock(*r);
            return cursorSeek(position);
        }
    }
    return false;
}

void VloReaderStream::seekTime(uint64_t microseconds) {
    // A scale that rounded down to zero maps every time to the first tick.
    seekTick(m_inverse.denominator == 0 ? 0 : microseconds * m_inverse.numerator / m_inverse.denominator);
}

uint64_t VloReaderStream::endTime() {
    if (m_cachedEndTick == 0) m_cachedEndTick = endTick();
    return ticksToMicroseconds(m_cachedEndTick);
}

bool VloReaderStream::cursorSkip(uint32_t n) {
    if (!m_data) return false;
    const uint64_t target = m_data->pagedPosition() + n;
    if (target < m_data->size()) return m_data->seekPaged(target);
    uint8_t scratch[16];
    while (n > 0) {
        const uint32_t chunk = std::min<uint32_t>(n, sizeof scratch);
        if (!m_data->readPaged(scratch, chunk)) return false;
        n -= chunk;
    }
    return true;
}

bool VloReaderStream::ensurePositioned() {
    if (!m_block) {
        seekTick(0);
        if (!m_block) return false;
    }
    if (cursorPosition() - m_blockPosition >= m_blockLength) {
        // Move past empty blocks too, so that a damaged index cannot stall a read.
        const VloPositionRecord* next = m_index->nextBlock(m_block);
        while (next) {
            setCurrentBlock(*next);
            if (m_blockLength != 0) return true;
            next = m_index->nextBlock(next);
        }
        return false;
    }
    return true;
}

// ---- channel reader ----

VloChannelReader::VloChannelReader(VloStreamFactory factory) : m_factory(factory) {}

VloChannelReader::~VloChannelReader() { clear(); }

void VloChannelReader::clear() {
    m_streams.clear();
    if (m_file) m_file->close();
    m_file.reset();
    m_markers.clear();
    notes.clear();
    notesXml.clear();
    ecuType.clear();
    ecuVersion.clear();
    loggerVersion.clear();
    loggerSerial.clear();
    m_endTimeUs = 0;
    m_path.clear();
}

bool VloChannelReader::readFirstText(const char* name, String& out) {
    m_file->setThrowOnError(false);
    CompoundFile::Reader* r = m_file->openStream(name);
    if (!r) return false;
    const bool ok = readUtf16String(*r, out);
    m_file->closeStream(r);
    return ok;
}

bool VloChannelReader::open(const String& path) {
    clear();
    m_error.clear();
    m_path = path;
    auto file = std::make_unique<CompoundFile>();
    file->setThrowOnError(false);
    if (!file->open(path)) {
        m_error = tr("Cannot open the PC log '%1': %2");
        m_error.Replace("%1", path);
        m_error.Replace("%2", CompoundFile::errorText(file->errorCode()));
        m_path.clear();
        return false;
    }
    m_file = std::move(file);
    try {
        if (CompoundFile::Reader* info = m_file->openStream(kVloEcuInfoStream)) {
            if (readUtf16String(*info, ecuType)) readUtf16String(*info, ecuVersion);
            m_file->closeStream(info);
        }
        {
            // The descriptions are parsed on other threads while this one
            // reads the channels' formats, the markers, the notes and each
            // stream's end, none of which needs them.
            std::size_t formats = 0;
            for (const CompoundFile::DirectoryEntry& entry : m_file->directory())
                if (endsWith(entry.name, kVloFormatSuffix)) ++formats;
            Describer describer(formats);
            createStreams(describer);
            readMarkers();
            readFirstText(kVloNotesStream, notes);
            readFirstText(kVloMetaNotesStream, notesXml);
            for (auto& s : m_streams) {
                m_endTimeUs = std::max(m_endTimeUs, s->endTime());
                // An end not kept (a stream ending at tick 0) is asked again,
                // which moves the cursor: the first read starts at the first
                // sample again.
                s->forgetPosition();
            }
            describer.finish();
        }
        return true;
    } catch (const std::exception& e) {
        const String reason = dynamic_cast<const Exception*>(&e) ? static_cast<const Exception&>(e).message()
                                                                  : String(e.what());
        clear();
        m_error = tr("The PC log '%1' is damaged: %2");
        m_error.Replace("%1", path);
        m_error.Replace("%2", reason);
        return false;
    }
}

std::unique_ptr<VloReaderStream> VloChannelReader::readChannel(CompoundFile& file, const std::string& formatName,
                                                               std::size_t& dataEntry) const {
    auto index = std::make_unique<VloChannelIndex>();
    auto fail = [&formatName](const String& why) { failChannel(formatName, why); };
    if (!index->read(file, formatName.c_str(), false)) fail(tr("unreadable channel format"));
    const uint8_t o = index->offsetSize;
    if (o != 0 && o != 1 && o != 2 && o != 3 && o != 4 && o != 8) throw Exception(tr("Invalid offset size"));
    if (index->records.empty()) return nullptr;  // a channel that never got a sample
    std::unique_ptr<VloReaderStream> stream = m_factory ? m_factory(o, index) : nullptr;
    if (!stream) fail(tr("unknown value type"));
    dataEntry = file.entryOf(dataStreamName(formatName).c_str());
    if (!stream->openData(file, dataEntry)) fail(tr("missing data stream"));
    // The end is kept by the stream; asking it moved the cursor, so the
    // first read starts at the first sample again.
    stream->endTime();
    stream->closeData();
    return stream;
}

std::string VloChannelReader::dataStreamName(const std::string& formatName) {
    return formatName.substr(0, formatName.size() - 4) + kVloDataSuffix;
}

void VloChannelReader::createStreams(Describer& describer) {
    // Opening and reading streams leaves the directory of an opened file as
    // it is, so the loops walk it in place.
    const std::vector<CompoundFile::DirectoryEntry>& directory = m_file->directory();
    std::vector<const std::string*> formats;
    for (const CompoundFile::DirectoryEntry& entry : directory)
        if (endsWith(entry.name, kVloFormatSuffix)) formats.push_back(&entry.name);
    // A wide log's formats and stream ends are a few small reads each, tens
    // of thousands of them: runs of channels are read on a few threads, each
    // through a view of the file of its own. A damaged channel fails the
    // open with the error of the first one in the directory, as read in turn.
    // The descriptions are parsed as their channels come.
    constexpr std::size_t kChannelsPerThread = 1024;
    std::vector<std::unique_ptr<VloReaderStream>> made(formats.size());
    std::vector<std::size_t> dataEntries(formats.size());
    try {
        runInParts(formats.size(), kChannelsPerThread, 8, [&](std::size_t from, std::size_t to) {
            std::unique_ptr<CompoundFile> view = m_file->openView();
            if (!view) throw Exception(CompoundFile::errorText(CompoundFile::ReadFailed));
            for (std::size_t k = from; k < to; ++k) {
                made[k] = readChannel(*view, *formats[k], dataEntries[k]);
                if (made[k]) describer.add(&made[k]->index());
            }
        });
        m_streams.reserve(made.size());
        for (std::size_t k = 0; k < made.size(); ++k) {
            std::unique_ptr<VloReaderStream>& stream = made[k];
            if (!stream) continue;
            stream->index().index = m_streams.size();
            // The view's stream is the file's own at the same place.
            if (!stream->openData(*m_file, dataEntries[k])) failChannel(*formats[k], tr("missing data stream"));
            m_streams.push_back(std::move(stream));
        }
    } catch (...) {
        // The describing threads stop before the streams not yet the log's go.
        describer.stop();
        throw;
    }
}

VloChannelReader::Describer::Describer(std::size_t expected) {
    // Parsing the descriptions is most of the work of opening a wide log,
    // and each is independent of the others: several threads share it, the
    // caller joining them in finish.
    constexpr std::size_t kPerThread = 1024;
    const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min<std::size_t>({hardware, 8, (expected + kPerThread - 1) / kPerThread});
    if (threads <= 1) return;
    m_queue.reserve(expected);
    m_workers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) m_workers.emplace_back([this] { work(); });
}

VloChannelReader::Describer::~Describer() {
    // Left by an exception: the threads stop before the streams they read go.
    stop();
}

void VloChannelReader::Describer::stop() {
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_abort = true;
    }
    m_ready.notify_all();
    for (std::thread& worker : m_workers)
        if (worker.joinable()) worker.join();
}

void VloChannelReader::Describer::add(VloChannelIndex* index) {
    bool batch = false;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_queue.push_back(index);
        batch = (m_queue.size() - m_next) % kBatch == 0;
    }
    // A waiting thread is woken once a batch is ready, not for each channel.
    if (batch && !m_workers.empty()) m_ready.notify_one();
}

void VloChannelReader::Describer::work() {
    std::vector<VloChannelIndex*> batch;
    for (;;) {
        batch.clear();
        {
            std::unique_lock<std::mutex> hold(m_mutex);
            m_ready.wait(hold, [this] { return m_abort || m_closed || m_queue.size() - m_next >= kBatch; });
            if (m_abort || m_next == m_queue.size()) return;
            const std::size_t to = std::min(m_queue.size(), m_next + kBatch);
            batch.assign(m_queue.begin() + std::ptrdiff_t(m_next), m_queue.begin() + std::ptrdiff_t(to));
            m_next = to;
        }
        for (VloChannelIndex* index : batch) {
            try {
                VloSourceChannel::fromXml(index->description, index->source);
            } catch (...) {  // an undescribed channel, as for a damaged text
                index->source = VloSourceChannel();
            }
            String().swap(index->description);  // its memory too: the text is done with
        }
    }
}

void VloChannelReader::Describer::finish() {
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_closed = true;
    }
    m_ready.notify_all();
    work();
    for (std::thread& worker : m_workers)
        if (worker.joinable()) worker.join();
}

void VloChannelReader::readMarkers() {
    m_markers.clear();
    CompoundFile::Reader* r = m_file->openStream(kVloMarkersStream);
    if (!r) return;
    char signature[kVloMarkerSignatureSize];
    uint32_t version = 1;
    if (r->readPaged(signature, kVloMarkerSignatureSize) && readU32(*r, version) && version == 0) {
        for (;;) {
            VloMarkerRecord m;
            uint8_t b[16];
            if (!r->readPaged(b, 16)) break;
            m.timeMs = getLe(b, 8);
            m.word1 = static_cast<uint32_t>(getLe(b + 8, 4));
            m.word2 = static_cast<uint32_t>(getLe(b + 12, 4));
            m.kind = static_cast<uint8_t>(m.word1 & 0xFF);
            if (!readUtf16String(*r, m.text)) break;
            m_markers.push_back(std::move(m));
        }
    }
    m_file->closeStream(r);
}

}  // namespace vorn
