// The conversion template builder under Xvfb, driven with the real toolkit
// over two installed definitions built in code: a template made by picking
// both sides, options assigned raw-from, a fixed raw value and a function, a
// table given values per site through its grid, saved and opened again in a
// new builder; the refused function, the empty description, the save
// question on closing and two builders side by side.
#include "app/gui/conversion/ConvTemplateBuilder.h"

#include "app/base/conversion/ConvTemplate.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/conversion/ConvTemplateGridDialog.h"
#include "app/gui/conversion/ConversionTools.h"
#include "app/gui/install/InstalledEcuPicker.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/Files.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GridHeader.h"
#include "framework/gui/grids/HeaderView.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/HelpItems.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using qvcore::ConvTemplate;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::ConvTemplateBuilderFrame;
using vorncom::ConvTemplateBuilderPanel;
using vorncom::EcuIdentity;
using vorncom::Var;
using vorncom::Vyn;

namespace gw = vorn::gui::wx;

namespace {

using VynPtr = vorn::RefCountedGuardedPtr<Vyn>;
using BoxDriver = vorn::testing_support::ModalDriver<gw::CustomDialog>;
using GridDriver = vorn::testing_support::ModalDriver<vorncom::ConvTemplateGridDialog>;

// Decodes as UTF-8 whatever the platform's own encoding is. The string goes over as a C string, so
// it would end at an embedded null.
String S(const std::string& utf8) { return String::FromUTF8(utf8.c_str()); }

// "BUILDER" 1.00: options Idle and Boost, table Spark. 2.00: options Idle,
// Boost Limit and Fan, tables Spark and Warmup (4 cells, x 0.5 each). Both
// have the map Fuel.
VynPtr makeDefinition(bool newer, bool partial = false) {
    // The version and the element lists are chosen separately: partial alone decides on "3.00",
    // while newer picks the longer lists. makeDefinition(true, true) therefore has the elements of
    // 2.00 under the version 3.00. The versions must differ, because the fixture's opener tells
    // the definitions apart by identity and install() names the files after the version.
    VynPtr d(new Vyn());
    d->setName(String("BUILDER"));
    d->setVersion(String(partial ? "3.00" : newer ? "2.00" : "1.00"));
    // This constant is the one thing besides the version that sets the partial definition apart
    // from 2.00, and it is what brings up the builder's "Continue Anyway?" question.
    if (partial) d->systemConstants().push_back({String("CUSTOMER_VYN"), String("1")});
    d->regions().append(new vorncom::Region(d.get(), 1024, vorncom::EcuDataRef{0x1000, 1, 0},
                                            vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
    std::vector<const char*> options = {"Idle", "Boost"};
    if (newer) options = {"Idle", "Boost Limit", "Fan"};
    // Options lie one byte apart from here: in 2.00 Idle is at 0x1010, Boost Limit at 0x1011 and
    // Fan at 0x1012. The order of this list is also the index the document uses for them, which is
    // not the sorted order of the grid.
    uint32_t at = 0x1010;
    for (const char* name : options) d->options().append(new vorncom::Option(d.get(), String(name), {at++, 1, 0}));
    std::vector<const char*> tables = {"Spark"};
    if (newer) tables.push_back("Warmup");
    // Tables start 0x100 apart, Spark at 0x1100 and Warmup at 0x1200, so they stay clear of the
    // options below and of the map at 0x1400.
    at = 0x1100;
    for (const char* name : tables) {
        // append() hands back a pointer to the list's element type, so it is cast back to reach
        // the axis and the multiplier. The cast is unchecked and holds because the object was
        // created as a Table in the same expression.
        auto* table = static_cast<vorncom::Table*>(d->tables().append(new vorncom::Table(d.get(), String(name), {at, 1, 0})));
        at += 0x100;
        table->xAxis().setCount(4);
        table->xAxis().setFixedStart(Var(0.0));
        table->xAxis().setFixedOffset(Var(1000.0));
        // A real value is the raw one times 0.5, so real and raw differ and a test can tell which
        // of the two was stored.
        table->setMultiplier(Var(0.5));
    }
    d->maps().append(new vorncom::Map(d.get(), String("Fuel"), {0x1400, 1, 0}));
    return d;
}

// Presses the real pointer in the middle of the window, so the window has to be on screen and
// uncovered there. The click arrives as an event, and its effect shows only after the event loop
// has run: callers wait for the result with runLoopUntil instead of testing it on the next line.
void click(wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    wxUIActionSimulator ui;
    ui.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    ui.MouseClick();
}

// Reads the first column in the grid's own row order, so a comparison with the result checks the
// sorting and the filter as well as the names.
std::vector<std::string> rows(gw::ModelGridAuto* grid) {
    std::vector<std::string> out;
    for (int row = 0; row < grid->model()->rowCount(vorn::rootIndex()); ++row) out.push_back(vorn::toUtf8(grid->cellText(row, 0)));
    return out;
}

// Selects through the grid's model and not by mouse, so the panel's label can be read straight
// afterwards. The first row with that name wins. A missing name gives false and leaves the
// selection alone, which lets callers use this as a condition to wait for.
bool select(gw::ModelGridAuto* grid, const char* name) {
    for (int row = 0; row < grid->model()->rowCount(vorn::rootIndex()); ++row)
        if (grid->cellText(row, 0) == String(name)) {
            grid->setSelection(vorn::ModelSelection(vorn::ModelIndex(row, 0)));
            return true;
        }
    return false;
}

// How many pixels of the window show the colour.
int pixelsOf(wxWindow* window, const wxColour& colour) {
    vorn::testing_support::ScreenPixels pixels(static_cast<const wxWindow*>(window));
    // A failed capture counts as no pixels, so a caller that polls simply tries again.
    if (!pixels.ok()) return 0;
    int count = 0;
    const wxRect area = window->GetScreenRect();
    // Coordinates are relative to the window's top left corner. The match is exact, so the blended
    // edge pixels of text drawn on a tinted row are not counted.
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            if (pixels.at(x, y).GetRGB() == colour.GetRGB()) ++count;
    return count;
}

// The builder as the screen shows it, kept as an artifact.
void shot(wxWindow* window, const std::string& name) {
    // The fatal assertion below only leaves this function: the test is marked as failed but
    // carries on after the call.
    vorn::testing_support::ScreenPixels pixels(static_cast<const wxWindow*>(window));
    ASSERT_TRUE(pixels.ok());
    // The full flag creates missing parent folders as well and accepts a folder that is already
    // there.
    wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The PNG handler has to be registered before an image can be saved in that format.
    wxInitAllImageHandlers();
    EXPECT_TRUE(pixels.image().SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/" + name + ".png", wxBITMAP_TYPE_PNG));
}

std::string label(const ConvTemplateBuilderPanel* panel) { return vorn::toUtf8(String(panel->currentLabel()->GetLabel())); }

// Gives the tests three installed definitions, a scripted file dialog and an owner window, and
// takes the process-wide hooks back at the end. The hooks hold lambdas that capture this fixture,
// so they must not outlive it.
class ConvTemplateBuilderFlow : public ::testing::Test {
protected:
    ConvTemplateBuilderFlow() {
        // The opener hands out the fixture's own objects instead of reading the files again. That
        // is why tests can compare the document's definitions with from and to by pointer. An
        // identity that matches none of them gives a null pointer.
        vorncom::setVynOpener([this](const EcuIdentity& identity) -> VynPtr {
            for (const VynPtr& d : {from, to, partial})
                if (vorncom::definitionIdentity(d.get()).matches(identity)) return d;
            return {};
        });
        // The members are initialised before the constructor body runs, so the definitions and the
        // temporary folder exist by now. The picker accepts only installed definitions, which
        // pick() asserts.
        for (const VynPtr& d : {from, to, partial}) install(*d);
        // Answers in place of the file dialog, so no native window opens and the call returns at
        // once. The earlier chooser is kept for the destructor to put back.
        previousChooser = gw::setFileDialogChooser([this](gw::FileDialog& dialog, gw::FileDialogChoice& choice) {
            // The records are made before the answer is chosen, so a cancelled dialog counts too.
            // A test that expects dialogs to be 0 thus proves that no file dialog was even asked
            // for.
            ++dialogs;
            dialogTitles.push_back(vorn::toUtf8(String(dialog.GetMessage())));
            offeredNames.push_back(vorn::toUtf8(String(dialog.GetFilename())));
            offeredFolders.push_back(vorn::toUtf8(String(dialog.GetDirectory())));
            // An empty path stands for the user pressing Cancel, and this is the state a test
            // starts in.
            if (chosen.empty()) return int(wxID_CANCEL);
            choice.paths = {S(chosen)};
            choice.directory = S(folder.path().string());
            return int(wxID_OK);
        });
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        owner->Show();
        // The windows' mementos go to the user settings, as in the program.
        gw::setAppSettings(&appSettings().user);
    }
    ~ConvTemplateBuilderFlow() override {
        // Works on a copy of the window list, because destroying frames changes the list itself.
        for (wxWindow* w : std::vector<wxWindow*>(wxTopLevelWindows.begin(), wxTopLevelWindows.end()))
            if (auto* frame = dynamic_cast<ConvTemplateBuilderFrame*>(w)) {
                // A test that stopped early may leave a changed template behind. Clearing the flag
                // drops those changes, so the teardown has nothing to ask about.
                frame->panel()->document().modified = false;
                frame->Destroy();
            }
        delete owner;
        // Destroy() on a top-level window only schedules the deletion, which happens when the loop
        // is idle. The wait has to come before the hooks below are removed, so that no builder is
        // still alive when the settings and the opener go away.
        runLoopUntil([] {
            for (wxWindow* w : wxTopLevelWindows)
                if (wxTheApp->IsScheduledForDestruction(w)) return false;
            return true;
        });
        // The settings must stay in place until the frames are gone, since the windows keep their
        // mementos there.
        gw::setAppSettings(nullptr);
        gw::setFileDialogChooser(previousChooser);
        vorncom::setVynOpener({});
    }

    // Writes the definition to a file in the temporary folder and installs that file, so the
    // installed copy has gone through the real file format. Version 1.00 becomes builder-1.00.vyn.
    void install(Vyn& d) {
        vorncom::VynFileData data;
        const std::string path = folder.file("builder-" + vorn::toUtf8(d.version()) + ".vyn");
        const auto bytes = vorncom::writeVyn(d, data);
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the handler reads the file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        vorncom::EcuInstallHandler::instance().installFile(S(path));
    }

    // The frame destroys itself when it is closed, so callers that close it hold it in a
    // wxWeakRef, which turns null at that moment.
    ConvTemplateBuilderFrame* openFrame() {
        auto* frame = new ConvTemplateBuilderFrame(owner);
        frame->Show();
        // Simulated clicks aim at screen positions, so the frame has to be really visible before a
        // test goes on.
        EXPECT_TRUE(runLoopUntil([&] { return frame->IsShownOnScreen(); }, 30s));
        return frame;
    }
    // A definition picked as the picker's dialog would hand it over.
    void pick(qvcore::InstalledEcuPicker* picker, const VynPtr& definition) {
        // Setting the value does not by itself tell the builder, so changed() follows by hand. The
        // assertion sits between the two: it checks that the picker knew the definition, before
        // the builder has a chance to clear or restore the value in its answer. changed() may open
        // a question, so a test that expects one sets up its driver before calling this.
        picker->setValue(vorncom::definitionIdentity(definition.get()));
        ASSERT_FALSE(picker->value().empty()) << "installed";
        picker->changed();
    }
    // Clicks the button once it is enabled.
    static bool press(gw::Button* button) {
        // The buttons are enabled by idle rules, so right after a selection they may still be off,
        // and a click would be lost. False means that the button stayed disabled for five seconds.
        // True means only that the click was sent.
        if (!runLoopUntil([&] { return button->IsEnabled(); }, 5s)) return false;
        click(button);
        return true;
    }

    // Declared first, so the dark theme is set before any window is created and is put back after
    // the other members are gone.
    vorn::testing_support::ColourThemeMode dark{gw::App::DarkColourTheme};
    vorn::testing_support::TempFolder folder{"convtemplate-builder"};
    // from, to and partial are 1.00, 2.00 and 3.00. They are created after the folder and before
    // the constructor body, which installs them.
    VynPtr from = makeDefinition(false);
    VynPtr to = makeDefinition(true);
    VynPtr partial = makeDefinition(true, true);
    gw::FileDialogChooser previousChooser;
    std::string chosen;
    int dialogs = 0;
    std::vector<std::string> dialogTitles;
    std::vector<std::string> offeredNames;
    std::vector<std::string> offeredFolders;
    wxFrame* owner = nullptr;
};

// Every help id the builder gives its controls and its commands has its item
// in the installed help, so F1 on any of them finds a page with text.
TEST_F(ConvTemplateBuilderFlow, EveryHelpIdOfTheBuilderHasItsItemInTheInstalledHelp) {
    const std::set<std::string> items = vorn::testing_support::helpItemIds(CALVIX_HELP_DEFAULT_FILE);
    // Without this check an unreadable help file would show up as a long list of missing items
    // instead of as its real cause.
    ASSERT_FALSE(items.empty()) << CALVIX_HELP_DEFAULT_FILE;
    wxWeakRef<ConvTemplateBuilderFrame> frame(openFrame());
    std::set<std::string> found;
    std::vector<std::string> missing;
    vorn::testing_support::collectHelpIds(frame.get(), items, found, missing);
    std::vector<std::string> commands;
    // Commands are actions and not windows, so the ids are gathered here and held against the same
    // items.
    for (const gw::Action* action : {&frame->newAction(), &frame->openAction(), &frame->saveAsAction()}) {
        EXPECT_FALSE(action->helpId().empty()) << std::string(action->plainLabel().ToUTF8());
        commands.push_back(action->helpId());
    }
    for (const std::string& id : vorn::testing_support::idsWithoutItems(commands, items)) missing.push_back(id);
    // Proves that the walk over the window reached these controls. Had it found nothing, the list
    // of missing items would be empty as well and the test would pass without having checked a
    // thing.
    for (const char* id : {"ConvTemplateBuilderPanel/toItems", "ConvTemplateBuilderPanel/assignClearButton",
                           "ConvTemplateBuilderFrame/toolbar"})
        EXPECT_TRUE(found.count(id)) << id << " is given";
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << found.size() << " help ids have no item:"
                                 << vorn::testing_support::listed(missing);
    // A forced close cannot be refused. The wait then lets the deferred deletion finish inside the
    // test.
    frame->Close(true);
    EXPECT_TRUE(runLoopUntil([&] { return !frame; }, 30s));
}

TEST_F(ConvTemplateBuilderFlow, ATemplateIsBuiltItemByItemSavedAndOpenedAgain) {
    // The weak reference is how the test notices that the frame has closed: it becomes null once
    // the window is deleted.
    wxWeakRef<ConvTemplateBuilderFrame> frame(openFrame());
    ConvTemplateBuilderPanel* panel = frame->panel();
    EXPECT_EQ(vorn::toUtf8(String(frame->GetTitle())),
              "Conversion Template Builder - " + vorn::toUtf8(String(wxTheApp->GetAppDisplayName())));
    EXPECT_TRUE(runLoopUntil([&] { return !frame->saveAsAction().isEnabled(); }, 30s)) << "nothing to save yet";
    // The lists' headers are their titles even while they are empty.
    for (auto [grid, title] : {std::pair{panel->toGrid(), "New Items (To)"}, std::pair{panel->fromGrid(), "Old Items (From)"}}) {
        // The header is reached through the adapter that puts it into the grid. A null result
        // means that the list has some other kind of header, and the checks below could not run.
        auto* header = dynamic_cast<gw::HeaderViewGridAdapter*>(grid->columnHeader());
        ASSERT_NE(header, nullptr);
        ASSERT_EQ(header->header()->itemCount(), 1);
        EXPECT_EQ(vorn::toUtf8(header->header()->itemText(0)), title);
        // The width is set during layout, so it is polled and not read once.
        EXPECT_TRUE(runLoopUntil([&] { return header->header()->itemWidth(0) > grid->GetClientSize().x / 2; }, 30s))
            << "the title column spans the list: " << header->header()->itemWidth(0);
    }

    // One side alone makes nothing; the second makes the template.
    pick(panel->fromPicker(), from);
    EXPECT_FALSE(panel->document().hasTemplate);
    EXPECT_TRUE(rows(panel->toGrid()).empty());
    pick(panel->toPicker(), to);
    ASSERT_TRUE(panel->document().hasTemplate);
    EXPECT_TRUE(panel->document().modified);
    EXPECT_EQ(vorn::toUtf8(String(frame->GetTitle())), "Conversion Template Builder - Untitled");
    EXPECT_TRUE(runLoopUntil([&] { return frame->saveAsAction().isEnabled(); }, 30s));
    // The definition's own order is Idle, Boost Limit, Fan, so a row number in this list is not
    // the item's index in the definition.
    EXPECT_EQ(rows(panel->toGrid()), (std::vector<std::string>{"Boost Limit", "Fan", "Idle"})) << "sorted by name";
    EXPECT_EQ(rows(panel->fromGrid()), (std::vector<std::string>{"Boost", "Idle"}));

    // Only what is still open: Idle was matched by name.
    click(panel->unassignedOnlyCheck());
    // The checkbox is clicked with the mouse, so the refill has to be waited for. The row count
    // drops from 3 to 2 when the filter takes hold.
    ASSERT_TRUE(runLoopUntil([&] { return rows(panel->toGrid()).size() == 2; }, 30s));
    EXPECT_EQ(rows(panel->toGrid()), (std::vector<std::string>{"Boost Limit", "Fan"}));
    EXPECT_EQ(rows(panel->fromGrid()), (std::vector<std::string>{"Boost"}));
    click(panel->unassignedOnlyCheck());
    ASSERT_TRUE(runLoopUntil([&] { return rows(panel->toGrid()).size() == 3; }, 30s));

    // Fan takes Boost's raw value.
    ASSERT_TRUE(select(panel->toGrid(), "Fan"));
    EXPECT_EQ(label(panel), "Fan is unassigned");
    EXPECT_TRUE(runLoopUntil([&] { return panel->clearButton()->IsEnabled() && panel->assignValueRawButton()->IsEnabled(); }, 30s))
        << "the idle rules enable Clear for an unassigned item too";
    EXPECT_FALSE(panel->assignRawButton()->IsEnabled()) << "no From item yet";
    EXPECT_FALSE(panel->assignGridButton()->IsEnabled()) << "options have no grid";
    ASSERT_TRUE(select(panel->fromGrid(), "Boost"));
    ASSERT_TRUE(press(panel->assignRawButton()));
    ASSERT_TRUE(runLoopUntil([&] { return label(panel) == "Fan is assigned the raw value from Boost"; }, 30s)) << label(panel);
    // The index is the place in the definition and not the row: Fan is in row 1 of the sorted list
    // but is option 2, after Idle (0) and Boost Limit (1).
    EXPECT_EQ(panel->selectedToIndex(), 2) << "the selection is kept through the refill";

    // Boost Limit a fixed raw value; a text that is no number is refused.
    ASSERT_TRUE(select(panel->toGrid(), "Boost Limit"));
    panel->valueEdit()->SetValue("lots");
    {
        // While this object lives, the message is caught as text instead of being shown in a box.
        // That is why the method is called directly: the refusal has to happen inside the scope.
        vorn::AutomationCallScope quiet;
        panel->assignValueRaw();
        EXPECT_EQ(quiet.text(), "Cannot convert value field to a number");
    }
    EXPECT_EQ(label(panel), "Boost Limit is unassigned");
    panel->valueEdit()->SetValue("300");
    ASSERT_TRUE(press(panel->assignValueRawButton()));
    ASSERT_TRUE(runLoopUntil([&] { return label(panel) == "Boost Limit is assigned the raw value 300"; }, 30s)) << label(panel);

    // Idle a function of Idle: a lone operator is refused without a word.
    ASSERT_TRUE(select(panel->toGrid(), "Idle"));
    ASSERT_TRUE(select(panel->fromGrid(), "Idle"));
    EXPECT_EQ(label(panel), "Idle is assigned the raw value from Idle");
    panel->functionEdit()->SetValue("*");
    ASSERT_TRUE(press(panel->assignFunctionButton()));
    // The refusal changes nothing that could be waited for, so a few passes of the event loop give
    // the click time to be handled before the old assignment is checked.
    for (int i = 0; i < 5; ++i) wxTheApp->Yield();
    // Option 0 is Idle. Its assignment by name from when the template was made is still there.
    EXPECT_EQ(panel->document().assignment(ConvTemplate::kOptions, 0).kind, ConvTemplate::Assignment::RawFrom);
    EXPECT_EQ(label(panel), "Idle is assigned the raw value from Idle");
    panel->functionEdit()->SetValue("x * 2");
    click(panel->assignFunctionButton());
    ASSERT_TRUE(runLoopUntil([&] { return label(panel) == "Idle is assigned a function upon Idle"; }, 30s)) << label(panel);

    // Assigned rows are tinted a fifth of the way towards green on screen.
    const wxColour tint = gw::blendColours(gw::themeColour(5), *wxGREEN, 0.2);
    // The tint appears only with the next repaint, so the screen is captured again on each poll.
    // The limit of 100 pixels asks for a tinted area and not just a few stray matches.
    EXPECT_TRUE(runLoopUntil([&] { return pixelsOf(panel->toGrid(), tint) > 100; }, 30s)) << "tinted rows on screen";
    shot(frame, "template-builder-options");

    // Tables: the kind change leaves nothing selected; a table has its grid.
    click(panel->tablesRadio());
    ASSERT_TRUE(runLoopUntil([&] { return rows(panel->toGrid()) == std::vector<std::string>{"Spark", "Warmup"}; }, 30s));
    // Minus one stands for no selection. An index kept from the options would point at some
    // unrelated table.
    EXPECT_EQ(panel->selectedToIndex(), -1);
    EXPECT_EQ(panel->selectedFromIndex(), -1);
    EXPECT_TRUE(runLoopUntil([&] { return !panel->assignGridButton()->IsEnabled() && !panel->clearButton()->IsEnabled(); }, 30s));
    ASSERT_TRUE(select(panel->toGrid(), "Warmup"));
    EXPECT_EQ(label(panel), "Warmup is unassigned");
    // Assign Real uses the table's own scaling: 3.0 at x 0.5 is raw 6.
    panel->valueEdit()->SetValue("3");
    ASSERT_TRUE(press(panel->assignValueRealButton()));
    // 3 divided by the multiplier 0.5 gives 6. Had the value been taken as raw, the label would
    // say 3.
    ASSERT_TRUE(runLoopUntil([&] { return label(panel) == "Warmup is assigned the raw value 6"; }, 30s)) << label(panel);
    // The grid starts from that value in every cell; one cell is changed.
    std::vector<int> shown;
    {
        // This step runs while the dialog is open. It reads all four cells first and then writes,
        // so shown holds the values the dialog started with.
        std::vector<GridDriver::Step> steps = {[&](vorncom::ConvTemplateGridDialog* dialog) {
            for (uint32_t k = 0; k < 4; ++k)
                shown.push_back(dialog->object()->getRaw(vorncom::SiteIndex(&k, 1), nullptr, dialog->calibration()).toInt());
            // The last of the four cells, counted from 0. The edit goes into the calibration that
            // belongs to the dialog, from which OK then takes the values.
            uint32_t last = 3;
            dialog->object()->setRaw(Var(uint8_t(11)), vorncom::SiteIndex(&last, 1), vorncom::MetaObject::kSetterMode,
                                     dialog->calibration());
        }};
        // The steps that press OK are appended after the edit, since the driver works through them
        // in order.
        for (GridDriver::Step& step : GridDriver::clickId(wxID_OK)) steps.push_back(std::move(step));
        // The driver has to exist before the button is pressed. The dialog runs its own modal
        // loop, and without a driver nothing would end it.
        GridDriver grid(std::move(steps));
        ASSERT_TRUE(press(panel->assignGridButton()));
        ASSERT_TRUE(runLoopUntil([&] { return label(panel) == "Warmup is assigned specific values per site"; }, 10s)) << label(panel);
    }
    EXPECT_EQ(shown, (std::vector<int>{6, 6, 6, 6}));

    // Save: without a description no file dialog opens.
    String warned;
    {
        // saveTemplateAs() does not return until this box is closed, so the answer is arranged
        // beforehand. The text is copied while the box is still there.
        BoxDriver box({[&](gw::CustomDialog* d) {
            if (d->bodyLabel()) warned = String(d->bodyLabel()->GetLabel());
            d->EndModal(wxID_OK);
        }});
        EXPECT_FALSE(panel->saveTemplateAs());
    }
    EXPECT_EQ(vorn::toUtf8(warned),
              "A description must be provided for the template.\nThis is used to identify the conversion process");
    EXPECT_EQ(dialogs, 0);
    panel->descriptionEdit()->SetValue("Builder one to two");
    // From here on the file dialog answers OK with this path, both for saving now and for opening
    // further down.
    chosen = folder.file("builder.cvt");
    EXPECT_TRUE(panel->saveTemplateAs());
    EXPECT_EQ(dialogTitles.back(), "Save Conversion Template");
    EXPECT_EQ(offeredNames.back(), "Builder one to two.cvt") << "a new template is offered under its description";
    EXPECT_EQ(vorn::toUtf8(String(frame->GetTitle())), "Conversion Template Builder - builder.cvt");
    EXPECT_FALSE(panel->document().modified);
    // The file itself is checked, because a cleared modified flag alone would not show that
    // anything was written.
    ASSERT_TRUE(vorn::fileExists(S(chosen)));

    EXPECT_EQ(appSettings().user.getLastFolder(String("conv")), S(folder.path().string())) << "the last \"conv\" folder";

    // Closed and opened in a new builder, which takes the first one's size:
    // the same texts.
    frame->SetSize(wxSize(700, 660));
    // The window manager applies the size in its own time. Closing before that could store the old
    // size.
    ASSERT_TRUE(runLoopUntil([&] { return frame->GetSize() == wxSize(700, 660); }, 30s));
    frame->Close();
    ASSERT_TRUE(runLoopUntil([&] { return !frame; }, 30s)) << "nothing unsaved, so no question";
    // The old panel was deleted with its frame, so both the frame and the panel pointer are taken
    // anew.
    frame = openFrame();
    panel = frame->panel();
    EXPECT_EQ(frame->GetSize(), wxSize(700, 660)) << "the geometry memento";
    gw::ActionEventArgs args;
    args.action = &frame->openAction();
    // Triggering the action runs the whole opening before it returns, as the replaced chooser
    // answers without a window. The results can be checked without waiting.
    frame->openAction().trigger(args);
    EXPECT_EQ(dialogTitles.back(), "Open Conversion Template");
    EXPECT_EQ(offeredFolders.back(), folder.path().string()) << "a new builder opens in the last folder";
    ASSERT_TRUE(panel->document().hasTemplate);
    EXPECT_EQ(vorn::toUtf8(String(frame->GetTitle())), "Conversion Template Builder - builder.cvt");
    EXPECT_EQ(vorn::toUtf8(String(panel->descriptionEdit()->GetValue())), "Builder one to two");
    EXPECT_FALSE(panel->document().modified);
    ASSERT_TRUE(panel->fromDefinition() && panel->toDefinition());
    EXPECT_EQ(vorn::toUtf8(panel->toDefinition()->version()), "2.00");
    EXPECT_EQ(vorn::toUtf8(String(panel->fromPicker()->textField()->GetValue())),
              vorn::toUtf8(vorncom::definitionIdentity(from.get()).displayNameOrUnknown()));
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"Boost Limit", "Boost Limit is assigned the raw value 300"},
        {"Fan", "Fan is assigned the raw value from Boost"},
        {"Idle", "Idle is assigned a function upon Idle"}};
    for (const auto& [item, text] : expected) {
        // Selecting a row fills the label from the loaded document, so this reads back what the
        // file kept for each option.
        ASSERT_TRUE(select(panel->toGrid(), item));
        EXPECT_EQ(label(panel), text);
    }
    // Idle was the last item selected in the loop, so the edit field shows its function.
    EXPECT_EQ(vorn::toUtf8(String(panel->functionEdit()->GetValue())), "x * 2");
    click(panel->tablesRadio());
    ASSERT_TRUE(runLoopUntil([&] { return rows(panel->toGrid()).size() == 2; }, 30s));
    ASSERT_TRUE(select(panel->toGrid(), "Warmup"));
    EXPECT_EQ(label(panel), "Warmup is assigned specific values per site");
    std::vector<int> stored;
    // Warmup is table 1, after Spark, and has 4 cells.
    for (const Var& v : panel->document().gridValues(ConvTemplate::kTables, 1, 4)) stored.push_back(v.toInt());
    // Three cells still have the 6 that the fixed value gave them, and the last has the 11 set in
    // the dialog.
    EXPECT_EQ(stored, (std::vector<int>{6, 6, 6, 11}));
    ASSERT_TRUE(select(panel->toGrid(), "Spark"));
    // Spark was never touched; this is the match by name made when the template was created, and
    // it has survived the saving too.
    EXPECT_EQ(label(panel), "Spark is assigned the raw value from Spark");
}

// The grid is for tables and maps; choosing another kind refills the lists,
// so nothing stays selected. Each kind is left for one that the next kind is
// not: a click on the radio already chosen refills the lists too (the
// toolkit reports every click of a chosen radio), and arriving after the
// items were selected it would clear them.
TEST_F(ConvTemplateBuilderFlow, TheGridButtonIsForTablesAndMapsAndAKindChangeClearsTheSelection) {
    wxWeakRef<ConvTemplateBuilderFrame> frame(openFrame());
    ConvTemplateBuilderPanel* panel = frame->panel();
    pick(panel->fromPicker(), from);
    pick(panel->toPicker(), to);
    // Each row gives the kind to choose, an item that both definitions have under that name,
    // whether the grid button should be on, and the radio to leave for.
    const struct {
        wxRadioButton* radio;
        const char* item;
        bool grid;
        wxRadioButton* away;
    } kinds[] = {{panel->tablesRadio(), "Spark", true, panel->optionsRadio()},
                 {panel->mapsRadio(), "Fuel", true, panel->tablesRadio()},
                 {panel->optionsRadio(), "Idle", false, panel->tablesRadio()},
                 {panel->mapsRadio(), "Fuel", true, panel->optionsRadio()}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.item);
        click(kind.radio);
        // The selection is part of the condition on purpose: it succeeds only once the refilled
        // list contains the item, and the radio is tested first so that nothing is selected in the
        // old list.
        ASSERT_TRUE(runLoopUntil([&] { return kind.radio->GetValue() && select(panel->toGrid(), kind.item); }, 30s));
        ASSERT_TRUE(select(panel->fromGrid(), kind.item));
        EXPECT_EQ(label(panel), std::string(kind.item) + " is assigned the raw value from " + kind.item);
        // The raw button is checked along with it, so for options the test sees a grid button that
        // is off while the other rules have already been applied.
        EXPECT_TRUE(runLoopUntil([&] { return panel->assignGridButton()->IsEnabled() == kind.grid && panel->assignRawButton()->IsEnabled(); }, 30s));
        // Away and back: the selection is gone, and with it the buttons.
        click(kind.away);
        // The radio's state shows that the click has arrived. The selection and the label are
        // expected to be cleared in that same step, so they are read without a further wait.
        ASSERT_TRUE(runLoopUntil([&] { return !kind.radio->GetValue(); }, 30s));
        EXPECT_EQ(panel->selectedToIndex(), -1);
        EXPECT_EQ(panel->selectedFromIndex(), -1);
        EXPECT_EQ(label(panel), "");
        EXPECT_TRUE(runLoopUntil([&] { return !panel->assignGridButton()->IsEnabled() && !panel->assignValueRawButton()->IsEnabled(); }, 30s));
    }
}

// A definition with elements removed is taken only when the user says Yes.
TEST_F(ConvTemplateBuilderFlow, APartialDefinitionNeedsTheUsersYes) {
    wxWeakRef<ConvTemplateBuilderFrame> frame(openFrame());
    ConvTemplateBuilderPanel* panel = frame->panel();
    pick(panel->fromPicker(), from);
    String asked;
    {
        // The question comes up inside pick(), which returns only after the box is closed. The
        // driver's scope therefore encloses the call.
        BoxDriver no({[&](gw::CustomDialog* d) {
            if (d->bodyLabel()) asked = String(d->bodyLabel()->GetLabel());
            d->EndModal(wxID_NO);
        }});
        // The assertion in pick() still holds here, because it looks at the picker before the
        // builder asks and clears it.
        pick(panel->toPicker(), partial);
    }
    // The box shows the first line as its heading and wraps the rest.
    EXPECT_TRUE(asked.Contains("elements") && asked.EndsWith("Continue Anyway?")) << vorn::toUtf8(asked);
    // One side is still missing after the refusal, so no template may have been made.
    EXPECT_FALSE(panel->document().hasTemplate);
    EXPECT_FALSE(panel->toDefinition());
    EXPECT_TRUE(panel->toPicker()->value().empty()) << "the picker is cleared";
    {
        BoxDriver yes({[](gw::CustomDialog* d) { d->EndModal(wxID_YES); }});
        pick(panel->toPicker(), partial);
    }
    ASSERT_TRUE(panel->document().hasTemplate);
    EXPECT_EQ(vorn::toUtf8(panel->toDefinition()->version()), "3.00");
}

// Another definition while a changed template is open asks first: Cancel
// puts the picker back, No makes the new template from the new choice.
TEST_F(ConvTemplateBuilderFlow, ANewDefinitionAsksAboutTheChangedTemplateFirst) {
    wxWeakRef<ConvTemplateBuilderFrame> frame(openFrame());
    ConvTemplateBuilderPanel* panel = frame->panel();
    pick(panel->fromPicker(), from);
    pick(panel->toPicker(), to);
    const EcuIdentity older = vorncom::definitionIdentity(from.get());
    const EcuIdentity newer = vorncom::definitionIdentity(to.get());
    {
        // By the time the question appears, the picker already shows the new choice. Cancel has to
        // undo that as well as keep the template.
        BoxDriver cancel({[](gw::CustomDialog* d) { d->EndModal(wxID_CANCEL); }});
        pick(panel->fromPicker(), to);
    }
    EXPECT_TRUE(panel->fromPicker()->value().matches(older)) << "back to the template's own";
    ASSERT_TRUE(panel->document().hasTemplate);
    // Compares pointers, which works because the fixture's opener returns the same objects each
    // time.
    EXPECT_EQ(panel->document().fromDefinition.get(), from.get());
    EXPECT_TRUE(panel->document().modified);
    {
        BoxDriver no({[](gw::CustomDialog* d) { d->EndModal(wxID_NO); }});
        pick(panel->fromPicker(), to);
    }
    ASSERT_TRUE(panel->document().hasTemplate);
    // After No both sides are 2.00. The same definition on either side is accepted.
    EXPECT_EQ(panel->document().fromDefinition.get(), to.get());
    EXPECT_EQ(panel->document().toDefinition.get(), to.get()) << "the other side stays";
    EXPECT_TRUE(panel->fromPicker()->value().matches(newer));
    EXPECT_TRUE(panel->toPicker()->value().matches(newer));
    // The From list now shows the options of 2.00, so it was refilled and not just relabelled.
    EXPECT_EQ(rows(panel->fromGrid()), (std::vector<std::string>{"Boost Limit", "Fan", "Idle"}));
    EXPECT_EQ(vorn::toUtf8(String(frame->GetTitle())), "Conversion Template Builder - Untitled");
    EXPECT_EQ(dialogs, 0) << "No saves nothing";
}

TEST_F(ConvTemplateBuilderFlow, ClosingWithChangesAsksAndCancelKeepsTheBuilder) {
    wxWeakRef<ConvTemplateBuilderFrame> frame(openFrame());
    pick(frame->panel()->fromPicker(), from);
    pick(frame->panel()->toPicker(), to);
    ASSERT_TRUE(frame->panel()->document().modified);
    String asked;
    {
        BoxDriver cancel({[&](gw::CustomDialog* d) {
            if (d->bodyLabel()) asked = String(d->bodyLabel()->GetLabel());
            d->EndModal(wxID_CANCEL);
        }});
        frame->Close();
        // Waits for both: the text has been read and the box is gone. The text alone is set a
        // moment before the box closes.
        runLoopUntil([&] { return !asked.empty() && !BoxDriver::running(); }, 10s);
    }
    EXPECT_EQ(vorn::toUtf8(asked), "Template has changed. Save Changes?");
    // Closing a frame is deferred, so a frame that was wrongly closed would still look alive here.
    // These passes give the deletion time to happen before the check.
    for (int i = 0; i < 5; ++i) wxTheApp->Yield();
    ASSERT_TRUE(frame) << "Cancel keeps the frame";
    EXPECT_TRUE(frame->panel()->document().hasTemplate);
    EXPECT_TRUE(frame->panel()->document().modified);
    {
        BoxDriver no({[](gw::CustomDialog* d) { d->EndModal(wxID_NO); }});
        // The template is still marked as changed after Cancel, so the question comes a second
        // time and needs its own answer.
        frame->Close();
    }
    EXPECT_TRUE(runLoopUntil([&] { return !frame; }, 30s)) << "No drops the changes and closes";
    EXPECT_EQ(dialogs, 0);
}

TEST_F(ConvTemplateBuilderFlow, TheCommandOpensIndependentBuilders) {
    vorncom::ConversionTools tools;
    EXPECT_TRUE(tools.implements(CalibrationTools::TemplateBuilder));
    tools.showTemplateBuilder(owner);
    tools.showTemplateBuilder(owner);
    std::vector<ConvTemplateBuilderFrame*> frames;
    ASSERT_TRUE(runLoopUntil([&] {
        // Cleared on each poll, or frames found in an earlier pass would be counted again and two
        // entries could be the same builder.
        frames.clear();
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* f = dynamic_cast<ConvTemplateBuilderFrame*>(w); f && f->IsShownOnScreen()) frames.push_back(f);
        return frames.size() == 2;
    }, 5s));
    // The window passed to the command becomes the builder's parent.
    EXPECT_EQ(frames[0]->GetParent(), owner);
    pick(frames[0]->panel()->fromPicker(), from);
    pick(frames[0]->panel()->toPicker(), to);
    EXPECT_TRUE(frames[0]->panel()->document().hasTemplate);
    EXPECT_FALSE(frames[1]->panel()->document().hasTemplate) << "each builder has its own template";
    // Position 0 means that the title begins with this text. What follows it is left open.
    EXPECT_EQ(vorn::toUtf8(String(frames[1]->GetTitle())).rfind("Conversion Template Builder - ", 0), 0u);
    // The other builder's picker is checked too, since a choice shared between the frames would
    // show there even without a template.
    EXPECT_TRUE(frames[1]->panel()->fromPicker()->textField()->GetValue().empty());
}

}  // namespace
