/*
 * Opens the conversion dialogs and comparison views on behalf of callers that know just the
 * CalibrationTools interface. The class keeps no state: a call gets its calibrations or session as
 * arguments, creates the window it needs and, for modal windows, destroys it afterwards. Modal
 * windows are held through a GuardedPtr, because the nested event loop can destroy them before the
 * call returns. installConversionTools() has to run before callers can reach these methods through
 * the hook.
 */
#include "app/gui/conversion/ConversionTools.h"

#include "app/base/conversion/DefaultCalibration.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/gui/conversion/CalAspectDialog.h"
#include "app/gui/conversion/CalScannerDialog.h"
#include "app/gui/conversion/ComparePanel.h"
#include "app/gui/conversion/ConvTemplateBuilder.h"
#include "app/gui/conversion/ConvertWizard.h"
#include "app/gui/mediator/EcuMediator.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Translator.h"

#include <wx/defs.h>

#include <memory>

namespace vorncom {

// Callers learn from this list what is on offer, so a newly overridden tool needs its Member value
// added here.
bool ConversionTools::implements(Member member) const {
    return member == ConversionWizard || member == Comparison || member == AspectSaving || member == Scanner ||
           member == DefaultsComparison || member == TemplateBuilder;
}

int ConversionTools::runConversionWizard(wxWindow* parent, ICalibration* source, ICalibration* target) {
    auto* wizard = new ConvertWizard(parent);
    // One calibration alone is not enough: it is ignored and the wizard starts empty.
    if (!source || !target) {
        // The user picks both sides; the wizard lives on by itself.
        wizard->showModeless();
        return wxID_OK;
    }
    vorn::GuardedPtr<ConvertWizard> alive(wizard);
    // autoConvert() takes the destination first, the reverse of this method's order.
    const int result = wizard->autoConvert(target, source);
    if (alive) wizard->Destroy();
    return result;
}

// Each call opens a builder of its own, which lives until it is closed.
void ConversionTools::showTemplateBuilder(wxWindow* parent) {
    auto* frame = new ConvTemplateBuilderFrame(parent);
    frame->Show();
    frame->Raise();
}

vorn::String ConversionTools::scanForCalibration(wxWindow* parent, ICalibration* current) {
    if (!current) return vorn::String();
    vorn::GuardedPtr<CalScannerDialog> dialog(new CalScannerDialog(parent, current));
    dialog->setAutoAccept(true);
    const int answer = dialog->ShowModal();
    vorn::String chosen;
    // The selection is read before Destroy(); a cancelled or vanished dialog leaves the result
    // empty.
    if (dialog) {
        if (answer == wxID_OK) chosen = dialog->selectedFile();
        dialog->Destroy();
    }
    return chosen;
}

void ConversionTools::openComparison(const vorn::String& title, ICalibration* first, ICalibration* second) {
    // The panel gets the current calibration first and the source second, the same order
    // compareWithDefaults() uses.
    ComparePanel::openComparison(second, first, title);
}

void ConversionTools::compareWithDefaults(Ecu* session) {
    const vorn::RefCountedGuardedPtr<ICalibration> current =
        session ? session->calibration() : vorn::RefCountedGuardedPtr<ICalibration>();
    if (!current) return;
    const vorn::RefCountedGuardedPtr<Calibration> defaults = defaultCalibrationFor(current.get());
    if (!defaults) {
        vorn::appErrorBox(vorn::tr("Failed to create default calibration."), wxOK);
        return;
    }
    ComparePanel::openComparison(current.get(), defaults.get(), vorn::tr("Comparison"));
}

void ConversionTools::saveAspect(wxWindow* parent, EcuMediator* mediator) {
    CalAspectDialog* dialog = CalAspectDialog::create(parent, mediator);
    if (!dialog) {
        // The dialog lists the items of the open calibration: say why there
        // are none to list.
        Ecu* session = mediator ? mediator->calibration() : nullptr;
        // A session can exist without a calibration, so both are tested to choose the matching
        // explanation.
        const bool open = session && session->calibration().get();
        vorn::appBox(open ? vorn::tr("A calibration aspect is made from a calibration file and its definition; the "
                                     "open calibration has none.")
                          : vorn::tr("No calibration is open. A calibration aspect is made from the items of the "
                                     "open calibration: open or create one first."),
                     wxOK | wxICON_INFORMATION, parent, vorn::tr("Save Calibration Aspect"));
        return;
    }
    vorn::GuardedPtr<CalAspectDialog> alive(dialog);
    dialog->ShowModal();
    if (alive) dialog->Destroy();
}

void installConversionTools() { setCalibrationTools(std::make_shared<ConversionTools>()); }

}  // namespace vorncom
