#pragma once
// Where the values of a CAN telemetry message lie in its frame. A message is
// a row of slots, each a few bytes of the frame filled from ECU memory or
// with a constant. The layout reads the slots, brings their capacities to
// their comm codes, drops the unused ones and merges neighbours into comm
// codes of at most 8 bytes, then describes every ECU object that travels in
// a slot (its bytes, byte order and shift), or the slot itself when it
// carries none. The message and the definition are reached through
// ITeleSlotMessage, which the telemetry messages implement. GUI thread only.

#include "framework/core/String.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vorn {

// One ECU object as the layout needs it; object is the caller's own handle.
struct TeleObject {
    const void* object = nullptr;
    String name;
    uint32_t address = 0;
    uint32_t elementSize = 1;  // bytes of one value
    uint64_t bitMask = ~uint64_t(0);
};

// One slot as the message reports it.
struct TeleSlotSource {
    int number = 0;
    bool byteOrder = false;  // the slot's own byte-order flag
    bool fixed = false;
    uint64_t fixedValue = 0;
    uint32_t capacity = 0;               // bytes in the slot
    std::array<uint8_t, 16> channel{};   // all zero: the slot is unused
    bool hasDataRef = false;
    uint32_t address = 0;  // of the slot's ECU memory
    uint32_t size = 0;     // its comm code size in bytes
    const TeleObject* ownObject = nullptr;  // the message's own object of the slot
};

class ITeleSlotMessage {
public:
    virtual ~ITeleSlotMessage() = default;
    virtual int slotCount() const = 0;
    virtual TeleSlotSource slot(int number) const = 0;
    // Set when the message's own byte-order mode is 1.
    virtual bool messageByteOrder() const = 0;
    // Set when the definition's byte-order mode is 1.
    virtual bool definitionByteOrder() const = 0;
    // The definition's objects with data in [address, address + length),
    // also those that reach into it from either side.
    virtual std::vector<TeleObject> objectsIn(uint32_t address, uint32_t length) const = 0;
    // The comm-code text of a channel identity.
    virtual String channelText(const std::array<uint8_t, 16>& channel) const = 0;
};

// The bytes of one object inside one slot.
struct TeleByteMap {
    int shift = 0;  // bits: 0 or 8
    bool valid = false;
    bool reversed = false;
    int startByte = 0;
    int byteCount = 0;  // bytes of the value found in the slot
    uint32_t lowestByteAddress = 0;  // the lowest value byte plus the object's address
};

class TeleSlotExtractor {
public:
    // slotCapacity S, commCodeSize C (1 to 8), elementSize E, offset O of the
    // object inside the comm code, the slot's reversed flag R and the
    // message's byte-order flag L. A comm code above 8 bytes throws
    // std::domain_error "TeleSlotExtractor: Invalid cc size".
    static TeleByteMap map(uint32_t slotCapacity, uint32_t commCodeSize, uint32_t elementSize, int offset,
                           bool reversed, bool messageByteOrder, uint32_t objectAddress);
};

// One channel of the message: an object in a slot, or the slot alone.
struct TeleChannelDescription {
    String name;
    const TeleObject* object = nullptr;  // null for a slot without objects
    uint32_t slotAddress = 0;            // the slot's comm code
    uint32_t slotSize = 0;
    uint32_t objectAddress = 0;  // the object's comm code
    uint32_t objectSize = 0;
    TeleByteMap bytes;
    // The power-of-two factor composed with the object's scaling, and the
    // object's bit mask moved to its place in the slot.
    double scaleFactor = 1.0;
    uint64_t bitMask = 0;
};

// A slot while the layout is built, then one merged slot of the result.
struct TeleSlot {
    int number = 0;
    bool byteOrder = false;
    bool reversed = false;
    bool fixed = false;
    uint64_t fixedValue = 0;
    uint32_t capacity = 0;
    std::array<uint8_t, 16> channel{};
    bool hasDataRef = false;
    uint32_t address = 0;
    uint32_t commCodeSize = 0;
    uint32_t reportedAddress = 0;  // as the message gave them
    uint32_t reportedSize = 0;
    const TeleObject* ownObject = nullptr;
    std::vector<TeleObject> objects;
    std::vector<TeleChannelDescription> channels;

    bool used() const;
};

// "Fixed 0x%0" with the value in 2, 4, 8 or 16 hexadecimal digits.
String fixedSlotName(uint64_t value);

class TeleSlotLayout {
public:
    // Reads, normalises, merges and describes the message's slots. A slot
    // size that no comm code can represent throws std::domain_error
    // "Invalid comcode size: " and the size.
    explicit TeleSlotLayout(const ITeleSlotMessage& message);
    // The descriptions point into the slots.
    TeleSlotLayout(const TeleSlotLayout&) = delete;
    TeleSlotLayout& operator=(const TeleSlotLayout&) = delete;

    const std::vector<TeleSlot>& slots() const { return m_slots; }
    // Every slot's descriptions, in slot order.
    std::vector<TeleChannelDescription> channels() const;
    bool messageByteOrder() const { return m_messageOrder; }

private:
    void readSlots();
    void normalise();
    void dropUnused();
    void merge();
    bool mergeOnce(size_t index);
    bool adjacent(const TeleSlot& slot, const TeleSlot& next) const;
    void absorb(size_t index, size_t other);
    void describe();
    TeleChannelDescription describeObject(const TeleSlot& slot, const TeleObject& object) const;

    const ITeleSlotMessage& m_message;
    bool m_messageOrder = false;
    std::vector<TeleSlot> m_slots;
};

}  // namespace vorn
