#include "framework/gui/controls/NameListClipboardData.h"

#include "framework/core/Archive.h"
#include "framework/core/TextConversion.h"
#include "framework/platform/CodePage.h"

#include <cstring>
#include <cwctype>
#include <sstream>

namespace vorn::gui::wx {

namespace {

// The flag words of the binary archive: bit 0 reads, bit 1 writes, bit 3
// leaves out the byte-order mark.
constexpr uint32_t kWriteBinary = 10;
constexpr uint32_t kReadBinary = 9;

bool isText(const wxDataFormat& format) { return format == wxDF_TEXT || format == wxDF_UNICODETEXT; }

std::wstring decode(uint32_t codePage, const char* bytes, std::size_t length) {
    std::wstring text;
    platform::multiByteToWide(codePage, bytes, length, text);
    return text;
}

// Pasted text: UTF-8 as GTK's text targets carry it. The plain "STRING"
// target of another program may hold Latin-1 instead, which is taken as the
// ANSI code page when the bytes are no UTF-8.
std::wstring decodePasted(const wxDataFormat& format, const char* bytes, std::size_t length) {
    std::wstring text = decode(platform::kCpUtf8, bytes, length);
    if (format == wxDF_TEXT) {
        std::string again;
        platform::wideToMultiByte(platform::kCpUtf8, text.data(), text.size(), again);
        if (again.size() != length || std::memcmp(again.data(), bytes, length) != 0)
            text = decode(platform::kCpWindows1252, bytes, length);
    }
    return text;
}

bool isSeparator(wchar_t c) { return c == L'\t' || c == L'\r' || c == L'\n' || c == L','; }

// Runs between separators become names; white space goes from both ends of
// a name and zero characters from its end.
std::vector<String> splitNames(const std::wstring& text) {
    std::vector<String> names;
    std::size_t i = 0;
    while (i < text.size()) {
        if (isSeparator(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        std::size_t first = i;
        std::size_t last = end;
        while (first < last && std::iswspace(static_cast<wint_t>(text[first]))) ++first;
        while (last > first && (text[last - 1] == L'\0' || std::iswspace(static_cast<wint_t>(text[last - 1])))) --last;
        names.emplace_back(text.substr(first, last - first));
        i = end;
    }
    return names;
}

String joinNames(const std::vector<String>& names) {
    String text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += L"\r\n";
        text += names[i];
    }
    return text;
}

}  // namespace

const wchar_t* const NameListClipboardData::kFormatName = L"VornNameListClipboardDataFormat";

NameListClipboardData::NameListClipboardData() : m_format(wxString(kFormatName)) { buildPayload(); }

NameListClipboardData::NameListClipboardData(const std::vector<String>& names)
    : m_format(wxString(kFormatName)), m_names(names) {
    buildPayload();
    m_text = joinNames(m_names);
}

NameListClipboardData::NameListClipboardData(const std::vector<String>& names, const String& text)
    : m_format(wxString(kFormatName)), m_names(names) {
    buildPayload();
    m_text = text;
}

NameListClipboardData::~NameListClipboardData() = default;

void NameListClipboardData::serialize(Archive& archive) {
    int32_t version = 0;
    Archive::transferValue(archive, version);
    // A later version's list is not ours to read.
    if (archive.isLoading() && version > 0) return;
    Archive::serializeList(archive, m_names);
}

void NameListClipboardData::buildPayload() {
    std::ostringstream out(std::ios::out | std::ios::binary);
    Archive archive(&out, kWriteBinary);
    serialize(archive);
    m_payload = out.str();
}

wxDataFormat NameListClipboardData::GetPreferredFormat(Direction) const { return m_format; }

size_t NameListClipboardData::GetFormatCount(Direction) const { return 3; }

void NameListClipboardData::GetAllFormats(wxDataFormat* formats, Direction) const {
    formats[0] = m_format;
    formats[1] = wxDataFormat(wxDF_TEXT);
    formats[2] = wxDataFormat(wxDF_UNICODETEXT);
}

size_t NameListClipboardData::GetDataSize(const wxDataFormat& format) const {
    if (format == m_format) return m_payload.size();
    if (isText(format)) return toUtf8(m_text).size();
    return 0;
}

bool NameListClipboardData::GetDataHere(const wxDataFormat& format, void* buffer) const {
    if (format == m_format) {
        if (m_payload.empty()) return false;
        std::memcpy(buffer, m_payload.data(), m_payload.size());
        return true;
    }
    if (isText(format)) {
        const std::string bytes = toUtf8(m_text);
        if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
        return true;
    }
    return false;
}

bool NameListClipboardData::SetData(const wxDataFormat& format, size_t length, const void* buffer) {
    const char* bytes = static_cast<const char*>(buffer);
    if (format == m_format) {
        m_payload.assign(bytes, bytes && length ? length : 0);
        try {
            std::istringstream in(m_payload, std::ios::in | std::ios::binary);
            Archive archive(&in, kReadBinary);
            serialize(archive);
        } catch (const ArchiveException&) {
            // Counts or lengths beyond the bytes given: another program's
            // damaged data, of which nothing is taken.
            m_names.clear();
            m_payload.clear();
            m_text = String();
            return false;
        }
        m_text = joinNames(m_names);
        return true;
    }
    if (!isText(format)) return false;
    m_payload.clear();
    std::wstring text = bytes && length ? decodePasted(format, bytes, length) : std::wstring();
    // A terminator that came with the text is not part of it.
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    setText(String(text));
    return true;
}

void NameListClipboardData::setText(const String& text) {
    m_text = text;
    m_names = splitNames(text.ToStdWstring());
}

}  // namespace vorn::gui::wx
