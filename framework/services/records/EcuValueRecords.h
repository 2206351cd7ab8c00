#pragma once
// Small value records that carry ECU data between the definition objects, the
// comms engine and the ECU operations, and the conventions they fix:
// 0xFFFFFFFF is the address of nothing, block sizes come as 2-bit codes.

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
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

namespace comms {

// What a command carries beyond its bytes; copied by clone.
class CommandPayload {
public:
    virtual ~CommandPayload() = default;
    virtual std::unique_ptr<CommandPayload> clone() const = 0;
};

// The bytes of a command, or of one ECU read or write (RawBytes): up to
// eight held inline, longer contents on the heap.
class CommandData {
public:
    static constexpr uint32_t kInlineSize = 8;

    CommandData() = default;
    CommandData(const CommandData& other) { assign(other.data(), other.size()); }
    // A copy of any byte value that tells its data() and size(), such as an
    // ECU raw value.
    template <class Bytes>
        requires(!std::is_same_v<Bytes, CommandData> && requires(const Bytes& b) {
            { b.data() } -> std::convertible_to<const uint8_t*>;
            { b.size() } -> std::convertible_to<uint32_t>;
        })
    explicit CommandData(const Bytes& bytes) {
        assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    CommandData& operator=(const CommandData& other);
    ~CommandData() = default;

    // Replaces the contents by a copy of [bytes, bytes + size).
    void assign(const uint8_t* bytes, uint32_t size);
    // Makes room for n bytes, neither keeping nor clearing them; nothing
    // happens when the size is n already.
    void resize(uint32_t n);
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

// One read, write or other command handed from the ECU operations to the
// comms engine.
struct CommsCommand {
    static constexpr uint16_t kRead = 2;
    static constexpr uint16_t kWrite = 3;

    CommsCommand() = default;
    CommsCommand(const CommsCommand& other);
    CommsCommand& operator=(const CommsCommand& other);
    CommsCommand(CommsCommand&&) noexcept = default;
    CommsCommand& operator=(CommsCommand&&) noexcept = default;
    ~CommsCommand() = default;

    EcuDataRef dataRef{0, 1, 0};
    uint16_t command = 0;
    uint8_t option = 1;
    uint8_t flags = 0x02;  // three flag bits: bit 1 set, bits 0 and 2 clear by default
    std::unique_ptr<CommandPayload> payload;
    CommandData data;
};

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
using RawBytes = comms::CommandData;

}  // namespace vorncom
