#pragma once
// Definition archives as the loading of an ECU's definition uses them: the
// definition entry of an archive, entries extracted into a cache folder
// named by their content digest (so an archive opened again is not
// extracted again while the cached copy still matches), the EDX extensions
// held in an archive or lying in the program's "edx" folders, and the texts
// of the file-dialog filters for definition files.
//
// The cache is private to the user: its folders are made 0700 and its files
// 0600, and an entry name that is absolute or climbs out of its folder is
// refused (UnsafeEntryName) instead of being written elsewhere.

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
class TStream;
}

namespace vorncom {
class EcuDefArchiveReader;
class ExtensionFileSource;
class Vyn;
}  // namespace vorncom

namespace qvcore {

// Definition kinds, used as bits of a set.
enum DefinitionKind : unsigned { kDefinitionArchive = 1, kDefinitionVyn = 2, kDefinitionA2l = 4 };

// Archive entry types used here.
inline constexpr uint16_t kEntryDefinition = 2;
inline constexpr uint16_t kEntryExtension = 11;

struct ExtractedEntry {
    // The extracted file; for an entry read into memory, the entry's name.
    vorn::String path;
    std::shared_ptr<const std::vector<uint8_t>> data;
    uint16_t type = 0;
    uint16_t kind = 0;
    bool empty() const { return path.isEmpty() && !data; }
};

using ExtensionList = std::vector<std::shared_ptr<vorncom::ExtensionFileSource>>;

// 2 for a VYN definition (its "DefinitionType", else the identity's own
// test), 4 for an A2L-based one, else 0.
uint16_t archiveDefinitionKind(const vorncom::EcuIdentity& identity);

// The cache root: the given folder, else the program's temporary folder,
// else the system's.
vorn::String extractionCacheRoot(const vorn::String& cacheFolder);

// The first definition entry that one of the passwords opens, extracted;
// empty when there is none, it is A2L-based or it could not be read. An
// empty password list tries the empty password.
ExtractedEntry readArchiveDefinition(const vorn::String& cacheFolder, const vorn::String& archivePath,
                                     const std::vector<std::string>& passwords);

// One entry: an enciphered entry is read into memory only (its plain bytes
// never reach the disk); others go to <root>/<digest>/<name>, where a
// cached file whose digest still matches is used as it is. stream is the
// one the archive reads.
ExtractedEntry extractArchiveEntry(const vorn::String& cacheFolder, const std::vector<std::string>& passwords,
                                   vorncom::EcuDefArchiveReader& archive, vorn::TStream& stream, std::size_t index);

// The EDX extensions of the archive (entries of type 11 the passwords open),
// in entry order, appended to out; each is identified by the SHA-256 of its
// path. The number appended.
std::size_t loadArchiveExtensions(ExtensionList& out, const vorn::String& cacheFolder,
                                  const std::vector<std::string>& passwords, const vorn::String& archivePath);

// Without extensions in out yet: the first "<base>.*edx" file in the user's
// "edx" folder (created when missing), else in the shared one, appended.
// The base is the identity's display name when that names a file path that
// exists with such a file, else the definition's name, trimmed.
bool loadExtensionFiles(ExtensionList& out, const vorncom::Vyn& definition);
bool loadExtensionFiles(ExtensionList& out, const vorncom::Vyn& definition, const vorn::String& userFolder,
                        const vorn::String& sharedFolder);

// "*.ecudef;*.vyn;*.a2l" for the kinds of the set, in that order.
vorn::String definitionFilePatterns(unsigned kinds);
// "ECU Definition Files (%0)|%0", and with more than one kind a section per
// kind.
vorn::String definitionFileFilter(unsigned kinds);

}  // namespace qvcore
