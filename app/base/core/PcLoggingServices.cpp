#include "app/base/core/PcLoggingServices.h"

#include "framework/core/HookSlots.h"

#include <utility>

namespace {

std::shared_ptr<PcLoggingServices>& registeredServices() {
    static std::shared_ptr<PcLoggingServices> services;
    return services;
}

const vorn::HookSlot kHookSlotPcLoggingServices("PcLoggingServices", [] { return registeredServices() != nullptr; });
const vorn::HookSlot kHookSlotPcLogExport("PcLogExport",
                                          [] { return registeredServices() && registeredServices()->offersExport(); });
const vorn::HookSlot kHookSlotLogPlayback("LogPlayback",
                                          [] { return registeredServices() && registeredServices()->offersPlayback(); });

}  // namespace

void setPcLoggingServices(std::shared_ptr<PcLoggingServices> services) { registeredServices() = std::move(services); }

PcLoggingServices* pcLoggingServices() { return registeredServices().get(); }

vorn::Signal<int>& pcLoggingStateSignal() {
    static vorn::Signal<int> signal;
    return signal;
}
