#pragma once
// The toolkit's process-wide settings the program runs under. The program's
// start applies them once, before its first window; test programs of its
// windows apply the same (ProgramToolkitSettings in the test support), so
// that no window is tried under settings the program never has.

namespace vorn::gui::wx {

// Update-UI events reach only the windows that ask for them
// (wxWS_EX_PROCESS_UI_UPDATES), at most once every kUpdateUiInterval ms.
constexpr long kUpdateUiInterval = 100;
void applyProgramToolkitSettings();

}  // namespace vorn::gui::wx
