#include "ecu/definition/files/VynArchive.h"

#include "framework/core/Archive.h"
#include "framework/core/Settings.h"
#include "framework/core/Variant.h"
#include "framework/services/crypto/Digests.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>

namespace vorncom {

namespace {

// Our own key; replaced through the setting where files come from elsewhere.
const uint8_t kDefaultKey[16] = {0x5a, 0x1c, 0x93, 0x4e, 0xd2, 0x07, 0x68, 0xb1,
                                 0x3f, 0xa4, 0xc9, 0x25, 0x7e, 0x80, 0x16, 0xeb};

[[noreturn]] void corrupted() { throw vorn::ArchiveException(vorn::String(L"Archive appears to be corrupted")); }

int hexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// Each byte as the character of its code, into s; wide keeps its room.
void assignLatin1(vorn::String& s, const uint8_t* p, std::size_t n, std::wstring& wide) {
    wide.resize(n);
    for (std::size_t i = 0; i < n; ++i) wide[i] = wchar_t(p[i]);
    s.assign(wide.data(), n);
}

// UTF-8 into s as the toolkit converts it (malformed text reads as empty).
// Printable ASCII and controls other than NUL, nearly every text of a
// definition, are widened without the conversion.
void assignUtf8(vorn::String& s, const uint8_t* p, std::size_t n, std::wstring& wide) {
    wide.resize(n);
    uint8_t outside = 0;
    for (std::size_t i = 0; i < n; ++i) {
        outside |= (p[i] | uint8_t(p[i] - 1)) & 0x80;  // 0 and 0x80 to 0xFF
        wide[i] = wchar_t(p[i]);
    }
    if (!outside)
        s.assign(wide.data(), n);
    else
        s = wxString::FromUTF8(reinterpret_cast<const char*>(p), n);
}

std::string toLatin1(const vorn::String& s) {
    std::string out;
    for (wchar_t c : s.ToStdWstring()) out.push_back(c > 0xFF ? '?' : char(c));
    return out;
}

vorn::String fromUtf16(const uint8_t* p, std::size_t units) {
    std::wstring w;
    w.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        uint32_t u = p[2 * i] | (p[2 * i + 1] << 8);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            uint32_t lo = p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (lo >= 0xDC00 && lo < 0xE000) {
                w.push_back(wchar_t(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00)));
                ++i;
                continue;
            }
        }
        w.push_back(u >= 0xD800 && u < 0xE000 ? wchar_t(0xFFFD) : wchar_t(u));
    }
    return vorn::String(w);
}

}  // namespace

std::vector<uint8_t> vynSigningKey() {
    std::vector<uint8_t> key(std::begin(kDefaultKey), std::end(kDefaultKey));
    vorn::ISettings* settings = vorn::appSettings();
    if (!settings) return key;
    const vorn::String text = settings->value(vorn::String(kVynSigningKeySetting)).toString();
    const std::wstring w = text.ToStdWstring();
    if (w.size() != 32) return key;
    std::vector<uint8_t> parsed;
    for (std::size_t i = 0; i < 32; i += 2) {
        const int hi = hexDigit(w[i]), lo = hexDigit(w[i + 1]);
        if (hi < 0 || lo < 0) return key;
        parsed.push_back(uint8_t(hi * 16 + lo));
    }
    return parsed;
}

// Hashes the body of a file being written, block by block as the writer
// hands blocks on. The writer changes no byte it has handed on; it waits
// until the hasher has caught up before it moves its buffer.
struct VynArchive::BodyHasher {
    std::mutex mutex;
    std::condition_variable handed, caughtUp;
    const uint8_t* bytes = nullptr;
    std::size_t hashed = 0, handedOn = 0;
    bool ending = false;
    vorn::Sha256Context inner;
    // Touched by the hasher's thread only until it is joined.
    const BodySink* sink = nullptr;
    std::size_t sunkUpTo = 0;
    bool sinkFailed = false;
    std::thread thread;

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            handed.wait(lock, [this] { return ending || handedOn > hashed; });
            if (handedOn <= hashed) return;
            const uint8_t* from = bytes + hashed;
            const std::size_t n = handedOn - hashed;
            const std::size_t at = hashed;
            lock.unlock();
            vorn::sha256Update(inner, from, n);
            if (sink && !sinkFailed) {
                if ((*sink)(at, from, n))
                    sunkUpTo = at + n;
                else
                    sinkFailed = true;
            }
            lock.lock();
            hashed += n;
            if (hashed >= handedOn) caughtUp.notify_all();
        }
    }
    void handOn(const uint8_t* buffer, std::size_t upTo) {
        {
            std::lock_guard lock(mutex);
            bytes = buffer;
            handedOn = upTo;
        }
        handed.notify_one();
    }
    void waitCaughtUp() {
        std::unique_lock lock(mutex);
        caughtUp.wait(lock, [this] { return hashed >= handedOn; });
    }
    // Hashes what was handed on (all of it, or only the block under way when
    // the digest is not wanted) and ends the thread.
    void end(bool finish) {
        {
            std::lock_guard lock(mutex);
            if (!finish) handedOn = hashed;
            ending = true;
        }
        handed.notify_one();
        thread.join();
    }
};

// The signature of a file being read, worked out beside the reader.
struct VynArchive::SignatureCheck {
    bool holds = false;
    std::thread thread;
    void join() {
        if (thread.joinable()) thread.join();
    }
};

VynArchive::VynArchive(std::span<const uint8_t> bytes, uint32_t mode)
    : m_mode((mode | kRead) & ~uint32_t(kWrite)), m_read(bytes.data()), m_size(bytes.size()) {}

VynArchive::VynArchive(int version) : m_mode(kWrite), m_hashAt(kVynHeaderSize + kSignatureSize + kHashBlock) {
    setVersion(version);
}

VynArchive::~VynArchive() {
    dropHasher();
    if (m_check) m_check->join();
}

void VynArchive::setSigningKey(std::vector<uint8_t> key) {
    // A body hashed under the former key is of no use.
    if (m_hasher) dropHasher();
    m_key = std::move(key);
}

void VynArchive::setBodySink(BodySink sink) {
    // The hasher's thread calls the sink until it is joined.
    if (m_hasher) dropHasher();
    m_sink = std::move(sink);
}

void VynArchive::dropHasher() {
    m_hashAt = SIZE_MAX;
    if (!m_hasher) return;
    m_hasher->end(false);
    m_hasher.reset();
    // What the sink took is then not the file: the caller writes it whole.
    // (Cleared only now: the hasher's thread calls it until it is joined.)
    m_sink = nullptr;
    m_sunkUpTo = 0;
}

void VynArchive::hashWritten() {
    if (isReading() || m_position != m_size) return;
    if (!m_hasher) {
        // Only signed files; the header and the signature's room are there.
        if (m_size < kVynHeaderSize + kSignatureSize || detectVynVersion(m_data, kVynHeaderSize) < 32) {
            m_hashAt = SIZE_MAX;
            return;
        }
        auto hasher = std::make_unique<BodyHasher>();
        beginDigest(hasher->inner);
        if (m_sink) hasher->sink = &m_sink;
        hasher->hashed = hasher->handedOn = kVynHeaderSize + kSignatureSize;
        try {
            hasher->thread = std::thread([h = hasher.get()] { h->run(); });
        } catch (const std::system_error&) {
            // No thread: sign hashes the whole file at the end.
            m_hashAt = SIZE_MAX;
            return;
        }
        m_hasher = std::move(hasher);
    }
    m_hasher->handOn(m_data, m_size);
    m_hashAt = m_size + kHashBlock;
}

void VynArchive::setVersion(int version) { m_version = version; }

std::span<const uint8_t> VynArchive::bytes() const {
    if (isReading()) return {m_read, m_size};
    return {m_data, m_size};
}

void VynArchive::need(std::size_t n) const {
    if (n > m_size - m_position) throw vorn::ArchiveReadFailException();
}

std::vector<uint8_t> VynArchive::takeWritten() {
    dropHasher();
    std::vector<uint8_t> out;
    if (m_unfilledRoom) {
        out.assign(m_data, m_data + m_size);
    } else {
        m_out.resize(m_size);
        out = std::move(m_out);
    }
    m_out = {};
    m_room = {};
    m_data = nullptr;
    m_position = m_size = m_capacity = 0;
    return out;
}

void VynArchive::reserve(std::size_t bytes) {
    if (isReading() || bytes <= m_capacity) return;
    // The hasher reads the bytes handed on where they are.
    if (m_hasher) m_hasher->waitCaughtUp();
    const auto regrow = [&](auto& buffer) {
        std::remove_reference_t<decltype(buffer)> bigger;
        bigger.reserve(bytes);
        bigger.assign(m_data, m_data + m_size);
        bigger.resize(bytes);
        buffer.swap(bigger);
        m_data = buffer.data();
        m_capacity = buffer.size();
    };
    if (m_unfilledRoom)
        regrow(m_room);
    else
        regrow(m_out);
}

uint8_t* VynArchive::grow(std::size_t n) {
    const std::size_t at = m_position;
    // Room ahead in doubling steps, so that each field is a copy only.
    if (m_capacity - at < n) reserve(std::max({at + n, 2 * m_capacity, std::size_t(65536)}));
    m_position += n;
    m_size = std::max(m_size, m_position);
    return m_data + at;
}

void VynArchive::rawSlow(void* data, std::size_t n) {
    if (n == 0) return;
    if (isReading()) {
        need(n);
        std::memcpy(data, m_read + m_position, n);
        m_position += n;
    } else {
        std::memcpy(grow(n), data, n);
    }
}

void VynArchive::padding(std::size_t n) {
    if (isReading()) {
        need(n);
        m_position += n;
    } else if (n) {
        std::memset(grow(n), 0, n);
    }
}

void VynArchive::text(vorn::String& s) {
    if (!isReading()) {
        writeText(s);
        return;
    }
    uint32_t n = 0;
    u32(n);
    if (isUtf8()) {
        if (n > kMaxTextBytes) corrupted();
        need(n);
        if (n)
            assignUtf8(s, m_read + m_position, n, m_wide);
        else
            s.clear();
        m_position += n;
        return;
    }
    uint8_t wide = 0;
    u8(wide);
    if (n > kMaxTextBytes) corrupted();
    const std::size_t bytes = wide ? std::size_t(n) * 2 : n;
    need(bytes);
    if (wide)
        s = fromUtf16(m_read + m_position, n);
    else
        assignLatin1(s, m_read + m_position, n, m_wide);
    m_position += bytes;
}

void VynArchive::writeText(const vorn::String& s) {
    if (m_size >= m_hashAt) hashWritten();
    if (isUtf8()) {
        // ASCII without NULs is its own UTF-8: narrowed in one pass that also
        // looks for anything else, and taken back when there is.
        const wchar_t* __restrict w = s.wc_str();
        const std::size_t length = s.length();
        const std::size_t start = m_position, size = m_size;
        uint32_t n = uint32_t(length);
        uint8_t* __restrict out;
        if (m_position == m_size && length + 4 <= m_capacity - m_position) {
            // Appending where there is room: the count and the characters in
            // place.
            out = m_data + m_position;
            std::memcpy(out, &n, 4);
            out += 4;
            m_position += 4 + length;
            m_size = m_position;
        } else {
            u32(n);
            if (length == 0) return;
            out = grow(length);
        }
        uint32_t outside = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const uint32_t c = uint32_t(w[i]);
            out[i] = uint8_t(c);
            outside |= uint32_t(c - 1u >= 0x7Fu);
        }
        if (!outside) return;
        m_position = start;
        m_size = size;
        const wxScopedCharBuffer utf8 = s.utf8_str();
        n = uint32_t(utf8.length());
        u32(n);
        raw(const_cast<char*>(utf8.data()), n);
        return;
    }
    std::string narrow = toLatin1(s);
    uint32_t n = uint32_t(narrow.size());
    uint8_t wide = 0;
    u32(n);
    u8(wide);
    raw(narrow.data(), n);
}

void VynArchive::fixedText(vorn::String& s, int n) {
    if (n <= 0) return;
    if (isReading()) {
        need(std::size_t(n));
        const uint8_t* field = m_read + m_position;
        const std::size_t len = std::find(field, field + n, uint8_t(0)) - field;
        if (isUtf8())
            assignUtf8(s, field, len, m_wide);
        else
            assignLatin1(s, field, len, m_wide);
        m_position += std::size_t(n);
    } else {
        writeFixedText(s, n);
    }
}

void VynArchive::writeFixedText(const vorn::String& s, int n) {
    if (n <= 0) return;
    // The text's bytes cut to the field and padded with zeros; ASCII without
    // NULs is its own encoding in both.
    uint8_t* out = grow(std::size_t(n));
    std::memset(out, 0, std::size_t(n));
    const wchar_t* w = s.wc_str();
    const std::size_t length = s.length();
    bool ascii = true;
    for (std::size_t i = 0; i < length && ascii; ++i) ascii = w[i] > 0 && w[i] < 0x80;
    if (ascii) {
        for (std::size_t i = 0; i < length && i < std::size_t(n); ++i) out[i] = uint8_t(w[i]);
        return;
    }
    const std::string bytes = isUtf8() ? std::string(s.utf8_str().data()) : toLatin1(s);
    std::memcpy(out, bytes.data(), std::min(bytes.size(), std::size_t(n)));
}

void VynArchive::nameText(vorn::String& s, int n) {
    if (m_version < 24)
        fixedText(s, n);
    else
        text(s);
}

void VynArchive::units(vorn::units::UnitID& u) {
    if (m_version >= 25) {
        text(u.quantity);
        text(u.unit);
    } else if (m_version == 24) {
        if (isReading()) u = vorn::units::UnitID();
        text(u.unit);
    } else {
        if (isReading()) u = vorn::units::UnitID();
        fixedText(u.unit, 6);
    }
}

void VynArchive::writeUnits(const vorn::units::UnitID& u) {
    if (m_version >= 25) {
        writeText(u.quantity);
        writeText(u.unit);
    } else if (m_version == 24) {
        writeText(u.unit);
    } else {
        vorn::units::UnitID copy = u;
        fixedText(copy.unit, 6);
    }
}

void VynArchive::writeU32List(const std::vector<int32_t>& list) {
    uint32_t n = uint32_t(list.size());
    u32(n);
    if (n) std::memcpy(grow(list.size() * 4), list.data(), list.size() * 4);
}

void VynArchive::writeByteList(const std::vector<uint8_t>& list) {
    uint32_t n = uint32_t(list.size());
    u32(n);
    if (n) std::memcpy(grow(list.size()), list.data(), list.size());
}

uint32_t VynArchive::count(uint32_t n, std::size_t minBytes) {
    u32(n);
    // n * minBytes > remaining, which is n > remaining / minBytes without
    // the division.
    uint64_t least = 0;
    if (isReading() && minBytes &&
        (__builtin_mul_overflow(uint64_t(n), uint64_t(minBytes), &least) || least > remaining()))
        corrupted();
    return n;
}

void VynArchive::u32List(std::vector<int32_t>& list) {
    const uint32_t n = count(uint32_t(list.size()), 4);
    if (isReading()) list.assign(n, 0);
    for (auto& v : list) i32(v);
}

void VynArchive::byteList(std::vector<uint8_t>& list) {
    const uint32_t n = count(uint32_t(list.size()), 1);
    if (isReading()) list.assign(n, 0);
    raw(list.data(), list.size());
}

void VynArchive::textList(std::vector<vorn::String>& list) {
    const uint32_t n = count(uint32_t(list.size()), 4);
    if (isReading()) list.assign(n, vorn::String());
    for (auto& s : list) text(s);
}

void VynArchive::textMap(std::map<vorn::String, vorn::String>& map) {
    const uint32_t n = count(uint32_t(map.size()), 8);
    if (isReading()) {
        map.clear();
        for (uint32_t i = 0; i < n; ++i) {
            vorn::String key, value;
            text(key);
            text(value);
            map[key] = value;
        }
    } else {
        for (auto& [key, value] : map) {
            vorn::String k = key;
            text(k);
            text(value);
        }
    }
}

void VynArchive::var(Var& v) {
    if (m_version >= 31 && !(m_mode & kRead) && m_position == m_size && m_capacity - m_position >= 10) {
        // Appending where the widest form has room: the code and all eight
        // payload bytes in one store each, of which the bytes past the
        // payload's size stay room (the next field writes over them).
        const uint16_t code = uint16_t(v.type());
        const int size = code & kTypeSizeMask;
        if (!(code & ~uint16_t(0xFF)) && size <= 8 && DataType(code) == v.type()) {
            uint8_t* p = m_data + m_position;
            const uint64_t payload = v.payload();
            std::memcpy(p, &code, 2);
            std::memcpy(p + 2, &payload, 8);
            m_position += 2 + std::size_t(size);
            m_size = m_position;
            return;
        }
    }
    if (m_version >= 31 && (m_mode & kRead) && m_size - m_position >= 10) {
        // The code and the widest payload are there: one load each, the
        // payload's unused bytes masked off.
        const uint8_t* p = m_read + m_position;
        const uint16_t code = uint16_t(p[0] | (p[1] << 8));
        if (code & ~uint16_t(0xFF)) corrupted();
        const int size = code & kTypeSizeMask;
        if (size > 8) corrupted();
        uint64_t payload;
        std::memcpy(&payload, p + 2, 8);
        payload &= size == 8 ? ~uint64_t(0) : size ? (~uint64_t(0) >> (64 - 8 * size)) : 0;
        if ((code & 0x80) && size > 0 && size < 8 && (payload >> (8 * size - 1)) & 1)
            payload |= ~uint64_t(0) << (8 * size);
        v = Var::fromPayload(DataType(code), payload);
        m_position += 2 + std::size_t(size);
        return;
    }
    if (m_version < 31) {
        double d = v.isDefined() ? v.toDouble() : 0.0;
        f64(d);
        if (isReading()) v = Var(d);
        return;
    }
    uint16_t code = uint16_t(v.type());
    u16(code);
    // Only the size bits and the four type flags name a type.
    if (code & ~uint16_t(0xFF)) corrupted();
    const int size = code & kTypeSizeMask;
    if (size > 8) corrupted();
    uint64_t payload = v.payload();
    raw(&payload, std::size_t(size));
    if (isReading()) {
        if (size < 8) payload &= size ? (~uint64_t(0) >> (64 - 8 * size)) : 0;
        if ((code & 0x80) && size > 0 && size < 8 && (payload >> (8 * size - 1)) & 1)
            payload |= ~uint64_t(0) << (8 * size);
        v = Var::fromPayload(DataType(code), payload);
    }
}

void VynArchive::rangeValue(Var& v, bool minimum) {
    if (m_version >= 31) {
        var(v);
        return;
    }
    const int32_t notSet = minimum ? INT32_MIN : INT32_MAX;
    int32_t x = v.isDefined() ? v.toInt() : notSet;
    i32(x);
    if (isReading()) v = (x == notSet || (m_version == 22 && x == 0)) ? Var() : Var(x);
}

void VynArchive::dataRef(EcuDataRef& ref) {
    if (m_version < 17) {
        legacyDataRef(ref);
        return;
    }
    u32(ref.address);
    u32(ref.size);
    if (m_version >= 33)
        u16(ref.extension);
    else if (isReading())
        ref.extension = 0;
    else if (ref.extension != 0)
        addWarning(vorn::String(L"Address extension can't be stored in VYN versions prior to 3.32"));
}

void VynArchive::legacyDataRef(EcuDataRef& ref) {
    uint16_t words[5] = {};
    if (!isReading()) {
        if (ref.size > 2)
            throw vorn::ArchiveException(
                vorn::String(L"Cannot write old style com code for data references that are larger than 2 bytes"));
        words[0] = uint16_t((ref.address >> 8) & 0xFF);
        words[1] = uint16_t(ref.address & 0xFF);
        words[2] = ref.size == 2 ? 1 : 0;
        words[3] = 1;
        words[4] = 1;
    }
    for (auto& w : words) u16(w);
    if (isReading()) {
        ref.address = uint32_t((words[0] & 0xFF) << 8 | (words[1] & 0xFF));
        ref.size = words[2] ? 2 : 1;
        ref.extension = 0;
    }
}

void VynArchive::readHeader() {
    m_position = 0;
    need(kVynHeaderSize);
    setVersion(detectVynVersion(m_read, kVynHeaderSize));
    if (m_version >= 32 && m_version <= kVynVersionNewest && !isIdentifyOnly() && !verifySignature())
        throw VynArchiveSignatureException();
    m_position = kVynHeaderSize;
}

void VynArchive::readHeaderCheckingAside() {
    // Below this size a second thread saves less than it costs.
    constexpr std::size_t kAsideFrom = std::size_t(1) << 20;
    m_position = 0;
    need(kVynHeaderSize);
    setVersion(detectVynVersion(m_read, kVynHeaderSize));
    m_position = kVynHeaderSize;
    if (!(m_version >= 32 && m_version <= kVynVersionNewest && !isIdentifyOnly())) return;
    if (m_size >= kAsideFrom) {
        // The key comes from the settings, which only this thread reads.
        key();
        auto check = std::make_unique<SignatureCheck>();
        try {
            check->thread = std::thread([this, c = check.get()] { c->holds = verifySignature(); });
            m_check = std::move(check);
            return;
        } catch (const std::system_error&) {
            // No thread: checked here, before the body.
        }
    }
    if (!verifySignature()) throw VynArchiveSignatureException();
}

void VynArchive::awaitSignature() {
    if (!m_check) return;
    m_check->join();
    const bool holds = m_check->holds;
    m_check.reset();
    if (!holds) throw VynArchiveSignatureException();
}

void VynArchive::writeHeader() {
    // The header starts the hash: one written again starts it again.
    if (m_hasher) {
        dropHasher();
        m_hashAt = kVynHeaderSize + kSignatureSize + kHashBlock;
    }
    std::string header = toLatin1(vynVersionText(m_version));
    header.resize(kVynHeaderSize, ' ');
    m_position = 0;
    raw(header.data(), kVynHeaderSize);
}

void VynArchive::signatureBlock() {
    if (m_version >= 32) padding(kSignatureSize);
}

const std::vector<uint8_t>& VynArchive::key() const {
    if (m_key.empty()) m_key = vynSigningKey();
    return m_key;
}

std::vector<uint8_t> VynArchive::digest() const {
    const std::span<const uint8_t> all = bytes();
    if (all.size() < kVynHeaderSize + kSignatureSize) return {};
    // RFC 2104 over the header and the body, fed in two parts so that a large
    // file is not copied to leave the signature out.
    vorn::Sha256Context inner;
    beginDigest(inner);
    vorn::sha256Update(inner, all.data() + kVynHeaderSize + kSignatureSize,
                       all.size() - kVynHeaderSize - kSignatureSize);
    return finishDigest(inner);
}

namespace {

void keyBlock(const std::vector<uint8_t>& k, uint8_t block[64]) {
    std::fill(block, block + 64, uint8_t(0));
    if (k.size() > 64)
        vorn::sha256(k.data(), k.size(), block);
    else
        std::copy(k.begin(), k.end(), block);
}

}  // namespace

void VynArchive::beginDigest(vorn::Sha256Context& inner) const {
    uint8_t block[64];
    keyBlock(key(), block);
    uint8_t pad[64];
    for (std::size_t i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x36;
    vorn::sha256Init(inner);
    vorn::sha256Update(inner, pad, sizeof pad);
    vorn::sha256Update(inner, bytes().data(), kVynHeaderSize);
}

std::vector<uint8_t> VynArchive::finishDigest(vorn::Sha256Context& inner) const {
    uint8_t innerDigest[vorn::kSha256Size];
    vorn::sha256Final(inner, innerDigest);
    uint8_t block[64];
    keyBlock(key(), block);
    uint8_t pad[64];
    for (std::size_t i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x5C;
    vorn::Sha256Context outer;
    vorn::sha256Init(outer);
    vorn::sha256Update(outer, pad, sizeof pad);
    vorn::sha256Update(outer, innerDigest, sizeof innerDigest);
    std::vector<uint8_t> out(vorn::kSha256Size);
    vorn::sha256Final(outer, out.data());
    return out;
}

bool VynArchive::verifySignature() const {
    const std::span<const uint8_t> all = bytes();
    const std::vector<uint8_t> d = digest();
    if (d.empty()) return false;
    return std::equal(d.begin(), d.end(), all.begin() + kVynHeaderSize);
}

void VynArchive::sign() {
    if (isReading() || m_size < kVynHeaderSize) {
        dropHasher();
        return;
    }
    if (detectVynVersion(m_data, kVynHeaderSize) < 32) {
        dropHasher();
        return;
    }
    std::vector<uint8_t> d;
    if (m_hasher && m_position == m_size) {
        // The rest of the body, then the digest of all of it.
        m_hasher->handOn(m_data, m_size);
        m_hasher->end(true);
        m_sunkUpTo = m_hasher->sunkUpTo;
        d = finishDigest(m_hasher->inner);
        m_hasher.reset();
        m_hashAt = SIZE_MAX;
    } else {
        dropHasher();
        d = digest();
    }
    if (!d.empty()) std::copy(d.begin(), d.end(), m_data + kVynHeaderSize);
}

}  // namespace vorncom
