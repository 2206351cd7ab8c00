#pragma once
// Reading and writing a whole VYN definition: the header, the signature and
// the body of the current versions (V3.15 to V3.34), one routine per record
// in both directions. What the file holds that the loaded definition has no
// place for travels in a VynFileData beside it and is written back unchanged.

#include "ecu/definition/files/VynArchive.h"
#include "ecu/protocol/ConnectionProtocol.h"
#include "framework/core/String.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vorncom {

class Vyn;

// One connection protocol of a definition: a named port kind with its own
// protocol selection.
struct VynConnection {
    vorn::String name;
    uint32_t number = 0;
    std::vector<vorn::String> texts;
    ConnectionProtocol protocol = ConnectionProtocol::fromCode(-1);
};

struct VynFileData {
    // Two lists of byte-string pairs kept as read.
    std::vector<std::pair<std::string, std::string>> entries[2];
    uint64_t keptValues[2] = {0, 0};
    vorn::String keptText;
    uint64_t loggingSize = 0;
    std::vector<VynConnection> connections;
    // The default protocol selection (index 0: its write length also
    // travels as a byte in every version).
    ConnectionProtocol protocol = ConnectionProtocol::fromCode(-1);
    vorn::String protocolText;
    vorn::String unitsText;
    // The target index of each log map (-1 none), kept as read.
    std::vector<int32_t> logMapTargets;
};

// The selection record: uint32 protocol index (-1 none), then read and write
// lengths. Reading replaces the whole record by the protocol's defaults
// first, so an unknown index throws InvalidProtocolException.
void serializeProtocolSelection(VynArchive& archive, ConnectionProtocol& selection);

// The header, signature check and body into an empty definition; then the
// definition's post-load fix-ups. Throws the definition-file exceptions for
// versions it cannot read and vorn::ArchiveException (or its read-fail
// kind) for damaged files. In identify-only mode only the definition's
// name, version and identity are filled: the identity stored in the file
// when one for that name and version is found in it, else the identity of
// the name and version.
void readVyn(std::span<const uint8_t> bytes, Vyn& vyn, VynFileData& data, uint32_t mode = VynArchive::kRead,
             const std::vector<uint8_t>& key = {});
// The signed file of a definition at a version; warnings of fields the
// version cannot hold go to warnings when given.
std::vector<uint8_t> writeVyn(Vyn& vyn, const VynFileData& data, int version = kVynVersionNewest,
                              std::vector<vorn::String>* warnings = nullptr, const std::vector<uint8_t>& key = {});

// The same over a file, mapped read-only while it is read. Throws
// vorn::ArchiveInvalidFileException when the file does not open.
// shownAs names the file for the definition's notes when path is a copy of
// it (an archive's extracted entry, say); empty: path itself.
void readVynFile(const vorn::String& path, Vyn& vyn, VynFileData& data, uint32_t mode = VynArchive::kRead,
                 const vorn::String& shownAs = vorn::String());
// Writes the signed file beside the target first and then puts it in the
// target's place, so a failed write leaves an existing file as it was.
// Throws vorn::ArchiveWriteFailException when it cannot.
void writeVynFile(const vorn::String& path, Vyn& vyn, const VynFileData& data, int version = kVynVersionNewest,
                  std::vector<vorn::String>* warnings = nullptr);

// The enciphered copy of a definition that conversion templates keep: the
// signed file of the version, zero-padded to whole blocks and enciphered
// with Blowfish under the key text (the setting "definitions/vyn_copy_key"
// when none is given). False when any step fails.
inline constexpr const wchar_t* kVynCopyKeySetting = L"definitions/vyn_copy_key";
vorn::String vynCopyKey();
bool encipherVyn(Vyn& vyn, const VynFileData& data, std::vector<uint8_t>& out, int version = kVynVersionNewest,
                 const vorn::String& key = vorn::String());
// Reads such a copy into an empty definition; false when it does not
// decipher to a definition file that reads.
bool decipherVyn(const std::vector<uint8_t>& bytes, Vyn& vyn, VynFileData& data,
                 const vorn::String& key = vorn::String());

// The body in both directions (archive positioned after the header).
void serializeVynBody(VynArchive& archive, Vyn& vyn, VynFileData& data);

}  // namespace vorncom
