#pragma once
// The trace-configuration tree behind a log view's lanes page: one value
// node per lane or trace entry, the traces of a lane below it. Dragged
// nodes move with the framework tree's rules: a node dragged together with
// one of its ancestors moves with that ancestor, and a drop into a dragged
// node's own subtree is refused.

#include "logdata/view/gui/LogTraceTraits.h"

#include <memory>

namespace yev {

// The view's own lane tree, with its columns.
using LogTraceNode = LaneTreeNode;

class LogTraceModel : public LaneTreeModel {
public:
    // Appended under parent (the top level when null).
    vorn::RCPtr<LogTraceNode> addNode(const LogTraceInfoConfig& config, LogTraceNode* parent = nullptr);
};

// What an emptied log view is given: one default entry at the top level.
std::unique_ptr<LogTraceModel> makeEmptyTraceConfiguration();

}  // namespace yev
