/*
 * Works out which ECU objects the slots of a telemetry message carry, and the mask, scale and byte
 * positions for each. The constructor does this in fixed steps: read the slots, trim them to their
 * codes, drop empty ones, merge neighbours that belong together and describe the channels.
 * Describing comes last because the descriptions point at objects kept in the slots, which merging
 * still moves about. They therefore hold only while the layout exists with its slots unchanged.
 */
#include "app/base/intlog/TeleSlotLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace vorn {

namespace {

// Marks a position without a byte of the object, and as a number above real byte indexes it also
// starts the search for the lowest one.
constexpr uint8_t kNoByte = 255;

// The sizes a comm code can name.
void checkCommCodeSize(uint32_t size) {
    // Trimming or merging can produce sizes such as 5 to 7, which end the whole layout with an
    // exception.
    if (size <= 4 || size == 8 || size == 16 || size == 32) return;
    throw std::domain_error("Invalid comcode size: " + std::to_string(size));
}

bool overlaps(uint32_t a, uint32_t aLength, uint32_t b, uint32_t bLength) {
    // The 64-bit sums keep a range at the top of the address space from wrapping to 0.
    return uint64_t(a) < uint64_t(b) + bLength && uint64_t(b) < uint64_t(a) + aLength;
}

}  // namespace

TeleByteMap TeleSlotExtractor::map(uint32_t slotCapacity, uint32_t commCodeSize, uint32_t elementSize, int offset,
                                   bool reversed, bool messageByteOrder, uint32_t objectAddress) {
    // Keeps the reversal below inside the 8-entry array.
    if (commCodeSize > 8) throw std::domain_error("TeleSlotExtractor: Invalid cc size");
    std::array<uint8_t, 8> bytes;
    bytes.fill(kNoByte);
    const int e = int(elementSize);
    for (int k = 0; k < e; ++k) {
        const int position = offset + k;
        // The object may begin before the slot: with offset -1, byte 0 falls out and byte 1 lands
        // at position 0.
        if (position < 0 || position > 7) continue;
        // Each entry is the byte's significance, 0 for the lowest. In a 2-byte object with
        // messageByteOrder false, the lower address gets 1 and the higher 0.
        bytes[size_t(position)] = uint8_t(messageByteOrder ? k : e - 1 - k);
    }
    if (reversed != messageByteOrder) std::reverse(bytes.begin(), bytes.begin() + commCodeSize);

    const int s = int(std::min<uint32_t>(slotCapacity, 8));
    int count = 0, first = -1, lowest = kNoByte, f = e;
    for (int i = 0; i < s; ++i) {
        const int g = bytes[size_t(i)];
        if (g == kNoByte) continue;
        ++count;
        if (first < 0) first = i;
        lowest = std::min(lowest, g);
        // Turns the significance back into an address offset, to find the lowest address carried.
        f = std::min(f, messageByteOrder ? g : e - 1 - g);
    }
    const int b = std::max(first, 0);
    TeleByteMap out;
    out.reversed = reversed;
    out.startByte = reversed ? b : std::max(0, int(slotCapacity) - e - b);
    out.byteCount = count;
    out.shift = lowest * 8;
    out.valid = true;
    // At most one low byte may be missing. The high byte alone of a 2-byte object gives shift 8
    // and passes; the top byte alone of a 4-byte object gives 24 and is marked invalid.
    if (out.shift > 8 || count == 0) {
        out.shift = 0;
        out.valid = false;
    }
    out.lowestByteAddress = uint32_t(f) + objectAddress;
    return out;
}

bool TeleSlot::used() const {
    return std::any_of(channel.begin(), channel.end(), [](uint8_t b) { return b != 0; });
}

String fixedSlotName(uint64_t value) {
    // 255 prints as FF, 256 as 0100 and 0x12345 as 00012345.
    const int digits = value < 256 ? 2 : value <= 0xFFFF ? 4 : value <= 0xFFFFFFFFull ? 8 : 16;
    char text[24];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return String("Fixed 0x") + String(text);
}

TeleSlotLayout::TeleSlotLayout(const ITeleSlotMessage& message)
    : m_message(message), m_messageOrder(message.messageByteOrder()) {
    readSlots();
    normalise();
    dropUnused();
    merge();
    describe();
}

void TeleSlotLayout::readSlots() {
    const bool definitionOrder = m_message.definitionByteOrder();
    const int count = m_message.slotCount();
    for (int n = 0; n < count; ++n) {
        const TeleSlotSource source = m_message.slot(n);
        TeleSlot slot;
        slot.number = source.number;
        slot.byteOrder = source.byteOrder;
        slot.reversed = source.byteOrder != definitionOrder;
        slot.fixed = source.fixed;
        slot.fixedValue = source.fixedValue;
        slot.capacity = source.capacity;
        slot.channel = source.channel;
        slot.hasDataRef = source.hasDataRef;
        // The reported address stays as the message gave it; normalise and absorb may move the
        // working one.
        slot.address = slot.reportedAddress = source.address;
        slot.commCodeSize = slot.reportedSize = source.size;
        slot.ownObject = source.ownObject;
        if (slot.hasDataRef) slot.objects = m_message.objectsIn(slot.address, slot.capacity);
        m_slots.push_back(std::move(slot));
    }
}

void TeleSlotLayout::normalise() {
    for (TeleSlot& slot : m_slots) {
        const uint32_t c = slot.commCodeSize;
        // A 4-byte code at 0x100 in a 2-byte slot of the other byte order moves to 0x102.
        // commCodeSize keeps 4, which later tells mergeOnce that the slot is short of its code.
        if (slot.capacity < c) {
            // The significant bytes sit at the end of a comm code read in
            // the other order.
            if (slot.byteOrder != m_messageOrder) slot.address += c - slot.capacity;
            checkCommCodeSize(slot.capacity);
        } else if (slot.capacity > c) {
            slot.capacity = c;
        }
    }
}

void TeleSlotLayout::dropUnused() {
    // Goes backwards so that an erase shifts no slot still to be checked. Merging looks only at
    // direct neighbours in the list, so an empty slot left in between would keep two parts of a
    // value apart.
    for (size_t i = m_slots.size(); i-- > 0;)
        if (!m_slots[i].used()) m_slots.erase(m_slots.begin() + std::ptrdiff_t(i));
}

bool TeleSlotLayout::adjacent(const TeleSlot& slot, const TeleSlot& next) const {
    const uint64_t a = slot.address, n = next.address, cap = slot.capacity;
    // A single byte has no direction yet, so its neighbour may lie on either side. Two bytes at
    // 0x100 go on at 0x102, or at 0x0FE when reversed.
    if (cap == 1) return n == a + 1 || n + 1 == a;
    const bool continues = slot.reversed ? n + cap == a : n == a + cap;
    return continues && (slot.reversed == next.reversed || next.capacity == 1);
}

void TeleSlotLayout::absorb(size_t index, size_t other) {
    TeleSlot& slot = m_slots[index];
    TeleSlot& merged = m_slots[other];
    // With message order false, falling addresses make the merged slot reversed; with true, rising
    // ones do.
    slot.reversed = (merged.address < slot.address) == !m_messageOrder;
    slot.capacity += merged.capacity;
    slot.address = std::min(slot.address, merged.address);
    for (const TeleObject& object : merged.objects) {
        const bool present = std::any_of(slot.objects.begin(), slot.objects.end(),
                                         [&](const TeleObject& o) { return o.object == object.object; });
        if (!present) slot.objects.push_back(object);
    }
    m_slots.erase(m_slots.begin() + std::ptrdiff_t(other));
}

bool TeleSlotLayout::mergeOnce(size_t index) {
    if (index + 1 >= m_slots.size()) return false;
    TeleSlot& slot = m_slots[index];
    // An erase below makes this reference name another slot or none, so it must not be read
    // afterwards.
    const TeleSlot& next = m_slots[index + 1];

    // (a) a run of adjacent slots from here that spans exactly 8 bytes.
    uint64_t low = slot.address, high = uint64_t(slot.address) + slot.capacity - 1;
    bool spansEight = false;
    for (size_t j = index; j + 1 < m_slots.size() && !spansEight; ++j) {
        if (!adjacent(m_slots[j], m_slots[j + 1])) break;
        low = std::min<uint64_t>(low, m_slots[j + 1].address);
        high = std::max<uint64_t>(high, uint64_t(m_slots[j + 1].address) + m_slots[j + 1].capacity - 1);
        // high is the last byte itself, so 0x100 to 0x107 differ by 7. Nothing is merged until the
        // run is known to reach 8 bytes.
        spansEight = high - low == 7;
    }
    if (spansEight) {
        while (m_slots[index].capacity < 8 && index + 1 < m_slots.size() &&
               adjacent(m_slots[index], m_slots[index + 1]))
            absorb(index, index + 1);
        checkCommCodeSize(m_slots[index].capacity);
        return m_slots[index].capacity == 8;
    }

    if (slot.capacity + next.capacity > 4) return false;
    const bool isAdjacent = adjacent(slot, next);
    // Adjacency alone is not enough: an object must reach into the next slot, as a 4-byte one at
    // 0x100 does with 2-byte slots at 0x100 and 0x102, or the slot must be short of its code.
    const bool reachesNext =
        isAdjacent && std::any_of(slot.objects.begin(), slot.objects.end(), [&](const TeleObject& o) {
            return overlaps(o.address, o.elementSize, next.address, next.capacity);
        });
    const bool shortOfItsCode = slot.capacity < slot.commCodeSize;
    if (!reachesNext && !shortOfItsCode) return false;

    if (isAdjacent) {
        absorb(index, index + 1);
    } else if (next.objects.empty() && !next.ownObject) {
        // A slot that carries nothing gives its bytes to fill this one's code.
        slot.capacity += std::min(next.capacity, slot.commCodeSize - slot.capacity);
        m_slots.erase(m_slots.begin() + std::ptrdiff_t(index + 1));
    } else {
        return false;
    }
    checkCommCodeSize(m_slots[index].capacity);
    return true;
}

void TeleSlotLayout::merge() {
    // Each success removes a slot, so the inner loop ends; repeating it lets one slot take in
    // several neighbours.
    for (size_t i = 0; i < m_slots.size(); ++i)
        while (mergeOnce(i)) {
        }
}

TeleChannelDescription TeleSlotLayout::describeObject(const TeleSlot& slot, const TeleObject& object) const {
    TeleChannelDescription d;
    d.name = object.name;
    d.object = &object;
    d.slotAddress = slot.address;
    d.slotSize = slot.capacity;
    d.objectAddress = object.address;
    d.objectSize = object.elementSize;
    // By now the capacity is also the size of the code, hence passed twice. The offset is signed:
    // an object at 0x100 in a slot at 0x102 gives -2.
    d.bytes = TeleSlotExtractor::map(slot.capacity, slot.capacity, object.elementSize,
                                     int(int64_t(object.address) - int64_t(slot.address)), slot.reversed,
                                     m_messageOrder, object.address);
    const int h = d.bytes.shift, s = d.bytes.startByte;
    const double p = std::ldexp(1.0, std::abs(s - h));
    // With only the high byte of a 16-bit object sent, shift 8 and start 0 give a factor of 256,
    // and the mask 0xFFFF becomes 0xFF.
    d.scaleFactor = s - h <= 0 ? p : 1.0 / p;
    const uint64_t shifted = h < 64 ? object.bitMask >> h : 0;
    d.bitMask = s >= 0 ? (s < 64 ? shifted << s : 0) : (-s < 64 ? shifted >> -s : 0);
    return d;
}

void TeleSlotLayout::describe() {
    for (TeleSlot& slot : m_slots) {
        slot.channels.clear();
        for (const TeleObject& object : slot.objects) slot.channels.push_back(describeObject(slot, object));
        // A slot without a known object still gets an entry, named by its fixed value or channel
        // code and with the slot's own range as the object's.
        if (slot.objects.empty() && slot.used()) {
            TeleChannelDescription d;
            d.name = slot.fixed ? fixedSlotName(slot.fixedValue)
                                : String("Channel 0x") + m_message.channelText(slot.channel);
            d.slotAddress = d.objectAddress = slot.address;
            d.slotSize = d.objectSize = slot.capacity;
            slot.channels.push_back(d);
        }
        if (slot.ownObject) slot.channels.push_back(describeObject(slot, *slot.ownObject));
    }
}

std::vector<TeleChannelDescription> TeleSlotLayout::channels() const {
    std::vector<TeleChannelDescription> out;
    for (const TeleSlot& slot : m_slots) out.insert(out.end(), slot.channels.begin(), slot.channels.end());
    return out;
}

}  // namespace vorn
