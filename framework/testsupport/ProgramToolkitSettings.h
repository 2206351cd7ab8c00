#pragma once
// The program's own process-wide toolkit settings for the tests of its
// windows: while a ProgramToolkitSettings lives, the toolkit runs as the
// program's start leaves it (vorn::gui::wx::applyProgramToolkitSettings, the
// one function the start calls too); its end puts back what was before.

#include "framework/gui/shell/ToolkitSettings.h"

#include <wx/event.h>

namespace vorn::testing_support {

class ProgramToolkitSettings {
public:
    ProgramToolkitSettings() : m_mode(wxUpdateUIEvent::GetMode()), m_interval(wxUpdateUIEvent::GetUpdateInterval()) {
        gui::wx::applyProgramToolkitSettings();
    }
    ~ProgramToolkitSettings() {
        wxUpdateUIEvent::SetMode(m_mode);
        wxUpdateUIEvent::SetUpdateInterval(m_interval);
    }
    ProgramToolkitSettings(const ProgramToolkitSettings&) = delete;
    ProgramToolkitSettings& operator=(const ProgramToolkitSettings&) = delete;

private:
    wxUpdateUIMode m_mode;
    long m_interval;
};

}  // namespace vorn::testing_support
