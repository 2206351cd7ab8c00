#include "app/base/install/DefinitionArchives.h"

#include "app/base/core/TemporaryFiles.h"
#include "app/base/install/EntryNames.h"
#include "ecu/definition/DefinitionArchive.h"
#include "ecu/definition/FileHash.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/extension/EcuDefExtension.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/FolderScan.h"
#include "framework/core/FsPath.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/platform/EffectiveUser.h"
#include "framework/platform/FileSystem.h"
#include "framework/services/crypto/Digests.h"
#include "framework/services/streams/WholeFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qvcore {

namespace fs = std::filesystem;

namespace {

fs::path nativePath(const vorn::String& path) { return vorn::toFsPath(path); }
vorn::String pathText(const fs::path& path) { return vorn::fromFsPath(path); }

std::string lowerHex(const uint8_t* bytes, std::size_t size) {
    std::string hex = vorncom::digestHex(bytes, size);
    for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

bool isHexText(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

bool equalNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A cache folder only this user may enter: made 0700, and refused when it is
// a link or another user's (the cache may lie in a shared temporary folder).
void makePrivateFolder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    vorn::platform::FileStatus info;
    if (!vorn::platform::linkStatus(folder.string(), info) || !info.directory || info.symbolicLink ||
        info.owner != vorn::platform::effectiveUserId())
        throw vorn::Exception(vorn::String(vorn::tr("The extraction cache folder %0 is not private to this user")
                                               .arg(pathText(folder))));
    if ((info.mode & 0777) != 0700) vorn::platform::setMode(folder.string(), 0700);
}

// The digest the cached copy must have, and the algorithm that checks it
// (0: none, always extract anew).
struct ExpectedDigest {
    std::string text;
    int algorithm = 0;  // 1 SHA-1, 2 SHA-256, as the archive's entry table numbers them
};

ExpectedDigest expectedDigest(vorncom::EcuDefArchiveReader& archive, vorn::TStream& stream, std::size_t index) {
    const vorncom::EcuDefArchiveEntry& entry = archive.entry(index);
    if (!entry.contentDigest.empty())
        return {vorncom::digestHex(entry.contentDigest.data(), entry.contentDigest.size()), entry.contentDigestAlgorithm};
    if (entry.type == kEntryDefinition && index == 0) {
        // The identity is outside input and names a folder: only a digest text will do.
        const std::string sha1 = archive.metadata().text("FileSha1").value_or(std::string());
        if (isHexText(sha1)) return {sha1, 1};
    }
    stream.seek(static_cast<int64_t>(entry.payloadStart), vorn::TStream::FromStart);
    const auto digest = vorncom::streamHashSha256(stream, entry.size);
    return {lowerHex(digest.data(), digest.size()), 0};
}

bool cachedCopyMatches(const fs::path& file, const ExpectedDigest& expected) {
    if (expected.algorithm == 1) {
        const auto digest = vorncom::fileHashSha1(pathText(file));
        return equalNoCase(vorncom::digestHex(digest), expected.text);
    }
    if (expected.algorithm == 2) {
        const auto digest = vorncom::fileHashSha256(pathText(file));
        return equalNoCase(vorncom::digestHex(digest), expected.text);
    }
    return false;
}

// The password of the list that opens the entry; false when none does.
bool openingPassword(vorncom::EcuDefArchiveReader& archive, std::size_t index, const std::vector<std::string>& passwords,
                     std::string& out) {
    static const std::vector<std::string> none{std::string()};
    const bool enciphered = archive.entry(index).encryption != 0;
    for (const std::string& password : passwords.empty() ? none : passwords) {
        if (enciphered && password.empty()) continue;
        if (archive.checkEntry(index, password)) {
            out = password;
            return true;
        }
    }
    return false;
}

std::string sha256Hex(const std::string& text) {
    uint8_t digest[vorn::kSha256Size];
    vorn::sha256(text.data(), text.size(), digest);
    return lowerHex(digest, sizeof digest);
}

std::shared_ptr<vorncom::ExtensionFileSource> extensionFrom(const vorn::String& path, std::string text) {
    auto source = vorncom::ExtensionFileSource::create(path, std::move(text));
    source->digest = sha256Hex(vorn::toUtf8(path));
    source->path = path;
    return source;
}

}  // namespace

uint16_t archiveDefinitionKind(const vorncom::EcuIdentity& identity) {
    if (identity.isVynDefinition()) return kDefinitionVyn;
    if (identity.isA2l()) return kDefinitionA2l;
    return 0;
}

vorn::String extractionCacheRoot(const vorn::String& cacheFolder) {
    if (!cacheFolder.isEmpty()) return cacheFolder;
    const vorn::String temporary = temporaryFolder();
    if (!temporary.isEmpty()) return temporary;
    std::error_code error;
    return pathText(fs::temp_directory_path(error));
}

ExtractedEntry extractArchiveEntry(const vorn::String& cacheFolder, const std::vector<std::string>& passwords,
                                   vorncom::EcuDefArchiveReader& archive, vorn::TStream& stream, std::size_t index) {
    ExtractedEntry result;
    const vorncom::EcuDefArchiveEntry& entry = archive.entry(index);
    result.type = entry.type;
    result.kind = entry.type == kEntryDefinition ? archiveDefinitionKind(archive.metadata()) : 0;
    std::string password;
    if (!openingPassword(archive, index, passwords, password)) return result;

    if (!entry.iv.empty()) {
        // Enciphered: the plain bytes stay in memory.
        vorn::TDynamicMemStream memory;
        if (!archive.readEntry(index, memory, password)) return result;
        result.data = std::make_shared<const std::vector<uint8_t>>(memory.data(), memory.data() + memory.size());
        result.path = vorn::fromUtf8(std::vector<char>(entry.name.begin(), entry.name.end()));
        return result;
    }

    const ExpectedDigest expected = expectedDigest(archive, stream, index);
    const fs::path root = nativePath(extractionCacheRoot(cacheFolder));
    const fs::path folder = root / expected.text;
    vorn::String name = vorn::fromUtf8(std::vector<char>(entry.name.begin(), entry.name.end()));
    if (name.isEmpty()) name = vorn::String("e") + vorn::String::number(static_cast<unsigned>(index));
    fs::path target = nativePath(entryPathBelow(pathText(folder), name));
    if (entry.type == kEntryDefinition && !target.has_extension()) {
        if (result.kind == kDefinitionVyn) target += ".vyn";
        else if (result.kind == kDefinitionA2l) target += ".a2l";
    }
    std::error_code error;
    // A root that cannot be examined is refused by the privacy check.
    if (!fs::exists(root, error)) makePrivateFolder(root);
    makePrivateFolder(folder);
    // Sub-folders of the entry's own name are private as well.
    for (fs::path step = target.parent_path(); step != folder && step.has_relative_path(); step = step.parent_path())
        makePrivateFolder(step);

    if (fs::exists(target, error)) {
        if (expected.algorithm != 0 && cachedCopyMatches(target, expected)) {
            result.path = pathText(target);
            return result;
        }
        fs::remove(target, error);
    }
    // Written beside the target and moved into place, so that a reader never
    // takes a half-written copy for a cached one.
    const std::string temporary = vorn::platform::createTempFile(target.parent_path().string(), "part");
    if (temporary.empty()) return result;
    vorn::platform::setMode(temporary, 0600);
    bool read = false;
    {
        vorn::TFileStream out(vorn::toStdWString(vorn::fromNativePath(temporary)), vorn::StreamOpenMode::Create);
        read = archive.readEntry(index, out, password);
        out.close();
    }
    if (!read || vorn::platform::moveFile(temporary, target.string(), vorn::platform::MoveOptions{}) != 0) {
        fs::remove(temporary, error);
        return result;
    }
    result.path = pathText(target);
    return result;
}

ExtractedEntry readArchiveDefinition(const vorn::String& cacheFolder, const vorn::String& archivePath,
                                     const std::vector<std::string>& passwords) {
    vorn::TFileStream file(vorn::toStdWString(archivePath), vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share);
    vorncom::EcuDefArchiveReader archive(file, true);
    const uint16_t kind = archiveDefinitionKind(archive.metadata());
    if (kind == kDefinitionA2l) return {};
    for (std::size_t index = 0; index < archive.entries().size(); ++index) {
        if (archive.entry(index).type != kEntryDefinition) continue;
        std::string password;
        if (!openingPassword(archive, index, passwords, password)) continue;
        return extractArchiveEntry(cacheFolder, {password}, archive, file, index);
    }
    return {};
}

std::size_t loadArchiveExtensions(ExtensionList& out, const vorn::String& cacheFolder,
                                  const std::vector<std::string>& passwords, const vorn::String& archivePath) {
    vorn::TFileStream file(vorn::toStdWString(archivePath), vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share);
    vorncom::EcuDefArchiveReader archive(file, true);
    ExtensionList found;
    for (std::size_t index = 0; index < archive.entries().size(); ++index) {
        if (archive.entry(index).type != kEntryExtension) continue;
        const ExtractedEntry entry = extractArchiveEntry(cacheFolder, passwords, archive, file, index);
        if (entry.empty()) continue;
        std::string text;
        if (entry.data) {
            text.assign(entry.data->begin(), entry.data->end());
        } else {
            std::vector<uint8_t> bytes;
            if (!vorn::readWholeFile(entry.path, bytes)) continue;
            text.assign(bytes.begin(), bytes.end());
        }
        found.push_back(extensionFrom(entry.path, std::move(text)));
    }
    out.insert(out.end(), found.begin(), found.end());
    return found.size();
}

namespace {

// The first "<base>.*edx" file in folder; a base with separators names a
// place below the folder and must stay inside it.
vorn::String findExtensionFile(const vorn::String& folder, const vorn::String& base) {
    vorn::String relative;
    try {
        relative = normalisedEntryName(base);
    } catch (const UnsafeEntryName&) {
        return vorn::String();
    }
    if (relative.isEmpty()) return vorn::String();
    const fs::path place = nativePath(folder) / nativePath(relative);
    vorn::StringList files;
    vorn::scanFolder(files, pathText(place.parent_path()), pathText(place.filename()) + ".*edx");
    return files.empty() ? vorn::String() : vorn::String(files.front());
}

}  // namespace

bool loadExtensionFiles(ExtensionList& out, const vorncom::Vyn& definition, const vorn::String& userFolder,
                        const vorn::String& sharedFolder) {
    if (!out.empty()) return false;
    std::error_code error;
    fs::create_directories(nativePath(userFolder), error);
    std::vector<vorn::String> bases;
    const vorn::String display = definition.identity().displayName();
    if (display.Find('/') != wxNOT_FOUND || display.Find('\\') != wxNOT_FOUND) bases.push_back(display);
    bases.push_back(definition.name().trimmed());
    for (const vorn::String& base : bases) {
        for (const vorn::String& folder : {userFolder, sharedFolder}) {
            if (folder.isEmpty()) continue;
            const vorn::String file = findExtensionFile(folder, base);
            if (file.isEmpty()) continue;
            std::vector<uint8_t> bytes;
            if (!vorn::readWholeFile(file, bytes) || bytes.empty()) return false;
            out.push_back(extensionFrom(file, std::string(bytes.begin(), bytes.end())));
            return true;
        }
    }
    return false;
}

bool loadExtensionFiles(ExtensionList& out, const vorncom::Vyn& definition) {
    const auto edx = [](int kind) {
        const vorn::String base = vorn::appFolder(kind, kind == 1);
        return base.isEmpty() ? vorn::String() : pathText(nativePath(base) / "edx");
    };
    return loadExtensionFiles(out, definition, edx(1), edx(3));
}

namespace {

struct KindText {
    unsigned kind;
    const char* name;
};
constexpr KindText kKinds[] = {{kDefinitionArchive, "Ecudef Files"}, {kDefinitionVyn, "VYN Files"}, {kDefinitionA2l, "A2L Files"}};

vorn::String kindPattern(unsigned kind) {
    if (kind == kDefinitionArchive) return vorn::String("*.") + vorncom::definitionArchiveExtension();
    return vorn::String(kind == kDefinitionVyn ? "*.vyn" : "*.a2l");
}

}  // namespace

vorn::String definitionFilePatterns(unsigned kinds) {
    vorn::String patterns;
    for (const KindText& kind : kKinds) {
        if (!(kinds & kind.kind)) continue;
        if (!patterns.isEmpty()) patterns += L";";
        patterns += kindPattern(kind.kind);
    }
    return patterns;
}

vorn::String definitionFileFilter(unsigned kinds) {
    const vorn::String patterns = definitionFilePatterns(kinds);
    vorn::String filter = vorn::String(vorn::tr("ECU Definition Files (%0)|%0").arg(patterns));
    int count = 0;
    for (const KindText& kind : kKinds) count += (kinds & kind.kind) ? 1 : 0;
    if (count <= 1) return filter;
    for (const KindText& kind : kKinds) {
        if (!(kinds & kind.kind)) continue;
        filter += L"|";
        filter += vorn::String(vorn::tr(kind.name) + vorn::String(" (%0)|%0")).arg(kindPattern(kind.kind));
    }
    return filter;
}

}  // namespace qvcore
