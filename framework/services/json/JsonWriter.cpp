/*
 * Builds JSON text call by call while checking that the calls form a valid document. Every value
 * passes through beforeValue(), which uses up the pending key inside an object, or writes the
 * comma and line break inside an array. The open containers form a stack of levels that hold the
 * element count and the pending-key flag. Text goes to m_out, which is the caller's string or
 * m_buffer; in the second case the bytes leave for the stream in blocks. A misplaced call throws
 * std::logic_error, and a second root value counts as one.
 */
#include "framework/services/json/JsonWriter.h"

#include "framework/core/Stream.h"

#include <stdexcept>

namespace vorn {

namespace {

constexpr std::size_t kSpillSize = 64 * 1024;

}  // namespace

JsonWriter::JsonWriter(std::string& out, int indentWidth) : m_out(&out), m_indentWidth(indentWidth < 0 ? 0 : indentWidth) {}

JsonWriter::JsonWriter(TStream& stream, int indentWidth)
    : m_out(&m_buffer), m_stream(&stream), m_indentWidth(indentWidth < 0 ? 0 : indentWidth) {}

JsonWriter::~JsonWriter() {
    // A destructor must not throw; callers who care about write errors call
    // flush() themselves.
    try {
        flush();
    } catch (...) {
    }
}

void JsonWriter::flush() {
    if (!m_stream || m_buffer.empty()) return;
    std::string pending;
    // The buffer is emptied before the write, so when the stream throws, these bytes are gone and
    // the destructor's flush() does not send them again.
    pending.swap(m_buffer);
    m_stream->write(pending.data(), static_cast<uint32_t>(pending.size()));
    m_stream->flush();
}

void JsonWriter::spill() {
    // Checked after strings and closing brackets only, so the buffer may grow past 64 KiB by
    // whatever keys, numbers and literals came in between.
    if (m_stream && m_buffer.size() >= kSpillSize) flush();
}

void JsonWriter::appendQuoted(std::string_view utf8, std::string& out) {
    static const char hex[] = "0123456789ABCDEF";
    out += '"';
    for (const char ch : utf8) {
        // Without the cast a UTF-8 byte such as 0xC3 could be negative, pass the test below for
        // control bytes and index the digit table out of range.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

void JsonWriter::lineBreak(std::size_t level) {
    if (m_indentWidth == 0) return;
    *m_out += '\n';
    m_out->append(level * static_cast<std::size_t>(m_indentWidth), ' ');
}

void JsonWriter::beforeValue() {
    if (m_levels.empty()) {
        if (m_rootDone) throw std::logic_error("JsonWriter: a second root value");
        return;
    }
    Level& top = m_levels.back();
    // In an object putKey() has already written the comma and the line break, so the value only
    // has to use up the key.
    if (!top.array) {
        if (!top.keyPending) throw std::logic_error("JsonWriter: a value without a key");
        top.keyPending = false;
        return;
    }
    if (top.count > 0) *m_out += ',';
    ++top.count;
    lineBreak(m_levels.size());
}

void JsonWriter::putKey(std::string_view utf8) {
    if (m_levels.empty()) throw std::logic_error("JsonWriter::putKey depth == 0");
    Level& top = m_levels.back();
    if (top.array) throw std::logic_error("JsonWriter::putKey outside an object");
    if (top.keyPending) throw std::logic_error("JsonWriter::putKey twice without a value");
    if (top.count > 0) *m_out += ',';
    ++top.count;
    lineBreak(m_levels.size());
    appendQuoted(utf8, *m_out);
    *m_out += m_indentWidth ? ": " : ":";
    top.keyPending = true;
}

void JsonWriter::putKey(const String& key) {
    const auto utf8 = key.utf8_str();
    putKey(std::string_view(utf8.data(), utf8.length()));
}

void JsonWriter::open(char bracket, bool array) {
    beforeValue();
    *m_out += bracket;
    m_levels.push_back(Level{array, 0, false});
}

void JsonWriter::close(char bracket, bool array) {
    if (m_levels.empty() || m_levels.back().array != array)
        throw std::logic_error(array ? "JsonWriter: endArray without an open array"
                                     : "JsonWriter: endObject without an open object");
    if (m_levels.back().keyPending) throw std::logic_error("JsonWriter: a key without a value");
    const bool any = m_levels.back().count > 0;
    m_levels.pop_back();
    // After pop_back() the size is the parent's depth, which puts the bracket under the line that
    // opened the container. An empty container gets no line break and stays {} or [].
    if (any) lineBreak(m_levels.size());
    *m_out += bracket;
    if (m_levels.empty()) {
        m_rootDone = true;
        if (m_indentWidth) *m_out += '\n';
    }
    spill();
}

void JsonWriter::beginObject() { open('{', false); }
void JsonWriter::endObject() { close('}', false); }
void JsonWriter::beginArray() { open('[', true); }
void JsonWriter::endArray() { close(']', true); }

void JsonWriter::putString(std::string_view utf8) {
    beforeValue();
    appendQuoted(utf8, *m_out);
    // With no container open the string itself was the root, and beforeValue() refuses any further
    // value.
    if (m_levels.empty()) m_rootDone = true;
    spill();
}

void JsonWriter::putString(const String& text) {
    const auto utf8 = text.utf8_str();
    putString(std::string_view(utf8.data(), utf8.length()));
}

void JsonWriter::putInt(int64_t value) {
    beforeValue();
    *m_out += std::to_string(value);
    if (m_levels.empty()) m_rootDone = true;
}

void JsonWriter::putBool(bool value) {
    beforeValue();
    *m_out += value ? "true" : "false";
    if (m_levels.empty()) m_rootDone = true;
}

void JsonWriter::putNull() {
    beforeValue();
    *m_out += "null";
    if (m_levels.empty()) m_rootDone = true;
}

void JsonWriter::putNonEmpty(std::string_view key, const String& text) {
    if (text.empty()) return;
    putKey(key);
    putString(text);
}

void JsonWriter::putNonEmpty(std::string_view key, std::string_view utf8) {
    if (utf8.empty()) return;
    putKey(key);
    putString(utf8);
}

}  // namespace vorn
