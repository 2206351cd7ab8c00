#pragma once
// Whole-calibration transfers between the ECU and a calibration, and the
// read of the memory that stays readable while the ECU is secured.
//
// XferCalRequest moves every active region of the calibration's definition:
// region by region in ordinary read and write messages (several chunks
// outstanding, failed chunks sent again until they succeed), or as one
// block transfer when the ECU's identity block announces calibration block
// transfer. DownloadUnsecureDataRequest reads the unsecure pages, the
// scaling options of the user scalars and the "log rate" option, each piece
// tried six times and then reported and counted as done.

#include "ecu/comms/protocol/BlockXfer.h"
#include "ecu/protocol/IProtocol.h"
#include "ecu/comms/requests/Request.h"
#include "ecu/definition/ICalibration.h"
#include "framework/core/GuardedPtr.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorncom {
class Vyn;
}

namespace vorncom::comms {

class VornComms;

class XferCalRequest : public VornCommsRequest, private BlockXferOwner {
public:
    enum Kind { kWrite = 0, kRead = 1, kClear = 2, kWriteAfterClear = 3 };

    XferCalRequest(VornComms* engine, uint64_t id, vorn::RefCountedGuardedPtr<ICalibration> calibration, int kind);
    ~XferCalRequest() override;

    void cancel() override;
    void connectionEnded(EcuError code) override;
    bool nextOperation(Operation& op) override;
    void onReply(Operation& op, bool& retry) override;
    bool hasWork() override;
    bool wantsExclusive() override { return true; }
    bool nextThreadOperation(Operation& op) override;
    void threadNotify(Operation& op, bool& keep, bool& flush) override;
    bool hasThreadWork() override;
    bool suspendsPolling() override;

    // Sets the completed flag after the completion text of the kind.
    void completeTransfer(EcuError code);

    uint32_t total() const { return m_total; }
    uint32_t done() const { return m_done; }
    bool isWrite() const { return m_isWrite; }
    // Block mode as the engine's identity block says now.
    bool blockMode() const;
    const BlockXferHandler& handler() const { return m_handler; }

private:
    uint64_t xferId() const override { return id(); }
    bool xferCompleted() override { return isComplete(); }
    void xferMessage(const vorn::String& text, CommsMsgLevel level) override { reportMessage(text, level); }
    void xferProgress(double fraction) override { reportProgress(fraction); }
    void xferComplete(EcuError code) override { completeTransfer(code); }

    void reportStart();

    VornComms* m_comms;
    int m_kind;
    bool m_isWrite;
    CalXferStream m_stream;
    uint32_t m_total = 0;
    uint32_t m_done = 0;
    int32_t m_outstanding = 0;
    bool m_started = false;
    BlockXferHandler m_handler;
    // The handler as the comms thread sees it: published once it is set up.
    std::atomic<BlockXferHandler*> m_threadHandler{nullptr};
};

// The ranges the unsecure-data read covers, sorted by address; touching and
// overlapping ranges merged into the lower one (whose extension they keep).
std::vector<EcuDataRef> unsecureDataRanges(const Vyn* definition);
void mergeUnsecureRanges(std::vector<EcuDataRef>& ranges);

class DownloadUnsecureDataRequest : public VornCommsRequest {
public:
    static constexpr EcuError kReadFailed = 0x04000017;

    // protocol: the connection's protocol that sizes each piece; recheck:
    // asks the comms-OK poll to check the link again after a failure.
    DownloadUnsecureDataRequest(RequestEngine* engine, uint64_t id,
                                vorn::RefCountedGuardedPtr<ICalibration> calibration,
                                std::function<ConnectionProtocol()> protocol, std::function<void()> recheck);

    bool nextOperation(Operation& op) override;
    void onReply(Operation& op, bool& retry) override;
    bool hasWork() override;

    uint32_t total() const { return m_total; }
    const std::vector<EcuDataRef>& ranges() const { return m_ranges; }

private:
    std::function<ConnectionProtocol()> m_protocol;
    std::function<void()> m_recheck;
    vorn::RefCountedGuardedPtr<ICalibration> m_calibration;
    std::vector<EcuDataRef> m_ranges;
    uint32_t m_done = 0;
    uint32_t m_total = 0;
};

}  // namespace vorncom::comms
