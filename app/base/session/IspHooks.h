#pragma once
// What the firmware programming wizard and the log operations of the
// mediator use of subsystems that sit above the mediator or are built
// elsewhere, as narrow hooks those subsystems register at start-up. With
// nothing registered each hook has a conservative default, given below.
// Window-free: windows are known by name.

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <functional>

class EcuMediator;
class wxWindow;

namespace vorncom {
class Calibration;
class Ecu;
}  // namespace vorncom

namespace isp {

// The ECU information of the connected ECU with the question "Do you want
// to continue with programming?"; true to go on. Default: a plain Yes/No
// question with that text.
using VerifyEcuInfoPrompt = std::function<bool(wxWindow* parent, EcuMediator& mediator)>;
void setVerifyEcuInfoPrompt(VerifyEcuInfoPrompt prompt);
const VerifyEcuInfoPrompt& verifyEcuInfoPrompt();

// The port selector shown on the sequence page (made on parent). Default:
// none, the page shows its other controls only.
using PortSelectorMaker = std::function<wxWindow*(wxWindow* parent)>;
void setPortSelectorMaker(PortSelectorMaker maker);
const PortSelectorMaker& portSelectorMaker();

// Installs a definition for the identity (search, download or choice are
// the installer's); true when it gave a result. Default: none, the install
// button stays disabled.
using DefinitionInstaller = std::function<bool(wxWindow* parent, const vorncom::EcuIdentity& identity)>;
void setDefinitionInstaller(DefinitionInstaller installer);
const DefinitionInstaller& definitionInstaller();

// The source calibration converted to a calibration of the target identity's
// definition; empty when no conversion fits or the user cancelled. Default:
// the source itself when its definition already matches the target.
using CalibrationConverter = std::function<vorn::RefCountedGuardedPtr<vorncom::Calibration>(
    wxWindow* parent, vorncom::Calibration& source, const vorncom::EcuIdentity& target)>;
void setCalibrationConverter(CalibrationConverter converter);
const CalibrationConverter& calibrationConverter();

// The download window of the ECU's internal data log, made modeless on the
// parent for the mediator. Default: none, the command does nothing.
using LogDownloadDialogMaker = std::function<wxWindow*(wxWindow* parent, EcuMediator& mediator)>;
void setLogDownloadDialogMaker(LogDownloadDialogMaker maker);
const LogDownloadDialogMaker& logDownloadDialogMaker();

// The internal logging list of the session checked against its definition:
// -1 the list is empty, 0 its first entry does not validate, 1 it does.
// Default: -1.
using InternalLogListCheck = std::function<int(vorncom::Ecu& session)>;
void setInternalLogListCheck(InternalLogListCheck check);
const InternalLogListCheck& internalLogListCheck();

}  // namespace isp
