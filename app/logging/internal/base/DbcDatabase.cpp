#include "app/logging/internal/base/DbcDatabase.h"

#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/String.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <string_view>
#include <system_error>

namespace qvcore {

namespace {

constexpr const char* kCycleTime = "GenMsgCycleTime";
constexpr const char* kDummyNode = "Vector__XXX";
constexpr const char* kLineEnd = "\r\n";

const char* const kNewSymbols[] = {
    "NS_DESC_",    "CM_",          "BA_DEF_",        "BA_",        "VAL_",           "CAT_DEF_",   "CAT_",
    "FILTER",      "BA_DEF_DEF_",  "EV_DATA_",       "ENVVAR_DATA_", "SGTYPE_",      "SGTYPE_VAL_", "BA_DEF_SGTYPE_",
    "BA_SGTYPE_",  "SIG_TYPE_REF_", "VAL_TABLE_",    "SIG_GROUP_", "SIG_VALTYPE_", "SIGTYPE_VALTYPE_",
};

// The text of a database, each group of lines collected in a text of its
// own (every line ended) and the groups joined in file order.
struct DbcWriter {
    std::string buses;  // each bus's BS_ and BU_ lines and its messages
    std::string definitions;
    std::string defaults;
    std::string values;
    std::string valueDescriptions;
    std::string valueTypes;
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
// thousands of lines, so no piece is built as a temporary of its own.
void appendAll(std::string&) {}
template <class First, class... Rest>
void appendAll(std::string& text, const First& first, const Rest&... rest) {
    text += first;
    appendAll(text, rest...);
}

void appendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (char c : text) {
        if (c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

// Appends a number as std::to_string gives it, without a temporary.
template <class Integer>
void appendInteger(std::string& out, Integer value) {
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendNumber(std::string& out, double value) { out += formatDbcNumber(value); }

// An attribute's value as attributeText gives it.
void appendAttribute(std::string& out, const CanDbAttributeValue& value) {
    if (value.kind == CanDbAttributeValue::Text) {
        out += '"';
        for (char c : value.text) {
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

void collectMessage(const DbcMessage& message, DbcWriter& writer, bool& anyWritten) {
    char idBuffer[24];
    const char* idEnd = std::to_chars(idBuffer, idBuffer + sizeof idBuffer, message.id()).ptr;
    const std::string_view id(idBuffer, std::size_t(idEnd - idBuffer));
    std::string& entry = writer.buses;
    appendAll(entry, "BO_ ", id, " ", message.name(), ": ");
    appendInteger(entry, message.size());
    appendAll(entry, " ",
              message.transmitter().empty() ? std::string_view(kDummyNode) : std::string_view(message.transmitter()));
    int64_t cycle = cycleTimeOf(message);
    if (cycle >= 0) {
        appendAll(writer.values, "BA_ \"GenMsgSendType\" BO_ ", id, " 0;", kLineEnd);
        appendAll(writer.values, "BA_ \"GenMsgCycleTime\" BO_ ", id, " ");
        appendInteger(writer.values, cycle);
        appendAll(writer.values, ";", kLineEnd);
        anyWritten = true;
    }
    for (const std::unique_ptr<DbcSignal>& signal : message.signals()) {
        if (!signal) continue;
        appendAll(entry, kLineEnd, " SG_ ", signal->name, " : ");
        appendInteger(entry, signal->startBit);
        entry += '|';
        appendInteger(entry, signal->length);
        appendAll(entry, "@", signal->isBigEndian() ? "0" : "1", signal->isSigned() ? "-" : "+", " (");
        appendNumber(entry, signal->factor);
        entry += ',';
        appendNumber(entry, signal->offset);
        entry += ") [";
        appendNumber(entry, signal->minimum);
        entry += '|';
        appendNumber(entry, signal->maximum);
        appendAll(entry, "] \"", signal->unit, "\" ", kDummyNode);
        if (signal->valueType == CanDbSignal::FloatValue || signal->valueType == CanDbSignal::DoubleValue) {
            appendAll(writer.valueTypes, "SIG_VALTYPE_ ", id, " ", signal->name, " : ");
            appendInteger(writer.valueTypes, signal->valueType);
            appendAll(writer.valueTypes, ";", kLineEnd);
        }
        for (const CanDbAttributeList::Entry& attribute : signal->attributes.entries()) {
            std::string& line = writer.values;
            line += "BA_ ";
            appendQuoted(line, attribute.definition->name);
            appendAll(line, " SG_ ", id, " ", signal->name, " ");
            appendAttribute(line, attribute.value);
            appendAll(line, ";", kLineEnd);
        }
        if (!signal->valueDescriptions.empty()) {
            std::string& line = writer.valueDescriptions;
            appendAll(line, "VAL_ ", id, " ", signal->name, " ");
            for (const auto& [raw, text] : signal->valueDescriptions) {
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

std::string collectText(const DbcDatabase& database) {
    DbcWriter writer;
    std::string databaseName;
    bool anyWritten = false;
    for (const std::unique_ptr<DbcBus>& bus : database.buses()) {
        if (!bus) continue;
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
        if (definition->objectKind != int32_t(DbcObjectKind::Signal)) continue;
        const bool text = definition->defaultValue.kind == CanDbAttributeValue::Text;
        writer.definitions += "BA_DEF_ SG_  ";
        appendQuoted(writer.definitions, definition->name);
        appendAll(writer.definitions, text ? " STRING ;" : " INT 0 1;", kLineEnd);
        writer.defaults += "BA_DEF_DEF_  ";
        appendQuoted(writer.defaults, definition->name);
        appendAll(writer.defaults, text ? " \"\";" : " 0;", kLineEnd);
    }
    appendAll(writer.definitions, "BA_DEF_  \"DBName\" STRING ;", kLineEnd);
    appendAll(writer.defaults, "BA_DEF_DEF_  \"DBName\" \"\";", kLineEnd);
    if (anyWritten) {
        appendAll(writer.definitions, "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 0;", kLineEnd,
                  "BA_DEF_ BO_  \"GenMsgSendType\" ENUM  \"Cyclic\",\"not_used\",\"not_used\",\"not_used\","
                  "\"not_used\",\"Cyclic\",\"not_used\",\"IfActive\",\"NoMsgSendType\";",
                  kLineEnd);
        appendAll(writer.defaults, "BA_DEF_DEF_  \"GenMsgSendType\" \"Cyclic\";", kLineEnd,
                  "BA_DEF_DEF_  \"GenMsgCycleTime\" 0;", kLineEnd);
    }
    std::string out;
    out.reserve(1024 + writer.buses.size() + writer.definitions.size() + writer.defaults.size() +
                writer.values.size() + writer.valueDescriptions.size() + writer.valueTypes.size() +
                databaseName.size());
    appendAll(out, "VERSION \"\"", kLineEnd, kLineEnd, "NS_ :", kLineEnd);
    for (const char* symbol : kNewSymbols) appendAll(out, "\t", symbol, kLineEnd);
    out += kLineEnd;
    out += writer.buses;
    appendAll(out, kLineEnd, kLineEnd, writer.definitions, writer.defaults, "BA_ \"DBName\" ");
    appendQuoted(out, databaseName);
    appendAll(out, ";", kLineEnd, writer.values, writer.valueDescriptions, writer.valueTypes);
    return out;
}

}  // namespace

std::string formatDbcNumber(double value) {
    char buffer[64];
    // A whole number below a million comes out as its digits at the first
    // precision, and reads back: the loop's answer without the loop.
    if (value == std::trunc(value) && std::fabs(value) < 1e6 && !(value == 0 && std::signbit(value))) {
        const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, int64_t(value));
        return std::string(buffer, result.ptr);
    }
    for (int precision = 6; precision <= 17; ++precision) {
        std::to_chars_result result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
        std::string text(buffer, result.ptr);
        if (!std::isfinite(value)) return text;
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        if (back == value) return text;
    }
    // Seventeen significant digits always read back; not reached.
    std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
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

DbcSignal* DbcMessage::addSignal() {
    m_signals.push_back(std::make_unique<DbcSignal>(this));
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
    const std::string text = collectText(*this);
    out.write(text.data(), std::streamsize(text.size()));
    return !out.fail();
}

std::string DbcDatabase::text() const { return collectText(*this); }

bool DbcDatabase::writeFile(const vorn::String& path) const {
    std::string bytes = text();
    try {
        vorn::ReplacingFileStream stream(vorn::toStdWString(path), vorn::StreamOpenMode::Create);
        stream.write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        stream.commit();
        return true;
    } catch (const vorn::Exception&) {
        return false;
    }
}

}  // namespace qvcore
