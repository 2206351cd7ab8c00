// The slot grid of the CAN telemetry set-up under Xvfb with the real
// toolkit, over telemetry messages read from a small definition built in
// code: rows and their tints on the screen, copy and paste of a message
// through the real clipboard, the row keys, and the fixed-value button of
// the comm-code picker.

#include "app/base/intlog/CanTeleEcuValues.h"
#include "app/gui/intlog/ComCodeGrid.h"
#include "app/gui/intlog/ComcodeFixedValueEditor.h"

#include "app/gui/browser/MetaObjectSelector.h"
#include "app/gui/tables/ComcodeSelector.h"
#include "app/gui/tables/ObjectSelectorControl.h"
#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/testsupport/definition/MemoryCalibration.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/SmartColour.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>

namespace {

using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::EcuComCode;
using vorncom::Option;
using vorncom::Var;

// Raw comm codes as the slot options store them: the word's code is its address 0x100 with 0x2000
// on top, the byte's code is the bare address 0x110.
constexpr uint32_t kWord = 0x2100;  // rpm, 2 bytes at 0x100
constexpr uint32_t kByte = 0x0110;  // tps, 1 byte at 0x110

// Saves what the screen shows as a PNG for a person to look at. An unreadable screen just leaves
// no picture; the test result does not depend on it.
void keepScreenshot(const wxWindow* window, const wxString& name) {
    wxFileName::Mkdir(INTLOG_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    vorn::testing_support::ScreenPixels pixels(window);
    if (pixels.ok()) pixels.image().SaveFile(wxString(INTLOG_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG);
}

// Pixels of the window's screen image that have exactly the colour.
int pixelsOf(const wxWindow* window, uint32_t packed) {
    vorn::testing_support::ScreenPixels pixels(window);
    // An unreadable screen gives -1 rather than 0, so a failure message tells it apart from a
    // colour that is absent. Either value fails a "more than 100" condition, so a waiting caller
    // simply tries again.
    if (!pixels.ok()) return -1;
    const wxImage image = pixels.image();
    const vorn::ColourRgba c = vorn::unpackRgba(packed);
    int count = 0;
    const unsigned char* data = image.GetData();
    // wxImage keeps three bytes per pixel in the order red, green, blue. The match is exact and
    // leaves the colour's alpha out, so blended edge pixels do not count.
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i)
        if (data[3 * i] == c.red && data[3 * i + 1] == c.green && data[3 * i + 2] == c.blue) ++count;
    return count;
}

// Messages 1 and 2 of channel 1: message 1 a word, an empty byte, a tps
// byte and byte-order options; message 2 four empty slots.
struct World {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn};
    vorn::RefCountedGuardedPtr<vorncom::test::MemoryCalibration> cal;
    // Address of the next option. Options take 1 or 2 bytes and the address advances by 8, so they
    // cannot overlap each other, and 0x4000 is well clear of rpm and tps.
    uint32_t next = 0x4000;
    std::unique_ptr<CanTeleChannelModel> channel;
    wxFrame* frame = nullptr;
    CanStreamGrid* grid = nullptr;

    World() {
        cal = new vorncom::test::MemoryCalibration(vyn.get());
        vyn->setCalibration(cal.get());
        vyn->channels().append(new vorncom::Parameter(vyn.get(), String("rpm"), {0x100, 2, 0}));
        vyn->channels().append(new vorncom::Parameter(vyn.get(), String("tps"), {0x110, 1, 0}));
        // The identifier is stored shifted left by five bits: 0x123 becomes 0x2460 in the option,
        // and identifier() gives 0x123 back.
        option("ctele1 id01", 2, 0x123u << 5);
        option("ctele1 m01b1", 2, kWord);
        option("ctele1 m01b2", 2, 0);
        option("ctele1 m01b3", 2, kByte);
        option("ctele1 m01b4", 2, 0);
        option("ctele1 m01b5", 2, 0);
        // Four bytes for five slots: the word fills bytes 0 and 1, tps is byte 2, and the fifth
        // slot (row 4) lies past the count. The first test relies on this for its "Byte count
        // exceeded" row.
        option("ctele1 m01 bytes", 1, 4);
        // These options give the grid its byte-order column. Their value 0 is what makes the rpm
        // row read "2 Byte Big Endian".
        for (int s = 1; s <= 5; ++s) option("ctele1 m01." + std::to_string(s) + " lsb", 1, 0);
        option("ctele1 id02", 2, 0x200u << 5);
        for (int s = 1; s <= 5; ++s) option("ctele1 m02b" + std::to_string(s), 2, 0);
        option("ctele1 m02 bytes", 1, 8);
        for (int s = 1; s <= 5; ++s) option("ctele1 m02." + std::to_string(s) + " lsb", 1, 0);
        // The model is built after the last option is in place, since its messages are read from
        // the definition.
        channel = std::make_unique<CanTeleChannelModel>(1, *vyn);
        frame = new wxFrame(nullptr, wxID_ANY, "slots", wxDefaultPosition, wxSize(600, 400));
        grid = new CanStreamGrid(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        // The tests read pixels and send real keys, which needs the frame mapped on the screen and
        // not merely asked to show.
        runLoopUntil([this] { return frame->IsShownOnScreen(); });
    }
    // Order matters here. The frame is deleted by the event loop and its grid may still point at a
    // message, so the channel model goes after the windows. The definition drops its calibration
    // last, before the members release both.
    ~World() {
        frame->Destroy();
        runLoopUntil([] { return wxTopLevelWindows.empty(); });
        channel.reset();
        vyn->setCalibration(nullptr);
    }
    // Appends an option at the next free address. It becomes a comm code if its first 'b' is the
    // last character but one: "ctele1 m01b3" qualifies, while "ctele1 m01 bytes" has its 'b' too
    // early and "ctele1 m01.1 lsb" has it at the very end.
    Option* option(const std::string& name, uint32_t size, uint32_t raw) {
        auto* o = new Option(vyn.get(), String(name.c_str()), vorncom::EcuDataRef{next, size, 0});
        next += 8;
        vyn->options().append(o);
        // Slot options hold comm codes and show the objects they point at.
        if (name.find(" m0") != std::string::npos && name.find('b') == name.size() - 2) o->setCommCode(true);
        // Zero is not written; such an option keeps the content the calibration starts with, which
        // the tests read as an empty slot.
        if (raw != 0) qvcore::setRawPayload(*o, raw);
        return o;
    }
    // Takes the message number, counted from 1, and dereferences the result, so the message must
    // exist.
    CanTeleMessage& message(int n) { return *channel->message(n); }
    // Rows count from 0 while option names count slots from 1: details(0) describes "m01b1".
    String details(int row) {
        return grid->streamModel()->text(grid->streamModel()->index(row, StreamModelCAN::Details, vorn::rootIndex()),
                                         vorn::DisplayRole);
    }
};

}  // namespace

TEST(CanStreamGrid, ShowsTheSlotsOfTheMessageWithTheirTintsOnTheScreen) {
    World world;
    EXPECT_EQ(world.grid->GetName(), "StreamGridCAN");
    world.grid->setMessage(&world.message(1));
    ASSERT_EQ(world.grid->streamModel()->rowCount(vorn::rootIndex()), 5);
    EXPECT_EQ(world.grid->columnAxis()->count(), 4) << "the message has byte-order options";
    EXPECT_EQ(world.details(0), String("2 Byte Big Endian"));
    EXPECT_EQ(world.details(1), String("Used by previous item"));
    EXPECT_EQ(world.details(4), String("Byte count exceeded"));
    const vorn::ModelIndex first = world.grid->streamModel()->index(0, StreamModelCAN::Channel, vorn::rootIndex());
    EXPECT_EQ(world.grid->streamModel()->text(first, vorn::DisplayRole), String("rpm"));

    // The tints are asked from the model, one row within the byte count and one past it, so the
    // pixel check below holds whatever colours are in use.
    uint32_t used = 0, unused = 0;
    ASSERT_TRUE(world.grid->streamModel()->colour(world.grid->streamModel()->index(0, 1, vorn::rootIndex()),
                                                  vorn::BackgroundColourRole, used));
    ASSERT_TRUE(world.grid->streamModel()->colour(world.grid->streamModel()->index(4, 1, vorn::rootIndex()),
                                                  vorn::BackgroundColourRole, unused));
    world.grid->Refresh();
    world.grid->Update();
    // The painted rows reach the screen a few ticks later.
    EXPECT_TRUE(runLoopUntil([&] { return pixelsOf(world.grid, used) > 100 && pixelsOf(world.grid, unused) > 100; }))
        << pixelsOf(world.grid, used) << " " << pixelsOf(world.grid, unused);
    keepScreenshot(world.frame, "can_stream_grid.png");

    // A grid without a message has no rows, which also detaches it from the channel model.
    world.grid->setMessage(nullptr);
    EXPECT_EQ(world.grid->streamModel()->rowCount(vorn::rootIndex()), 0);
}

TEST(CanStreamGrid, CopyAndPasteCarryAMessageThroughTheClipboard) {
    World world;
    world.grid->setMessage(&world.message(1));
    world.grid->copyMessage();
    {
        // The locker holds the clipboard open until its scope ends. It has to close before
        // pasteMessage() below needs the clipboard itself.
        wxClipboardLocker locker;
        ASSERT_TRUE(!!locker);
        wxTextDataObject text;
        ASSERT_TRUE(wxTheClipboard->GetData(text));
        EXPECT_NE(text.GetText().Find("<ctele_msg"), wxNOT_FOUND) << text.GetText();
    }
    // Message 2 starts with identifier 0x200, eight bytes and empty slots, so each value checked
    // after the paste must have come from message 1.
    world.grid->setMessage(&world.message(2));
    ASSERT_TRUE(world.grid->pasteMessage());
    EXPECT_EQ(world.message(2).identifier(), 0x123u);
    EXPECT_EQ(world.message(2).rawAt(0), kWord);
    EXPECT_EQ(world.message(2).rawAt(2), kByte);
    EXPECT_EQ(world.message(2).byteCount(), 4);
    EXPECT_EQ(world.details(0), String("2 Byte Big Endian")) << "the grid shows the pasted slots";

    // Text without a message changes nothing.
    {
        wxClipboardLocker locker;
        ASSERT_TRUE(!!locker);
        // The clipboard takes ownership of the data object, so it is not deleted here.
        wxTheClipboard->SetData(new wxTextDataObject("<other/>"));
    }
    world.grid->setMessage(&world.message(1));
    // Comparing the whole XML text catches a change to any part of the message that the text
    // carries, not just to the slots.
    const String before = world.message(1).toXml();
    EXPECT_FALSE(world.grid->pasteMessage());
    EXPECT_EQ(world.message(1).toXml(), before);
}

TEST(CanStreamGrid, PageKeysMoveTheCurrentRowAndStopAtTheEnds) {
    World world;
    world.grid->setMessage(&world.message(1));
    EXPECT_EQ(world.grid->currentCellRow(), -1);
    // The row is -1 while no cell is current. A step back from there goes to the last of the five
    // rows, 4, instead of counting on to -2.
    world.grid->stepRow(-1);
    EXPECT_EQ(world.grid->currentCellRow(), 4) << "Page Up without a current cell takes the last row";
    world.grid->stepRow(1);
    EXPECT_EQ(world.grid->currentCellRow(), 4) << "Page Down on the last row stays";

    // The focus comes to the grid from another window.
    auto* other = new wxTextCtrl(world.frame, wxID_ANY);
    world.frame->GetSizer()->Add(other, 0, wxEXPAND);
    world.frame->Layout();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(other));
    world.grid->setMessage(&world.message(2));
    // Row 4 was current under message 1. Finding row 0 once the focus arrives shows that the new
    // message did not inherit the old position.
    ASSERT_TRUE(vorn::testing_support::focusAndWait(world.grid->viewport()));
    EXPECT_TRUE(runLoopUntil([&] { return world.grid->currentCellRow() == 0; })) << "focus makes row 0 current";
    // The simulated keys travel through the window system and arrive later, hence the waits. From
    // row 0 two Page Downs lead to row 2, and one Page Up leads back to row 1.
    wxUIActionSimulator keys;
    keys.Char(WXK_PAGEDOWN);
    keys.Char(WXK_PAGEDOWN);
    EXPECT_TRUE(runLoopUntil([&] { return world.grid->currentCellRow() == 2; })) << world.grid->currentCellRow();
    keys.Char(WXK_PAGEUP);
    EXPECT_TRUE(runLoopUntil([&] { return world.grid->currentCellRow() == 1; })) << world.grid->currentCellRow();
}

TEST(CanStreamGrid, TheHashButtonOfThePickerWritesAFixedByte) {
    installObjectSelector<MetaObjectSelector>();
    World world;
    world.grid->setMessage(&world.message(1));
    // Row 1 is the byte covered by the rpm word; its own option holds 0, which is why the
    // fixed-value dialog below opens with 0.
    ASSERT_TRUE(world.grid->beginEdit(1, StreamModelCAN::Channel, 0));
    ASSERT_TRUE(runLoopUntil([&] { return world.grid->picker() != nullptr; }));
    auto* hash = dynamic_cast<vorn::gui::wx::Button*>(wxWindow::FindWindowByName("ComCodeGrid/fixedValue", world.grid));
    ASSERT_TRUE(hash);
    EXPECT_EQ(hash->GetLabel(), "#");
    EXPECT_FALSE(hash->GetToolTipText().empty());

    using Driver = vorn::testing_support::ModalDriver<qvcore::ComcodeFixedValueEditor>;
    // The driver must exist before the click: the click runs the dialog modally and comes back
    // only after this handler has ended it.
    Driver driver({[](qvcore::ComcodeFixedValueEditor* d) {
        EXPECT_EQ(d->decimalEdit()->uintValue(), 0u);
        d->decimalEdit()->setUIntValue(90);
        d->EndModal(wxID_OK);
    }});
    hash->clicked();
    // 90 is 0x5A, and a fixed byte is stored with 0x7F in the upper half of the code, giving
    // 0x7F5A.
    EXPECT_EQ(world.message(1).rawAt(1), 0x7F5Au);
    EXPECT_EQ(world.details(1), String("Fixed Byte, 0x5A (90)"));
    EXPECT_TRUE(runLoopUntil([&] { return world.grid->editor() == nullptr; })) << "the edit ends";

    // A definition that forbids fixed bytes offers no button.
    world.vyn->systemConstants().push_back({String("DISABLE_CAN_TELE_FIXED_VALS")});
    // A second model over the same definition, made once the constant is in place, so its messages
    // belong to a definition that forbids fixed bytes.
    CanTeleChannelModel strict(1, *world.vyn);
    world.grid->setMessage(strict.message(1));
    ASSERT_TRUE(world.grid->beginEdit(2, StreamModelCAN::Channel, 0));
    ASSERT_TRUE(runLoopUntil([&] { return world.grid->picker() != nullptr; }));
    // Checked because FindWindowByName() with a null parent would search the whole application
    // instead of this editor.
    ASSERT_TRUE(world.grid->editor());
    EXPECT_EQ(wxWindow::FindWindowByName("ComCodeGrid/fixedValue", world.grid->editor()), nullptr);
    // strict is destroyed before world, whose grid still shows one of its messages. Taking the
    // message away first leaves the grid no pointer into a dead model.
    world.grid->setMessage(nullptr);
}
