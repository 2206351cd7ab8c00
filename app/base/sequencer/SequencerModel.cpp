#include "app/base/sequencer/SequencerModel.h"

#include "app/base/sequencer/SeqController.h"
#include "app/base/sequencer/SequencerEnv.h"
#include "framework/core/Archive.h"
#include "framework/core/ModelProxyFold.h"
#include "framework/core/SmartColour.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>
#include <unordered_set>

namespace vorn {
namespace {

constexpr uint32_t kBasicFlags = ItemSelectable | ItemEditable | ItemEnabled;

constexpr uint32_t rgb(uint8_t red, uint8_t green, uint8_t blue) { return packRgba(ColourRgba{red, green, blue, 255}); }

// Black on light backgrounds, white on dark ones, by the grids' own rule.
uint32_t contrastingText(uint32_t background) {
    const ColourRgba c = unpackRgba(background);
    const int luma = int(0.587 * c.green + 0.299 * c.red + 0.114 * c.blue);
    return 255 - luma < 128 ? rgb(0, 0, 0) : rgb(255, 255, 255);
}

}  // namespace

uint32_t seqItemStateColour(SeqItemState state) {
    switch (state) {
    case SeqItemState::Running: return rgb(202, 81, 0);
    case SeqItemState::Canceling:
    case SeqItemState::Failed: return rgb(170, 51, 51);
    case SeqItemState::Canceled: return rgb(85, 0, 0);
    case SeqItemState::Passed: return rgb(51, 170, 51);
    case SeqItemState::Skipped: return rgb(170, 170, 255);
    default: return themeColourOf(5);
    }
}

SequencerModelItemTraits::SequencerModelItemTraits() {
    Column& name = addColumn(String());
    name.titleFunction = [] { return tr("Name"); };
    name.displayTextFunction = [](const SeqItemPtr& item) { return item ? item->name() : String(); };
    name.roleTexts[ToolTipRole] = name.displayTextFunction;
    name.flagsFunction = [](const SeqItemPtr&) { return kBasicFlags | ItemCheckable; };
    name.roleData[ValueRole] = [](const SeqItemPtr& item) { return Variant(item ? item->name() : String()); };
    name.roleData[CheckStateRole] = [](const SeqItemPtr& item) {
        return Variant(int32_t(item && item->enabled() ? 1 : 0));
    };
    name.roleSetters[CheckStateRole] = [](SeqItemPtr& item, const Variant& value) {
        if (!item) return false;
        item->setEnabled(value.toInt64() == 1);
        return true;
    };

    Column& description = addColumn(String());
    description.titleFunction = [] { return tr("Description"); };
    description.displayTextFunction = [this](const SeqItemPtr& item) {
        if (!item) return String();
        return model ? model->expandedDescription(*item) : item->description();
    };
    description.flagsFunction = [](const SeqItemPtr&) { return kBasicFlags; };
    description.roleData[ValueRole] = [this](const SeqItemPtr& item) {
        return Variant(item ? (model ? model->expandedDescription(*item) : item->description()) : String());
    };

    Column& status = addColumn(String());
    status.titleFunction = [] { return tr("Status"); };
    status.displayTextFunction = [](const SeqItemPtr& item) {
        return item ? seqItemStateText(item->state()) : String();
    };
    status.flagsFunction = [](const SeqItemPtr&) { return kBasicFlags; };
    status.roleData[ValueRole] = [](const SeqItemPtr& item) {
        return Variant(item ? seqItemStateText(item->state()) : String());
    };
    status.roleColours[BackgroundColourRole] = [](const SeqItemPtr& item, uint32_t& out) {
        if (!item || item->state() == SeqItemState::Stopped) return false;
        out = seqItemStateColour(item->state());
        return true;
    };
    status.roleColours[TextColourRole] = [](const SeqItemPtr& item, uint32_t& out) {
        if (!item || item->state() == SeqItemState::Stopped) return false;
        out = contrastingText(seqItemStateColour(item->state()));
        return true;
    };
}

SequencerModel::SequencerModel(SequencerEnv* env, SeqController* controller) : m_env(env), m_controller(controller) {
    traits.model = this;
    rowsInserted->connect([this](const ModelIndex& parent, int first, int last) {
        if (m_nodesStale) return;  // rebuilt at the next look-up
        SequencerNode* under = parent.isInvalid() ? root.get() : itemNode(parent);
        if (!under) {
            m_nodesStale = true;
            return;
        }
        for (int row = std::max(first, 0); row <= last && row < under->childCount(); ++row)
            remember(under->children[std::size_t(row)], row);
    }, this);
    rowsRemoved->connect([this](const ModelIndex&, int, int) {
        // Removed steps must not be kept alive here.
        m_nodes.clear();
        m_nodesStale = true;
    }, this);
    // Descriptions may name any variable.
    if (env) {
        env->variableChanged.connect([this](const String&, const Variant&) { notifyAllChanged(); }, this);
        if (controller) env->setController(controller);
    }
    if (controller) controller->setModel(this);
}

SequencerModel::~SequencerModel() {
    if (SeqController* controller = this->controller(); controller && controller->model() == this)
        controller->setModel(nullptr);
    // Steps outlive no model: their back-pointers would dangle.
    clear();
}

SeqController* SequencerModel::controller() const { return static_cast<SeqController*>(m_controller.get()); }

void SequencerModel::announceRow(const SeqItem* item) {
    const ModelIndex index = indexOf(item);
    if (index.isInvalid()) return;
    notifyChanged(ModelSelection(index, this->index(index.row(), columnCount(index) - 1, parent(index))));
}

void SequencerModel::itemChanged(SeqItem* item) {
    announceRow(item);
    itemDataChanged(item);
}

void SequencerModel::itemPropertiesChanged(SeqItem* item) {
    announceRow(item);
    itemPropertySetChanged(item);
}

void SequencerModel::itemStateChanged(SeqItem* item, SeqItemState state) {
    announceRow(item);
    stateChanged(item, state);
}

SeqItem* SequencerModel::itemAt(const ModelIndex& index) const {
    const SequencerNode* node = itemNode(index);
    return node ? node->value.get() : nullptr;
}

void SequencerModel::walk(const std::function<void(SequencerNode&, int)>& visit) const {
    // Depth first, each parent before its children, rows in order; the
    // tree's own next-node walk looks each row up among its siblings.
    std::vector<std::pair<SequencerNode*, int>> pending;
    for (int row = root->childCount() - 1; row >= 0; --row) pending.emplace_back(root->children[std::size_t(row)].get(), row);
    while (!pending.empty()) {
        const auto [node, row] = pending.back();
        pending.pop_back();
        visit(*node, row);
        for (int child = node->childCount() - 1; child >= 0; --child)
            pending.emplace_back(node->children[std::size_t(child)].get(), child);
    }
}

void SequencerModel::remember(const NodePtr& node, int row) const {
    std::vector<std::pair<NodePtr, int>> pending{{node, row}};
    while (!pending.empty()) {
        auto [next, at] = pending.back();
        pending.pop_back();
        if (next->value) m_nodes[next->value.get()] = NodeEntry{next, at};
        for (int child = 0; child < next->childCount(); ++child) pending.emplace_back(next->children[std::size_t(child)], child);
    }
}

const SequencerModel::NodeEntry* SequencerModel::entryOf(const SeqItem* item) const {
    if (!item) return nullptr;
    auto inTree = [this](const SequencerNode* node) {
        while (node && node->parent) node = node->parent;
        return node == root.get();
    };
    auto found = m_nodes.find(item);
    if (found != m_nodes.end() && found->second.node->value.get() == item && inTree(found->second.node.get()))
        return &found->second;
    if (!m_nodesStale) return nullptr;
    m_nodes.clear();
    walk([this](SequencerNode& node, int row) {
        if (node.value) m_nodes[node.value.get()] = NodeEntry{NodePtr(&node), row};
    });
    m_nodesStale = false;
    found = m_nodes.find(item);
    return found == m_nodes.end() ? nullptr : &found->second;
}

SequencerNode* SequencerModel::nodeOf(const SeqItem* item) const {
    const NodeEntry* entry = entryOf(item);
    return entry ? entry->node.get() : nullptr;
}

ModelIndex SequencerModel::indexOf(const SeqItem* item) const {
    const NodeEntry* entry = entryOf(item);
    if (!entry) return invalidIndex();
    SequencerNode* node = entry->node.get();
    SequencerNode* parent = node->parent;
    // The row kept with the step, checked; found again when rows moved.
    if (entry->row < 0 || entry->row >= parent->childCount() || parent->children[std::size_t(entry->row)].get() != node)
        entry->row = parent->indexOf(node);
    return ModelIndex(entry->row, 0, parent == root.get() ? nullptr : parent);
}

void SequencerModel::findByName(const String& name, std::vector<ModelIndex>& found) const {
    walk([&](SequencerNode& node, int row) {
        if (node.value && node.value->name() == name)
            found.emplace_back(row, 0, node.parent == root.get() ? nullptr : node.parent);
    });
}

std::vector<SeqItem*> SequencerModel::allItems() const {
    std::vector<SeqItem*> items;
    walk([&](SequencerNode& node, int) {
        if (node.value) items.push_back(node.value.get());
    });
    return items;
}

String SequencerModel::expandedDescription(const SeqItem& item) const {
    const String text = item.description();
    SequencerEnv* env = this->env();
    if (!env) return text;
    // A function that fails in the text leaves it as it stands.
    try {
        bool ok = false;
        const String expanded = env->expandMacros(text, &ok);
        return ok ? expanded : text;
    } catch (const std::exception&) {
        return text;
    }
}

bool SequencerModel::appendItem(const SeqItemPtr& item, const ModelIndex& parent) {
    if (!item) return false;
    SequencerNode* parentNode = root.get();
    if (!parent.isInvalid()) {
        parentNode = itemNode(parent);
        if (!parentNode || !parentNode->value || !parentNode->value->acceptsChildren()) return false;
    }
    appendNode(NodePtr(new SequencerNode(item)), parentNode);
    return true;
}

bool SequencerModel::insertItem(const SeqItemPtr& item, const ModelIndex& before) {
    if (!item) return false;
    insertNode(NodePtr(new SequencerNode(item)), before);
    notifyAllChanged();
    return true;
}

void SequencerModel::clear() {
    while (root->childCount() > 0) root->removeChildAt(root->childCount() - 1, this);
    notifyAllChanged();
}

bool SequencerModel::moveItems(const ModelSelection& selection, const ModelIndex& target, int position,
                               ModelSelection* moved) {
    if (position == MoveRequest::Into) {
        const SeqItem* into = itemAt(target);
        if (!into || !into->acceptsChildren()) return false;
    }
    MoveRequest request;
    request.position = position;
    request.target = target;
    request.items = selection;
    request.result = moved;
    return TTreeModel::moveItems(request);
}

// ---- archive ----

void SequencerModel::writeNode(Archive& archive, SequencerNode& node) {
    ArchiveElement element(archive, L"test");
    if (!element.entered()) return;
    archiveStep(archive, node.value.get(), this);
    for (const NodePtr& child : node.children) writeNode(archive, *child);
}

SeqItemPtr SequencerModel::readOne(Archive& archive) { return archiveStep(archive, nullptr, this); }

void SequencerModel::readChildren(Archive& archive, SequencerNode* parent, bool attached) {
    ArchiveElementIterator tests(archive, String(L"test"));
    while (tests.next()) {
        SeqItemPtr item = readOne(archive);
        // An unknown kind is dropped with everything inside it.
        if (!item) continue;
        NodePtr node(new SequencerNode(item));
        parent->appendChild(node);
        if (attached) remember(node, parent->childCount() - 1);
        readChildren(archive, node.get(), attached);
    }
}

void SequencerModel::announceRead() {
    for (int i = 0; i < root->childCount(); ++i) announceInsertion(root.get(), i);
    notifyAllChanged();
}

void SequencerModel::archive(Archive& archive) {
    if (!archive.isLoading()) {
        for (const NodePtr& node : std::vector<NodePtr>(root->children)) writeNode(archive, *node);
        return;
    }
    clear();
    try {
        readChildren(archive, root.get(), true);
    } catch (...) {
        announceRead();
        throw;
    }
    announceRead();
}

void SequencerModel::archiveSelection(Archive& archive, const ModelSelection& selection) {
    ModelSelection rows = selection;
    rows.toRowSelection();
    std::unordered_set<const SequencerNode*> chosen;
    for (const ModelIndex& index : rows)
        if (SequencerNode* node = itemNode(index)) chosen.insert(node);
    // In the tree's order, whatever the order of the selection.
    std::vector<NodePtr> nodes;
    walk([&](SequencerNode& node, int) {
        if (!chosen.count(&node)) return;
        for (const SequencerNode* p = node.parent; p; p = p->parent)
            if (chosen.count(p)) return;
        nodes.emplace_back(&node);
    });
    for (const NodePtr& node : nodes) writeNode(archive, *node);
}

void SequencerModel::insertNode(const NodePtr& node, const ModelIndex& before) { insertBefore(node, itemNode(before)); }

void SequencerModel::insertBefore(const NodePtr& node, SequencerNode* target) {
    SequencerNode* parentNode = target && target->parent ? target->parent : root.get();
    const int position = target && target->parent ? parentNode->indexOf(target) : -1;
    parentNode->insertChild(position, node, this);
}

std::vector<SeqItemPtr> SequencerModel::pasteItems(Archive& archive, const ModelIndex& before) {
    // Read into a detached root first, so a failure adds nothing.
    NodePtr holder(new SequencerNode());
    readChildren(archive, holder.get(), false);
    std::vector<SeqItemPtr> items;
    const std::vector<NodePtr> nodes = holder->children;
    while (holder->childCount() > 0) holder->removeChildAt(0);
    // The step to insert before, held while rows shift under it.
    const NodePtr target(itemNode(before));
    for (const NodePtr& node : nodes) {
        insertBefore(node, target.get());
        items.push_back(node->value);
    }
    notifyAllChanged();
    return items;
}

}  // namespace vorn
