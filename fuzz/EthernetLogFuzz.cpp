// Ethernet ECU log blocks: the header parse, then the whole conversion (the
// embedded document opened, screen 0 and the record table read, the STF log
// written). A parse that fails must leave an empty header behind, and the
// same bytes converted from a file (the document read where it lies there)
// must succeed or fail as they do from memory.
#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"
#include "logdata/logger/EthernetEcuLogProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    yev::EthernetEcuLogHeader header;
    yev::EthernetEcuLogMemoryInput input(data, size);
    const int32_t code = yev::parseHeader(header, input);
    if (code != yev::kEthernetLogOk && code != yev::kEthernetLogWrongMagic && code != yev::kEthernetLogInvalidData)
        std::abort();
    if (code != yev::kEthernetLogOk) {
        if (!header.entries.empty() || !header.records.empty() || !header.document.empty()) std::abort();
        return 0;
    }
    // The document cannot be larger than the block it came in.
    if (header.document.size() > size) std::abort();
    const vorn::fuzz::ScratchFolder& folder = vorn::fuzz::ScratchFolder::instance();
    static const std::string output = folder.file(vorn::fuzz::beyondAscii("ethernet.stf"));
    static const std::string file = folder.file(vorn::fuzz::beyondAscii("ethernet.bin"));
    yev::EthernetEcuLogProcessor processor;
    const bool fromMemory = processor.processBlock(data, size, vorn::fromNativePath(output));
    if (!folder.put(vorn::fuzz::beyondAscii("ethernet.bin"), data, size)) return 0;
    yev::EthernetEcuLogProcessor fileProcessor;
    if (fileProcessor.processFile(vorn::fromNativePath(file), vorn::fromNativePath(output)) != fromMemory) std::abort();
    return 0;
}
