#include "ecu/comms/engine/WriteCache.h"

#include "ecu/comms/requests/RwRequest.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vorncom::comms {

namespace {

uint64_t endOf(const WriteCache::BlockList::value_type& block) {
    return block.first + block.second.size();
}

// Appends what of next lies beyond block's end; the caller removes next.
void absorb(WriteCache::BlockList::value_type& block, const WriteCache::BlockList::value_type& next) {
    const uint64_t end = endOf(block);
    const uint64_t nextEnd = endOf(next);
    if (nextEnd <= end) return;
    const std::size_t skip = std::size_t(end - next.first);
    block.second.insert(block.second.end(), next.second.begin() + std::ptrdiff_t(skip), next.second.end());
}

}  // namespace

WriteCache::WriteCache(RequestEngine* engine, ComokRequest* comok, ProtocolSource protocol,
                       OperationErrorSink operationError)
    : VornCommsRequest(engine, 0),
      m_comok(comok),
      m_protocol(std::move(protocol)),
      m_operationError(std::move(operationError)) {}

void WriteCache::write(const EcuDataRef& ref, const uint8_t* bytes) {
    if (ref.size == 0) return;
    BlockList& target = m_later.empty() ? m_current : m_later.back();
    const uint64_t key = keyOf(ref);

    auto it = target.upper_bound(key);
    if (it != target.begin() && endOf(*std::prev(it)) > key)
        it = std::prev(it);
    else
        it = target.emplace_hint(it, key, std::vector<uint8_t>());

    std::vector<uint8_t>& data = it->second;
    const std::size_t offset = std::size_t(key - it->first);
    if (offset + ref.size > data.size()) data.resize(offset + ref.size);
    std::memcpy(data.data() + offset, bytes, ref.size);

    // Keys of different extensions lie 2^48 apart, so ends reached by 32-bit
    // addresses never touch a block of another extension.
    for (auto next = std::next(it); next != target.end() && endOf(*it) >= next->first; next = std::next(it)) {
        absorb(*it, *next);
        target.erase(next);
    }
    if (it != target.begin()) {
        auto prev = std::prev(it);
        if (endOf(*prev) >= it->first) {
            absorb(*prev, *it);
            target.erase(it);
        }
    }

    m_pendingBytes = totalBytes();
    m_confirmedBytes = 0;
    if (!m_enabled) flush();
}

void WriteCache::flush() {
    if (m_current.empty() && m_inFlight.empty()) return;
    if (m_later.empty() || !m_later.back().empty()) m_later.emplace_back();
}

bool WriteCache::isPending(const EcuDataRef& ref) const {
    const uint64_t start = keyOf(ref);
    const uint64_t end = start + ref.size;
    auto hit = [&](const BlockList& list) {
        return std::any_of(list.begin(), list.end(),
                           [&](const auto& block) { return start <= endOf(block) && end > block.first; });
    };
    if (hit(m_inFlight) || hit(m_current)) return true;
    return std::any_of(m_later.begin(), m_later.end(), hit);
}

bool WriteCache::nextOperation(Operation& op) {
    if (m_current.empty()) return false;
    // The first stretch, in key order, that no piece in flight covers.
    BlockList::iterator block;
    uint64_t start = 0, stop = 0;
    bool found = false;
    for (block = m_current.begin(); block != m_current.end() && !found; ++block) {
        uint64_t pos = block->first;
        const uint64_t end = endOf(*block);
        auto f = m_inFlight.upper_bound(pos);
        if (f != m_inFlight.begin() && endOf(*std::prev(f)) > pos) f = std::prev(f);
        for (; f != m_inFlight.end() && f->first < end && pos < end; ++f) {
            if (f->first > pos) break;
            pos = std::max(pos, endOf(*f));
        }
        if (pos >= end) continue;
        start = pos;
        stop = (f != m_inFlight.end() && f->first < end) ? f->first : end;
        found = true;
        break;
    }
    if (!found) return false;

    CommsMessage msg;
    msg.type = message_type::kWrite;
    msg.dataRef = EcuDataRef{uint32_t(start), uint32_t(stop - start), uint16_t(start >> 48)};
    const ConnectionProtocol cp = m_protocol ? m_protocol() : ConnectionProtocol::fromCode(0);
    if (cp.protocol) cp.protocol->fitSize(cp, msg);
    if (msg.dataRef.size == 0 || msg.dataRef.size > stop - start) msg.dataRef.size = uint32_t(stop - start);
    const uint32_t n = msg.dataRef.size;
    const std::size_t offset = std::size_t(start - block->first);
    std::vector<uint8_t>& data = block->second;
    msg.data.assign(data.data() + offset, n);

    // Cut the piece out of its block: the front stays under the block's
    // key, the back becomes a block of its own.
    std::vector<uint8_t> piece(data.begin() + std::ptrdiff_t(offset), data.begin() + std::ptrdiff_t(offset + n));
    if (offset + n < data.size())
        m_current.emplace(start + n, std::vector<uint8_t>(data.begin() + std::ptrdiff_t(offset + n), data.end()));
    if (offset == 0) {
        m_current.erase(block);
    } else {
        data.resize(offset);
    }
    m_inFlight.emplace(start, std::move(piece));

    op.message = std::move(msg);
    op.needsCommsOk = true;
    op.offset = 0;
    return true;
}

void WriteCache::onReply(Operation& op, bool& retry) {
    retry = false;
    const uint64_t key = keyOf(op.message.dataRef);
    auto piece = m_inFlight.find(key);
    if (op.error != 0) {
        // Nothing sends again once the link is gone: give the piece up now.
        if (op.retryCount <= kMaxRetries && op.error != ecu_error::kDisconnected) {
            retry = true;
        } else {
            if (piece != m_inFlight.end()) m_inFlight.erase(piece);
            advance();
            op.error = kWriteGivenUp;
        }
    } else {
        const ConnectionProtocol cp = m_protocol ? m_protocol() : ConnectionProtocol::fromCode(0);
        m_scratch.clear();
        if (cp.protocol) cp.protocol->parseFrame(cp, ByteSpan(op.rawReply.data(), op.rawReply.size()), nullptr, &m_scratch);
        std::swap(op.rawReply, m_scratch);
        m_confirmedBytes += op.message.dataRef.size;
        m_progress = m_pendingBytes ? double(m_confirmedBytes) / double(m_pendingBytes) : 1.0;
        const EcuDataRef ref{op.message.dataRef.address, op.rawReply.size(), op.message.dataRef.extension};
        written(ref, op.rawReply.size() ? op.rawReply.data() : nullptr);
        piece = m_inFlight.find(key);  // a slot may have written meanwhile
        if (piece != m_inFlight.end()) m_inFlight.erase(piece);
        advance();
    }
    if (op.error != 0) {
        if (!retry) reportGivenUp(op);
        if (m_comok) m_comok->forceRecheck();
    }
}

void WriteCache::reportGivenUp(Operation& op) {
    op.error = kWriteGivenUp;
    char address[16];
    std::snprintf(address, sizeof address, "%08X", unsigned(op.message.dataRef.address));
    reportMessage(vorn::tr("Write failed to address 0x%0, size %1")
                      .arg(address)
                      .arg(vorn::String::number(op.message.dataRef.size)),
                  MsgError);
    if (m_operationError) m_operationError(op);
}

void WriteCache::connectionEnded() {
    // Taken out first: a report's receiver may write again.
    std::vector<BlockList> stranded;
    stranded.push_back(std::exchange(m_inFlight, {}));
    stranded.push_back(std::exchange(m_current, {}));
    for (BlockList& later : m_later) stranded.push_back(std::move(later));
    m_later.clear();
    m_pendingBytes = 0;
    m_confirmedBytes = 0;
    m_progress = 1.0;
    for (const BlockList& list : stranded)
        for (const auto& [key, bytes] : list) {
            Operation op;
            op.owner = this;
            op.message.type = message_type::kWrite;
            op.message.dataRef = EcuDataRef{uint32_t(key), uint32_t(bytes.size()), uint16_t(key >> 48)};
            op.message.data.assign(bytes.data(), bytes.size());
            reportGivenUp(op);
        }
}

void WriteCache::advance() {
    while (m_inFlight.empty() && m_current.empty() && !m_later.empty()) {
        m_current = std::move(m_later.front());
        m_later.pop_front();
    }
}

uint32_t WriteCache::totalBytes() const {
    uint64_t total = 0;
    auto add = [&](const BlockList& list) {
        for (const auto& b : list) total += b.second.size();
    };
    add(m_inFlight);
    add(m_current);
    for (const BlockList& g : m_later) add(g);
    return uint32_t(total);
}

}  // namespace vorncom::comms
