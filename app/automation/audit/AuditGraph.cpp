#include "app/automation/audit/AuditGraph.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace vorn {

namespace {

// Graphs being read inside one another: only the outermost runs afterRead.
thread_local int g_readDepth = 0;

// The archive's tracking registry, or one bound for the caller's scope.
class Tracking {
public:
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
    static AuditNodeRegistry registry;
    return registry;
}

// ---- nodes and edges ---------------------------------------------------------------------------

AuditNode::~AuditNode() = default;

AuditConnector& AuditNode::addConnector() {
    m_connectors.push_back(std::make_unique<AuditConnector>(*this));
    return *m_connectors.back();
}

void AuditNode::serialize(Archive& archive) {
    archiveIntAttribute(archive, L"x", x);
    archiveIntAttribute(archive, L"y", y);
    archiveIntAttribute(archive, L"w", w);
    archiveIntAttribute(archive, L"h", h);
    serializeContent(archive);
    if (!archive.isLoading()) {
        for (const std::unique_ptr<AuditConnector>& connector : m_connectors) {
            ArchiveElement element(archive, L"c");
            serializeObjectId(archive, connector.get(), L"id");
        }
        return;
    }
    ArchiveElementIterator it(archive, String(L"c"));
    size_t i = 0;
    while (it.next()) {
        if (i == m_connectors.size()) addConnector();
        serializeObjectId(archive, m_connectors[i++].get(), L"id");
    }
}

void AuditEdge::serialize(Archive& archive) {
    serializePointer(archive, from, L"from", false);
    serializePointer(archive, to, L"to", false);
}

// ---- the graph ---------------------------------------------------------------------------------

AuditGraph::AuditGraph(int dpiPercent) : gridSize(5 * dpiPercent / 100), snapDistance(5 * dpiPercent / 100) {}

AuditGraph::~AuditGraph() {
    m_edges.clear();
    m_nodes.clear();
}

AuditNode& AuditGraph::addNode(std::unique_ptr<AuditNode> node) {
    m_nodes.push_back(std::move(node));
    m_modified = true;
    return *m_nodes.back();
}

AuditEdge& AuditGraph::addEdge(std::unique_ptr<AuditEdge> edge) {
    if (edge->from) edge->from->edges().push_back(edge.get());
    if (edge->to) edge->to->edges().push_back(edge.get());
    m_edges.push_back(std::move(edge));
    m_modified = true;
    return *m_edges.back();
}

void AuditGraph::removeEdge(AuditEdge* edge) {
    const auto it = std::find_if(m_edges.begin(), m_edges.end(),
                                 [edge](const std::unique_ptr<AuditEdge>& e) { return e.get() == edge; });
    if (it == m_edges.end()) return;
    for (AuditConnector* end : {edge->from, edge->to}) {
        if (!end) continue;
        std::vector<AuditEdge*>& list = end->edges();
        list.erase(std::remove(list.begin(), list.end(), edge), list.end());
    }
    m_edges.erase(it);
    m_modified = true;
}

void AuditGraph::removeNode(AuditNode* node) {
    for (const std::unique_ptr<AuditConnector>& connector : node->connectors()) {
        const std::vector<AuditEdge*> attached = connector->edges();
        for (AuditEdge* edge : attached) removeEdge(edge);
    }
    const auto it = std::find_if(m_nodes.begin(), m_nodes.end(),
                                 [node](const std::unique_ptr<AuditNode>& n) { return n.get() == node; });
    if (it != m_nodes.end()) m_nodes.erase(it);
    m_modified = true;
}

void AuditGraph::clear() {
    m_edges.clear();
    m_nodes.clear();
    m_modified = true;
}

void AuditGraph::serialize(Archive& archive) {
    Tracking tracking(archive);
    serializeObjectId(archive, this, L"id");
    String uuid = m_id.toString();
    archiveStringAttribute(archive, L"uuid", uuid);
    if (!archive.isLoading()) {
        writeNodesAndEdges(archive, false);
        return;
    }
    if (!uuid.empty() && !m_id.fromString(uuid.utf8_string()))
        throw ArchiveException(String(L"Invalid audit graph identity: ") + uuid);
    clear();
    ++g_readDepth;
    try {
        readNodesAndEdges(archive, false);
    } catch (...) {
        --g_readDepth;
        throw;
    }
    --g_readDepth;
    if (g_readDepth == 0) afterRead(archive);
}

void AuditGraph::writeNodesAndEdges(Archive& archive, bool selectedOnly) {
    Tracking tracking(archive);
    {
        ArchiveElement nodes(archive, L"nodes");
        for (const std::unique_ptr<AuditNode>& node : m_nodes) {
            if (selectedOnly && !node->selected) continue;
            ArchiveElement element(archive, L"n");
            String kind = auditNodeRegistry().classNameForWriting(*node);
            archiveStringAttribute(archive, L"class", kind);
            node->serialize(archive);
        }
    }
    ArchiveElement edges(archive, L"edges");
    for (const std::unique_ptr<AuditEdge>& edge : m_edges) {
        if (selectedOnly &&
            !(edge->resolved() && edge->from->node().selected && edge->to->node().selected))
            continue;
        ArchiveElement element(archive, L"e");
        edge->serialize(archive);
    }
}

void AuditGraph::readNodesAndEdges(Archive& archive, bool markSelected) {
    Tracking tracking(archive);
    {
        ArchiveElement nodes(archive, L"nodes");
        if (nodes) {
            ArchiveElementIterator it(archive, String(L"n"));
            while (it.next()) {
                String kind;
                archiveStringAttribute(archive, L"class", kind);
                std::unique_ptr<AuditNode> node(auditNodeRegistry().create(kind));
                if (!node) {
                    archive.reportWarning(String(L"Unknown audit node class: ") + kind);
                    continue;
                }
                try {
                    node->serialize(archive);
                } catch (const AuditNodeObjectNotFound&) {
                    continue;  // the object left the definition: the rest still loads
                }
                if (markSelected) node->selected = true;
                addNode(std::move(node));
            }
        }
    }
    ArchiveElement edges(archive, L"edges");
    if (!edges) return;
    ArchiveElementIterator it(archive, String(L"e"));
    while (it.next()) {
        auto edge = std::make_unique<AuditEdge>();
        edge->serialize(archive);
        if (edge->resolved()) addEdge(std::move(edge));
    }
}

void AuditGraph::archiveGraphIds(Archive& archive, const AuditGraph* excluded) {
    Tracking tracking(archive);
    if (!archive.isLoading()) {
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
        if (id == 0 || !key.fromString(uuid.utf8_string())) continue;
        if (AuditGraph* graph = findGraph(key))
            ArchiveTracking::of(archive).registerObject(
                RCPtr<ArchiveTrackedType>(new TArchiveTrackedType<AuditGraph>(graph)), id);
    }
}

AuditGraph* AuditGraph::findGraph(const Uuid& id) {
    if (m_id == id) return this;
    for (const std::unique_ptr<AuditNode>& node : m_nodes)
        if (AuditGraph* sub = node->subGraph())
            if (AuditGraph* found = sub->findGraph(id)) return found;
    return nullptr;
}

void AuditGraph::afterRead(Archive& archive) {
    for (const std::unique_ptr<AuditNode>& node : m_nodes) node->afterRead(archive);
}

// ---- placement ---------------------------------------------------------------------------------

std::pair<int, int> AuditGraph::snapPoint(int x, int y) const {
    if (snapToGrid && gridSize > 0) {
        x = gridSize * (x / gridSize);
        y = gridSize * (y / gridSize);
    }
    if (snapToNodesOn) return snapToNodes(x, y);
    return {x, y};
}

std::pair<int, int> AuditGraph::snapToNodes(int x, int y) const {
    bool snappedX = false, snappedY = false;
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend() && !(snappedX && snappedY); ++it) {
        const AuditNode& node = **it;
        if (node.selected) continue;  // being moved: it attracts nothing
        if (!snappedX) {
            if (std::abs(x - node.x) < snapDistance) {
                x = node.x;
                snappedX = true;
            } else if (std::abs(x - (node.x + node.w)) < snapDistance) {
                x = node.x + node.w;
                snappedX = true;
            }
        }
        if (!snappedY) {
            if (std::abs(y - node.y) < snapDistance) {
                y = node.y;
                snappedY = true;
            } else if (std::abs(y - (node.y + node.h)) < snapDistance) {
                y = node.y + node.h;
                snappedY = true;
            }
        }
    }
    return {x, y};
}

std::pair<int, int> AuditGraph::roundUpToGrid(int w, int h) const {
    if (gridSize <= 0) return {w, h};
    auto up = [g = gridSize](int v) {
        const int down = g * (v / g);
        return down < v ? down + g : down;
    };
    return {up(w), up(h)};
}

}  // namespace vorn
