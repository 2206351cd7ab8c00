// Feeds arbitrary text to the SVG reader and draws whatever it read into a
// small bitmap and into a huge box. Broken SVG must end in vorn::Exception
// or in a silent stop of the scan, never in a crash, a hang or a runaway
// allocation: icons come from layouts and settings that users exchange.

#include "framework/core/Exception.h"
#include "framework/gui/svg/SvgDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    agg::svg::document doc;
    try {
        doc.parse(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const vorn::Exception&) {
        // What was read before the error can still be drawn.
    }
    double x, y, w, h;
    doc.bounds(x, y, w, h);
    std::vector<unsigned char> pixels(32 * 32 * 4);
    doc.render_rgba(1.0, pixels.data(), 32, 32, 32 * 4, 0, 0, 32, 32);
    doc.render_rgba(0.5, pixels.data(), 32, 32, 32 * 4, -1e6, -1e6, 2e6, 3e6);
    return 0;
}
