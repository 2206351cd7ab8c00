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
#include "framework/core/String.h"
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

// Reading a node whose ECU object is not in the definition: the node is
// dropped and reading goes on.
class AuditNodeObjectNotFound : public Exception {
public:
    explicit AuditNodeObjectNotFound(const String& name);
};

// One end point of a node; the edges attached to it.
class AuditConnector {
public:
    explicit AuditConnector(AuditNode& node) : m_node(node) {}
    AuditNode& node() const { return m_node; }
    std::vector<AuditEdge*>& edges() { return m_edges; }
    const std::vector<AuditEdge*>& edges() const { return m_edges; }

private:
    AuditNode& m_node;
    std::vector<AuditEdge*> m_edges;
};

class AuditNode {
public:
    AuditNode() = default;
    AuditNode(const AuditNode&) = delete;
    AuditNode& operator=(const AuditNode&) = delete;
    virtual ~AuditNode();

    int x = 0, y = 0, w = 0, h = 0;
    bool selected = false;

    std::vector<std::unique_ptr<AuditConnector>>& connectors() { return m_connectors; }
    const std::vector<std::unique_ptr<AuditConnector>>& connectors() const { return m_connectors; }
    AuditConnector& addConnector();

    // A sub-module node's graph; null for the other kinds.
    virtual AuditGraph* subGraph() { return nullptr; }
    // After the whole tree was read; a sub-module passes it to its graph.
    virtual void afterRead(Archive& archive) {}
    // Position and size, the kind's content, then the connectors (tracked,
    // so that edges find them). A kind whose content throws registers no
    // connector, so no edge can lead into a node that was dropped.
    void serialize(Archive& archive);

protected:
    // The kind's own content; may throw AuditNodeObjectNotFound on reading.
    virtual void serializeContent(Archive& archive) {}

private:
    std::vector<std::unique_ptr<AuditConnector>> m_connectors;
};

class AuditEdge {
public:
    AuditEdge() = default;
    AuditEdge(AuditConnector* from, AuditConnector* to) : from(from), to(to) {}

    // Null while unresolved.
    AuditConnector* from = nullptr;
    AuditConnector* to = nullptr;

    bool resolved() const { return from && to; }
    void serialize(Archive& archive);
};

using AuditNodeCreator = std::function<AuditNode*()>;
using AuditNodeRegistry = ClassRegistry<AuditNode, AuditNodeCreator>;
// The node kinds by persistent class name.
AuditNodeRegistry& auditNodeRegistry();

class AuditGraph {
public:
    // dpiPercent sets the grid size and the snap distance (5 at 100 %).
    explicit AuditGraph(int dpiPercent = 100);
    AuditGraph(const AuditGraph&) = delete;
    AuditGraph& operator=(const AuditGraph&) = delete;
    ~AuditGraph();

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

    AuditNode& addNode(std::unique_ptr<AuditNode> node);
    // Attaches the edge to both ends' connectors.
    AuditEdge& addEdge(std::unique_ptr<AuditEdge> edge);
    // Detaches the edge from its ends and deletes it.
    void removeEdge(AuditEdge* edge);
    // The node's edges go first.
    void removeNode(AuditNode* node);
    void clear();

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
    void afterRead(Archive& archive);

    std::pair<int, int> snapPoint(int x, int y) const;
    std::pair<int, int> snapToNodes(int x, int y) const;
    std::pair<int, int> roundUpToGrid(int w, int h) const;

private:
    Uuid m_id{Uuid::Create};
    std::vector<std::unique_ptr<AuditNode>> m_nodes;
    std::vector<std::unique_ptr<AuditEdge>> m_edges;
    bool m_modified = false;
};

}  // namespace vorn
