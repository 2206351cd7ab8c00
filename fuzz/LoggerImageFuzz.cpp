// The logger record processor on arbitrary logger images. The input is the
// image after the combined file's 24-byte signature, which is put in front
// of it so that the run gets past the first check.
#include "fuzz/ScratchFolder.h"
#include "logdata/formats/InternalLogDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const vorn::fuzz::ScratchFolder& folder = vorn::fuzz::ScratchFolder::instance();
    static const std::string image = folder.file("image.bin");
    static const std::string output = folder.file("image.stf");
    std::string bytes(yev::logger::kCombinedFileMagic, 24);
    bytes.append(reinterpret_cast<const char*>(data), size);
    if (!vorn::fuzz::ScratchFolder::instance().put("image.bin", bytes.data(), bytes.size())) return 0;
    // The processor reports every failure; an exception escaping it is a
    // fault the run must stop at.
    yev::DecodeRX36M processor(nullptr);
    processor.processCombinedFile(vorn::String(image.c_str()), vorn::String(output.c_str()));
    return 0;
}
