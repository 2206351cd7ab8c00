/*
 * Draws a navigation strip for nested graphs and turns clicks on it into requests to the host.
 * Arrows, segments and menu items end in jump, which only asks for a graph; the bar's shown graph
 * and path follow when setGraph is called. Painting stores the rectangles that the mouse handlers
 * test, so nothing can be hit before the first paint. The path holds raw pointers and is dropped
 * when one of its graphs signals its destruction, while the history, the shown graph and the menu
 * targets are guarded pointers that become null.
 */
#include "app/gui/audit/AuditModuleBar.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/menu.h>

#include <algorithm>

namespace vorn {

namespace {

wxString barText(const String& text) { return wxString(text.ToStdWstring()); }

// The picture in one colour, its alpha kept.
wxBitmap tinted(const wxBitmap& bitmap, const wxColour& colour) {
    // An icon that was not found passes through unchanged; onPaint checks IsOk before drawing it.
    if (!bitmap.IsOk()) return bitmap;
    wxImage image = bitmap.ConvertToImage();
    // SetRGB leaves alpha alone, so the shape survives only if an alpha channel exists; InitAlpha
    // also turns a mask into one.
    if (!image.HasAlpha()) image.InitAlpha();
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

bool hasModules(const AuditGraph& graph) {
    return std::any_of(graph.nodes().begin(), graph.nodes().end(),
                       [](const std::unique_ptr<AuditNode>& n) { return n->subGraph() != nullptr; });
}

}  // namespace

// ---- history -------------------------------------------------------------------------------------

void AuditHistory::record(AuditGraph* graph) {
    // Lets back and forward move the index first: when the view then reports that graph, it is
    // already current and the entries ahead survive.
    if (m_index >= 0 && m_entries[size_t(m_index)].get() == graph) return;
    // With A, B, C and A current, recording D leaves A, D with D current.
    if (m_index >= 0) m_entries.erase(m_entries.begin() + m_index + 1, m_entries.end());
    m_entries.emplace_back(graph);
    m_index = int(m_entries.size()) - 1;
}

AuditGraph* AuditHistory::back() {
    while (m_index > 0) {
        --m_index;
        if (AuditGraph* graph = m_entries[size_t(m_index)].get()) return graph;
        // Erasing the dead entry shifts the old current one into m_index, so the index stays
        // valid. With A, dead, C and index 2, the erase leaves A, C with index 1, and the next
        // round returns A.
        m_entries.erase(m_entries.begin() + m_index);
    }
    return nullptr;
}

AuditGraph* AuditHistory::forward() {
    while (m_index >= 0 && size_t(m_index) + 1 < m_entries.size()) {
        // The index moves only onto a live graph; dead entries ahead are erased without touching
        // it, so a null result leaves the current entry as it was.
        if (AuditGraph* graph = m_entries[size_t(m_index) + 1].get()) {
            ++m_index;
            return graph;
        }
        m_entries.erase(m_entries.begin() + m_index + 1);
    }
    return nullptr;
}

std::vector<AuditGraph*> AuditHistory::entries() const {
    std::vector<AuditGraph*> out;
    for (const GuardedPtr<AuditGraph>& entry : m_entries) out.push_back(entry.get());
    return out;
}

// ---- the bar -------------------------------------------------------------------------------------

AuditModuleBar::AuditModuleBar(wxWindow* parent, AuditHost& host)
    : gui::wx::Panel(parent, wxString("AuditModuleBar"), wxBORDER_NONE), m_host(host) {
    // wxAutoBufferedPaintDC requires this style, which also stops the background from being erased
    // separately before a paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(-1, 32));
    const char* names[] = {"arrow-back.png", "arrow-forward.png", "arrow-up.png"};
    for (int i = 0; i < 3; ++i) {
        const wxBitmap plain = gui::wx::findPngSilently(String(names[i])).bitmap(this);
        m_icons[i] = tinted(plain, *wxWHITE);
        m_icons[i + 3] = tinted(plain, wxColour(192, 192, 192));
    }
    m_dropDown = gui::wx::findPngSilently(String("drop-down.png")).bitmap(this);
    m_dropDownWhite = tinted(m_dropDown, *wxWHITE);
    Bind(wxEVT_PAINT, &AuditModuleBar::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &AuditModuleBar::onClick, this);
    // A quick second press arrives as a double click instead of a button down, so without this
    // every other fast click on an arrow would be lost.
    Bind(wxEVT_LEFT_DCLICK, &AuditModuleBar::onClick, this);
    Bind(wxEVT_MOTION, &AuditModuleBar::onMotion, this);
}

AuditModuleBar::~AuditModuleBar() { clearPath(); }

void AuditModuleBar::setGraph(AuditGraph* graph) {
    m_shown = graph;
    if (graph) {
        m_history.record(graph);
        // A graph already on the path keeps it, so after going up from root, A, B to A the segment
        // of B stays and can still be clicked.
        if (std::find(m_path.begin(), m_path.end(), graph) == m_path.end()) {
            clearPath();
            // Collected from the shown graph up to the root, then reversed so that the root comes
            // first.
            for (AuditGraph* g = graph; g; g = g->parentGraph()) {
                g->renamed.connect([this](AuditGraph*, const String&) { Refresh(); }, this);
                g->destroyed.connect([this](AuditGraph*) { pathGraphDestroyed(); }, this);
                m_path.push_back(g);
            }
            std::reverse(m_path.begin(), m_path.end());
        }
    }
    Refresh();
}

// Must run while the path's graphs still exist, since it disconnects from each. The rectangles go
// too, as onClick pairs them with the path by index.
void AuditModuleBar::clearPath() {
    for (AuditGraph* graph : m_path) {
        graph->renamed.disconnect(this);
        graph->destroyed.disconnect(this);
    }
    m_path.clear();
    m_segments.clear();
    m_dropDowns.clear();
}

void AuditModuleBar::pathGraphDestroyed() {
    // Called while the graph is still whole: the path is dropped at once and
    // rebuilt for what the view shows once the graph is gone.
    clearPath();
    // The rebuild waits for the event loop, when m_shown is null if the shown graph itself died;
    // setGraph then leaves the path empty. The guard covers the bar going first.
    GuardedPtr<gui::wx::Panel> alive(this);
    CallAfter([this, alive] {
        if (alive) setGraph(m_shown.get());
    });
}

void AuditModuleBar::jump(AuditGraph* graph) {
    if (graph) m_host.showGraph(*graph);
}

void AuditModuleBar::back() {
    if (!m_history.canGoBack()) return;
    if (AuditGraph* graph = m_history.back()) jump(graph);
    // Needed even when no graph was found: canGoBack counts dead entries, and back has just erased
    // them, so the arrow may have to turn grey.
    Refresh();
}

void AuditModuleBar::forward() {
    if (!m_history.canGoForward()) return;
    if (AuditGraph* graph = m_history.forward()) jump(graph);
    Refresh();
}

void AuditModuleBar::up() {
    if (AuditGraph* graph = m_shown.get())
        if (AuditGraph* parent = graph->parentGraph()) jump(parent);
}

void AuditModuleBar::onPaint(wxPaintEvent&) {
    ++m_paints;
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    // Five pixels stay free above and below: the minimum height of 32 gives 22.
    const int g = std::max(0, size.y - 10);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetFont(GetFont());
    const int t = m_icons[0].IsOk() ? m_icons[0].GetLogicalWidth() : 16;
    m_back = wxRect(5, 5, t, g);
    m_forward = wxRect(t + 10, 5, t, g);
    m_up = wxRect(2 * t + 15, 5, t, g);
    const AuditGraph* shown = m_shown.get();
    const bool enabled[3] = {m_history.canGoBack(), m_history.canGoForward(), shown && shown->parentGraph()};
    const wxRect rects[3] = {m_back, m_forward, m_up};
    for (int i = 0; i < 3; ++i) {
        const wxBitmap& icon = m_icons[enabled[i] ? i : i + 3];
        if (!icon.IsOk()) continue;
        dc.DrawBitmap(icon, rects[i].x + (rects[i].width - icon.GetLogicalWidth()) / 2,
                      rects[i].y + (rects[i].height - icon.GetLogicalHeight()) / 2, true);
    }
    m_segments.clear();
    m_dropDowns.clear();
    // With 16-pixel icons the arrows start at 5, 26 and 47 and the first segment at 68.
    int x = 3 * t + 20;
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    for (AuditGraph* graph : m_path) {
        const wxString name = barText(graph->name());
        const wxSize extent = dc.GetTextExtent(name);
        // A name 40 pixels wide gives a segment of 66, its last 16 being the drop-down, and the
        // next segment starts 71 further on, a gap of 5.
        const wxRect segment(x, 5, extent.x + 26, g);
        const wxRect drop(x + extent.x + 10, 5, 16, g);
        m_segments.push_back(segment);
        m_dropDowns.push_back(drop);
        const bool current = graph == shown;
        const wxColour fill = current ? wxColour(0xEE, 0xEE, 0xEE) : wxColour(0x33, 0x33, 0x33);
        // Without a graphics context only the rounded fill is missing; the line, icon and name are
        // drawn over it through dc.
        if (gc) {
            gc->SetBrush(wxBrush(fill));
            gc->SetPen(*wxTRANSPARENT_PEN);
            gc->DrawRoundedRectangle(segment.x, segment.y, segment.width, segment.height, 2.0);
        }
        dc.SetPen(wxPen(current ? *wxBLACK : *wxWHITE));
        dc.DrawLine(drop.x, drop.y, drop.x, drop.y + drop.height);
        const wxBitmap& icon = current ? m_dropDown : m_dropDownWhite;
        if (icon.IsOk())
            dc.DrawBitmap(icon, drop.x + (drop.width - icon.GetLogicalWidth()) / 2,
                          drop.y + (drop.height - icon.GetLogicalHeight()) / 2, true);
        dc.SetTextForeground(current ? *wxBLACK : *wxWHITE);
        dc.DrawText(name, x + 5, (g - extent.y) / 2 + 5);
        x += extent.x + 31;
    }
}

void AuditModuleBar::onClick(wxMouseEvent& event) {
    event.Skip();
    const wxPoint p = event.GetPosition();
    if (m_back.Contains(p)) return back();
    if (m_forward.Contains(p)) return forward();
    if (m_up.Contains(p)) return up();
    // Bounded by both sizes because a path rebuilt since the last paint has no rectangles yet.
    for (size_t i = 0; i < m_segments.size() && i < m_path.size(); ++i) {
        // Tested before the segment, which contains the drop-down's rectangle and would otherwise
        // take its clicks.
        if (m_dropDowns[i].Contains(p)) {
            wxMenu menu;
            fillSegmentMenu(menu, *m_path[i]);
            PopupMenu(&menu, m_segments[i].x, m_segments[i].y + m_segments[i].height - 1);
            return;
        }
        if (m_segments[i].Contains(p)) return jump(m_path[i]);
    }
}

void AuditModuleBar::onMotion(wxMouseEvent& event) {
    static const wxString back = barText(tr("Back")), forward = barText(tr("Forward")), up = barText(tr("Up"));
    const wxPoint p = event.GetPosition();
    wxString tip;
    if (m_back.Contains(p))
        tip = back;
    else if (m_forward.Contains(p))
        tip = forward;
    else if (m_up.Contains(p))
        tip = up;
    // The tool tip is set only on a change, not on every mouse move; an empty text removes it.
    if (tip != m_tip) {
        m_tip = tip;
        SetToolTip(tip);
    }
    const bool onSegment =
        std::any_of(m_segments.begin(), m_segments.end(), [&p](const wxRect& r) { return r.Contains(p); });
    SetCursor(!tip.empty() || onSegment ? wxCursor(wxCURSOR_HAND) : wxCursor(wxCURSOR_ARROW));
}

void AuditModuleBar::fillSegmentMenu(wxMenu& menu, AuditGraph& graph) {
    // The graph may die while the menu is open; the target is then null and jump does nothing.
    GuardedPtr<AuditGraph> target(&graph);
    wxMenuItem* self = menu.Append(wxID_ANY, barText(graph.name()));
    self->SetBitmap(gui::wx::findPngSilently(String("audit-go.png")).bundle());
    menu.Bind(wxEVT_MENU, [this, target](wxCommandEvent&) { jump(target.get()); }, self->GetId());
    if (!hasModules(graph)) return;
    menu.AppendSeparator();
    addSubmoduleItems(menu, graph);
}

void AuditModuleBar::addSubmoduleItems(wxMenu& menu, AuditGraph& graph) {
    std::vector<AuditNode*> modules;
    for (const std::unique_ptr<AuditNode>& node : graph.nodes())
        if (node->subGraph()) modules.push_back(node.get());
    // Sorted by the node's name, while the items show the name of its graph.
    std::sort(modules.begin(), modules.end(), [](AuditNode* a, AuditNode* b) { return a->name() < b->name(); });
    for (AuditNode* module : modules) {
        AuditGraph* sub = module->subGraph();
        GuardedPtr<AuditGraph> target(sub);
        // A submenu's title cannot be chosen as a command, so a module with modules of its own
        // appears again as the first item inside. If A holds B and C holds none, the menu shows A,
        // opening to A and B, and then C.
        if (hasModules(*sub)) {
            auto* submenu = new wxMenu;
            wxMenuItem* self = submenu->Append(wxID_ANY, barText(sub->name()));
            self->SetBitmap(gui::wx::findPngSilently(String("audit-go.png")).bundle());
            // Bound to the submenu that holds the item; menu takes ownership of that submenu in
            // AppendSubMenu below.
            submenu->Bind(wxEVT_MENU, [this, target](wxCommandEvent&) { jump(target.get()); }, self->GetId());
            submenu->AppendSeparator();
            addSubmoduleItems(*submenu, *sub);
            menu.AppendSubMenu(submenu, barText(sub->name()))
                ->SetBitmap(gui::wx::findPngSilently(String("audit.png")).bundle());
        } else {
            wxMenuItem* item = menu.Append(wxID_ANY, barText(sub->name()));
            item->SetBitmap(gui::wx::findPngSilently(String("audit-go.png")).bundle());
            menu.Bind(wxEVT_MENU, [this, target](wxCommandEvent&) { jump(target.get()); }, item->GetId());
        }
    }
}

}  // namespace vorn
