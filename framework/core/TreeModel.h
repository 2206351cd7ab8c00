#pragma once
// The ready-made hierarchical model: an item model over a tree of
// reference-counted nodes, each holding one value of the row type and its
// children. Columns, texts, values, flags, colours, icons and editors come
// from a FieldTraits class, as for the list templates. Tree-shaped models of
// the GUI are instances of it; an instance adds its own operations and may
// override the child queries to load children lazily.
//
// An index (row, column, private) addresses the child at row of a parent
// node: private is that parent node (the index holds a reference on it) for
// items below the top level and none for top-level items, whose parent is
// root. An index keeps its parent node alive, not its item.
//
// The model is also the in-place editor factory of the grids that show it;
// the drawing of its cells belongs to the grid renderers, which take the
// icon of a cell from cellIcon.

#include "framework/core/ListModel.h"
#include "framework/core/Model.h"

#include <algorithm>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vorn {

// Derived names the instance's own node class when it adds to the node.
template <class T, class Derived = void>
class TTreeModelValueNode : public ModelPrivate {
public:
    using Value = T;
    using NodeType = std::conditional_t<std::is_void_v<Derived>, TTreeModelValueNode, Derived>;

    TTreeModelValueNode() = default;
    explicit TTreeModelValueNode(T initial) : value(std::move(initial)) {}

    // Two indexes address the same parent only through the same node.
    bool equals(const ModelPrivate* other) const override { return other == this; }

    // Not owning; null for the root and for a node outside a tree.
    NodeType* parent = nullptr;
    T value{};
    // Owning; the child at position r is the item of row r under this node.
    std::vector<RCPtr<NodeType>> children;

    int childCount() const { return static_cast<int>(children.size()); }

    // Position by identity, -1 when absent.
    int indexOf(const NodeType* child) const {
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i].get() == child) return static_cast<int>(i);
        return -1;
    }

    // A position below 0 or past the end means the end. With a model, the
    // insertion is announced there.
    RCPtr<NodeType> insertChild(int position, RCPtr<NodeType> child) {
        return insertChildAt(position, std::move(child)).first;
    }
    template <class M>
    RCPtr<NodeType> insertChild(int position, RCPtr<NodeType> child, M* model) {
        auto [inserted, at] = insertChildAt(position, std::move(child));
        if (model) model->announceInsertion(self(), at);
        return inserted;
    }
    RCPtr<NodeType> appendChild(RCPtr<NodeType> child) { return insertChild(-1, std::move(child)); }
    template <class M>
    RCPtr<NodeType> appendChild(RCPtr<NodeType> child, M* model) {
        return insertChild(-1, std::move(child), model);
    }

    // The child lives on while referenced, with its subtree but no parent.
    void removeChildAt(int position) { takeChildAt(position); }
    template <class M>
    void removeChildAt(int position, M* model) {
        if (!takeChildAt(position)) return;
        if (model) model->rowsRemoved(model->indexOfNode(self()), position, position);
    }

private:
    NodeType* self() { return static_cast<NodeType*>(this); }

    std::pair<RCPtr<NodeType>, int> insertChildAt(int position, RCPtr<NodeType> child) {
        if (position < 0 || position > childCount()) position = childCount();
        child->parent = self();
        children.insert(children.begin() + position, child);
        return {std::move(child), position};
    }

    bool takeChildAt(int position) {
        if (position < 0 || position >= childCount()) return false;
        RCPtr<NodeType> child = children[static_cast<std::size_t>(position)];
        child->parent = nullptr;
        children.erase(children.begin() + position);
        return true;
    }
};

template <class Node, class Traits>
class TTreeModel : public Model, public gui::wx::ModelEditorFactory {
public:
    using Value = typename Node::Value;
    using NodePtr = RCPtr<Node>;

    TTreeModel() : root(new Node()) {}
    TTreeModel(const TTreeModel&) = delete;
    TTreeModel& operator=(const TTreeModel&) = delete;

    // Never an item: its children are the top-level rows.
    NodePtr root;
    Traits traits;

    // ---- nodes and indexes ----

    Node* itemNode(const ModelIndex& index) const {
        if (index.row() < 0) return nullptr;
        Node* parent = dynamic_cast<Node*>(index.privateNode());
        if (!parent) parent = root.get();
        if (!parent || index.row() >= parent->childCount()) return nullptr;
        return parent->children[static_cast<std::size_t>(index.row())].get();
    }

    ModelIndex indexOfNode(const Node* node) const {
        if (!node || node == root.get() || !node->parent) return invalidIndex();
        Node* parent = node->parent;
        return ModelIndex(parent->indexOf(node), 0, parent == root.get() ? nullptr : parent);
    }

    // A null parent means root; announces the insertion and a whole-model
    // change.
    NodePtr appendNode(NodePtr node, Node* parent = nullptr) {
        if (!parent) parent = root.get();
        parent->appendChild(node, this);
        notifyAllChanged();
        return node;
    }

    void removeNode(Node* node) {
        if (!node || !node->parent) return;
        const int position = node->parent->indexOf(node);
        if (position >= 0) node->parent->removeChildAt(position, this);
    }

    // The next node of a pre-order walk over the whole tree; null after the
    // last. Never root.
    NodePtr nextNode(const Node* node) const {
        if (!node) return NodePtr();
        if (!node->children.empty()) return node->children.front();
        for (;;) {
            if (node == root.get() || !node->parent) return NodePtr();
            const Node* parent = node->parent;
            const int position = parent->indexOf(node);
            if (position >= 0 && position + 1 < parent->childCount())
                return parent->children[static_cast<std::size_t>(position + 1)];
            node = parent;
        }
    }

    // Announces a child inserted at position under parent: the row itself,
    // then every node of the inserted subtree that has children.
    void announceInsertion(Node* parent, int position) {
        rowsInserted(indexOfNode(parent), position, position);
        if (position < 0 || position >= parent->childCount()) return;
        std::vector<Node*> pending{parent->children[static_cast<std::size_t>(position)].get()};
        while (!pending.empty()) {
            Node* node = pending.back();
            pending.pop_back();
            const int n = node->childCount();
            if (n >= 1) rowsInserted(indexOfNode(node), 0, n - 1);
            for (int i = n - 1; i >= 0; --i) pending.push_back(node->children[static_cast<std::size_t>(i)].get());
        }
    }

    // ---- item model ----

    String text(const ModelIndex& index, int role) const override {
        const Node* item = itemNode(index);
        const auto* col = column(index.column());
        return item && col ? col->text(item->value, index, role) : String();
    }

    Variant data(const ModelIndex& index, int role) const override {
        const Node* item = itemNode(index);
        const auto* col = column(index.column());
        return item && col ? col->data(item->value, index, role) : Variant();
    }

    bool setData(const ModelIndex& index, int role, const Variant& value) override {
        Node* item = itemNode(index);
        const auto* col = column(index.column());
        if (!item || !col || !col->setData(item->value, index, role, value)) return false;
        notifyChanged(ModelSelection(index));
        return true;
    }

    void invokeAction(const ModelIndex&, int, int) override { notifyAllChanged(); }

    int rowCount(const ModelIndex& parent) const override {
        if (const Node* item = itemNode(parent)) return item->childCount();
        return root ? root->childCount() : 0;
    }

    int columnCount(const ModelIndex&) const override { return static_cast<int>(traits.columns.size()); }

    String columnHeaderText(int c, const ModelIndex&) const override {
        const auto* col = column(c);
        return col ? col->titleText() : String();
    }

    uint32_t flags(const ModelIndex& index) const override {
        const Node* item = itemNode(index);
        if (!item) return 0;
        const auto* col = column(index.column());
        if (!col) return ItemSelectable | ItemEditable | ItemEnabled;
        if (col->flagsFunction) return col->flagsFunction(item->value);
        return col->extraFlags | ItemSelectable | ItemEditable | ItemEnabled;
    }

    Variant itemData(const ModelIndex& index, int role) const override {
        const Node* item = itemNode(index);
        const auto* col = column(index.column());
        return item && col ? col->data(item->value, ModelIndex(0, index.column()), role) : Variant();
    }

    bool colour(const ModelIndex& index, int role, uint32_t& out) const override {
        const Node* item = itemNode(index);
        const auto* col = column(index.column());
        if (!item || !col) return false;
        auto it = col->roleColours.find(role);
        if (it != col->roleColours.end()) return it->second(item->value, out);
        if (role == BackgroundColourRole && traits.disabledColour.isSet() && (flags(index) & ItemDisabled)) {
            out = packRgba(traits.disabledColour.value());
            return true;
        }
        return false;
    }

    bool hasChildren(const ModelIndex& index) const override {
        const Node* item = itemNode(index);
        return item && !item->children.empty();
    }
    bool mayHaveChildren(const ModelIndex& index) const override { return hasChildren(index); }
    int columnSpan(const ModelIndex&) const override { return 1; }
    int rowSpan(const ModelIndex&) const override { return 1; }

    // The row is not checked.
    ModelIndex index(int row, int column, const ModelIndex& parent) const override {
        if (parent.isInvalid()) return ModelIndex(row, column);
        return ModelIndex(row, column, itemNode(parent));
    }

    ModelIndex parent(const ModelIndex& index) const override {
        const Node* item = itemNode(index);
        if (!item || !item->parent || item->parent == root.get()) return invalidIndex();
        ModelIndex result = indexOfNode(item->parent);
        result.setColumn(index.column());
        return result;
    }

    // Items are collected first, so later indexes keep their meaning while
    // earlier items go. An item whose ancestor went before it left the model
    // with that ancestor and is not announced again.
    bool removeRows(const ModelSelection& selection) override {
        std::vector<NodePtr> nodes;
        for (const ModelIndex& index : selection)
            if (Node* item = itemNode(index)) nodes.emplace_back(item);
        for (const NodePtr& node : nodes)
            if (isInTree(node.get())) removeNode(node.get());
        return true;
    }

    bool moveItems(const MoveRequest& request) override {
        NodePtr target(itemNode(request.target));
        if (!target) return false;
        ModelSelection rows = request.items;
        rows.toRowSelection();
        std::vector<NodePtr> nodes;
        std::unordered_set<const Node*> seen;
        for (const ModelIndex& index : rows) {
            Node* item = itemNode(index);
            if (!item) return false;
            if (seen.insert(item).second) nodes.emplace_back(item);
        }
        // A node inside another moved node moves with it.
        std::erase_if(nodes, [&seen](const NodePtr& node) {
            for (const Node* p = node->parent; p; p = p->parent)
                if (seen.count(p)) return true;
            return false;
        });
        for (const Node* p = target.get(); p; p = p->parent)
            if (seen.count(p)) return false;
        if (!target->parent) return false;

        for (const NodePtr& node : nodes) removeNode(node.get());
        int position = request.position;
        if (position == MoveRequest::Into) {
            for (const NodePtr& node : nodes) appendNode(node, target.get());
        } else {
            Node* parent = target->parent;
            if (position == MoveRequest::After) {
                const int at = parent->indexOf(target.get());
                if (at + 1 < parent->childCount()) {
                    target = parent->children[static_cast<std::size_t>(at + 1)];
                    position = MoveRequest::Before;
                } else {
                    for (const NodePtr& node : nodes) appendNode(node, parent);
                }
            } else {
                position = MoveRequest::Before;
            }
            if (position == MoveRequest::Before) {
                for (const NodePtr& node : nodes) parent->insertChild(parent->indexOf(target.get()), node, this);
                notifyAllChanged();
            }
        }
        if (request.result) {
            request.result->clear();
            for (const NodePtr& node : nodes) request.result->setCurrent(indexOfNode(node.get()));
        }
        return true;
    }

    // ---- grids ----

    // The icon a grid draws before the cell text, Null when none: the
    // expanded-state icon (role 11) while the row is shown expanded and the
    // column gives one, else the icon (role 10).
    Variant cellIcon(const ModelIndex& index, bool shownExpanded) const {
        const Node* item = itemNode(index);
        const auto* col = column(index.column());
        if (!item || !col || !col->showIcon) return Variant();
        if (shownExpanded) {
            Variant expanded = col->data(item->value, index, ExpandedIconRole);
            if (expanded.type() != Variant::Null) return expanded;
        }
        return col->data(item->value, index, IconRole);
    }

    wxWindow* createEditor(wxWindow* parent, Model& model, const ModelIndex& index,
                           const gui::wx::ModelEditorStyle& style, ModelEditorHost* host) override {
        const ModelIndex mapped = &model == this ? index : model.mapToModel(index, this);
        Node* item = itemNode(mapped);
        const auto* col = column(mapped.column());
        if (!item || !col || !col->createEditorFunction) return nullptr;
        EditorRequest<Value> request;
        request.model = this;
        request.parent = parent;
        request.index = mapped;
        request.style = style;
        request.host = host;
        request.editorKind = col->editorKind >= 0 ? col->editorKind : defaultEditorKind();
        request.item = &item->value;
        return col->createEditorFunction(request);
    }

    // The editor kind used when a column names none.
    virtual int defaultEditorKind() const { return 0; }

    // Null out of range.
    const typename Traits::Column* column(int c) const {
        if (c < 0 || c >= static_cast<int>(traits.columns.size())) return nullptr;
        return &traits.columns[static_cast<std::size_t>(c)];
    }

private:
    bool isInTree(const Node* node) const {
        while (node && node->parent) node = node->parent;
        return node == root.get();
    }
};

}  // namespace vorn
