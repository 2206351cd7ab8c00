#pragma once
// The round gauge ("TachoView"): one channel on a dial drawn by its
// TachoRenderer, the static face cached and only the needle, the value text,
// the hub and the gloss drawn again for a new value. "Configure Gauge..."
// and the caption's configure button open its configuration dialog, one per
// view, which edits it live. GUI thread only.

#include "app/gui/instruments/GaugeView.h"
#include "app/gui/instruments/TachoRenderer.h"
#include "framework/gui/grids/Canvas.h"

#include <wx/bitmap.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>

namespace vorn {

class TachoConfigDialog;

class TachoView : public GaugeView {
public:
    explicit TachoView(wxWindow* parent);
    ~TachoView() override;

    void defineProperties(PropertyModel& model) override;
    void setObjectId(const ObjectId& id) override;
    // Opens the configuration dialog beside the view, or brings back and
    // reloads the one that is open.
    void configure() override;
    // "Configure Gauge...", a separator, then the gauge's entries.
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    void addCaptionButtons(DockedWindowInfo* info) override;
    void refresh() override;

    TachoRenderer& renderer() { return *m_renderer; }
    // The layout-wide style, kept by the document area; null when the view
    // is on no page of one.
    TachoStyle* globalStyle();
    TachoConfigDialog* configDialog() const;
    const gui::wx::Canvas& canvas() const { return m_canvas; }
    // Static layer draws so far.
    int staticDraws() const { return m_staticDraws; }

protected:
    String caption() const override { return String("Tacho"); }
    const char* iconName() const override { return "gauge-needle.png"; }
    void repaint() override;
    gui::wx::Canvas& drawingCanvas() override { return m_canvas; }
    void objectChanged() override;
    void commsStatusChanged(const vorncom::CommsStatus&) override { redrawFace(); }

private:
    void drawFace(wxBitmap& bitmap);
    void drawMovingParts(wxBitmap& bitmap);
    void redrawFace();
    void refreshDialog();

    std::unique_ptr<TachoRenderer> m_renderer;
    wxWeakRef<wxWindow> m_dialog;
    gui::wx::Canvas m_canvas;
    int m_staticDraws = 0;
    RCPtr<DockButton> m_configButton;
};

// Runs draw on the bitmap's own pixels, width x height of size, so that a
// frame costs no conversion of a whole picture; where the toolkit gives no
// such access, on a copy put back through a device context.
void drawIntoBitmap(wxBitmap& bitmap, const wxSize& size, const std::function<void(const GaugePixels&)>& draw);

// The style every new tacho starts from, kept with the layout under
// "gauge_tacho"; a layout without it resets it.
TachoStyle& layoutTachoStyle();

}  // namespace vorn
