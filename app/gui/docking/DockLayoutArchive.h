#pragma once
// How a docking tree goes into a layout and comes back. One component is one
// element named "component" holding its registered class name in "class"
// and then the class's own keys, which begin with the keys every component
// shares (DockComponent::serializeCommon). Reading creates each component by
// its class name; a component that cannot be read is reported through the
// archive's warnings and skipped, and the rest of the layout is still read.
//
// The view windows inside docked windows are written and read by the view
// layer, which sits above docking: it installs a window archiver here.

#include "framework/core/GuardedPtr.h"

#include <functional>
#include <vector>

class wxWindow;

namespace vorn {

class Archive;
class DockArea;
class DockComponent;

// The body of one component element (the archive is already inside it).
// False only when reading failed; the slot then keeps its previous value.
bool serializeComponent(Archive& ar, RefCountedGuardedPtr<DockComponent>& slot, DockArea* area,
                        DockComponent* parent);
// One optional child element "component" holding slot. Writing an empty
// slot writes nothing; reading without the element leaves the slot.
bool serializeComponentElement(Archive& ar, RefCountedGuardedPtr<DockComponent>& slot, DockArea* area,
                               DockComponent* parent);
// The "component" children of the current element, in list order. Empty
// entries and components of unregistered classes are not written, so a
// layout never holds a component without a class.
void serializeComponentList(Archive& ar, std::vector<RefCountedGuardedPtr<DockComponent>>& list,
                            DockArea* area, DockComponent* parent);

// Writes or reads one view window in the child element "window"; returns
// whether the element was there (reading) or written. Installed by the view
// layer; without one, docked windows write and read no views.
using DockWindowArchiver = std::function<bool(Archive& ar, wxWindow*& window)>;
void installDockWindowArchiver(DockWindowArchiver archiver);
bool hasDockWindowArchiver();
bool archiveDockWindow(Archive& ar, wxWindow*& window);

}  // namespace vorn
