#include "ecu/comms/ports/ECCStream.h"

#include "framework/core/StreamErrors.h"
#include "framework/core/Translator.h"
#include "framework/services/crypto/PageCheckCode.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vorn {

namespace {

// What one read of the source fetches at most.
constexpr std::size_t kReadAheadBytes = std::size_t(256) * 1024;

}  // namespace

ECCStream::ECCStream(TStream& source, const Layout& layout, ECCStreamMessage* messages)
    : m_source(source), m_layout(layout), m_messages(messages), m_position(layout.pageDataSize) {
    if (layout.pageDataSize == 0) throw std::invalid_argument("ECCStream: pages without data");
    if (layout.eccSize != 0) {
        const uint64_t blocks = layout.pageDataSize / kPageCheckBlockSize;
        if (layout.pageDataSize % kPageCheckBlockSize != 0 || layout.eccSize < blocks * kPageCheckBytes)
            throw std::invalid_argument("ECCStream: pages are not whole checked blocks");
    }
    m_pageBytes = std::size_t(layout.pageDataSize) + layout.eccSize;
}

uint64_t ECCStream::dataSize() const {
    const uint64_t raw = m_layout.rawSize != 0 ? m_layout.rawSize : m_source.size();
    return raw / m_pageBytes * m_layout.pageDataSize;
}

bool ECCStream::fetchPages() {
    const uint64_t left = dataSize() / m_layout.pageDataSize - m_pageNumber;
    const std::size_t wanted =
        m_singlePages ? 1 : std::size_t(std::min<uint64_t>(left, std::max<std::size_t>(1, kReadAheadBytes / m_pageBytes)));
    if (m_pages.size() < wanted * m_pageBytes) m_pages.resize(wanted * m_pageBytes);
    m_fetched = 0;
    m_next = 0;
    const uint64_t start = m_source.position();
    try {
        m_source.read(m_pages.data(), uint32_t(wanted * m_pageBytes));
    } catch (const EStreamError& e) {
        // Fewer bytes than the pages ahead: go back and take them one at a
        // time, so the good ones are delivered and the error is the bad one's.
        if (wanted == 1 || !m_source.seek(int64_t(start), TStream::FromStart)) {
            m_lastError = e.message();
            return false;
        }
        m_singlePages = true;
        return fetchPages();
    }
    m_fetched = wanted;
    return true;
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
    if (m_next == m_fetched && !fetchPages()) return false;
    m_page = m_pages.data() + m_next * m_pageBytes;
    ++m_next;
    if (m_layout.eccSize != 0) {
        const int result = checkBlocks(m_layout.pageDataSize, m_page, m_page + m_layout.pageDataSize);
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
        std::memcpy(out, m_page + m_position, n);
        out += n;
        m_position += n;
        length -= n;
    }
    return true;
}

}  // namespace vorn
