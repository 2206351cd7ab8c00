/*
 * Keeps a tree of CAN transmit objects in step with the items of a session's document. Loading
 * walks down from the set through channels, messages and signals to sub-signals, and each object
 * bookmarks its item before it loads its children. Saving walks the same way, writes into the
 * bookmarked items and creates those that are missing. Destroying an object deletes the item it
 * has bookmarked, so code that drops objects but wants to keep the document must release their
 * bookmarks first.
 */
#include "logdata/formats/CanTxSet.h"

#include "ecu/session/base/StfIds.h"
#include "framework/core/CanId.h"
#include "logdata/formats/StfLayout.h"

#include <cstdio>

namespace yev {

namespace ids = vorncom::stf;
using vorn::String;

namespace {

constexpr uint16_t kSetItem = ids::TID_CAN_TX_SET;
constexpr uint16_t kChannelItem = ids::TID_CAN_TX_CHANNEL;
constexpr uint16_t kMessageItem = ids::TID_CAN_TX_MESSAGE;
constexpr uint16_t kSignalItem = ids::TID_CAN_TX_SIGNAL;
constexpr uint16_t kSubSignalItem = ids::TID_CAN_TX_VALUE;
constexpr int kMessageFlags = ids::VID_CAN_TX_FLAGS;
constexpr int kMessagePeriod = ids::VID_CAN_TX_PERIOD;

// Writes each row into its bookmarked item or a new child, then moves the
// item to the row's position.
template <class List, class Write>
void saveRows(Corvane5::Session& session, Corvane5::Item& parent, uint16_t tid, List& rows, Write write) {
    for (uint32_t i = 0; i < rows.items.size(); ++i) {
        auto& row = *rows.items[i];
        // A row that was never saved, and one whose item was deleted meanwhile, both end up with a
        // null item here and get a new child below.
        Corvane5::Item item = row.bookmark.isValid() ? row.bookmark.item() : Corvane5::Item();
        if (!item) {
            item = parent.appendChild(tid);
            // A row whose item can't be created keeps no bookmark, so the next save tries it
            // again.
            if (!item) continue;
            row.bookmark.attach(session, item);
        }
        write(row, item);
        // Rows are placed in rising order, so those before i already stand where they belong when
        // item i is moved.
        item.moveTo(i);
    }
}

// Replaces a list's rows with one default object per child item of the
// type. The former rows let go of their items first: reading a document
// never deletes anything from it.
template <class Row, class List, class Load>
void loadRows(List& rows, const Corvane5::Item& parent, uint16_t tid, Load load) {
    // Without this, clear() could run the rows' destructors with live bookmarks, and those delete
    // the items that are about to be read.
    for (const auto& row : rows.items) row->releaseBookmarks();
    rows.clear();
    for (const Corvane5::Item& child : parent.children(tid)) {
        auto row = std::make_shared<Row>();
        load(*row, child);
        rows.insert(rows.count(), row);
    }
}

template <class Row>
String rowText(const std::shared_ptr<Row>& row, String Row::*member) {
    return row ? (*row).*member : String();
}

}  // namespace

// ---- bookmarks ----

Corvane5::Item CanTxBookmark::item() const {
    return isValid() ? m_session->bookmarkedItem(m_id) : Corvane5::Item();
}

// The old bookmark is removed first, as its id is overwritten here and could not be given back to
// the session later. The root item is kept as the anchor by which isValid() notices that the tree
// has gone stale.
void CanTxBookmark::attach(Corvane5::Session& session, const Corvane5::Item& item) {
    release();
    m_session = &session;
    m_id = session.createBookmark(item);
    m_anchor = session.root();
}

void CanTxBookmark::release() {
    // With a stale anchor the session pointer may no longer be usable, so the session is not
    // called and just the fields are reset. A second release finds no session and does nothing.
    if (isValid()) m_session->removeBookmark(m_id);
    m_session = nullptr;
    m_id = -1;
    m_anchor = Corvane5::Item();
}

void CanTxBookmark::deleteItem() {
    // The item has to be fetched before release(), which clears the session and the id needed to
    // find it.
    Corvane5::Item target = item();
    const bool live = target && !target.isDetached();
    release();
    if (live) target.remove();
}

// ---- list models ----

CanTxMessageModelTraits::CanTxMessageModelTraits() {
    Column& column = addColumn(String());
    column.displayTextFunction = [this](const std::shared_ptr<CanTxMessage>& row) { return getDisplayText(row, 0); };
    column.toolTipFunction = [](const std::shared_ptr<CanTxMessage>&) { return String(); };
}

String CanTxMessageModelTraits::getDisplayText(const std::shared_ptr<CanTxMessage>& row, int) const {
    // The list shows the identifier in decimal, while canTxMessageName() uses the default format
    // for the name written to the document.
    return row ? vorn::formatCanId(row->identifier, vorn::CanIdFormat(vorn::CanIdFormat::Decimal)) : String();
}

CanTxSignalModelTraits::CanTxSignalModelTraits() {
    Column& column = addColumn(String());
    column.displayTextFunction = [](const std::shared_ptr<CanTxSignal>& row) { return rowText(row, &CanTxSignal::name); };
    column.toolTipFunction = [](const std::shared_ptr<CanTxSignal>& row) { return row ? row->toolTip() : String(); };
}

String CanTxSignalModelTraits::getDisplayText(const std::shared_ptr<CanTxSignal>& row, int) const {
    return rowText(row, &CanTxSignal::name);
}

CanTxSubSignalModelTraits::CanTxSubSignalModelTraits() {
    Column& column = addColumn(String());
    column.displayTextFunction = [](const std::shared_ptr<CanTxSubSignal>& row) {
        return rowText(row, &CanTxSubSignal::name);
    };
    column.toolTipFunction = [](const std::shared_ptr<CanTxSubSignal>&) { return String(); };
}

String CanTxSubSignalModelTraits::getDisplayText(const std::shared_ptr<CanTxSubSignal>& row, int) const {
    return rowText(row, &CanTxSubSignal::name);
}

// ---- sub-signals ----

CanTxSubSignal::~CanTxSubSignal() { bookmark.deleteItem(); }

void CanTxSubSignal::load(Corvane5::Session& session, const Corvane5::Item& item) {
    bookmark.attach(session, item);
    name = item.getUtf16(ids::VID_NAME);
    value = item.getValue<uint64_t>(ids::VID_BITMASK, uint64_t(0));
}

void CanTxSubSignal::save(Corvane5::Item& item) const {
    item.setUtf16(ids::VID_NAME, name);
    item.setValue<uint64_t>(ids::VID_BITMASK, value);
}

String CanTxSubSignal::text() const {
    // The width grows in steps with the value: 5 gives 05, 255 gives FF, 256 gives 0100, 65536
    // gives 00010000, and anything above 32 bits gets 16 digits.
    const int digits = value > 0xFFFFFFFFull ? 16 : value > 0xFFFF ? 8 : value >= 256 ? 4 : 2;
    char hex[24];
    std::snprintf(hex, sizeof hex, "%0*llX", digits, static_cast<unsigned long long>(value));
    return String("0x%0: %1").arg(String(hex)).arg(name);
}

// ---- signals ----

CanTxSignal::~CanTxSignal() { bookmark.deleteItem(); }

// Values absent from the item become 0, not the defaults of a new object: a loaded signal without
// a data type has 0, whereas a fresh one starts with 1.
void CanTxSignal::load(Corvane5::Session& session, const Corvane5::Item& item) {
    bookmark.attach(session, item);
    name = item.getUtf16(ids::VID_NAME);
    index = item.getValue<uint16_t>(ids::VID_RECORD_ID, uint16_t(0));
    startBit = item.getValue<uint8_t>(ids::VID_BIT_START, uint8_t(0));
    bitLength = item.getValue<uint8_t>(ids::VID_BIT_LENGTH, uint8_t(0));
    dataType = item.getValue<uint8_t>(ids::VID_ARITHMETIC_CODE, uint8_t(0));
    byteOrder = item.getValue<uint8_t>(ids::VID_ENDIAN, uint8_t(0)) != 0;
    loadRows<CanTxSubSignal>(subSignals, item, kSubSignalItem,
                             [&session](CanTxSubSignal& sub, const Corvane5::Item& child) { sub.load(session, child); });
}

void CanTxSignal::save(Corvane5::Session& session, Corvane5::Item& item) {
    item.setUtf16(ids::VID_NAME, name);
    item.setValue<uint16_t>(ids::VID_RECORD_ID, index);
    item.setValue<uint8_t>(ids::VID_BIT_START, startBit);
    item.setValue<uint8_t>(ids::VID_BIT_LENGTH, bitLength);
    item.setValue<uint8_t>(ids::VID_ARITHMETIC_CODE, dataType);
    item.setValue<uint8_t>(ids::VID_ENDIAN, byteOrder ? 1 : 0);
    saveRows(session, item, kSubSignalItem, subSignals,
             [](CanTxSubSignal& sub, Corvane5::Item& child) { sub.save(child); });
}

// Covers the sub-signals too, because they are destroyed along with the signal and would each
// delete their own item.
void CanTxSignal::releaseBookmarks() {
    bookmark.release();
    for (const auto& sub : subSignals.items) sub->releaseBookmarks();
}

String CanTxSignal::toolTip() const {
    String text;
    for (const auto& sub : subSignals.items) {
        if (!text.empty()) text += String("\r\n");
        text += sub->text();
    }
    return text;
}

// ---- messages ----

String canTxMessageName(uint32_t identifier) {
    return String("Message: %1").arg(vorn::formatCanId(identifier, vorn::CanIdFormat()));
}

CanTxMessage::~CanTxMessage() { bookmark.deleteItem(); }

void CanTxMessage::load(Corvane5::Session& session, const Corvane5::Item& item) {
    bookmark.attach(session, item);
    // An item without a readable identifier leaves the member as it was, which is 0 for a newly
    // made message.
    if (const std::optional<vorn::CanId> id = stf::readCanId(item, ids::VID_CAN_ID, ids::VID_CAN_ID_EXT))
        identifier = id->value();
    flags = item.getValue<uint8_t>(kMessageFlags, uint8_t(0));
    period = item.getValue<uint16_t>(kMessagePeriod, uint16_t(0));
    loadRows<CanTxSignal>(signals, item, kSignalItem,
                          [&session](CanTxSignal& signal, const Corvane5::Item& child) { signal.load(session, child); });
}

void CanTxMessage::save(Corvane5::Session& session, Corvane5::Item& item) {
    // The name is derived from the identifier at each save, so a different name found in the
    // document is overwritten.
    item.setUtf16(ids::VID_NAME, canTxMessageName(identifier));
    stf::writeCanId(item, vorn::CanId(identifier), ids::VID_CAN_ID, ids::VID_CAN_ID_EXT);
    item.setValue<uint8_t>(kMessageFlags, flags);
    item.setValue<uint16_t>(kMessagePeriod, period);
    saveRows(session, item, kSignalItem, signals,
             [&session](CanTxSignal& signal, Corvane5::Item& child) { signal.save(session, child); });
}

void CanTxMessage::releaseBookmarks() {
    bookmark.release();
    for (const auto& signal : signals.items) signal->releaseBookmarks();
}

// ---- channels ----

CanTxChannel::~CanTxChannel() { bookmark.deleteItem(); }

void CanTxChannel::load(Corvane5::Session& session, const Corvane5::Item& item) {
    bookmark.attach(session, item);
    // Cut to 8 bits just as CanTxSet::load() does for its map key, so that both agree: a stored
    // 257 becomes channel 1 in either place.
    channel = uint8_t(item.getValue<uint16_t>(ids::VID_RECORD_ID, uint16_t(0)));
    loadRows<CanTxMessage>(messages, item, kMessageItem,
                           [&session](CanTxMessage& message, const Corvane5::Item& child) {
                               message.load(session, child);
                           });
}

void CanTxChannel::save(Corvane5::Session& session, Corvane5::Item& item) {
    // Widened before the addition, so that channel 255 is named "CAN TX 256" and does not wrap to
    // 0.
    item.setUtf16(ids::VID_NAME, String("CAN TX %1").arg(uint64_t(channel) + 1));
    item.setValue<uint16_t>(ids::VID_RECORD_ID, channel);
    saveRows(session, item, kMessageItem, messages,
             [&session](CanTxMessage& message, Corvane5::Item& child) { message.save(session, child); });
}

void CanTxChannel::releaseBookmarks() {
    bookmark.release();
    for (const auto& message : messages.items) message->releaseBookmarks();
}

// ---- the set ----

void CanTxSet::clear() {
    for (auto& [number, channel] : channels) channel->releaseBookmarks();
    channels.clear();
}

// The reference stays good while the map holds the channel. A new channel has no item in the
// document until the set is saved.
CanTxChannel& CanTxSet::channel(uint8_t number) {
    std::shared_ptr<CanTxChannel>& slot = channels[number];
    if (!slot) slot = std::make_shared<CanTxChannel>(number);
    return *slot;
}

void CanTxSet::load(Corvane5::Session& session, const Corvane5::Item& logger) {
    // Done before the item is looked up, so that a null logger or a missing set also leaves no
    // channels of the former document behind.
    clear();
    const Corvane5::Item set = logger ? logger.firstChild(kSetItem) : Corvane5::Item();
    if (!set || set.isDetached()) {
        enabled = false;
        return;
    }
    enabled = set.getValue<uint8_t>(ids::VID_ENABLED, uint8_t(0)) != 0;
    for (const Corvane5::Item& child : set.children(kChannelItem)) {
        const uint8_t number = uint8_t(child.getValue<uint16_t>(ids::VID_RECORD_ID, uint16_t(0)));
        // A second item of the same number replaces the first in memory;
        // the first stays in the document as it is.
        channel(number).load(session, child);
    }
}

// Without a logger item nothing is written. Channels that were erased from the map are not handled
// here: their items went when the last pointer to them was dropped.
void CanTxSet::save(Corvane5::Session& session, const Corvane5::Item& logger) {
    if (!logger) return;
    Corvane5::Item set = logger.firstChild(kSetItem);
    if (!set) set = logger.appendChild(kSetItem);
    if (!set || set.isDetached()) return;
    set.setValue<uint8_t>(ids::VID_ENABLED, enabled ? 1 : 0);
    for (auto& [number, channel] : channels) {
        // Channels are reused like rows but not moved: existing items keep their place, and new
        // ones are appended in rising channel number, the order of the map.
        Corvane5::Item item = channel->bookmark.isValid() ? channel->bookmark.item() : Corvane5::Item();
        if (!item) {
            item = set.appendChild(kChannelItem);
            // A channel without a usable item is skipped with its messages, and the remaining
            // channels are still saved.
            if (!item || item.isDetached()) continue;
            channel->bookmark.attach(session, item);
        }
        channel->save(session, item);
    }
}

}  // namespace yev
