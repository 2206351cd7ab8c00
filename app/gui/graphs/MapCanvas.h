#pragma once
// The window of the 3D map graph in which the map is drawn and turned. It
// owns the renderer and the mesh, paints through one back buffer that all
// canvases of the process share, repaints at most once per tick of the
// animation timer when something changed, and turns mouse and keyboard
// input into camera moves, site selection and percent-change edits. The
// camera lives in the view's MapGraphSettings, so the view can save and
// restore it; the settings' selection is the source model's copy.
//
// Zoom is the camera's z translation: tz = z * 60 - 85, kept in -163 .. -7.
//
// GUI thread only.

#include "app/base/graphs/MapMesh.h"
#include "app/base/graphs/MapRenderer.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Panel.h"

#include <wx/event.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class IMetaObjectModel;
class MapGraphSettings;
class wxBitmap;
class wxDC;

namespace vorn::gui::wx {
class AnimTimer;
}

class MapCanvasAgg : public vorn::gui::wx::Panel, private MapAxisMetrics {
public:
    static constexpr float kZoomNear = -7.0f;
    static constexpr float kZoomFar = -163.0f;
    // Farther than this from every site (in pixels, squared) a click hits
    // nothing.
    static constexpr double kHitLimit2 = 400.0;

    MapCanvasAgg(wxWindow* parent, MapGraphSettings& settings);
    ~MapCanvasAgg() override;

    // Shows the model (null for none); sizes the selection to the source
    // model's grid and follows the model's changes.
    void setModel(IMetaObjectModel* model);
    IMetaObjectModel* model() const { return m_model.get(); }
    void setOverlay(IMetaObjectModel* overlay);

    // Changes only mark the canvas; the next tick of the animation timer
    // repaints it. A rebuild also rereads the mesh, a trail update the
    // trail intensities, both lazily at the next paint. The canvas listens
    // to the timer only while marked, so an unchanged canvas is not ticked.
    void requestRepaint() { markDirty(); }
    void requestRebuild() {
        m_meshStale = true;
        markDirty();
    }
    void requestTrailUpdate() {
        m_trailsStale = true;
        markDirty();
    }
    // Whether the canvas follows the animation timer now.
    bool followsTimer() const { return m_tickConnection.isConnected(); }

    // After the view restored the rotation from a layout.
    void applyRotation();
    void zoomBy(float d);
    void clampZoom();
    // a and b in hundredths of a radian: a turn about the map's value axis,
    // then a tilt about the screen's horizontal axis.
    void rotateBy(int a, int b);
    void pan(float dx, float dy);
    // Sets the selection's hover site to the site nearest to the window
    // point, or clears it when none lies within 20 pixels.
    void hitTest(int x, int y);

    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
    bool Show(bool show = true) override;

    // The view's part: passing the selection on to its linked views, and
    // its own key handling (true when it handled the key). Without a key
    // handler the keys are left to the toolkit.
    vorn::Signal<> selectionPassedOn;
    std::function<bool(wxKeyEvent&)> viewKeyDown;
    std::function<bool(wxKeyEvent&)> viewKeyUp;

    bool isDirty() const { return m_dirty; }
    int framesPainted() const { return m_frames; }
    MapRendererAgg& renderer() { return m_renderer; }
    MapMeshAgg& mesh() { return m_mesh; }
    MapGraphSettings& settings() { return m_settings; }

    // Where the last frame put its gradient bar with its labels, its axis
    // legend and its value labels (empty when not drawn): the axis labels
    // keep clear of them, and the surface is placed beside the first two.
    struct TextAreas {
        MapRect gradientBar, legend, valueLabels;
    };
    const TextAreas& textAreas() const { return m_textAreas; }

    // The back buffer every canvas paints through, and how often it was
    // made so far.
    static const wxBitmap& sharedBuffer();
    static int sharedBufferAllocations();
    // Whether the toolkit's 24-bit bitmaps hold red first, as checked on
    // the first buffer made (true until then).
    static bool bufferIsRgb();

private:
    // MapAxisMetrics: the window's font and the chart tick generator.
    std::pair<int, int> textExtent(const vorn::String& text) override;
    int charHeight() override;
    void valueTicks(unsigned pixelLength, double low, double high, std::vector<double>& out) override;

    static void paintCallback(void* context, wxDC& dc);
    void paint(wxDC& dc);
    void renderFrame(wxBitmap& bitmap, int width, int height, double scale);
    void drawTexts(wxDC& dc, int width, int height, int dpiPercent);
    void drawShadowed(wxDC& dc, const wxString& text, int x, int y, const wxColour& colour);
    void layoutTexts(int width, int height, int dpiPercent);
    bool gradientBarShown() const;
    vorn::String legendLine(int axis) const;
    std::vector<std::pair<vorn::String, const IMetaObjectModel*>> valueLines() const;
    void drawGradientBar(wxDC& dc, int dpiPercent);
    void drawAxisLegend(wxDC& dc, int width, int height, int dpiPercent);
    void drawValueLabels(wxDC& dc, int width, int dpiPercent);
    void drawPercentChange(wxDC& dc, int width, int height);

    void onTimer();
    void markDirty();
    void onModelChanged();
    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onScroll(wxScrollWinEvent& event);
    void onSize(wxSizeEvent& event);
    void releaseCapture();
    void rebuildModelMatrix();
    void applyPercentChange();

    MapGraphSettings& m_settings;
    MapMeshAgg m_mesh;
    MapRendererAgg m_renderer;
    vorn::GuardedPtr<IMetaObjectModel> m_model;
    vorn::GuardedPtr<IMetaObjectModel> m_overlay;
    vorn::SignalConnection m_modelConnection;
    vorn::RefCountedGuardedPtr<vorn::gui::wx::AnimTimer> m_timer;
    vorn::SignalConnection m_tickConnection;
    std::shared_ptr<class MapTickGenMetrics> m_tickMetrics;

    bool m_captured = false;
    bool m_percentDrag = false;
    int m_percentStartY = 0;
    int m_dragMode = 0;  // 0 none, 1 rotate, 2 pan
    int m_lastX = 0, m_lastY = 0;
    int m_rotateX = 0, m_rotateY = 0;
    bool m_dirty = true;
    bool m_meshStale = true;
    bool m_trailsStale = true;
    int m_frames = 0;
    int m_scrollPosition = 0;  // 0 .. 127
    TextAreas m_textAreas;
};
