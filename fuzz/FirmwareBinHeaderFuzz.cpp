// Reads arbitrary bytes as a firmware binary, from memory and through the
// mapped file: the marker scan and the identity search must stay inside the
// bytes, and the header text and version keep their bounds.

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
    // An exact-size heap copy, so that a read past the end is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    const vorncom::FirmwareBinHeader header(bytes.data(), bytes.data() + bytes.size(),
                                            [](const vorncom::EcuIdentity&) { return true; });
    if (!header.versionText.empty() && header.versionText.size() != 5) __builtin_trap();
    if (header.identity.empty() && header.headerText.size() > 64) __builtin_trap();
    if (header.hasInstalledDefinition && header.identity.empty()) __builtin_trap();

    const vorn::fuzz::ScratchFolder& folder = vorn::fuzz::ScratchFolder::instance();
    static const std::string path = folder.file(vorn::fuzz::beyondAscii("firmware.bin"));
    if (!folder.put(vorn::fuzz::beyondAscii("firmware.bin"), data, size)) return 0;
    try {
        const vorncom::FirmwareBinHeader mapped{vorn::fromNativePath(path)};
        if (mapped.headerText != header.headerText || mapped.isCoPro != header.isCoPro) __builtin_trap();
    } catch (const vorn::Exception&) {
    }
    return 0;
}
