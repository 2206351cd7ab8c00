#pragma once
// The memory ranges that data listeners want to hear about. A listener
// registers a range with a callback; the comms layer asks the set for the
// read requests that cover every range, and hands each block of data that
// comes back to the set, which calls every listener whose range the block
// covers with the part that concerns it. Callbacks are held weakly: a
// receiver that is gone is no longer called.

#include "ecu/definition/DataRequestList.h"
#include "framework/core/Exception.h"
#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vorncom {

// What a listener is told: its tag, the part of the block that concerns it,
// the offset of that part in the delivered data, and the two words the
// comms layer passes through. The comms engine also gives the time the
// block was read (microseconds) and the listener's own bytes (range.size
// of them); both are 0 where the deliverer has none.
struct DataNotification {
    int32_t tag = 0;
    EcuDataRef range{kNoEcuAddress, 1, 0};
    uint32_t offset = 0;
    uintptr_t u = 0;
    uintptr_t w = 0;
    uint64_t timeUs = 0;
    const uint8_t* bytes = nullptr;
};

// The receiver keeps the callback alive (a shared pointer); the set holds
// it weakly.
class DataListenerCallback {
public:
    explicit DataListenerCallback(std::function<void(const DataNotification&)> call) : m_call(std::move(call)) {}
    void operator()(const DataNotification& n) const {
        if (m_call) m_call(n);
    }

private:
    std::function<void(const DataNotification&)> m_call;
};

struct DataListener {
    std::weak_ptr<DataListenerCallback> callback;
    EcuDataRef range{kNoEcuAddress, 1, 0};  // address -1: no range
    int32_t tag = 0;
    int32_t level = 0;
    bool passive = false;

    // Equal callbacks (the same receiver), ranges, tags, levels and flags.
    bool operator==(const DataListener& other) const;
};

// A listener to every delivered block, whatever its range.
struct GlobalDataListener {
    std::weak_ptr<DataListenerCallback> callback;
    int32_t tag = 0;
    bool passive = false;

    bool operator==(const GlobalDataListener& other) const;
};

class DuplicateDataListenerException : public vorn::Exception {
public:
    DuplicateDataListenerException() : vorn::Exception(vorn::String(L"Duplicate Data Listener Entry")) {}
};

class AddressIntervalSet {
public:
    // Nothing for a listener without a range. Throws
    // DuplicateDataListenerException (keeping the earlier entry) for a
    // listener equal to one already registered.
    void add(const DataListener& listener);
    // Removes every entry equal to the listener.
    void remove(const DataListener& listener);
    void clear();
    // Appends the entry unless an equal one is there; whether it did.
    bool changeGlobalListeners(const GlobalDataListener& entry);

    // Whether the range is already being listened to: a node starts at it
    // with a large enough listener, or the extent of the nodes before it
    // reaches at least size bytes past the address.
    bool covers(uint32_t address, uint16_t extension, uint32_t size) const;
    // Empties the list, then fills it with the requests for every node's
    // range (its largest size, its smallest level) and sorts it.
    void buildRequests(std::vector<DataRequest>& list, const DataRequestLimits& limits) const;
    // Calls the listeners covered by a block that was read; the block must
    // start where some node starts. Listeners added or removed by a callback
    // take effect at once: a removed listener is not called afterwards.
    // data, when given, is the block's first byte: each notification then
    // points at its own part, with the time stamp.
    void deliver(const EcuDataRef& block, uint32_t offset, uintptr_t u, uintptr_t w, const uint8_t* data = nullptr,
                 uint64_t timeUs = 0);

    // The words of one value that deliverEach hands on.
    struct BlockValue {
        uintptr_t u = 0;
        uintptr_t w = 0;
        const uint8_t* data = nullptr;
        uint64_t timeUs = 0;
    };
    // n values of one block, one after the other, each as deliver(block, 0,
    // u, w, data, timeUs) takes it: next(i, value) makes value i just before
    // it goes out, false for one that is not delivered. A block's only
    // listener is looked up once for them all, and again once a callback
    // has changed the set.
    void deliverEach(const EcuDataRef& block, std::size_t n,
                     const std::function<bool(std::size_t, BlockValue&)>& next);

    void setActiveOnly(bool on) { m_activeOnly = on; }
    bool activeOnly() const { return m_activeOnly; }
    int32_t revision() const { return m_revision; }
    int nodeCount() const { return static_cast<int>(m_nodes.size()); }
    bool isEmpty() const { return m_nodes.empty(); }
    // The smallest and largest level of the listeners starting at the
    // range's start (both 0 when none does).
    void levels(const EcuDataRef& start, int32_t* minLevel, int32_t* maxLevel) const;

private:
    struct Bucket {
        std::vector<DataListener> listeners;
        int32_t minLevel = 0;
        int32_t maxLevel = 0;
        uint32_t maxSize = 0;
        void recompute();
    };
    struct Node {
        uint64_t key;
        uint64_t priorEnd;
        std::unique_ptr<Bucket> bucket;
        uint64_t end() const;
    };
    struct Pending {
        std::weak_ptr<DataListenerCallback> callback;
        DataNotification notification;
    };
    static uint64_t keyOf(uint32_t address, uint16_t extension) { return (uint64_t(extension) << 32) | address; }
    // Whether the node at it holds the only listener a block ending at
    // blockEnd reaches, with no global listener to tell besides.
    bool isLone(std::vector<Node>::const_iterator it, uint64_t blockEnd) const;
    std::vector<Node>::iterator lowerBound(uint64_t key);
    std::vector<Node>::const_iterator lowerBound(uint64_t key) const;
    // Sets the priorEnd of the nodes from position on from the node before
    // each, until one already holds the value it gets.
    void updatePriorEnds(std::size_t position);
    bool isRegistered(const std::weak_ptr<DataListenerCallback>& callback) const;

    std::vector<Node> m_nodes;
    std::vector<GlobalDataListener> m_globalListeners;
    bool m_activeOnly = false;
    int32_t m_revision = 0;
    std::vector<Pending> m_pending;
};

}  // namespace vorncom
