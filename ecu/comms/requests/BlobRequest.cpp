#include "ecu/comms/requests/BlobRequest.h"

#include "ecu/protocol/ProtocolFrames.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cstdio>

namespace vorncom::comms {

namespace {

std::string blobHexText(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", unsigned(value));
    return text;
}

uint32_t blobFramePower(uint32_t n) {
    uint32_t p = 1;
    while (p <= n / 2) p *= 2;
    return p;
}

}  // namespace

BlobRequest::BlobRequest(RequestEngine* engine, uint64_t id, const Vyn::Blob& blob, Direction direction,
                         std::shared_ptr<std::vector<uint8_t>> buffer, ChunkSource chunk)
    : VornCommsRequest(engine, id),
      m_direction(direction),
      m_name(blob.name),
      m_channel(uint32_t(blob.index)),
      m_size(uint32_t(std::max(blob.size, 0))),
      m_buffer(buffer ? std::move(buffer) : std::make_shared<std::vector<uint8_t>>()),
      m_chunkSource(std::move(chunk)) {
    if (m_direction == kWrite) m_total = uint32_t(m_buffer->size());
    if (m_direction == kRead) m_buffer->clear();
    m_chunk = m_chunkSource ? m_chunkSource(m_direction) : 0;
    // The comms thread may ask for the first frame before the GUI side
    // serves the request, so what dooms the transfer is settled here.
    if (m_direction == kWrite && uint64_t(m_size) < uint64_t(m_total.load()) + 4) {
        m_refusal = "Attempting to write more data than will fit into the blob.";
        m_refusalCode = kAborted;
    } else if (m_chunk == 0) {
        // Without a frame size nothing can move; an empty end frame would
        // pass for a completed transfer.
        m_refusal = m_direction == kRead ? "Blob read size (BLOB_RW_SIZE) is not defined for this ECU"
                                         : "Blob write size (BLOB_RW_SIZE) is not defined for this ECU";
        m_refusalCode = ecu_error::kOperationNotSupported;
    }
    if (m_refusal) m_active = 0;
}

bool BlobRequest::nextOperation(Operation&) {
    if (isComplete()) return false;
    if (m_refusal) {
        reportMessage(vorn::tr(m_refusal), MsgError);
        finish(m_refusalCode);
        return false;
    }
    // A read whose length header claims more than the blob holds.
    if (m_active.load() && uint64_t(m_size) < uint64_t(m_total.load()) + 4) {
        reportMessage(vorn::tr("Attempting to write more data than will fit into the blob."), MsgError);
        m_active = 0;
        if (!m_busy.load()) finish(kAborted);
        return false;
    }
    // A transfer the comms thread ended without a frame to report ends here.
    if (!m_active.load() && !m_busy.load()) end(m_lastError.load());
    return false;
}

bool BlobRequest::nextThreadOperation(Operation& op) {
    if (m_busy.load() || !m_active.load()) return false;
    uint32_t offset, remaining;
    const bool header = m_headerDone < 4;
    if (header) {
        offset = m_headerDone;
        remaining = 4 - m_headerDone;
        if (m_direction == kWrite) m_headerValue = m_total.load() + 4;
    } else {
        offset = m_position + 4;
        if (m_direction == kRead)
            remaining = offset < m_headerValue ? m_headerValue - offset : 0;
        else
            remaining = m_total.load() - m_position;
    }
    uint32_t n = std::min(remaining, m_chunk);
    CommsMessage msg;
    msg.payload = std::make_unique<UnsignedPayload>(m_channel);
    if (n == 0 || m_cancelled.load()) {
        if (m_direction == kRead) {
            m_active = 0;
            return false;
        }
        msg.type = frames::kBlobEnd;
        msg.dataRef = EcuDataRef{offset, n, 0};
    } else {
        n = blobFramePower(n);
        msg.dataRef = EcuDataRef{offset, n, 0};
        if (m_direction == kRead) {
            msg.type = frames::kBlobRead;
        } else {
            msg.type = frames::kBlobWrite;
            std::vector<uint8_t> bytes(n);
            if (header) {
                for (uint32_t i = 0; i < n; ++i) bytes[i] = uint8_t(m_headerValue >> (8 * (m_headerDone + i)));
            } else {
                const std::size_t available = m_buffer->size() > m_position ? m_buffer->size() - m_position : 0;
                if (available < n) {
                    op.error = 26;  // File read
                    m_lastError = 26;
                    m_cancelled = 1;
                    m_active = 0;
                    return false;
                }
                std::copy_n(m_buffer->begin() + std::ptrdiff_t(m_position), n, bytes.begin());
            }
            msg.data.assign(bytes.data(), n);
        }
    }
    op.message = std::move(msg);
    op.timeout = 2000;
    op.needsCommsOk = true;
    m_busy = true;
    return true;
}

void BlobRequest::threadNotify(Operation& op, bool& keep, bool&) {
    if (!m_active.load() || !m_busy.load()) return;
    if (op.error != 0) {
        keep = true;  // the same frame again
        return;
    }
    keep = false;
    const bool header = m_headerDone < 4;
    if (m_direction == kRead) {
        if (header) {
            const uint32_t n = std::min<uint32_t>(4 - m_headerDone, op.reply.size());
            for (uint32_t i = 0; i < n; ++i) m_headerValue |= uint32_t(op.reply.data()[i]) << (8 * (m_headerDone + i));
            m_headerDone += n;
            if (m_headerDone >= 4) {
                if (m_headerValue == 0xFFFFFFFFu) m_headerValue = 0;
                m_total = m_headerValue;
                if (m_headerValue <= 4) m_active = 0;  // nothing follows
            }
        } else {
            m_buffer->insert(m_buffer->end(), op.reply.data(), op.reply.data() + op.reply.size());
            m_position += op.reply.size();
            if (m_position + 4 >= m_headerValue) m_active = 0;
        }
    } else if (op.message.type == frames::kBlobEnd) {
        m_active = 0;
    } else if (header) {
        m_headerDone += op.message.dataRef.size;
    } else {
        m_position += op.message.dataRef.size;
    }
    m_busy = false;
}

void BlobRequest::onReply(Operation& op, bool& retry) {
    retry = false;
    if (isComplete()) return;
    if (!m_active.load()) {
        end(op.error);
        return;
    }
    if (op.error != 0) {
        const char* text = m_direction == kRead ? "Error reading blob at address %0." : "Error writing blob at address %0.";
        reportMessage(vorn::tr(text).arg(blobHexText(op.message.dataRef.address)), MsgError);
        return;
    }
    const uint32_t total = m_total.load();
    if (total != 0) {
        const double done = double(op.message.dataRef.address) + op.message.dataRef.size;
        const double all = double(total) + 4;
        char a[32], b[32];
        std::snprintf(a, sizeof a, "%.2f", done / 1024);
        std::snprintf(b, sizeof b, "%.2f", all / 1024);
        reportMessage(vorn::tr("%1 of %2 KiB").arg(std::string(a)).arg(std::string(b)), MsgStatus);
        reportProgress(done / all);
    }
}

void BlobRequest::connectionEnded(EcuError code) {
    if (isComplete()) return;
    m_active = 0;
    finish(code);
}

void BlobRequest::end(EcuError lastError) {
    if (isComplete()) return;
    if (m_cancelled.load())
        finish(lastError != 0 ? lastError : kAborted);
    else if (lastError != 0)
        finish(lastError);
    else if (m_direction == kRead && m_total.load() == 0) {
        reportMessage(vorn::tr("Nothing to download"), MsgInformation);
        finish(12);
    } else {
        finish(0);
    }
}

void BlobRequest::finish(EcuError error) {
    if (isComplete()) return;
    const bool read = m_direction == kRead;
    if (error == 0)
        reportMessage(vorn::tr(read ? "Blob read completed." : "Blob write completed."), MsgInformation);
    else if (error & kAborted)
        reportMessage(vorn::tr(read ? "Blob read aborted." : "Blob write aborted."), MsgInformation);
    else
        reportMessage(vorn::tr(read ? "Blob read failed with code 0x%1." : "Blob write failed with code 0x%1.")
                          .arg(blobHexText(error)),
                      MsgError);
    complete(error);
}

}  // namespace vorncom::comms
