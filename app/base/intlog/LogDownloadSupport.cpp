/*
 * Colours the rows of a download's message list, keeps a transfer rate per ECU name, and carries
 * signal emissions over to the GUI thread. The rates sit in one function-local map without a lock,
 * so finding, remembering and forgetting must stay on one thread. The two postSignal overloads
 * share postEmission, which queues a delegate holding copies of the arguments.
 */
#include "app/base/intlog/LogDownloadSupport.h"

#include "framework/core/MessageDelegate.h"
#include "framework/core/Model.h"
#include "framework/core/SmartColour.h"

#include <map>

namespace qvcore {

LogDownloadMessageTraits::LogDownloadMessageTraits() {
    Column& column = addColumn(vorn::String());
    column.displayTextFunction = [](const LogDownloadMessage& message) { return message.text; };
    // Any level but 0, negative ones included, gives opaque red; for level 0 colour is left
    // untouched.
    column.roleColours[vorn::BackgroundColourRole] = [](const LogDownloadMessage& message, uint32_t& colour) {
        if (message.level == 0) return false;
        colour = vorn::packRgba(vorn::ColourRgba{255, 0, 0, 255});
        return true;
    };
}

namespace {

std::map<vorn::String, int32_t>& rememberedRates() {
    static std::map<vorn::String, int32_t> rates;
    return rates;
}

// The delegate keeps only a weak reference, so that a signal whose owner
// closed meanwhile is not emitted.
template <class... Args>
bool postEmission(const std::shared_ptr<vorn::Signal<Args...>>& signal, Args... args) {
    std::weak_ptr<vorn::Signal<Args...>> weak = signal;
    // True tells the caller that the delegate was queued, not that the signal was still there when
    // it ran.
    return vorn::postDelegate(
        [weak](Args... values) {
            if (std::shared_ptr<vorn::Signal<Args...>> alive = weak.lock()) (*alive)(values...);
        },
        args...);
}

}  // namespace

std::optional<int32_t> findRememberedRate(const vorn::String& ecuName) {
    auto found = rememberedRates().find(ecuName);
    if (found == rememberedRates().end()) return std::nullopt;
    return found->second;
}

void rememberRate(const vorn::String& ecuName, int32_t rate) { rememberedRates()[ecuName] = rate; }

void forgetRate(const vorn::String& ecuName) { rememberedRates().erase(ecuName); }

bool postSignal(const std::shared_ptr<vorn::Signal<double>>& signal, double value) {
    return postEmission(signal, value);
}

bool postSignal(const std::shared_ptr<vorn::Signal<bool, uint32_t>>& signal, bool flag, uint32_t value) {
    return postEmission(signal, flag, value);
}

}  // namespace qvcore
