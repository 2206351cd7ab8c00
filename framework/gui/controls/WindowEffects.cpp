/*
 * Draws a drop shadow from a blurred black tile and times the fade and the end of a splash window.
 * paint() renders the tile only when none is kept, so a new radius has to drop the old one before
 * it can show. The fade reads its clock and sleeps through the functions it is given, and
 * SplashExpiry joins two conditions that may come in either order.
 */
#include "framework/gui/controls/WindowEffects.h"

// The blur's buffer growth trips GCC's use-after-free analysis inside AGG.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#include <agg_renderer_base.h>
#include <agg_blur.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rendering_buffer.h>
#pragma GCC diagnostic pop

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <vector>

namespace vorn::gui::wx {

void FrameShadow::setRadius(int r) {
    radius = r;
    invalidate();
}

void FrameShadow::invalidate() {
    if (bitmap.IsOk()) bitmap = wxNullBitmap;
}

// For radius 8 the tile is 32 pixels square with an opaque block from 8 to 23; the margin of 8 on
// each side gives the blur room to run out. A radius of zero or less makes no tile, and paint()
// then draws nothing.
void FrameShadow::render() {
    const int r = std::clamp(radius, 0, 254);
    if (r <= 0) return;
    const int size = 4 * r;
    std::vector<agg::int8u> pixels(size_t(size) * size * 4, 0);
    for (int y = r; y < 3 * r; ++y)
        for (int x = r; x < 3 * r; ++x) pixels[(size_t(y) * size + x) * 4 + 3] = 255;
    agg::rendering_buffer buffer(pixels.data(), unsigned(size), unsigned(size), size * 4);
    agg::pixfmt_rgba32 format(buffer);
    agg::stack_blur_rgba32(format, unsigned(r), unsigned(r));
    // Black throughout: only the alpha ramp carries the shadow.
    wxImage image(size, size);
    image.InitAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    std::fill(rgb, rgb + size_t(size) * size * 3, 0);
    for (size_t i = 0; i < size_t(size) * size; ++i) alpha[i] = pixels[i * 4 + 3];
    bitmap = wxBitmap(image, 32);
}

// Example: radius 8, tile 32, rect at x 100 and 200 wide. The columns start at 92, 107 and 292 and
// end at 307; in the tile the cuts are 0, 15, 17 and 32. Both outer columns are 15 wide in tile
// and target, so corners keep their size, while the 2 middle pixels stretch over 185.
std::array<FrameShadow::Patch, 10> FrameShadow::patches(const wxRect& rect, int r, int tileSize) {
    const int x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const int across[4] = {x - r, x + r - 1, x + w - r, x + w + r - 1};
    const int down[4] = {y - r, y + r - 1, y + h - r, y + h + r - 1};
    const int source[4] = {0, 2 * r - 1, tileSize - 2 * r + 1, tileSize};
    std::array<Patch, 10> result{};
    int n = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            Patch& p = result[size_t(n++)];
            p.source = wxRect(source[column], source[row], source[column + 1] - source[column],
                              source[row + 1] - source[row]);
            p.destination = wxRect(across[column], down[row], across[column + 1] - across[column],
                                   down[row + 1] - down[row]);
        }
    return result;
}

void FrameShadow::draw(wxDC& dc, const wxRect& rect) {
    if (!bitmap.IsOk()) return;
    wxMemoryDC tile(bitmap);
    for (const Patch& p : patches(rect, radius, bitmap.GetWidth())) {
        if (p.destination.width <= 0 || p.destination.height <= 0) continue;
        dc.StretchBlit(p.destination.x, p.destination.y, p.destination.width, p.destination.height, &tile,
                       p.source.x, p.source.y, p.source.width, p.source.height, wxCOPY, false);
    }
    tile.SelectObject(wxNullBitmap);
}

void FrameShadow::paint(wxDC& dc, const wxRect& rect) {
    if (!bitmap.IsOk()) render();
    if (!bitmap.IsOk()) return;
    draw(dc, rect);
}

void runSplashFade(bool in, const std::function<void(double)>& setAlpha, const std::function<double()>& elapsedSeconds,
                   const std::function<void()>& sleepStep) {
    constexpr double duration = 0.2;
    const double start = elapsedSeconds();
    double elapsed = 0.0;
    // The alpha follows the clock, not the number of steps: at 0.05 s a fade in stands at 0.25 and
    // a fade out at 0.75, however long each sleep took.
    do {
        setAlpha(in ? elapsed / duration : 1.0 - elapsed / duration);
        sleepStep();
        elapsed = elapsedSeconds() - start;
    } while (elapsed < duration);
    setAlpha(in ? 1.0 : 0.0);
}

void setWindowAlpha(wxTopLevelWindow* window, double alpha) {
    if (!window || !window->CanSetTransparent()) return;
    window->SetTransparent(wxByte(std::clamp(alpha, 0.0, 1.0) * 255));
}

// Returns true at most once, as expiry is recorded first. If closing is not allowed yet, the tick
// returns false and the later requestClose() returns true instead. A display time of zero or less
// does not expire.
bool SplashExpiry::onTick(double elapsedSeconds) {
    if (m_expired || m_displaySeconds <= 0.0 || elapsedSeconds < m_displaySeconds) return false;
    m_expired = true;
    return m_closeAllowed;
}

bool SplashExpiry::requestClose() {
    m_closeAllowed = true;
    return m_expired;
}

}  // namespace vorn::gui::wx
