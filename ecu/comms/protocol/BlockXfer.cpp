#include "ecu/comms/protocol/BlockXfer.h"

#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"

#include "ecu/comms/engine/VornComms.h"
#include "ecu/protocol/ProtocolFrames.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <filesystem>

namespace vorncom::comms {

namespace {

void putLe32(std::ofstream& out, uint32_t v) {
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    out.write(b, 4);
}

vorn::Exception openFailure(const vorn::String& path) {
    return vorn::Exception(vorn::tr("Failed to open file: %1").arg(path));
}

constexpr uint8_t kAck = 0x47;    // 'G'
constexpr uint8_t kAbort = 0x58;  // 'X'
constexpr uint8_t kEnd = 0x5A;    // 'Z'
constexpr uint8_t kAgain = 0x66;  // 'f'

}  // namespace

// ---------------------------------------------------------------- streams

XferStream::~XferStream() = default;

MemoryXferStream::MemoryXferStream() : m_stream(std::make_unique<vorn::TDynamicMemStream>()) {}
MemoryXferStream::MemoryXferStream(std::unique_ptr<vorn::TStream> stream) : m_stream(std::move(stream)) {}
MemoryXferStream::~MemoryXferStream() = default;

uint32_t MemoryXferStream::readBlock(SmallBuffer& out, uint32_t n, uint8_t fill) {
    out.resize(n);
    std::fill(out.data(), out.data() + n, fill);
    return 0;
}

void MemoryXferStream::writeBlock(const uint8_t* bytes, uint32_t n) { m_stream->write(bytes, n); }
void MemoryXferStream::setPosition(int64_t position) { m_stream->seek(position, vorn::TStream::FromStart); }
int64_t MemoryXferStream::position() { return int64_t(m_stream->position()); }

std::vector<uint8_t> MemoryXferStream::bytes() const {
    std::vector<uint8_t> out(std::size_t(m_stream->size()));
    const uint64_t at = m_stream->position();
    m_stream->seek(0, vorn::TStream::FromStart);
    if (!out.empty()) m_stream->read(out.data(), uint32_t(out.size()));
    m_stream->seek(int64_t(at), vorn::TStream::FromStart);
    return out;
}

FileXferInputStream::FileXferInputStream(const vorn::String& path) {
    const std::string p = vorn::toNativePath(path);
    std::error_code error;
    if (std::filesystem::is_directory(p, error)) throw openFailure(path);
    m_file.open(p, std::ios::binary);
    if (!m_file) throw openFailure(path);
    m_file.seekg(0, std::ios::end);
    m_size = uint64_t(m_file.tellg());
    m_file.seekg(0, std::ios::beg);
}

void FileXferInputStream::readAll(SmallBuffer& out, uint32_t n) {
    out.resize(n);
    m_file.read(reinterpret_cast<char*>(out.data()), n);
    const auto got = m_file.gcount();
    m_file.clear();
    out.truncate(uint32_t(got));
}

uint32_t FileXferInputStream::readBlock(SmallBuffer& out, uint32_t n, uint8_t fill) {
    out.resize(n);
    m_file.read(reinterpret_cast<char*>(out.data()), n);
    const uint32_t got = uint32_t(m_file.gcount());
    m_file.clear();
    std::fill(out.data() + got, out.data() + n, fill);
    return got;
}

bool FileXferInputStream::wantsMore() { return uint64_t(m_file.tellg()) < m_size; }
void FileXferInputStream::finish() { m_file.close(); }
void FileXferInputStream::setPosition(int64_t position) { m_file.seekg(position); }
int64_t FileXferInputStream::position() { return int64_t(m_file.tellg()); }

FileXferOutputStream::FileXferOutputStream(const vorn::String& path) : m_path(vorn::toNativePath(path)) {
    std::error_code error;
    std::filesystem::remove(m_path + ".corrupt", error);
    m_file.open(m_path, std::ios::binary | std::ios::trunc);
    if (!m_file) throw openFailure(path);
}

uint32_t FileXferOutputStream::readBlock(SmallBuffer& out, uint32_t n, uint8_t fill) {
    out.resize(n);
    std::fill(out.data(), out.data() + n, fill);
    return 0;
}

void FileXferOutputStream::writeBlock(const uint8_t* bytes, uint32_t n) {
    m_file.write(reinterpret_cast<const char*>(bytes), n);
}

void FileXferOutputStream::finish() {
    if (m_file.is_open()) {
        m_file.flush();
        m_file.close();
    }
    if (m_corrupt.is_open()) {
        m_corrupt.flush();
        m_corrupt.close();
    }
}

void FileXferOutputStream::setPosition(int64_t position) { m_file.seekp(position); }
int64_t FileXferOutputStream::position() { return int64_t(m_file.tellp()); }

void FileXferOutputStream::markCorrupt(int32_t block, uint32_t blockSize) {
    if (!m_corrupt.is_open()) {
        m_corrupt.open(m_path + ".corrupt", std::ios::binary | std::ios::trunc);
        if (!m_corrupt) return;
        putLe32(m_corrupt, blockSize);
    }
    putLe32(m_corrupt, uint32_t(block));
}

// ---------------------------------------------------------------- handler

BlockXferHandlerBase::~BlockXferHandlerBase() = default;

BlockXferHandler::BlockXferHandler() = default;
BlockXferHandler::~BlockXferHandler() = default;

void BlockXferHandler::setup(XferStream* stream, uint16_t kind, uint8_t checksumMode, bool streaming,
                             VornComms& engine) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_stream = stream;
    m_kind = kind;
    m_checksumMode = checksumMode;
    m_state = kProbe;
    m_pending = false;
    m_blockBusy = false;
    m_handshake = false;
    m_transportChecksData = false;
    m_blockSize = 0;
    m_blockCounter = 0;
    m_inFlight = 0;
    m_lastBlock = -1;
    m_lastGood = -1;
    m_streaming = streaming;
    m_window = streaming ? engine.streamWindow() : 0;
}

void BlockXferHandler::cancel() { m_state = kAbort; }

bool BlockXferHandler::suspendsPolling(VornComms&) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_handshake;
}

bool BlockXferHandler::nextOperation(Operation& op, VornComms& engine, BlockXferOwner& owner) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_pending) return false;
    m_requestId = owner.xferId();
    const int state = m_state.load();
    if (state == kStart) {
        m_transportChecksData = engine.transportChecksData();
        if (m_blockSize == 0) {
            const uint8_t flags = m_header ? (*m_header)[kIdentityFlagsByte] : 0;
            if (m_transportChecksData) {
                m_blockSize = 64;
            } else if ((flags & 0xF0) == 0x90 && (flags & 0x04)) {
                static constexpr uint32_t kSizes[4] = {256, 128, 64, 512};
                const uint8_t code = (*m_header)[kIdentityBlockSizeByte];
                m_blockSize = code < 4 ? kSizes[code] : 0;
            } else {
                m_blockSize = (m_kind == 7 || m_kind == 9 || m_kind == 10) ? 64 : 256;
            }
            if (m_blockSize == 0) {
                m_state = kDone;
                owner.xferMessage(vorn::tr("Invalid block size in ECU header"), CommsMsgLevel(3));
                owner.xferComplete(36);
                return false;
            }
        }
    }
    CommsMessage& m = op.message;
    switch (state) {
    case kProbe:
        m.type = message_type::kRead;
        m.dataRef = EcuDataRef{0x1F00, 1, 0};
        m.flags = CommsMessage::kShortForm;
        op.tag = -4;
        op.needsCommsOk = true;
        engine.comok().forceRecheck();
        break;
    case kStart:
        m.type = m_kind == 27 ? 8 : m_kind;
        m.flags = 0;
        if (frames::isEcuFileStart(m.type)) {
            const uint8_t fileType = uint8_t(m_fileType < 0 ? 0 : m_fileType);
            m.data.assign(&fileType, 1);
        }
        if (upload()) {
            const uint64_t size = m_stream ? m_stream->size() : 0;
            m_totalBlocks = uint32_t((size + m_blockSize - 1) / m_blockSize);
            m.dataRef = EcuDataRef{0, m_totalBlocks, 0};
        }
        op.tag = -1;
        op.timeout = m_kind == 7 ? 15000 : 1500;
        op.needsCommsOk = true;
        engine.comok().forceRecheck();
        if (m_transportChecksData) m_checksumMode = 0;
        break;
    case kHandshake:
        m.type = 11;
        m.flags = 0;
        op.timeout = 5000;
        op.needsCommsOk = false;
        m_handshake = true;
        break;
    case kAbort:
        if (!m_handshake) {
            m_state = kDone;
            owner.xferComplete(ecu_error::kAborted);
            return false;
        }
        m.type = 15;
        m.dataRef = EcuDataRef{0, m_blockSize, 0};
        op.tag = -3;
        op.needsCommsOk = false;
        break;
    case kFinish:
        m.type = m_finishWithZ ? 15 : 16;
        m.dataRef = EcuDataRef{0, m_blockSize, 0};
        op.tag = -2;
        op.needsCommsOk = false;
        break;
    case kStopThenAbort:
        m.type = 19;
        m.dataRef = EcuDataRef{0, m_blockSize, 0};
        op.tag = 0;
        op.needsCommsOk = false;
        break;
    case kStopThenFinish:
        m.type = m_finishWithZ ? 19 : 20;
        m.dataRef = EcuDataRef{0, m_blockSize, 0};
        op.tag = 0;
        op.needsCommsOk = false;
        break;
    default: return false;
    }
    m_pending = true;
    return true;
}

bool BlockXferHandler::nextThreadOperation(Operation& op, VornComms&) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state.load() != kBlocks || m_blockBusy) return false;
    m_handshake = true;
    CommsMessage& m = op.message;
    m.flags = 0;
    m.checksumMode = m_checksumMode;
    m.dataRef = EcuDataRef{0, m_blockSize, 0};
    if (!upload()) {
        if (m_streaming && m_toAnnounce > 0 && m_inFlight <= m_window / 2) {
            const int32_t n = std::min(m_window / 2, m_toAnnounce);
            m_toAnnounce -= n;
            m_inFlight += n;
            m.type = frames::kCustomBlockStart;
            const uint8_t count[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
            m.data.assign(count, 4);
        } else {
            m.type = m_streaming ? frames::kBlockReceiveOnly : frames::kBlockRequest;
        }
    } else {
        m.type = frames::kBlockData;
        if (m_stream) m_stream->readBlock(m.data, m_blockSize, m_kind == 7 ? 0xFF : 0x00);
    }
    op.needsCommsOk = false;
    op.timeout = 5000;
    if (m.type != frames::kCustomBlockStart) op.tag = m_blockCounter++;
    m_pending = true;
    m_blockBusy = true;
    return true;
}

void BlockXferHandler::threadNotify(Operation& op, VornComms& engine, bool& keep, bool&) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state.load() != kBlocks) return;
    if (op.message.type == frames::kCustomBlockStart) {
        keep = op.error != 0;
        m_blockBusy = keep;
        return;
    }
    if (m_kind == 8 && !upload()) {
        if (op.error == 0) {
            m_badCount = 0;
        } else if ((op.error & ecu_error::kReplyRejected) && !m_asking.load()) {
            if (m_ignoreBad) {
                if (m_badCount < 4) {
                    ++m_badCount;
                } else {
                    // The fifth failure in a row: keep the block as it came
                    // and list it in the corrupt-block record.
                    m_badCount = 0;
                    op.error = 0;
                    if (m_stream) m_stream->markCorrupt(m_blockCounter, m_blockSize);
                }
            } else if (++m_badCount > m_threshold && !m_asking.exchange(true)) {
                askAboutCorruption(engine, m_requestId);
            }
        }
    }
    if (op.error == 0) {
        bool endMark = false, abortMark = false, again = false;
        if (!upload()) {
            if (op.rawReply.size() >= m_blockSize) {
                if (m_streaming)
                    --m_inFlight;
                else
                    m_lastGood = op.tag;
            }
        } else if (op.rawReply.size() > 0) {
            const uint8_t b = op.rawReply.data()[0];
            abortMark = b == kAbort;
            endMark = b == kEnd;
            again = b == kAgain;
        }
        // An ECU that takes the last block of an upload without an end mark
        // gets no more blocks: the finish command ends the transfer.
        const bool lastTaken = upload() && !again && uint32_t(op.tag) + 1 >= m_totalBlocks;
        if ((!upload() && uint32_t(m_blockCounter) == m_totalBlocks) || abortMark || endMark || lastTaken)
            m_state = kBlocksDone;
        // The same block goes again; nothing else may follow it meanwhile.
        keep = again;
        m_blockBusy = again;
        return;
    }
    keep = true;
    if (!upload() && m_streaming) {
        if (op.retryCount > 64) {
            m_state = kStopThenAbort;
            keep = false;
        } else {
            ++op.retryCount;
            op.message.type = frames::kBlockReceiveOnly;
        }
    } else if (!upload()) {
        op.message.type = (op.error & 0x6000) == ecu_error::kTimeout ? frames::kBlockRequest : frames::kBlockRepeat;
    } else {
        op.message.type = frames::kBlockRequest;
    }
}

void BlockXferHandler::askAboutCorruption(VornComms& engine, uint64_t requestId) {
    vorn::GuardedPtr<BlockXferHandler> handler(this);
    vorn::GuardedPtr<VornComms> comms(&engine);
    vorn::postDelegate([handler, comms, requestId] {
        BlockXferHandler* h = handler.get();
        VornComms* e = comms.get();
        if (!h || !e) return;
        const int answer = e->askIgnoreCorruptedData();
        if (answer == 1) {
            e->requestMessage(requestId, vorn::tr("Ignoring corrupted log blocks"), CommsMsgLevel(2));
            std::lock_guard<std::recursive_mutex> lock(h->m_lock);
            h->m_ignoreBad = true;
            h->m_badCount = 0;
        } else if (answer == 0) {
            std::lock_guard<std::recursive_mutex> lock(h->m_lock);
            h->m_threshold *= 2;
        } else {
            e->cancelRequest(requestId);
        }
        h->m_asking = false;
    });
}

void BlockXferHandler::onReply(Operation& op, VornComms& engine, bool& retry, BlockXferOwner& owner) {
    if (owner.xferCompleted()) return;
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    EcuError result = 1;
    bool recheck = false;
    vorn::String errorText, statusText;
    double progress = -1;
    const bool ok = op.error == 0;
    const uint8_t* raw = op.rawReply.data();
    const uint32_t rawSize = op.rawReply.size();
    bool ending = false, endMark = false, abortMark = false, invalid = false;

    switch (m_state.load()) {
    case kProbe:
        if (ok) {
            if (++m_probeCount <= 4) {
                retry = true;
            } else {
                m_state = kStart;
                m_pending = false;
                m_blockBusy = false;
            }
        } else if (op.error != ecu_error::kAborted) {
            retry = true;
        }
        break;
    case kStart:
        if (op.tag != -1) break;
        if (ok && rawSize == 4) {
            if (!upload()) {
                m_totalBlocks = (uint32_t(raw[0]) << 24) | (uint32_t(raw[1]) << 16) | (uint32_t(raw[2]) << 8) | raw[3];
                if (m_totalBlocks == 0 && !withoutBlocks()) {
                    errorText = vorn::tr("Nothing to download");
                    result = 12;
                    m_state = kDone;
                    m_handshake = false;
                } else if (!retry && m_state.load() != kDone) {
                    m_blockBusy = false;
                    m_toAnnounce = int32_t(m_totalBlocks);
                    m_state = withoutBlocks() ? (m_streaming ? kStopThenFinish : kFinish) : kBlocks;
                }
            } else {
                m_state = kHandshake;
            }
        } else if (frames::isEcuFileStart(m_kind) && rawSize >= 4 && raw[0] == 0xFF && raw[1] == 0xFF &&
                   raw[2] == 0xFF && raw[3] == 0xFF) {
            // An ECU that keeps no files refuses the command: asking again
            // would never end.
            errorText = vorn::tr("Unsupported file type");
            result = 57;
            m_state = kDone;
            m_handshake = false;
        } else if ((op.error & 0x2000) != 0) {
            retry = true;
        } else {
            retry = true;
            if (rawSize == 4 && raw[0] == 0xFF && raw[1] == 0xFF && raw[2] == 0xFF && raw[3] == 0xFF) recheck = true;
        }
        break;
    case kHandshake:
        if (ok)
            // An empty upload has no block to send.
            m_state = m_totalBlocks == 0 ? kFinish : kBlocks;
        else if (op.retryCount > 16)
            m_state = kAbort;
        else
            retry = true;
        break;
    case kBlocks:
    case kBlocksDone:
        if (!ok || op.tag < 0) break;
        if (!upload()) {
            if (rawSize >= m_blockSize) {
                if (op.tag != m_lastBlock + 1)
                    errorText = vorn::tr("Block mismatch error.  Handling block %1, last block was %2.")
                                    .arg(op.tag)
                                    .arg(m_lastBlock);
                m_lastBlock = op.tag;
                if (m_stream) m_stream->writeBlock(raw, m_blockSize);
                progress = double(op.tag + 1) / double(m_totalBlocks);
                statusText = vorn::tr("Block %1 of %2").arg(op.tag + 1).arg(m_totalBlocks);
                if (uint32_t(op.tag) + 1 == m_totalBlocks) m_state = m_streaming ? kStopThenFinish : kFinish;
            }
        } else {
            const uint8_t b = rawSize > 0 ? raw[0] : 0;
            if (b == kAck || b == kAbort || b == kEnd) {
                progress = std::min(1.0, double(op.tag + 1) / double(std::max<uint32_t>(m_totalBlocks, 1)));
                statusText = vorn::tr("Block %1 of %2").arg(op.tag + 1).arg(m_totalBlocks);
                abortMark = b == kAbort;
                endMark = b == kEnd;
                ending = abortMark || endMark;
                if (!ending && uint32_t(op.tag) + 1 >= m_totalBlocks) m_state = kFinish;
            } else if (b != kAgain) {
                invalid = true;
                ending = true;
            }
        }
        if (ending) {
            if (m_stream) m_stream->finish();
            if (invalid)
                result = 25;
            else if (abortMark)
                result = ecu_error::kAborted;
            else
                result = uint32_t(op.tag) + 1 == m_totalBlocks ? 0 : ecu_error::kAborted;
            m_state = kDone;
        }
        break;
    case kAbort:
        if (op.tag != -3) break;
        if (op.retryCount > 16 || ok) {
            result = ecu_error::kAborted;
            m_state = kDone;
            m_handshake = false;
        } else {
            retry = true;
        }
        break;
    case kFinish:
        if (op.tag != -2) break;
        if (op.retryCount > 16 || ok) {
            result = 0;
            m_state = kDone;
            m_handshake = false;
        } else {
            retry = true;
        }
        break;
    case kStopThenAbort:
    case kStopThenFinish:
        if (op.message.type != 19 && op.message.type != 20) break;
        if (ok)
            m_state = m_state.load() == kStopThenAbort ? kAbort : kFinish;
        else
            retry = true;
        break;
    default: break;
    }

    if (recheck) engine.comok().forceRecheck();
    const bool downloadGoing = !upload() && !withoutBlocks();
    lock.unlock();
    if (!errorText.empty()) owner.xferMessage(errorText, CommsMsgLevel(3));
    if (!statusText.empty()) owner.xferMessage(statusText, CommsMsgLevel(1));
    if (progress >= 0) owner.xferProgress(progress);
    if (result != 1) {
        // The ECU restarts after firmware programming.
        if (result == 0 && m_kind == 7) engine.forgetEcuState();
        owner.xferComplete(result);
    }
    lock.lock();
    if (!retry && !owner.xferCompleted()) m_pending = false;
    const int now = m_state.load();
    if (downloadGoing && (now == kBlocks || now == kBlocksDone) && m_stream && !m_stream->wantsMore())
        m_state = m_streaming ? kStopThenFinish : kFinish;
}

// ---------------------------------------------------------------- factory

namespace {

// The ECU file type a transfer kind moves; -1 for the kinds that move none.
int fileTypeOf(uint16_t kind, int given) {
    switch (kind) {
    case 8:
    case 27: return 1;
    case 25:
    case 28: return 2;
    case 29: return 4;
    case 31:
    case 32: return 5;
    case 35:
    case 36:
    case 37: return given;
    default: return -1;
    }
}

}  // namespace

std::unique_ptr<BlockXferHandlerBase> makeBlockXferHandler(uint16_t kind, uint32_t flags, XferStream* stream,
                                                           VornComms& engine, int fileType,
                                                           const std::optional<IdentityBlock>& header,
                                                           std::optional<uint64_t> offset,
                                                           std::optional<uint64_t> length) {
    Port* port = engine.gateway().port();
    switch (kind) {
    case 25:
    case 32:
    case 36: {
        const int type = fileTypeOf(kind, fileType);
        if (type == -1) throw vorn::InternalException(vorn::tr("A valid file type was expected"));
        if (port && port->hasFileWriter(type)) return nullptr;  // no port of ours has one
        break;
    }
    case 8:
    case 27:
    case 28:
    case 29:
    case 31:
    case 35:
    case 37: {
        const int type = fileTypeOf(kind, fileType);
        if (type == -1) throw vorn::InternalException(vorn::tr("A valid file type was expected"));
        if (port && port->hasFileReader(type)) return nullptr;  // no port of ours has one
        break;
    }
    default: break;
    }
    if (offset || length) throw vorn::InternalException(vorn::tr("Partial transfer of non-custom stream not supported"));
    if (kind == 25) return nullptr;
    auto handler = std::make_unique<BlockXferHandler>();
    const uint8_t headerFlags = header ? (*header)[kIdentityFlagsByte] : 0;
    const uint8_t checksum = ((headerFlags & 0xF0) == 0x90 && (headerFlags & 0x02)) ? 3 : 2;
    const bool streamingKind = kind == 8 || kind == 9 || kind == 10 || kind == 27 || kind == 35 || kind == 37;
    handler->setIdentityBlock(header);
    handler->setup(stream, kind, checksum, streamingKind && engine.supportsStreaming(), engine);
    handler->setFinishWithZ(!(kind == 27 || kind == 37 || (kind == 8 && (flags & 1))));
    handler->setFileType(fileTypeOf(kind, fileType));
    return handler;
}

// ---- calibration stream ----

CalXferStream::CalXferStream(vorn::RefCountedGuardedPtr<ICalibration> calibration)
    : m_calibration(std::move(calibration)) {
    const Vyn* definition = m_calibration.get() ? m_calibration->vyn() : nullptr;
    const int count = definition ? definition->regions().count() : 0;
    for (int i = 0; i < count; ++i)
        if (isMoved(i)) m_size += regionAt(i)->length();
}

const Region* CalXferStream::regionAt(int index) const {
    const Vyn* definition = m_calibration.get() ? m_calibration->vyn() : nullptr;
    return definition ? definition->region(index) : nullptr;
}

int64_t CalXferStream::lastAddress() const {
    const Vyn* definition = m_calibration.get() ? m_calibration->vyn() : nullptr;
    const int count = definition ? definition->regions().count() : 0;
    int64_t last = -1;
    for (int i = 0; i < count; ++i)
        if (isMoved(i)) last = std::max(last, int64_t(regionAt(i)->start().address) + int64_t(regionAt(i)->length()) - 1);
    return last;
}

bool CalXferStream::isMoved(int index) const {
    const Region* r = regionAt(index);
    return r && r->isStoredInCalibration() && r->length() > 0;
}

void CalXferStream::advance() {
    const Vyn* definition = m_calibration.get() ? m_calibration->vyn() : nullptr;
    const int count = definition ? definition->regions().count() : 0;
    while (m_region < count && (!isMoved(m_region) || m_offset >= int64_t(regionAt(m_region)->length()))) {
        ++m_region;
        m_offset = 0;
    }
}

bool CalXferStream::wantsMore() {
    advance();
    const Vyn* definition = m_calibration.get() ? m_calibration->vyn() : nullptr;
    return definition && m_region < definition->regions().count();
}

bool CalXferStream::nextPiece(EcuDataRef& piece) {
    if (!wantsMore()) return false;
    const Region* r = regionAt(m_region);
    uint32_t rest = uint32_t(r->length() - m_offset);
    // The checksum, the region's last bytes, goes as a piece of its own.
    const uint32_t checksum = r->checksumRef().size;
    if (r->layout() != Region::kLayoutDiscontinuous && rest > checksum) rest -= checksum;
    piece = EcuDataRef{r->start().address + uint32_t(m_offset), rest, r->start().extension};
    return true;
}

void CalXferStream::consume(uint32_t n) {
    m_offset += n;
    m_moved += n;
}

void CalXferStream::setPosition(int64_t position) {
    m_region = 0;
    m_offset = 0;
    m_moved = 0;
    EcuDataRef piece;
    while (m_moved < position && nextPiece(piece)) {
        consume(uint32_t(std::min<int64_t>(piece.size, position - m_moved)));
        advance();
    }
}

void CalXferStream::snapshot() {
    const int region = m_region;
    const int64_t offset = m_offset, moved = m_moved;
    std::vector<uint8_t> bytes;
    EcuDataRef piece;
    while (nextPiece(piece)) {
        const std::size_t at = bytes.size();
        bytes.resize(at + piece.size);
        m_calibration->rawData(piece, bytes.data() + at, nullptr);
        consume(piece.size);
        advance();
    }
    m_region = region;
    m_offset = offset;
    m_moved = moved;
    m_snapshot = std::move(bytes);
    m_snapshotRead = 0;
    m_snapshotTaken = true;
}

uint32_t CalXferStream::readBlock(SmallBuffer& out, uint32_t n, uint8_t fill) {
    std::vector<uint8_t> bytes(n, fill);
    uint32_t got = 0;
    EcuDataRef piece;
    if (m_snapshotTaken) {
        // The copy starts where the stream stood when it was taken.
        while (got < n && nextPiece(piece)) {
            const uint32_t k = std::min(piece.size, n - got);
            const std::size_t available = m_snapshot.size() - std::min(m_snapshotRead, m_snapshot.size());
            std::copy_n(m_snapshot.begin() + std::ptrdiff_t(m_snapshot.size() - available),
                        std::min<std::size_t>(k, available), bytes.begin() + got);
            m_snapshotRead += k;
            got += k;
            consume(k);
            advance();
        }
        out.assign(bytes.data(), n);
        return got;
    }
    while (got < n && nextPiece(piece)) {
        const uint32_t k = std::min(piece.size, n - got);
        m_calibration->rawData(EcuDataRef{piece.address, k, piece.extension}, bytes.data() + got, nullptr);
        got += k;
        consume(k);
        advance();
    }
    out.assign(bytes.data(), n);
    return got;
}

void CalXferStream::readAll(SmallBuffer& out, uint32_t n) {
    std::vector<uint8_t> bytes(n);
    const uint32_t got = readBlock(out, n, 0);
    std::copy_n(out.data(), got, bytes.begin());
    out.assign(bytes.data(), got);
}

void CalXferStream::writeBlock(const uint8_t* bytes, uint32_t n) {
    uint32_t done = 0;
    EcuDataRef piece;
    // Bytes past the last region (the fill of a final block) are not ours.
    while (done < n && nextPiece(piece)) {
        const uint32_t k = std::min(piece.size, n - done);
        m_calibration->storeEcuData(EcuDataRef{piece.address, k, piece.extension}, bytes + done, kStateKeep, 0);
        done += k;
        consume(k);
        advance();
    }
}

}  // namespace vorncom::comms
