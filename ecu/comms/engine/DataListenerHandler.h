#pragma once
// The engine's poller of the data-listener set: it reads every listened
// range again and again at its rate and hands the data back to the set.
// Where the definition has a "Data Stream" object, the small values near the
// bottom of memory go into the ECU's stream table once and come back
// together in one stream read; the rest is read one range at a time.
//
// Two sides: the GUI thread takes snapshots of the set, writes the stream
// table and handles every reply; the comms thread builds the schedule and
// hands out the periodic reads. The handler's mutex guards the snapshot, the
// schedule, the state and the table between them.

#include "ecu/protocol/IProtocol.h"
#include "ecu/comms/requests/Request.h"
#include "ecu/definition/EcuRaw.h"
#include "framework/services/threads/Timer.h"

#include <cstdint>
#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

namespace vorncom {
class AddressIntervalSet;
class DataStream;
}  // namespace vorncom

namespace vorncom::comms {

class ComokRequest;

struct ReadItem {
    uint32_t address = 0;
    uint32_t size = 0;
    uint32_t extension = 0;
    uint32_t rate = 0;  // due every base << rate milliseconds
};

struct ScheduleEntry {
    enum Kind { kSingle = 1, kStream = 2 };
    int kind = kSingle;
    // Single: the position among the single items; stream: the number of
    // stream entries the read covers.
    uint32_t index = 0;
    uint32_t rate = 0;
    uint32_t due = 0;
};

// The ECU's table of com codes for stream reads; capacity 0: none.
struct StreamTable {
    int64_t address = -1;
    int entrySize = 1;
    uint16_t extension = 0;
    uint32_t capacity = 0;
    ByteCodec codec;
};

struct StreamTableWriter {
    uint32_t base = 0;
    std::vector<uint8_t> bytes;
    uint32_t handedOut = 0;
    int outstanding = 0;
};

class DataListenerHandler : public VornCommsRequest {
public:
    enum State { kTableToWrite = 0, kTableWriting = 1, kPolling = 2, kStreamDisabled = 3 };
    enum Tag { kTableWrite = 0, kSingleRead = 1, kStreamRead = 2 };
    static constexpr int kMaxFailures = 8;

    struct Links {
        std::function<ConnectionProtocol()> protocol;
        // The largest message the connection carries.
        std::function<uint32_t()> maxMessageSize;
        ComokRequest* comok = nullptr;
        const vorn::TickSource* ticks = nullptr;
    };

    DataListenerHandler(RequestEngine* engine, AddressIntervalSet* set, Links links);

    void configure(const DataStream& stream);
    void unconfigure();
    void reset();
    void setMerge(bool on);
    void setBaseInterval(uint32_t ms);

    // ---- GUI side ----
    void cancel() override {}
    bool isComplete() override { return false; }
    bool hasWork() override;
    bool nextOperation(Operation& op) override;
    void onReply(Operation& op, bool& retry) override;

    // ---- comms thread ----
    bool hasThreadWork() override;
    bool nextThreadOperation(Operation& op) override;
    void threadNotify(Operation& op, bool& keep, bool& flush) override;

    // ---- inspection (tests) ----
    State state();
    std::vector<ScheduleEntry> schedule();
    std::vector<ReadItem> streamEntries();
    int streamFailures();
    // Replaces the snapshot as the set's builder would give it.
    void setSnapshot(std::vector<ReadItem> items);

private:
    void resetLocked();
    void takeSnapshot();
    void buildSchedule(uint32_t now);  // under the lock
    uint32_t intervalOf(uint32_t rate) const { return uint32_t(uint64_t(m_baseInterval) << std::min(rate, 31u)); }
    static bool isDue(uint32_t now, uint32_t due) { return int32_t(now - due) >= 0; }
    uint32_t now() const { return m_links.ticks->milliseconds(); }
    void deliver(const EcuDataRef& ref, const uint8_t* data, uint64_t timeStamp);
    void parse(const Operation& op, SmallBuffer& out) const;

    AddressIntervalSet* m_set;
    Links m_links;

    std::mutex m_mutex;
    std::vector<ReadItem> m_items;
    int64_t m_generation = 0;
    std::vector<ReadItem> m_stream;
    std::vector<ReadItem> m_single;
    // The size each single item is read with: its own, or the next power of
    // two where the protocol's frames carry only those; 0 where no read the
    // protocol can send covers it.
    std::vector<uint32_t> m_singleRead;
    std::vector<ScheduleEntry> m_schedule;
    std::size_t m_cursor = 0;
    State m_state = kTableToWrite;
    StreamTable m_table;
    StreamTableWriter m_writer;
    int m_tableFailures = 0;
    int m_streamFailures = 0;
    bool m_merge = true;
    uint32_t m_baseInterval = 10;
};

}  // namespace vorncom::comms
