#pragma once
// Reads data that the ECU's logger stored in flash pages with 3 check bytes
// per 256 data bytes after each page's data: single flipped data bits are
// corrected, what was found is reported, and the caller gets only the data.
// A damaged first page is fatal; later damaged pages are delivered as they
// are, with a message.
//
// Pages are fetched from the source several at a time (about 256 KiB per
// read, never past the raw size), so a long log costs a few hundred reads
// rather than one per page; the source's position may then lie past the
// last page handed out.

#include "framework/core/Stream.h"
#include "framework/core/String.h"

#include <cstdint>
#include <vector>

namespace vorn {

// Receives the stream's progress and error texts.
class ECCStreamMessage {
public:
    virtual ~ECCStreamMessage() = default;
    virtual void message(const String& text) = 0;
};

class ECCStream {
public:
    struct Layout {
        uint32_t pageDataSize = 0;  // a multiple of 256
        uint32_t eccSize = 0;       // 3 per 256 data bytes; 0 disables checking
        uint64_t rawSize = 0;       // bytes of the source to use; 0: all of it
    };

    // Reads source from its position; both source and messages (may be null)
    // outlive the stream. std::invalid_argument for a page without data, or
    // with checking a page that is not whole blocks or has fewer than 3
    // check bytes per block.
    ECCStream(TStream& source, const Layout& layout, ECCStreamMessage* messages);

    // Whole pages of the raw size times the page data size.
    uint64_t dataSize() const;
    // Copies length data bytes, loading pages as needed; false when a page
    // cannot be loaded (see lastError).
    bool read(void* destination, uint32_t length);
    const String& lastError() const { return m_lastError; }

private:
    bool loadPage();
    bool fetchPages();
    void report(const String& text);

    TStream& m_source;
    Layout m_layout;
    ECCStreamMessage* m_messages;
    // Raw pages read ahead, back to back; m_page points at the current one.
    std::vector<uint8_t> m_pages;
    uint8_t* m_page = nullptr;
    std::size_t m_pageBytes = 0;
    std::size_t m_fetched = 0;  // pages in m_pages
    std::size_t m_next = 0;     // the next of them to check
    // After a short read the pages are fetched one by one, so a source
    // that fails does so at the page it always failed at.
    bool m_singlePages = false;
    uint32_t m_position;
    uint32_t m_pageNumber = 0;
    String m_lastError;
    bool m_failed = false;  // a fatal page: every later read fails too
};

}  // namespace vorn
