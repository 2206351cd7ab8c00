#pragma once
// The streaming JSON writer: keys and values are written as they come, to a
// string or to a stream, without building a tree first (JsonValue.h holds the
// tree and its writer). Pretty output indents each key and each array element
// on a line of its own and ends the outermost container with a newline.
// Texts are UTF-8; control bytes are written as \uXXXX so that every standard
// reader takes the output.

#include "framework/core/String.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class TStream;

class JsonWriter {
public:
    // indentWidth 0 writes compact text.
    explicit JsonWriter(std::string& out, int indentWidth = 4);
    // Bytes go to the stream in blocks; flush() (or the destructor) writes
    // the rest. Stream errors are thrown as the stream throws them.
    explicit JsonWriter(TStream& stream, int indentWidth = 4);
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // The key of the next value; outside an object a std::logic_error
    // "JsonWriter::putKey depth == 0" (no container open) or
    // "JsonWriter::putKey outside an object".
    void putKey(std::string_view utf8);
    void putKey(const String& key);
    void putKey(const char* utf8) { putKey(std::string_view(utf8)); }

    void putString(std::string_view utf8);
    void putString(const String& text);
    void putString(const char* utf8) { putString(std::string_view(utf8)); }
    void putInt(int64_t value);
    void putBool(bool value);
    void putNull();

    // Shorthands: a key and its value.
    template <class T>
    void put(std::string_view key, const T& value) {
        putKey(key);
        putValue(value);
    }
    // A text member only when the text is not empty.
    void putNonEmpty(std::string_view key, const String& text);
    void putNonEmpty(std::string_view key, std::string_view utf8);
    void putNonEmpty(std::string_view key, const char* utf8) { putNonEmpty(key, std::string_view(utf8)); }

    // Containers still open (0 once the root is closed).
    int depth() const { return static_cast<int>(m_levels.size()); }
    void flush();

    // The quoted JSON form of a UTF-8 text.
    static void appendQuoted(std::string_view utf8, std::string& out);

private:
    struct Level {
        bool array = false;
        int count = 0;
        bool keyPending = false;
    };

    void putValue(const String& v) { putString(v); }
    void putValue(std::string_view v) { putString(v); }
    void putValue(const char* v) { putString(v); }
    void putValue(const std::string& v) { putString(std::string_view(v)); }
    void putValue(bool v) { putBool(v); }
    void putValue(int v) { putInt(v); }
    void putValue(long v) { putInt(v); }
    void putValue(long long v) { putInt(v); }
    void putValue(unsigned v) { putInt(v); }

    // Comma and line break before a value (or key); checks the grammar.
    void beforeValue();
    void open(char bracket, bool array);
    void close(char bracket, bool array);
    void lineBreak(std::size_t level);
    void spill();

    std::string* m_out;
    std::string m_buffer;
    TStream* m_stream = nullptr;
    int m_indentWidth;
    std::vector<Level> m_levels;
    bool m_rootDone = false;
};

}  // namespace vorn
