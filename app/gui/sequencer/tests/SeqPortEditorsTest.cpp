// The serial open step's port-name row in a real window: its "..." button
// opens the serial port dialog (over a fake sysfs tree whose ports are
// pseudo-terminals) on the device the field names, and the port chosen
// there becomes the step's port name.
#include "app/base/scripting/JScriptContext.h"
#include "app/base/sequencer/SeqSerialItems.h"
#include "app/gui/install/SerialPortSelectDialog.h"
#include "app/gui/sequencer/SeqPortEditors.h"
#include "app/gui/sequencer/SequencerView.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"

#include "framework/core/FsPath.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/PtyPair.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <string>

namespace vorn {
namespace {

namespace fs = std::filesystem;
namespace gw = gui::wx;
using Driver = testing_support::ModalDriver<SerialPortSelectDialog>;
using testing_support::runLoopUntil;

std::string utf8(const wxString& text) { return std::string(text.utf8_str().data()); }

// The simulator works in screen coordinates, so the centre is the window's screen position plus
// half its size.
void clickCentre(wxWindow* window) {
    wxUIActionSimulator ui;
    ui.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
    ui.MouseClick();
}

// Two USB serial ports whose device nodes are pseudo-terminals, listed by
// the dialog the editor opens.
struct PortTree {
    // The base folders come first because add() puts links into them, and the dialog maker comes
    // last, when both ports are in place.
    PortTree() {
        fs::create_directories(classFolder);
        fs::create_directories(devFolder);
        add("ttyUSB0", first);
        add("ttyUSB1", second);
        // The maker captures this object and reads its folders at the time a dialog is opened, so
        // it must not stay installed longer than the tree exists.
        setSerialPortDialogMaker([this](wxWindow* parent) {
            return new SerialPortSelectDialog(parent, classFolder, devFolder);
        });
    }
    ~PortTree() { setSerialPortDialogMaker({}); }
    void add(const std::string& name, const testing_support::PtyPair& pty) {
        // The device folder stands outside the class folder, and the class entry only links to it,
        // as in a real sysfs tree.
        const std::string device = tree.str() + "/devices/1-1/1-1:1.0/" + name;
        fs::create_directories(device);
        fs::create_directories(classFolder + "/" + name);
        fs::create_symlink(device, classFolder + "/" + name + "/device");
        // Opening the node by its ttyUSB name reaches the slave end of the pseudo-terminal.
        fs::create_symlink(pty.slave, devFolder + "/" + name);
    }
    // Gives the link's path, not the pseudo-terminal's, because the link is the name the dialog
    // reports and the step stores.
    std::string path(const char* name) const { return devFolder + "/" + name; }

    // Declared before the two paths that are built from it; members are initialised in this order,
    // and the terminals are ready before the constructor body links to them.
    testing_support::TempFolder tree{"seq-serial-ports"};
    const std::string classFolder = tree.str() + "/class/tty";
    const std::string devFolder = tree.str() + "/dev";
    testing_support::PtyPair first;
    testing_support::PtyPair second;
};

TEST(SeqSerialPortName, TheButtonPicksThePortInTheSerialPortDialog) {
    // Declared before the frame, so the ports and the dialog maker outlast the windows.
    PortTree ports;
    ASSERT_FALSE(ports.first.slave.empty());
    testing_support::TestFrame frame("serial port name", wxSize(500, 200));
    script_tests::mainIsolate();
    jscript::setContextMaker(jscript::applicationContextMaker());
    auto* view = new SequencerView(frame.frame);
    // The view only supplies the step model here. Hidden, it leaves the frame to the editor, which
    // is laid out alone below.
    view->Hide();
    auto* open = new SeqItemSerialOpen(&view->stepModel());
    SeqItemPtr held(open);
    ASSERT_TRUE(view->placeStep(held, SequencerView::Placement::End, ModelIndex()));
    EXPECT_EQ(open->portName, String("/dev/ttyS0"));
    PropertyModel properties;
    open->defineProperties(properties);
    Property* name = properties.findProperty(String("port_name"));
    ASSERT_NE(name, nullptr);
    auto* edit = dynamic_cast<gw::ButtonEdit*>(name->createEditor(nullptr, frame.frame));
    ASSERT_NE(edit, nullptr);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(edit, 0, wxEXPAND | wxALL, 10);
    frame.frame->SetSizer(sizer);
    frame.frame->Layout();
    // Real pointer clicks need the button on the screen, so nothing is clicked before the layout
    // has taken effect.
    ASSERT_TRUE(runLoopUntil([&] { return edit->button()->IsShownOnScreen(); }));
    EXPECT_EQ(utf8(edit->textField()->GetValue()), "/dev/ttyS0");
    EXPECT_EQ(utf8(edit->button()->GetLabel()), "...");
    EXPECT_FALSE(edit->button()->GetToolTipText().empty());

    // Each round: what the field names before, what the dialog starts on,
    // what is done there, and the port name after.
    enum class Answer { DoubleClickSecondRow, CancelAfterPickingFirst, OkWithNothingChosen };
    // The rounds are a chain in which each starts from the name the one before left. The first
    // starts on no device, because /dev/ttyS0 is not among the two ports of the fake tree; the
    // others start on ttyUSB1.
    struct Round {
        std::string before;
        std::string startsOn;
        Answer answer;
        std::string after;
    } rounds[] = {
        {"/dev/ttyS0", "", Answer::DoubleClickSecondRow, ports.path("ttyUSB1")},
        {ports.path("ttyUSB1"), ports.path("ttyUSB1"), Answer::CancelAfterPickingFirst, ports.path("ttyUSB1")},
        {ports.path("ttyUSB1"), ports.path("ttyUSB1"), Answer::OkWithNothingChosen, ports.path("ttyUSB1")},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(static_cast<int>(r.answer));
        EXPECT_EQ(open->portName.utf8_string(), r.before);
        bool shown = false;
        Driver driver({[&](SerialPortSelectDialog* d) {
            shown = true;
            EXPECT_EQ(d->ports().count(), 2);
            EXPECT_EQ(d->selectedDevice().utf8_string(), r.startsOn);
            switch (r.answer) {
                case Answer::DoubleClickSecondRow: {
                    // Rows count from 0, so row 1 is the second port, ttyUSB1. The cell's
                    // rectangle is relative to the grid's viewport and is converted to screen
                    // coordinates for the pointer.
                    const wxRect cell = d->grid()->clientCellRect(1, 0);
                    wxUIActionSimulator ui;
                    ui.MouseMove(d->grid()->viewport()->ClientToScreen(wxPoint(cell.x + 5, cell.y + cell.height / 2)));
                    ui.MouseDblClick();
                    break;
                }
                case Answer::CancelAfterPickingFirst:
                    // Another port is selected first, so that Cancel has a change to discard; the
                    // step must still name ttyUSB1.
                    d->selectDevice(vorn::fromNativePath(ports.path("ttyUSB0")));
                    clickCentre(d->FindWindow(wxID_CANCEL));
                    break;
                case Answer::OkWithNothingChosen:
                    // With the selection cleared, Ok has no device to hand over, and the step must
                    // keep its old name instead of getting an empty one.
                    d->grid()->clearSelection();
                    clickCentre(d->FindWindow(wxID_OK));
                    break;
            }
        }});
        clickCentre(edit->button());
        // Both conditions are needed: before the dialog opens no driver step is running either, so
        // shown tells a finished dialog from one that never came.
        ASSERT_TRUE(runLoopUntil([&] { return shown && !Driver::running(); }, std::chrono::seconds(20)));
        // The step and the field are compared separately, since either could be updated without
        // the other.
        EXPECT_EQ(open->portName.utf8_string(), r.after);
        EXPECT_EQ(utf8(edit->textField()->GetValue()), r.after);
    }

    // A typed name is committed as it is, macros and all.
    edit->textField()->setText(String("$(port)"));
    // Setting the text does not count as the user's entry, so the commit signal is raised by hand
    // to pass the name on to the step.
    edit->textField()->committed(String("$(port)"));
    EXPECT_EQ(open->portName, String("$(port)"));
}

}  // namespace
}  // namespace vorn
