#pragma once
// The layout search's index over the layout model: every node of the model
// becomes a record titled like the node, with the class of what it stands
// for; a docked window adds one record per view, and a view one per ECU
// object it shows; a page that has not loaded its layout adds the window
// titles kept in its stored layout. Going to a hit shows its node, or, when
// the node is gone (a page that was not loaded when the index was built),
// walks down from the nearest record whose node still exists by the titles
// of the records in between.
//
// GUI thread only.

#include "app/base/workspace/LayoutSearchIndex.h"

#include <unordered_map>

namespace vorn {

class LayoutModelNode;

class LayoutTreeIndex : public LayoutSearchIndex {
public:
    LayoutTreeIndex() = default;

    // Empties the index and indexes the tree below root (root itself gets no
    // record: its children are the top-level records).
    void rebuild(LayoutModelNode* root);
    // The node's record, made under parent on first use.
    IndexRecord* recordFor(LayoutModelNode* node, IndexRecord* parent);
    // Shows the hit; see above.
    static void reveal(IndexRecord* record);
    // The node a record stands for; null when it has none or it is gone.
    static LayoutModelNode* nodeOf(const IndexRecord* record);

private:
    void indexNode(LayoutModelNode* node, IndexRecord* record);

    std::unordered_map<const LayoutModelNode*, IndexRecord*> m_nodes;
};

}  // namespace vorn
