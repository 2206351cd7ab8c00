// "Import Log" on a map view of a log map, under Xvfb: the entry of the
// view's context menu opens the view's one Log Map Builder, whose file
// dialog opens at once, and the builder's axes follow the view's swapped X
// and Y. The program's own maker is the one installed at start-up.
#include "app/base/session/Session.h"
#include "app/gui/pclog/LogMapBuilderDialog.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaModelViewTools.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "app/testsupport/pclog/PlaybackLogs.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/core/GuardedPtr.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/Throbber.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"
#include "logdata/formats/LogFileTypes.h"

#include <gtest/gtest.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopUntil;

// Walks wxWidgets' global list of top-level windows. A window stays in that list after Destroy()
// until the event loop deletes it, so windows already marked for deletion are skipped. Hidden
// builders still count, which lets a test tell a closed builder from a destroyed one.
std::vector<LogMapBuilderDialog*> builders() {
    std::vector<LogMapBuilderDialog*> out;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<LogMapBuilderDialog*>(w); d && !d->IsBeingDeleted()) out.push_back(d);
    return out;
}

// Fuel over RPM and Load in the ECU session; the log map "Lambda" logs
// "AFR" over it, "Oxygen" logs nothing yet.
struct ViewWorld {
    // Built in order of dependence: the inputs are needed for the Fuel map, and Fuel is the base
    // of both log maps. The calibration is created once the definition holds all of them.
    ViewWorld() : definition(new vorncom::Vyn()) {
        vorncom::Vyn* d = definition.get();
        d->setName(String(L"ImportLog"));
        editors_test::addMainAndRam(*d);
        inputs = editors_test::addRpmAndLoad(*d);
        fuel = editors_test::addFuelMap(*d, inputs);
        logMap = editors_test::addLambdaLogMap(*d, *fuel).logMap;
        oxygen = static_cast<vorncom::LogMap*>(d->logMaps().append(new vorncom::LogMap(d, String(L"Oxygen"))));
        // The link to the base map is an index into the definition, not a pointer, so Fuel must
        // already have been added when it is read.
        oxygen->baseMapIndex = fuel->vynIndex();
        calibration = vorncom::Calibration::create(d);
        editors_test::fillFuelMap(*fuel, *calibration);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
    }
    // Detaches the calibration while both objects still exist. Members are destroyed in reverse
    // order of declaration, so the ECU goes next and the calibration after it.
    ~ViewWorld() { ecu.setCalibration(nullptr); }

    // Declared first and so destroyed last: the raw map pointers below point at objects made for
    // this definition.
    RefCountedGuardedPtr<vorncom::Vyn> definition;
    editors_test::RpmAndLoad inputs;
    vorncom::Map* fuel = nullptr;
    vorncom::LogMap* logMap = nullptr;
    vorncom::LogMap* oxygen = nullptr;
    RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu;
};

class ImportLogFromViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        yev::registerLogFormats();
        // A modal file dialog would stop the test, so the chooser is replaced by one that counts
        // its calls and answers at once. It captures the fixture, which is why TearDown has to put
        // the previous one back.
        m_previousChooser = gui::wx::setFileDialogChooser([this](gui::wx::FileDialog&, gui::wx::FileDialogChoice& choice) {
            ++fileDialogs;
            // With no answer set, the dialog counts as cancelled; a test that wants a log assigns
            // the path before it chooses the entry.
            if (answer.IsEmpty()) return int(wxID_CANCEL);
            choice.paths = {answer};
            return int(wxID_OK);
        });
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        view = new MapGridPanel(frame.frame);
        // Set before any object is shown, since show() takes its models from this same session.
        view->setSession(&session);
        sizer->Add(view, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
    }
    // Destroying the view takes its builder along, but the deletion finishes in the event loop.
    // The wait lets that happen while the session, the calibration and the replaced chooser still
    // exist. A test that destroyed the view itself passes through here without harm.
    void TearDown() override {
        frame.frame->DestroyChildren();
        runLoopUntil([] { return builders().empty(); }, 5s);
        gui::wx::setFileDialogChooser(m_previousChooser);
    }

    // One second at 10 ms: RPM 1000, Load 20, AFR 14.
    String writeLog(const char* file) {
        std::vector<playbacktest::LogChannelPlan> plans;
        const std::pair<const char*, uint64_t> channels[] = {{"RPM", 1000}, {"Load", 20}, {"AFR", 14}};
        for (const auto& [name, value] : channels) {
            playbacktest::LogChannelPlan plan{name, {}};
            // The bound is inclusive: 101 samples at 0, 10, ... 1000 ms, with the same value
            // throughout, so the whole log falls on a single site of the map.
            for (uint64_t i = 0; i <= 100; ++i) plan.samples.push_back({i * 10, value});
            plans.push_back(plan);
        }
        const String path = String::FromUTF8(folder.file(file).c_str());
        EXPECT_TRUE(playbacktest::writePlaybackLog(path, plans));
        return path;
    }

    // Gives the same panel another model instead of making a new panel, so a builder opened
    // earlier still belongs to the view when the object changes.
    void show(vorncom::MetaObject* object) {
        view->setMetaObjectModel(session.metaObjectModel(object));
        frame.frame->Layout();
    }

    // The view's context menu as it is built when it opens.
    struct Menu {
        // The popup owns its items, so a pointer returned by find() is good only as long as this
        // Menu lives.
        gui::wx::MenuPopup popup;
        // Compares the label without mnemonics and accelerator text; null means the entry is not
        // in the menu.
        wxMenuItem* find(const wxString& label) {
            for (wxMenuItem* item : popup.GetMenuItems())
                if (item->GetItemLabelText() == label) return item;
            return nullptr;
        }
    };
    void build(Menu& menu) { view->addContextMenuItems(menu.popup, MenuStyleOwn, nullptr); }

    // Chooses "Import Log" in a freshly built context menu.
    void importLog() {
        // A failed ASSERT here leaves only this helper, not the calling test, so the callers check
        // the number of builders themselves afterwards.
        Menu menu;
        build(menu);
        wxMenuItem* item = menu.find("Import Log");
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->IsEnabled());
        // The menu is never popped up. The command event goes straight to the popup's handlers and
        // is processed before ProcessEvent returns, so the callers can look for the builder
        // without running the event loop.
        wxCommandEvent chosen(wxEVT_MENU, item->GetId());
        chosen.SetEventObject(&menu.popup);
        menu.popup.ProcessEvent(chosen);
    }

    // Waits for the load to finish and for the X channel to be bound. A log with no channel for
    // the X axis would therefore run into the 10 seconds and give false.
    bool loaded(LogMapBuilderDialog* builder) {
        return runLoopUntil(
            [&] {
                yev::LogFile* f = builder->currentLogFile();
                return f && f->isOpen() && !builder->throbber()->isRunning() && !builder->options().xChannel.IsEmpty();
            },
            10s);
    }

    testing_support::TempFolder folder;
    ViewWorld world;
    // Holds a pointer to the world's ECU, so it is declared after the world; the frame follows,
    // and its windows go before the session they use.
    Session session{&world.ecu, nullptr, Session::kPrivate};
    testing_support::TestFrame frame{"import log", wxSize(640, 420)};
    // Owned by the frame as a child window; a test that destroys it sets this to null.
    MapGridPanel* view = nullptr;
    String answer;
    int fileDialogs = 0;

private:
    gui::wx::FileDialogChooser m_previousChooser;
};

TEST_F(ImportLogFromViewTest, TheEntryIsOfferedForLogMapsAndOnlyWithABuilderInstalled) {
    show(world.fuel);
    {
        Menu menu;
        build(menu);
        EXPECT_EQ(menu.find("Import Log"), nullptr) << "not for a plain map";
    }
    show(world.logMap);
    {
        Menu menu;
        build(menu);
        wxMenuItem* item = menu.find("Import Log");
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IsEnabled()) << "the program's own builder is installed";
        EXPECT_NE(menu.find("Apply Correction(s)"), nullptr);
    }
    // The maker is shared by the whole program, not held by the view, so it is kept here and put
    // back after the case without one.
    const LogMapBuilderMaker installed = logMapBuilderMaker();
    setLogMapBuilderMaker({});
    {
        Menu menu;
        build(menu);
        wxMenuItem* item = menu.find("Import Log");
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->IsEnabled()) << "nothing to open it with";
        // Calls the action past the disabled entry: it has to refuse by itself and report false.
        // The last check of the test confirms that no window came of it.
        EXPECT_FALSE(runImportLog(*view));
    }
    setLogMapBuilderMaker(installed);
    EXPECT_TRUE(builders().empty());
}

TEST_F(ImportLogFromViewTest, TheViewKeepsOneBuilderThatOpensItsFileDialogAtOnceAndFollowsTheViewsAxes) {
    show(world.logMap);
    // A precondition: if the view were not swapped, the exchanged channels expected further down
    // would prove nothing.
    ASSERT_TRUE(view->orientation() & kModelOrientSwapped) << "a map grid shows the second axis along X";
    // Has to be set before the entry is chosen, because the file dialog asks for it during that
    // call.
    answer = writeLog("run.ZolPcLog");
    importLog();
    ASSERT_EQ(builders().size(), 1u);
    LogMapBuilderDialog* builder = builders()[0];
    EXPECT_EQ(view->logMapBuilder(), builder);
    EXPECT_EQ(builder->builtLogMap(), world.logMap);
    EXPECT_EQ(fileDialogs, 1) << "the file dialog opens with the builder";
    EXPECT_TRUE(builder->IsShown());
    EXPECT_TRUE(builder->swapAxes());
    ASSERT_TRUE(loaded(builder));
    // Fuel has RPM along X and Load along Y. With the view swapped, the builder's X takes the
    // second input, Load, and its Y takes RPM.
    EXPECT_EQ(builder->options().xChannel, String(L"Load")) << "the axes exchanged as on the view";
    EXPECT_EQ(builder->options().yChannel, String(L"RPM"));
    EXPECT_EQ(builder->options().valueChannel, String(L"AFR"));

    // Closed, the view turned: the same builder comes back without a new
    // file dialog, its axes as the view shows them now.
    builder->Close();
    ASSERT_TRUE(runLoopUntil([&] { return !builder->IsShown(); }, 30s));
    // Clears the swapped bit while the builder is hidden, so the next import has a changed
    // orientation to pick up.
    view->setOrientation(0);
    importLog();
    EXPECT_EQ(builders().size(), 1u);
    EXPECT_EQ(view->logMapBuilder(), builder);
    EXPECT_TRUE(builder->IsShown());
    EXPECT_FALSE(builder->swapAxes());
    // Still 1 from the first opening: coming back does not ask for a file again.
    EXPECT_EQ(fileDialogs, 1);

    // Apply from the builder the view opened fills the log map's cells in
    // the ECU session's calibration (the channels were bound swapped; the
    // log's one site is column 1, row 1 either way).
    builder->setSwapAxes(true);
    ASSERT_TRUE(builder->apply());
    // The result can be null when the calibration has no cells for this log map, hence the check
    // before indexing.
    const vorncom::LogMapCells* cells = world.calibration->logMapCells(world.logMap, false);
    ASSERT_NE(cells, nullptr);
    // State 3 alone does not prove a hit, as Apply also gives it to sites no sample reached. The
    // value 14, the log's constant AFR, does.
    EXPECT_EQ(cells->state[cells->index(1, 1)], 3);
    EXPECT_FLOAT_EQ(cells->value[cells->index(1, 1)], 14.0f);

    // The builder works on the view's map: it goes with the view.
    GuardedPtr<LogMapBuilderDialog> alive(builder);
    // Deletion is deferred, so the raw builder pointer must not be used from here on; the guarded
    // one turns null when the window is really gone.
    view->Destroy();
    view = nullptr;
    EXPECT_TRUE(runLoopUntil([&] { return !alive && builders().empty(); }, 30s));
}

// No answer is set, so both file dialogs are cancelled; the test concerns only which log map the
// builder is for.
TEST_F(ImportLogFromViewTest, AViewThatMovedToAnotherLogMapBuildsThatOne) {
    show(world.logMap);
    importLog();
    ASSERT_EQ(builders().size(), 1u);
    GuardedPtr<LogMapBuilderDialog> first(builders()[0]);
    show(world.oxygen);
    importLog();
    // The old builder may still await deletion when the new one is open. Waiting for the guard to
    // clear and for a count of one makes sure that builders()[0] below is the new one.
    ASSERT_TRUE(runLoopUntil([&] { return !first && builders().size() == 1; }, 30s)) << "the old builder goes";
    EXPECT_EQ(builders()[0]->builtLogMap(), world.oxygen);
    EXPECT_EQ(view->logMapBuilder(), builders()[0]);
    // One dialog for each builder: 1 for Lambda and 1 for Oxygen.
    EXPECT_EQ(fileDialogs, 2);
}

TEST_F(ImportLogFromViewTest, ACancelledFileDialogLeavesTheBuilderOpenWithoutALog) {
    show(world.logMap);
    importLog();
    ASSERT_EQ(builders().size(), 1u);
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_TRUE(builders()[0]->IsShown());
    // Null shows that cancelling left no half-opened log behind, while the window itself stays
    // usable.
    EXPECT_EQ(builders()[0]->currentLogFile(), nullptr);
}

}  // namespace
}  // namespace vorn
