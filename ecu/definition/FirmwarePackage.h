#pragma once
// The readers of firmware that comes as a file: the firmware package (a zip
// archive with "firmware.json", optionally "identity.json", and the images
// it names), the raw firmware binary with its marker and header text, the
// five-character firmware version, and the search for an identity object
// embedded as JSON in any bytes. The package itself goes to the ECU as it
// is; the program only reads and checks its description.

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorncom {

// The longest text an embedded identity object may have.
inline constexpr std::size_t kMaxIdentityObjectBytes = 64 * 1024;

// The most bytes of identity objects one scan of a file of that size
// parses: twice the file and a few whole objects.
inline constexpr std::size_t identityScanBudget(std::size_t fileSize) {
    return 2 * fileSize + 4 * kMaxIdentityObjectBytes;
}

// The search for embedded identity objects over a range of bytes, done in
// one pass when it is made: for each "Name" key, the nearest "{" before it
// and that object's balanced end (within kMaxIdentityObjectBytes).
class IdentityObjectSearch {
public:
    IdentityObjectSearch(const uint8_t* begin, const uint8_t* end);
    // The first object that a search from `from` (within the range) finds,
    // as [start, stop). cursor, 0 at first, lets later searches from places
    // past the last object found go on from there.
    bool find(const uint8_t* from, std::size_t& cursor, const uint8_t*& start, const uint8_t*& stop) const;

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    struct Key {
        std::size_t at;     // offset of the key
        std::size_t start;  // index into m_starts of its nearest brace, or kNone
    };
    const uint8_t* m_begin;
    std::vector<Key> m_keys;
    std::vector<std::size_t> m_starts;  // offsets of the braces, ascending
    std::vector<std::size_t> m_stops;   // offset past each one's object, or kNone
};

// The first JSON object of the bytes that holds a "Name" key: from each
// match back to the nearest "{" and on to its balanced end. True when one
// was found (the identity holds whatever it parsed to).
bool findIdentityObject(const uint8_t* begin, const uint8_t* end, EcuIdentity& identity);

class VornVersionParseException : public vorn::Exception {
public:
    VornVersionParseException() : vorn::Exception(vorn::String("Invalid version string")) {}
};

// Two digits, any character, two digits, as in "02X00".
struct FirmwareVersion {
    int major = 0;
    char letter = 0;
    int minor = 0;

    FirmwareVersion() = default;
    // Throws VornVersionParseException for any other form.
    explicit FirmwareVersion(std::string_view text);
    static bool tryParse(std::string_view text, FirmwareVersion& out);
    // Whether a is at least b, by major then minor (the letter takes no
    // part); both texts parsed strictly.
    static bool isAtLeast(std::string_view a, std::string_view b);
    // The five-character form; empty for a default version.
    std::string text() const;
};

// One image of a package's "firmware.json". Optional numbers stay absent
// when the key is missing or its value does not convert.
struct PgmImage {
    std::string name;
    std::string file;  // UTF-8 entry name pattern
    bool ignore = false;
    bool clearOnly = false;
    std::optional<uint64_t> address;
    std::optional<uint64_t> fileAddressOffset;
    std::optional<int16_t> sectorNumber;
    std::optional<uint64_t> entryPoint;
    std::optional<uint64_t> clearAddress;
    std::optional<int32_t> clearSize;
    std::optional<uint8_t> compressionMethod;
    std::optional<uint8_t> encryptionMethod;
    std::optional<uint8_t> programMethod;
    std::optional<uint8_t> clearSequence;
    std::optional<uint8_t> programSequence;
    int32_t entryIndex = -1;  // of the archive entry found for file
    uint32_t entrySize = 0;   // its uncompressed size
};

struct PgmVerifyItem {
    std::string name;
    std::optional<int16_t> type;
    std::optional<int32_t> verifyValue;
};

// A firmware package, read and checked whole on construction; the archive
// stays open while the object lives. Throws vorn::Exception "Failed to open
// PGM file %0", "Failed to find firmware.json in PGM file %0", "Failed to
// parse firmware.json in PGM file %0; %1" or "Failed to find file %0 in PGM
// file".
class PgmFile {
public:
    explicit PgmFile(const vorn::String& path);
    ~PgmFile();
    PgmFile(const PgmFile&) = delete;
    PgmFile& operator=(const PgmFile&) = delete;

    const vorn::String& path() const { return m_path; }

    EcuIdentity identity;
    bool autoClearsCal = false;
    bool programsCalFile = false;
    std::vector<PgmImage> firmware;
    std::vector<PgmImage> loader;  // none or one
    std::vector<PgmVerifyItem> verify;

    // The index of the first entry whose name matches one of the
    // ';'-separated patterns ('*' any run, '?' one character, letters in any
    // case), or -1.
    int32_t findEntry(std::string_view patterns) const;
    // The whole entry; false when it cannot be read.
    bool readEntry(int32_t index, std::vector<uint8_t>& out) const;

private:
    class Archive;
    vorn::String m_path;
    std::unique_ptr<Archive> m_archive;
};

// Whether the name matches one of the ';'-separated wildcard patterns.
bool matchesEntryPattern(std::string_view patterns, std::string_view name);

// A raw firmware binary: the header text after the marker "VORN FIRMWARE"
// or "VORN FW", the version at its end, the co-processor word and an
// embedded identity. A file without marker leaves everything empty.
class FirmwareBinHeader {
public:
    // isInstalled tells whether an installed definition exists for an
    // identity (the definition store is above this layer); without one
    // hasInstalledDefinition stays false. Throws when the file cannot be
    // opened or read.
    explicit FirmwareBinHeader(const vorn::String& path,
                               const std::function<bool(const EcuIdentity&)>& isInstalled = {});
    // The same over bytes held by the caller.
    FirmwareBinHeader(const uint8_t* begin, const uint8_t* end,
                      const std::function<bool(const EcuIdentity&)>& isInstalled = {});

    std::string headerText;
    std::string versionText;
    FirmwareVersion version;
    bool isCoPro = false;
    EcuIdentity identity;
    bool hasInstalledDefinition = false;

private:
    void read(const uint8_t* begin, const uint8_t* end, const std::function<bool(const EcuIdentity&)>& isInstalled);
};

}  // namespace vorncom
