#include "ecu/comms/ports/ECCStream.h"

#include "framework/core/StreamErrors.h"
#include "framework/core/Translator.h"
#include "framework/services/crypto/PageCheckCode.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vorn {

ECCStream::ECCStream(TStream& source, const Layout& layout, ECCStreamMessage* messages)
    : m_source(source), m_layout(layout), m_messages(messages), m_position(layout.pageDataSize) {
    if (layout.pageDataSize == 0) throw std::invalid_argument("ECCStream: pages without data");
    if (layout.eccSize != 0) {
        const uint64_t blocks = layout.pageDataSize / kPageCheckBlockSize;
        if (layout.pageDataSize % kPageCheckBlockSize != 0 || layout.eccSize < blocks * kPageCheckBytes)
            throw std::invalid_argument("ECCStream: pages are not whole checked blocks");
    }
    m_page.resize(std::size_t(layout.pageDataSize) + layout.eccSize);
}

uint64_t ECCStream::dataSize() const {
    const uint64_t raw = m_layout.rawSize != 0 ? m_layout.rawSize : m_source.size();
    return raw / m_page.size() * m_layout.pageDataSize;
}

void ECCStream::report(const String& text) {
    if (m_messages) m_messages->message(text);
}

bool ECCStream::loadPage() {
    if (m_failed) return false;
    if (m_pageNumber >= dataSize() / m_layout.pageDataSize) {
        m_lastError = tr("Failed to read from stream: End of stream");
        return false;
    }
    try {
        m_source.read(m_page.data(), uint32_t(m_page.size()));
    } catch (const EStreamError& e) {
        m_lastError = e.message();
        return false;
    }
    if (m_layout.eccSize != 0) {
        const int result = checkBlocks(m_layout.pageDataSize, m_page.data(), m_page.data() + m_layout.pageDataSize);
        if (result == PageCheckCorrected) {
            report(tr("Page %0: recovered single bit corruption.").arg(m_pageNumber));
        } else if (result >= PageCheckCodeDamaged) {
            if (m_pageNumber == 0) {
                m_lastError = tr("Page 0 corrupted.");
                m_failed = true;
                report(m_lastError);
                return false;
            }
            report(tr("Page %0: multiple bits corrupted, continuing.").arg(m_pageNumber));
        }
    }
    // Only a page that loaded is read from; a fatal page 0 stays unread.
    m_position = 0;
    ++m_pageNumber;
    return true;
}

bool ECCStream::read(void* destination, uint32_t length) {
    auto* out = static_cast<uint8_t*>(destination);
    while (length > 0) {
        if (m_position >= m_layout.pageDataSize && !loadPage()) return false;
        const uint32_t n = std::min(length, m_layout.pageDataSize - m_position);
        std::memcpy(out, m_page.data() + m_position, n);
        out += n;
        m_position += n;
        length -= n;
    }
    return true;
}

}  // namespace vorn
