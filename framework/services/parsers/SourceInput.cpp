/*
 * Feeds a reader from a stack of cursors over a shared set of texts. addText, open and include put
 * a new cursor on top; advance reads from it until its text ends, then drops it and resumes the
 * one below. The set, not the stack, holds the texts, so positions can still be located after
 * their cursor has gone.
 */
#include "framework/services/parsers/SourceInput.h"

#include "framework/services/parsers/SourcePaths.h"

namespace vorn::parsers {

SourceInput::SourceInput() : m_files(std::make_shared<SourceFiles>()) {}

SourceInput::SourceInput(std::shared_ptr<SourceFiles> files)
    : m_files(files ? std::move(files) : std::make_shared<SourceFiles>()) {
    if (m_files->size() > 0) m_stack.emplace_back(*m_files->files().front());
}

std::shared_ptr<SourceFile> SourceInput::addText(std::string content) {
    return addText("source" + std::to_string(m_files->size()), std::move(content));
}

std::shared_ptr<SourceFile> SourceInput::addText(std::string name, std::string content) {
    std::shared_ptr<SourceFile> file = m_files->add(std::move(content), std::move(name));
    m_stack.emplace_back(*file);
    return file;
}

int32_t SourceInput::open(const std::string& name) {
    SourceFiles::Opened opened = m_files->open(name);
    if (opened.code == kNoError) m_stack.emplace_back(*opened.file);
    return opened.code;
}

std::string SourceInput::resolve(const std::string& path) const {
    const SourceFile* file = currentFile();
    return resolvePath(path, file ? directoryOf(file->name()) : std::string());
}

int32_t SourceInput::include(const std::string& path) {
    // The first text plus 64 nested includes make 65 cursors; the next include is refused here,
    // before its path is resolved.
    if (m_stack.size() > kMaxIncludeDepth) return kFailedToOpenFile;
    return open(resolve(path));
}

bool SourceInput::isAdded(const std::string& path) const { return m_files->findByName(resolve(path)) != nullptr; }

bool SourceInput::advance() {
    if (m_stack.empty()) return false;
    if (m_stack.back().advance()) return true;
    // The bottom cursor is not popped, so its file and end position stay available after reading
    // ends.
    if (m_stack.size() == 1) return false;
    m_stack.pop_back();
    // When the first text has ended too, no marker is shown and the reader sees the plain end.
    if (m_stack.size() == 1 && m_stack.back().atEnd()) return false;
    m_stack.back().showMarker(kEndOfInclude);
    return true;
}

bool SourceInput::seek(const char* position) {
    for (SourceCursor& cursor : m_stack)
        if (cursor.seek(position)) return true;
    return false;
}

void SourceInput::reset() {
    if (m_stack.empty()) return;
    m_stack.erase(m_stack.begin() + 1, m_stack.end());
    m_stack.front().stop();
}

}  // namespace vorn::parsers
