// Asking for a calibration file through the calibration browser on real
// folders: the chosen path, the remembered folder and when it is saved, and
// the notes handed in and back.

#include "app/gui/layouts/CalibrationFileBrowsing.h"

#include "app/gui/layouts/CalBrowser.h"
#include "app/gui/layouts/CalFileBrowseEdit.h"
#include "app/gui/layouts/tests/LayoutGuiSupport.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace layout_gui_test;
using namespace vorn::layouts;
using Driver = vorn::testing_support::ModalDriver<CalBrowser>;

class CalibrationFileBrowsingTest : public LayoutGuiTest {
protected:
    CalibrationFileBrowsingTest() {
        UserSettings& s = appSettings().user;
        saved = {s.baseCal, s.lastCal};
        s.baseCal = S(folder("cals"));
        s.lastCal.clear();
    }
    ~CalibrationFileBrowsingTest() override {
        UserSettings& s = appSettings().user;
        s.baseCal = saved[0];
        s.lastCal = saved[1];
    }
    std::string settingsFile() const { return std::filesystem::path(folder("cals")).parent_path() / "user_settings.xml"; }
    std::array<vorn::String, 2> saved;
};

TEST_F(CalibrationFileBrowsingTest, AChosenFileRemembersItsFolderAndTakesTheNotesBack) {
    const std::string file = write("cals/track/day1.cal");
    vorn::String notes = S("before");
    vorn::String chosen;
    {
        Driver driver({[&](CalBrowser* d) {
                           EXPECT_EQ(u(d->notes()), "before");
                           d->selectPath(S(file));
                           d->setNotes(S("after"));
                       },
                       [](CalBrowser* d) { d->onAccept(); }});
        chosen = browseCalibrationFile(frame, S("Open Calibration"), vorncom::EcuIdentity(), 0, 0, vorn::String(), &notes);
    }
    EXPECT_EQ(u(chosen), file);
    EXPECT_EQ(u(notes), "after");
    EXPECT_EQ(u(appSettings().user.lastCal), folder("cals/track"));
    ASSERT_TRUE(std::filesystem::exists(settingsFile()));

    // The same folder again: nothing new to remember, nothing saved.
    std::filesystem::remove(settingsFile());
    const std::string other = write("cals/track/day2.cal");
    {
        Driver driver({[&](CalBrowser* d) { d->selectPath(S(other)); }, [](CalBrowser* d) { d->onAccept(); }});
        chosen = browseCalibrationFileFor(frame, S("Open Calibration"), nullptr, 0, 0, vorn::String());
    }
    EXPECT_EQ(u(chosen), other);
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

TEST_F(CalibrationFileBrowsingTest, CancelChoosesNothingAndKeepsTheFolderAndTheNotes) {
    const std::string file = write("cals/track/day1.cal");
    appSettings().user.lastCal = S(folder("cals"));
    vorn::String notes = S("kept");
    vorn::String chosen = S("unset");
    {
        Driver driver({[&](CalBrowser* d) {
            d->selectPath(S(file));
            d->setNotes(S("typed"));
            d->reject();
        }});
        chosen = browseCalibrationFile(frame, S("Open Calibration"), vorncom::EcuIdentity(), 0, kBrowseSave,
                                       vorn::String(), &notes);
    }
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(u(notes), "kept");
    EXPECT_EQ(u(appSettings().user.lastCal), folder("cals"));
}

TEST_F(CalibrationFileBrowsingTest, TheCalibrationFieldCompletesPathsToSaveAndTakesTheBrowsersChoice) {
    const auto identity = vorncom::EcuIdentity::fromNameAndVersion(S("RX36"), S("3.10"));
    auto* save = new CalFileBrowseEdit(frame, "&Browse...", kBrowseSave, identity);
    auto* open = new CalFileBrowseEdit(frame, "&Browse...", 0, identity);
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {
        {"/cals/day1", "/cals/day1.RX36.3.10.ZolTune"},
        {"/cals/day1.RX36.3.10.ZolTune", "/cals/day1.RX36.3.10.ZolTune"},
        {"/cals/DAY1.rx36.3.10.zoltune", "/cals/DAY1.rx36.3.10.zoltune"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        save->setPath(S(c.typed));
        open->setPath(S(c.typed));
        EXPECT_EQ(u(save->path()), c.saved);
        EXPECT_EQ(u(open->path()), c.typed) << "an open field keeps what was typed";
    }

    const std::string file = write("cals/track/day1.RX36.3.10.ZolTune");
    open->setMessage(S("Select calibration file"));
    std::string title;
    {
        Driver driver({[&](CalBrowser* d) {
                           title = u(vorn::String(d->GetTitle()));
                           d->selectPath(S(file));
                       },
                       [](CalBrowser* d) { d->onAccept(); }});
        EXPECT_TRUE(open->browseCalibration());
    }
    EXPECT_EQ(title, "Select calibration file");
    EXPECT_EQ(u(open->path()), file);
    {
        Driver driver({[](CalBrowser* d) { d->reject(); }});
        EXPECT_FALSE(open->browseCalibration());
    }
    EXPECT_EQ(u(open->path()), file) << "a cancelled browse leaves the field";
}

}  // namespace
