/*
 * Loads source texts, keeps them in memory and turns pointers into them back into file, line and
 * column. SourceFiles owns the list and finds the text a pointer belongs to; SourceFile then works
 * out the position from an index of line starts, built when a location is first asked for. Lookups
 * by name or by pointer search the list in the order the files were added.
 */
#include "framework/services/parsers/SourceFiles.h"

#include "framework/core/SourceText.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vorn::parsers {

namespace {

// Offsets and lengths are 32 bits wide; larger values stay at the maximum instead of wrapping
// round.
uint32_t clamp32(std::size_t n) { return static_cast<uint32_t>(std::min<std::size_t>(n, UINT32_MAX)); }

}  // namespace

SourceFile::SourceFile(std::string name, std::string content)
    : m_name(std::move(name)), m_storage(std::move(content)) {
    // These point into m_storage, so they hold only while this object stays in place and its text
    // is unchanged. SourceFiles::add creates it behind a shared_ptr, so growth of the list does
    // not move it.
    m_begin = m_storage.data();
    m_end = m_begin + m_storage.size();
}

// Refers to the caller's bytes without copying them, so they must outlive this object. A null
// begin gives an empty range whatever end is.
SourceFile::SourceFile(std::string name, const char* begin, const char* end)
    : m_name(std::move(name)), m_begin(begin), m_end(begin ? end : begin) {}

void SourceFile::buildLineIndex() const {
    // The first line starts at 0 even in an empty text. This entry also marks the index as built.
    m_lineStarts.push_back(0);
    for (const char* p = m_begin; p < m_end; ++p) {
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(m_end - p)));
        if (!p) break;
        m_lineStarts.push_back(clamp32(static_cast<std::size_t>(p + 1 - m_begin)));
    }
}

SourceLocation SourceFile::location(const char* position) const {
    SourceLocation location;
    if (!position || !m_begin || position < m_begin || position > m_end) return location;
    if (m_lineStarts.empty()) buildLineIndex();
    const uint32_t offset = clamp32(static_cast<std::size_t>(position - m_begin));
    const auto after = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
    const auto line = after - 1;  // the first start is 0, so there is one
    location.name = m_name;
    location.line = static_cast<uint32_t>(line - m_lineStarts.begin()) + 1;
    location.column = offset - *line + 1;
    location.offset = offset;
    return location;
}

// The length is cut at the end of the text, and stays unset when last is not behind first.
SourceLocation SourceFile::location(const char* first, const char* last) const {
    SourceLocation location = this->location(first);
    if (location.hasPosition() && last > first)
        location.length = clamp32(static_cast<std::size_t>(std::min(last, m_end) - first));
    return location;
}

std::shared_ptr<SourceFile> SourceFiles::add(std::string content, std::string name) {
    m_files.push_back(std::make_shared<SourceFile>(std::move(name), std::move(content)));
    return m_files.back();
}

SourceFiles::Opened SourceFiles::open(const std::string& name) {
    // A name already in the list is answered from memory, so a text given to add under that name
    // takes the place of a file on disk.
    if (std::shared_ptr<SourceFile> file = findByName(name)) return {std::move(file), kNoError};
    // Only regular files: a device or a pipe could be read without end. The
    // name is UTF-8, the form this platform's file names take.
    std::error_code error;
    // With the error_code overload a missing or unreachable file gives false instead of an
    // exception.
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(name), error)) return {nullptr, kFailedToOpenFile};
    std::ifstream stream(std::filesystem::u8path(name), std::ios::in | std::ios::binary);
    if (!stream.is_open()) return {nullptr, kFailedToOpenFile};
    return load(stream, name);
}

SourceFiles::Opened SourceFiles::load(std::istream& stream, const std::string& name) {
    SourceDecoder decoder(stream);
    const std::vector<char>& bytes = decoder.readAllUtf8();
    // Checked before add, so a text whose reading failed never enters the list.
    if (stream.fail()) return {nullptr, kFailedToReadFile};
    return {add(std::string(bytes.begin(), bytes.end()), name), kNoError};
}

std::shared_ptr<SourceFile> SourceFiles::findByName(std::string_view name) const {
    for (const std::shared_ptr<SourceFile>& file : m_files)
        if (file->name() == name) return file;
    return nullptr;
}

std::shared_ptr<SourceFile> SourceFiles::findContaining(const char* position) const {
    for (const std::shared_ptr<SourceFile>& file : m_files)
        if (file->holds(position)) return file;
    return nullptr;
}

SourceLocation SourceFiles::location(const char* position) const {
    // A text that holds the position goes before one that merely ends there, since one text's end
    // can be the address where another begins.
    if (std::shared_ptr<SourceFile> file = findContaining(position)) return file->location(position);
    // The end of a text, where readers report what they miss at the end.
    for (const std::shared_ptr<SourceFile>& file : m_files)
        if (position && position == file->end() && file->size() > 0) return file->location(position);
    return SourceLocation();
}

SourceLocation SourceFiles::location(const char* first, const char* last) const {
    SourceLocation location = this->location(first);
    if (location.hasPosition() && last > first)
        location.length = clamp32(static_cast<std::size_t>(last - first));
    return location;
}

}  // namespace vorn::parsers
