#pragma once
// The byte stream of a VYN definition file. One routine per record serves
// both directions: every primitive reads into its argument when the archive
// reads and writes from it when it writes. Reading works over a caller-owned
// byte span (a mapped file or a buffer) and checks every length and count
// against the bytes that are left before it reads or allocates anything.

#include "ecu/definition/Var.h"
#include "ecu/definition/VynFileVersion.h"
#include "framework/core/String.h"
#include "framework/services/crypto/Digests.h"
#include "framework/services/records/EcuValueRecords.h"
#include "framework/services/units/UnitId.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vorncom {

// The key of the definition-file signature: the setting
// "definitions/vyn_signing_key" (32 hexadecimal digits) of the application's
// settings, else the built-in default.
std::vector<uint8_t> vynSigningKey();
inline constexpr const wchar_t* kVynSigningKeySetting = L"definitions/vyn_signing_key";

// Bytes allocated without being filled first: a writer's room, which every
// field writes over before it is part of the written bytes.
template <class T>
struct RoomAllocator : std::allocator<T> {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = RoomAllocator<U>;
    };
    RoomAllocator() = default;
    template <class U>
    RoomAllocator(const RoomAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class VynArchive {
public:
    enum Mode : uint32_t { kRead = 0x1, kWrite = 0x2, kIdentifyOnly = 0x4 };
    static constexpr std::size_t kSignatureSize = 32;
    static constexpr uint32_t kMaxTextBytes = 134217728;

    // Reading over bytes the caller keeps alive; mode may add kIdentifyOnly.
    VynArchive(std::span<const uint8_t> bytes, uint32_t mode = kRead);
    // Writing into the archive's own buffer at a version index.
    explicit VynArchive(int version);
    ~VynArchive();
    VynArchive(const VynArchive&) = delete;
    VynArchive& operator=(const VynArchive&) = delete;

    bool isReading() const { return (m_mode & kRead) != 0; }
    bool isIdentifyOnly() const { return (m_mode & kIdentifyOnly) != 0; }
    int version() const { return m_version; }
    // Also selects the text encoding: UTF-8 above index 23, else ISO-8859-1.
    void setVersion(int version);
    bool isUtf8() const { return m_version > 23; }
    // The key for sign and verify; the settings' key unless set.
    void setSigningKey(std::vector<uint8_t> key);

    std::size_t position() const { return m_position; }
    std::size_t remaining() const { return m_size - m_position; }
    // The written file (writing) or the bytes read over (reading).
    std::span<const uint8_t> bytes() const;
    // Writing: room for at least that many bytes in all, so that a writer
    // that knows about what it will write grows the buffer once.
    void reserve(std::size_t bytes);
    // The written file, taken out of the archive (which is empty after).
    std::vector<uint8_t> takeWritten();
    // Writing: the bytes stay in the archive (read through bytes()), so that
    // its buffer grows without first filling the room that every field
    // writes over; takeWritten then copies them. Before the first write.
    void leaveRoomUnfilled() {
        if (m_capacity == 0) m_unfilledRoom = true;
    }

    // ---- primitives, both directions ----
    // Reading bytes that are there is inline: it is most of what a reader
    // does. The wire is little-endian, as is every host we build for.
    // Writing appends in place while the buffer has room. Always inline: a
    // field's size is then known where it is copied.
    [[gnu::always_inline]] void raw(void* data, std::size_t n) {
        if (m_mode & kRead) {
            if (n && n <= m_size - m_position) {
                std::memcpy(data, m_read + m_position, n);
                m_position += n;
                return;
            }
        } else if (n && n <= m_capacity - m_position) {
            std::memcpy(m_data + m_position, data, n);
            m_position += n;
            if (m_position > m_size) m_size = m_position;
            return;
        }
        rawSlow(data, n);
    }
    void padding(std::size_t n);
    [[gnu::always_inline]] void u8(uint8_t& v) { raw(&v, 1); }
    [[gnu::always_inline]] void u16(uint16_t& v) { raw(&v, 2); }
    [[gnu::always_inline]] void u32(uint32_t& v) { raw(&v, 4); }
    [[gnu::always_inline]] void u64(uint64_t& v) { raw(&v, 8); }
    [[gnu::always_inline]] void i16(int16_t& v) { raw(&v, 2); }
    [[gnu::always_inline]] void i32(int32_t& v) { raw(&v, 4); }
    [[gnu::always_inline]] void f32(float& v) { raw(&v, 4); }
    [[gnu::always_inline]] void f64(double& v) { raw(&v, 8); }
    [[gnu::always_inline]] void flag(bool& v) {
        uint8_t b = v ? 1 : 0;
        u8(b);
        v = b != 0;
    }
    // uint16 / int16 on the wire for a 32-bit field (zero- or sign-extended).
    void u16Field(int& v) { uint16_t x = uint16_t(v); u16(x); v = x; }
    void i16Field(int& v) { int16_t x = int16_t(v); i16(x); v = x; }
    void u32Field(int& v) { uint32_t x = uint32_t(v); u32(x); v = int(x); }
    void i32Field(int& v) { int32_t x = v; i32(x); v = x; }
    // float32 on the wire for a double.
    void f32Field(double& v) { float x = float(v); f32(x); v = x; }

    void text(vorn::String& s);
    // The writing half of text, for texts the writer only looks at.
    void writeText(const vorn::String& s);
    void fixedText(vorn::String& s, int n);
    void writeFixedText(const vorn::String& s, int n);
    // Fixed text before index 24, else text.
    void nameText(vorn::String& s, int n);
    void units(vorn::units::UnitID& u);
    void u32List(std::vector<int32_t>& list);
    // The writing halves of units, u32List and byteList.
    void writeUnits(const vorn::units::UnitID& u);
    void writeU32List(const std::vector<int32_t>& list);
    void writeByteList(const std::vector<uint8_t>& list);
    void byteList(std::vector<uint8_t>& list);
    void textList(std::vector<vorn::String>& list);
    void textMap(std::map<vorn::String, vorn::String>& map);
    void var(Var& v);
    // Valid or view range bound: a Var from index 31, else int32 with the
    // "not set" values.
    void rangeValue(Var& v, bool minimum);
    void dataRef(EcuDataRef& ref);
    // The 10-byte data reference of old files (16-bit address, size 1 or 2).
    void legacyDataRef(EcuDataRef& ref);

    // A count read from the file, checked to fit the bytes left when each
    // element takes at least minBytes; throws "Archive appears to be
    // corrupted" otherwise. Writing passes the count through.
    uint32_t count(uint32_t n, std::size_t minBytes);

    // ---- header and signature ----
    // Reads the 64-byte header, sets the version it names (-1, -2 when none)
    // and, from index 32 unless identifying only, checks the signature.
    void readHeader();
    // readHeader, except that a large file's signature is checked on a
    // second thread while the caller reads the body; awaitSignature then
    // waits for the check and throws as readHeader would have. The caller
    // drops what it read when either throws.
    void readHeaderCheckingAside();
    void awaitSignature();
    // The version text padded with spaces to 64 bytes.
    void writeHeader();
    void signatureBlock();
    // HMAC-SHA-256 over the header and everything after the signature; empty
    // for fewer than 96 bytes.
    std::vector<uint8_t> digest() const;
    bool verifySignature() const;
    // Fills the signature of a finished file of index 32 or later. A large
    // file's body is hashed on a second thread while it is written (each
    // text hands what is written up to it on, once a block has grown), so
    // that the signature costs little more than its last block.
    void sign();
    // Writing: where the body hasher also puts each block once it is hashed
    // (its offset in the file, its bytes); false when it could not. The
    // file's first 96 bytes, header and signature, stay the caller's.
    using BodySink = std::function<bool(std::size_t offset, const uint8_t* bytes, std::size_t n)>;
    void setBodySink(BodySink sink);
    // After sign: the end of the bytes the sink took from byte 96 on, in
    // order and without a failure (0 when it took none).
    std::size_t sunkUpTo() const { return m_sunkUpTo; }

    // Texts a reader decodes into before it hands them to an object: each
    // keeps its room from one field to the next, so that a field costs no
    // more than the object's own copy.
    vorn::String& scratchText(int which) { return m_scratch[which]; }

    void addWarning(const vorn::String& text) { m_warnings.push_back(text); }
    const std::vector<vorn::String>& warnings() const { return m_warnings; }

private:
    struct BodyHasher;
    struct SignatureCheck;
    // The bytes a body hasher is handed at a time.
    static constexpr std::size_t kHashBlock = 262144;

    // Writing, and reading past the end (which throws).
    void rawSlow(void* data, std::size_t n);
    // Starts the body hasher, or hands it what is written so far.
    void hashWritten();
    // Ends the body hasher; its digest is then no longer wanted.
    void dropHasher();
    // The inner hash of the signature begun over the key and the header.
    void beginDigest(vorn::Sha256Context& inner) const;
    std::vector<uint8_t> finishDigest(vorn::Sha256Context& inner) const;
    void need(std::size_t n) const;
    uint8_t* grow(std::size_t n);
    const std::vector<uint8_t>& key() const;

    uint32_t m_mode;
    int m_version = kVynVersionNewest;
    const uint8_t* m_read = nullptr;
    // The bytes read over, or the end of what was written.
    std::size_t m_size = 0;
    std::size_t m_position = 0;
    // Written bytes up to m_size; beyond it room already allocated: in m_out
    // (filled with zeros) when the bytes are to be taken, else in m_room
    // (left as it comes).
    uint8_t* m_data = nullptr;
    std::size_t m_capacity = 0;
    std::vector<uint8_t> m_out;
    std::vector<uint8_t, RoomAllocator<uint8_t>> m_room;
    bool m_unfilledRoom = false;
    std::vector<vorn::String> m_warnings;
    mutable std::vector<uint8_t> m_key;
    vorn::String m_scratch[2];
    std::wstring m_wide;
    // Writing: the written size at which the next text calls hashWritten;
    // never for a reader or once the hasher is not wanted.
    std::size_t m_hashAt = SIZE_MAX;
    BodySink m_sink;
    std::size_t m_sunkUpTo = 0;
    std::unique_ptr<BodyHasher> m_hasher;
    std::unique_ptr<SignatureCheck> m_check;
};

}  // namespace vorncom
