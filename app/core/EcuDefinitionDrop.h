#pragma once
// Packed ECU definitions offered to the main frame (dropped on it or named
// on the command line): the frame's file-open dispatch offers every path
// here first. A package is taken at once and the question whether to
// install it is asked a moment later on the GUI thread, outside the drop,
// and only while the frame still exists.

#include "framework/core/GuardedPtr.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/String.h"

class wxWindow;

namespace vorncom {
class EcuInstallHandler;
}

namespace qvcore {

// The package test: the extension, without its dot and in any case, is
// "ecudef", "wuxecudef" or "zolecudef".
bool isEcuDefinitionPackage(const vorn::String& path);

// Installs the package into the store of installed definitions. A failure
// is shown as "Installation Failed" with its reason; with reportSuccess the
// installed file is announced. False when nothing was installed.
bool installEcuDefinitionPackage(const vorn::String& path, wxWindow* parent, bool unused, bool reportSuccess);

// The store installations go to: the standard one unless another was set
// (null goes back to the standard one).
void setEcuDefinitionStore(vorncom::EcuInstallHandler* store);
vorncom::EcuInstallHandler& ecuDefinitionStore();

// The install question for the package at path, parented on the frame.
void promptEcuDefinitionInstall(const vorn::String& path, wxWindow* parent);

// The deferred prompt; it owns its path and may be copied.
template <class FrameT>
struct EcuDefinitionPrompt {
    vorn::GuardedPtr<FrameT> frame;
    vorn::String path;
    FrameT* parent;
    void operator()() const {
        if (!frame.get()) return;
        promptEcuDefinitionInstall(path, parent);
    }
};

// True when the path is a package, its prompt now queued for the GUI
// thread; false leaves the path to the other file kinds.
template <class FrameT>
bool HandleDropEcuDefinition(FrameT* frame, vorn::String path) {
    if (!isEcuDefinitionPackage(path)) return false;
    vorn::postDelegate(EcuDefinitionPrompt<FrameT>{vorn::GuardedPtr<FrameT>(frame), path, frame});
    return true;
}

}  // namespace qvcore
