#pragma once
// The ECU status messages the mediator keeps for the user (progress notes,
// warnings, errors, comms failures) as one item model, and the process-wide
// comms capture that records the traffic of the ECU connections.

#include "framework/core/String.h"

#include <memory>
#include <optional>

namespace vorn {
class Model;
namespace vcap {
class File;
class Logger;
}  // namespace vcap
}  // namespace vorn

// One message; its place in the list is its order of arrival.
struct StatusMessage {
    vorn::String text;
    // A comms message level: 0 info, 1 status, 2 warning, 3 error.
    int level = 0;
};

// GUI thread only.
class StatusMessageModel {
public:
    virtual ~StatusMessageModel() = default;
    // Appends the message; the next comms error is reported even when it
    // repeats the previous one.
    virtual void addMessage(const vorn::String& text, int level) = 0;
    // Writes the text to the diagnostic log at its level (info, warning,
    // error; status messages, level 1, and unknown levels are not logged),
    // then appends it as addMessage does.
    virtual void post(const vorn::String& text, int level) = 0;
    // "Error: " and the error's text, once per distinct code in a row; a
    // timeout makes it a warning; a closed connection (55) alone adds nothing.
    virtual void postCommsError(int code) = 0;
    virtual void clear() = 0;
    // The records as an item model, for the grids that show them.
    virtual vorn::Model& model() = 0;
    // The newest record; null when there is none.
    virtual const StatusMessage* lastMessage() const = 0;
    // Every record's text, each ended by CR LF.
    virtual void copyToClipboard() = 0;
    // Every record's text as UTF-8, each ended by CR LF; failures are shown.
    virtual void saveToFile(const vorn::String& path) = 0;
};

// A new, empty model; the caller owns it.
std::unique_ptr<StatusMessageModel> createStatusMessageModel();

// How a comms error reads among the status messages: "Error: " and the
// error's text, a warning for a time-out, an error otherwise; none for a
// closed connection. Windows that show the errors they meet use the same.
std::optional<StatusMessage> commsErrorMessage(int code);

// The process-wide capture file and the logger that writes into it, made on
// the first call (from any thread) and kept until the process ends.
struct CommsCapture {
    std::shared_ptr<vorn::vcap::File> file;
    std::shared_ptr<vorn::vcap::Logger> logger;
};
CommsCapture& commsCapture();
