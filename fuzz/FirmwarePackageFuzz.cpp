// Opens arbitrary bytes as a firmware package (through a file, as the
// reader takes a path). A damaged package must end in the reader's own
// exception, never in a crash or a hang; a package that opens names only
// entries it holds, and each of them extracts or fails cleanly.

#include "ecu/definition/FirmwarePackage.h"
#include "framework/core/Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    static const std::string path = "/tmp/calvix-fuzz-package-" + std::to_string(::getpid()) + ".finx";
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    try {
        const vorncom::PgmFile package{vorn::String(path.c_str())};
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
