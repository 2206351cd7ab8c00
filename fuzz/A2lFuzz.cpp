// Feeds arbitrary text to the A2L reader. Any input ends in a result code
// with a positioned message for every failure, never in a crash or a hang;
// a failed parse keeps no blocks.

#include "ecu/definition/a2l/A2lFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    A2L::File file;
    // Includes resolve below a folder that does not exist, so they fail cleanly.
    const int code = file.parseText(text, "/nonexistent-a2l-fuzz/input.a2l");
    if (code != 0 && file.messages().empty()) __builtin_trap();
    if (code > 0 && code < 4000 && !file.blocks().empty()) __builtin_trap();
    for (const A2L::Block& block : file.blocks()) {
        if (block.parent >= static_cast<int>(file.blocks().size())) __builtin_trap();
        // Kept tokens are views into the kept text: reading every byte lets
        // the address sanitizer catch a view that points outside it.
        unsigned sum = 0;
        for (std::string_view token : file.tokens(block)) {
            if (token.size() > size) __builtin_trap();
            for (char c : token) sum += static_cast<unsigned char>(c);
        }
        if (block.tokenCount > 64) __builtin_trap();
        (void)sum;
    }
    for (const A2L::IfData& ifData : file.ifData())
        if (ifData.offset + ifData.length > size) __builtin_trap();
    (void)file.identity();
    return 0;
}
