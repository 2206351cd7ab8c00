// The aspect selector's editing dialogs on real windows over the item grids'
// world: the modal prompts, previews and boxes are answered by clicking
// their buttons; what the dialogs change is read back from the view (its
// drop-down and matches) and from the view's layout after a round trip.

#include "app/gui/instruments/AspectSelectorDialogs.h"

#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/instruments/AspectSelectorView.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/grids/GridCellRenderer.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <string>
#include <vector>

using vorn::AspectRequirement;
using vorn::AspectSelectorItem;
using vorn::AspectSelectorItemDialog;
using vorn::AspectSelectorView;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::Var;

namespace {

namespace gw = vorn::gui::wx;
using Boxes = vorn::testing_support::ModalDriver<gw::CustomDialog>;
const int kOption = vorncom::kObjOption;

// Drives the real mouse pointer, so the window must be on the screen and uncovered when this is
// called. An ASSERT that fails here returns from this function alone: the test is marked failed,
// yet its own next line still runs.
void click(wxWindow* window) {
    const wxPoint centre = window->GetScreenRect().GetPosition() + window->GetClientSize() / 2;
    wxUIActionSimulator mouse;
    mouse.MouseMove(centre);
    // The move reaches the system asynchronously, and the button press lands wherever the pointer
    // is. Waiting until the pointer reports the centre keeps the click from going to the window it
    // was over before.
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == centre; }));
    mouse.MouseClick();
}

// A label's text with its wrapping undone: every run of white space one
// space.
String unwrapped(const wxString& text) {
    wxString out;
    // A blank is just remembered here and written out ahead of the next visible character, and not
    // at all while the result is empty. So blanks at both ends vanish: "\n Duplicate \n Name "
    // gives "Duplicate Name".
    bool space = false;
    for (wxUniChar c : text) {
        if (c == ' ' || c == '\n' || c == '\t') {
            space = true;
            continue;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    return String(out);
}

// What one box or prompt showed: its title, heading and body as read.
struct Shown {
    String title;
    String heading;
    String body;
    const void* box = nullptr;
};

// Steps that read the box in front, type text into its edit when it has one
// (a prompt), and click the button of that id.
std::vector<Boxes::Step> answer(std::vector<Shown>& shown, const wchar_t* text, int id = wxID_OK) {
    // The step holds a reference to the caller's vector, so that vector has to be declared before
    // the driver that runs the steps and live longer. The text is held as a pointer, which suits
    // the string literals and case tables passed in.
    std::vector<Boxes::Step> steps{[&shown, text](gw::CustomDialog* box) {
        // The box answered last may not have closed yet: wait for the next.
        if (!shown.empty() && shown.back().box == box) {
            // Without this, a second answer() chained after the first could read the same box
            // twice and then use up its click on it, leaving the real second box unanswered.
            Boxes::stayOnThisStep();
            return;
        }
        // The record is made before anything is typed or clicked, so the size of the vector counts
        // the boxes that came up. Tests use it as their number of prompts and messages. A box
        // without a heading or body label records an empty string.
        shown.push_back({String(box->GetTitle()),
                         box->headingLabel() ? unwrapped(box->headingLabel()->GetLabel()) : String(),
                         box->bodyLabel() ? unwrapped(box->bodyLabel()->GetLabel()) : String(), box});
        if (!text) return;
        for (wxWindow* child : box->GetChildren())
            if (auto* edit = dynamic_cast<gw::TextEdit*>(child)) edit->SetValue(wxString(text));
    }};
    for (auto& s : Boxes::clickId(id)) steps.push_back(s);
    return steps;
}

// Joins scripts end to end, in the order given, so one driver can work through several dialogs in
// turn or run a test's own steps before a closing click.
template <class Step>
std::vector<Step> concat(std::vector<std::vector<Step>> lists) {
    std::vector<Step> all;
    for (auto& list : lists)
        for (auto& s : list) all.push_back(s);
    return all;
}

// Member order matters: the session takes the address of the ecu inside the world, and members are
// destroyed in reverse, so the frame goes first, then the session, then the world. The theme
// stands first so that it is in force before any window is created.
struct DialogWorld {
    // Under the dark theme the boxes are the framework's own dialogs, which
    // the drivers can read and click.
    vorn::testing_support::ColourThemeMode theme{gw::App::DarkColourTheme};
    tables_test::ItemGridWorld world;
    Session session{&world.ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame frame{"aspect dialogs", wxSize(320, 120)};
    AspectSelectorView* view = nullptr;

    DialogWorld() {
        appSettings();
        view = new AspectSelectorView(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 0, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        view->setSession(&session);
    }
    // Takes down the view, its dialogs and the views made by roundTrip() while the session and the
    // ecu they work on still exist.
    ~DialogWorld() { frame.frame->DestroyChildren(); }

    void set(vorncom::Option* option, double v) {
        ASSERT_TRUE(option->setReal(Var(v), vorncom::SiteIndex::empty(), 2, &world.ecu));
    }
    double value(vorncom::Option* option) {
        Var v;
        option->getReal(v, vorncom::SiteIndex::empty(), nullptr, &world.ecu);
        return v.toDouble();
    }
    // The value the item's aspect holds for the option; NaN without one.
    static double held(const AspectSelectorItem& item, vorncom::Option* option) {
        // The first entry of that kind and name with at least one value decides. An entry that was
        // added but not yet given values is passed over, which is how an item can list an object
        // and still count as not holding it.
        for (const auto& entry : item.aspect->entries())
            if (entry.kind == kOption && entry.name == option->name() && entry.item && !entry.item->values.empty())
                return entry.item->values.front().toDouble();
        // NaN equals no number, itself included, so a comparison with an expected value fails when
        // the item has none. A plain 0 would pass unnoticed wherever 0 is expected.
        return std::nan("");
    }
    AspectSelectorItem itemOf(const wchar_t* name, double idle) {
        // The aspect reads its values from the calibration, so the wanted one is written there,
        // read and then put back. With idle at 0, itemOf(L"Warm", 1) writes 1, stores 1 in the
        // item and writes 0 again. A view that already has the session sees both writes.
        const double old = value(world.idle);
        set(world.idle, idle);
        AspectSelectorItem item{String(name), std::string(), std::make_shared<vorncom::CalibrationAspect>()};
        item.aspect->add(kOption, world.idle->name());
        std::vector<String> warnings;
        item.aspect->readValues(world.definition.get(), &world.ecu, warnings);
        set(world.idle, old);
        return item;
    }
    // The dialog is not modal, so the call returns at once; the wait is there because click()
    // needs the buttons' screen positions. A dialog that does not appear is reported and still
    // returned.
    AspectSelectorItemDialog* openItems() {
        AspectSelectorItemDialog* dialog = view->showItemsDialog();
        EXPECT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); }));
        return dialog;
    }
    // The view's layout read into a fresh view on the same session.
    AspectSelectorView* roundTrip() {
        vorn::ArchiveXml writer(vorn::Archive::Save);
        {
            vorn::ArchiveElement root(writer, L"view");
            view->serialize(writer);
        }
        String text;
        writer.toString(text, false);
        auto* back = new AspectSelectorView(frame.frame);
        vorn::ArchiveXml reader(vorn::Archive::Load);
        reader.fromString(text);
        {
            vorn::ArchiveElement root(reader, L"view");
            back->serialize(reader);
        }
        back->setSession(&session);
        return back;
    }
};

bool contains(const String& text, const wchar_t* part) { return text.Find(wxString(part)) != wxNOT_FOUND; }

}  // namespace

TEST(AspectSelectorItemDialog, EditItemsIsOneDialogPerViewAndGoesWithItsView) {
    DialogWorld w;
    AspectSelectorItemDialog* first = w.openItems();
    EXPECT_EQ(first->GetTitle(), "Aspect Selector Items");
    EXPECT_EQ(first->GetParent(), w.view);
    first->Hide();
    EXPECT_EQ(w.view->showItemsDialog(), first) << "the view's dialog is shown again";
    EXPECT_TRUE(first->IsShown());
    // Every button says what it does; validate has the help resource's tip.
    for (gw::Button* button : {first->editor().addButton(), first->editor().extraButton1(),
                               first->editor().removeButton(), first->editor().upButton(),
                               first->editor().downButton(), first->editor().extraButton2(),
                               first->requirementsButton(), first->validateButton(), first->okButton()}) {
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->GetToolTipText().empty());
    }
    EXPECT_EQ(first->validateButton()->GetToolTipText(),
              "Validate the selected aspects against the requirements (if any).");
    wxWeakRef<wxWindow> alive(first);
    // w.view must not be used after this; the world's destructor is unaffected, as it goes through
    // the frame. The weak reference turns null when the dialog is deleted, so the wait can watch
    // for that without touching freed memory.
    w.view->Destroy();
    ASSERT_TRUE(runLoopUntil([&] { return !alive; })) << "the dialog goes with its view";
}

TEST(AspectSelectorItemDialog, AddTakesTheCalibrationValuesUnderTheGivenNameIntoTheViewAndItsLayout) {
    DialogWorld w;
    w.view->setRequirements({AspectRequirement::make(kOption, w.world.idle->name())});
    w.set(w.world.idle, 3);
    AspectSelectorItemDialog* dialog = w.openItems();
    std::vector<Shown> shown;
    // Both drivers have to stand before the click: the name prompt and the preview are modal, so
    // without a driver waiting for each of them the add would block in its own event loop. The
    // prompt gets the name, the preview is accepted as it is.
    Boxes prompt(answer(shown, L"Warm"));
    vorn::testing_support::ModalDriver<vorn::AspectCodeEditorDialog> preview(
        vorn::testing_support::ModalDriver<vorn::AspectCodeEditorDialog>::clickId(wxID_OK));
    click(dialog->editor().addButton());
    ASSERT_TRUE(runLoopUntil([&] { return w.view->items().size() == 1; }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(contains(shown[0].title, L"Enter Name")) << shown[0].title;
    EXPECT_EQ(w.view->items()[0].name, String(L"Warm"));
    EXPECT_EQ(DialogWorld::held(w.view->items()[0], w.world.idle), 3.0);
    // The new item is what the calibration holds: the drop-down shows it.
    EXPECT_EQ(w.view->shownRow(), 0);
    EXPECT_EQ(w.view->shownText(), String(L"Warm"));
    EXPECT_EQ(dialog->grid()->model()->rowCount(vorn::rootIndex()), 1) << "the grid shows the view's own list";

    AspectSelectorView* back = w.roundTrip();
    ASSERT_EQ(back->items().size(), 1u);
    EXPECT_EQ(back->items()[0].name, String(L"Warm"));
    EXPECT_EQ(DialogWorld::held(back->items()[0], w.world.idle), 3.0);
    EXPECT_EQ(back->shownRow(), 0);
}

TEST(AspectSelectorItemDialog, AddWithoutRequirementsOrWithOneTheDefinitionLacksOnlySaysWhy) {
    struct Case {
        const char* name;
        std::vector<AspectRequirement> requirements;
        const wchar_t* message;
    };
    // In the second case the message names 'Ghost' and not 'Idle Control', so the first
    // requirement was resolved and the refusal comes from the second. One requirement that can't
    // be resolved is enough to stop the add.
    const Case cases[] = {
        {"none", {}, L"No requirements have been defined - so an aspect can't be created from the current calibration values."},
        {"unknown",
         {AspectRequirement::make(kOption, String(L"Idle Control")),
          AspectRequirement::make(kOption, String(L"Ghost"), false, {String(L"Spectre")})},
         L"Failed to resolve requirement item 'Ghost'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogWorld w;
        w.view->setRequirements(c.requirements);
        AspectSelectorItemDialog* dialog = w.openItems();
        std::vector<Shown> shown;
        {
            Boxes box(answer(shown, nullptr));
            dialog->addFromCalibration();
        }
        ASSERT_EQ(shown.size(), 1u) << "one box and no name prompt";
        EXPECT_EQ(shown[0].body, String(c.message));
        EXPECT_TRUE(w.view->items().empty());
    }
}

TEST(AspectSelectorItemDialog, RenameRefusesAnotherItemsNameAndTheNewNameReachesTheDropDown) {
    DialogWorld w;
    w.view->setRequirements({AspectRequirement::make(kOption, w.world.idle->name())});
    w.set(w.world.idle, 0);
    w.view->setItems({w.itemOf(L"Warm", 1), w.itemOf(L"Cold", 0)});
    ASSERT_EQ(w.view->shownText(), String(L"Cold"));
    AspectSelectorItemDialog* dialog = w.openItems();
    dialog->grid()->setSelection(vorn::ModelSelection(vorn::ModelIndex(1, 0)));
    ASSERT_TRUE(runLoopUntil([&] { return dialog->editor().extraButton2()->IsEnabled(); }))
        << "rename works on one selected row";

    struct Case {
        const wchar_t* typed;
        std::size_t boxes;
        const wchar_t* name;
    };
    // The cases share one dialog and run in this order on row 1. Warm is taken by row 0, so the
    // prompt is followed by a refusal and the name stays Cold. Cold is the item's own name and
    // passes with one box. Frozen is free and sticks, which the checks after the loop rely on.
    for (const Case& c : {Case{L"Warm", 2, L"Cold"}, Case{L"Cold", 1, L"Cold"}, Case{L"Frozen", 1, L"Frozen"}}) {
        SCOPED_TRACE(vorn::toStdString(String(c.typed)));
        dialog->grid()->setSelection(vorn::ModelSelection(vorn::ModelIndex(1, 0)));
        ASSERT_TRUE(runLoopUntil([&] { return dialog->editor().extraButton2()->IsEnabled(); }));
        std::vector<Shown> shown;
        {
            // Answers for two boxes are ready in every case. Where just the prompt appears, the
            // second script stays unused and goes with the driver at the end of the block.
            Boxes boxes(concat<Boxes::Step>({answer(shown, c.typed), answer(shown, nullptr)}));
            click(dialog->editor().extraButton2());
            // The count alone is reached while the last box is still open; the name is settled
            // once no box is running any more.
            ASSERT_TRUE(runLoopUntil([&] { return shown.size() >= c.boxes && !Boxes::running(); }));
        }
        ASSERT_EQ(shown.size(), c.boxes);
        if (c.boxes == 2) {
            EXPECT_EQ(shown[1].body, String(L"Duplicate Name"));
        }
        EXPECT_EQ(w.view->items()[1].name, String(c.name));
        EXPECT_EQ(w.view->items()[0].name, String(L"Warm"));
    }
    // The renamed item still matches the calibration.
    EXPECT_EQ(w.view->shownRow(), 1);
    EXPECT_EQ(w.view->shownText(), String(L"Frozen"));
    EXPECT_EQ(w.roundTrip()->items()[1].name, String(L"Frozen"));
}

TEST(AspectSelectorItemDialog, RemoveAndMoveChangeTheViewsListAndItsMatches) {
    DialogWorld w;
    w.view->setRequirements({AspectRequirement::make(kOption, w.world.idle->name())});
    w.set(w.world.idle, 1);
    w.view->setItems({w.itemOf(L"Warm", 1), w.itemOf(L"Cold", 0), w.itemOf(L"Hot", 1)});
    ASSERT_EQ(w.view->shownText(), String(L"Warm"));
    AspectSelectorItemDialog* dialog = w.openItems();
    dialog->grid()->setSelection(vorn::ModelSelection(vorn::ModelIndex(2, 0)));
    click(dialog->editor().removeButton());
    ASSERT_TRUE(runLoopUntil([&] { return w.view->items().size() == 2; }));
    // Writes from elsewhere are followed by the items that are left: the
    // removed one's values no longer count as a match.
    w.set(w.world.idle, 0);
    ASSERT_TRUE(runLoopUntil([&] { return w.view->shownText() == String(L"Cold"); }));
    w.set(w.world.idle, 1);
    ASSERT_TRUE(runLoopUntil([&] { return w.view->shownRow() != 1; }));
    EXPECT_EQ(w.view->shownText(), String(L"Warm"));
    // Row 1 is Cold. Moving it up swaps it with Warm, and since the calibration still holds 1 the
    // match moves along to row 1.
    dialog->grid()->setSelection(vorn::ModelSelection(vorn::ModelIndex(1, 0)));
    click(dialog->editor().upButton());
    ASSERT_TRUE(runLoopUntil([&] { return w.view->items()[0].name == String(L"Cold"); }));
    EXPECT_EQ(w.view->shownRow(), 1) << "Warm, now second, is still the match";
    AspectSelectorView* back = w.roundTrip();
    ASSERT_EQ(back->items().size(), 2u);
    EXPECT_EQ(back->items()[0].name, String(L"Cold"));
    EXPECT_EQ(back->items()[1].name, String(L"Warm"));
}

TEST(AspectSelectorItemDialog, AnEditedPreviewIsReadBackAndABrokenOneChangesNothing) {
    DialogWorld w;
    w.view->setRequirements({AspectRequirement::make(kOption, w.world.idle->name())});
    w.set(w.world.idle, 0);
    w.view->setItems({w.itemOf(L"Warm", 1)});
    ASSERT_EQ(w.view->shownRow(), -1);
    AspectSelectorItemDialog* dialog = w.openItems();
    const String xml = vorn::aspectItemXml(w.view->items()[0]);
    ASSERT_TRUE(contains(xml, L"<item")) << vorn::toStdString(xml);

    using Preview = vorn::testing_support::ModalDriver<vorn::AspectCodeEditorDialog>;
    struct Case {
        const char* name;
        String text;
        std::size_t boxes;
        double idle;
    };
    // The same item with the value the calibration holds.
    std::string edited = vorn::toStdString(xml);
    // The item holds idle 1, which the XML shows as the text ">1<". Replacing those three
    // characters by ">0<" changes the value and leaves the markup intact. The ASSERT comes before
    // the replace, since replace() throws on npos.
    const std::size_t at = edited.find(">1<");
    ASSERT_NE(at, std::string::npos) << edited;
    const String zero(wxString::FromUTF8(edited.replace(at, 3, ">0<")));
    // A text broken after a complete item changes nothing either.
    const Case cases[] = {{"broken", String(L"<item name=\"Warm\">"), 1, 1.0},
                          {"broken at the end", zero + String(L"<item"), 1, 1.0},
                          {"edited", zero, 0, 0.0}};
    // The broken texts run first, because they expect the original 1 to be still there; the edited
    // one comes last and turns it to 0. Run first, it would leave 0.0 for the broken cases to
    // find.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Shown> shown;
        {
            Boxes boxes(answer(shown, nullptr));
            Preview preview(concat<Preview::Step>({{[&c](vorn::AspectCodeEditorDialog* d) {
                                        d->editor()->SetText(wxString(c.text));
                                    }},
                                    Preview::clickId(wxID_OK)}));
            dialog->editItem(0);
            if (c.boxes) {
                ASSERT_TRUE(runLoopUntil([&] { return shown.size() == c.boxes; }));
            }
        }
        EXPECT_EQ(shown.size(), c.boxes);
        EXPECT_EQ(DialogWorld::held(w.view->items()[0], w.world.idle), c.idle);
    }
    EXPECT_EQ(w.view->shownRow(), 0) << "the edited item now matches the calibration";
}

TEST(AspectSelectorItemDialog, AddFileNamesTheItemAfterTheFileAndValidatesIt) {
    DialogWorld w;
    w.view->setRequirements({AspectRequirement::make(kOption, w.world.idle->name()),
                             AspectRequirement::make(kOption, w.world.boost->name())});
    vorn::testing_support::TempFolder folder;
    AspectSelectorItem source = w.itemOf(L"unused", 2);
    struct Case {
        const char* file;
        const wchar_t* name;
    };
    AspectSelectorItemDialog* dialog = w.openItems();
    // The two endings differ in length: "Street.ZolAspectx" loses one extension and
    // "Track.aspect.xml" two, so a rule that cut at the last dot would give "Track.aspect".
    for (const Case& c : {Case{"Street.ZolAspectx", L"Street"}, Case{"Track.aspect.xml", L"Track"}}) {
        SCOPED_TRACE(c.file);
        const String path = vorn::fromNativePath(folder.file(c.file));
        source.aspect->saveXml(path);
        std::vector<Shown> shown;
        {
            Boxes boxes(answer(shown, nullptr));
            dialog->addFile(path);
        }
        ASSERT_FALSE(w.view->items().empty());
        EXPECT_EQ(w.view->items().back().name, String(c.name));
        EXPECT_EQ(DialogWorld::held(w.view->items().back(), w.world.idle), 2.0);
        // The file lacks boost: validation says so, for each item.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].heading, String(L"The following errors were found:"));
        EXPECT_TRUE(contains(shown[0].body, (L"Aspect '" + std::wstring(c.name) +
                                             L"' is missing required item 'Option: boost control'")
                                                .c_str()))
            << vorn::toStdString(shown[0].body);
    }
}

TEST(AspectSelectorRequirementsDialog, OkHandsOverTheListAndAsksTheNewValuesCancelKeepsEverything) {
    DialogWorld w;
    w.view->setRequirements({AspectRequirement::make(kOption, w.world.idle->name())});
    w.set(w.world.boost, 0);
    w.set(w.world.idle, 0);
    w.view->setItems({w.itemOf(L"Warm", 1), w.itemOf(L"Cold", 0)});
    AspectSelectorItemDialog* items = w.openItems();
    using Requirements = vorn::testing_support::ModalDriver<vorn::AspectSelectorRequirementsDialog>;
    using Values = vorn::testing_support::ModalDriver<vorn::RequirementValuesDialog>;
    // Boost comes twice and idle is required already, so three objects add a single row: the list
    // grows from one to two.
    const auto addBoostTwice = [&w](vorn::AspectSelectorRequirementsDialog* d) {
        d->addObjects({w.world.boost, w.world.boost, w.world.idle});
    };

    // Cancelled: the view's requirements and the items' aspects stay.
    {
        // Starts at 0 and is set while the dialog is open. The wait below needs that: before the
        // click has been handled no dialog is running either, and it would end too early.
        std::size_t rows = 0;
        Requirements cancel(concat<Requirements::Step>({{addBoostTwice,
                                     [&rows](vorn::AspectSelectorRequirementsDialog* d) {
                                         rows = std::size_t(d->requirements().count());
                                     }},
                                    Requirements::clickId(wxID_CANCEL)}));
        click(items->requirementsButton());
        ASSERT_TRUE(runLoopUntil([&] { return rows != 0 && !Requirements::running(); }));
        EXPECT_EQ(rows, 2u) << "an object added twice, or already required, is listed once";
    }
    ASSERT_EQ(w.view->requirements().size(), 1u);
    EXPECT_EQ(w.view->items()[0].aspect->entries().size(), 1u);

    // The values dialog cancelled: the old list comes back, while the items
    // keep the new objects (without values), which validation reports.
    {
        std::vector<Shown> shown;
        // Three modal dialogs follow one another in a single editRequirements() call: the
        // requirements, the values, then the validation box. All three drivers must exist before
        // the call, which returns when the last is closed.
        Requirements ok(concat<Requirements::Step>({{addBoostTwice}, Requirements::clickId(wxID_OK)}));
        Values cancel(Values::clickId(wxID_CANCEL));
        Boxes boxes(answer(shown, nullptr));
        items->editRequirements();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(contains(shown[0].body,
                             L"Aspect 'Cold' contains item 'boost control' which is not in the specified requirements"))
            << vorn::toStdString(shown[0].body);
    }
    EXPECT_EQ(w.view->requirements().size(), 1u);

    // Both accepted, boost ticked flexible in the grid: the list is the
    // view's and the items hold the values.
    const auto clickBoostsCheck = [](vorn::AspectSelectorRequirementsDialog* d) {
        gw::AbstractModelGrid* grid = d->editor().grid();
        const int column = vorn::AspectRequirementTraits::flexibleColumn;
        const wxRect cell = grid->cellRect(1, column);
        const wxRect box = grid->defaultRenderer()->checkBoxRect(cell, grid->columnAlignment(column), grid);
        const wxRect shown = grid->clientCellRect(1, column);
        // cellRect and checkBoxRect share one coordinate system, so their difference is the box's
        // offset inside the cell; clientCellRect adds where the cell stands in the viewport, and
        // half the box leads to its centre. With a cell at (200, 20), a 12 by 12 box at (210, 24)
        // and the cell shown at (180, 42), the point is (10, 4) + (180, 42) + (6, 6) = (196, 52).
        const wxPoint at = grid->viewport()->ClientToScreen(box.GetPosition() - cell.GetPosition() +
                                                            shown.GetPosition() + wxPoint(box.width / 2, box.height / 2));
        // This moves the pointer and nothing more. The click is a step of its own, so that the
        // event loop can handle the move before the button goes down.
        wxUIActionSimulator().MouseMove(at);
    };
    const auto waitForTick = [](vorn::AspectSelectorRequirementsDialog* d) {
        // The count is tested first, so that items[1] is not read from a shorter list. Repeating
        // the step holds back the click on OK until the tick has arrived in the list; accepted
        // earlier, boost could still be strict.
        if (d->requirements().count() < 2 || !d->requirements().items[1].flexible) Requirements::stayOnThisStep();
    };
    std::vector<Shown> shown;
    {
        Requirements ok(concat<Requirements::Step>(
            {{addBoostTwice, clickBoostsCheck, [](vorn::AspectSelectorRequirementsDialog*) { wxUIActionSimulator().MouseClick(); },
              waitForTick},
             Requirements::clickId(wxID_OK)}));
        Values values(concat<Values::Step>({{[](vorn::RequirementValuesDialog* d) {
                                  EXPECT_EQ(d->GetTitle(), "Add Missing Requirement Values");
                                  // One row per item that lacks a value: idle is held by both,
                                  // boost by neither, hence two. Row 0 belongs to Warm and row 1
                                  // to Cold, as the 4 and 6 read back below show.
                                  EXPECT_EQ(d->values().count(), 2);
                                  d->setValueText(0, 0, String(L"4"));
                                  d->setValueText(1, 0, String(L"6"));
                              }},
                              Values::clickId(wxID_OK)}));
        // No box is expected. The driver is there so that an unwanted one is recorded and closed
        // and does not block the test.
        Boxes boxes(answer(shown, nullptr));
        items->editRequirements();
    }
    EXPECT_TRUE(shown.empty()) << "every item holds every requirement: validation says nothing";
    ASSERT_EQ(w.view->requirements().size(), 2u);
    EXPECT_EQ(w.view->requirements()[1].label, String(L"Option: boost control"));
    EXPECT_TRUE(w.view->requirements()[1].flexible) << "the tick in the grid";
    EXPECT_FALSE(w.view->requirements()[0].flexible);
    EXPECT_EQ(DialogWorld::held(w.view->items()[0], w.world.boost), 4.0);
    EXPECT_EQ(DialogWorld::held(w.view->items()[1], w.world.boost), 6.0);
    // Boost is 0 in the calibration and flexible: Cold (idle 0) matches
    // flexibly.
    EXPECT_EQ(w.view->shownRow(), 1);
    EXPECT_TRUE(w.view->shownFlexibly());
    AspectSelectorView* back = w.roundTrip();
    EXPECT_EQ(back->requirements(), w.view->requirements());
    EXPECT_EQ(DialogWorld::held(back->items()[1], w.world.boost), 6.0);
}
