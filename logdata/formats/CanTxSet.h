#pragma once
// The CAN frames a logger set-up transmits: per CAN channel its messages,
// per message its signals, per signal its named values. The set mirrors its
// objects into the document's CAN transmit item (243) with one child per
// channel (244), message (245), signal (246) and named value (247); each
// object keeps a bookmark of its item, so that a rewrite reuses the items
// and puts them in list order, and a row dropped from its list takes its
// item with it.

#include "ecu/session/base/Corvane5.h"
#include "framework/core/ListModel.h"
#include "framework/core/String.h"

#include <cstdint>
#include <map>
#include <memory>

namespace yev {

// An object's item: the session and a bookmark id, -1 none. The bookmark
// keeps hold of the document's tree, so that it never reaches into a
// session that was closed or replaced meanwhile.
class CanTxBookmark {
public:
    bool isValid() const { return m_session && m_id > 0 && !m_anchor.isStale(); }
    // Null when invalid or the item was deleted.
    Corvane5::Item item() const;
    // Drops the old bookmark, then bookmarks the item.
    void attach(Corvane5::Session& session, const Corvane5::Item& item);
    void release();
    // When the bookmark names a live item that is not detached: removes the
    // bookmark and deletes the item from the document.
    void deleteItem();

private:
    Corvane5::Session* m_session = nullptr;
    int32_t m_id = -1;
    Corvane5::Item m_anchor;
};

struct CanTxSubSignal;
struct CanTxSignal;
struct CanTxMessage;

// The list models: one column, display text (role 5) and tool tip (role 6);
// sorting compares the display text without regard to case.
struct CanTxMessageModelTraits
    : vorn::FieldTraits<CanTxMessageModelTraits, std::shared_ptr<CanTxMessage>> {
    CanTxMessageModelTraits();
    vorn::String getDisplayText(const std::shared_ptr<CanTxMessage>& row, int column) const;
};
struct CanTxSignalModelTraits : vorn::FieldTraits<CanTxSignalModelTraits, std::shared_ptr<CanTxSignal>> {
    CanTxSignalModelTraits();
    vorn::String getDisplayText(const std::shared_ptr<CanTxSignal>& row, int column) const;
};
struct CanTxSubSignalModelTraits
    : vorn::FieldTraits<CanTxSubSignalModelTraits, std::shared_ptr<CanTxSubSignal>> {
    CanTxSubSignalModelTraits();
    vorn::String getDisplayText(const std::shared_ptr<CanTxSubSignal>& row, int column) const;
};

using CanTxMessageList = vorn::DequeModel<std::shared_ptr<CanTxMessage>, CanTxMessageModelTraits>;
using CanTxSignalList = vorn::DequeModel<std::shared_ptr<CanTxSignal>, CanTxSignalModelTraits>;
using CanTxSubSignalList = vorn::DequeModel<std::shared_ptr<CanTxSubSignal>, CanTxSubSignalModelTraits>;

struct CanTxSubSignal {
    CanTxSubSignal() = default;
    CanTxSubSignal(const CanTxSubSignal&) = delete;
    CanTxSubSignal& operator=(const CanTxSubSignal&) = delete;
    virtual ~CanTxSubSignal();
    vorn::String name;
    uint64_t value = 0;
    CanTxBookmark bookmark;

    void load(Corvane5::Session& session, const Corvane5::Item& item);
    void save(Corvane5::Item& item) const;
    void releaseBookmarks() { bookmark.release(); }
    // "0x05: Off": the value in upper-case hexadecimal, 2, 4, 8 or 16 digits
    // by its size, then the name.
    vorn::String text() const;
};

struct CanTxSignal {
    CanTxSignal() = default;
    CanTxSignal(const CanTxSignal&) = delete;
    CanTxSignal& operator=(const CanTxSignal&) = delete;
    virtual ~CanTxSignal();
    vorn::String name;
    uint16_t index = 0;
    uint8_t startBit = 0;
    uint8_t bitLength = 0;
    uint8_t dataType = 1;
    bool byteOrder = false;
    CanTxSubSignalList subSignals;
    CanTxBookmark bookmark;

    void load(Corvane5::Session& session, const Corvane5::Item& item);
    void save(Corvane5::Session& session, Corvane5::Item& item);
    void releaseBookmarks();
    // The sub-signals' texts, one a line ("\r\n" between them).
    vorn::String toolTip() const;
};

struct CanTxMessage {
    CanTxMessage() = default;
    CanTxMessage(const CanTxMessage&) = delete;
    CanTxMessage& operator=(const CanTxMessage&) = delete;
    virtual ~CanTxMessage();
    // Bits 0 to 28 the identifier; bit 29 set for an extended one.
    uint32_t identifier = 0;
    uint8_t flags = 0;
    uint16_t period = 100;
    CanTxSignalList signals;
    CanTxBookmark bookmark;

    void load(Corvane5::Session& session, const Corvane5::Item& item);
    void save(Corvane5::Session& session, Corvane5::Item& item);
    void releaseBookmarks();
};

struct CanTxChannel {
    explicit CanTxChannel(uint8_t number) : channel(number) {}
    CanTxChannel(const CanTxChannel&) = delete;
    CanTxChannel& operator=(const CanTxChannel&) = delete;
    virtual ~CanTxChannel();
    uint8_t channel;
    CanTxMessageList messages;
    CanTxBookmark bookmark;

    void load(Corvane5::Session& session, const Corvane5::Item& item);
    // "CAN TX %1" (the number + 1), the number, then the messages in list
    // order, reusing their items.
    void save(Corvane5::Session& session, Corvane5::Item& item);
    void releaseBookmarks();
};

class CanTxSet {
public:
    CanTxSet() = default;
    CanTxSet(const CanTxSet&) = delete;
    CanTxSet& operator=(const CanTxSet&) = delete;
    // Releases the bookmarks: dropping the set deletes nothing.
    ~CanTxSet() { clear(); }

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
