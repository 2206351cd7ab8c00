#pragma once
// The observer record through which requests and transactions report: an
// observer id and six signals. Copying the record shares the signals, so a
// request given an observer's record reaches the observer's receivers.

#include "ecu/protocol/Operation.h"
#include "ecu/session/base/EcuError.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <memory>

namespace vorncom {

// Level of a reported text.
enum CommsMsgLevel : int {
    MsgInformation = 0,
    MsgStatus = 1,  // shown, not logged
    MsgWarning = 2,
    MsgError = 3,
};

// Kind of a GUI message; its meaning is the display's.
using CommsMsgGui = int;

struct EcuCommsSignals {
    using OperationSignal = vorn::Signal<const EcuOperation&, int>;
    using ProgressSignal = vorn::Signal<double, int>;
    using FinishedSignal = vorn::Signal<EcuError, int>;
    using MessageSignal = vorn::Signal<const vorn::String&, CommsMsgLevel, int>;
    using ErrorSignal = vorn::Signal<EcuError, int>;
    using GuiMessageSignal = vorn::Signal<const vorn::String&, CommsMsgGui, int>;

    int observerId = -1;
    std::shared_ptr<OperationSignal> operation = std::make_shared<OperationSignal>();
    std::shared_ptr<ProgressSignal> progress = std::make_shared<ProgressSignal>();
    std::shared_ptr<FinishedSignal> finished = std::make_shared<FinishedSignal>();
    std::shared_ptr<MessageSignal> message = std::make_shared<MessageSignal>();
    std::shared_ptr<ErrorSignal> error = std::make_shared<ErrorSignal>();
    std::shared_ptr<GuiMessageSignal> guiMessage = std::make_shared<GuiMessageSignal>();
};

}  // namespace vorncom
