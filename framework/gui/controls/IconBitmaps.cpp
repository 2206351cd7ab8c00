/*
 * Makes, resizes and checks icon bitmaps, and condenses icon content into a text key. Sizes
 * outside 1 to kMaxIconSide give a null image or bitmap instead of an error, so callers test IsOk.
 * IdentityKey feeds numbers and pixels into one running SHA-1, so the same values added in another
 * order give another key.
 */
#include "framework/gui/controls/IconBitmaps.h"

#include <cstring>

namespace vorn::gui::wx {

bool pngSizeFits(const unsigned char* data, std::size_t size) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The length test comes first because the other two read up to byte 16. A PNG starts with 8
    // signature bytes, a 4-byte length and "IHDR", followed by width at 16 and height at 20, hence
    // at least 24 bytes.
    if (size < 24 || std::memcmp(data, signature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    auto be32 = [](const unsigned char* p) {
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    };
    const uint32_t width = be32(data + 16);
    const uint32_t height = be32(data + 20);
    return width >= 1 && height >= 1 && width <= uint32_t(kMaxIconSide) && height <= uint32_t(kMaxIconSide);
}

wxImage clearedImage(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxIconSide || height > kMaxIconSide) return wxImage();
    wxImage image(width, height, true);
    image.InitAlpha();
    // InitAlpha makes the image opaque, so the alpha is set to 0 afterwards to get a fully
    // transparent one.
    std::memset(image.GetAlpha(), 0, std::size_t(width) * std::size_t(height));
    return image;
}

wxBitmap clearedBitmap(int width, int height) {
    wxImage image = clearedImage(width, height);
    return image.IsOk() ? wxBitmap(image, 32) : wxBitmap();
}

wxBitmap resizeBitmap(const wxBitmap& bitmap, int width, int height) {
    if (!bitmap.IsOk() || width < 1 || height < 1 || width > kMaxIconSide || height > kMaxIconSide) return wxBitmap();
    wxImage image = bitmap.ConvertToImage();
    if (image.GetWidth() != width || image.GetHeight() != height) image.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(image);
}

wxBitmap rescaleBitmap(const wxBitmap& bitmap, int from, int to) {
    if (!bitmap.IsOk() || from <= 0) return wxBitmap();
    // Multiplied in 64 bits so that the product cannot overflow, then rounded down: 25 pixels from
    // 150 to 100 percent give 2500 / 150 = 16.
    const int64_t width = int64_t(to) * bitmap.GetWidth() / from;
    const int64_t height = int64_t(to) * bitmap.GetHeight() / from;
    if (width < 1 || height < 1 || width > kMaxIconSide || height > kMaxIconSide) return wxBitmap();
    wxBitmap result = resizeBitmap(bitmap, int(width), int(height));
    result.SetScaleFactor(to / 100.0);
    return result;
}

wxBitmap withScaleFactor(const wxBitmap& bitmap, double scale) {
    if (!bitmap.IsOk()) return bitmap;
    wxBitmap copy = bitmap;
    copy.SetScaleFactor(scale);
    return copy;
}

IdentityKey::IdentityKey() = default;

void IdentityKey::addInt(int32_t value) {
    uint8_t bytes[4];
    // Lowest byte first on every machine: 258 is hashed as 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(uint32_t(value) >> (8 * i));
    m_digest.update(bytes, 4);
}

// Hashes blue, green, red and, if present, alpha for each pixel, row by row. Width and height are
// not included; a caller that needs them in the key adds them with addInt.
void IdentityKey::addPixels(const wxBitmap& bitmap) {
    if (!bitmap.IsOk()) return;
    const wxImage image = bitmap.ConvertToImage();
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    const int width = image.GetWidth();
    std::vector<uint8_t> row;
    row.reserve(std::size_t(width) * 4);
    for (int y = 0; y < image.GetHeight(); ++y) {
        row.clear();
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            row.push_back(rgb[i * 3 + 2]);
            row.push_back(rgb[i * 3 + 1]);
            row.push_back(rgb[i * 3]);
            if (alpha) row.push_back(alpha[i]);
        }
        m_digest.update(row.data(), row.size());
    }
}

std::string IdentityKey::finish() {
    uint8_t digest[Sha1::kDigestSize];
    m_digest.final(digest);
    // Starts a new digest, so the object can build another key.
    m_digest.init();
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

}  // namespace vorn::gui::wx
