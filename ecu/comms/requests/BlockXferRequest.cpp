#include "ecu/comms/requests/BlockXferRequest.h"

#include "ecu/comms/engine/VornComms.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <cstdio>

namespace vorncom::comms {

namespace {

struct KindRow {
    int operation;
    uint16_t kind;
    int stream;  // 0 none, 1 input, 2 output
    const char* start;
};

constexpr KindRow kRows[] = {
    {0, 7, 1, "Sending Firmware (fin)...  Do not disconnect the ECU!"},
    {1, 8, 2, "Receiving Log..."},
    {2, 9, 2, "Receiving Bootloader Code (fin)..."},
    {3, 10, 2, "Receiving Application Code (fin)..."},
    {4, 29, 2, "Receiving Bootloader Code (bin)..."},
    {5, 28, 2, "Receiving Application Code (bin)..."},
    {6, 25, 1, "Programming Firmware (bin)...  Do not disconnect the ECU!"},
    {7, 27, 0, "Erasing Log..."},
    {8, 31, 2, "Receiving Engine History Log..."},
    {9, 32, 1, "Sending Engine History Log..."},
    {10, 36, 1, "Writing File (type %0)..."},
    {11, 35, 2, "Reading File (type %0)..."},
    {12, 37, 0, "Erasing File (type %0)..."},
};

struct EndTexts {
    uint16_t kind;
    const char* completed;
    const char* aborted;
    const char* failed;
    const char* empty;  // code 12, where the kind has its own text
};

constexpr EndTexts kEndTexts[] = {
    {7, "Firmware programming (fin) completed.", "Firmware upload aborted.", "Firmware upload failed with code 0x%1.",
     nullptr},
    {8, "Log download completed.", "Log download aborted.", "Log download failed with code 0x%1.",
     "Nothing to download; the log is empty."},
    {27, "Log erase completed.", "Log erase aborted.", "Log erase failed with code 0x%1.",
     "Nothing to erase; the log is empty."},
    {9, "Bootloader Code (fin) download completed.", "Bootloader Code download aborted.",
     "Bootloader Code download failed with code 0x%1.", nullptr},
    {10, "Application Code (fin) download completed.", "Application Code download aborted.",
     "Application Code download failed with code 0x%1.", nullptr},
    {29, "Bootloader Code (bin) download completed.", "Co-processor Bootloader Code download aborted.",
     "Co-processor Bootloader Code download failed with code 0x%1.", nullptr},
    {28, "Application Code (bin) download completed.", "Receiving Co-processor Application Code download aborted.",
     "Receiving Co-processor Application Code download failed with code 0x%1.", nullptr},
    {25, "Firmware programming (bin) completed.", "Co-processor Firmware upload aborted.",
     "Co-processor Firmware upload failed with code 0x%1.", nullptr},
    {31, "Engine History Log download completed.", "Engine History Log download aborted.",
     "Engine History Log download failed with code 0x%1.", nullptr},
    {32, "Engine History Log programming completed.", "Engine History Log upload aborted.",
     "Engine History Log upload failed with code 0x%1.", nullptr},
    {36, "File programming completed.", "File upload aborted.", "File upload failed with code 0x%0.", nullptr},
    {35, "File download completed.", "File download aborted.", "File download failed with code 0x%0.", nullptr},
    {37, "File erase completed.", "File erase aborted.", "File erase failed with code 0x%0.", nullptr},
};

vorn::String hex8(EcuError code) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", unsigned(code));
    return vorn::String(text);
}

// Kinds the ports here cannot carry: they need a port's own file reader or
// writer.
constexpr EcuError kUnsupportedFileType = 57;

}  // namespace

vorn::String ecuFileTypeName(int fileType) {
    static const char* const kNames[] = {"Logger Setup",
                                         "Log File",
                                         "Firmware (bin)",
                                         "ECU Definition",
                                         "Bootloader",
                                         "Engine History Log",
                                         "Log Stream Setup",
                                         "Enhanced Logger Setup",
                                         "Extension ECU Definition File",
                                         "ECU Identity",
                                         "VLS",
                                         "VLD",
                                         "VLI",
                                         "VLR",
                                         "VLB"};
    if (fileType == -1) return vorn::String();
    if (fileType >= 0 && fileType < int(std::size(kNames))) return vorn::tr(kNames[fileType]);
    return vorn::tr("type %0").arg(fileType);
}

BlockXferRequest::BlockXferRequest(VornComms* engine, uint64_t id, const vorn::String& path, int operation,
                                   uint32_t flags, int fileType)
    : VornCommsRequest(engine, id), m_comms(engine), m_operation(operation), m_path(path), m_fileType(fileType),
      m_flags(flags) {}

BlockXferRequest::BlockXferRequest(VornComms* engine, uint64_t id, const vorn::String& path, uint64_t offset,
                                   uint64_t length, uint32_t flags, int fileType)
    : VornCommsRequest(engine, id), m_comms(engine), m_operation(kReadEcuFile), m_path(path), m_fileType(fileType),
      m_flags(flags), m_offset(offset), m_length(length), m_ranged(true) {}

BlockXferRequest::~BlockXferRequest() = default;

void BlockXferRequest::cancel() {
    m_stopped = true;
    if (m_handler) {
        m_handler->cancel();
        return;
    }
    // Not served yet, or no handler: nothing runs on the ECU, so it ends here.
    VornCommsRequest::cancel();
}

void BlockXferRequest::connectionEnded(EcuError code) {
    if (isComplete()) return;
    m_stopped = true;
    engine()->dropOperations(*this);
    completeTransfer(code);
}

bool BlockXferRequest::start() {
    const KindRow* row = nullptr;
    for (const KindRow& r : kRows)
        if (r.operation == m_operation) row = &r;
    if (!row) {
        m_stopped = true;
        completeTransfer(15);
        return false;
    }
    m_transferKind = row->kind;
    try {
        if (row->stream == 1) m_stream = std::make_unique<FileXferInputStream>(m_path);
        if (row->stream == 2) m_stream = std::make_unique<FileXferOutputStream>(m_path);
    } catch (const vorn::Exception& e) {
        reportMessage(e.message(), CommsMsgLevel(3));
        m_stopped = true;
        completeTransfer(15);
        return false;
    } catch (const std::exception& e) {
        reportMessage(vorn::String(e.what()), CommsMsgLevel(3));
        m_stopped = true;
        completeTransfer(15);
        return false;
    }
    vorn::String startText = vorn::tr(row->start);
    startText.Replace("%0", ecuFileTypeName(m_fileType));
    reportMessage(startText, CommsMsgLevel(0));
    try {
        std::optional<uint64_t> offset, length;
        if (m_ranged) {
            offset = m_offset;
            length = m_length;
        }
        // Block size and check come from the identity block the engine
        // learned when it identified the ECU.
        m_handler = makeBlockXferHandler(m_transferKind, m_flags, m_stream.get(), *m_comms, m_fileType,
                                         m_comms->identityBlock(), offset, length);
    } catch (const vorn::Exception& e) {
        reportMessage(e.message(), CommsMsgLevel(3));
        m_stopped = true;
        completeTransfer(15);
        return false;
    }
    if (!m_handler) {
        // No port here reads or writes ECU files itself: the transfer cannot
        // run, and the session goes on.
        m_stopped = true;
        reportMessage(vorn::tr("Unsupported file type"), CommsMsgLevel(3));
        completeTransfer(kUnsupportedFileType);
        return false;
    }
    m_threadHandler.store(m_handler.get(), std::memory_order_release);
    return true;
}

bool BlockXferRequest::nextOperation(Operation& op) {
    if (m_transferKind == 0) {
        if (m_stopped) return false;
        if (!start()) return false;
    }
    if (!m_handler) return false;
    return m_handler->nextOperation(op, *m_comms, *this);
}

void BlockXferRequest::onReply(Operation& op, bool& retry) {
    retry = false;
    if (m_handler) m_handler->onReply(op, *m_comms, retry, *this);
}

bool BlockXferRequest::hasWork() {
    if (isComplete()) return false;
    return m_handler ? m_handler->hasWork() : !m_stopped;
}

// The thread operations run on the comms thread (hasThreadWork also on the
// GUI side's sweep): they see the handler through the published pointer.

bool BlockXferRequest::nextThreadOperation(Operation& op) {
    BlockXferHandlerBase* h = m_threadHandler.load(std::memory_order_acquire);
    return h ? h->nextThreadOperation(op, *m_comms) : false;
}

void BlockXferRequest::threadNotify(Operation& op, bool& keep, bool& flush) {
    if (BlockXferHandlerBase* h = m_threadHandler.load(std::memory_order_acquire))
        h->threadNotify(op, *m_comms, keep, flush);
}

bool BlockXferRequest::hasThreadWork() {
    BlockXferHandlerBase* h = m_threadHandler.load(std::memory_order_acquire);
    return h ? h->hasThreadWork(*m_comms) : false;
}

bool BlockXferRequest::suspendsPolling() {
    BlockXferHandlerBase* h = m_threadHandler.load(std::memory_order_acquire);
    return h ? h->suspendsPolling(*m_comms) : false;
}

EcuError BlockXferRequest::executeCustom(Operation& op) {
    BlockXferHandlerBase* h = m_threadHandler.load(std::memory_order_acquire);
    return h ? h->executeCustom(op, *m_comms) : ecu_error::kOperationNotSupported;
}

void BlockXferRequest::completeTransfer(EcuError code) {
    if (isComplete()) return;
    if (m_stream) m_stream->finish();
    for (const EndTexts& t : kEndTexts) {
        if (t.kind != m_transferKind) continue;
        vorn::String text;
        if (code == 0)
            text = vorn::tr(t.completed);
        else if (code & ecu_error::kAborted)
            text = vorn::tr(t.aborted);
        else if (code == 12 && t.empty)
            text = vorn::tr(t.empty);
        else {
            text = vorn::tr(t.failed);
            text.Replace("%0", hex8(code));
            text.Replace("%1", hex8(code));
        }
        reportMessage(text, CommsMsgLevel(0));
        break;
    }
    complete(code);
}

}  // namespace vorncom::comms
