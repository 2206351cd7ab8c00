#pragma once
// The tree of steps of one sequencer: an item model whose rows are steps and
// whose children are the steps inside groups, with the columns "Name"
// (checkable: the step's enabled flag), "Description" (macro-expanded) and
// "Status" (coloured by state). It forwards the steps' notifications (trace
// lines, shown data, property set and state changes) to its listeners and
// reads and writes the whole sequence as nested "test" elements. The cells
// are model data only: the windows that show the model draw them. GUI
// thread only.

#include "app/base/core/ClassRegistries.h"
#include "app/base/sequencer/SeqItem.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Signal.h"
#include "framework/core/TreeModel.h"

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <vector>

namespace vorn {

class Archive;
class SeqController;
class SequencerEnv;
class SequencerModel;

using SeqItemPtr = RefCountedGuardedPtr<SeqItem>;
using SequencerNode = TTreeModelValueNode<SeqItemPtr>;

struct SequencerModelItemTraits : FieldTraits<SequencerModelItemTraits, SeqItemPtr> {
    SequencerModelItemTraits();
    // Set by the model; the descriptions expand through its environment.
    const SequencerModel* model = nullptr;
};

// The state colours of the "Status" cell, as the model's colour word.
uint32_t seqItemStateColour(SeqItemState state);

class SequencerModel : public TTreeModel<SequencerNode, SequencerModelItemTraits>,
                       public CreationContext {
public:
    SequencerModel(SequencerEnv* env, SeqController* controller);
    ~SequencerModel() override;

    SequencerEnv* env() const { return m_env.get(); }
    SeqController* controller() const;

    // ---- what steps call ----
    void itemChanged(SeqItem* item);
    void itemPropertiesChanged(SeqItem* item);
    void itemStateChanged(SeqItem* item, SeqItemState state);
    void trace(const String& text) { traceLine(text, true); }
    void traceOutput(const String& text) { traceLine(text, false); }
    // Output that a step leaves out of the trace, as a count of characters.
    void traceOutputLeftOut(std::size_t characters) { outputLeftOut(characters); }

    // ---- queries ----
    SeqItem* itemAt(const ModelIndex& index) const;
    ModelIndex indexOf(const SeqItem* item) const;
    // Every step named exactly so, depth first, parents before children.
    void findByName(const String& name, std::vector<ModelIndex>& found) const;
    // Every step, depth first.
    std::vector<SeqItem*> allItems() const;
    // The "Description" text: expanded, or as it stands when expansion fails.
    String expandedDescription(const SeqItem& item) const;

    // ---- editing ----
    // As the last child of parent (the top level when invalid); refused
    // (false) under a step that takes no children.
    bool appendItem(const SeqItemPtr& item, const ModelIndex& parent = ModelIndex());
    // Before the step at index, or at the end of the top level when invalid.
    bool insertItem(const SeqItemPtr& item, const ModelIndex& before);
    void clear();
    // position 0 before the target, 1 after it, 2 into it; false (nothing
    // moved) when the target is moved or lies inside a moved step.
    bool moveItems(const ModelSelection& selection, const ModelIndex& target, int position,
                   ModelSelection* moved = nullptr);
    using TTreeModel::moveItems;

    // The whole sequence, one "test" element per step with its children
    // nested inside.
    void archive(Archive& archive);
    // The selected steps whose ancestors are not selected, with their
    // subtrees, in the tree's order: what the clipboard carries.
    void archiveSelection(Archive& archive, const ModelSelection& selection);
    // Reads "test" elements and inserts their steps, with their children,
    // before the step at index (at the end of the top level when invalid);
    // returns the inserted top-level steps. A failure inserts nothing.
    std::vector<SeqItemPtr> pasteItems(Archive& archive, const ModelIndex& before);

    Signal<const String&, bool> traceLine;
    Signal<std::size_t> outputLeftOut;
    Signal<SeqItem*, SeqItemState> stateChanged;
    Signal<SeqItem*> itemDataChanged;
    Signal<SeqItem*> itemPropertySetChanged;

private:
    SequencerNode* nodeOf(const SeqItem* item) const;
    struct NodeEntry {
        NodePtr node;
        mutable int row = -1;  // a hint, checked before use
    };
    const NodeEntry* entryOf(const SeqItem* item) const;
    void remember(const NodePtr& node, int row) const;
    void walk(const std::function<void(SequencerNode&, int)>& visit) const;
    void announceRow(const SeqItem* item);
    void writeNode(Archive& archive, SequencerNode& node);
    void readChildren(Archive& archive, SequencerNode* parent, bool attached);
    void insertNode(const NodePtr& node, const ModelIndex& before);
    void insertBefore(const NodePtr& node, SequencerNode* target);
    void announceRead();
    SeqItemPtr readOne(Archive& archive);

    // Steps by identity, for the notifications steps send per state change:
    // kept up as rows are inserted, rebuilt at the next look-up after rows
    // were removed.
    mutable std::unordered_map<const SeqItem*, NodeEntry> m_nodes;
    mutable bool m_nodesStale = true;
    GuardedPtr<SequencerEnv> m_env;
    GuardedPtr<GuardedObject> m_controller;
};

}  // namespace vorn
