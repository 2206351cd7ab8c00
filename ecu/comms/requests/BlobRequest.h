#pragma once
// Moves the contents of one blob (a numbered byte store of the ECU) between
// a shared byte buffer and the ECU over blob frames. The blob starts with a
// 4-byte little-endian length header (data length + 4); the data follow.
// The frames are handed out and judged on the comms thread; the request
// completes on the GUI thread once the thread has let go of it.

#include "ecu/comms/requests/Request.h"
#include "ecu/definition/Vyn.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vorncom::comms {

class BlobRequest : public VornCommsRequest {
public:
    enum Direction { kRead = 0, kWrite = 1 };
    static constexpr EcuError kAborted = 0x01000000;
    // The largest data bytes a frame carries for the direction (0: none);
    // asked once, when the request is made.
    using ChunkSource = std::function<uint32_t(Direction)>;

    BlobRequest(RequestEngine* engine, uint64_t id, const Vyn::Blob& blob, Direction direction,
                std::shared_ptr<std::vector<uint8_t>> buffer, ChunkSource chunk);

    void cancel() override { m_cancelled = 1; }
    bool hasWork() override { return m_active.load() != 0 || !isComplete(); }
    bool nextOperation(Operation& op) override;
    void onReply(Operation& op, bool& retry) override;
    bool wantsExclusive() override { return true; }
    bool hasThreadWork() override { return m_active.load() != 0; }
    bool nextThreadOperation(Operation& op) override;
    void threadNotify(Operation& op, bool& keep, bool& flush) override;
    void connectionEnded(EcuError code) override;

    uint32_t total() const { return m_total.load(); }

private:
    void finish(EcuError error);
    void end(EcuError lastError);

    Direction m_direction;
    vorn::String m_name;
    uint32_t m_channel;
    uint32_t m_size;
    std::shared_ptr<std::vector<uint8_t>> m_buffer;
    ChunkSource m_chunkSource;
    std::atomic<int> m_active{1};
    std::atomic<int> m_cancelled{0};
    std::atomic<bool> m_busy{false};
    std::atomic<uint32_t> m_total{0};
    std::atomic<EcuError> m_lastError{0};
    // A transfer that cannot succeed is refused when it is made, so that the
    // comms thread never sees it active; the GUI side reports the refusal.
    const char* m_refusal = nullptr;
    EcuError m_refusalCode = 0;
    uint32_t m_chunk = 0;
    // Comms thread only while active.
    uint32_t m_position = 0;
    uint32_t m_headerValue = 0;
    uint32_t m_headerDone = 0;
};

}  // namespace vorncom::comms
