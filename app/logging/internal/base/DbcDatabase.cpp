/*
 * Builds a DBC database in memory and writes it out as text. The database owns buses and attribute
 * definitions, a bus owns its messages and nodes, and a message owns its signals, so the pointers
 * handed out last as long as their owners. Writing walks this tree once to estimate sizes and once
 * to fill a text buffer for each section, because one message adds lines to several sections. The
 * buffers are then joined in file order. Attribute definitions are shared through the database and
 * looked up by name.
 */
#include "app/logging/internal/base/DbcDatabase.h"

#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/String.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace qvcore {

namespace {

// setCycleTime() stores under this name and cycleTimeOf() reads by it, so both must use the same
// constant.
constexpr const char* kCycleTime = "GenMsgCycleTime";
// Written wherever the format wants a node name and there is none: an empty node list, a message
// without transmitter, and each signal's receiver.
constexpr std::string_view kDummyNode = "Vector__XXX";
constexpr std::string_view kLineEnd = "\r\n";

// The keywords listed under NS_ at the top of the file, written in this order.
const char* const kNewSymbols[] = {
    "NS_DESC_",    "CM_",          "BA_DEF_",        "BA_",        "VAL_",           "CAT_DEF_",   "CAT_",
    "FILTER",      "BA_DEF_DEF_",  "EV_DATA_",       "ENVVAR_DATA_", "SGTYPE_",      "SGTYPE_VAL_", "BA_DEF_SGTYPE_",
    "BA_SGTYPE_",  "SIG_TYPE_REF_", "VAL_TABLE_",    "SIG_GROUP_", "SIG_VALTYPE_", "SIGTYPE_VALTYPE_",
};

// Text appended in pieces: a database of many signals is some hundred
// thousand pieces, mostly a few bytes each, so each is copied in place
// with one check for room (and a literal's copy is inlined).
class TextBuffer {
public:
    [[gnu::always_inline]] void append(const char* data, std::size_t count) {
        // Compares against the free room, which cannot wrap because m_used never exceeds
        // m_capacity.
        if (m_capacity - m_used < count) grow(count);
        std::memcpy(m_data.get() + m_used, data, count);
        m_used += count;
    }
    [[gnu::always_inline]] void append(std::string_view text) { append(text.data(), text.size()); }
    [[gnu::always_inline]] void push_back(char c) {
        if (m_used == m_capacity) grow(1);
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
        // Takes the total capacity wanted, not the extra room, and never shrinks.
        if (m_capacity < count) resize(count);
    }
    // Valid only until the next append or reserve, either of which may move the storage.
    std::string_view view() const { return std::string_view(m_data.get(), m_used); }
    std::size_t size() const { return m_used; }
    // Keeps the storage, so a scratch buffer can be refilled without a new allocation.
    void clear() { m_used = 0; }

private:
    // Doubling keeps repeated appends cheap, and the 4096 spare bytes avoid a run of tiny steps at
    // the start: an empty buffer asked for 10 bytes gets 4106.
    void grow(std::size_t count) { resize(std::max(m_capacity * 2, m_used + count + 4096)); }
    void resize(std::size_t capacity) {
        // Not cleared: only the bytes in use are ever read.
        std::unique_ptr<char[]> data(new char[capacity]);
        if (m_used != 0) std::memcpy(data.get(), m_data.get(), m_used);
        m_data = std::move(data);
        m_capacity = capacity;
    }
    std::unique_ptr<char[]> m_data;
    std::size_t m_used = 0, m_capacity = 0;
};

// The text of a database, each group of lines collected in a text of its
// own (every line ended) and the groups joined in file order.
struct DbcWriter {
    TextBuffer buses;  // each bus's BS_ and BU_ lines and its messages
    TextBuffer definitions;
    TextBuffer defaults;
    TextBuffer values;
    TextBuffer valueDescriptions;
    TextBuffer valueTypes;
    TextBuffer signalKey;  // scratch: the middle of a signal's attribute lines
    // "BA_ " and the quoted name of each attribute definition seen so far.
    std::vector<std::pair<const CanDbAttributeDefinition*, std::unique_ptr<TextBuffer>>> attributeStarts;

    const TextBuffer& attributeStart(const CanDbAttributeDefinition& definition);
};

// Gives the cycle time as a whole number. A missing attribute or one of text kind counts as 0,
// which is still written to the file.
int64_t cycleTimeOf(const DbcMessage& message) {
    std::optional<CanDbAttributeValue> value = message.attributes().find(kCycleTime);
    if (!value) return 0;
    if (value->kind == CanDbAttributeValue::Float) {
        double real = value->real();
        // NaN passes both range tests below, and converting it to an integer is undefined.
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
    // Leaves out the literal's closing NUL.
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
        // No further quote: the rest goes in whole, and an empty text ends here at once, leaving
        // just the two outer quotes.
        if (quote == std::string_view::npos) {
            out.append(text.data() + at, text.size() - at);
            break;
        }
        out.append(text.data() + at, quote - at);
        out += "\\\"";
        // Continues after the quote, which has already been written in its escaped form.
        at = quote + 1;
    }
    out += '"';
}

// Definitions are told apart by address. Each text sits behind its own pointer, so a returned
// reference stays good when the list grows.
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
    // The longest 64-bit integer takes 20 characters, so the conversion always has room.
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, std::size_t(result.ptr - buffer));
}

// formatDbcNumber's text written into buffer (64 bytes); returns its end.
char* formatNumberInto(char* buffer, double value) {
    char* const end = buffer + 64;
    // A whole number below a million comes out as its digits at the first
    // precision, and reads back: the loop's answer without the loop.
    if (value == std::trunc(value) && std::fabs(value) < 1e6 && !(value == 0 && std::signbit(value)))
        return std::to_chars(buffer, end, int64_t(value)).ptr;
    for (int precision = 6; precision <= 17; ++precision) {
        char* const last = std::to_chars(buffer, end, value, std::chars_format::general, precision).ptr;
        // Infinity and NaN gain nothing from more digits, and NaN would never equal itself below.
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
        if (text.find_first_of("\r\n\t\"") == std::string::npos) {
            out += '"';
            out += text;
            out += '"';
            return;
        }
        out += '"';
        for (char c : text) {
            // Each attribute must stay on its own line, so breaks and tabs become single spaces.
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

// Spreads one message over the writer's sections: its frame and signals go to the buses, while
// attributes, value names and value types each go to a buffer of their own.
void collectMessage(const DbcMessage& message, DbcWriter& writer, bool& anyWritten) {
    TextBuffer& signalKey = writer.signalKey;
    char idBuffer[24];
    // The identifier is formatted once, extended flag included, and reused in every line that
    // refers to the message.
    const char* idEnd = std::to_chars(idBuffer, idBuffer + sizeof idBuffer, message.id()).ptr;
    const std::string_view id(idBuffer, std::size_t(idEnd - idBuffer));
    TextBuffer& entry = writer.buses;
    appendAll(entry, "BO_ ", id, " ", message.name(), ": ");
    appendInteger(entry, message.size());
    appendAll(entry, " ",
              message.transmitter().empty() ? std::string_view(kDummyNode) : std::string_view(message.transmitter()));
    int64_t cycle = cycleTimeOf(message);
    // A negative cycle time leaves out both attribute lines. Zero, also the result for a message
    // without the attribute, is written.
    if (cycle >= 0) {
        // 0 is the index of "Cyclic" in the enumeration that collectText() declares.
        appendAll(writer.values, "BA_ \"GenMsgSendType\" BO_ ", id, " 0;", kLineEnd);
        appendAll(writer.values, "BA_ \"GenMsgCycleTime\" BO_ ", id, " ");
        appendInteger(writer.values, cycle);
        appendAll(writer.values, ";", kLineEnd);
        // Tells collectText() that the two message attributes are in use and must be declared.
        anyWritten = true;
    }
    for (const std::unique_ptr<DbcSignal>& signal : message.signals()) {
        if (!signal) continue;
        // The line end comes before each signal, not after it. The one after the loop closes the
        // last line, even for a message without signals.
        appendAll(entry, kLineEnd, " SG_ ", signal->name, " : ");
        appendInteger(entry, signal->startBit);
        entry += '|';
        appendInteger(entry, signal->length);
        // In the format 0 stands for big-endian and 1 for little-endian, - for signed and + for
        // unsigned. A signal at bit 16 of length 8 thus reads 16|8@1+.
        appendAll(entry, "@", signal->isBigEndian() ? "0" : "1", signal->isSigned() ? "-" : "+", " (");
        appendNumber(entry, signal->factor);
        entry += ',';
        appendNumber(entry, signal->offset);
        appendAll(entry, ") [");
        appendNumber(entry, signal->minimum);
        entry += '|';
        appendNumber(entry, signal->maximum);
        appendAll(entry, "] \"", signal->unit, "\" ", kDummyNode);
        if (signal->valueType == CanDbSignal::FloatValue || signal->valueType == CanDbSignal::DoubleValue) {
            appendAll(writer.valueTypes, "SIG_VALTYPE_ ", id, " ", signal->name, " : ");
            // The enumerator's own number goes into the file, so renumbering the value types would
            // change the output.
            appendInteger(writer.valueTypes, signal->valueType);
            appendAll(writer.valueTypes, ";", kLineEnd);
        }
        if (!signal->attributes.entries().empty()) {
            // Every line of the signal's attributes has the same middle.
            signalKey.clear();
            // With identifier 256 and signal Speed this is the middle part of: BA_ "vorn_name" SG_
            // 256 Speed "Engine Speed";
            appendAll(signalKey, " SG_ ", id, " ", signal->name, " ");
        }
        for (const CanDbAttributeList::Entry& attribute : signal->attributes.entries()) {
            TextBuffer& line = writer.values;
            // The definition is dereferenced here, so an entry in a signal's list must not have a
            // null one.
            appendAll(line, writer.attributeStart(*attribute.definition), signalKey);
            appendAttribute(line, attribute.value);
            appendAll(line, ";", kLineEnd);
        }
        if (!signal->valueDescriptions.empty()) {
            TextBuffer& line = writer.valueDescriptions;
            appendAll(line, "VAL_ ", id, " ", signal->name, " ");
            for (const auto& [raw, text] : signal->valueDescriptions) {
                // Only the low 32 bits are written, as unsigned: a raw value of -1 appears as
                // 4294967295.
                appendInteger(line, static_cast<uint32_t>(raw));
                line += ' ';
                appendQuoted(line, text);
                line += ' ';
            }
            appendAll(line, ";", kLineEnd);
        }
    }
    entry += kLineEnd;
}

// Produces the complete file text. Both write paths and text() go through here, so they give the
// same bytes.
std::string collectText(const DbcDatabase& database) {
    DbcWriter writer;
    std::string databaseName;
    bool anyWritten = false;
    // Room for the usual lines, so that the groups seldom grow.
    std::size_t messages = 0, signals = 0, attributes = 0;
    // This first pass only counts. It must skip the same null entries as the writing pass to give
    // a fair estimate.
    for (const std::unique_ptr<DbcBus>& bus : database.buses()) {
        if (!bus) continue;
        for (const std::unique_ptr<DbcMessage>& message : bus->messages()) {
            if (!message) continue;
            ++messages;
            for (const std::unique_ptr<DbcSignal>& signal : message->signals()) {
                if (!signal) continue;
                ++signals;
                attributes += signal->attributes.entries().size();
            }
        }
    }
    // The sizes are rough averages per line; a low estimate costs a regrowth but not correctness.
    writer.buses.reserve(256 + 64 * messages + 112 * signals);
    writer.values.reserve(96 * messages + 64 * attributes);
    for (const std::unique_ptr<DbcBus>& bus : database.buses()) {
        if (!bus) continue;
        // The file has one database name, so with several buses the last one's name is used.
        databaseName = bus->name();
        appendAll(writer.buses, "BS_:", kLineEnd, kLineEnd, "BU_:");
        if (bus->nodeNames().empty()) {
            appendAll(writer.buses, " ", kDummyNode);
        } else {
            for (const std::string& node : bus->nodeNames()) appendAll(writer.buses, " ", node);
        }
        appendAll(writer.buses, kLineEnd, kLineEnd);
        for (const std::unique_ptr<DbcMessage>& message : bus->messages())
            if (message) collectMessage(*message, writer, anyWritten);
    }
    for (const std::unique_ptr<DbcAttributeDefinition>& definition : database.attributeDefinitions()) {
        // Only signal attributes are declared from the list. The message attributes have fixed
        // declarations further down.
        if (definition->objectKind != int32_t(DbcObjectKind::Signal)) continue;
        const bool text = definition->defaultValue.kind == CanDbAttributeValue::Text;
        appendAll(writer.definitions, "BA_DEF_ SG_  ");
        appendQuoted(writer.definitions, definition->name);
        // Attributes that are not text are declared as integers from 0 to 1, which suits flags
        // such as vorn_is_float_output.
        appendAll(writer.definitions, text ? " STRING ;" : " INT 0 1;", kLineEnd);
        appendAll(writer.defaults, "BA_DEF_DEF_  ");
        appendQuoted(writer.defaults, definition->name);
        appendAll(writer.defaults, text ? " \"\";" : " 0;", kLineEnd);
    }
    appendAll(writer.definitions, "BA_DEF_  \"DBName\" STRING ;", kLineEnd);
    appendAll(writer.defaults, "BA_DEF_DEF_  \"DBName\" \"\";", kLineEnd);
    // Declared only when some message wrote these attributes, so that each BA_ line has its
    // definition and none is declared without use.
    if (anyWritten) {
        appendAll(writer.definitions, "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 0;", kLineEnd,
                  "BA_DEF_ BO_  \"GenMsgSendType\" ENUM  \"Cyclic\",\"not_used\",\"not_used\",\"not_used\","
                  "\"not_used\",\"Cyclic\",\"not_used\",\"IfActive\",\"NoMsgSendType\";",
                  kLineEnd);
        appendAll(writer.defaults, "BA_DEF_DEF_  \"GenMsgSendType\" \"Cyclic\";", kLineEnd,
                  "BA_DEF_DEF_  \"GenMsgCycleTime\" 0;", kLineEnd);
    }
    TextBuffer start, name;
    appendAll(start, "VERSION \"\"", kLineEnd, kLineEnd, "NS_ :", kLineEnd);
    for (const char* symbol : kNewSymbols) appendAll(start, "\t", symbol, kLineEnd);
    appendAll(start, kLineEnd);
    appendAll(name, "BA_ \"DBName\" ");
    // Written last among the fixed parts because the name is known only after the buses have been
    // walked.
    appendQuoted(name, databaseName);
    appendAll(name, ";", kLineEnd);
    // The order matters: attribute definitions come before their defaults, and both before the
    // values that refer to them.
    const std::string_view parts[] = {start.view(),       writer.buses.view(),  "\r\n\r\n",
                                      writer.definitions.view(), writer.defaults.view(), name.view(),
                                      writer.values.view(), writer.valueDescriptions.view(), writer.valueTypes.view()};
    std::size_t total = 0;
    for (std::string_view part : parts) total += part.size();
    std::string out;
    // The exact total is known, so joining the parts needs a single allocation.
    out.reserve(total);
    for (std::string_view part : parts) out.append(part.data(), part.size());
    return out;
}

}  // namespace

std::string formatDbcNumber(double value) {
    char buffer[64];
    return std::string(buffer, formatNumberInto(buffer, value));
}

void DbcMessage::setName(const std::string& name) {
    if (m_name != name) m_name = name;
}

// Records the name and keeps the bus's nodes in step: the node is created when missing, and the
// message ends up in the transmitted list of that node only.
void DbcMessage::setTransmitter(const std::string& name) {
    m_transmitter = name;
    std::vector<std::unique_ptr<DbcNode>>& nodes = m_bus->nodes();
    auto found = std::find_if(nodes.begin(), nodes.end(),
                              [&](const std::unique_ptr<DbcNode>& node) { return node && node->name == name; });
    DbcNode* node = nullptr;
    if (found == nodes.end()) {
        nodes.push_back(std::make_unique<DbcNode>());
        // Fetched after push_back, which may have moved the vector's storage; the node itself
        // stays where it is.
        node = nodes.back().get();
        node->name = name;
    } else {
        node = found->get();
    }
    // Already listed under this node, so calling again with the same name adds no duplicate.
    if (std::find(node->transmitted.begin(), node->transmitted.end(), this) != node->transmitted.end()) return;
    for (std::unique_ptr<DbcNode>& other : nodes) {
        if (!other) continue;
        // Removes the message from its former node before it is added to the new one.
        std::erase(other->transmitted, this);
    }
    node->transmitted.push_back(this);
}

// The definition is found or created in the database. Setting the attribute replaces an earlier
// value, so the last call wins.
void DbcMessage::setCycleTime(int64_t milliseconds) {
    DbcAttributeDefinition* definition =
        m_bus->database()->attributeDefinition(kCycleTime, DbcObjectKind::Message, CanDbAttributeValue::Integer);
    m_attributes.set(definition, CanDbAttributeValue(milliseconds));
}

DbcSignal* DbcMessage::addSignal() {
    // Signals are held by pointer, so those handed out earlier stay valid as more are added.
    m_signals.push_back(std::make_unique<DbcSignal>(this));
    return m_signals.back().get();
}

void DbcBus::addNodeNames(const std::vector<std::string>& names) {
    // Appends without looking for duplicates. These names fill the BU_ line and are separate from
    // the nodes that setTransmitter() creates.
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

// Matches by name alone. The object and value kinds count only when the definition is new; a later
// call with other kinds gets the first definition unchanged.
DbcAttributeDefinition* DbcDatabase::attributeDefinition(const std::string& name, DbcObjectKind objectKind,
                                                         int32_t valueKind) {
    for (const std::unique_ptr<DbcAttributeDefinition>& definition : m_definitions)
        if (definition->name == name) return definition.get();
    m_definitions.push_back(
        std::make_unique<DbcAttributeDefinition>(static_cast<int32_t>(objectKind), name, valueKind));
    return m_definitions.back().get();
}

// Formats everything before the first byte goes out, so the stream receives one block.
bool DbcDatabase::write(std::ostream& out) const {
    const std::string text = collectText(*this);
    out.write(text.data(), std::streamsize(text.size()));
    return !out.fail();
}

std::string DbcDatabase::text() const { return collectText(*this); }

bool DbcDatabase::writeFile(const vorn::String& path) const {
    // Formatted before the stream is opened, so the file is not touched until the whole text
    // exists.
    std::string bytes = text();
    try {
        vorn::ReplacingFileStream stream(vorn::toStdWString(path), vorn::StreamOpenMode::Create);
        stream.write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // Reached only after the write has succeeded; an exception from any step skips it and
        // gives false.
        stream.commit();
        return true;
    } catch (const vorn::Exception&) {
        return false;
    }
}

}  // namespace qvcore
