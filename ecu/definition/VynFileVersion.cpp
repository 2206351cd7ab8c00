/*
 * Maps between the text at the start of a definition file and a small version index, and tells
 * which indexes can be read or written. Detection builds the text of each candidate with the same
 * function that names a version, so the two directions agree. The three exceptions carry the
 * translated messages for an unsupported version, an old store file and a failed verification.
 */
#include "ecu/definition/VynFileVersion.h"

#include "framework/core/Translator.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace vorncom {

namespace {

// Length of every text versionText makes, without its terminator: "VORN INI File V" is 15
// characters and "3.21" adds 4.
constexpr std::size_t kCompared = 19;

std::string versionText(int index) {
    if (index == 0) return "VORN INI File V2.00";
    if (index == 1) return "VORN INI File V3.00";
    // 2 to 14 are V3.01 to V3.13; 16 to 35 are V3.15 to V3.34.
    int minor = -1;
    // The minor number trails the index by one: index 7 gives V3.06 and index 22 gives V3.21.
    // Index 15 is in neither range, so minor stays -1 and the text is empty.
    if (index >= 2 && index <= 14) minor = index - 1;
    if (index >= 16 && index <= kVynVersionNewest) minor = index - 1;
    if (index == kVynVersion400) return "VORN INI File V4.00";
    if (minor < 0) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "VORN INI File V3.%02d", minor);
    return text;
}

}  // namespace

vorn::String vynVersionText(int index) { return vorn::String(versionText(index).c_str()); }

int detectVynVersion(const uint8_t* header, std::size_t size) {
    if (!header) return kVynVersionUnknown;
    // Tested before the length check below, because seven bytes are enough to recognise this kind.
    if (size >= 7 && std::memcmp(header, "CORVANE", 7) == 0) return kVynVersionTreeStore;
    if (size < kCompared) return kVynVersionUnknown;
    for (int index = 0; index <= kVynVersionNewest; ++index) {
        // The text of this index is empty, and comparing 19 bytes would read past its end.
        if (index == kVynVersionNoText) continue;
        const std::string text = versionText(index);
        if (std::memcmp(header, text.data(), kCompared) == 0) return index;
    }
    return kVynVersionUnknown;
}

bool isVynVersionReadable(int index) {
    return index >= 0 && index <= kVynVersionNewest && index != kVynVersionNoText;
}

bool isVynVersionWritable(int index) {
    // The writable versions are V3.06, V3.09 to V3.13 and V3.15 to V3.34.
    return index == 7 || (index >= 10 && index <= 14) || (index >= 16 && index <= kVynVersionNewest);
}

vorn::String vynHeaderDisplayText(const uint8_t* header, std::size_t size) {
    std::string text;
    // A null header gives an empty text.
    for (std::size_t i = 0; header && i < size && header[i] != 0; ++i)
        text += header[i] >= 0x20 && header[i] < 0x7F ? char(header[i]) : ' ';
    return vorn::String(text.c_str()).trimmed();
}

VynArchiveVersionNotSupportedException::VynArchiveVersionNotSupportedException(const vorn::String& version)
    : vorn::ArchiveException(vorn::tr("VYN file version not supported (%1)").arg(version)) {}

VynArchiveCorvaneNotSupportedException::VynArchiveCorvaneNotSupportedException()
    : vorn::ArchiveException(vorn::tr("Corvane based *.VORN definition files are no longer supported.  If you do "
                                      "not have a VYN file, contact your supplier.")) {}

VynArchiveSignatureException::VynArchiveSignatureException()
    : vorn::ArchiveException(vorn::tr("VYN verification failed")) {}

}  // namespace vorncom
