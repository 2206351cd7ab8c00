// The installed-ECU panel, the "Select ECU" dialog and the picker field
// under a real display, on a real store of installed definitions in a
// temporary folder; rows and buttons are clicked through the X server.

#include "app/gui/install/InstalledEcuPanel.h"
#include "app/gui/install/InstalledEcuPicker.h"

#include "ecu/definition/DefinitionArchive.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/VynFile.h"
#include "framework/core/FsPath.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/ProgressDialog.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qvcore {
namespace {

namespace fs = std::filesystem;
namespace gw = vorn::gui::wx;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::EcuIdentity;
using vorncom::EcuInstallation;

// The store's interface takes the library's String while the tests keep std::filesystem paths;
// fromFsPath converts one way and toFsPath, used on the paths the store returns, the other.
String S(const fs::path& path) { return vorn::fromFsPath(path); }

// A click (or double click) in the middle of a grid row's first cell.
void clickRow(gw::AbstractModelGrid* grid, int row, bool twice = false) {
    // The cell's rectangle is relative to the grid's viewport, so the point has to go through that
    // window's ClientToScreen. The click lands five pixels inside the cell's left edge and halfway
    // down: a cell at (0, 20) that is 18 high is hit at (5, 29). The row is counted as shown,
    // after sorting.
    const wxRect cell = grid->clientCellRect(row, 0);
    wxUIActionSimulator ui;
    ui.MouseMove(grid->viewport()->ClientToScreen(wxPoint(cell.x + 5, cell.y + cell.height / 2)));
    if (twice)
        ui.MouseDblClick();
    else
        ui.MouseClick();
}

// The simulator only sends input; the window reacts once the event loop runs, so a caller has to
// follow with runLoopUntil or settle before it checks anything. A window at x 100 that is 80 wide
// is clicked at x 140.
void clickWindow(wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    wxUIActionSimulator ui;
    ui.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    ui.MouseClick();
}

void saveShot(wxWindow* window, const std::string& name) {
    const wxString folder(VORN_INSTALL_SCREENSHOT_FOLDER);
    // With wxPATH_MKDIR_FULL missing parent folders are created too, and a folder that exists
    // already is no error.
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // SaveFile needs a handler for PNG; without one registered it returns false and the check
    // below fails.
    wxInitAllImageHandlers();
    const wxImage image = vorn::testing_support::ScreenPixels(window).image();
    EXPECT_TRUE(image.SaveFile(folder + "/" + name + ".png", wxBITMAP_TYPE_PNG));
}

// Reads the names model itself, not a sorted view of it, so the tests that compare this list also
// check the order in which the panel fills the model.
std::vector<std::string> names(const InstalledEcuPanel& panel) {
    std::vector<std::string> out;
    for (const String& n : panel.namesModel().items) out.push_back(vorn::toUtf8(n));
    return out;
}

// The version texts in the order the grid shows them.
std::vector<std::string> shownVersions(const InstalledEcuPanel& panel) {
    // The proxy's order holds, for each shown row, the index of its item in the model. With items
    // 1.00, 2.00, 0.90 and the order 2, 0, 1 the result is 0.90, 1.00, 2.00.
    std::vector<std::string> out;
    for (int source : panel.versionsProxy().order())
        out.push_back(panel.versionsModel().items[std::size_t(source)].record.identity.version());
    return out;
}

// The grid row that shows the version.
int viewRowOf(const InstalledEcuPanel& panel, const std::string& version) {
    // The result is an index into the view and so fits clickRow, not the model's items. It is -1
    // for a version that is not listed, so a test that clicks the row must first have the
    // version's name selected.
    const auto& order = panel.versionsProxy().order();
    for (std::size_t i = 0; i < order.size(); ++i)
        if (panel.versionsModel().items[std::size_t(order[i])].record.identity.version() == version) return int(i);
    return -1;
}

// Gives every test a fresh store on temporary folders and a frame to put windows in. Tests fill
// the store with install or dropPacked, build the panel, dialog or field on it, act, and then run
// the event loop until the effect is there.
class InstalledEcus : public ::testing::Test {
protected:
    InstalledEcus() {
        store = std::make_unique<vorncom::EcuInstallHandler>(S(defs), S(folder.path() / "user"));
    }
    ~InstalledEcus() override {
        // A dialog destroyed late must not outlive the test's store.
        runLoopUntil([] {
            // Destroy on a top-level window only schedules its deletion, which happens when the
            // event loop is idle. The loop therefore runs until no window is waiting, while the
            // store, a member, is still alive.
            for (wxWindow* w : wxTopLevelWindows)
                if (wxTheApp->IsScheduledForDestruction(w)) return false;
            return true;
        });
    }

    // Writes a definition that has only a name and a version set, the rest as default constructed.
    // It goes to the folder "src", apart from the store's own folder, so that a listing of the
    // store's folder does not meet the source file.
    fs::path writeVyn(const std::string& file, const char* ecu, const char* version) {
        vorncom::Vyn vyn;
        vorncom::VynFileData data;
        vyn.setName(String(ecu));
        vyn.setVersion(String(version));
        const fs::path path = folder.path() / "src" / file;
        fs::create_directories(path.parent_path());
        const auto bytes = vorncom::writeVyn(vyn, data);
        // The stream is a temporary, closed at the end of this statement, so the whole file is on
        // disk before the path is returned and installed.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    void install(const std::string& file, const char* ecu, const char* version) {
        // The store posts its change, so a panel that exists already shows the new entry only
        // after the loop has run; tests call settle for that.
        store->installFile(S(writeVyn(file, ecu, version)));
    }
    // A packed definition put straight into the store's folder, not installed.
    fs::path dropPacked(const std::string& file, const char* ecu, const char* version) {
        // A test may drop a file before anything was installed, so the folder may not exist yet;
        // creating one that exists is harmless.
        fs::create_directories(defs);
        vorn::TStdStringStream source;
        source.write("x", 1);
        // Writing the single byte moved the stream's position to 1; it goes back to the start so
        // that the archive is written from the whole content.
        source.seek(0, 0);
        const fs::path path = defs / file;
        vorncom::writeDefinitionArchive(S(path), EcuIdentity::fromNameAndVersion(String(ecu), String(version)), source);
        return path;
    }
    // The frame owns the panel as its child, so the returned pointer must not be deleted. The
    // panel gets a bare pointer to the store: a test that wants another store has to replace it
    // before this call.
    InstalledEcuPanel* makePanel() {
        auto* panel = new InstalledEcuPanel(frame.frame, store.get());
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        // Clicks need a grid that is laid out and on screen. This is an EXPECT because ASSERT
        // returns without a value and so cannot be used in a function that returns one.
        EXPECT_TRUE(runLoopUntil([&] { return panel->versionsGrid()->IsShownOnScreen(); }));
        return panel;
    }
    // Waits for the store's posted change to reach the panel.
    void settle() {
        // Call this right after the store's change, without running the event loop in between: it
        // connects only now, and a change that was delivered earlier would be waited for in vain.
        // After a simulated click it works too, since the click is handled only once the loop
        // runs.
        bool changed = false;
        vorn::SignalConnection connection =
            store->installationsChanged.connect([&](vorncom::EcuInstallHandler*) { changed = true; });
        EXPECT_TRUE(runLoopUntil([&] { return changed; }));
        // The handler refers to the local flag, so it must be gone from the store's signal before
        // this function returns.
        connection.disconnect();
    }

    // The order of these members matters. The definitions' path is built from the temporary folder
    // and must come after it, and destruction runs backwards: first the frame, then the store, and
    // the folder with the files last.
    vorn::testing_support::TempFolder folder{"installed-ecus"};
    const fs::path defs = folder.path() / "defs";
    std::unique_ptr<vorncom::EcuInstallHandler> store;
    vorn::testing_support::TestFrame frame{"installed ECUs", wxSize(560, 320)};
};

TEST_F(InstalledEcus, OneRowPerNameAndVersionSortedAndTheSelectionSurvivesRefreshes) {
    // Installed neither by name nor by version order, so the sorted lists expected below cannot
    // come from the order of installation.
    install("e1.vyn", "ENGINE", "1.00");
    install("e2.vyn", "ENGINE", "2.00");
    install("e0.vyn", "ENGINE", "0.90");
    install("g.vyn", "gear", "1.00");
    install("a.vyn", "Alpha", "1.00");
    InstalledEcuPanel* panel = makePanel();
    EXPECT_EQ(names(*panel), (std::vector<std::string>{"Alpha", "ENGINE", "gear"}));
    EXPECT_FALSE(panel->hasSelection());

    // The user picks the name, then a version.
    clickRow(panel->namesGrid(), 1);
    // Row 1 is ENGINE, the second of the three names. Its versions appear only once the click is
    // handled, and the count of three shows that the list was filled for this name.
    ASSERT_TRUE(runLoopUntil([&] { return panel->versionsModel().count() == 3; }));
    EXPECT_EQ(shownVersions(*panel), (std::vector<std::string>{"0.90", "1.00", "2.00"}));
    // A name without a version does not count as a selection; hasSelection turns true only with
    // the version's row, although currentSelection already holds the name.
    EXPECT_FALSE(panel->hasSelection());
    clickRow(panel->versionsGrid(), viewRowOf(*panel, "2.00"));
    ASSERT_TRUE(runLoopUntil([&] { return panel->hasSelection(); }));
    EXPECT_EQ(panel->currentSelection(), EcuNameAndVersion(String("ENGINE"), String("2.00")));

    // Another installation refreshes the lists; the pair stays selected.
    install("t.vyn", "TRANS", "1.00");
    settle();
    // The order ignores case: compared by character codes, "TRANS" would come before "gear", as
    // capital letters have the lower codes.
    EXPECT_EQ(names(*panel), (std::vector<std::string>{"Alpha", "ENGINE", "gear", "TRANS"}));
    EXPECT_EQ(panel->currentSelection(), EcuNameAndVersion(String("ENGINE"), String("2.00")));

    // The selected version uninstalled: only the name stays selected.
    EcuInstallation record = *panel->selectedEcu();
    // The record is a copy, so it stays usable when the refresh takes the selection away; the loop
    // below fills it anew for each remaining version.
    store->uninstall(record);
    settle();
    EXPECT_EQ(panel->currentSelection(), EcuNameAndVersion(String("ENGINE"), String()));
    EXPECT_FALSE(panel->hasSelection());
    // The name gone: nothing.
    for (const char* v : {"1.00", "0.90"}) {
        // The lookup fills the record through its last argument, and uninstall then gets the
        // store's own data for that version.
        ASSERT_TRUE(store->findByNameAndVersion(String("ENGINE"), String(v), &record));
        store->uninstall(record);
    }
    // Both removals are made before the loop runs again, so one wait covers them; with its last
    // version the name leaves the list and both halves of the pair become empty.
    settle();
    EXPECT_EQ(panel->currentSelection(), EcuNameAndVersion());

    // select returns true only if the version was found too. With a known name and an unknown
    // version it returns false but still moves to the name: asking for gear 9.99 leaves gear
    // selected with an empty version. The overload that takes an identity reports a missing
    // version in the same way.
    EXPECT_FALSE(panel->select(EcuNameAndVersion(String("NONE"), String())));
    EXPECT_FALSE(panel->select(EcuNameAndVersion(String("gear"), String("9.99"))));
    EXPECT_EQ(panel->currentSelection(), EcuNameAndVersion(String("gear"), String()));
    EXPECT_TRUE(panel->select(EcuIdentity::fromNameAndVersion(String("TRANS"), String("1.00"))));
    EXPECT_EQ(panel->currentSelection(), EcuNameAndVersion(String("TRANS"), String("1.00")));
    EXPECT_FALSE(panel->select(EcuIdentity::fromNameAndVersion(String("TRANS"), String("7.00"))));
}

TEST_F(InstalledEcus, DoubleClickingAVersionRaisesActivatedAndAnEmptyAreaDoesNot) {
    install("e1.vyn", "ENGINE", "1.00");
    InstalledEcuPanel* panel = makePanel();
    std::vector<EcuIdentity> raised;
    panel->activated.connect([&](EcuIdentity identity) { raised.push_back(identity); });
    // The name alone: selected, but no version, so false.
    EXPECT_FALSE(panel->select(EcuNameAndVersion(String("ENGINE"), String())));
    ASSERT_EQ(panel->versionsModel().count(), 1);
    // With one version installed, row 0 of the view is 1.00. The double click has to raise the
    // signal once, not once for each of its two clicks.
    clickRow(panel->versionsGrid(), 0, true);
    ASSERT_TRUE(runLoopUntil([&] { return !raised.empty(); }));
    ASSERT_EQ(raised.size(), 1u);
    // Below the only row: the double click arrives and raises nothing.
    bool arrived = false;
    wxWindow* viewport = panel->versionsGrid()->viewport();
    // Forty pixels under the last row's bottom edge lies in the viewport's empty part. For a row
    // that ends at y 19 the point is y 59.
    const wxPoint below(5, panel->versionsGrid()->clientCellRect(0, 0).GetBottom() + 40);
    // That nothing was raised proves something only if the click got there, so this handler notes
    // its arrival. It accepts positions lower than ten pixels above the target, which still lies
    // well below the row, and so does not count a late event from the first double click.
    viewport->Bind(wxEVT_LEFT_DCLICK, [&](wxMouseEvent& event) {
        arrived = arrived || event.GetPosition().y > below.y - 10;
        // Skip passes the event on to the grid's own handling; without it the grid would never see
        // the double click and the check for a single raised identity would pass for the wrong
        // reason.
        event.Skip();
    });
    wxUIActionSimulator ui;
    ui.MouseMove(viewport->ClientToScreen(below));
    ui.MouseDblClick();
    ASSERT_TRUE(runLoopUntil([&] { return arrived; }));
    EXPECT_EQ(raised.size(), 1u);
    EXPECT_TRUE(raised[0].matches(EcuIdentity::fromNameAndVersion(String("ENGINE"), String("1.00"))));
}

TEST(InstalledEcuUninstall, TheQuestionOffersWhatTheStoreAndTheFileAllow) {
    EcuInstallation record;
    record.identity = EcuIdentity::fromNameAndVersion(String("ENGINE"), String("1.00"));
    const String name = record.identity.displayNameOrUnknown();
    // wxID_OK stands for taking the entry off the list, wxID_DELETE for deleting the file. Without
    // watching, Uninstall is offered, and Delete joins it only if the file is writable. With
    // watching, only Delete is offered, and a read-only file does not remove it but adds a suffix
    // to its label.
    const struct {
        bool readOnly, watching;
        std::vector<int> ids;
        const char* deleteSuffix;
    } cases[] = {
        {false, false, {wxID_OK, wxID_DELETE}, ""},
        {true, false, {wxID_OK}, ""},
        {false, true, {wxID_DELETE}, ""},
        {true, true, {wxID_DELETE}, " (read-only)"},
    };
    for (const auto& c : cases) {
        // The question is built from its arguments alone, so no store, window or file is needed
        // here; the path comes back as the content text.
        const gw::TaskDialogParams params = uninstallQuestion(record, "/store/e.vyn", c.readOnly, c.watching);
        std::vector<int> ids;
        for (const gw::TaskDialogButton& b : params.commandButtons) {
            ids.push_back(b.id);
            EXPECT_TRUE(b.icon.hasSource());
            if (b.id == wxID_OK) {
                EXPECT_EQ(b.label, String("Uninstall ") + name);
                EXPECT_EQ(b.note, String("ECU will be removed from the installation list"));
            } else {
                EXPECT_EQ(b.label, String("Delete ") + name + String(c.deleteSuffix));
                EXPECT_EQ(b.note, String("File will be permanently deleted from the ECU definition store"));
            }
        }
        // Comparing the whole vectors also fixes the order of the buttons: Uninstall stands before
        // Delete when both are there. The two flags are printed to tell which case failed.
        EXPECT_EQ(ids, c.ids) << c.readOnly << c.watching;
        ASSERT_EQ(params.footerButtons.size(), 1u);
        EXPECT_EQ(params.footerButtons[0].id, wxID_CANCEL);
        EXPECT_EQ(params.title, String("Uninstall ECU"));
        EXPECT_EQ(params.mainInstruction, String("Uninstall ") + name + String("?"));
        EXPECT_EQ(params.content, String("/store/e.vyn"));
    }
    // Pins the number behind the toolkit's id, so a toolkit that numbers its ids differently is
    // noticed here.
    EXPECT_EQ(int(wxID_DELETE), 5038);
}

TEST_F(InstalledEcus, UninstallKeepsTheFileDeleteRemovesItCancelDoesNothing) {
    install("e1.vyn", "ENGINE", "1.00");
    install("e2.vyn", "ENGINE", "2.00");
    InstalledEcuPanel* panel = makePanel();
    using Driver = vorn::testing_support::ModalDriver<gw::TaskDialog>;
    auto uninstallWith = [&](const char* version, int answer) {
        EXPECT_TRUE(panel->select(EcuNameAndVersion(String("ENGINE"), String(version))));
        bool shown = false;
        // The extra first step notes that the dialog came up. Without it the wait below could end
        // at once, as no dialog is running before the click is handled either.
        std::vector<Driver::Step> steps = Driver::clickId(answer);
        steps.insert(steps.begin(), [&](gw::TaskDialog*) { shown = true; });
        // The driver has to exist before the click is sent, since the dialog's modal loop would
        // otherwise have nobody to answer it, and it must live until the wait has ended.
        Driver driver(steps);
        clickWindow(panel->uninstallButton());
        // The dialog's modal loop runs inside the click's handler.
        EXPECT_TRUE(runLoopUntil([&] { return shown && Driver::running() == nullptr; }));
    };
    // Both paths are fetched while the versions are installed; the store is not asked for them
    // again after the entries are gone.
    const String path1 = store->installedPathByNameAndVersion(String("ENGINE"), String("1.00"));
    const String path2 = store->installedPathByNameAndVersion(String("ENGINE"), String("2.00"));

    uninstallWith("1.00", wxID_CANCEL);
    EXPECT_TRUE(store->findByNameAndVersion(String("ENGINE"), String("1.00")));

    // Uninstall takes only the store's entry away and leaves the file in place, whereas the Delete
    // answer further down removes both.
    uninstallWith("1.00", wxID_OK);
    EXPECT_FALSE(store->findByNameAndVersion(String("ENGINE"), String("1.00")));
    EXPECT_TRUE(fs::exists(vorn::toFsPath(path1)));
    // The panel follows the store's change.
    EXPECT_TRUE(runLoopUntil([&] { return shownVersions(*panel) == std::vector<std::string>{"2.00"}; }));

    uninstallWith("2.00", wxID_DELETE);
    EXPECT_FALSE(store->findByNameAndVersion(String("ENGINE"), String("2.00")));
    EXPECT_FALSE(fs::exists(vorn::toFsPath(path2)));
    EXPECT_TRUE(runLoopUntil([&] { return names(*panel).empty(); }));
}

TEST_F(InstalledEcus, AnInstallationWhoseFileIsGoneIsRemovedWithoutAQuestion) {
    install("e1.vyn", "ENGINE", "1.00");
    InstalledEcuPanel* panel = makePanel();
    fs::remove(vorn::toFsPath(store->installedPathByNameAndVersion(String("ENGINE"), String("1.00"))));
    ASSERT_TRUE(panel->select(EcuNameAndVersion(String("ENGINE"), String("1.00"))));
    bool asked = false;
    // No question is expected. The driver is there to record one if it comes and to close it, so
    // that a failure shows as a failed check and not as a dialog that waits for ever.
    vorn::testing_support::ModalDriver<gw::TaskDialog> driver({[&](gw::TaskDialog* d) {
        asked = true;
        d->EndModal(wxID_CANCEL);
    }});
    clickWindow(panel->uninstallButton());
    // The click is handled inside this wait, so the connection settle makes is in place before the
    // store reports the removal.
    settle();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(store->findByNameAndVersion(String("ENGINE"), String("1.00")));
}

TEST_F(InstalledEcus, AllFilesScansTheFolderAndListsPackedFilesWithoutDates) {
    install("e1.vyn", "ENGINE", "1.00");
    dropPacked("gear-00ff.ecudef", "GEAR", "3.00");
    dropPacked("gear-copy.ecudef", "GEAR", "3.00");
    // A file with the right extension but no valid archive in it: the scan has to pass over it
    // without an error box or a row.
    std::ofstream(defs / "junk.ecudef") << "no archive";
    InstalledEcuPanel* panel = makePanel();
    EXPECT_EQ(names(*panel), (std::vector<std::string>{"ENGINE"}));

    // The scan's dialog ends by itself.
    clickWindow(panel->showInstalledOnlyBox());
    // Both conditions are needed: the box's state alone does not show that the scan has filled the
    // list.
    ASSERT_TRUE(runLoopUntil([&] { return !panel->showInstalledOnly() && !names(*panel).empty(); }));
    EXPECT_EQ(vorn::testing_support::ModalDriver<gw::ProgressDialog>::running(), nullptr);
    // Every packed file of the folder: the installed copy and the two GEAR
    // files, which share a name and version key and so give one row.
    EXPECT_EQ(names(*panel), (std::vector<std::string>{"ENGINE", "GEAR"}));
    ASSERT_TRUE(panel->select(EcuNameAndVersion(String("GEAR"), String("3.00"))));
    ASSERT_EQ(panel->versionsModel().count(), 1);
    const InstalledEcuRow& row = panel->versionsModel().items[0];
    // The scanned record holds the full path, while the file column checked below shows only the
    // last part of it.
    EXPECT_TRUE(vorn::toFsPath(row.record.fileName).is_absolute());
    // Texts are read through the proxy, as the grid gets them. The row comes from the folder scan
    // and not from an installation, so the date column is empty and the tooltip has no line for
    // the date.
    const vorn::Model& shown = panel->versionsProxy();
    EXPECT_EQ(shown.text(shown.index(0, EcuVersionTraits::columnDate, vorn::rootIndex()), vorn::DisplayRole), String());
    EXPECT_EQ(shown.text(shown.index(0, EcuVersionTraits::columnFile, vorn::rootIndex()), vorn::DisplayRole),
              vorn::fromFsPath(vorn::toFsPath(row.record.fileName).filename()));
    EXPECT_EQ(installedEcuTooltip(row.record, row.installedPath).Find("Modified date"), wxNOT_FOUND);

    // Back to the installations.
    clickWindow(panel->showInstalledOnlyBox());
    ASSERT_TRUE(runLoopUntil([&] { return panel->showInstalledOnly(); }));
    EXPECT_EQ(names(*panel), (std::vector<std::string>{"ENGINE"}));
}

TEST_F(InstalledEcus, TheDateColumnSortsByTimeAndReadsFixedInAHelpRun) {
    install("e1.vyn", "ENGINE", "1.00");
    install("e2.vyn", "ENGINE", "2.00");
    InstalledEcuPanel* panel = makePanel();
    panel->select(EcuNameAndVersion(String("ENGINE"), String()));
    ASSERT_EQ(panel->versionsModel().count(), 2);
    // The panel hands out its model and proxy as const. The test casts that away to set file times
    // of its own, as two files written one after the other could have the same time.
    auto& proxy = const_cast<vorn::ModelProxySort&>(panel->versionsProxy());
    auto& rows = const_cast<InstalledEcuVersionsModel&>(panel->versionsModel());
    // Times whose order is the opposite of the versions'.
    rows.items[0].record.fileTime = rows.items[0].record.identity.version() == "1.00" ? 200 : 100;
    // The items' order in the model is not assumed, so each time is chosen by version: 1.00 gets
    // 200 and 2.00 gets 100. Ascending by date then gives 2.00 first, ascending by version 1.00
    // first.
    rows.items[1].record.fileTime = rows.items[1].record.identity.version() == "1.00" ? 200 : 100;
    // The items were changed behind the model's back; the reset tells the proxy to read them again
    // before it sorts.
    rows.notifyReset();
    proxy.setSort(EcuVersionTraits::columnDate, vorn::SortAscending);
    EXPECT_EQ(shownVersions(*panel), (std::vector<std::string>{"2.00", "1.00"}));
    proxy.setSort(EcuVersionTraits::columnVersion, vorn::SortAscending);
    EXPECT_EQ(shownVersions(*panel), (std::vector<std::string>{"1.00", "2.00"}));

    // Being static, the flag can be used by the lambda without a capture.
    static bool helpRun = true;
    setHelpGenerationRunCheck([] { return helpRun; });
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(proxy.text(proxy.index(r, EcuVersionTraits::columnDate, vorn::rootIndex()), vorn::DisplayRole),
                  String("01/01/2044 12:00"));
    // The check is global and would otherwise give later tests the fixed date as well. Only EXPECT
    // is used since it was set, so this line is reached even if a text differs.
    setHelpGenerationRunCheck(nullptr);
}

// ---- the dialog ------------------------------------------------------------------

using PickerDriver = vorn::testing_support::ModalDriver<InstalledEcuPickerDlg>;

TEST_F(InstalledEcus, PickerDialogOkOnlyWithAVersionAndOkReturnsTheChosenOne) {
    install("e1.vyn", "ENGINE", "1.00");
    install("e2.vyn", "ENGINE", "2.00");
    install("g.vyn", "GEAR", "1.00");
    // The empty title makes the dialog use its default one; a title that is given is shown as it
    // is, which the second dialog below checks.
    auto* dialog = new InstalledEcuPickerDlg(frame.frame, String(), store.get());
    EXPECT_EQ(dialog->GetTitle(), wxString("Select ECU"));
    // What the dialog showed: a name selected, a version selected, OK
    // enabled (the interface update run first). Each step acts only once
    // the one before it took effect, so steps the driver runs again after
    // a pause change nothing.
    struct Look {
        bool name, version, ok;
    };
    // These also serve as progress marks: a step looks at what the steps before it have stored and
    // does nothing if its own result is there already.
    std::optional<Look> before, nameOnly, both;
    auto look = [&](InstalledEcuPickerDlg* d) {
        // OK is enabled by the interface update, which may not have run since the last click, so
        // it is forced here before the button's state is read.
        d->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return Look{!d->panel()->currentSelection().first.empty(), d->panel()->hasSelection(),
                    d->okButton()->IsEnabled()};
    };
    auto nameSelected = [](InstalledEcuPickerDlg* d) { return !d->panel()->currentSelection().first.empty(); };
    // ShowModal returns only when the dialog ends, so all steps have to be handed over beforehand.
    // Clicks take effect between steps, which is why clicking and looking at the result are
    // separate ones.
    PickerDriver driver({
        [&](InstalledEcuPickerDlg* d) {
            if (!before) before = look(d);
        },
        [&](InstalledEcuPickerDlg* d) {
            if (!nameSelected(d)) clickRow(d->panel()->namesGrid(), 0);
        },
        [&](InstalledEcuPickerDlg* d) {
            if (nameSelected(d) && !d->panel()->hasSelection() && !nameOnly) nameOnly = look(d);
        },
        [&](InstalledEcuPickerDlg* d) {
            if (nameOnly && !d->panel()->hasSelection())
                clickRow(d->panel()->versionsGrid(), viewRowOf(*d->panel(), "2.00"));
        },
        [&](InstalledEcuPickerDlg* d) {
            if (!d->panel()->hasSelection() || both) return;
            both = look(d);
            saveShot(d, "select-ecu");
        },
        [&](InstalledEcuPickerDlg* d) {
            if (both && d->okButton()->IsEnabled()) clickWindow(d->okButton());
        },
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    ASSERT_TRUE(before && nameOnly && both);
    EXPECT_FALSE(before->name || before->ok);
    EXPECT_TRUE(nameOnly->name);
    EXPECT_FALSE(nameOnly->ok);
    EXPECT_TRUE(both->version && both->ok);
    // The choice is read after ShowModal has returned but before Destroy, as it belongs to the
    // dialog.
    ASSERT_NE(dialog->selectedEcu(), nullptr);
    EXPECT_EQ(nameAndVersionKey(dialog->selectedEcu()->identity), EcuNameAndVersion(String("ENGINE"), String("2.00")));
    // The definition is loaded from the chosen entry's file, so its version shows that the right
    // file was read and not just the right row marked.
    const LoadedVyn loaded = dialog->selectedVyn();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.vyn->version(), String("2.00"));
    dialog->Destroy();

    // A double click on a version ends the dialog as OK does.
    dialog = new InstalledEcuPickerDlg(frame.frame, String("Pick one"), store.get());
    EXPECT_EQ(dialog->GetTitle(), wxString("Pick one"));
    dialog->select(EcuNameAndVersion(String("GEAR"), String()));
    // The name was selected before, so the versions list has its single row as soon as the dialog
    // opens, and one step is enough to end it.
    PickerDriver twice({[&](InstalledEcuPickerDlg* d) { clickRow(d->panel()->versionsGrid(), 0, true); }});
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    ASSERT_NE(dialog->selectedEcu(), nullptr);
    EXPECT_EQ(dialog->selectedEcu()->identity.name(), "GEAR");
    dialog->Destroy();
}

// The dialog opens wide enough for its versions' texts: each column of the
// versions list is at least as wide as the longest text it shows.
TEST_F(InstalledEcus, PickerDialogShowsTheVersionsTextsWhole) {
    // Both the file name and the version are long on purpose, so columns of some fixed ordinary
    // width would cut them off.
    install("example_engine_controller_calibration.vyn", "EXAMPLE", "EXAMPLE.01.00 long version name");
    auto* dialog = new InstalledEcuPickerDlg(frame.frame, String(), store.get());
    dialog->select(EcuNameAndVersion(String("EXAMPLE"), String()));
    dialog->Show();
    gw::ModelGridAuto* grid = dialog->panel()->versionsGrid();
    ASSERT_TRUE(runLoopUntil([&] { return grid->IsShownOnScreen() && grid->rowCount() == 1; }));
    // Column widths are worked out by the layout; doing it now keeps the measurement from reading
    // widths of an earlier state.
    grid->relayout();
    const EcuVersionTraits traits;
    for (int c = 0; c < int(traits.columns.size()); ++c)
        for (const InstalledEcuRow& row : dialog->panel()->versionsModel().items) {
            const wxString text = traits.getDisplayText(row, c);
            SCOPED_TRACE(text.utf8_string());
            // The column needs room for the text and one more character: a text of 180 pixels with
            // characters 7 wide asks for at least 187.
            EXPECT_GE(grid->columnAxis()->size(c), float(grid->GetTextExtent(text).x + grid->GetCharWidth()));
        }
    dialog->Destroy();
}

// The program updates only the windows that ask for interface updates, every
// 100 ms; a single click on a version must enable OK under that rule, with
// no update run by hand.
TEST_F(InstalledEcus, OneClickOnAVersionEnablesOkUnderTheProgramsUpdateRule) {
    install("g1.vyn", "GEAR", "1.00");
    install("g2.vyn", "GEAR", "2.00");
    // Mode and interval are global to the program, so the values found here are put back as soon
    // as ShowModal returns, before any check can leave the test early.
    const wxUpdateUIMode mode = wxUpdateUIEvent::GetMode();
    const long interval = wxUpdateUIEvent::GetUpdateInterval();
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetUpdateInterval(100);
    auto* dialog = new InstalledEcuPickerDlg(frame.frame, String(), store.get());
    dialog->select(EcuNameAndVersion(String("GEAR"), String()));
    // Starts as true so that the check below fails if the first step never ran.
    bool okBeforeClick = true;
    bool clicked = false;
    PickerDriver driver({
        [&](InstalledEcuPickerDlg* d) {
            okBeforeClick = d->okButton()->IsEnabled();
            clickRow(d->panel()->versionsGrid(), viewRowOf(*d->panel(), "2.00"));
            clicked = true;
        },
        [&](InstalledEcuPickerDlg* d) {
            // A click is not a choice: the dialog stays until OK.
            if (!d->okButton()->IsEnabled()) return PickerDriver::stayOnThisStep();
            // Reached only once OK is enabled. Until then the step asks to be run again, which
            // gives the timed update time to happen without the test forcing it.
            clickWindow(d->okButton());
        },
    });
    const int answer = dialog->ShowModal();
    wxUpdateUIEvent::SetMode(mode);
    wxUpdateUIEvent::SetUpdateInterval(interval);
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(okBeforeClick);
    EXPECT_EQ(answer, wxID_OK);
    ASSERT_NE(dialog->selectedEcu(), nullptr);
    EXPECT_EQ(nameAndVersionKey(dialog->selectedEcu()->identity), EcuNameAndVersion(String("GEAR"), String("2.00")));
    dialog->Destroy();
}

// ---- the field -------------------------------------------------------------------

TEST_F(InstalledEcus, PickerFieldShowsTheChoiceAndTellsOnlyRealChanges) {
    install("e1.vyn", "ENGINE", "1.00");
    install("g.vyn", "GEAR", "1.00");
    auto* picker = new InstalledEcuPicker(frame.frame, store.get());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(picker, 0, wxEXPAND | wxALL, 10);
    frame.frame->SetSizer(sizer);
    frame.frame->Layout();
    int changes = 0;
    // Counts the signal, so the checks below can tell a real change from a dialog that was
    // cancelled or confirmed the value already held.
    picker->changed.connect([&] { ++changes; });
    EXPECT_FALSE(picker->textField()->IsEditable());
    EXPECT_EQ(picker->button()->GetLabel(), wxString("..."));

    // Not installed: empty.
    picker->setValue(EcuIdentity::fromNameAndVersion(String("NONE"), String("1.00")));
    EXPECT_EQ(picker->valuePair(), EcuNameAndVersion());
    EXPECT_TRUE(picker->value().empty());
    EXPECT_TRUE(picker->textField()->GetValue().empty());

    // A default name: the dialog opens on it, without a version; Cancel
    // changes nothing.
    picker->setDefaultName(String("GEAR"));
    picker->setDialogTitle(String("Definition for the simulator"));
    std::optional<EcuNameAndVersion> offered;
    wxString title;
    // The first step only records what the dialog opened with, the second closes it. That the
    // value was recorded also tells the wait below that the dialog did come up.
    PickerDriver cancel({[&](InstalledEcuPickerDlg* d) {
                             offered = d->panel()->currentSelection();
                             title = d->GetTitle();
                         },
                         [&](InstalledEcuPickerDlg* d) { clickWindow(d->FindWindow(wxID_CANCEL)); }});
    clickWindow(picker->button());
    ASSERT_TRUE(runLoopUntil([&] { return offered.has_value() && PickerDriver::running() == nullptr; }));
    EXPECT_EQ(*offered, EcuNameAndVersion(String("GEAR"), String()));
    EXPECT_EQ(title, wxString("Definition for the simulator"));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(picker->textField()->GetValue().empty());

    // Picking a version: held, shown, told once.
    auto pick = [&](const char* name) {
        // Picks the only version of a name: the first step selects the name so that the versions
        // list has a row, the second clicks that row and the third OK. The dialog runs inside the
        // click on the field's button, so the wait lasts until it has closed.
        bool shown = false;
        PickerDriver driver({[&, name](InstalledEcuPickerDlg* d) {
                                 shown = true;
                                 d->panel()->select(EcuNameAndVersion(String(name), String()));
                             },
                             [&](InstalledEcuPickerDlg* d) { clickRow(d->panel()->versionsGrid(), 0); },
                             [&](InstalledEcuPickerDlg* d) { clickWindow(d->okButton()); }});
        clickWindow(picker->button());
        EXPECT_TRUE(runLoopUntil([&] { return shown && PickerDriver::running() == nullptr; }));
    };
    pick("ENGINE");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picker->valuePair(), EcuNameAndVersion(String("ENGINE"), String("1.00")));
    EXPECT_TRUE(picker->value().matches(EcuIdentity::fromNameAndVersion(String("ENGINE"), String("1.00"))));
    EXPECT_EQ(picker->textField()->GetValue(),
              EcuIdentity::fromNameAndVersion(String("ENGINE"), String("1.00")).displayNameOrUnknown());
    // The same again: no change.
    pick("ENGINE");
    // Confirming ENGINE 1.00 again leaves the count at 1; GEAR then differs and raises it to 2.
    EXPECT_EQ(changes, 1);
    pick("GEAR");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(picker->valuePair(), EcuNameAndVersion(String("GEAR"), String("1.00")));

    // Uninstalled meanwhile: setting the held pair again empties the field.
    EcuInstallation record;
    ASSERT_TRUE(store->findByNameAndVersion(String("GEAR"), String("1.00"), &record));
    store->uninstall(record);
    // Setting an equal pair is not skipped as no change: the store is asked again, and as GEAR
    // 1.00 is gone the field becomes empty.
    picker->setValue(picker->valuePair());
    EXPECT_EQ(picker->valuePair(), EcuNameAndVersion());
    EXPECT_TRUE(picker->textField()->GetValue().empty());
}

TEST_F(InstalledEcus, PickingAListedFileThatIsNotInstalledInstallsItFirst) {
    install("e1.vyn", "ENGINE", "1.00");
    dropPacked("gear.ecudef", "GEAR", "3.00");
    auto* picker = new InstalledEcuPicker(frame.frame, store.get());
    int changes = 0;
    picker->changed.connect([&] { ++changes; });
    // Makes sure the file alone does not count as installed, or the same lookup after the pick
    // would prove nothing.
    ASSERT_FALSE(store->findByNameAndVersion(String("GEAR"), String("3.00")));
    // Each step acts only when the one before took effect, so a step run
    // again does not undo it.
    bool shown = false;
    PickerDriver driver({[&](InstalledEcuPickerDlg* d) {
                             shown = true;
                             // The box is a toggle, so a second click would bring back the list of
                             // installations; it is clicked only while that list is still shown.
                             if (d->panel()->showInstalledOnly()) clickWindow(d->panel()->showInstalledOnlyBox());
                         },
                         [&](InstalledEcuPickerDlg* d) {
                             if (!d->panel()->showInstalledOnly())
                                 d->select(EcuNameAndVersion(String("GEAR"), String("3.00")));
                         },
                         [&](InstalledEcuPickerDlg* d) {
                             if (d->panel()->hasSelection()) clickWindow(d->okButton());
                         }});
    clickWindow(picker->button());
    ASSERT_TRUE(runLoopUntil([&] { return shown && PickerDriver::running() == nullptr; }));
    // Only the OK in the dialog lies between the two lookups, so it is the pick that installed the
    // file. The field reports one change and holds the new pair.
    EXPECT_TRUE(store->findByNameAndVersion(String("GEAR"), String("3.00")));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picker->valuePair(), EcuNameAndVersion(String("GEAR"), String("3.00")));
}


// The store's folder is often named beyond ASCII (a home "hömé ü"): asked
// about a definition there, Delete removes its file and keeps the others,
// and one whose file is gone goes without a question.
TEST_F(InstalledEcus, DefinitionsInAFolderNamedBeyondAsciiAreUninstalledAndDeleted) {
    // Takes the path's bytes directly as UTF-8, so the names do not depend on the conversion S
    // uses.
    const auto utf8 = [](const fs::path& path) { return String(wxString::FromUTF8(path.native())); };
    const fs::path home = folder.path() / "h\xC3\xB6m\xC3\xA9 \xC3\xBC";
    // Replaces the fixture's store, which must happen before makePanel hands out its pointer. The
    // literal of the second folder is split because a hex escape takes every hex digit that
    // follows: without the gap the "b" of "bung" would be read as part of the escape.
    store = std::make_unique<vorncom::EcuInstallHandler>(utf8(home / "Definitionen \xE6\x97\xA5\xE6\x9C\xAC"),
                                                         utf8(home / "\xC3\x9C" "bung \xC3\xB8"));
    store->installFile(utf8(writeVyn("zweite-\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC.vyn", "ENGINE", "1.00")));
    store->installFile(utf8(writeVyn("caf\xC3\xA9 \xC3\xB8.vyn", "ENGINE", "2.00")));
    const String path1 = store->installedPathByNameAndVersion(String("ENGINE"), String("1.00"));
    const String path2 = store->installedPathByNameAndVersion(String("ENGINE"), String("2.00"));
    // Looks the file up by the path's UTF-8 bytes, so a name garbled on the way through the store
    // fails here and not later in the dialogs.
    ASSERT_TRUE(fs::is_regular_file(path1.utf8_string())) << path1.utf8_string();
    ASSERT_TRUE(fs::is_regular_file(path2.utf8_string())) << path2.utf8_string();
    InstalledEcuPanel* panel = makePanel();
    // Any box is answered: the question with a click on the answer, anything
    // else (an error) is noted and closed. Under the dark theme an error box
    // is the program's own dialog, which the driver can close.
    vorn::testing_support::ColourThemeMode dark{gw::App::DarkColourTheme};
    using Driver = vorn::testing_support::ModalDriver<wxDialog>;
    // Also tells uninstallWith that a box came up, so the list has to be empty when that is
    // called.
    std::vector<std::string> boxes;
    auto uninstallWith = [&](const char* version, int answer) {
        EXPECT_TRUE(panel->select(EcuNameAndVersion(String("ENGINE"), String(version))));
        std::vector<Driver::Step> steps{[&](wxDialog* d) {
            boxes.push_back(dynamic_cast<gw::TaskDialog*>(d) ? "question" : "other box");
            // A box without the wanted button, such as an error message, is closed here; otherwise
            // its modal loop would keep the test waiting.
            if (!d->FindWindow(answer)) d->EndModal(wxID_CANCEL);
        }};
        for (const Driver::Step& step : Driver::clickId(answer)) steps.push_back(step);
        Driver driver(steps);
        clickWindow(panel->uninstallButton());
        EXPECT_TRUE(runLoopUntil([&] { return !boxes.empty() && Driver::running() == nullptr; }));
    };

    uninstallWith("1.00", wxID_DELETE);
    EXPECT_EQ(boxes, std::vector<std::string>{"question"});
    EXPECT_FALSE(store->findByNameAndVersion(String("ENGINE"), String("1.00")));
    EXPECT_FALSE(fs::exists(path1.utf8_string()));
    EXPECT_TRUE(fs::exists(path2.utf8_string()));
    EXPECT_TRUE(runLoopUntil([&] { return shownVersions(*panel) == std::vector<std::string>{"2.00"}; }));

    fs::remove(path2.utf8_string());
    // Emptied so that the final check speaks only of the removal of 2.00, whose file was just
    // deleted outside the store.
    boxes.clear();
    ASSERT_TRUE(panel->select(EcuNameAndVersion(String("ENGINE"), String("2.00"))));
    // Takes any dialog, not only the question, so an error about the missing file would be noticed
    // as well.
    Driver none({[&](wxDialog* d) {
        boxes.push_back("a box");
        d->EndModal(wxID_CANCEL);
    }});
    clickWindow(panel->uninstallButton());
    settle();
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(store->findByNameAndVersion(String("ENGINE"), String("2.00")));
}

}  // namespace
}  // namespace qvcore
