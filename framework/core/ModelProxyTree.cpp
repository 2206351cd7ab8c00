#include "framework/core/ModelProxyTree.h"

#include <algorithm>

namespace vorn {

struct ModelProxyTree::Node {
    // What only a node with children holds, apart from the node: most nodes
    // (expanded leaves) never have any, and a tree of a million rows keeps
    // a node for each.
    struct Branch {
        // Sorted by the source row of their items.
        std::vector<std::unique_ptr<Node>> children;
        // The row of each child, beside them so that the searches over a
        // node with many children stay in one block of memory.
        std::vector<int> childRows;
        // sums[i]: the rows shown below the children before child i (a
        // collapsed child counts 0), so that the flat position of a child
        // row is its row plus one entry, and a flat row is found by binary
        // search. Entries [0, sumsKnown) hold; a change of child i's count
        // or of the children from i on drops those after i, and they are
        // summed again when next needed, which for an expansion walking
        // down the rows is the last few.
        std::vector<int> sums;
    };

    ModelIndex index;  // of the source item; invalid for the root node
    int count = 0;     // rows shown below the node; 0 while collapsed
    int level = 0;
    uint32_t sumsKnown = 1;
    bool expanded = false;
    Node* parent = nullptr;
    std::unique_ptr<Branch> branch;  // null without children

    int row() const { return index.row(); }
    std::size_t childCount() const { return branch ? branch->children.size() : 0; }
    Node* child(std::size_t i) const { return branch->children[i].get(); }
    int childRow(std::size_t i) const { return branch->childRows[i]; }
    Branch& ownBranch() {
        if (!branch) branch = std::make_unique<Branch>();
        return *branch;
    }

    void dropSumsAfter(std::size_t child) { sumsKnown = uint32_t(std::min<std::size_t>(sumsKnown, child + 1)); }
    // Makes sums[0..upTo] hold; upTo at least 1 and at most the number of
    // children.
    void sumUpTo(std::size_t upTo) {
        std::vector<int>& sums = branch->sums;
        if (sums.size() != branch->children.size() + 1) {
            sums.resize(branch->children.size() + 1);
            sums[0] = 0;
        }
        for (; sumsKnown <= upTo; ++sumsKnown)
            sums[sumsKnown] = sums[sumsKnown - 1] + branch->children[sumsKnown - 1]->count;
    }
    int sumBefore(std::size_t child) {
        if (child == 0) return 0;
        sumUpTo(child);
        return branch->sums[child];
    }
    void clearChildren() {
        branch.reset();
        dropSumsAfter(0);
    }
};

ModelProxyTree::ModelProxyTree() : m_root(std::make_unique<Node>()) { m_root->expanded = true; }

ModelProxyTree::~ModelProxyTree() = default;

void ModelProxyTree::clearCache() const {
    m_cachedRow = -1;
    m_cachedNode = nullptr;
    m_cachedChildRow = -1;
    m_cachedChild = 0;
}

// ---- Structure -------------------------------------------------------------

std::size_t ModelProxyTree::lowerBound(const Node& node, int childRow) {
    if (!node.branch) return 0;
    const std::vector<int>& rows = node.branch->childRows;
    return static_cast<std::size_t>(std::lower_bound(rows.begin(), rows.end(), childRow) - rows.begin());
}

ModelProxyTree::Node* ModelProxyTree::childNode(const Node& node, int childRow) {
    const std::size_t i = lowerBound(node, childRow);
    if (i < node.childCount() && node.childRow(i) == childRow) return node.child(i);
    return nullptr;
}

ModelProxyTree::Node* ModelProxyTree::findOrCreateChild(Node& node, int childRow, const ModelIndex& item,
                                                        std::size_t* at) {
    const std::size_t i = lowerBound(node, childRow);
    if (at) *at = i;
    if (i < node.childCount() && node.childRow(i) == childRow) return node.child(i);
    auto child = std::make_unique<Node>();
    child->index = item;
    child->level = node.level + 1;
    child->parent = &node;
    Node* result = child.get();
    Node::Branch& branch = node.ownBranch();
    branch.children.insert(branch.children.begin() + static_cast<std::ptrdiff_t>(i), std::move(child));
    branch.childRows.insert(branch.childRows.begin() + static_cast<std::ptrdiff_t>(i), result->row());
    node.dropSumsAfter(i);
    return result;
}

void ModelProxyTree::countChanged(const Node& node) {
    if (node.parent) node.parent->dropSumsAfter(lowerBound(*node.parent, node.row()));
}

std::vector<ModelIndex> ModelProxyTree::ancestorsOf(const ModelIndex& sourceIndex) const {
    std::vector<ModelIndex> chain;
    Model* source = sourceModel();
    if (!source) return chain;
    for (ModelIndex p = source->parent(sourceIndex); !p.isInvalid(); p = source->parent(p)) {
        chain.push_back(p);
        // A parent chain longer than any real tree is a cycle in the source.
        if (chain.size() > 100000) return {};
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

ModelProxyTree::Node* ModelProxyTree::nodeOf(const ModelIndex& sourceIndex) const {
    if (sourceIndex.isInvalid()) return m_root.get();
    Node* node = m_root.get();
    std::vector<ModelIndex> chain = ancestorsOf(sourceIndex);
    chain.push_back(sourceIndex);
    for (const ModelIndex& step : chain) {
        node = childNode(*node, step.row());
        if (!node) return nullptr;
    }
    return node;
}

int ModelProxyTree::flatPosition(const ModelIndex& parent, int row) const {
    if (row < 0) return -1;
    std::vector<ModelIndex> chain;
    if (!parent.isInvalid()) {
        chain = ancestorsOf(parent);
        chain.push_back(parent);
    }
    // The rows before a child in its node: its own row number plus what the
    // expanded children above it show.
    auto offsetIn = [](Node& node, int childRow) {
        return childRow + node.sumBefore(lowerBound(node, childRow));
    };
    Node* node = m_root.get();
    int position = 0;
    for (const ModelIndex& step : chain) {
        position += offsetIn(*node, step.row());
        Node* child = childNode(*node, step.row());
        if (!child || !child->expanded) return -1;
        node = child;
        position += 1;
    }
    return position + offsetIn(*node, row);
}

int ModelProxyTree::recountNode(Node& node) {
    Model* source = sourceModel();
    int count = std::max(0, source->rowCount(node.index));
    for (std::size_t i = 0; i < node.childCount(); ++i) {
        Node& child = *node.child(i);
        if (child.expanded)
            count += recountNode(child);
        else
            child.count = 0;
    }
    node.count = count;
    node.dropSumsAfter(0);
    return count;
}

void ModelProxyTree::recount() {
    const bool wasUpdating = m_updating;
    m_updating = true;
    clearCache();
    if (!sourceModel()) {
        m_root->clearChildren();
        m_root->count = 0;
    } else {
        recountNode(*m_root);
    }
    m_updating = wasUpdating;
}

void ModelProxyTree::updateBranch(Node& node) {
    if (!sourceModel()) return;
    const bool wasUpdating = m_updating;
    m_updating = true;
    clearCache();
    // Only the visible part of the tree carries counts; a branch under a
    // collapsed ancestor is counted when that ancestor opens.
    bool visible = true;
    for (Node* p = node.parent; p; p = p->parent)
        if (!p->expanded) visible = false;
    const int before = node.count;
    if (node.expanded) {
        if (visible) recountNode(node);
    } else {
        node.count = 0;
    }
    countChanged(node);
    if (visible) {
        const int delta = (node.expanded ? node.count : 0) - before;
        if (delta != 0) {
            for (Node* p = node.parent; p; p = p->parent) {
                p->count += delta;
                countChanged(*p);
            }
        }
    }
    m_updating = wasUpdating;
}

void ModelProxyTree::shiftChildren(Node& node, std::size_t from, int delta) {
    Model* source = sourceModel();
    for (std::size_t i = from; i < node.childCount(); ++i) {
        Node& child = *node.child(i);
        child.index = source->index(child.row() + delta, 0, node.index);
        node.branch->childRows[i] = child.row();
    }
}

void ModelProxyTree::reset() {
    m_root->clearChildren();
    clearCache();
    recount();
    Model* source = sourceModel();
    if (!source) return;
    const int rows = source->rowCount(rootIndex());
    for (int row = 0; row < rows; ++row) apply(source->index(row, 0, rootIndex()));
}

void ModelProxyTree::apply(const ModelIndex& item) {
    Model* source = sourceModel();
    if (!source) return;
    const ModelIndex flat = mapFromSource(item);
    if (flat.isInvalid()) return;
    const bool expanded = source->isExpanded(item);
    setBranchExpanded(flat, expanded);
    if (!expanded || !source->mayHaveChildren(item)) return;
    const int rows = source->rowCount(item);
    for (int row = 0; row < rows; ++row) apply(source->index(row, 0, item));
}

// ---- Lookup ----------------------------------------------------------------

ModelProxyTree::Location ModelProxyTree::locate(int flatRow) const {
    if (!sourceModel() || flatRow < 0 || flatRow >= m_root->count) return {};
    if (flatRow == m_cachedRow) return {m_cachedNode, m_cachedChildRow};
    // Rows asked one after the other (an expansion or a view walking down)
    // step from the last answer.
    if (flatRow == m_cachedRow + 1 && m_cachedNode && stepToNextRow()) return {m_cachedNode, m_cachedChildRow};
    Node* node = m_root.get();
    int r = flatRow;
    for (;;) {
        // The flat position of child i's own row in this node's block is
        // b(i) = sums[i] + its row, rising with i: the first child with
        // b(i) >= r ends the search, and only the child before it can hold
        // row r in its branch.
        const std::size_t n = node->childCount();
        std::size_t low = 0, high = n;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (node->sumBefore(middle) + node->childRow(middle) >= r)
                high = middle;
            else
                low = middle + 1;
        }
        Node* inside = nullptr;
        if (low > 0) {
            Node* child = node->child(low - 1);
            const int b = node->sumBefore(low - 1) + node->childRow(low - 1);
            if (b + child->count >= r) {
                r = r - b - 1;
                inside = child;
            }
        }
        if (!inside) {
            const int passed = node->sumBefore(low);
            m_cachedRow = flatRow;
            m_cachedNode = node;
            m_cachedChildRow = r - passed;
            m_cachedChild = low;
            return {node, r - passed};
        }
        node = inside;
    }
}

// The flat row after the cached one, in the order of the flat list: the
// first row of a branch open at the cached row, else the next row of the
// same node, else the row after the node's branch in its parent, and so on
// up. False when there is none.
bool ModelProxyTree::stepToNextRow() const {
    Node* node = m_cachedNode;
    std::size_t child = m_cachedChild;
    int row = m_cachedChildRow;
    if (child < node->childCount() && node->childRow(child) == row) {
        Node* open = node->child(child);
        if (open->count > 0) {
            ++m_cachedRow;
            m_cachedNode = open;
            m_cachedChildRow = 0;
            m_cachedChild = 0;
            return true;
        }
        ++child;
    }
    for (;;) {
        // The node's own rows: its count without what its children show.
        const int ownRows = node->count - node->sumBefore(node->childCount());
        if (row + 1 < ownRows) {
            ++m_cachedRow;
            m_cachedNode = node;
            m_cachedChildRow = row + 1;
            m_cachedChild = child;
            return true;
        }
        Node* parent = node->parent;
        if (!parent) return false;
        row = node->row();
        child = lowerBound(*parent, row) + 1;
        node = parent;
    }
}

int ModelProxyTree::rowCount(const ModelIndex&) const { return sourceModel() ? m_root->count : 0; }

ModelIndex ModelProxyTree::parent(const ModelIndex&) const { return rootIndex(); }

ModelIndex ModelProxyTree::mapToSource(const ModelIndex& index) const {
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    const Location at = locate(index.row());
    if (!at.node) return invalidIndex();
    return source->index(at.childRow, index.column(), at.node->index);
}

ModelIndex ModelProxyTree::mapFromSource(const ModelIndex& index) const {
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    if (index.isInvalid()) return index;
    const ModelIndex parent = source->parent(index);
    if (index.row() < 0 || index.row() >= source->rowCount(parent)) return invalidIndex();
    const int position = flatPosition(parent, index.row());
    if (position < 0 || position >= m_root->count) return invalidIndex();
    return ModelIndex(position, index.column());
}

ModelIndex ModelProxyTree::mapFromRoot(const ModelIndex& index) const {
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    return mapFromSource(source->mapFromRoot(index));
}

bool ModelProxyTree::probe(const ModelIndex& index) const {
    const Location at = locate(index.row());
    if (!at.node) return false;
    const Node* node = childNode(*at.node, at.childRow);
    return node && node->expanded;
}

int ModelProxyTree::indentLevel(const ModelIndex& flat) const {
    Model* source = sourceModel();
    if (!source) return 0;
    int level = 0;
    for (const ModelIndex& ancestor : ancestorsOf(mapToSource(flat)))
        if (!(source->flags(ancestor) & ItemNotIndented)) ++level;
    return level;
}

// ---- Expansion -------------------------------------------------------------

bool ModelProxyTree::expand(const ModelIndex& flat) {
    Model* source = sourceModel();
    if (!source) return false;
    const Location at = locate(flat.row());
    if (!at.node) return false;
    const ModelIndex item = source->index(at.childRow, 0, at.node->index);
    if (!source->mayHaveChildren(item)) return false;
    std::size_t child = 0;
    Node* node = findOrCreateChild(*at.node, at.childRow, item, &child);
    if (node->expanded) return false;
    node->expanded = true;
    updateBranch(*node);
    // The expanded row itself stays where it was, so the lookup of the row
    // after it can step from there.
    m_cachedRow = flat.row();
    m_cachedNode = at.node;
    m_cachedChildRow = at.childRow;
    m_cachedChild = child;
    // Last: the source may announce the change, and what its listeners do
    // may rebuild the nodes.
    source->setExpanded(item, true);
    return true;
}

void ModelProxyTree::expandAndUpdate(const ModelIndex& flat) {
    if (expand(flat)) notifyAllChanged();
}

bool ModelProxyTree::collapse(const ModelIndex& flat) {
    Model* source = sourceModel();
    if (!source) return false;
    const Location at = locate(flat.row());
    if (!at.node) return false;
    const ModelIndex item = source->index(at.childRow, 0, at.node->index);
    if (!source->mayHaveChildren(item)) return false;
    Node* node = childNode(*at.node, at.childRow);
    if (!node || !node->expanded) return false;
    node->expanded = false;
    updateBranch(*node);
    source->setExpanded(item, false);
    notifyAllChanged();
    return true;
}

void ModelProxyTree::toggleExpanded(const ModelIndex& flat) {
    Model* source = sourceModel();
    if (!source) return;
    const Location at = locate(flat.row());
    if (!at.node) return;
    const ModelIndex item = source->index(at.childRow, 0, at.node->index);
    if (!source->hasChildren(item)) return;
    Node* node = findOrCreateChild(*at.node, at.childRow, item);
    node->expanded = !node->expanded;
    const bool expanded = node->expanded;
    updateBranch(*node);
    source->setExpanded(item, expanded);
    notifyAllChanged();
}

void ModelProxyTree::setBranchExpanded(const ModelIndex& flat, bool expanded) {
    if (expanded)
        expandAndUpdate(flat);
    else
        collapse(flat);
}

void ModelProxyTree::expandAll(bool expanded) {
    if (expanded) {
        for (int row = 0; row < rowCount(rootIndex()); ++row) expandAndUpdate(ModelIndex(row, 0));
        return;
    }
    for (int row = rowCount(rootIndex()) - 1; row >= 0; --row) {
        row = std::min(row, rowCount(rootIndex()) - 1);
        if (row < 0) break;
        collapse(ModelIndex(row, 0));
    }
}

void ModelProxyTree::reveal(const ModelIndex& rootModelIndex) {
    Model* source = sourceModel();
    if (!source) return;
    const ModelIndex item = source->mapFromRoot(rootModelIndex);
    for (const ModelIndex& ancestor : ancestorsOf(item)) {
        const ModelIndex flat = mapFromSource(ancestor);
        if (!flat.isInvalid()) expandAndUpdate(flat);
    }
}

bool ModelProxyTree::moveItems(const MoveRequest& request) {
    if (!ModelProxy::moveItems(request)) return false;
    if (request.result && sourceModel()) {
        const ModelSelection moved = *request.result;
        for (const ModelIndex& index : moved) {
            if (!sourceModel()) break;
            apply(mapToSource(index));
        }
    }
    return true;
}

// ---- Source signals ----------------------------------------------------------

void ModelProxyTree::notifySourceModelChanged(Model* source) {
    reset();
    ModelProxy::notifySourceModelChanged(source);
}

void ModelProxyTree::onSourceRowsInserted(const ModelIndex& parent, int first, int last) {
    if (m_updating || !sourceModel() || last < first) return;
    Node* node = nodeOf(parent);
    if (!node) return;
    shiftChildren(*node, lowerBound(*node, first), last - first + 1);
    recount();
    const int start = flatPosition(parent, first);
    const int end = flatPosition(parent, last);
    if (start < 0 || end < 0) return;
    rowsInserted(rootIndex(), start, end);
    if (!parent.isInvalid()) return;
    Model* source = sourceModel();
    for (int row = last; row >= first && source; --row) {
        apply(source->index(row, 0, rootIndex()));
        source = sourceModel();
    }
}

void ModelProxyTree::onSourceRowsRemoved(const ModelIndex& parent, int first, int last) {
    if (m_updating || !sourceModel() || last < first) return;
    Node* node = nodeOf(parent);
    if (!node) return;
    // Positions come from the structure as it was before the removal.
    const int start = flatPosition(parent, first);
    int end = flatPosition(parent, last);
    if (end >= 0)
        if (const Node* lastNode = childNode(*node, last); lastNode && lastNode->expanded) end += lastNode->count;
    const std::size_t from = lowerBound(*node, first);
    const std::size_t to = lowerBound(*node, last + 1);
    if (node->branch) {
        Node::Branch& branch = *node->branch;
        branch.children.erase(branch.children.begin() + static_cast<std::ptrdiff_t>(from),
                              branch.children.begin() + static_cast<std::ptrdiff_t>(to));
        branch.childRows.erase(branch.childRows.begin() + static_cast<std::ptrdiff_t>(from),
                               branch.childRows.begin() + static_cast<std::ptrdiff_t>(to));
    }
    node->dropSumsAfter(from);
    shiftChildren(*node, from, -(last - first + 1));
    recount();
    if (start >= 0 && end >= 0) rowsRemoved(rootIndex(), start, end);
}

void ModelProxyTree::onSourceColumnsInserted(const ModelIndex&, int first, int last) {
    columnsInserted(rootIndex(), first, last);
}

void ModelProxyTree::onSourceColumnsRemoved(const ModelIndex&, int first, int last) {
    columnsRemoved(rootIndex(), first, last);
}

void ModelProxyTree::onSourceLayoutChanged() {
    reset();
    layoutChanged();
    notifyAllChanged();
}

void ModelProxyTree::onSourceDataChanged(const ModelSelection& changed, const Model* model) {
    recount();
    ModelProxy::onSourceDataChanged(changed, model);
}

// ---- ModelProxySubTree -------------------------------------------------------

void ModelProxySubTree::setSubtreeRoot(const ModelIndex& newRoot) {
    const int before = rowCount(rootIndex());
    if (before > 0) rowsRemoved(rootIndex(), 0, before - 1);
    m_subtreeRoot = newRoot;
    const int after = rowCount(rootIndex());
    if (after > 0) rowsInserted(rootIndex(), 0, after - 1);
    notifyAllChanged();
}

ModelIndex ModelProxySubTree::index(int row, int column, const ModelIndex& parent) const {
    Model* source = sourceModel();
    if (!source) return ModelIndex(row, column);
    if (parent == rootIndex()) return source->index(row, column, m_subtreeRoot);
    return source->index(row, column, parent);
}

ModelIndex ModelProxySubTree::parent(const ModelIndex& index) const {
    Model* source = sourceModel();
    if (!source) return rootIndex();
    if (m_subtreeRoot.isInvalid()) return source->parent(index);
    if (index == m_subtreeRoot) return rootIndex();
    const ModelIndex sourceParent = source->parent(index);
    if (sourceParent == m_subtreeRoot) return rootIndex();
    int steps = 0;
    for (ModelIndex p = sourceParent; !p.isInvalid() && steps < 100000; p = source->parent(p), ++steps)
        if (p == m_subtreeRoot) return sourceParent;
    return rootIndex();
}

ModelIndex ModelProxySubTree::mapToSource(const ModelIndex& index) const {
    Model* source = sourceModel();
    if (!source) return invalidIndex();
    if (index.isInvalid()) return m_subtreeRoot;
    if (index.ownsNode()) return index;
    return source->index(index.row(), index.column(), m_subtreeRoot);
}

ModelIndex ModelProxySubTree::mapFromSource(const ModelIndex& index) const {
    Model* source = sourceModel();
    if (!source) return index;
    if (index == m_subtreeRoot) return rootIndex();
    if (source->parent(index) == m_subtreeRoot) return index;
    if (parent(index) == rootIndex()) return invalidIndex();
    return index;
}

bool ModelProxySubTree::mapRowsParent(const ModelIndex& parent, ModelIndex& mapped) const {
    Model* source = sourceModel();
    if (!source) return false;
    if (parent == m_subtreeRoot) {
        mapped = rootIndex();
        return true;
    }
    // Rows of the source's top level, or of a top-level item other than the
    // subtree's root, lie outside the subtree.
    if (parent.isInvalid()) return false;
    if (source->parent(parent) == rootIndex()) return false;
    mapped = parent;
    return true;
}

void ModelProxySubTree::onSourceRowsInserted(const ModelIndex& parent, int first, int last) {
    ModelIndex mapped;
    if (mapRowsParent(parent, mapped)) rowsInserted(mapped, first, last);
}

void ModelProxySubTree::onSourceRowsRemoved(const ModelIndex& parent, int first, int last) {
    ModelIndex mapped;
    if (mapRowsParent(parent, mapped)) rowsRemoved(mapped, first, last);
}

void ModelProxySubTree::onSourceColumnsInserted(const ModelIndex& parent, int first, int last) {
    columnsInserted(mapFromSource(parent), first, last);
}

void ModelProxySubTree::onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) {
    columnsRemoved(mapFromSource(parent), first, last);
}

}  // namespace vorn
