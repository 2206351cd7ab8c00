// The model picker: its window, OK following the selection after the first
// change, and a double click that accepts, with the dialog shown modally.

#include "framework/gui/shell/ModelPickerDialog.h"

#include "framework/core/ModelSelection.h"
#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>

namespace vorn::gui::wx {
namespace {

using vorn::testing_support::runLoopFor;

// Builds one column titled Wizard with three root rows. Each row is a container item, and its text
// sits in a child added as column item. The caller owns the model while the grids below get a bare
// pointer, so it has to outlive the dialog.
std::unique_ptr<StandardItemModel> wizards() {
    auto model = std::make_unique<StandardItemModel>();
    model->columnTitles = {String("Wizard")};
    for (const char* name : {"Idle", "Fuel", "Boost"}) {
        StandardModelItemPtr row(new StandardModelItem(ItemSelectable | ItemEnabled));
        row->addColumnItem(StandardModelItemPtr(new StandardModelItem(String(name), ItemSelectable | ItemEnabled)));
        // The row count is read again on each pass, so the rows land at 0, 1 and 2 in list order.
        model->insert(model->rowCount(ModelIndex()), row);
    }
    return model;
}

// Runs once the dialog's modal loop is up, from a timer tick.
class WhenModal : public wxTimer {
public:
    // Starts a repeating timer, because the modal loop does not run yet when the object is made.
    // The first 20 ms tick may come too early and a later one then does the work.
    WhenModal(wxDialog* dialog, std::function<void()> step) : m_dialog(dialog), m_step(std::move(step)) { Start(20); }
    void Notify() override {
        // The weak reference reads null if the dialog is gone, and a dialog not yet modal leaves
        // the timer running for another try.
        if (!m_dialog || !m_dialog->IsModal()) return;
        // Stopped before the step runs, since the step may end the modal loop or run events of its
        // own, and a further tick would repeat it.
        Stop();
        m_step();
    }

private:
    wxWeakRef<wxDialog> m_dialog;
    std::function<void()> m_step;
};

TEST(ModelPickerDialog, WindowAndOkFollowingTheSelection) {
    wxTheApp->SetAppDisplayName("Calvix");
    auto model = wizards();
    wxWeakRef<ModelPickerDialog> dialog = new ModelPickerDialog(nullptr, "Select Wizard");
    EXPECT_EQ(dialog->GetTitle(), "Calvix");
    EXPECT_EQ(dialog->GetWindowStyleFlag() & (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    EXPECT_EQ(dialog->label()->GetLabel(), "Select Wizard");
    EXPECT_EQ(dialog->okButton()->GetLabel(), "&Ok");
    EXPECT_EQ(dialog->cancelButton()->GetLabel(), "&Cancel");
    dialog->grid()->setModel(model.get());

    EXPECT_TRUE(dialog->okButton()->IsEnabled()) << "nothing disables it before the first change";
    dialog->grid()->setSelection(ModelSelection(ModelIndex(1, 0)));
    EXPECT_TRUE(dialog->okButton()->IsEnabled());
    dialog->grid()->clearSelection();
    EXPECT_FALSE(dialog->okButton()->IsEnabled());
    dialog->grid()->setSelection(ModelSelection(ModelIndex(2, 0)));
    EXPECT_TRUE(dialog->okButton()->IsEnabled());
    ASSERT_TRUE(vorn::testing_support::destroyAndWait(dialog.get()));
    EXPECT_FALSE(dialog) << "a weak reference reads null once the dialog is gone";
}

TEST(ModelPickerDialog, ActivatingAnItemAcceptsTheModalDialog) {
    auto model = wizards();
    auto* dialog = new ModelPickerDialog(nullptr, "Select Wizard");
    dialog->grid()->setModel(model.get());
    dialog->SetSize(300, 300);
    dialog->grid()->setSelection(ModelSelection(ModelIndex(1, 0)));
    WhenModal doubleClick(dialog, [dialog] {
        // A double click on the selected row, as the grid's viewport gets it.
        wxMouseEvent event(wxEVT_LEFT_DCLICK);
        const ModelIndex row = ModelIndex(1, 0);
        wxPoint at(10, 10);
        // Probes downwards in steps of 2 pixels for the first point that hits row 1, so the test
        // does not depend on header or row height. Without a hit the point stays at (10, 10).
        for (int y = 0; y < dialog->grid()->viewport()->GetClientSize().y; y += 2) {
            if (dialog->grid()->indexAtClientPoint(10, y).row() == row.row()) {
                at = wxPoint(10, y);
                break;
            }
        }
        event.SetPosition(at);
        event.SetEventObject(dialog->grid()->viewport());
        // ProcessEvent handles the click at once, so the dialog is accepted from inside this timer
        // step.
        dialog->grid()->viewport()->GetEventHandler()->ProcessEvent(event);
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    ASSERT_EQ(dialog->grid()->selection().count(), 1);
    EXPECT_EQ(dialog->grid()->selection().front().row(), 1);
    dialog->Destroy();
    // Destroy defers the deletion of a top-level window. Running the loop here lets it happen
    // while the local model still exists.
    runLoopFor(std::chrono::milliseconds(10));
}

}  // namespace
}  // namespace vorn::gui::wx
