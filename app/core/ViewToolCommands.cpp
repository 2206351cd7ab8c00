// Rows of the command table that open the current view's tools: the three
// quick-key dialogs (M, O and S) and the fuel map's display units and
// injector commands, which only a map or table view takes.

#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/tables/MetaModelView.h"
#include "app/gui/tables/MetaModelViewTools.h"
#include "app/gui/tables/MetaQuickKeys.h"
#include "app/gui/workspace/AppView.h"
#include "framework/gui/shell/App.h"

#include <wx/textentry.h>

namespace gw = vorn::gui::wx;

namespace {

wxWindow* focusWindow() {
    auto* app = gw::App::instancePointer();
    return app ? app->focusWindow() : nullptr;
}

// The view the commands act on: the one holding the focus, else the one
// that had it last.
vorn::AppView* currentToolView() {
    vorn::AppView* view = vorn::AppView::viewOfWindow(focusWindow());
    return view ? view : vorn::AppView::focusedView();
}

// A command bound to an operation of the current map or table view. It is
// handled when that view is one and the operation ran (a view without a
// bound model, or a fuel command on another object, runs nothing);
// otherwise the toolkit event goes on.
struct DispatchMetaModelView {
    bool (*operation)(MetaModelView&);

    void operator()(bool, gw::ActionEventArgs& event) const {
        auto* view = dynamic_cast<MetaModelView*>(currentToolView());
        event.handled = view && operation(*view);
    }
};

// A quick-key dialog over the main frame for the current view, shown
// modally when it offers the view any key. While the focus is in a field the
// user types into, the command declines: a letter typed there is the
// field's.
template <class QuickKeys>
void showQuickKeys(AppMainFrame* frame, gw::ActionEventArgs& event) {
    event.handled = false;
    if (dynamic_cast<wxTextEntryBase*>(focusWindow())) return;
    vorn::AppView* view = currentToolView();
    if (!view || !view->viewWindow()) return;
    QuickKeys dialog(frame, view->viewWindow());
    if (dialog.keys().empty()) return;
    event.handled = true;
    dialog.ShowModal();
}

}  // namespace

void AppActions::setupViewToolRows(AppMainFrame* frame) {
    // Plain letters: the action handler offers them to the commands only
    // while the focus is not in a text field.
    setupAction(mathsQuickKeys, "actions/mathsQuickKeys", "&Maths Quick Keys\tM", "tools_maths_quick_keys_", nullptr,
                [frame](bool, gw::ActionEventArgs& event) { showQuickKeys<QuickKeysMaths>(frame, event); });
    setupAction(optionsQuickKeys, "actions/optionsQuickKeys", "&Options Quick Keys\tO", "tools_options_quick_keys_",
                nullptr, [frame](bool, gw::ActionEventArgs& event) { showQuickKeys<QuickKeysOptions>(frame, event); });
    setupAction(selectionQuickKeys, "actions/selectionQuickKeys", "&Selection Quick Keys\tS",
                "tools_selection_quick_keys_", nullptr,
                [frame](bool, gw::ActionEventArgs& event) { showQuickKeys<QuickKeysSelection>(frame, event); });

    setupAction(fuelViewRaw, "actions/context/fuel/viewRaw", "View default", nullptr, nullptr,
                DispatchMetaModelView{&runViewRaw});
    setupAction(fuelViewDutyCycle, "actions/context/fuel/viewDutyCycle", "View duty cycle", nullptr, nullptr,
                DispatchMetaModelView{&runViewDutyCycle});
    setupAction(fuelChangeInjectors, "actions/context/fuel/changeInjectors", "Change Injectors/Pressure", nullptr,
                nullptr, DispatchMetaModelView{&runChangeInjectors});
    // Their check marks are the views' to set.
    fuelViewRaw.setCheckable();
    fuelViewDutyCycle.setCheckable();
}
