// Wizard list views on a real work page over a catalogue of three wizards:
// duplicates skipped in order, a missing wizard's id kept until the next
// add or remove, the current row and its "change", Enter running the
// selected wizard (and an Enter pressed elsewhere running nothing), the
// locked layout's menu and selection, and one selection dialog at a time.
#include "app/gui/controls/WizardListView.h"
#include "app/gui/controls/tests/PageViewWorld.h"

#include "app/base/core/ClassRegistries.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/instruments/ViewCatalogues.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;

struct ThreeWizards : UserWizardCatalogue {
    StandardItemModel tree;
    std::vector<std::string> ran;
    // Beta's icon: a solid red square.
    gui::wx::Icon betaIcon;
    Model* model() override { return &tree; }
    std::vector<std::string> topLevelIds() const override { return {"w1", "w2", "w3"}; }
    // An id matches when it is "w" plus a one-based number: "w2" matches at i = 1 and gives Beta.
    // For an unknown id such as "gone" it returns false and leaves out untouched, which is how the
    // tests get a missing wizard.
    bool findWizard(const std::string& id, CatalogueEntry& out) const override {
        const wchar_t* names[] = {L"Alpha", L"Beta", L"Gamma"};
        for (int i = 0; i < 3; ++i)
            if (id == "w" + std::to_string(i + 1)) {
                out.label = String(names[i]);
                if (i == 1) out.icon = betaIcon;
                return true;
            }
        return false;
    }
    ModelIndex indexOf(const std::string&) const override { return ModelIndex(); }
    std::string idAt(const ModelIndex&) const override { return std::string(); }
    // Accepts whatever id it is given and reports success, so ran shows exactly what the view
    // asked for.
    bool runWizard(const std::string& id) override {
        ran.push_back(id);
        return true;
    }
};

// The catalogue is registered through a plain pointer, so the destructor must clear it. Its body
// runs before the catalogue member is destroyed, and the base part goes last, with no catalogue
// registered.
struct WizardWorld : PageViewWorld {
    ThreeWizards catalogue;
    WizardWorld() { setUserWizardCatalogue(&catalogue); }
    ~WizardWorld() { setUserWizardCatalogue(nullptr); }

    // Made by the page's creator, as "Add Wizard List View" does.
    WizardListView* add() {
        // Filled in by the creator. The cast at the end gives null for another class of view, so
        // the callers' null check covers both a failed creation and a wrong kind.
        AppView* made = nullptr;
        DockedViewPtr docked = createViewOfKind("createWizardListView", session.get(), page, &made);
        if (!docked) return nullptr;
        page->addWindow(docked.get());
        return dynamic_cast<WizardListView*>(made);
    }
};

// Reads the rows of the model, not the stored ids. An id without a wizard therefore appears in
// items() but has no name here.
std::vector<std::string> names(WizardListView* view) {
    std::vector<std::string> out;
    for (const WizardListItem& item : view->model().items) out.emplace_back(item.name.utf8_str());
    return out;
}

using Ids = std::vector<std::string>;

TEST(WizardListView, AddingSkipsWizardsAlreadyListedAndKeepsTheOrder) {
    WizardWorld w;
    WizardListView* view = w.add();
    ASSERT_NE(view, nullptr) << "registered under its class name";
    view->setItems({"w2"});
    // w2 is skipped because it is listed already, and the second w1 because the first was just
    // added. That leaves w1 and w3 to go behind w2.
    view->addWizards({"w1", "w2", "w3", "w1"});
    EXPECT_EQ(view->items(), (Ids{"w2", "w1", "w3"}));
    EXPECT_EQ(names(view), (Ids{"Beta", "Alpha", "Gamma"}));
}

// The red pixels the list's cells show on the screen.
int redPixels(WizardListView* view) {
    wxWindow* cells = view->grid()->viewport();
    // Refresh merely marks the cells as dirty; Update paints them at once, so the capture below
    // does not read an older picture.
    cells->Refresh();
    cells->Update();
    testing_support::ScreenPixels shown(cells);
    // A failed capture gives -1, not 0, so it cannot pass for a list without red pixels.
    if (!shown.ok()) return -1;
    int red = 0;
    const wxSize size = cells->GetSize();
    // Red must be above 200 with green and blue below 40. A slightly blended (255, 0, 0) still
    // counts, while a white background fails on green and blue.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (const wxColour c = shown.at(x, y); c.IsOk() && c.Red() > 200 && c.Green() < 40 && c.Blue() < 40) ++red;
    return red;
}

TEST(WizardListView, EachRowShowsItsWizardsIconBeforeItsName) {
    WizardWorld w;
    wxImage square(16, 16);
    square.SetRGB(wxRect(0, 0, 16, 16), 255, 0, 0);
    w.catalogue.betaIcon = gui::wx::Icon(wxBitmap(square));
    WizardListView* view = w.add();
    ASSERT_NE(view, nullptr);
    // The pixels are read from the screen, so the frame has to be visible before anything is
    // counted.
    w.frame.frame->Show();
    view->setItems({"w1", "w3"});
    ASSERT_TRUE(runLoopUntil([&] { return view->grid()->viewport()->IsShownOnScreen(); }));
    // The count without Beta must be 0, or red from some other part of the list could satisfy the
    // check below.
    EXPECT_EQ(redPixels(view), 0) << "Alpha and Gamma have no icon";
    view->setItems({"w1", "w2", "w3"});
    // The icon has 16 x 16 = 256 red pixels; asking for 100 leaves room for scaling and blended
    // edges. The count is repeated in the loop because the new row may take a few turns to appear.
    ASSERT_TRUE(runLoopUntil([&] { return redPixels(view) >= 100; })) << redPixels(view);
}

TEST(WizardListView, AMissingWizardKeepsItsIdUntilTheNextAddOrRemoveAndTheLayoutKeepsTheList) {
    WizardWorld w;
    WizardListView* view = w.add();
    ASSERT_NE(view, nullptr);
    view->setItems({"w1", "gone", "w3"});
    ArchiveXmlDoc out(Archive::Save);
    {
        // This object is destroyed at the end of the block, before toString reads the document.
        ArchiveElement root(out, L"view");
        view->serialize(out);
    }
    String xml;
    out.toString(xml);
    // A length of 3 shows that the missing id is written out with the two known ones.
    EXPECT_NE(xml.Find(L"length=\"3\""), wxNOT_FOUND) << xml.utf8_str();

    WizardListView* loaded = w.add();
    ASSERT_NE(loaded, nullptr);
    ArchiveXmlDoc in(Archive::Load);
    in.fromUtf8(std::string(xml.utf8_str()));
    ASSERT_TRUE(in.openChild(L"view"));
    loaded->serialize(in);
    EXPECT_EQ(loaded->items(), (Ids{"w1", "gone", "w3"}));
    EXPECT_EQ(names(loaded), (Ids{"Alpha", "Gamma"})) << "no row for a wizard that does not exist";
    loaded->addWizards({"gone"});
    EXPECT_EQ(loaded->items(), (Ids{"w1", "w3"})) << "present, so not added; dropped by the add";

    // Saving did not alter this view, so it still holds w1, gone and w3. Row 0 is Alpha, so
    // removing it would leave gone and w3 if the missing id were kept.
    view->grid()->setSelection(ModelSelection(view->grid()->index(0, 0)));
    view->removeSelected();
    EXPECT_EQ(view->items(), (Ids{"w3"})) << "the remove drops it too";
}

TEST(WizardListView, TheIndexItsChangeAndEnterRunningTheSelectedWizard) {
    WizardWorld w;
    WizardListView* view = w.add();
    ASSERT_NE(view, nullptr);
    view->setItems({"w1", "w2", "w3"});
    EXPECT_EQ(view->currentRow(), -1);
    view->runSelected();
    EXPECT_TRUE(w.catalogue.ran.empty()) << "nothing selected, nothing run";

    script_tests::ScriptTestContext scripts;
    scripts.run("var changes = []; function record(row) { changes.push(row); }");
    view->setScriptId("wizards");
    scripts.context->addEventListener(view, scripts.object(), "change", scripts.run("record"));
    view->setCurrentRow(1);
    // Setting the same row again must not raise a second event; if it did, the joined text would
    // be "1,1".
    view->setCurrentRow(1);
    EXPECT_EQ(view->currentRow(), 1);
    EXPECT_EQ(scripts.text("changes.join()"), "1") << "once, for another row only";
    // The view belongs to the world, which outlives the script context declared after it, so the
    // listener is taken off while both exist.
    scripts.context->removeAllEventListeners(view);

    // Enter pressed and released in the list runs the selected wizard.
    ASSERT_TRUE(runLoopUntil([&] { return view->grid()->IsShownOnScreen(); }));
    wxWindow* cells = view->grid()->viewport();
    cells->SetFocus();
    // The simulator sends real key input to whichever window has the focus, so the key must wait
    // until the cells have it.
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == cells; }));
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return !w.catalogue.ran.empty(); }));
    EXPECT_EQ(w.catalogue.ran, (Ids{"w2"}));

    // A release whose press went elsewhere runs nothing.
    wxKeyEvent up(wxEVT_KEY_UP);
    up.m_keyCode = WXK_RETURN;
    up.SetEventObject(cells);
    cells->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(w.catalogue.ran.size(), 1u);
}

// FindItem ignores mnemonic marks and accelerator text, so the plain label is enough.
bool hasItem(wxMenu& menu, const char* label) { return menu.FindItem(wxString(label)) != wxNOT_FOUND; }

TEST(WizardListView, ALockedLayoutOffersOnlyTheCommonEntriesAndSelectsOneRow) {
    WizardWorld w;
    WizardListView* view = w.add();
    ASSERT_NE(view, nullptr);
    {
        // The entries are added when a menu is filled, so each lock state gets a popup of its own.
        gui::wx::MenuPopup menu;
        view->addContextMenuItems(menu, MenuStyleOwn, nullptr);
        for (const char* label : {"Add...", "Remove Selected", "Run Selected"}) EXPECT_TRUE(hasItem(menu, label)) << label;
    }
    EXPECT_EQ(view->grid()->selectionMode(), 4);
    w.page->setLayoutLocked(true);
    view->updateSelectionMode();
    EXPECT_EQ(view->grid()->selectionMode(), 1);
    gui::wx::MenuPopup menu;
    view->addContextMenuItems(menu, MenuStyleOwn, nullptr);
    for (const char* label : {"Add...", "Remove Selected", "Run Selected"}) EXPECT_FALSE(hasItem(menu, label)) << label;
    w.page->setLayoutLocked(false);
}

TEST(WizardListView, ASecondAddShowsTheOpenDialogAndItsChoiceIsAdded) {
    WizardWorld w;
    WizardListView* view = w.add();
    ASSERT_NE(view, nullptr);
    view->add();
    WizardSelectorDialog* dialog = view->selectorDialog();
    ASSERT_NE(dialog, nullptr);
    // The first call returned with its dialog still open, so this one meets a dialog that is
    // already there.
    view->add();
    EXPECT_EQ(view->selectorDialog(), dialog) << "no second dialog";
    // Dialogs waiting for deletion are left out, since wxWidgets may keep a closed window in this
    // list for a while.
    int open = 0;
    for (wxWindow* top : wxTopLevelWindows)
        if (dynamic_cast<WizardSelectorDialog*>(top) && !top->IsBeingDeleted()) ++open;
    EXPECT_EQ(open, 1);

    EXPECT_EQ(names(view), Ids{});
    ASSERT_EQ(dialog->model().count(), 3) << "every wizard of the catalogue, in its order";
    // Row 2 is chosen before row 0, so the expected w3, w1 differs from the row order and shows
    // which order is used.
    ModelSelection chosen(dialog->grid()->index(2, 0));
    chosen.add(dialog->grid()->index(0, 0));
    dialog->grid()->setSelection(chosen);
    // Accepting may end the dialog's life. The guard is taken beforehand and tested first in the
    // wait below, so IsShown is not called on a deleted dialog.
    GuardedPtr<GuardedObject> alive(dialog);
    dialog->accept();
    EXPECT_EQ(view->items(), (Ids{"w3", "w1"})) << "in selection order";
    ASSERT_TRUE(runLoopUntil([&] { return !alive || !dialog->IsShown(); }));
}

}  // namespace
}  // namespace vorn
