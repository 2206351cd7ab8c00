// Feeds arbitrary text to the palette's XML reader as settings, layouts and
// palette files hand it over. Whatever it reads, every shown cell exists, and
// what the palette writes reads back to the same text.
#include "logdata/config/Palette.h"

#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    yev::Palette palette;
    palette.fromText(vorn::detail::utf8ToString(std::string(reinterpret_cast<const char*>(data), size)));
    if (palette.channelCount() < 1 || palette.layerCount() < 1) std::abort();
    for (uint32_t c = 0; c < palette.channelCount(); ++c)
        for (uint32_t p = 0; p < palette.layerCount(); ++p)
            if (!palette.isValid(vorn::ModelIndex(int(c), int(p)))) std::abort();

    const vorn::String first = palette.toText();
    yev::Palette back;
    if (!back.fromText(first).isEmpty()) std::abort();
    if (back.toText() != first) std::abort();
    return 0;
}
