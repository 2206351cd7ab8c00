#pragma once
// The log-map builder's options as a property model: the three channels,
// the value's latency, range and window, and four filters, each channel
// edited with the channel picker over a log context.

#include "ecu/session/LogMapBuilderOptions.h"
#include "framework/core/PropertyModel.h"

#include <memory>

namespace yev {

class LogContext;

// Bound to the record by reference: the record must outlive the model.
std::unique_ptr<vorn::PropertyModel> makeLogMapBuilderProperties(LogMapBuilderOptions& options, LogContext* context);

}  // namespace yev
