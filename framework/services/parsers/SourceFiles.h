#pragma once
// The source texts of one parse. Each text is held as UTF-8 with a line
// index built on the first location query; positions handed out by the
// readers point into a text's content, so a position names its text.

#include "framework/services/parsers/ErrorRecord.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::parsers {

class SourceFile {
public:
    // A text the file keeps a copy of.
    SourceFile(std::string name, std::string content);
    // The text [begin, end) as it stands: the caller keeps it alive and
    // unchanged for as long as the file is used.
    SourceFile(std::string name, const char* begin, const char* end);
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    const std::string& name() const { return m_name; }
    const char* begin() const { return m_begin; }
    const char* end() const { return m_end; }
    std::size_t size() const { return static_cast<std::size_t>(m_end - m_begin); }
    std::string_view content() const { return std::string_view(m_begin, size()); }
    // begin <= position < end.
    bool holds(const char* position) const { return position && position >= m_begin && position < m_end; }

    // Line from 1 (after each line feed), column from 1 in bytes, offset from
    // the start; the end of the content has a location too. A position
    // outside the content has none (empty name, all numbers 0).
    SourceLocation location(const char* position) const;
    // The location of first, with the length up to last.
    SourceLocation location(const char* first, const char* last) const;

private:
    void buildLineIndex() const;

    std::string m_name;
    std::string m_storage;
    const char* m_begin;
    const char* m_end;
    mutable std::vector<uint32_t> m_lineStarts;  // offsets; built on first use
};

class SourceFiles {
public:
    struct Opened {
        std::shared_ptr<SourceFile> file;
        int32_t code = kNoError;  // 0, 3000 (not opened) or 3001 (not read)
    };

    // Makes a file of the content, appends it and returns it.
    std::shared_ptr<SourceFile> add(std::string content, std::string name);
    // The file added under exactly this name, without reading anything; else
    // the named regular file read through load.
    Opened open(const std::string& name);
    // Reads the stream whole into UTF-8: a byte-order mark selects UTF-32,
    // UTF-16 or UTF-8 and is skipped, without one the bytes are Latin-1.
    // A stream that fails gives 3001 and adds nothing.
    Opened load(std::istream& stream, const std::string& name);

    std::shared_ptr<SourceFile> findByName(std::string_view name) const;
    // The first file whose content holds the position.
    std::shared_ptr<SourceFile> findContaining(const char* position) const;
    // Through the file that holds the position; no location when none does.
    SourceLocation location(const char* position) const;
    SourceLocation location(const char* first, const char* last) const;

    const std::vector<std::shared_ptr<SourceFile>>& files() const { return m_files; }
    std::size_t size() const { return m_files.size(); }

private:
    std::vector<std::shared_ptr<SourceFile>> m_files;
};

}  // namespace vorn::parsers
