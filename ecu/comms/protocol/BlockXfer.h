#pragma once
// Block transfers: large objects (firmware images, internal logs, ECU files)
// move between the PC and the ECU in numbered blocks, each with a sum or CRC
// check. A handler speaks the ECU's block protocol for one transfer and
// takes its bytes from, or gives them to, a transfer stream. The request that
// owns the handler forwards the engine's calls to it; the handler completes
// the request when the transfer ends.

#include "ecu/protocol/Operation.h"
#include "ecu/comms/requests/EcuCommsSignals.h"
#include "ecu/definition/ICalibration.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>

namespace vorn {
class TStream;
}

namespace vorncom {
class ICalibration;
class Region;
}

namespace vorncom::comms {

class VornComms;

// ---- streams ----

class XferStream {
public:
    virtual ~XferStream();
    // Bytes the stream supplies.
    virtual uint64_t size() = 0;
    // Reads up to n bytes; the buffer is cut to what was read.
    virtual void readAll(SmallBuffer& out, uint32_t n) = 0;
    // Sizes the buffer to n, reads up to n bytes and fills the rest; the
    // count read.
    virtual uint32_t readBlock(SmallBuffer& out, uint32_t n, uint8_t fill) = 0;
    virtual void writeBlock(const uint8_t* bytes, uint32_t n) = 0;
    virtual bool wantsMore() = 0;
    virtual void finish() = 0;
    virtual void setPosition(int64_t position) = 0;
    virtual int64_t position() = 0;
    // Records a block whose check failed and that was kept anyway.
    virtual void markCorrupt(int32_t block, uint32_t blockSize) = 0;
};

// Collects what the ECU sends in a memory stream of its own.
class MemoryXferStream : public XferStream {
public:
    MemoryXferStream();
    explicit MemoryXferStream(std::unique_ptr<vorn::TStream> stream);
    ~MemoryXferStream() override;
    uint64_t size() override { return 0; }
    void readAll(SmallBuffer& out, uint32_t) override { out.clear(); }
    uint32_t readBlock(SmallBuffer& out, uint32_t n, uint8_t fill) override;
    void writeBlock(const uint8_t* bytes, uint32_t n) override;
    bool wantsMore() override { return true; }
    void finish() override {}
    void setPosition(int64_t position) override;
    int64_t position() override;
    void markCorrupt(int32_t, uint32_t) override {}

    vorn::TStream& stream() { return *m_stream; }
    // Everything written so far.
    std::vector<uint8_t> bytes() const;

private:
    std::unique_ptr<vorn::TStream> m_stream;
};

// Reads a file from its start; throws "Failed to open file: %1".
class FileXferInputStream : public XferStream {
public:
    explicit FileXferInputStream(const vorn::String& path);
    uint64_t size() override { return m_size; }
    void readAll(SmallBuffer& out, uint32_t n) override;
    uint32_t readBlock(SmallBuffer& out, uint32_t n, uint8_t fill) override;
    void writeBlock(const uint8_t*, uint32_t) override {}
    bool wantsMore() override;
    void finish() override;
    void setPosition(int64_t position) override;
    int64_t position() override;
    void markCorrupt(int32_t, uint32_t) override {}

private:
    std::ifstream m_file;
    uint64_t m_size = 0;
};

// Writes a file anew, with a ".corrupt" companion listing the blocks kept
// although their check failed: the block size, then one block number per
// entry, each a 32-bit little-endian number. Throws "Failed to open file: %1".
class FileXferOutputStream : public XferStream {
public:
    explicit FileXferOutputStream(const vorn::String& path);
    uint64_t size() override { return 0; }
    void readAll(SmallBuffer& out, uint32_t) override { out.clear(); }
    uint32_t readBlock(SmallBuffer& out, uint32_t n, uint8_t fill) override;
    void writeBlock(const uint8_t* bytes, uint32_t n) override;
    bool wantsMore() override { return true; }
    void finish() override;
    void setPosition(int64_t position) override;
    int64_t position() override;
    void markCorrupt(int32_t block, uint32_t blockSize) override;

private:
    std::string m_path;
    std::ofstream m_file;
    std::ofstream m_corrupt;
};

// The active regions of a calibration's definition as one byte stream,
// region after region. Each piece is the rest of the current region, except
// that a region with a checksum moves its checksum bytes as a piece of their
// own. size counts only the bytes the stream moves (active regions), so a
// transfer's byte count and block count always match what it supplies.
class CalXferStream : public XferStream {
public:
    explicit CalXferStream(vorn::RefCountedGuardedPtr<ICalibration> calibration);
    uint64_t size() override { return m_size; }
    void readAll(SmallBuffer& out, uint32_t n) override;
    uint32_t readBlock(SmallBuffer& out, uint32_t n, uint8_t fill) override;
    void writeBlock(const uint8_t* bytes, uint32_t n) override;
    bool wantsMore() override;
    void finish() override {}
    void setPosition(int64_t position) override;
    int64_t position() override { return m_moved; }
    void markCorrupt(int32_t, uint32_t) override {}

    // Skips finished and inactive regions; the current piece, false when
    // none is left.
    bool nextPiece(EcuDataRef& piece);
    // The position within the current region grows by n bytes.
    void consume(uint32_t n);
    // Moves past the current region when it is finished or inactive.
    void advance();
    int region() const { return m_region; }
    int64_t offset() const { return m_offset; }
    // The highest address the stream moves (-1 when it moves nothing).
    int64_t lastAddress() const;
    ICalibration* calibration() const { return m_calibration.get(); }
    // Copies the bytes still to move (GUI thread); readBlock then serves
    // them from the copy, so a reader on another thread never touches the
    // calibration and sees one consistent image.
    void snapshot();

private:
    const Region* regionAt(int index) const;
    bool isMoved(int index) const;

    vorn::RefCountedGuardedPtr<ICalibration> m_calibration;
    uint64_t m_size = 0;
    int m_region = 0;
    int64_t m_offset = 0;
    int64_t m_moved = 0;
    std::vector<uint8_t> m_snapshot;
    std::size_t m_snapshotRead = 0;
    bool m_snapshotTaken = false;
};

// ---- handlers ----

// The side of a request a handler reports to and completes.
class BlockXferOwner {
public:
    virtual ~BlockXferOwner() = default;
    virtual uint64_t xferId() const = 0;
    virtual bool xferCompleted() = 0;
    virtual void xferMessage(const vorn::String& text, CommsMsgLevel level) = 0;
    virtual void xferProgress(double fraction) = 0;
    virtual void xferComplete(EcuError code) = 0;
};

// The ECU's 21-byte identity block (addresses 0x1F00 to 0x1F14): its flags
// byte (20) tells block checks and block size.
using IdentityBlock = std::array<uint8_t, 21>;
constexpr std::size_t kIdentityFlagsByte = 20;
constexpr std::size_t kIdentityBlockSizeByte = 18;

class BlockXferHandlerBase {
public:
    virtual ~BlockXferHandlerBase();
    virtual void cancel() = 0;
    // GUI thread.
    virtual bool nextOperation(Operation& op, VornComms& engine, BlockXferOwner& owner) = 0;
    virtual void onReply(Operation& op, VornComms& engine, bool& retry, BlockXferOwner& owner) = 0;
    // Comms thread.
    virtual bool nextThreadOperation(Operation& op, VornComms& engine) = 0;
    virtual void threadNotify(Operation& op, VornComms& engine, bool& keep, bool& flush) = 0;
    virtual bool hasThreadWork(VornComms& engine) = 0;
    virtual bool suspendsPolling(VornComms& engine) = 0;
    virtual EcuError executeCustom(Operation& op, VornComms& engine) = 0;
    virtual bool hasWork() = 0;
};

class BlockXferHandler : public BlockXferHandlerBase, public vorn::GuardedObject {
public:
    enum State : int {
        kProbe = 1,
        kStart = 2,
        kHandshake = 3,
        kBlocks = 4,
        kBlocksDone = 5,
        kAbort = 6,
        kFinish = 7,
        kStopThenAbort = 8,
        kStopThenFinish = 9,
        kDone = 10,
    };

    BlockXferHandler();
    ~BlockXferHandler() override;

    // Starts or restarts the handler on a stream (not owned).
    void setup(XferStream* stream, uint16_t kind, uint8_t checksumMode, bool streaming, VornComms& engine);
    // The identity block the block size comes from; none: the kind's default.
    void setIdentityBlock(const std::optional<IdentityBlock>& block) { m_header = block; }
    void setFinishWithZ(bool on) { m_finishWithZ = on; }
    // The ECU file type an ECU-file start command names.
    void setFileType(int type) { m_fileType = type; }
    int fileType() const { return m_fileType; }

    void cancel() override;
    bool nextOperation(Operation& op, VornComms& engine, BlockXferOwner& owner) override;
    void onReply(Operation& op, VornComms& engine, bool& retry, BlockXferOwner& owner) override;
    bool nextThreadOperation(Operation& op, VornComms& engine) override;
    void threadNotify(Operation& op, VornComms& engine, bool& keep, bool& flush) override;
    bool hasThreadWork(VornComms&) override { return m_state.load() == kBlocks; }
    bool suspendsPolling(VornComms&) override;
    EcuError executeCustom(Operation&, VornComms&) override { return ecu_error::kOperationNotSupported; }
    bool hasWork() override { return m_state.load() != kDone; }

    int state() const { return m_state.load(); }
    uint16_t kind() const { return m_kind; }
    uint8_t checksumMode() const { return m_checksumMode; }
    uint32_t blockSize() const { return m_blockSize; }
    uint32_t totalBlocks() const { return m_totalBlocks; }
    bool finishWithZ() const { return m_finishWithZ; }
    bool streaming() const { return m_streaming; }
    bool upload() const { return m_kind == 6 || m_kind == 7 || m_kind == 32 || m_kind == 36; }
    // The kinds whose start command is the whole transfer (the erases).
    bool withoutBlocks() const { return m_kind == 27 || m_kind == 37; }

private:
    void askAboutCorruption(VornComms& engine, uint64_t requestId);
    void answerCorruption(VornComms& engine, int answer);

    std::recursive_mutex m_lock;
    std::atomic<int> m_state{kProbe};
    uint16_t m_kind = 41;
    int m_fileType = -1;
    uint8_t m_checksumMode = 2;
    bool m_pending = false;
    bool m_blockBusy = false;
    XferStream* m_stream = nullptr;
    uint32_t m_blockSize = 0;
    int32_t m_blockCounter = 0;
    uint32_t m_totalBlocks = 0;
    bool m_finishWithZ = true;
    bool m_handshake = false;
    bool m_transportChecksData = false;
    bool m_streaming = false;
    int32_t m_inFlight = 0;
    int32_t m_window = 0;
    int32_t m_toAnnounce = 0;
    int32_t m_lastBlock = -1;
    int32_t m_lastGood = -1;
    int32_t m_probeCount = 0;
    int32_t m_threshold = 16;
    int32_t m_badCount = 0;
    bool m_ignoreBad = false;
    std::atomic<bool> m_asking{false};
    uint64_t m_requestId = 0;
    std::optional<IdentityBlock> m_header;
};

// Chooses and makes the handler of a transfer kind; flags bit 0 is the
// request's option bit. Throws vorn::InternalException for a file kind
// without a file type and for a partial transfer; null for kind 25 (the
// binary firmware goes only through a port's own file writer, and the ports
// here have none). Every other kind runs through the block handler.
std::unique_ptr<BlockXferHandlerBase> makeBlockXferHandler(uint16_t kind, uint32_t flags, XferStream* stream,
                                                           VornComms& engine, int fileType,
                                                           const std::optional<IdentityBlock>& header = {},
                                                           std::optional<uint64_t> offset = {},
                                                           std::optional<uint64_t> length = {});

}  // namespace vorncom::comms
