/*
 * Keeps the registered hooks in function-local statics, reached through a setter and a getter for
 * each hook. Registering replaces the previous hook, and an empty function removes it. Getters
 * return the stored function by reference, so a held reference sees later replacements and must be
 * tested for empty before it is called.
 */
#include "app/base/session/IspHooks.h"
#include "framework/core/HookSlots.h"

namespace isp {

namespace {

// One value exists per function type, not per alias name: two hooks with the same signature would
// share a slot and overwrite each other. Creation on first use lets a setter run during the static
// initialisation of another source file.
template <class F>
F& slot() {
    static F value;
    return value;
}

}  // namespace

void setVerifyEcuInfoPrompt(VerifyEcuInfoPrompt prompt) { slot<VerifyEcuInfoPrompt>() = std::move(prompt); }

namespace {
// The lambda reads the slot when it is called, so it reflects a registration made after this
// object was built.
const vorn::HookSlot kHookSlotVerifyEcuInfoPrompt("VerifyEcuInfoPrompt", [] {
    return bool(slot<VerifyEcuInfoPrompt>());
});
}  // namespace

const VerifyEcuInfoPrompt& verifyEcuInfoPrompt() { return slot<VerifyEcuInfoPrompt>(); }
void setPortSelectorMaker(PortSelectorMaker maker) { slot<PortSelectorMaker>() = std::move(maker); }

namespace {
const vorn::HookSlot kHookSlotPortSelectorMaker("PortSelectorMaker", [] { return bool(slot<PortSelectorMaker>()); });
}  // namespace

const PortSelectorMaker& portSelectorMaker() { return slot<PortSelectorMaker>(); }
void setDefinitionInstaller(DefinitionInstaller installer) { slot<DefinitionInstaller>() = std::move(installer); }

namespace {
const vorn::HookSlot kHookSlotDefinitionInstaller("DefinitionInstaller", [] {
    return bool(slot<DefinitionInstaller>());
});
}  // namespace

const DefinitionInstaller& definitionInstaller() { return slot<DefinitionInstaller>(); }
void setCalibrationConverter(CalibrationConverter converter) { slot<CalibrationConverter>() = std::move(converter); }

namespace {
const vorn::HookSlot kHookSlotCalibrationConverter("CalibrationConverter", [] {
    return bool(slot<CalibrationConverter>());
});
}  // namespace

const CalibrationConverter& calibrationConverter() { return slot<CalibrationConverter>(); }
void setLogDownloadDialogMaker(LogDownloadDialogMaker maker) { slot<LogDownloadDialogMaker>() = std::move(maker); }

namespace {
const vorn::HookSlot kHookSlotLogDownloadDialogMaker("LogDownloadDialogMaker", [] {
    return bool(slot<LogDownloadDialogMaker>());
});
}  // namespace

const LogDownloadDialogMaker& logDownloadDialogMaker() { return slot<LogDownloadDialogMaker>(); }
void setInternalLogListCheck(InternalLogListCheck check) { slot<InternalLogListCheck>() = std::move(check); }

namespace {
const vorn::HookSlot kHookSlotInternalLogListCheck("InternalLogListCheck", [] {
    return bool(slot<InternalLogListCheck>());
});
}  // namespace

const InternalLogListCheck& internalLogListCheck() { return slot<InternalLogListCheck>(); }

}  // namespace isp
