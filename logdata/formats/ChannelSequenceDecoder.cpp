/*
 * Takes a byte stream in which channels of different rates follow each other in a fixed, repeating
 * order, and collects the samples of each channel. ChannelSequenceDecoderCompact works out that
 * order from the rate codes and hands the bytes of each position to the DataReader of its record.
 * A reader puts samples together across range borders, passes them on to its multiplex channels,
 * and holds them in memory until they are large enough for a temporary file. Sample sizes must be
 * set before the decoder is built or reset, since it caches them. After the last range, finish()
 * takes back an incomplete sequence, and store() then moves a reader's samples into the document.
 */
#include "logdata/formats/ChannelSequenceDecoder.h"

#include "ecu/session/base/StfIds.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/platform/FileSystem.h"
#include "logdata/files/TemporaryFileNamer.h"

#include <algorithm>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <string>

#include <fcntl.h>

namespace yev::logger {

namespace ids = vorncom::stf;

namespace {

constexpr int VID_SELECTOR_POSITION = 6077;
constexpr int VID_SELECTOR_WIDTH = 6078;
constexpr int VID_SELECTOR_VALUE = 10039;
constexpr int VID_SELECTOR_VALUE_OLD = 10034;
constexpr int VID_MULTIPLEX_ORDER = 6093;
constexpr int VID_MULTIPLEX_ORDER_OLD = 6055;
constexpr uint16_t TID_TIME_CHANNEL = 249;

// Each divisor goes into 1000 without remainder, so any mix of these rates repeats after 1000
// ticks.
constexpr uint32_t kDivisors[16] = {1, 2, 4, 5, 8, 10, 20, 25, 40, 50, 100, 125, 200, 250, 500, 1000};
// A set-up of a few kilobytes could otherwise ask for a sequence of tens of
// millions of positions.
constexpr std::size_t kMaxPositions = std::size_t(1) << 22;

uint64_t byteReversed(uint64_t value) { return __builtin_bswap64(value); }

// Characters above 0xFFFF become a surrogate pair. For 0x1F600 the rest is 0xF600, its upper bits
// 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
std::u16string utf16Path(const vorn::String& text) {
    std::u16string out;
    for (const wchar_t c : text.ToStdWstring()) {
        const uint32_t v = uint32_t(c);
        if (v >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((v - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((v - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(v));
        }
    }
    return out;
}

}  // namespace

// 0 stands for a code without a rate. Callers must test for it before dividing, and the decoder
// gives such an entry no position in the sequence.
uint32_t rateCodeDivisor(uint32_t code) { return code < 16 ? kDivisors[code] : 0; }

// Reading can change the document: an item without a byte mask takes over the carrier's mask,
// which is also written back to it.
MultiplexChannelSettings readMultiplexSettings(Corvane5::Item& item, uint32_t carrierMask) {
    MultiplexChannelSettings s;
    s.name = item.getUtf16(ids::VID_NAME);
    bool found = false;
    s.byteMask = item.getValue<uint32_t>(ids::VID_BYTE_MASK, 0u, &found);
    if (!found) {
        s.byteMask = carrierMask;
        item.setValue<uint32_t>(ids::VID_BYTE_MASK, carrierMask);
    }
    s.bitPosition = item.getValue<uint8_t>(VID_SELECTOR_POSITION, uint8_t(0));
    s.width = item.getValue<uint8_t>(VID_SELECTOR_WIDTH, uint8_t(0));
    s.selector = item.getValue<uint32_t>(VID_SELECTOR_VALUE, 0u, &found);
    // The older id counts only when the newer one is absent, so a stored selector of 0 under the
    // newer id is kept.
    if (!found) s.selector = item.getValue<uint32_t>(VID_SELECTOR_VALUE_OLD, 0u);
    uint8_t order = 0;
    // The newer id is tried first and the older one only if that fails. With neither present the
    // byte order is true.
    if (item.getByte(VID_MULTIPLEX_ORDER, &order) || item.getByte(VID_MULTIPLEX_ORDER_OLD, &order))
        s.byteOrder = order != 0;
    else
        s.byteOrder = true;
    return s;
}

// ---- SampleBuffer ----

void ByteRange::skip(std::size_t n) {
    // Thrown before the position moves, so a failed skip leaves the range as it was.
    if (n > left()) throw vorn::Exception(vorn::String("DataReader::skip invalid size"));
    current += n;
}

void SampleBuffer::grow(std::size_t n) {
    // Doubling keeps the number of copies low, and the second term covers a request larger than
    // that. With 256 bytes of capacity, 250 held and 10 more wanted, the result is 512.
    std::size_t capacity = std::max({m_capacity * 2, m_size + n, std::size_t(256)});
    // Past 64 KiB a record is on its way to its spill size: one buffer that
    // holds it and a page more, rather than doublings that each copy what
    // is held and touch fresh memory.
    constexpr std::size_t kStep = std::size_t(64) * 1024;
    if (capacity > kStep && capacity < m_full) capacity = m_full;
    std::unique_ptr<uint8_t[]> data(new uint8_t[capacity]);
    // An empty buffer may have no memory yet, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (m_size) std::memcpy(data.get(), m_data.get(), m_size);
    m_data = std::move(data);
    m_capacity = capacity;
}

// ---- DataReader ----

DataReader::DataReader(uint16_t k) : key(k) {}

DataReader::~DataReader() {
    // The stream is closed before its file is deleted. A reader that never spilled has no file
    // name and is done after this.
    m_spill.reset();
    if (m_tempName.empty()) return;
    // The file's last close drops its cached pages (a MiB of them costs
    // the kernel about a tenth of a millisecond): it is held by its name
    // across its deletion and let go on the background thread that closes
    // replaced files.
    const std::string path = vorn::toNativePath(m_tempName);
    const int held = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    vorn::deleteFile(m_tempName);
    if (held >= 0) vorn::platform::closeReplacedFile(vorn::platform::NativeFile(held));
}

// Takes as much of the current sample as the range holds and returns true once it is complete. The
// count of assembled bytes outlives the call: with a sample size of 4 and 3 bytes left, the call
// returns false, and the first byte of the next range completes the sample.
bool DataReader::readBytes(ByteRange& range) {
    if (sampleSize <= 0 || std::size_t(sampleSize) > kMaxSampleSize)
        throw vorn::Exception(vorn::String("DataReader::readBytes invalid size"));
    const std::size_t missing = std::size_t(sampleSize - m_assembled);
    const std::size_t n = std::min(missing, range.left());
    if (n > range.left()) throw vorn::Exception(vorn::String("DataReader::readBytes invalid size"));
    std::memcpy(m_sample.data() + m_assembled, range.current, n);
    range.current += n;
    m_assembled += int32_t(n);
    if (m_assembled < sampleSize) return false;
    // Only channels without a byte mask are reversed. With a mask the bytes keep their arrival
    // order, which the bit numbers in route() refer to.
    if (swap && byteMask == 0) std::reverse(m_sample.begin(), m_sample.begin() + sampleSize);
    m_assembled = 0;
    deliver();
    return true;
}

// The caller guarantees that sampleSize bytes can be read from the pointer. The range holds
// exactly one sample.
void DataReader::takeWholeSlowly(const uint8_t* bytes) {
    ByteRange range{bytes, bytes + std::size_t(sampleSize)};
    readBytes(range);
}

// Replaces the current sample, dropping one that was begun. A negative count is taken as 0 and a
// large one is cut to the sample buffer, but deliver() stores sampleSize bytes whatever the count
// was.
void DataReader::append(const void* bytes, int32_t count) {
    const std::size_t n = std::min<std::size_t>(std::size_t(std::max(count, 0)), kMaxSampleSize);
    std::memcpy(m_sample.data(), bytes, n);
    if (swap && byteMask == 0) std::reverse(m_sample.begin(), m_sample.begin() + std::ptrdiff_t(n));
    m_assembled = 0;
    deliver();
}

void DataReader::appendTimed(int64_t tick, const void* bytes, int32_t count) {
    if (timeChannel && timeChannel->reader) {
        const vorn::Rational scale = timeChannel->first * timeChannel->second;
        // The 128-bit product keeps a large tick from overflowing before the division, which
        // truncates: tick 7 at a scale of 3/2 gives 10. A zero denominator yields time 0.
        const int64_t t = scale.denominator != 0 ? int64_t(__int128(tick) * scale.numerator / scale.denominator) : 0;
        uint8_t le[8];
        // The low byte goes first whatever the machine's order, so cutting to the channel's byte
        // length drops the high bytes: 0x1234 in two bytes is stored as 34 12.
        for (int i = 0; i < 8; ++i) le[i] = uint8_t(uint64_t(t) >> (8 * i));
        timeChannel->reader->append(le, std::min<int32_t>(timeChannel->byteLength, 8));
    }
    append(bytes, count);
}

// Delivers the previous sample once more. route() uses it for the channels that were not selected,
// so that they gain a sample whenever the selected one does.
void DataReader::repeatLast() {
    if (!m_hasLast) {
        // Nothing received yet: the channel starts at zero.
        std::fill(m_sample.begin(), m_sample.end(), uint8_t(0));
    }
    m_assembled = 0;
    deliver();
}

void DataReader::route(MultiplexGroup& group) {
    // The chosen bytes from the top down: the first chosen byte is the most
    // significant byte of the 64-bit value.
    uint64_t gathered = 0;
    // Counts the bytes taken so far, so that they close up without gaps. Mask 0x05 on the bytes AA
    // BB CC puts AA in bits 56 to 63 and CC in bits 48 to 55. Masked bytes beyond the sample count
    // as zero.
    int chosen = 0;
    for (int i = 0; i < 8; ++i) {
        if (!((group.gatherMask >> i) & 1)) continue;
        const uint64_t byte = i < sampleSize ? m_sample[std::size_t(i)] : 0;
        gathered |= byte << (56 - 8 * chosen++);
    }
    DataReader* receiver = nullptr;
    // Without selector bits there is nothing to compare, so the sample goes to the channel
    // registered under 0, if there is one.
    if (group.width == 0) {
        const auto found = group.channels.find(0);
        if (found != group.channels.end()) receiver = found->second.get();
    } else {
        // Reversing makes the first chosen byte the lowest one. AA and CC from above then read as
        // 0xCCAA, and a selector at bit 8 with width 4 is 0xC.
        const uint64_t source = group.byteOrder ? byteReversed(gathered) : gathered;
        // A shift by 64 is undefined in C++, so the full width has its own case, as has a bit
        // position past the end below.
        const uint64_t mask = group.width >= 64 ? ~uint64_t(0) : (uint64_t(1) << group.width) - 1;
        const uint64_t selector = group.bitPosition >= 64 ? 0 : (source >> group.bitPosition) & mask;
        for (auto& [value, channel] : group.channels) {
            // The channels whose value doesn't match repeat their last sample, which keeps all
            // channels of the group at the same number of samples.
            if (value == selector) receiver = channel.get();
            else channel->repeatLast();
        }
    }
    if (!receiver) return;
    // When the receiver wants the same bytes that were gathered, the carrier's sample is passed on
    // as it came.
    if (receiver->byteMask == group.gatherMask) {
        receiver->append(m_sample.data(), sampleSize);
        return;
    }
    const uint64_t reversed = byteReversed(gathered);
    uint8_t packed[8] = {};
    int32_t n = 0;
    // The receiver's mask counts among the gathered bytes, not those of the carrier's sample: with
    // AA and CC gathered, mask 0x02 picks CC.
    for (int i = 0; i < 8 && n < 8; ++i)
        if ((receiver->byteMask >> i) & 1) packed[n++] = uint8_t(reversed >> (8 * i));
    receiver->append(packed, std::min(n, receiver->sampleSize));
}

void DataReader::deliver() {
    m_hasLast = true;
    // Multiplex channels get their share first, while the sample is at hand and before the
    // carrier's own bytes may be written out.
    for (MultiplexGroup& group : groups) route(group);
    const uint8_t* bytes = m_sample.data();
    const std::size_t n = std::size_t(std::clamp<int32_t>(sampleSize, 0, int32_t(kMaxSampleSize)));
    if (m_spill) {
        // The check comes before the append, so the newest sample is still in memory on return and
        // a rollback can usually do without the file.
        if (m_memory.size() > m_spillBlock) writeMemoryToFile();
        m_memory.append(bytes, n);
        return;
    }
    m_memory.append(bytes, n);
    if (m_memory.size() >= m_spillSize) spill();
}

void DataReader::expectSpill() {
    // The block size may change only while nothing is held and no file is open.
    if (m_spill || !m_memory.empty()) return;
    m_spillSize = m_spillBlock = kEarlySpillBlock;
    // Room for one block and 64 KiB on top, for samples that arrive before the next check writes
    // the block out. grow() then goes to this size in one step.
    m_memory.setFullCapacity(kEarlySpillBlock + 1 + std::size_t(64) * 1024);
}

// Gives out memory for n bytes that the caller fills directly. Held bytes are written out first
// when the new ones would pass the limit. The caller must report the end of what it wrote through
// takeUpTo() before anything else is added, since growing can move the buffer.
uint8_t* DataReader::takeRoom(std::size_t n) {
    if (!m_memory.empty() && m_memory.size() + n > (m_spill ? m_spillBlock : m_spillSize)) {
        if (m_spill) writeMemoryToFile();
        else spill();
    }
    return m_memory.room(n);
}

// Accepts bytes written into the memory from takeRoom(), up to end. They did not pass through
// deliver(), so the last sample and the spill check are caught up on here.
void DataReader::takeUpTo(const uint8_t* end) {
    const std::size_t before = m_memory.size();
    const std::size_t after = std::size_t(end - m_memory.data());
    const std::size_t n = std::size_t(sampleSize);
    if (after <= before || n == 0) return;
    m_memory.grownTo(after);
    // repeatLast() delivers from this copy, so it has to hold the newest of the samples written
    // directly.
    std::memcpy(m_sample.data(), m_memory.data() + after - n, n);
    m_hasLast = true;
    if (m_spill) {
        if (m_memory.size() > m_spillBlock) writeMemoryToFile();
    } else if (m_memory.size() >= m_spillSize) {
        spill();
    }
}

void DataReader::writeMemoryToFile() {
    for (MultiplexGroup& group : groups)
        for (auto& [value, channel] : group.channels) channel->flush();
    if (m_memory.empty()) return;
    // The write position is set each time from m_spilled, which rollback() can lower. Samples
    // taken back are then overwritten.
    m_spill->seek(int64_t(m_spilled), vorn::TStream::FromStart);
    m_spill->write(m_memory.data(), uint32_t(m_memory.size()));
    m_spilled += m_memory.size();
    m_memory.clear();
}

void DataReader::spill() {
    m_tempName = newTemporaryFile(vorn::String("Channel"));
    m_spill = std::make_unique<vorn::TFileStream>(m_tempName.ToStdWstring(),
                                                  vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Write);
    writeMemoryToFile();
}

void DataReader::flush() {
    // A reader without a file keeps its samples in memory, and store() takes them from there.
    if (m_spill) writeMemoryToFile();
}

void DataReader::readLastFromFile() {
    if (m_spilled < uint64_t(sampleSize)) return;
    // Fetches the sample that ends at m_spilled, then puts the position back to the end for the
    // next write.
    m_spill->seek(int64_t(m_spilled) - sampleSize, vorn::TStream::FromStart);
    m_spill->read(m_sample.data(), uint32_t(sampleSize));
    m_spill->seek(int64_t(m_spilled), vorn::TStream::FromStart);
}

// Undoes the last step of this reader: the begun sample if there is one, otherwise the last whole
// sample here and in each multiplex channel. The sample before it becomes the current one again,
// so that repeatLast() stays right.
void DataReader::rollback() {
    if (m_assembled > 0) {
        m_assembled = 0;
        return;
    }
    for (MultiplexGroup& group : groups)
        for (auto& [value, channel] : group.channels) channel->rollback();
    const std::size_t n = std::size_t(std::max<int32_t>(sampleSize, 0));
    if (n == 0) return;
    if (!m_memory.empty()) {
        m_memory.shrinkTo(m_memory.size() >= n ? m_memory.size() - n : 0);
        if (m_memory.size() >= n) {
            // The previous sample comes from memory, else from the file, else there is none. With
            // 2-byte samples, 2 bytes in memory and 4096 in the file, memory becomes empty and the
            // sample is read from offset 4094.
            std::memcpy(m_sample.data(), m_memory.data() + m_memory.size() - n, n);
        } else if (m_spill && m_spilled >= n) {
            readLastFromFile();
        } else {
            m_hasLast = false;
        }
        return;
    }
    if (m_spill && m_spilled >= n) {
        // The bytes remain in the file, but lowering m_spilled is enough: samples(), store() and
        // the next write all go by it.
        m_spilled -= n;
        m_spill->seek(int64_t(m_spilled), vorn::TStream::FromStart);
        if (m_spilled >= n) readLastFromFile();
        else m_hasLast = false;
    }
}

// Returns the file's part followed by what is in memory, which is the order of arrival. Nothing is
// flushed, and the file position is restored for later writes.
std::vector<uint8_t> DataReader::samples() {
    std::vector<uint8_t> out;
    if (m_spill && m_spilled > 0) {
        out.resize(std::size_t(m_spilled));
        m_spill->seek(0, vorn::TStream::FromStart);
        m_spill->read(out.data(), uint32_t(out.size()));
        m_spill->seek(int64_t(m_spilled), vorn::TStream::FromStart);
    }
    out.insert(out.end(), m_memory.data(), m_memory.data() + m_memory.size());
    return out;
}

void DataReader::store(Corvane5::Item& item) {
    for (MultiplexGroup& group : groups)
        for (auto& [value, channel] : group.channels) channel->flush();
    if (m_spill) {
        writeMemoryToFile();
        // The document reads the file by its path, so everything has to be written and the stream
        // closed before it is handed over. The file itself stays until the destructor deletes it.
        m_spill->close();
        m_spill.reset();
    }
    if (!m_tempName.empty()) {
        const std::u16string path = utf16Path(m_tempName);
        QX5_FileRef source{};
        source.flags = QX5_FILE_WIDE_PATH;
        const uint64_t size = m_spilled + m_memory.size();
        source.lengthLow = uint32_t(size);
        source.lengthHigh = uint32_t(size >> 32);
        // Points into the local string, which therefore has to live until insertData() has
        // returned.
        source.target.widePath = path.c_str();
        if (item.insertData(source, 0, 0) != 0)
            throw vorn::Exception(vorn::String("Failed to store the samples of %0").arg(name));
    } else if (item.setData(m_memory.data(), uint32_t(m_memory.size())) != 0) {
        throw vorn::Exception(vorn::String("Failed to store the samples of %0").arg(name));
    }
    if (timeChannel && timeChannel->reader) {
        Corvane5::Item time = item.appendChild(TID_TIME_CHANNEL);
        if (!time) throw vorn::Exception(vorn::String("Failed to store the samples of %0").arg(name));
        time.setValue<uint8_t>(ids::VID_BYTE_LENGTH, timeChannel->byteLength);
        Corvane5::Item scale = time.appendChild(ids::TID_TIME_INDEX);
        scale.setValue<int64_t>(ids::VID_TIME_SCALE_NUM, timeChannel->first.numerator);
        scale.setValue<int64_t>(ids::VID_TIME_SCALE_DEN, timeChannel->first.denominator);
        scale.setValue<int64_t>(ids::VID_TIME_OFFSET_NUM, timeChannel->second.numerator);
        scale.setValue<int64_t>(ids::VID_TIME_OFFSET_DEN, timeChannel->second.denominator);
        // The time values are held by a reader of their own and go through this same method,
        // including its temporary file if it has one.
        Corvane5::Item data = time.appendChild(ids::TID_DATA);
        timeChannel->reader->store(data);
    }
}

DataReader& DataReader::addMultiplexChannel(const MultiplexChannelSettings& s) {
    MultiplexGroup* group = nullptr;
    // With the first byte at the top of the gathered value, bit numbers must be turned round by
    // whole bytes. Position 10 is bit 2 of byte 1, which lies at (7 - 1) * 8 + 2 = 50.
    const int32_t position = s.byteOrder ? s.bitPosition : (7 - s.bitPosition / 8) * 8 + s.bitPosition % 8;
    // Channels that read the same selector bits share a group, so the selector is worked out once
    // per sample and the channels not chosen can be found.
    for (MultiplexGroup& g : groups)
        if (g.width == s.width && g.byteOrder == s.byteOrder && g.bitPosition == position) group = &g;
    if (!group) {
        groups.emplace_back();
        group = &groups.back();
        group->bitPosition = position;
        group->width = s.width;
        group->byteOrder = s.byteOrder;
        group->gatherMask = uint8_t(byteMask);
    }
    // A selector that is already taken returns its existing channel, and the new settings are then
    // not applied to it.
    auto& slot = group->channels[s.selector];
    if (!slot) {
        const int bits = std::popcount(s.byteMask);
        if (bits == 0)
            throw vorn::Exception(vorn::String("Invalid VID_BYTE_MASK for TID_MULTIPLEX \"%0\"").arg(s.name));
        auto channel = std::make_unique<DataReader>(key);
        // One byte per mask bit, so mask 0x06 gives samples of 2 bytes.
        channel->sampleSize = std::min(bits, int(kMaxSampleSize));
        channel->name = s.name;
        channel->rate = rate;
        channel->byteMask = s.byteMask;
        channel->configured = true;
        slot = std::move(channel);
    }
    return *slot;
}

// ---- ChannelSequenceDecoderCompact ----

ChannelSequenceDecoderCompact::ChannelSequenceDecoderCompact(const RecordSource& records,
                                                             const std::vector<CompactEntry>& entries) {
    // Positions store the entry's index in 16 bits.
    if (entries.size() > 0xFFFF)
        throw vorn::InternalException(vorn::String("ChannelSequenceDecoderCompact: too many channels"));
    m_entries.reserve(entries.size());
    // Only the address of the record is kept, so the records have to outlive the decoder.
    for (const CompactEntry& e : entries) m_entries.push_back(Entry{e.rateCode, &records(e.key)});
    std::size_t total = 0;
    for (const Entry& e : m_entries) {
        // Counted before anything is reserved, so that an excessive set-up is refused without
        // claiming the memory. With 1000 ticks, a divisor of 4 adds 250 positions.
        const uint32_t divisor = rateCodeDivisor(e.rateCode & 0xFF);
        if (divisor) total += m_ticksPerSequence / divisor;
    }
    if (total > kMaxPositions)
        throw vorn::InternalException(vorn::String("ChannelSequenceDecoderCompact: too many channels"));
    m_sequence.reserve(total);
    m_ticks.reserve(total);
    for (uint32_t t = 0; t < m_ticksPerSequence; ++t) {
        // Within a tick the samples follow the order of the entries. With divisors 1 and 2 the
        // sequence starts 0 1, 0, 0 1, 0.
        for (std::size_t j = 0; j < m_entries.size(); ++j) {
            const uint32_t divisor = rateCodeDivisor(m_entries[j].rateCode & 0xFF);
            if (divisor == 0 || t % divisor != 0) continue;
            m_sequence.push_back(uint16_t(j));
            m_ticks.push_back(uint16_t(t));
            m_bytesPerSequence += uint32_t(std::max(m_entries[j].record->sampleSize, 0));
        }
    }
    reset();
}

// Starts again at the first position and caches the sample sizes, so it has to be called again
// after a size has changed. The readers' samples are left alone.
void ChannelSequenceDecoderCompact::reset() {
    m_position = 0;
    m_complete = 0;
    m_slots.resize(m_sequence.size());
    m_slotRecord.resize(m_sequence.size());
    m_distinct.clear();
    m_distinctSize.clear();
    m_distinctBytes.clear();
    m_bytesPerSequence = 0;
    std::map<DataReader*, uint32_t> index;
    for (std::size_t p = 0; p < m_sequence.size(); ++p) {
        DataReader* record = m_entries[m_sequence[p]].record;
        const std::size_t size = std::size_t(std::clamp<int32_t>(record->sampleSize, 0, int32_t(DataReader::kMaxSampleSize)));
        m_slots[p] = Slot{record, size};
        m_bytesPerSequence += uint32_t(size);
        // A record with a high rate stands at many positions but is listed once. Each position
        // then refers to it by its number in that list.
        const auto [at, added] = index.try_emplace(record, uint32_t(m_distinct.size()));
        if (added) {
            m_distinct.push_back(record);
            m_distinctSize.push_back(record->sampleSize);
            m_distinctBytes.push_back(0);
        }
        m_slotRecord[p] = at->second;
        m_distinctBytes[at->second] += size;
    }
    m_cursors.assign(m_distinct.size(), nullptr);
    m_uniformSize = m_slots.empty() ? 0 : m_slots.front().size;
    // 0 means that the sizes differ, which sends decodePlain() to its general loop.
    for (const Slot& slot : m_slots)
        if (slot.size != m_uniformSize) m_uniformSize = 0;
    // A period: every record once in the first positions, and the same
    // order again throughout.
    m_period = m_distinct.size();
    if (m_period == 0 || m_slotRecord.size() % m_period != 0) m_period = 0;
    // There are as many distinct records as positions in a period, so if the order repeats
    // throughout, each occurs exactly once in it. 0 1 2 0 1 2 has period 3, while 0 0 1 has none,
    // as 3 is not a multiple of 2.
    for (std::size_t p = 0; m_period != 0 && p < m_slotRecord.size(); ++p)
        if (m_slotRecord[p] != m_slotRecord[p % m_period]) m_period = 0;
}

// Tells the readers that will clearly outgrow memory to spill early. It has to come before the
// first data, because expectSpill() ignores a reader that already holds some.
void ChannelSequenceDecoderCompact::expectData(uint64_t bytes) {
    std::map<DataReader*, uint64_t> perSequence;
    uint64_t total = 0;
    for (const uint16_t j : m_sequence) {
        DataReader* record = m_entries[j].record;
        const uint64_t size = uint64_t(std::clamp<int32_t>(record->sampleSize, 0, int32_t(DataReader::kMaxSampleSize)));
        perSequence[record] += size;
        total += size;
    }
    if (total == 0) return;
    const uint64_t sequences = bytes / total;
    // The share of a record is estimated from whole sequences: 1000 bytes at 10 per sequence make
    // 100, so a record with 2 bytes in each gets 200. The extra quarter leaves out records that
    // would only just pass the spill size.
    for (const auto& [record, share] : perSequence)
        if (sequences * share >= DataReader::kSpillSize + DataReader::kSpillSize / 4) record->expectSpill();
}

namespace {

#if defined(__SSE2__)
// Whole periods of 2-byte samples taken apart eight records by eight periods
// at a time: eight rows of a period's first eight samples transposed in
// registers become eight samples in a row of each record, stored whole; four
// periods left over go the same way by halves. The records left over (period
// not a multiple of eight) and the last periods go by the strided copy.
void splitTwoBytePeriods(const uint8_t* in, std::size_t period, std::size_t periods, const uint32_t* owners,
                         uint8_t** cursors) {
    const std::size_t stride = period * 2;
    // Rounded down to a multiple of eight, so 15 periods give a block of 8. Of the other 7, four
    // go by the half transposition and three by the strided copy.
    const std::size_t blockPeriods = periods & ~std::size_t(7);
    std::size_t r = 0;
    // The condition also keeps each 16-byte load within its own period, so the last row never
    // reads past the input.
    for (; r + 8 <= period; r += 8) {
        uint8_t* to[8];
        for (std::size_t j = 0; j < 8; ++j) to[j] = cursors[owners[r + j]];
        const uint8_t* row = in + r * 2;
        for (std::size_t k = 0; k < blockPeriods; k += 8, row += 8 * stride) {
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + stride));
            const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * stride));
            const __m128i a3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * stride));
            const __m128i a4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * stride));
            const __m128i a5 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 5 * stride));
            const __m128i a6 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 6 * stride));
            const __m128i a7 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 7 * stride));
            // The first step pairs the samples of neighbouring periods, the 32-bit step joins them
            // to four periods of one record, and the 64-bit step puts periods 0 to 3 and 4 to 7
            // together. u0 thus holds four samples of record 0 and then four of record 1.
            const __m128i t0 = _mm_unpacklo_epi16(a0, a1), t1 = _mm_unpackhi_epi16(a0, a1);
            const __m128i t2 = _mm_unpacklo_epi16(a2, a3), t3 = _mm_unpackhi_epi16(a2, a3);
            const __m128i t4 = _mm_unpacklo_epi16(a4, a5), t5 = _mm_unpackhi_epi16(a4, a5);
            const __m128i t6 = _mm_unpacklo_epi16(a6, a7), t7 = _mm_unpackhi_epi16(a6, a7);
            const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
            const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
            const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
            const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to[0] + 2 * k), _mm_unpacklo_epi64(u0, u4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to[1] + 2 * k), _mm_unpackhi_epi64(u0, u4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to[2] + 2 * k), _mm_unpacklo_epi64(u1, u5));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to[3] + 2 * k), _mm_unpackhi_epi64(u1, u5));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to[4] + 2 * k), _mm_unpacklo_epi64(u2, u6));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to[5] + 2 * k), _mm_unpackhi_epi64(u2, u6));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to[6] + 2 * k), _mm_unpacklo_epi64(u3, u7));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to[7] + 2 * k), _mm_unpackhi_epi64(u3, u7));
        }
        std::size_t k = blockPeriods;
        if (periods - k >= 4) {
            // Four periods more: half the transposition, eight bytes a record.
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + stride));
            const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * stride));
            const __m128i a3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * stride));
            const __m128i t0 = _mm_unpacklo_epi16(a0, a1), t1 = _mm_unpackhi_epi16(a0, a1);
            const __m128i t2 = _mm_unpacklo_epi16(a2, a3), t3 = _mm_unpackhi_epi16(a2, a3);
            const __m128i u[4] = {_mm_unpacklo_epi32(t0, t2), _mm_unpackhi_epi32(t0, t2), _mm_unpacklo_epi32(t1, t3),
                                  _mm_unpackhi_epi32(t1, t3)};
            for (std::size_t j = 0; j < 4; ++j) {
                // Each register holds four samples of two records: the low half goes to the even
                // one, and the high half is moved down for the odd one.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to[2 * j] + 2 * k), u[j]);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(to[2 * j + 1] + 2 * k), _mm_unpackhi_epi64(u[j], u[j]));
            }
            k += 4;
        }
        for (std::size_t j = 0; j < 8; ++j) {
            const uint8_t* const source = in + (r + j) * 2;
            for (std::size_t q = k; q < periods; ++q) std::memcpy(to[j] + 2 * q, source + q * stride, 2);
            // Advanced once for all periods, as the stores above work with offsets from the start.
            cursors[owners[r + j]] = to[j] + 2 * periods;
        }
    }
    // With a period of 11, the first eight records went through the registers and the last three
    // are copied here.
    for (; r < period; ++r) {
        uint8_t* const to = cursors[owners[r]];
        const uint8_t* const source = in + r * 2;
        for (std::size_t k = 0; k < periods; ++k) std::memcpy(to + 2 * k, source + k * stride, 2);
        cursors[owners[r]] = to + 2 * periods;
    }
}
#endif

// Whole periods (each record once per period, in the same order), taken
// apart record by record.
template <std::size_t S>
void splitPeriods(const uint8_t* in, std::size_t period, std::size_t periods, const uint32_t* owners,
                  uint8_t** cursors) {
#if defined(__SSE2__)
    if constexpr (S == 2) {
        // Below eight records or eight periods there is no full block to transpose, so the plain
        // strided copy does the work.
        if (period >= 8 && periods >= 8) {
            splitTwoBytePeriods(in, period, periods, owners, cursors);
            return;
        }
    }
#endif
    for (std::size_t r = 0; r < period; ++r) {
        uint8_t* const to = cursors[owners[r]];
        // Sample k of record r lies k whole periods further on. With 4-byte samples and a period
        // of 3, record 1 is read from offsets 4, 16 and 28.
        const uint8_t* const source = in + r * S;
        for (std::size_t k = 0; k < periods; ++k) std::memcpy(to + k * S, source + k * period * S, S);
        cursors[owners[r]] = to + periods * S;
    }
}

// The whole samples of a range whose records all take samples of S bytes:
// no size to look up per sample, and no end of the sequence to test for
// inside a run of positions.
// With a period (the sequence is the same few records over and over, each
// once), whole periods are taken apart record by record: a strided copy
// each, rather than one cursor update per sample.
template <std::size_t S>
void copyUniform(const uint8_t*& from, std::size_t bytes, std::size_t& position, uint32_t& complete,
                 std::size_t positions, std::size_t period, const uint32_t* owners, uint8_t** cursors) {
    const uint8_t* in = from;
    std::size_t p = position;
    // Copies samples one by one from the current position. The count must not reach past the end
    // of the sequence, since the position is not wrapped inside.
    const auto single = [&](std::size_t count) {
        const uint32_t* owner = owners + p;
        for (std::size_t i = 0; i < count; ++i) {
            // Taken once: the sample's store may alias the owner list.
            const uint32_t record = owner[i];
            uint8_t* const to = cursors[record];
            std::memcpy(to, in, S);
            cursors[record] = to + S;
            in += S;
        }
        p += count;
    };
    for (std::size_t count = bytes / S; count > 0;) {
        // A run ends at the end of the sequence at the latest. Taking periods apart needs at least
        // two of them, or aligning to one could leave none whole.
        const std::size_t run = std::min(count, positions - p);
        if (period == 0 || run < 2 * period) {
            single(run);
        } else {
            // Steps up to the next start of a period. With period 3 at position 4 and a run of 12,
            // the head is 2 samples, then come 3 whole periods, and 1 sample is left for the tail.
            const std::size_t head = (period - p % period) % period;
            single(head);
            const std::size_t periods = (run - head) / period;
            splitPeriods<S>(in, period, periods, owners, cursors);
            in += periods * period * S;
            p += periods * period;
            single(run - head - periods * period);
        }
        count -= run;
        if (p == positions) {
            p = 0;
            ++complete;
        }
    }
    // Bytes short of a whole sample are not consumed, and the caller finds them at this pointer.
    from = in;
    position = p;
}

}  // namespace

// Whole samples from at on, copied straight into their records' buffers
// while every record takes plain samples; false (nothing read) when one
// does not, and the caller goes sample by sample.
bool ChannelSequenceDecoderCompact::decodePlain(const uint8_t*& at, const uint8_t* end, std::size_t& position,
                                                uint32_t& complete) {
    // Each record is visited three times per range: worth it only when the
    // range holds several samples per record.
    if (m_distinct.size() > std::size_t(end - at) / 16) return false;
    // A sample whose size changed since the reset is not where the slots
    // say; so is one begun in the last range.
    for (std::size_t r = 0; r < m_distinct.size(); ++r)
        if (!m_distinct[r]->takesPlainSamples() || m_distinct[r]->sampleSize != m_distinctSize[r]) return false;
    // The range spans at most left / bytes-per-sequence + 2 sequences (the
    // first and last in part), which bounds what each record can take.
    const std::size_t left = std::size_t(end - at);
    // With 100 bytes left and 10 per sequence this gives 12, and a record with 2 bytes in each is
    // given room for 24.
    const std::size_t sequences = left / m_bytesPerSequence + 2;
    for (std::size_t r = 0; r < m_distinct.size(); ++r)
        m_cursors[r] = m_distinct[r]->takeRoom(std::min(left, sequences * m_distinctBytes[r]));
    const Slot* const slots = m_slots.data();
    const uint32_t* const owners = m_slotRecord.data();
    uint8_t** const cursors = m_cursors.data();
    const std::size_t positions = m_slots.size();
    const uint8_t* from = at;
    std::size_t p = position;
    uint32_t done = complete;
    // A sample size known at compile time turns each copy into a plain load and store. Mixed and
    // other sizes take the general loop.
    switch (m_uniformSize) {
    case 1: copyUniform<1>(from, left, p, done, positions, m_period, owners, cursors); break;
    case 2: copyUniform<2>(from, left, p, done, positions, m_period, owners, cursors); break;
    case 4: copyUniform<4>(from, left, p, done, positions, m_period, owners, cursors); break;
    case 8: copyUniform<8>(from, left, p, done, positions, m_period, owners, cursors); break;
    default:
        while (from < end) {
            const std::size_t size = slots[p].size;
            // A sample cut off by the end of the range is left for decode(), which can begin it
            // and carry it over.
            if (std::size_t(end - from) < size) break;
            uint8_t*& cursor = cursors[owners[p]];
            copySample(cursor, from, size);
            cursor += size;
            from += size;
            if (++p == positions) {
                p = 0;
                ++done;
            }
        }
        break;
    }
    at = from;
    position = p;
    complete = done;
    // Until this call the readers don't count the bytes written into their buffers, so it must run
    // for each record before any other sample is added.
    for (std::size_t r = 0; r < m_distinct.size(); ++r) m_distinct[r]->takeUpTo(m_cursors[r]);
    return true;
}

void ChannelSequenceDecoderCompact::decode(ByteRange& range) {
    // A sequence without bytes would never consume the range.
    if (m_slots.empty() || m_bytesPerSequence == 0) {
        // The range is marked as read, so that a caller looping until it is empty comes to an end.
        range.current = range.end;
        return;
    }
    const uint8_t* at = range.current;
    const uint8_t* const end = range.end;
    const std::size_t positions = m_slots.size();
    // Kept in locals: the byte stores of the samples may alias the members.
    std::size_t position = m_position;
    uint32_t complete = m_complete;
    const Slot* const slots = m_slots.data();
    // One sample, whole or as much of it as the range holds.
    const auto step = [&] {
        const Slot& slot = slots[position];
        bool done = true;
        if (slot.size != 0) {
            // The whole sample can be taken directly only if none is begun. Otherwise readBytes()
            // takes what there is, and the position stays put until the sample is complete.
            if (std::size_t(end - at) >= slot.size && !slot.record->hasPartialSample()) {
                slot.record->takeWhole(at);
                at += slot.size;
            } else {
                ByteRange part{at, end};
                done = slot.record->readBytes(part);
                at = part.current;
            }
        }
        if (done && ++position == positions) {
            position = 0;
            ++complete;
        }
    };
    // A sample begun in the last range is completed first; then the whole
    // samples go at once where the records allow, and what is left (a
    // sample cut by the end of the range) goes the way of every sample.
    if (at < end && slots[position].record->hasPartialSample()) step();
    // The result isn't needed: whatever the fast way leaves, be it the whole range or a cut
    // sample, is picked up by the loop after it.
    if (at < end) decodePlain(at, end, position, complete);
    while (at < end) step();
    m_position = position;
    m_complete = complete;
    range.current = at;
}

// Takes back a sequence that the end of the data cut short, so that every record keeps samples of
// complete sequences only. The count of complete ones needs no change, as it rises only at the
// wrap.
void ChannelSequenceDecoderCompact::finish() {
    if (m_sequence.empty()) return;
    DataReader& current = *m_entries[m_sequence[m_position]].record;
    // Has to come first: rollback() would spend its step on the begun sample, and a record that
    // also stands earlier in the sequence would keep one sample too many.
    if (current.hasPartialSample()) current.discardPartial();
    // One step back per position passed, so a record that occurred twice loses two samples.
    for (std::size_t p = m_position; p > 0; --p) m_entries[m_sequence[p - 1]].record->rollback();
    m_position = 0;
}

uint16_t ChannelSequenceDecoderCompact::currentTick() const {
    return m_ticks.empty() ? 0 : m_ticks[m_position];
}

uint16_t ChannelSequenceDecoderCompact::tickAtOffset(uint32_t offset) const {
    uint64_t at = 0;
    for (std::size_t p = 0; p < m_sequence.size(); ++p) {
        if (at == offset) return m_ticks[p];
        // The offset lies inside the sample before this position. With sizes 2 and 4, offset 3
        // passes 0 and 2, finds 6 too large and returns the tick of the second sample. At position
        // 0 the sum is 0, so p - 1 can't go below the start.
        if (at > offset) return m_ticks[p - 1];
        at += uint64_t(std::max(m_entries[m_sequence[p]].record->sampleSize, 0));
    }
    return uint16_t(m_ticksPerSequence);
}

}  // namespace yev::logger
