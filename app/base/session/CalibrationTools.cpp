#include "app/base/session/CalibrationTools.h"
#include "framework/core/HookSlots.h"

#include "ecu/session/Ecu.h"

#include <utility>

namespace {
std::shared_ptr<CalibrationTools>& registeredTools() {
    static std::shared_ptr<CalibrationTools> tools;
    return tools;
}
EcuCapabilityQuery& registeredQuery() {
    static EcuCapabilityQuery query;
    return query;
}
}  // namespace

void setCalibrationTools(std::shared_ptr<CalibrationTools> tools) { registeredTools() = std::move(tools); }

namespace {
const vorn::HookSlot kHookSlotCalibrationTools("CalibrationTools", [] { return registeredTools() != nullptr; });
}  // namespace

CalibrationTools* calibrationTools() { return registeredTools().get(); }

CalibrationTools* calibrationTools(CalibrationTools::Member member) {
    CalibrationTools* tools = registeredTools().get();
    return tools && tools->implements(member) ? tools : nullptr;
}

void setEcuCapabilityQuery(EcuCapabilityQuery query) { registeredQuery() = std::move(query); }

const EcuCapabilityQuery& ecuCapabilityQuery() { return registeredQuery(); }

namespace {
const vorn::HookSlot kHookSlotEcuCapabilityQuery("EcuCapabilityQuery", [] { return bool(registeredQuery()); });
}  // namespace

namespace {
CanSetupWindows& registeredCanWindows() {
    static CanSetupWindows windows;
    return windows;
}
const vorn::HookSlot kHookSlotCanSetupWindows("CanSetupWindows", [] {
    return bool(registeredCanWindows().telemetry) && bool(registeredCanWindows().receive);
});
}  // namespace

void setCanSetupWindows(CanSetupWindows windows) { registeredCanWindows() = std::move(windows); }

const CanSetupWindows& canSetupWindows() { return registeredCanWindows(); }

namespace {
InternalLoggingSetupWindow& registeredLoggingWindow() {
    static InternalLoggingSetupWindow window;
    return window;
}
const vorn::HookSlot kHookSlotInternalLoggingSetupWindow("InternalLoggingSetupWindow",
                                                         [] { return bool(registeredLoggingWindow()); });
}  // namespace

void setInternalLoggingSetupWindow(InternalLoggingSetupWindow window) { registeredLoggingWindow() = std::move(window); }

const InternalLoggingSetupWindow& internalLoggingSetupWindow() { return registeredLoggingWindow(); }

EcuCapabilitySet ecuCapabilities(vorncom::Ecu* session) {
    if (!session || !session->vyn() || !registeredQuery()) return {};
    return registeredQuery()(*session);
}
