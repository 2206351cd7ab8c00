/*
 * Wraps each trace configuration in a new reference-counted node for the lane tree, and builds a
 * tree that starts with one default entry.
 */
#include "app/gui/pclog/LogTraceModel.h"

#include <memory>

namespace yev {

vorn::RCPtr<LogTraceNode> LogTraceModel::addNode(const LogTraceInfoConfig& config, LogTraceNode* parent) {
    return appendNode(vorn::RCPtr<LogTraceNode>(new LogTraceNode(config)), parent);
}

std::unique_ptr<LogTraceModel> makeEmptyTraceConfiguration() {
    auto model = std::make_unique<LogTraceModel>();
    model->addNode(LogTraceInfoConfig());
    return model;
}

}  // namespace yev
