#pragma once
// What the mediator and the main frame use of two neighbouring subsystems,
// as narrow interfaces those subsystems implement and register:
// - the calibration conversion and comparison tools (conversion wizard,
//   calibration scanner, comparison view, aspect dialog, default
//   calibration, template builder);
// - the ECU capabilities of internal logging and CAN telemetry.
// Nothing registered: the tools are missing, their commands are disabled and
// every capability reads false. Window-free: windows are known by name.

#include "framework/core/String.h"

#include <functional>
#include <memory>

class EcuMediator;
class Session;
class wxWindow;

namespace vorncom {
class Ecu;
class ICalibration;
}  // namespace vorncom

class CalibrationTools {
public:
    // The members, for asking which of them a registration implements.
    enum Member { ConversionWizard, Scanner, Comparison, DefaultsComparison, AspectSaving, TemplateBuilder };

    virtual ~CalibrationTools() = default;

    // Whether the member does its work; a command whose member is not
    // implemented is not offered. Every member by default.
    virtual bool implements(Member member) const { return true; }

    // The conversion wizard. With two calibrations it converts the content
    // of the first into the second, modally: wxID_OK when a converted
    // calibration was saved. With none the user chooses in a modeless
    // wizard, and the answer only says whether it was shown.
    virtual int runConversionWizard(wxWindow* parent, vorncom::ICalibration* source,
                                    vorncom::ICalibration* target) = 0;
    // The scanner for calibration files whose identity matches the
    // calibration, modal: the chosen path, empty when cancelled.
    virtual vorn::String scanForCalibration(wxWindow* parent, vorncom::ICalibration* current) = 0;
    // The comparison view of the two under the title ("Comparison",
    // "Verification").
    virtual void openComparison(const vorn::String& title, vorncom::ICalibration* first,
                                vorncom::ICalibration* second) = 0;
    // A calibration of the definition's default values compared with the
    // session's in the view "Comparison"; on failure the tool shows
    // "Failed to create default calibration.".
    virtual void compareWithDefaults(vorncom::Ecu* session) = 0;
    // The dialog that saves a calibration aspect.
    virtual void saveAspect(wxWindow* parent, EcuMediator* mediator) = 0;
    // The conversion-template builder, modeless.
    virtual void showTemplateBuilder(wxWindow* parent) = 0;
};

// Replaces the registered tools (null removes them).
void setCalibrationTools(std::shared_ptr<CalibrationTools> tools);
// The registered tools, or null.
CalibrationTools* calibrationTools();
// The registered tools when they implement the member, else null.
CalibrationTools* calibrationTools(CalibrationTools::Member member);

// What the ECU of the session can do beyond calibrations.
struct EcuCapabilitySet {
    bool canTelemetry = false;
    bool canReceive = false;
    bool internalLogging = false;
};
using EcuCapabilityQuery = std::function<EcuCapabilitySet(vorncom::Ecu&)>;
void setEcuCapabilityQuery(EcuCapabilityQuery query);
// The query installed now, so that a part answering some capabilities can
// leave the others to the query it replaces.
const EcuCapabilityQuery& ecuCapabilityQuery();
// All false without a session, without its definition or without a query.
EcuCapabilitySet ecuCapabilities(vorncom::Ecu* session);

// The set-up windows of the ECU's CAN telemetry and CAN receive, which
// their subsystem registers: each opens its dialog for the session on the
// owner, replacing one it opened before.
struct CanSetupWindows {
    std::function<void(wxWindow* owner, Session* session)> telemetry;
    std::function<void(wxWindow* owner, Session* session)> receive;
};
void setCanSetupWindows(CanSetupWindows windows);
const CanSetupWindows& canSetupWindows();

// The internal logging set-up window, which the log subsystem registers:
// opens it for the session on the owner, replacing one it opened before.
using InternalLoggingSetupWindow = std::function<void(wxWindow* owner, Session* session)>;
void setInternalLoggingSetupWindow(InternalLoggingSetupWindow window);
const InternalLoggingSetupWindow& internalLoggingSetupWindow();
