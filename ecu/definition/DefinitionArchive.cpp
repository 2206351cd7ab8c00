#include "ecu/definition/DefinitionArchive.h"

#include "ecu/definition/FileHash.h"
#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/FsPath.h"
#include "framework/core/FromString.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/Stream.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/platform/FileSystem.h"
#include "framework/services/crypto/Aes.h"
#include "framework/services/crypto/Digests.h"
#include "framework/services/crypto/Sha1.h"
#include "framework/services/json/JsonxParser.h"
#include "framework/services/streams/StreamSlice.h"
#include "framework/services/streams/Xz.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace vorncom {

class EcuDefHash_None : public EcuDefHash {
public:
    std::size_t size() const override { return 0; }
    std::vector<uint8_t> compute(vorn::TStream&, uint32_t) const override { return {}; }
};
class EcuDefHash_SHA1 : public EcuDefHash {
public:
    std::size_t size() const override { return 20; }
    std::vector<uint8_t> compute(vorn::TStream& stream, uint32_t n) const override {
        const auto digest = streamHashSha1(stream, n);
        return {digest.begin(), digest.end()};
    }
};
class EcuDefHash_SHA256 : public EcuDefHash {
public:
    std::size_t size() const override { return 32; }
    std::vector<uint8_t> compute(vorn::TStream& stream, uint32_t n) const override {
        const auto digest = streamHashSha256(stream, n);
        return {digest.begin(), digest.end()};
    }
};
class EcuDefHMAC_None : public EcuDefHMAC {
public:
    std::size_t size() const override { return 0; }
    std::vector<uint8_t> compute(vorn::TStream&, uint32_t, const std::string&) const override { return {}; }
};
class EcuDefHMAC_SHA256 : public EcuDefHMAC {
public:
    std::size_t size() const override { return vorn::kSha256Size; }
    // RFC 2104 over a stream in 8192-byte chunks.
    std::vector<uint8_t> compute(vorn::TStream& stream, uint32_t n, const std::string& password) const override {
        uint8_t block[64] = {};
        if (password.size() > 64)
            vorn::sha256(password.data(), password.size(), block);
        else
            std::memcpy(block, password.data(), password.size());
        uint8_t pad[64];
        vorn::Sha256Context inner{};
        vorn::sha256Init(inner);
        for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x36;
        vorn::sha256Update(inner, pad, 64);
        std::vector<uint8_t> buffer(8192);
        while (n > 0) {
            const uint32_t chunk = std::min<uint32_t>(n, 8192);
            stream.read(buffer.data(), chunk);
            vorn::sha256Update(inner, buffer.data(), chunk);
            n -= chunk;
        }
        uint8_t innerDigest[vorn::kSha256Size];
        vorn::sha256Final(inner, innerDigest);
        vorn::Sha256Context outer{};
        vorn::sha256Init(outer);
        for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x5C;
        vorn::sha256Update(outer, pad, 64);
        vorn::sha256Update(outer, innerDigest, sizeof innerDigest);
        std::vector<uint8_t> code(vorn::kSha256Size);
        vorn::sha256Final(outer, code.data());
        return code;
    }
};

const EcuDefHash* EcuDefHash::byId(int id) {
    static const EcuDefHash_None none;
    static const EcuDefHash_SHA1 sha1;
    static const EcuDefHash_SHA256 sha256;
    switch (id) {
    case 0: return &none;
    case 1: return &sha1;
    case 2: return &sha256;
    default: return nullptr;
    }
}

const EcuDefHMAC* EcuDefHMAC::byId(int id) {
    static const EcuDefHMAC_None none;
    static const EcuDefHMAC_SHA256 sha256;
    switch (id) {
    case 0: return &none;
    case 1: return &sha256;
    default: return nullptr;
    }
}

namespace {

constexpr std::array<const char*, 3> kMagic = {"EcuArc01", "ECUdef02", "ECUdef03"};
constexpr uint32_t kChunk = 2048;

vorn::ArchiveException invalidFile() { return vorn::ArchiveException(vorn::tr("Invalid ECU definition file")); }

std::vector<uint8_t> readBytes16(vorn::TStream& stream) {
    const uint16_t length = stream.readU16();
    std::vector<uint8_t> bytes(length);
    if (length) stream.read(bytes.data(), length);
    return bytes;
}

void writeBytes16(vorn::TStream& stream, const void* bytes, std::size_t length) {
    if (length > 0xFFFF) throw std::domain_error("size larger than a 16bit value.");
    stream.writeU16(static_cast<uint16_t>(length));
    if (length) stream.write(bytes, static_cast<uint32_t>(length));
}

// Key and vector: the password digest of salt + password, and the stored
// vector, each zero-padded or cut to its length.
struct CipherKey {
    std::array<uint8_t, 32> key{};
    std::array<uint8_t, 16> iv{};
};

CipherKey cipherKey(const EcuDefArchiveEntry& entry, const std::string& password) {
    if (password.empty()) throw vorn::Exception(vorn::String("Invalid password"));
    std::vector<uint8_t> input(entry.salt);
    input.insert(input.end(), password.begin(), password.end());
    CipherKey result;
    if (entry.passwordHash == 1) {
        vorn::sha1(input.data(), input.size(), result.key.data());
    } else if (entry.passwordHash == 2) {
        vorn::sha256(input.data(), input.size(), result.key.data());
    } else {
        throw vorn::String(vorn::tr("Invalid password hash algorithm"));
    }
    if (entry.encryption != 1) throw vorn::Exception(vorn::String("Encryption algorithm not supported"));
    std::copy_n(entry.iv.begin(), std::min<std::size_t>(entry.iv.size(), 16), result.iv.begin());
    return result;
}

uint32_t archiveRest(vorn::TStream& stream) {
    const uint64_t size = stream.size();
    const uint64_t position = stream.position();
    return vorn::narrow_cast<uint32_t>(size > position ? size - position : 0);
}

}  // namespace

EcuDefArchiveReader::EcuDefArchiveReader(vorn::TStream& stream, bool readEntries) : m_stream(stream) {
    m_stream.seek(0, vorn::TStream::FromStart);
    char magic[8] = {};
    if (m_stream.size() >= 8) m_stream.read(magic, 8);
    for (std::size_t i = 0; i < kMagic.size(); ++i)
        if (std::memcmp(magic, kMagic[i], 8) == 0) m_version = static_cast<int>(i) + 1;
    if (m_version == 0) throw vorn::ArchiveException(vorn::tr("ECU defintition file: unrecognised version"));
    if (m_stream.size() < 12) throw invalidFile();
    const uint32_t n = m_stream.readU32();
    // The whole file, not what is left of it, as the format has always checked.
    if (m_stream.size() < n || m_stream.size() - m_stream.position() < n) throw invalidFile();
    std::string json;
    m_stream.readString(json, n);
    if (!json.empty()) m_metadata.parseJson(json);
    if (!readEntries) return;

    m_entries.clear();
    if (m_version == 1) {
        EcuDefArchiveEntry entry;
        entry.entryStart = static_cast<uint32_t>(m_stream.position());
        entry.type = 2;
        entry.compression = 1;
        entry.contentDigestAlgorithm = 0;
        entry.payloadStart = m_stream.position();
        entry.size = vorn::narrow_cast<uint32_t>(m_stream.size() - entry.payloadStart);
        m_entries.push_back(std::move(entry));
        return;
    }
    while (m_stream.position() < m_stream.size()) readEntryHeader();
}

void EcuDefArchiveReader::readEntryHeader() {
    if (m_version == 0) throw vorn::InternalException("unexpected");
    if (m_version < 2) throw vorn::InternalException(vorn::tr("Can't read entries from this file version"));
    EcuDefArchiveEntry entry;
    entry.entryStart = vorn::narrow_cast<uint32_t>(m_stream.position());
    entry.index = static_cast<uint32_t>(m_entries.size());
    entry.size = m_stream.readU32();
    entry.type = m_stream.readU16();
    entry.compression = m_stream.readU16();
    entry.encryption = m_stream.readU16();
    entry.passwordHash = m_stream.readU16();
    entry.authentication = m_stream.readU16();
    entry.contentDigestAlgorithm = m_version >= 3 ? m_stream.readU16() : 0;
    const auto name = readBytes16(m_stream);
    entry.name.assign(name.begin(), name.end());
    entry.salt = readBytes16(m_stream);
    entry.iv = readBytes16(m_stream);
    if (m_version >= 3) entry.contentDigest = readBytes16(m_stream);
    const uint32_t metadataLength = m_stream.readU32();
    if (metadataLength > m_stream.size() - m_stream.position()) throw invalidFile();
    std::string json;
    m_stream.readString(json, metadataLength);
    if (!json.empty()) {
        vorn::JsonDocument document;
        if (document.parse(json).code == 0) entry.metadata = std::move(document.members);
    }
    entry.payloadStart = m_stream.position();
    // An entry reaching past the end of the file is a damaged archive.
    if (entry.size > m_stream.size() - entry.payloadStart) throw invalidFile();
    const EcuDefHMAC* mac = EcuDefHMAC::byId(entry.authentication);
    const std::size_t t = mac ? mac->size() : 0;
    if (t > entry.size) throw invalidFile();
    if (t > 0) {
        entry.authenticationCode.resize(t);
        m_stream.seek(static_cast<int64_t>(entry.payloadStart + entry.size - t), vorn::TStream::FromStart);
        m_stream.read(entry.authenticationCode.data(), static_cast<uint32_t>(t));
    }
    m_stream.seek(static_cast<int64_t>(entry.payloadStart + entry.size), vorn::TStream::FromStart);
    m_entries.push_back(std::move(entry));
}

const EcuDefArchiveEntry& EcuDefArchiveReader::entry(std::size_t index) const {
    if (index >= m_entries.size()) throw vorn::Exception(vorn::tr("Invalid index"));
    return m_entries[index];
}

bool EcuDefArchiveReader::checkEntry(std::size_t index, const std::string& password) {
    const EcuDefArchiveEntry& e = entry(index);
    const EcuDefHMAC* mac = EcuDefHMAC::byId(e.authentication);
    if (!mac) return e.authenticationCode.empty();
    const uint32_t t = static_cast<uint32_t>(mac->size());
    m_stream.seek(static_cast<int64_t>(e.payloadStart), vorn::TStream::FromStart);
    return mac->compute(m_stream, e.size - t, password) == e.authenticationCode;
}

bool EcuDefArchiveReader::readEntry(std::size_t index, vorn::TStream& out, const std::string& password) {
    // Without a password an enciphered entry cannot be read at all, which is
    // not the same as a wrong one.
    if (entry(index).encryption != 0 && password.empty()) throw vorn::Exception(vorn::String("Invalid password"));
    if (!checkEntry(index, password)) return false;
    const EcuDefArchiveEntry& e = entry(index);
    const EcuDefHMAC* mac = EcuDefHMAC::byId(e.authentication);
    const uint64_t dataEnd = e.payloadStart + e.size - (mac ? mac->size() : 0);
    m_stream.seek(static_cast<int64_t>(e.payloadStart), vorn::TStream::FromStart);
    vorn::TStreamSlice payload(m_stream, e.payloadStart, dataEnd);

    vorn::TDynamicMemStream plain;
    vorn::TStream* source = &payload;
    if (e.encryption != 0) {
        const CipherKey key = cipherKey(e, password);
        vorn::Aes::Context context{};
        vorn::Aes::setKey(context, key.key.data(), key.iv.data(), vorn::Aes::Key256);
        vorn::Aes::prepareDecrypt(context);
        uint8_t block[kChunk];
        payload.read(block, 16);
        vorn::Aes::decryptCbc(context, block, block, 16);
        uint32_t remaining = uint32_t(block[0]) | uint32_t(block[1]) << 8 | uint32_t(block[2]) << 16 |
                             uint32_t(block[3]) << 24;
        if (remaining > payload.size() - payload.position()) throw invalidFile();
        while (remaining > 0) {
            const uint32_t c = remaining < kChunk ? (remaining + 15) / 16 * 16 : kChunk;
            payload.read(block, c);
            vorn::Aes::decryptCbc(context, block, block, c);
            const uint32_t take = std::min(remaining, kChunk);
            plain.write(block, take);
            remaining -= take;
        }
        plain.seek(0, vorn::TStream::FromStart);
        source = &plain;
    }
    if (e.compression == 1) {
        vorn::xzDecompress(*source, out);
    } else if (e.compression == 0) {
        out.copyFrom(*source, archiveRest(*source));
    } else {
        throw vorn::Exception(vorn::String("Compression method not supported"));
    }
    return true;
}

EcuIdentity EcuDefArchiveReader::readArchiveIdentity(const vorn::String& path) {
    vorn::TFileStream file(vorn::toStdWString(path), vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share);
    EcuDefArchiveReader reader(file, false);
    return reader.metadata();
}

EcuDefArchiveWriter::EcuDefArchiveWriter(vorn::TStream& stream, const EcuIdentity& identity, int version)
    : m_stream(stream), m_identity(identity), m_version(version) {
    if (m_stream.size() != 0) throw vorn::Exception(vorn::String("EcuDef cannot be appended"));
    if (m_version == 0) throw vorn::Exception(vorn::tr("Invalid file version"));
}

void EcuDefArchiveWriter::addEntry(EcuDefArchiveEntry& entry, vorn::TStream& source, const std::string& password) {
    if (m_readOnly) throw vorn::InternalException("not open for writing");
    if (m_version == 1 && !m_entries.empty())
        throw vorn::Exception(vorn::String("Only one entry allowed for version 1 archives"));
    if (entry.compression > 1) throw vorn::Exception(vorn::String("Compression method not supported"));
    if (entry.encryption != 0 && entry.authentication == 0)
        throw vorn::Exception(vorn::String("HMAC algorithm not specified"));
    if (m_version >= 2 && entry.type == 0)
        throw vorn::InternalException("EcuDef: Can't write invalid type to archive");

    if (!password.empty()) {
        entry.salt.resize(16);
        vorn::randomBytes(entry.salt);
    }
    if (entry.encryption != 0) {
        entry.iv.resize(16);
        vorn::randomBytes(entry.iv);
    }
    const uint64_t sourceStart = source.position();
    const EcuDefHash* digest = EcuDefHash::byId(entry.contentDigestAlgorithm);
    entry.contentDigest = digest ? digest->compute(source, archiveRest(source)) : std::vector<uint8_t>();
    source.seek(static_cast<int64_t>(sourceStart), vorn::TStream::FromStart);

    if (m_entries.empty()) {
        if (m_version < 1 || m_version > static_cast<int>(kMagic.size()))
            throw vorn::InternalException("Invalid ecudef version id");
        const std::string json = m_identity.toJson();
        m_stream.write(kMagic[m_version - 1], 8);
        m_stream.writeU32(static_cast<uint32_t>(json.size()));
        if (!json.empty()) m_stream.write(json.data(), static_cast<uint32_t>(json.size()));
    } else {
        const EcuDefArchiveEntry& last = m_entries.back();
        m_stream.seek(static_cast<int64_t>(last.payloadStart + last.size), vorn::TStream::FromStart);
    }
    entry.index = static_cast<uint32_t>(m_entries.size());
    entry.entryStart = vorn::narrow_cast<uint32_t>(m_stream.position());
    if (m_version >= 2) {
        m_stream.writeU32(0);
        m_stream.writeU16(entry.type);
        m_stream.writeU16(entry.compression);
        m_stream.writeU16(entry.encryption);
        m_stream.writeU16(entry.passwordHash);
        m_stream.writeU16(entry.authentication);
        if (m_version >= 3) m_stream.writeU16(entry.contentDigestAlgorithm);
        writeBytes16(m_stream, entry.name.data(), entry.name.size());
        writeBytes16(m_stream, entry.salt.data(), entry.salt.size());
        writeBytes16(m_stream, entry.iv.data(), entry.iv.size());
        if (m_version >= 3) writeBytes16(m_stream, entry.contentDigest.data(), entry.contentDigest.size());
        const std::string json = entry.metadata.empty() ? std::string() : vorn::toJsonString(entry.metadata);
        m_stream.writeU32(static_cast<uint32_t>(json.size()));
        if (!json.empty()) m_stream.write(json.data(), static_cast<uint32_t>(json.size()));
    }
    entry.payloadStart = m_stream.position();

    vorn::TDynamicMemStream packed;
    vorn::TStream& target = entry.encryption != 0 ? static_cast<vorn::TStream&>(packed) : m_stream;
    if (entry.compression == 1)
        vorn::xzCompress(source, target, 3);
    else
        target.copyFrom(source, archiveRest(source));

    entry.authenticationCode.clear();
    if (entry.encryption != 0) {
        const CipherKey key = cipherKey(entry, password);
        vorn::Aes::Context context{};
        vorn::Aes::setKey(context, key.key.data(), key.iv.data(), vorn::Aes::Key256);
        const uint32_t length = static_cast<uint32_t>(packed.size());
        uint8_t block[kChunk] = {};
        block[0] = static_cast<uint8_t>(length);
        block[1] = static_cast<uint8_t>(length >> 8);
        block[2] = static_cast<uint8_t>(length >> 16);
        block[3] = static_cast<uint8_t>(length >> 24);
        vorn::Aes::encryptCbc(context, block, block, 16);
        m_stream.write(block, 16);
        packed.seek(0, vorn::TStream::FromStart);
        for (uint32_t remaining = length; remaining > 0;) {
            const uint32_t take = std::min(remaining, kChunk);
            const uint32_t padded = (take + 15) / 16 * 16;
            std::memset(block, 0, sizeof block);
            packed.read(block, take);
            vorn::Aes::encryptCbc(context, block, block, padded);
            m_stream.write(block, padded);
            remaining -= take;
        }
    }
    // The reader takes the last bytes of every authenticated entry as its
    // code, so an authenticated plain entry carries one too.
    if (const EcuDefHMAC* mac = EcuDefHMAC::byId(entry.authentication); mac && mac->size() > 0) {
        const uint64_t dataEnd = m_stream.position();
        m_stream.seek(static_cast<int64_t>(entry.payloadStart), vorn::TStream::FromStart);
        entry.authenticationCode =
            mac->compute(m_stream, static_cast<uint32_t>(dataEnd - entry.payloadStart), password);
        m_stream.seek(static_cast<int64_t>(dataEnd), vorn::TStream::FromStart);
        m_stream.write(entry.authenticationCode.data(), static_cast<uint32_t>(entry.authenticationCode.size()));
    }
    const uint64_t end = m_stream.position();
    entry.size = vorn::narrow_cast<uint32_t>(end - entry.payloadStart);
    if (m_version >= 2) {
        m_stream.seek(entry.entryStart, vorn::TStream::FromStart);
        m_stream.writeU32(entry.size);
        m_stream.seek(static_cast<int64_t>(end), vorn::TStream::FromStart);
    }
    m_entries.push_back(entry);
}

void writeDefinitionArchive(const vorn::String& path, const EcuIdentity& identity, vorn::TStream& source) {
    const std::filesystem::path target = vorn::toFsPath(path);
    const std::string folder = target.parent_path().string();
    const std::string temporary = vorn::platform::createTempFile(folder.empty() ? "." : folder, "tmp");
    if (temporary.empty())
        throw vorn::EWriteError(
            vorn::String(vorn::tr("Could not create a temporary file in '%0'").arg(vorn::fromNativePath(folder))), 5);
    try {
        {
            vorn::TFileStream file(vorn::toStdWString(vorn::fromNativePath(temporary)),
                                   vorn::StreamOpenMode::Create | vorn::StreamOpenMode::Read);
            EcuDefArchiveWriter writer(file, identity);
            EcuDefArchiveEntry entry;
            entry.type = 2;
            writer.addEntry(entry, source, std::string());
            file.flush();
        }
        const uint32_t error = vorn::platform::moveFile(temporary, target.string(), vorn::platform::MoveOptions{});
        if (error != 0)
            throw vorn::EWriteError(vorn::String(vorn::tr("Could not write '%0'").arg(path)), static_cast<int32_t>(error));
    } catch (...) {  // rethrown once the temporary file is gone
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

namespace {
std::mutex g_extensionMutex;
vorn::String g_extension("ecudef");
}  // namespace

vorn::String definitionArchiveExtension() {
    std::lock_guard lock(g_extensionMutex);
    return g_extension;
}

void setDefinitionArchiveExtension(const vorn::String& extension) {
    std::lock_guard lock(g_extensionMutex);
    g_extension = extension;
}

bool isDefinitionArchivePath(const vorn::String& path) {
    std::string ext = vorn::toFsPath(path).extension().string();
    if (ext.empty()) return false;
    ext.erase(0, 1);
    std::string configured = vorn::toUtf8(definitionArchiveExtension());
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    ext = lower(ext);
    return ext == "ecudef" || ext == "wuxecudef" || ext == "zolecudef" || ext == lower(configured);
}

}  // namespace vorncom
