#pragma once
// Definition archives: the container in which installed definition files are
// kept. A header carries the identity of the definition held, as JSON; then
// either one xz-compressed payload (version 1, "EcuArc01", the version this
// program writes) or a sequence of entries with headers naming their type,
// compression, password encryption (AES-256-CBC), authentication
// (HMAC-SHA256) and content digest ("ECUdef02", "ECUdef03"). Payloads are
// streamed; nothing but the enciphering step holds an entry in memory.

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"
#include "framework/services/json/JsonValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {
class TStream;
}

namespace vorncom {

struct EcuDefArchiveEntry {
    uint32_t entryStart = 0;
    uint32_t index = 0;
    // Bytes after the entry header: payload and trailing authentication code.
    uint32_t size = 0;
    uint16_t type = 0;  // 2: an ECU definition file
    uint16_t compression = 1;  // 0 none, 1 xz
    uint16_t authentication = 0;  // 0 none, 1 HMAC-SHA256
    uint16_t encryption = 0;  // 0 none, 1 AES-256-CBC
    uint16_t passwordHash = 0;  // 0 none, 1 SHA-1, 2 SHA-256
    uint16_t contentDigestAlgorithm = 1;  // 0 none, 1 SHA-1, 2 SHA-256
    std::string name;
    std::vector<uint8_t> salt;
    std::vector<uint8_t> iv;
    std::vector<uint8_t> contentDigest;
    vorn::JsonObject metadata;
    std::vector<uint8_t> authenticationCode;
    uint64_t payloadStart = 0;
};

// Content digests by id: 0 none, 1 SHA-1, 2 SHA-256.
class EcuDefHash {
public:
    virtual ~EcuDefHash() = default;
    virtual std::size_t size() const = 0;
    // The digest of the next n bytes of the stream.
    virtual std::vector<uint8_t> compute(vorn::TStream& stream, uint32_t n) const = 0;
    // Null for an unknown id.
    static const EcuDefHash* byId(int id);
};
class EcuDefHash_None;
class EcuDefHash_SHA1;
class EcuDefHash_SHA256;

// Authentication codes by id: 0 none, 1 HMAC-SHA256 keyed with the password.
class EcuDefHMAC {
public:
    virtual ~EcuDefHMAC() = default;
    virtual std::size_t size() const = 0;
    virtual std::vector<uint8_t> compute(vorn::TStream& stream, uint32_t n, const std::string& password) const = 0;
    static const EcuDefHMAC* byId(int id);
};
class EcuDefHMAC_None;
class EcuDefHMAC_SHA256;

class EcuDefArchiveReader {
public:
    // Reads the header and, with readEntries, the entry table. Throws
    // vorn::ArchiveException "ECU defintition file: unrecognised version" or
    // "Invalid ECU definition file" for a file that is no archive or is cut
    // short.
    EcuDefArchiveReader(vorn::TStream& stream, bool readEntries);

    int version() const { return m_version; }
    const EcuIdentity& metadata() const { return m_metadata; }
    const std::vector<EcuDefArchiveEntry>& entries() const { return m_entries; }
    // Throws vorn::Exception "Invalid index" past the table.
    const EcuDefArchiveEntry& entry(std::size_t index) const;

    // The authentication check alone.
    bool checkEntry(std::size_t index, const std::string& password);
    // Writes the entry's plain data to out; false, with nothing written,
    // when the authentication code does not match.
    bool readEntry(std::size_t index, vorn::TStream& out, const std::string& password);

    // The identity of the archive at path; only the header is read.
    static EcuIdentity readArchiveIdentity(const vorn::String& path);

private:
    void readEntryHeader();
    vorn::TStream& m_stream;
    int m_version = 0;
    EcuIdentity m_metadata;
    std::vector<EcuDefArchiveEntry> m_entries;
};

class EcuDefArchiveWriter {
public:
    // The stream must be empty (vorn::Exception "EcuDef cannot be appended").
    // The program writes version 1; versions 2 and 3 exist for the readers'
    // tests.
    EcuDefArchiveWriter(vorn::TStream& stream, const EcuIdentity& identity, int version = 1);

    // Appends an entry whose plain data are the rest of source. The entry's
    // index, sizes, salt, vector, digest and code are filled in.
    void addEntry(EcuDefArchiveEntry& entry, vorn::TStream& source, const std::string& password);

    const std::vector<EcuDefArchiveEntry>& entries() const { return m_entries; }

private:
    bool m_readOnly = false;
    vorn::TStream& m_stream;
    EcuIdentity m_identity;
    int m_version = 1;
    std::vector<EcuDefArchiveEntry> m_entries;
};

// Writes a version 1 archive of source's remaining bytes (one xz entry of
// type 2, no password) to path. The file appears complete or not at all.
void writeDefinitionArchive(const vorn::String& path, const EcuIdentity& identity, vorn::TStream& source);

// Whether the file's extension names an archive: "ecudef", "wuxecudef",
// "zolecudef" or the configured archive extension, in any case.
bool isDefinitionArchivePath(const vorn::String& path);
// The configured archive extension without the dot; "ecudef" until set.
vorn::String definitionArchiveExtension();
void setDefinitionArchiveExtension(const vorn::String& extension);

}  // namespace vorncom
