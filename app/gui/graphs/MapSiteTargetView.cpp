/*
 * Draws a square target for one two-axis map and marks where the live axis inputs lie around the
 * nearest site. Two watchers follow the axis inputs and are polled on idle; a change marks the
 * canvas stale, and the next paint turns each input into an offset through its axis lookup. Those
 * offsets and the orientation flags go to the layout code, and the resulting figure is rasterised
 * straight into the bitmap's pixels. Setting a model rebuilds the lookups, points the watchers at
 * the new inputs and shows or removes the "not available" notice. The orientation may come from a
 * grid view of the same model, which is looked up at paint time and watched for changes.
 */
#include "app/gui/graphs/MapSiteTargetView.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/graphs/DisplayModes.h"
#include "app/base/graphs/ModelReference.h"
#include "app/base/graphs/SiteTargetGeometry.h"
#include "app/base/session/Session.h"
#include "app/gui/tables/GridViews.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/SettingEnums.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"

#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_p.h>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/rawbmp.h>
#include <wx/sizer.h>
#include <wx/thread.h>

#include <algorithm>

using vorn::PropertyPolicy;
using vorn::String;
using vorn::tr;

// The factory hands back a bare pointer because a wxWidgets child window is deleted by its parent.
CALVIX_REGISTER(vorn::registerView(typeid(MapSiteTargetView), "MapSiteTargetView", [](wxWindow* parent) -> wxWindow* {
    return new MapSiteTargetView(parent);
}))

namespace {

std::vector<MapSiteTargetView*>& siteTargetList() {
    // Only the GUI thread builds, lists and destroys these views.
    wxASSERT(wxThread::IsMain());
    // A function-local static is built on first use, so the list exists before the first view adds
    // itself. Views are appended on construction, which keeps the oldest first.
    static std::vector<MapSiteTargetView*> views;
    return views;
}

// Whether the toolkit's 24-bit pixels run red first; worked out once by
// writing a pixel and reading it back through the toolkit's conversion.
bool targetRedFirst() {
    static const bool redFirst = [] {
        wxBitmap probe(1, 1, 24);
        {
            // The pixel access object must be gone before the bitmap is used again, hence the
            // inner block that ends before ConvertToImage.
            wxNativePixelData data(probe);
            if (!data) return true;
            auto* p = reinterpret_cast<unsigned char*>(data.GetPixels().m_ptr);
            p[0] = 0xE0;
            p[1] = 0x80;
            p[2] = 0x20;
        }
        const wxImage image = probe.ConvertToImage();
        // The bytes were written as E0, 80, 20. If the image reports red as 0x20, the third byte
        // holds red and the order is blue first, so the result is false. A failed conversion
        // counts as red first, as does failed pixel access above.
        return !(image.IsOk() && image.GetRed(0, 0) == 0x20);
    }();
    return redFirst;
}

// Paints in layers: background, then the filled segment, then the lines, so the lines stay visible
// over the fill. The pixel format is a template parameter because AGG fixes the channel order at
// compile time; paint picks the instance from targetRedFirst.
template <class PixelFormat>
void drawTarget(agg::rendering_buffer& buffer, const site_target::Figure& f, const vorn::ColourRgba& background,
                const vorn::ColourRgba& line, const vorn::ColourRgba& onSite, const vorn::ColourRgba& offSite) {
    using Base = agg::renderer_base<PixelFormat>;
    PixelFormat pixels(buffer);
    Base base(pixels);
    agg::renderer_scanline_aa_solid<Base> solid(base);
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_p8 scanline;
    // Alpha is fixed at 255, so a transparent colour setting is still drawn opaque.
    auto rgba = [](const vorn::ColourRgba& c) { return agg::rgba8(c.red, c.green, c.blue, 255); };
    base.clear(rgba(background));

    std::array<std::array<double, 2>, 4> corners{};
    // When fillPolygon returns false the corners are not used and the target has no filled
    // segment.
    if (site_target::fillPolygon(f, corners)) {
        agg::path_storage shape;
        shape.move_to(corners[0][0], corners[0][1]);
        for (int i = 1; i < 4; ++i) shape.line_to(corners[std::size_t(i)][0], corners[std::size_t(i)][1]);
        shape.close_polygon();
        rasterizer.reset();
        rasterizer.add_path(shape);
        solid.color(rgba(f.onSite ? onSite : offSite));
        agg::render_scanlines(rasterizer, scanline, solid);
    }

    agg::path_storage lines;
    for (const site_target::Square& s : f.squares) {
        // The half pixel puts a one-pixel stroke on pixel centres, so it covers one row or column
        // fully instead of two by half. With left 10 and width 5 the sides run at 10.5 and 14.5,
        // which fills columns 10 to 14 with the outer edges exactly on the square.
        const double l = s.left + 0.5, t = s.top + 0.5;
        const double r = s.left + s.width - 1 + 0.5, b = s.top + s.height - 1 + 0.5;
        lines.move_to(l, t);
        lines.line_to(r, t);
        lines.line_to(r, b);
        lines.line_to(l, b);
        lines.close_polygon();
    }
    // The first square serves as the inner one: four diagonals join the corners of the whole
    // figure to its corners, so the layout must supply at least one square.
    const site_target::Square& inner = f.squares[0];
    const double il = inner.left, it = inner.top;
    const double ir = inner.left + inner.width - 1, ib = inner.top + inner.height - 1;
    lines.move_to(0, 0);
    lines.line_to(il, it);
    lines.move_to(f.w, 0);
    lines.line_to(ir, it);
    lines.move_to(0, f.h);
    lines.line_to(il, ib);
    lines.move_to(f.w, f.h);
    lines.line_to(ir, ib);
    // The crosshair spans the full figure and crosses at the operating point, with the same
    // half-pixel shift as the squares.
    lines.move_to(f.px + 0.5, 0);
    lines.line_to(f.px + 0.5, f.h);
    lines.move_to(0, f.py + 0.5);
    lines.line_to(f.w, f.py + 0.5);
    // The stroke reads from the path it wraps while it is being rasterised, so the path has to be
    // complete here and outlive it.
    agg::conv_stroke<agg::path_storage> stroke(lines);
    stroke.width(1.0);
    rasterizer.reset();
    rasterizer.add_path(stroke);
    solid.color(rgba(line));
    agg::render_scanlines(rasterizer, scanline, solid);
}

}  // namespace

MapSiteTargetView::MapSiteTargetView(wxWindow* parent)
    : vorn::AppViewPanel(parent, wxT("MapSiteTargetView")),
      m_xWatcher([this](ParameterHandler&) { return onAxisValueChanged(); }),
      m_yWatcher([this](ParameterHandler&) { return onAxisValueChanged(); }),
      m_backgroundColour(String(L"Preferences/GaugeBackground")),
      m_lineColour(String(L"Preferences/GaugeAxis")),
      m_onSiteColour(String(L"Preferences/TargetProgrammable")),
      m_offSiteColour(String(L"Preferences/TargetNotProgrammable")) {
    // With this style the toolkit does not erase the background before a paint; drawTarget clears
    // the whole buffer itself, so erasing would add nothing but flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    setBestSize(FromDIP(wxSize(140, 140)));
    SetMinSize(wxSize(50, 50));
    m_canvas.attach(this, this, &MapSiteTargetView::paint);
    // Watcher notifications are delivered from idle time. Skipping the event lets other idle
    // handlers run as well.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        pollWatchers();
        event.Skip();
    });
    siteTargetList().push_back(this);
    vorn::addLiveView(String(L"MapSiteTargetView"), this);
}

// Takes the view out of both registries first, so that neither list still names it while it is
// torn down, then detaches the grid handlers and the watchers, whose callbacks hold this pointer.
MapSiteTargetView::~MapSiteTargetView() {
    auto& views = siteTargetList();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    vorn::removeLiveView(String(L"MapSiteTargetView"), this);
    m_gridConnections.clear();
    m_xWatcher.setSession(nullptr);
    m_yWatcher.setSession(nullptr);
}

const std::vector<MapSiteTargetView*>& MapSiteTargetView::liveViews() { return siteTargetList(); }

vorn::gui::wx::Icon MapSiteTargetView::icon() const { return vorn::gui::wx::findThemedPng(String("map-target.png")); }

// ---- binding ----

void MapSiteTargetView::setModel(IMetaObjectModel* model) {
    m_model = model;
    m_modelRef = model;
    // findTrackedGrid returns at once while a grid is held, so without this reset the view would
    // keep following the grid of the previous map.
    m_trackedGrid = nullptr;
    m_gridConnections.clear();
    m_xLookup = model ? std::make_unique<AxisLookup>(model, 0) : nullptr;
    m_yLookup = model ? std::make_unique<AxisLookup>(model, 1) : nullptr;
    rebind();
    if (model) updateAvailability();
}

// Safe to call with no model: sessions and inputs then become null, and offsetOf falls back to its
// default. The session is set ahead of the axis channel on both watchers, and the channels are
// looked up for the model's current calibration.
void MapSiteTargetView::rebind() {
    IMetaObjectModel* bound = m_model.get();
    if (m_xLookup) m_xLookup->refreshAxis();
    if (m_yLookup) m_yLookup->refreshAxis();
    vorncom::MetaObject* object = bound ? bound->object() : nullptr;
    ObjectModelSession* modelSession = bound ? bound->session() : nullptr;
    m_xWatcher.setSession(modelSession);
    m_yWatcher.setSession(modelSession);
    m_xWatcher.setObject(object ? object->axisChannel(0, bound->calibration()) : nullptr);
    m_yWatcher.setObject(object ? object->axisChannel(1, bound->calibration()) : nullptr);
    m_canvas.invalidate();
}

void MapSiteTargetView::setSession(Session* session) {
    AppView::setSession(session);
    // The watchers read through the map's own session once a map is set.
    if (!m_model) {
        m_xWatcher.setSession(session);
        m_yWatcher.setSession(session);
    }
}

void MapSiteTargetView::refresh() {
    AppView::refresh();
    rebind();
    Refresh(false);
}

void MapSiteTargetView::printClient() {
    m_canvas.invalidate(false);
    Refresh(false);
}

// Following the inputs is tied to visibility, so a hidden view does no watching.
bool MapSiteTargetView::Show(bool show) {
    m_xWatcher.setEnabled(show);
    m_yWatcher.setEnabled(show);
    return vorn::AppViewPanel::Show(show);
}

void MapSiteTargetView::pollWatchers() {
    m_xWatcher.onIdle();
    m_yWatcher.onIdle();
}

// Returns whether a redraw was asked for. IsShownOnScreen also checks the parents, so a view on an
// unselected page is skipped even though it was never hidden itself.
bool MapSiteTargetView::onAxisValueChanged() {
    if (!IsShownOnScreen()) return false;
    m_canvas.invalidate();
    return true;
}

vorncom::MetaObject* MapSiteTargetView::currentObject() {
    IMetaObjectModel* bound = m_model.get();
    return bound ? bound->object() : nullptr;
}

// Appends X, then Y, then the map, leaving out nulls. The output is neither cleared nor stripped
// of duplicates, so one input driving both axes is listed twice.
void MapSiteTargetView::collectEcuObjects(std::vector<vorncom::MetaObject*>& out, bool withMap) const {
    if (vorncom::MetaObject* x = m_xWatcher.object()) out.push_back(x);
    if (vorncom::MetaObject* y = m_yWatcher.object()) out.push_back(y);
    if (withMap) {
        IMetaObjectModel* bound = m_model.get();
        if (bound && bound->object()) out.push_back(bound->object());
    }
}

// ---- availability ----

String MapSiteTargetView::unavailableText() const { return m_unavailableNotice ? m_unavailableText : String(); }

// Brings the notice in line with the map. Available without a notice needs no work; missing
// without one creates it; missing with one keeps it; available with one removes it.
void MapSiteTargetView::updateAvailability() {
    IMetaObjectModel* bound = m_model.get();
    if (!bound) return;
    const bool available = bound->object() != nullptr;
    if (available && !m_unavailableNotice) return;
    if (!GetSizer()) SetSizer(new wxBoxSizer(wxVERTICAL));
    wxSizer* sizer = GetSizer();
    if (!available && !m_unavailableNotice) {
        const String name = bound->object() ? bound->object()->name() : bound->title();
        Session* viewSession = session();
        String ecu = viewSession ? viewSession->identity().displayName() : String();
        if (ecu.empty()) ecu = tr("Unknown");
        m_unavailableText = tr("%0 is not available for %1").arg(name).arg(ecu);
        m_unavailableNotice = vorn::showNotAvailableNotice(this, name, viewSession);
    }
    if (!available) {
        // A window may sit in a sizer just once, and a notice kept from an earlier call is there
        // already.
        if (!sizer->GetItem(m_unavailableNotice)) sizer->Add(m_unavailableNotice, 1, wxEXPAND);
    } else if (m_unavailableNotice) {
        // Detach takes the notice out of the layout without deleting it; Destroy does that. The
        // pointer must then be nulled, since it is what marks a notice as shown.
        sizer->Detach(m_unavailableNotice);
        m_unavailableNotice->Destroy();
        m_unavailableNotice = nullptr;
    }
    Layout();
}

// ---- orientation ----

void MapSiteTargetView::setTrackGridOrientation(bool on) {
    if (m_trackGridOrientation == on) return;
    m_trackGridOrientation = on;
    m_canvas.invalidate();
}

// Stores the flags as given; bits above the lowest three are dropped later, in
// orientationInEffect. While a grid is tracked, its flags win and these take effect once tracking
// stops or no grid is found.
void MapSiteTargetView::setOrientation(uint32_t flags) {
    if (m_orientation == flags) return;
    m_orientation = flags;
    m_canvas.invalidate();
}

// Picks the first open grid bound to the very same model and keeps it, so a grid opened later does
// not take over. Once the held grid is gone, the next call drops the old connections and searches
// again.
void MapSiteTargetView::findTrackedGrid() {
    if (m_trackedGrid) return;
    m_gridConnections.clear();
    IMetaObjectModel* bound = m_model.get();
    if (!bound) return;
    for (MapGridPanel* grid : MapGridPanel::openViews()) {
        if (grid->model() != bound) continue;
        m_trackedGrid = grid;
        // The grid can outlive this view, so the handlers test this guard before they touch the
        // canvas.
        vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
        m_gridConnections.push_back(grid->orientationChanged.connect([this, alive] {
            if (alive) m_canvas.invalidate();
        }));
        // Losing the grid just asks for a repaint; that paint looks for another grid or falls back
        // to the view's own flags.
        m_gridConnections.push_back(grid->destroyed.connect([this, alive](vorn::AppView*) {
            if (alive) m_canvas.invalidate();
        }));
        return;
    }
}

// Not const, because asking may look up a grid and connect to it. While none is held the search
// runs on each call, so a newly opened grid is picked up at the next paint. The mask keeps the
// three known bits: 12 becomes 4.
uint32_t MapSiteTargetView::orientationInEffect() {
    uint32_t flags = m_orientation;
    if (m_trackGridOrientation) {
        findTrackedGrid();
        if (MapGridPanel* grid = m_trackedGrid.get()) flags = grid->orientation();
    }
    return flags & 7u;
}

// ---- drawing ----

double MapSiteTargetView::offsetOf(ParameterHandler& watcher, AxisLookup* lookup) const {
    double fraction = -0.5;
    if (!lookup || !watcher.object()) return fraction;
    vorncom::Var value = watcher.lastLiveValue();
    // The last live value is preferred; the watcher is asked for a value just when there is none
    // yet.
    if (!value.isDefined()) watcher.value(value);
    int index = 0;
    double found = 0.0;
    if (lookup->lookupReal(value, &index, &found)) fraction = found;
    return fraction;
}

void MapSiteTargetView::paint(wxBitmap& bitmap) {
    const wxSize size = m_canvas.drawSize();
    if (size.x <= 0 || size.y <= 0) return;
    // The offsets are stored before drawing so that xOffset and yOffset report what the picture
    // shows.
    m_xOffset = offsetOf(m_xWatcher, m_xLookup.get());
    m_yOffset = offsetOf(m_yWatcher, m_yLookup.get());
    const site_target::Figure figure = site_target::layout(size.x, size.y, m_xOffset, m_yOffset, orientationInEffect());
    wxNativePixelData data(bitmap);
    if (!data) return;
    // The figure is laid out for the canvas size, but the buffer is limited to the smaller of
    // canvas and bitmap. A smaller bitmap therefore crops the drawing instead of being written
    // past its end.
    const int width = std::min(size.x, data.GetWidth());
    const int height = std::min(size.y, data.GetHeight());
    agg::rendering_buffer buffer(reinterpret_cast<agg::int8u*>(data.GetPixels().m_ptr), unsigned(width),
                                 unsigned(height), data.GetRowStride());
    if (targetRedFirst())
        drawTarget<agg::pixfmt_rgb24>(buffer, figure, m_backgroundColour.value(), m_lineColour.value(),
                                      m_onSiteColour.value(), m_offSiteColour.value());
    else
        drawTarget<agg::pixfmt_bgr24>(buffer, figure, m_backgroundColour.value(), m_lineColour.value(),
                                      m_onSiteColour.value(), m_offSiteColour.value());
}

// Returns an invalid bitmap when the client area is empty. Invalidating before the redraw makes
// the picture use current values rather than the last drawn one.
wxBitmap MapSiteTargetView::snapshot() {
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0) return wxBitmap();
    wxBitmap out(size, 24);
    {
        // The block ends the device context's hold on the bitmap before it is returned.
        wxMemoryDC dc(out);
        m_canvas.invalidate(false);
        m_canvas.redraw(false);
        m_canvas.paint(dc);
    }
    return out;
}

// ---- companions and menu ----

void MapSiteTargetView::openGridView() {
    if (IMetaObjectModel* bound = m_model.get()) vorn::showOrAddGridView(session(), bound, this);
}

void MapSiteTargetView::openGraphView() {
    if (IMetaObjectModel* bound = m_model.get()) vorn::showOrAddMapGraphView(session(), bound, this);
}

void MapSiteTargetView::openSliceView() {
    if (IMetaObjectModel* bound = m_model.get()) vorn::showOrAddSliceView(session(), bound, this, -1, 0);
}

void MapSiteTargetView::addContextMenuItems(vorn::gui::wx::MenuPopup& menu, vorn::MenuStyle style,
                                            wxContextMenuEvent* event) {
    // A menu command may run after the view has gone, so the actions check this guard first.
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    using vorn::gui::wx::findThemedPng;
    if (windowCommandsEnabled()) {
        vorn::gui::wx::MenuPopup* view = menu.appendSubMenu(tr("View"), findThemedPng(String("map-grid.png")));
        view->append(tr("View Grid"), tr("Display the grid view for this map."), findThemedPng(String("map-grid.png")),
                     [this, alive] {
                         if (alive) openGridView();
                     });
        view->append(tr("View Graph"), tr("Display the graph view for this map."),
                     findThemedPng(String("map-graph.png")), [this, alive] {
                         if (alive) openGraphView();
                     });
        view->append(tr("View Slice"), tr("Display a slice view for this map."), findThemedPng(String("map-slice.png")),
                     [this, alive] {
                         if (alive) openSliceView();
                     });
    }
    AppView::addContextMenuItems(menu, style, event);
}

// ---- properties and persistence ----

namespace {

using FlagAccessor = vorn::PropertyAccessor<std::function<bool()>, std::function<void(const bool&)>>;

// Wraps a getter and setter pair as a yes/no property. The functions are moved into the accessor,
// so they must stay valid for as long as the property lives.
vorn::RCPtr<vorn::Property> flagProperty(const char* key, const String& label, const String& help, bool defaultValue,
                                         int save, std::function<bool()> getter,
                                         std::function<void(const bool&)> setter) {
    return vorn::RCPtr<vorn::Property>(new vorn::Property2<FlagAccessor, vorn::PropertyPolicyWithDefault<bool, vorn::YesNoPolicy>>(
        vorn::makePropertyDescription(String(key), label, help),
        vorn::PropertyPolicyWithDefault<bool, vorn::YesNoPolicy>(defaultValue, save),
        FlagAccessor{std::move(getter), std::move(setter)}));
}

}  // namespace

void MapSiteTargetView::defineProperties(vorn::PropertyModel& model) {
    AppView::defineProperties(model);
    // Properties can be held longer than the view; the getters then return a fixed value and the
    // setters do nothing.
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    vorn::PropertyCategory* orientationCat = model.findOrAddCategory(String("orientation"), tr("Orientation"));
    model.addProperty(flagProperty("track_grid_orient", tr("Track Grid Orientation"),
                                   tr("Match the orientation of the firs grid view on the same object as this view."),
                                   true, PropertyPolicy::SaveIfChanged,
                                   [this, alive] { return alive ? m_trackGridOrientation : true; },
                                   [this, alive](const bool& on) {
                                       if (alive) setTrackGridOrientation(on);
                                   }),
                      orientationCat);
    const struct {
        const char* key;
        const char* label;
        const char* help;
        uint32_t bit;
    } bits[] = {{"swap_xy", "Swap X and Y", "Swaps X and Y axes.", 1u},
                {"invert_x", "Invert X", "Inverts the X axis.", 2u},
                {"invert_y", "Invert Y", "Inverts the Y axis.", 4u}};
    // These three properties are views on single bits of one flag word. Starting from 4, switching
    // on bit 1 gives 5, and switching off bit 4 then gives 1. They are never saved, because
    // serialize writes the whole word as "orient".
    for (const auto& b : bits) {
        const uint32_t bit = b.bit;
        model.addProperty(flagProperty(b.key, tr(b.label), tr(b.help), (m_orientation & bit) != 0,
                                       PropertyPolicy::SaveNever,
                                       [this, alive, bit] { return alive && (m_orientation & bit) != 0; },
                                       [this, alive, bit](const bool& on) {
                                           if (alive) setOrientation(on ? (m_orientation | bit) : (m_orientation & ~bit));
                                       }),
                          orientationCat);
    }
}

// Saves and loads in one fixed order: base properties, orientation, model. The text starts from
// the current flags, so the same attribute call serves both directions. With no model bound, no
// model element is written.
void MapSiteTargetView::serialize(vorn::Archive& archive) {
    const bool loading = archive.isLoading();
    AppView::serialize(archive);
    String orient = modelOrientText(m_orientation);
    vorn::archiveStringAttribute(archive, L"orient", orient);
    if (loading) setOrientation(modelOrientFromText(orient));
    IMetaObjectModel* bound = m_model.get();
    if (!loading) {
        if (bound) archiveModelReference(archive, L"model", bound);
        return;
    }
    IMetaObjectModel* read = nullptr;
    // A reference that cannot be resolved, or an object that is missing, loads as no model instead
    // of stopping the whole load.
    try {
        if (!archiveModelReference(archive, L"model", read)) read = nullptr;
    } catch (const ArchiveMissingObjectException&) {
        read = nullptr;
    }
    // Called for null too, so that loading clears a map bound earlier. It comes last because it
    // rebuilds the lookups and repaints.
    setModel(read);
}
