#pragma once
// The versions of VYN definition files: the 64-byte header names one ("VORN
// INI File V3.21"), compared on its first 19 characters, and the version
// index picks the body layout. Also the exceptions a definition read ends
// with when the file is of no version it can read.

#include "framework/core/Archive.h"
#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>

namespace vorncom {

enum : int {
    kVynHeaderSize = 64,
    kVynVersionTreeStore = -2,  // a "CORVANE" store file
    kVynVersionUnknown = -1,
    kVynVersionNoText = 15,     // V3.14: never written, never detected
    kVynVersionNewest = 35,     // V3.34
    kVynVersion400 = 65536,     // named, never detected
};

// The header text of a version index ("VORN INI File V3.15" for 16); empty
// for 15 and for indexes that name no version.
vorn::String vynVersionText(int index);
// The index of a header: -2 for a header starting with "CORVANE", -1 for
// one that names no readable version (also V3.14 and V4.00).
int detectVynVersion(const uint8_t* header, std::size_t size);
// Whether a version has a body reader, and a body writer.
bool isVynVersionReadable(int index);
bool isVynVersionWritable(int index);
// The header as a message shows it: cut at its first zero byte, characters
// that are not printable as spaces, trimmed.
vorn::String vynHeaderDisplayText(const uint8_t* header, std::size_t size);

class VynArchiveVersionNotSupportedException : public vorn::ArchiveException {
public:
    // "VYN file version not supported (%1)" (translated).
    explicit VynArchiveVersionNotSupportedException(const vorn::String& version);
};

class VynArchiveCorvaneNotSupportedException : public vorn::ArchiveException {
public:
    VynArchiveCorvaneNotSupportedException();
};

class VynArchiveSignatureException : public vorn::ArchiveException {
public:
    VynArchiveSignatureException();
};

}  // namespace vorncom
