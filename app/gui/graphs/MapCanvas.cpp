/*
 * Draws a map as a surface with texts over it and turns mouse, key and scroll input into changes
 * of the shared graph settings. Input writes the camera, the selection or the percent change into
 * the settings and marks the canvas dirty, which connects it to the animation timer. While the
 * canvas is dirty and on screen, a tick asks for a repaint. The paint first brings a stale mesh up
 * to date, then measures the texts, renders the surface around them, draws the texts and copies
 * the result to the window. The pixels go through one bitmap shared by the canvases of the
 * process, so this code has to run on the main thread.
 */
#include "app/gui/graphs/MapCanvas.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/graphs/MapGraphSettings.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/ScaleMode.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Var.h"
#include "framework/core/Gradient.h"
#include "framework/core/Translator.h"
#include "framework/gui/chart/AxisTickGen.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/grids/AnimTimer.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/rawbmp.h>
#include <wx/thread.h>

#include <algorithm>
#include <cmath>

using vorn::gui::wx::AnimTimer;

// The chart tick generator measures the value axis's labels in the canvas's
// font.
class MapTickGenMetrics : public vorn::gui::wx::AxisTickGenMetrics {
public:
    // The pointer is not owned: it is the canvas, which in turn holds this object through its
    // shared pointer.
    explicit MapTickGenMetrics(MapAxisMetrics* renderer) : m_renderer(renderer) {}
    void begin() override {}
    void end() override {}
    wxSize textExtent(const vorn::String& text) override {
        const auto [w, h] = m_renderer->textExtent(text);
        return wxSize(w, h);
    }

private:
    MapAxisMetrics* m_renderer;
};

namespace {

// One 24-bit bitmap for every canvas of the process, made for one content
// scale factor; it goes with the last canvas.
struct SharedBuffer {
    // Made by the first paint that finds no fitting buffer, and replaced when a canvas needs more
    // pixels or another scale.
    wxBitmap bitmap;
    double scale = 0.0;
    int users = 0;
    int allocations = 0;
    // Like the allocation count, this outlives the bitmap: the byte order is found once per
    // process, not once per buffer.
    int order = -1;  // -1 not checked yet, 1 red first, 0 blue first
};

SharedBuffer& shared() {
    wxASSERT(wxThread::IsMain());
    // Allocated and not deleted, so no bitmap is destroyed by static destructors after the toolkit
    // has shut down. The last canvas empties the bitmap instead.
    static SharedBuffer* buffer = new SharedBuffer;
    return *buffer;
}

// Writes a known pixel through the raw bytes and reads it back through the
// toolkit's own conversion: the renderer writes red first.
bool redFirst(wxBitmap& bitmap) {
    {
        // The inner block ends the raw access before the conversion reads the bitmap.
        wxNativePixelData data(bitmap);
        // Without raw access the order cannot be tested, and red first is assumed.
        if (!data) return true;
        auto* p = reinterpret_cast<unsigned char*>(data.GetPixels().m_ptr);
        p[0] = 0xE0;
        p[1] = 0x80;
        p[2] = 0x20;
    }
    const wxImage image = bitmap.ConvertToImage();
    // The bytes E0 80 20 read back as red 0x20 and blue 0xE0 when the toolkit stores blue first.
    // An unreadable image or any other result counts as red first.
    return !(image.IsOk() && image.GetRed(0, 0) == 0x20 && image.GetBlue(0, 0) == 0xE0);
}

wxColour colourOf(const vorn::ColourRgba& c) { return wxColour(c.red, c.green, c.blue, c.alpha); }

// The unit part of the model's axis label ("Name [unit]"), empty for none.
vorn::String unitOf(const IMetaObjectModel* model, int axis) {
    // With the title "Load" and the label "Load [%]", the prefix "Load [" has 6 characters and the
    // label 8, so one character from position 6 is taken: "%". "Load []" has 7 characters, which
    // is not more than 6 + 1, and gives an empty unit.
    if (!model) return {};
    vorn::String title;
    model->axisTitle(title, axis);
    const vorn::String label = model->axisLabel(axis);
    const vorn::String open = title + L" [";
    if (label.length() <= open.length() + 1 || !label.StartsWith(open) || !label.EndsWith(L"]")) return {};
    return vorn::String(label.Mid(open.length(), label.length() - open.length() - 1));
}

// Writes the product a * b. The result is stored element by element while the inputs are still
// being read, so out must be a different array from a and b.
void multiply3(const std::array<float, 9>& a, const std::array<float, 9>& b, std::array<float, 9>& out) {
    // Column order: element (row r, column c) at c * 3 + r.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) sum += a[std::size_t(k * 3 + r)] * b[std::size_t(c * 3 + k)];
            out[std::size_t(c * 3 + r)] = sum;
        }
}

}  // namespace

MapCanvasAgg::MapCanvasAgg(wxWindow* parent, MapGraphSettings& settings)
    : vorn::gui::wx::Panel(parent, "MapCanvasAgg", wxBORDER_NONE | wxWANTS_CHARS),
      m_settings(settings),
      m_mesh(settings),
      m_renderer(settings),
      m_tickMetrics(std::make_shared<MapTickGenMetrics>(static_cast<MapAxisMetrics*>(this))) {
    // Counted here and counted down in the destructor; the shared bitmap is freed when the count
    // returns to zero.
    ++shared().users;
    // The paint covers the whole client area, so the toolkit need not erase the background first,
    // which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The renderer is given the address of a member and the canvas itself, so both stay valid for
    // as long as the canvas lives.
    m_renderer.setMesh(&m_mesh);
    m_renderer.setAxisMetrics(this);
    setPaintCallback(this, &MapCanvasAgg::paintCallback);

    Bind(wxEVT_SIZE, &MapCanvasAgg::onSize, this);
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK,
          wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK,
          wxEVT_AUX2_DOWN, wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK, wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW,
          wxEVT_MOUSEWHEEL, wxEVT_MAGNIFY})
        Bind(type, &MapCanvasAgg::onMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &MapCanvasAgg::onCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &MapCanvasAgg::onKeyDown, this);
    Bind(wxEVT_KEY_UP, &MapCanvasAgg::onKeyUp, this);
    for (const wxEventTypeTag<wxScrollWinEvent>& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &MapCanvasAgg::onScroll, this);

    // The timer has to be set before markDirty, which connects to the tick only when there is a
    // timer. This way the first frame is requested at once.
    m_timer = AnimTimer::instance();
    markDirty();
}

MapCanvasAgg::~MapCanvasAgg() {
    // The tick is disconnected before the timer is let go, and the model signal before the members
    // it would reach are destroyed.
    m_tickConnection.disconnect();
    m_timer = vorn::RefCountedGuardedPtr<AnimTimer>();
    m_modelConnection.disconnect();
    // The toolkit does not allow a window to be destroyed while it holds the mouse capture.
    if (HasCapture()) ReleaseMouse();
    SharedBuffer& buffer = shared();
    if (--buffer.users == 0) {
        buffer.bitmap = wxBitmap();
        buffer.scale = 0.0;
    }
}

const wxBitmap& MapCanvasAgg::sharedBuffer() { return shared().bitmap; }
int MapCanvasAgg::sharedBufferAllocations() { return shared().allocations; }
// An order not checked yet also reads as red first.
bool MapCanvasAgg::bufferIsRgb() { return shared().order != 0; }

// ------------------------------------------------------------------ model

void MapCanvasAgg::setModel(IMetaObjectModel* model) {
    // The old connection goes first, so a change of the previous model can no longer mark this
    // canvas stale.
    m_modelConnection.disconnect();
    m_model = vorn::GuardedPtr<IMetaObjectModel>(model);
    m_mesh.setModel(model);
    if (model) {
        // The selection is the source's copy, in the source's grid.
        const vorn::Model* source = model->rootModel();
        // A negative count is raised to 0 before the cast; -1 would otherwise become 4294967295
        // columns.
        const auto columns = uint32_t(std::max(0, source->columnCount(vorn::ModelIndex())));
        const auto rows = uint32_t(std::max(0, source->rowCount(vorn::ModelIndex())));
        // A model with the same grid size keeps the selection as it stands; one of another size
        // gets a resized selection. With a null model the selection is not touched.
        if (m_settings.selection.columns() != columns || m_settings.selection.rows() != rows)
            m_settings.selection.resize(columns, rows);
        m_modelConnection = model->dataChanged->connect(
            [this](const vorn::ModelSelection&, const vorn::Model*) { onModelChanged(); }, this);
    }
    // The mesh is not rebuilt here but in the next paint, so several changes before a frame cost
    // one rebuild.
    m_meshStale = true;
    Refresh();
}

void MapCanvasAgg::setOverlay(IMetaObjectModel* overlay) {
    m_overlay = vorn::GuardedPtr<IMetaObjectModel>(overlay);
    m_mesh.setOverlay(overlay);
    requestRebuild();
    // Paints what has been invalidated right away instead of waiting for the event loop.
    Update();
}

void MapCanvasAgg::onModelChanged() { requestRebuild(); }

// ------------------------------------------------------------------ camera

void MapCanvasAgg::rebuildModelMatrix() {
    // Puts the rotation into the upper 3 by 3 part of the matrix while keeping its present scale.
    // The translation in elements 12 to 14 is left alone, so a turn does not undo a pan.
    std::array<float, 16>& m = m_settings.modelMatrix;
    float sum = 0.0f;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) sum += m[std::size_t(c * 4 + r)] * m[std::size_t(c * 4 + r)];
    // A rotation scaled by k has squares that add up to 3 * k * k, because each of its three
    // columns has length k. A scale of 2 gives a sum of 12, and the root of 12 / 3 is 2 again.
    float k = std::sqrt(sum / 3.0f);
    // A matrix without scale would keep the graph invisible for good.
    if (!(k > 0.0f) || !std::isfinite(k)) k = 1.0f;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) m[std::size_t(c * 4 + r)] = m_settings.rotation[std::size_t(c * 3 + r)] * k;
}

void MapCanvasAgg::applyRotation() {
    // For a rotation the caller has already written into the settings: the saved copy becomes
    // equal to it, while rotateBy saves the one before its turn.
    m_settings.savedRotation = m_settings.rotation;
    rebuildModelMatrix();
    Refresh();
}

void MapCanvasAgg::zoomBy(float d) {
    // A d of 1 moves the graph by 60 units of depth; a wheel notch passes 0.05 and moves it by 3.
    m_settings.translation[2] += d * 60.0f;
    clampZoom();
    Refresh();
}

void MapCanvasAgg::clampZoom() {
    // Depth is limited as an offset from -85 in steps of 60: the range -1.3 to 1.3 allows -163 to
    // -7. A depth of 0 gives about 1.42, is cut to 1.3 and becomes -7.
    const float z = (m_settings.translation[2] + 85.0f) / 60.0f;
    m_settings.translation[2] = std::min(std::max(z, -1.3f), 1.3f) * 60.0f - 85.0f;
    Refresh();
}

// Turns by a and b hundredths of a radian, so dragging 100 pixels turns the graph by one radian.
void MapCanvasAgg::rotateBy(int a, int b) {
    m_settings.savedRotation = m_settings.rotation;
    const float ta = float(a) / 100.0f, tb = float(b) / 100.0f;
    const float ca = std::cos(ta), sa = std::sin(ta), cb = std::cos(tb), sb = std::sin(tb);
    // Column order.
    const std::array<float, 9> rz{ca, sa, 0, -sa, ca, 0, 0, 0, 1};
    const std::array<float, 9> rx{1, 0, 0, 0, cb, sb, 0, -sb, cb};
    std::array<float, 9> turned{};
    // The order decides the axes: rz is multiplied on the right and turns the graph about its own
    // z axis, rx on the left and tilts it about the horizontal axis of the view. Swapping them
    // would make a sideways drag roll a tilted graph. The result goes through a second array
    // because multiply3 cannot work in place.
    multiply3(m_settings.rotation, rz, turned);
    multiply3(rx, turned, m_settings.rotation);
    rebuildModelMatrix();
    Refresh();
}

// Shifts the model matrix itself, while a mouse pan changes the separate translation in the
// settings. A positive dy moves the graph down as in window coordinates, hence the minus.
void MapCanvasAgg::pan(float dx, float dy) {
    m_settings.modelMatrix[12] += dx;
    m_settings.modelMatrix[13] -= dy;
    Refresh();
}

// ------------------------------------------------------------------ sites

void MapCanvasAgg::hitTest(int x, int y) {
    WeightedSelection& selection = m_settings.selection;
    // The frame is drawn in the buffer's pixels, the pointer is in the
    // window's.
    const double scale = GetContentScaleFactor();
    // At a scale of 2 the pointer at (100, 50) is tested at (200, 100). The limit is a squared
    // distance in window pixels, so it grows by scale * scale, here by 4.
    const MapRendererAgg::Hit hit = m_renderer.hitTest(x * scale, y * scale);
    if (!hit.found || hit.distance2 > kHitLimit2 * scale * scale || !m_model) {
        // A miss clears the hover site, and callers test the pointer for validity to tell a hit
        // from a miss.
        selection.invalidatePointer();
        return;
    }
    // The hit is a site of the shown grid, but the selection holds source sites, so the index is
    // mapped back to the root model before it is stored.
    const vorn::ModelIndex shown = m_mesh.modelIndex(hit.column, hit.row);
    selection.setPointer(m_model->mapToRoot(shown));
}

// ------------------------------------------------------------------ painting

void MapCanvasAgg::Refresh(bool eraseBackground, const wxRect* rect) {
    // The toolkit's request may not lead to a paint at once; the dirty flag lets the tick repeat
    // it until paint has run.
    markDirty();
    vorn::gui::wx::Panel::Refresh(eraseBackground, rect);
}

bool MapCanvasAgg::Show(bool show) {
    const bool changed = vorn::gui::wx::Panel::Show(show);
    Refresh();
    return changed;
}

void MapCanvasAgg::onSize(wxSizeEvent& event) {
    // Passed on so that the toolkit's own handling of the size change still runs.
    event.Skip();
    Refresh();
}

void MapCanvasAgg::markDirty() {
    m_dirty = true;
    // The connection is tested rather than the dirty flag: a hidden canvas stays dirty but has
    // dropped its tick, and the next change has to connect it again.
    if (m_timer && !m_tickConnection.isConnected()) m_tickConnection = m_timer->tick.connect(this, &MapCanvasAgg::onTimer);
}

void MapCanvasAgg::onTimer() {
    if (m_dirty && IsShownOnScreen()) {
        // The base version is called because the canvas is dirty and connected already. The
        // connection stays until a later tick finds the frame painted.
        vorn::gui::wx::Panel::Refresh(false);
        return;
    }
    // Painted, or hidden (the expose of its showing paints it): nothing to
    // tick for until the next change.
    m_tickConnection.disconnect();
}

void MapCanvasAgg::paintCallback(void* context, wxDC& dc) { static_cast<MapCanvasAgg*>(context)->paint(dc); }

void MapCanvasAgg::paint(wxDC& dc) {
    const wxSize client = GetClientSize();
    const double scale = GetContentScaleFactor();
    SharedBuffer& buffer = shared();
    // The buffer counts device pixels: a 400 by 300 client area at a scale of 1.5 needs 600 by
    // 450.
    const int width = int(std::lround(client.x * scale)), height = int(std::lround(client.y * scale));
    // A smaller canvas reuses a larger buffer unchanged.
    const bool fits = buffer.bitmap.IsOk() && buffer.scale == scale && buffer.bitmap.GetWidth() >= width &&
                      buffer.bitmap.GetHeight() >= height;
    if (!fits && client.x > 0 && client.y > 0) {
        // The old bitmap is freed before the new one is made, so the two are not in memory
        // together. If creation fails, the shared buffer stays empty and the background is filled
        // below.
        buffer.bitmap = wxBitmap();
        wxBitmap made;
        if (made.CreateWithDIPSize(client, scale, 24)) {
            buffer.bitmap = made;
            buffer.scale = scale;
            ++buffer.allocations;
            if (buffer.order < 0) buffer.order = redFirst(buffer.bitmap) ? 1 : 0;
        }
    }
    // Leaves the dirty flag set, so the tick tries again while the canvas is on screen.
    if (!buffer.bitmap.IsOk() || client.x <= 0 || client.y <= 0) {
        dc.SetBackground(wxBrush(colourOf(m_settings.colour(kMapGraphBackground))));
        dc.Clear();
        return;
    }
    // A model or overlay that went before the view told the canvas must
    // not be read again.
    if (m_mesh.model() && !m_model) {
        // The mesh keeps its own pointer, whereas the guarded one has become null with the model.
        // The difference between the two shows that the model is gone, and it has to be cleared
        // before the rebuild reads it.
        m_mesh.setModel(nullptr);
        m_meshStale = true;
    }
    if (m_mesh.overlay() && !m_overlay) {
        m_mesh.setOverlay(nullptr);
        m_meshStale = true;
    }
    if (m_meshStale) {
        m_mesh.rebuild();
        // Without a model the axes count as valid, so an empty graph shows no warning.
        m_settings.axesValid = m_model ? m_model->axesMonotonic() : true;
        // The rebuilt mesh can change what the axes show: one more frame.
        Refresh();
        m_meshStale = false;
    }
    if (m_trailsStale) {
        // Runs after a possible rebuild, so the trails are worked out on the current mesh.
        m_mesh.updateTrails();
        m_trailsStale = false;
    }
    renderFrame(buffer.bitmap, width, height, scale);
    // The buffer may be larger than this canvas; what lies beyond the window is clipped.
    dc.DrawBitmap(buffer.bitmap, 0, 0);
    // Cleared after the drawing, so the next tick finds nothing to do and disconnects.
    m_dirty = false;
    ++m_frames;
}

void MapCanvasAgg::renderFrame(wxBitmap& bitmap, int width, int height, double scale) {
    const int dpiPercent = int(std::lround(scale * 100.0));
    {
        // Raw access to the pixels has to end with this block before a device context selects the
        // same bitmap.
        wxNativePixelData data(bitmap);
        if (!data) return;
        MapFrame frame;
        frame.pixels = reinterpret_cast<uint8_t*>(data.GetPixels().m_ptr);
        frame.stride = data.GetRowStride();
        frame.width = width;
        frame.height = height;
        frame.dpiPercent = dpiPercent;
        // Has to come before the render, which places the graph and its axis labels by the areas
        // set here.
        layoutTexts(width, height, dpiPercent);
        m_renderer.render(frame);
        // The renderer writes red first, so on a blue-first bitmap the outer bytes of each 3-byte
        // pixel are swapped. This is limited to the frame, not the whole buffer, and must precede
        // the texts, which the toolkit draws in its own order.
        if (shared().order == 0) {
            for (int y = 0; y < height; ++y) {
                uint8_t* p = frame.pixels + std::ptrdiff_t(y) * frame.stride;
                for (int x = 0; x < width; ++x, p += 3) std::swap(p[0], p[2]);
            }
        }
    }
    wxMemoryDC dc(bitmap);
    if (!dc.IsOk()) return;
    // Positions are in the buffer's pixels.
    if (scale != 1.0) dc.SetUserScale(1.0 / scale, 1.0 / scale);
    drawTexts(dc, width, height, dpiPercent);
    // The bitmap has to be deselected before paint draws it to the window; a bitmap is not usable
    // elsewhere while a memory context holds it.
    dc.SelectObject(wxNullBitmap);
}

// ------------------------------------------------------------------ texts

std::pair<int, int> MapCanvasAgg::textExtent(const vorn::String& text) {
    // Measured in the canvas's own font, the one drawTexts sets, so layout and drawing agree.
    int w = 0, h = 0;
    GetTextExtent(text, &w, &h);
    return {w, h};
}

int MapCanvasAgg::charHeight() { return GetCharHeight(); }

void MapCanvasAgg::valueTicks(unsigned pixelLength, double low, double high, std::vector<double>& out) {
    out.clear();
    // The negated comparison also rejects NaN limits. An empty range or zero length leaves the
    // list empty.
    if (!(high > low) || pixelLength == 0) return;
    vorn::gui::wx::AxisTickGen ticks;
    ticks.setup(pixelLength, m_tickMetrics, false, false, false, low, high);
    if (!ticks.hasTicks()) return;
    // The last index is inclusive: ticks at 0, 5 and 10 have a last index of 2 and give three
    // values.
    for (int i = 0; i <= ticks.lastIndex; ++i) out.push_back(ticks.valueOf(i));
}

void MapCanvasAgg::drawShadowed(wxDC& dc, const wxString& text, int x, int y, const wxColour& colour) {
    const vorn::ColourRgba& shadow = m_settings.colour(kMapGraphTextShadow);
    // The shadow is drawn first, one unit to the right and below, so the text covers it. An alpha
    // of 0 switches it off.
    if (shadow.alpha != 0) {
        dc.SetTextForeground(colourOf(shadow));
        dc.DrawText(text, x + 1, y + 1);
    }
    dc.SetTextForeground(colour);
    dc.DrawText(text, x, y);
}

bool MapCanvasAgg::gradientBarShown() const {
    const int mode = m_settings.colourMode;
    // Solid and state colouring do not map values to the gradient, so a scale would mean nothing.
    // Layout and drawing both ask here, which keeps the reserved area in step with what is drawn.
    return m_settings.renderOption(kRenderColour) && m_settings.showGradientBar && mode != kColourGraphSolid &&
           mode != kColourGraphState;
}

vorn::String MapCanvasAgg::legendLine(int axis) const {
    static const wchar_t* const letters[] = {L"x", L"y", L"z"};
    // The callers have to check that there is a model; it is used here without a test.
    const IMetaObjectModel* model = m_model.get();
    vorn::String title;
    model->axisTitle(title, axis);
    vorn::String label = model->axisLabel(axis);
    // The value axis of a map has no title of its own: it is the map's.
    if (title.IsEmpty()) label = (model->object() ? model->object()->name() : model->title()) + label;
    return vorn::String(letters[axis]) + L": " + label;
}

std::vector<std::pair<vorn::String, const IMetaObjectModel*>> MapCanvasAgg::valueLines() const {
    std::vector<std::pair<vorn::String, const IMetaObjectModel*>> lines;
    const IMetaObjectModel* model = m_model.get();
    if (!model || m_mesh.empty()) return lines;
    // The selection holds source sites; the labels read the shown model.
    vorn::ModelIndex site = m_settings.selection.cursor();
    if (site.isInvalid()) return lines;
    // The cursor may lie at a source site the shown model does not contain. The bounds are those
    // of the mesh, so a site outside the drawn grid gives no lines.
    site = model->mapFromRoot(site);
    if (site.isInvalid() || site.row() < 0 || site.column() < 0 || site.row() >= int(m_mesh.rows()) ||
        site.column() >= int(m_mesh.columns()))
        return lines;
    // Adds the unit if there is one and keeps the model the line was read from. An x value of 20
    // with the unit "mg" becomes "x: 20 mg".
    auto line = [&](vorn::String content, int unitAxis, const IMetaObjectModel* of) {
        const vorn::String unit = unitOf(of, unitAxis);
        if (!unit.IsEmpty()) content += L" " + unit;
        lines.emplace_back(content, of);
    };
    vorn::String value;
    model->axisValueText(value, 0, site.column(), -1);
    line(L"x: " + value, 0, model);
    model->axisValueText(value, 1, site.row(), -1);
    line(L"y: " + value, 1, model);
    model->valueText(value, site, -1, nullptr);
    line(L"z: " + value, 2, model);
    if (const IMetaObjectModel* overlay = m_mesh.overlay()) {
        // The overlay is read at the shown model's index without any mapping, so its sites have to
        // correspond to those of the shown grid.
        overlay->valueText(value, site, -1, nullptr);
        line(overlay->title() + L": " + value, 2, overlay);
    }
    return lines;
}

// Measures the texts the frame will draw over the surface before the
// surface is drawn: the graph is placed beside the gradient bar and above
// the legend, and no axis label goes under a text or out of the window.
void MapCanvasAgg::layoutTexts(int width, int height, int s) {
    m_textAreas = TextAreas();
    const int h = GetCharHeight();
    // The parameter s is the scale in percent, and the integer division rounds down: a margin of 3
    // is 3 at 100, 4 at 150 and 6 at 200.
    const int m = 3 * s / 100;
    const auto extent = [this](const vorn::String& text) { return textExtent(text).first; };
    const IMetaObjectModel* model = m_model.get();
    if (gradientBarShown()) {
        // These measures are repeated in drawGradientBar and have to be changed in both places, or
        // the graph would run under the bar. A text height of 16 at 100 percent gives a step of 18
        // and a bar height of 127.
        const int step = h + 2 * s / 100;
        const int left = 5 * s / 100, top = 10 * s / 100, bar = 20 * s / 100, barHeight = 7 * step + 1;
        int right = left + bar + 1;
        int bottom = top + barHeight + 1;
        if (const IMetaObjectModel* source = m_mesh.overlay() ? m_mesh.overlay() : model) {
            const RangePair range = scaleLimits(source);
            // The eight labels are formatted just as they are drawn, because the widest one
            // decides where the graph may begin. A range of 0 to 70 gives 0, 10, 20 and so on up
            // to 70.
            for (int k = 0; k <= 7; ++k) {
                vorn::String label;
                source->realToText(label, vorncom::Var(range.lower + (double(k) / 7.0) * (range.upper - range.lower)));
                right = std::max(right, left + bar + 5 * s / 100 + 2 + extent(label) + 1);
            }
            // The lowest label is centred on the bottom row of the bar, so about half of it hangs
            // below; the last 1 is for the shadow.
            bottom = std::max(bottom, top + barHeight - 1 - h / 2 - 1 + h + 1);
            const vorn::String unit = unitOf(source, 2);
            if (!unit.IsEmpty()) {
                right = std::max(right, std::max(0, left + (bar - extent(unit)) / 2) + extent(unit) + 1);
                // The unit stands below the lowest label, so its bottom edge replaces the earlier
                // one without a comparison.
                bottom = top + barHeight + left + h + 1;
            }
        }
        m_textAreas.gradientBar = MapRect{0, 0, right + m, bottom + m};
    }
    if (m_settings.showAxisLegend && model) {
        int widest = 0;
        for (int axis = 0; axis < 3; ++axis) widest = std::max(widest, extent(legendLine(axis)));
        // Three lines counted up from the bottom edge, with the same formula as in drawAxisLegend.
        const int top = height - 3 * (h + m);
        m_textAreas.legend = MapRect{width - m - widest - m, top - m, widest + 2 * m, height - top + m};
    }
    if (m_settings.showValueLabels) {
        // An invalid or hidden cursor gives no lines, and the area then stays empty.
        const auto lines = valueLines();
        int widest = 0;
        for (const auto& line : lines) widest = std::max(widest, extent(line.first));
        if (!lines.empty())
            m_textAreas.valueLabels = MapRect{width - m - widest - m, 0, widest + 2 * m, int(lines.size()) * (m + h) + m};
    }

    // The graph takes what the bar leaves on the left and the legend at the
    // bottom; a window too small for that keeps the whole window.
    MapRect area{m_textAreas.gradientBar.width, 0, width - m_textAreas.gradientBar.width,
                 m_textAreas.legend.height > 0 ? m_textAreas.legend.y : height};
    // Too small means less than four text heights in either direction: 64 pixels for a height of
    // 16.
    if (area.width < 4 * h || area.height < 4 * h) area = MapRect{0, 0, width, height};
    m_renderer.setLayoutArea(area);
    std::vector<MapRect> reserved;
    // Areas of texts not shown are empty and are left out. The value labels are reserved against
    // axis labels but do not shrink the graph area, so the surface may reach under them.
    for (const MapRect& r : {m_textAreas.gradientBar, m_textAreas.legend, m_textAreas.valueLabels})
        if (r.width > 0 && r.height > 0) reserved.push_back(r);
    // The outside of the window: a label that would be cut is not drawn.
    const int far = 100000;
    // Four strips above, below, left and right of the window, deep enough to catch a label
    // crossing any edge.
    reserved.push_back(MapRect{-far, -far, 2 * far, far});
    reserved.push_back(MapRect{-far, height, 2 * far, far});
    reserved.push_back(MapRect{-far, -far, far, 2 * far});
    reserved.push_back(MapRect{width, -far, far, 2 * far});
    m_renderer.setReservedAreas(std::move(reserved));
}

void MapCanvasAgg::drawTexts(wxDC& dc, int width, int height, int dpiPercent) {
    const wxColour text = colourOf(m_settings.colour(kMapGraphText));
    dc.SetTextForeground(text);
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // These texts were placed by the render just before, so this has to follow it. The canvas's
    // own texts come afterwards and lie on top.
    for (const MapTextItem& item : m_renderer.texts()) drawShadowed(dc, item.text, item.x, item.y, colourOf(item.colour));
    if (gradientBarShown()) drawGradientBar(dc, dpiPercent);
    if (m_settings.showAxisLegend) drawAxisLegend(dc, width, height, dpiPercent);
    if (m_settings.showValueLabels) drawValueLabels(dc, width, dpiPercent);
    const int h = GetCharHeight();
    if (!m_settings.axesValid)
        drawShadowed(dc, vorn::tr("Warning: Axes are not valid (not monotonic)."), 1, height - h - h / 2,
                     wxColour(255, 0, 0));
    if (m_settings.percentChangeActive) drawPercentChange(dc, width, height);
}

void MapCanvasAgg::drawGradientBar(wxDC& dc, int s) {
    const int h = GetCharHeight();
    const int step = h + 2 * s / 100;
    const int left = 5 * s / 100, top = 10 * s / 100, width = 20 * s / 100, height = 7 * step + 1;
    // The maximum at the top, one line per pixel row.
    const vorn::Gradient& gradient = m_settings.gradient.gradient();
    for (int row = 0; row < height; ++row) {
        // The first row gives 1.0 and the last 0.0, so both ends of the gradient are reached
        // exactly.
        const double t = height > 1 ? 1.0 - double(row) / double(height - 1) : 0.5;
        const vorn::ColourRgba c = gradient.colourAt(t);
        dc.SetPen(wxPen(wxColour(c.red, c.green, c.blue)));
        dc.DrawLine(left, top + row, left + width, top + row);
    }
    const wxPen frame(wxColour(221, 221, 221), 1, wxPENSTYLE_SOLID);
    dc.SetPen(frame);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // The frame lies one pixel outside the bar and covers none of its colours.
    dc.DrawRectangle(left - 1, top - 1, width + 2, height + 2);

    // With an overlay the scale shows the overlay's range, as in layoutTexts. Without either model
    // the bar stays without numbers.
    const IMetaObjectModel* source = m_mesh.overlay() ? m_mesh.overlay() : m_model.get();
    if (!source) return;
    const RangePair range = scaleLimits(source);
    const wxColour text = colourOf(m_settings.colour(kMapGraphText));
    const vorn::String unit = unitOf(source, 2);
    if (!unit.IsEmpty()) {
        const int w = dc.GetTextExtent(unit).x;
        drawShadowed(dc, unit, std::max(0, left + (width - w) / 2), top + height + left, text);
    }
    for (int k = 0; k <= 7; ++k) {
        const double value = range.lower + (double(k) / 7.0) * (range.upper - range.lower);
        vorn::String label;
        source->realToText(label, vorncom::Var(value));
        // Value 0 is at the bottom row and value 7 exactly at the top row, since the bar is 7
        // steps plus one pixel high. That is why the height carries the extra 1.
        const int y = top + height - 1 - k * step;
        dc.SetPen(frame);
        dc.DrawLine(left + width, y, left + width + 5 * s / 100, y);
        drawShadowed(dc, label, left + width + 5 * s / 100 + 2, y - h / 2 - 1, text);
    }
}

void MapCanvasAgg::drawAxisLegend(wxDC& dc, int width, int height, int s) {
    const IMetaObjectModel* model = m_model.get();
    // Also protects legendLine, which needs a model.
    if (!model) return;
    const int h = GetCharHeight();
    const int m = 3 * s / 100;
    const wxColour text = colourOf(m_settings.colour(kMapGraphText));
    int y = height - 3 * (h + m);
    for (int axis = 0; axis < 3; ++axis, y += m + h) {
        const vorn::String line = legendLine(axis);
        drawShadowed(dc, line, width - m - dc.GetTextExtent(line).x, y, text);
    }
}

void MapCanvasAgg::drawValueLabels(wxDC& dc, int width, int s) {
    const int h = GetCharHeight();
    const int m = 3 * s / 100;
    const wxColour text = colourOf(m_settings.colour(kMapGraphText));
    int y = m;
    // Built again from the same cursor as in layoutTexts, so the lines fit the area reserved for
    // them.
    for (const auto& line : valueLines()) {
        drawShadowed(dc, line.first, width - m - dc.GetTextExtent(line.first).x, y, text);
        y += m + h;
    }
}

void MapCanvasAgg::drawPercentChange(wxDC& dc, int width, int height) {
    const vorn::String text = percentChangeText(m_settings.percentChange);
    const wxColour colour(247, 206, 0);
    const int h = GetCharHeight();
    // The change is shown twice: small at the bottom left and, in a font half as large again,
    // centred near the top. A 9 point font becomes 13 after the integer division.
    drawShadowed(dc, text, 1, height - h - h / 2, colour);
    const wxFont font = dc.GetFont();
    wxFont large = font;
    large.SetPointSize(font.GetPointSize() * 3 / 2);
    dc.SetFont(large);
    const wxSize extent = dc.GetTextExtent(text);
    drawShadowed(dc, text, (width - extent.x) / 2, extent.y / 2, colour);
    // The context's former font is put back for whatever is drawn next.
    dc.SetFont(font);
}

// ------------------------------------------------------------------ input

void MapCanvasAgg::releaseCapture() {
    // Releasing a capture the window does not hold is an error in the toolkit, so it is asked
    // first; the canvas's own flag is cleared either way.
    if (HasCapture()) ReleaseMouse();
    m_captured = false;
}

void MapCanvasAgg::applyPercentChange() {
    IMetaObjectModel* model = m_model.get();
    if (!model) return;
    // The settings' selection is the source's copy, so the edit goes to
    // the source model in its own grid.
    if (auto* proxy = dynamic_cast<AbstractMetaObjectModelProxy*>(model))
        if (IMetaObjectModel* source = proxy->sourceMetaModel()) model = source;
    // The change is kept as a fraction and passed as a percentage: 0.2 becomes 20.
    model->scaleWeighted(m_settings.selection.cellWeights(), m_settings.percentChange * 100.0, false);
}

// Handles the left-button gestures through m_dragMode, where 0 is none or selecting, 1 turning and
// 2 panning. The right button has its own flag for changing values by percent. Steps are taken
// relative to the last position, which is stored at the end of each handled event.
void MapCanvasAgg::onMouse(wxMouseEvent& event) {
    const bool press = event.ButtonDown() || event.ButtonDClick();
    const bool release = event.ButtonUp();
    // Buttons are passed on so that the toolkit's default handling, such as taking the focus,
    // still happens.
    if (press || release) event.Skip();
    if (event.GetId() != GetId()) return;

    const int x = event.GetX(), y = event.GetY();
    const bool ctrl = event.ControlDown(), shift = event.ShiftDown(), alt = event.AltDown();
    bool changed = false;
    const wxSize client = GetClientSize();
    const bool inside = x < client.x && y < client.y;
    WeightedSelection& selection = m_settings.selection;

    if (event.Leaving()) {
        Refresh();
        // Turning, panning and the percent drag keep the capture outside the window. A selection
        // drag gives it up, and later motions then no longer extend it.
        if (m_captured && m_dragMode == 0 && !m_percentDrag) releaseCapture();
    }
    if (event.GetEventType() == wxEVT_MOUSEWHEEL && event.GetWheelDelta() != 0)
        zoomBy(float(event.GetWheelRotation()) / float(event.GetWheelDelta()) * 0.05f);
    if (press && !m_captured) {
        if (!HasCapture()) CaptureMouse();
        m_captured = true;
    }
    if (release && m_captured && inside) releaseCapture();

    const bool rightRelease = event.RightUp();
    if (event.RightIsDown() && event.Dragging() && m_captured) {
        // The start row is taken at the first dragged motion, not at the press, so the change
        // begins at 0.
        if (!m_percentDrag) {
            m_percentDrag = true;
            m_percentStartY = y;
        }
        // Upwards is positive with half a percent per pixel: 40 pixels up give 0.2, that is 20
        // percent.
        m_settings.percentChange = double(m_percentStartY - y) * 0.005;
        m_settings.percentChangeActive = true;
        // Just marked, so many motions between two ticks cost one frame.
        markDirty();
    } else if (!rightRelease) {
        // A turn or a pan ends where the button goes up: a busy server may
        // coalesce or drop the motions before the release.
        if (event.LeftUp() && (x != m_lastX || y != m_lastY)) {
            if (m_dragMode == 1) {
                rotateBy(x - m_rotateX, y - m_rotateY);
                m_rotateX = x;
                m_rotateY = y;
                changed = true;
            } else if (m_dragMode == 2) {
                m_settings.translation[0] += float(x - m_lastX) * 0.05f;
                m_settings.translation[1] -= float(y - m_lastY) * 0.05f;
                changed = true;
            }
        }
        // In rotate mode a plain drag turns and Ctrl selects; otherwise a plain drag selects and
        // Ctrl turns.
        const bool selectKey = m_settings.rotateMode ? ctrl : !ctrl;
        const bool anyDown = event.LeftIsDown() || event.MiddleIsDown() || event.RightIsDown() ||
                             event.Aux1IsDown() || event.Aux2IsDown();
        // Motion without a button skips the hit test.
        if (selectKey && !shift && !alt && (press || release || anyDown)) {
            hitTest(x, y);
            const vorn::ModelIndex hover = selection.pointer();
            if (event.LeftDown() || event.LeftDClick()) {
                if (!hover.isInvalid()) {
                    selection.cursorFromPointer();
                    selection.dragStartFromPointer();
                    selection.clearAll();
                    selection.cursorFromPointer();
                    selection.setCurrent(hover);
                    // The weights are brought up to date before the selection is handed on, so the
                    // receivers see the clicked site.
                    selection.rebuildWeights();
                    selectionPassedOn();
                    if (m_model) m_model->noteSelection(selection);
                } else {
                    selection.clearAll();
                    selection.invalidateDragStart();
                }
            } else if (event.LeftUp()) {
                if (!selection.cursor().isInvalid()) {
                    selection.selectDragRange();
                    if (m_model) m_model->noteSelection(selection);
                }
                // Cleared after the range was selected, so the next drag begins with no start
                // site.
                selection.invalidateDragStart();
                selection.rebuildWeights();
                selectionPassedOn();
                m_dragMode = 0;
            } else if (event.LeftIsDown() && m_captured) {
                if (!hover.isInvalid()) {
                    selection.cursorFromPointer();
                    // A drag that began beside the graph has no start site yet; the first site it
                    // reaches becomes the start.
                    if (selection.dragStart().isInvalid()) {
                        selection.dragStartFromPointer();
                        selectionPassedOn();
                    }
                }
            }
            changed = true;
        } else if (event.LeftUp()) {
            m_dragMode = 0;
        } else if (event.LeftDown() && alt) {
            m_settings.savedTranslation = m_settings.translation;
            m_dragMode = 2;
        } else if (event.LeftDown() && (ctrl || m_settings.rotateMode)) {
            m_settings.savedRotation = m_settings.rotation;
            m_rotateX = x;
            m_rotateY = y;
            m_dragMode = 1;
            changed = true;
        } else if (m_dragMode == 1) {
            rotateBy(x - m_rotateX, y - m_rotateY);
            m_rotateX = x;
            m_rotateY = y;
            changed = true;
        } else if (m_dragMode == 2 && (x != m_lastX || y != m_lastY)) {
            // Twenty pixels move the graph by one unit. Window rows grow downwards, so y is
            // subtracted.
            m_settings.translation[0] += float(x - m_lastX) * 0.05f;
            m_settings.translation[1] -= float(y - m_lastY) * 0.05f;
            changed = true;
        }
    }
    if (rightRelease && m_percentDrag) {
        m_percentDrag = false;
        // Applied before the reset below, because applyPercentChange reads the fraction from the
        // settings.
        if (m_settings.percentChangeActive) applyPercentChange();
        m_settings.percentChangeActive = false;
        m_settings.percentChange = 0.0;
        markDirty();
        // No context menu after the drag.
        event.Skip(false);
    }
    m_lastX = x;
    m_lastY = y;
    if (changed) Refresh();
}

// The toolkit requires a window that captures the mouse to handle this event. Turns and pans keep
// the position reached so far.
void MapCanvasAgg::onCaptureLost(wxMouseCaptureLostEvent&) {
    // The toolkit has dropped the capture already; one still held (an event
    // raised by hand) must not outlive the drag.
    if (HasCapture()) ReleaseMouse();
    m_captured = false;
    m_settings.selection.invalidateDragStart();
    m_dragMode = 0;
    m_percentDrag = false;
    // A drag cut short is dropped, never applied.
    if (m_settings.percentChangeActive) {
        m_settings.percentChangeActive = false;
        m_settings.percentChange = 0.0;
        markDirty();
    }
}

void MapCanvasAgg::onKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool arrow = key == WXK_LEFT || key == WXK_RIGHT || key == WXK_UP || key == WXK_DOWN;
    const bool alt = event.AltDown(), ctrl = event.ControlDown();
    if (arrow && (alt || ctrl)) {
        // Shift makes the steps ten times larger: a turn goes from 0.02 to 0.2 radians and a pan
        // from 0.05 to 0.5. Alt wins when Ctrl is held as well.
        const int g = event.ShiftDown() ? 20 : 2;
        const float e = event.ShiftDown() ? 0.5f : 0.05f;
        const int dx = key == WXK_LEFT ? -1 : key == WXK_RIGHT ? 1 : 0;
        const int dy = key == WXK_UP ? -1 : key == WXK_DOWN ? 1 : 0;
        if (alt)
            pan(float(dx) * e, float(dy) * e);
        else
            rotateBy(dx * g, dy * g);
        return;
    }
    // Other keys go to the view's handler first; one it does not take goes on to the toolkit.
    if (!viewKeyDown || !viewKeyDown(event)) event.Skip();
}

void MapCanvasAgg::onKeyUp(wxKeyEvent& event) {
    // A key the view takes ends here, and the hover marker is then left as it is.
    if (viewKeyUp && viewKeyUp(event)) return;
    const int key = event.GetKeyCode();
    if (key == WXK_SHIFT || key == WXK_ALT || key == WXK_CONTROL) {
        // The hover marker of a modifier gesture goes at once.
        m_settings.selection.invalidatePointer();
        Refresh();
        Update();
        return;
    }
    event.Skip();
}

void MapCanvasAgg::onScroll(wxScrollWinEvent& event) {
    // The position is kept here as well: a canvas made without a scroll
    // bar still zooms by scroll events.
    const int p = HasScrollbar(wxHORIZONTAL) ? GetScrollPos(wxHORIZONTAL) : m_scrollPosition;
    const wxEventType type = event.GetEventType();
    int next = p;
    if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE)
        next = event.GetPosition();
    else if (type == wxEVT_SCROLLWIN_TOP)
        next = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        next = 127;
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        next = p - 1;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        next = p + 1;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        next = p - 12;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        next = p + 12;
    // Keeps steps inside the range: a page down from 120 would reach 132 and stops at 127.
    next = std::clamp(next, 0, 127);
    if (next == p) return;
    m_scrollPosition = next;
    if (HasScrollbar(wxHORIZONTAL)) SetScrollbar(wxHORIZONTAL, next, 1, 127);
    // Position 0 gives a depth of -85 and 127 gives -25. The depth is set outright, not moved by a
    // step, so scrolling replaces a depth reached with the wheel.
    m_settings.translation[2] = float(next) / 127.0f * 60.0f - 85.0f;
    clampZoom();
    Refresh();
}
