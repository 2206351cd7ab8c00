#pragma once
// The windows that get a definition for an ECU when none fitting is
// installed: the prompt that asks how to get one (choose a file, search,
// or use the installed base definition), the file choice, the installation
// of one file with a progress dialog and its announcement, the re-install
// question for a changed original and the error box. installDefinitionWindows
// puts them into the loading rules' options.
//
// GUI thread only. Loading after an installation goes through the loading
// rules of the options given, without their obtainDefinition, so that an
// installation that does not fit the identity brings the prompt back here
// rather than recursing into it.

#include "app/base/install/DefinitionLoading.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"
#include "framework/gui/shell/TaskDialog.h"

#include <cstdint>
#include <functional>

class wxWindow;

namespace qvcore {

// What follows a successful installation.
enum class InstallEcuAccept : int32_t { Silent = 0, Notify = 1 };

// The search for definitions the prompt offers ("Search for ... definitions"):
// the definition found and installed for the identity, or none. The prompt
// offers the search only while one is set (the install wizard sets it).
using DefinitionSearchFlow = std::function<LoadedVyn(const VynOpenOptions&, const vorncom::EcuIdentity&)>;
void setDefinitionSearchFlow(DefinitionSearchFlow flow);
bool hasDefinitionSearchFlow();
// The search obtainEcuDefinition runs before it prompts (the install
// wizard's automatic mode); none while unset. It may throw
// vorncom::EcuInstallationInProgress, which reaches the caller.
void setAutomaticDefinitionSearch(DefinitionSearchFlow flow);

// The prompt's dialog for the identity: caption, heading, icon, the main
// text and the command links in their order, and Cancel.
vorn::gui::wx::TaskDialogParams definitionPromptParams(const vorncom::EcuIdentity& identity, bool useBase,
                                                        bool offerSearch);

// The definition for an identity without one installed: the accepted base
// definition when there is one, else the prompt. Throws
// vorncom::EcuInstallationCancelledException when the user cancels; any
// other vorn::Exception is shown and gives an empty result.
LoadedVyn obtainEcuDefinition(const VynOpenOptions& options, const vorncom::EcuIdentity& identity);

// The prompt, repeated until a definition fitting the identity is held.
// Flag bit 0 (kPromptWithoutBase): the base definition is neither used nor
// offered. Throws vorncom::EcuInstallationCancelledException on Cancel or
// the close box; any other vorn::Exception is shown and gives an empty
// result. An empty identity goes straight to chooseAndLoadDefinition.
LoadedVyn promptForEcuDefinition(const VynOpenOptions& options, const vorncom::EcuIdentity& identity,
                                 unsigned flags);

// The file dialog for a packed definition ("*.ecudef"), starting in the
// last "vyn" folder, which it then remembers; then installEcuWithProgress.
// installed (may be null) receives the installation record.
bool chooseAndInstallDefinition(const VynOpenOptions& options, const vorncom::EcuIdentity& identity,
                                vorncom::EcuInstallation* installed, InstallEcuAccept accept);
// chooseAndInstallDefinition for no particular ECU, announced, then the
// installed record's definition; empty when cancelled or failed.
LoadedVyn chooseAndLoadDefinition(const VynOpenOptions& options);

// Opens the file as a definition (a box tells why it cannot be, and nothing
// is installed), then installs it on a worker thread while a progress
// dialog shows it. Success closes the dialog and, with Notify, announces the
// definition; a failure leaves the dialog open with "Installation Failed"
// and the store's message. True when installed.
bool installEcuWithProgress(const VynOpenOptions& options, const vorn::String& path,
                            vorncom::EcuInstallation* installed, InstallEcuAccept accept);

// The re-install question for a record whose original changed: a
// ReinstallChoice; closing counts as kReinstallNotNow.
int askReinstallDefinition(wxWindow* parent, const vorncom::EcuInstallation& record);

// An error box with the text and one OK button.
void showDefinitionError(wxWindow* parent, const vorn::String& text);

// Fills the window callables of the options (obtainDefinition, askReinstall,
// showError) that are not set yet.
void installDefinitionWindows(VynOpenOptions& options);

}  // namespace qvcore
