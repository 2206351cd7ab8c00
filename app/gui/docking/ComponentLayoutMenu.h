#pragma once
// The commands that arrange the components of a placed dock area with sizers
// and splitters: the selected components (or the whole page) into a row or
// a column, two selected components into a splitter, and selected sizers
// dissolved again. The work page's menus and the layout hierarchy panel
// append them with the components the user selected. GUI thread only.

#include "app/gui/docking/DockComponent.h"
#include "framework/core/GuardedPtr.h"

#include <functional>
#include <list>
#include <memory>

namespace vorn {

namespace gui::wx {
class Action;
class MenuPopup;
}  // namespace gui::wx

class PlacedDockArea;

using DockComponentSelection = std::shared_ptr<std::list<RefCountedGuardedPtr<DockComponent>>>;

// The application's "layout hierarchy" command lives above docking; the
// application installs the look-up. Null (or no hook) leaves the entry and
// its separator out.
void setLayoutHierarchyActionHook(std::function<gui::wx::Action*()> hook);

// Appends the layout commands for the selection (null or empty: the whole
// page for the grouping, nothing for the others). Every item's callback
// keeps a shared copy of the selection and watches the area, so a command
// run after either died does nothing for what is gone.
void AppendComponentLayoutMenu(gui::wx::MenuPopup& menu, PlacedDockArea* area, DockComponentSelection selection);

// The commands themselves, which the items run.
// horizontal: a row (DockHBoxSizer), else a column (DockVBoxSizer). Returns
// the new sizer, or null when nothing was grouped.
DockComponent* groupComponentsInBoxSizer(PlacedDockArea* area, const DockComponentSelection& selection,
                                         bool horizontal);
// orientation 1: rows (first above second), 2: columns. The selection must
// hold exactly two live components; returns the new splitter or null.
DockComponent* splitComponents(PlacedDockArea* area, const DockComponentSelection& selection, int orientation);
// Empties the selected sizers into their parents and removes them.
void breakComponentLayout(PlacedDockArea* area, const DockComponentSelection& selection);

}  // namespace vorn
