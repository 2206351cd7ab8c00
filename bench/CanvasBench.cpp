// The two-layer canvas on a 1920x1080 window: a plain expose (nothing
// dirty: the cached overlay copied out), an overlay-only change of a 40x40
// rectangle (recomposed from the cached base, marker drawn, copied out) and
// a full redraw (both layers). The peer is the same drawing done straight
// into the DC on every paint, as a window without the canvas would.
// Blending a 1920x1080 bitmap at opacity 0.5, against the toolkit's own
// way: an image with alpha 128 drawn with DrawBitmap.
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bench/canvas_bench
#include "BenchRatios.h"
#include "BenchToolkit.h"

#include "framework/gui/colour/Blend.h"
#include "framework/gui/grids/Canvas.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

namespace {

const wxSize kSize(1920, 1080);

// A chart-like base (grid lines, a trace, labels) and a cursor overlay.
void drawBaseInto(wxDC& dc, const wxSize& size) {
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(wxPen(wxColour(220, 220, 220)));
    for (int x = 0; x < size.x; x += 20) dc.DrawLine(x, 0, x, size.y);
    for (int y = 0; y < size.y; y += 20) dc.DrawLine(0, y, size.x, y);
    dc.SetPen(wxPen(*wxBLUE, 2));
    wxPoint previous(0, size.y / 2);
    for (int x = 4; x < size.x; x += 4) {
        const wxPoint p(x, size.y / 2 + int((x * 7919) % 400) - 200);
        dc.DrawLine(previous, p);
        previous = p;
    }
    for (int i = 0; i < 200; ++i) dc.DrawText(wxString::Format("%d.%02d", i, i % 100), (i * 97) % size.x, (i * 53) % size.y);
}

void drawOverlayInto(wxDC& dc, const wxRect& marker) {
    dc.SetPen(*wxRED_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(marker);
    dc.DrawLine(marker.x + marker.width / 2, marker.y, marker.x + marker.width / 2, marker.GetBottom());
}

class BenchWindow : public wxWindow {
public:
    explicit BenchWindow(wxWindow* parent) : wxWindow(parent, wxID_ANY) {
        canvas.attach(this, this, &BenchWindow::drawBase, &BenchWindow::drawOverlay);
    }
    void drawBase(wxBitmap& bitmap) {
        wxMemoryDC dc(bitmap);
        drawBaseInto(dc, canvas.drawSize());
    }
    void drawOverlay(wxBitmap& bitmap) {
        wxMemoryDC dc(bitmap);
        drawOverlayInto(dc, marker);
    }
    vorn::gui::wx::Canvas canvas;
    wxRect marker{100, 100, 40, 40};
};

wxFrame* g_frame = nullptr;
BenchWindow* g_window = nullptr;
wxBitmap* g_screen = nullptr;

void BM_CanvasExpose(benchmark::State& state) {
    wxMemoryDC dc(*g_screen);
    g_window->canvas.paint(dc);
    for (auto _ : state) g_window->canvas.paint(dc);
}

void BM_CanvasOverlayChange(benchmark::State& state) {
    wxMemoryDC dc(*g_screen);
    g_window->canvas.paint(dc);
    int step = 0;
    for (auto _ : state) {
        const wxRect old = g_window->marker;
        g_window->marker.x = 100 + (++step % 50) * 4;
        g_window->canvas.invalidateOverlay(old);
        g_window->canvas.invalidateOverlay(g_window->marker);
        g_window->canvas.paint(dc);
    }
}

void BM_CanvasFullRedraw(benchmark::State& state) {
    wxMemoryDC dc(*g_screen);
    for (auto _ : state) {
        g_window->canvas.redraw(false);
        g_window->canvas.paint(dc);
    }
}

// Every paint draws everything straight into the DC.
void BM_DirectPaint(benchmark::State& state) {
    wxMemoryDC dc(*g_screen);
    for (auto _ : state) {
        drawBaseInto(dc, kSize);
        drawOverlayInto(dc, g_window->marker);
    }
}

wxBitmap makeSource() {
    wxImage image(kSize.x, kSize.y);
    unsigned char* data = image.GetData();
    for (int i = 0; i < kSize.x * kSize.y * 3; ++i) data[i] = static_cast<unsigned char>(i * 31);
    return wxBitmap(image, 24);
}

void BM_BlendOpacityHalf(benchmark::State& state) {
    const wxBitmap source = makeSource();
    wxMemoryDC dc(*g_screen);
    for (auto _ : state) vorn::gui::wx::drawBitmapBlended(source, dc, 0.5, wxRect(wxPoint(0, 0), kSize));
}

// The toolkit's way: the picture with alpha 128 made once, then DrawBitmap.
void BM_WxAlphaDrawBitmap(benchmark::State& state) {
    wxImage image = makeSource().ConvertToImage();
    image.InitAlpha();
    memset(image.GetAlpha(), 128, std::size_t(kSize.x) * kSize.y);
    const wxBitmap source(image, 32);
    wxMemoryDC dc(*g_screen);
    for (auto _ : state) dc.DrawBitmap(source, 0, 0, true);
}

BENCHMARK(BM_CanvasExpose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasOverlayChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasFullRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendOpacityHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WxAlphaDrawBitmap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::startBareApp(argv)) return 1;
    g_frame = new wxFrame(nullptr, wxID_ANY, "canvas bench");
    g_window = new BenchWindow(g_frame);
    g_frame->SetClientSize(kSize);
    g_frame->Show();
    g_window->SetSize(kSize);
    bench::settle();
    std::printf("window %dx%d\n", g_window->GetClientSize().x, g_window->GetClientSize().y);
    g_screen = new wxBitmap(kSize.x, kSize.y, 24);
    const int result = bench::runWithRatios(
        argc, argv,
        {{"plain expose vs direct paint", "BM_CanvasExpose", "BM_DirectPaint", 0},
         {"overlay change of 40x40 vs direct paint", "BM_CanvasOverlayChange", "BM_DirectPaint", 0},
         {"full redraw vs direct paint", "BM_CanvasFullRedraw", "BM_DirectPaint", 0},
         {"blend at 0.5 vs DrawBitmap with alpha 128", "BM_BlendOpacityHalf", "BM_WxAlphaDrawBitmap", 0}});
    delete g_screen;
    g_frame->Destroy();
    wxEntryCleanup();
    return result;
}
