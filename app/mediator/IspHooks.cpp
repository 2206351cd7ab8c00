#include "app/mediator/IspHooks.h"

namespace isp {

namespace {

template <class F>
F& slot() {
    static F value;
    return value;
}

}  // namespace

void setVerifyEcuInfoPrompt(VerifyEcuInfoPrompt prompt) { slot<VerifyEcuInfoPrompt>() = std::move(prompt); }
const VerifyEcuInfoPrompt& verifyEcuInfoPrompt() { return slot<VerifyEcuInfoPrompt>(); }
void setPortSelectorMaker(PortSelectorMaker maker) { slot<PortSelectorMaker>() = std::move(maker); }
const PortSelectorMaker& portSelectorMaker() { return slot<PortSelectorMaker>(); }
void setDefinitionInstaller(DefinitionInstaller installer) { slot<DefinitionInstaller>() = std::move(installer); }
const DefinitionInstaller& definitionInstaller() { return slot<DefinitionInstaller>(); }
void setCalibrationConverter(CalibrationConverter converter) { slot<CalibrationConverter>() = std::move(converter); }
const CalibrationConverter& calibrationConverter() { return slot<CalibrationConverter>(); }
void setLogDownloadDialogMaker(LogDownloadDialogMaker maker) { slot<LogDownloadDialogMaker>() = std::move(maker); }
const LogDownloadDialogMaker& logDownloadDialogMaker() { return slot<LogDownloadDialogMaker>(); }
void setInternalLogListCheck(InternalLogListCheck check) { slot<InternalLogListCheck>() = std::move(check); }
const InternalLogListCheck& internalLogListCheck() { return slot<InternalLogListCheck>(); }

}  // namespace isp
