#pragma once
// "Log Setup Errors": the entries an import rejected, each with its slot
// index, its text and the reason. Modeless, destroys itself when closed; it
// keeps its own copy of the list, so later imports leave it as it is.

#include "app/base/intlog/LogSetupErrors.h"

#include "framework/core/GuardedPtr.h"
#include "framework/gui/shell/Dialog.h"

#include <wx/weakref.h>

namespace vorn::gui::wx {
class AbstractModelGrid;
}

class InternalLoggingSetupErrorDialog : public vorn::gui::wx::Dialog {
public:
    // setupWindow: the set-up window the errors came from (not owned; may go).
    InternalLoggingSetupErrorDialog(wxWindow* setupWindow, const LogSetupChannelErrorList& errors);
    ~InternalLoggingSetupErrorDialog() override;

    LogSetupChannelErrorList* errors() const { return m_errors.get(); }
    vorn::gui::wx::AbstractModelGrid* grid() const { return m_grid; }
    wxWindow* setupWindow() const { return m_setupWindow.get(); }

private:
    wxWeakRef<wxWindow> m_setupWindow;
    vorn::RCPtr<LogSetupChannelErrorList> m_errors;
    vorn::gui::wx::AbstractModelGrid* m_grid = nullptr;
};
