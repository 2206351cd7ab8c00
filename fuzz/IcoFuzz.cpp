// Feeds arbitrary bytes to the ICO reader and builds the icon source from
// them. Broken files must end in vorn::Exception (or the stream's error or
// the directory's narrowing failure), never in a crash or an allocation the
// file asked for without having the bytes.

#include "framework/core/Exception.h"
#include "framework/core/MemoryStream.h"
#include "framework/gui/controls/IconIco.h"

#include <wx/init.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static wxInitializer toolkit;
    vorn::gui::wx::ensureImageHandlers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    try {
        vorn::TConstMemRefStream stream(data, static_cast<uint32_t>(size));
        for (const wxBitmap& image : vorn::gui::wx::readIcoImages(stream))
            if (!image.IsOk() || image.GetWidth() < 1) __builtin_trap();
        vorn::gui::wx::IconSourceIco source(std::vector<uint8_t>(data, data + size), -1);
        source.createBitmap(150);
    } catch (const vorn::Exception&) {
    } catch (const vorn::narrow_cast_error&) {
    }
    return 0;
}
