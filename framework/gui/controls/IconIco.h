#pragma once
// Windows icon files (ICO): the reader of their images, and the icon source
// that keeps an ICO file's bytes and shows its images by scale percent.

#include "framework/gui/controls/IconSources.h"

#include <cstdint>
#include <vector>

namespace vorn {
class TStream;
}

namespace vorn::gui::wx {

// The images of an ICO file in directory order: PNG images and device-
// independent bitmaps (the colour image; the transparency mask is not
// read). Entries of size 0 are skipped. Throws vorn::Exception "File is not
// a recognised ICO format" for another type word, "Could not load Icon entry
// %0" (1-based) for an image that does not decode or lies outside the data,
// narrow_cast_error for a directory ending beyond 65535 bytes, and the
// stream's read error for a file cut inside its directory.
std::vector<wxBitmap> readIcoImages(TStream& stream);

class IconSourceIco : public IconSourceBitmaps {
public:
    // Reads the images from the bytes; a base size below 1 means the width
    // of the smallest image, which then counts as 100 %.
    IconSourceIco(std::vector<uint8_t> bytes, int baseSize);
    // The same from decoded images, without file bytes.
    IconSourceIco(const std::vector<wxBitmap>& bitmaps, int baseSize);

    // Same kind, same base size and byte for byte the same file.
    bool equals(const IconSource& other) const override;

    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    int baseSize() const { return m_baseSize; }

private:
    void addImages(std::vector<wxBitmap> bitmaps, int baseSize);

    std::vector<uint8_t> m_bytes;
    int m_baseSize = 16;
};

// The toolkit's PNG reader (and the BMP one it always has) installed once.
void ensureImageHandlers();

}  // namespace vorn::gui::wx
