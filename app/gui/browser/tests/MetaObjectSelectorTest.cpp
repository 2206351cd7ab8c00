// The inline object selector under Xvfb: its keys pressed through the X
// server, the signals of a choice, the silent settings, and picks through
// the full picker (bytes, multiple selection).
#include "app/gui/browser/MetaObjectSelector.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/browser/tests/BrowserGuiWorld.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ByteSelector.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/PostedWork.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>

#include <string>
#include <utility>
#include <vector>

namespace browser_gui_test {
namespace {

using vorn::String;
using vorn::testing_support::runLoopUntil;
using Driver = vorn::testing_support::ModalDriver<VynObjectSelectDialog>;

// What the selector announced, in order.
struct SignalLog : vorn::GuardedObject {
    // The six connections append to one list, so a test can compare the order of different signals
    // as well as their contents. A choice of Load reads as object:Load, row:2, value:Channel/Load.
    explicit SignalLog(AbstractMetaObjectSelector& selector) {
        selector.objectChosen.connect([this](vorncom::MetaObject* o) { events.push_back("object:" + nameOf(o)); }, this);
        selector.rowChosen.connect([this](int row) { events.push_back("row:" + std::to_string(row)); }, this);
        selector.valueChosen.connect(
            [this](const MetaObjectSelectorValue& v) {
                events.push_back("value:" + v.kindName.utf8_string() + "/" + nameOf(v.object));
            },
            this);
        selector.objectsPicked.connect(
            [this](const std::vector<vorncom::MetaObject*>& all) {
                std::string text = "picked:";
                for (vorncom::MetaObject* o : all) text += nameOf(o) + ";";
                events.push_back(text);
            },
            this);
        selector.pickedFromDialog.connect([this] { events.push_back("fromDialog"); }, this);
        selector.enterPressed.connect([this] { events.push_back("enter"); }, this);
    }
    static std::string nameOf(vorncom::MetaObject* o) { return o ? o->name().utf8_string() : std::string("null"); }
    // Empties the log as it returns it, so the next comparison sees only what came after this
    // call.
    std::vector<std::string> take() { return std::exchange(events, {}); }
    std::vector<std::string> events;
};

class MetaObjectSelectorTest : public ::testing::Test {
protected:
    // The picker's saved settings are cleared first because another test may have left some. The
    // log connects after setModels, so the initial filling is not recorded, and the wait is there
    // because keys sent through the X server need a window on screen.
    MetaObjectSelectorTest() {
        forgetPickerSettings();
        selector = new MetaObjectSelector(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(selector, 0, wxEXPAND | wxALL, 10);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        selector->setModels(world.channels());
        log = std::make_unique<SignalLog>(*selector);
        EXPECT_TRUE(runLoopUntil([this] { return selector->IsShownOnScreen(); }));
    }
    ~MetaObjectSelectorTest() override { forgetPickerSettings(); }

    // This helper and press() return void because ASSERT_TRUE leaves the function with a plain
    // return.
    void focusField() { ASSERT_TRUE(vorn::testing_support::focusAndWait(selector->textField())); }
    // A key typed, until its release has come: the press was handled before
    // it, and then the work the press posted.
    void press(int key, int modifiers = wxMOD_NONE) {
        ASSERT_TRUE(vorn::testing_support::typeKeyAndWait(key, modifiers)) << "the key " << key << " came";
        ASSERT_TRUE(vorn::testing_support::runPostedDelegates());
    }
    std::string shownText() const { return selector->textField()->GetValue().utf8_string(); }

    // Members are destroyed in reverse: the log goes before the frame that is parent to the
    // selector, and the frame before the world whose objects the selector shows.
    BrowserGuiWorld world;
    vorn::testing_support::TestFrame frame{"selector", wxSize(300, 120)};
    MetaObjectSelector* selector = nullptr;
    std::unique_ptr<SignalLog> log;
    wxUIActionSimulator ui;
};

TEST_F(MetaObjectSelectorTest, SilentSettingsAndChoicesThatChangeNothingAnnounceNothing) {
    EXPECT_EQ(selector->definition(), world.definition.get());
    selector->setObject(world.rpm);
    EXPECT_EQ(selector->currentObject(), world.rpm);
    EXPECT_EQ(shownText(), "RPM");
    selector->chooseObject(world.rpm);
    EXPECT_TRUE(log->take().empty()) << "setObject and re-choosing the current object are silent";

    selector->chooseObject(world.load);
    // The row is the one in the unsorted list, where Load is 2; in the name order that the keys
    // step through it would be 6.
    EXPECT_EQ(log->take(), (std::vector<std::string>{"object:Load", "row:2", "value:Channel/Load"}));
    EXPECT_EQ(shownText(), "Load");

    MetaObjectSelectorValue value;
    value.kindName = String(L"Channel");
    value.setObject(world.fuelTrim);
    selector->setValue(value);
    EXPECT_EQ(selector->currentObject(), world.fuelTrim);
    value.kindName = String(L"Map");
    // The value still holds fuelTrim, but the kind picks the list to search and no list of maps
    // was set, so the selector ends with no row at all. A value without an object ends on row 0
    // instead.
    selector->setValue(value);
    EXPECT_TRUE(selector->current().isInvalid()) << "no list of that kind";
    selector->setValue(MetaObjectSelectorValue());
    EXPECT_EQ(selector->current().row(), 0) << "no object: the none row";
    selector->setObject(nullptr);
    EXPECT_EQ(selector->current().row(), 0);
    // Covers the setValue and setObject calls since the last take(), which changed the current
    // object without a signal.
    EXPECT_TRUE(log->take().empty());
    EXPECT_TRUE(selector->modelOfKind(String(L"Channel")));
    EXPECT_FALSE(selector->modelOfKind(String(L"Map")));
}

TEST_F(MetaObjectSelectorTest, UpAndDownStepTheSortedListAndStopAtItsEnds) {
    focusField();
    press(WXK_UP);
    // Going from no row to the none row is announced although the object is null before and after,
    // because the row itself changed. The value of that row has an empty kind, hence value:/null.
    EXPECT_EQ(log->take(), (std::vector<std::string>{"object:null", "row:0", "value:/null"}))
        << "no current row: the first row of the sorted list (the none row)";
    press(WXK_DOWN);
    EXPECT_EQ(selector->currentObject(), world.fuelTrim) << "ascending by name";
    EXPECT_EQ(shownText(), "FUEL_TRIM");
    selector->setObject(world.rpm);
    // Drops what the Down above announced, so that the next check sees the key on the last row
    // alone.
    log->take();
    press(WXK_DOWN);
    EXPECT_EQ(selector->currentObject(), world.rpm) << "Down on the last row stays";
    EXPECT_TRUE(log->take().empty());
    press(WXK_UP);
    EXPECT_EQ(selector->currentObject(), world.load);
    EXPECT_EQ(selector->bytes().size(), 2) << "a 2-byte channel";
    // The mask is not cut to the channel's size: two cells would need just the bits 0x03, yet 0xFF
    // is expected.
    EXPECT_EQ(selector->bytes().mask(), 0xFF);
    press(WXK_NUMPAD_ENTER);
    EXPECT_EQ(log->take().back(), "enter");
}

TEST_F(MetaObjectSelectorTest, ClearingTheTextChoosesNoObjectAndTypingFinds) {
    selector->setObject(world.ignAdvance);
    focusField();
    selector->textField()->SelectAll();
    press(WXK_DELETE);
    // Emptied text means no row, reported as row -1, whereas stepping onto the none row reports
    // row 0. Both give a null object.
    EXPECT_EQ(log->take(), (std::vector<std::string>{"object:null", "row:-1", "value:/null"}));
    EXPECT_EQ(selector->currentObject(), nullptr);

    selector->enterText(String(L"lambda4"));
    EXPECT_EQ(selector->currentObject(), world.lambda4) << "committed text finds the object in any case";
    EXPECT_EQ(shownText(), "Lambda4");
    EXPECT_EQ(selector->bytes().size(), 4);
    log->take();

    // Typed text offers the matching objects; Enter takes the offered one.
    selector->textField()->SelectAll();
    // FuelP singles out FuelPressure: FUEL_TRIM differs at the fifth character even when case is
    // ignored.
    ui.Text("FuelP");
    EXPECT_TRUE(runLoopUntil([&] { return selector->autoComplete()->isShown(); }));
    press(WXK_RETURN);
    EXPECT_TRUE(runLoopUntil([&] { return selector->currentObject() == world.fuelPressure; }));
    EXPECT_FALSE(selector->autoComplete()->isShown());
}

TEST_F(MetaObjectSelectorTest, LeftAndRightOnTheButtonGoBackIntoTheText) {
    selector->setObject(world.fuelPressure);
    for (const int key : {WXK_LEFT, WXK_RIGHT}) {
        ASSERT_TRUE(vorn::testing_support::focusAndWait(selector->button()));
        press(key);
        EXPECT_TRUE(runLoopUntil([&] { return selector->textField()->HasFocus(); })) << key;
        // FuelPressure has 12 characters, so Left from the button lands behind the last one and
        // Right before the first.
        EXPECT_EQ(selector->textField()->GetInsertionPoint(), key == WXK_LEFT ? 12 : 0) << key;
    }
    EXPECT_TRUE(log->take().empty());
}

TEST_F(MetaObjectSelectorTest, ShiftDownOpensThePickerTitledSelectObject) {
    selector->setObject(world.load);
    focusField();
    wxString title;
    vorncom::MetaObject* preselected = nullptr;
    Driver driver({[&](VynObjectSelectDialog* d) {
        title = d->GetTitle();
        preselected = d->selectedObject();
        d->EndModal(wxID_CANCEL);
    }});
    // Sent directly and not through press(): the thing to wait for is the picker, and title stays
    // empty until the driver's step has run inside it.
    ui.Char(WXK_DOWN, wxMOD_SHIFT);
    EXPECT_TRUE(runLoopUntil([&] { return !title.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(title, wxString("Select Object"));
    EXPECT_EQ(preselected, world.load);
    EXPECT_EQ(selector->currentObject(), world.load) << "cancelled: nothing changes";
    EXPECT_TRUE(log->take().empty());
    // The selector's hold on the dialog may outlast the modal loop, so its end is awaited rather
    // than checked at once.
    EXPECT_TRUE(runLoopUntil([&] { return !selector->pickerDialog(); }));
}

TEST_F(MetaObjectSelectorTest, ADialogPickKeepsTheDialogsBytes) {
    selector->setTitle(String(L"Pick Source"));
    selector->setBytesSelectable(true);
    Driver driver({[&](VynObjectSelectDialog* d) {
                       EXPECT_EQ(d->GetTitle(), wxString("Pick Source"));
                       EXPECT_TRUE(d->byteSelector()->IsShown());
                       d->selectObject(world.lambda4);
                       EXPECT_EQ(d->byteSelector()->size(), 4);
                       // The box for all bytes is cleared before single cells are set. 0x06 has
                       // bits 1 and 2 set, the middle two of Lambda4's four cells.
                       d->byteSelector()->allBytes()->SetValue(false);
                       d->setBytes(vorn::BytePack(0x06, 4));
                   },
                   [](VynObjectSelectDialog* d) { d->EndModal(wxID_OK); }});
    selector->openPicker();
    EXPECT_EQ(selector->currentObject(), world.lambda4);
    // Choosing an object by key gives the mask 0xFF, so 0x06 shows that the dialog's bytes were
    // taken along with its object.
    EXPECT_EQ(selector->bytes().mask(), 0x06);
    EXPECT_EQ(selector->bytes().size(), 4);
    EXPECT_EQ(log->take(), (std::vector<std::string>{"object:Lambda4", "row:7", "value:Channel/Lambda4",
                                                     "fromDialog"}));
    EXPECT_FALSE(selector->isPicking());
}

TEST_F(MetaObjectSelectorTest, AMultiplePickMakesTheFirstCurrentThenAnnouncesAll) {
    selector->setMultipleSelection(true);
    Driver driver({[&](VynObjectSelectDialog* d) {
                       EXPECT_TRUE(d->multipleSelection());
                       VynObjectSelectView* view = d->views()[0];
                       AbstractMetaObjectListModel* list = world.channels();
                       vorn::ModelSelection three;
                       for (vorncom::MetaObject* o : {static_cast<vorncom::MetaObject*>(world.ignAdvance),
                                                      static_cast<vorncom::MetaObject*>(world.load),
                                                      static_cast<vorncom::MetaObject*>(world.rpm)})
                           three.add(list->modelIndexOf(o));
                       view->restoreSelection(three);
                   },
                   [](VynObjectSelectDialog* d) { d->EndModal(wxID_OK); }});
    selector->openPicker();
    const std::vector<std::string> events = log->take();
    ASSERT_FALSE(events.empty());
    // Tied to whatever object is current and not to a name: what matters is that the current
    // object is announced first.
    EXPECT_EQ(events.front(), "object:" + SignalLog::nameOf(selector->currentObject()));
    // Keeps the size() - 2 below from wrapping around, as size() is unsigned.
    ASSERT_GE(events.size(), 2u);
    // The order is not the one in which the rows were added above, which would read
    // IgnAdvance;Load;RPM;.
    EXPECT_EQ(events[events.size() - 2], "picked:RPM;Load;IgnAdvance;");
    EXPECT_EQ(events.back(), "fromDialog");
}

}  // namespace
}  // namespace browser_gui_test
