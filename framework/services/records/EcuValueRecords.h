#pragma once
// Small value records that carry ECU data between the definition objects, the
// comms engine and the ECU operations, and the conventions they fix:
// 0xFFFFFFFF is the address of nothing, block sizes come as 2-bit codes.

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace vorncom {

// The address of an object that has no ECU memory behind it.
constexpr uint32_t kNoEcuAddress = 0xFFFFFFFFu;

// A range of ECU memory.
struct EcuDataRef {
    uint32_t address = 0;
    uint32_t size = 0;
    uint16_t extension = 0;

    // Whether the two ranges share a byte in the same address space. Empty
    // ranges and ranges at kNoEcuAddress overlap nothing.
    bool overlaps(const EcuDataRef& other) const;
    // The bytes both ranges cover, in their common extension; the range of
    // nothing ({kNoEcuAddress, 1, 0}) for other extensions or ranges that at
    // most touch. Ends are computed in 64 bits, so a range that reaches the
    // top of the address space does not wrap.
    static EcuDataRef intersection(const EcuDataRef& a, const EcuDataRef& b);
    bool operator==(const EcuDataRef& other) const {
        return address == other.address && size == other.size && extension == other.extension;
    }
};

// Whether a string object at address with length characters has ECU memory
// behind it; every read or write of such a string checks this first.
constexpr bool hasEcuStorage(uint32_t address, uint16_t length) {
    return address != kNoEcuAddress && length != 0;
}

// The six password characters that a definition's security object holds in
// itself. Copying copies all six or, when one copy fails, destroys those
// already made.
template <class SecurityChar>
class SecurityCharacters {
public:
    static constexpr uint32_t kCount = 6;

    // The i-th character; null for any i from 6 on (a negative index passed
    // as unsigned included).
    SecurityChar* character(uint32_t i) { return i < kCount ? &m_chars[i] : nullptr; }
    const SecurityChar* character(uint32_t i) const { return i < kCount ? &m_chars[i] : nullptr; }

private:
    std::array<SecurityChar, kCount> m_chars{};
};

// A byte buffer of a message or a reply: up to eight bytes held inside the
// object, longer contents on the heap.
class SmallBuffer {
public:
    static constexpr uint32_t kInlineSize = 8;

    SmallBuffer() = default;
    SmallBuffer(const SmallBuffer& other) { assign(other.data(), other.size()); }
    // A copy of any byte value that tells its data() and size(), such as an
    // ECU raw value.
    template <class Bytes>
        requires(!std::is_same_v<Bytes, SmallBuffer> && requires(const Bytes& b) {
            { b.data() } -> std::convertible_to<const uint8_t*>;
            { b.size() } -> std::convertible_to<uint32_t>;
        })
    explicit SmallBuffer(const Bytes& bytes) {
        assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    SmallBuffer& operator=(const SmallBuffer& other);
    ~SmallBuffer() = default;

    // Replaces the contents by a copy of [bytes, bytes + size).
    void assign(const uint8_t* bytes, uint32_t size);
    // Makes room for n bytes, neither keeping nor clearing them; nothing
    // happens when the size is n already.
    void resize(uint32_t n);
    // Keeps the first n bytes, moving them back inside the object when they
    // fit there. std::logic_error "Cant truncate SmallBuffer to a larger
    // size" when n is above the size.
    void truncate(uint32_t n);
    void clear();

    uint32_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    uint8_t* data() { return m_heap ? m_heap.get() : m_inline.data(); }
    const uint8_t* data() const { return m_heap ? m_heap.get() : m_inline.data(); }
    bool isInline() const { return !m_heap; }

private:
    uint32_t m_size = 0;
    std::array<uint8_t, kInlineSize> m_inline{};
    std::unique_ptr<uint8_t[]> m_heap;
};

namespace comms {

// What a message carries beyond its bytes; copied by clone.
class CommandPayload {
public:
    virtual ~CommandPayload() = default;
    virtual std::unique_ptr<CommandPayload> clone() const = 0;
};

// An unsigned number as payload: the channel of a blob frame.
class UnsignedPayload : public CommandPayload {
public:
    explicit UnsignedPayload(uint32_t value) : m_value(value) {}
    std::unique_ptr<CommandPayload> clone() const override { return std::make_unique<UnsignedPayload>(m_value); }
    uint32_t value() const { return m_value; }

private:
    uint32_t m_value;
};

}  // namespace comms

// One read, write or other message that a comms request asks for and a
// protocol turns into bytes; parsed frames come back as one too.
struct CommsMessage {
    static constexpr uint16_t kRead = 2;
    static constexpr uint16_t kWrite = 3;

    // Flag bits.
    static constexpr uint8_t kLongForm = 0x01;
    static constexpr uint8_t kBatchable = 0x02;
    static constexpr uint8_t kShortForm = 0x04;

    CommsMessage() = default;
    CommsMessage(const CommsMessage& other);
    CommsMessage& operator=(const CommsMessage& other);
    CommsMessage(CommsMessage&&) noexcept = default;
    CommsMessage& operator=(CommsMessage&&) noexcept = default;
    ~CommsMessage() = default;

    EcuDataRef dataRef{0, 1, 0};  // address, size in bytes, address extension
    uint16_t type = 0;
    // Block checksum of the block types; 0xFF on a write: no reply expected.
    uint8_t checksumMode = 1;
    uint8_t flags = kBatchable;
    std::unique_ptr<comms::CommandPayload> payload;
    SmallBuffer data;
};

namespace comms {

// The names these records had before the comms layer arrived.
using CommandData = SmallBuffer;
using CommsCommand = CommsMessage;

// The two bytes of an identified ECU's header that announce its features.
struct EcuHeader {
    uint8_t features = 0;       // high nibble 0x9 marks feature bits 0 to 2 as present
    uint8_t blockSizeCode = 0;  // 0: 256, 1: 128, 2: 64, 3: 512 bytes

    bool hasFeatureBits() const { return (features & 0xF0) == 0x90; }
    bool featureBit1() const { return hasFeatureBits() && (features & 0x02) != 0; }
    // The announced block size when feature bit 2 says there is one, else
    // defaultSize; 0 for a code that names no size.
    uint32_t blockSize(uint32_t defaultSize) const;
};

}  // namespace comms

// The bytes of one ECU read or write, as the transfer requests keep them.
using RawBytes = SmallBuffer;

}  // namespace vorncom
