#include "ecu/definition/FirmwarePackage.h"

#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/services/json/JsonValue.h"
#include "framework/services/parsers/ErrorRecord.h"
#include "framework/services/streams/WholeFile.h"
#include "framework/services/streams/ZipReader.h"


#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace vorncom {

namespace {

bool firmwareVersionDigit(char c) { return c >= '0' && c <= '9'; }

// One wildcard pattern against a whole name, letters in any case.
bool entryWildcardMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    auto fold = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// A JSON value as an unsigned or signed number: numbers, booleans and
// strings that convert with base detection ("0x8000"); none otherwise.
// A number whose whole part does not fit (a negative one for an unsigned
// field included) is an error of the description, named by its key.
struct PgmNumberOutOfRange {
    std::string key;
};

std::optional<uint64_t> pgmUnsignedOf(const vorn::JsonValue& value) {
    switch (value.kind()) {
    case vorn::JsonValue::Number: return value.asUInt64();
    case vorn::JsonValue::Bool: return value.asBool() ? 1u : 0u;
    case vorn::JsonValue::String: {
        const std::string& text = value.asString();
        if (text.empty() || text[0] == '-') return std::nullopt;
        char* stop = nullptr;
        errno = 0;
        const unsigned long long n = std::strtoull(text.c_str(), &stop, 0);
        if (errno || stop == text.c_str() || *stop) return std::nullopt;
        return static_cast<uint64_t>(n);
    }
    default: return std::nullopt;
    }
}

std::optional<int64_t> pgmSignedOf(const vorn::JsonValue& value) {
    switch (value.kind()) {
    case vorn::JsonValue::Number: return value.asInt64();
    case vorn::JsonValue::Bool: return value.asBool() ? 1 : 0;
    case vorn::JsonValue::String: {
        const std::string& text = value.asString();
        char* stop = nullptr;
        errno = 0;
        const long long n = std::strtoll(text.c_str(), &stop, 0);
        if (text.empty() || errno || stop == text.c_str() || *stop) return std::nullopt;
        return static_cast<int64_t>(n);
    }
    default: return std::nullopt;
    }
}

// The value as a number of the field's signedness; JSON numbers that do not
// fit 64 bits throw PgmNumberOutOfRange.
template <bool Unsigned>
auto pgmNumberOf(const vorn::JsonValue& value, std::string_view key) {
    try {
        if constexpr (Unsigned)
            return pgmUnsignedOf(value);
        else
            return pgmSignedOf(value);
    } catch (const vorn::JsonInvalidType&) {
        throw PgmNumberOutOfRange{std::string(key)};
    }
}

template <class T>
void pgmReadNumber(const vorn::JsonObject& object, const char* key, std::optional<T>& field) {
    const auto it = object.find(key);
    if (it == object.end()) return;
    if (const auto n = pgmNumberOf<std::is_unsigned_v<T>>(it->value, key)) field = static_cast<T>(*n);
}

bool pgmReadFlag(const vorn::JsonObject& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return false;
    const auto n = pgmNumberOf<false>(it->value, key);
    return n && *n != 0;
}

std::string pgmReadText(const vorn::JsonObject& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? std::string() : it->value.toString();
}

}  // namespace

namespace {

// One reading of the bytes as a JSON value's text, shared by every object
// start that meets it outside a string: as two such readings do the same
// from the first byte where they are in the same state, they are one from
// there on. Each start waits, by the nesting depth before its brace, for
// the closing bracket that brings the depth back.
struct IdentityReading {
    enum State : uint8_t { Outside, InString, Escaped };
    State state = Outside;
    int64_t depth = 0;
    // (depth before the start's brace, index of the start): deepest first.
    std::vector<std::pair<int64_t, std::size_t>> waiting;
};

}  // namespace

IdentityObjectSearch::IdentityObjectSearch(const uint8_t* begin, const uint8_t* end) : m_begin(begin) {
    static const char kKey[] = "\"Name\":";
    const std::size_t size = begin < end ? static_cast<std::size_t>(end - begin) : 0;
    // Every key with the nearest "{" before it.
    std::size_t brace = kNone;
    for (std::size_t at = 0; at + 7 <= size; ++at) {
        const uint8_t c = begin[at];
        if (c == '{') brace = at;
        else if (c == '"' && std::memcmp(begin + at, kKey, 7) == 0) {
            if (brace != kNone && (m_starts.empty() || m_starts.back() != brace)) m_starts.push_back(brace);
            m_keys.push_back({at, brace == kNone ? kNone : m_starts.size() - 1});
            at += 6;
        }
    }
    m_stops.assign(m_starts.size(), kNone);
    if (m_starts.empty()) return;

    // Where each start's object ends, in one pass over the bytes from the
    // first start. At most one reading per state is kept: readings that
    // meet in one state become one, the smaller list of waiting starts
    // going into the larger.
    const auto deeper = [](const std::pair<int64_t, std::size_t>& a, const std::pair<int64_t, std::size_t>& b) {
        return a.first < b.first;
    };
    std::vector<IdentityReading> readings;
    std::size_t next = 0;
    for (std::size_t at = m_starts.front(); at < size; ++at) {
        if (readings.empty()) {
            if (next == m_starts.size()) break;
            at = m_starts[next];
        }
        // No start still waiting can end within its bound any more.
        if (next == m_starts.size() && at - m_starts.back() > kMaxIdentityObjectBytes) break;
        if (next < m_starts.size() && m_starts[next] == at) {
            auto outside = std::find_if(readings.begin(), readings.end(),
                                        [](const IdentityReading& r) { return r.state == IdentityReading::Outside; });
            if (outside == readings.end()) outside = readings.insert(readings.end(), IdentityReading{});
            outside->waiting.emplace_back(outside->depth, next++);
            std::push_heap(outside->waiting.begin(), outside->waiting.end(), deeper);
        }
        const uint8_t c = begin[at];
        for (IdentityReading& r : readings) {
            switch (r.state) {
            case IdentityReading::Escaped: r.state = IdentityReading::InString; break;
            case IdentityReading::InString:
                if (c == '\\') r.state = IdentityReading::Escaped;
                else if (c == '"') r.state = IdentityReading::Outside;
                break;
            case IdentityReading::Outside:
                if (c == '"') r.state = IdentityReading::InString;
                else if (c == '{' || c == '[') ++r.depth;
                else if (c == '}' || c == ']') {
                    --r.depth;
                    while (!r.waiting.empty() && r.waiting.front().first >= r.depth) {
                        const std::size_t start = r.waiting.front().second;
                        if (at + 1 - m_starts[start] <= kMaxIdentityObjectBytes) m_stops[start] = at + 1;
                        std::pop_heap(r.waiting.begin(), r.waiting.end(), deeper);
                        r.waiting.pop_back();
                    }
                }
                break;
            }
        }
        readings.erase(std::remove_if(readings.begin(), readings.end(),
                                      [](const IdentityReading& r) { return r.waiting.empty(); }),
                       readings.end());
        for (std::size_t i = 0; i < readings.size(); ++i)
            for (std::size_t j = i + 1; j < readings.size(); ++j) {
                if (readings[i].state != readings[j].state) continue;
                IdentityReading& large = readings[i].waiting.size() >= readings[j].waiting.size() ? readings[i] : readings[j];
                IdentityReading& small = &large == &readings[i] ? readings[j] : readings[i];
                for (const auto& [depth, start] : small.waiting) {
                    large.waiting.emplace_back(depth - small.depth + large.depth, start);
                    std::push_heap(large.waiting.begin(), large.waiting.end(), deeper);
                }
                small.waiting.clear();
            }
        readings.erase(std::remove_if(readings.begin(), readings.end(),
                                      [](const IdentityReading& r) { return r.waiting.empty(); }),
                       readings.end());
    }
}

bool IdentityObjectSearch::find(const uint8_t* from, std::size_t& cursor, const uint8_t*& start,
                                const uint8_t*& stop) const {
    const std::size_t offset = static_cast<std::size_t>(from - m_begin);
    auto key = std::lower_bound(m_keys.begin() + static_cast<std::ptrdiff_t>(std::min(cursor, m_keys.size())),
                                m_keys.end(), offset, [](const Key& k, std::size_t at) { return k.at < at; });
    for (; key != m_keys.end(); ++key) {
        // A key with no opening brace from where the search starts is no
        // object.
        if (key->start == kNone || m_starts[key->start] < offset) continue;
        if (m_stops[key->start] == kNone) continue;
        cursor = static_cast<std::size_t>(key - m_keys.begin()) + 1;
        start = m_begin + m_starts[key->start];
        stop = m_begin + m_stops[key->start];
        return true;
    }
    cursor = m_keys.size();
    return false;
}

bool findIdentityObject(const uint8_t* begin, const uint8_t* end, EcuIdentity& identity) {
    const IdentityObjectSearch search(begin, end);
    std::size_t cursor = 0;
    const uint8_t *start = nullptr, *stop = nullptr;
    if (!search.find(begin, cursor, start, stop)) return false;
    identity.parseJson(std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(stop - start)));
    return true;
}

FirmwareVersion::FirmwareVersion(std::string_view text) {
    if (!tryParse(text, *this)) throw VornVersionParseException();
}

bool FirmwareVersion::tryParse(std::string_view text, FirmwareVersion& out) {
    if (text.size() != 5 || !firmwareVersionDigit(text[0]) || !firmwareVersionDigit(text[1]) || !firmwareVersionDigit(text[3]) ||
        !firmwareVersionDigit(text[4]))
        return false;
    out.major = 10 * (text[0] - '0') + (text[1] - '0');
    out.letter = text[2];
    out.minor = 10 * (text[3] - '0') + (text[4] - '0');
    return true;
}

bool FirmwareVersion::isAtLeast(std::string_view a, std::string_view b) {
    const FirmwareVersion x(a), y(b);
    return x.major > y.major || (x.major == y.major && x.minor >= y.minor);
}

std::string FirmwareVersion::text() const {
    if (!letter) return {};
    const char digits[] = {static_cast<char>('0' + major / 10), static_cast<char>('0' + major % 10), letter,
                           static_cast<char>('0' + minor / 10), static_cast<char>('0' + minor % 10)};
    return std::string(digits, 5);
}

bool matchesEntryPattern(std::string_view patterns, std::string_view name) {
    for (std::size_t start = 0;;) {
        const std::size_t stop = patterns.find(';', start);
        if (entryWildcardMatch(patterns.substr(start, stop == std::string_view::npos ? stop : stop - start), name))
            return true;
        if (stop == std::string_view::npos) return false;
        start = stop + 1;
    }
}

// The open package, with the names and sizes of its entries read once in
// archive order for the pattern lookups.
class PgmFile::Archive {
public:
    explicit Archive(const vorn::String& path) {
        if (!m_zip.open(path)) return;
        m_open = true;
        vorn::ZipEntryInfo info;
        for (bool more = m_zip.first(); more; more = m_zip.next()) {
            if (!m_zip.currentInfo(info)) break;
            m_names.push_back(vorn::toUtf8(info.name));
            m_sizes.push_back(info.uncompressedSize);
        }
    }

    bool isOpen() const { return m_open; }
    int32_t find(std::string_view patterns) const {
        for (std::size_t i = 0; i < m_names.size(); ++i)
            if (matchesEntryPattern(patterns, m_names[i])) return static_cast<int32_t>(i);
        return -1;
    }
    uint32_t size(int32_t index) const { return m_sizes[static_cast<std::size_t>(index)]; }

    bool extract(int32_t index, std::vector<uint8_t>& out) {
        out.clear();
        if (index < 0 || static_cast<std::size_t>(index) >= m_names.size()) return false;
        return m_zip.extract(static_cast<unsigned>(index), out);
    }

private:
    vorn::ZipReader m_zip;
    bool m_open = false;
    std::vector<std::string> m_names;
    std::vector<uint32_t> m_sizes;
};

PgmFile::~PgmFile() = default;

int32_t PgmFile::findEntry(std::string_view patterns) const { return m_archive->find(patterns); }

bool PgmFile::readEntry(int32_t index, std::vector<uint8_t>& out) const { return m_archive->extract(index, out); }

PgmFile::PgmFile(const vorn::String& path) : m_path(path) {
    m_archive = std::make_unique<Archive>(path);
    if (!m_archive->isOpen()) throw vorn::Exception(vorn::String(vorn::tr("Failed to open PGM file %0").arg(path)));
    std::vector<uint8_t> bytes;
    if (const int32_t index = findEntry("identity.json"); index >= 0 && readEntry(index, bytes) && !bytes.empty())
        identity.parseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const int32_t descriptionIndex = findEntry("firmware.json");
    if (descriptionIndex < 0 || !readEntry(descriptionIndex, bytes))
        throw vorn::Exception(vorn::String(vorn::tr("Failed to find firmware.json in PGM file %0").arg(path)));
    vorn::JsonValue root;
    const vorn::parsers::ErrorRecord error =
        vorn::JsonValue::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), root);
    if (error.code != 0)
        throw vorn::Exception(
            vorn::String(vorn::tr("Failed to parse firmware.json in PGM file %0; %1").arg(path).arg(error.message)));

    autoClearsCal = identity.name() == "RAL_WOX";
    programsCalFile = false;
    if (root.kind() != vorn::JsonValue::Object) return;
    try {
        const vorn::JsonObject& description = root.asObject();
        if (const vorn::JsonObject* properties = description.findObject("properties")) {
            for (auto [key, flag] : {std::pair{"auto_clears_cal", &autoClearsCal}, {"programs_cal_file", &programsCalFile}})
                if (const auto it = properties->find(key); it != properties->end()) {
                    if (const auto n = pgmNumberOf<false>(it->value, key)) *flag = *n != 0;
                }
        }
        auto readImage = [&](const vorn::JsonObject& object) {
            PgmImage image;
            image.name = pgmReadText(object, "name");
            image.file = pgmReadText(object, "file");
            image.ignore = pgmReadFlag(object, "ignore");
            image.clearOnly = pgmReadFlag(object, "clear_only");
            pgmReadNumber(object, "address", image.address);
            pgmReadNumber(object, "file_address_offset", image.fileAddressOffset);
            pgmReadNumber(object, "sector_number", image.sectorNumber);
            pgmReadNumber(object, "entry_point", image.entryPoint);
            pgmReadNumber(object, "clear_address", image.clearAddress);
            pgmReadNumber(object, "clear_size", image.clearSize);
            pgmReadNumber(object, "compression_method", image.compressionMethod);
            pgmReadNumber(object, "encryption_method", image.encryptionMethod);
            pgmReadNumber(object, "program_method", image.programMethod);
            pgmReadNumber(object, "clear_sequence", image.clearSequence);
            pgmReadNumber(object, "program_sequence", image.programSequence);
            image.entryIndex = image.file.empty() ? -1 : findEntry(image.file);
            if (image.entryIndex < 0)
                throw vorn::Exception(vorn::String(vorn::tr("Failed to find file %0 in PGM file").arg(image.file)));
            image.entrySize = m_archive->size(image.entryIndex);
            return image;
        };
        if (const vorn::JsonArray* images = description.findArray("firmware"))
            for (const vorn::JsonValue& element : *images)
                if (element.kind() == vorn::JsonValue::Object) firmware.push_back(readImage(element.asObject()));
        if (const vorn::JsonObject* loaderImage = description.findObject("loader")) loader.push_back(readImage(*loaderImage));
        if (const vorn::JsonArray* items = description.findArray("verify"))
            for (const vorn::JsonValue& element : *items) {
                if (element.kind() != vorn::JsonValue::Object) continue;
                const vorn::JsonObject& object = element.asObject();
                PgmVerifyItem item;
                item.name = pgmReadText(object, "name");
                pgmReadNumber(object, "type", item.type);
                pgmReadNumber(object, "verify_value", item.verifyValue);
                verify.push_back(std::move(item));
            }
    } catch (const PgmNumberOutOfRange& e) {
        throw vorn::Exception(vorn::String(vorn::tr("Failed to parse firmware.json in PGM file %0; %1")
                                               .arg(path)
                                               .arg(vorn::String(vorn::tr("the number of \"%0\" is out of range"))
                                                        .arg(vorn::DecodeString(e.key, 65001)))));
    }
}

FirmwareBinHeader::FirmwareBinHeader(const vorn::String& path,
                                     const std::function<bool(const EcuIdentity&)>& isInstalled) {
    std::vector<uint8_t> bytes;
    if (!vorn::readWholeFile(path, bytes)) throw vorn::Exception(vorn::String(vorn::tr("Cannot open \"%1\"").arg(path)));
    if (bytes.empty()) return;
    read(bytes.data(), bytes.data() + bytes.size(), isInstalled);
}

FirmwareBinHeader::FirmwareBinHeader(const uint8_t* begin, const uint8_t* end,
                                     const std::function<bool(const EcuIdentity&)>& isInstalled) {
    read(begin, end, isInstalled);
}

void FirmwareBinHeader::read(const uint8_t* begin, const uint8_t* end,
                             const std::function<bool(const EcuIdentity&)>& isInstalled) {
    // Both markers at once: the one that ends first wins.
    const std::string_view bytes(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    std::size_t markerEnd = std::string_view::npos;
    for (std::string_view marker : {std::string_view("VORN FIRMWARE"), std::string_view("VORN FW")}) {
        const std::size_t at = bytes.find(marker);
        if (at != std::string_view::npos) markerEnd = std::min(markerEnd, at + marker.size());
    }
    if (markerEnd == std::string_view::npos) return;
    isCoPro = bytes.find("CoPro") != std::string_view::npos;
    std::string_view header = bytes.substr(markerEnd, 64);
    header = header.substr(0, header.find('\0'));
    auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!header.empty() && isBlank(header.front())) header.remove_prefix(1);
    while (!header.empty() && isBlank(header.back())) header.remove_suffix(1);
    if (header.size() >= 5) {
        versionText = std::string(header.substr(header.size() - 5));
        if (!FirmwareVersion::tryParse(versionText, version)) versionText.clear();
    }
    // An object that parsed to nothing names no definition.
    if (findIdentityObject(begin, end, identity) && !identity.empty() && isInstalled)
        hasInstalledDefinition = isInstalled(identity);
    headerText = identity.empty() ? std::string(header)
                                  : vorn::toUtf8(identity.displayNameOrUnknown()) + " (" + std::string(header) + ")";
}

}  // namespace vorncom
