/*
 * Offers the conversion, comparison and aspect tools behind the calibration tools interface, once
 * installConversionTools() has registered a shared instance. Callers can ask implements() first;
 * the remaining tools do nothing or return an empty string. The modal tools create their window,
 * run it, and destroy it through a guard.
 */
#include "app/editors/conversion/ConversionTools.h"

#include "app/editors/conversion/CalAspectDialog.h"
#include "app/editors/conversion/ComparePanel.h"
#include "app/editors/conversion/ConvertWizard.h"
#include "framework/core/GuardedPtr.h"

#include <wx/defs.h>

#include <memory>

namespace vorncom {

bool ConversionTools::implements(Member member) const {
    return member == ConversionWizard || member == Comparison || member == AspectSaving;
}

int ConversionTools::runConversionWizard(wxWindow* parent, ICalibration* source, ICalibration* target) {
    auto* wizard = new ConvertWizard(parent);
    if (!source || !target) {
        // The user picks both sides; the wizard lives on by itself.
        wizard->showModeless();
        return wxID_OK;
    }
    // The wizard may be gone by the time autoConvert returns, so the guard is tested before
    // Destroy(). The result is a plain int and stays valid either way.
    vorn::GuardedPtr<ConvertWizard> alive(wizard);
    const int result = wizard->autoConvert(target, source);
    if (alive) wizard->Destroy();
    return result;
}

// The members below are not offered (implements); a caller that asks
// anyway gets the answer of a cancelled tool.
vorn::String ConversionTools::scanForCalibration(wxWindow*, ICalibration*) { return vorn::String(); }
void ConversionTools::compareWithDefaults(Ecu*) {}
void ConversionTools::showTemplateBuilder(wxWindow*) {}

void ConversionTools::openComparison(const vorn::String& title, ICalibration* first, ICalibration* second) {
    // The panel takes the second calibration before the first, and the title last.
    ComparePanel::openComparison(second, first, title);
}

void ConversionTools::saveAspect(wxWindow* parent, EcuMediator* mediator) {
    CalAspectDialog* dialog = CalAspectDialog::create(parent, mediator);
    if (!dialog) return;
    vorn::GuardedPtr<CalAspectDialog> alive(dialog);
    dialog->ShowModal();
    if (alive) dialog->Destroy();
}

void installConversionTools() { setCalibrationTools(std::make_shared<ConversionTools>()); }

}  // namespace vorncom
