#pragma once
// Bitmap steps shared by the icon sources. On GTK a bitmap keeps its own
// pixel layout, so every pixel operation and comparison goes through wxImage
// (straight alpha); see docs/platform.md for how the DIB sections with
// premultiplied colour of the original map here.

#include "framework/core/String.h"
#include "framework/services/crypto/Sha1.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::gui::wx {

// The largest width or height an icon source makes; larger sizes (from a
// document that claims a huge view box, say) give the null bitmap instead of
// an allocation the input asked for.
inline constexpr int kMaxIconSide = 4096;

// A 32-bit bitmap with alpha, every pixel fully transparent; the null
// bitmap for a size outside 1..kMaxIconSide.
wxBitmap clearedBitmap(int width, int height);
// Whether the bytes begin a PNG file whose header gives a size of at most
// kMaxIconSide a side; checked before the toolkit's reader allocates the
// pixels the header asks for.
bool pngSizeFits(const unsigned char* data, std::size_t size);

// A transparent image of that size (alpha on), or an invalid image.
wxImage clearedImage(int width, int height);
// The bitmap made for percent from redrawn for percent to: resized to
// to * w / from by to * h / from with high-quality resampling, scale factor
// to / 100. The null bitmap when a side comes out below 1 or too large.
wxBitmap rescaleBitmap(const wxBitmap& bitmap, int from, int to);
// The bitmap resized to exactly width x height (high quality), toolkit
// default scale factor.
wxBitmap resizeBitmap(const wxBitmap& bitmap, int width, int height);
// A copy that does not share pixels with the original.
wxBitmap withScaleFactor(const wxBitmap& bitmap, double scale);

// Feeds the bitmap's pixels, row by row from the top, into the digest: for a
// bitmap with alpha blue, green, red and alpha of each pixel, else blue,
// green and red.
class IdentityKey {
public:
    IdentityKey();
    void addInt(int32_t value);
    void addPixels(const wxBitmap& bitmap);
    // 40 lower-case hexadecimal digits of the SHA-1 digest.
    std::string finish();

private:
    Sha1 m_digest;
};

}  // namespace vorn::gui::wx
