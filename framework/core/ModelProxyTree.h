#pragma once
// Proxies for tree-shaped sources. ModelProxyTree flattens a source tree into
// one list of rows in which a branch's children follow their parent while
// the parent is expanded; tree grids draw that list with indentation and
// expand buttons. The expansion state lives in the source (isExpanded,
// setExpanded): the proxy reads it when it is reset and writes it back on
// every expand and collapse, so a model remembers its open branches across
// views. ModelProxySubTree presents the children of one source item as its
// top level and passes the deeper levels through.

#include "framework/core/ModelProxy.h"

#include <memory>
#include <vector>

namespace vorn {

class ModelProxyTree : public ModelProxy {
public:
    ModelProxyTree();
    ~ModelProxyTree() override;

    int rowCount(const ModelIndex& parent) const override;
    ModelIndex parent(const ModelIndex& index) const override;
    ModelIndex mapToSource(const ModelIndex& index) const override;
    ModelIndex mapFromSource(const ModelIndex& index) const override;
    ModelIndex mapFromRoot(const ModelIndex& index) const override;
    // Whether the branch of the flat row is expanded here.
    bool probe(const ModelIndex& index) const override;
    bool moveItems(const MoveRequest& request) override;
    void notifySourceModelChanged(Model* source) override;

    // The number of the item's source ancestors that are indented.
    int indentLevel(const ModelIndex& flat) const;
    // True when the branch was collapsed and is open now.
    bool expand(const ModelIndex& flat);
    void expandAndUpdate(const ModelIndex& flat);
    bool collapse(const ModelIndex& flat);
    void toggleExpanded(const ModelIndex& flat);
    void setBranchExpanded(const ModelIndex& flat, bool expanded);
    void expandAll(bool expanded);
    // Opens every ancestor of an index of the innermost model.
    void reveal(const ModelIndex& rootModelIndex);

    void onSourceRowsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceRowsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceLayoutChanged() override;
    void onSourceDataChanged(const ModelSelection& changed, const Model* model) override;

private:
    struct Node;
    struct Location {
        Node* node = nullptr;
        int childRow = -1;
    };

    Location locate(int flatRow) const;
    // Moves the cached answer on to the next flat row.
    bool stepToNextRow() const;
    // The expansion node of the item at childRow under node; null when none.
    static Node* childNode(const Node& node, int childRow);
    static std::size_t lowerBound(const Node& node, int childRow);
    // at: where the child is among the node's children.
    Node* findOrCreateChild(Node& node, int childRow, const ModelIndex& item, std::size_t* at = nullptr);
    // The node of a source item (the root node for the root), null when the
    // item has none.
    Node* nodeOf(const ModelIndex& sourceIndex) const;
    // The flat row of the item at row under parent, -1 when it is not shown.
    int flatPosition(const ModelIndex& parent, int row) const;
    std::vector<ModelIndex> ancestorsOf(const ModelIndex& sourceIndex) const;
    void recount();
    int recountNode(Node& node);
    // Recounts the branch of node after its expansion changed and corrects
    // the counts of its ancestors.
    void updateBranch(Node& node);
    // The node's count changed: its parent's sums after it no longer hold.
    static void countChanged(const Node& node);
    void reset();
    void apply(const ModelIndex& item);
    void clearCache() const;
    void shiftChildren(Node& node, std::size_t from, int delta);

    std::unique_ptr<Node> m_root;
    mutable int m_cachedRow = -1;
    mutable Node* m_cachedNode = nullptr;
    mutable int m_cachedChildRow = -1;
    // The first child of the cached node whose row is not below the cached
    // child row.
    mutable std::size_t m_cachedChild = 0;
    bool m_updating = false;
};

class ModelProxySubTree : public ModelProxy {
public:
    ModelProxySubTree() = default;

    const ModelIndex& subtreeRoot() const { return m_subtreeRoot; }
    // Announces the old top level as removed and the new one as inserted.
    void setSubtreeRoot(const ModelIndex& newRoot);

    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex parent(const ModelIndex& index) const override;
    ModelIndex mapToSource(const ModelIndex& index) const override;
    ModelIndex mapFromSource(const ModelIndex& index) const override;

    void onSourceRowsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceRowsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) override;

private:
    // Where the source's rows under parent appear here: the proxy parent, or
    // false when they are outside the subtree.
    bool mapRowsParent(const ModelIndex& parent, ModelIndex& mapped) const;

    ModelIndex m_subtreeRoot;
};

}  // namespace vorn
