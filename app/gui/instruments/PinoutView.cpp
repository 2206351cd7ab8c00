/*
 * Builds two pages, a label and a splitter holding grid and drawing, and feeds both panes from one
 * pin-out model. setSession ties the view to an ECU; refresh then reloads the model, empties the
 * selection and picks the page by whether the model has rows. A grid selection becomes a set of
 * pin names that the next paint colours. A paint leaves behind the hit list that clickDrawing
 * searches, and a click sets the grid's selection, whose signal leads back to the highlighting.
 * The drawing is rendered with AGG into an RGB buffer and then put on the screen as a bitmap.
 */
#include "app/gui/instruments/PinoutView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "ecu/definition/gui/PinoutModelRenderer.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/BitmapGridCellRenderer.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/gui/grids/GridCellRenderer.h"
#include "framework/gui/grids/PageContainerSizer.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/Splitter.h"

#include <agg_basics.h>
#include <agg_conv_stroke.h>
#include <agg_ellipse.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_p.h>

#include <wx/bitmap.h>
#include <wx/dcclient.h>

#include <algorithm>
#include <cmath>

CALVIX_REGISTER(vorn::registerView(typeid(vorn::PinoutView), "PinoutView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::PinoutView(parent); }))

namespace vorn {

namespace gw = gui::wx;

namespace {

// Where the sash starts, in 96-DPI units.
constexpr int kInitialSashDp = 200;
constexpr const char* kNoPinoutHelp = "PinoutView/NoPinoutLabel";

// The conversion goes through Panel, so the view's signal connections and its guarded pointers
// name the same GuardedObject.
GuardedObject* guardOf(PinoutView* view) { return static_cast<gw::Panel*>(view); }

// The grid's cells: the "Wire" column as the wire's swatch, the others as
// text. Rows shown by the grid are mapped to the pin-out model's rows.
class PinoutGridRenderer : public gw::AbstractBitmapGridCellRenderer {
public:
    explicit PinoutGridRenderer(vorncom::PinoutModel* model) : m_model(model), m_wires(model) {}

    // The swatch needs a device context, a wire known for the cell and a wire renderer that
    // reports success. If one of these is missing, the call falls through to renderBitmap without
    // a bitmap.
    void render(gw::GridCellRenderInfo& info) override {
        vorncom::PinoutModel* model = m_model.get();
        // With the model gone there is nothing to map the index to, so the base class draws the
        // cell.
        if (!model) return AbstractBitmapGridCellRenderer::render(info);
        prepare(info);
        ModelIndex index = info.index();
        // The index belongs to the model the grid shows, which sorts the pin-out model: the row
        // shown first may be row 7 of the pin-out. Without the mapping a sorted grid would paint
        // another pin's wire.
        if (Model* shown = info.grid ? info.grid->model() : nullptr) index = shown->mapToModel(index, model);
        if (info.dc && model->wireAt(index) &&
            m_wires.draw(*info.dc, info.cellRect, index, info.backgroundColour))
            return;
        renderBitmap(info, wxNullBitmap);
    }

private:
    // Guarded because the renderer is handed to the grid, a child window that wxWidgets destroys
    // in the view's base destructor, after the view's model member is gone.
    GuardedPtr<vorncom::PinoutModel> m_model;
    vorncom::PinoutModelRenderer m_wires;
};

// The colour's own alpha is dropped: shapes are painted opaque.
agg::rgba8 aggColour(const wxColour& c) { return agg::rgba8(c.Red(), c.Green(), c.Blue(), 255); }

using PixelFormat = agg::pixfmt_rgb24;
using Base = agg::renderer_base<PixelFormat>;
using Solid = agg::renderer_scanline_aa_solid<Base>;

// A shape's vertices as they are, with both coordinates written on every
// call, the closing stop included: the optimiser cannot see that a path
// copying the shape reads them only before the stop.
template <class Shape> struct EveryVertexWritten {
    Shape& shape;
    void rewind(unsigned id) { shape.rewind(id); }
    unsigned vertex(double* x, double* y) {
        *x = 0.0;
        *y = 0.0;
        return shape.vertex(x, y);
    }
};

// One shape in pixels: rect (kind 1) through its corners on pixel centres,
// round rect (2), circle (3); anything else draws nothing. Filled first,
// then outlined when the stroke is above 0.
void drawShape(Solid& solid, int kind, double x0, double y0, double x1, double y1, double radius, double stroke,
               bool fill, const agg::rgba8& colour) {
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_p8 scanline;
    agg::path_storage path;
    switch (kind) {
    case vorncom::PinoutDiagram::Rect:
        // The half pixel puts a 1-pixel stroke on one pixel column: an edge at x = 10 runs at 10.5
        // and covers 10 to 11. At 10.0 it would be smeared over two columns at half strength.
        path.move_to(x0 + 0.5, y0 + 0.5);
        path.line_to(x1 + 0.5, y0 + 0.5);
        path.line_to(x1 + 0.5, y1 + 0.5);
        path.line_to(x0 + 0.5, y1 + 0.5);
        path.close_polygon();
        break;
    case vorncom::PinoutDiagram::RoundRect: {
        // Sorting the corners keeps the rectangle upright when a size is negative.
        agg::rounded_rect rounded(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), radius);
        // Shrinks a radius too large for the box: 20 by 10 pixels with radius 8 ends up with
        // radius 5, since two corners must share the side of 10.
        rounded.normalize_radius();
        EveryVertexWritten<agg::rounded_rect> vertices{rounded};
        path.concat_path(vertices);
        break;
    }
    case vorncom::PinoutDiagram::Circle: {
        // The circle is fitted to the shorter side and centred: a box of 20 by 10 at the origin
        // gives radius 5 around (10, 5). The absolute values allow for negative sizes.
        const double r = std::min(std::fabs(x1 - x0), std::fabs(y1 - y0)) / 2.0;
        agg::ellipse circle((x0 + x1) / 2.0, (y0 + y1) / 2.0, r, r, 64);
        EveryVertexWritten<agg::ellipse> vertices{circle};
        path.concat_path(vertices);
        break;
    }
    default: return;
    }
    solid.color(colour);
    if (fill) {
        rasterizer.reset();
        rasterizer.add_path(path);
        agg::render_scanlines(rasterizer, scanline, solid);
    }
    // The rasterizer is reset again before the outline, because it accumulates paths and would
    // otherwise fill the shape's inside together with its stroke.
    if (stroke > 0) {
        agg::conv_stroke<agg::path_storage> outline(path);
        outline.width(stroke);
        rasterizer.reset();
        rasterizer.add_path(outline);
        agg::render_scanlines(rasterizer, scanline, solid);
    }
}

}  // namespace

PinoutView::PinoutView(wxWindow* parent) : AppViewPanel(parent, wxString(wxPanelNameStr)) {
    setBestSize(FromDIP(wxSize(400, 500)));
    m_label = new gw::IconLabel(this, gw::findThemedPng(String("info.png")), tr("No pinout information available"));
    m_label->SetName("noPinoutLabel");
    // The help id is registered before it is assigned to the label. The built-in tooltip below is
    // a fallback for when the label has none by then.
    HelpIds::instance().ensure(kNoPinoutHelp);
    AssignHelpId(std::string(kNoPinoutHelp), m_label);
    if (m_label->GetToolTipText().empty())
        m_label->SetToolTip(tr("An ECU Definition Extension file has not been included with  the ECU Definition File "
                               "or imported into the calibration that contains pinout information."));

    m_splitter = new gw::Splitter(this);
    m_splitter->SetName("pinoutSplitter");
    auto* gridPane = new gw::Panel(m_splitter);
    auto* columns = new gui::GridAxisVariable();
    auto* grid = new gw::ModelGrid(gridPane, columns, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    grid->SetName("pinoutGrid");
    grid->setSelectionUnit(1);
    m_editor = std::make_unique<gw::GenericModelEditor>();
    wxSizer* gridSizer =
        m_editor->build(gridPane, grid, gw::GenericModelEditor::ShowHeader | gw::GenericModelEditor::Sortable);
    m_editor->setModel(&m_model);
    // The renderer gets the pin-out model itself and not the sort proxy, which is why it maps the
    // indexes of the cells it paints.
    grid->setDefaultRenderer(new PinoutGridRenderer(&m_model), true);
    gridPane->SetSizer(gridSizer);

    m_drawing = new gw::Panel(m_splitter);
    m_drawing->SetName("pinoutDrawing");
    // The paint covers every pixel: no erasing, no flicker.
    m_drawing->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_drawing->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { onPaint(); });
    m_drawing->Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    m_drawing->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        clickDrawing(event.GetPosition());
        // Skipping lets the default handling of the click, such as taking the focus, go on.
        event.Skip();
    });
    m_splitter->split(gridPane, m_drawing, wxHORIZONTAL);
    m_splitter->setSashPosition(FromDIP(kInitialSashDp), -1);

    m_pages = new gw::PageContainerSizer();
    m_pages->addPage(m_label);
    m_pages->addPage(m_splitter);
    SetSizer(m_pages);

    GuardedObject* guard = guardOf(this);
    m_connections.emplace_back(grid->selectionChanged.connect([this](ModelSelection&) { gridSelectionChanged(); }, guard));
    ModelProxySort* sorted = m_editor->sortProxy();
    // The two proxy connections below are made without a guard argument, so the handler checks for
    // itself that the view still exists.
    GuardedPtr<GuardedObject> alive(guard);
    const auto repaint = [this, alive] {
        if (alive && m_drawing) m_drawing->Refresh();
    };
    if (sorted) {
        m_connections.emplace_back(sorted->layoutChanged->connect(repaint));
        m_connections.emplace_back(sorted->dataChanged->connect([repaint](const ModelSelection&, const Model*) { repaint(); }));
    }
    // Has to come last: it switches pages and repaints the drawing, so label, splitter, pages and
    // drawing must exist. Without rows in the model it leaves the label showing.
    refresh();
}

PinoutView::~PinoutView() {
    // The connections go first, so that signals sent while the grid loses its model no longer run
    // this view's handlers. The grid must let go of the model here because, as a child window, it
    // outlives the view's members.
    m_ecuConnections.clear();
    m_connections.clear();
    if (gw::AbstractModelGrid* g = grid()) g->setModel(nullptr);
}

gw::AbstractModelGrid* PinoutView::grid() const { return m_editor ? m_editor->grid() : nullptr; }

ModelProxySort* PinoutView::sortProxy() const { return m_editor ? m_editor->sortProxy() : nullptr; }

wxWindow* PinoutView::drawing() const { return m_drawing; }

bool PinoutView::showsPinout() const { return m_pages && m_pages->current() && m_pages->current()->GetWindow() == m_splitter; }

gw::Icon PinoutView::icon() const { return gw::findThemedPng(String("ecu.png")); }

void PinoutView::setSession(Session* session) {
    AppViewPanel::setSession(session);
    // Dropping the former ECU's connections first keeps it from refreshing a view that now shows
    // another one. With no session or no ECU nothing is connected, and refresh runs with a null
    // ECU.
    m_ecuConnections.clear();
    vorncom::Ecu* ecu = session ? session->ecu() : nullptr;
    if (ecu) {
        GuardedObject* guard = guardOf(this);
        m_ecuConnections.emplace_back(ecu->calibrationReset.connect([this] { refresh(); }, guard));
        // A new extension is a new pin-out.
        m_ecuConnections.emplace_back(ecu->extensionChanged.connect([this] { refresh(); }, guard));
    }
    refresh();
}

void PinoutView::refresh() {
    Session* s = session();
    vorncom::Ecu* ecu = s ? s->ecu() : nullptr;
    m_model.setCalibration(ecu);
    // The names belong to the former pin-out; kept, they could light pins of the same name in the
    // new one.
    m_selected.clear();
    const bool rows = m_model.rowCount(rootIndex()) > 0;
    m_pages->setCurrent(rows ? static_cast<wxWindow*>(m_splitter) : static_cast<wxWindow*>(m_label));
    Layout();
    if (m_drawing) m_drawing->Refresh();
}

void PinoutView::gridSelectionChanged() {
    // The set is rebuilt from the whole selection on each signal, so deselected pins need no
    // handling of their own. Rows without a pin id are passed over.
    m_selected.clear();
    gw::AbstractModelGrid* g = grid();
    if (!g) return;
    // The grid's rows are the sorted ones: its root selection names the
    // pin-out model's rows.
    std::vector<int> rows;
    g->rootSelection().rows(rows);
    for (int row : rows) {
        const std::string id = m_model.pinIdOf(m_model.rowAt(row));
        if (!id.empty()) m_selected.insert(id);
    }
    m_drawing->Refresh();
}

wxImage PinoutView::renderDrawing(const wxSize& size, std::vector<Hit>* hits) {
    std::vector<Hit> placed;
    // A size of zero or less becomes one pixel, so the buffer and the image are never empty.
    const int width = std::max(size.x, 1), height = std::max(size.y, 1);
    // Three bytes a pixel with no padding at the row ends, the layout wxImage uses, so the result
    // can be copied in one run. A drawing of 400 by 300 takes 360000 bytes with rows of 1200.
    std::vector<agg::int8u> pixels(std::size_t(width) * std::size_t(height) * 3);
    agg::rendering_buffer buffer(pixels.data(), unsigned(width), unsigned(height), width * 3);
    PixelFormat format(buffer);
    Base base(format);
    Solid solid(base);
    const agg::rgba8 background = aggColour(gw::themeColour(wxSYS_COLOUR_WINDOW));
    const agg::rgba8 outline = aggColour(gw::themeColour(wxSYS_COLOUR_WINDOWTEXT));
    const agg::rgba8 highlight = aggColour(gw::themeColour(wxSYS_COLOUR_HIGHLIGHT));
    base.clear(background);
    const auto image = [&] {
        wxImage out(width, height, false);
        std::copy(pixels.begin(), pixels.end(), out.GetData());
        return out;
    };
    const std::shared_ptr<const vorncom::PinoutDiagram> diagram = m_model.diagram();
    if (!diagram || diagram->entries.empty()) {
        // Without this the caller would keep the pins of an earlier drawing and clicks would still
        // find them.
        if (hits) hits->clear();
        return image();
    }

    // The union of the entries' rectangles, fitted into the panel less a
    // 10-dp margin, centred; a box of no width or height stays unscaled.
    double left = 0, top = 0, right = 0, bottom = 0;
    bool first = true;
    for (const auto& entry : diagram->entries) {
        const double x0 = entry.pos.x, y0 = entry.pos.y, x1 = x0 + entry.size.width, y1 = y0 + entry.size.height;
        if (first) {
            left = x0, top = y0, right = x1, bottom = y1;
            first = false;
        } else {
            left = std::min(left, x0), top = std::min(top, y0), right = std::max(right, x1), bottom = std::max(bottom, y1);
        }
    }
    const double boxWidth = right - left, boxHeight = bottom - top;
    double scale = 1.0, offsetX = 0.0, offsetY = 0.0;
    if (boxWidth != 0 && boxHeight != 0) {
        // One tenth of the scale in percent: 10 pixels at 100 %, 15 at 150 %.
        const int margin = gw::dpiScalePercent(this) / 10;
        const double clientX = margin, clientY = margin;
        const double clientWidth = width - 2 * margin, clientHeight = height - 2 * margin;
        // The smaller ratio wins, so the box fits both ways. A box from (10, 20) to (110, 70) in
        // 420 by 320 pixels with margin 10 gets min(300 / 50, 400 / 100) = 4. The offsets become
        // -30 and -20, so its corner lands on (10, 60) and its end on (410, 260).
        scale = std::min(clientHeight / boxHeight, clientWidth / boxWidth);
        offsetX = (clientWidth - boxWidth * scale) / 2 + clientX - left * scale;
        offsetY = (clientHeight - boxHeight * scale) / 2 + clientY - top * scale;
    }
    const auto px = [&](double x) { return x * scale + offsetX; };
    const auto py = [&](double y) { return y * scale + offsetY; };

    for (const auto& entry : diagram->entries)
        for (const auto& element : entry.elements) {
            // Positions are nested: a shape's is relative to its element and the element's to its
            // entry. Pins are further shifted by the element's pin offset. The sums are made in
            // diagram units and scaled once.
            const double baseX = entry.pos.x + element.pos.x, baseY = entry.pos.y + element.pos.y;
            for (const auto& shape : element.shapes) {
                const double x0 = px(baseX + shape.pos.x), y0 = py(baseY + shape.pos.y);
                // Size and corner radius follow the scale, while the stroke width is passed in
                // pixels and stays the same at any zoom.
                drawShape(solid, shape.kind, x0, y0, x0 + shape.size.width * scale, y0 + shape.size.height * scale,
                          scale * shape.radius, shape.strokeWidth, shape.fill, outline);
            }
            const double pinX = baseX + element.pinOffset.x, pinY = baseY + element.pinOffset.y;
            for (const auto& pin : element.pins) {
                // Kind 0 stands for the diagram's default. A pin's own size counts when both its
                // sides are set; with one side at 0 both come from the default.
                const int kind = pin.kind != 0 ? pin.kind : diagram->defaultPinKind;
                const bool own = pin.size.width != 0 && pin.size.height != 0;
                const double w = own ? pin.size.width : diagram->defaultPinSize.width;
                const double h = own ? pin.size.height : diagram->defaultPinSize.height;
                const double x = pinX + pin.pos.x, y = pinY + pin.pos.y;
                drawShape(solid, kind, px(x), py(y), px(x) + w * scale, py(y) + h * scale, 0.0, 1.0, false,
                          m_selected.count(pin.name) ? highlight : outline);
                // Hits are stored in drawing order, which clickDrawing relies on to choose between
                // overlapping pins.
                placed.push_back({pin.name, int(px(x)), int(py(y)), int(w * scale), int(h * scale)});
            }
        }
    if (hits) *hits = std::move(placed);
    return image();
}

void PinoutView::onPaint() {
    // wxWidgets requires the paint DC to be created in a paint handler, even when there is nothing
    // to draw, so it comes before the size check.
    wxPaintDC dc(m_drawing);
    const wxSize size = m_drawing->GetClientSize();
    if (size.x <= 0 || size.y <= 0) return;
    dc.DrawBitmap(wxBitmap(renderDrawing(size, &m_hits)), 0, 0);
}

void PinoutView::clickDrawing(const wxPoint& at) {
    int found = -1;
    // Overlapping pins: the one drawn last wins.
    for (const Hit& hit : m_hits)
        if (wxRect(hit.x, hit.y, hit.width, hit.height).Contains(at))
            if (const int row = m_model.rowOfPin(hit.name); row >= 0) found = row;
    gw::AbstractModelGrid* g = grid();
    if (found < 0 || !g) return;
    const ModelIndex index = m_model.index(found, 0, rootIndex());
    // The index is one of the pin-out model, and passing the model along says so; the grid itself
    // shows rows in sorted order.
    g->setSelectionFrom(ModelSelection(index), &m_model);
    g->scrollToRootIndex(index);
}

double PinoutView::splitDp() const {
    int first = 0;
    m_splitter->getSashPosition(&first, nullptr);
    // Undoes the display scale: a sash at 300 pixels on a 150 % display reads as 200.
    return double(first) * 100.0 / double(gw::dpiScalePercent(const_cast<PinoutView*>(this)));
}

void PinoutView::setSplitDp(double dp) {
    // Rounds to whole pixels, so a value may come back slightly changed: 201 at 125 % is set as
    // 251 pixels and reads as 200.8.
    m_splitter->setSashPosition(int(std::lround(dp * gw::dpiScalePercent(this) / 100.0)), -1);
}

void PinoutView::defineProperties(PropertyModel& model) {
    AppViewPanel::defineProperties(model);
    GuardedPtr<GuardedObject> alive(guardOf(this));
    // The default matches the position set in the constructor, so an untouched splitter counts as
    // unchanged.
    RealPropertyPolicy policy(double(kInitialSashDp), PropertyPolicy::SaveIfChanged);
    policy.maxDecimals = 1;
    model.addProperty(makeFunctionProperty<double, RealPropertyPolicy>(
        "split_dp", tr("Splitter Position"), tr("Splitter position (in dp)"), policy,
        [this, alive] { return alive ? splitDp() : 0.0; },
        [this, alive](const double& dp) {
            if (alive) setSplitDp(dp);
        }));
}

void PinoutView::serialize(Archive& ar) {
    AppViewPanel::serialize(ar);
    // An archive without the element leaves the grid's columns as they are. When saving, the
    // element is written in each case.
    if (ar.isLoading() && !ar.hasChild(L"columns")) return;
    ArchiveElement columns(ar, L"columns");
    m_editor->applyState(ar);
}

}  // namespace vorn
