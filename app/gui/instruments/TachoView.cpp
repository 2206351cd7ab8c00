/*
 * Shows one channel on a dial by joining a layered canvas to a renderer that draws into raw
 * pixels. The canvas calls drawFace for the static layer and drawMovingParts for the layer over
 * it, and both reach the bitmap's memory through drawIntoBitmap. A plain repaint only invalidates
 * the canvas, while a changed setting or source goes through redrawFace, which renews the face as
 * well. The renderer's `changed` signal also keeps an open configuration dialog in step. Renderers
 * start from one layout-wide style, which the functions registered here load, save and reset.
 */
#include "app/gui/instruments/TachoView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/gui/instruments/TachoConfigDialog.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "framework/core/Archive.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"

#include <wx/dcmemory.h>
#include <wx/rawbmp.h>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace vorn {

namespace {

// What the layout keeps of the default style: the settings a page's tachos
// start from, in the order of the property grid's categories.
const std::vector<const char*>& archivedStyleKeys() {
    // A style key missing from this list is neither saved nor loaded, so it holds its default
    // after a layout has been loaded.
    static const std::vector<const char*> keys{
        "major_ticks", "minor_ticks", "font_size", "inner_font_size", "value_font_size", "tick_decimal_places",
        "value_decimal_places", "center_x_view", "center_y_view", "center_x", "center_y", "scale_x", "scale_y",
        "label_x", "label_y", "value_x", "value_y", "arm_length", "start_angle", "end_angle", "tick_radius",
        "tick_radius_minor", "tick_radius_major", "bezel_width_outer", "bezel_width_inner", "background_colour",
        "tick_colour", "tick_opacity", "armature_colour", "armature_opacity", "armature_glow_colour",
        "armature_glow_opacity", "label_colour", "label_opacity", "inner_label_colour", "inner_label_opacity",
        "value_colour", "value_opacity", "gloss_colour", "gloss_opacity", "face_gradient", "arm_base_gradient",
        "arm_base_bevel_gradient", "bezel_gradient", "bezel_inner_gradient"};
    return keys;
}

// Loading and saving run through the same temporary property model, so both use the same keys. The
// change callback is empty because renderers work on their own copy of the style, so no view needs
// a redraw.
void serializeLayoutStyle(Archive& archive) {
    TachoStyle& style = layoutTachoStyle();
    // Resetting first gives a key that the layout lacks its default, not the value left from the
    // layout before.
    if (archive.isLoading()) style.reset();
    PropertyModel model;
    TachoRenderer::defineStyleProperties(model, style, archivedStyleKeys(), [] {});
    model.serialize(archive);
}

// Whether the toolkit's 24-bit pixels run red first; worked out once by
// writing a pixel and reading it back through the toolkit's conversion.
bool nativeRedFirst() {
    // The probe writes E0 80 20. If red reads back as 0x20, the third byte is red and the answer
    // is false; if it reads back as 0xE0, the answer is true. Without pixel access or a valid
    // image the answer is also true, which means no swapping.
    static const bool redFirst = [] {
        wxBitmap probe(1, 1, 24);
        {
            // The accessor has its own scope so that it is gone before the bitmap is converted
            // below.
            wxNativePixelData data(probe);
            if (!data) return true;
            auto* p = reinterpret_cast<unsigned char*>(data.GetPixels().m_ptr);
            p[0] = 0xE0;
            p[1] = 0x80;
            p[2] = 0x20;
        }
        const wxImage image = probe.ConvertToImage();
        return !(image.IsOk() && image.GetRed(0, 0) == 0x20);
    }();
    return redFirst;
}

// Works in place, so a second call undoes the first. Rows are reached by stride because padding
// may follow the last pixel: 5 pixels fill 15 bytes, but the row may take 16.
void swapRedAndBlue(const GaugePixels& pixels) {
    for (int y = 0; y < pixels.height; ++y) {
        unsigned char* p = pixels.data + std::ptrdiff_t(y) * pixels.stride;
        for (int x = 0; x < pixels.width; ++x, p += 3) std::swap(p[0], p[2]);
    }
}

}  // namespace

// Falls through to the wxImage copy when there is no accessor or when ok() refuses the pixels, as
// it does for the negative stride of rows stored bottom up. The draw function runs once at most,
// and not at all if the conversion fails.
void drawIntoBitmap(wxBitmap& bitmap, const wxSize& size, const std::function<void(const GaugePixels&)>& draw) {
    {
        wxNativePixelData data(bitmap);
        if (data) {
            // The smaller of the two sizes counts, so drawing stays inside the bitmap: 300 pixels
            // asked of a bitmap 250 wide give 250.
            const GaugePixels pixels{reinterpret_cast<unsigned char*>(data.GetPixels().m_ptr),
                                     std::min(size.x, data.GetWidth()), std::min(size.y, data.GetHeight()),
                                     data.GetRowStride()};
            if (pixels.ok()) {
                const bool swap = !nativeRedFirst();
                // The bitmap may already hold the face, over which the moving parts are blended.
                // Swapping before the drawing puts those pixels in the renderer's red-first order;
                // without it the face would come out with red and blue exchanged.
                if (swap) swapRedAndBlue(pixels);
                draw(pixels);
                if (swap) swapRedAndBlue(pixels);
                return;
            }
        }
    }
    wxImage image = bitmap.ConvertToImage();
    if (!image.IsOk()) return;
    // This crops or pads at the right and bottom and does not scale.
    if (image.GetWidth() != size.x || image.GetHeight() != size.y) image.Resize(size, wxPoint(0, 0));
    draw(GaugePixels::of(image));
    wxMemoryDC dc(bitmap);
    dc.DrawBitmap(wxBitmap(image), 0, 0);
}

namespace {

bool registerTachoView() {
    registerView(typeid(TachoView), "TachoView", [](wxWindow* parent) -> wxWindow* { return new TachoView(parent); });
    registerLayoutDefaults(LayoutDefaultsEntry{String("gauge_tacho"), &serializeLayoutStyle,
                                               [] { layoutTachoStyle().reset(); }});
    return true;
}

}  // namespace

}  // namespace vorn

CALVIX_REGISTER(vorn::registerTachoView())

namespace vorn {

TachoStyle& layoutTachoStyle() {
    // Being local, the style is built on the first call, so code that runs during start-up can use
    // it whatever the order in which globals are initialised.
    static TachoStyle style;
    return style;
}

TachoView::TachoView(wxWindow* parent) : GaugeView(parent) {
    m_canvas.attach(this, this, &TachoView::drawFace, &TachoView::drawMovingParts);
    m_renderer = std::make_unique<TachoRenderer>(&handler(), &layoutTachoStyle());
    // The cast by way of Panel picks that base's GuardedObject as the one to watch. The same path
    // is used wherever this view hands out a guard.
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    m_renderer->layoutModified = [this, alive] {
        if (alive) markLayoutModified();
    };
    m_renderer->changed.connect([this] { redrawFace(); }, static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    m_renderer->changed.connect([this] { refreshDialog(); },
                                static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    setBestSize(FromDIP(wxSize(250, 250)));
}

// The weak reference is null if the dialog has already gone, so it is not destroyed twice.
TachoView::~TachoView() {
    if (wxWindow* dialog = m_dialog.get()) dialog->Destroy();
    // The guard in this callback watches a base class, which still exists while this body runs, so
    // the callback is cleared explicitly to keep teardown from marking the layout modified.
    m_renderer->layoutModified = {};
}

TachoStyle* TachoView::globalStyle() { return &layoutTachoStyle(); }

TachoConfigDialog* TachoView::configDialog() const { return dynamic_cast<TachoConfigDialog*>(m_dialog.get()); }

void TachoView::defineProperties(PropertyModel& model) {
    AppView::defineProperties(model);
    defineGaugeProperties(model, tr("The input value that will be displayed by the tacho."));
    m_renderer->defineProperties(model);
}

// The base class takes the new id first, because the title, the face and the dialog are all
// renewed from it.
void TachoView::setObjectId(const ObjectId& id) {
    GaugeView::setObjectId(id);
    updateTitle();
    redrawFace();
    refreshDialog();
}

void TachoView::objectChanged() {
    GaugeView::objectChanged();
    redrawFace();
}

// The face layer is left as it is, which keeps a new value cheap. Whatever alters the face must
// call redrawFace instead.
void TachoView::repaint() {
    countRepaint();
    m_canvas.invalidate(true);
}

void TachoView::redrawFace() {
    m_canvas.redraw(false);
    m_canvas.invalidate(true);
}

void TachoView::refresh() {
    GaugeView::refresh();
    redrawFace();
}

// Runs on each `changed` signal and does nothing while no dialog is open.
void TachoView::refreshDialog() {
    TachoConfigDialog* dialog = configDialog();
    if (!dialog) return;
    dialog->load();
    // A change made in the dialog shows in the properties panel as well.
    bool inDialog = false;
    // Climbs from the focused window to its ancestors. Only if the dialog is among them did the
    // edit come from there, and the panel is refreshed; an edit made in the panel itself does not
    // make it reload.
    for (wxWindow* w = wxWindow::FindFocus(); w && !inDialog; w = w->GetParent()) inDialog = w == dialog;
    if (inDialog) refreshPropertiesPanelFor(*this);
}

void TachoView::drawFace(wxBitmap& bitmap) {
    const wxSize size = m_canvas.drawSize();
    ++m_staticDraws;
    if (size.x <= 0 || size.y <= 0) return;
    drawIntoBitmap(bitmap, size, [this](const GaugePixels& pixels) { m_renderer->drawStatic(pixels); });
}

void TachoView::drawMovingParts(wxBitmap& bitmap) {
    // The canvas has copied the face into this layer already.
    const wxSize size = m_canvas.drawSize();
    if (size.x <= 0 || size.y <= 0) return;
    drawIntoBitmap(bitmap, size, [this](const GaugePixels& pixels) { m_renderer->drawDynamic(pixels); });
}

// A dialog that was destroyed leaves m_dialog null, so a new one is built; otherwise the same one
// is reused. It is placed before it is shown, so it does not appear elsewhere first.
void TachoView::configure() {
    TachoConfigDialog* dialog = configDialog();
    const bool existed = dialog != nullptr;
    if (!dialog) {
        dialog = new TachoConfigDialog(this, this);
        m_dialog = dialog;
    }
    placeBeside(dialog, GetScreenRect());
    dialog->Show();
    dialog->Raise();
    if (existed) dialog->load();
}

void TachoView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    // The menu entry's action keeps a raw `this`, so it checks the guard before it uses the view.
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    menu.append(tr("Configure Gauge..."), tr("Configure the view."), gui::wx::findThemedPng("settings.png"),
                [this, alive] {
                    if (alive) configure();
                });
    menu.appendSeparator();
    GaugeView::addContextMenuItems(menu, style, event);
}

// The button is made on the first call and then shared: later calls push the same one. The caption
// info holds its own reference and may outlive the view, hence the guard in the click action.
void TachoView::addCaptionButtons(DockedWindowInfo* info) {
    GaugeView::addCaptionButtons(info);
    if (!m_configButton) {
        GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
        m_configButton = RCPtr<DockButton>(new DockButton(gui::wx::findThemedPng("dock_config.png"), [this, alive] {
            if (alive) configure();
        }));
        m_configButton->setToolTip(tr("Configure..."));
    }
    info->captionButtons.push_back(m_configButton);
}

}  // namespace vorn
