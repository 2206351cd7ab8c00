#include "app/logging/internal/base/DbcDatabase.h"

#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/String.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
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

struct BusBlock {
    std::string bsLine;
    std::string buLine;
    std::vector<std::string> entries;  // BO_ lines with their SG_ lines
};

// The lines of a database, collected before they are emitted in file order.
struct DbcWriter {
    std::string version;
    std::vector<std::string> newSymbols;
    std::vector<BusBlock> buses;
    std::vector<std::string> comments;
    std::vector<std::string> definitions;
    std::vector<std::string> defaults;
    std::vector<std::string> values;
    std::vector<std::string> valueDescriptions;
    std::vector<std::string> valueTypes;
};

std::string quoted(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// A text value in quotes with line breaks and tabs as spaces, so that it
// stays on its line; a number as it is.
std::string attributeText(const CanDbAttributeValue& value) {
    if (value.kind == CanDbAttributeValue::Text) {
        std::string text = value.text;
        for (char& c : text)
            if (c == '\r' || c == '\n' || c == '\t') c = ' ';
        return quoted(text);
    }
    if (value.kind == CanDbAttributeValue::Float) return formatDbcNumber(value.real());
    return std::to_string(value.integer());
}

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

void collectMessage(const DbcMessage& message, BusBlock& block, DbcWriter& writer, bool& anyWritten) {
    const std::string id = std::to_string(message.id());
    std::string entry;
    appendAll(entry, "BO_ ", id, " ", message.name(), ": ", std::to_string(message.size()), " ",
              message.transmitter().empty() ? std::string(kDummyNode) : message.transmitter());
    int64_t cycle = cycleTimeOf(message);
    if (cycle >= 0) {
        writer.values.push_back("BA_ \"GenMsgSendType\" BO_ " + id + " 0;");
        writer.values.push_back("BA_ \"GenMsgCycleTime\" BO_ " + id + " " + std::to_string(cycle) + ";");
        anyWritten = true;
    }
    for (const std::unique_ptr<DbcSignal>& signal : message.signals()) {
        if (!signal) continue;
        appendAll(entry, kLineEnd, " SG_ ", signal->name, " : ", std::to_string(signal->startBit), "|",
                  std::to_string(signal->length), "@", signal->isBigEndian() ? "0" : "1",
                  signal->isSigned() ? "-" : "+", " (", formatDbcNumber(signal->factor), ",",
                  formatDbcNumber(signal->offset), ") [", formatDbcNumber(signal->minimum), "|",
                  formatDbcNumber(signal->maximum), "] \"", signal->unit, "\" ", kDummyNode);
        if (signal->valueType == CanDbSignal::FloatValue || signal->valueType == CanDbSignal::DoubleValue) {
            std::string line;
            appendAll(line, "SIG_VALTYPE_ ", id, " ", signal->name, " : ", std::to_string(signal->valueType), ";");
            writer.valueTypes.push_back(std::move(line));
        }
        for (const CanDbAttributeList::Entry& attribute : signal->attributes.entries()) {
            std::string line = "BA_ ";
            appendQuoted(line, attribute.definition->name);
            appendAll(line, " SG_ ", id, " ", signal->name, " ", attributeText(attribute.value), ";");
            writer.values.push_back(std::move(line));
        }
        if (!signal->valueDescriptions.empty()) {
            std::string line;
            appendAll(line, "VAL_ ", id, " ", signal->name, " ");
            for (const auto& [raw, text] : signal->valueDescriptions) {
                appendAll(line, std::to_string(static_cast<uint32_t>(raw)), " ");
                appendQuoted(line, text);
                line += ' ';
            }
            line += ";";
            writer.valueDescriptions.push_back(std::move(line));
        }
    }
    block.entries.push_back(std::move(entry));
}

DbcWriter collect(const DbcDatabase& database) {
    DbcWriter writer;
    writer.version = "\"\"";
    writer.newSymbols.assign(std::begin(kNewSymbols), std::end(kNewSymbols));
    std::string databaseName;
    bool anyWritten = false;
    for (const std::unique_ptr<DbcBus>& bus : database.buses()) {
        if (!bus) continue;
        databaseName = bus->name();
        BusBlock block;
        block.bsLine = "BS_:";
        block.buLine = "BU_:";
        if (bus->nodeNames().empty()) {
            block.buLine += std::string(" ") + kDummyNode;
        } else {
            for (const std::string& node : bus->nodeNames()) block.buLine += " " + node;
        }
        for (const std::unique_ptr<DbcMessage>& message : bus->messages())
            if (message) collectMessage(*message, block, writer, anyWritten);
        writer.buses.push_back(std::move(block));
    }
    for (const std::unique_ptr<DbcAttributeDefinition>& definition : database.attributeDefinitions()) {
        if (definition->objectKind != int32_t(DbcObjectKind::Signal)) continue;
        const bool text = definition->defaultValue.kind == CanDbAttributeValue::Text;
        writer.definitions.push_back("BA_DEF_ SG_  " + quoted(definition->name) + (text ? " STRING ;" : " INT 0 1;"));
        writer.defaults.push_back("BA_DEF_DEF_  " + quoted(definition->name) + (text ? " \"\";" : " 0;"));
    }
    writer.definitions.push_back("BA_DEF_  \"DBName\" STRING ;");
    writer.defaults.push_back("BA_DEF_DEF_  \"DBName\" \"\";");
    writer.values.insert(writer.values.begin(), "BA_ \"DBName\" " + quoted(databaseName) + ";");
    if (anyWritten) {
        writer.definitions.push_back("BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 0;");
        writer.definitions.push_back(
            "BA_DEF_ BO_  \"GenMsgSendType\" ENUM  \"Cyclic\",\"not_used\",\"not_used\",\"not_used\","
            "\"not_used\",\"Cyclic\",\"not_used\",\"IfActive\",\"NoMsgSendType\";");
        writer.defaults.push_back("BA_DEF_DEF_  \"GenMsgSendType\" \"Cyclic\";");
        writer.defaults.push_back("BA_DEF_DEF_  \"GenMsgCycleTime\" 0;");
    }
    return writer;
}

void emit(const DbcWriter& writer, std::ostream& out) {
    auto line = [&out](const std::string& text) { out << text << kLineEnd; };
    line("VERSION " + writer.version);
    line("");
    if (!writer.newSymbols.empty()) {
        line("NS_ :");
        for (const std::string& symbol : writer.newSymbols) line("\t" + symbol);
        line("");
    }
    for (const BusBlock& block : writer.buses) {
        line(block.bsLine);
        line("");
        line(block.buLine);
        line("");
        for (const std::string& entry : block.entries) line(entry);
    }
    line("");
    line("");
    for (const auto* group : {&writer.comments, &writer.definitions, &writer.defaults, &writer.values,
                              &writer.valueDescriptions, &writer.valueTypes})
        for (const std::string& text : *group) line(text);
}

}  // namespace

std::string formatDbcNumber(double value) {
    char buffer[64];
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
    emit(collect(*this), out);
    return !out.fail();
}

std::string DbcDatabase::text() const {
    std::ostringstream out;
    write(out);
    return out.str();
}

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
