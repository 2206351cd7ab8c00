/*
 * Keeps an editable graph of nodes whose junctions are joined by edges, and handles its selection,
 * hit testing, snapping and archiving. Places and sizes are stored in graph units and become
 * pixels through the zoom of the outermost graph, since a node may own a sub-graph. Layout and
 * bounds are cached and rebuilt on request once marked stale. The graph owns nodes and edges while
 * junctions hold plain pointers to edges, so edges are removed before the nodes they join. Loading
 * reads nodes, then the edges that refer to their junctions, and finishes with afterRead.
 */
#include "app/base/audit/AuditGraph.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Dom.h"
#include "framework/core/XmlReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <tuple>

namespace vorn {

namespace {

// Graphs being read inside one another: only the outermost runs afterRead.
thread_local int g_readDepth = 0;

// Graph units beyond which a stored position or size is not believed.
constexpr double kMaxCoordinate = 1.0e6;
// At the upper zoom limit the largest stored coordinate gives 1.0e6 * 100 = 1.0e8 pixels, which an
// int holds.
constexpr double kMinZoom = 0.01;
constexpr double kMaxZoom = 100.0;

// The archive's tracking registry, or one bound for the caller's scope.
class Tracking {
public:
    // A nested call finds the registry its caller bound and reuses it, so ids given in the outer
    // scope still resolve in the inner one.
    explicit Tracking(Archive& archive) {
        if (!ArchiveTracking::find(archive)) m_own.emplace(archive);
    }

private:
    std::optional<ArchiveTracking> m_own;
};

}  // namespace

AuditNodeObjectNotFound::AuditNodeObjectNotFound(const String& name)
    : Exception(String(L"ECU object not found: ") + name) {}

AuditNodeRegistry& auditNodeRegistry() {
    // Built on first use, so code that registers node classes during static initialisation finds
    // it ready.
    static AuditNodeRegistry registry;
    return registry;
}

// ---- nodes and edges ---------------------------------------------------------------------------

AuditRect AuditRect::united(const AuditRect& o) const {
    // An empty rectangle adds nothing. Without this, the empty start value in bounds() would
    // stretch the result to the origin. Otherwise {10, 10, 20, 20} and {40, 0, 10, 10} give {10,
    // 0, 40, 30}.
    if (empty()) return o;
    if (o.empty()) return *this;
    const int left = std::min(x, o.x), top = std::min(y, o.y);
    const int right = std::max(x + w, o.x + o.w), bottom = std::max(y + h, o.y + o.h);
    return {left, top, right - left, bottom - top};
}

std::pair<double, double> AuditJunction::position() const { return {m_node.x + x, m_node.y + y}; }

std::pair<int, int> AuditJunction::positionPx() const {
    const double zoom = m_node.zoom();
    const auto [gx, gy] = position();
    return {int(zoom * gx), int(zoom * gy)};
}

// Not the inverse of positionPx: this takes an offset from the node's corner, while positionPx
// returns a place in the graph. At zoom 2, passing 10, 20 stores 5, 10; with the node at 100, 100,
// positionPx then returns 210, 220.
void AuditJunction::setPositionPx(int px, int py) {
    const double inverse = 1.0 / m_node.zoom();
    x = px * inverse;
    y = py * inverse;
}

// In navigation mode a node that cannot navigate does nothing; it does not fall back to its
// configuration.
void AuditNode::activate() {
    if (m_graph && m_graph->navigationMode()) {
        if (canNavigate()) navigate();
    } else if (isConfigurable()) {
        configure();
    }
}

// One junction of each direction, so an edge can have either of its ends on this node.
AuditNodeMouse::AuditNodeMouse() {
    addJunction(AuditJunction::Input, String());
    addJunction(AuditJunction::Output, String());
}

AuditNode::~AuditNode() {
    // Derived parts are already destroyed at this point, so receivers can rely only on the pointer
    // and the base class.
    destroyed(this);
}

double AuditNode::zoom() const { return m_graph ? m_graph->zoom() : 1.0; }

const AuditStyle& AuditNode::style() const {
    static const AuditStyle defaults;
    return m_graph ? m_graph->style : defaults;
}

AuditJunction& AuditNode::addJunction(int direction, const String& name) {
    // Junctions are held by pointer, so the returned reference stays valid when the list grows.
    m_junctions.push_back(std::make_unique<AuditJunction>(*this, direction, name));
    m_layoutStale = true;
    return *m_junctions.back();
}

// Leaves the graph's cached bounds as they are. A change of place or size needs the setters, which
// call touch and mark the bounds stale.
void AuditNode::invalidate() {
    m_layoutStale = true;
    if (m_graph) m_graph->emitChanged();
}

void AuditNode::setPosition(double gx, double gy) {
    x = gx;
    y = gy;
    m_layoutStale = true;
    if (m_graph) m_graph->touch();
}

void AuditNode::setPositionPx(int px, int py) {
    const double inverse = 1.0 / zoom();
    setPosition(px * inverse, py * inverse);
}

void AuditNode::setSizePx(int pw, int ph) {
    const double inverse = 1.0 / zoom();
    w = pw * inverse;
    h = ph * inverse;
    m_layoutStale = true;
    if (m_graph) m_graph->touch();
}

// Truncates, so a trip to pixels and back can lose a little: at zoom 1.5, x = 5 becomes pixel 7,
// which converts back to about 4.67.
std::pair<int, int> AuditNode::positionPx() const { return {int(zoom() * x), int(zoom() * y)}; }
std::pair<int, int> AuditNode::sizePx() const { return {int(zoom() * w), int(zoom() * h)}; }

AuditRect AuditNode::rectPx() const {
    const auto [px, py] = positionPx();
    const auto [pw, ph] = sizePx();
    return {px, py, pw, ph};
}

// Wider than the node by the pin radius, rounded up, because pins are centred on the border and
// stick out. A radius of 4.5 adds 5 pixels on each side.
AuditRect AuditNode::hitRectPx() const {
    const int margin = int(std::ceil(style().pinRadius));
    const AuditRect r = rectPx();
    return {r.x - margin, r.y - margin, r.w + 2 * margin, r.h + 2 * margin};
}

// A square in the bottom right corner, one pixel in from the border. For a 100 by 60 node at the
// origin and a grip of 10 it starts at 89, 49.
AuditRect AuditNode::gripRectPx() const {
    const int g = style().gripSize;
    const AuditRect r = rectPx();
    return {r.x + r.w - g - 1, r.y + r.h - g - 1, g, g};
}

// m_content is relative to the node's corner and dates from the last layout, so a move only
// changes the offset added here.
AuditRect AuditNode::contentRectPx() const {
    const auto [px, py] = positionPx();
    return {m_content.x + px, m_content.y + py, m_content.w, m_content.h};
}

AuditRect AuditNode::bodyRectPx() const {
    const auto [px, py] = positionPx();
    return {m_body.x + px, m_body.y + py, m_body.w, m_body.h};
}

// Places the pins and works out the content, body and minimum size, in pixels. It does nothing
// unless the layout is marked stale, so different metrics alone have no effect on a node that is
// already laid out.
void AuditNode::layout(const AuditLayoutMetrics& metrics) {
    if (!m_layoutStale) return;
    const auto [W, H] = sizePx();
    const int p = metrics.padding;
    const double r = metrics.pinRadius;
    const int t = noTitle ? p : metrics.textHeight + p;
    // Top of the content, below padding, pin radius and title. With padding 4, radius 5 and text
    // height 16 it is 4 + 5 + 20 = 29, or 13 without a title.
    const int T = int(p + r + t);

    // One side of the node: fixed is the pixel coordinate across it, start and length describe the
    // stretch along it that the pins share.
    struct SideRun {
        int count = 0, index = 0, fixed = 0, start = 0, length = 0;
    };
    SideRun sides[4];
    // With the numbers above and H = 100 this is (100 - 29) - 9 = 62.
    const int sideLength = int((H - T) - (p + r));
    sides[AuditJunction::Left] = {0, 0, 0, T, sideLength};
    sides[AuditJunction::Right] = {0, 0, W - 1, T, sideLength};
    sides[AuditJunction::Top] = {0, 0, 0, p, W - 2 * p};
    sides[AuditJunction::Bottom] = {0, 0, H - 1, p, W - 2 * p};
    // All pins are counted before one is placed, since the spacing divides by the count. The
    // placing loop skips the same sides outside 0 to 3, so it does not divide by zero.
    for (const std::unique_ptr<AuditJunction>& j : m_junctions)
        if (j->side >= 0 && j->side < 4) ++sides[j->side].count;
    // Inputs take the first segments of a side, outputs the rest.
    for (int direction : {int(AuditJunction::Input), int(AuditJunction::Output)}) {
        for (const std::unique_ptr<AuditJunction>& j : m_junctions) {
            if (j->direction != direction || j->side < 0 || j->side > 3) continue;
            SideRun& run = sides[j->side];
            const int k = run.index++;
            // The middle of segment k out of count equal ones. For two pins from 29 over a length
            // of 62 they land at 29 + 62 / 4 = 44 and 29 + 186 / 4 = 75.
            const int along = run.start + ((2 * k + 1) * run.length) / (2 * run.count);
            if (j->side == AuditJunction::Left || j->side == AuditJunction::Right)
                j->setPositionPx(run.fixed, along);
            else
                j->setPositionPx(along, run.fixed);
        }
    }

    const int margin = int(2 * r);
    m_content = {margin, T, std::max(0, W - 2 * margin), std::max(0, int((H - T) - (r + p)))};
    if (W <= 0 || H <= 0) m_content.w = m_content.h = 0;
    // Replaces the grid-rounded minimum that addNode gave the node.
    m_minWidth = 32;
    m_minHeight = T + p;
    const int band = 2 * p + metrics.textHeight;
    m_body = {0, band, W, std::max(0, H - band)};
    m_layoutStale = false;
}

// Pins are tested before the body because they overlap its border. On a miss, hit stays unchanged,
// which tells AuditGraph::hitTest to try the node below.
void AuditNode::hitTest(int px, int py, AuditHit& hit) {
    if (!hitRectPx().contains(px, py)) return;
    const double R = style().pinRadius;
    const double z = zoom();
    for (const std::unique_ptr<AuditJunction>& j : m_junctions) {
        // A square of side 2R around the pin's truncated pixel position: centre 50 and R = 5 give
        // a left edge of 45 and a width of 10.
        const AuditRect box{int(int(z * (x + j->x)) - R), int(int(z * (y + j->y)) - R), int(2 * R), int(2 * R)};
        if (box.contains(px, py)) {
            hit.node = this;
            hit.junction = j.get();
            return;
        }
    }
    // The margin counts for pins only; a point there that meets no pin misses the node.
    if (!rectPx().contains(px, py)) return;
    hit.node = this;
    hit.onGrip = gripRectPx().contains(px, py);
}

// Saving and loading share this order. On load the content is read while the node still has the
// junctions it was built with; stored ones replace them afterwards.
void AuditNode::serialize(Archive& archive) {
    serializeGeometry(archive);
    serializeContent(archive);
    serializeJunctions(archive);
}

void AuditNode::serializeGeometry(Archive& archive) {
    serializeObjectId(archive, this, L"id");
    {
        ArchiveElement pos(archive, L"pos");
        if (pos) {
            archiveDoubleAttribute(archive, L"x", x);
            archiveDoubleAttribute(archive, L"y", y);
        }
    }
    {
        ArchiveElement size(archive, L"size");
        if (size) {
            archiveDoubleAttribute(archive, L"width", w);
            archiveDoubleAttribute(archive, L"height", h);
        }
    }
    {
        ArchiveElement scale(archive, L"font_scale");
        if (scale) Archive::transferValue(archive, fontScale);
    }
    if (!archive.isLoading()) return;
    // Stored geometry becomes pixels by truncation: keep it finite and in
    // range, whatever the file says.
    bool fixed = false;
    for (double* v : {&x, &y, &w, &h}) {
        // Sizes may not be negative, while positions may lie on either side of the origin.
        const double low = (v == &w || v == &h) ? 0.0 : -kMaxCoordinate;
        // std::clamp would pass a NaN through, so finiteness is tested first. A width of -5
        // becomes 0, an x of 2.0e6 becomes 1.0e6, and an infinity becomes 0 instead of the limit.
        const double kept = std::isfinite(*v) ? std::clamp(*v, low, kMaxCoordinate) : 0.0;
        // A NaN is unequal to any number, so replacing one is noticed here as well.
        fixed = fixed || kept != *v;
        *v = kept;
    }
    // A bad font scale goes back to 1.0 and is not clamped: 20 becomes 1.0, not 10.0.
    if (!std::isfinite(fontScale) || fontScale < 0.1 || fontScale > 10.0) {
        fontScale = 1.0;
        fixed = true;
    }
    if (fixed) archive.reportWarning(String(L"Audit node geometry out of range was corrected"));
    m_layoutStale = true;
}

namespace {

// Both tables are indexed by the stored direction or side, so their order must follow those
// values. Binary archives keep the index itself, so reordering would also change what they mean.
const wchar_t* const kDirectionNames[] = {L"in", L"out"};
const wchar_t* const kSideNames[] = {L"left", L"right", L"top", L"bottom"};

// A name of the table, or its number in an archive that stores numbers; an
// unknown name reads as 0.
template <size_t N>
void archiveNamedInt(Archive& archive, const wchar_t* attribute, int& value, const wchar_t* const (&names)[N]) {
    if (archive.isBinary()) {
        archiveIntAttribute(archive, attribute, value);
        if (archive.isLoading() && (value < 0 || value >= int(N))) value = 0;
        return;
    }
    // Starts from the current value's name, so a default set by the caller survives an attribute
    // that is absent. A value outside the table is saved as an empty text.
    String text = value >= 0 && value < int(N) ? String(names[value]) : String();
    archiveStringAttribute(archive, attribute, text);
    if (!archive.isLoading()) return;
    value = 0;
    for (size_t i = 0; i < N; ++i)
        if (text == String(names[i])) value = int(i);
}

}  // namespace

// Saving writes the list as it stands. Loading replaces the whole list if the element exists, so
// pointers to the node's earlier junctions are invalid afterwards.
void AuditNode::serializeJunctions(Archive& archive) {
    ArchiveElement element(archive, L"junctions");
    if (!archive.isLoading()) {
        for (const std::unique_ptr<AuditJunction>& junction : m_junctions) {
            ArchiveElement j(archive, L"j");
            serializeObjectId(archive, junction.get(), L"id");
            archiveStringAttribute(archive, L"name", junction->name);
            archiveStringAttribute(archive, L"idname", junction->idName);
            archiveDoubleAttribute(archive, L"x", junction->x);
            archiveDoubleAttribute(archive, L"y", junction->y);
            archiveNamedInt(archive, L"dir", junction->direction, kDirectionNames);
            archiveNamedInt(archive, L"side", junction->side, kSideNames);
        }
        return;
    }
    if (!element) return;  // the kind's own junctions stay
    m_junctions.clear();
    m_layoutStale = true;
    int inputs = 0;
    ArchiveElementIterator it(archive, String(L"j"));
    while (it.next()) {
        auto junction = std::make_unique<AuditJunction>(*this, AuditJunction::Input, String());
        serializeObjectId(archive, junction.get(), L"id");
        archiveStringAttribute(archive, L"name", junction->name);
        archiveStringAttribute(archive, L"idname", junction->idName);
        archiveDoubleAttribute(archive, L"x", junction->x);
        archiveDoubleAttribute(archive, L"y", junction->y);
        // One bad coordinate resets both. The loaded side is within 0 to 3, so the next layout
        // computes the pin's place anew in any case.
        if (!std::isfinite(junction->x) || !std::isfinite(junction->y)) junction->x = junction->y = 0;
        archiveNamedInt(archive, L"dir", junction->direction, kDirectionNames);
        // Direction has to be read before this line. The copy works because in and left share
        // index 0, and out and right share index 1.
        junction->side = junction->direction;  // a missing side: inputs left, outputs right
        archiveNamedInt(archive, L"side", junction->side, kSideNames);
        if (junction->direction == AuditJunction::Input && ++inputs > kMaxInputs)
            throw ArchiveException(String(L"An audit node has more than 64 inputs."));
        // Checked before the push, so a full list is accepted and only one junction more is
        // refused.
        if (m_junctions.size() == size_t(kMaxJunctions))
            throw ArchiveException(String(L"An audit node has more than 128 junctions."));
        m_junctions.push_back(std::move(junction));
    }
}

// An edge stores only references to its two junctions, so the junctions must have been read, and
// their ids registered, before it.
void AuditEdge::serialize(Archive& archive) {
    serializePointer(archive, from, L"a_id", false);
    serializePointer(archive, to, L"b_id", false);
}

// ---- the graph ---------------------------------------------------------------------------------

AuditGraph::AuditGraph(int dpiPercent)
    : gridSize(5 * dpiPercent / 100), snapDistance(5 * dpiPercent / 100), m_mouse(std::make_unique<AuditNodeMouse>()) {
    // The mouse node knows the graph but is not in m_nodes, so selection, hit tests, bounds and
    // saving pass over it.
    m_mouse->m_graph = this;
}

AuditGraph::~AuditGraph() {
    // Sent while the nodes and edges still exist, before the teardown below.
    destroyed(this);
    m_hot = nullptr;
    m_edges.clear();
    m_nodes.clear();
    m_mouse.reset();
}

AuditHost* AuditGraph::host() const {
    const AuditGraph* graph = this;
    while (graph->m_parent) graph = graph->m_parent;
    return graph->m_host;
}

void AuditGraph::setNavigationMode(bool on) {
    m_navigationMode = on;
    for (const std::unique_ptr<AuditNode>& node : m_nodes) node->setNavigationMode(on);
}

void AuditGraph::setWindowsShown(bool on) {
    m_windowsShown = on;
    for (const std::unique_ptr<AuditNode>& node : m_nodes) node->setWindowsShown(on);
}

// The settings are copied once, at this call; setSnapToGrid and setAlignToNodes carry later
// changes down. Zoom is not copied because it is looked up in the outermost graph. A null parent
// leaves the settings alone.
void AuditGraph::setParent(AuditGraph* parent, AuditNode* owner) {
    m_parent = parent;
    m_owner = owner;
    if (parent) {
        gridSize = parent->gridSize;
        snapDistance = parent->snapDistance;
        snapToGrid = parent->snapToGrid;
        snapToNodesOn = parent->snapToNodesOn;
        m_navigationMode = parent->m_navigationMode;
    }
}

AuditGraph* AuditGraph::root() {
    AuditGraph* graph = this;
    while (graph->m_parent) graph = graph->m_parent;
    return graph;
}

void AuditGraph::setName(const String& name) {
    // Setting the same name again sends no signal.
    if (name == m_name) return;
    m_name = name;
    renamed(this, m_name);
}

// Only the outermost graph's value counts, so a zoom set on a sub-graph does not show while it has
// a parent.
double AuditGraph::zoom() const {
    const AuditGraph* graph = this;
    while (graph->m_parent) graph = graph->m_parent;
    return graph->m_zoom;
}

void AuditGraph::setZoom(double zoom) {
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values.
    if (!(zoom > 0) || !std::isfinite(zoom)) return;
    // Stored coordinates times the zoom must stay within int pixels.
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // Layouts hold pixel values, which are wrong as soon as the zoom changes.
    for (const std::unique_ptr<AuditNode>& node : m_nodes) node->m_layoutStale = true;
    touch();
}

void AuditGraph::setSnapToGrid(bool on) {
    snapToGrid = on;
    for (const std::unique_ptr<AuditNode>& node : m_nodes)
        if (AuditGraph* sub = node->subGraph()) sub->setSnapToGrid(on);
}

void AuditGraph::setAlignToNodes(bool on) {
    snapToNodesOn = on;
    for (const std::unique_ptr<AuditNode>& node : m_nodes)
        if (AuditGraph* sub = node->subGraph()) sub->setAlignToNodes(on);
}

void AuditGraph::touch() {
    m_boundsStale = true;
    emitChanged();
}

// Also signals the enclosing graphs, so whoever watches the outermost one hears of an edit inside
// a sub-graph.
void AuditGraph::emitChanged() {
    for (AuditGraph* graph = this; graph; graph = graph->m_parent) graph->changed();
}

// Takes ownership and puts the node last, which is the front for hit tests. attached() runs once
// the node is in the list and has its graph and minimum size; with a grid of 5 that minimum is 35
// by 35.
AuditNode& AuditGraph::addNode(std::unique_ptr<AuditNode> node) {
    node->m_graph = this;
    const auto [minWidth, minHeight] = roundUpToGrid(32, 32);
    node->m_minWidth = minWidth;
    node->m_minHeight = minHeight;
    m_nodes.push_back(std::move(node));
    m_modified = true;
    m_boundsStale = true;
    m_nodes.back()->attached();
    return *m_nodes.back();
}

// Returns the edge that ends up in the graph. If the same pair is already joined, that is the
// existing edge and the one passed in is destroyed, so callers must go on with the result.
AuditEdge& AuditGraph::addEdge(std::unique_ptr<AuditEdge> edge) {
    if (edge->to) {
        // An input holds one edge: the same pair is kept, another replaced.
        const std::vector<AuditEdge*> held = edge->to->edges();
        // held is a copy, because removeEdge erases from the junction's own list while this loop
        // runs.
        for (AuditEdge* old : held) {
            if (old->from == edge->from) return *old;
            removeEdge(old);
        }
    }
    if (edge->from) edge->from->edges().push_back(edge.get());
    if (edge->to) edge->to->edges().push_back(edge.get());
    m_edges.push_back(std::move(edge));
    m_modified = true;
    return *m_edges.back();
}

AuditEdge& AuditGraph::addEdge(AuditJunction* output, AuditJunction* input) {
    return addEdge(std::make_unique<AuditEdge>(output, input));
}

// An edge that this graph does not own is ignored. Both junctions forget the edge before it is
// erased, since erasing frees it; an end may be null.
void AuditGraph::removeEdge(AuditEdge* edge) {
    const auto it = std::find_if(m_edges.begin(), m_edges.end(),
                                 [edge](const std::unique_ptr<AuditEdge>& e) { return e.get() == edge; });
    if (it == m_edges.end()) return;
    for (AuditJunction* end : {edge->from, edge->to}) {
        if (!end) continue;
        std::vector<AuditEdge*>& list = end->edges();
        list.erase(std::remove(list.begin(), list.end(), edge), list.end());
    }
    m_edges.erase(it);
    m_modified = true;
}

void AuditGraph::removeNode(AuditNode* node) {
    for (const std::unique_ptr<AuditJunction>& junction : node->junctions()) {
        // m_hot would otherwise point to a junction that is freed with the node.
        if (m_hot == junction.get()) m_hot = nullptr;
        // Copied because removeEdge shortens the junction's list during the loop.
        const std::vector<AuditEdge*> attached = junction->edges();
        for (AuditEdge* edge : attached) removeEdge(edge);
    }
    const auto it = std::find_if(m_nodes.begin(), m_nodes.end(),
                                 [node](const std::unique_ptr<AuditNode>& n) { return n.get() == node; });
    if (it != m_nodes.end()) m_nodes.erase(it);
    m_modified = true;
    m_boundsStale = true;
}

void AuditGraph::clear() {
    m_hot = nullptr;
    // The mouse node survives, so its junctions must drop their pointers here; the other junctions
    // go with their nodes.
    for (const std::unique_ptr<AuditJunction>& junction : m_mouse->junctions()) junction->edges().clear();
    m_edges.clear();
    m_nodes.clear();
    m_modified = true;
    m_boundsStale = true;
}

void AuditGraph::deleteSelection() {
    // Collected first, since removeNode erases from m_nodes and would upset a loop over it.
    std::vector<AuditNode*> doomed;
    for (const std::unique_ptr<AuditNode>& node : m_nodes)
        if (node->selected) doomed.push_back(node.get());
    for (AuditNode* node : doomed) removeNode(node);
}

void AuditGraph::selectOnly(const AuditNode* only) {
    // A null argument matches no node and so deselects them all.
    for (const std::unique_ptr<AuditNode>& node : m_nodes) node->selected = node.get() == only;
}

void AuditGraph::clearSelection() { selectOnly(nullptr); }

void AuditGraph::selectInRect(const AuditRect& rect) {
    // Replaces the selection instead of adding to it. Touching the pin margin is enough.
    for (const std::unique_ptr<AuditNode>& node : m_nodes) node->selected = node->hitRectPx().intersects(rect);
}

int AuditGraph::selectedCount() const {
    return int(std::count_if(m_nodes.begin(), m_nodes.end(),
                             [](const std::unique_ptr<AuditNode>& n) { return n->selected; }));
}

// The front is the end of the list. Returns false for an unknown node or one already in front, so
// true means that the order changed.
bool AuditGraph::bringToFront(AuditNode* node) {
    const auto it = std::find_if(m_nodes.begin(), m_nodes.end(),
                                 [node](const std::unique_ptr<AuditNode>& n) { return n.get() == node; });
    if (it == m_nodes.end() || it + 1 == m_nodes.end()) return false;
    // Moved out first, so that the erase destroys an empty pointer and not the node.
    std::unique_ptr<AuditNode> moved = std::move(*it);
    m_nodes.erase(it);
    m_nodes.push_back(std::move(moved));
    return true;
}

// Goes from the front node backwards and stops at the first hit, so a covered node is not found.
// It also updates m_hot, which becomes null when no pin is hit.
AuditHit AuditGraph::hitTest(int px, int py) {
    AuditHit hit;
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
        (*it)->hitTest(px, py, hit);
        if (hit.node || hit.junction) break;
    }
    m_hot = hit.junction;
    return hit;
}

AuditRect AuditGraph::bounds() {
    if (m_boundsStale) {
        m_bounds = {};
        // Uses the hit rectangles, so pins that stick out are within the bounds.
        for (const std::unique_ptr<AuditNode>& node : m_nodes) m_bounds = m_bounds.united(node->hitRectPx());
        m_boundsStale = false;
    }
    return m_bounds;
}

void AuditGraph::collectDataRanges() {
    m_dataRanges.clear();
    for (const std::unique_ptr<AuditNode>& node : m_nodes) node->addDataRanges(m_dataRanges);
}

// Must run before a series of moveSelection calls, which measure their offsets from the places
// saved here and not from the previous call.
void AuditGraph::beginMoveSelection() {
    for (const std::unique_ptr<AuditNode>& node : m_nodes) {
        if (!node->selected) continue;
        std::tie(node->savedX, node->savedY) = node->positionPx();
    }
}

// Moves the selection by an offset from its saved places. Snapping is worked out for the first
// selected node alone and the same correction goes to the others, so the group keeps its shape.
// Since dx and dy count from the start of the move, rounding does not add up over repeated calls.
void AuditGraph::moveSelection(int dx, int dy) {
    const int m = gridSize;
    AuditNode* first = nullptr;
    int leftMost = 0, topMost = 0;
    for (const std::unique_ptr<AuditNode>& node : m_nodes) {
        if (!node->selected) continue;
        if (!first) {
            first = node.get();
            leftMost = node->savedX;
            topMost = node->savedY;
        }
        leftMost = std::min(leftMost, node->savedX);
        topMost = std::min(topMost, node->savedY);
    }
    if (!first) return;
    // No selected corner goes above or left of one grid step.
    dx = std::max(dx, m - leftMost);
    dy = std::max(dy, m - topMost);

    // With a grid of 5, no alignment, the first node saved at x = 12 and dx = 9, cx is 21 and
    // snaps to 20. The offset becomes 8 for the whole selection.
    const int cx = first->savedX + dx, cy = first->savedY + dy;
    int x = cx, y = cy;
    if (snapToGrid && m > 0) {
        x -= x % m;
        y = m * (y / m);
    }
    if (snapToNodesOn) {
        // Both the top left and the bottom right corner may align; the second counts only if the
        // first did not change. With a width of 30, cx = 68 and another node's edge at 100, the
        // right edge 98 goes to 100 and x becomes 70.
        const auto [pw, ph] = first->sizePx();
        const auto [ax, ay] = alignPoint(x, y);
        const auto [bx, by] = alignPoint(cx + pw, cy + ph);
        x = (ax == x && bx != cx + pw) ? bx - pw : ax;
        y = (ay == y && by != cy + ph) ? by - ph : ay;
    }
    // Snapping and aligning can pull the corner back below one grid step, so the limit is applied
    // again.
    x = std::max(x, m);
    y = std::max(y, m);
    dx += x - cx;
    dy += y - cy;
    for (const std::unique_ptr<AuditNode>& node : m_nodes)
        if (node->selected) node->setPositionPx(node->savedX + dx, node->savedY + dy);
}

// Starts from the current places, so beginMoveSelection is not needed. With snapping on, dx and dy
// count grid steps: on a grid of 5, a node at 12 nudged by 1 goes to 17 and lands on 15.
void AuditGraph::nudgeSelection(int dx, int dy) {
    const int m = gridSize;
    const bool snapping = snapToGrid && m > 0;
    if (snapping) {
        dx *= m;
        dy *= m;
    }
    for (const std::unique_ptr<AuditNode>& node : m_nodes) {
        if (!node->selected) continue;
        const auto [px, py] = node->positionPx();
        int x = std::max(px + dx, m), y = std::max(py + dy, m);
        if (snapping) {
            x -= x % m;
            y = m * (y / m);
        }
        node->setPositionPx(x, y);
    }
}

// With snapping on, dx and dy count grid steps. For a grid of 5, a node at x = 7 and 30 wide, one
// step puts the right edge at 42; it drops to 40, so the width becomes 33.
void AuditGraph::resizeSelection(int dx, int dy) {
    const int m = gridSize;
    const bool snapping = snapToGrid && m > 0;
    if (snapping) {
        dx *= m;
        dy *= m;
    }
    for (const std::unique_ptr<AuditNode>& node : m_nodes) {
        if (!node->selected) continue;
        const auto [px, py] = node->positionPx();
        const auto [pw, ph] = node->sizePx();
        int w = pw + dx, h = ph + dy;
        if (snapping) {
            // The right and bottom edges land on the grid.
            w = ((px + w) - ((px + w) % m)) - px;
            h = m * ((py + h) / m) - py;
        }
        // Applied after snapping, so a node at its minimum size may end off the grid.
        const auto [minWidth, minHeight] = node->minimumSize();
        node->setSizePx(std::max(w, minWidth), std::max(h, minHeight));
    }
}

// Takes the wanted size in pixels and snaps the bottom right corner it would give, then turns that
// back into a size.
void AuditGraph::resizeNodeTo(AuditNode* node, int w, int h) {
    const auto [px, py] = node->positionPx();
    if (snapToGrid || snapToNodesOn) {
        const auto [cx, cy] = snapPoint(px + w, py + h);
        w = cx - px;
        h = cy - py;
    }
    const auto [minWidth, minHeight] = node->minimumSize();
    node->setSizePx(std::max(w, minWidth), std::max(h, minHeight));
}

// Saves the graph, or replaces its contents from the archive. A sub-graph is read from within its
// owner's serialize, which is what the depth counter tracks.
void AuditGraph::serialize(Archive& archive) {
    Tracking tracking(archive);
    serializeObjectId(archive, this, L"id");
    String uuid = m_id.toString();
    archiveStringAttribute(archive, L"uuid", uuid);
    if (!archive.isLoading()) {
        writeNodesAndEdges(archive, false);
        return;
    }
    // An empty identity keeps the present one. A malformed one throws before clear(), so the graph
    // still has its nodes.
    if (!uuid.empty() && !m_id.fromString(uuid.utf8_string()))
        throw ArchiveException(String(L"Invalid audit graph identity: ") + uuid);
    if (g_readDepth >= kMaxDepth) throw ArchiveException(String(L"Audit sub-modules are nested too deeply."));
    clear();
    ++g_readDepth;
    try {
        readNodesAndEdges(archive, false);
    } catch (...) {
        // Without this step a failed load would leave the thread's counter raised, and later loads
        // would take themselves for nested ones and skip afterRead.
        --g_readDepth;
        throw;
    }
    --g_readDepth;
    // By now the nested graphs are complete too, so afterRead can look across all of them.
    if (g_readDepth == 0) afterRead(archive);
}

void AuditGraph::writeNodesAndEdges(Archive& archive, bool selectedOnly) {
    Tracking tracking(archive);
    {
        ArchiveElement nodes(archive, L"nodes");
        for (const std::unique_ptr<AuditNode>& node : m_nodes) {
            if (selectedOnly && !node->selected) continue;
            ArchiveElement element(archive, L"n");
            // The registry's create gets this name back on loading to build the right kind of
            // node.
            String kind = auditNodeRegistry().classNameForWriting(*node);
            archiveStringAttribute(archive, L"class", kind);
            node->serialize(archive);
        }
    }
    ArchiveElement edges(archive, L"edges");
    for (const std::unique_ptr<AuditEdge>& edge : m_edges) {
        // A partial copy takes only edges with both ends selected; others would refer to junctions
        // that are not written.
        if (selectedOnly &&
            !(edge->resolved() && edge->from->node().selected && edge->to->node().selected))
            continue;
        ArchiveElement element(archive, L"e");
        edge->serialize(archive);
    }
}

// Adds to what the graph holds, so it serves loading, where serialize has cleared the graph, and
// pasting, where the old nodes stay.
void AuditGraph::readNodesAndEdges(Archive& archive, bool markSelected) {
    Tracking tracking(archive);
    // Dropped nodes stay alive for as long as the pass may still hold ids of
    // theirs, so that no reference read later leads into freed memory.
    m_dropped.clear();
    {
        ArchiveElement nodes(archive, L"nodes");
        if (nodes) {
            size_t count = 0;
            ArchiveElementIterator it(archive, String(L"n"));
            while (it.next()) {
                // Entries of unknown classes count as well, because the check comes before a node
                // is created.
                if (++count > kMaxNodes) throw ArchiveException(String(L"An audit graph has more than 10000 nodes."));
                String kind;
                archiveStringAttribute(archive, L"class", kind);
                std::unique_ptr<AuditNode> node(auditNodeRegistry().create(kind));
                if (!node) {
                    archive.reportWarning(String(L"Unknown audit node class: ") + kind);
                    continue;
                }
                try {
                    node->serialize(archive);
                } catch (const AuditNodeObjectNotFound& e) {
                    // the object left the definition: the rest still loads
                    archive.reportWarning(e.message());
                    m_dropped.push_back(std::move(node));
                    continue;
                } catch (...) {
                    // Other errors end the load, but the node is kept here too, since its ids may
                    // already be registered.
                    m_dropped.push_back(std::move(node));
                    throw;
                }
                if (markSelected) node->selected = true;
                addNode(std::move(node));
            }
        }
    }
    ArchiveElement edges(archive, L"edges");
    if (!edges) return;
    size_t count = 0;
    ArchiveElementIterator it(archive, String(L"e"));
    while (it.next()) {
        if (++count > kMaxEdges) throw ArchiveException(String(L"An audit graph has more than 40000 edges."));
        auto edge = std::make_unique<AuditEdge>();
        try {
            // A junction of a dropped node may still resolve. The graph test below turns such an
            // edge away, because addNode never gave that node this graph.
            edge->serialize(archive);
        } catch (const ArchiveExceptionIncompatiblePtr&) {
            archive.reportWarning(String(L"An audit edge names no junction and was dropped"));
            continue;
        }
        // Only from an output to an input of two nodes of this graph.
        if (!edge->resolved() || edge->from->node().graph() != this || edge->to->node().graph() != this ||
            edge->from->direction != AuditJunction::Output || edge->to->direction != AuditJunction::Input)
            continue;
        // If two stored edges lead into the same input from different outputs, the later one
        // replaces the earlier.
        addEdge(std::move(edge));
    }
}

// Lets copied nodes refer to graphs that are not copied with them. Saving lists the identity and
// archive id of this graph and its sub-graphs. Loading looks each identity up among the live
// graphs and registers the match under that id.
void AuditGraph::archiveGraphIds(Archive& archive, const AuditGraph* excluded) {
    Tracking tracking(archive);
    if (!archive.isLoading()) {
        // Returns before the recursion, so the sub-graphs below the excluded graph are left out as
        // well.
        if (this == excluded) return;
        {
            ArchiveElement element(archive, L"gp");
            String uuid = m_id.toString();
            archiveStringAttribute(archive, L"uuid", uuid);
            int id = ArchiveTracking::of(archive).assignId(TArchiveTrackedType<AuditGraph>(this));
            archiveIntAttribute(archive, L"id", id);
        }
        for (const std::unique_ptr<AuditNode>& node : m_nodes)
            if (AuditGraph* sub = node->subGraph()) sub->archiveGraphIds(archive, excluded);
        return;
    }
    ArchiveElementIterator it(archive, String(L"gp"));
    while (it.next()) {
        String uuid;
        int id = 0;
        archiveStringAttribute(archive, L"uuid", uuid);
        archiveIntAttribute(archive, L"id", id);
        Uuid key;
        // An entry without an id or with a malformed identity is skipped, and so is one whose
        // graph is not found.
        if (id == 0 || !key.fromString(uuid.utf8_string())) continue;
        if (AuditGraph* graph = findGraph(key))
            ArchiveTracking::of(archive).registerObject(
                RCPtr<ArchiveTrackedType>(new TArchiveTrackedType<AuditGraph>(graph)), id);
    }
}

// Searches depth first, starting with this graph; null means that no graph below it has the
// identity.
AuditGraph* AuditGraph::findGraph(const Uuid& id) {
    if (m_id == id) return this;
    for (const std::unique_ptr<AuditNode>& node : m_nodes)
        if (AuditGraph* sub = node->subGraph())
            if (AuditGraph* found = sub->findGraph(id)) return found;
    return nullptr;
}

String AuditGraph::copyText(AuditGraph& root) {
    ArchiveXml writer(Archive::Save);
    {
        ArchiveTracking tracking(writer);
        ArchiveElement element(writer, L"audit_graph");
        // The graph ids come before the nodes, because pasteText registers them before it reads
        // nodes that may refer to them.
        root.archiveGraphIds(writer, this);
        writeNodesAndEdges(writer, true);
    }
    String text;
    writer.toString(text, false);
    return text;
}

// Returns false for text that is not a graph or that adds no node, and throws for broken XML or a
// failed read. On a failed read the nodes added so far are removed and the old selection returns.
bool AuditGraph::pasteText(const String& text, AuditGraph& root) {
    // Parsed whole first: text that is no well-formed XML, or nests deeper
    // than the reader allows, is refused before the graph changes.
    // Plain text that is no markup at all is simply not ours.
    const std::wstring& chars = text.ToStdWstring();
    const size_t start = chars.find_first_not_of(L" \t\r\n");
    if (start == std::wstring::npos || chars[start] != L'<') return false;
    Dom document;
    const XmlParseResult parsed = XmlFormat().parse(document, text);
    if (!parsed.ok) throw DomXmlException(parsed);
    ArchiveXml reader(Archive::Load);
    reader.swapDocument(document);
    ArchiveTracking tracking(reader);
    AuditHost* viewHost = root.host();
    // Held in a local variable so that the host's context lasts until reading is done.
    const std::shared_ptr<void> context = viewHost ? viewHost->archiveContext(reader) : nullptr;
    ArchiveElement element(reader, L"audit_graph");
    if (!element) return false;
    // addNode appends, so the pasted nodes are those from this index on.
    const size_t before = m_nodes.size();
    std::vector<bool> wasSelected;
    for (const std::unique_ptr<AuditNode>& node : m_nodes) wasSelected.push_back(node->selected);
    try {
        root.archiveGraphIds(reader, nullptr);
        clearSelection();
        readNodesAndEdges(reader, true);
        // Only the new nodes are finished; those already in the graph are not run through
        // afterRead again.
        for (size_t i = before; i < m_nodes.size(); ++i) m_nodes[i]->afterRead(reader);
    } catch (...) {
        while (m_nodes.size() > before) removeNode(m_nodes.back().get());
        // Only nodes at the back were removed, so the saved flags still match by index.
        for (size_t i = 0; i < before; ++i) m_nodes[i]->selected = wasSelected[i];
        throw;
    }
    touch();
    return m_nodes.size() > before;
}

void AuditGraph::afterRead(Archive& archive) {
    for (const std::unique_ptr<AuditNode>& node : m_nodes) node->afterRead(archive);
}

// ---- placement ---------------------------------------------------------------------------------

std::pair<int, int> AuditGraph::snapPoint(int x, int y) const {
    // The grid comes first and alignment second, so a nearby node edge wins. On a grid of 5, x =
    // 23 becomes 20, and an edge at 22 within the snap distance then makes it 22.
    if (snapToGrid && gridSize > 0) {
        x = gridSize * (x / gridSize);
        y = gridSize * (y / gridSize);
    }
    if (snapToNodesOn) return alignPoint(x, y);
    return {x, y};
}

// Each axis takes the first edge that is near enough, not the nearest, going from the front node
// backwards and trying left before right and top before bottom. The distance must be less than
// snapDistance. An unchanged coordinate means no pull, which moveSelection relies on.
std::pair<int, int> AuditGraph::alignPoint(int x, int y) const {
    bool alignedX = false, alignedY = false;
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend() && !(alignedX && alignedY); ++it) {
        const AuditNode& node = **it;
        if (node.selected) continue;  // being moved: it attracts nothing
        const AuditRect r = node.rectPx();
        if (!alignedX) {
            if (std::abs(x - r.x) < snapDistance) {
                x = r.x;
                alignedX = true;
            } else if (std::abs(x - (r.x + r.w)) < snapDistance) {
                x = r.x + r.w;
                alignedX = true;
            }
        }
        if (!alignedY) {
            if (std::abs(y - r.y) < snapDistance) {
                y = r.y;
                alignedY = true;
            } else if (std::abs(y - (r.y + r.h)) < snapDistance) {
                y = r.y + r.h;
                alignedY = true;
            }
        }
    }
    return {x, y};
}

std::pair<int, int> AuditGraph::roundUpToGrid(int w, int h) const {
    // Without a grid the size stays as it is, which also avoids a division by zero.
    if (gridSize <= 0) return {w, h};
    auto up = [g = gridSize](int v) {
        const int down = g * (v / g);
        // On a grid of 5, 32 goes down to 30 and then up to 35, while 35 is a multiple already and
        // stays.
        return down < v ? down + g : down;
    };
    return {up(w), up(h)};
}

}  // namespace vorn
