#include "framework/gui/controls/IconIco.h"

#include "framework/core/Exception.h"
#include "framework/core/FromString.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/Stream.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconBitmaps.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vorn::gui::wx {

namespace {

const uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

[[noreturn]] void entryFailed(unsigned index) {
    throw Exception(tr("Could not load Icon entry %0").arg(index));
}

// Where the pixels of a DIB start after its header and colour table,
// counted from the start of the header; 0 when the header is not one.
uint32_t pixelOffset(const uint8_t* dib, uint32_t size) {
    if (size < 16) return 0;
    const uint32_t headerSize = le32(dib);
    if (headerSize < 12 || headerSize > size) return 0;
    uint32_t colours = 0;
    uint32_t masks = 0;
    if (headerSize == 12) {
        // The old core header: 16-bit sizes, three-byte palette entries.
        const uint16_t bits = le16(dib + 10);
        if (bits <= 8) colours = 1u << bits;
        return 12 + colours * 3;
    }
    if (size < 40) return 0;
    const uint16_t bits = le16(dib + 14);
    const uint32_t compression = le32(dib + 16);
    const uint32_t used = le32(dib + 32);
    if (bits <= 8) colours = used ? used : 1u << bits;
    else colours = used;
    // Bit-field masks follow a 40-byte header.
    if (headerSize == 40 && (compression == 3 || compression == 6)) masks = compression == 3 ? 12 : 16;
    const uint64_t offset = uint64_t(headerSize) + masks + uint64_t(colours) * 4;
    return offset > size ? 0 : uint32_t(offset);
}

// Whether the bitmap's header asks for a picture the bytes can hold: a
// known depth, at most kMaxIconSide a side, no run-length compression, and
// every row of the colour image present. The toolkit's reader allocates from the header
// before it reads a pixel.
bool dibFits(const uint8_t* dib, uint32_t size, uint32_t pixels) {
    const uint32_t headerSize = le32(dib);
    int64_t width, height;
    uint32_t bits, compression = 0;
    if (headerSize == 12) {
        width = le16(dib + 4);
        height = int16_t(le16(dib + 6));
        bits = le16(dib + 10);
    } else {
        width = int32_t(le32(dib + 4));
        height = int32_t(le32(dib + 8));
        bits = le16(dib + 14);
        compression = le32(dib + 16);
    }
    const int64_t rows = (height < 0 ? -height : height) / 2;
    if (width < 1 || rows < 1 || width > kMaxIconSide || rows > kMaxIconSide) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    // Icon bitmaps are stored uncompressed (or with bit-field masks): the
    // toolkit's run-length decoder trusts its data and writes past its
    // buffer on a crafted one.
    if (compression != 0 && compression != 3 && compression != 6) return false;
    const int64_t stride = (width * bits + 31) / 32 * 4;
    return int64_t(pixels) + stride * rows <= int64_t(size);
}

}  // namespace

void ensureImageHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
    });
}

std::vector<wxBitmap> readIcoImages(TStream& stream) {
    ensureImageHandlers();
    stream.readU16();  // reserved
    if (stream.readU16() != 1) throw Exception(String("File is not a recognised ICO format"));
    const uint16_t count = stream.readU16();
    narrow_cast<uint16_t>(stream.position() + 16ull * count);

    std::vector<wxBitmap> images;
    const uint64_t total = stream.size();
    for (unsigned index = 1; index <= count; ++index) {
        uint8_t entry[16];
        stream.read(entry, sizeof entry);
        const uint32_t size = le32(entry + 8);
        const uint32_t offset = le32(entry + 12);
        if (size == 0) continue;
        // The image must lie within the bytes at hand before anything is
        // allocated for it.
        if (uint64_t(offset) + size > total || size < 8) entryFailed(index);
        const uint64_t back = stream.position();
        if (!stream.seek(offset, TStream::FromStart)) entryFailed(index);
        std::vector<uint8_t> buffer;
        uint8_t head[8];
        stream.read(head, sizeof head);
        const bool png = std::memcmp(head, kPngSignature, sizeof head) == 0;
        if (png) {
            buffer.resize(size);
            std::memcpy(buffer.data(), head, sizeof head);
            stream.read(buffer.data() + 8, size - 8);
            if (!pngSizeFits(buffer.data(), buffer.size())) entryFailed(index);
        } else {
            // A bitmap without its file header: give it one, and halve the
            // height, which counts the colour image and the mask.
            if (uint64_t(size) + 14 > 0xFFFFFFFFull) entryFailed(index);
            buffer.resize(14 + size_t(size));
            std::memcpy(buffer.data() + 14, head, sizeof head);
            stream.read(buffer.data() + 22, size - 8);
            const uint32_t pixels = pixelOffset(buffer.data() + 14, size);
            if (pixels == 0 || !dibFits(buffer.data() + 14, size, pixels)) entryFailed(index);
            buffer[0] = 'B';
            buffer[1] = 'M';
            put32(&buffer[2], uint32_t(buffer.size()));
            put32(&buffer[6], 0);
            put32(&buffer[10], 14 + pixels);
            if (le32(buffer.data() + 14) != 12) {
                const int32_t height = int32_t(le32(buffer.data() + 22));
                put32(&buffer[22], uint32_t(height / 2));
            } else {
                const int16_t height = int16_t(le16(buffer.data() + 20));
                const uint16_t half = uint16_t(height / 2);
                buffer[20] = uint8_t(half);
                buffer[21] = uint8_t(half >> 8);
            }
        }
        stream.seek(int64_t(back), TStream::FromStart);

        wxImage image;
        {
            wxLogNull quiet;
            wxMemoryInputStream in(buffer.data(), buffer.size());
            // The buffer is one of the two kinds checked above, so no other
            // reader gets to guess at it.
            if (!image.LoadFile(in, png ? wxBITMAP_TYPE_PNG : wxBITMAP_TYPE_BMP) || !image.IsOk()) entryFailed(index);
        }
        images.emplace_back(image);
    }
    return images;
}

IconSourceIco::IconSourceIco(std::vector<uint8_t> bytes, int baseSize) : m_bytes(std::move(bytes)) {
    TConstMemRefStream stream(m_bytes.data(), narrow_cast<uint32_t>(m_bytes.size()));
    addImages(readIcoImages(stream), baseSize);
}

IconSourceIco::IconSourceIco(const std::vector<wxBitmap>& bitmaps, int baseSize) { addImages(bitmaps, baseSize); }

void IconSourceIco::addImages(std::vector<wxBitmap> bitmaps, int baseSize) {
    if (bitmaps.empty()) return;
    std::stable_sort(bitmaps.begin(), bitmaps.end(),
                     [](const wxBitmap& a, const wxBitmap& b) { return a.GetWidth() < b.GetWidth(); });
    // A base of 0 would divide by zero; it counts as "none" like -1.
    m_baseSize = baseSize > 0 ? baseSize : bitmaps.front().GetWidth();
    if (m_baseSize <= 0) m_baseSize = 16;
    for (wxBitmap& bitmap : bitmaps) {
        const int percent = bitmap.GetWidth() * 100 / m_baseSize;
        bitmap.SetScaleFactor(percent / 100.0);
        add(percent, bitmap);
    }
}

bool IconSourceIco::equals(const IconSource& other) const {
    const auto* o = sameKind<IconSourceIco>(*this, other);
    return o && o->m_baseSize == m_baseSize && o->m_bytes == m_bytes;
}

}  // namespace vorn::gui::wx
