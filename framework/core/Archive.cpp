#include "framework/core/Archive.h"

#include "framework/core/ConversionMessage.h"
#include "framework/core/FromString.h"
#include "framework/core/StringStream.h"
#include "framework/core/Translator.h"
#include "framework/platform/CodePage.h"
#include "framework/core/Stream.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <type_traits>

namespace vorn {

// ---- exceptions -------------------------------------------------------------

ArchiveReadFailException::ArchiveReadFailException()
    : ArchiveException(tr("Unexpected end of file or read failure")) {}

ArchiveWriteFailException::ArchiveWriteFailException() : ArchiveException(tr("Failed writing to file")) {}

ArchiveExceptionDuplicatePtr::ArchiveExceptionDuplicatePtr(uint32_t id)
    : ArchiveException(tr("Duplicate pointer with id %0.").arg(id)) {}

ArchivePointerNotFoundException::ArchivePointerNotFoundException(uint32_t id)
    : ArchiveException(tr("Pointer with id %0 not found.").arg(id)) {}

ArchiveExceptionIncompatiblePtr::ArchiveExceptionIncompatiblePtr(uint32_t id)
    : ArchiveException(tr("Incompatible pointer with id %0.").arg(id)) {}

// ---- byte-order marks -------------------------------------------------------

namespace {

struct ByteOrderMark {
    unsigned char bytes[4];
    int length;
    int32_t codePage;
};

constexpr ByteOrderMark kMarks[] = {
    {{0xEF, 0xBB, 0xBF, 0}, 3, 65001},  {{0xFF, 0xFE, 0, 0}, 2, 1200},        {{0xFE, 0xFF, 0, 0}, 2, 1201},
    {{0xFF, 0xFE, 0x00, 0x00}, 4, 12000}, {{0x00, 0x00, 0xFE, 0xFF}, 4, 12001},
};

// Feeds bytes from next() (false at the end) to every candidate; returns the
// longest complete mark, or null.
template <class NextByte>
const ByteOrderMark* matchMark(NextByte next) {
    constexpr int n = static_cast<int>(std::size(kMarks));
    bool alive[n];
    for (bool& a : alive) a = true;
    int matched = 0;
    for (;;) {
        bool inProgress = false;
        for (int i = 0; i < n; ++i)
            if (alive[i] && matched < kMarks[i].length) inProgress = true;
        if (!inProgress) break;
        unsigned char byte;
        if (!next(byte)) break;
        for (int i = 0; i < n; ++i) {
            if (alive[i] && matched < kMarks[i].length && kMarks[i].bytes[matched] != byte) alive[i] = false;
        }
        ++matched;
    }
    const ByteOrderMark* best = nullptr;
    for (int i = 0; i < n; ++i)
        if (alive[i] && matched >= kMarks[i].length && (!best || kMarks[i].length > best->length)) best = &kMarks[i];
    return best;
}

}  // namespace

int32_t readByteOrderMark(std::istream& in) {
    in.clear();
    const std::streampos start = in.tellg();
    if (start != std::streampos(0)) {
        in.seekg(start);
        throw ArchiveException(tr("Byte order mark may only be read when stream is at start position"));
    }
    const ByteOrderMark* mark = matchMark([&in](unsigned char& byte) {
        const auto c = in.get();
        if (c == std::char_traits<char>::eof()) return false;
        byte = static_cast<unsigned char>(c);
        return true;
    });
    in.clear();
    in.seekg(mark ? mark->length : 0);
    return mark ? mark->codePage : 28591;
}

int32_t readByteOrderMark(TStream& in) {
    if (in.position() != 0)
        throw ArchiveException(tr("Byte order mark may only be read when stream is at start position"));
    const ByteOrderMark* mark = matchMark([&in](unsigned char& byte) {
        try {
            in.read(&byte, 1);
            return true;
        } catch (const std::exception&) {
            return false;  // any read failure counts as the end
        }
    });
    in.seek(mark ? mark->length : 0, TStream::FromStart);
    return mark ? mark->codePage : 28591;
}

int32_t readByteOrderMark(const char* bytes, std::size_t size, std::size_t& length) {
    std::size_t at = 0;
    const ByteOrderMark* mark = matchMark([&](unsigned char& byte) {
        if (at == size) return false;
        byte = static_cast<unsigned char>(bytes[at++]);
        return true;
    });
    length = mark ? static_cast<std::size_t>(mark->length) : 0;
    return mark ? mark->codePage : 28591;
}

// ---- construction -----------------------------------------------------------

Archive::Archive(std::istream* in, uint32_t flags)
    : m_flags(flags), m_loading(flags & Load), m_binary(!(flags & Text)), m_in(in) {}

Archive::Archive(std::ostream* out, uint32_t flags)
    : m_flags(flags), m_loading(flags & Load), m_binary(!(flags & Text)), m_out(out) {}

Archive::Archive(uint32_t flags) : m_flags(flags), m_loading(flags & Load), m_binary(!(flags & Text)) {}

Archive::Archive(const Archive& other)
    : m_flags(other.m_flags),
      m_loading(other.m_loading),
      m_binary(other.m_binary),
      m_codePage(other.m_codePage),
      m_out(other.m_ownedOut ? nullptr : other.m_out),
      m_in(other.m_ownedIn ? nullptr : other.m_in),
      m_name(other.m_name),
      m_wideStrings(other.m_wideStrings),
      m_encodeWhitespace(other.m_encodeWhitespace) {
    // The copy's warnings reach the source's listeners while the source lives.
    m_warnings.connect(SignalProxy<const String&>(other.m_warnings));
}

Archive::~Archive() = default;

void Archive::adoptSettings(const Archive& source) {
    m_name = source.m_name;
    m_binary = source.m_binary;
    m_codePage = source.m_codePage;
    m_wideStrings = source.m_wideStrings;
    m_warnings.connect(SignalProxy<const String&>(source.m_warnings));
}

ArchiveMemento::ArchiveMemento(const Archive& source) : Archive(source.flags()) {
    adoptSettings(source);
}

String ArchiveMemento::toString() const {
    return sharedEmptyString();
}

void Archive::setOwnedInputStream(std::unique_ptr<std::istream> stream) {
    m_ownedIn = std::move(stream);
    m_in = m_ownedIn.get();
}

void Archive::setOwnedOutputStream(std::unique_ptr<std::ostream> stream) {
    m_ownedOut = std::move(stream);
    m_out = m_ownedOut.get();
}

std::unique_ptr<std::ostream> Archive::releaseOutputStream() {
    m_out = nullptr;
    return std::move(m_ownedOut);
}

std::istream& Archive::inputStream() const {
    if (!m_in) throw ArchiveException(tr("Attempted to get invalid input stream"));
    return *m_in;
}

std::ostream& Archive::outputStream() const {
    if (!m_out) throw ArchiveException(tr("Attempted to get invalid output stream"));
    return *m_out;
}

void Archive::detectEncoding() {
    m_codePage = readByteOrderMark(inputStream());
}

void Archive::writeByteOrderMark() {
    if (m_flags & NoByteOrderMark) return;
    std::ostream& out = outputStream();
    if (out.tellp() != std::streampos(0))
        throw ArchiveException(tr("Byte order mark may only be written when stream is at start position"));
    const char* bytes = nullptr;
    std::size_t length = 0;
    switch (m_codePage) {
    case 1200: bytes = "\xFF\xFE"; length = 2; break;
    case 1201: bytes = "\xFE\xFF"; length = 2; break;
    case 12000: bytes = "\xFF\xFE\x00\x00"; length = 4; break;
    case 12001: bytes = "\x00\x00\xFE\xFF"; length = 4; break;
    case 65001: bytes = "\xEF\xBB\xBF"; length = 3; break;
    case 28591: return;
    default: throw ArchiveException(tr("Unsupported encoding when writing byte order mark"));
    }
    if (m_in) m_in->seekg(0);
    out.seekp(0);
    writeBytes(bytes, static_cast<int32_t>(length));
}

void Archive::reportWarning(const String& text) {
    m_warnings(text);
}

RCPtr<ArchiveMemento> Archive::createMemento() {
    return RCPtr<ArchiveMemento>();
}

// ---- bytes and strings ------------------------------------------------------

void Archive::readBytes(void* buffer, int32_t length) {
    std::istream& in = inputStream();
    if (length < 0) throw ArchiveReadFailException();
    if (length == 0) return;
    in.read(static_cast<char*>(buffer), length);
    if (in.gcount() != length) throw ArchiveReadFailException();
}

void Archive::writeBytes(const void* buffer, int32_t length) {
    std::ostream& out = outputStream();
    if (length < 0) throw ArchiveWriteFailException();
    out.write(static_cast<const char*>(buffer), length);
    if (!out) throw ArchiveWriteFailException();
}

void Archive::readString(String& value) {
    value.clear();
    unsigned int count = 0;
    readValue(count);
    bool wide = false;
    readValue(wide);
    if (count == 0) return;
    // The count comes from the stream: the text is read in bounded pieces, so
    // a damaged count ends in a read failure, not in a huge allocation.
    const uint64_t total = wide ? uint64_t(count) * 2 : count;
    std::string bytes;
    constexpr uint64_t kPiece = 1 << 16;
    for (uint64_t done = 0; done < total;) {
        const uint64_t piece = std::min(kPiece, total - done);
        const std::size_t at = bytes.size();
        bytes.resize(at + piece);
        readBytes(bytes.data() + at, static_cast<int32_t>(piece));
        done += piece;
    }
    std::wstring text;
    platform::multiByteToWide(wide ? platform::kCpUtf16LE : platform::kCpWindows1252, bytes.data(), bytes.size(),
                              text);
    value = String(text);
}

void Archive::writeString(const String& value) {
    const std::wstring& text = value.ToStdWstring();
    std::string bytes;
    platform::wideToMultiByte(m_wideStrings ? platform::kCpUtf16LE : platform::kCpWindows1252, text.data(),
                              text.size(), bytes);
    const unsigned int count = static_cast<unsigned int>(m_wideStrings ? bytes.size() / 2 : bytes.size());
    writeValue(count);
    const bool wide = m_wideStrings;
    writeValue(wide);
    if (!bytes.empty()) writeBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void Archive::readWString(std::wstring& value) {
    String text;
    readString(text);
    value = text.ToStdWstring();
}

void Archive::writeWString(const std::wstring& value) {
    writeString(String(value));
}

void Archive::readUtf8(std::string& value) {
    String text;
    readString(text);
    const std::wstring& chars = text.ToStdWstring();
    value.clear();
    platform::wideToMultiByte(platform::kCpUtf8, chars.data(), chars.size(), value);
}

void Archive::writeUtf8(const std::string& value) {
    std::wstring text;
    platform::multiByteToWide(platform::kCpUtf8, value.data(), value.size(), text);
    writeString(String(text));
}

void Archive::writeComment(const String&) {}

// ---- typed operations -------------------------------------------------------

namespace {

template <class T>
void putLittleEndian(Archive& archive, T value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
    archive.writeBytes(bytes, static_cast<int32_t>(sizeof(T)));
}

template <class T>
T getLittleEndian(Archive& archive) {
    unsigned char bytes[sizeof(T)];
    archive.readBytes(bytes, static_cast<int32_t>(sizeof(T)));
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// Standard stream formatting of the typed text route.
template <class T>
String streamed(T value) {
    String text;
    StringStream stream(text);
    stream << value;
    return text;
}

String trimmedFixed(double value, int decimals) {
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return String(text.c_str());
}

// Not-a-number and the infinities are written "nan", "inf" and "-inf" (a
// sign of a NaN means nothing), and read back from those texts in any case
// with or without a sign, which the number reading of typed text refuses:
// a document holding one must read back.
template <class T>
bool nonFiniteForm(T value, String& text) {
    if (std::isnan(value))
        text = String(L"nan");
    else if (std::isinf(value))
        text = String(value < 0 ? L"-inf" : L"inf");
    else
        return false;
    return true;
}

template <class T>
T numberFromArchiveText(const String& text) {
    std::wstring t = text.trimmed().Lower().ToStdWstring();
    bool negative = false;
    if (!t.empty() && (t[0] == L'-' || t[0] == L'+')) {
        negative = t[0] == L'-';
        t.erase(0, 1);
    }
    if (t == L"nan") return std::numeric_limits<T>::quiet_NaN();
    if (t == L"inf" || t == L"infinity")
        return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
    return fromString<T>(text);
}

template <class T>
String floatingText(T value) {
    String text;
    if (!nonFiniteForm(value, text)) text = streamed(value);
    return text;
}

}  // namespace

void Archive::writeBool(bool value) {
    if (m_binary) return putLittleEndian<uint8_t>(*this, value ? 1 : 0);
    writeString(String(value ? L"1" : L"0"));
}
void Archive::writeChar(char value) {
    if (m_binary) return putLittleEndian(*this, value);
    writeString(String(1, platform::windows1252ToWide(static_cast<unsigned char>(value))));
}
void Archive::writeSignedChar(signed char value) {
    if (m_binary) return putLittleEndian(*this, value);
    writeString(streamed(static_cast<int>(value)));
}
void Archive::writeUnsignedChar(unsigned char value) {
    if (m_binary) return putLittleEndian(*this, value);
    writeString(streamed(static_cast<unsigned>(value)));
}
void Archive::writeShort(int16_t value) {
    if (m_binary) return putLittleEndian(*this, value);
    writeString(streamed(value));
}
void Archive::writeUnsignedShort(uint16_t value) {
    if (m_binary) return putLittleEndian(*this, value);
    writeString(streamed(value));
}
void Archive::writeInt(int32_t value) {
    if (m_binary) return putLittleEndian(*this, value);
    writeString(streamed(value));
}
void Archive::writeUnsignedInt(uint32_t value) {
    if (m_binary) return putLittleEndian(*this, value);
    writeString(streamed(value));
}
void Archive::writeInt64(int64_t value) {
    if (m_binary) return putLittleEndian(*this, value);
    writeString(streamed(value));
}
void Archive::writeUInt64(uint64_t value) {
    if (m_binary) return putLittleEndian(*this, value);
    writeString(streamed(value));
}
void Archive::writeLong(int32_t value) {
    if (m_binary) return putLittleEndian(*this, value);
    writeString(streamed(value));
}
void Archive::writeUnsignedLong(uint32_t value) {
    if (m_binary) return putLittleEndian(*this, value);
    writeString(streamed(value));
}
void Archive::writeFloat(float value) {
    if (m_binary) return putLittleEndian(*this, value);
    writeString(floatingText(value));
}
void Archive::writeDouble(double value) {
    if (m_binary) return putLittleEndian(*this, value);
    writeString(floatingText(value));
}
void Archive::writeLongDouble(double value) {
    if (m_binary) return putLittleEndian(*this, value);
    writeString(floatingText(value));
}

namespace {

String readText(Archive& archive) {
    String text;
    archive.readString(text);
    return text;
}

// An integer narrower than 32 bits from its text: read as the 32-bit type of
// its sign, and a value outside T's range is refused as the reading refuses
// any number its type cannot hold, instead of wrapping.
template <class T>
T narrowIntegerFromText(const String& text) {
    using Read = std::conditional_t<std::is_signed_v<T>, int, unsigned int>;
    const Read value = fromString<Read>(text, nullptr, -1);
    if (!detail::fitsIn<T>(value))
        throw BadStringConversion(conversionFailureMessage(text, conversionTypeName<T>()));
    return static_cast<T>(value);
}

}  // namespace

void Archive::readBool(bool* value) {
    if (m_binary) {
        *value = getLittleEndian<uint8_t>(*this) != 0;
        return;
    }
    const NumberTextSource numbers(name(), m_numbersNoted);
    *value = toBool(readText(*this));
}
void Archive::readChar(char* value) {
    if (m_binary) {
        *value = getLittleEndian<char>(*this);
        return;
    }
    const String text = readText(*this);
    if (text.isEmpty()) throw ArchiveException(tr("Invalid char value"));
    *value = platform::wideToWindows1252(text[0]);
}
void Archive::readSignedChar(signed char* value) {
    if (m_binary) {
        *value = getLittleEndian<signed char>(*this);
        return;
    }
    const NumberTextSource numbers(name(), m_numbersNoted);
    *value = narrowIntegerFromText<signed char>(readText(*this));
}
void Archive::readUnsignedChar(unsigned char* value) {
    if (m_binary) {
        *value = getLittleEndian<unsigned char>(*this);
        return;
    }
    const NumberTextSource numbers(name(), m_numbersNoted);
    *value = narrowIntegerFromText<unsigned char>(readText(*this));
}
void Archive::readShort(int16_t* value) {
    if (m_binary) {
        *value = getLittleEndian<int16_t>(*this);
        return;
    }
    const NumberTextSource numbers(name(), m_numbersNoted);
    *value = narrowIntegerFromText<int16_t>(readText(*this));
}
void Archive::readUnsignedShort(uint16_t* value) {
    if (m_binary) {
        *value = getLittleEndian<uint16_t>(*this);
        return;
    }
    const NumberTextSource numbers(name(), m_numbersNoted);
    *value = narrowIntegerFromText<uint16_t>(readText(*this));
}
void Archive::readInt(int32_t* value) {
    if (m_binary) {
        *value = getLittleEndian<int32_t>(*this);
        return;
    }
    const NumberTextSource numbers(name(), m_numbersNoted);
    *value = fromString<int>(readText(*this), nullptr, -1);
}
void Archive::readUnsignedInt(uint32_t* value) {
    if (m_binary) {
        *value = getLittleEndian<uint32_t>(*this);
        return;
    }
    const NumberTextSource numbers(name(), m_numbersNoted);
    *value = fromString<unsigned int>(readText(*this), nullptr, -1);
}
void Archive::readInt64(int64_t* value) {
    if (m_binary) {
        *value = getLittleEndian<int64_t>(*this);
        return;
    }
    const NumberTextSource numbers(name(), m_numbersNoted);
    *value = fromString<int64_t>(readText(*this), nullptr, -1);
}
void Archive::readUInt64(uint64_t* value) {
    if (m_binary) {
        *value = getLittleEndian<uint64_t>(*this);
        return;
    }
    const NumberTextSource numbers(name(), m_numbersNoted);
    *value = fromString<uint64_t>(readText(*this), nullptr, -1);
}
void Archive::readLong(int32_t* value) {
    if (m_binary) {
        *value = getLittleEndian<int32_t>(*this);
        return;
    }
    const NumberTextSource numbers(name(), m_numbersNoted);
    *value = fromString<int>(readText(*this), nullptr, -1);
}
void Archive::readUnsignedLong(uint32_t* value) {
    if (m_binary) {
        *value = getLittleEndian<uint32_t>(*this);
        return;
    }
    const NumberTextSource numbers(name(), m_numbersNoted);
    *value = fromString<unsigned int>(readText(*this), nullptr, -1);
}
void Archive::readFloat(float* value) {
    if (m_binary) {
        *value = getLittleEndian<float>(*this);
        return;
    }
    const NumberTextSource numbers(name(), m_numbersNoted);
    const String text = readText(*this);
    *value = text.isEmpty() ? 0.0f : numberFromArchiveText<float>(text);
}
void Archive::readDouble(double* value) {
    if (m_binary) {
        *value = getLittleEndian<double>(*this);
        return;
    }
    const NumberTextSource numbers(name(), m_numbersNoted);
    const String text = readText(*this);
    *value = text.isEmpty() ? 0.0 : numberFromArchiveText<double>(text);
}
void Archive::readLongDouble(double* value) {
    readDouble(value);
}

// ---- value routes -----------------------------------------------------------

template <class T>
void Archive::readValue(T& value) {
    if constexpr (std::is_same_v<T, String>) {
        readString(value);
    } else if (m_binary) {
        if constexpr (std::is_same_v<T, bool>)
            value = getLittleEndian<uint8_t>(*this) != 0;
        else
            value = getLittleEndian<T>(*this);
    } else if (m_flags & Typed) {
        if constexpr (std::is_same_v<T, bool>) readBool(&value);
        else if constexpr (std::is_same_v<T, unsigned char>) readUnsignedChar(&value);
        else if constexpr (std::is_same_v<T, short>) readShort(&value);
        else if constexpr (std::is_same_v<T, unsigned short>) readUnsignedShort(&value);
        else if constexpr (std::is_same_v<T, int>) readInt(&value);
        else if constexpr (std::is_same_v<T, unsigned int>) readUnsignedInt(&value);
        else if constexpr (std::is_same_v<T, int64_t>) readInt64(&value);
        else if constexpr (std::is_same_v<T, uint64_t>) readUInt64(&value);
        else if constexpr (std::is_same_v<T, float>) readFloat(&value);
        else if constexpr (std::is_same_v<T, double>) readDouble(&value);
    } else {
        // An absent element reads as the empty text.
        const NumberTextSource numbers(name(), m_numbersNoted);
        m_scratch.clear();
        readString(m_scratch);
        const String& text = m_scratch;
        if constexpr (std::is_same_v<T, bool>) {
            value = toBool(text);
        } else if constexpr (std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short> ||
                             std::is_same_v<T, short>) {
            value = narrowIntegerFromText<T>(text);
        } else if constexpr (std::is_same_v<T, unsigned int> || std::is_same_v<T, int>) {
            value = fromString<T>(text, nullptr, -1);
        } else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>) {
            value = fromString<T>(text, nullptr, -1);
        } else {
            value = text.isEmpty() ? T(0) : numberFromArchiveText<T>(text);
        }
    }
}

template <class T>
void Archive::writeValue(const T& value) {
    if constexpr (std::is_same_v<T, String>) {
        writeString(value);
    } else if (m_binary) {
        if constexpr (std::is_same_v<T, bool>)
            putLittleEndian<uint8_t>(*this, value ? 1 : 0);
        else
            putLittleEndian<T>(*this, value);
    } else if (m_flags & Typed) {
        if constexpr (std::is_same_v<T, bool>) writeBool(value);
        else if constexpr (std::is_same_v<T, unsigned char>) writeUnsignedChar(value);
        else if constexpr (std::is_same_v<T, short>) writeShort(value);
        else if constexpr (std::is_same_v<T, unsigned short>) writeUnsignedShort(value);
        else if constexpr (std::is_same_v<T, int>) writeInt(value);
        else if constexpr (std::is_same_v<T, unsigned int>) writeUnsignedInt(value);
        else if constexpr (std::is_same_v<T, int64_t>) writeInt64(value);
        else if constexpr (std::is_same_v<T, uint64_t>) writeUInt64(value);
        else if constexpr (std::is_same_v<T, float>) writeFloat(value);
        else if constexpr (std::is_same_v<T, double>) writeDouble(value);
    } else {
        if constexpr (std::is_same_v<T, bool>) {
            m_scratch = String(value ? L"1" : L"0");
        } else if constexpr (std::is_same_v<T, float>) {
            if (!nonFiniteForm(value, m_scratch)) m_scratch = trimmedFixed(value, 8);
        } else if constexpr (std::is_same_v<T, double>) {
            if (!nonFiniteForm(value, m_scratch)) m_scratch = trimmedFixed(value, 14);
        } else {
            char buffer[32];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
            m_scratch = String(std::string(buffer, result.ptr).c_str());
        }
        writeString(m_scratch);
    }
}

#define VORN_ARCHIVE_VALUE(T)                   \
    template void Archive::readValue<T>(T&); \
    template void Archive::writeValue<T>(const T&);
VORN_ARCHIVE_VALUE(bool)
VORN_ARCHIVE_VALUE(unsigned char)
VORN_ARCHIVE_VALUE(short)
VORN_ARCHIVE_VALUE(unsigned short)
VORN_ARCHIVE_VALUE(int)
VORN_ARCHIVE_VALUE(unsigned int)
VORN_ARCHIVE_VALUE(int64_t)
VORN_ARCHIVE_VALUE(uint64_t)
VORN_ARCHIVE_VALUE(float)
VORN_ARCHIVE_VALUE(double)
VORN_ARCHIVE_VALUE(String)
#undef VORN_ARCHIVE_VALUE

// ---- scopes and helpers -----------------------------------------------------

ArchiveElement::ArchiveElement(Archive& archive, const wchar_t* name)
    : m_archive(archive), m_entered(archive.openChild(name)) {
    if (!m_entered) m_archive.closeChild();
}

ArchiveElement::ArchiveElement(Archive& archive, const String& name) : ArchiveElement(archive, name.wc_str()) {}

ArchiveElement::~ArchiveElement() {
    if (m_entered) m_archive.closeChild();
}

ArchiveAttribute::ArchiveAttribute(Archive& archive, const String& name)
    : m_archive(archive), m_exists(archive.openAttribute(name.wc_str())) {}

ArchiveAttribute::~ArchiveAttribute() {
    m_archive.closeAttribute();
}

ArchiveElementIterator::~ArchiveElementIterator() {
    if (m_entered) m_archive.closeChild();
}

bool ArchiveElementIterator::next() {
    if (m_entered) m_archive.closeChild();
    m_entered = m_archive.openChild(m_name.wc_str());
    if (m_entered)
        ++m_counter;
    else
        m_archive.closeChild();
    return m_entered;
}

namespace {

template <class T>
bool attributeTransfer(Archive& archive, const wchar_t* name, T& value) {
    struct Close {
        Archive& archive;
        ~Close() { archive.closeAttribute(); }
    } close{archive};
    if (!archive.openAttribute(name)) return false;
    Archive::transferValue(archive, value);
    return true;
}

}  // namespace

bool archiveStringAttribute(Archive& archive, const wchar_t* name, String& value) {
    return attributeTransfer(archive, name, value);
}

bool archiveStringAttribute(Archive& archive, const String& name, String& value) {
    ArchiveAttribute attribute(archive, name);
    if (attribute.exists()) Archive::transferValue(archive, value);
    return attribute.exists();
}

bool archiveBoolAttribute(Archive& archive, const wchar_t* name, bool& value) {
    return attributeTransfer(archive, name, value);
}

bool archiveIntAttribute(Archive& archive, const wchar_t* name, int& value) {
    return attributeTransfer(archive, name, value);
}

bool archiveUnsignedAttribute(Archive& archive, const wchar_t* name, unsigned int& value) {
    return attributeTransfer(archive, name, value);
}

bool archiveDoubleAttribute(Archive& archive, const wchar_t* name, double& value) {
    return attributeTransfer(archive, name, value);
}

bool Archive::serializeNamed(Archive& archive, const wchar_t* name, String& text) {
    ArchiveElement element(archive, name);
    if (element.entered()) {
        archive.beginCData();
        struct End {
            Archive& archive;
            ~End() { archive.endCData(); }
        } end{archive};
        transferValue(archive, text);
    }
    return element.entered();
}

}  // namespace vorn
