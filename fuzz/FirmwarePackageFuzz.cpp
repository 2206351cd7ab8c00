// Opens arbitrary bytes as a firmware package (through a file, as the
// reader takes a path). A damaged package must end in the reader's own
// exception, never in a crash or a hang; a package that opens names only
// entries it holds, and each of them extracts or fails cleanly.

#include "ecu/definition/FirmwarePackage.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const vorn::fuzz::ScratchFolder& folder = vorn::fuzz::ScratchFolder::instance();
    static const std::string path = folder.file(vorn::fuzz::beyondAscii("package.finx"));
    if (!folder.put(vorn::fuzz::beyondAscii("package.finx"), data, size)) return 0;
    try {
        const vorncom::PgmFile package{vorn::fromNativePath(path)};
        std::vector<uint8_t> bytes;
        for (const vorncom::PgmImage& image : package.firmware)
            if (image.entryIndex < 0) __builtin_trap();
        for (const vorncom::PgmImage& image : package.loader)
            if (image.entryIndex < 0) __builtin_trap();
        for (const vorncom::PgmImage& image : package.firmware) (void)package.readEntry(image.entryIndex, bytes);
    } catch (const vorn::Exception&) {
    }
    return 0;
}
