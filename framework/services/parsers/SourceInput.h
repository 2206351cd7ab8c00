#pragma once
// What a reader reads from: code points of the texts of one parse, with
// included texts read in place. The bottom cursor reads the first text, each
// cursor above it a text included by the one below, and the top cursor is the
// current input. When an included text ends, the reader sees the marker
// U+0003 once and then the code point at which the include began.

#include "framework/services/parsers/SourceCursor.h"
#include "framework/services/parsers/SourceFiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn::parsers {

class SourceInput {
public:
    static constexpr uint32_t kEndOfInclude = 0x0003;
    // Includes nested deeper than this fail as files that cannot be opened:
    // a text that includes itself would otherwise be read without end.
    static constexpr std::size_t kMaxIncludeDepth = 64;

    // A new, empty set of texts.
    SourceInput();
    // Shares the set; reads its first text when it has one.
    explicit SourceInput(std::shared_ptr<SourceFiles> files);
    SourceInput(const SourceInput&) = delete;
    SourceInput& operator=(const SourceInput&) = delete;

    const std::shared_ptr<SourceFiles>& files() const { return m_files; }

    // Adds the text as "source" and the number of texts already in the set
    // (the first is source0), or under the given name, and reads it next.
    std::shared_ptr<SourceFile> addText(std::string content);
    std::shared_ptr<SourceFile> addText(std::string name, std::string content);
    // SourceFiles::open, then reads the text next; returns the error code.
    int32_t open(const std::string& name);
    // Opens the path resolved against the folder of the current text's name.
    // Nothing guards against including a text twice (see isAdded).
    int32_t include(const std::string& path);
    // Whether the path, resolved as include resolves it, names a text of
    // the set.
    bool isAdded(const std::string& path) const;

    uint32_t current() const { return m_stack.empty() ? 0 : m_stack.back().current(); }
    const char* currentPosition() const { return m_stack.empty() ? nullptr : m_stack.back().currentStart(); }
    const SourceFile* currentFile() const { return m_stack.empty() ? nullptr : &m_stack.back().file(); }
    std::size_t depth() const { return m_stack.size(); }

    // Moves to the next code point; false at the end of the first text.
    bool advance();
    bool atEnd() const { return m_stack.empty() || m_stack.back().atEnd(); }
    // Moves the lowest cursor whose text holds the position there.
    bool seek(const char* position);
    // Leaves only the bottom cursor, at its end: nothing more is read.
    void reset();

    SourceLocation location(const char* position) const { return m_files->location(position); }
    SourceLocation location(const char* first, const char* last) const { return m_files->location(first, last); }

private:
    std::string resolve(const std::string& path) const;

    std::shared_ptr<SourceFiles> m_files;
    std::vector<SourceCursor> m_stack;
};

}  // namespace vorn::parsers
