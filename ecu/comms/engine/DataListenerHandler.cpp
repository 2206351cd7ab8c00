/*
 * Polls the listened ranges in a cycle shared by two threads. The GUI side's nextOperation turns
 * the set into a snapshot, the comms thread's nextThreadOperation splits it into stream and single
 * items with due times, and the GUI side then writes the stream table. Once each table write is
 * answered, polling starts and onReply cuts replies back into ranges for the set. A reset empties
 * the snapshot, so the cycle starts again with the next nextOperation. Operations carry the
 * snapshot's generation in their offset, which lets late table and stream replies be told from
 * current ones.
 */
#include "ecu/comms/engine/DataListenerHandler.h"

#include "ecu/comms/requests/RwRequest.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/EcuRegister.h"

#include <tuple>

namespace vorncom::comms {

namespace {

// The rate is an exponent, so the smallest rate is the fastest item and sorts first. Both the
// table layout and the building of stream reads depend on this order.
bool byRateSizeAddress(const ReadItem& a, const ReadItem& b) {
    return std::tie(a.rate, a.size, a.address) < std::tie(b.rate, b.size, b.address);
}

// Stream entries are named by com codes, which reach only the low 8 KiB of
// the first address space and values of one or two bytes.
constexpr uint32_t kStreamAddressLimit = 0x1FFF;
constexpr uint32_t kStreamTimeout = 1000;

}  // namespace

DataListenerHandler::DataListenerHandler(RequestEngine* engine, AddressIntervalSet* set, Links links)
    : VornCommsRequest(engine, 0), m_set(set), m_links(std::move(links)) {
    // now() uses the tick source without a null test, so it must be set here.
    if (!m_links.ticks) m_links.ticks = &vorn::TickSource::system();
}

void DataListenerHandler::configure(const DataStream& stream) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const EcuDataRef ref = stream.dataRef();
        m_table.address = ref.address;
        // A size of 0 or 1 gives two-byte entries and sizes above 4 are cut to 4; 2, 3 and 4 stay
        // as they are.
        m_table.entrySize = ref.size <= 1 ? 2 : int(std::min<uint32_t>(ref.size, 4));
        m_table.extension = ref.extension;
        m_table.capacity = uint32_t(std::max(stream.sampleCount(), 0));
        m_table.codec = ByteCodec(stream.effectiveByteOrder(), m_table.entrySize);
        // Cleared before the reset, because resetLocked chooses the state from these counts; a
        // stream disabled by earlier failures gets another chance.
        m_tableFailures = m_streamFailures = 0;
    }
    // reset() locks the same non-recursive mutex, so the block above has to release it first.
    reset();
}

void DataListenerHandler::unconfigure() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_table = StreamTable();
        m_tableFailures = m_streamFailures = 0;
    }
    reset();
}

void DataListenerHandler::reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    resetLocked();
}

// Needs the mutex held. The failure counts survive, so failures add up over several resets; with a
// limit of 8, the ninth disables the stream. The generation stays too and moves only with the next
// snapshot.
void DataListenerHandler::resetLocked() {
    m_state = (m_tableFailures > kMaxFailures || m_streamFailures > kMaxFailures) ? kStreamDisabled : kTableToWrite;
    m_items.clear();
    m_schedule.clear();
    m_cursor = 0;
    m_stream.clear();
    m_single.clear();
    m_singleRead.clear();
    m_writer = StreamTableWriter();
}

void DataListenerHandler::setMerge(bool on) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_merge = on;
    }
    reset();
}

void DataListenerHandler::setBaseInterval(uint32_t ms) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (ms == m_baseInterval) return;
    m_baseInterval = ms;
    const uint32_t t = now();
    // Restarts each entry from now, so a shorter interval takes effect without waiting for the old
    // due times. With a base of 10 ms, rate 3 means every 80 ms.
    for (ScheduleEntry& e : m_schedule) e.due = t + intervalOf(e.rate);
}

// ------------------------------------------------------------------ GUI side

bool DataListenerHandler::hasWork() {
    return m_set && !m_set->isEmpty();
}

// Runs on the GUI side and locks only to copy the merge flag: the set is asked without the mutex,
// and setSnapshot takes it again by itself.
void DataListenerHandler::takeSnapshot() {
    std::vector<DataRequest> requests;
    const ConnectionProtocol cp = m_links.protocol ? m_links.protocol() : ConnectionProtocol::fromCode(0);
    DataRequestLimits limits;
    limits.sizeLimit = uint16_t(std::clamp(cp.readLength, 1, 0xFFFF));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        limits.merge = m_merge;
    }
    m_set->buildRequests(requests, limits);
    std::vector<ReadItem> items;
    items.reserve(requests.size());
    for (const DataRequest& r : requests)
        items.push_back({r.address, r.size, r.extension, uint32_t(std::max(r.level, 0))});
    setSnapshot(std::move(items));
}

void DataListenerHandler::setSnapshot(std::vector<ReadItem> items) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_items = std::move(items);
    // Marks table and stream replies still under way as belonging to an older snapshot. The
    // emptied schedule makes the comms thread build a new one from these items.
    ++m_generation;
    m_schedule.clear();
    m_cursor = 0;
}

// Hands out the table in pieces, one per call, and returns false when there is nothing to write or
// every piece is handed out.
bool DataListenerHandler::nextOperation(Operation& op) {
    bool empty;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        empty = m_items.empty();
    }
    if (empty && m_set) takeSnapshot();

    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == kTableToWrite) {
        // There are no stream entries either before the schedule is built or when no item
        // qualified. Going to polling is needed in both cases: with a table configured, the comms
        // thread neither builds nor reads while the state is kTableToWrite.
        if (m_stream.empty()) {
            m_state = kPolling;
            return false;
        }
        m_state = kTableWriting;
        m_writer = StreamTableWriter();
        // The first stream entry goes into the last slot, so that a stream
        // read of the top n slots brings the n fastest values.
        for (auto it = m_stream.rbegin(); it != m_stream.rend(); ++it) {
            EcuRaw code;
            EcuComCode::listenerCode(EcuDataRef{it->address, it->size, 0}, m_table.entrySize, m_table.codec, code);
            m_writer.bytes.insert(m_writer.bytes.end(), code.data(), code.data() + code.size());
        }
        // The entries fill the end of the table. With address 0x1000, capacity 10, two-byte
        // entries and 3 items, the write starts at 0x1000 + 7 * 2 = 0x100E and covers slots 7 to
        // 9, the fastest item in slot 9.
        m_writer.base = uint32_t(m_table.address) +
                        (m_table.capacity - uint32_t(m_stream.size())) * uint32_t(m_table.entrySize);
    }
    if (m_state != kTableWriting || m_writer.handedOut >= m_writer.bytes.size()) return false;

    CommsMessage msg;
    msg.type = message_type::kWrite;
    const uint32_t remaining = uint32_t(m_writer.bytes.size()) - m_writer.handedOut;
    msg.dataRef = EcuDataRef{m_writer.base + m_writer.handedOut, remaining, m_table.extension};
    const ConnectionProtocol cp = m_links.protocol ? m_links.protocol() : ConnectionProtocol::fromCode(0);
    if (cp.protocol) cp.protocol->fitSize(cp, msg);
    // fitSize may shorten the piece: 12 bytes cut to 8 go out as 8 at the base, then 4 at base +
    // 8. A size of 0 would never advance, and one above the remainder would read past the buffer,
    // so both become the remainder.
    if (msg.dataRef.size == 0 || msg.dataRef.size > remaining) msg.dataRef.size = remaining;
    msg.data.assign(m_writer.bytes.data() + m_writer.handedOut, msg.dataRef.size);
    m_writer.handedOut += msg.dataRef.size;
    ++m_writer.outstanding;
    op.message = std::move(msg);
    op.needsCommsOk = true;
    op.tag = kTableWrite;
    op.offset = m_generation;
    return true;
}

// Prefers the raw frame and decodes it again with the current protocol; the reply already decoded
// serves when there is no raw frame or no protocol.
void DataListenerHandler::parse(const Operation& op, SmallBuffer& out) const {
    if (op.rawReply.size() == 0) {
        out = op.reply;
        return;
    }
    const ConnectionProtocol cp = m_links.protocol ? m_links.protocol() : ConnectionProtocol::fromCode(0);
    out.clear();
    if (cp.protocol)
        cp.protocol->parseFrame(cp, ByteSpan(op.rawReply.data(), op.rawReply.size()), nullptr, &out);
    else
        out = op.reply;
}

void DataListenerHandler::deliver(const EcuDataRef& ref, const uint8_t* data, uint64_t timeStamp) {
    // The set passes the two words on: the bytes, and the time they were read.
    if (m_set) m_set->deliver(ref, 0, reinterpret_cast<uintptr_t>(data), uintptr_t(timeStamp), data, timeStamp);
}

// Takes the mutex in short blocks only, since reset() locks it too and listeners are called from
// here.
void DataListenerHandler::onReply(Operation& op, bool& retry) {
    retry = false;
    if (op.tag == kTableWrite) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (op.offset != m_generation) return;
            // A reset clears the writer before the generation changes, so a late reply can find
            // the count already at 0.
            if (m_writer.outstanding > 0) --m_writer.outstanding;
            if (op.error == 0) {
                m_tableFailures = 0;
                // Both conditions matter: a reply to the first piece may arrive before the last is
                // handed out, and polling then would read a half-written table.
                if (m_state == kTableWriting && m_writer.handedOut >= m_writer.bytes.size() && m_writer.outstanding == 0)
                    m_state = kPolling;
                return;
            }
            ++m_tableFailures;
        }
        if (m_links.comok) m_links.comok->forceRecheck();
        // Drops this handler's queued operations before the reset, as the remaining pieces belong
        // to a table that will be laid out anew.
        engine()->dropOperations(*this);
        reset();
        return;
    }

    if (op.error != 0) {
        bool disabled;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Counted before the reset below, which compares the count with the limit. Only stream
            // reads count; a failing single read never disables the stream.
            if (op.tag == kStreamRead) ++m_streamFailures;
            disabled = m_state == kStreamDisabled;
        }
        if (!disabled) {
            if (m_links.comok) m_links.comok->forceRecheck();
            reset();
        }
        return;
    }

    SmallBuffer data;
    parse(op, data);
    if (op.tag == kSingleRead) {
        deliver(op.message.dataRef, data.data(), op.timeStamp);
        return;
    }
    if (op.tag != kStreamRead) return;
    std::vector<std::pair<EcuDataRef, uint32_t>> values;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_streamFailures = 0;
        // The bytes are cut up by the current m_stream, so a reply to an older layout would give
        // values to the wrong addresses.
        if (op.offset != m_generation || m_state != kPolling) return;
        // An echo byte, then the values with the first stream entry last.
        uint32_t pos = data.size();
        // Walks back from the end, so one loop serves reads of any length. With entry sizes 1, 2,
        // 1 and a 5-byte reply, the values lie at offsets 4, 2 and 1. A 2-byte reply gives only
        // the first, at offset 1; the next entry does not fit and the loop stops before the echo
        // byte.
        for (const ReadItem& e : m_stream) {
            if (pos < e.size + 1) break;
            pos -= e.size;
            values.push_back({EcuDataRef{e.address, e.size, uint16_t(e.extension)}, pos});
        }
    }
    // Delivered outside the lock: listeners may change the set.
    for (const auto& [ref, offset] : values) deliver(ref, data.data() + offset, op.timeStamp);
}

// ------------------------------------------------------------- comms thread

bool DataListenerHandler::hasThreadWork() {
    // With a table configured, the comms thread waits until it is written; with capacity 0 it may
    // work in any state.
    std::lock_guard<std::mutex> lock(m_mutex);
    return !((m_state == kTableToWrite || m_state == kTableWriting) && m_table.capacity > 0);
}

namespace {

// The size of one read that brings an item's bytes: the item's own when the
// protocol sends it as it is, else the smallest power of two that covers it
// (the extended protocol's long frames carry only those); 0 when no such
// read fits the read length and the protocol's addresses (a frame would
// alias lower memory).
uint32_t singleReadSize(const ConnectionProtocol& cp, const ReadItem& item, uint32_t readLength) {
    if (item.size == 0 || item.size > readLength) return 0;
    if (!cp.protocol) return item.size;
    auto sendsAsIs = [&](uint32_t size) {
        CommsMessage m;
        m.type = message_type::kRead;
        m.dataRef = EcuDataRef{item.address, size, uint16_t(item.extension)};
        cp.protocol->fitSize(cp, m);
        // Added in 64 bits, as a range near the top of the address space would wrap in 32 and pass
        // the test.
        return m.dataRef.size == size && uint64_t(item.address) + size - 1 <= cp.protocol->maxAddress();
    };
    if (sendsAsIs(item.size)) return item.size;
    uint32_t size = 1;
    while (size < item.size) size <<= 1;
    // A 3-byte item that the protocol would resize is tried as 4 bytes, and gets 0 if the read
    // length is 3.
    return size <= readLength && sendsAsIs(size) ? size : 0;
}

}  // namespace

// Needs the mutex held and m_items filled.
void DataListenerHandler::buildSchedule(uint32_t t) {
    const ConnectionProtocol cp = m_links.protocol ? m_links.protocol() : ConnectionProtocol::fromCode(0);
    const uint32_t readLength = uint32_t(std::max(cp.readLength, 1));
    const uint32_t maxMessage = m_links.maxMessageSize ? m_links.maxMessageSize() : 8;
    // One byte of each message is the echo, so an 8-byte message leaves 7 bytes for values.
    const uint32_t streamLimit = maxMessage > 0 ? maxMessage - 1 : 0;
    const bool table = m_table.capacity > 0 && m_state != kStreamDisabled;

    std::vector<ReadItem> candidates;
    m_stream.clear();
    m_single.clear();
    for (const ReadItem& item : m_items) {
        if (table && item.size <= 2 && item.address <= kStreamAddressLimit && item.extension == 0)
            candidates.push_back(item);
        else
            m_single.push_back(item);
    }
    std::stable_sort(candidates.begin(), candidates.end(), byRateSizeAddress);
    uint32_t bytes = 0;
    for (const ReadItem& c : candidates) {
        // Rejected items count as well, so after the first that is too much all later ones are
        // read singly and the stream stays the fastest run. With a limit of 7 and sizes 2, 2, 2,
        // 2, 1, the sums are 2, 4, 6, 8, 9: three items stream, two do not.
        bytes += c.size;
        if (m_stream.size() < m_table.capacity && bytes <= streamLimit)
            m_stream.push_back(c);
        else
            m_single.push_back(c);
    }
    std::stable_sort(m_single.begin(), m_single.end(), byRateSizeAddress);

    m_schedule.clear();
    m_cursor = 0;
    std::vector<ScheduleEntry> stream;
    // Makes one read for each distinct rate, covering that rate and all faster ones. Rates 0, 0, 2
    // give a read of 2 entries at rate 0 and one of 3 entries at rate 2.
    for (std::size_t i = 0; i < m_stream.size(); ++i) {
        if (i > 0 && m_stream[i].rate > m_stream[i - 1].rate)
            stream.push_back({ScheduleEntry::kStream, uint32_t(i), m_stream[i - 1].rate, 0});
    }
    if (!m_stream.empty())
        stream.push_back({ScheduleEntry::kStream, uint32_t(m_stream.size()), m_stream.back().rate, 0});
    // Reversed so that the longest, slowest read comes first; nextThreadOperation relies on the
    // shorter ones following it.
    m_schedule.assign(stream.rbegin(), stream.rend());
    m_singleRead.assign(m_single.size(), 0);
    for (std::size_t i = 0; i < m_single.size(); ++i) {
        m_singleRead[i] = singleReadSize(cp, m_single[i], readLength);
        // An item that no read can cover keeps its place in m_singleRead but is never scheduled.
        if (m_singleRead[i] != 0) m_schedule.push_back({ScheduleEntry::kSingle, uint32_t(i), m_single[i].rate, 0});
    }
    for (ScheduleEntry& e : m_schedule) e.due = t + intervalOf(e.rate);
    // Set even when m_stream is empty; nextOperation then moves straight on to polling.
    m_state = kTableToWrite;
}

bool DataListenerHandler::nextThreadOperation(Operation& op) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Repeats the test of hasThreadWork, which cannot be called here because it would lock the
    // held mutex again.
    auto threadWork = [&] { return !((m_state == kTableToWrite || m_state == kTableWriting) && m_table.capacity > 0); };
    if (!threadWork()) return false;
    const uint32_t t = now();
    if (m_schedule.empty()) {
        if (m_items.empty()) return false;
        buildSchedule(t);
        if (!threadWork()) return false;  // the table is written first
    }
    const std::size_t n = m_schedule.size();
    for (std::size_t step = 0; step < n; ++step) {
        // The search starts behind the entry served last, so fast entries at the front cannot
        // starve the later ones.
        const std::size_t i = (m_cursor + step) % n;
        ScheduleEntry& e = m_schedule[i];
        if (!isDue(t, e.due)) continue;
        // Counted from now, not from the old due time, so a late read does not cause a burst of
        // catch-up reads.
        e.due = t + intervalOf(e.rate);
        std::size_t next = i + 1;
        if (e.kind == ScheduleEntry::kStream) {
            // The faster stream entries after it come with this read.
            for (; next < n && m_schedule[next].kind == ScheduleEntry::kStream; ++next)
                m_schedule[next].due = t + intervalOf(m_schedule[next].rate);
        }
        m_cursor = next % n;

        CommsMessage msg;
        if (e.kind == ScheduleEntry::kStream) {
            uint32_t size = 0;
            for (uint32_t k = 0; k < e.index; ++k) size += m_stream[k].size;
            msg.type = message_type::kStreamRead;
            // Here the address is a slot number, not memory: with capacity 10 and 3 entries the
            // read starts at slot 7. The size is the sum of the value bytes, without the echo.
            msg.dataRef = EcuDataRef{m_table.capacity - e.index, size, 0};
            op.timeout = kStreamTimeout;
            op.needsCommsOk = true;
            op.tag = kStreamRead;
        } else {
            const ReadItem& item = m_single[e.index];
            msg.type = message_type::kRead;
            msg.dataRef = EcuDataRef{item.address, m_singleRead[e.index], uint16_t(item.extension)};
            op.needsCommsOk = false;
            op.tag = kSingleRead;
        }
        op.message = std::move(msg);
        op.offset = m_generation;
        return true;
    }
    return false;
}

void DataListenerHandler::threadNotify(Operation& op, bool& keep, bool&) {
    keep = false;
    // Resets at once on the comms thread: with the snapshot gone, no further read is handed out
    // until the GUI side takes a new one.
    if (op.error != 0) reset();
}

// ---------------------------------------------------------------- inspection

DataListenerHandler::State DataListenerHandler::state() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

// Returns a copy, as the comms thread may rebuild the schedule once the lock is released.
std::vector<ScheduleEntry> DataListenerHandler::schedule() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_schedule;
}

std::vector<ReadItem> DataListenerHandler::streamEntries() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stream;
}

int DataListenerHandler::streamFailures() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streamFailures;
}

}  // namespace vorncom::comms
