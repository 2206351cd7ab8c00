#pragma once
// The context menu of on-screen knobs that drive an ECU object: one command
// that links the object to a hardware controller. The controller manager
// offers the link dialog through a narrow seam, which it installs once it
// exists (and tests replace).

class wxWindow;

namespace vorncom {
class MetaObject;
}

class IControllerLinks {
public:
    virtual ~IControllerLinks() = default;
    // Opens the controller link dialog for the object, over parent.
    virtual void showLinkDialog(vorncom::MetaObject* object, wxWindow* parent) = 0;
};

// The process-wide seam; null until one is installed. Not owned.
IControllerLinks* controllerLinks();
void setControllerLinks(IControllerLinks* links);

inline constexpr int kLinkToControllerCommand = 6000;

// Handles the knob window's context-menu events (any id) for the object:
// without a calibration on the object's definition nothing is shown.
void bindKnobContextMenu(wxWindow* knob, vorncom::MetaObject* object);
