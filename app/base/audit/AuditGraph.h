#pragma once
// The audit graph's core: nodes (ECU objects, operators, sub-modules, jumps,
// notes) joined by edges between their connectors. A sub-module node holds
// a graph of its own, so the graphs form a tree, each named by a GUID. The
// graph is written to layouts and to the clipboard whole or as the
// selection, ties stored graph identities to graphs that exist (so that
// pasted jumps lead into them), and snaps positions to its grid and to
// other nodes. The node kinds and the window come with the audit graph view;
// they register themselves by class name.

#include "framework/core/ClassRegistry.h"
#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/services/records/EcuValueRecords.h"
#include "framework/services/system/Uuid.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vorn {

class Archive;
class AuditEdge;
class AuditGraph;
class AuditNode;
class AuditPainter;

// What shows a graph tree: the view that owns the root graph. Nodes reach it
// through their graph to navigate and to tell the user something.
class AuditHost {
public:
    virtual ~AuditHost() = default;
    virtual void showGraph(AuditGraph& graph) = 0;
    virtual void showMessage(const String& text) = 0;
    // What a paste's archive carries for the nodes to find their objects:
    // kept alive while the text is read; nothing by default.
    virtual std::shared_ptr<void> archiveContext(Archive& archive) { return {}; }
};

// Reading a node whose ECU object is not in the definition: the node is
// dropped and reading goes on.
class AuditNodeObjectNotFound : public Exception {
public:
    explicit AuditNodeObjectNotFound(const String& name);
};

// A rectangle in view pixels.
struct AuditRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    bool intersects(const AuditRect& o) const {
        return !empty() && !o.empty() && x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    AuditRect united(const AuditRect& o) const;
    bool operator==(const AuditRect&) const = default;
};

// The measures by which nodes are laid out and hit. Hit tests use them as
// they are; painting scales pin radius, padding and grip by the DPI.
struct AuditStyle {
    double edgeWidth = 2.0;
    double pinRadius = 5.0;
    double junctionLineWidth = 1.0;
    double frameLineWidth = 1.0;
    int padding = 3;
    int gripSize = 10;
};

// What a node's layout needs of the painter: its DPI-scaled padding and pin
// radius and the height of a digit in the node's normal font.
struct AuditLayoutMetrics {
    int padding = 3;
    double pinRadius = 5.0;
    int textHeight = 0;
};

// One pin of a node; the edges attached to it. An input holds one edge at
// most; an output any number.
class AuditJunction {
public:
    enum Direction { Input = 0, Output = 1 };
    // Fixed to int: a side read from a file may hold any value, which the
    // lists show as an empty text.
    enum Side : int { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    AuditJunction(AuditNode& node, int direction, const String& name)
        : direction(direction), side(direction), name(name), idName(name), m_node(node) {}
    AuditNode& node() const { return m_node; }
    std::vector<AuditEdge*>& edges() { return m_edges; }
    const std::vector<AuditEdge*>& edges() const { return m_edges; }

    int direction;
    int side;
    String name;
    // How an object node finds the junction again after it was rebound.
    String idName;
    // Pin centre relative to the node's corner, in graph units.
    double x = 0, y = 0;

    // In graph units and in view pixels (without scrolling).
    std::pair<double, double> position() const;
    std::pair<int, int> positionPx() const;
    // From node-relative pixels.
    void setPositionPx(int px, int py);

private:
    AuditNode& m_node;
    std::vector<AuditEdge*> m_edges;
};

// What a point of the view meets: a node, one of its junctions, its grip.
struct AuditHit {
    AuditNode* node = nullptr;
    AuditJunction* junction = nullptr;
    bool onGrip = false;
};

class AuditNode {
public:
    AuditNode() = default;
    AuditNode(const AuditNode&) = delete;
    AuditNode& operator=(const AuditNode&) = delete;
    virtual ~AuditNode();

    // Corner and size in graph units.
    double x = 0, y = 0, w = 0, h = 0;
    bool selected = false;
    // Pixel position recorded when a drag of the selection begins.
    int savedX = 0, savedY = 0;
    // Operator nodes have no title band.
    bool noTitle = false;
    double fontScale = 1.0;
    int displayMode = 0;

    Signal<AuditNode*> destroyed;

    // Null until the node is added to a graph.
    AuditGraph* graph() const { return m_graph; }

    std::vector<std::unique_ptr<AuditJunction>>& junctions() { return m_junctions; }
    const std::vector<std::unique_ptr<AuditJunction>>& junctions() const { return m_junctions; }
    // A new junction sits on the side of its direction: inputs left.
    AuditJunction& addJunction(int direction, const String& name);

    // A sub-module node's graph; null for the other kinds.
    virtual AuditGraph* subGraph() { return nullptr; }
    // The graph a jump node leads into, null when none is set or it is gone.
    virtual AuditGraph* jumpTarget() const { return nullptr; }
    // Module kinds are filled in the module colour.
    virtual bool isModule() const { return false; }
    // The text menus sort nodes by, and the one drawn in the title band.
    virtual String name() const { return {}; }
    virtual String title() const { return name(); }
    // What the kind adds inside and around its frame; nothing by default.
    virtual void draw(AuditPainter& painter) {}
    // A double click: navigates in navigation mode, otherwise configures.
    virtual void activate();
    virtual bool canNavigate() const { return false; }
    virtual void navigate() {}
    virtual bool isConfigurable() const { return false; }
    virtual void configure() {}
    // Called by addNode once the node knows its graph.
    virtual void attached() {}
    // The ECU memory the node shows, appended to ranges; nothing by default.
    virtual void addDataRanges(std::vector<vorncom::EcuDataRef>& ranges) {}
    // Passed down by the graph; kinds with windows or graphs follow them.
    virtual void setNavigationMode(bool on) {}
    virtual void setWindowsShown(bool on) {}
    // After the whole tree was read; a sub-module passes it to its graph.
    virtual void afterRead(Archive& archive) {}
    // By default geometry, the kind's content, then the junctions (tracked,
    // so that edges find them). A kind whose content throws registers no
    // junction, so no edge can lead into a node that was dropped.
    virtual void serialize(Archive& archive);
    // The node's tracked id, "pos", "size" and "font_scale".
    void serializeGeometry(Archive& archive);
    // One "j" per junction inside "junctions". Reading replaces the node's
    // junctions (a new node's have no edges yet); at most kMaxInputs inputs.
    void serializeJunctions(Archive& archive);
    static constexpr int kMaxInputs = 64;
    static constexpr int kMaxJunctions = 2 * kMaxInputs;

    // Geometry changes mark the layout stale and tell the graph.
    virtual void invalidate();
    virtual void setPosition(double gx, double gy);
    virtual void setPositionPx(int px, int py);
    void setSizePx(int pw, int ph);
    // Kinds call it when their content changes what the layout gives.
    void markLayoutStale() { m_layoutStale = true; }
    void setSelected(bool on) { selected = on; }
    bool layoutStale() const { return m_layoutStale; }

    // The view's zoom (1 outside a graph).
    double zoom() const;
    // View pixels: graph units times the view's zoom, truncated.
    std::pair<int, int> positionPx() const;
    std::pair<int, int> sizePx() const;
    AuditRect rectPx() const;
    // The box with its pin margin, for hits, bands and bounds.
    AuditRect hitRectPx() const;
    AuditRect gripRectPx() const;
    AuditRect contentRectPx() const;
    AuditRect bodyRectPx() const;
    // Node-relative, as the last layout left them.
    const AuditRect& contentRect() const { return m_content; }
    const AuditRect& bodyRect() const { return m_body; }
    std::pair<int, int> minimumSize() const { return {m_minWidth, m_minHeight}; }

    // Places the junctions on their sides and sets the content, body and
    // minimum size; does nothing while the layout is current.
    virtual void layout(const AuditLayoutMetrics& metrics);
    // Fills hit when the point meets a junction or the box.
    virtual void hitTest(int px, int py, AuditHit& hit);

protected:
    // The kind's own content; may throw AuditNodeObjectNotFound on reading.
    virtual void serializeContent(Archive& archive) {}

private:
    friend class AuditGraph;
    const AuditStyle& style() const;

    AuditGraph* m_graph = nullptr;
    std::vector<std::unique_ptr<AuditJunction>> m_junctions;
    bool m_layoutStale = true;
    int m_minWidth = 32, m_minHeight = 32;
    AuditRect m_content, m_body;
};

class AuditEdge {
public:
    AuditEdge() = default;
    AuditEdge(AuditJunction* from, AuditJunction* to) : from(from), to(to) {}

    // The output end and the input end; null while unresolved.
    AuditJunction* from = nullptr;
    AuditJunction* to = nullptr;

    bool resolved() const { return from && to; }
    void serialize(Archive& archive);
};

// The graph's invisible helper: while the user drags a new edge, the edge
// runs between the junction the drag started from and this node's opposite
// junction, and the node follows the pointer.
class AuditNodeMouse : public AuditNode {
public:
    AuditNodeMouse();
    AuditJunction& input() { return *junctions()[0]; }
    AuditJunction& output() { return *junctions()[1]; }
    void serialize(Archive&) override {}
};

using AuditNodeCreator = std::function<AuditNode*()>;
using AuditNodeRegistry = ClassRegistry<AuditNode, AuditNodeCreator>;
// The node kinds by persistent class name.
AuditNodeRegistry& auditNodeRegistry();

class AuditGraph : public GuardedObject {
public:
    // dpiPercent sets the grid size and the snap distance (5 at 100 %).
    explicit AuditGraph(int dpiPercent = 100);
    AuditGraph(const AuditGraph&) = delete;
    AuditGraph& operator=(const AuditGraph&) = delete;
    // Tells destroyed first, while the graph is still whole.
    ~AuditGraph() override;

    const Uuid& id() const { return m_id; }
    void setId(const Uuid& id) { m_id = id; }
    const std::vector<std::unique_ptr<AuditNode>>& nodes() const { return m_nodes; }
    const std::vector<std::unique_ptr<AuditEdge>>& edges() const { return m_edges; }
    bool isModified() const { return m_modified; }
    void setModified(bool on) { m_modified = on; }

    int gridSize = 5;
    int snapDistance = 5;
    bool snapToGrid = true;
    bool snapToNodesOn = true;
    AuditStyle style;

    // Emitted on this graph and then on each graph above it.
    Signal<> changed;
    // Only when the name really changes.
    Signal<AuditGraph*, const String&> renamed;
    Signal<AuditGraph*> destroyed;

    // The nesting: a sub-module's graph has its node's graph as parent and
    // takes the root's zoom and flags.
    AuditGraph* parentGraph() const { return m_parent; }
    // The root's host holds for the tree; null outside a view.
    AuditHost* host() const;
    void setHost(AuditHost* host) { m_host = host; }
    // Double clicks navigate instead of configuring; set on the root, passed
    // down the tree.
    bool navigationMode() const { return m_navigationMode; }
    void setNavigationMode(bool on);
    // Embedded windows (note editors, object views) follow this flag; the
    // view hides them while the graph is not shown.
    bool windowsShown() const { return m_windowsShown; }
    void setWindowsShown(bool on);
    AuditNodeMouse& mouseNode() { return *m_mouse; }
    AuditNode* ownerNode() const { return m_owner; }
    void setParent(AuditGraph* parent, AuditNode* owner);
    AuditGraph* root();
    const String& name() const { return m_name; }
    void setName(const String& name);
    // View pixels per graph unit; the root's value holds for the tree.
    double zoom() const;
    void setZoom(double zoom);
    // Both pass down to every sub-module's graph, so a tree follows its root.
    void setSnapToGrid(bool on);
    void setAlignToNodes(bool on);

    // Bounds stale, then changed up the chain.
    void touch();
    void emitChanged();

    AuditNode& addNode(std::unique_ptr<AuditNode> node);
    // Attaches the edge to both ends. An input holds one edge: a new one
    // replaces the old, and the same pair again keeps the existing edge.
    AuditEdge& addEdge(std::unique_ptr<AuditEdge> edge);
    AuditEdge& addEdge(AuditJunction* output, AuditJunction* input);
    // Detaches the edge from its ends and deletes it.
    void removeEdge(AuditEdge* edge);
    // The node's edges go first.
    void removeNode(AuditNode* node);
    void clear();
    void deleteSelection();

    void selectOnly(const AuditNode* node);
    void clearSelection();
    // Replaces the selection by the nodes whose pin area meets rect.
    void selectInRect(const AuditRect& rect);
    int selectedCount() const;
    // True when the node moved to the top of the drawing order.
    bool bringToFront(AuditNode* node);

    // Top-most first; the junction hit becomes the hot junction.
    AuditHit hitTest(int px, int py);
    AuditJunction* hotJunction() const { return m_hot; }
    // The union of the nodes' pin areas; empty for an empty graph.
    AuditRect bounds();

    // Empties the range list, then lets each node of this graph (not of its
    // sub-modules) add the ECU memory it shows, in node order.
    void collectDataRanges();
    const std::vector<vorncom::EcuDataRef>& dataRanges() const { return m_dataRanges; }

    // Moves the selection by the offset that snaps and aligns its first
    // node, keeping its shape and a grid step away from the top and left.
    void beginMoveSelection();
    void moveSelection(int dx, int dy);
    // By a pixel, or by a grid step while snapping.
    void nudgeSelection(int dx, int dy);
    void resizeSelection(int dx, int dy);
    void resizeNodeTo(AuditNode* node, int w, int h);

    // What a file or the clipboard may hold; more is refused when read.
    static constexpr size_t kMaxNodes = 10000;
    static constexpr size_t kMaxEdges = 40000;
    static constexpr int kMaxDepth = 32;

    // The graph's own archive form: its tracking id and GUID, then every
    // node and edge. Reading clears first; the outermost graph read runs
    // afterRead over the tree once all of it is in.
    void serialize(Archive& archive);
    void writeNodesAndEdges(Archive& archive, bool selectedOnly);
    void readNodesAndEdges(Archive& archive, bool markSelected);
    // Writes ("gp" per graph of the tree, depth-first, skipping excluded
    // and what is below it) or reads the identity table, by the archive's
    // direction. Reading ties each known GUID's graph to its stored id.
    void archiveGraphIds(Archive& archive, const AuditGraph* excluded);
    AuditGraph* findGraph(const Uuid& id);
    // The clipboard text of this graph's selection: an "audit_graph"
    // document with the identity table of root's tree (this graph and what
    // is below it left out), then the selected nodes and the edges between
    // them.
    String copyText(AuditGraph& root);
    // Adds the nodes of a copied text, keeping their positions; afterwards
    // exactly they are selected and pasted jumps lead into the graphs of
    // root's tree that the text names. A text without "audit_graph" changes
    // nothing and gives false; malformed text throws before anything
    // changes, and a refused read takes back what it added.
    bool pasteText(const String& text, AuditGraph& root);
    void afterRead(Archive& archive);

    std::pair<int, int> snapPoint(int x, int y) const;
    // Strictly inside the distance a coordinate takes an unselected node's
    // edge, the top-most node first.
    std::pair<int, int> alignPoint(int x, int y) const;
    std::pair<int, int> roundUpToGrid(int w, int h) const;

private:
    Uuid m_id{Uuid::Create};
    std::vector<std::unique_ptr<AuditNode>> m_nodes;
    std::vector<std::unique_ptr<AuditEdge>> m_edges;
    bool m_modified = false;
    AuditGraph* m_parent = nullptr;
    AuditNode* m_owner = nullptr;
    AuditHost* m_host = nullptr;
    bool m_navigationMode = false;
    bool m_windowsShown = false;
    std::unique_ptr<AuditNodeMouse> m_mouse;
    String m_name;
    double m_zoom = 1.0;
    bool m_boundsStale = true;
    AuditRect m_bounds;
    AuditJunction* m_hot = nullptr;
    std::vector<std::unique_ptr<AuditNode>> m_dropped;
    std::vector<vorncom::EcuDataRef> m_dataRanges;
};

}  // namespace vorn
