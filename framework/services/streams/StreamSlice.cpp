#include "framework/services/streams/StreamSlice.h"

#include "framework/core/Translator.h"

namespace vorn {

bool TStreamSlice::seek(int64_t offset, int origin) {
    // Computed in unsigned arithmetic, so a wrapped target simply falls
    // outside [start, end].
    uint64_t target;
    switch (origin) {
    case FromStart:
    case FromCurrent: target = m_start + static_cast<uint64_t>(offset); break;
    case FromEnd: target = m_end - static_cast<uint64_t>(offset); break;
    default: target = static_cast<uint64_t>(offset); break;
    }
    if (target < m_start || target > m_end || target > static_cast<uint64_t>(INT64_MAX))
        return false;
    return m_inner->seek(static_cast<int64_t>(target), FromStart);
}

void TStreamSlice::read(void* buffer, uint32_t count) {
    // Checked against the inner position itself, so a read never leaves the
    // window even when the inner stream was moved outside it.
    const uint64_t inner = m_inner->position();
    if (inner < m_start || inner > m_end || m_end - inner < count)
        throw EReadError(tr("Failed to read from stream: End of stream"), stream_error::HandleEof);
    m_inner->read(buffer, count);
}

void TStreamSlice::write(const void* buffer, uint32_t count) { m_inner->write(buffer, count); }

uint64_t TStreamSlice::size() const { return m_end >= m_start ? m_end - m_start : 0; }

uint64_t TStreamSlice::position() const {
    const uint64_t inner = m_inner->position();
    return inner >= m_start ? inner - m_start : 0;
}

}  // namespace vorn
