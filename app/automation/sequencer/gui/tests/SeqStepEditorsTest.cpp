// Experiment.
#include "app/automation/sequencer/SeqFlowItems.h"
#include "app/automation/sequencer/SeqItem.h"
#include "app/automation/sequencer/SeqObjectItems.h"
#include "app/automation/sequencer/gui/SequencerTreeGrid.h"
#include "app/automation/sequencer/gui/SequencerView.h"
#include "app/editors/browser/MetaObjectSelector.h"
#include "app/editors/browser/VynObjectSelectDialog.h"
#include "app/editors/tables/ObjectSelectorControl.h"
#include "app/editors/testsupport/tables/ItemGridWorld.h"
#include "app/scripting/base/JScriptContext.h"
#include "app/scripting/testsupport/ScriptTestSupport.h"
#include "app/views/instruments/ViewPropertyEditors.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/gui/shell/TabBar.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace vorn {
namespace {

namespace gw = gui::wx;
using Driver = testing_support::ModalDriver<VynObjectSelectDialog>;
using testing_support::runLoopUntil;

// The simulator clicks wherever the pointer stands, so each click in the test depends on an
// earlier move made through this helper.
void moveTo(const wxPoint& p) { wxUIActionSimulator().MouseMove(p); }
// Screen coordinates, as the simulator expects: a window at x 100 that is 80 wide gives x 140.
wxPoint centreOf(wxWindow* w) {
    const wxRect r = w->GetScreenRect();
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
}
// Finds a point inside a grid cell, in screen coordinates. The cell's rectangle belongs to the
// viewport when the grid has one and to the grid itself otherwise, so that same window must do the
// conversion. The point lies at most 40 pixels from the cell's left edge: a cell 300 wide is hit
// at 40, one 60 wide at 30.
wxPoint rowOnScreen(gw::AbstractGrid* grid, int row, int column = 0) {
    const wxRect cell = grid->clientCellRect(row, column);
    wxWindow* input = grid->viewport() ? static_cast<wxWindow*>(grid->viewport()) : grid;
    return input->ClientToScreen(wxPoint(cell.x + std::min(cell.width / 2, 40), cell.y + cell.height / 2));
}

// Picks an object for a step with simulated mouse input, from the property grid's cell through the
// modal dialog to its OK button. The state at each stage goes to stderr. The assertions cover the
// editor opening and the dialog running to its end, while the object that was picked is only
// printed.
TEST(SeqStepEditors, Experiment) {
    // Both installs come before the view is built, so the editor makers are registered by the time
    // the grid opens one.
    installViewPropertyEditors();
    installObjectSelector<MetaObjectSelector>();
    tables_test::ItemGridWorld w;
    testing_support::TestFrame frame("sequencer", wxSize(760, 520));
    script_tests::mainIsolate();
    jscript::setContextMaker(jscript::applicationContextMaker());
    auto* view = new SequencerView(frame.frame);
    view->env().setSession(w.session.get(), w.session.get());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame.frame->SetSizer(sizer);
    frame.frame->Layout();
    // Screen positions mean something only once the grid is really shown, so the loop runs until
    // it is.
    ASSERT_TRUE(runLoopUntil([&] { return view->grid()->IsShownOnScreen(); }));
    auto* set = new SeqItemSetObjectValue(&view->stepModel());
    set->setName(String("Set"));
    // Keeps the step alive for the whole test, since the raw pointer is still read in the last
    // line.
    SeqItemPtr held(set);
    ASSERT_TRUE(view->placeStep(held, SequencerView::Placement::End, ModelIndex()));
    gw::PropertyGrid* grid = view->propertyGrid()->grid();
    ASSERT_TRUE(runLoopUntil([&] { return grid->rowCount() > 0; }));
    // The row is looked up by property name, so the test doesn't depend on the order of the rows.
    // It stays -1 when no row matches, which the assertion below turns into a failure.
    int row = -1;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->propertyOfRow(r) && grid->propertyOfRow(r)->name() == "meta_object") row = r;
    ASSERT_GE(row, 0);
    {
        const wxPoint p = rowOnScreen(grid, row, 1);
        const wxRect g = grid->GetScreenRect();
        fprintf(stderr, "row %d rows %d point %d,%d grid %d,%d %dx%d shown %d\n", row, grid->rowCount(), p.x, p.y, g.x, g.y, g.width, g.height, grid->IsShownOnScreen());
        moveTo(p);
        // Printed beside the viewport and grid pointers, this tells which window the press is
        // going to reach.
        wxWindow* at = wxFindWindowAtPoint(p);
        fprintf(stderr, "at %p %s viewport %p grid %p focusname %s\n", (void*)at, at ? (const char*)wxString(at->GetClassInfo()->GetClassName()).utf8_str() : "-", (void*)grid->viewport(), (void*)grid, wxWindow::FindFocus() ? (const char*)wxString(wxWindow::FindFocus()->GetClassInfo()->GetClassName()).utf8_str() : "");
        // The loop must run between the simulated events so that each is handled before the next.
        // Press and release are sent apart to show which of them opens the editor.
        testing_support::runLoopFor(std::chrono::milliseconds(200));
        wxUIActionSimulator().MouseDown();
        testing_support::runLoopFor(std::chrono::milliseconds(300));
        fprintf(stderr, "after down editor %p focus %p\n", (void*)grid->editor(), (void*)wxWindow::FindFocus());
        wxUIActionSimulator().MouseUp();
        testing_support::runLoopFor(std::chrono::milliseconds(500));
        fprintf(stderr, "editor %p focus %p\n", (void*)grid->editor(), (void*)wxWindow::FindFocus());
        fprintf(stderr, "models %zu hasMaker %d\n", set->objectModels().size(), (int)hasObjectSelectorMaker());
        // A second click at the same point shows whether the editor needs one more than the first.
        wxUIActionSimulator().MouseClick();
        testing_support::runLoopFor(std::chrono::milliseconds(500));
        fprintf(stderr, "second click editor %p\n", (void*)grid->editor());
    }
    ASSERT_TRUE(runLoopUntil([&] { return grid->editor() != nullptr; })) << "editor opens";
    // The cast fails for any other kind of editor, and the assertion then stops the test before
    // selector is used.
    auto* selector = dynamic_cast<AbstractMetaObjectSelector*>(grid->editor());
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return selector->button()->IsShownOnScreen(); }));
    // Prints focus, selection and button state while the dialog is open. A missing focus window
    // prints as "-", and a missing current view as -1.
    auto state = [&](const char* when, VynObjectSelectDialog* d) {
        wxWindow* f = wxWindow::FindFocus();
        fprintf(stderr, "%s: editor %p selShown %d tab %d sel %p focus %s enabledOk %d gridShown %d\n", when,
                (void*)grid->editor(), selector->IsShown(), d->currentTab(), (void*)d->selectedObject(),
                f ? (const char*)wxString(f->GetClassInfo()->GetClassName()).utf8_str() : "-", d->okButton()->IsEnabled(),
                d->currentView() ? d->currentView()->grid()->IsShownOnScreen() : -1);
        // A window that has captured the mouse receives clicks made elsewhere, so it can explain a
        // click that seems to go astray.
        wxWindow* c = wxWindow::GetCapture();
        fprintf(stderr, "   capture %p %s dialogEnabled %d shown %d active %d\n", (void*)c, c ? (const char*)wxString(c->GetClassInfo()->GetClassName()).utf8_str() : "-", d->IsEnabled(), d->IsShown(), d->IsActive());
    };
    // Separates a dialog that has finished from one that hasn't opened yet, which the driver not
    // running can't do alone.
    bool saw = false;
    // The driver is armed before the button is clicked because the dialog runs its own modal loop.
    // Moves and clicks are separate steps, so a move can be taken in before the click that relies
    // on it.
    Driver driver({[&](VynObjectSelectDialog* d) {
                       saw = true;
                       state("open", d);
                       moveTo(centreOf(d->searchBox()));
                   },
                   [&](VynObjectSelectDialog* d) { wxUIActionSimulator().MouseClick(); },
                   [&](VynObjectSelectDialog* d) {
                       state("after search click", d);
                       gw::TabBar* bar = d->tabs()->tabBar();
                       // The tab's rectangle is relative to the bar, so the bar converts its
                       // centre to the screen.
                       const wxRect r = bar->tabRect(*bar->allItems()[1]);
                       moveTo(bar->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2)));
                   },
                   [](VynObjectSelectDialog*) { wxUIActionSimulator().MouseClick(); },
                   [&](VynObjectSelectDialog* d) {
                       state("after tab click", d);
                       // Index 1 again, matching the tab clicked in the step before.
                       moveTo(rowOnScreen(d->views()[1]->grid(), 1));
                   },
                   [](VynObjectSelectDialog*) { wxUIActionSimulator().MouseClick(); },
                   [&](VynObjectSelectDialog* d) {
                       state("after row click", d);
                       moveTo(centreOf(d->okButton()));
                   },
                   [](VynObjectSelectDialog*) { wxUIActionSimulator().MouseClick(); },
                   [&](VynObjectSelectDialog* d) { state("after ok", d); }});
    moveTo(centreOf(selector->button()));
    wxUIActionSimulator().MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return saw && !Driver::running(); }, std::chrono::seconds(30)));
    fprintf(stderr, "object %p idle %p boost %p\n", (void*)set->object(), (void*)w.idle, (void*)w.boost);
}

}  // namespace
}  // namespace vorn
