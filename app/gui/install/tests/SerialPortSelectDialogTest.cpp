// The serial port dialog under a real display, over a fake sysfs tree whose
// port is a pseudo-terminal.

#include "app/gui/install/SerialPortSelectDialog.h"

#include "framework/core/FsPath.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ModelTexts.h"
#include "framework/testsupport/PtyPair.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <filesystem>

namespace {

using vorn::String;
namespace fs = std::filesystem;
using Driver = vorn::testing_support::ModalDriver<SerialPortSelectDialog>;

// Builds a throwaway tree that looks like the system's serial port folders and runs the real
// dialog over it. SetUp makes the empty class and device folders, and addPtyPort puts one port
// into them, backed by a pseudo-terminal instead of hardware. Ports have to be added before the
// dialog is constructed, because the tests check its port count straight after construction. Each
// test then drives the dialog through ShowModal and checks which device path it reports.
class SerialPortDialog : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(classFolder);
        fs::create_directories(devFolder);
    }
    // A USB serial port whose device node is the pseudo-terminal's slave.
    void addPtyPort(const std::string& name) {
        // A failed ASSERT leaves only this helper, not the calling test. The port is then absent,
        // and the caller's own check for one port stops the test.
        ASSERT_FALSE(pty.slave.empty());
        const std::string device = tree.str() + "/devices/1-1/1-1:1.0/" + name;
        fs::create_directories(device);
        fs::create_directories(classFolder + "/" + name);
        fs::create_symlink(device, classFolder + "/" + name + "/device");
        fs::create_symlink(pty.slave, devFolder + "/" + name);
    }

    // Declared before the two folder strings because their initialisers call tree.str(), and
    // members are initialised in declaration order.
    vorn::testing_support::TempFolder tree{"serial-dialog"};
    const std::string classFolder = tree.str() + "/class/tty";
    const std::string devFolder = tree.str() + "/dev";
    vorn::testing_support::PtyPair pty;
    vorn::testing_support::TestFrame frame{"serial ports"};
};

TEST_F(SerialPortDialog, WithoutPortsOkGivesAnEmptyPath) {
    auto* dialog = new SerialPortSelectDialog(frame.frame, classFolder, devFolder);
    EXPECT_EQ(dialog->GetTitle(), "Select Serial Port");
    EXPECT_EQ(dialog->ports().count(), 0);
    // Set up before ShowModal, which does not return until the dialog is closed.
    Driver driver(Driver::clickId(wxID_OK));
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_EQ(dialog->selectedDevice(), String());
    dialog->Destroy();
}

TEST_F(SerialPortDialog, APortIsPickedByItsExactPathAndActivatingItsRowAccepts) {
    addPtyPort("ttyUSB0");
    auto* dialog = new SerialPortSelectDialog(frame.frame, classFolder, devFolder);
    const String path = vorn::fromNativePath(devFolder + "/ttyUSB0");
    ASSERT_EQ(dialog->ports().count(), 1);
    EXPECT_EQ(vorn::testing_support::columnTexts(const_cast<SerialPortSelectDialog::Model&>(dialog->ports()), 1),
              std::vector<std::string>{path.utf8_string()});
    // Near misses of the full path: the bare name, the path outside the fake tree, nothing, and
    // another letter case. Each must leave no device selected.
    for (const char* other : {"ttyUSB0", "/dev/ttyUSB0", "", "TTYUSB0"}) {
        dialog->selectDevice(String(other));
        EXPECT_EQ(dialog->selectedDevice(), String()) << other;
    }
    dialog->selectDevice(path);
    EXPECT_EQ(dialog->selectedDevice(), path);
    // Without this the path checked after the modal run could still come from selectDevice rather
    // than from the double click.
    dialog->grid()->clearSelection();

    Driver driver({[](SerialPortSelectDialog* d) {
        const wxRect cell = d->grid()->clientCellRect(0, 0);
        // The cell rectangle is in the viewport's client coordinates, while the simulator moves
        // the mouse in screen coordinates.
        const wxPoint at = d->grid()->viewport()->ClientToScreen(wxPoint(cell.x + 5, cell.y + cell.height / 2));
        wxUIActionSimulator ui;
        ui.MouseMove(at);
        ui.MouseDblClick();
    }});
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_EQ(dialog->selectedDevice(), path);
    dialog->Destroy();
}

}  // namespace
