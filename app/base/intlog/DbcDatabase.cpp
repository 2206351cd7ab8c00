#include "app/base/intlog/DbcDatabase.h"

#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/String.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace qvcore {

namespace {

constexpr const char* kCycleTime = "GenMsgCycleTime";
constexpr std::string_view kDummyNode = "Vector__XXX";
constexpr std::string_view kLineEnd = "\r\n";

const char* const kNewSymbols[] = {
    "NS_DESC_",    "CM_",          "BA_DEF_",        "BA_",        "VAL_",           "CAT_DEF_",   "CAT_",
    "FILTER",      "BA_DEF_DEF_",  "EV_DATA_",       "ENVVAR_DATA_", "SGTYPE_",      "SGTYPE_VAL_", "BA_DEF_SGTYPE_",
    "BA_SGTYPE_",  "SIG_TYPE_REF_", "VAL_TABLE_",    "SIG_GROUP_", "SIG_VALTYPE_", "SIGTYPE_VALTYPE_",
};

// Where a full text buffer's bytes go when the text is written out in
// pieces (a file, a stream).
using TextSink = std::function<void(std::string_view)>;

// Text appended in pieces: a database of many signals is some hundred
// thousand pieces, mostly a few bytes each, so each is copied in place
// with one check for room (and a literal's copy is inlined). A buffer with
// a sink hands its bytes on whenever it is full and starts again, so that
// a file's text goes out through one small buffer that stays in the cache
// instead of being held whole in fresh memory and copied.
class TextBuffer {
public:
    TextBuffer() = default;
    TextBuffer(std::size_t capacity, TextSink sink) : m_sink(std::move(sink)) { resize(capacity); }

    [[gnu::always_inline]] void append(const char* data, std::size_t count) {
        if (m_capacity - m_used < count) makeRoom(count);
        std::memcpy(m_data.get() + m_used, data, count);
        m_used += count;
    }
    [[gnu::always_inline]] void append(std::string_view text) { append(text.data(), text.size()); }
    [[gnu::always_inline]] void push_back(char c) {
        if (m_used == m_capacity) makeRoom(1);
        m_data[m_used++] = c;
    }
    TextBuffer& operator+=(char c) {
        push_back(c);
        return *this;
    }
    TextBuffer& operator+=(std::string_view text) {
        append(text);
        return *this;
    }
    void reserve(std::size_t count) {
        if (m_capacity < count) resize(count);
    }
    std::string_view view() const { return std::string_view(m_data.get(), m_used); }
    std::size_t size() const { return m_used; }
    void clear() { m_used = 0; }
    // Hands what the buffer holds to its sink (none: keeps it).
    void flush() {
        if (!m_sink || m_used == 0) return;
        m_sink(view());
        m_used = 0;
    }

private:
    void makeRoom(std::size_t count) {
        if (m_sink) {
            flush();
            if (m_capacity >= count) return;
        }
        grow(count);
    }
    void grow(std::size_t count) { resize(std::max(m_capacity * 2, m_used + count + 4096)); }
    void resize(std::size_t capacity) {
        // Not cleared: only the bytes in use are ever read.
        std::unique_ptr<char[]> data(new char[capacity]);
        if (m_used != 0) std::memcpy(data.get(), m_data.get(), m_used);
        m_data = std::move(data);
        m_capacity = capacity;
    }
    TextSink m_sink;
    std::unique_ptr<char[]> m_data;
    std::size_t m_used = 0, m_capacity = 0;
};

// The text of a database written in file order into one buffer: the
// groups of lines that a message contributes to (its message lines, its
// attribute values, value descriptions and value types) are each written
// by a walk over the messages of their own.
struct DbcWriter {
    explicit DbcWriter(TextBuffer& text) : out(text) {}
    TextBuffer& out;
    TextBuffer signalKey;  // scratch: the middle of a signal's attribute lines
    // "BA_ " and the quoted name of each attribute definition seen so far.
    std::vector<std::pair<const CanDbAttributeDefinition*, std::unique_ptr<TextBuffer>>> attributeStarts;

    const TextBuffer& attributeStart(const CanDbAttributeDefinition& definition);
};

int64_t cycleTimeOf(const DbcMessage& message) {
    std::optional<CanDbAttributeValue> value = message.attributes().find(kCycleTime);
    if (!value) return 0;
    if (value->kind == CanDbAttributeValue::Float) {
        double real = value->real();
        if (std::isnan(real)) return 0;
        // Truncation toward zero, clamped so that a huge value cannot overflow.
        if (real >= 9.2e18) return INT64_MAX;
        if (real <= -9.2e18) return INT64_MIN;
        return static_cast<int64_t>(real);
    }
    if (value->kind == CanDbAttributeValue::Integer) return value->integer();
    return 0;
}

// Appends each piece to the text: a message of many signals makes
// thousands of lines, so no piece is built as a temporary of its own, and
// a literal's length is known without counting it.
// (A pointer goes in as a string_view: an overload for it would be picked
// over the array's.)
[[gnu::always_inline]] inline void appendPiece(TextBuffer& text, std::string_view piece) {
    text.append(piece.data(), piece.size());
}
[[gnu::always_inline]] inline void appendPiece(TextBuffer& text, const TextBuffer& piece) { text.append(piece.view()); }
[[gnu::always_inline]] inline void appendPiece(TextBuffer& text, char piece) { text.push_back(piece); }
template <std::size_t N>
[[gnu::always_inline]] inline void appendPiece(TextBuffer& text, const char (&piece)[N]) {
    text.append(piece, N - 1);
}

template <class... Pieces>
[[gnu::always_inline]] inline void appendAll(TextBuffer& text, const Pieces&... pieces) {
    (appendPiece(text, pieces), ...);
}

// The text in quotes, each quote in it escaped; runs without a quote go in
// whole.
void appendQuoted(TextBuffer& out, std::string_view text) {
    out += '"';
    for (std::size_t at = 0;;) {
        const std::size_t quote = text.find('"', at);
        if (quote == std::string_view::npos) {
            out.append(text.data() + at, text.size() - at);
            break;
        }
        out.append(text.data() + at, quote - at);
        out += "\\\"";
        at = quote + 1;
    }
    out += '"';
}

const TextBuffer& DbcWriter::attributeStart(const CanDbAttributeDefinition& definition) {
    for (const auto& [known, text] : attributeStarts)
        if (known == &definition) return *text;
    auto text = std::make_unique<TextBuffer>();
    appendAll(*text, "BA_ ");
    appendQuoted(*text, definition.name);
    attributeStarts.emplace_back(&definition, std::move(text));
    return *attributeStarts.back().second;
}

// Appends a number as std::to_string gives it, without a temporary.
template <class Integer>
[[gnu::always_inline]] inline void appendInteger(TextBuffer& out, Integer value) {
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, std::size_t(result.ptr - buffer));
}

// formatDbcNumber's text written into buffer (64 bytes); returns its end.
char* formatNumberInto(char* buffer, double value) {
    char* const end = buffer + 64;
    // A whole number below a million comes out as its digits at the first
    // precision, and reads back: the loop's answer without the loop.
    // (Below a million the conversion is exact, and NaN fails the bound.)
    if (std::fabs(value) < 1e6) {
        const int64_t whole = int64_t(value);
        if (double(whole) == value && !(whole == 0 && std::signbit(value)))
            return std::to_chars(buffer, end, whole).ptr;
    }
    for (int precision = 6; precision <= 17; ++precision) {
        char* const last = std::to_chars(buffer, end, value, std::chars_format::general, precision).ptr;
        if (!std::isfinite(value)) return last;
        double back = 0;
        std::from_chars(buffer, last, back);
        if (back == value) return last;
    }
    // Seventeen significant digits always read back; not reached.
    return std::to_chars(buffer, end, value).ptr;
}

void appendNumber(TextBuffer& out, double value) {
    char buffer[64];
    out.append(buffer, std::size_t(formatNumberInto(buffer, value) - buffer));
}

// An attribute's value as attributeText gives it.
void appendAttribute(TextBuffer& out, const CanDbAttributeValue& value) {
    if (value.kind == CanDbAttributeValue::Text) {
        const std::string& text = value.text;
        // Most texts hold no line break, tab or quote: those go in whole.
        // (One pass over the text: find_first_of looks each character up
        // in the set with a call of its own.)
        const bool plain = std::none_of(text.begin(), text.end(),
                                        [](char c) { return c == '\r' || c == '\n' || c == '\t' || c == '"'; });
        if (plain) {
            out += '"';
            out += text;
            out += '"';
            return;
        }
        out += '"';
        for (char c : text) {
            if (c == '\r' || c == '\n' || c == '\t') c = ' ';
            if (c == '"') out += '\\';
            out += c;
        }
        out += '"';
        return;
    }
    if (value.kind == CanDbAttributeValue::Float) return appendNumber(out, value.real());
    appendInteger(out, value.integer());
}

// A message's identifier as the file writes it.
struct IdText {
    explicit IdText(const DbcMessage& message)
        : length(std::size_t(std::to_chars(digits, digits + sizeof digits, message.id()).ptr - digits)) {}
    std::string_view view() const { return std::string_view(digits, length); }
    char digits[24];
    std::size_t length;
};

// The message's BO_ line and its signals' SG_ lines.
void appendMessageLines(const DbcMessage& message, TextBuffer& out) {
    const IdText id(message);
    appendAll(out, "BO_ ", id.view(), " ", message.name(), ": ");
    appendInteger(out, message.size());
    appendAll(out, " ",
              message.transmitter().empty() ? std::string_view(kDummyNode) : std::string_view(message.transmitter()));
    for (const DbcSignalPtr& signal : message.signals()) {
        if (!signal) continue;
        appendAll(out, kLineEnd, " SG_ ", signal->name, " : ");
        appendInteger(out, signal->startBit);
        out += '|';
        appendInteger(out, signal->length);
        appendAll(out, "@", signal->isBigEndian() ? "0" : "1", signal->isSigned() ? "-" : "+", " (");
        appendNumber(out, signal->factor);
        out += ',';
        appendNumber(out, signal->offset);
        appendAll(out, ") [");
        appendNumber(out, signal->minimum);
        out += '|';
        appendNumber(out, signal->maximum);
        appendAll(out, "] \"", signal->unit, "\" ", kDummyNode);
    }
    out += kLineEnd;
}

// The message's send type and cycle time (when it has a cycle time of 0 or
// more) and its signals' attribute values.
void appendMessageValues(const DbcMessage& message, DbcWriter& writer) {
    const IdText id(message);
    TextBuffer& out = writer.out;
    if (const int64_t cycle = cycleTimeOf(message); cycle >= 0) {
        appendAll(out, "BA_ \"GenMsgSendType\" BO_ ", id.view(), " 0;", kLineEnd);
        appendAll(out, "BA_ \"GenMsgCycleTime\" BO_ ", id.view(), " ");
        appendInteger(out, cycle);
        appendAll(out, ";", kLineEnd);
    }
    TextBuffer& signalKey = writer.signalKey;
    for (const DbcSignalPtr& signal : message.signals()) {
        if (!signal || signal->attributes.entries().empty()) continue;
        // Every line of the signal's attributes has the same middle.
        signalKey.clear();
        appendAll(signalKey, " SG_ ", id.view(), " ", signal->name, " ");
        for (const CanDbAttributeList::Entry& attribute : signal->attributes.entries()) {
            appendAll(out, writer.attributeStart(*attribute.definition), signalKey);
            appendAttribute(out, attribute.value);
            appendAll(out, ";", kLineEnd);
        }
    }
}

void appendValueDescriptions(const DbcMessage& message, TextBuffer& out) {
    const IdText id(message);
    for (const DbcSignalPtr& signal : message.signals()) {
        if (!signal || signal->valueDescriptions.empty()) continue;
        appendAll(out, "VAL_ ", id.view(), " ", signal->name, " ");
        for (const auto& [raw, text] : signal->valueDescriptions) {
            appendInteger(out, static_cast<uint32_t>(raw));
            out += ' ';
            appendQuoted(out, text);
            out += ' ';
        }
        appendAll(out, ";", kLineEnd);
    }
}

void appendValueTypes(const DbcMessage& message, TextBuffer& out) {
    const IdText id(message);
    for (const DbcSignalPtr& signal : message.signals()) {
        if (!signal) continue;
        if (signal->valueType != CanDbSignal::FloatValue && signal->valueType != CanDbSignal::DoubleValue) continue;
        appendAll(out, "SIG_VALTYPE_ ", id.view(), " ", signal->name, " : ");
        appendInteger(out, signal->valueType);
        appendAll(out, ";", kLineEnd);
    }
}

template <class Visit>
void forEachMessage(const DbcDatabase& database, Visit visit) {
    for (const std::unique_ptr<DbcBus>& bus : database.buses()) {
        if (!bus) continue;
        for (const std::unique_ptr<DbcMessage>& message : bus->messages())
            if (message) visit(*message);
    }
}

// The bytes a database's text about takes, so that a text held whole
// seldom grows.
std::size_t estimatedSize(const DbcDatabase& database) {
    std::size_t messages = 0, signals = 0, attributes = 0;
    forEachMessage(database, [&](const DbcMessage& message) {
        ++messages;
        for (const DbcSignalPtr& signal : message.signals()) {
            if (!signal) continue;
            ++signals;
            attributes += signal->attributes.entries().size();
        }
    });
    return 2048 + 160 * messages + 112 * signals + 64 * attributes;
}

// Writes the whole text into out, in file order.
void collectText(const DbcDatabase& database, TextBuffer& out) {
    appendAll(out, "VERSION \"\"", kLineEnd, kLineEnd, "NS_ :", kLineEnd);
    for (const char* symbol : kNewSymbols) appendAll(out, "\t", symbol, kLineEnd);
    appendAll(out, kLineEnd);
    std::string_view databaseName = "";  // no bus: an empty name
    bool anyWritten = false;
    for (const std::unique_ptr<DbcBus>& bus : database.buses()) {
        if (!bus) continue;
        databaseName = bus->name();
        appendAll(out, "BS_:", kLineEnd, kLineEnd, "BU_:");
        if (bus->nodeNames().empty()) {
            appendAll(out, " ", kDummyNode);
        } else {
            for (const std::string& node : bus->nodeNames()) appendAll(out, " ", node);
        }
        appendAll(out, kLineEnd, kLineEnd);
        for (const std::unique_ptr<DbcMessage>& message : bus->messages()) {
            if (!message) continue;
            appendMessageLines(*message, out);
            if (cycleTimeOf(*message) >= 0) anyWritten = true;
        }
    }
    appendAll(out, "\r\n\r\n");
    const auto signalDefinitions = [&](auto&& line) {
        for (const std::unique_ptr<DbcAttributeDefinition>& definition : database.attributeDefinitions())
            if (definition->objectKind == int32_t(DbcObjectKind::Signal))
                line(*definition, definition->defaultValue.kind == CanDbAttributeValue::Text);
    };
    signalDefinitions([&](const DbcAttributeDefinition& definition, bool text) {
        appendAll(out, "BA_DEF_ SG_  ");
        appendQuoted(out, definition.name);
        appendAll(out, text ? " STRING ;" : " INT 0 1;", kLineEnd);
    });
    appendAll(out, "BA_DEF_  \"DBName\" STRING ;", kLineEnd);
    if (anyWritten)
        appendAll(out, "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 0;", kLineEnd,
                  "BA_DEF_ BO_  \"GenMsgSendType\" ENUM  \"Cyclic\",\"not_used\",\"not_used\",\"not_used\","
                  "\"not_used\",\"Cyclic\",\"not_used\",\"IfActive\",\"NoMsgSendType\";",
                  kLineEnd);
    signalDefinitions([&](const DbcAttributeDefinition& definition, bool text) {
        appendAll(out, "BA_DEF_DEF_  ");
        appendQuoted(out, definition.name);
        appendAll(out, text ? " \"\";" : " 0;", kLineEnd);
    });
    appendAll(out, "BA_DEF_DEF_  \"DBName\" \"\";", kLineEnd);
    if (anyWritten)
        appendAll(out, "BA_DEF_DEF_  \"GenMsgSendType\" \"Cyclic\";", kLineEnd, "BA_DEF_DEF_  \"GenMsgCycleTime\" 0;",
                  kLineEnd);
    appendAll(out, "BA_ \"DBName\" ");
    appendQuoted(out, databaseName);
    appendAll(out, ";", kLineEnd);
    DbcWriter writer(out);
    forEachMessage(database, [&](const DbcMessage& message) { appendMessageValues(message, writer); });
    forEachMessage(database, [&](const DbcMessage& message) { appendValueDescriptions(message, out); });
    forEachMessage(database, [&](const DbcMessage& message) { appendValueTypes(message, out); });
    out.flush();
}

// The text through a buffer of this many bytes handed on as it fills.
constexpr std::size_t kWriteChunk = std::size_t(64) << 10;

}  // namespace

std::string formatDbcNumber(double value) {
    char buffer[64];
    return std::string(buffer, formatNumberInto(buffer, value));
}

void DbcMessage::setName(const std::string& name) {
    if (m_name != name) m_name = name;
}

void DbcMessage::setTransmitter(const std::string& name) {
    m_transmitter = name;
    std::vector<std::unique_ptr<DbcNode>>& nodes = m_bus->nodes();
    auto found = std::find_if(nodes.begin(), nodes.end(),
                              [&](const std::unique_ptr<DbcNode>& node) { return node && node->name == name; });
    DbcNode* node = nullptr;
    if (found == nodes.end()) {
        nodes.push_back(std::make_unique<DbcNode>());
        node = nodes.back().get();
        node->name = name;
    } else {
        node = found->get();
    }
    if (std::find(node->transmitted.begin(), node->transmitted.end(), this) != node->transmitted.end()) return;
    for (std::unique_ptr<DbcNode>& other : nodes) {
        if (!other) continue;
        std::erase(other->transmitted, this);
    }
    node->transmitted.push_back(this);
}

void DbcMessage::setCycleTime(int64_t milliseconds) {
    DbcAttributeDefinition* definition =
        m_bus->database()->attributeDefinition(kCycleTime, DbcObjectKind::Message, CanDbAttributeValue::Integer);
    m_attributes.set(definition, CanDbAttributeValue(milliseconds));
}

void DbcMessage::reserveSignals(std::size_t count) {
    m_signals.reserve(count);
    if (m_block || count == 0) return;
    m_block.reset(new SignalSlot[count]);
    m_blockSize = count;
}

DbcSignal* DbcMessage::addSignal() {
    DbcSignalPtr signal;
    if (m_blockUsed < m_blockSize)
        signal = DbcSignalPtr(new (m_block[m_blockUsed++].bytes) DbcSignal(this), DbcSignalDeleter{true});
    else
        signal = DbcSignalPtr(new DbcSignal(this));
    m_signals.push_back(std::move(signal));
    return m_signals.back().get();
}

void DbcBus::addNodeNames(const std::vector<std::string>& names) {
    m_nodeNames.insert(m_nodeNames.end(), names.begin(), names.end());
}

DbcMessage* DbcBus::addMessage() {
    m_messages.push_back(std::make_unique<DbcMessage>(this));
    return m_messages.back().get();
}

DbcBus* DbcDatabase::addBus() {
    m_buses.push_back(std::make_unique<DbcBus>(this));
    return m_buses.back().get();
}

DbcAttributeDefinition* DbcDatabase::attributeDefinition(const std::string& name, DbcObjectKind objectKind,
                                                         int32_t valueKind) {
    for (const std::unique_ptr<DbcAttributeDefinition>& definition : m_definitions)
        if (definition->name == name) return definition.get();
    m_definitions.push_back(
        std::make_unique<DbcAttributeDefinition>(static_cast<int32_t>(objectKind), name, valueKind));
    return m_definitions.back().get();
}

bool DbcDatabase::write(std::ostream& out) const {
    TextBuffer text(kWriteChunk, [&](std::string_view bytes) { out.write(bytes.data(), std::streamsize(bytes.size())); });
    collectText(*this, text);
    return !out.fail();
}

std::string DbcDatabase::text() const {
    TextBuffer text;
    text.reserve(estimatedSize(*this));
    collectText(*this, text);
    return std::string(text.view());
}

bool DbcDatabase::writeFile(const vorn::String& path) const {
    try {
        vorn::ReplacingFileStream stream(vorn::toStdWString(path), vorn::StreamOpenMode::Create);
        TextBuffer text(kWriteChunk, [&](std::string_view bytes) {
            stream.write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        });
        collectText(*this, text);
        stream.commit();
        return true;
    } catch (const vorn::Exception&) {
        return false;
    }
}

}  // namespace qvcore
