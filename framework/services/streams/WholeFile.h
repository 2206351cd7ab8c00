#pragma once
// Small files (definitions, A2L text, firmware images) read whole into memory
// with one read, for readers that parse a file in place. A mapping of a file
// that another program rewrites in place (truncating it first, as `cp` does)
// faults on the pages that went and ends the process; a read only comes back
// short. The reads go through the platform's file calls, so that tests can
// make them fail.

#include "framework/core/String.h"
#include "framework/platform/File.h"

#include <cstdint>
#include <vector>

namespace vorn {

// Reads the open file from its start up to the size it has now, keeping only
// the bytes that arrived: fewer when the file shrank meanwhile, and a file
// that grew is read to the size it had. False, with the system's code as the
// thread's last error, when the size cannot be taken, the read fails or the
// bytes do not fit in memory; bytes is then empty.
bool readWholeFile(platform::NativeFile file, std::vector<uint8_t>& bytes);

// Opens path for reading as a TFileStream with Read | Share does (throwing
// its WinApiException "Failed to open file '%0'" when it cannot) and reads it
// whole as above.
bool readWholeFile(const String& path, std::vector<uint8_t>& bytes);

}  // namespace vorn
