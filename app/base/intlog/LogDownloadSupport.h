#pragma once
// Window-free pieces of the ECU log download: the message list model, the
// transfer rates chosen per ECU for the rest of the program run, and the
// proxies through which the log processing thread reports to signals on the
// GUI thread.

#include "framework/core/ListModel.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace qvcore {

struct LogDownloadMessage {
    vorn::String text;
    int32_t level = 0;  // 0 ordinary, anything else an error
};

// One column of message texts; errors are red.
struct LogDownloadMessageTraits : vorn::FieldTraits<LogDownloadMessageTraits, LogDownloadMessage> {
    LogDownloadMessageTraits();
    vorn::String getDisplayText(const LogDownloadMessage& message, int) const { return message.text; }
};

class LogDownloadMessageModel : public vorn::DequeModel<LogDownloadMessage, LogDownloadMessageTraits> {
public:
    void append(const vorn::String& text, int32_t level = 0) { insert(count(), LogDownloadMessage{text, level}); }
    // Before row, or at the end when row is out of range.
    void insertBefore(int row, const vorn::String& text, int32_t level = 0) {
        insert(row, LogDownloadMessage{text, level});
    }
};

// The transfer rate chosen for an ECU (by its name, case-sensitive), kept
// until the program ends and never saved. GUI thread.
std::optional<int32_t> findRememberedRate(const vorn::String& ecuName);
void rememberRate(const vorn::String& ecuName, int32_t rate);
void forgetRate(const vorn::String& ecuName);

// Queue an emission of the signal on the GUI thread with copies of the
// arguments; a signal gone by then is skipped. Any thread; false when the
// delegate could not be queued.
bool postSignal(const std::shared_ptr<vorn::Signal<double>>& signal, double value);
bool postSignal(const std::shared_ptr<vorn::Signal<bool, uint32_t>>& signal, bool flag, uint32_t value);

}  // namespace qvcore
