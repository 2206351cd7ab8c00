/*
 * Sets up the trace tree's single column, appends nodes to it and makes the model a new
 * configuration starts from.
 */
#include "app/logging/pc/LogTraceModel.h"

#include "framework/core/Translator.h"

#include <memory>

namespace yev {

LogTraceModelTraits::LogTraceModelTraits() {
    auto& channel = addColumn(vorn::tr("Channel"));
    // Changes only what is shown: a node of kind 1 without a channel reads "Lane", while its bound
    // value stays empty.
    channel.displayTextFunction = [](const LogTraceInfoConfig& c) {
        return c.kind == 1 && c.channel.empty() ? vorn::tr("Lane") : c.channel;
    };
    channel.bindValue(&LogTraceInfoConfig::channel);
    channel.bindValue(&LogTraceInfoConfig::channel, vorn::DisplayRole);
}

vorn::RCPtr<LogTraceNode> LogTraceModel::addNode(const LogTraceInfoConfig& config, LogTraceNode* parent) {
    return appendNode(vorn::RCPtr<LogTraceNode>(new LogTraceNode(config)), parent);
}

std::unique_ptr<LogTraceModel> makeEmptyTraceConfiguration() {
    auto model = std::make_unique<LogTraceModel>();
    // Even an empty configuration holds one default node.
    model->addNode(LogTraceInfoConfig());
    return model;
}

}  // namespace yev
