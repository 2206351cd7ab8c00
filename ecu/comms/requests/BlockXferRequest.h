#pragma once
// The request behind every file-sized transfer other than the calibration:
// firmware programming, internal-log download and erase, boot loader and
// application downloads, co-processor images, the engine history log and
// ECU files. At its first serving it opens the file stream, reports a start
// text and makes the block handler; from then on it forwards the engine's
// calls to the handler, which completes it. Completion reports one text
// chosen by transfer kind and result.

#include "ecu/comms/protocol/BlockXfer.h"
#include "ecu/comms/requests/Request.h"
#include "framework/core/String.h"

#include <atomic>
#include <memory>

namespace vorncom::comms {

class VornComms;

// The ECU file type's name as the start texts show it.
vorn::String ecuFileTypeName(int fileType);

class BlockXferRequest : public VornCommsRequest, private BlockXferOwner {
public:
    // Operation codes, 0 to 12.
    enum Code : int {
        kProgramFirmwareFin = 0,
        kDownloadInternalLog = 1,
        kDownloadBootloaderFin = 2,
        kDownloadApplicationFin = 3,
        kDownloadCoProcessorBootloader = 4,
        kDownloadCoProcessorApplication = 5,
        kProgramFirmwareBin = 6,
        kEraseLog = 7,
        kDownloadEngineHistoryLog = 8,
        kUploadEngineHistoryLog = 9,
        kWriteEcuFile = 10,
        kReadEcuFile = 11,
        kEraseEcuFile = 12,
    };

    BlockXferRequest(VornComms* engine, uint64_t id, const vorn::String& path, int operation, uint32_t flags,
                     int fileType);
    // A partial read of an ECU file (operation 11).
    BlockXferRequest(VornComms* engine, uint64_t id, const vorn::String& path, uint64_t offset, uint64_t length,
                     uint32_t flags, int fileType);
    ~BlockXferRequest() override;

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
    EcuError executeCustom(Operation& op) override;
    int kind() override { return m_operation == kDownloadInternalLog ? 1 : 0; }

    // Finishes the stream, reports the completion text, completes.
    void completeTransfer(EcuError code);

    uint16_t transferKind() const { return m_transferKind; }
    BlockXferHandlerBase* handler() const { return m_handler.get(); }

private:
    uint64_t xferId() const override { return id(); }
    bool xferCompleted() override { return isComplete(); }
    void xferMessage(const vorn::String& text, CommsMsgLevel level) override { reportMessage(text, level); }
    void xferProgress(double fraction) override { reportProgress(fraction); }
    void xferComplete(EcuError code) override { completeTransfer(code); }

    bool start();

    VornComms* m_comms;
    int m_operation;
    vorn::String m_path;
    std::unique_ptr<XferStream> m_stream;
    uint16_t m_transferKind = 0;
    int m_fileType;
    uint32_t m_flags;
    uint64_t m_offset = 0;
    uint64_t m_length = 0;
    bool m_ranged = false;
    std::unique_ptr<BlockXferHandlerBase> m_handler;
    // The handler as the comms thread sees it: published once it is made
    // (GUI thread), read by the thread operations; the handler lives as
    // long as the request, which is deleted only under the send lock.
    std::atomic<BlockXferHandlerBase*> m_threadHandler{nullptr};
    bool m_stopped = false;
};

}  // namespace vorncom::comms
