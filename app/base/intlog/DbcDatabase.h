#pragma once
// A CAN signal database (buses, nodes, messages, signals, message attributes)
// built in memory and written as the text of a ".dbc" file. The model is
// built, written and destroyed within one export; parents own their children
// and children keep plain back-pointers.

#include "app/base/intlog/CanDatabaseRecords.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace qvcore {

class DbcBus;
class DbcDatabase;
class DbcMessage;

using DbcAttributeValue = CanDbAttributeValue;
using DbcAttributeDefinition = CanDbAttributeDefinition;

// Object kinds of attribute definitions.
enum class DbcObjectKind : int32_t { Network = 0, Node = 1, Message = 2, Signal = 3 };

struct DbcSignal : CanDbSignal {
    explicit DbcSignal(DbcMessage* owner) : message(owner) {}
    DbcMessage* message;
    // Values of the database's signal attributes (text or integer).
    CanDbAttributeList attributes;
};

// Deletes a signal of DbcMessage::addSignal. One made in its message's
// block of signals is only destroyed: the block goes with the message, so
// such a signal lives no longer than the message that made it.
struct DbcSignalDeleter {
    bool inBlock = false;
    void operator()(DbcSignal* signal) const {
        if (inBlock)
            signal->~DbcSignal();
        else
            delete signal;
    }
};
using DbcSignalPtr = std::unique_ptr<DbcSignal, DbcSignalDeleter>;

struct DbcNode {
    std::string name;
    std::vector<DbcMessage*> transmitted;  // not owned
};

class DbcMessage {
public:
    explicit DbcMessage(DbcBus* bus) : m_bus(bus) {}

    // Bit 31 of an id marks an extended (29-bit) identifier.
    static constexpr uint32_t kExtendedFlag = 0x80000000u;

    DbcBus* bus() const { return m_bus; }
    const std::string& name() const { return m_name; }
    void setName(const std::string& name);
    uint32_t id() const { return m_id; }
    void setId(uint32_t id) { m_id = id; }
    uint16_t size() const { return m_size; }
    void setSize(uint16_t size) { m_size = size; }
    const std::string& transmitter() const { return m_transmitter; }
    // Also files the message under the bus's node of that name, creating it.
    void setTransmitter(const std::string& name);
    void setCycleTime(int64_t milliseconds);
    // Appends a signal with default values.
    DbcSignal* addSignal();
    // Room for this many signals, so that adding them moves none; the first
    // call also makes that many signals' storage in one block, which the
    // signals added next are made in (a message of many signals then
    // allocates once for them, not once each).
    void reserveSignals(std::size_t count);
    // A null entry is skipped when writing.
    std::vector<DbcSignalPtr>& signals() { return m_signals; }
    const std::vector<DbcSignalPtr>& signals() const { return m_signals; }
    CanDbAttributeList& attributes() { return m_attributes; }
    const CanDbAttributeList& attributes() const { return m_attributes; }

private:
    DbcBus* m_bus;
    std::string m_name;
    uint32_t m_id = 0;
    uint16_t m_size = 8;
    std::string m_transmitter;
    // Storage for signals made in place; declared before the signals, so
    // that it outlives them.
    struct SignalSlot {
        alignas(DbcSignal) unsigned char bytes[sizeof(DbcSignal)];
    };
    std::unique_ptr<SignalSlot[]> m_block;
    std::size_t m_blockSize = 0, m_blockUsed = 0;
    std::vector<DbcSignalPtr> m_signals;
    CanDbAttributeList m_attributes;
};

class DbcBus {
public:
    explicit DbcBus(DbcDatabase* database) : m_database(database) {}

    DbcDatabase* database() const { return m_database; }
    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    void addNodeNames(const std::vector<std::string>& names);
    const std::vector<std::string>& nodeNames() const { return m_nodeNames; }
    // Appends a message (id 0, size 8, no name, no transmitter).
    DbcMessage* addMessage();
    std::vector<std::unique_ptr<DbcMessage>>& messages() { return m_messages; }
    const std::vector<std::unique_ptr<DbcMessage>>& messages() const { return m_messages; }
    std::vector<std::unique_ptr<DbcNode>>& nodes() { return m_nodes; }
    const std::vector<std::unique_ptr<DbcNode>>& nodes() const { return m_nodes; }

private:
    DbcDatabase* m_database;
    std::string m_name;
    std::vector<std::unique_ptr<DbcMessage>> m_messages;
    std::vector<std::unique_ptr<DbcNode>> m_nodes;
    std::vector<std::string> m_nodeNames;
};

class DbcDatabase {
public:
    DbcDatabase() = default;
    DbcDatabase(const DbcDatabase&) = delete;
    DbcDatabase& operator=(const DbcDatabase&) = delete;

    DbcBus* addBus();
    std::vector<std::unique_ptr<DbcBus>>& buses() { return m_buses; }
    const std::vector<std::unique_ptr<DbcBus>>& buses() const { return m_buses; }

    // The definition of that name, created with the given kinds when absent.
    DbcAttributeDefinition* attributeDefinition(const std::string& name, DbcObjectKind objectKind,
                                                int32_t valueKind);
    const std::vector<std::unique_ptr<DbcAttributeDefinition>>& attributeDefinitions() const {
        return m_definitions;
    }

    // Writes the database to a file, every line ending in CR LF. The text
    // goes to a new file beside the target that replaces it only once it is
    // complete, so a failure leaves the old file (or none) and no half file.
    bool writeFile(const vorn::String& path) const;
    // Writes the database; false when the stream has failed at the end.
    bool write(std::ostream& out) const;
    // The whole text as written to a file.
    std::string text() const;

private:
    std::vector<std::unique_ptr<DbcBus>> m_buses;
    std::vector<std::unique_ptr<DbcAttributeDefinition>> m_definitions;
};

// A double as the file has it: the shortest text that reads back as exactly
// the same number, in the fixed or exponent style printf's "%g" picks.
std::string formatDbcNumber(double value);

}  // namespace qvcore
