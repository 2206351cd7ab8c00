/*
 * Adapts MetaClipboardData to the toolkit's data object protocol: the toolkit asks for the
 * formats, then for the size of one, then for its bytes, and hands what it reads to SetData().
 */
#include "app/gui/tables/MetaClipboardDataObject.h"

#include <cstring>
#include <string>

MetaClipboardDataObject::MetaClipboardDataObject() = default;

MetaClipboardDataObject::MetaClipboardDataObject(const MetaClipboardData& data) : m_data(data) {}

wxDataFormat MetaClipboardDataObject::privateFormat() {
    // Registered once, by name, for the process.
    static const wxDataFormat format{wxString(MetaClipboardData::kFormatName)};
    return format;
}

bool MetaClipboardDataObject::isText(const wxDataFormat& format) {
    return format == wxDataFormat(wxDF_TEXT) || format == wxDataFormat(wxDF_UNICODETEXT);
}

wxDataFormat MetaClipboardDataObject::GetPreferredFormat(Direction) const { return privateFormat(); }

// Must equal the number of entries GetAllFormats() writes, since the caller sizes its array by
// this count.
size_t MetaClipboardDataObject::GetFormatCount(Direction) const { return 3; }

void MetaClipboardDataObject::GetAllFormats(wxDataFormat* formats, Direction) const {
    formats[0] = privateFormat();
    formats[1] = wxDataFormat(wxDF_TEXT);
    formats[2] = wxDataFormat(wxDF_UNICODETEXT);
}

// Has to return just what GetDataHere() copies for the same format, because the caller allocates
// the buffer from it. No closing NUL is counted or copied: the text 12 takes 2 bytes.
size_t MetaClipboardDataObject::GetDataSize(const wxDataFormat& format) const {
    if (format == privateFormat()) return m_data.bytes().size();
    if (isText(format)) return m_data.textUtf8().size();
    return 0;
}

bool MetaClipboardDataObject::GetDataHere(const wxDataFormat& format, void* buffer) const {
    if (!buffer) return false;
    if (format == privateFormat()) {
        const std::string& bytes = m_data.bytes();
        std::memcpy(buffer, bytes.data(), bytes.size());
        return true;
    }
    if (isText(format)) {
        const std::string text = m_data.textUtf8();
        std::memcpy(buffer, text.data(), text.size());
        return true;
    }
    return false;
}

bool MetaClipboardDataObject::SetData(const wxDataFormat& format, size_t length, const void* buffer) {
    if (format == privateFormat()) {
        // Cleared first, so that a message from an earlier refusal does not survive a good read.
        m_readError.clear();
        return m_data.setBytes(buffer, length, &m_readError) == MetaClipboardData::ReadResult::Read;
    }
    if (!isText(format)) return false;
    // A null buffer counts as empty text whatever the length says. The loop below drops every NUL
    // at the end, not just one, so the text 12 followed by two NULs becomes 12.
    std::string utf8(static_cast<const char*>(buffer), buffer ? length : 0);
    while (!utf8.empty() && utf8.back() == '\0') utf8.pop_back();
    m_data.setText(vorn::String(wxString::FromUTF8(utf8.data(), utf8.size())));
    return true;
}
