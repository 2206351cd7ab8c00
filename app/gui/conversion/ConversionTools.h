#pragma once
// The program's calibration tools as the mediator and the main frame reach
// them: the conversion wizard, the comparison view, the aspect dialog, the
// calibration scanner, the comparison with defaults and the template
// builder.
//
// GUI thread only.

#include "app/base/session/CalibrationTools.h"

namespace vorncom {

class ConversionTools : public CalibrationTools {
public:
    bool implements(Member member) const override;

    // Without both calibrations the wizard is shown modeless for the user to
    // choose (wxID_OK once shown); with both it converts modally.
    int runConversionWizard(wxWindow* parent, ICalibration* source, ICalibration* target) override;
    vorn::String scanForCalibration(wxWindow* parent, ICalibration* current) override;
    // A comparison view of the first (the source) against the second (the
    // current calibration).
    void openComparison(const vorn::String& title, ICalibration* first, ICalibration* second) override;
    void compareWithDefaults(Ecu* session) override;
    void saveAspect(wxWindow* parent, EcuMediator* mediator) override;
    void showTemplateBuilder(wxWindow* parent) override;
};

// Registers the tools with the mediator's hook.
void installConversionTools();

}  // namespace vorncom
