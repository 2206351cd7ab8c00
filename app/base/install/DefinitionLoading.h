#pragma once
// The definition that belongs to a connecting ECU: the installed file found
// for its identity (or the file a "Path" identity names), loaded by kind
// (definition archive, VYN, A2L), with its EDX extensions; an empty
// definition made from the identity alone for ECUs that ask for one; the
// offer to re-install a definition whose original file changed; and, when
// nothing is installed, the definition obtained from the user.
//
// Everything that needs a window comes through the options as a callable,
// so the rules run (and are tested) without windows; the installation
// windows give the real prompts.

#include "app/base/install/DefinitionArchives.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <functional>
#include <string>
#include <vector>

class wxWindow;

namespace vorncom {
class Vyn;
}

namespace qvcore {

using VynPtr = vorn::RefCountedGuardedPtr<vorncom::Vyn>;

struct PasswordCandidate {
    std::string password;
    int tag = 0;
};

// A loaded definition with what the definition object has no place for:
// its extension files and its installation's name.
struct LoadedVyn {
    VynPtr vyn;
    ExtensionList extensions;
    vorn::String installationName;
    explicit operator bool() const { return vyn.get() != nullptr; }
};

// Answers of the re-install question.
enum ReinstallChoice : int { kReinstall = 5100, kReinstallNotNow = 5101, kReinstallNever = 5115 };

struct VynOpenOptions {
    wxWindow* parent = nullptr;
    bool checkModifiedOriginals = false;
    vorn::String cacheFolder;
    std::function<std::vector<PasswordCandidate>(const vorncom::EcuIdentity&)> passwordProvider;
    std::function<VynPtr(const vorn::String& a2lPath)> a2lConverter;
    std::function<void(LoadedVyn&)> onLoaded;

    // The store of installed definitions; null: the program's.
    vorncom::EcuInstallHandler* store = nullptr;
    // The definition open now, for the unidentified-ECU choice.
    VynPtr currentDefinition;
    // The windows: the definition the user obtains for an identity that has
    // none installed (prompt, search, file); the choice for an ECU that
    // cannot identify itself; the re-install question (a ReinstallChoice,
    // closing counts as kReinstallNotNow); an error to show.
    std::function<LoadedVyn(const vorncom::EcuIdentity&)> obtainDefinition;
    std::function<LoadedVyn(const VynOpenOptions&)> selectForUnidentifiedEcu;
    std::function<int(const vorncom::EcuInstallation&)> askReinstall;
    std::function<void(const vorn::String&)> showError;
    // Tests drive the rules from their own thread.
    bool requireMainThread = true;
};

// On the GUI thread only: vorn::InternalException "Must be only executed
// from main thread" elsewhere.
LoadedVyn loadVynForIdentity(const VynOpenOptions& options, const vorncom::EcuIdentity& identity);

// The definition at path, by its kind; empty for a kind not loaded here.
// With a password provider only archives are accepted.
LoadedVyn loadDefinitionFile(const VynOpenOptions& options, const vorn::String& path,
                             const vorncom::EcuIdentity& identity);

// True when the original file was installed again.
bool offerReinstall(const VynOpenOptions& options, vorncom::EcuInstallation& record);

bool canCreateFromIdentity(const vorncom::EcuIdentity& identity);
// The number under "ConnectReason" (a JSON number, or a text that is a
// whole decimal number); -1 without one.
int connectReason(const vorncom::EcuIdentity& identity);
// A new, empty definition named after the identity, whose identity gains
// "CreatedFromIdentity".
VynPtr createVynFromIdentity(const vorncom::EcuIdentity& identity);

}  // namespace qvcore
