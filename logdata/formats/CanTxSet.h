#pragma once
// The CAN frames a logger set-up transmits: per CAN channel its messages,
// per message its signals, per signal its named values. The set mirrors its
// objects into the document's CAN transmit item (243) with one child per
// channel (244), message (245), signal (246) and named value (247); each
// object keeps a bookmark of its item, so that a rewrite reuses the items
// and puts them in list order.

#include "ecu/session/base/Corvane5.h"
#include "framework/core/String.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace yev {

// An object's item: the session and a bookmark id, -1 none.
class CanTxBookmark {
public:
    bool isValid() const { return m_session && m_id > 0; }
    Corvane5::Item item() const;
    // Drops the old bookmark, then bookmarks the item.
    void attach(Corvane5::Session& session, const Corvane5::Item& item);
    void release();

private:
    Corvane5::Session* m_session = nullptr;
    int32_t m_id = -1;
};

struct CanTxSubSignal {
    virtual ~CanTxSubSignal() = default;
    vorn::String name;
    uint64_t value = 0;
    CanTxBookmark bookmark;

    void load(const Corvane5::Item& item);
    void save(Corvane5::Item& item) const;
    void releaseBookmarks() { bookmark.release(); }
};

struct CanTxSignal {
    virtual ~CanTxSignal() = default;
    vorn::String name;
    uint16_t index = 0;
    uint8_t startBit = 0;
    uint8_t bitLength = 0;
    uint8_t dataType = 1;
    bool byteOrder = false;
    std::vector<std::shared_ptr<CanTxSubSignal>> subSignals;
    CanTxBookmark bookmark;

    void load(Corvane5::Session& session, const Corvane5::Item& item);
    void save(Corvane5::Session& session, Corvane5::Item& item);
    void releaseBookmarks();
};

struct CanTxMessage {
    virtual ~CanTxMessage() = default;
    // Bits 0 to 28 the identifier; bit 29 set for an extended one.
    uint32_t identifier = 0;
    uint8_t flags = 0;
    uint16_t period = 100;
    std::vector<std::shared_ptr<CanTxSignal>> signals;
    CanTxBookmark bookmark;

    void load(Corvane5::Session& session, const Corvane5::Item& item);
    void save(Corvane5::Session& session, Corvane5::Item& item);
    void releaseBookmarks();
};

struct CanTxChannel {
    explicit CanTxChannel(uint8_t number) : channel(number) {}
    virtual ~CanTxChannel() = default;
    uint8_t channel;
    std::vector<std::shared_ptr<CanTxMessage>> messages;
    CanTxBookmark bookmark;

    void load(Corvane5::Session& session, const Corvane5::Item& item);
    // "CAN TX %1" (the number + 1), the number, then the messages in list
    // order, reusing their items.
    void save(Corvane5::Session& session, Corvane5::Item& item);
    void releaseBookmarks();
};

class CanTxSet {
public:
    bool enabled = false;
    std::map<uint8_t, std::shared_ptr<CanTxChannel>> channels;

    // From the first 243 item under the logger item; a missing or detached
    // one leaves the set empty and disabled.
    void load(Corvane5::Session& session, const Corvane5::Item& logger);
    void save(Corvane5::Session& session, const Corvane5::Item& logger);
    // Drops every bookmark and empties the set; the document stays.
    void clear();
    // Created empty when missing.
    CanTxChannel& channel(uint8_t number);
};

// "Message: 0x7E8": upper-case hexadecimal, 3 digits for a standard and 8
// for an extended identifier.
vorn::String canTxMessageName(uint32_t identifier);

}  // namespace yev
