// The conversion wizard under Xvfb, clicked through with the real toolkit:
// a calibration file of one definition version carried to others by hand
// (a new table given a user value, a full match, a restricted target) and
// by a template written to the program's template folder, the saved file
// read back; the disabled open-calibration choice, the overwrite refusal
// and the error texts.
#include "app/gui/conversion/ConvertWizard.h"

#include "app/base/conversion/ConvTemplate.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/gui/conversion/ConversionTools.h"
#include "app/gui/install/InstalledEcuPicker.h"
#include "app/gui/layouts/CalFileBrowseEdit.h"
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
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::Calibration;
using vorncom::ConvertWizard;
using vorncom::EcuIdentity;
using vorncom::Vyn;

namespace gw = vorn::gui::wx;

namespace {

using VynPtr = vorn::RefCountedGuardedPtr<Vyn>;

// Names the encoding explicitly, so that paths and texts held as std::string do not depend on the
// current locale.
String S(const std::string& utf8) { return String::FromUTF8(utf8.c_str()); }

// "ENGINE" of a version: "Main" at 0x1000, the options "Idle" and "Boost",
// the table "Spark" (4 cells x 0.5) and what the version adds.
struct Version {
    // The tests fill these fields by position, so their order matters: {"1.00", false, true} means
    // no Warmup but with Trim.
    const char* version;
    bool warmup = false;     // a new table "Warmup" (4 cells x 0.5)
    bool oldTrim = false;    // an option "Trim" the newer versions dropped
    bool restricted = false; // the constant CUSTOMER_VYN = 1
    // Size of "Main" in bytes. The fixture writes a 1024-byte image to match the default; another
    // size gives the same version a different memory layout.
    uint32_t mainSize = 1024;
};

// Builds one version of "ENGINE". The shared items keep the same addresses in each version, so the
// differences between two versions are just the ones the flags ask for.
VynPtr makeDefinition(const Version& v) {
    VynPtr d(new Vyn());
    d->setName(String("ENGINE"));
    d->setVersion(String(v.version));
    d->regions().append(new vorncom::Region(d.get(), v.mainSize, vorncom::EcuDataRef{0x1000, 1, 0},
                                            vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
    d->options().append(new vorncom::Option(d.get(), String("Idle"), {0x1010, 1, 0}));
    d->options().append(new vorncom::Option(d.get(), String("Boost"), {0x1011, 1, 0}));
    if (v.oldTrim) d->options().append(new vorncom::Option(d.get(), String("Trim"), {0x1012, 1, 0}));
    // Spark is always made and Warmup on request. With a region of 512 bytes, ending at 0x11FF,
    // Spark at 0x1100 still fits, while Warmup at 0x1200 would lie outside.
    for (auto [name, at, wanted] : {std::tuple{"Spark", 0x1100u, true}, std::tuple{"Warmup", 0x1200u, v.warmup}}) {
        if (!wanted) continue;
        auto* table = static_cast<vorncom::Table*>(d->tables().append(new vorncom::Table(d.get(), String(name), {at, 1, 0})));
        table->xAxis().setCount(4);
        table->xAxis().setFixedStart(vorncom::Var(0.0));
        table->xAxis().setFixedOffset(vorncom::Var(1000.0));
        // A shown value is the raw one times 0.5, so a raw 3 reads as 1.5.
        table->setMultiplier(vorncom::Var(0.5));
    }
    // A constant is a list with its name first and its values after it.
    if (v.restricted) d->systemConstants().push_back({String("CUSTOMER_VYN"), String("1")});
    return d;
}

// Searches the options, then the tables, and returns the raw value of the first item with that
// name. A negative site reads through an empty index, as the options need; a table needs a cell
// number. An unknown name records a test failure and returns -1.
int rawOf(const Vyn* d, const char* name, Calibration* c, int site = -1) {
    for (int kind = 0; kind < 2; ++kind) {
        const vorncom::EcuItemCollection& items = kind == 0 ? d->options() : d->tables();
        for (int i = 0; i < items.count(); ++i) {
            const vorncom::MetaObject* item = items.at(i);
            if (item->name() != String(name)) continue;
            const uint32_t at[1] = {uint32_t(site)};
            return item->getRaw(site < 0 ? vorncom::SiteIndex::empty() : vorncom::SiteIndex(at, 1), nullptr, c).toInt();
        }
    }
    ADD_FAILURE() << name << " not found";
    return -1;
}

// Sends a real pointer click to the middle of the window, so the window must be on screen and
// uncovered. The click takes effect once the event loop runs, which is why the callers wait for
// its result afterwards.
void click(wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    wxUIActionSimulator ui;
    ui.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    ui.MouseClick();
}

// How many colours the middle of the window's area shows on screen.
std::size_t coloursIn(const wxRect& area) {
    vorn::testing_support::ScreenPixels pixels(area);
    std::set<unsigned long> colours;
    // A failed capture counts as no colours, so a caller that is polling simply tries again.
    if (!pixels.ok()) return 0;
    // Looks at the middle half in both directions, which leaves the border out: for a face of 80
    // by 24 pixels, x runs from 20 to 59 and y from 6 to 17.
    for (int y = area.height / 4; y < area.height * 3 / 4; ++y)
        for (int x = area.width / 4; x < area.width * 3 / 4; ++x) colours.insert(pixels.at(x, y).GetRGB());
    return colours.size();
}

// The wizard as the screen shows it, kept as an artifact, once the Next
// button's face holds more than its background (its label is drawn).
void shot(ConvertWizard* wizard, const std::string& name) {
    // Painting happens in the event loop some time after a page is shown, so a picture taken at
    // once could catch an unfinished window. Three colours or more are taken as a drawn label.
    const wxRect button = wizard->nextButton()->GetScreenRect();
    EXPECT_TRUE(runLoopUntil([&] { return coloursIn(button) > 2; }, 30s)) << name << ": the Next button shows its label";
    vorn::testing_support::ScreenPixels pixels(static_cast<const wxWindow*>(wizard));
    // A failed assertion leaves this helper but not the calling test, which goes on without the
    // picture.
    ASSERT_TRUE(pixels.ok());
    wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // The PNG handler has to be registered before SaveFile() can write that format.
    wxInitAllImageHandlers();
    EXPECT_TRUE(pixels.image().SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/convert-" + name + ".png",
                                        wxBITMAP_TYPE_PNG));
}

// Gives each test four installed definitions, a saved source file and an owner window. The wizard
// itself is opened by the test, through open() or toManual(), except where the code under test
// creates it.
class ConvertWizardFlow : public ::testing::Test {
protected:
    ConvertWizardFlow() {
        // The tests address these by position: 0 is the source 1.00, 1 is 2.00 with Warmup and
        // without Trim, 2 is 3.00 with the source's items, and 3 is 9.00, like 2.00 but
        // restricted.
        definitions = {makeDefinition({"1.00", false, true}), makeDefinition({"2.00", true}),
                       makeDefinition({"3.00", false, true}), makeDefinition({"9.00", true, false, true})};
        // The opener is set for the whole process and holds this fixture's address, so the
        // destructor has to take it back. An identity that none of the four matches gets an empty
        // pointer, which the failure test relies on.
        vorncom::setVynOpener([this](const EcuIdentity& identity) -> VynPtr {
            for (const VynPtr& d : definitions)
                if (vorncom::definitionIdentity(d.get()).matches(identity)) return d;
            return {};
        });
        for (const VynPtr& d : definitions) install(*d);
        // The source file: Idle 7, Boost 9, Trim 4, Spark 2, 4, 6, 8.
        Vyn* from = definitions[0].get();
        vorn::RefCountedGuardedPtr<Calibration> c = Calibration::create(from);
        // The calibration is attached to its definition while it is filled and saved, then
        // detached, so that a test starts with a definition that carries none.
        from->setCalibration(c.get());
        std::vector<uint8_t> bytes(1024, 0);
        // An index here is the address less 0x1000: Idle at 0x1010 is byte 0x10, and cell i of
        // Spark is byte 0x100 + i, holding 2, 4, 6 and 8.
        bytes[0x10] = 7;
        bytes[0x11] = 9;
        bytes[0x12] = 4;
        for (int i = 0; i < 4; ++i) bytes[0x100 + std::size_t(i)] = uint8_t(2 * (i + 1));
        c->writeWithState(vorncom::EcuDataRef{0x1000, 1024, 0}, bytes.data(), nullptr, 1);
        sourcePath = S(folder.file("source.ZolTune"));
        // A constructor cannot use the ASSERT macros, because they return a value-less statement
        // from the function; a failed save is recorded and the test still runs.
        EXPECT_EQ(c->save(sourcePath), vorncom::kCalibrationOk);
        from->setCalibration(nullptr);
        frame = new wxFrame(nullptr, wxID_ANY, "owner");
        frame->Show();
    }
    // The order matters: the wizard goes before its owner, the loop then runs until no top-level
    // window is waiting to be deleted, and the definitions and the opener are released last, when
    // no window can still ask for them.
    ~ConvertWizardFlow() override {
        // The reference is empty when the test never opened a wizard or when Finish has already
        // closed it.
        if (wizard) wizard->Destroy();
        delete frame;
        runLoopUntil([] {
            for (wxWindow* w : wxTopLevelWindows)
                if (wxTheApp->IsScheduledForDestruction(w)) return false;
            return true;
        });
        for (const VynPtr& d : definitions) d->setCalibration(nullptr);
        vorncom::setVynOpener({});
    }

    // Writes the definition to a file of its own, named after its version, and registers that file
    // as installed. Two definitions with the same version would overwrite each other here.
    void install(Vyn& d) {
        vorncom::VynFileData data;
        const std::string path = folder.file("def-" + vorn::toUtf8(d.version()) + ".vyn");
        const auto bytes = vorncom::writeVyn(d, data);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before installFile() opens the path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        vorncom::EcuInstallHandler::instance().installFile(S(path));
    }
    EcuIdentity identityOf(int i) const { return vorncom::definitionIdentity(definitions[std::size_t(i)].get()); }

    void open() {
        // The window belongs to the toolkit and the fixture keeps a weak reference, so it must not
        // be deleted directly.
        wizard = new ConvertWizard(frame);
        wizard->showModeless();
        ASSERT_TRUE(runLoopUntil([&] { return wizard->IsShownOnScreen(); }, 30s));
    }
    // Next by a click, once it is enabled; true when the page then shows.
    bool next(wxWindow* expected) {
        // The button's state follows the page's updates, so it is waited for instead of read once.
        // If it stays disabled for five seconds the answer is false and nothing is clicked.
        if (!runLoopUntil([&] { return wizard && wizard->nextButton()->IsEnabled(); }, 5s)) return false;
        click(wizard->nextButton());
        // A wizard that has closed also counts as success, so a test that goes on to use it
        // depends on the wizard still being there.
        return runLoopUntil([&] { return !wizard || wizard->currentPage() == expected; }, 5s);
    }
    // The source file chosen on the first page and the target picked by hand.
    void toManual(int target) {
        // Stops on the version page with the target chosen but Next not yet pressed; the test then
        // states which page it expects, and that depends on the target.
        open();
        wizard->pageSelectCal()->fileEdit()->setPath(sourcePath);
        ASSERT_TRUE(next(wizard->pageNewVersion()));
        wizard->pageNewVersion()->selectManual();
        // Setting the value from code leaves the wizard on this page, unlike changed(), which acts
        // as the user's choice and moves on.
        wizard->pageNewVersion()->installedEcus()->setValue(identityOf(target));
        ASSERT_FALSE(wizard->pageNewVersion()->installedEcus()->value().empty());
    }
    // Turns the rows into plain text such as "Table: Warmup", so that a whole list is compared at
    // once, order included.
    std::vector<std::string> rows(const vorncom::ConvertItemModel& model) const {
        std::vector<std::string> out;
        for (const auto& row : model.items) out.push_back(vorn::toUtf8(row.text));
        return out;
    }

    // Declared first and therefore destroyed last, after the definitions and the paths that refer
    // to files in it.
    vorn::testing_support::TempFolder folder{"convert-wizard"};
    std::vector<VynPtr> definitions;
    String sourcePath;
    wxFrame* frame = nullptr;
    // Becomes null by itself when the window is destroyed, which is how the tests notice that the
    // wizard has closed.
    wxWeakRef<ConvertWizard> wizard;
};

TEST_F(ConvertWizardFlow, WithNoOpenCalibrationOnlyAFileLeadsOn) {
    open();
    shot(wizard, "select-calibration");
    vorncom::ConvertPageSelectCal* page = wizard->pageSelectCal();
    // Setting the box from code works even where the user could not tick it; the wait that follows
    // shows that the page's own update reverses it.
    page->useCurrentCalCheck()->SetValue(true);
    // The next update unticks and disables it.
    EXPECT_TRUE(runLoopUntil(
        [&] { return !page->useCurrentCalCheck()->IsEnabled() && !page->useCurrentCalCheck()->GetValue(); }, 5s));
    EXPECT_TRUE(page->fileEdit()->IsEnabled());
    EXPECT_FALSE(wizard->nextButton()->IsEnabled());
    EXPECT_FALSE(wizard->backButton()->IsEnabled());
    EXPECT_EQ(wizard->nextButton()->GetLabel(), "&Next >");
    EXPECT_EQ(wizard->GetTitle(), "Convert Calibration");
    // The path is what enables Next: it was disabled just above, and next() clicks only after it
    // becomes enabled.
    page->fileEdit()->setPath(sourcePath);
    EXPECT_TRUE(next(wizard->pageNewVersion()));
    ASSERT_NE(wizard->source(), nullptr);
    EXPECT_EQ(vorn::toUtf8(wizard->source()->vyn()->version()), "1.00");
}

// By hand to 2.00: "Warmup" is new, "Trim" is gone. Warmup takes a user
// value through its scaling; then Save writes what the file reads back.
TEST_F(ConvertWizardFlow, ByHandTheNewItemTakesAUserValueAndTheFileIsSaved) {
    toManual(1);
    shot(wizard, "new-version");
    ASSERT_TRUE(next(wizard->pageUnassigned()));
    shot(wizard, "unassigned");
    vorncom::ConvertPageUnassigned* page = wizard->pageUnassigned();
    // The two lists are the two directions of the difference: target items without a source, and
    // source items that found no place in the target.
    EXPECT_EQ(rows(page->toRows()), std::vector<std::string>{"Table: Warmup"});
    EXPECT_EQ(rows(page->fromRows()), std::vector<std::string>{"Option: Trim"});
    // The item has to be selected before a value is assigned, because assign() works on the
    // selection.
    ASSERT_TRUE(page->selectItem(page->toGrid(), page->toRows().items[0].item));
    page->assignRadio()->SetValue(true);

    // A text that is no number writes nothing and says so.
    page->assignValue()->SetValue("abc");
    // Waits until the page has taken in both the radio button and the text: the source grid goes
    // off because a typed value is used, and the button because "abc" is no number.
    EXPECT_TRUE(runLoopUntil([&] { return !page->assignButton()->IsEnabled() && !page->fromGrid()->IsEnabled(); }, 30s));
    {
        vorn::AutomationCallScope quiet;
        // Called directly, since the disabled button would ignore a click. The scope around it
        // collects the message as text instead of stopping on a box.
        page->assign();
        EXPECT_EQ(quiet.text(), "Unsuitable value provided");
    }
    EXPECT_EQ(rows(page->toRows()), std::vector<std::string>{"Table: Warmup"});
    // The refused text must leave the four cells of the destination untouched, at 0.
    for (int site = 0; site < 4; ++site) EXPECT_EQ(rawOf(definitions[1].get(), "Warmup", wizard->destination()->storage(), site), 0);

    // The typed value goes through the table's scaling: 1.5 divided by 0.5 is a raw 3, written to
    // all four cells.
    page->assignValue()->SetValue("1.5");
    ASSERT_TRUE(runLoopUntil([&] { return page->assignButton()->IsEnabled(); }, 30s));
    click(page->assignButton());
    ASSERT_TRUE(runLoopUntil([&] { return page->toRows().items.empty(); }, 30s));
    auto* destination = wizard->destination()->storage();
    for (int site = 0; site < 4; ++site) EXPECT_EQ(rawOf(definitions[1].get(), "Warmup", destination, site), 3);

    // Nothing is left unassigned: Next goes past the by-address page.
    ASSERT_TRUE(next(wizard->pageSave()));
    shot(wizard, "save");
    EXPECT_FALSE(wizard->pageSave()->fileEdit()->path().empty()) << "a path is proposed";
    // The name is given without an extension, and the path read back afterwards carries one. Later
    // steps therefore use the path from the edit, not the name passed in.
    wizard->pageSave()->fileEdit()->setPath(S(folder.file("converted")));
    // The name carries the target version's tag.
    const String target = wizard->pageSave()->fileEdit()->path();
    EXPECT_TRUE(target.EndsWith(".ZolTune")) << target;
    ASSERT_TRUE(next(wizard->pageComplete()));
    EXPECT_EQ(wizard->nextButton()->GetLabel(), "Fi&nish");
    shot(wizard, "complete");

    vorncom::CalibrationMessages warnings;
    // Reads the file afresh, so the checks below see what was written to disk and not the wizard's
    // copy in memory.
    vorn::RefCountedGuardedPtr<Calibration> saved = Calibration::loadFile(target, warnings);
    ASSERT_TRUE(saved.get());
    Vyn* to = definitions[1].get();
    EXPECT_EQ(vorn::toUtf8(saved->vyn()->version()), "2.00");
    EXPECT_EQ(rawOf(to, "Idle", saved.get()), 7);
    EXPECT_EQ(rawOf(to, "Boost", saved.get()), 9);
    for (int site = 0; site < 4; ++site) {
        EXPECT_EQ(rawOf(to, "Spark", saved.get(), site), 2 * (site + 1));
        EXPECT_EQ(rawOf(to, "Warmup", saved.get(), site), 3);
    }
    click(wizard->nextButton());
    EXPECT_TRUE(runLoopUntil([&] { return !wizard; }, 30s)) << "Finish closes the wizard";
}

// A target that has every source item (3.00 keeps Trim too) goes from the
// version page straight to Save; the by-address pass leaves its note.
TEST_F(ConvertWizardFlow, AFullMatchGoesStraightToSave) {
    // Definition 3.00 has Idle, Boost, Trim and Spark like the source and no Warmup, so nothing is
    // left over on either side.
    toManual(2);
    ASSERT_TRUE(next(wizard->pageSave()));
    EXPECT_TRUE(wizard->converter().unassignedDest.empty());
    wizard->backButton()->SetFocus();
    click(wizard->backButton());
    ASSERT_TRUE(runLoopUntil([&] { return wizard->currentPage() == wizard->pageNewVersion(); }, 30s));
    // By hand to 2.00 now: the Unassigned page, then the by-address note.
    // Choosing a version in the picker moves on by itself.
    wizard->pageNewVersion()->installedEcus()->setValue(identityOf(1));
    // Stands for the user's pick in the list. The page changes within this call, so it can be
    // checked without running the event loop.
    wizard->pageNewVersion()->installedEcus()->changed();
    EXPECT_EQ(wizard->currentPage(), wizard->pageUnassigned());
    // Warmup is left without a value this time, so Next leads to the by-address page that is
    // skipped when nothing is unassigned.
    ASSERT_TRUE(next(wizard->pageConvertAddr()));
    shot(wizard, "by-address");
    wizard->pageConvertAddr()->convertByAddressCheck()->SetValue(true);
    ASSERT_TRUE(next(wizard->pageSave()));
    EXPECT_TRUE(wizard->destination()->notes().Contains("Remaining items converted by comcode / address."));
}

// The mediator's conversion: the given calibrations, converted at once
// (no template fits), the wizard modal on Save with Finish, the result
// saved in "AutoConversion" and opening it not offered.
TEST_F(ConvertWizardFlow, TheAutomaticConversionOpensOnSaveAndFinishes) {
    vorncom::CalibrationMessages warnings;
    vorn::RefCountedGuardedPtr<Calibration> source = Calibration::loadFile(sourcePath, warnings);
    ASSERT_TRUE(source.get());
    Vyn* to = definitions[2].get();
    vorn::RefCountedGuardedPtr<Calibration> target = Calibration::create(to);
    // The target is attached to its definition before the run. The conversion fills this very
    // object, and the checks at the end read it directly.
    to->setCalibration(target.get());
    bool onSave = false, openOffered = true;
    String label, path;
    using Driver = vorn::testing_support::ModalDriver<ConvertWizard>;
    // The modal call blocks the test, so the driver acts from inside it. The first step copies
    // what is needed into locals, because the wizard may be gone when the call returns, and places
    // the pointer; the click is a step of its own, so the move can be handled first.
    Driver driver({[&](ConvertWizard* w) {
                       onSave = w->currentPage() == w->pageSave();
                       label = w->nextButton()->GetLabel();
                       openOffered = w->pageComplete()->openConvertedCalCheck()->IsEnabled();
                       path = w->pageSave()->fileEdit()->path();
                       const wxRect r = w->nextButton()->GetScreenRect();
                       wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                   },
                   [](ConvertWizard*) { wxUIActionSimulator().MouseClick(); }});
    vorncom::ConversionTools tools;
    EXPECT_TRUE(tools.implements(CalibrationTools::ConversionWizard));
    // Returns when the driver's click on Finish has closed the wizard, so the driver must be set
    // up before this call.
    EXPECT_EQ(tools.runConversionWizard(frame, source.get(), target.get()), wxID_OK);
    EXPECT_TRUE(onSave);
    EXPECT_EQ(label, String("Fi&nish"));
    EXPECT_FALSE(openOffered);
    EXPECT_TRUE(path.StartsWith(vorn::appFolderPath(String("AutoConversion"), false))) << path;
    // Finish on the Save page also writes the file: the path read while the wizard was open exists
    // afterwards.
    EXPECT_TRUE(vorn::fileExists(path)) << path;
    EXPECT_EQ(rawOf(to, "Idle", target.get()), 7);
    // Trim keeps its 4 because 3.00 still has that option; cell 2 of Spark is the third value, 6.
    EXPECT_EQ(rawOf(to, "Trim", target.get()), 4);
    EXPECT_EQ(rawOf(to, "Spark", target.get(), 2), 6);
}

// A restricted target asks first; Next waits for "Convert anyway".
TEST_F(ConvertWizardFlow, ARestrictedTargetNeedsTheUsersConsent) {
    toManual(3);
    ASSERT_TRUE(next(wizard->pageCustomerVyn()));
    shot(wizard, "restricted");
    EXPECT_EQ(wizard->destination(), nullptr) << "nothing is converted before the consent";
    // The update is sent by hand so that the button's state is worked out now. Without it the
    // check could read a state from before the page appeared.
    wxUpdateUIEvent update(wizard->GetId());
    wizard->ProcessWindowEvent(update);
    EXPECT_FALSE(wizard->nextButton()->IsEnabled());
    click(wizard->pageCustomerVyn()->continueAnywayCheck());
    ASSERT_TRUE(runLoopUntil([&] { return wizard->nextButton()->IsEnabled(); }, 30s));
    // After the consent the usual path follows: 9.00 adds Warmup and lacks Trim, so there are
    // unassigned items to show.
    ASSERT_TRUE(next(wizard->pageUnassigned()));
    EXPECT_EQ(vorn::toUtf8(wizard->destination()->vyn()->version()), "9.00");
}

// Through a template: the version page lists it and Next goes to Save,
// though Warmup has no partner; a refused overwrite stays there.
TEST_F(ConvertWizardFlow, ATemplateGoesToSaveAndAnOverwriteRefusedStays) {
    qvcore::ConvTemplate recipe([this](const EcuIdentity& identity) { return vorncom::openVyn(identity); });
    recipe.create(definitions[0].get(), definitions[1].get());
    const String folderOfTemplates = vorn::joinPath(vorn::appFolder(4, true), String("conversion templates"));
    vorn::createDirectories(folderOfTemplates);
    // The template has to be in the folder before the version page is reached, since that page is
    // expected to list it.
    ASSERT_TRUE(recipe.saveAs(vorn::joinPath(folderOfTemplates, String("to200.cvt"))));

    open();
    wizard->pageSelectCal()->fileEdit()->setPath(sourcePath);
    ASSERT_TRUE(next(wizard->pageNewVersion()));
    vorncom::ConvertPageNewVersion* page = wizard->pageNewVersion();
    // Expects exactly one template, so a file left in the shared folder by another test would
    // break this. That is why each test deletes its own at the end.
    ASSERT_EQ(page->templateCount(), 1);
    EXPECT_FALSE(page->isManual());
    EXPECT_FALSE(wizard->nextButton()->IsEnabled()) << "no template is chosen for the user";
    // Selects the first row from code; this is what enables Next, which was disabled while no
    // template was chosen.
    page->convertList()->setSelection(vorn::ModelSelection(page->convertList()->index(0, 0)));
    ASSERT_TRUE(next(wizard->pageSave()));
    ASSERT_NE(wizard->destination(), nullptr);
    Calibration* made = wizard->destination()->storage();
    EXPECT_EQ(rawOf(definitions[1].get(), "Idle", made), 7);
    EXPECT_EQ(rawOf(definitions[1].get(), "Spark", made, 3), 8);

    // Without leave to overwrite (or to make a folder) the save is refused
    // and the wizard stays; with it the file is written.
    wizard->pageSave()->fileEdit()->setPath(S(folder.file("existing")));
    // Reads the path back from the edit, so that the file created next has exactly the name the
    // wizard will try to write.
    const std::string existing = vorn::toUtf8(wizard->pageSave()->fileEdit()->path());
    // The word marks the old content: as long as it can be read back, the refused saves have not
    // touched the file.
    std::ofstream(existing) << "kept";
    struct Case {
        String path;
        uint32_t options;
        bool moves;
    };
    const String missingFolder = S(folder.file("new folder/x"));
    // The case that is allowed to overwrite comes last, because it replaces the marker and moves
    // the wizard off the Save page. Option 0 gives no leave, and 2 lets the existing file be
    // replaced.
    for (const Case& c : {Case{S(existing), 0, false}, Case{missingFolder, 0, false}, Case{S(existing), 2, true}}) {
        vorn::AutomationCallScope quiet;
        // The options are shared by the whole process, so the previous value is kept and put back
        // after the call, before any expectation is checked.
        const uint32_t outer = vorn::automationFileOptions();
        vorn::automationFileOptions() = c.options;
        wizard->pageSave()->fileEdit()->setPath(c.path);
        EXPECT_EQ(wizard->goNext(), c.moves) << c.path;
        vorn::automationFileOptions() = outer;
        EXPECT_EQ(wizard->currentPage() == wizard->pageComplete(), c.moves) << c.path;
        // A refusal must leave no trace: the old file keeps its content, and the missing folder is
        // not created on the way.
        if (!c.moves) {
            std::ifstream in(existing);
            std::string content;
            std::getline(in, content);
            EXPECT_EQ(content, "kept");
            EXPECT_FALSE(vorn::isDirectory(S(folder.file("new folder"))));
        }
    }
    vorncom::CalibrationMessages warnings;
    // The path that held the marker now loads as a calibration, so the file was really replaced.
    vorn::RefCountedGuardedPtr<Calibration> saved = Calibration::loadFile(S(existing), warnings);
    ASSERT_TRUE(saved.get());
    EXPECT_EQ(rawOf(definitions[1].get(), "Boost", saved.get()), 9);
    vorn::deleteFile(vorn::joinPath(folderOfTemplates, String("to200.cvt")));
}

// A template whose copy of the source definition has other memory regions
// than the calibration's is refused with the reason: nothing is converted.
TEST_F(ConvertWizardFlow, ATemplateThatDoesNotFitTheCalibrationIsRefusedWithTheReason) {
    // Same name, version and items as the source, but "Main" has 512 bytes instead of 1024, so the
    // memory layout is the one thing that differs.
    VynPtr relaid = makeDefinition({"1.00", false, true, false, 512});
    qvcore::ConvTemplate recipe([this](const EcuIdentity& identity) { return vorncom::openVyn(identity); });
    recipe.create(relaid.get(), definitions[1].get());
    const String folderOfTemplates = vorn::joinPath(vorn::appFolder(4, true), String("conversion templates"));
    vorn::createDirectories(folderOfTemplates);
    const String file = vorn::joinPath(folderOfTemplates, String("relaid.cvt"));
    ASSERT_TRUE(recipe.saveAs(file));

    open();
    wizard->pageSelectCal()->fileEdit()->setPath(sourcePath);
    ASSERT_TRUE(next(wizard->pageNewVersion()));
    vorncom::ConvertPageNewVersion* page = wizard->pageNewVersion();
    ASSERT_EQ(page->templateCount(), 1);
    page->convertList()->setSelection(vorn::ModelSelection(page->convertList()->index(0, 0)));
    {
        vorn::AutomationCallScope quiet;
        // Calls the conversion directly to see the page it returns. On this refusal it is the
        // final page, although no destination was made.
        EXPECT_EQ(wizard->runConversion(), static_cast<wxWindow*>(wizard->pageComplete()));
        // Looks for two fragments instead of the whole message, so the wording around them may
        // change without breaking the test.
        EXPECT_NE(quiet.text().find("does not fit the calibration to convert"), std::string::npos) << quiet.text();
        EXPECT_NE(quiet.text().find("memory regions"), std::string::npos) << quiet.text();
    }
    EXPECT_EQ(wizard->destination(), nullptr) << "nothing converted, nothing to save";
    vorn::deleteFile(file);
}

// The failures say what went wrong and stay where they were.
TEST_F(ConvertWizardFlow, TheFailuresSayWhy) {
    open();
    wizard->pageSelectCal()->fileEdit()->setPath(S(folder.file("missing.ZolTune")));
    {
        vorn::AutomationCallScope quiet;
        click(wizard->nextButton());
        // The message appears when the loop handles the click. The result is checked in the next
        // line, so a timeout shows up there as an empty text.
        runLoopUntil([&] { return !quiet.text().empty(); }, 5s);
        EXPECT_FALSE(quiet.text().empty()) << "a file that does not load is reported";
    }
    EXPECT_EQ(wizard->currentPage(), wizard->pageSelectCal());

    wizard->pageSelectCal()->fileEdit()->setPath(sourcePath);
    ASSERT_TRUE(next(wizard->pageNewVersion()));
    struct Case {
        bool manual;
        EcuIdentity target;
        const char* said;
    };
    // No definition has this name, so the opener returns an empty pointer and the conversion has
    // no target to open.
    const EcuIdentity unknown = EcuIdentity::fromNameAndVersion(String("GEARBOX"), String("1.00"));
    for (const Case& c : {Case{false, EcuIdentity(), "Inavlid conversion template selected"},
                          Case{true, unknown, "Failed to open ECU definition file for "}}) {
        // Tab 0 holds the templates and tab 1 the choice by hand. The first case leaves the
        // template list without a selection.
        wizard->pageNewVersion()->tabs()->SetSelection(c.manual ? 1 : 0);
        if (c.manual) {
            wizard->pageNewVersion()->selectManual();
            wizard->pageNewVersion()->presetIdentity(c.target);
        }
        vorn::AutomationCallScope quiet;
        wxWindow* after = wizard->runConversion();
        // Finding the text at position 0 means that the message starts with it. The second message
        // continues after the fixed part, so a comparison for equality would not do. The text is
        // matched letter for letter.
        EXPECT_EQ(quiet.text().rfind(c.said, 0), 0u) << quiet.text();
        // The returned page differs by route: the final page when the target chosen by hand cannot
        // be opened, and the Save page when no template is selected.
        EXPECT_EQ(after, c.manual ? static_cast<wxWindow*>(wizard->pageComplete()) : wizard->pageSave());
    }

    // Save without a destination.
    wizard->showPage(wizard->pageSave());
    vorn::AutomationCallScope quiet;
    wizard->pageSave()->fileEdit()->setPath(S(folder.file("x.ZolTune")));
    EXPECT_FALSE(wizard->goNext());
    EXPECT_EQ(quiet.text(), "Destination calibration object is not valid.");
}

TEST(ConvertRestriction, TheConstantOrTheFileNameMarksARestrictedDefinition) {
    struct Case {
        const char* constant;  // null: none; "": no entries
        const char* file;
        bool restricted;
    };
    // The file name counts regardless of case, but neither the folder ("/customer/engine.vyn") nor
    // a later dotted part ("engine.customer.vyn") does. Either sign is enough: a constant of "0"
    // does not clear "Customer.vyn". "0" and "false" count as no, while "1", "yes" and a constant
    // without a value count as yes.
    for (const Case& c : {Case{nullptr, "/defs/engine.vyn", false}, Case{nullptr, "/defs/Engine_CUSTOMER.vyn", true},
                          Case{nullptr, "/customer/engine.vyn", false}, Case{nullptr, "/defs/engine.customer.vyn", false},
                          Case{"1", "/defs/engine.vyn", true}, Case{"0", "/defs/Customer.vyn", true}, Case{"0", "/defs/engine.vyn", false},
                          Case{"yes", "", true}, Case{"", "", true}, Case{"false", "", false}}) {
        Vyn d;
        if (c.constant) {
            // The list starts with the name alone. An empty text adds nothing to it, which gives a
            // constant that exists but has no value, unlike the null case, where there is no
            // constant.
            Vyn::Constant constant{String("CUSTOMER_VYN")};
            if (*c.constant) constant.push_back(String(c.constant));
            d.systemConstants().push_back(constant);
        }
        EXPECT_EQ(vorncom::isRestrictedDefinition(&d, String(c.file)), c.restricted)
            << (c.constant ? c.constant : "-") << " " << c.file;
    }
}

}  // namespace
