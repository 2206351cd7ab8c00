// The ECU information panel and its two dialogs under a real display, on a
// session whose comms are scripted: the real read transactions queue their
// requests there and the test answers them byte by byte.

#include "app/gui/install/EcuInfo.h"

#include "ecu/definition/EcuString.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/testsupport/operations/FakeEcu.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qvcore {
namespace {

namespace gw = vorn::gui::wx;
using vorn::String;
using vorncom::EcuIdentity;

// Looks for the label cell with the value cell directly after it, so a right value beside another
// label doesn't count. For "Build date:" and "OK" the page must hold "<td>Build
// date:</td><td>OK</td>" exactly. The value goes in unescaped, so text the page would escape needs
// its escaped form here.
bool shows(const EcuInfoPanel& panel, const char* label, const String& value) {
    return panel.pageBody().Find(String("<td>") + String(label) + String("</td><td>") + value + String("</td>")) !=
           wxNOT_FOUND;
}

// The folder is made with its missing parents, and the image handlers are registered before saving
// because wxImage can't write a PNG without its handler. A failed save marks the test failed but
// lets it go on, so the caller still reaches its clean-up.
void saveShot(wxWindow* window, const std::string& name) {
    const wxString folder(VORN_INSTALL_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxInitAllImageHandlers();
    const wxImage image = vorn::testing_support::ScreenPixels(window).image();
    EXPECT_TRUE(image.SaveFile(folder + "/" + name + ".png", wxBITMAP_TYPE_PNG));
}

// The base session supplies ecu, comms and mediator. The panel is built without a mediator, so
// each test first sets the comms status and identity and only then binds it, which is the moment
// the panel looks at them.
class EcuInformation : public ::testing::Test, protected vorncom::testing::FakeSession {
protected:
    EcuInformation() {
        definition = vorncom::testing::makeDefinition("ENGINE", "1.00");
        addString("SERIAL_OEM", 0x100, 5);
        addString("Build date", 0x200, 2);
        addString("UNIQUE_ID", 0x300, 1);
        calibration = vorncom::Calibration::create(definition.get());
        ecu.setVyn(definition.get());
        ecu.setCalibration(calibration.get());
        // Equal identities are the default here. A test that wants the identity rows replaces this
        // before it binds the mediator.
        comms->ecuIdentity = definition->identity();
        // The frame, as wx parent, deletes the panel, so the fixture must not.
        panel = new EcuInfoPanel(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
    }
    // The string covers length consecutive one-byte addresses: 0x100 with length 5 is read as
    // 0x100 to 0x104.
    void addString(const char* name, uint32_t address, int length) {
        definition->ecuStrings().append(std::make_unique<vorncom::EcuString>(
            definition.get(), String(name), vorncom::EcuDataRef{address, 1, 0}, length));
    }
    // Answers the reads one after the other with the bytes given for each
    // address, and tells which addresses were read.
    std::vector<uint32_t> answer(const std::map<uint32_t, uint8_t>& bytes) {
        // A reply can queue the next request, so pending() is asked again after each one until it
        // gives 0. An address missing from the map is answered with 0 and still recorded, so an
        // unexpected read shows up in the returned list instead of hanging the test.
        std::vector<uint32_t> read;
        while (uint64_t id = comms->pending()) {
            const uint32_t address = comms->request(id).message.dataRef.address;
            read.push_back(address);
            const auto it = bytes.find(address);
            comms->reply(id, {it == bytes.end() ? uint8_t(0) : it->second});
        }
        return read;
    }

    // Declared before the frame, so both references outlast it, and the calibration goes before
    // the definition whose raw pointer it was created from.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorn::testing_support::TestFrame frame{"ECU information", wxSize(420, 400)};
    EcuInfoPanel* panel = nullptr;
};

TEST_F(EcuInformation, WithoutAMediatorOrNotConnectedNothingIsRead) {
    EXPECT_EQ(panel->htmlView()->GetName(), wxString("htmlWindow"));
    panel->refresh();
    EXPECT_NE(panel->pageBody().Find("No ECU definition file loaded"), wxNOT_FOUND);

    // Set before the binding, because setMediator renders the page at once from the current
    // status.
    comms->status = 0;
    panel->setMediator(&mediator);
    EXPECT_TRUE(shows(*panel, "ECU Serial Number:", String("{Not Connected}")));
    EXPECT_TRUE(comms->order.empty());
    EXPECT_FALSE(panel->isReading());
    // The same mediator again changes nothing.
    panel->setMediator(&mediator);
    EXPECT_TRUE(comms->order.empty());
}

TEST_F(EcuInformation, ConnectedTheSerialIsReadAndTheStringsFollow) {
    comms->status = 0x03;
    panel->setMediator(&mediator);
    EXPECT_TRUE(shows(*panel, "ECU Serial Number:", String("{Reading from ECU...}")));
    EXPECT_TRUE(panel->isReading());
    // Counts items, not bytes: the serial, the build date and UNIQUE_ID make three, though eight
    // single-byte requests follow.
    EXPECT_EQ(panel->pendingReads(), 3u);
    // The identity matches the definition's: no identity rows.
    EXPECT_EQ(panel->pageBody().Find("ECU Identity:"), wxNOT_FOUND);

    const std::vector<uint32_t> read = answer({{0x100, 1}, {0x101, 2}, {0x102, 3}, {0x103, 4}, {0x104, 5},
                                               {0x200, 'O'}, {0x201, 'K'}, {0x300, 'Z'}});
    // Serial, then the strings in list order (the serial string once).
    EXPECT_EQ(read, (std::vector<uint32_t>{0x100, 0x101, 0x102, 0x103, 0x104, 0x200, 0x201, 0x300}));
    // The first four bytes, high byte first, make the number: 0x01020304 is 16909060. The fifth
    // byte, 5, is read but doesn't enter the value.
    EXPECT_EQ(panel->serialText(), String("16909060"));
    EXPECT_TRUE(shows(*panel, "ECU Serial Number:", String("16909060")));
    EXPECT_TRUE(shows(*panel, "Build date:", String("OK"))) << panel->pageBody();
    // Its byte was read at 0x300 above, yet the page has no row under that name.
    EXPECT_EQ(panel->pageBody().Find("UNIQUE_ID"), wxNOT_FOUND);
    EXPECT_EQ(panel->pendingReads(), 0u);

    // Further status changes start no new round.
    const std::size_t requests = comms->order.size();
    // The round is already done, so repeating the status that allowed it must leave the request
    // count alone.
    panel->commsStatusChanged(0x03);
    EXPECT_EQ(comms->order.size(), requests);
    // A definition reset does.
    ecu.setVyn(definition.get());
    // The definition is the same object as before; setting it again is enough to queue new reads.
    EXPECT_GT(comms->order.size(), requests);
}

TEST_F(EcuInformation, ASerialTheSessionHoldsIsShownAtOnceAndReadAgain) {
    comms->status = 0x03;
    // The bytes 0x01 0x00 read high byte first give the 256 expected below. They must be in the
    // session before the mediator is set, as the page shows them without waiting for a reply.
    ecu.setSerialNumber({0x01, 0x00});
    // Version 1.01 against the definition's 1.00 is what brings up the identity row and the base
    // definition row.
    comms->ecuIdentity = EcuIdentity::fromNameAndVersion(String("ENGINE"), String("1.01"));
    panel->setMediator(&mediator);
    EXPECT_TRUE(shows(*panel, "ECU Serial Number:", String("256")));
    EXPECT_TRUE(shows(*panel, "ECU Identity:", comms->ecuIdentity.displayNameOrUnknown()));
    EXPECT_TRUE(shows(*panel, "Using Base ECU Definition:", String("Yes")));
    // A failing read still ends the wait with what it holds: nothing here.
    ASSERT_NE(comms->pending(), 0u);
    // The request ends with an error and no bytes. The serial then falls to 0 and the earlier 256
    // is not kept.
    comms->complete(comms->pending(), vorncom::ecu_error::kReceive | 3);
    EXPECT_EQ(panel->serialText(), String("0"));
    EXPECT_TRUE(shows(*panel, "ECU Serial Number:", String("0")));

    // Bound anew, a status with the identified bit starts the next round.
    panel->setMediator(nullptr);
    // With status 0 the new binding queues nothing by itself, so growth after the count below can
    // only come from commsStatusChanged.
    comms->status = 0;
    panel->setMediator(&mediator);
    const std::size_t requests = comms->order.size();
    comms->status = 0x03;
    // The session already reports 0x03, but the panel goes by the status it is handed: 0x01 lacks
    // the 0x02 bit and starts nothing.
    panel->commsStatusChanged(0x01);
    EXPECT_EQ(comms->order.size(), requests);
    panel->commsStatusChanged(0x03);
    EXPECT_GT(comms->order.size(), requests);
}

TEST_F(EcuInformation, TheDialogsAndTheirButtons) {
    auto* info = new EcuInfoDialog(frame.frame);
    EXPECT_EQ(info->GetTitle(), wxString("ECU Information"));
    EXPECT_NE(info->panel()->pageBody().Find("No ECU definition file loaded"), wxNOT_FOUND);
    comms->status = 0;
    info->setMediator(&mediator);
    info->Show();
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return info->IsShownOnScreen(); }));
    // Drawn once the page's background shows; screen reads at most every 50 ms.
    auto lastRead = std::chrono::steady_clock::now();
    // The predicate runs many times, so the result is kept outside it; once true, it returns
    // without reading the screen again.
    bool drawn = false;
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] {
        if (drawn || std::chrono::steady_clock::now() - lastRead < std::chrono::milliseconds(50)) return drawn;
        lastRead = std::chrono::steady_clock::now();
        const wxRect r = info->panel()->htmlView()->GetScreenRect();
        // Samples a point 10 pixels in from the lower right corner. Black there is taken as not
        // yet painted.
        drawn = vorn::testing_support::ScreenPixels(r).at(r.width - 10, r.height - 10) != *wxBLACK;
        return drawn;
    }));
    saveShot(info, "ecu-information");
    info->Destroy();

    using Driver = vorn::testing_support::ModalDriver<VerifyEcuInfoDialog>;
    // Both ways out are tried, each on a fresh dialog, and the loop value doubles as the expected
    // ShowModal result.
    for (const int answer : {int(wxID_CANCEL), int(wxID_OK)}) {
        auto* verify = new VerifyEcuInfoDialog(frame.frame);
        EXPECT_EQ(verify->GetTitle(), wxString("Verify ECU Information"));
        std::vector<Driver::Step> steps;
        if (answer == wxID_CANCEL) {
            steps = Driver::clickId(wxID_CANCEL);
        } else {
            // Moving and clicking are separate steps, so the event loop can handle the move over
            // the button before the click arrives.
            steps = {[](VerifyEcuInfoDialog* d) {
                         const wxRect r = d->continueButton()->GetScreenRect();
                         wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
                     },
                     [](VerifyEcuInfoDialog*) { wxUIActionSimulator().MouseClick(); }};
        }
        // Has to exist before ShowModal, which doesn't return until one of the steps has closed
        // the dialog.
        Driver driver(steps);
        EXPECT_EQ(verify->ShowModal(), answer);
        verify->Destroy();
    }
}

}  // namespace
}  // namespace qvcore
